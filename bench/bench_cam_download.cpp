// Downloading a 721-point cam table into the simulated R7's data array: P5-11
// once, then 360 four-register pair writes and one two-register write, with
// the drive holding the line for each frame's wire time at 115200 baud, 8E1,
// RTU and ASCII. After each download the drive's array is compared with the
// table. The counter "ratio" is the measured time over the frames' wire time
// (requests and answers); 1.0 would be a link that costs nothing beyond its bits.
#include <benchmark/benchmark.h>

#include "BenchComm.h"
#include "BenchProgramDir.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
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
    std::vector<std::int32_t> table(kPoints);
    for (int i = 0; i < kPoints; ++i) table[static_cast<std::size_t>(i)] = i * 1000 - 7;

    // Function 16 frames, request and answer: RTU 9 + 2 * registers and 8
    // bytes; ASCII ":", the hex of 8 + 2 * registers and of 7 bytes, CR LF each.
    auto frame = [rtu](int regs) { return rtu ? (9 + 2 * regs) + 8 : (2 * (8 + 2 * regs) + 3) + 17; };
    const int chars = frame(2) + (kPoints / 2) * frame(4) + frame(2);
    const double wire = double(chars) * kBitsPerChar / kBaud;

    // What the drive's array must hold after a download: the table, then
    // what was there before (nothing).
    std::vector<std::int32_t> expected(static_cast<std::size_t>(cfg.camArray), 0);
    std::copy(table.begin(), table.end(), expected.begin());
    double seconds = 0;
    std::string wrong;
    for (auto _ : state) {
        drive.SetDataArray(std::vector<std::int32_t>(static_cast<std::size_t>(cfg.camArray), 0));
        const auto t0 = std::chrono::steady_clock::now();
        const std::uint16_t start[2] = {0, 0};
        std::string err;
        if (!comm->Write_N(kCamRegP511, 2, start) || !CamWriteTable(table, err)) {
            wrong = err.empty() ? gLastError.get() : err;
            break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const std::vector<std::int32_t> got = drive.DataArray();
        if (got != expected) {
            const auto at = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
            const auto i = at.first - got.begin();
            wrong = "the drive's array differs from the table at " + std::to_string(i) +
                    (at.first == got.end() ? " (too short)"
                                           : ": " + std::to_string(*at.first) + " instead of " +
                                                 std::to_string(expected[static_cast<std::size_t>(i)]));
            break;
        }
    }
    comm->CloseCom();
    gComm.store(std::make_shared<BASE_COMM>());
    if (!wrong.empty()) {
        state.SkipWithError(wrong.c_str());
        return;
    }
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
