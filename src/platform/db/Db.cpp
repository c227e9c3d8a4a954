#include "platform/db/Db.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <system_error>
#include <type_traits>

#include "platform/process/ProgramDir.h"

namespace kivo {

namespace {

constexpr int kBusyTimeoutMs = 5000;

struct ALIAS {
    std::string name;  // as it was set up
    std::string folder;
};

std::mutex gAliasMutex;
std::map<std::string, ALIAS> gAliases;  // by lower-case name

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Finalizes the statement when it goes.
class CStatement {
public:
    explicit CStatement(sqlite3_stmt* s) : s_(s) {}
    ~CStatement() { sqlite3_finalize(s_); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;
    sqlite3_stmt* get() const { return s_; }

private:
    sqlite3_stmt* s_;
};

bool OnlySeparators(const char* p, const char* end) {
    for (; p < end; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') return false;
    return true;
}

DbValue ColumnValue(sqlite3_stmt* s, int col) {
    switch (sqlite3_column_type(s, col)) {
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_column_int64(s, col));
    case SQLITE_FLOAT: return sqlite3_column_double(s, col);
    case SQLITE_NULL: return std::monostate{};
    default: {  // TEXT, and a BLOB as its bytes
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s, col));
        return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, col)));
    }
    }
}

}  // namespace

bool SetupAlias(const std::string& alias, const std::string& folder, std::string* error) {
    if (alias.empty()) {
        if (error) *error = "A database alias needs a name";
        return false;
    }
    if (folder.empty()) {
        std::lock_guard lock(gAliasMutex);
        gAliases.erase(Lower(alias));
        return true;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        if (error) *error = "Cannot create the folder " + folder + " of alias " + alias + ": " + ec.message();
        return false;
    }
    std::lock_guard lock(gAliasMutex);
    gAliases[Lower(alias)] = ALIAS{alias, folder};
    return true;
}

std::string AliasFile(const std::string& alias) {
    {
        std::lock_guard lock(gAliasMutex);
        if (auto it = gAliases.find(Lower(alias)); it != gAliases.end())
            return it->second.folder + "/" + it->second.name + ".sqlite";
    }
    if (Lower(alias) == Lower(kOvrakAlias)) return GetProgramDir() + "/Data/" + kOvrakAlias + ".sqlite";
    return {};
}

CDatabase::~CDatabase() { Close(); }

bool CDatabase::Failed(const std::string& text) {
    error_ = text;
    return false;
}

bool CDatabase::Open(const std::string& alias) {
    Close();
    const std::string file = AliasFile(alias);
    if (file.empty()) return Failed("Unknown database alias: " + alias);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    if (ec) return Failed("Cannot create the folder of " + file + ": " + ec.message());
    return OpenFile(file);
}

bool CDatabase::OpenFile(const std::string& path) {
    Close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return Failed("Cannot open " + path + ": " + why);
    }
    db_ = db;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (!Exec("PRAGMA foreign_keys = ON")) {
        const std::string why = error_;
        Close();
        return Failed("Cannot open " + path + ": " + why);
    }
    error_.clear();
    return true;
}

void CDatabase::Close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

namespace {

// Binds `params` to the statement's placeholders; the counts must match.
std::string BindAll(sqlite3_stmt* s, const std::vector<DbValue>& params) {
    const int wanted = sqlite3_bind_parameter_count(s);
    if (static_cast<size_t>(wanted) != params.size())
        return "The statement takes " + std::to_string(wanted) + " values, " + std::to_string(params.size()) + " given";
    for (size_t i = 0; i < params.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        const int rc = std::visit(
            [&](const auto& v) -> int {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>)
                    return sqlite3_bind_null(s, index);
                else if constexpr (std::is_same_v<T, int64_t>)
                    return sqlite3_bind_int64(s, index, static_cast<sqlite3_int64>(v));
                else if constexpr (std::is_same_v<T, double>)
                    return sqlite3_bind_double(s, index, v);
                else
                    return sqlite3_bind_text64(s, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            },
            params[i]);
        if (rc != SQLITE_OK) return "Cannot bind value " + std::to_string(index) + ": " + sqlite3_errstr(rc);
    }
    return {};
}

}  // namespace

bool CDatabase::Exec(const std::string& sql, const std::vector<DbValue>& params) {
    if (!db_) return Failed("The database is not open");
    const char* tail = sql.c_str();
    const char* const end = tail + sql.size();
    bool first = true;
    while (tail < end) {
        sqlite3_stmt* raw = nullptr;
        const char* next = nullptr;
        if (sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &raw, &next) != SQLITE_OK)
            return Failed(std::string(sqlite3_errmsg(db_)) + " (in: " + sql + ")");
        CStatement st(raw);
        if (!raw) break;  // only blanks or comments were left
        if (first && !params.empty() && !OnlySeparators(next, end))
            return Failed("Values can be given to one statement only (in: " + sql + ")");
        if (std::string why = BindAll(raw, first ? params : std::vector<DbValue>{}); !why.empty())
            return Failed(why + " (in: " + sql + ")");
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) return Failed(std::string(sqlite3_errmsg(db_)) + " (in: " + sql + ")");
        first = false;
        tail = next;
    }
    error_.clear();
    return true;
}

std::optional<std::vector<DbRow>> CDatabase::Query(const std::string& sql, const std::vector<DbValue>& params) {
    if (!db_) {
        Failed("The database is not open");
        return std::nullopt;
    }
    sqlite3_stmt* raw = nullptr;
    const char* next = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &raw, &next) != SQLITE_OK) {
        Failed(std::string(sqlite3_errmsg(db_)) + " (in: " + sql + ")");
        return std::nullopt;
    }
    CStatement st(raw);
    if (!raw) {
        Failed("No statement given");
        return std::nullopt;
    }
    if (!OnlySeparators(next, sql.c_str() + sql.size())) {
        Failed("A query is one statement (in: " + sql + ")");
        return std::nullopt;
    }
    if (std::string why = BindAll(raw, params); !why.empty()) {
        Failed(why + " (in: " + sql + ")");
        return std::nullopt;
    }
    std::vector<DbRow> rows;
    const int columns = sqlite3_column_count(raw);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        DbRow row;
        row.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) row.push_back(ColumnValue(raw, c));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        Failed(std::string(sqlite3_errmsg(db_)) + " (in: " + sql + ")");
        return std::nullopt;
    }
    error_.clear();
    return rows;
}

// IMMEDIATE: the write lock is taken at once, so two programs sharing the
// file wait for each other (busy time-out) instead of failing half-way.
bool CDatabase::Begin() { return Exec("BEGIN IMMEDIATE"); }
bool CDatabase::Commit() { return Exec("COMMIT"); }
bool CDatabase::Rollback() { return Exec("ROLLBACK"); }

int64_t CDatabase::LastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
int CDatabase::Changes() const { return db_ ? sqlite3_changes(db_) : 0; }

}  // namespace kivo
