// The Bode analysis of a data set: spectra, response, unwrapping, band and
// resonances.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "shell/Globals.h"
#include "tuning/Bode_ds.h"

namespace kivo {
namespace {

using Cd = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// A biquad plant: resonance at 400 Hz, anti-resonance at 800 Hz, below 0 dB.
Cd Plant(double f) {
    // K keeps even the peak below 0 dB: at 400 Hz the gain is about 0.05 * 3 / 0.2 = 0.75, or -2.5
    // dB.
    const double wp = 2 * kPi * 400, zp = 0.1, wz = 2 * kPi * 800, zz = 0.05, K = 0.05;
    const Cd s(0, 2 * kPi * f);
    return K * (s * s + 2 * zz * wz * s + wz * wz) / (s * s + 2 * zp * wp * s + wp * wp);
}

// Channel 2: a periodic chirp (a multisine with Schroeder phases) over the
// bins up to 2000 Hz; channel 1: the plant's steady-state answer to it.
void Capture(BODE_DS& b, int n, int fs) {
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(b.InitDataArray(n)) << gLastError.get();
    b.nSampleRate = fs;
    // K is the last bin that gets a tone: 2000 * 4096 / 8000 = 1024.
    const int K = static_cast<int>(2000.0 * n / fs);
    std::vector<double> u(n, 0.0), y(n, 0.0);
    for (int k = 1; k <= K; ++k) {
        // The phases spread the tones over the record. With all of them at 0, 1024 tones of 10000
        // would add up to 10240000 at sample 0.
        const double phi = -kPi * k * (k - 1) / K;
        const Cd h = Plant(static_cast<double>(fs) * k / n);
        for (int m = 0; m < n; ++m) {
            // Reducing k * m modulo n keeps the angle within one turn, so precision does not fall
            // as the product grows; the long long keeps the product from overflowing.
            const double a = 2 * kPi * static_cast<double>((static_cast<long long>(k) * m) % n) / n + phi;
            u[m] += 10000 * std::cos(a);
            // Each tone runs a whole number of periods in n samples, so nothing leaks into other
            // bins and the ratio of the spectra is the plant's value at each bin.
            y[m] += 10000 * std::abs(h) * std::cos(a + std::arg(h));
        }
    }
    for (int m = 0; m < n; ++m) {
        b.px[m] = static_cast<std::int32_t>(std::lround(y[m]));
        b.py[m] = static_cast<std::int32_t>(std::lround(u[m]));
    }
}

TEST(Bode, SecondOrderPlantMatchesItsClosedForm) {
    BODE_DS b;
    Capture(b, 4096, 8000);
    ASSERT_TRUE(b.DO_fft()) << gLastError.get();
    ASSERT_TRUE(b.DO_FFT_II()) << gLastError.get();
    ASSERT_TRUE(b.Find_StartEnd());
    EXPECT_EQ(b.bReady, 1);
    EXPECT_EQ(b.nE, 1024);  // 2000 Hz at 1.953125 Hz a bin
    EXPECT_EQ(b.nUnwrapE, 1024);
    EXPECT_DOUBLE_EQ(b.sys_frq[1], 1.953125);
    int checked = 0;
    for (int k = 0; k <= b.nE; ++k) {
        const double f = b.sys_frq[k];
        // Bins 6 to 768 remain, 763 in all. The count checked after the loop keeps the test from
        // passing when a wrong axis makes it skip nearly everything.
        if (f < 10 || f > 1500) continue;
        const Cd h = Plant(f);
        ASSERT_NEAR(b.sys_mag[k], 20 * std::log10(std::abs(h)), 0.5) << f << " Hz";
        double dp = b.sys_phs[k] - std::arg(h) * 180 / kPi;
        // Phases that differ by whole turns count as equal: a difference of 359 degrees becomes
        // -1.
        dp -= 360 * std::round(dp / 360);
        ASSERT_NEAR(dp, 0, 3) << f << " Hz";
        ++checked;
    }
    EXPECT_GT(checked, 700);
    // The strongest resonance within one bin of the plant's peak.
    ASSERT_TRUE(b.FindResonances());
    // Damping and the zeros move the peak away from exactly 400 Hz, so it is searched for in steps
    // of 0.01 Hz.
    double peakF = 0, peak = 0;
    for (double f = 300; f < 500; f += 0.01)
        if (std::abs(Plant(f)) > peak) peak = std::abs(Plant(f)), peakF = f;
    EXPECT_NEAR(b.dResFrq[0], peakF, 1.953125);
    EXPECT_NEAR(b.dResMag[0], 20 * std::log10(peak), 0.5);
    EXPECT_EQ(b.sys_mag_avg.size(), b.sys_mag.size());
    // Only the band is held: the bins below 2001 Hz.
    EXPECT_EQ(b.sys_mag.size(), 1025u);
    // 2001 / 1.953125 is about 1024.5, so bins 0 to 1024 are kept.
    EXPECT_EQ(b.fftX.re.size(), 1025u);
}

TEST(Bode, ResponseOfSingleBins) {
    BODE_DS b;
    ASSERT_TRUE(b.InitDataArray(8));
    b.nSampleRate = 8000;  // bins 0, 1000 and 2000 Hz are in the band
    // This run sizes the spectra for the current rate; the cases below then overwrite their values
    // by hand.
    ASSERT_TRUE(b.DO_fft());
    ASSERT_EQ(b.nBand, 3);
    const struct {
        const char* name;
        double xr, xi, yr, yi, mag, phs;
    } cases[] = {
        {"both spectra 0: 0 dB, 0 degrees", 0, 0, 0, 0, 0, 0},
        {"a purely imaginary response keeps its phase", 0, 2, 1, 0, 20 * std::log10(2.0), 90},
        {"channel 2 is 0: 0 dB, 0 degrees", 3, 1, 0, 0, 0, 0},
    };
    for (int k = 0; k < 3; ++k) {
        // The response is X / Y: in the second case 2i / 1 gives a magnitude of 2 at 90 degrees. A
        // zero Y must not lead to a division.
        b.fftX.re[k] = cases[k].xr, b.fftX.im[k] = cases[k].xi;
        b.fftY.re[k] = cases[k].yr, b.fftY.im[k] = cases[k].yi;
    }
    ASSERT_TRUE(b.DO_FFT_II());
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(cases[k].name);
        EXPECT_NEAR(b.sys_mag[k], cases[k].mag, 1e-12);
        EXPECT_NEAR(b.sys_phs[k], cases[k].phs, 1e-12);
    }
    // Bin 0 lies at 0 Hz, which has no logarithm, so its entry is 0; bin 1 gives log10(1000) = 3.
    EXPECT_EQ(b.sys_frq_log[0], 0);
    EXPECT_DOUBLE_EQ(b.sys_frq_log[1], 3);
}

TEST(Bode, PointCountsAndTheFrequencyAxis) {
    BODE_DS b;
    ASSERT_TRUE(b.InitDataArray(16));
    // The marker shows that a refused call leaves the earlier array in place.
    b.px[3] = 77;
    // The value 1 << 27 is a power of two and is refused for its size; 1 is refused as well,
    // although it is 2^0.
    for (int n : {0, 1, 3, 4095, 1 << 27, -16}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(b.InitDataArray(n));
        EXPECT_NE(gLastError.get().find("BODE_DS::InitDataArray() failed! \n"), std::string::npos);
        EXPECT_EQ(b.nDataSize, 16);
        EXPECT_EQ(b.px[3], 77);
    }
    // fs * k passes 32 bits at 2^22 points.
    EXPECT_DOUBLE_EQ(BODE_DS::BinFrequency(8000, 1048576, 1 << 22), 2000);
    // 2001 * 2^22 / 8000 is about 1049100.3, so bins 0 to 1049100 count.
    EXPECT_EQ(BODE_DS::BandOf(1 << 22, 8000), 1049101);
    EXPECT_EQ(BODE_DS::BandOf(4096, 4000), 2050);  // below 2001 Hz: up to 2000.98 Hz
    // At rate 0 every bin lies at 0 Hz, so the band is the whole set.
    EXPECT_EQ(BODE_DS::BandOf(64, 0), 64);
    // The analysis needs the spectra of the current sampling rate.
    ASSERT_TRUE(b.DO_fft());
    b.nSampleRate = 4000;
    EXPECT_FALSE(b.DO_FFT_II());
}

TEST(Bode, CopyFrom) {
    BODE_DS a, t;
    // The target gets values unlike the source's, so the checks at the end can tell what was
    // copied from what was kept.
    t.nLineId = 2, t.nLineTag = 2, t.nSampleRate = 1234, t.bModPhase = 1, t.nMarkX = 7;
    t.DevId.firmware = 1005, t.DevId.extra = 9;
    ASSERT_TRUE(t.InitDataArray(4));
    EXPECT_FALSE(t.CopyFrom(a));
    EXPECT_EQ(gLastError.get(), "Source Bode is not ready!");
    EXPECT_EQ(t.nDataSize, 4);
    Capture(a, 1024, 8000);
    a.DevId = DeviceID{3, 4, 0, 1003, 0, 5};
    ASSERT_TRUE(a.DO_fft() && a.DO_FFT_II() && a.Find_StartEnd() && a.FindResonances());
    // Three distinct resonances are set by hand, so a slot left out or swapped in the copy would
    // show.
    a.dResFrq = {400, 900, 1700};
    a.dResMag = {-1, -2, -3};
    ASSERT_TRUE(t.CopyFrom(a));
    EXPECT_EQ(t.bReady, 1);
    EXPECT_EQ(t.dResFrq, a.dResFrq);
    EXPECT_EQ(t.dResMag, a.dResMag);
    EXPECT_EQ(t.sys_mag, a.sys_mag);
    EXPECT_EQ(t.sys_phs_mod, a.sys_phs_mod);
    EXPECT_EQ(t.px, a.px);
    EXPECT_EQ(t.nE, a.nE);
    EXPECT_EQ(t.DevId.series, 4);
    EXPECT_EQ(t.DevId.extra, 0);
    EXPECT_EQ(t.DevId.firmware, 1005);
    EXPECT_EQ(t.nLineId, 2);
    EXPECT_EQ(t.nSampleRate, 1234);
    EXPECT_EQ(t.bModPhase, 1);
    EXPECT_EQ(t.nMarkX, 7);
}

TEST(Bode, NoResonanceWhereTheCurveStaysAboveZero) {
    BODE_DS b;
    ASSERT_TRUE(b.InitDataArray(1024));
    b.nSampleRate = 8000;
    // Equal channels make every ratio 1, which is 0 dB. The formula scatters values over -1000 to
    // 1000 (m = 1 gives 916, m = 2 gives 831), which puts signal into many bins.
    for (int m = 0; m < 1024; ++m) b.px[m] = b.py[m] = (m * 7919) % 2001 - 1000;  // H = 1 everywhere
    ASSERT_TRUE(b.DO_fft() && b.DO_FFT_II() && b.Find_StartEnd());
    ASSERT_TRUE(b.FindResonances());
    // Slots without a resonance hold 0 for both frequency and magnitude.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(b.dResFrq[r], 0);
        EXPECT_EQ(b.dResMag[r], 0);
    }
}

}  // namespace
}  // namespace kivo
