// The FFT analyser's arithmetic: spectra and points shown, the span and
// axis corrections of a drawing, the drag zoom and the trigger entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/fft/FFTReal.h"
#include "scope/FftAnalyser.h"

namespace kivo {
namespace {

int PeakLine(const std::array<float, kFftShown>& mag) {
    return static_cast<int>(std::max_element(mag.begin() + 1, mag.end()) - mag.begin());
}

TEST(FftAnalyser, SpectraAndPointsOfShortAndLongRecords) {
    FFTReal fft(kFftLength);
    FFT_ARRAYS d;
    const double pi = 4 * std::atan(1.0);
    // A tone on line 37 in A, on line 200 in B, 512 samples and 512 zeros.
    for (int i = 0; i < 512; ++i) {
        d.capA[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2 * pi * 37 * i / 1024.0));
        d.capB[static_cast<std::size_t>(i)] = static_cast<float>(2 * std::cos(2 * pi * 200 * i / 1024.0));
    }
    ComputeFftArrays(fft, d, false);
    EXPECT_EQ(PeakLine(d.magA), 37);
    EXPECT_EQ(PeakLine(d.magB), 200);
    double sum = 0;
    for (float v : d.capA) sum += v;
    EXPECT_NEAR(d.magA[0], std::fabs(sum), 1e-3);  // |DC|, no normalisation
    EXPECT_NEAR(d.magA[37], 256, 1);
    EXPECT_EQ(d.timeA[511], d.capA[511]);
    ComputeFftArrays(fft, d, true);
    EXPECT_FLOAT_EQ(d.timeA[10], (d.capA[20] + d.capA[21]) * 0.5f);
    EXPECT_FLOAT_EQ(d.timeB[300], 0.0f);  // pairs past the record are zeros
    EXPECT_NEAR(1.0 / (kFftLength * kFftShortPointMs / 1000.0), kFftLineHz, 1e-6);

    // The test signal starts at its value 3 + 2 + 1 and holds a DC of 3.
    std::array<float, kFftLength> t{};
    FillFftTestSignal(t);
    EXPECT_FLOAT_EQ(t[0], 6.0f);
    d.capA = t;
    ComputeFftArrays(fft, d, false);
    EXPECT_NEAR(d.magA[0], 3 * 1024, 40);
}

TEST(FftAnalyser, SpanCorrectionsRangeAndTicks) {
    struct Case {
        const char* name;
        int a, b;
        double t, u;
        int first, last;
        double top, bottom;
    } cases[] = {
        {"one point widens by one each side", 40, 40, 5, 1, 39, 41, 5, 1},
        {"ends clamp", -7, 600, 5, 1, 0, 511, 5, 1},
        {"a single point at the end", 511, 511, 5, 1, 510, 511, 5, 1},
        {"beyond the end keeps two points", 520, 530, 5, 1, 510, 511, 5, 1},
        {"flat record +-3", 0, 511, 2, 2, 0, 511, 5, -1},
        {"bottom above top becomes top", 0, 511, 2, 4, 0, 511, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FFT_SPAN s = FftSpan(c.a, c.b, c.t, c.u, 570, 350);
        EXPECT_EQ(s.first, c.first);
        EXPECT_EQ(s.last, c.last);
        EXPECT_EQ(s.top, c.top);
        EXPECT_EQ(s.bottom, c.bottom);
        EXPECT_DOUBLE_EQ(s.xScale, 570.0 / (c.last - c.first));
        EXPECT_DOUBLE_EQ(s.yScale, 350.0 / (c.top - c.bottom));
    }

    const float a[4] = {1, -2, 7, 3}, b[4] = {9, 0, 0, -5};
    double top = 0, bottom = 0;
    FindFftRange(a, b, true, false, 0, 3, top, bottom);
    EXPECT_EQ(top, 7);
    EXPECT_EQ(bottom, -2);
    FindFftRange(a, b, false, true, 1, 3, top, bottom);  // CH2 alone, from its own first value
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, -5);

    // Frequency labels are magnitude / 100; a span of 0.5 steps by 0.1.
    FFT_SPAN s = FftSpan(0, 511, 60, 10, 570, 350);
    auto values = FftValueTicks(s, true);
    ASSERT_FALSE(values.empty());
    EXPECT_NEAR(values[0].value, 0.1, 1e-12);
    EXPECT_NEAR(values[1].value - values[0].value, 0.1, 1e-12);
    EXPECT_EQ(values[0].pos, static_cast<int>((60 - 0.1 / 0.01) * s.yScale));
    EXPECT_EQ(values[0].text, "0.1");
    // 0 .. 511 points of 0.5328 ms: 272 ms, nine steps of 50 ms from 50.
    const auto points = FftPointTicks(s, false, kFftShortPointMs, 570);
    ASSERT_EQ(points.size(), 9u);
    EXPECT_EQ(points[0].value, 50);
    EXPECT_EQ(points[0].pos, static_cast<int>(50 / (511 * kFftShortPointMs) * 570 + 100));
    // In the frequency domain: 936 Hz, steps of 100 Hz.
    const auto hz = FftPointTicks(s, true, kFftShortPointMs, 570);
    ASSERT_EQ(hz.size(), 9u);
    EXPECT_EQ(hz.back().text, "900");
}

TEST(FftAnalyser, DragZoomAndTriggerLevels) {
    const FFT_SPAN view = FftSpan(100, 300, 50, -50, 500, 200);
    FFT_ZOOM z;
    EXPECT_FALSE(FftZoom(200, 40, 202, 42, view, 500, 200, z));  // 2 x 2: no zoom
    ASSERT_TRUE(FftZoom(200, 40, 203, 42, view, 500, 200, z));
    ASSERT_TRUE(FftZoom(150, 50, 350, 150, view, 500, 200, z));
    EXPECT_DOUBLE_EQ(z.first, 50 * 200.0 / 500 + 100);
    EXPECT_DOUBLE_EQ(z.last, 250 * 200.0 / 500 + 100);
    EXPECT_DOUBLE_EQ(z.top, 50 - 50 * 100.0 / 200);
    EXPECT_DOUBLE_EQ(z.bottom, (200 - 150) * 100.0 / 200 - 50);

    struct Level {
        const char* text;
        bool ok;
        std::int32_t level;
    } levels[] = {{"-35.7", true, 35}, {" 20 ", true, 20}, {"1500.9", true, 1500}, {"abc", false, 0}, {"", false, 0}};
    for (const Level& l : levels) {
        SCOPED_TRACE(l.text);
        std::int32_t v = -1;
        std::string error;
        EXPECT_EQ(FftTriggerLevel(l.text, v, error), l.ok);
        if (l.ok)
            EXPECT_EQ(v, l.level);
        else
            EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(FftItems().size(), 19u);
    EXPECT_EQ(FftItems()[5].nFftIdx, 2);
    EXPECT_EQ(FftItems()[5].asFftName, "Iqs      (0.1 x Amp)");
    EXPECT_EQ(FftItems()[5].asFftFormat, "%10.0f");
}

}  // namespace
}  // namespace kivo
