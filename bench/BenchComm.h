// The link of the benchmarks that talk to the simulated drive, and the
// deadlines of their waits.
//
// Run by hand, CBenchComm is the program's own Modbus link with the baud
// rate's own read time-outs. In the smoke run (the bench_smoke tests set
// KIVO_BENCH_SMOKE) the simulated drive runs in the benchmark's own process
// beside the sanitizer-instrumented master, on a machine that may be busy
// with other builds: a drive thread kept off the processor for longer than
// the read time-out (15 ms at 115200) would fail a job whose smoke run only
// has to show that it works. There the read time-outs (the whole read's and
// the one between two characters) are kSmokeStretch times longer. A read
// still ends as soon as its answer is in, so the figures do not change: only
// an answer that a starved drive has not finished is waited for.
#pragma once

#include <chrono>
#include <cstdlib>

#include "StretchedComm.h"

namespace kivo::bench {

// True in the smoke run of the test suite.
inline bool SmokeRun() {
    const char* v = std::getenv("KIVO_BENCH_SMOKE");
    return v && *v && *v != '0';
}

inline constexpr std::uint32_t kSmokeStretch = 40;

// The stretch applies to the smoke run only.
class CBenchComm : public test::CStretchedComm {
public:
    CBenchComm() : test::CStretchedComm(SmokeRun() ? kSmokeStretch : 1) {}
};

// A wait's deadline: `normal` by hand, ten times that in the smoke run.
inline std::chrono::steady_clock::time_point Deadline(std::chrono::milliseconds normal) {
    return std::chrono::steady_clock::now() + (SmokeRun() ? 10 * normal : normal);
}

}  // namespace kivo::bench
