// The position-register side of the R7 (firmware 1025 and later): the path
// words P6-00..P7-27, the speed and time tables, the global and homing
// settings of the paths. Rows added to the R7's table by CRegisterMap::Build.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "DriveSim.h"
#include "SimRegisters.h"

namespace kivo::sim {

// The oldest R7 firmware that has the path tables.
constexpr std::int32_t kR7PrFirmware = 1025;

// Appends the path parameters of an R7 of `firmware` to `params` (rows whose
// group and index are already there are left out); nothing for another series
// or an older firmware.
void AppendPrParams(int series, std::int32_t firmware, std::vector<ParamDef>& params);

// P5-07 (0x050E), the PR command, and P2-52 (0x0268), the index position.
constexpr std::uint16_t kPrCommand = 0x050E, kPrIndexPosition = 0x0268;
constexpr std::uint16_t kPrStop = 1000;

// The R7's path motion: writing N (1..63) to P5-07 with the servo on runs
// path N for `prStepMs`, P5-07 reading N meanwhile. Then a TYPE 3 path runs
// the next one, a JUMP (TYPE 7) its target (its data word), and anything else
// ends with P5-07 reading 0. 1000 stops at once; with the servo off a command
// is taken and nothing moves.
class CSimPr {
public:
    void Reset(const SimConfig& cfg) {
        cfg_ = cfg;
        running_ = 0;
    }
    // After a write the register map carried out.
    void AfterWrite(CRegisterMap& regs, std::uint16_t addr, std::size_t count);
    // Before each request: the running path moves on when its time is up.
    void Poll(CRegisterMap& regs);

private:
    bool On() const { return cfg_.series == 4 && cfg_.firmware >= kR7PrFirmware; }
    void Run(CRegisterMap& regs, int path, std::chrono::steady_clock::time_point from);
    SimConfig cfg_;
    int running_ = 0;  // the path running now, 0: none
    std::chrono::steady_clock::time_point due_;
};

}  // namespace kivo::sim
