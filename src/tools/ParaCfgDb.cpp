/*
 * Opens a parameter database by alias and browses, edits, copies, compares, searches and counts
 * the rows of its tables. OpenToolAlias hands out the connection that the other functions take.
 * Table and column names given by the caller are matched without regard to case against the
 * database's own lists, and go into the SQL in that spelling, quoted, while values are bound as
 * parameters. The functions that return bool report a failure through `error`. Cells become text
 * through DbText, so comparisons, logs and listings share one form.
 */
#include "tools/ParaCfgDb.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>

#include "platform/ini/MemIniFile.h"
#include "platform/text/TextUtil.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

std::string Lower(std::string s) {
    // The unsigned char parameter matters: tolower has undefined behaviour for negative values,
    // which bytes of UTF-8 text can be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string AliasFolder(const std::string& alias) {
    // The built-in alias has no folder in the settings and gives the same empty result as an
    // unknown one, so callers must tell the two apart by name.
    if (Lower(Trim(alias)) == Lower(kOvrakAlias)) return {};
    const IniStore s = IniSettings();
    if (!s) return {};
    for (const auto& [key, value] : s->ReadSectionValues("DbAliases"))
        if (Lower(key) == Lower(Trim(alias))) return Trim(value);
    return {};
}

// The text with a SQL literal's quotes doubled, between quotes (for logs).
std::string Literal(const std::string& s) {
    // For display only; statements that run bind their values. The text it's becomes 'it''s'.
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::optional<std::int64_t> AsInteger(const DbValue& v) {
    if (const auto* i = std::get_if<int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    if (const auto* s = std::get_if<std::string>(&v)) {
        const std::string t = Trim(*s);
        long long out = 0;
        if (CMemIniFile::ParseInt(t, out)) return out;
    }
    return std::nullopt;
}

int ColumnIndex(const std::vector<std::string>& cols, const std::string& name) {
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (Lower(cols[i]) == Lower(name)) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Returns an open connection that the caller owns, or null with the reason in `error`. Aliases
// other than the built-in one are looked up in the settings and set up first, since Open is given
// only the name.
std::unique_ptr<CDatabase> OpenToolAlias(const std::string& alias, std::string& error) {
    const std::string name = Trim(alias);
    if (Lower(name) != Lower(kOvrakAlias)) {
        const std::string folder = AliasFolder(name);
        if (name.empty() || folder.empty()) {
            error = "The database alias \"" + name + "\" is not set up (add " + (name.empty() ? "it" : name) +
                    "=<folder> to [DbAliases] in KIVO_SOFT.ini).";
            return nullptr;
        }
        if (!SetupAlias(name, folder, &error)) return nullptr;
    }
    auto db = std::make_unique<CDatabase>();
    // The engine reads the file only at the first statement: a file that is
    // not a database is refused here with its own words, not later as a
    // database without tables.
    if (!db->Open(name) || !db->Query("SELECT count(*) FROM sqlite_master")) {
        // The text must be taken before the return, which destroys the connection that holds it.
        error = db->LastError();
        return nullptr;
    }
    return db;
}

std::string AliasParamText(const std::string& alias) {
    const std::string file = AliasFile(Trim(alias));
    // The folder of the file the alias resolves to comes first; the settings entry is used only
    // when there is no such file.
    const std::string folder = file.empty() ? AliasFolder(alias) : file.substr(0, file.rfind('/'));
    return "[PATH=" + folder + "],   ";
}

std::vector<std::string> ToolTables(CDatabase& db) {
    std::vector<std::string> out;
    // The LIKE filter hides SQLite's own tables such as sqlite_sequence. A failed query gives an
    // empty list, just like a database without tables.
    if (auto rows = db.Query("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                             "ORDER BY name"))
        for (const DbRow& r : *rows) out.push_back(DbText(r[0]));
    return out;
}

// Accepts a name with or without ".db" and in any case, and returns the database's own spelling:
// "PARA_CFG.DB" finds "Para_Cfg". An empty result means there is no such table.
std::string FindToolTable(CDatabase& db, const std::string& name) {
    std::string n = Trim(name);
    // The size test keeps the subtraction from wrapping and leaves a bare ".db" as it is.
    if (n.size() > 3 && Lower(n.substr(n.size() - 3)) == ".db") n.resize(n.size() - 3);
    for (const std::string& t : ToolTables(db))
        if (Lower(t) == Lower(n)) return t;
    return {};
}

// An inner quote is doubled, so a"b becomes "a""b" and the name cannot end early in the SQL text.
std::string QuoteName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::vector<std::string> ToolColumns(CDatabase& db, const std::string& table) {
    std::vector<std::string> out;
    if (auto rows = db.Query("PRAGMA table_info(" + QuoteName(table) + ")"))
        for (const DbRow& r : *rows) out.push_back(DbText(r[1]));
    return out;
}

std::string DbText(const DbValue& v) {
    if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        char buf[64];
        // Fifteen digits show 0.1 as "0.1", where seventeen would show 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    // NULL ends here as an empty text, so callers that compare texts see no difference between
    // NULL and "".
    return {};
}

// Lets statements name tables with a ".db" ending: "select * from Para_Cfg.db" loses the ending
// for each table that exists in this database, and other names are left alone.
std::string ConsoleSql(CDatabase& db, const std::string& sql) {
    std::string out = sql;
    for (const std::string& t : ToolTables(db)) {
        const std::string lowT = Lower(t);
        std::size_t at = 0;
        while (true) {
            // Lowered again on each pass because an erase moves the text behind it. Lower keeps
            // the length, so positions found in `low` are valid in `out`.
            const std::string low = Lower(out);
            const std::size_t p = low.find(lowT + ".db", at);
            if (p == std::string::npos) break;
            const std::size_t end = p + lowT.size() + 3;
            // Both neighbours must be no letter, digit or underscore. For the table Para_Cfg
            // neither "MyPara_Cfg.db" nor "Para_Cfg.dbx" is touched.
            const bool before = p == 0 || !(std::isalnum(static_cast<unsigned char>(low[p - 1])) || low[p - 1] == '_');
            const bool after =
                end >= low.size() || !(std::isalnum(static_cast<unsigned char>(low[end])) || low[end] == '_');
            if (before && after) out.erase(p + lowT.size(), 3);
            // Moves past the name whether or not anything was erased; otherwise a rejected match
            // would be found again without end.
            at = p + lowT.size();
        }
    }
    return out;
}

bool RunConsoleSql(CDatabase& db, const std::string& sql, std::string& error) {
    if (db.Exec(ConsoleSql(db, sql))) return true;
    error = db.LastError();
    return false;
}

bool BrowseTable(CDatabase& db, const std::string& table, TOOL_TABLE& out, std::string& error) {
    const std::string t = FindToolTable(db, table);
    if (t.empty()) {
        error = "The table \"" + table + "\" is not in this database.";
        return false;
    }
    out = {};
    out.columns = ToolColumns(db, t);
    // The row id comes first so that it can be split off below, and it is the handle UpdateCell
    // needs to find the row again. A table created WITHOUT ROWID normally has no such column, so
    // the query fails and its error is returned.
    auto rows = db.Query("SELECT rowid, * FROM " + QuoteName(t) + " ORDER BY rowid");
    if (!rows) {
        error = db.LastError();
        return false;
    }
    for (DbRow& r : *rows) {
        out.rowids.push_back(AsInteger(r[0]).value_or(0));
        // With the id removed, cell i of a row belongs to column i, and rows and rowids stay
        // parallel.
        r.erase(r.begin());
        out.rows.push_back(std::move(r));
    }
    return true;
}

bool UpdateCell(CDatabase& db, const std::string& table, const std::string& column, std::int64_t rowid,
                const std::string& text, std::string& error) {
    const std::string t = FindToolTable(db, table);
    // A missing table leaves the column list empty, so it is reported through the column message
    // below.
    const std::vector<std::string> cols = t.empty() ? std::vector<std::string>{} : ToolColumns(db, t);
    const int c = ColumnIndex(cols, column);
    if (c < 0) {
        error = "The column \"" + column + "\" is not in the table \"" + table + "\".";
        return false;
    }
    if (db.Exec(
            "UPDATE " + QuoteName(t) + " SET " + QuoteName(cols[static_cast<std::size_t>(c)]) + " = ? WHERE rowid = ?",
            {text, rowid}))
        return true;
    error = db.LastError();
    return false;
}

// Copies the rows that match all filters into another table, with the first column replaced by
// `newFirst`. The copy is one transaction, and the target must have every column name of the
// source because the INSERT lists them.
bool CopyVersionRows(CDatabase& from, const std::string& fromTable, const std::vector<COPY_FILTER>& where,
                     CDatabase& to, const std::string& toTable, const std::string& newFirst,
                     std::vector<std::string>& log, std::string& error) {
    const std::string src = FindToolTable(from, fromTable);
    const std::string dst = FindToolTable(to, toTable);
    if (src.empty() || dst.empty()) {
        error = "The table \"" + (src.empty() ? fromTable : toTable) + "\" is not in its database.";
        return false;
    }
    const std::vector<std::string> cols = ToolColumns(from, src);
    std::string sql = "SELECT * FROM " + QuoteName(src);
    std::vector<DbValue> params;
    for (std::size_t i = 0; i < where.size(); ++i) {
        const int c = ColumnIndex(cols, where[i].column);
        if (c < 0) {
            error = "The column \"" + where[i].column + "\" is not in the table \"" + src + "\".";
            return false;
        }
        // The first filter opens the WHERE clause and the others extend it. The order of `params`
        // must follow the order of the question marks.
        sql += (i == 0 ? " WHERE " : " AND ") + QuoteName(cols[static_cast<std::size_t>(c)]) + " = ?";
        params.emplace_back(where[i].value);
    }
    const auto rows = from.Query(sql, params);
    if (!rows) {
        error = from.LastError();
        return false;
    }
    // The row count goes into the log before anything is copied, so it stays there when the copy
    // fails. No matching rows is a success that never starts a transaction.
    log.push_back(std::to_string(rows->size()));
    if (rows->empty()) return true;
    std::string names, marks;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        // The names come from table_info and the values from SELECT *, and the INSERT relies on
        // both having the same column order.
        names += (i ? ", " : "") + QuoteName(cols[i]);
        marks += i ? ", ?" : "?";
    }
    const std::string insert = "INSERT INTO " + QuoteName(dst) + " (" + names + ") VALUES (" + marks + ")";
    CTransaction tr(to);
    if (!tr.Active()) {
        error = to.LastError();
        return false;
    }
    // Kept apart from the log until the commit, so the log does not list inserts that were not
    // kept.
    std::vector<std::string> lines;
    for (const DbRow& r : *rows) {
        DbRow values = r;
        values[0] = newFirst;
        // The logged statement shows every value as a quoted text, while the one that runs binds
        // the other cells with the types they were read with.
        std::string shown = "insert into " + dst + " values(" + Literal(newFirst);
        for (std::size_t i = 1; i < values.size(); ++i) shown += "," + Literal(DbText(values[i]));
        lines.push_back(shown + ")");
        if (!to.Exec(insert, values)) {
            // The line was added before the insert, so its count is the number of the failing row,
            // from 1. Returning here leaves the transaction without a commit.
            error = to.LastError() + " (row " + std::to_string(lines.size()) + "; nothing was copied)";
            return false;
        }
    }
    if (!tr.Commit()) {
        error = to.LastError();
        return false;
    }
    log.insert(log.end(), lines.begin(), lines.end());
    return true;
}

// Compares one field of a version between two databases. Rows are paired by their position in the
// sorted order, not by key, and what the longer side has beyond the shorter is listed as belonging
// to one part only.
bool CompareVersion(CDatabase& a, CDatabase& b, const std::string& table, const std::string& version,
                    const std::string& field, COMPARE_RESULT& out, std::string& error) {
    const std::string ta = FindToolTable(a, table), tb = FindToolTable(b, table);
    if (ta.empty() || tb.empty()) {
        error = "The table \"" + table + "\" is not in both databases.";
        return false;
    }
    out = {};
    out.columns = ToolColumns(a, ta);
    const std::vector<std::string> colsB = ToolColumns(b, tb);
    // The field is looked up in each table separately, since it may stand at different positions.
    const int fa = ColumnIndex(out.columns, Trim(field)), fb = ColumnIndex(colsB, Trim(field));
    if (fa < 0 || fb < 0) {
        error = "The field \"" + Trim(field) + "\" is not in both tables.";
        return false;
    }
    // Both queries must share this order, because the pairing by position depends on it.
    const char* order = " WHERE VERSION = ? ORDER BY DEV0, DEV1, DEV2, PARA_GP, PARA_NO";
    const auto ra = a.Query("SELECT * FROM " + QuoteName(ta) + order, {version});
    if (!ra) {
        error = a.LastError();
        return false;
    }
    const auto rb = b.Query("SELECT * FROM " + QuoteName(tb) + order, {version});
    if (!rb) {
        error = b.LastError();
        return false;
    }
    out.memo = {std::to_string(ra->size()), std::to_string(rb->size())};
    auto texts = [](const char* mark, const DbRow& r) {
        // The mark takes an extra first cell, so a result row is one cell longer than `columns`.
        std::vector<std::string> row{mark};
        for (const DbValue& v : r) row.push_back(DbText(v));
        return row;
    };
    const std::size_t n = std::min(ra->size(), rb->size());
    // Compared as text, so the number 5 and the text "5" are equal. A differing pair adds only the
    // first database's row, with an empty mark.
    for (std::size_t i = 0; i < n; ++i)
        if (DbText((*ra)[i][static_cast<std::size_t>(fa)]) != DbText((*rb)[i][static_cast<std::size_t>(fb)]))
            out.rows.push_back(texts("", (*ra)[i]));
    for (std::size_t i = n; i < ra->size(); ++i) out.rows.push_back(texts("Part I only", (*ra)[i]));
    for (std::size_t i = n; i < rb->size(); ++i) out.rows.push_back(texts("Part II only", (*rb)[i]));
    return true;
}

// ---------------------------------------------------------------- attribute bits

const std::vector<ATTR_BIT>& AttrBits16() {
    // The position in this list is the item number a search uses, so an inserted entry renumbers
    // those after it. Here the attr_709 entries start at item 13. A mask may span several bits, as
    // 0x0F00 does for bits 8 to 11.
    static const std::vector<ATTR_BIT> k = {
        {"P708 bit0=Byte/Word (0:Byte, 1:word)", "attr_708", 0x0001},
        {"P708 bit1=sign bit(0:unsigned, 1:signed)", "attr_708", 0x0002},
        {"P708 bit2=RAM changeable (0:Not, 1:Yes)", "attr_708", 0x0004},
        {"P708 bit3=EEP changeable(0:Not, 1:Yes)", "attr_708", 0x0008},
        {"P708 bit4=PAR. changeable(0:Not, 1:Yes)", "attr_708", 0x0010},
        {"P708 bit5=read only", "attr_708", 0x0020},
        {"P708 bit6=resetable", "attr_708", 0x0040},
        {"P708 bit7=sign mode of dsiplay", "attr_708", 0x0080},
        {"P708 bit8~11=decimal position", "attr_708", 0x0F00},
        {"P708 bit12=is used", "attr_708", 0x1000},
        {"P708 bit13=write all enabled", "attr_708", 0x2000},
        {"P708 bit14=Mapping", "attr_708", 0x4000},
        {"P708 bit15=", "attr_708", 0x8000},
        {"P709 bit0=command", "attr_709", 0x0001},
        {"P709 bit1", "attr_709", 0x0002},
        {"P709 bit2", "attr_709", 0x0004},
        {"P709 bit3", "attr_709", 0x0008},
        {"P709 bit4", "attr_709", 0x0010},
        {"P709 bit5", "attr_709", 0x0020},
        {"P709 bit6", "attr_709", 0x0040},
        {"P709 bit7", "attr_709", 0x0080},
        {"P709 bit8~10=Data length", "attr_709", 0x0700},
        {"P709 bit11=issue command", "attr_709", 0x0800},
        {"P709 bit12=issue attached data", "attr_709", 0x1000},
        {"P709 bit13=Hex. operation", "attr_709", 0x2000},
        {"P709 bit14=Additional data would be handled", "attr_709", 0x4000},
        {"P709 bit15=Need to be initialized at power on", "attr_709", 0x8000},
    };
    return k;
}

const std::vector<ATTR_BIT>& AttrBits32() {
    static const std::vector<ATTR_BIT> k = [] {
        // Built once, on the first call. These 13 entries come before the attr_709 bits, so bit b
        // of attr_709 is item 13 + b.
        std::vector<ATTR_BIT> v = {
            {"8.0~2: DP", "attr_708", 0x0007},
            {"8.3: Res.", "attr_708", 0x0008},
            {"8.4: W All Enabled 0:Y, 1:N", "attr_708", 0x0010},
            {"8.5:res.", "attr_708", 0x0020},
            {"8.6: Map 0=N, 1=Y", "attr_708", 0x0040},
            {"8.7:1= Unsigned", "attr_708", 0x0080},
            {"8.8: 1=NO fly(SON can't write)", "attr_708", 0x0100},
            {"8.9: 1=reboot", "attr_708", 0x0200},
            {"8.10: 1=read only", "attr_708", 0x0400},
            {"8.11: 1=RAM", "attr_708", 0x0800},
            {"8.12: 1=no reset", "attr_708", 0x1000},
            {"8.13: 1=32bit, 0=16bit", "attr_708", 0x2000},
            {"8.14~15: 00=Dec, other=HEX", "attr_708", 0xC000},
        };
        static const char* const kNine[16] = {"9.0", "9.1", "9.2",  "9.3",  "9.4",  "9.5",  "9.6",  "9.7",
                                              "9.8", "9.9", "9.10", "9.11", "9.12", "9.13", "9.14", "9.15"};
        // One entry per bit: b = 10 gives caption "9.10" with mask 0x0400.
        for (int b = 0; b < 16; ++b) v.push_back({kNine[b], "attr_709", static_cast<std::uint16_t>(1u << b)});
        return v;
    }();
    return k;
}

// Lists the rows whose attribute has the chosen bit set, or clear when `inverse` is on. The item
// number must come from the same table that `wide` selects here.
bool SearchAttrBit(CDatabase& db, const std::string& table, const ATTR_SEARCH& s, SEARCH_RESULT& out,
                   std::string& error) {
    const std::vector<ATTR_BIT>& bits = s.wide ? AttrBits32() : AttrBits16();
    if (s.item < 0 || s.item >= static_cast<int>(bits.size())) {
        error = "Unknown item! ";
        return false;
    }
    const ATTR_BIT& bit = bits[static_cast<std::size_t>(s.item)];
    const std::string t = FindToolTable(db, table);
    if (t.empty()) {
        error = "The table \"" + table + "\" is not in this database.";
        return false;
    }
    out = {};
    out.memo.push_back(bit.caption);
    out.columns = ToolColumns(db, t);
    const int attr = ColumnIndex(out.columns, bit.column);
    if (attr < 0) {
        error = "The table \"" + t + "\" has no column " + bit.column + ".";
        return false;
    }
    std::string sql = "SELECT * FROM " + QuoteName(t) + " WHERE dev0 = '3'";
    std::vector<DbValue> params;
    // A blank filter is left out rather than compared with an empty text. Trim serves only for
    // that test; the value is bound as typed. The column names are literals, so they need no
    // quoting.
    for (const auto& [col, value] : {std::pair{"dev1", &s.dev1}, {"dev2", &s.dev2}, {"version", &s.version}}) {
        if (Trim(*value).empty()) continue;
        sql += std::string(" AND ") + col + " = ?";
        params.emplace_back(*value);
    }
    const auto rows = db.Query(sql, params);
    if (!rows) {
        error = db.LastError();
        return false;
    }
    // Counts the rows read by the query, before the bit test, so it can exceed the number of rows
    // listed.
    out.total = static_cast<int>(rows->size());
    for (const DbRow& r : *rows) {
        const auto v = AsInteger(r[static_cast<std::size_t>(attr)]);
        if (!v) {
            // The search stops at the first cell that is no integer but still returns true, with
            // the rows found so far. A caller has to look at out.error as well as at the result.
            out.error = "'" + DbText(r[static_cast<std::size_t>(attr)]) + "' is not a valid integer value";
            break;
        }
        // A field of several bits counts as set when one of them is: 0x0200 passes the mask
        // 0x0F00. When `set` equals `inverse` the row is the opposite of what was asked and is
        // skipped.
        const bool set = (*v & bit.mask) != 0;
        if (set == s.inverse) continue;
        std::vector<std::string> texts;
        std::string line;
        for (std::size_t i = 0; i < r.size(); ++i) {
            texts.push_back(DbText(r[i]));
            line += out.columns[i] + "=" + texts.back() + ",";
        }
        out.rows.push_back(std::move(texts));
        out.memo.push_back(line);
    }
    return true;
}

// Counts the distinct parameter numbers of each version for the groups 0 to 8, with one query per
// version and group. Entry i of `counts` belongs to entry i of `versions` and holds nine numbers.
bool VersionStatistics(CDatabase& db, const std::string& table, STATS_RESULT& out, std::string& error) {
    const std::string t = FindToolTable(db, table);
    if (t.empty()) {
        error = "The table \"" + table + "\" is not in this database.";
        return false;
    }
    out = {};
    const auto versions = db.Query("SELECT DISTINCT version FROM " + QuoteName(t));
    if (!versions) {
        error = db.LastError();
        return false;
    }
    for (const DbRow& r : *versions) {
        out.versions.push_back(DbText(r[0]));
        std::vector<int> counts;
        for (int g = 0; g <= 8; ++g) {
            const auto n =
                db.Query("SELECT DISTINCT para_no FROM " + QuoteName(t) + " WHERE version = ? AND para_gp = ?",
                         {out.versions.back(), std::to_string(g)});
            if (!n) {
                // A failure here leaves `out` partly filled, with one more entry in `versions`
                // than in `counts`.
                error = db.LastError();
                return false;
            }
            counts.push_back(static_cast<int>(n->size()));
        }
        out.counts.push_back(std::move(counts));
    }
    return true;
}

bool GroupListing(CDatabase& db, const std::string& table, std::vector<std::string>& lines, std::string& error) {
    const std::string t = FindToolTable(db, table);
    if (t.empty()) {
        error = "The table \"" + table + "\" is not in this database.";
        return false;
    }
    // count(para_no) includes repeated numbers, unlike the DISTINCT in VersionStatistics, so the
    // two can differ for the same group.
    const auto rows = db.Query("SELECT dev1, dev2, version, para_GP, count(para_no) FROM " + QuoteName(t) +
                               " GROUP BY dev1, dev2, version, para_gp");
    if (!rows) {
        error = db.LastError();
        return false;
    }
    // Lines are added to what the caller's list already holds. One reads like "3-1- Ver2 P4:57",
    // the last number being the count.
    for (const DbRow& r : *rows)
        lines.push_back(DbText(r[0]) + "-" + DbText(r[1]) + "- Ver" + DbText(r[2]) + " P" + DbText(r[3]) + ":" +
                        DbText(r[4]));
    return true;
}

bool VersionList(CDatabase& db, std::vector<std::string>& versions, std::string& error) {
    const std::string t = FindToolTable(db, "Para_Cfg");
    if (t.empty()) {
        error = "The table \"Para_Cfg\" is not in this database.";
        return false;
    }
    const auto rows = db.Query("SELECT DISTINCT Version FROM " + QuoteName(t));
    if (!rows) {
        error = db.LastError();
        return false;
    }
    // Cleared only after the query succeeded, so a failure leaves the caller's list as it was.
    versions.clear();
    for (const DbRow& r : *rows) versions.push_back(DbText(r[0]));
    return true;
}

bool IniExportDryRun(CDatabase& db, bool oneVersion, const std::string& version, std::string& error) {
    if (oneVersion && Trim(version).empty()) {
        error = "Must select one version";
        return false;
    }
    const std::string t = FindToolTable(db, "Para_Cfg");
    // This text serves only the error message; the statement that runs is built below with the
    // table's own spelling.
    const std::string sql = " select * from para_cfg.db " + std::string(oneVersion ? "where version=?" : "");
    // A missing table becomes an empty result here, so one branch below reports both that and a
    // failed query.
    const auto rows = t.empty() ? std::nullopt
                                : db.Query("SELECT para_no, para_gp, Version, MIN_V FROM " + QuoteName(t) +
                                               (oneVersion ? " WHERE version = ?" : ""),
                                           oneVersion ? std::vector<DbValue>{version} : std::vector<DbValue>{});
    if (!rows) {
        error =
            sql + "\n" + (t.empty() ? std::string("The table \"Para_Cfg\" is not in this database.") : db.LastError());
        return false;
    }
    return true;  // nothing is written: the export is unfinished
}

// Gives a cell's integer in hexadecimal, and a text that is no integer back unchanged. `isNumber`
// may be null when the caller does not need to know which it was.
std::string CellHint(const std::string& text, bool* isNumber) {
    long long v = 0;
    const bool ok = CMemIniFile::ParseInt(Trim(text), v);
    if (isNumber) *isNumber = ok;
    if (!ok) return text;
    char buf[32];
    // The cast keeps the low 32 bits: 255 gives 0xFF, -1 gives 0xFFFFFFFF, and 4294967296 gives
    // 0x0.
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(static_cast<std::uint32_t>(v)));
    return buf;
}

}  // namespace kivo
