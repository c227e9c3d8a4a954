// A full redraw of four channels of 1.92 M samples each (the queues of the
// 16K stream at time factor 6) over a 1600-pixel plot beside one plain
// min/max pass over the same samples: the envelope makes the redraw cost
// follow the pixel columns, and rebuilding it (after a capture or a file
// fills the queues) walks each ring's contiguous runs of slots. The redraw
// after a rebuild has the goal of at most twice the plain pass; the last
// benchmark times both in each iteration and reports their ratio
// (rebuild_draw_over_pass), median of five repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "link/Scope_ds.h"
#include "scope/ScopeDraw.h"
#include "scope/ScopeEnvelope.h"

using namespace kivo;

namespace {

constexpr int kSamples = 1920000;
constexpr int kPlotW = 1600, kImageW = kPlotW + 122, kImageH = 417;

struct Capture {
    Capture() {
        std::vector<std::int32_t> v(kSamples);
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < kSamples; ++i)
                v[static_cast<std::size_t>(i)] =
                    static_cast<std::int32_t>(20000 * std::sin(i * 0.0001 * (k + 1)) + (std::int64_t{i} * 7919 % 257));
            raw[k] = v;
            q[k].SetSize(kSamples);
            q[k].IN_N(v.data(), kSamples, 1);
            env[k].Sync(q[k]);
        }
    }
    CQueue_Short q[4];
    CScopeEnvelope env[4];
    std::vector<std::int32_t> raw[4];
};

Capture& TheCapture() {
    static Capture c;
    return c;
}

struct Plot {
    Plot() : px(static_cast<std::size_t>(kImageW) * kImageH) {
        img.px = px.data();
        img.w = kImageW;
        img.h = kImageH;
        img.stride = kImageW;
    }
    void Draw(Capture& c) {
        std::fill(px.begin(), px.end(), 0xFF000000u);
        for (int k = 0; k < 4; ++k) {
            TRACE_VIEW v;
            v.dX = static_cast<double>(kPlotW) / (kSamples - 1);
            v.dY = 300.0 / 65535.0;
            v.colour = 0xFFFFFF00u + static_cast<std::uint32_t>(k);
            DrawTraceEnvelope(img, v, c.q[k], c.env[k], 0, kSamples - 1);
        }
        benchmark::DoNotOptimize(px.data());
    }
    // Whether the last redraw put every channel's colour on the plot.
    bool DrewAll() const {
        for (int k = 0; k < 4; ++k)
            if (std::find(px.begin(), px.end(), 0xFFFFFF00u + static_cast<std::uint32_t>(k)) == px.end()) return false;
        return true;
    }
    std::vector<std::uint32_t> px;
    PLOT_IMAGE img;
};

std::int64_t PlainMinMax(const Capture& c) {
    std::int64_t sum = 0;
    for (int k = 0; k < 4; ++k) {
        std::int32_t mn = std::numeric_limits<std::int32_t>::max(), mx = std::numeric_limits<std::int32_t>::min();
        for (std::int32_t v : c.raw[k]) {
            mn = std::min(mn, v);
            mx = std::max(mx, v);
        }
        sum += mx - mn;
    }
    return sum;
}

void Rebuild(Capture& c) {
    for (int k = 0; k < 4; ++k) c.env[k].Rebuild(c.q[k]);
}

// The envelope already follows the queues: the cost of the pixel columns.
void BM_FullRedrawFromEnvelope(benchmark::State& state) {
    Capture& c = TheCapture();
    Plot p;
    for (auto _ : state) p.Draw(c);
    if (!p.DrewAll()) state.SkipWithError("a channel is missing from the plot");
}
BENCHMARK(BM_FullRedrawFromEnvelope)->Unit(benchmark::kMillisecond);

// The reference: one plain min/max pass over the same samples.
void BM_PlainMinMaxPass(benchmark::State& state) {
    Capture& c = TheCapture();
    for (auto _ : state) benchmark::DoNotOptimize(PlainMinMax(c));
    // Each channel swings about +-20000.
    if (const std::int64_t span = PlainMinMax(c); span < 4 * 39000 || span > 4 * 40600)
        state.SkipWithError("the pass found the wrong range");
}
BENCHMARK(BM_PlainMinMaxPass)->Unit(benchmark::kMillisecond);

// The envelope rebuilt from the four queues, then the full redraw.
void BM_RedrawAfterRebuild(benchmark::State& state) {
    Capture& c = TheCapture();
    Plot p;
    for (auto _ : state) {
        Rebuild(c);
        p.Draw(c);
    }
    if (!p.DrewAll()) state.SkipWithError("a channel is missing from the plot");
}
BENCHMARK(BM_RedrawAfterRebuild)->Unit(benchmark::kMillisecond);

// Both in each iteration; their ratio as a counter (goal: at most 2).
void BM_RedrawAfterRebuildAgainstOnePass(benchmark::State& state) {
    Capture& c = TheCapture();
    Plot p;
    using Clock = std::chrono::steady_clock;
    double redraw = 0, pass = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Rebuild(c);
        p.Draw(c);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(PlainMinMax(c));
        const auto t2 = Clock::now();
        redraw += std::chrono::duration<double>(t1 - t0).count();
        pass += std::chrono::duration<double>(t2 - t1).count();
    }
    if (!p.DrewAll()) {
        state.SkipWithError("a channel is missing from the plot");
        return;
    }
    state.counters["rebuild_draw_ms"] = 1000 * redraw / static_cast<double>(state.iterations());
    state.counters["pass_ms"] = 1000 * pass / static_cast<double>(state.iterations());
    state.counters["rebuild_draw_over_pass"] = pass > 0 ? redraw / pass : 0;
}
BENCHMARK(BM_RedrawAfterRebuildAgainstOnePass)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
