/*
 * Checks how typed settings are read from KIVO_SOFT.ini, which defaults and limits apply, and what
 * is written back. Tests put a file in place where they need one, then call Open to load it. A
 * second Open after a save reads the file again, which proves that the value reached the disk and
 * not just memory.
 */
#include <gtest/gtest.h>

#include "TextsFixture.h"
#include "shell/IniSettings.h"

namespace kivo::test {
namespace {

using Settings = TextsTest;

TEST_F(Settings, FirstRunWithoutFile) {
    Open(0);
    EXPECT_EQ(ReadLangSW(), 0);
    EXPECT_EQ(ReadDevIdx(), 0);
    // The first call uses up the answer and records First=1, so the order of these two calls
    // matters.
    EXPECT_TRUE(TakeFirstRun());
    EXPECT_FALSE(TakeFirstRun());
    EXPECT_NE(dir.read("KIVO_SOFT.ini").find("First=1"), std::string::npos);
}

// The whole text must be a number: "5x" gives 0, not 5. Hex and surrounding spaces are accepted.
TEST_F(Settings, IntegerValueRules) {
    struct Case {
        const char* value;
        int want;
    } cases[] = {{"abc", 0}, {"", 0}, {"0x2", 2}, {"3", 3}, {" 4 ", 4}, {"5x", 0}, {"0x", 0}, {"-1", -1}};
    for (const auto& c : cases) {
        dir.write("KIVO_SOFT.ini", std::string("[Global]\nLangSW=") + c.value + "\n");
        Open(0);
        EXPECT_EQ(ReadLangSW(), c.want) << "LangSW=" << c.value;
    }
}

TEST_F(Settings, DevSectionDefaults) {
    dir.write("KIVO_SOFT.ini", "[Global]\nDevIdx=4\n[Dev1]\nPort=3\nSta=9\nBaud=2\nProtocol=1\n");
    Open(0);
    ASSERT_EQ(ReadDevIdx(), 4);
    // For a missing section the flag picks the set of defaults: true gives station 1, false gives
    // 127 for device 4 but 0 for device 3.
    COM_SETTING c = ReadComSetting(ReadDevIdx(), true);  // no section Dev4
    EXPECT_EQ(c.port, 1);
    EXPECT_EQ(c.station, 1);
    EXPECT_EQ(c.baud, 3);
    EXPECT_EQ(c.protocol, 6);
    c = ReadComSetting(4, false);
    EXPECT_EQ(c.port, 0);
    EXPECT_EQ(c.station, 127);
    EXPECT_EQ(ReadComSetting(3, false).station, 0);
    c = ReadComSetting(1, false);
    EXPECT_EQ(c.port, 3);
    EXPECT_EQ(c.station, 9);
    // "DEV1" and "Dev1" are one section.
    ASSERT_TRUE(SaveComSetting(1, {2, 5, 4, 3}));
    Open(0);
    c = ReadComSetting(1, true);
    // Stored values win over the defaults that the true flag would otherwise give.
    EXPECT_EQ(c.port, 2);
    EXPECT_EQ(c.station, 5);
    EXPECT_EQ(c.baud, 4);
    EXPECT_EQ(c.protocol, 3);
}

TEST_F(Settings, BroadCastIsOneOrZero) {
    dir.write("KIVO_SOFT.ini", "[Comm]\nBroadCast=5\n");
    Open(0);
    gBroadCast = ReadBroadCast();
    EXPECT_EQ(gBroadCast, 1);
    gDevIdx = 2;
    // Saves both globals, so gBroadCast and gDevIdx are set beforehand. The 5 from the file was
    // read as 1, and 1 is what gets written.
    ASSERT_TRUE(SaveBroadCastDevIdx());
    Open(0);
    EXPECT_EQ(IniSettings()->ReadString("Comm", "BroadCast", ""), "1");
    EXPECT_EQ(ReadDevIdx(), 2);
}

TEST_F(Settings, CountersAndScopeKeys) {
    Open(0);
    EXPECT_EQ(ReadS20M2(), 1);
    EXPECT_EQ(ReadScopeShakingMode(), 1);
    // -1 means add one to the stored count; 7 and 0 below are stored as they are.
    ASSERT_TRUE(SetHWErrorNo(-1));  // absent key: 0 + 1
    EXPECT_EQ(GetHWErrorNo(), 1);
    SetHWErrorNo(-1);
    EXPECT_EQ(GetHWErrorNo(), 2);
    SetHWErrorNo(7);
    EXPECT_EQ(GetHWErrorNo(), 7);
    SetHWErrorNo(0);
    EXPECT_EQ(GetHWErrorNo(), 0);
    AddOpenToday();
    AddOpenToday();
    Open(0);  // read again from disk: every writer saved
    // The default of -1 tells a missing key from a real count.
    EXPECT_EQ(IniSettings()->ReadInteger("RWERR", "OpenToday", -1), 2);
    EXPECT_EQ(ReadT7CommSetting("T7_KIVO").port, 6);
}

// Negative or unreadable values fall back to 100, while too large ones are cut to the limit: 5000
// gives 1000. Zero is a valid setting.
TEST_F(Settings, QuietGuardIsAPercentageWithinItsRange) {
    struct Case {
        const char* file;
        int want;
    } cases[] = {{"", 100},
                 {"[Comm]\nQuietGuard=0\n", 0},
                 {"[Comm]\nQuietGuard=250\n", 250},
                 {"[Comm]\nQuietGuard=-5\n", 100},
                 {"[Comm]\nQuietGuard=abc\n", 100},
                 {"[Comm]\nQuietGuard=5000\n", 1000}};
    for (const auto& c : cases) {
        dir.write("KIVO_SOFT.ini", c.file);
        Open(0);
        EXPECT_EQ(ReadQuietGuard(), c.want) << c.file;
    }
}

// A key ending in _def or -def supplies the value for the plain key beside it: Baud_def=2 replaces
// Baud=5, and Port-def=4 replaces Port=1.
TEST_F(Settings, ResetToDefaults) {
    dir.write("KIVO_SOFT.ini", "[Dev0]\nBaud=5\nBaud_def=2\nSta=9\n[Other]\nPort-def=4\nPort=1\n");
    Open(0);
    ASSERT_TRUE(ResetSettingsToDefaults());
    Open(0);
    IniStore s = IniSettings();
    EXPECT_EQ(s->ReadInteger("Dev0", "Baud", -1), 2);
    EXPECT_EQ(s->ReadInteger("Dev0", "Sta", -1), 9);  // no default key: kept
    EXPECT_EQ(s->ReadInteger("Other", "Port", -1), 4);

    dir.write("KIVO_SOFT.ini", "[A]\nx=1\n");
    Open(0);
    ASSERT_TRUE(ResetSettingsToDefaults());
    // With no default keys the reset still succeeds and leaves the file's text unchanged.
    EXPECT_EQ(dir.read("KIVO_SOFT.ini"), "[A]\nx=1\n");
}

}  // namespace
}  // namespace kivo::test
