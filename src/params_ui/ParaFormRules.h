// Rules of the multi-page parameter dialog and of the list commands that
// open it, which need no display: the stored definition versions of a drive
// series, the version chosen on the convert page, the value typed on the
// conversion page, the register-test request, the identity a definition
// source stands for and the texts of the compare and write reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/DeviceID.h"
#include "params/Para_ds.h"

namespace kivo {

// ---------------------------------------------------------------- versions

// One entry of the series list of the definition-source page.
struct PARA_SERIES_ITEM {
    const char* text;  // "KIVO-R7 Series"
    int series;        // DeviceID series
    const char* key;   // store key of its text-store sections ("R7-Ver")
};
inline constexpr int kSeriesItemCount = 6;
extern const PARA_SERIES_ITEM kSeriesItems[kSeriesItemCount];

// The versions held in section names of the text store: for every name that
// holds `key`, the number behind the first "Ver" of the name, trimmed. A name
// whose number does not convert is left out (the others stay listed). Sorted
// ascending; a version stored twice is listed twice.
std::vector<int> CfiVersions(const std::vector<std::string>& sectionNames, const std::string& key);

// The versions the definition store holds for a series: from the table store
// while gCfgFromDB is set, else from CfgAll.cfi (key as in CfiVersions). A
// missing CfgAll.cfi gives an empty list. False with the reason in *error when
// the store cannot be read (the list then holds what was read).
bool StoredVersions(int series, const std::string& key, std::vector<int>& out, std::string* error);

// The version chosen in the convert page's list ("  1.005" or "1005"): the
// part before the first "." joined with the part behind it, trimmed, as an
// integer. False with the conversion's message when it is no integer.
bool ParseSelectedVersion(const std::string& text, int& version, std::string* error);
// A version as the convert page lists it from the table store ("%7.3f" of
// version x 0.001: 1003 gives "  1.003").
std::string TableVersionText(int version);

// The identity a series item (-1: none) and a version stand for on the
// definition-source page: family 3; an R drive, or no item, takes its
// subtype from the version (30xx 3, 31xx 2, 32xx 4, 1xxx 0, others 1).
DeviceID ConfigSourceIdentity(int seriesItem, int version);

// ---------------------------------------------------------------- conversion page

// A value typed on the conversion page, for the parameter under its new
// definition.
struct CVT_ENTRY {
    bool ok = false;
    std::int64_t value = 0;  // the raw value when ok
    std::string message;     // the refusal, empty when ok
};
// Hexadecimal parameters take hex digits (a "$", "x" or "0x" before them is
// allowed; a text without a digit is refused). Decimal parameters are scaled
// exactly by their places, places beyond them cut off ("0.29" with two
// places is 29); the separator is `decimalSep` (either one is taken). The
// limits are compared as 64-bit numbers with the parameter's signedness.
CVT_ENTRY CvtEntryToValue(const CPara_Info& rec, const std::string& text, char decimalSep);

// The attribute texts of the conversion page's parameter boxes.
std::string CvtSignText(const CPara_Info& rec);  // "Unsigned" / "Signed"
std::string CvtBaseText(const CPara_Info& rec);  // "hexadecimal" / "decimal"
// " ( min ~ max )"
std::string CvtRangeText(const CPara_Info& rec);
// "Target : V1.003" and the like: the caption text and a version x 0.001 in
// general notation.
std::string VersionCaption(const std::string& caption, int version);

// ---------------------------------------------------------------- register test

// The request of the register-test page: operation 0 read, 1 write one,
// 2 write several, 3 not supported.
struct REG_TEST {
    bool ok = false;
    int op = 0;
    std::uint16_t address = 0;
    int count = 1;
    std::vector<std::uint16_t> values;  // words to write (op 1: one, op 2: count)
    std::string message;                // the refusal
};
// Integers are trimmed; a "0x" prefix gives hexadecimal. The count must lie
// in 1..16 (the grid's columns), the address and every value to write in
// 16 bits (-32768..65535); anything else is refused before a transaction.
REG_TEST RegTestRequest(int op, const std::string& address, const std::string& count,
                        const std::vector<std::string>& row0);

// ---------------------------------------------------------------- compare and write

// In use: the definition is of the new layout or the old one with bit 12 of
// ATTR_708 clear (the compare marks it "C", the lists show it).
bool ParaInUse(const CPara_Info& p);
// The marker of a difference found by a compare of type 0, 1 or 2 ("#",
// "$", "@"); "" for other types.
std::string CompareMark(int type);
// The report line of a difference: name + " = " + a + " <==> " + b, the
// value texts right-aligned in 8 (type 0) or 12 characters.
std::string CompareLine(int type, const std::string& name, const std::string& a, const std::string& b);
// Right-aligns a text in `width` characters.
std::string RightAligned(const std::string& text, std::size_t width);

// The drive types the write command writes to: R, T, R7 and T7.
bool WritableDriveType(std::int32_t deviceTypeCode);
// A keypad (either type).
bool KeypadType(std::int32_t deviceTypeCode);
// A keypad file name as page 107 takes it: two characters after trimming,
// each a digit or a capital letter. 0 when it passes, else the form message
// (7001 not two characters, 7002 a character of another kind).
int KeypadNameError(const std::string& text);

// The closing lines of a convert-and-write: "Write Parameters to Device OK !"
// only when nothing was left unwritten; otherwise the count and the names of
// the parameters not written (`count` when the job counted more than it named).
std::vector<std::string> CvtWriteReportLines(const std::vector<std::string>& notWritten, int count = 0);

// A version x 0.001 in the shortest decimal notation (1002 gives "1.002",
// 1010 "1.01") with the separator of the user's locale.
std::string ShortVersionText(int version);

}  // namespace kivo
