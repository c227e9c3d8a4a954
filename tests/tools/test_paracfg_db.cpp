// The definition database tool's work on two small SQLite databases set up
// as aliases: opening aliases, the console, the edit grid's update, both
// version copies, the comparison, the attribute-bit search and the counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>

#include "shell/IniSettings.h"
#include "shell/Texts.h"
#include "shell/TextsFixture.h"
#include "tools/ParaCfgDb.h"

namespace kivo {
namespace {

// The order of the columns matters. Add inserts by position, the version copy replaces the first
// column, and the search test reads NAME as index 9.
constexpr const char* kLayout =
    "CREATE TABLE Para_Cfg (VERSION TEXT, DEV0 INTEGER, DEV1 INTEGER, DEV2 INTEGER, PARA_GP INTEGER, "
    "PARA_NO INTEGER, MIN_V INTEGER, ATTR_708 INTEGER, ATTR_709 INTEGER, NAME TEXT)";

// Builds two databases with the same empty table, reached through the alias settings as the tool
// itself reaches them. a stands for the source and b for the destination or the second side of a
// comparison.
class ParaCfgDbTest : public test::TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        Open();
        // The aliases must be in the settings before OpenToolAlias is called, because it looks the
        // names up there.
        IniSettings()->WriteString("DbAliases", "KIVOR", dir.file("r"));
        IniSettings()->WriteString("DbAliases", "KIVOT_DATA", dir.file("t"));
        std::string error;
        a = OpenToolAlias("KIVOR", error);
        b = OpenToolAlias("KIVOT_DATA", error);
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use a and b without checking them for null.
        ASSERT_TRUE(a && b) << error;
        ASSERT_TRUE(a->Exec(kLayout));
        ASSERT_TRUE(b->Exec(kLayout));
    }
    void TearDown() override {
        // The connections are dropped before the aliases are reset and the base fixture is taken
        // down, the reverse of the order in SetUp.
        a.reset();
        b.reset();
        SetupAlias("KIVOR", "", nullptr);
        SetupAlias("KIVOT_DATA", "", nullptr);
        TextsTest::TearDown();
    }
    // DEV0 is fixed at 3, and DEV2 and MIN_V at 0, which is where those values in the expected
    // texts come from. attr709 comes last here to have a default, but it is bound before name, in
    // column order.
    static void Add(CDatabase& db, const std::string& version, int dev1, int gp, int no, std::int64_t attr708,
                    const std::string& name, std::int64_t attr709 = 0) {
        ASSERT_TRUE(db.Exec("INSERT INTO Para_Cfg VALUES (?, 3, ?, 0, ?, ?, 0, ?, ?, ?)",
                            {version, std::int64_t{dev1}, std::int64_t{gp}, std::int64_t{no}, attr708, attr709, name}))
            << db.LastError();
    }
    // The condition is pasted into the statement; the default 1 is true for every row. A failed
    // query gives -1, which no expected count can equal, so an error can't pass for an empty
    // table.
    static std::int64_t Count(CDatabase& db, const std::string& where = "1") {
        const auto r = db.Query("SELECT count(*) FROM Para_Cfg WHERE " + where);
        return r ? std::get<std::int64_t>((*r)[0][0]) : -1;
    }
    std::unique_ptr<CDatabase> a, b;
};

TEST_F(ParaCfgDbTest, AliasesComeFromTheSettingsAndAnUnknownOneIsRefused) {
    std::string error;
    EXPECT_FALSE(OpenToolAlias("KIVO_R7", error));
    EXPECT_NE(error.find("KIVO_R7"), std::string::npos) << error;
    EXPECT_NE(error.find("[DbAliases]"), std::string::npos) << error;
    // Blanks around an alias name do not matter.
    EXPECT_TRUE(OpenToolAlias(" KIVO_Ovrak ", error)) << error;
    EXPECT_EQ(AliasParamText("KIVOR"), "[PATH=" + dir.file("r") + "],   ");
    // The table is found without its .DB ending and regardless of case, and the name comes back as
    // the database spells it.
    EXPECT_EQ(FindToolTable(*a, "para_cfg.DB"), "Para_Cfg");
    EXPECT_EQ(ToolTables(*a), (std::vector<std::string>{"Para_Cfg"}));
}

TEST_F(ParaCfgDbTest, AStoreThatIsNoDatabaseIsRefusedInTheEnginesWordsAndKeepsItsBytes) {
    // The connection has to be closed before its file is overwritten beneath it.
    a.reset();
    const std::string file = AliasFile("KIVOR");
    // The explicit length 16 keeps the closing NUL, which is part of the SQLite signature; without
    // it the string would end after 15 characters.
    std::string bytes("SQLite format 3\0", 16);
    std::uint32_t x = 12345;
    // Fills the rest with noise that is the same in each run: the seed is fixed, and unsigned
    // 32-bit arithmetic wraps in a defined way. The signature looks right, so the engine has to
    // reject what follows it.
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    {
        // The unnamed stream is destroyed at the end of the statement, so the bytes are on file
        // before the alias is opened again.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string error;
    EXPECT_FALSE(OpenToolAlias("KIVOR", error));
    EXPECT_NE(error.find("not a database"), std::string::npos) << error;
    std::ifstream in(file, std::ios::binary);
    // Equal bytes show that the refused opening neither recreated nor altered the file.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

TEST_F(ParaCfgDbTest, TheHistorysStatementsRunWithTheirParadoxNames) {
    Add(*a, "1002", 196612, 0, 0, 0, "x");
    Add(*a, "100", 4, 0, 0, 0, "y");
    std::string error;
    // The statement quotes its numbers and writes the table with .db in another case. SQLite
    // converts '196612' to a number for the comparison with the INTEGER column, so the row of
    // version 1002 goes and version 100 stays.
    ASSERT_TRUE(RunConsoleSql(*a, "delete from para_Cfg.db where dev1='196612' and version='1002'", error)) << error;
    ASSERT_TRUE(RunConsoleSql(*a,
                              "update para_Cfg.db set attr_709='0x' where  version='100' and  para_gp='0' and "
                              "para_no='0'",
                              error))
        << error;
    EXPECT_EQ(Count(*a), 1);
    // '0x' can't be converted to a number, so SQLite keeps it as text even in an INTEGER column.
    EXPECT_EQ(Count(*a, "ATTR_709 = '0x'"), 1);
    // The .db ending is dropped from the table name alone. The same letters inside a string
    // literal, and a column called db behind the alias x, must stay as they are.
    EXPECT_EQ(ConsoleSql(*a, "select 'my_para_cfg.db', x.db from Para_Cfg.DB x"),
              "select 'my_para_cfg.db', x.db from Para_Cfg x");
    EXPECT_FALSE(RunConsoleSql(*a, "delete from nothere", error));
    EXPECT_FALSE(error.empty());
}

TEST_F(ParaCfgDbTest, TheEditGridWritesACellByItsRow) {
    Add(*a, "1009", 1, 0, 0, 0, "a");
    Add(*a, "1009", 1, 0, 1, 0, "b");
    TOOL_TABLE t;
    std::string error;
    ASSERT_TRUE(BrowseTable(*a, "Para_Cfg.db", t, error)) << error;
    ASSERT_EQ(t.rows.size(), 2u);
    // rowids runs parallel to rows, so index 1 addresses the row named b. The quote in the new
    // text has to arrive unchanged.
    ASSERT_TRUE(UpdateCell(*a, "Para_Cfg", "name", t.rowids[1], "it's", error)) << error;
    EXPECT_EQ(Count(*a, "NAME = 'it''s' AND PARA_NO = 1"), 1);
    // The column must be one of the table's own names. An expression in its place is refused, and
    // the first row keeps its a.
    EXPECT_FALSE(UpdateCell(*a, "Para_Cfg", "NAME = 'x' --", t.rowids[0], "z", error));
    EXPECT_EQ(Count(*a, "NAME = 'a'"), 1);
}

TEST_F(ParaCfgDbTest, ACopyKeepsEveryColumnButTheFirstAndQuotesIntact) {
    Add(*a, "1009", 1, 0, 0, 0x1234, "it's \"quoted\"");
    Add(*a, "1009", 1, 1, 5, -32768, "plain");
    Add(*a, "1009", 2, 0, 0, 0, "other series");
    std::vector<std::string> log;
    std::string error;
    // The filter names may be in any case, and a row must meet all three conditions, which leaves
    // out the row with DEV1 = 2.
    ASSERT_TRUE(CopyVersionRows(*a, "Para_Cfg", {{"Dev1", "1"}, {"dev2", "0"}, {"version", "1009"}}, *b, "Para_Cfg.DB",
                                "1022", log, error))
        << error;
    EXPECT_EQ(log.front(), "2");
    // The log starts with the number of rows found, then shows the inserts. VERSION is replaced by
    // the new one, 0x1234 appears as 4660, and the single quote is doubled as SQL needs.
    EXPECT_EQ(log[1], "insert into Para_Cfg values('1022','3','1','0','0','0','0','4660','0','it''s \"quoted\"')");
    EXPECT_EQ(Count(*b, "VERSION = '1022'"), 2);
    EXPECT_EQ(Count(*b, "NAME = 'it''s \"quoted\"' AND ATTR_708 = 4660 AND DEV1 = 1"), 1);
    EXPECT_EQ(Count(*b, "ATTR_708 = -32768 AND PARA_GP = 1 AND PARA_NO = 5"), 1);
    // A version without rows appends "0" and inserts nothing.
    log.clear();
    ASSERT_TRUE(CopyVersionRows(*a, "Para_Cfg", {{"version", "7777"}}, *b, "Para_Cfg", "1", log, error));
    EXPECT_EQ(log, (std::vector<std::string>{"0"}));
    EXPECT_EQ(Count(*b), 2);
}

TEST_F(ParaCfgDbTest, AFailureAtRow5LeavesNoCopiedRow) {
    // The CHECK constraint lets the copy start well and then fail. PARA_NO runs from 0 to 5, so
    // the refused value 4 sits in the fifth row, which the error counts from 1.
    ASSERT_TRUE(
        b->Exec("CREATE TABLE Strict (VERSION TEXT, DEV0 INTEGER, DEV1 INTEGER, DEV2 INTEGER, PARA_GP "
                "INTEGER, PARA_NO INTEGER CHECK (PARA_NO <> 4), MIN_V INTEGER, ATTR_708 INTEGER, ATTR_709 "
                "INTEGER, NAME TEXT)"));
    for (int no = 0; no < 6; ++no) Add(*a, "1009", 1, 0, no, 0, "p" + std::to_string(no));
    std::vector<std::string> log;
    std::string error;
    EXPECT_FALSE(CopyVersionRows(*a, "Para_Cfg", {{"version", "1009"}}, *b, "Strict", "1022", log, error));
    EXPECT_NE(error.find("row 5"), std::string::npos) << error;
    const auto n = b->Query("SELECT count(*) FROM Strict");
    // Four rows had been accepted before the failure. A count of 0 means that they were taken back
    // and no half version remains.
    EXPECT_EQ(std::get<std::int64_t>((*n)[0][0]), 0);
    EXPECT_FALSE(CopyVersionRows(*a, "Para_Cfg", {{"version", "1009"}}, *b, "Missing", "1022", log, error));
}

TEST_F(ParaCfgDbTest, TheComparisonMatchesParametersWhateverTheStoredOrder) {
    Add(*a, "1009", 1, 0, 0, 10, "a");
    Add(*a, "1009", 1, 0, 1, 11, "b");
    Add(*a, "1009", 1, 1, 0, 12, "c");
    Add(*a, "1009", 1, 1, 1, 13, "d");
    Add(*b, "1009", 1, 1, 0, 12, "c");  // stored in another order
    Add(*b, "1009", 1, 0, 1, 99, "b");  // changed
    Add(*b, "1009", 1, 0, 0, 10, "a");
    COMPARE_RESULT r;
    std::string error;
    ASSERT_TRUE(CompareVersion(*a, *b, "Para_Cfg", "1009", " ATTR_708 ", r, error)) << error;
    // The memo gives the rows of each side for the version, 4 in a and 3 in b.
    EXPECT_EQ(r.memo, (std::vector<std::string>{"4", "3"}));
    // (0,0) and (1,0) agree despite their different places. What remains is (0,1), where ATTR_708
    // is 11 against 99, and (1,1), which b does not have.
    ASSERT_EQ(r.rows.size(), 2u);
    // A column is put in front for the kind of difference, blank for a changed value, so NAME
    // moves from index 9 to 10.
    EXPECT_EQ(r.rows[0][0], "");
    EXPECT_EQ(r.rows[0][10], "b");
    // Once the shorter table ends, the rows left over are listed as unmatched.
    EXPECT_EQ(r.rows.back()[0], "Part I only");
    EXPECT_EQ(r.rows.back()[10], "d");
    EXPECT_FALSE(CompareVersion(*a, *b, "Para_Cfg", "1009", "NOPE", r, error));
}

TEST_F(ParaCfgDbTest, TheAttributeSearchAsOneTable) {
    Add(*a, "1022", 4, 0, 0, 0x0002, "signed");
    Add(*a, "1022", 4, 0, 1, 0x0100, "one decimal");
    Add(*a, "1022", 4, 0, 2, 0, "plain", -32768);
    Add(*a, "1022", 5, 0, 0, 0x0002, "other series");
    Add(*a, "1000", 4, 0, 0, 0x0F02, "older");
    struct Case {
        const char* name;
        ATTR_SEARCH s;
        std::vector<std::string> names;  // NAME of each match, in order
        // total is the number of rows that pass the filters, not the number of matches. In the
        // first case three rows belong to series 4 and version 1022, and one of them has the bit.
        int total;
    } cases[] = {
        {"16-bit sign bit in series 4, version 1022", {"4", "0", "1022", false, 1, false}, {"signed"}, 3},
        {"inverse with the decimal-position mask lists the rows with all four bits clear",
         {"4", "0", "1022", false, 8, true},
         {"signed", "plain"},
         3},
        {"empty filters search the whole family",
         {"", " ", "", false, 1, false},
         {"signed", "other series", "older"},
         5},
        {"a stored -32768 has bit 15 of the second word (32-bit 9.15)", {"", "", "", true, 28, false}, {"plain"}, 5},
        {"32-bit 8.0~2 decimal places (mask 7)", {"4", "", "", true, 0, false}, {"signed", "older"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SEARCH_RESULT r;
        std::string error;
        ASSERT_TRUE(SearchAttrBit(*a, "Para_Cfg", c.s, r, error)) << error;
        std::vector<std::string> names;
        for (const auto& row : r.rows) names.push_back(row[9]);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(r.total, c.total);
        // The memo has one heading that names the item, then a line for each match.
        EXPECT_EQ(r.memo.size(), c.names.size() + 1);
    }
    SEARCH_RESULT r;
    std::string error;
    ASSERT_TRUE(SearchAttrBit(*a, "Para_Cfg", {"4", "0", "1022", false, 1, false}, r, error));
    EXPECT_EQ(r.memo[0], "P708 bit1=sign bit(0:unsigned, 1:signed)");
    EXPECT_EQ(r.memo[1],
              "VERSION=1022,DEV0=3,DEV1=4,DEV2=0,PARA_GP=0,PARA_NO=0,MIN_V=0,ATTR_708=2,ATTR_709=0,NAME=signed,");
    // Item 27 is refused for the 16-bit attributes, although 28 is accepted above with the 32-bit
    // flag: the valid range depends on that flag.
    EXPECT_FALSE(SearchAttrBit(*a, "Para_Cfg", {"", "", "", false, 27, false}, r, error));
    EXPECT_EQ(error, "Unknown item! ");
    // A row whose attribute is not a number stops the search after the rows before it.
    ASSERT_TRUE(a->Exec("INSERT INTO Para_Cfg VALUES ('1022', 3, 4, 0, 0, 9, 0, 'junk', 0, 'bad')"));
    Add(*a, "1022", 4, 0, 10, 0x0002, "after");
    // The search still returns true and reports the bad row in r.error. The row "after" has the
    // bit set but is not reached. r is reused from the earlier search, so a size of 1 also shows
    // that old rows are not carried over.
    ASSERT_TRUE(SearchAttrBit(*a, "Para_Cfg", {"4", "0", "1022", false, 1, false}, r, error));
    EXPECT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.error, "'junk' is not a valid integer value");
}

TEST_F(ParaCfgDbTest, StatisticsAndGroupListingCountParametersPerVersionAndGroup) {
    Add(*b, "1009", 4, 0, 0, 0, "a");
    Add(*b, "1009", 4, 0, 1, 0, "b");
    Add(*b, "1009", 4, 8, 0, 0, "c");
    Add(*b, "1009", 4, 9, 0, 0, "beyond the counted groups");
    Add(*b, "1022", 4, 1, 0, 0, "d");
    Add(*b, "1022", 5, 1, 0, 0, "same number, other series");
    STATS_RESULT s;
    std::string error;
    ASSERT_TRUE(VersionStatistics(*b, "Para_Cfg.DB", s, error)) << error;
    ASSERT_EQ(s.versions, (std::vector<std::string>{"1009", "1022"}));
    // There are nine counters, for groups 0 to 8. Version 1009 has two parameters in group 0 and
    // one in group 8; its group 9 row is not counted here.
    EXPECT_EQ(s.counts[0], (std::vector<int>{2, 0, 0, 0, 0, 0, 0, 0, 1}));
    // Series 4 and 5 share group 1, number 0, in version 1022, and the parameter counts once.
    EXPECT_EQ(s.counts[1], (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0, 0}));
    std::vector<std::string> lines;
    ASSERT_TRUE(GroupListing(*b, "Para_Cfg", lines, error)) << error;
    // The listing reads DEV1-DEV2, version, group and count. Unlike the statistics it shows group
    // 9 and keeps the two series apart.
    EXPECT_EQ(lines, (std::vector<std::string>{"4-0- Ver1009 P0:2", "4-0- Ver1009 P8:1", "4-0- Ver1009 P9:1",
                                               "4-0- Ver1022 P1:1", "5-0- Ver1022 P1:1"}));
    std::vector<std::string> versions;
    ASSERT_TRUE(VersionList(*b, versions, error));
    EXPECT_EQ(versions.size(), 2u);
    // A version of blanks counts as none chosen.
    EXPECT_FALSE(IniExportDryRun(*b, true, " ", error));
    EXPECT_EQ(error, "Must select one version");
    EXPECT_TRUE(IniExportDryRun(*b, true, "1009", error));
}

TEST(CellHint, HexOfNumbersAndTheTextOfAnythingElse) {
    bool number = false;
    EXPECT_EQ(CellHint(" 4660 ", &number), "0x1234");
    EXPECT_TRUE(number);
    // The hint shows negative numbers as 32-bit two's complement, hence the leading FFFF. The
    // second argument may be left out.
    EXPECT_EQ(CellHint("-32768"), "0xFFFF8000");
    EXPECT_EQ(CellHint("ATTR_708", &number), "ATTR_708");
    // number was still true from the first call, so this shows that the flag is written for plain
    // text as well.
    EXPECT_FALSE(number);
}

}  // namespace
}  // namespace kivo
