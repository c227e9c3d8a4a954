#include "params_ui/ParaWizardRules.h"

#include <cmath>
#include <cstdio>

#include "link/DeviceID.h"

namespace kivo {

WzModel WzModelOf(std::int32_t code) {
    switch (code) {
    case DEV_R: return WzModel::R;
    case DEV_T: return WzModel::T;
    case DEV_R7: return WzModel::R7;
    case DEV_T7: return WzModel::T7;
    default: break;
    }
    const int series = code & 0xFFFF;
    return series == 6 || series == 8 ? WzModel::Other32 : WzModel::Other;
}

bool WzWide(WzModel m) { return m == WzModel::R7 || m == WzModel::T7 || m == WzModel::Other32; }

WZ_MODES WzModes(WzModel m) {
    switch (m) {
    case WzModel::T7: return {"T7_P101_Control_Mode", 11, 256, true};
    case WzModel::R: return {"R_P101_Control_Mode", 11, 100, false};
    case WzModel::T: return {"T_P101_Control_Mode", 11, 100, true};
    default: return {"R7_P101_Control_Mode", 16, 256, false};
    }
}

std::optional<WZ_DIO> WzDio(WzModel m, int subtype) {
    switch (m) {
    case WzModel::R:
        if (subtype == 2) return WZ_DIO{8, 5, "R_DI_Function_Widing", 46, "R_DO_Function_Widing", 13};
        return WZ_DIO{8, 5, "R_DI_Function", 48, "R_DO_Function", 13};
    case WzModel::T: return WZ_DIO{6, 3, "T_DI_Function", 27, "T_DO_Function", 11};
    case WzModel::R7: return WZ_DIO{14, 5, "R7_DI_Function", 70, "R7_DO_Function", 64};
    case WzModel::T7: return WZ_DIO{9, 6, "R7_DI_Function", 70, "R7_DO_Function", 64};
    default: return std::nullopt;
    }
}

int WzDiParam(int row) { return row < 8 ? 10 + row : 28 + row; }
int WzDoParam(WzModel m, int row) { return m == WzModel::T7 && row == 5 ? 37 : 18 + row; }

WZ_FUNC WzDecodeFunc(bool wide, std::int64_t v) {
    if (wide) return {static_cast<int>(v & 0xFF), ((v >> 8) & 0xF) == 1};
    return {static_cast<int>(v % 100), v / 100 == 1};
}

std::int64_t WzComposeFunc(bool wide, int code, bool a) { return code + (a ? (wide ? 256 : 100) : 0); }

WZ_P100 WzDecodeP100(WzModel m, std::int64_t v) {
    WZ_P100 p;
    if (WzWide(m)) {
        p.x = static_cast<int>(v & 0xF);
        p.y = static_cast<int>((v >> 4) & 0xF);
        p.z = static_cast<int>((v >> 8) & 0xF);
        p.u = static_cast<int>((v >> 12) & 0xF);
    } else {
        p.x = static_cast<int>(v % 10);
        p.y = m == WzModel::R ? static_cast<int>((v / 10) % 10) : 0;
        p.z = static_cast<int>((v / 100) % 10);
    }
    return p;
}

std::optional<std::int64_t> WzComposeP100(WzModel m, int t, int y, int u) {
    if (WzWide(m)) return (t % 10) + 16 * y + 256 * (t / 100) + 4096 * u;
    if (m == WzModel::R) return t + 10 * y;
    if (m == WzModel::T) return t;
    return std::nullopt;
}

int WzModePart(WzModel m, std::int64_t v) { return static_cast<int>(v % WzModes(m).divisor); }

namespace {
// P1-01's direction digit: the third hexadecimal digit on the 32-bit
// series, the hundreds elsewhere.
int P101Direction(WzModel m, std::int64_t v) {
    return static_cast<int>(WzWide(m) ? (v >> 8) & 0xF : (v / 100) % 10);
}
}  // namespace

bool WzDirectionCw(WzModel m, std::int64_t v) { return P101Direction(m, v) != 0; }

std::int64_t WzComposeP101(WzModel m, std::int64_t previous, int mode, bool cw) {
    // The direction digit keeps its value while the choice it shows stands.
    const int was = P101Direction(m, previous);
    const int digit = (was != 0) == cw ? was : cw ? 1 : 0;
    if (WzWide(m)) return (previous & ~std::int64_t{0xFFF}) + (std::int64_t{digit} << 8) + (mode & 0xFF);
    return previous / 1000 * 1000 + digit * 100 + mode % 100;
}

void WzDecodeP102(WzModel m, std::int64_t v, int& x, int& y) {
    if (WzWide(m)) {
        x = static_cast<int>(v & 0xF);
        y = static_cast<int>((v >> 4) & 0xF);
    } else {
        x = static_cast<int>(v % 10);
        y = static_cast<int>((v / 10) % 10);
    }
}

std::int64_t WzComposeP102(WzModel m, int x, int y) { return x + y * (WzWide(m) ? 16 : 10); }

void WzDecodeP103(WzModel m, std::int64_t v, int& x, bool& negative) {
    if (WzWide(m)) {
        x = static_cast<int>(v & 0xF);
        negative = ((v >> 4) & 0xF) != 0;
    } else if (m == WzModel::R) {
        x = static_cast<int>(v % 10);
        negative = v / 10 != 0;
    } else {
        x = 0;
        negative = v != 0;
    }
}

std::int64_t WzComposeP103(WzModel m, int x, bool negative) {
    if (WzWide(m)) return x + (negative ? 16 : 0);
    if (m == WzModel::R) return x + (negative ? 10 : 0);
    return negative ? 1 : 0;
}

std::string WzFieldText(const CPara_Info& p, char decimalSep) {
    return p.GetDecimals() > 0 ? FormatScaled(p.GetValue(), p.GetDecimals(), decimalSep) : std::to_string(p.GetValue());
}

WZ_CHECK WzCheckText(const CPara_Info& p, const std::string& text, char sep) {
    WZ_CHECK r;
    const std::size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return r.result = 1, r;
    const std::size_t b = text.find_last_not_of(" \t");
    std::string t = text.substr(a, b - a + 1);
    const int d = p.GetDecimals();
    // Places beyond the parameter's are cut off (truncation toward zero);
    // only digits are places: "1.5x" stays whole and is no number.
    if (const std::size_t dot = t.find(sep);
        dot != std::string::npos && t.size() - dot - 1 > static_cast<std::size_t>(d)) {
        const std::size_t keep = dot + 1 + static_cast<std::size_t>(d);
        if (t.find_first_not_of("0123456789", keep) == std::string::npos) t.erase(keep);
    }
    if (!t.empty() && t.back() == sep) t.pop_back();
    const char other = sep == '.' ? ',' : '.';
    bool hex = false;
    std::int64_t v = 0;
    if (t.find(other) != std::string::npos) return r.result = 2, r;
    const ParaEntryResult e = ParseScaledText(t, d, sep, v, &hex);
    if (e == ParaEntryResult::NotNumber || e == ParaEntryResult::TooManyDecimals || hex) return r.result = 2, r;
    // Beyond 32 bits, or beyond the limits: out of range (never wrapped).
    if (e != ParaEntryResult::Ok || v < INT32_MIN || v > UINT32_MAX || v > p.GetMax() || v < p.GetMin())
        return r.result = 3, r;
    r.result = 0;
    r.raw = v;
    return r;
}

std::string WzGearText(const std::string& n, const std::string& m, const std::string& outOfRange) {
    const std::string bad = outOfRange + "(0.02< N/M <200)";
    char* end = nullptr;
    const double nv = std::strtod(n.c_str(), &end);
    if (end == n.c_str()) return bad;
    const double mv = std::strtod(m.c_str(), &end);
    if (end == m.c_str() || mv == 0) return bad;
    const float ratio = static_cast<float>(nv / mv);
    if (!(ratio > 0.02f && ratio < 200.0f)) return bad;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0.2f", static_cast<double>(ratio));
    return buf;
}

bool WzAckEvent(int event) {
    return event == 2 || event == 3 || event == 4 || event == 18 || event == 22 || event == 10 || event == 11 ||
           event == 12 || event == 13 || event == 14 || event == 17 || event == 25 || event == 26;
}

const char* WzPulsePicture(int code) {
    switch (code) {
    case 0: return "Positive-AB.jpg";
    case 1: return "Positive-PoNaRotaion.JPG";
    case 2: return "Positive-Pulse+Sym.JPG";
    case 100: return "Nagative-AB.JPG";
    case 101: return "Nagative-PoNaRotaion.JPG";
    case 102: return "Nagative-Pulse+Sym.JPG";
    default: return nullptr;
    }
}

}  // namespace kivo
