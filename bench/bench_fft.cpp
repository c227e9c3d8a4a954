// The Bode analysis' complex FFT (fft_rec) beside FFTW on the same data in
// the same layout (real and imaginary arrays), at 2^12 and 2^22 points.
// FFTW is planned once per length, as fft_rec keeps its twiddle table.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tuning/Fft_ii.h"

using namespace kivo;

namespace {

struct Data {
    explicit Data(int n) : re(n), im(n), outRe(n), outIm(n) {
        for (int i = 0; i < n; ++i) {
            re[i] = std::sin(0.001 * i) * 1000 + (i % 17);
            im[i] = std::cos(0.003 * i) * 500 - (i % 5);
        }
    }
    std::vector<double> re, im, outRe, outIm;
};

// fft_rec's result beside FFTW's, relative to the largest bin.
double LargestDifference(int n) {
    Data a(n), b(n);
    fftw_iodim dim{n, 1, 1};
    fftw_plan p = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, b.re.data(), b.im.data(), b.outRe.data(),
                                           b.outIm.data(), FFTW_ESTIMATE);
    fftw_execute(p);
    fftw_destroy_plan(p);
    fft_rec(n, a.re.data(), a.im.data(), a.outRe.data(), a.outIm.data());
    double diff = 0, top = 0;
    for (int k = 0; k < n; ++k) {
        diff = std::max(diff, std::hypot(a.outRe[k] - b.outRe[k], a.outIm[k] - b.outIm[k]));
        top = std::max(top, std::hypot(b.outRe[k], b.outIm[k]));
    }
    return diff / top;
}

void BM_fft_rec(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (const double d = LargestDifference(n); !(d < 1e-12)) {
        state.SkipWithError(("fft_rec differs from FFTW by " + std::to_string(d)).c_str());
        return;
    }
    Data d(n);
    fft_rec(n, d.re.data(), d.im.data(), d.outRe.data(), d.outIm.data());  // the table
    for (auto _ : state) {
        fft_rec(n, d.re.data(), d.im.data(), d.outRe.data(), d.outIm.data());
        benchmark::DoNotOptimize(d.outRe.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void Fftw(benchmark::State& state, unsigned flags) {
    const int n = static_cast<int>(state.range(0));
    Data d(n);
    fftw_iodim dim{n, 1, 1};
    // Planning with FFTW_MEASURE overwrites the arrays: plan first, then fill.
    fftw_plan p =
        fftw_plan_guru_split_dft(1, &dim, 0, nullptr, d.re.data(), d.im.data(), d.outRe.data(), d.outIm.data(), flags);
    Data fresh(n);
    d.re = fresh.re;
    d.im = fresh.im;
    for (auto _ : state) {
        fftw_execute_split_dft(p, d.re.data(), d.im.data(), d.outRe.data(), d.outIm.data());
        benchmark::DoNotOptimize(d.outRe.data());
    }
    fftw_destroy_plan(p);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_fftw_measure(benchmark::State& state) { Fftw(state, FFTW_MEASURE); }
void BM_fftw_estimate(benchmark::State& state) { Fftw(state, FFTW_ESTIMATE); }

}  // namespace

BENCHMARK(BM_fft_rec)->Arg(1 << 12)->Arg(1 << 22)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fftw_measure)->Arg(1 << 12)->Arg(1 << 22)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fftw_estimate)->Arg(1 << 12)->Arg(1 << 22)->Unit(benchmark::kMicrosecond);
