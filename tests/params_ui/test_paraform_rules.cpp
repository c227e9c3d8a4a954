// The multi-page dialog's rules that need no display: the conversion page's
// entry, the stored version lists, the chosen version, the definition
// source's identity and the register-test request.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "params_ui/ParaFormRules.h"
#include "params_ui/ParaKpdFilesRules.h"
#include "platform/process/ProgramDir.h"
#include "shell/DevFlags.h"

using namespace kivo;

namespace {

// A new-layout definition with 32-bit limits and default.
CPara_Info Rec(std::uint16_t attr708, std::uint32_t max, std::uint32_t min, std::uint32_t def) {
    // The words go in with the high half first: a minimum of -1000 becomes 0xFFFF, 0xFC18. The
    // words after the attributes stay zero.
    std::uint16_t b[16] = {};
    b[0] = static_cast<std::uint16_t>(max >> 16), b[1] = static_cast<std::uint16_t>(max);
    b[2] = static_cast<std::uint16_t>(min >> 16), b[3] = static_cast<std::uint16_t>(min);
    b[4] = static_cast<std::uint16_t>(def >> 16), b[5] = static_cast<std::uint16_t>(def);
    b[6] = attr708;
    CPara_Info p{};
    p.LoadDefinition(b, true);
    return p;
}

constexpr std::uint16_t k32 = 0x2000, kUnsigned = 0x0080, kHex = 0x4000;
// The attribute holds the number of decimal places plus one, so no places is 1 and two places is
// 3.
constexpr std::uint16_t Places(int d) { return static_cast<std::uint16_t>(d + 1); }

TEST(ParaFormRules, ConversionPageEntry) {
    // Limits are raw values: with one place, 1000 stands for 100.0 and -1000 for -100.0, the range
    // the entry cases below probe at both ends.
    const CPara_Info one = Rec(k32 | Places(1), 1000, static_cast<std::uint32_t>(-1000), 0);
    const CPara_Info two = Rec(k32 | Places(2), 10000, 0, 0);
    const CPara_Info hex = Rec(k32 | kHex, 0xFFFFFFFF, 0, 0);
    const CPara_Info uns = Rec(k32 | kUnsigned, 0xFFFFFFFF, 0, 0);
    // Without the 32-bit flag the limits are still passed as two words each; -20 arrives as
    // 0xFFFF, 0xFFEC and must be read as negative.
    const CPara_Info plain = Rec(Places(0), 500, static_cast<std::uint32_t>(-20), 0);
    struct Case {
        const char* name;
        const CPara_Info* rec;
        const char* text;
        bool ok;
        std::int64_t value;
    } cases[] = {
        {"one place scales 2.5 to 25", &one, "2.5", true, 25},
        {"a decimal comma is taken too", &one, "2,5", true, 25},
        {"0.29 with two places is 29, not 28", &two, "0.29", true, 29},
        {"extra places are cut off toward zero", &two, "1.159", true, 115},
        {"negative values scale exactly", &one, "-0.7", true, -7},
        {"minimum accepted", &one, "-100.0", true, -1000},
        {"maximum accepted", &one, "100", true, 1000},
        {"below the minimum refused", &one, "-100.1", false, 0},
        {"above the maximum refused", &one, "100.1", false, 0},
        {"hex digits without a prefix", &hex, "1F", true, 0x1F},
        {"hex with 0x", &hex, "0x00FF", true, 0xFF},
        {"hex above 0x7FFFFFFF accepted", &hex, "FFFFFFFF", true, 0xFFFFFFFF},
        {"hex without digits refused", &hex, "0x", false, 0},
        {"empty hex text refused", &hex, "  ", false, 0},
        {"hex that is no hex refused", &hex, "12G", false, 0},
        {"unsigned 0xFFFFFFFF in decimal", &uns, "4294967295", true, 0xFFFFFFFF},
        {"integer page takes an integer", &plain, " 42 ", true, 42},
        {"integer minimum", &plain, "-20", true, -20},
        {"text that is no number refused", &plain, "abc", false, 0},
    };
    // The value is compared just for accepted entries, while a refused one must carry a message
    // the page can show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CVT_ENTRY e = CvtEntryToValue(*c.rec, c.text, '.');
        EXPECT_EQ(e.ok, c.ok) << e.message;
        if (c.ok) EXPECT_EQ(e.value, c.value);
        if (!c.ok) EXPECT_FALSE(e.message.empty());
    }
    // The messages quote the limits as the user types them, with decimal places, and not as the
    // raw -1000 and 1000.
    EXPECT_NE(CvtEntryToValue(one, "-100.1", '.').message.find("Min Value is -100.0"), std::string::npos);
    EXPECT_NE(CvtEntryToValue(one, "100.1", '.').message.find("Max Value is 100.0"), std::string::npos);
    EXPECT_EQ(CvtSignText(uns), "Unsigned");
    EXPECT_EQ(CvtSignText(one), "Signed");
    EXPECT_EQ(CvtBaseText(hex), "hexadecimal");
    EXPECT_EQ(CvtRangeText(one), " ( -100.0 ~ 100.0 )");
    EXPECT_EQ(VersionCaption("Target : V", 1003), "Target : V1.003");
}

TEST(ParaFormRules, VersionListsOfTheTextStore) {
    // The names are out of order on purpose for the sort, and "R7-Ver 1001 " has blanks around its
    // number, which are ignored; that gives the second 1001.
    const std::vector<std::string> names{"R7-Ver1003",   "R7-Ver1001", "R7S-Ver1002", "R7-Ver10x3",
                                         "R7-Ver 1001 ", "T7-Ver1005", "R-Ver3012"};
    // "R7-Ver" is no part of "R7S-Ver1002"; the bad name is skipped, the
    // version stored twice listed twice.
    EXPECT_EQ(CfiVersions(names, "R7-Ver"), (std::vector<int>{1001, 1001, 1003}));
    EXPECT_EQ(CfiVersions(names, "R7S-Ver"), (std::vector<int>{1002}));
    EXPECT_EQ(CfiVersions(names, "K-Ver"), (std::vector<int>{}));
    // An empty prefix lists nothing, although every name could be said to begin with it.
    EXPECT_EQ(CfiVersions(names, ""), (std::vector<int>{}));

    test::TempDir dir;
    SetProgramDir(dir.str());
    // 0 selects the text store, so the versions come from the section names of CfgAll.cfi in the
    // program folder.
    gCfgFromDB = 0;
    // The list starts with an entry, so an empty result proves that the call clears what the
    // caller passed in.
    std::vector<int> got{7};
    std::string error;
    EXPECT_TRUE(StoredVersions(4, "R7-Ver", got, &error)) << error;  // no store: nothing listed
    EXPECT_TRUE(got.empty());
    dir.write("CfgAll.cfi", "[R7-Ver1003]\nP0-00=1\n[R7S-Ver1002]\nP0-00=1\n[R7-VerX]\nP0-00=1\n[R7-Ver1001]\nA=1\n");
    EXPECT_TRUE(StoredVersions(4, "R7-Ver", got, &error)) << error;
    EXPECT_EQ(got, (std::vector<int>{1001, 1003}));
    // The first argument goes with the prefix: series 4 with "R7-Ver" and 8 with "R7S-Ver".
    // Section "R7-VerX" appears in neither result because no number follows its prefix.
    EXPECT_TRUE(StoredVersions(8, "R7S-Ver", got, &error)) << error;
    EXPECT_EQ(got, (std::vector<int>{1002}));
    // The program folder is global state and the temporary folder ends with this test, so later
    // tests must not find it set.
    SetProgramDir("");
}

TEST(ParaFormRules, SelectedVersionAndSourceIdentity) {
    struct Case {
        const char* text;
        bool ok;
        int version;
    } cases[] = {{"  1.005", true, 1005}, {"1003", true, 1003}, {"  1.003  ", true, 1003},
                 {"", false, 0},          {"1.0a3", false, 0},  {"V1.003", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from -1 shows that a refused text sets the version to 0 and does not leave the
        // caller's old value.
        int v = -1;
        std::string error;
        EXPECT_EQ(ParseSelectedVersion(c.text, v, &error), c.ok);
        EXPECT_EQ(v, c.version);
        // An error text appears exactly when the parse fails, so a caller may test either one.
        EXPECT_EQ(error.empty(), c.ok);
    }
    EXPECT_EQ(TableVersionText(1005), "  1.005");
    int v = 0;
    // The text the table shows, with its two leading blanks, must parse back to the same number,
    // since the selected cell is what the choice is read from.
    ASSERT_TRUE(ParseSelectedVersion(TableVersionText(1005), v, nullptr));
    EXPECT_EQ(v, 1005);

    // For item 0, and for -1 when nothing is chosen, the version decides the subtype within series
    // 1: 3012 gives 3, 3105 gives 2, 3201 gives 4, 2001 gives 1 and 1005 gives 0. The other items
    // fix the series themselves.
    struct Id {
        int item, version, series, subtype;
    } ids[] = {{0, 3012, 1, 3},  {0, 3105, 1, 2}, {0, 3201, 1, 4}, {0, 1005, 1, 0}, {0, 2001, 1, 1},
               {-1, 1005, 1, 0}, {2, 1003, 4, 0}, {5, 1002, 8, 0}, {1, 3012, 2, 0}};
    for (const Id& c : ids) {
        SCOPED_TRACE(std::to_string(c.item) + "/" + std::to_string(c.version));
        const DeviceID d = ConfigSourceIdentity(c.item, c.version);
        EXPECT_EQ(d.family, 3);
        EXPECT_EQ(d.series, c.series);
        EXPECT_EQ(d.subtype, c.subtype);
        EXPECT_EQ(d.firmware, c.version);
        EXPECT_EQ(d.extra, 0);
    }
}

// Operation 0 reads, 1 writes one register, 2 writes several and 3 is refused. A write accepts
// signed and unsigned spellings of a 16-bit word, so "-1" and "65535" both give 0xFFFF, while
// -32769 and 65536 fit neither.
TEST(ParaFormRules, RegisterTestRequestIsCheckedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        int op;
        const char* addr;
        const char* count;
        std::vector<std::string> row;
        bool ok;
        std::vector<std::uint16_t> words;
    } cases[] = {
        {"read of 16", 0, "0x100", "16", {}, true, {}},
        {"count 0 refused", 0, "0x100", "0", {}, false, {}},
        {"count 17 refused", 0, "0x100", "17", {}, false, {}},
        {"address beyond 16 bits refused", 0, "0x10000", "1", {}, false, {}},
        {"write one, negative is two's complement", 1, "0x0204", "1", {"-1"}, true, {0xFFFF}},
        {"write one, 65535 fits", 1, "0x0204", "1", {"65535"}, true, {0xFFFF}},
        {"write one, 65536 refused", 1, "0x0204", "1", {"65536"}, false, {}},
        {"write one, -32769 refused", 1, "0x0204", "1", {"-32769"}, false, {}},
        {"write several in hex", 2, "0x0300", "2", {"0x12", "7"}, true, {0x12, 7}},
        {"write several, an empty cell refused", 2, "0x0300", "3", {"1", "2"}, false, {}},
        {"config not supported", 3, "0", "1", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const REG_TEST r = RegTestRequest(c.op, c.addr, c.count, c.row);
        EXPECT_EQ(r.ok, c.ok) << r.message;
        EXPECT_EQ(r.message.empty(), c.ok);
        // A read carries no words, so its expected list is empty as well.
        if (c.ok) EXPECT_EQ(r.values, c.words);
    }
    EXPECT_EQ(RegTestRequest(3, "0", "1", {}).message, "Don't support this operation!");
}

TEST(ParaFormRules, CompareAndWriteReportTexts) {
    EXPECT_EQ(CompareMark(0), "#");
    EXPECT_EQ(CompareMark(1), "$");
    EXPECT_EQ(CompareMark(2), "@");
    // Kind 0 pads both values to 8 characters and kind 1 to 12, which keeps the columns aligned
    // for longer texts such as 0x0010.
    EXPECT_EQ(CompareLine(0, "P1 - 02", "5", "10"), "P1 - 02 =        5 <==>       10");
    EXPECT_EQ(CompareLine(1, "P1 - 02", "5", "0x0010"), "P1 - 02 =            5 <==>       0x0010");
    // An empty list of failed parameters means success; the closing line must then be the OK text,
    // and a report with failures must not contain it anywhere.
    const auto ok = CvtWriteReportLines({});
    ASSERT_EQ(ok.size(), 3u);
    EXPECT_EQ(ok[2], "Write Parameters to Device OK !");
    const auto failed = CvtWriteReportLines({"P1 - 02", "P2 - 10"});
    for (const std::string& l : failed) EXPECT_NE(l, "Write Parameters to Device OK !");
    // The third line counts the failures and the fourth names them, joined by commas.
    EXPECT_NE(failed[2].find("2 "), std::string::npos);
    EXPECT_EQ(failed[3], "P1 - 02, P2 - 10");
    EXPECT_TRUE(WritableDriveType(DEV_R7));
    EXPECT_FALSE(WritableDriveType(DEV_R7S));
    EXPECT_FALSE(WritableDriveType(DEV_K));
    EXPECT_EQ(ShortVersionText(1002), "1.002");
}

}  // namespace

namespace {

// A name is trimmed first and must then be exactly two characters, digits or capitals: " 0" fails
// on its length (7001), "0a" on its character (7002).
TEST(KeypadFileRules, NamePageAndRowTexts) {
    struct NameCase {
        const char* text;
        int error;
    };
    for (const NameCase& c : std::initializer_list<NameCase>{
             {"0A", 0}, {"7Z", 0}, {" 12 ", 0}, {"0a", 7002}, {"0", 7001}, {" 0", 7001}, {"0-", 7002}, {"123", 7001}})
        EXPECT_EQ(KeypadNameError(c.text), c.error) << c.text;

    struct RowCase {
        std::uint16_t words[5];
        const char* name;
        const char *drive, *jType, *watt, *file;
    };
    const RowCase rows[] = {
        {{0x5A5A, 1, 1, 3, 0}, "01", "KIVO-T", "#L", "400W", "T#L400W - 01"},
        {{0x5A5A, 7, 5, 20, 0}, "AB", "XXXXX", "X", "XXXX", "XXXXX - AB"},
        // Signed words: a negative one is no table index either.
        {{0x5A5A, 0xFFFF, 0xFFFE, 0xFFFF, 0}, "CD", "XXXXX", "X", "XXXX", "XXXXX - CD"},
        {{0x5A5A, 0, 1, 12, 0}, "02", "KIVO-R", "#L", "--", "R#L-- - 02"},
        {{0, 1, 1, 3, 0}, "01", "----", "----", "----", "   Empty"},
    };
    for (const RowCase& r : rows) {
        const KPD_ROW t = KpdRowTexts(r.words, r.name, "   Empty");
        // Word 0 alone decides whether a row is used; the last row carries valid indexes and still
        // shows dashes.
        EXPECT_EQ(t.used, r.words[0] == 0x5A5A);
        EXPECT_EQ(t.drive, r.drive);
        EXPECT_EQ(t.jType, r.jType);
        EXPECT_EQ(t.watt, r.watt);
        EXPECT_EQ(t.fileName, r.file);
    }
    EXPECT_EQ(KpdPowerText(2, 106), "1.5KW");
    EXPECT_EQ(KpdPowerText(4, 13), "15KW");

    // The menu: at or right of the first four columns, in column 4, on a
    // 0x30800 keypad and a used row.
    EXPECT_TRUE(KpdPopupAllowed(222, 222, 4, 0x30800, true));
    // 222 is the right edge of the first four columns and is accepted above; one pixel less is
    // refused. The next three lines break one condition each.
    EXPECT_FALSE(KpdPopupAllowed(221, 222, 4, 0x30800, true));
    EXPECT_FALSE(KpdPopupAllowed(300, 222, 3, 0x30800, true));
    EXPECT_FALSE(KpdPopupAllowed(300, 222, 4, 0x30801, true));
    EXPECT_FALSE(KpdPopupAllowed(300, 222, 4, 0x30800, false));

    // Names are padded to two digits, because a keypad name must have two characters.
    EXPECT_EQ(KpdWriteName(3), "03");
    EXPECT_EQ(KpdWriteName(10), "10");
    EXPECT_EQ(KpdWriteName(57), "57");
}

}  // namespace
