// The Bode analysis' complex FFT (fft_rec) beside FFTW on the same data in
// the same layout (real and imaginary arrays), at 2^12 and 2^22 points.
// FFTW is planned once per length, as fft_rec keeps its twiddle table.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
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

void BM_fft_rec(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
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
