/*
 * Checks the table from COM numbers to Linux device paths that CComPortMap keeps in the [Ports]
 * section of an INI file. Each test opens a CMemIniFile on a path under a temporary folder, builds
 * the map over it and calls Assign. Where a second store is opened on the same file, it shows what
 * reached the disk rather than what is held in memory.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "platform/ini/MemIniFile.h"
#include "platform/serial/ComPortMap.h"

using namespace kivo;

namespace {

class ComPortMapFile : public ::testing::Test {
protected:
    void WriteFile(const std::string& text) { m_dir.write("KIVO_SOFT.ini", text); }
    std::string ReadFile() { return m_dir.read("KIVO_SOFT.ini"); }

    test::TempDir m_dir;
    // Initialised from m_dir, so it has to stay declared after it.
    std::string m_file = m_dir.file("KIVO_SOFT.ini");
};

}  // namespace

TEST_F(ComPortMapFile, AssignGivesStableNumbersAndPersists) {
    {
        CMemIniFile store(m_file);
        CComPortMap map(store);
        // Empty text means no device and 0 means no number, so valid numbers start at 1.
        EXPECT_EQ(map.DevicePath(1), "");
        EXPECT_EQ(map.ComNumberOf("/dev/ttyUSB0"), 0);

        EXPECT_EQ(map.Assign("/dev/ttyUSB0"), 1);
        EXPECT_EQ(map.Assign("/dev/pts/7"), 2);
        EXPECT_EQ(map.Assign("/dev/ttyUSB0"), 1);  // already has one
        EXPECT_EQ(map.Assign(""), 0);
        EXPECT_EQ(map.DevicePath(2), "/dev/pts/7");
        EXPECT_EQ(map.ComNumberOf("/dev/pts/7"), 2);
        EXPECT_EQ(map.ComNumberOf("/dev/ttyusb0"), 0);  // paths are exact
        EXPECT_EQ(map.DevicePath(0), "");
        EXPECT_EQ(map.DevicePath(-1), "");
        EXPECT_EQ(map.LastError(), "");
    }
    // Saved by Assign itself: a new run reads the same numbers.
    const std::string text = ReadFile();
    EXPECT_NE(text.find("[Ports]"), std::string::npos) << text;
    EXPECT_NE(text.find("COM1=/dev/ttyUSB0"), std::string::npos) << text;
    EXPECT_NE(text.find("COM2=/dev/pts/7"), std::string::npos) << text;

    CMemIniFile store(m_file);
    CComPortMap map(store);
    EXPECT_EQ(map.DevicePath(1), "/dev/ttyUSB0");
    EXPECT_EQ(map.ComNumberOf("/dev/pts/7"), 2);
    EXPECT_EQ(map.Assign("/dev/ttyS0"), 3);
}

// Numbers given out earlier, in any key case, are kept; gaps are filled from
// the lowest; other keys and sections of the settings file are left alone.
TEST_F(ComPortMapFile, NewPathsTakeTheLowestFreeNumber) {
    // Only COM1 and com3 hold usable entries: COM2 is empty, COMx has no number, COM0 is below 1
    // and LastPort is another key.
    WriteFile(
        "[Main]\nLanguage=English\n"
        "[Ports]\ncom3=/dev/ttyUSB3\nCOM1=/dev/ttyS0\nCOM2=\nLastPort=7\nCOMx=/dev/odd\nCOM0=/dev/zero_port\n");
    CMemIniFile store(m_file);
    CComPortMap map(store);
    EXPECT_EQ(map.ComNumberOf("/dev/ttyUSB3"), 3);
    EXPECT_EQ(map.DevicePath(3), "/dev/ttyUSB3");
    EXPECT_EQ(map.ComNumberOf("/dev/odd"), 0);
    EXPECT_EQ(map.ComNumberOf("/dev/zero_port"), 0);

    EXPECT_EQ(map.Assign("/dev/ttyACM0"), 2);  // the empty COM2 counts as free
    // 1, 2 and 3 are taken by now, so the next free number is 4.
    EXPECT_EQ(map.Assign("/dev/ttyACM1"), 4);
    EXPECT_EQ(map.Assign("/dev/ttyUSB3"), 3);
    const auto entries = map.Entries();
    ASSERT_EQ(entries.size(), 4u);
    // Entries come in order of number, so index 0 is COM1 and index 3 is COM4; the outer
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(entries[0], (std::pair<int, std::string>{1, "/dev/ttyS0"}));
    EXPECT_EQ(entries[3], (std::pair<int, std::string>{4, "/dev/ttyACM1"}));

    CMemIniFile reread(m_file);
    EXPECT_EQ(reread.ReadString("Main", "Language", ""), "English");
    EXPECT_EQ(reread.ReadString("Ports", "LastPort", ""), "7");
    EXPECT_EQ(reread.ReadString("Ports", "COM4", ""), "/dev/ttyACM1");
}

TEST_F(ComPortMapFile, FailedSaveStillAssignsForThisRun) {
    // The folder does not exist, so the file cannot be created and the save in Assign fails.
    CMemIniFile store(m_dir.file("missing_dir/KIVO_SOFT.ini"));
    CComPortMap map(store);
    EXPECT_EQ(map.Assign("/dev/ttyUSB0"), 1);
    EXPECT_EQ(map.DevicePath(1), "/dev/ttyUSB0");
    EXPECT_NE(map.LastError(), "");
}
