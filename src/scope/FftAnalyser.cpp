/*
 * Turns two buffers of 1024 samples into spectra, shown points and the geometry of a drawing, and
 * writes the results to an ini file. ComputeFftArrays() fills the arrays, FindFftRange() finds the
 * extremes of a stretch of them, and FftSpan() turns points and extremes into a span that can be
 * drawn. The tick functions map values of such a span to pixels, and FftZoom() maps pixels back to
 * values.
 */
#include "scope/FftAnalyser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/fft/FFTReal.h"
#include "platform/ini/MemIniFile.h"
#include "shell/Common.h"

namespace kivo {

namespace {

constexpr double kSpeedScale = 0.29841577035832173;
constexpr double kCurrentScale = 0.0451068129330254;
constexpr double kRegScale = 0.078125;

std::vector<CMonItem> MakeItems() {
    struct Row {
        std::int32_t code;
        const char* name;
        double scale;
    };
    static const Row rows[] = {
        {24, "theta_mach_pulse_xn ", 1.0},
        {21, "(Pos_err+1)  (pulse)", 1.0},
        {0, "speed_d10   (rpm)", kSpeedScale},
        {7, "spd_cmd_ter_input  (rpm)", kSpeedScale},
        {1, "speed_cmd   (rpm)", kSpeedScale},
        {2, "Iqs      (0.1 x Amp)", kCurrentScale},
        {16, "iq_cmd_ter  (0.1 x Amp)", kCurrentScale},
        {3, "Iqs_cmd  (0.1 x Amp)", kCurrentScale},
        {15, "vdc_meas  (Volt)", 0.03125},
        {29, "spd_err_d10 (rpm)", kSpeedScale},
        {20, "(Pos_cmd+1)  (pulse)", 1.0},
        {6, "spd_cmd_reg   (rpm)", kSpeedScale},
        {17, "iq_cmd_reg  (0.1 x Amp)", kRegScale},
        {25, "iq_cmd_spd  (0.1 x Amp)", kRegScale},
        {18, "T2CNT   (pulse)", 1.0},
        {19, "T4CNTB  (pulse)", 1.0},
        {61, "spd_cmd_zero_offset", 1.0},
        {62, "spd_cmd_zero_offset2", 1.0},
        {63, "iq_cmd_zero_offset", 1.0},
    };
    std::vector<CMonItem> out;
    out.reserve(std::size(rows));
    for (const Row& r : rows) out.emplace_back(r.code, r.name, r.scale, "%10.0f");
    return out;
}

}  // namespace

const std::vector<CMonItem>& FftItems() {
    static const std::vector<CMonItem> items = MakeItems();
    return items;
}

void FillFftTestSignal(std::array<float, kFftLength>& a) {
    const double pi = 4.0 * std::atan(1.0);
    const double T = 0.0005328;
    for (int i = 0; i < kFftLength; ++i) {
        const double t = i * T;
        a[static_cast<std::size_t>(i)] =
            static_cast<float>(std::sin(2 * pi * 150 * t) + 3 + 2 * std::cos(2 * pi * 200 * t) -
                               3 * std::sin(2 * pi * 300 * t) + std::cos(2 * pi * 100 * t));
    }
}

void ComputeFftArrays(FFTReal& fft, FFT_ARRAYS& d, bool longRecord) {
    fft.Forward(d.specA.data(), d.capA.data());
    fft.Forward(d.specB.data(), d.capB.data());
    for (std::size_t i = 0; i < kFftShown; ++i) {
        // The spectra use all 1024 samples either way. A short record shows samples 0 to 511; in a
        // long one point 511 is the mean of samples 1022 and 1023.
        if (longRecord) {
            d.timeA[i] = (d.capA[2 * i] + d.capA[2 * i + 1]) * 0.5f;
            d.timeB[i] = (d.capB[2 * i] + d.capB[2 * i + 1]) * 0.5f;
        } else {
            d.timeA[i] = d.capA[i];
            d.timeB[i] = d.capB[i];
        }
    }
    d.magA[0] = std::fabs(d.specA[0]);
    d.magB[0] = std::fabs(d.specB[0]);
    for (std::size_t i = 1; i < kFftShown; ++i) {
        d.magA[i] = std::sqrt(d.specA[i] * d.specA[i] + d.specA[kFftShown + i] * d.specA[kFftShown + i]);
        d.magB[i] = std::sqrt(d.specB[i] * d.specB[i] + d.specB[kFftShown + i] * d.specB[kFftShown + i]);
    }
}

void FindFftRange(const float* shownA, const float* shownB, bool usedA, bool usedB, int a, int b, double& top,
                  double& bottom) {
    a = std::clamp(a, 0, kFftShown - 1);
    b = std::clamp(b, 0, kFftShown - 1);
    // With neither channel used both results are shownB[a], so that pointer must be valid even
    // then.
    top = bottom = usedA ? shownA[a] : shownB[a];
    for (int i = a; i <= b; ++i) {
        for (int k = 0; k < 2; ++k) {
            if (!(k == 0 ? usedA : usedB)) continue;
            const double v = (k == 0 ? shownA : shownB)[i];
            if (v < bottom) bottom = v;
            if (v > top) top = v;
        }
    }
}

FFT_SPAN FftSpan(int a, int b, double t, double u, int plotW, int plotH) {
    // A single point takes in its neighbours and is then cut to the ends: 0, 0 ends as 0, 1 and
    // 511, 511 as 510, 511.
    if (a == b) {
        --a;
        ++b;
    }
    a = std::max(a, 0);
    b = std::min(b, kFftShown - 1);
    // A span outside the points (a zoom beyond either end) keeps two of them.
    a = std::min(a, kFftShown - 2);
    if (b <= a) b = a + 1;
    if (u > t) u = t;
    // A flat signal gets some height for the division below: 5 and 5 become 8 and 2.
    if (t == u) {
        t += 3;
        u -= 3;
    }
    FFT_SPAN s;
    s.first = a;
    s.last = b;
    s.top = t;
    s.bottom = u;
    s.xScale = static_cast<double>(plotW) / (b - a);
    s.yScale = plotH / (t - u);
    return s;
}

std::string FftNumberText(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::vector<FFT_TICK> FftPointTicks(const FFT_SPAN& s, bool frequency, double pointMs, int plotW) {
    std::vector<FFT_TICK> out;
    const double unit = frequency ? kFftLineHz : pointMs;
    const double span = (s.last - s.first) * unit;
    if (!(span > 0)) return out;
    double step = std::pow(10.0, std::trunc(std::log10(span)));
    if (span / step < 5) step /= 2;
    const double x0 = s.first * unit;
    double v = std::trunc(x0 / step) * step;
    for (int k = 0; k < 9; ++k) {
        v += step;
        if (v < x0) continue;
        const int px = static_cast<int>((v - x0) / span * plotW + kFftLeftBand);
        out.push_back({px, v, FftNumberText(v)});
    }
    return out;
}

std::vector<FFT_TICK> FftValueTicks(const FFT_SPAN& s, bool frequency) {
    std::vector<FFT_TICK> out;
    const double unit = frequency ? 0.01 : 1.0;
    const double span = (s.top - s.bottom) * unit;
    if (!(span > 0)) return out;
    double e = std::log10(span);
    // trunc() rounds toward zero, so a negative exponent is lowered first to keep the step below
    // the span: 0.3 gives about -0.52, then -1.52 and a step of 0.1, halved to 0.05.
    if (e < 0) e -= 1;
    double step = std::pow(10.0, std::trunc(e));
    if (span / step < 5) step /= 2;
    const double y0 = s.bottom * unit;
    // Going one step back makes the truncated multiple the first candidate. With step 10, a bottom
    // of 25 tries 20, drops it and goes on to 30; a bottom of -25 begins at -20.
    double v = std::trunc(y0 / step) * step - step;
    for (int k = 0; k < 10; ++k) {
        v += step;
        if (std::fabs(v) < 1e-10) v = 0;
        if (v < y0) continue;
        const int py = static_cast<int>((s.top - v / unit) * s.yScale);
        out.push_back({py, v, FftNumberText(v)});
    }
    return out;
}

bool FftZoom(int left, int top, int right, int bottom, const FFT_SPAN& view, int plotW, int plotH, FFT_ZOOM& out) {
    if (right - left <= 2 && bottom - top <= 2) return false;
    const double w = view.last - view.first, s = view.top - view.bottom;
    // The label band comes off before scaling: in a view of 0 to 511 on a plot 511 wide, pixel 200
    // gives point 100.
    out.first = (left - kFftLeftBand) * w / plotW + view.first;
    out.last = (right - kFftLeftBand) * w / plotW + view.first;
    // Rows count downward, so the edge is measured up from plotH: with plotH 400 and a view of 0
    // to 80, row 300 gives 20.
    out.bottom = (plotH - bottom) * s / plotH + view.bottom;
    out.top = view.top - top * s / plotH;
    return true;
}

bool FftTriggerLevel(const std::string& text, std::int32_t& level, std::string& error) {
    try {
        const std::size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
        const std::string t = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
        const double v = CheckFloatRange(t, 2147483647.0, -2147483647.0);
        // The sign is dropped while the value is still a double: -12.7 becomes 12. The bounds
        // passed above leave out -2147483648, whose positive form does not fit in 32 bits.
        level = static_cast<std::int32_t>(std::fabs(std::trunc(v)));
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

bool WriteFftDataFile(const std::string& path, const FFT_ARRAYS& d, std::string& error) {
    CMemIniFile ini;
    if (!ini.Open(path)) {
        error = "Can't read " + path;
        return false;
    }
    struct Section {
        const char* name;
        const std::array<float, kFftShown>* values;
    };
    const Section sections[] = {
        {"Data V_A_0", &d.magA}, {"Data V_A_1", &d.magB}, {"Data X_0", &d.timeA}, {"Data X_1", &d.timeB}};
    // Emptying a section before writing it leaves no earlier keys behind. The text 512 must agree
    // with kFftShown, the number of keys written per data section.
    ini.EraseSection("Header");
    ini.WriteString("Header", "FFT_DATA_SIZE", "512");
    for (const Section& s : sections) {
        ini.EraseSection(s.name);
        for (int i = 0; i < kFftShown; ++i)
            ini.WriteString(s.name, std::to_string(i), FftNumberText((*s.values)[static_cast<std::size_t>(i)]));
    }
    return ini.Save(&error);
}

}  // namespace kivo
