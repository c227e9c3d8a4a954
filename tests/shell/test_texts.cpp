/*
 * Tests the lookup of texts by section and key in numbered ini files, the fallback to the caller's
 * default, and the fixed tables of motor names. The file tests put small files into the fixture's
 * directory, load them with Open or Init_INI_File, and compare what the Get functions return with
 * literals. A numbered key ends in the language, so text 126 in language 0 is stored as 126.0.
 * Files have to be written before the load that is expected to see them. One test also swaps the
 * loaded texts while a second thread reads them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "TextsFixture.h"
#include "shell/Routines.h"

namespace kivo::test {
namespace {

using TextsLookup = TextsTest;

// With no file written, a lookup must hand back its default character for character, the leading
// space included, and the load must not report anything through the message handler.
TEST_F(TextsLookup, NoFilesGiveBuiltInTextsWithoutError) {
    int shown = 0;
    SetShowMsgHandler([&](const std::string&) { ++shown; });
    ASSERT_TRUE(Init_INI_File());
    EXPECT_EQ(GetMsg("My_Str", 2, " Not Correct Integer Number !"), " Not Correct Integer Number !");
    EXPECT_EQ(GetCaption("Main_F", "Cap", "KIVO_Soft"), "KIVO_Soft");
    EXPECT_EQ(GetGlobalSysMsg(1, "x"), "x");
    EXPECT_EQ(GetSysMsg("COMM", 1001, "Error Code=1"), "Error Code=1");
    EXPECT_EQ(shown, 0);
    // The handler holds a reference to the local counter, so it must not stay installed once the
    // test body is left.
    SetShowMsgHandler(nullptr);
}

// The key depends on the lookup. Numbered texts use number.language, the form's own caption uses
// Cap.language, and a component puts its name in front. An item adds its index, so "cbDevByUser.0"
// in language 0 becomes cbDevByUser.0.Cap.0.
TEST_F(TextsLookup, KeyFormsOfEachLookup) {
    dir.write("Message_1.ini", "[ParaList_F]\n126.0=msg en\n126.1=msg cht\n[Empty]\n5.0=\n");
    dir.write("SysMessage_1.ini", "[Global value]\n7.0=global\n[COMM]\n1003.0=cause three\n");
    dir.write("Caption_1.ini",
              "[Setting_F]\nCap.0=Settings\nlbTitle.Cap.0=Title\n12.0=by number\n"
              "rdgpLang0.Cap.0=English\ncbDevByUser.0.Cap.0=first\n");
    Open(0);
    // The lookups run while this array is filled, so it must come after Open; the loop below only
    // compares strings.
    struct Case {
        std::string got, want;
    } cases[] = {
        {GetMsg("ParaList_F", 126, "d"), "msg en"},
        {GetFormMsg("paralist_f", 126, "d"), "msg en"},  // section names ignore case
        {GetMsg("ParaList_F", 127, "default"), "default"},
        {GetMsg("Empty", 5, "default"), ""},  // present but empty blanks the text
        {GetGlobalSysMsg(7, "d"), "global"},
        {GetSysMsg("COMM", 1003, "d"), "cause three"},
        {GetCaptionMsg("Setting_F", 12, "d"), "by number"},
        {GetCaption("Setting_F", "Cap", "d"), "Settings"},
        {GetCaption("Setting_F", "lbTitle", "d"), "Title"},
        {GetCaption("Setting_F", "LBTITLE", "d"), "Title"},
        {GetCaption("Setting_F", "rdgpLang0", "d"), "English"},
        {GetCaption("Setting_F", "cbDevByUser.0", "d"), "first"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Languages 0 and 1 share the files numbered 1 and differ only in the key suffix, while 2 and 3
// have files of their own. Text 2 exists only as 2.0, so language 1 gets the default and not the
// English text.
TEST_F(TextsLookup, LanguageChoosesFileSetAndKeySuffix) {
    dir.write("Message_1.ini", "[S]\n1.0=english\n1.1=cht\n2.0=only english\n");
    dir.write("Message_2.ini", "[S]\n1.2=chs\n1.0=not read\n");
    dir.write("Message_3.ini", "[S]\n1.3=turkish\n");
    Open(1);
    EXPECT_EQ(GetMsg("S", 1, "d"), "cht");
    EXPECT_EQ(GetMsg("S", 2, "d"), "d");  // a ".0" key is not used for language 1
    Open(2);
    EXPECT_EQ(GetMsg("S", 1, "d"), "chs");
    Open(3);
    EXPECT_EQ(GetMsg("S", 1, "d"), "turkish");
    Open(9);  // outside 0..5: set 1, the number as suffix
    dir.write("Message_1.ini", "[S]\n1.9=nine\n");
    // The second Open picks up the rewritten file: language 9 reads Message_1.ini and looks for
    // key 1.9.
    Open(9);
    EXPECT_EQ(GetMsg("S", 1, "d"), "nine");
    EXPECT_EQ(LanguageCharset(9), 1);
}

// The bytes are written as escapes, so the encoding of this source does not matter, while the
// results are compared as UTF-8. The language alone tells which code page applies: byte DD is "İ"
// in Windows-1254 but "Ý" in Windows-1252.
TEST_F(TextsLookup, OlderFilesAreDecodedFromTheirCodePage) {
    dir.write("Caption_2.ini", "[F]\nCap.2=\xD6\xD0\xCE\xC4\n");      // GB2312 "中文"
    dir.write("Caption_3.ini", "[F]\nCap.3=\xDD\x7A\x6D\x69\x72\n");  // Windows-1254 "İzmir"
    dir.write("Caption_1.ini", "[F]\nCap.1=\xA4\xA4\xA4\xE5\n");      // Big5 "中文"
    Open(2);
    EXPECT_EQ(GetCaption("F", "Cap", "d"), "中文");
    Open(3);
    EXPECT_EQ(GetCaption("F", "Cap", "d"), "İzmir");
    Open(1);
    EXPECT_EQ(GetCaption("F", "Cap", "d"), "中文");
}

TEST_F(TextsLookup, DamagedFilesNeverCrash) {
    std::string garbage;
    // 7919 modulo 256 is 239, an odd step, so every run of 256 bytes holds each byte value once,
    // starting 00, EF, DE. The data therefore includes zero bytes, line ends, brackets and invalid
    // UTF-8.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    dir.write("Message_1.ini", garbage);
    // One malformed line of each sort: a section without its closing bracket, a value without a
    // key, an empty section name and a key without an equals sign.
    dir.write("Caption_1.ini", "[unterminated\n=novalue\n[]\nkey\n");
    Open(0);
    EXPECT_EQ(GetMsg("My_Str", 0, "Data Can't be Greater than "), "Data Can't be Greater than ");
    EXPECT_EQ(GetCaption("x", "y", "z"), "z");
}

TEST_F(TextsLookup, UnreadableFileFailsInitWithItsText) {
    std::filesystem::create_directory(dir.file("Message_1.ini"));  // cannot be read as a file
    std::string shown;
    SetShowMsgHandler([&](const std::string& t) { shown = t; });
    EXPECT_FALSE(Init_INI_File());
    // Searching backwards from position 0 makes this a test of the prefix only; the error number
    // that follows is left open.
    EXPECT_EQ(shown.rfind("@0-1-0\nInit_INI_File() fail!\nGetLastError()=", 0), 0u) << shown;
    SetShowMsgHandler(nullptr);
}

// The main thread switches between languages 0 and 2 while the reader looks up the same text. Only
// "one", "two" or the default may come back; anything else would be a torn or half-loaded text.
TEST_F(TextsLookup, ReloadWhileAnotherThreadLooksUp) {
    dir.write("Message_1.ini", "[S]\n1.0=one\n");
    dir.write("Message_2.ini", "[S]\n1.2=two\n");
    Open(0);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            std::string t = GetMsg("S", 1, "d");
            if (t != "one" && t != "two" && t != "d") ++bad;
        }
    });
    for (int i = 0; i < 200; ++i) {
        gLanguage = i % 2 ? 2 : 0;
        Reload_INI_File();
    }
    // The reader loops until this is set, so it must come before the join.
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
}

// The spaces in these names are part of the expected text. Numbers 7 to 11 give a single space,
// which differs from the text for a number outside the table.
TEST(MotorNames, TablesAndFallbacks) {
    EXPECT_EQ(GetMotorName(2, 1), "400 W L");
    EXPECT_EQ(GetMotorName(12, 0), "400W (80mm)  ");
    for (int i = 7; i <= 11; ++i) EXPECT_EQ(GetMotorPowerName(i), " ");
    EXPECT_EQ(GetMotorPowerName(13), " Unknown Watt Model");
    EXPECT_EQ(GetMotorPowerName(-1), " Unknown Watt Model");
    EXPECT_EQ(GetMotorInertiaName(3), " Unknown Inertia");
    EXPECT_EQ(GetMotorInertiaName(-2), " Unknown Inertia");
}

// Builds a family 3 device from plain integers; the other fields keep what DeviceID gives them.
DeviceID Dev(int series, int subtype = 0, int extra = 0) {
    DeviceID d;
    d.family = 3;
    d.series = static_cast<std::int16_t>(series);
    d.subtype = static_cast<std::int16_t>(subtype);
    d.extra = extra;
    return d;
}

// The device picks the section: series 1 reads R_PARA, the same series with subtype 2 reads
// R_PARA_WIDING, and in series 8 the extra field chooses between the L and R sections. Group 10 is
// looked up under PM instead of P10. The path rows follow (group - 6) * 50 + index / 2, even for a
// definition and odd for data: 6-03 is data word 1 and 7-01 is data word 50.
TEST_F(TextsLookup, ParameterDescriptionsByModel) {
    dir.write("SysMessage_1.ini",
              "[R_PARA]\nP1-01.0=r\nPM-05.0=r motor\n[R_PARA_WIDING]\nP1-01.0=winding\n[T_PARA]\nP1-01.0=t\n"
              "[R7_PARA]\nP1-01.0=r7\nP6-01.0=r7 p6-01\n[T7_PARA]\nP1-01.0=t7\n"
              "[R7S_L_PARA]\nP1-01.0=r7s l\n[R7S_R_PARA]\nP1-01.0=r7s r\n"
              "[R7-CODE]\nP1-01=CTL\n[R7-UNIT]\nP1-01=rpm\n");
    dir.write("Message_1.ini", "[ParaList_F]\n222.0=Definition word\n223.0=Data word\n");
    Open(0);
    struct Case {
        int group, index;
        DeviceID dev;
        std::string want;
    } cases[] = {
        {1, 1, Dev(1), "r"},
        {1, 1, Dev(1, 2), "winding"},
        {10, 5, Dev(1), "r motor"},
        {1, 1, Dev(2), "t"},
        {1, 1, Dev(4), "r7"},
        {6, 1, Dev(4), "r7 p6-01"},
        {6, 2, Dev(4), "PATH#1Definition word"},
        {6, 3, Dev(4), "PATH#1Data word"},
        {7, 1, Dev(4), "PATH#50Data word"},
        {1, 1, Dev(5), "t7"},
        {1, 1, Dev(8, 0, 1), "r7s l"},
        {1, 1, Dev(8, 0, 0), "r7s r"},
        {1, 1, Dev(6), ""},  // K family: empty whatever the default
        {1, 1, DeviceID{0x3, 0x800, 0, 0, 0, 0}, ""},
        {1, 2, Dev(1), "default"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetParaText(c.group, c.index, "default", c.dev), c.want) << c.group << "-" << c.index;

    // The first argument picks the column: 5 reads R7-CODE and 8 reads R7-UNIT, whose keys carry
    // no language suffix. Path parameters get built names, so 6-04 gives PDEF2. A missing entry or
    // another column gives one space, not an empty string.
    EXPECT_EQ(GetParaDefText(5, 1, 1), "CTL");
    EXPECT_EQ(GetParaDefText(8, 1, 1), "rpm");
    EXPECT_EQ(GetParaDefText(8, 1, 2), " ");
    EXPECT_EQ(GetParaDefText(8, 6, 4), "PDEF2");
    EXPECT_EQ(GetParaDefText(8, 7, 1), "PDAT50");
    EXPECT_EQ(GetParaDefText(5, 6, 2), "PATH#1  Definition word");
    EXPECT_EQ(GetParaDefText(3, 1, 1), " ");
}

}  // namespace
}  // namespace kivo::test
