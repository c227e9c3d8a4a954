// Rules of the single-parameter dialog that need no display: how each sheet
// splits a parameter's value into its choices and composes it back, and how
// the value box's text becomes the raw value on OK.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

// The drive model a sheet is laid out for: the set's device type code.
enum class PsModel { R7, T7, R, T };  // R7: every model but T7, R and T
PsModel PsModelOf(std::int32_t deviceTypeCode);

// Nibble k of a value (k 0: bits 0-3 ... k 7: bits 28-31).
inline int Nib(std::int64_t v, int k) { return static_cast<int>((static_cast<std::uint64_t>(v) >> (4 * k)) & 0xF); }

// The code between the first "[" and the first "]" of a list item
// ("[0x1F] text" and "[-5]" included). Empty when there is no integer.
std::optional<int> BracketCode(const std::string& item);

// A whole number typed in a sheet's box: trimmed, an optional sign, decimal
// digits (or "0x"/"$" and hex digits). Empty when it is no number.
std::optional<std::int64_t> SheetInt(const std::string& text);

// The value box's text on OK: a decimal text (either separator) is scaled by
// 10^decimals exactly, places beyond them cut off (0.29 with two places is
// 29); a whole number is multiplied by 10^decimals ("150" with two places is
// 15000); "0x0102" is 258 (never scaled). Empty when the text is no number.
std::optional<std::int64_t> ParseSetValueText(const std::string& text, int decimals);

// ---- digit sheets whose third item is captioned "[3]" (P1-32 Y, P1-74 Y, P2-32 X)
// The item of a digit (0, 1, and every digit from 2 up the third item) and
// the digit an item stands for: its caption, 0, 1 or 3.
int ThreeItemIndex(int digit);
int ThreeItemDigit(int index);

// ---- P0-03: "0x%04X" of the two channels
std::string ComposeP003Text(int x, int y);

// ---- P0-25..P0-42 mapping pairs
// The value of a mapping pair from its high and low word boxes; refused
// (empty) when a box holds no number or one outside 0..65535.
std::optional<std::uint32_t> ComposeMappingValue(const std::string& highText, const std::string& lowText);
// The mapping word naming the high and low items; refused when a part is no
// number or outside 0..255.
std::optional<std::uint32_t> ComposeMappingWord(const std::string& hiGroup, const std::string& hiIndex,
                                                const std::string& loGroup, const std::string& loIndex);
std::string Hex8(std::uint32_t v);  // "0x%08X"

// ---- P1-00 pictures: the button (1..6) of the value's X part, 0 for none
int P100Button(std::int64_t value);
// Compose; with no button the value's own X part is kept.
std::int64_t ComposeP100(int button, int y, int u, std::int64_t previous);

// ---- P1-01 control mode
struct P101Parts {
    int code = 0;    // mode code
    bool z = false;  // direction digit not 0
    int u = 0;       // rgP101U index (R and the R7 kind)
    bool uShown = false;
};
P101Parts PrepareP101(PsModel m, std::int64_t value);
std::int64_t ComposeP101(PsModel m, int code, bool z, int u);
// The sections of the mode list and its item count.
const char* P101Section(PsModel m);
int P101ItemCount(PsModel m);

// ---- P2-10..P2-22, P2-36..P2-41 digital input and output functions
struct DioParts {
    int code = 0;     // bits 0-7
    int contact = 0;  // bits 8-11
};
DioParts PrepareDio(std::int64_t value);
std::int64_t ComposeDio(int code, int contact);
// The function section of a row on a model; empty for rows without the list.
std::string DioSection(PsModel m, int group, int index);
// How many functions a model offers on its inputs or its outputs: the
// wizard's counts (the R7 kind counts as the R7).
int DioEntryCount(PsModel m, bool output);
// The items of a function list: the texts of the keys 0 .. keys - 1 that are
// not blank, in key order. A section without any text gives the bare codes
// "[0]" .. "[entries - 1]", so that the drive's function can still be chosen.
std::vector<std::string> FunctionListTexts(const std::function<std::string(int)>& text, int keys, int entries);

// ---- P1-44/45, P2-60..62 gears: the ratio M / N and whether it is outside
// 0.02 .. 25600 (shown red). Empty when N < 1.
struct GearRatio {
    double ratio = 0;
    bool outside = false;
};
std::optional<GearRatio> GearRatioOf(std::int64_t m, std::int64_t n);
// The product a * b in 64 bits; empty when a factor is 0 (nothing to divide by).
std::optional<std::int64_t> GearProduct(std::int64_t a, std::int64_t b);

// ---- P3-01 communication
std::int64_t ComposeP301(PsModel m, int x, int y, int z);

// ---- P3-09 digits: each box 0..15; refused when one is no number or outside.
std::optional<std::int64_t> ComposeP309(const std::array<std::string, 4>& texts);

// ---- P4-07..P4-09 bit display: headers and cells from the left
struct BitGrid {
    std::vector<std::string> header;
    std::vector<std::string> cells;
    int left = 0;
};
BitGrid P406Grid(int index, std::int64_t value);

// ---- P4-10 download: the register of the drive's status word whose bit 1
// says the servo is on (P0-46 on the R7 family, the status word at 0x0009 on
// a T); empty for a model the download does not know.
std::optional<std::uint16_t> P410ServoStateRegister(std::int32_t deviceTypeCode);

// ---- P4-05 jog: the item of a value (0 stop, 1 speed, 2 CCW, 3 CW)
int P405Item(std::int64_t value);

// ---- P5-04 homing mode
struct P504Parts {
    int x = 0, y = -1, z = -1;  // -1: no selection
    bool yEnabled = true, zEnabled = true;
};
// Applies the enabling rules to the chosen items and composes; an enabled
// part without choice keeps its digit of `previous` (the value now).
std::int64_t ComposeP504(P504Parts& p, std::int64_t previous);

// ---- P5-39 capture options; U 0..15, refused otherwise
std::optional<std::int64_t> ComposeP539(bool x1, bool x2, bool x3, int y, int z, const std::string& uText);
// ---- P5-59 compare options; CBA (bits 16-27) 1..4095, refused otherwise
int P559Cba(std::int64_t value);
std::optional<std::int64_t> ComposeP559(bool x1, bool x2, int y, int z, const std::string& cbaText);

// ---- P5-88 electronic cam options
struct P588Parts {
    int y = 0, z = 0;
    bool u0 = true, u1 = false, u2 = false, u8 = false;
    int u2Item = 0;  // rgP588_U2
    int ba = 0;      // PR number, bits 16-23
};
P588Parts PrepareP588(std::int64_t value);
std::int64_t ComposeP588(const P588Parts& p);

// ---- P6-00 homing definition
struct P600Parts {
    int path = 0, acc = 0, dec1 = 0, dec2 = 0, dly = 0, boot = 0;
};
P600Parts PrepareP600(std::int64_t value);
std::int64_t ComposeP600(const P600Parts& p);

// ---- P5-03 (seven nibbles, bits 24-27 clear)
std::array<int, 7> PrepareP503(std::int64_t value);
std::int64_t ComposeP503(const std::array<int, 7>& d);

// ---- the PR path pages' gear ratio: N = B x 1280000 and M = P x A (P the
// index position, A and B the gear numbers) in 64 bits, reduced by their
// greatest common divisor: P1-44 = N / g, P1-45 = M / g (100000, 1, 1 gives
// 64 and 5). Empty when both are 0 or a product does not fit.
struct GearPair {
    std::int64_t p144 = 0, p145 = 0;
};
std::optional<GearPair> IndexGearRatio(std::int64_t p, std::int64_t a, std::int64_t b);

// ---- alarm and monitor item lists
struct SET_ITEM {
    int number = 0;    // alarm number (after "ALE") or monitor item number
    int code = 0;      // alarm display code (the hex digits after "AL"), monitor: the number
    std::string text;  // "[AL013]Name" / "[18]caption"
};
// The R7 alarm entries of AlarmInf.ini, in file order: every section whose
// name holds "R7", its number after "ALE", its "HEX" code and "Name<lang>".
// An entry without a number or a readable code is left out and named in
// *skipped (one line each).
std::vector<SET_ITEM> AlarmItems(const std::vector<std::string>& sections,
                                 const std::function<std::string(const std::string&, const std::string&)>& read,
                                 int language, std::string* skipped);
// The monitor items of the key names of "R7_Mon_Item": every third key name
// starts an item, its number before the first "."; items above `limit` are
// left out, names without a number are left out and named in *skipped.
std::vector<SET_ITEM> MonitorItems(const std::vector<std::string>& keyNames, int limit,
                                   const std::function<std::string(int)>& caption, std::string* skipped);

}  // namespace kivo
