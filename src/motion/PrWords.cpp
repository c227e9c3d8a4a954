/*
 * Converts the path editor's page and the settings fields to and from the drive's 32-bit words.
 * ComposePrPath() reads the type from the selected item's text, packs the page's selections into
 * PDEF and turns the data text into PDAT; WRITE paths go through ComposeWrite(), which also checks
 * destination and source. DecodePrDef() unpacks a PDEF again. Refused input leaves the composing
 * functions as a PrInputError carrying the text to show, while PrStrToInt() and PrScaleText()
 * report it by returning false.
 */
#include "motion/PrWords.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "params/ParaThread.h"
#include "params/Para_ds.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

// The cast to unsigned char is needed because isspace() is undefined for negative char values. A
// text of blanks only gives an empty string.
std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// The mask applies after the shift, so it is written for the field's width: Bits(v, 12, 0xF) reads
// bits 12-15.
int Bits(std::uint32_t v, int shift, std::uint32_t mask) { return static_cast<int>((v >> shift) & mask); }

// A list or radio group of the page must have a selection.
int Chosen(int item, const char* field) {
    if (item < 0) throw PrInputError(std::string(field) + " " + GetMsg(kPrSection, 16, "Input Error!"));
    return item;
}

std::int32_t IntOrThrow(const std::string& text) {
    std::int32_t v = 0;
    if (!PrStrToInt(text, v)) throw PrInputError(PrNotInteger(text));
    return v;
}

// The position of a parameter inside its group can differ from its index, so it is looked up
// first. Returns null when the set does not have the parameter.
const CPara_Info* Record(const PARA_CLASS& set, int group, int index) {
    int pos = -1;
    if (!CParaThread::Find_Para_Index(nullptr, &set, group, index, pos)) return nullptr;
    return set.GetPara(group, pos);
}

}  // namespace

// ---------------------------------------------------------------- paths

PR_PARAM PrPathParam(int n) {
    // Each path takes two parameters. PR#49 is P6-98, PR#50 starts group 7 at P7-0 and PR#63 is
    // P7-26. The range of n is not checked here.
    if (n <= 49) return {6, 2 * n};
    return {7, 2 * n - 100};
}

std::uint16_t PrPathRegister(int n) {
    // Each parameter spans two registers, hence index * 2. PR#3 is P6-6, which gives 0x600 + 12 =
    // 0x60C.
    const PR_PARAM p = PrPathParam(n);
    return static_cast<std::uint16_t>(p.group * 0x100 + p.index * 2);
}

namespace {
// The order must match the texts in PrTypeTexts(), since both are indexed by the list item. Item 5
// is type 8, for example.
constexpr int kTypeOfItem[kPrTypeItems] = {PR_NA, PR_SPEED, PR_POS_STOP, PR_POS_NEXT, PR_JUMP, PR_WRITE, PR_INDEX};
}

int PrTypeItem(int type) {
    for (int i = 0; i < kPrTypeItems; ++i)
        if (kTypeOfItem[i] == type) return i;
    return -1;
}

int PrItemType(int item) { return item >= 0 && item < kPrTypeItems ? kTypeOfItem[item] : -1; }

const std::array<const char*, kPrTypeItems>& PrTypeTexts() {
    static const std::array<const char*, kPrTypeItems> kTexts = {
        "[0]: N/A",
        "[1]: SPEED, constant speed",
        "[2]: POSITION, stop when done",
        "[3]: POSITION, then the next path",
        "[7]: JUMP TO PATH",
        "[8]: WRITE 1 PARAMETER",
        "[0xA] : Index Position",
    };
    return kTexts;
}

int PrTypeOfText(const std::string& itemText) {
    const std::size_t a = itemText.find('[');
    const std::size_t b = itemText.find(']');
    // Also refuses a "]" that comes before the "[", which would make the length below wrap around.
    if (a == std::string::npos || b == std::string::npos || b <= a) return -1;
    std::int32_t v = 0;
    if (!PrStrToInt(itemText.substr(a + 1, b - a - 1), v)) return -1;
    return v;
}

PR_DEF DecodePrDef(std::uint32_t v) {
    PR_DEF d;
    d.type = Bits(v, 0, 0xF);
    d.ins = Bits(v, 4, 1);
    d.autoOvlp = Bits(v, 5, 1);
    d.unitRom = Bits(v, 6, 1);
    d.inc = Bits(v, 7, 1);
    // Fields overlap because their meaning depends on the type: incCap covers the same bits as
    // unitRom and inc, and the destination fields cover acc, dec and spd. For 0x00512308 the type
    // is 8, destIndex 0x23, destGroup 1, destAddr 0x123 and dly 5. The caller picks the fields
    // that belong to the type.
    d.incCap = Bits(v, 6, 3);
    d.acc = Bits(v, 8, 0xF);
    d.dec = Bits(v, 12, 0xF);
    d.spd = Bits(v, 16, 0xF);
    d.dly = Bits(v, 20, 0xF);
    d.bit24 = Bits(v, 24, 1);
    d.auto2 = Bits(v, 26, 1);
    d.srcKind = Bits(v, 26, 3);
    d.destGroup = Bits(v, 16, 0xF);
    d.destIndex = Bits(v, 8, 0xFF);
    d.destAddr = Bits(v, 8, 0xFFF);
    return d;
}

std::string PrDataInputError(const std::string& dataCaption) {
    return "\" " + dataCaption + " \" " + GetMsg(kPrSection, 21, "input error!");
}

namespace {

// WRITE: destination, source and data.
PR_COMPOSED ComposeWrite(const PR_PAGE& pg, const PARA_CLASS& set, const std::string& dataCaption) {
    PR_COMPOSED r;
    // The selections are checked in separate statements, so with several missing the first one in
    // this order is reported.
    const int ins = Chosen(pg.ins, "INS");
    const int autoBit = Chosen(pg.autoOvlp, "AUTO");
    const int rom = Chosen(pg.unitRom, "ROM");
    const int dly = Chosen(pg.dly, "DLY");
    const int destKind = Chosen(pg.destKind, "Destination");
    const int srcKind = Chosen(pg.srcKind, "Source");
    const std::string indexError = GetMsg(kPrSection, 24, "Parameter Index input Error!");
    std::int32_t destGroup = 0, destIndex = 0;
    if (!PrStrToInt(pg.destGroup, destGroup)) throw PrInputError(indexError);
    // The index text counts only for a parameter destination; for an array address it may be
    // empty.
    if (destKind == 0 && !PrStrToInt(pg.destIndex, destIndex)) throw PrInputError(indexError);
    std::uint32_t dest = 0;
    if (destKind == 0) {
        // The destination field has 4 bits of group and 8 of index.
        if (destGroup < 0 || destGroup >= set.nTotGpNo || destGroup > 15)
            throw PrInputError(
                GetMsg(kPrSection, 22, "The group number of the written parameter  exceeds the max group size!"));
        if (destIndex < 0 || destIndex >= set.GetGroupCount(destGroup) || destIndex > 255)
            throw PrInputError(
                GetMsg(kPrSection, 23, "The parameter index of the written paramete exceeds the max value!"));
        // With the index limited to 255 it cannot spill into the group: P5-19 gives 5 * 256 + 19 =
        // 0x513.
        dest = static_cast<std::uint32_t>(destGroup * 256 + destIndex);
    } else {
        // The address shares the 12 bits that hold group and index otherwise. The bound of 4096
        // keeps it below the delay field at bit 20.
        if (destGroup < 0 || destGroup >= kPrArraySize) throw PrInputError(indexError);
        dest = static_cast<std::uint32_t>(destGroup);
    }
    r.pdef = static_cast<std::uint32_t>(PR_WRITE) | static_cast<std::uint32_t>(ins) << 4 |
             static_cast<std::uint32_t>(autoBit) << 5 | static_cast<std::uint32_t>(rom) << 6 | dest << 8 |
             static_cast<std::uint32_t>(dly) << 20 | static_cast<std::uint32_t>(destKind) << 24 |
             static_cast<std::uint32_t>(srcKind & 3) << 26;
    // The source kind decides what PDAT means: 1 is a parameter, 2 an array address, 3 a monitor
    // code, and otherwise the constant itself.
    switch (srcKind) {
    case 1: {
        const std::int32_t g = IntOrThrow(pg.srcGroup);
        const std::int32_t i = IntOrThrow(pg.srcIndex);
        if (g < 0 || g > 15 || i < 0 || i > 255) throw PrInputError(indexError);
        // Packed like the destination, but in the low bits of PDAT: P5-7 gives 1287.
        r.pdat = g * 256 + i;
        break;
    }
    case 2: {
        const std::int32_t a = IntOrThrow(pg.data);
        if (a < 0 || a >= kPrArraySize) throw PrInputError(indexError);
        r.pdat = a;
        break;
    }
    case 3: {
        const std::size_t a = pg.srcMon.find('[');
        std::string t = pg.srcMon;
        // The code is the text inside the brackets. Without a "]" after the "[" the rest of the
        // text is taken, and without a "[" the whole text.
        if (a != std::string::npos) {
            const std::size_t b = pg.srcMon.find(']');
            t = pg.srcMon.substr(a + 1, b == std::string::npos || b < a ? std::string::npos : b - a - 1);
        }
        r.pdat = IntOrThrow(t) & 0xFF;
        break;
    }
    default:
        if (destKind == 1) {
            std::int32_t v = 0;
            const std::string t = Trim(pg.data);
            // An array element has no decimal places, so the constant is a plain 32-bit integer.
            // Decimal is tried first: "12" is 12, while "1F" passes only with the prefix and gives
            // 31.
            if (!PrStrToInt(t, v) && !PrStrToInt("0x" + t, v)) throw PrInputError(PrDataInputError(dataCaption));
            r.pdat = v;
        } else {
            // The destination's definition sets the scaling of the constant. When the set has no
            // record for it, the value is handled as an integer.
            const CPara_Info* rec = Record(set, destGroup, destIndex);
            bool six = false;
            const int d = rec ? PrValueDecimals(*rec, destGroup, destIndex, &six) : 0;
            r.pdat = PrWriteValue(pg.data, d, six, PrDataInputError(dataCaption));
            // The flag only informs the caller; the words are composed either way.
            r.readOnlyDest = rec && rec->IsReadOnly();
        }
        break;
    }
    return r;
}

}  // namespace

PR_COMPOSED ComposePrPath(const PR_PAGE& pg, const PARA_CLASS& set, std::int32_t keptPdat,
                          const std::string& dataCaption) {
    if (pg.typeItem < 0 || Trim(pg.typeText).empty())
        throw PrInputError(GetMsg(kPrSection, 13, "Please select one PR type!"));
    // The type comes from the number in the item text, not from the item's position in the list.
    const int type = PrTypeOfText(pg.typeText);
    PR_COMPOSED r;
    auto U = [](int v) { return static_cast<std::uint32_t>(v); };
    switch (type) {
    case PR_NA:
        r.pdef = 0;
        r.pdat = keptPdat;
        return r;
    case PR_SPEED:
        // With AUTO 1, ACC 2, DEC 3, DLY 4 and the other selections 0 the word is 0x00403221.
        r.pdef = U(type) | U(Chosen(pg.ins, "INS")) << 4 | U(Chosen(pg.autoOvlp, "AUTO")) << 5 |
                 U(Chosen(pg.unitRom, "UNIT")) << 6 | U(Chosen(pg.acc, "ACC")) << 8 | U(Chosen(pg.dec, "DEC")) << 12 |
                 U(Chosen(pg.dly, "DLY")) << 20;
        r.pdat = IntOrThrow(pg.data);
        return r;
    case PR_POS_STOP:
    case PR_POS_NEXT:
        r.pdef = U(type) | U(Chosen(pg.ins, "INS")) << 4 | U(Chosen(pg.autoOvlp, "OVLP")) << 5 |
                 U(Chosen(pg.incCap, "INC_CAP") & 3) << 6 | U(Chosen(pg.acc, "ACC")) << 8 |
                 U(Chosen(pg.dec, "DEC")) << 12 | U(Chosen(pg.spd, "SPD")) << 16 | U(Chosen(pg.dly, "DLY")) << 20;
        // On older firmware the option is dropped without an error and bit 24 stays 0.
        if (pg.x01 && set.Device.firmware >= kPrX01Firmware) r.pdef |= 1u << 24;
        r.pdat = IntOrThrow(pg.data);
        return r;
    case PR_JUMP:
        r.pdef = U(type) | U(Chosen(pg.ins, "INS")) << 4 | U(Chosen(pg.dly, "DLY")) << 20;
        // The target list starts at path 0, so the item index is stored as the path number.
        r.pdat = Chosen(pg.jumpTarget, "PATH");
        return r;
    case PR_WRITE: return ComposeWrite(pg, set, dataCaption);
    case PR_INDEX:
        r.pdef = U(type) | U(Chosen(pg.ins, "INS")) << 4 | U(Chosen(pg.autoOvlp, "AUTO")) << 5 |
                 U(Chosen(pg.dir, "DIR") & 3) << 6 | U(Chosen(pg.acc, "ACC")) << 8 | U(Chosen(pg.dec, "DEC")) << 12 |
                 U(Chosen(pg.spd, "SPD")) << 16 | U(Chosen(pg.dly, "DLY")) << 20 |
                 U(Chosen(pg.slow, "SLOW") & 1) << 24 | U(Chosen(pg.auto2, "AUTO") & 1) << 26;
        r.pdat = IntOrThrow(pg.data);
        return r;
    // Reached when the text has no readable number in brackets, or one that is not a known type.
    default: throw PrInputError(GetMsg(kPrSection, 13, "Please select one PR type!"));
    }
}

// ---------------------------------------------------------------- numbers

bool PrStrToInt(const std::string& text, std::int32_t& out) {
    const std::string t = Trim(text);
    std::size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    bool hex = false;
    if (i < t.size() && t[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or a hex prefix with nothing after it is not a number, and neither is an empty text.
    if (i >= t.size()) return false;
    std::uint64_t v = 0;
    for (; i < t.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        int digit = -1;
        if (std::isdigit(c))
            digit = c - '0';
        else if (hex && std::isxdigit(c))
            digit = std::tolower(c) - 'a' + 10;
        if (digit < 0) return false;
        v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so a long text is refused before the 64-bit accumulator can
        // overflow. Leading zeros do no harm.
        if (v > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        // Hex digits are a bit pattern, not a magnitude: 0xFFFFFFFF becomes -1.
        const auto w = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        out = neg ? -w : w;
        return true;
    }
    // The sign is applied in 64 bits so that -2147483648 is accepted. 4294967295 passes the loop
    // but is refused by the range test.
    const std::int64_t s = neg ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    if (s < INT32_MIN || s > INT32_MAX) return false;
    out = static_cast<std::int32_t>(s);
    return true;
}

std::string PrNotInteger(const std::string& text) { return "'" + text + "' is not a valid integer value"; }
std::string PrNotFloat(const std::string& text) { return "'" + text + "' is not a valid floating point value"; }

bool PrScaleText(const std::string& text, int d, std::int64_t& out, std::int64_t lo, std::int64_t hi) {
    const std::string t = Trim(text);
    // Digits are gathered in an integer instead of a double, which would turn values such as 0.29
    // into slightly smaller ones and lose a unit when truncated.
    std::size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    std::int64_t v = 0;
    int digits = 0, fraction = -1;  // digits after the separator, -1 before it
    bool plain = true;
    for (; i < t.size() && plain; ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            // Counted before the cut, so a digit that is dropped still makes the text a number:
            // ".5" at zero places is 0.
            ++digits;
            if (fraction >= 0 && fraction >= d) continue;  // beyond d: cut off
            if (fraction >= 0) ++fraction;
            v = v * 10 + (c - '0');
            if (v > 1'000'000'000'000'000LL) return false;
        } else if ((c == '.' || c == ',') && fraction < 0) {
            fraction = 0;
        } else {
            plain = false;
        }
    }
    if (plain) {
        // Refuses an empty text, a lone sign and a lone separator.
        if (digits == 0) return false;
        // Fills up the places the text did not give: "7.5" at three places has 75 after the loop,
        // and two more factors of ten make 7500.
        for (int k = fraction < 0 ? 0 : fraction; k < d; ++k) v *= 10;
        if (neg) v = -v;
    } else {
        // Not a plain decimal: a floating-point text such as 1.5e3.
        char* end = nullptr;
        // strtod() sets errno on a range error but does not reset it, so an earlier value would be
        // taken for a failure.
        errno = 0;
        const double x = std::strtod(t.c_str(), &end);
        if (end == t.c_str() || *end != '\0' || errno != 0 || !std::isfinite(x)) return false;
        const double scaled = std::trunc(x * std::pow(10.0, d));
        // Tested before the cast, because converting a double that int64_t cannot hold is
        // undefined.
        if (scaled < -9e18 || scaled > 9e18) return false;
        v = static_cast<std::int64_t>(scaled);
    }
    // Applies to both ways of reading; out is written only when the value is accepted.
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

std::int32_t PrWriteValue(const std::string& text, int d, bool sixDecimals, const std::string& inputError) {
    const std::string t = Trim(text);
    std::int64_t v = 0;
    if (sixDecimals || d > 0) {
        if (!PrScaleText(t, sixDecimals ? 6 : d, v, INT32_MIN, INT32_MAX)) throw PrInputError(PrNotFloat(t));
        return static_cast<std::int32_t>(v);
    }
    // Only a point leads to truncation. "12,5" for a parameter without places goes on to the
    // integer reading and ends in inputError.
    if (t.find('.') != std::string::npos) {
        if (!PrScaleText(t, 0, v, INT32_MIN, INT32_MAX)) throw PrInputError(PrNotFloat(t));
        return static_cast<std::int32_t>(v);
    }
    std::int32_t n = 0;
    // Letters a to f count as hex digits here, so "1e3" is 0x1E3 = 483 and not 1000.
    if (PrStrToInt(t, n) || PrStrToInt("0x" + t, n)) return n;
    throw PrInputError(inputError);
}

int PrValueDecimals(const CPara_Info& dest, int group, int index, bool* sixDecimals) {
    const bool six = group == 5 && index == 19 && dest.bNewLayout && dest.Is32Bit();
    // The pointer may be null when the caller needs only the number of places.
    if (sixDecimals) *sixDecimals = six;
    return six ? 6 : dest.GetDecimals();
}

// ---------------------------------------------------------------- texts

std::string PrStatusText(int n, std::uint32_t pdef, std::int32_t pdat) {
    const PR_PARAM p = PrPathParam(n);
    char buf[160];
    // Each word is printed twice, as a signed decimal and as its hex bit pattern.
    std::snprintf(buf, sizeof buf, "Setting PR Now Path #%d\nP%d-%d:%d[0x%08X]\nP%d-%d:%d[0x%08X]", n, p.group, p.index,
                  static_cast<std::int32_t>(pdef), pdef, p.group, p.index + 1, pdat, static_cast<std::uint32_t>(pdat));
    return buf;
}

int PrTableIndex(PrTable t, int i) {
    switch (t) {
    case PrTable::Acc: return 20 + i;
    case PrTable::Delay: return 40 + i;
    case PrTable::Speed: return 60 + i;
    }
    // Only a value outside the enumeration gets here; it is numbered like the Acc table.
    return 20 + i;
}

std::string PrTableItem(PrTable t, int i, const std::string& valueText) {
    const char* name = t == PrTable::Acc ? "AC" : t == PrTable::Delay ? "DLY" : "POV";
    char buf[16];
    // Entry 3 of the delay table gives "DLY03" and, with its value text, ends in "(P5-43)".
    std::snprintf(buf, sizeof buf, "%s%02d", name, i);
    return std::string(buf) + " : " + valueText + " (P5-" + std::to_string(PrTableIndex(t, i)) + ")";
}

std::string PrTreeCaption(int n, int type, bool mark) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "[PR#%02d]    T:%d  ", n, type);
    return std::string(buf) + (mark ? "  *" : "");
}

// ---------------------------------------------------------------- settings words

std::uint32_t ComposeP5_03(const std::array<int, 6>& f) {
    auto U = [](int v) { return static_cast<std::uint32_t>(v & 0xF); };
    // The last field sits at bit 28, not right after the fifth. Bits 20-27 are always 0, so a word
    // that had them set does not survive a decode and compose.
    return U(f[0]) | U(f[1]) << 4 | U(f[2]) << 8 | U(f[3]) << 12 | U(f[4]) << 16 | U(f[5]) << 28;
}

std::array<int, 6> DecodeP5_03(std::uint32_t v) {
    return {Bits(v, 0, 0xF), Bits(v, 4, 0xF), Bits(v, 8, 0xF), Bits(v, 12, 0xF), Bits(v, 16, 0xF), Bits(v, 28, 0xF)};
}

std::uint32_t ComposeEvents(const std::array<int, 4>& f) {
    std::uint32_t v = 0;
    // Entry k goes to bit 4 * k: {1, 2, 3, 4} gives 0x4321.
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(f[static_cast<std::size_t>(k)] & 0xF) << (4 * k);
    return v;
}

std::array<int, 4> DecodeEvents(std::uint32_t v) {
    return {Bits(v, 0, 0xF), Bits(v, 4, 0xF), Bits(v, 8, 0xF), Bits(v, 12, 0xF)};
}

std::uint32_t ComposeP5_04(int x, int y, int z) {
    // The sign is tested before masking, because -1 & 0xF would be 15.
    auto U = [](int v) { return v < 0 ? 0u : static_cast<std::uint32_t>(v & 0xF); };
    return U(x) | U(y) << 4 | U(z) << 8;
}

std::array<int, 3> DecodeP5_04(std::uint32_t v) { return {Bits(v, 0, 0xF), Bits(v, 4, 0xF), Bits(v, 8, 0xF)}; }

std::uint32_t ComposeP6_00(const HOME_DEF& h) {
    auto U = [](int v, std::uint32_t mask) { return static_cast<std::uint32_t>(v) & mask; };
    // Bits 24-27 stay 0. Path 5, acc 1, dec1 2, dec2 3, dly 4 and boot 1 give 0x10432105.
    return U(h.path, 0xFF) | U(h.acc, 0xF) << 8 | U(h.dec1, 0xF) << 12 | U(h.dec2, 0xF) << 16 | U(h.dly, 0xF) << 20 |
           U(h.boot, 0xF) << 28;
}

HOME_DEF DecodeP6_00(std::uint32_t v) {
    // The values fill HOME_DEF by position, so their order must follow its member order.
    return {Bits(v, 0, 0xFF), Bits(v, 8, 0xF), Bits(v, 12, 0xF), Bits(v, 16, 0xF), Bits(v, 20, 0xF), Bits(v, 28, 0xF)};
}

}  // namespace kivo
