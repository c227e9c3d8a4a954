// The Bode redraw (DrawBode: limits, grid, the A line's magnitude and phase)
// at 2^22 points, beside its reference in the same run: one plain pass over
// the shown band's samples (the minimum and maximum of each array the plots
// read). The redraw's goal is at most twice the reference.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "tuning/Bode_ds.h"
#include "tuning/ui/BodePlot.h"

using namespace kivo;

namespace {

constexpr int kPoints = 1 << 22;

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "bench_bode_draw";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    return *app;
}

BODE_DS& Line() {
    static std::unique_ptr<BODE_DS> b = [] {
        auto s = std::make_unique<BODE_DS>();
        s->DevId.family = 3;
        s->DevId.series = 4;
        s->nSampleRate = 8000;
        if (!s->InitDataArray(kPoints)) std::abort();
        for (int m = 0; m < kPoints; ++m) {
            s->px[static_cast<std::size_t>(m)] =
                static_cast<std::int32_t>(10000 * std::sin(0.01 * m + 1e-7 * m * double(m)));
            s->py[static_cast<std::size_t>(m)] =
                static_cast<std::int32_t>(20000 * std::sin(0.01 * m + 1e-7 * m * double(m) + 0.3));
        }
        if (!s->DO_fft() || !s->DO_FFT_II() || !s->Find_StartEnd() || !s->FindResonances()) std::abort();
        s->bReady = 1;
        return s;
    }();
    return *b;
}

// The reference pass: the minimum and maximum of each of the six arrays the
// plots read, over the shown band.
struct BandRange {
    double lo[6], hi[6];
};

BandRange OnePass(const BODE_DS& s) {
    BandRange r;
    for (int j = 0; j < 6; ++j) {
        r.lo[j] = std::numeric_limits<double>::infinity();
        r.hi[j] = -std::numeric_limits<double>::infinity();
    }
    for (std::int32_t k = s.nS; k <= s.nE; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const double v[6] = {double(s.px[i]), double(s.py[i]),  s.sys_mag[i],
                             s.sys_phs[i],    s.sys_phs_mod[i], s.sys_frq_log[i]};
        for (int j = 0; j < 6; ++j) {
            r.lo[j] = std::min(r.lo[j], v[j]);
            r.hi[j] = std::max(r.hi[j], v[j]);
        }
    }
    return r;
}

// The pass found a range in every array: the band had samples.
bool RangeOk(const BandRange& r) {
    for (int j = 0; j < 6; ++j)
        if (!(r.lo[j] <= r.hi[j])) return false;
    return true;
}

void BM_OnePassOverTheBand(benchmark::State& state) {
    const BODE_DS& s = Line();
    if (!RangeOk(OnePass(s))) {
        state.SkipWithError("the band has no samples");
        return;
    }
    for (auto _ : state) {
        BandRange r = OnePass(s);
        benchmark::DoNotOptimize(r);
    }
    state.counters["points"] = s.nE - s.nS + 1;
}

// The redraw and the reference pass in each iteration; the ratio of their
// times as a counter (goal: at most 2).
void BM_DrawBodeAgainstOnePass(benchmark::State& state) {
    App();
    BODE_DS& a = Line();
    BODE_DS b;
    QImage mag(kBodeImageW, kBodeImageH, QImage::Format_RGB32), phs = mag;
    const BODE_PLOT_OPTS o;
    using Clock = std::chrono::steady_clock;
    double draw = 0, pass = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        BODE_DS* drawn = DrawBode(mag, phs, a, b, o, nullptr);
        auto t1 = Clock::now();
        BandRange r = OnePass(a);
        benchmark::DoNotOptimize(r);
        auto t2 = Clock::now();
        draw += std::chrono::duration<double>(t1 - t0).count();
        pass += std::chrono::duration<double>(t2 - t1).count();
        if (drawn != &a) {
            state.SkipWithError("the redraw did not take the A line");
            return;
        }
        if (!RangeOk(r)) {
            state.SkipWithError("the band has no samples");
            return;
        }
    }
    // Something beyond the cleared plots: the grid and the lines.
    QImage clearMag(mag.size(), mag.format()), clearPhs(phs.size(), phs.format());
    ClearPlots(clearMag, clearPhs);
    if (mag == clearMag || phs == clearPhs) {
        state.SkipWithError("the redraw left a plot empty");
        return;
    }
    state.counters["draw_over_pass"] = pass > 0 ? draw / pass : 0;
}

}  // namespace

BENCHMARK(BM_OnePassOverTheBand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawBodeAgainstOnePass)->Unit(benchmark::kMillisecond);
