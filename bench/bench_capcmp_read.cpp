// Reading the simulated R7's data array of 800 values into the capture/compare
// window's work copy: P5-81 and P5-10 .. P5-13, P5-11 once, then 400
// four-register pair reads, with the drive holding the line for each frame's
// wire time at 115200 baud, 8E1, RTU and ASCII. Beside it the frames' own wire
// time (requests and answers); the counter "ratio" is the measured time over
// it, 1.0 being a link that costs nothing beyond its bits. BM_SameFramesRaw
// sends the same requests straight through the link (no lock, no model) as the
// reference of what the link itself costs. Both compare what they read with the
// drive's array.
#include <benchmark/benchmark.h>

#include "BenchComm.h"
#include "BenchProgramDir.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "DriveSim.h"
#include "link/ComLock.h"
#include "link/Comm_kivo.h"
#include "motion/CapCmp_ds.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"

using namespace kivo;

namespace {

constexpr int kValues = 800;
constexpr int kBaud = 115200;
constexpr int kBitsPerChar = 1 + 8 + 1 + 1;  // start, 8 data, even parity, stop

// The same requests sent straight through the link; the array's values in `out`.
bool SameFramesRaw(BASE_COMM& comm, std::vector<std::int32_t>& out) {
    std::int32_t v[4] = {};
    const std::uint16_t zero[2] = {0, 0};
    if (!comm.Read_N_INT(kCcRegP581, 2, v) || !comm.Read_N_INT(kCcRegP510, 4, v) || !comm.Write_N(kCcRegP511, 2, zero))
        return false;
    out.clear();
    for (int i = 0; i < kValues / 2; ++i) {
        if (!comm.Read_N_INT(kCcRegP512, 2, v)) return false;
        out.insert(out.end(), v, v + 2);
    }
    return true;
}

void Run(benchmark::State& state, bool raw) {
    const bool rtu = state.range(0) != 0;
    kivo::bench::CBenchProgramDir folder;
    if (!folder.Ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    sim::SimConfig cfg;
    cfg.framing = rtu ? sim::Framing::RTU : sim::Framing::ASCII;
    cfg.baud = kBaud;
    cfg.parity = 'E';
    cfg.series = 4;
    cfg.camArray = kValues;
    cfg.wireTiming = true;
    sim::CDriveSim drive(cfg);
    if (!drive.Start()) {
        state.SkipWithError("the simulated drive did not start");
        return;
    }
    std::vector<std::int32_t> values(kValues);
    for (int i = 0; i < kValues; ++i) values[static_cast<std::size_t>(i)] = i * 1000 - 70000;
    drive.SetDataArray(values);
    IniSettings()->WriteString("Ports", "COM1", drive.PtyPath());
    auto comm = std::make_shared<kivo::bench::CBenchComm>();
    comm->PortIndex = 0;
    comm->BaudIndex = 5;                // 115200
    comm->ProtocolIndex = rtu ? 7 : 4;  // 8E1
    comm->Station = 1;
    if (!comm->OpenCom()) {
        state.SkipWithError(gLastError.get().c_str());
        return;
    }
    gComm.store(comm);
    CreateComMutex(folder.Path() + "/locks");
    gOnLine = true;

    // Function 3: RTU 8 bytes asked, 5 + 2 * registers answered; ASCII ":",
    // the hex of 7 and of 4 + 2 * registers bytes, CR LF each. Function 16
    // (P5-11): RTU 9 + 2 * registers and 8; ASCII the hex of 8 + 2 * registers and of 7.
    auto read = [rtu](int regs) { return rtu ? 8 + (5 + 2 * regs) : 17 + (2 * (4 + 2 * regs) + 3); };
    auto write = [rtu](int regs) { return rtu ? (9 + 2 * regs) + 8 : (2 * (8 + 2 * regs) + 3) + 17; };
    const int chars = read(4) + read(8) + write(2) + (kValues / 2) * read(4);
    const double wire = double(chars) * kBitsPerChar / kBaud;

    double seconds = 0;
    std::string wrong;
    for (auto _ : state) {
        CAP_CMP_MODEL m;
        std::vector<std::int32_t> rawValues;
        const auto t0 = std::chrono::steady_clock::now();
        std::string err;
        if (raw ? !SameFramesRaw(*comm, rawValues) : !CcReadDataArray(m, false, err)) {
            wrong = raw ? gLastError.get() : err;
            break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if ((raw ? rawValues : m.AryVals) != values) {
            wrong =
                raw ? "the values read differ from the drive's array" : "the work copy differs from the drive's array";
            break;
        }
    }
    gOnLine = false;
    comm->CloseCom();
    gComm.store(std::make_shared<BASE_COMM>());
    if (!wrong.empty()) {
        state.SkipWithError(wrong.c_str());
        return;
    }
    state.counters["wire_ms"] = wire * 1000.0;
    state.counters["read_ms"] = seconds / double(state.iterations()) * 1000.0;
    state.counters["ratio"] = seconds / double(state.iterations()) / wire;
}

void BM_ReadDataArray(benchmark::State& state) { Run(state, false); }
void BM_SameFramesRaw(benchmark::State& state) { Run(state, true); }

}  // namespace

BENCHMARK(BM_SameFramesRaw)
    ->ArgName("rtu")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_ReadDataArray)
    ->ArgName("rtu")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
