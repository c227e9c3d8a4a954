/*
 * Answers questions about single parameters from their attribute bits, limits and group and index
 * numbers. The functions keep no state between calls, so their results depend on the records and
 * sets passed in. The longest path is the typed-value conversion, which cuts surplus digits,
 * parses the text, checks limits and record width, and returns either a raw value or a message.
 */
#include "params_ui/ParaListRules.h"

#include <cstdio>
#include <limits>

#include "shell/Texts.h"

namespace kivo {

namespace {

constexpr const char* kSection = "ParaList_F";

bool Bit(std::uint16_t w, int n) { return (w >> n & 1) != 0; }

std::string InputError(const std::string& text) { return "Input error! : " + text; }

// Cuts digits beyond `decimals` after the separator (truncation toward zero
// of the exact value); texts that are no plain decimal stay as they are.
std::string CutDecimals(const std::string& text, int decimals, char sep) {
    // With two decimals "1.159" has its separator at 1, so four characters are kept and "1.15"
    // results. Only the characters cut off are checked for digits; the kept part is left for
    // ParseScaledText to judge.
    const std::size_t p = text.find(sep);
    if (p == std::string::npos) return text;
    std::size_t e = text.size();
    while (e > p + 1 && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    const std::size_t keep = p + 1 + static_cast<std::size_t>(decimals < 0 ? 0 : decimals);
    if (e <= keep) return text;
    for (std::size_t k = keep; k < e; ++k)
        if (text[k] < '0' || text[k] > '9') return text;
    return text.substr(0, keep);
}

}  // namespace

unsigned ParaIconFlags(const CPara_Info& p) {
    const std::uint16_t a = p.GetAttr708();
    unsigned f = 0;
    if (p.bNewLayout) {
        if (Bit(a, 10)) f |= PICON_READONLY;
        if (Bit(a, 8)) f |= PICON_NOFLY;
        if (Bit(a, 9)) f |= PICON_REBOOT;
        if (Bit(a, 11) || Bit(a, 5)) f |= PICON_RAM;
        return f;
    }
    // In the old layout bit 12 suppresses all icons and bit 5 leaves read-only alone. Bits 2 and 3
    // cancel each other: 0x18 gives only the restart icon, 0x1C gives none.
    if (Bit(a, 12)) return 0;
    if (Bit(a, 5)) return PICON_READONLY;
    if (!Bit(a, 4)) f |= PICON_NOFLY;
    if (Bit(a, 3) && !Bit(a, 2)) f |= PICON_REBOOT;
    if (Bit(a, 2) && !Bit(a, 3)) f |= PICON_RAM;
    return f;
}

unsigned ParaIconOfColumn(int column) {
    switch (column) {
    case 1: return PICON_READONLY;
    case 2: return PICON_NOFLY;
    case 3: return PICON_REBOOT;
    case 4: return PICON_RAM;
    default: return 0;
    }
}

bool ParaReadOnly(const CPara_Info& p) { return p.IsReadOnly(); }

bool ParaNeedsRestart(const CPara_Info& p) {
    const std::uint16_t a = p.GetAttr708();
    if (p.bNewLayout) return Bit(a, 9);
    return Bit(a, 3) && !Bit(a, 2) && !Bit(a, 5);
}

bool ParaHexEntry(const CPara_Info& p) { return p.IsHex(); }

bool ParaMapped(const CPara_Info& p) { return p.IsMapped(); }

std::string ParaShownValue(const CPara_Info& p, int slot) {
    return p.IsUnread(slot) ? std::string() : p.GetValueTextAt(slot);
}

bool ParaOutOfWriteAll(const CPara_Info& p) { return p.IsOutOfWriteAll(); }

PARA_TYPED ParaTextToValue(const PARA_CLASS& set, const CPara_Info& rec, const std::string& text) {
    PARA_TYPED r;
    std::int64_t v = 0;
    bool hex = false;
    // On a 32-bit set, group 5 index 19 is typed as a decimal even when its record is a hex one,
    // and bit 13 of the new layout gives it six decimals.
    const bool p519 = set.Is32BitSet() && rec.nGroup == 5 && rec.nIndex == 19;
    const bool hexEntry = !p519 && ParaHexEntry(rec);
    const int d = p519 ? (rec.bNewLayout && Bit(rec.GetAttr708(), 13) ? 6 : rec.GetDecimals()) : rec.GetDecimals();
    if (hexEntry || d == 0) {
        // The range spans both signed and unsigned 32-bit numbers, so a hex entry of -1 passes and
        // becomes 4294967295 below.
        if (ParseScaledText(text, 0, '.', v, &hex) != ParaEntryResult::Ok ||
            v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::uint32_t>::max()) {
            r.message = InputError(text);
            return r;
        }
        if (hexEntry) v = static_cast<std::uint32_t>(v);
    } else {
        // Either separator: the one the text holds ("." when it holds none).
        const char sep = text.find(',') != std::string::npos && text.find('.') == std::string::npos ? ',' : '.';
        if (ParseScaledText(CutDecimals(text, d, sep), d, sep, v, &hex) != ParaEntryResult::Ok || hex) {
            r.message = InputError(text);
            return r;
        }
    }
    // A negative value too wide for the record counts as below the minimum, a positive one as
    // above the maximum, so the message names the side that was exceeded.
    if (v < rec.GetMin() || (v < 0 && !rec.FitsWidth(v))) {
        r.message = GetMsg(kSection, 100, "Value Exceeds Min or Max Limit !") + "\n\n" +
                    GetMsg(kSection, 16, "Min Value is ") + ": " + rec.GetMinText();
        return r;
    }
    // Beyond the limits, or (for limits wider than the record) beyond what it holds.
    if (v > rec.GetMax() || (v >= 0 && !rec.FitsWidth(v))) {
        r.message = GetMsg(kSection, 100, "Value Exceeds Min or Max Limit !") + "\n\n" +
                    GetMsg(kSection, 17, "Max Value is ") + ": " + rec.GetMaxText();
        return r;
    }
    r.ok = true;
    r.value = v;
    return r;
}

std::uint16_t ParaWriteAddress(const PARA_CLASS& set, const CPara_Info& rec) {
    return set.GetParaAddress(rec.nGroup, rec.nIndex);
}

std::string ParaHelpTopic(const PARA_CLASS& set, const CPara_Info& rec) {
    char buf[32];
    const int g = rec.nGroup, i = rec.nIndex;
    // Even indices share page 2 and odd ones page 3: group 6 index 5 gives 2 + 1, hence
    // "P6-03.htm".
    if (set.Device.DeviceTypeCode() == DEV_R7 && ((g == 6 && i > 1) || g == 7))
        std::snprintf(buf, sizeof buf, "P6-%02d.htm", 2 + i % 2);
    else
        std::snprintf(buf, sizeof buf, "P%d-%02d.htm", g, i);
    return buf;
}

}  // namespace kivo
