// Our real-input FFT (FFTReal) beside FFTW's real-input transform in single
// precision on the same data, at 1024, 4096, 65536 and 2^20 points. FFTW is
// planned once per length outside the timing, with FFTW_ESTIMATE and with
// FFTW_MEASURE, each plan on the very arrays it then transforms.
//
// BM_FFTRealAgainstFftw times the three in turn in each iteration and gives
// the ratios (ours over each FFTW plan) as counters, with the largest error
// of ours and of both FFTW float plans against FFTW in double precision;
// five repetitions, of which the median is the figure (goal:
// ours_over_estimate at most 1.5, err_ours within FFTW float's). Each FFTW
// plan is made without the wisdom of the plans before it.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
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

// A single-precision FFTW plan with its own input and output arrays. FFTW
// may overwrite the arrays while it plans (FFTW_MEASURE does), so the signal
// is copied into the planned input afterwards; the arrays are never replaced.
class CFftwf {
public:
    CFftwf(int n, unsigned flags)
        : m_n(n),
          m_in(fftwf_alloc_real(static_cast<std::size_t>(n))),
          m_out(fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1))) {
        m_plan = fftwf_plan_dft_r2c_1d(n, m_in, m_out, flags);
    }
    ~CFftwf() {
        if (m_plan) fftwf_destroy_plan(m_plan);
        fftwf_free(m_out);
        fftwf_free(m_in);
    }
    CFftwf(const CFftwf&) = delete;
    CFftwf& operator=(const CFftwf&) = delete;

    bool Ok() const { return m_plan && m_in && m_out; }
    void Load(const std::vector<float>& x) {
        std::memcpy(m_in, x.data(), sizeof(float) * static_cast<std::size_t>(m_n));
    }
    void Run() { fftwf_execute(m_plan); }
    const fftwf_complex* Out() const { return m_out; }

private:
    int m_n;
    float* m_in;
    fftwf_complex* m_out;
    fftwf_plan m_plan = nullptr;
};

struct ERRORS {
    // Largest line error, relative to the largest magnitude: ours, FFTW
    // float planned with FFTW_ESTIMATE and with FFTW_MEASURE.
    double ours = 0, estimate = 0, measure = 0;
};

// Ours and FFTW float against FFTW in double precision on the same signal.
ERRORS LargestErrors(int n) {
    const std::vector<float> x = Signal(n);
    std::vector<float> f(static_cast<std::size_t>(n));
    FFTReal fft(n);
    fft.Forward(f.data(), x.data());
    // Without the wisdom of earlier plans, FFTW_ESTIMATE plans as on a first run.
    fftwf_forget_wisdom();
    CFftwf est(n, FFTW_ESTIMATE), meas(n, FFTW_MEASURE);
    est.Load(x);
    est.Run();
    meas.Load(x);
    meas.Run();

    std::vector<double> in(x.begin(), x.end());
    std::vector<fftw_complex> ref(static_cast<std::size_t>(n / 2 + 1));
    fftw_plan p = fftw_plan_dft_r2c_1d(n, in.data(), ref.data(), FFTW_ESTIMATE);
    std::copy(x.begin(), x.end(), in.begin());
    fftw_execute(p);
    fftw_destroy_plan(p);

    ERRORS e;
    double top = 0;
    for (int m = 0; m <= n / 2; ++m) {
        const auto i = static_cast<std::size_t>(m);
        const double re = f[i];
        const double im = m == 0 || m == n / 2 ? 0.0 : -f[static_cast<std::size_t>(n / 2 + m)];
        e.ours = std::max(e.ours, std::hypot(re - ref[i][0], im - ref[i][1]));
        e.estimate = std::max(e.estimate, std::hypot(est.Out()[i][0] - ref[i][0], est.Out()[i][1] - ref[i][1]));
        e.measure = std::max(e.measure, std::hypot(meas.Out()[i][0] - ref[i][0], meas.Out()[i][1] - ref[i][1]));
        top = std::max(top, std::hypot(ref[i][0], ref[i][1]));
    }
    e.ours /= top;
    e.estimate /= top;
    e.measure /= top;
    return e;
}

void BM_FFTReal(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (const ERRORS e = LargestErrors(n); !(e.ours < 1e-4)) {
        state.SkipWithError(("FFTReal differs from FFTW by " + std::to_string(e.ours)).c_str());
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

void Fftwf(benchmark::State& state, unsigned flags) {
    const int n = static_cast<int>(state.range(0));
    fftwf_forget_wisdom();
    CFftwf p(n, flags);
    if (!p.Ok()) {
        state.SkipWithError("FFTW could not plan");
        return;
    }
    p.Load(Signal(n));
    for (auto _ : state) {
        p.Run();
        benchmark::DoNotOptimize(p.Out());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_fftwf_estimate(benchmark::State& state) { Fftwf(state, FFTW_ESTIMATE); }
void BM_fftwf_measure(benchmark::State& state) { Fftwf(state, FFTW_MEASURE); }

// Ours, FFTW_ESTIMATE and FFTW_MEASURE in turn on the same signal in each
// iteration; the counters are the ratios of the summed times.
void BM_FFTRealAgainstFftw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const ERRORS e = LargestErrors(n);
    if (!(e.ours < 1e-4)) {
        state.SkipWithError(("FFTReal differs from FFTW by " + std::to_string(e.ours)).c_str());
        return;
    }
    const std::vector<float> x = Signal(n);
    std::vector<float> f(static_cast<std::size_t>(n));
    FFTReal fft(n);
    fftwf_forget_wisdom();
    CFftwf est(n, FFTW_ESTIMATE), meas(n, FFTW_MEASURE);
    if (!est.Ok() || !meas.Ok()) {
        state.SkipWithError("FFTW could not plan");
        return;
    }
    est.Load(x);
    meas.Load(x);
    // Each one's code and tables warm before the first timed round.
    fft.Forward(f.data(), x.data());
    est.Run();
    meas.Run();
    using Clock = std::chrono::steady_clock;
    double ours = 0, tEst = 0, tMeas = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        fft.Forward(f.data(), x.data());
        benchmark::DoNotOptimize(f.data());
        const auto t1 = Clock::now();
        est.Run();
        benchmark::DoNotOptimize(est.Out());
        const auto t2 = Clock::now();
        meas.Run();
        benchmark::DoNotOptimize(meas.Out());
        const auto t3 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        tEst += std::chrono::duration<double>(t2 - t1).count();
        tMeas += std::chrono::duration<double>(t3 - t2).count();
    }
    const double it = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ours_us"] = 1e6 * ours / it;
    state.counters["estimate_us"] = 1e6 * tEst / it;
    state.counters["measure_us"] = 1e6 * tMeas / it;
    state.counters["ours_over_estimate"] = tEst > 0 ? ours / tEst : 0;
    state.counters["ours_over_measure"] = tMeas > 0 ? ours / tMeas : 0;
    state.counters["err_ours"] = e.ours;
    state.counters["err_estimate"] = e.estimate;
    state.counters["err_measure"] = e.measure;
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {1 << 10, 1 << 12, 1 << 16, 1 << 20}) b->Arg(n);
}

}  // namespace

BENCHMARK(BM_FFTReal)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fftwf_estimate)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fftwf_measure)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FFTRealAgainstFftw)
    ->Apply(Sizes)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
