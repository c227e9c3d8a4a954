// Heap held by two analysed BODE_DS lines at 2^22 points beside the
// straightforward layout of 17 arrays of N doubles per line (samples,
// spectra, response, frequency axis, unwrapping scratch and the smoothed
// magnitude), both measured with the allocator's own count in this run.
// Counters: bytes held, and our share of the reference in percent.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tuning/Bode_ds.h"

using namespace kivo;

namespace {

constexpr int kPoints = 1 << 22;

std::size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The reference: every array of the data set N doubles long, filled.
struct FullLayout {
    std::vector<std::vector<double>> arrays;
    FullLayout() : arrays(17, std::vector<double>(kPoints, 1.0)) {}
};

void Analyse(BODE_DS& b, int fs) {
    b.InitDataArray(kPoints);
    b.nSampleRate = fs;
    for (int m = 0; m < kPoints; ++m) {
        b.px[m] = static_cast<std::int32_t>(10000 * std::sin(0.01 * m + 1e-7 * m * static_cast<double>(m)));
        b.py[m] = static_cast<std::int32_t>(20000 * std::sin(0.01 * m + 1e-7 * m * static_cast<double>(m) + 0.3));
    }
    if (!b.DO_fft() || !b.DO_FFT_II() || !b.Find_StartEnd() || !b.FindResonances()) std::abort();
}

void BM_TwoBodeLines(benchmark::State& state) {
    const int fs = static_cast<int>(state.range(0));
    double ours = 0, full = 0;
    for (auto _ : state) {
        const std::size_t base = HeapInUse();
        {
            auto a = std::make_unique<BODE_DS>(), b = std::make_unique<BODE_DS>();
            Analyse(*a, fs);
            Analyse(*b, fs);
            ours = static_cast<double>(HeapInUse() - base);
        }
        const std::size_t base2 = HeapInUse();
        {
            auto a = std::make_unique<FullLayout>(), b = std::make_unique<FullLayout>();
            benchmark::DoNotOptimize(a->arrays[16].data());
            full = static_cast<double>(HeapInUse() - base2);
        }
    }
    state.counters["ours_MB"] = ours / 1e6;
    state.counters["17_arrays_MB"] = full / 1e6;
    state.counters["share_pct"] = 100 * ours / full;
}

}  // namespace

// Sampling rates of the frequency axis: 8000 Hz (R7), 4000 Hz (T7).
BENCHMARK(BM_TwoBodeLines)->Arg(8000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);
