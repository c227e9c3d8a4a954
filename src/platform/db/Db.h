// The table store: one SQLite database file per alias, in place of the old
// database aliases. Values reach SQL only as bound parameters ("?" or
// "?NNN" / ":name" in the statement, one value each in order).
//
// A CDatabase is used from one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace kivo {

using DbValue = std::variant<std::monostate, int64_t, double, std::string>;  // NULL, INTEGER, REAL, TEXT
using DbRow = std::vector<DbValue>;

// The alias of the definition store: <program folder>/Data unless set up.
inline constexpr char kOvrakAlias[] = "KIVO_Ovrak";

// Registers `folder` as the place of `alias` (case ignored), creating the
// folder when needed. The alias's database is <folder>/<alias>.sqlite. An
// empty folder forgets the alias (KIVO_Ovrak goes back to its default).
bool SetupAlias(const std::string& alias, const std::string& folder, std::string* error);
// The database file of an alias; empty for an alias that is not set up.
std::string AliasFile(const std::string& alias);

class CDatabase {
public:
    CDatabase() = default;
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Opens (creating when needed) the database of `alias`.
    bool Open(const std::string& alias);
    // Opens a database file by its path.
    bool OpenFile(const std::string& path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    // Runs one statement with `params`. Without parameters `sql` may hold
    // several statements (a table layout, for example).
    bool Exec(const std::string& sql, const std::vector<DbValue>& params = {});
    // Runs one statement and returns its rows; nothing on an error.
    std::optional<std::vector<DbRow>> Query(const std::string& sql, const std::vector<DbValue>& params = {});

    bool Begin();
    bool Commit();
    bool Rollback();

    int64_t LastInsertId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes() const;
    // The reason of the last failure.
    const std::string& LastError() const { return error_; }

private:
    bool Failed(const std::string& text);

    sqlite3* db_ = nullptr;
    std::string error_;
};

// A transaction that is rolled back unless Commit() is called.
class CTransaction {
public:
    explicit CTransaction(CDatabase& db) : db_(db), active_(db.Begin()) {}
    ~CTransaction() {
        if (active_) db_.Rollback();
    }
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;

    // False when the transaction could not begin.
    bool Active() const { return active_; }
    // On a failed COMMIT the transaction stays open and is rolled back.
    bool Commit() {
        if (!active_ || !db_.Commit()) return false;
        active_ = false;
        return true;
    }

private:
    CDatabase& db_;
    bool active_;
};

}  // namespace kivo
