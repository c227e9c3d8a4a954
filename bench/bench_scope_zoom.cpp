// A zoomed redraw: a 1,000-sample view taken from four channels of 1.92 M
// samples beside the same view drawn from a capture of 1,000 samples. With
// the envelope the cost of a redraw follows the view, not the recording.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "link/Scope_ds.h"
#include "scope/ScopeDraw.h"
#include "scope/ScopeEnvelope.h"

using namespace kivo;

namespace {

struct Capture {
    explicit Capture(int samples) {
        std::vector<std::int32_t> v(static_cast<std::size_t>(samples));
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < samples; ++i)
                v[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(20000 * std::sin(i * 0.01 * (k + 1)));
            q[k].SetSize(samples);
            q[k].IN_N(v.data(), samples, 1);
            env[k].Sync(q[k]);
        }
    }
    CQueue_Short q[4];
    CScopeEnvelope env[4];
};

void Redraw(benchmark::State& state, int samples) {
    static Capture big(1920000), small(1000);
    Capture& c = samples == 1000 ? small : big;
    const std::int32_t start = samples == 1000 ? 0 : 960000, end = start + 999;
    std::vector<std::uint32_t> px(772 * 417);
    PLOT_IMAGE img;
    img.px = px.data();
    img.w = 772;
    img.h = 417;
    img.stride = 772;
    for (auto _ : state) {
        std::fill(px.begin(), px.end(), 0xFF000000u);
        for (int k = 0; k < 4; ++k) {
            TRACE_VIEW v;
            v.dX = 650.0 / (end - start);
            v.dY = 300.0 / 65535.0;
            DrawTraceEnvelope(img, v, c.q[k], c.env[k], start, end);
        }
        benchmark::DoNotOptimize(px.data());
    }
    if (std::all_of(px.begin(), px.end(), [](std::uint32_t v) { return v == 0xFF000000u; }))
        state.SkipWithError("nothing was drawn");
}

void BM_ViewOfALongCapture(benchmark::State& state) { Redraw(state, 1920000); }
void BM_ViewOfAShortCapture(benchmark::State& state) { Redraw(state, 1000); }
BENCHMARK(BM_ViewOfALongCapture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewOfAShortCapture)->Unit(benchmark::kMicrosecond);

}  // namespace
