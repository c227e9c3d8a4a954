// Reading a drive's parameter set through Read_N: 500 32-bit parameters
// (1000 registers) in blocks of five parameters (10 registers), from the
// simulated drive holding the line for each frame's wire time at 115200
// baud, 8E1. Every block read is compared with the drive's registers. The
// counter "ratio" is the measured time over the frames' wire time; 1.0 would
// be a link that costs nothing beyond its bits.
//
// BM_LibmodbusReference reads the same blocks with libmodbus over an
// identical simulated drive in RTU, the reference for what our link costs
// beyond it. ASCII has no libmodbus counterpart: its reference is the wire time.
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include "BenchComm.h"
#include "BenchProgramDir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "DriveSim.h"
#include "link/Comm_kivo.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"

using namespace kivo;

namespace {

constexpr int kParams = 500;
constexpr int kPerBlock = 5;
constexpr int kRegs = 2 * kPerBlock;  // per block
constexpr int kBaud = 115200;
constexpr int kBitsPerChar = 1 + 8 + 1 + 1;  // start, 8 data, even parity, stop

sim::SimConfig DriveConfig(bool rtu) {
    sim::SimConfig cfg;
    cfg.framing = rtu ? sim::Framing::RTU : sim::Framing::ASCII;
    cfg.baud = kBaud;
    cfg.parity = 'E';
    cfg.series = 4;  // R7: 32-bit parameters, two registers each
    cfg.wireTiming = true;
    return cfg;
}

// What the drive holds at a register: no two registers of the set alike.
std::uint16_t Word(std::uint16_t addr) { return static_cast<std::uint16_t>(addr * 7 + 3); }

// Groups 0..4, indexes 0..99: register g * 0x100 + 2 * i.
void FillParameters(sim::CDriveSim& drive) {
    for (int g = 0; g < kParams / 100; ++g)
        for (int r = 0; r < 200; ++r) {
            const auto addr = static_cast<std::uint16_t>(g * 0x100 + r);
            drive.SetReg(addr, Word(addr));
        }
}

// Wire time of one set: each block's request and answer (function 3).
double WireSeconds(bool rtu) {
    const int chars = rtu ? 8 + (2 * kRegs + 5) : 17 + (4 * kRegs + 11);
    return double(kParams / kPerBlock) * chars * kBitsPerChar / kBaud;
}

// Times readBlock over every block of the set, checks what each block
// brought, and reports the counters.
void TimeSets(benchmark::State& state, bool rtu, const std::function<bool(std::uint16_t, std::uint16_t*)>& readBlock) {
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int g = 0; g < kParams / 100; ++g) {
            for (int b = 0; b < 100 / kPerBlock; ++b) {
                const auto addr = static_cast<std::uint16_t>(g * 0x100 + b * kRegs);
                std::uint16_t buf[kRegs];
                std::fill(std::begin(buf), std::end(buf), 0xEEEE);
                if (!readBlock(addr, buf)) return;
                for (int k = 0; k < kRegs; ++k)
                    if (buf[k] != Word(static_cast<std::uint16_t>(addr + k))) {
                        state.SkipWithError(("register " + std::to_string(addr + k) + " read as " +
                                             std::to_string(buf[k]) + ", the drive holds " +
                                             std::to_string(Word(static_cast<std::uint16_t>(addr + k))))
                                                .c_str());
                        return;
                    }
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["wire_ms"] = WireSeconds(rtu) * 1000.0;
    state.counters["ratio"] = seconds / double(state.iterations()) / WireSeconds(rtu);
}

void BM_ReadParameterSet(benchmark::State& state) {
    const bool rtu = state.range(0) != 0;
    kivo::bench::CBenchProgramDir folder;
    sim::CDriveSim drive(DriveConfig(rtu));
    if (!folder.Ok() || !drive.Start()) {
        state.SkipWithError("no temporary folder or simulated drive");
        return;
    }
    FillParameters(drive);
    IniSettings()->WriteString("Ports", "COM1", drive.PtyPath());

    kivo::bench::CBenchComm comm;
    comm.PortIndex = 0;
    comm.BaudIndex = 5;                // 115200
    comm.ProtocolIndex = rtu ? 7 : 4;  // 8E1
    comm.Station = 1;
    if (!comm.OpenCom()) {
        state.SkipWithError(gLastError.get().c_str());
        return;
    }
    TimeSets(state, rtu, [&](std::uint16_t addr, std::uint16_t* buf) {
        if (comm.Read_N(addr, kRegs, buf)) return true;
        state.SkipWithError(gLastError.get().c_str());
        return false;
    });
    comm.CloseCom();
}

void BM_LibmodbusReference(benchmark::State& state) {
    sim::CDriveSim drive(DriveConfig(true));
    if (!drive.Start()) {
        state.SkipWithError("the simulated drive did not start");
        return;
    }
    FillParameters(drive);
    modbus_t* ctx = modbus_new_rtu(drive.PtyPath().c_str(), kBaud, 'E', 8, 1);
    if (!ctx) {
        state.SkipWithError("modbus_new_rtu failed");
        return;
    }
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) != 0) {
        state.SkipWithError(modbus_strerror(errno));
        modbus_free(ctx);
        return;
    }
    TimeSets(state, true, [&](std::uint16_t addr, std::uint16_t* buf) {
        if (modbus_read_registers(ctx, addr, kRegs, buf) == kRegs) return true;
        state.SkipWithError(modbus_strerror(errno));
        return false;
    });
    modbus_close(ctx);
    modbus_free(ctx);
}

}  // namespace

BENCHMARK(BM_ReadParameterSet)->ArgName("rtu")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibmodbusReference)->Unit(benchmark::kMillisecond)->UseRealTime();
