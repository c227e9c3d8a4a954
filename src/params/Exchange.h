// The exchange files (.txt, .docx/.doc, .xlsx/.xls): the parameter table of a
// set with a header block that names the drive. Building the files' content
// and reading it back, without the worker (ParaThread_Exchange.cpp runs
// these as jobs 16 to 18 and 22 to 25).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "params/Para_ds.h"
#include "platform/office/Office.h"

namespace kivo {

inline constexpr std::int32_t kExchTextCode = 0x6740;
inline constexpr std::int32_t kExchWordCode = 0x6750;
inline constexpr std::int32_t kExchExcelCode = 0x6760;
inline constexpr std::int32_t kExchVersionOld = 0x1001;
inline constexpr std::int32_t kExchVersion = 0x1002;

// A text file larger than this, or with a longer line, is no exchange file.
inline constexpr std::size_t kExchMaxTextBytes = 32u * 1024u * 1024u;
inline constexpr std::size_t kExchMaxLineChars = 4096;

// Field 7 of the header: ((4 * groups + 4) rounded down to 16) + 144.
int ExchangeFirstValueAddress(int groups);

// ---- writing ----
// The whole text file (UTF-8, every line ended by CR LF).
std::string BuildExchangeText(PARA_CLASS& set);
// One sheet per group of the set ("P<n>-XX"), then "Header Information".
std::vector<office::WB_SHEET> BuildExchangeWorkbook(PARA_CLASS& set);
// One table: model name, per group a shaded caption row and the rows, the header.
office::DOCUMENT BuildExchangeDocument(PARA_CLASS& set);

// ---- reading the header ----
struct EXCH_HEADER {
    std::int32_t fileCode = 0;
    std::int32_t formatVersion = 0;
    std::int32_t deviceType = 0;
    std::int32_t subtype = 0;
    std::int32_t firmware = 0;  // kept as a signed 16-bit number
    bool found = false;         // a header block was met
    DeviceID Device() const;
};

// Reads the file's bytes as text lines: valid UTF-8 as it is, anything else
// decoded from the legacy code page of `language` (gLanguage). CR LF, LF or
// CR end a line. False with the reason for a file too large, a line too
// long or bytes that do not decode.
bool LoadExchangeLines(const std::string& path, int language, std::vector<std::string>& lines, std::string* error);
// The legacy code page of a language: CP1252, CP950, CP936, CP1254, CP949, CP874.
const char* LegacyCodePage(int language);
bool DecodeLegacyText(const std::string& bytes, int language, std::string& utf8, std::string* error);

bool ReadTextHeader(const std::vector<std::string>& lines, EXCH_HEADER& h, std::string* error);
bool ReadWordHeader(const std::vector<std::vector<office::DOC_CELL>>& table, EXCH_HEADER& h, std::string* error);
bool ReadExcelHeader(const std::vector<office::WB_READ_SHEET>& sheets, EXCH_HEADER& h, std::string* error);

// ---- reading the values ----
// One row that may name a parameter, with its value texts in the order in
// which they are tried.
struct EXCH_ROW {
    std::string name;
    std::vector<std::string> values;
};
std::vector<EXCH_ROW> TextRows(const std::vector<std::string>& lines, std::int32_t formatVersion);
std::vector<EXCH_ROW> WordRows(const std::vector<std::vector<office::DOC_CELL>>& table);
std::vector<EXCH_ROW> ExcelRows(const std::vector<office::WB_READ_SHEET>& sheets, int groups);

// What a value text does with its fraction digits beyond the parameter's
// decimal places: the text and Word readers drop them, the Excel reader
// refuses the row.
enum class FractionRule { Truncate, MustBeWhole };
// A value text as the raw value: a decimal with "." or "," scaled by
// 10^decimals exactly on the digits, an integer without separator as it is,
// or hexadecimal ("0x", "$"). 32-bit values: -2147483648 .. 4294967295 (an
// unsigned one kept as its bit pattern). False with the reason.
bool ExchangeValue(const std::string& text, int decimals, FractionRule rule, std::int32_t& out, std::string* why);
// The same number exactly (-2147483648 .. 4294967295); *isHex tells a
// hexadecimal text.
bool ExchangeNumber(const std::string& text, int decimals, FractionRule rule, std::int64_t& out, bool* isHex,
                    std::string* why);

// Parses a parameter name "P<g> - <ii>" or "H<k> - <ii>" at the start of
// `text`. `end` is the position after the index digits. groupNumber is g,
// or -k for a hidden group. False when the text is no name.
bool ExchangeName(const std::string& text, int& groupNumber, int& index, std::size_t& end);

struct EXCH_ITEM {
    bool ok = false;
    int groupPos = 0;  // ok: where the value went
    int pos = 0;
    int groupNumber = 0;  // failed: the numbers parsed so far
    int index = 0;
    std::string why;
    std::string param;  // failed on a parameter of the set: its name (a refused value)
};
// Stores the rows' values into `set` (the last row of a parameter wins).
// Rows whose parameter the set does not hold are skipped; rows that fail
// are listed with ok false: a value text that is no number, or a value the
// parameter may not hold (CPara_Info::RangeFault), which leaves the
// parameter as it was. `cancelled` is asked before every row. With
// `checkRange` false (a file compared, never written) a number is stored
// as it is.
bool ApplyExchangeRows(PARA_CLASS& set, const std::vector<EXCH_ROW>& rows, FractionRule rule,
                       std::vector<EXCH_ITEM>& items, const std::function<bool()>& cancelled,
                       bool checkRange = true);

}  // namespace kivo
