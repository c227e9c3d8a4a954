// The position-register paths of the R7 drive: which parameters and
// registers hold each path, the definition word (PDEF) and data word (PDAT)
// of every path type, the settings words of the paths (P5-03, P5-04,
// P5-98/P5-99, P6-00) and the number conversions of the path editor and the
// single-parameter dialog's path sheet. No window code, no link.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kivo {

class CPara_Info;
class PARA_CLASS;

// Refused input of a path page or settings page: the message is the text to show.
class PrInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kPrPathCount = 63;      // PR#01 .. PR#63 (PR#00 is the homing word)
inline constexpr int kPrTableSize = 16;      // entries of the ACC/DEC, delay and speed tables
inline constexpr int kPrArraySize = 4096;    // addresses of the drive's data array
inline constexpr int kPrX01Firmware = 1028;  // the " x 0.1" option of POSITION paths from this firmware on
inline constexpr const char* kPrSection = "PrMode_F";

// ---- paths, parameters, registers ----
struct PR_PARAM {
    int group = 6;  // 6 or 7
    int index = 0;  // of PDEF; PDAT is index + 1
};
// PDEF of path n (0 .. 63): group 6, index 2n up to PR#49, then group 7, index 2n - 100.
PR_PARAM PrPathParam(int n);
// First register of path n (PDEF low word): group * 0x100 + index * 2.
std::uint16_t PrPathRegister(int n);

// ---- path types ----
enum PrType : int {
    PR_NA = 0,
    PR_SPEED = 1,
    PR_POS_STOP = 2,
    PR_POS_NEXT = 3,
    PR_JUMP = 7,
    PR_WRITE = 8,
    PR_INDEX = 0xA,
};
inline constexpr int kPrTypeItems = 7;
// The item of the type list for a TYPE (-1 for any other value) and back.
int PrTypeItem(int type);
int PrItemType(int item);
// The items of the type list, in order.
const std::array<const char*, kPrTypeItems>& PrTypeTexts();
// The TYPE written between the first "[" and the first "]" of an item text
// ("0xA" is hexadecimal); -1 when there is none.
int PrTypeOfText(const std::string& itemText);

// The fields of a definition word (every field decoded, whatever the type).
struct PR_DEF {
    int type = 0;                            // bits 0-3
    int ins = 0;                             // bit 4
    int autoOvlp = 0;                        // bit 5: AUTO (SPEED, WRITE, INDEX), OVLP (POSITION)
    int unitRom = 0;                         // bit 6: UNIT (SPEED), ROM (WRITE)
    int inc = 0;                             // bit 7
    int incCap = 0;                          // bits 6-7: INC_CAP (POSITION), DIR (INDEX)
    int acc = 0, dec = 0, spd = 0, dly = 0;  // bits 8-11, 12-15, 16-19, 20-23
    int bit24 = 0;                           // " x 0.1" (POSITION), SLOW (INDEX), destination kind (WRITE)
    int auto2 = 0;                           // bit 26 (INDEX)
    int srcKind = 0;                         // bits 26-27 (WRITE)
    int destGroup = 0;                       // bits 16-19 (WRITE, parameter destination)
    int destIndex = 0;                       // bits 8-15
    int destAddr = 0;                        // bits 8-19 (WRITE, data-array destination)
};
PR_DEF DecodePrDef(std::uint32_t pdef);

// What the path page holds: item indexes (-1: no selection) and texts.
struct PR_PAGE {
    int typeItem = -1;
    std::string typeText;  // text of the selected type item
    int ins = -1, autoOvlp = -1, unitRom = -1, incCap = -1, dir = -1, slow = -1, auto2 = -1;
    bool x01 = false;  // " x 0.1"
    int acc = -1, dec = -1, spd = -1, dly = -1;
    int jumpTarget = -1;  // item index of the target list = path number
    int destKind = -1, srcKind = -1;
    std::string destGroup, destIndex;  // destination group (or array address) and index texts
    std::string srcGroup, srcIndex;    // source parameter texts
    std::string srcMon;                // monitor item text
    std::string data;                  // data text
};

struct PR_COMPOSED {
    std::uint32_t pdef = 0;
    std::int32_t pdat = 0;
    bool readOnlyDest = false;  // WRITE to a read-only parameter (stored all the same)
};

// Composes the words of a path from its page. `set` gives the firmware
// version, the group structure and the destination's definition; `keptPdat`
// is the path's data word now (kept by an N/A path); `dataCaption` is the
// caption of the page's data row. Throws PrInputError with the text to show.
PR_COMPOSED ComposePrPath(const PR_PAGE& page, const PARA_CLASS& set, std::int32_t keptPdat,
                          const std::string& dataCaption);

// The input error text of the data row: "\" <caption> \" " + message 21.
std::string PrDataInputError(const std::string& dataCaption);

// ---- number conversions ----
// An integer text: blanks around, an optional sign, decimal digits, or "$",
// "0x" or "0X" and up to eight hex digits (taken as a 32-bit word). False
// when it is not one or does not fit 32 bits.
bool PrStrToInt(const std::string& text, std::int32_t& out);
// "'<text>' is not a valid integer value" / "... floating point value".
std::string PrNotInteger(const std::string& text);
std::string PrNotFloat(const std::string& text);
// A decimal text scaled by 10^d exactly: "12.5" at two places is 1250, "0.29"
// is 29; digits beyond d are cut off (toward zero). '.' or ',' separates the
// fraction; an exponent form ("1e3") is taken as a floating-point number.
// False when the text is not a number or the result is outside `lo`..`hi`.
bool PrScaleText(const std::string& text, int d, std::int64_t& out, std::int64_t lo = INT32_MIN,
                 std::int64_t hi = UINT32_MAX);
// The value a WRITE path writes to a parameter, as that parameter stores it:
// P5-19 with six places when `sixDecimals`, any parameter with d > 0 at its d
// places, d = 0 with a "." truncated, else an integer (decimal, hexadecimal,
// or bare hex digits such as 1F). Throws PrInputError: the float or integer
// text, or `inputError` for a text that is no number at all.
std::int32_t PrWriteValue(const std::string& text, int d, bool sixDecimals, const std::string& inputError);
// Decimal places a WRITE value to P<group>-<index> takes, and whether P5-19's
// six places apply (its definition in the new layout with the 32-bit bit set).
int PrValueDecimals(const CPara_Info& dest, int group, int index, bool* sixDecimals);

// ---- texts ----
// "Setting PR Now Path #%d\nP%d-%d:%d[0x%08X]\nP%d-%d:%d[0x%08X]".
std::string PrStatusText(int n, std::uint32_t pdef, std::int32_t pdat);
// Items of the table lists, i = 0..15: "AC00 : <text> (P5-20)", "DLY..", "POV..".
enum class PrTable { Acc, Delay, Speed };
int PrTableIndex(PrTable t, int i);  // 20 + i, 40 + i, 60 + i
std::string PrTableItem(PrTable t, int i, const std::string& valueText);
// The monitor-item list entry of a code: the first item with "[" + code + "]",
// -1 when none.
template <class List>
int PrFindMonItem(const List& items, int code) {
    const std::string key = "[" + std::to_string(code) + "]";
    int i = 0;
    for (const auto& t : items) {
        if (std::string(t).find(key) != std::string::npos) return i;
        ++i;
    }
    return -1;
}
// "[PR#%02d]    T:%d  " of path n and type, "  *" appended with the mark.
std::string PrTreeCaption(int n, int type, bool mark);

// ---- settings words ----
// P5-03: PL bits 0-3, NL 4-7, SPL 8-11, SNL 12-15, OVF 16-19, STP 28-31.
std::uint32_t ComposeP5_03(const std::array<int, 6>& f);
std::array<int, 6> DecodeP5_03(std::uint32_t v);
// P5-98 / P5-99: EV1..EV4 in bits 0-3, 4-7, 8-11, 12-15.
std::uint32_t ComposeEvents(const std::array<int, 4>& f);
std::array<int, 4> DecodeEvents(std::uint32_t v);
// P5-04: X bits 0-3, Y 4-7, Z 8-11; a field of -1 (no selection) gives 0.
std::uint32_t ComposeP5_04(int x, int y, int z);
std::array<int, 3> DecodeP5_04(std::uint32_t v);
// P6-00: PATH bits 0-7, ACC 8-11, DEC1 12-15, DEC2 16-19, DLY 20-23, BOOT 28-31.
struct HOME_DEF {
    int path = 0, acc = 0, dec1 = 0, dec2 = 0, dly = 0, boot = 0;
};
std::uint32_t ComposeP6_00(const HOME_DEF& h);
HOME_DEF DecodeP6_00(std::uint32_t v);

}  // namespace kivo
