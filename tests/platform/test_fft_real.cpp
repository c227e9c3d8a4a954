// The real FFT against a direct DFT in double precision: the output layout
// of every length, lines of known signals, and linearity and Parseval's
// relation at 2^20 points.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/fft/FFTReal.h"

namespace kivo {
namespace {

// The layout from a direct DFT: Re X(m) for m <= N/2, -Im X(m) after.
std::vector<double> DirectLayout(const std::vector<float>& x) {
    const std::size_t n = x.size();
    std::vector<double> f(n);
    for (std::size_t m = 0; m <= n / 2; ++m) {
        double re = 0, im = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double a = 2.0 * M_PI * static_cast<double>((k * m) % n) / static_cast<double>(n);
            re += x[k] * std::cos(a);
            im -= x[k] * std::sin(a);
        }
        f[m] = re;
        if (m >= 1 && m < n / 2) f[n / 2 + m] = -im;
    }
    if (n == 1) f[0] = x[0];
    return f;
}

std::vector<float> Random(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
    std::vector<float> x(n);
    for (auto& v : x) v = d(rng);
    return x;
}

std::vector<float> Transform(const std::vector<float>& x) {
    FFTReal fft(static_cast<long>(x.size()));
    std::vector<float> f(x.size());
    fft.Forward(f.data(), x.data());
    return f;
}

double Magnitude(const std::vector<float>& f, std::size_t m) {
    const std::size_t h = f.size() / 2;
    return m == 0 ? std::fabs(f[0]) : std::hypot(f[m], f[h + m]);
}

TEST(FFTReal, MatchesTheDirectTransformInItsLayout) {
    // Every length up to 4096: each mix of the passes a length takes.
    for (std::size_t n : {1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u, 256u, 512u, 1024u, 2048u, 4096u}) {
        SCOPED_TRACE(n);
        const std::vector<float> x = Random(n, static_cast<unsigned>(n));
        const std::vector<float> f = Transform(x);
        const std::vector<double> ref = DirectLayout(x);
        double top = 0;
        for (double v : ref) top = std::max(top, std::fabs(v));
        for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(f[i], ref[i], 1e-4 * top + 1e-3) << "index " << i;
    }
    // Length 2 exactly as given.
    const std::vector<float> two = Transform({3.0f, 5.0f});
    EXPECT_EQ(two[0], 8.0f);
    EXPECT_EQ(two[1], -2.0f);
}

TEST(FFTReal, LinesOfKnownSignals) {
    const std::size_t n = 1024;
    // A constant c: line 0 = N |c|, 0 elsewhere.
    const std::vector<float> dc = Transform(std::vector<float>(n, -2.5f));
    EXPECT_NEAR(Magnitude(dc, 0), n * 2.5, 1e-2);
    for (std::size_t m = 1; m < n / 2; ++m) ASSERT_NEAR(Magnitude(dc, m), 0.0, 1e-2) << m;
    // A sine of amplitude A with m0 periods: N/2 * A on line m0.
    const double a = 300.0;
    for (std::size_t m0 : {1u, 37u, 511u}) {
        std::vector<float> s(n);
        for (std::size_t k = 0; k < n; ++k)
            s[k] = static_cast<float>(a * std::sin(2 * M_PI * static_cast<double>(m0 * k) / static_cast<double>(n)));
        const std::vector<float> f = Transform(s);
        EXPECT_NEAR(Magnitude(f, m0), n / 2 * a, 1e-3 * n * a) << m0;
        for (std::size_t m = 0; m < n / 2; ++m) {
            if (m != m0) {
                ASSERT_LT(Magnitude(f, m), 1e-4 * n * a) << m0 << " at " << m;
            }
        }
    }
}

// Single lines of long transforms against the direct sum in double
// precision: lines in their places at both ends and in the middle, on both
// sides of the largest lengths' ways of computing.
TEST(FFTReal, LinesOfLongTransformsInTheirPlaces) {
    for (std::size_t n : {1u << 15, 1u << 16, 1u << 20, 1u << 21}) {
        SCOPED_TRACE(n);
        const std::vector<float> x = Random(n, 7);
        const std::vector<float> f = Transform(x);
        const std::size_t h = n / 2;
        double top = 0;
        for (float v : x) top += std::fabs(v);
        for (std::size_t m : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{377},
                              n / 4 - 1, n / 4, n / 4 + 1, h - 377, h - 2, h - 1, h}) {
            double re = 0, im = 0;
            for (std::size_t k = 0; k < n; ++k) {
                const double a = 2.0 * M_PI * static_cast<double>((k * m) % n) / static_cast<double>(n);
                re += x[k] * std::cos(a);
                im -= x[k] * std::sin(a);
            }
            EXPECT_NEAR(f[m], re, 1e-6 * top) << "line " << m;
            if (m >= 1 && m < h) {
                EXPECT_NEAR(f[h + m], -im, 1e-6 * top) << "line " << m;
            }
        }
    }
}

TEST(FFTReal, LinearityAndParsevalAtTwoToTheTwenty) {
    const std::size_t n = 1u << 20;
    const std::vector<float> x = Random(n, 1), y = Random(n, 2);
    std::vector<float> sum(n);
    for (std::size_t i = 0; i < n; ++i) sum[i] = 2.0f * x[i] - y[i];
    FFTReal fft(static_cast<long>(n));
    std::vector<float> fx(n), fy(n), fs(n);
    fft.Forward(fx.data(), x.data());
    fft.Forward(fy.data(), y.data());
    fft.Forward(fs.data(), sum.data());
    double top = 0, worst = 0;
    for (std::size_t i = 0; i < n; ++i) {
        top = std::max(top, std::fabs(static_cast<double>(fs[i])));
        worst = std::max(worst, std::fabs(2.0 * fx[i] - fy[i] - fs[i]));
    }
    EXPECT_LT(worst, 1e-5 * top * 20);  // single precision over 20 passes
    // Parseval: sum |x|^2 = (|X0|^2 + |XN/2|^2 + 2 sum |Xm|^2) / N.
    double time = 0, freq = 0;
    for (float v : x) time += static_cast<double>(v) * v;
    freq = static_cast<double>(fx[0]) * fx[0] + static_cast<double>(fx[n / 2]) * fx[n / 2];
    for (std::size_t m = 1; m < n / 2; ++m)
        freq += 2.0 * (static_cast<double>(fx[m]) * fx[m] + static_cast<double>(fx[n / 2 + m]) * fx[n / 2 + m]);
    EXPECT_NEAR(freq / static_cast<double>(n), time, 1e-5 * time);
}

}  // namespace
}  // namespace kivo
