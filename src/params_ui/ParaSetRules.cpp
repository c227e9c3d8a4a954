#include "params_ui/ParaSetRules.h"

#include <charconv>
#include <cstdio>

#include "link/DeviceID.h"
#include "params/Para_ds.h"
#include "params_ui/ParaWizardRules.h"

namespace kivo {

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::optional<int> Digit(const std::string& text) {
    const auto v = SheetInt(text);
    if (!v || *v < 0 || *v > 15) return std::nullopt;
    return static_cast<int>(*v);
}

}  // namespace

PsModel PsModelOf(std::int32_t code) {
    switch (code) {
    case DEV_T7: return PsModel::T7;
    case DEV_R: return PsModel::R;
    case DEV_T: return PsModel::T;
    default: return PsModel::R7;
    }
}

std::optional<int> BracketCode(const std::string& item) {
    const auto a = item.find('[');
    if (a == std::string::npos) return std::nullopt;
    const auto b = item.find(']', a);
    if (b == std::string::npos) return std::nullopt;
    const auto v = SheetInt(item.substr(a + 1, b - a - 1));
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<std::int64_t> SheetInt(const std::string& text) {
    std::int64_t v = 0;
    const std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    if (ParseScaledText(t, 0, '.', v) != ParaEntryResult::Ok) return std::nullopt;
    return v;
}

std::optional<std::int64_t> ParseSetValueText(const std::string& text, int decimals) {
    const std::string t = Trim(text);
    const bool comma = t.find(',') != std::string::npos, point = t.find('.') != std::string::npos;
    if (t.empty() || (comma && point)) return std::nullopt;
    const char sep = comma ? ',' : '.';
    std::string cut = t;
    if (const auto p = t.find(sep); p != std::string::npos && decimals >= 0) {
        // Places beyond the parameter's are cut off (toward zero).
        const std::size_t keep = p + 1 + static_cast<std::size_t>(decimals);
        if (cut.size() > keep) {
            for (std::size_t k = keep; k < cut.size(); ++k)
                if (cut[k] < '0' || cut[k] > '9') return std::nullopt;
            cut.resize(keep);
        }
    }
    std::int64_t v = 0;
    bool hex = false;
    if (ParseScaledText(cut, decimals, sep, v, &hex) != ParaEntryResult::Ok) return std::nullopt;
    return v;
}

int ThreeItemIndex(int digit) { return digit <= 0 ? 0 : digit == 1 ? 1 : 2; }
int ThreeItemDigit(int index) { return index <= 0 ? 0 : index == 1 ? 1 : 3; }

std::string ComposeP003Text(int x, int y) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%04X", static_cast<unsigned>(x + y * 16));
    return b;
}

std::optional<std::uint32_t> ComposeMappingValue(const std::string& highText, const std::string& lowText) {
    const auto h = SheetInt(highText), l = SheetInt(lowText);
    if (!h || !l || *h < 0 || *h > 0xFFFF || *l < 0 || *l > 0xFFFF) return std::nullopt;
    return static_cast<std::uint32_t>(*h << 16 | *l);
}

std::optional<std::uint32_t> ComposeMappingWord(const std::string& hiGroup, const std::string& hiIndex,
                                                const std::string& loGroup, const std::string& loIndex) {
    std::uint32_t w = 0;
    const std::string* parts[4] = {&hiGroup, &hiIndex, &loGroup, &loIndex};
    for (const std::string* s : parts) {
        const auto v = SheetInt(*s);
        if (!v || *v < 0 || *v > 255) return std::nullopt;
        w = w << 8 | static_cast<std::uint32_t>(*v);
    }
    return w;
}

std::string Hex8(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

int P100Button(std::int64_t value) {
    switch (value & 0xF0F) {
    case 0x000: return 1;
    case 0x001: return 2;
    case 0x002: return 3;
    case 0x100: return 4;
    case 0x101: return 5;
    case 0x102: return 6;
    default: return 0;
    }
}

std::int64_t ComposeP100(int button, int y, int u, std::int64_t previous) {
    static constexpr int kX[7] = {-1, 0x000, 0x001, 0x002, 0x100, 0x101, 0x102};
    const std::int64_t x = button >= 1 && button <= 6 ? kX[button] : (previous & 0xF0F);
    return x + y * 16 + u * 4096;
}

P101Parts PrepareP101(PsModel m, std::int64_t v) {
    P101Parts p;
    if (m == PsModel::R || m == PsModel::T) {
        p.code = static_cast<int>(v % 100);
        p.z = (v % 1000) / 100 != 0;
        p.uShown = m == PsModel::R;
        if (p.uShown) p.u = static_cast<int>(v / 1000);
    } else {
        p.code = static_cast<int>(v & 0xFF);
        p.z = Nib(v, 2) != 0;
        p.uShown = m != PsModel::T7;
        if (p.uShown) p.u = Nib(v, 3);
    }
    return p;
}

std::int64_t ComposeP101(PsModel m, int code, bool z, int u) {
    switch (m) {
    case PsModel::T7: return (z ? 256 : 0) + code;
    case PsModel::R: return (z ? 100 : 0) + code + u * 1000;
    case PsModel::T: return (z ? 100 : 0) + code;
    default: return (z ? 256 : 0) + code + u * 4096;
    }
}

const char* P101Section(PsModel m) {
    switch (m) {
    case PsModel::T7: return "T7_P101_Control_Mode";
    case PsModel::R: return "R_P101_Control_Mode";
    case PsModel::T: return "T_P101_Control_Mode";
    default: return "R7_P101_Control_Mode";
    }
}

int P101ItemCount(PsModel m) { return m == PsModel::R7 ? 16 : 11; }

DioParts PrepareDio(std::int64_t v) { return {static_cast<int>(v & 0xFF), Nib(v, 2)}; }
std::int64_t ComposeDio(int code, int contact) { return code + contact * 256; }

std::string DioSection(PsModel m, int g, int i) {
    const char* model = m == PsModel::T7 ? "T7" : m == PsModel::R ? "R" : m == PsModel::T ? "T" : "R7";
    if (g != 2) return {};
    if (i >= 10 && i <= 17) return std::string(model) + "_DI_Function";
    if (i >= 18 && i <= 22) return std::string(model) + "_DO_Function";
    if (i >= 36 && i <= 41) {
        if (m == PsModel::R7) return "R7_DI_Function";
        if (m == PsModel::T7 && i == 36) return "T7_DI_Function";
        if (m == PsModel::T7 && i == 37) return "T7_DO_Function";
    }
    return {};
}

int DioEntryCount(PsModel m, bool output) {
    const WzModel w = m == PsModel::T7 ? WzModel::T7 : m == PsModel::R ? WzModel::R : m == PsModel::T ? WzModel::T
                                                                                                       : WzModel::R7;
    const WZ_DIO d = *WzDio(w, 0);
    return output ? d.doFuncs : d.diFuncs;
}

std::vector<std::string> FunctionListTexts(const std::function<std::string(int)>& text, int keys, int entries) {
    std::vector<std::string> items;
    for (int k = 0; k < keys; ++k)
        if (std::string t = text(k); t.find_first_not_of(" \t") != std::string::npos) items.push_back(std::move(t));
    if (items.empty())
        for (int k = 0; k < entries; ++k) items.push_back("[" + std::to_string(k) + "]");
    return items;
}

std::optional<GearRatio> GearRatioOf(std::int64_t m, std::int64_t n) {
    if (n < 1) return std::nullopt;
    GearRatio r;
    r.ratio = static_cast<double>(m) / static_cast<double>(n);
    r.outside = r.ratio < 0.02 || r.ratio > 25600;
    return r;
}

std::optional<std::int64_t> GearProduct(std::int64_t a, std::int64_t b) {
    if (a == 0 || b == 0) return std::nullopt;
    std::int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}

std::int64_t ComposeP301(PsModel m, int x, int y, int z) {
    if (m == PsModel::R7) return x + z * 256;
    if (m == PsModel::T7) return x + y * 16;
    return x;
}

std::optional<std::int64_t> ComposeP309(const std::array<std::string, 4>& t) {
    std::int64_t v = 0;
    for (int k = 0; k < 4; ++k) {
        const auto d = Digit(t[k]);
        if (!d) return std::nullopt;
        v += static_cast<std::int64_t>(*d) << (4 * k);
    }
    return v;
}

BitGrid P406Grid(int index, std::int64_t value) {
    BitGrid g;
    int cols = 5;
    if (index == 7) {
        cols = 14;
        g.left = 70;
        for (int k = 14; k >= 1; --k) g.header.push_back((k > 8 ? "EDI" : "DI") + std::to_string(k));
    } else if (index == 8) {
        g.left = 210;
        g.header = {"Set", "Shift", "Down", "Up", "Mode"};
    } else {
        g.left = 210;
        for (int k = 5; k >= 1; --k) g.header.push_back("DO" + std::to_string(k));
    }
    for (int c = 0; c < cols; ++c) g.cells.push_back((value >> (cols - 1 - c)) & 1 ? "1" : "0");
    return g;
}

std::optional<std::uint16_t> P410ServoStateRegister(std::int32_t deviceTypeCode) {
    switch (deviceTypeCode) {
    case DEV_R7:
    case DEV_T7:
    case DEV_R7S: return 0x005C;  // P0-46
    case DEV_T: return 0x0009;
    default: return std::nullopt;  // R: read only behind its unlock sequence; K: none known
    }
}

int P405Item(std::int64_t v) { return v == 0 ? 0 : v == 4998 ? 2 : v == 4999 ? 3 : 1; }

std::int64_t ComposeP504(P504Parts& p, std::int64_t previous) {
    p.yEnabled = !(p.x == 4 || p.x == 5 || p.x == 8);
    p.zEnabled = !(p.x == 0 || p.x == 1 || p.x == 8);
    if (p.yEnabled && p.y < 0) p.y = Nib(previous, 1);
    if (p.zEnabled && p.z < 0) p.z = Nib(previous, 2);
    if (!p.yEnabled) p.y = -1;
    if (!p.zEnabled) p.z = -1;
    return p.x + (p.yEnabled ? p.y * 16 : 0) + (p.zEnabled ? p.z * 256 : 0);
}

std::optional<std::int64_t> ComposeP539(bool x1, bool x2, bool x3, int y, int z, const std::string& uText) {
    const auto u = Digit(uText);
    if (!u) return std::nullopt;
    return (x1 ? 2 : 0) + (x2 ? 4 : 0) + (x3 ? 8 : 0) + y * 16 + z * 256 + static_cast<std::int64_t>(*u) * 4096;
}

int P559Cba(std::int64_t v) { return static_cast<int>((v >> 16) & 0xFFF); }

std::optional<std::int64_t> ComposeP559(bool x1, bool x2, int y, int z, const std::string& cbaText) {
    const auto c = SheetInt(cbaText);
    if (!c || *c < 1 || *c > 4095) return std::nullopt;
    return (x1 ? 2 : 0) + (x2 ? 4 : 0) + y * 16 + z * 256 + *c * 0x10000;
}

P588Parts PrepareP588(std::int64_t v) {
    P588Parts p;
    p.y = Nib(v, 1);
    p.z = Nib(v, 2);
    p.ba = static_cast<int>((v >> 16) & 0xFF);
    const int u = Nib(v, 3);
    p.u0 = u == 0;
    if (!p.u0) {
        p.u1 = u & 1;
        p.u8 = u & 8;
        const int k = (u >> 1) & 3;
        p.u2 = k != 0;
        p.u2Item = k ? k - 1 : 0;
    }
    return p;
}

std::int64_t ComposeP588(const P588Parts& p) {
    std::int64_t u = 0;
    if (!p.u0) u = (p.u1 ? 0x1000 : 0) + (p.u8 ? 0x8000 : 0) + (p.u2 ? (p.u2Item + 1) * 2 * 0x1000 : 0);
    return u + static_cast<std::int64_t>(p.ba) * 0x10000 + p.y * 16 + p.z * 256;
}

P600Parts PrepareP600(std::int64_t v) {
    return {static_cast<int>(v & 0xFF), Nib(v, 2), Nib(v, 3), Nib(v, 4), Nib(v, 5), Nib(v, 7)};
}

std::int64_t ComposeP600(const P600Parts& p) {
    return p.path + p.acc * 0x100 + p.dec1 * 0x1000 + p.dec2 * 0x10000 + p.dly * 0x100000 +
           static_cast<std::int64_t>(p.boot) * 0x10000000;
}

std::array<int, 7> PrepareP503(std::int64_t v) {
    return {Nib(v, 0), Nib(v, 1), Nib(v, 2), Nib(v, 3), Nib(v, 4), Nib(v, 5), Nib(v, 7)};
}

std::int64_t ComposeP503(const std::array<int, 7>& d) {
    std::int64_t v = 0;
    for (int k = 0; k < 6; ++k) v += static_cast<std::int64_t>(d[k]) << (4 * k);
    return v + (static_cast<std::int64_t>(d[6]) << 28);
}

std::vector<SET_ITEM> AlarmItems(const std::vector<std::string>& sections,
                                 const std::function<std::string(const std::string&, const std::string&)>& read,
                                 int language, std::string* skipped) {
    std::vector<SET_ITEM> out;
    for (const std::string& sec : sections) {
        if (sec.find("R7") == std::string::npos) continue;
        const auto ale = sec.find("ALE");
        std::optional<std::int64_t> num = ale == std::string::npos ? std::nullopt : SheetInt(sec.substr(ale + 3));
        const std::string hex = Trim(read(sec, "HEX"));
        int code = -1;
        if (hex.size() > 2 && (hex.compare(0, 2, "AL") == 0)) {
            const std::string d = hex.substr(2);
            int v = 0;
            const auto [p, ec] = std::from_chars(d.data(), d.data() + d.size(), v, 16);
            if (ec == std::errc() && p == d.data() + d.size()) code = v;
        }
        if (!num || code < 0) {
            if (skipped) *skipped += "AlarmInf.ini [" + sec + "] has no alarm number or code\n";
            continue;
        }
        out.push_back({static_cast<int>(*num), code, "[" + hex + "]" + read(sec, "Name" + std::to_string(language))});
    }
    return out;
}

std::vector<SET_ITEM> MonitorItems(const std::vector<std::string>& keyNames, int limit,
                                   const std::function<std::string(int)>& caption, std::string* skipped) {
    std::vector<SET_ITEM> out;
    for (std::size_t k = 0; k < keyNames.size(); k += 3) {
        const std::string t = Trim(keyNames[k].substr(0, keyNames[k].find('.')));
        if (t.empty()) continue;
        const auto n = SheetInt(t);
        if (!n) {
            if (skipped) *skipped += "R7_Mon_Item key " + keyNames[k] + " has no item number\n";
            continue;
        }
        if (*n > limit || *n < 0) continue;
        const int v = static_cast<int>(*n);
        out.push_back({v, v, "[" + std::to_string(v) + "]" + caption(v)});
    }
    return out;
}

std::optional<GearPair> IndexGearRatio(std::int64_t p, std::int64_t a, std::int64_t b) {
    std::int64_t n = 0, m = 0;
    if (__builtin_mul_overflow(b, std::int64_t{1280000}, &n) || __builtin_mul_overflow(p, a, &m)) return std::nullopt;
    std::int64_t x = n, y = m;
    while (y != 0) {
        const std::int64_t r = x % y;
        x = y;
        y = r;
    }
    if (x == 0) return std::nullopt;
    return GearPair{n / x, m / x};
}

}  // namespace kivo
