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
    EXPECT_EQ(ini.ReadString("Global", "DUP", "d"), "first");
    EXPECT_TRUE(ini.ValueExists("Global", "NoEquals"));
    EXPECT_EQ(ini.ReadString("Global", "orphan", "d"), "d");
    EXPECT_EQ(ini.ReadString("Dev0", "Port", "d"), "3");
    EXPECT_EQ(ini.ReadString("Dev0", "Sta", "d"), "9");  // same section, case ignored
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
    EXPECT_EQ(dir.read("a.ini"), "[B]\nz=4\n\n[A]\ny=3\n\n[C]\nw=5\n");
    for (const auto& e : std::filesystem::directory_iterator(dir.str()))
        EXPECT_EQ(e.path().filename(), "a.ini") << "temporary file left behind";

    ini.EraseSection("a");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(ini.ReadString("C", "w", ""), "5");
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
    CMemIniFile back(dir.file("s.ini"));
    EXPECT_EQ(back.ReadInteger("A", "n", -1), 199);
    EXPECT_EQ(back.ReadInteger("B", "n", -1), 199);
}

TEST(MemIniFile, EncodingFallback) {
    test::TempDir dir;
    dir.write("u.ini", "\xEF\xBB\xBF[S]\nk=中文\n");  // UTF-8 with a byte-order mark
    dir.write("b.ini", "[S]\nk=\xA4\xA4\xA4\xE5\n");  // Big5
    EXPECT_EQ(CMemIniFile(dir.file("u.ini"), "BIG5").ReadString("s", "k", ""), "中文");
    EXPECT_EQ(CMemIniFile(dir.file("b.ini"), "BIG5").ReadString("s", "k", ""), "中文");
    EXPECT_TRUE(IsValidUtf8("plain ascii"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));  // overlong
    EXPECT_FALSE(IsValidUtf8("\xE4\xB8"));  // cut short
}

}  // namespace
}  // namespace kivo
