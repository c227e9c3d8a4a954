// The developer dump of a 200-area table with 145 detail steps per area
// (29001 samples of four curves and the 201 point positions), beside
// formatting the same numbers into texts alone. The goal: the dump within 2
// times the plain formatting.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ecam/CamEdit.h"
#include "ecam/Ecam_ds.h"

using namespace kivo;

namespace {

constexpr int kAreas = 200;
constexpr int kDetail = 145;

const CECAM_TABLE& Table() {
    static CECAM_TABLE t = [] {
        CECAM_TABLE x;
        if (!x.InitTable(kAreas + 1)) std::abort();
        for (int i = 0; i <= kAreas; ++i) {
            x.pDeg[static_cast<std::size_t>(i)] = 360.0 * i / kAreas;
            x.pY[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(100000 * std::sin(i * 0.03) + 500 * i);
        }
        if (!x.CalcCurve(kDetail)) std::abort();
        return x;
    }();
    return t;
}

void BM_TableDump(benchmark::State& state) {
    const CECAM_TABLE& t = Table();
    CamTextGrid last;
    for (auto _ : state) {
        CamTextGrid grid;
        std::string info;
        CamTableDump(t, grid, info);
        benchmark::DoNotOptimize(grid.cells.data());
        last = std::move(grid);
    }
    // The last sample of the Y curve and the last point in their cells.
    const int n = t.nTotDetailNo;
    if (last.rows != 6 || last.cols != n + 1 || last.at(2, n) != CamFloatText(t.cY.pData[std::size_t(n - 1)]) ||
        last.at(1, kAreas + 1) != std::to_string(t.pY[kAreas]))
        state.SkipWithError("the dump's grid is not the table");
    state.counters["columns"] = t.nTotDetailNo + 1;
}
BENCHMARK(BM_TableDump)->Unit(benchmark::kMillisecond);

// The reference: the same numbers formatted into a vector of the same size.
void BM_FormatTextsAlone(benchmark::State& state) {
    const CECAM_TABLE& t = Table();
    const std::size_t n = static_cast<std::size_t>(t.nTotDetailNo);
    for (auto _ : state) {
        std::vector<std::string> texts(6 * (n + 1));
        for (std::size_t j = 0; j < n; ++j) {
            texts[j + 1] = std::to_string(j);
            texts[2 * (n + 1) + j + 1] = CamFloatText(t.cY.pData[j]);
            texts[3 * (n + 1) + j + 1] = CamFloatText(t.cV.pData[j]);
            texts[4 * (n + 1) + j + 1] = CamFloatText(t.cA.pData[j]);
            texts[5 * (n + 1) + j + 1] = CamFloatText(t.cV0.pData[j]);
        }
        for (int i = 0; i < t.nTotP; ++i)
            texts[n + 2 + static_cast<std::size_t>(i)] = std::to_string(t.pY[static_cast<std::size_t>(i)]);
        benchmark::DoNotOptimize(texts.data());
    }
    state.counters["columns"] = static_cast<double>(n + 1);
}
BENCHMARK(BM_FormatTextsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
