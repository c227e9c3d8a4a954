// Downloading a 721-point cam table into the simulated R7's data array: P5-11
// once, then 360 four-register pair writes and one two-register write, with
// the drive holding the line for each frame's wire time at 115200 baud, 8E1,
// RTU and ASCII. The counter "ratio" is the measured time over the frames' wire time
// (requests and answers); 1.0 would be a link that costs nothing beyond its bits.
#include <benchmark/benchmark.h>

#include "BenchProgramDir.h"

#include <chrono>
#include <memory>
#include <vector>

#include "DriveSim.h"
#include "ecam/CamTransfer.h"
#include "link/Comm_kivo.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"

using namespace kivo;

namespace {

constexpr int kPoints = 721;
constexpr int kBaud = 115200;
constexpr int kBitsPerChar = 1 + 8 + 1 + 1;  // start, 8 data, even parity, stop

void BM_DownloadCamTable(benchmark::State& state) {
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
    cfg.camArray = 800;
    cfg.wireTiming = true;
    sim::CDriveSim drive(cfg);
    if (!drive.Start()) {
        state.SkipWithError("the simulated drive did not start");
        return;
    }
    IniSettings()->WriteString("Ports", "COM1", drive.PtyPath());
    auto comm = std::make_shared<CKIVO_COMM>();
    comm->PortIndex = 0;
    comm->BaudIndex = 5;                // 115200
    comm->ProtocolIndex = rtu ? 7 : 4;  // 8E1
    comm->Station = 1;
    if (!comm->OpenCom()) {
        state.SkipWithError(gLastError.get().c_str());
        return;
    }
    gComm.store(comm);
    std::vector<std::int32_t> table(kPoints);
    for (int i = 0; i < kPoints; ++i) table[static_cast<std::size_t>(i)] = i * 1000 - 7;

    // Function 16 frames, request and answer: RTU 9 + 2 * registers and 8
    // bytes; ASCII ":", the hex of 8 + 2 * registers and of 7 bytes, CR LF each.
    auto frame = [rtu](int regs) { return rtu ? (9 + 2 * regs) + 8 : (2 * (8 + 2 * regs) + 3) + 17; };
    const int chars = frame(2) + (kPoints / 2) * frame(4) + frame(2);
    const double wire = double(chars) * kBitsPerChar / kBaud;

    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::uint16_t start[2] = {0, 0};
        std::string err;
        if (!comm->Write_N(kCamRegP511, 2, start) || !CamWriteTable(table, err)) {
            state.SkipWithError(err.empty() ? gLastError.get().c_str() : err.c_str());
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    comm->CloseCom();
    gComm.store(std::make_shared<BASE_COMM>());
    state.counters["wire_ms"] = wire * 1000.0;
    state.counters["ratio"] = seconds / double(state.iterations()) / wire;
}

}  // namespace

BENCHMARK(BM_DownloadCamTable)
    ->ArgName("rtu")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
