// The language file conversions: the skeleton, the UTF-8 copy and the
// entry copy, on small files.
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <sstream>

#include "TempDir.h"
#include "tools/LangConvert.h"

namespace kivo {
namespace {

using test::TempDir;

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(LangSkeleton, LinesOfEachKind) {
    const std::string longText(600, 'x');
    struct Case {
        const char* name;
        std::string source;
        std::string dest;   // what the destination holds afterwards
        std::string memo5;  // a line the run must have logged ("" none)
    } cases[] = {
        {"English entries become one empty entry per language, other languages are dropped",
         "[Main_F]\n12.0=OK\n12.1=確定\nButton1.Cap.0=Start\n",
         "[Main_F]\n12.0=\n12.1=\n12.2=\n12.3=\nButton1.Cap.0=\nButton1.Cap.1=\nButton1.Cap.2=\nButton1.Cap.3=\n",
         "iCount[1]=1"},
        {"a dot after the equals sign is no language index", "Version=1.0\n", "Version=1.0\n",
         "Get Lag NULL :Version=1.0"},
        {"a key without a dot has no language", "Count=3\n", "", "Write Error! UNKNOWN Lag :Count=3"},
        {"index 5 is none of the four", "7.5=Text\n", "", "Write Error! UNKNOWN Lag :7.5=Text"},
        {"a line without = is copied", " [Not]\n", " [Not]\n", "Command==> [Not]"},
        {"a line of 600 characters stays whole", "[S]\n" + longText + "\n", "[S]\n" + longText + "\n",
         "Command==>" + longText},
        {"CR LF line ends are kept", "[S]\r\n4.0=A\r\n", "[S]\r\n4.0=\r\n4.1=\r\n4.2=\r\n4.3=\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("src.ini", c.source);
        const LANG_CONVERT_LOG log = MakeLangSkeleton(dir.file("src.ini"), dir.file("dst.ini"), " 4 ");
        EXPECT_TRUE(log.ok);
        EXPECT_EQ(log.message, "OK");
        EXPECT_EQ(Slurp(dir.file("dst.ini")), c.dest);
        if (!c.memo5.empty()) EXPECT_TRUE(Has(log.memo5, c.memo5)) << c.memo5;
    }
}

TEST(LangSkeleton, CountsAndKeysOfTheExample) {
    TempDir dir;
    dir.write("src.ini", "[Main_F]\n12.0=OK\n12.1=確定\nButton1.Cap.0=Start\n");
    const LANG_CONVERT_LOG log = MakeLangSkeleton(dir.file("src.ini"), dir.file("dst.ini"), "4");
    EXPECT_EQ(log.memo6, (std::vector<std::string>{"12", "Button1"}));
    EXPECT_EQ(log.memo4, (std::vector<std::string>{"Get Section  Name OK=> [Main_F]"}));
    const std::vector<std::string> tail(log.memo5.end() - 10, log.memo5.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"iCount[0]=2", "iCount[1]=1", "iCount[2]=0", "iCount[3]=0", "iCount[4]=0",
                                        "iCount[5]=0", "iCount[6]=0", "iCount[7]=0", "iCount[8]=0", "iCount[9]=0"}));
}

TEST(LangSkeleton, RefusalsLeaveTheDestinationAsItWas) {
    TempDir dir;
    dir.write("dst.ini", "[Old]\nkeep=1\n");
    LANG_CONVERT_LOG log = MakeLangSkeleton(dir.file("missing.ini"), dir.file("dst.ini"), "4");
    EXPECT_EQ(log.memo5, (std::vector<std::string>{"Error!Open File Source Failed!"}));
    EXPECT_EQ(Slurp(dir.file("dst.ini")), "[Old]\nkeep=1\n");
    log = MakeLangSkeleton(" ", dir.file("dst.ini"), "4");
    EXPECT_EQ(log.message, "Please enter the source and destination files!");
    dir.write("src.ini", "1.0=a\n");
    log = MakeLangSkeleton(dir.file("src.ini"), dir.file("dst.ini"), "four");
    EXPECT_EQ(log.message, "'four' is not a valid integer value");
    log = MakeLangSkeleton(dir.file("src.ini"), dir.file("no/dst.ini"), "4");
    EXPECT_TRUE(Has(log.memo5, "Error!Open File Destenation Failed!"));
    EXPECT_EQ(Slurp(dir.file("dst.ini")), "[Old]\nkeep=1\n");
}

TEST(LangEntryCopy, WithTheFilterOnlyTheCodesTextsStay) {
    TempDir dir;
    dir.write("src.ini", "[Main_F]\n12.0=OK\n12.1=A\n12.2=B\n12.3=Marhaba\n");
    dir.write("dst.ini", "[Keep]\nx=1\n");
    LANG_CONVERT_LOG log = CopyLangEntries(dir.file("src.ini"), dir.file("dst.ini"), true, "3");
    ASSERT_TRUE(log.ok) << log.message;
    EXPECT_EQ(Slurp(dir.file("dst.ini")), "[Keep]\nx=1\n\n[Main_F]\n12.0=\n12.1=\n12.2=\n12.3=Marhaba\n");
    EXPECT_EQ(log.memo4.back(), "Main_F:12.3:Marhaba");
    // A key without a language digit stops the filtered copy before anything is saved.
    dir.write("src.ini", "[Main_F]\n12.0=OK\nTitle=T\n");
    const std::string before = Slurp(dir.file("dst.ini"));
    log = CopyLangEntries(dir.file("src.ini"), dir.file("dst.ini"), true, "3");
    EXPECT_FALSE(log.ok);
    EXPECT_EQ(log.message.rfind("ast=Title :", 0), 0u) << log.message;
    EXPECT_EQ(Slurp(dir.file("dst.ini")), before);
    // Without the filter every text is copied.
    ASSERT_TRUE(CopyLangEntries(dir.file("src.ini"), dir.file("dst.ini"), false, "3").ok);
    EXPECT_NE(Slurp(dir.file("dst.ini")).find("Title=T"), std::string::npos);
}

std::string ToCodePage(const std::string& utf8, const char* cp) {
    iconv_t cd = iconv_open(cp, "UTF-8");
    std::string out(utf8.size() * 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size(), outLeft = out.size();
    char* o = out.data();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

TEST(LangUtf8Copy, LegacyTextIsDecodedFromTheSetsCodePageAndUtf8StaysAsItIs) {
    TempDir dir;
    const std::string big5 = ToCodePage("確定", "CP950");
    ASSERT_EQ(big5.size(), 4u);
    dir.write("Message_1.ini", "[Main_F]\n12.1=" + big5 + "\n12.2=已是\n");
    dir.write("dst.ini", "");
    const LANG_CONVERT_LOG log = CopyLangUtf8(dir.file("Message_1.ini"), dir.file("dst.ini"));
    ASSERT_TRUE(log.ok) << log.message;
    EXPECT_EQ(Slurp(dir.file("dst.ini")), "[Main_F]\n12.1=確定\n12.2=已是\n");
    EXPECT_EQ(log.memo6, (std::vector<std::string>{"Main_F"}));
    EXPECT_EQ(log.memo4, (std::vector<std::string>{"12.1", "12.2"}));
    EXPECT_EQ(LangSetOfFile("/x/Caption_4.ini"), 4);
    EXPECT_EQ(LangSetOfFile("plain.ini"), 0);
}

}  // namespace
}  // namespace kivo
