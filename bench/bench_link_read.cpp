// Reading a drive's parameter set through Read_N: 500 32-bit parameters
// (1000 registers) in blocks of five parameters (10 registers), from the
// simulated drive holding the line for each frame's wire time at 115200
// baud, 8E1. The counter "ratio" is the measured time over the frames' wire
// time; 1.0 would be a link that costs nothing beyond its bits.
#include <benchmark/benchmark.h>

#include "BenchProgramDir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DriveSim.h"
#include "link/Comm_kivo.h"
#include "platform/process/ProgramDir.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

using namespace kivo;

namespace {

constexpr int kParams = 500;
constexpr int kPerBlock = 5;
constexpr int kBaud = 115200;
constexpr int kBitsPerChar = 1 + 8 + 1 + 1;  // start, 8 data, even parity, stop

void BM_ReadParameterSet(benchmark::State& state) {
    const bool rtu = state.range(0) != 0;
    kivo::bench::CBenchProgramDir folder;
    if (!folder.Ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }

    sim::SimConfig cfg;
    cfg.station = 1;
    cfg.framing = rtu ? sim::Framing::RTU : sim::Framing::ASCII;
    cfg.baud = kBaud;
    cfg.dataBits = 8;
    cfg.parity = 'E';
    cfg.stopBits = 1;
    cfg.family = 3;
    cfg.series = 4;  // R7: 32-bit parameters, two registers each
    cfg.subtype = 0;
    cfg.firmware = 1003;
    cfg.extra = 0;
    cfg.wireTiming = true;
    sim::CDriveSim drive(cfg);
    if (!drive.Start()) {
        state.SkipWithError("the simulated drive did not start");
        return;
    }
    // Groups 0..4, indexes 0..99: register g * 0x100 + 2 * i.
    for (int g = 0; g < kParams / 100; ++g)
        for (int r = 0; r < 200; ++r)
            drive.SetReg(static_cast<std::uint16_t>(g * 0x100 + r), static_cast<std::uint16_t>(r));
    IniSettings()->WriteString("Ports", "COM1", drive.PtyPath());

    CKIVO_COMM comm;
    comm.PortIndex = 0;
    comm.BaudIndex = 5;                // 115200
    comm.ProtocolIndex = rtu ? 7 : 4;  // 8E1
    comm.Station = 1;
    if (!comm.OpenCom()) {
        state.SkipWithError(gLastError.get().c_str());
        return;
    }

    // Characters on the wire per block: request and answer.
    const int regs = 2 * kPerBlock;
    const int chars = rtu ? 8 + (2 * regs + 5) : 17 + (4 * regs + 11);
    const double wirePerSet = double(kParams / kPerBlock) * chars * kBitsPerChar / kBaud;

    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int g = 0; g < kParams / 100; ++g) {
            for (int b = 0; b < 100 / kPerBlock; ++b) {
                std::uint16_t buf[2 * kPerBlock];
                if (!comm.Read_N(static_cast<std::uint16_t>(g * 0x100 + b * regs), regs, buf)) {
                    state.SkipWithError(gLastError.get().c_str());
                    return;
                }
                benchmark::DoNotOptimize(buf);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    comm.CloseCom();
    const double perSet = seconds / double(state.iterations());
    state.counters["wire_ms"] = wirePerSet * 1000.0;
    state.counters["ratio"] = perSet / wirePerSet;
}

}  // namespace

BENCHMARK(BM_ReadParameterSet)->ArgName("rtu")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
