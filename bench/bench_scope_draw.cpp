// A full redraw of four channels of 1.92 M samples each (the queues of the
// 16K stream at time factor 6) beside one plain min/max pass over the same
// samples: the envelope makes the redraw cost follow the pixel columns.
#include <benchmark/benchmark.h>

#include <algorithm>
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

struct Capture {
    Capture() {
        std::vector<std::int32_t> v(kSamples);
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < kSamples; ++i)
                v[static_cast<std::size_t>(i)] =
                    static_cast<std::int32_t>(20000 * std::sin(i * 0.0001 * (k + 1)) + (static_cast<std::int64_t>(i) * 7919 % 257));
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

void BM_FullRedrawFromEnvelope(benchmark::State& state) {
    Capture& c = TheCapture();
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
            v.dX = 650.0 / (kSamples - 1);
            v.dY = 300.0 / 65535.0;
            v.colour = 0xFFFFFF00u + static_cast<std::uint32_t>(k);
            DrawTraceEnvelope(img, v, c.q[k], c.env[k], 0, kSamples - 1);
        }
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(BM_FullRedrawFromEnvelope)->Unit(benchmark::kMillisecond);

void BM_PlainMinMaxPass(benchmark::State& state) {
    Capture& c = TheCapture();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (int k = 0; k < 4; ++k) {
            std::int32_t mn = std::numeric_limits<std::int32_t>::max(), mx = std::numeric_limits<std::int32_t>::min();
            for (std::int32_t v : c.raw[k]) {
                mn = std::min(mn, v);
                mx = std::max(mx, v);
            }
            sum += mx - mn;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainMinMaxPass)->Unit(benchmark::kMillisecond);

}  // namespace
