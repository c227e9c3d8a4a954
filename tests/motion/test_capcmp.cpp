// The capture/compare model without a drive: the control words, the .cac
// file, the area check and the grid's block commands.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TempDir.h"
#include "motion/CapCmp_ds.h"

namespace kivo {
namespace {

// Binary mode keeps the \r\n pairs as they stand on disk, which the exact text checks below depend
// on. A file that cannot be opened gives an empty string, so the caller's own checks fail.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The expected numbers spell out the bit layout. For P5-39, y counts from bit 4 and u from bit 12,
// so y=1 and u=2 give 16 + 8192 = 8208. For P5-59 the CBA value counts from bit 16, so 100 * 65536
// + 16 = 6553616.
TEST(CapCmpWords, ComposeAndDecodeAgree) {
    EXPECT_EQ(ComposeP539(CAP_WORD{false, false, false, 1, 0, 2}), 8208);  // the new-table default
    EXPECT_EQ(ComposeP559(CMP_WORD{false, false, 1, 0, 100}), 6553616);
    // x1 adds 2, x3 adds 8, y=3 adds 48, z=1 adds 256 and u=15 adds 15 * 4096. Different values in
    // each field make a swapped or shifted field show up in the sum.
    const CAP_WORD c{true, false, true, 3, 1, 15};
    const std::int32_t w = ComposeP539(c);
    EXPECT_EQ(w, 2 + 8 + 48 + 256 + 15 * 4096);
    // Bit 0 has no field in CAP_WORD; setting it here proves that it does not leak into the
    // decoded neighbours.
    const CAP_WORD back = DecodeP539(w | 1);
    EXPECT_TRUE(back.x1 && !back.x2 && back.x3);
    EXPECT_EQ(back.y, 3);
    EXPECT_EQ(back.z, 1);
    EXPECT_EQ(back.u, 15);
    // CBA 4095 fills bits 16 to 27.
    EXPECT_EQ(static_cast<std::uint32_t>(ComposeP559(CMP_WORD{false, false, 0, 0, 4095})), 0x0FFF0000u);
    // The low bits 0x16 lie below the CBA field and must not change what is decoded from bits 16
    // to 27.
    EXPECT_EQ(DecodeP559(0x0FFF0000 | 0x16).cba, 4095);
}

// The texts a window with `m` shown would give to a save.
CAC_SAVE_TEXTS TextsOf(const CAP_CMP_MODEL& m) {
    // Plain fields become ordinary decimals and table cells go through CcValue, the grid's own
    // format. The two control words are split into their fields, so bit 0 is not part of what a
    // save is given.
    CAC_SAVE_TEXTS t;
    auto s = [](std::int32_t v) { return std::to_string(v); };
    t.p536 = s(m.P5_36), t.p537 = s(m.P5_37), t.p538 = s(m.P5_38);
    t.p556 = s(m.P5_56), t.p557 = s(m.P5_57), t.p558 = s(m.P5_58);
    t.p510 = s(m.P5_10), t.p511 = s(m.P5_11), t.p512 = s(m.P5_12), t.p513 = s(m.P5_13);
    t.p581 = s(m.P5_81), t.p582 = s(m.P5_82);
    t.cap = DecodeP539(m.P5_39);
    // U and CBA are typed as text in the window, so they travel twice, in the decoded word and as
    // a string. The word has to be decoded first because the string is made from it.
    t.uText = s(t.cap.u);
    t.cmp = DecodeP559(m.P5_59);
    t.cbaText = s(t.cmp.cba);
    for (std::int32_t v : m.CmpVals) t.cmpCells.push_back(CcValue(v));
    for (std::int32_t v : m.AryVals) t.aryCells.push_back(CcValue(v));
    return t;
}

// Each test gets a fresh fixture and with it its own temporary directory, so files written by one
// test cannot be read by another.
class CacFileTest : public ::testing::Test {
protected:
    std::string Path(const char* name) { return dir.file(name); }
    test::TempDir dir;
};

TEST_F(CacFileTest, AModelWithNegativeValuesAndAllTablesRoundTrips) {
    CAP_CMP_MODEL m;
    NewCapCmpModel(m);
    std::string err;
    ASSERT_TRUE(InitCAPAry(m, 3, err));
    // Eleven entries are the fewest that give a key of two digits, 10, which the check on plain
    // decimal keys needs.
    ASSERT_TRUE(InitCMPAry(m, 11, err));
    ASSERT_TRUE(InitDataAry(m, 800, err));
    m.CapVals = {-5, 0, 2147483647};
    for (int i = 0; i < 11; ++i) m.CmpVals[static_cast<std::size_t>(i)] = -1000 * i;
    // Odd elements are negative and even ones positive: element 4 holds 28 and element 5 holds -5.
    for (int i = 0; i < 800; ++i) m.AryVals[static_cast<std::size_t>(i)] = i % 2 ? -i : i * 7;
    // Bit 0 is set in both control words so that the test can tell the model, which keeps it, from
    // the file, which must not have it.
    m.P5_36 = -3, m.P5_76 = -77, m.P5_59 = ComposeP559(CMP_WORD{true, true, 2, 1, 4095}) | 1, m.P5_39 |= 1;
    // The grids as shown (zero-padded, minus signs) are what a save takes.
    CAC_SAVE_TEXTS t = TextsOf(m);
    // The same value -5 as before, but with blanks around it and zeros after the minus sign. The
    // parser has to accept this form, and the file must still come out as plain decimals.
    t.aryCells[5] = " -0000000005 ";
    ASSERT_TRUE(CacTakeTexts(t, m, err)) << err;
    EXPECT_EQ(m.AryVals[5], -5);
    EXPECT_EQ(m.P5_39 & 1, 1);  // the model keeps what the drive said
    ASSERT_TRUE(CacWriteFile(Path("a.cac"), m, err)) << err;
    const std::string text = Slurp(Path("a.cac"));
    // A search with rfind from position 0 can match only at the start, so a result of 0 means that
    // the file begins with exactly this header.
    EXPECT_EQ(
        text.rfind("[Header]\r\nFileCode=26928\r\nFileVer=4097\r\nDEV1=196612\r\nDEV2=0\r\nAryInf=1\r\n\r\n[PARA]\r\n",
                   0),
        0u);
    EXPECT_NE(text.find("\r\n[CMPVALS]\r\n0=0\r\n1=-1000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n10=-10000\r\n"), std::string::npos);  // plain decimal keys
    // Catches both a negative zero and a padded negative such as -0000000005 copied from a cell
    // without being converted.
    EXPECT_EQ(text.find("=-0"), std::string::npos);
    // Bit 0 never reaches the file.
    EXPECT_NE(text.find("\r\nP5-39=" + std::to_string(m.P5_39 & ~1) + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nP5-59=" + std::to_string(m.P5_59 & ~1) + "\r\n"), std::string::npos);

    // Reading into an untouched model means that each equal value below must have come from the
    // file.
    CAP_CMP_MODEL r;
    ASSERT_TRUE(CacReadFile(Path("a.cac"), r, err)) << err;
    EXPECT_EQ(r.CapVals, m.CapVals);
    EXPECT_EQ(r.CmpVals, m.CmpVals);
    EXPECT_EQ(r.AryVals, m.AryVals);
    EXPECT_EQ(r.nNowArySize, 800);
    EXPECT_EQ(r.P5_36, -3);
    EXPECT_EQ(r.P5_76, -77);
    EXPECT_EQ(r.P5_59, m.P5_59 & ~1);
}

// The count nNowArySize and the rows written under [ARYVALS] are independent here: the file
// carries 800 zero rows but a count of 0, and the reader goes by the count.
TEST_F(CacFileTest, ANewModelSavedAtOnceReopensWithAnEmptyWorkCopy) {
    CAP_CMP_MODEL m;
    NewCapCmpModel(m);
    // Only the count is cleared. AryVals keeps its 800 elements, so TextsOf still supplies 800
    // cells.
    m.nNowArySize = 0;  // as the window leaves it after construction
    std::string err;
    CAC_SAVE_TEXTS t = TextsOf(m);
    ASSERT_TRUE(CacTakeTexts(t, m, err)) << err;
    ASSERT_TRUE(CacWriteFile(Path("n.cac"), m, err)) << err;
    const std::string text = Slurp(Path("n.cac"));
    EXPECT_NE(text.find("\r\nnNowArySize=0\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nP5-10=800\r\n"), std::string::npos);
    const auto ary = text.find("[ARYVALS]\r\n");
    ASSERT_NE(ary, std::string::npos);
    std::string expect = "[ARYVALS]\r\n";
    for (int i = 0; i < 800; ++i) expect += std::to_string(i) + "=0\r\n";
    // Comparing everything from the section name to the end of the text also proves that [ARYVALS]
    // is the last section and closes with one blank line.
    EXPECT_EQ(text.substr(ary), expect + "\r\n");
    CAP_CMP_MODEL r;
    ASSERT_TRUE(CacReadFile(Path("n.cac"), r, err)) << err;
    EXPECT_EQ(r.nNowArySize, 0);
    EXPECT_TRUE(r.AryVals.empty());
    EXPECT_EQ(r.nTotCapNo, 1);
    EXPECT_EQ(r.P5_59, 6553616);
}

// A save is all or nothing: every text has to convert before the model changes. The message names
// the first bad row with a three-digit index.
TEST_F(CacFileTest, SaveRefusesATextThatIsNoNumberAndKeepsTheModel) {
    CAP_CMP_MODEL m;
    NewCapCmpModel(m);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*spoil)(CAC_SAVE_TEXTS&);
        const char* err;
    };
    // Each entry spoils one text and leaves the others valid. Shrinking the cells to 799 leaves
    // row 799 without a text, and this is reported like a text that is no number.
    const Case cases[] = {
        {"an edit", [](CAC_SAVE_TEXTS& t) { t.p557 = "1x"; }, "Input Error!"},
        {"the U field", [](CAC_SAVE_TEXTS& t) { t.uText = ""; }, "Input Error!"},
        {"a compare row", [](CAC_SAVE_TEXTS& t) { t.cmpCells[0] = "abc"; }, "CMP Array [000]  input error!"},
        {"a data-array row", [](CAC_SAVE_TEXTS& t) { t.aryCells[12] = "1.5"; }, "[012]  input error!"},
        {"a row past the grid", [](CAC_SAVE_TEXTS& t) { t.aryCells.resize(799); }, "[799]  input error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAC_SAVE_TEXTS t = TextsOf(m);
        // A valid edit made next to the spoiled one. If texts were stored as they are converted,
        // 42 could reach P5_36 before the failure; it must still read 0 afterwards.
        t.p536 = "42";
        c.spoil(t);
        std::string err;
        EXPECT_FALSE(CacTakeTexts(t, m, err));
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(m.P5_36, 0);
    }
    // A work copy smaller than the drive's array has no place for the rest.
    std::string err;
    ASSERT_TRUE(InitDataAry(m, 10, err));
    CAC_SAVE_TEXTS t = TextsOf(m);
    // The model now holds elements 0 to 9, so row 10 is the first without a place, although its
    // text "0" is a good number.
    t.aryCells.resize(800, "0");
    EXPECT_FALSE(CacTakeTexts(t, m, err));
    EXPECT_EQ(err, "[010]  input error!");
}

// Damages one good text in one place per case and expects the matching reason, with the target
// model untouched. A last part shows what the reader tolerates.
TEST_F(CacFileTest, ReaderRefusesADamagedFileWholeAndAMissingKeyItWouldSend) {
    CAP_CMP_MODEL m;
    NewCapCmpModel(m);
    std::string err;
    ASSERT_TRUE(InitCAPAry(m, 3, err));
    m.CapVals = {7, 8, 9};
    ASSERT_TRUE(InitCMPAry(m, 1, err));
    m.CmpVals = {1234};
    const std::string good = CacFileText(m);
    // Works on a copy and changes the first occurrence only. A pattern that is not found is
    // reported and then makes replace throw, so a case cannot quietly run on undamaged text.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    struct Case {
        const char* name;
        std::string text;
        std::string err;
    };
    const std::string wrongFile = "Only Support CAP/CMP Files(*.cac)!";
    const std::string noCode = "The file is damaged: [Header] FileCode is missing or unreadable";
    // The counts are held to 0~4096 before any table is read. With three capture values the keys
    // 0, 1 and 2 are required; renaming key 2 to 3 leaves a gap even though three lines are
    // present. The cut inside a line stops after "[CMPV", an unclosed section name.
    const Case cases[] = {
        {"wrong FileCode", replace("FileCode=26928", "FileCode=26672"), wrongFile},
        {"no FileCode", replace("FileCode=26928", "Code=26928"), noCode},
        {"FileCode no number", replace("FileCode=26928", "FileCode=x26928"), noCode},
        {"not an ini file", "\x89PNG\r\n\x1a\n", noCode},
        {"empty", " \r\n", "The file is damaged: it is empty"},
        {"wrong DEV1", replace("DEV1=196612", "DEV1=196613"), "This is not an KIVO-R7 Type file(*.cac)"},
        {"negative count", replace("nTotCapNo=3", "nTotCapNo=-1"),
         "InitCAPAry() failed! \nThe count -1 is out of range (0~4096)"},
        {"huge count", replace("nNowArySize=800", "nNowArySize=100000"),
         "InitCMPAry() failed! : \nInitial Dara Array Failed! \nThe count 100000 is out of range (0~4096)"},
        {"a value abc", replace("\r\n1=8\r\n", "\r\n1=abc\r\n"), "[CAPVALS] 1=abc : not an integer value"},
        {"a parameter 12.5", replace("P5-38=1", "P5-38=12.5"), "[PARA] P5-38=12.5 : not an integer value"},
        {"cut inside a line", good.substr(0, good.find("[CMPVALS]") + 5), "The file is damaged at line"},
        {"cut before a section", good.substr(0, good.find("[ARYVALS]")),
         "The file is incomplete: section [ARYVALS] is missing"},
        {"no compare entry 0", replace("[CMPVALS]\r\n0=", "[CMPVALS]\r\n9="),
         "The file is damaged: [CMPVALS] 0 is missing"},
        {"no capture entry 2", replace("\r\n2=9\r\n", "\r\n3=5\r\n"), "The file is damaged: [CAPVALS] 2 is missing"},
        {"no P5-37", replace("P5-37=", "P5-3="), "The file is damaged: [PARA] P5-37 is missing"},
        {"no nTotCmpNo", replace("nTotCmpNo=", "TotCmpNo="), "The file is damaged: [PARA] nTotCmpNo is missing"},
        {"no DEV1", replace("DEV1=196612", "DEV=196612"), "This is not an KIVO-R7 Type file(*.cac)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAP_CMP_MODEL r;
        // A marker value: if the reader filled in parameters before it found the damage, 123 would
        // be gone.
        r.P5_36 = 123;
        std::string why;
        EXPECT_FALSE(CacReadText(c.text, r, why));
        // Only the beginning is compared, so a case can leave out the tail of a message, such as
        // the number after "damaged at line".
        EXPECT_EQ(why.substr(0, c.err.size()), c.err);
        EXPECT_EQ(r.P5_36, 123);
        EXPECT_TRUE(r.CapVals.empty());
    }
    // The data array's settings the window only shows keep a new window's
    // values when missing; entries past the counts are not read.
    CAP_CMP_MODEL r;
    // The 77 must not survive. A missing P5-11 yields the value of a new model, 0, not whatever
    // the target held before the call.
    r.P5_11 = 77;
    std::string why;
    // Adds a fourth capture entry while nTotCapNo stays 3; the reader must ignore it.
    std::string text = replace("\r\n2=9\r\n", "\r\n2=9\r\n3=5\r\n");
    // Drops the text from P5-11 up to P5-12, which works because the writer puts P5-11 ahead of
    // P5-12.
    text = text.substr(0, text.find("P5-11")) + text.substr(text.find("P5-12"));
    ASSERT_TRUE(CacReadText(text, r, why)) << why;
    EXPECT_EQ(r.CapVals, (std::vector<std::int32_t>{7, 8, 9}));
    EXPECT_EQ(r.P5_11, 0);
    EXPECT_EQ(r.nDrvArySize, 800);
}

// ---------------------------------------------------------------- area check

TEST(CapCmpAreas, CheckArrayAreasWarnsOfSharedStartsOverlapsAndTheArrayEnd) {
    const std::string warn = "Warning : \n";
    const std::string ecamLine = "The start address of E-CAM data array(P5-81)=";
    const std::string end28 =
        "The start address with amount of Capture exceeds data array range! (The data array size:800)\n";
    struct Case {
        const char* name;
        std::string cap, cmp;
        std::int32_t capN, cmpN;
        std::int16_t ecam, ecamN;
        std::string warning;
    };
    // Capture at 0 with 10 values ends at 9 and may touch compare at 10; with 11 values it covers
    // 10 as well. At the end, 790 + 10 = 800 still fits and 791 + 10 does not. The E-CAM count is
    // one more than the P5-82 shown, so 6 prints as 5. A count of 0 covers nothing, which leaves
    // the last case with only a shared start.
    const Case cases[] = {
        {"touching areas pass", "0", "10", 10, 10, 20, 6, ""},
        {"one more overlaps", "0", "10", 11, 10, 20, 6,
         warn + "The range of data array for Capture and Compare are overlapped! \n"},
        {"capture ends at the array end", "790", "0", 10, 5, 100, 6, ""},
        {"one past the end", "791", "0", 10, 5, 100, 6, warn + end28},
        {"equal starts", "100", "100", 5, 5, 100, 6,
         warn + ecamLine + "100, E-CAM area number(P5-82)=5\n" +
             "The start address of data array for Capture and Compare are the same!\n"
             "The start address of data array for Capture and E-CAM are the same!\n"
             "The start address of data array for Compare and E-CAM are the same!\n"
             "The range of data array for Capture and Compare are overlapped! \n"
             "The range of data array for Capture and E-CAM are overlapped! \n"
             "The range of data array for E-CAM and Compare are overlapped!\n"},
        {"e-cam below compare above capture", "0", "50", 5, 5, 3, 4,
         warn + ecamLine + "3, E-CAM area number(P5-82)=3\n" +
             "The range of data array for Capture and E-CAM are overlapped! \n"},
        {"no e-cam read yet: start 0 shared", "0", "50", 0, 5, 0, 0,
         warn + "The start address of data array for Capture and E-CAM are the same!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAP_CMP_MODEL m;
        // The capture and compare starts come from the texts, while their counts and the whole
        // E-CAM area come from the model.
        m.nTotCapNo = c.capN, m.nTotCmpNo = c.cmpN, m.nEcamStart = c.ecam, m.nEcamCount = c.ecamN;
        const AREA_CHECK r = CheckArrayAreas(c.cap, c.cmp, m);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.warning, c.warning);
    }
    CAP_CMP_MODEL m;
    // The message shows the text without its surrounding blanks.
    const AREA_CHECK bad = CheckArrayAreas("1", " x ", m);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.text, "'x' is not a valid integer value");
}

// ---------------------------------------------------------------- block commands

std::vector<std::string> Elements(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back(std::to_string(i));
    return v;
}

std::vector<std::string> Values(std::initializer_list<int> l) {
    std::vector<std::string> v;
    for (int i : l) v.push_back(std::to_string(i));
    return v;
}

// A move by n shifts the block s to e and puts the n elements it passes on its other side, so
// nothing is lost. Up by one with 3 to 8 brings the block to 2 to 7 and element 2 to row 8.
TEST(CapCmpBlocks, MovesRotateTheBlockAndItsNeighbours) {
    struct Case {
        const char* name;
        bool up;
        const char *n, *s, *e;
        std::vector<std::string> after;  // elements 0..11
        std::string err;
    };
    // The limits are s - n >= 0 and e + n <= 11 for twelve rows: 3 - 3 and 8 + 3 just fit, and a
    // move of 4 fails both ways. A refused command leaves the rows as they were.
    const Case cases[] = {
        {"up by one", true, "1", "3", "8", Values({0, 1, 3, 4, 5, 6, 7, 8, 2, 9, 10, 11}), ""},
        {"down by two", false, "2", "3", "8", Values({0, 1, 2, 9, 10, 3, 4, 5, 6, 7, 8, 11}), ""},
        {"up to element 0", true, "3", "3", "8", Values({3, 4, 5, 6, 7, 8, 0, 1, 2, 9, 10, 11}), ""},
        {"down to the last row", false, "3", "3", "8", Values({0, 1, 2, 9, 10, 11, 3, 4, 5, 6, 7, 8}), ""},
        {"up past element 0", true, "4", "3", "8", Elements(12), "Error!"},
        {"down past the last row", false, "4", "3", "8", Elements(12), "Error!"},
        {"end before start", true, "1", "8", "3", Elements(12), "Error!"},
        {"n below 1", false, "0", "3", "8", Elements(12), "Error!"},
        {"not a number", true, "one", "3", "8", Elements(12), "Error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> v = Elements(12);
        std::string err;
        const bool ok = c.up ? BlockMoveUp(v, c.n, c.s, c.e, err) : BlockMoveDown(v, c.n, c.s, c.e, err);
        EXPECT_EQ(ok, c.err.empty());
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(v, c.after);
    }
}

// The copy runs element by element in ascending order, without a buffer. With 3 to 8 copied to 5
// to 10, row 7 takes row 5 after that row has already become 3, so 3 and 4 repeat.
TEST(CapCmpBlocks, CopyAndSwapTakeEqualRangesInsideTheRows) {
    struct Case {
        const char* name;
        bool swap;
        const char *ss, *se, *ds, *de;
        std::vector<std::string> after;  // elements 0..11
        std::string err;
    };
    // The cases also fix the order of the checks. The range 13 to 19 lies outside the rows, yet
    // the unequal length is what gets reported. In the reversed ranges both differences are -5, so
    // the lengths agree and the source end is refused.
    const Case cases[] = {
        {"copy ascending over itself", false, "3", "8", "5", "10", Values({0, 1, 2, 3, 4, 3, 4, 3, 4, 3, 4, 11}), ""},
        {"swap", true, "0", "1", "9", "10", Values({9, 10, 2, 3, 4, 5, 6, 7, 8, 0, 1, 11}), ""},
        {"ranges of different lengths", false, "3", "8", "13", "19", Elements(12),
         "The range of source and destination  are not the same!"},
        {"destination past the last row", false, "3", "8", "7", "12", Elements(12), "Destination End Input Error!"},
        {"negative source", true, "-1", "0", "4", "5", Elements(12), "Source Start Input Error!"},
        {"end before start", false, "8", "3", "10", "5", Elements(12), "Source End Input Error!"},
        {"not a number", true, "3", "8", "x", "10", Elements(12), "Destination Start Input Error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> v = Elements(12);
        std::string err;
        EXPECT_EQ(BlockCopySwap(v, c.swap, c.ss, c.se, c.ds, c.de, err), c.err.empty());
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(v, c.after);
    }
}

}  // namespace
}  // namespace kivo
