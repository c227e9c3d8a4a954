// The cam table's curve computation at the largest table (720 areas) with
// 145 detail steps per area, beside one plain pass that writes the same four
// sample arrays (each sample a few arithmetic operations). The goal: the
// curve computation within 3 times the plain pass.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "ecam/Ecam_ds.h"

using namespace kivo;

namespace {

constexpr int kAreas = 720;
constexpr int kDetail = 145;

void FillTable(CECAM_TABLE& t) {
    if (!t.InitTable(kAreas + 1)) std::abort();
    for (int i = 0; i <= kAreas; ++i)
        t.pY[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(100000 * std::sin(i * 0.01) + 300 * i);
}

void BM_CalcCurve(benchmark::State& state) {
    CECAM_TABLE t;
    FillTable(t);
    for (auto _ : state) {
        if (!t.CalcCurve(kDetail)) std::abort();
        benchmark::DoNotOptimize(t.cY.pData.data());
    }
    state.counters["samples"] = t.nTotDetailNo;
}
BENCHMARK(BM_CalcCurve)->Unit(benchmark::kMicrosecond);

// The reference: four arrays of the same length, each sample written once
// from a linear blend of its two neighbouring points.
void BM_PlainFourArrays(benchmark::State& state) {
    CECAM_TABLE t;
    FillTable(t);
    const std::size_t n = static_cast<std::size_t>(kAreas) * kDetail + 1;
    std::vector<double> y(n), v(n), a(n), v0(n);
    for (auto _ : state) {
        for (std::size_t s = 0; s < n; ++s) {
            const std::size_t i = std::min<std::size_t>(s / kDetail, kAreas - 1);
            const double f = static_cast<double>(s - i * kDetail) / kDetail;
            const double p0 = t.pY[i], p1 = t.pY[i + 1];
            y[s] = p0 + (p1 - p0) * f;
            v[s] = (p1 - p0) / kDetail;
            a[s] = v[s] * f;
            v0[s] = v[s];
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::DoNotOptimize(v.data());
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(v0.data());
    }
    state.counters["samples"] = static_cast<double>(n);
}
BENCHMARK(BM_PlainFourArrays)->Unit(benchmark::kMicrosecond);

}  // namespace
