// The definition database tool's work without a window: aliases and their
// tables, the SQL console, the version copies, the comparison of one
// version in two databases, the attribute-bit search and the statistics.
// Values reach SQL only as bound parameters; table and column names only
// from the alias's own lists, quoted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Db.h"

namespace kivo {

// Opens the database of an alias: "KIVO_Ovrak" is the Data folder's; any
// other name must be a key of [DbAliases] in KIVO_SOFT.ini (alias = folder).
// Null, with the reason in `error`, for a name that is not set up.
std::unique_ptr<CDatabase> OpenToolAlias(const std::string& alias, std::string& error);
// The alias's parameters as StaticText3 shows them: "[PATH=<folder>],   ".
std::string AliasParamText(const std::string& alias);

// Table names of a database (no system tables), in name order.
std::vector<std::string> ToolTables(CDatabase& db);
// The table of `db` named `name` (case ignored, a Paradox ".DB"/".db"
// dropped), as the database spells it; empty when there is none.
std::string FindToolTable(CDatabase& db, const std::string& name);
std::vector<std::string> ToolColumns(CDatabase& db, const std::string& table);
// A name quoted for SQL.
std::string QuoteName(const std::string& name);
// A value as the grids show it.
std::string DbText(const DbValue& v);

// The console: `sql` runs as it stands, with a ".DB"/".db" right after one
// of the database's table names dropped.
std::string ConsoleSql(CDatabase& db, const std::string& sql);
bool RunConsoleSql(CDatabase& db, const std::string& sql, std::string& error);

// A table's rows with their rowids, for the edit grid.
struct TOOL_TABLE {
    std::vector<std::string> columns;
    std::vector<std::int64_t> rowids;
    std::vector<DbRow> rows;
};
bool BrowseTable(CDatabase& db, const std::string& table, TOOL_TABLE& out, std::string& error);
// Writes one cell of the edit grid (bound value, row by its rowid).
bool UpdateCell(CDatabase& db, const std::string& table, const std::string& column, std::int64_t rowid,
                const std::string& text, std::string& error);

// A version copy: the rows of `from` whose columns named in `where` hold the
// given texts are inserted into `toTable` of `to` with their first column
// replaced by `newFirst`. One transaction: all rows or none.
struct COPY_FILTER {
    std::string column, value;
};
bool CopyVersionRows(CDatabase& from, const std::string& fromTable, const std::vector<COPY_FILTER>& where,
                     CDatabase& to, const std::string& toTable, const std::string& newFirst,
                     std::vector<std::string>& log, std::string& error);

// The comparison of one version of the same table in two databases, both
// ordered by DEV0, DEV1, DEV2, PARA_GP, PARA_NO.
struct COMPARE_RESULT {
    std::vector<std::string> columns;
    std::vector<std::string> memo;               // the two record counts
    std::vector<std::vector<std::string>> rows;  // column 0: "" changed, "Part I only", "Part II only"
};
bool CompareVersion(CDatabase& a, CDatabase& b, const std::string& table, const std::string& version,
                    const std::string& field, COMPARE_RESULT& out, std::string& error);

// ---------------------------------------------------------------- attribute bits

struct ATTR_BIT {
    const char* caption;
    const char* column;
    std::uint16_t mask;
};
// The items of the 16-bit families' and the 32-bit families' bit groups.
const std::vector<ATTR_BIT>& AttrBits16();
const std::vector<ATTR_BIT>& AttrBits32();

struct ATTR_SEARCH {
    std::string dev1, dev2, version;  // empty: not a filter
    bool wide = false;                // the 32-bit table of bits
    int item = 0;
    bool inverse = false;
};
struct SEARCH_RESULT {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;  // matches
    std::vector<std::string> memo;               // caption line, then one line per match
    int total = 0;
    std::string error;  // set when a row stopped the search (rows before it are listed)
};
bool SearchAttrBit(CDatabase& db, const std::string& table, const ATTR_SEARCH& s, SEARCH_RESULT& out,
                   std::string& error);

// Distinct parameter numbers per version (rows) and group 0..8 (columns).
struct STATS_RESULT {
    std::vector<std::string> versions;
    std::vector<std::vector<int>> counts;  // [version][group]
};
bool VersionStatistics(CDatabase& db, const std::string& table, STATS_RESULT& out, std::string& error);
// "dev1-dev2- Ver<version> P<group>:<count>" lines.
bool GroupListing(CDatabase& db, const std::string& table, std::vector<std::string>& lines, std::string& error);
bool VersionList(CDatabase& db, std::vector<std::string>& versions, std::string& error);
// The INI export stays unfinished: it reads the rows and writes nothing.
bool IniExportDryRun(CDatabase& db, bool oneVersion, const std::string& version, std::string& error);

// Hexadecimal hint of a grid cell: "0x%X" of the trimmed number (a negative
// one as its 32-bit two's complement); the text itself when it is no number.
std::string CellHint(const std::string& text, bool* isNumber = nullptr);

}  // namespace kivo
