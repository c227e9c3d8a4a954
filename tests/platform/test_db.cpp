/*
 * Runs CDatabase, CTransaction and the alias functions against real SQLite files in temporary
 * folders. DbTest opens a fresh database with one table, Para, for each of its tests, which
 * compare the rows read back through All. The alias test works without the fixture: it sets the
 * program folder, then points aliases at different folders and looks at which file Open creates or
 * finds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "TempDir.h"
#include "platform/db/Db.h"
#include "platform/process/ProgramDir.h"

namespace kivo {
namespace {

using namespace std::string_literals;

class DbTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can rely on an open
    // database. Value has no declared type, so SQLite stores each value there in the type it was
    // bound with.
    void SetUp() override {
        ASSERT_TRUE(db_.OpenFile(dir_.file("t.sqlite"))) << db_.LastError();
        ASSERT_TRUE(db_.Exec("CREATE TABLE Para (Id INTEGER PRIMARY KEY, Name TEXT, Value, Scale REAL)"))
            << db_.LastError();
    }
    // Uses EXPECT because ASSERT needs a void function; a failed query gives an empty list but has
    // already failed the test.
    std::vector<DbRow> All() {
        auto rows = db_.Query("SELECT Id, Name, Value, Scale FROM Para ORDER BY Id");
        EXPECT_TRUE(rows) << db_.LastError();
        return rows ? *rows : std::vector<DbRow>{};
    }

    test::TempDir dir_;
    CDatabase db_;
};

TEST_F(DbTest, BoundValuesComeBackAsTheyWent) {
    // The s suffix makes a std::string and keeps the whole literal, including what follows the \0;
    // the empty text in row 3 must stay apart from NULL, which is std::monostate.
    const std::vector<DbRow> rows = {
        {int64_t{1}, "O'Brien'); DROP TABLE Para; --"s, std::numeric_limits<int64_t>::min(), 0.1},
        {int64_t{2}, "轉矩 µ"s, std::numeric_limits<int64_t>::max(), -1e300},
        {int64_t{3}, ""s, "text with \0 inside"s, std::monostate{}},
        {int64_t{4}, std::monostate{}, 2.5, 0.0},
    };
    for (const DbRow& r : rows) ASSERT_TRUE(db_.Exec("INSERT INTO Para VALUES (?, ?, ?, ?)", r)) << db_.LastError();
    EXPECT_EQ(db_.LastInsertId(), 4);
    EXPECT_EQ(All(), rows);

    auto hit = db_.Query("SELECT Id FROM Para WHERE Name = ?1 OR Name = ?1 || 'x'", {"轉矩 µ"s});
    ASSERT_TRUE(hit) << db_.LastError();
    EXPECT_EQ(*hit, (std::vector<DbRow>{{int64_t{2}}}));
    // SQLite numbers named parameters by first appearance: :s takes 1.5 and :id takes 2, so rows 3
    // and 4 change.
    ASSERT_TRUE(db_.Exec("UPDATE Para SET Scale = :s WHERE Id > :id", {1.5, int64_t{2}}));
    EXPECT_EQ(db_.Changes(), 2);
}

TEST_F(DbTest, MisuseIsReportedNotRun) {
    EXPECT_FALSE(db_.Exec("INSERT INTO Para (Id) VALUES (?)", {}));
    EXPECT_NE(db_.LastError().find("takes 1 values, 0 given"), std::string::npos) << db_.LastError();
    EXPECT_FALSE(db_.Exec("INSERT INTO Para (Id) VALUES (?)", {int64_t{1}, int64_t{2}}));
    EXPECT_FALSE(db_.Exec("INSERT INTO Para (Id) VALUES (?); DELETE FROM Para", {int64_t{1}}));
    EXPECT_FALSE(db_.Query("SELECT 1; DELETE FROM Para"));
    EXPECT_FALSE(db_.Query("SELECT * FROM Nowhere"));
    EXPECT_NE(db_.LastError().find("no such table: Nowhere"), std::string::npos) << db_.LastError();
    EXPECT_TRUE(All().empty());

    // Without values a script of several statements runs whole.
    EXPECT_TRUE(db_.Exec("INSERT INTO Para (Id) VALUES (7);\nINSERT INTO Para (Id) VALUES (8);\n"));
    EXPECT_EQ(All().size(), 2u);

    db_.Close();
    EXPECT_FALSE(db_.Exec("DELETE FROM Para"));
    EXPECT_FALSE(db_.Query("SELECT 1"));
}

TEST_F(DbTest, TransactionRollsBackUnlessCommitted) {
    ASSERT_TRUE(db_.Exec("INSERT INTO Para VALUES (1, 'P1-01', 10, 1.0)"));
    const std::vector<DbRow> before = All();
    {
        // No Commit before the block ends, so the destructor must undo both the insert and the
        // update.
        CTransaction tx(db_);
        ASSERT_TRUE(tx.Active()) << db_.LastError();
        ASSERT_TRUE(db_.Exec("INSERT INTO Para VALUES (2, 'P1-02', 20, 1.0)"));
        ASSERT_TRUE(db_.Exec("UPDATE Para SET Value = ? WHERE Id = 1", {int64_t{99}}));
    }
    EXPECT_EQ(All(), before);
    {
        CTransaction tx(db_);
        ASSERT_TRUE(db_.Exec("DELETE FROM Para"));
        EXPECT_TRUE(tx.Commit()) << db_.LastError();
    }
    EXPECT_TRUE(All().empty());
}

TEST(DbAlias, AliasesNameDatabaseFiles) {
    test::TempDir dir;
    SetProgramDir(dir.str());
    {
        CDatabase db;
        ASSERT_TRUE(db.Open("KIVO_Ovrak")) << db.LastError();
        ASSERT_TRUE(db.Exec("CREATE TABLE T (A TEXT)"));
        ASSERT_TRUE(db.Exec("INSERT INTO T VALUES (?)", {"kept"s}));
    }
    EXPECT_TRUE(dir.exists("Data/KIVO_Ovrak.sqlite"));

    std::string error;
    ASSERT_TRUE(SetupAlias("KIVO_Ovrak", dir.file("moved/deeper"), &error)) << error;
    ASSERT_TRUE(SetupAlias("Sizing", dir.file("sizing"), &error)) << error;
    CDatabase db;
    // Aliases match regardless of letter case, while the file keeps the spelling given to
    // SetupAlias.
    ASSERT_TRUE(db.Open("kivo_ovrak")) << db.LastError();
    EXPECT_TRUE(dir.exists("moved/deeper/KIVO_Ovrak.sqlite"));
    EXPECT_FALSE(db.Query("SELECT A FROM T"));  // a fresh file: not the Data folder's

    ASSERT_TRUE(SetupAlias("KIVO_Ovrak", dir.file("Data"), &error)) << error;
    ASSERT_TRUE(db.Open("KIVO_Ovrak")) << db.LastError();
    auto rows = db.Query("SELECT A FROM T");
    ASSERT_TRUE(rows) << db.LastError();
    EXPECT_EQ(*rows, (std::vector<DbRow>{{"kept"s}}));

    ASSERT_TRUE(db.Open("SIZING")) << db.LastError();
    EXPECT_TRUE(dir.exists("sizing/Sizing.sqlite"));
    // An unknown alias also leaves db closed, though SIZING was open just before.
    EXPECT_FALSE(db.Open("Nowhere"));
    EXPECT_EQ(db.LastError(), "Unknown database alias: Nowhere");
    EXPECT_FALSE(db.IsOpen());
    // A plain file stands where the path needs a folder, so file/sub cannot be created.
    dir.write("file", "x");
    EXPECT_FALSE(SetupAlias("Blocked", dir.file("file/sub"), &error));

    ASSERT_TRUE(SetupAlias("KIVO_OVRAK", "", &error));  // back to the Data folder
    EXPECT_EQ(AliasFile("KIVO_Ovrak"), dir.str() + "/Data/KIVO_Ovrak.sqlite");
    // Unlike KIVO_Ovrak, Sizing has no default place, so an empty folder drops the alias.
    ASSERT_TRUE(SetupAlias("Sizing", "", &error));
    EXPECT_EQ(AliasFile("Sizing"), "");
    SetProgramDir("");
}

}  // namespace
}  // namespace kivo
