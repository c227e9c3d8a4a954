// The radix-2 FFT against a direct DFT.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "tuning/Fft_ii.h"

namespace kivo {
namespace {

using C = std::complex<long double>;

// The direct sum, with each factor e^(-j*2*pi*r/n) taken once in long double.
std::vector<C> Dft(const std::vector<double>& re, const std::vector<double>& im) {
    const std::size_t n = re.size();
    std::vector<C> w(n);
    for (std::size_t r = 0; r < n; ++r) {
        const long double a = -2 * std::numbers::pi_v<long double> * static_cast<long double>(r) / n;
        w[r] = C(std::cos(a), std::sin(a));
    }
    std::vector<C> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        C s = 0;
        for (std::size_t m = 0; m < n; ++m) s += C(re[m], im[m]) * w[(k * m) % n];
        out[k] = s;
    }
    return out;
}

TEST(Fft, EqualsTheDirectDft) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1000, 1000);
    for (int n : {2, 4, 8, 16, 64, 512, 2048, 4096}) {
        SCOPED_TRACE(n);
        std::vector<double> re(n), im(n), outRe(n), outIm(n);
        for (int i = 0; i < n; ++i) re[i] = u(rng), im[i] = u(rng);
        ASSERT_TRUE(fft_rec(n, re.data(), im.data(), outRe.data(), outIm.data()));
        const std::vector<C> want = Dft(re, im);
        const double tol = 1e-12 * 1000 * n;
        for (int k = 0; k < n; ++k) {
            ASSERT_NEAR(outRe[k], static_cast<double>(want[k].real()), tol) << "bin " << k;
            ASSERT_NEAR(outIm[k], static_cast<double>(want[k].imag()), tol) << "bin " << k;
        }
        // A real input (no imaginary array) gives the same as zeros.
        std::vector<double> zeros(n, 0.0), r2(n), i2(n), r3(n), i3(n);
        ASSERT_TRUE(fft_rec(n, re.data(), nullptr, r2.data(), i2.data()));
        ASSERT_TRUE(fft_rec(n, re.data(), zeros.data(), r3.data(), i3.data()));
        EXPECT_EQ(r2, r3);
        EXPECT_EQ(i2, i3);
    }
}

TEST(Fft, LongTransformsPutAToneInItsBin) {
    // Lengths past the in-cache block, joined by one stage or by stage pairs,
    // and past the contiguous twiddle copies.
    for (int n : {1 << 13, 1 << 17, 1 << 18}) {
        SCOPED_TRACE(n);
        const int bin = n / 3 + 7;
        std::vector<double> re(n), im(n), outRe(n), outIm(n);
        for (int m = 0; m < n; ++m) {
            const double a = 2 * std::numbers::pi * static_cast<double>((static_cast<long long>(bin) * m) % n) / n;
            re[m] = std::cos(a);
            im[m] = std::sin(a);
        }
        ASSERT_TRUE(fft_rec(n, re.data(), im.data(), outRe.data(), outIm.data()));
        for (int k = 0; k < n; ++k) {
            ASSERT_NEAR(outRe[k], k == bin ? n : 0.0, 1e-6) << "bin " << k;
            ASSERT_NEAR(outIm[k], 0.0, 1e-6) << "bin " << k;
        }
    }
}

TEST(Fft, RefusesLengthsThatAreNoPowerOfTwo) {
    std::vector<double> a(64, 1.0), b(64), c(64);
    for (int n : {0, 1, 3, 6, 48, -4}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(fft_rec(n, a.data(), nullptr, b.data(), c.data()));
    }
    EXPECT_FALSE(FftLengthOk(static_cast<std::int64_t>(kFftMaxPoints) * 2));
}

}  // namespace
}  // namespace kivo
