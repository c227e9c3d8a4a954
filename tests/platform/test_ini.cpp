/*
 * Checks the INI store in two ways: text handed to SetText and read back, and files in a temporary
 * folder that are loaded, changed, saved and compared byte for byte. Writes and deletes stay
 * pending in memory until Save merges them into the file as it stands at that moment, so edits
 * made outside survive. Later tests build on that rule with a reload, a failed save and two
 * threads sharing one store.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "TempDir.h"
#include "platform/ini/MemIniFile.h"

namespace kivo {
namespace {

TEST(MemIniFile, ParsingRules) {
    CMemIniFile ini;
    ini.SetText(
        "orphan=before any section\n"
        "  [Global]  \n"
        "; a comment\n"
        "  LangSW = 2  \n"
        "Empty=\n"
        "Dup=first\n"
        "dup=second\n"
        "NoEquals\n"
        "[dev0]\r\n"
        "Port=3\r\n"
        "[DEV0]\n"
        "Sta=9\n");
    EXPECT_EQ(ini.ReadString("global", "langsw", "d"), "2");
    EXPECT_EQ(ini.ReadString("Global", "Empty", "d"), "");
    EXPECT_EQ(ini.ReadString("Global", "Absent", "d"), "d");
    // The first of two keys that differ only in case wins; the second neither changes the value
    // nor shows up in the key list below.
    EXPECT_EQ(ini.ReadString("Global", "DUP", "d"), "first");
    EXPECT_TRUE(ini.ValueExists("Global", "NoEquals"));
    EXPECT_EQ(ini.ReadString("Global", "orphan", "d"), "d");
    EXPECT_EQ(ini.ReadString("Dev0", "Port", "d"), "3");
    EXPECT_EQ(ini.ReadString("Dev0", "Sta", "d"), "9");  // same section, case ignored
    // The second header [DEV0] continues the section opened by [dev0], whose spelling is the one
    // reported.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Global", "dev0"}));
    EXPECT_EQ(ini.ReadSection("GLOBAL"), (std::vector<std::string>{"LangSW", "Empty", "Dup", "NoEquals"}));
}

TEST(MemIniFile, Integers) {
    CMemIniFile ini;
    ini.SetText("[S]\na=12\nb=0x1F\nc=abc\nd=\ne=-7\nf=0xFFFFFFFF\ng=99999999999\nh=0X10\n");
    EXPECT_EQ(ini.ReadInteger("S", "a", 0), 12);
    EXPECT_EQ(ini.ReadInteger("S", "b", 0), 31);
    EXPECT_EQ(ini.ReadInteger("S", "c", 5), 5);
    EXPECT_EQ(ini.ReadInteger("S", "d", 5), 5);
    EXPECT_EQ(ini.ReadInteger("S", "e", 0), -7);
    // Hexadecimal is taken as a 32-bit pattern, so 0xFFFFFFFF reads as -1, while the decimal
    // 99999999999 does not fit and gives the default.
    EXPECT_EQ(ini.ReadInteger("S", "f", 0), -1);
    EXPECT_EQ(ini.ReadInteger("S", "g", 5), 5);
    EXPECT_EQ(ini.ReadInteger("S", "h", 0), 16);
}

TEST(MemIniFile, WritesKeepOrderAndSaveReplacesTheFileWhole) {
    test::TempDir dir;
    dir.write("a.ini", "[B]\nx=1\n[A]\ny=2\n");
    CMemIniFile ini(dir.file("a.ini"));
    ASSERT_TRUE(ini.FileExisted());
    ini.WriteString("a", "Y", "3");  // existing key keeps its spelling and place
    ini.WriteInteger("B", "z", 4);
    ini.WriteString("C", "w", "5");
    ini.DeleteKey("B", "x");
    ASSERT_TRUE(ini.Save());
    // z was added at the end of [B] before x went, so it is now the only line there. A blank line
    // is put only before the appended section [C].
    EXPECT_EQ(dir.read("a.ini"), "[B]\nz=4\n[A]\ny=3\n\n[C]\nw=5\n");
    for (const auto& e : std::filesystem::directory_iterator(dir.str()))
        EXPECT_EQ(e.path().filename(), "a.ini") << "temporary file left behind";

    ini.EraseSection("a");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(ini.ReadString("C", "w", ""), "5");
}

// A value of several lines is written on one line: no stray line of it
// turns up as a key of its own, and writing it again changes nothing.
TEST(MemIniFile, ValueOfSeveralLinesStaysOnOneLine) {
    test::TempDir dir;
    dir.write("a.ini", "[Alarm]\nHandleB0=old\nNext=1\n");
    // The second round loads what the first one saved, so the same write must leave the same
    // bytes.
    for (int round = 0; round < 2; ++round) {
        CMemIniFile ini(dir.file("a.ini"));
        ini.WriteString("Alarm", "HandleB0", "Lower gain\r\nsecond line\n\nthird\n");
        // A run of line breaks becomes a single space, whether "\r\n" or "\n\n", and the break at
        // the end leaves none.
        EXPECT_EQ(ini.ReadString("Alarm", "HandleB0", ""), "Lower gain second line third");
        ASSERT_TRUE(ini.Save());
        EXPECT_EQ(dir.read("a.ini"), "[Alarm]\nHandleB0=Lower gain second line third\nNext=1\n");
    }
}

// Someone edits the file while the store is open: a save writes only the
// store's own changes into the file as it is then.
TEST(MemIniFile, SaveKeepsWhatOthersWroteMeanwhile) {
    test::TempDir dir;
    dir.write("k.ini", "; settings\n[Global]\nLangSW=0\n[Ports]\nCOM1=/dev/ttyS0\n");
    CMemIniFile ini(dir.file("k.ini"));
    // Added by hand while the program runs.
    dir.write("k.ini",
              "; settings\n[Global]\nLangSW=0\nDevIdx=5\n[Ports]\nCOM1=/dev/ttyS0\nCOM5=/dev/pts/7\n\n[Mine]\nk=v\n");
    ini.WriteInteger("Global", "langsw", 1);
    ini.WriteString("Ports", "COM2", "/dev/ttyUSB0");
    ini.WriteString("Dev3", "Port", "4");
    // [Mine] came into the file after the store had loaded it, yet the delete is carried out at
    // the save; the emptied header stays.
    ini.DeleteKey("Mine", "k");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(dir.read("k.ini"),
              "; settings\n[Global]\nLangSW=1\nDevIdx=5\n[Ports]\nCOM1=/dev/ttyS0\nCOM5=/dev/pts/7\n"
              "COM2=/dev/ttyUSB0\n\n[Mine]\n\n[Dev3]\nPort=4\n");
    // Memory holds the saved file, the outside lines included.
    EXPECT_EQ(ini.ReadString("Ports", "COM5", ""), "/dev/pts/7");
    EXPECT_EQ(ini.ReadInteger("Global", "DevIdx", 0), 5);

    // Saved changes are not written again over a later outside edit.
    dir.write("k.ini", "[Global]\nLangSW=3\r\n");
    ini.WriteString("Ports", "COM2", "/dev/ttyUSB1");
    ASSERT_TRUE(ini.Save());
    // LangSW stays 3 because its change was already saved and is no longer pending. The added
    // lines end in CRLF, while the file's LF line is left alone.
    EXPECT_EQ(dir.read("k.ini"), "[Global]\nLangSW=3\r\n\r\n[Ports]\r\nCOM2=/dev/ttyUSB1\r\n");

    // Reload shows the file's lines under the changes not yet saved.
    dir.write("k.ini", "[Ports]\nCOM9=/dev/pts/9\n");
    ini.WriteString("Ports", "COM3", "/dev/pts/3");
    ASSERT_TRUE(ini.Reload());
    EXPECT_EQ(ini.ReadString("Ports", "COM9", ""), "/dev/pts/9");
    EXPECT_EQ(ini.ReadString("Ports", "COM3", ""), "/dev/pts/3");
    // COM2 was saved earlier, so nothing pending brings it back once the file has lost it.
    EXPECT_EQ(ini.ReadString("Ports", "COM2", ""), "");
}

TEST(MemIniFile, MissingFileIsEmptyAndFailedSaveKeepsOldFile) {
    test::TempDir dir;
    CMemIniFile missing(dir.file("none.ini"));
    EXPECT_FALSE(missing.FileExisted());
    EXPECT_EQ(missing.ReadString("a", "b", "def"), "def");

    dir.write("keep.ini", "[K]\nv=1\n");
    CMemIniFile ini(dir.file("keep.ini"));
    ini.WriteString("K", "v", "2");
    std::string err;
    EXPECT_FALSE(ini.SaveAs(dir.file("no/such/dir/keep.ini"), &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(dir.read("keep.ini"), "[K]\nv=1\n");
}

TEST(MemIniFile, SavesFromTwoThreadsKeepTheFileWhole) {
    test::TempDir dir;
    CMemIniFile ini(dir.file("s.ini"));
    auto writer = [&](const char* section) {
        for (int i = 0; i < 200; ++i) {
            ini.WriteInteger(section, "n", i);
            ini.Save();
        }
    };
    std::thread a(writer, "A"), b(writer, "B");
    a.join();
    b.join();
    // A fresh store reads the file, not the shared memory. Each thread's last write is 199 and a
    // save follows it, so both numbers must have arrived.
    CMemIniFile back(dir.file("s.ini"));
    EXPECT_EQ(back.ReadInteger("A", "n", -1), 199);
    EXPECT_EQ(back.ReadInteger("B", "n", -1), 199);
}

TEST(MemIniFile, EncodingFallback) {
    test::TempDir dir;
    dir.write("u.ini", "\xEF\xBB\xBF[S]\nk=中文\n");  // UTF-8 with a byte-order mark
    // 0xA4 cannot begin a UTF-8 character, so these bytes fail as UTF-8 and are read in the
    // encoding passed to the constructor.
    dir.write("b.ini", "[S]\nk=\xA4\xA4\xA4\xE5\n");  // Big5
    // If the mark stayed on the first line, the header [S] would not be recognised.
    EXPECT_EQ(CMemIniFile(dir.file("u.ini"), "BIG5").ReadString("s", "k", ""), "中文");
    EXPECT_EQ(CMemIniFile(dir.file("b.ini"), "BIG5").ReadString("s", "k", ""), "中文");
    EXPECT_TRUE(IsValidUtf8("plain ascii"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));  // overlong
    EXPECT_FALSE(IsValidUtf8("\xE4\xB8"));  // cut short
}

}  // namespace
}  // namespace kivo
