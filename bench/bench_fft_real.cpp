// Our real-input FFT (FFTReal) beside FFTW's real-input transform in single
// precision on the same data, at 4096 and 2^20 points. FFTW is planned once
// per length outside the timing; both are checked against each other first.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/fft/FFTReal.h"

using namespace kivo;

namespace {

std::vector<float> Signal(int n) {
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(0.001 * i) * 1000 + (i % 17));
    return x;
}

// FFTReal's lines beside FFTW's, relative to the largest magnitude.
double LargestDifference(int n) {
    std::vector<float> x = Signal(n), f(static_cast<std::size_t>(n));
    FFTReal fft(n);
    fft.Forward(f.data(), x.data());
    std::vector<fftwf_complex> out(static_cast<std::size_t>(n / 2 + 1));
    std::vector<float> in = x;
    fftwf_plan p = fftwf_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
    fftwf_execute(p);
    fftwf_destroy_plan(p);
    double diff = 0, top = 0;
    for (int m = 0; m <= n / 2; ++m) {
        const double re = f[static_cast<std::size_t>(m)];
        const double im = m == 0 || m == n / 2 ? 0.0 : -f[static_cast<std::size_t>(n / 2 + m)];
        diff = std::max(diff,
                        std::hypot(re - out[static_cast<std::size_t>(m)][0], im - out[static_cast<std::size_t>(m)][1]));
        top =
            std::max<double>(top, std::hypot(out[static_cast<std::size_t>(m)][0], out[static_cast<std::size_t>(m)][1]));
    }
    return diff / top;
}

void BM_FFTReal(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (const double d = LargestDifference(n); !(d < 1e-4)) {
        state.SkipWithError(("FFTReal differs from FFTW by " + std::to_string(d)).c_str());
        return;
    }
    std::vector<float> x = Signal(n), f(static_cast<std::size_t>(n));
    FFTReal fft(n);
    for (auto _ : state) {
        fft.Forward(f.data(), x.data());
        benchmark::DoNotOptimize(f.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_fftwf_r2c(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<float> in(static_cast<std::size_t>(n));
    std::vector<fftwf_complex> out(static_cast<std::size_t>(n / 2 + 1));
    // Planning with FFTW_MEASURE overwrites the arrays: plan first, then fill.
    fftwf_plan p = fftwf_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_MEASURE);
    in = Signal(n);
    for (auto _ : state) {
        fftwf_execute(p);
        benchmark::DoNotOptimize(out.data());
    }
    fftwf_destroy_plan(p);
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_FFTReal)->Arg(1 << 12)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fftwf_r2c)->Arg(1 << 12)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
