// The capture and compare side of the simulated R7 (series 4): P5-36..P5-38
// (capture start address, count captured, amount) and P5-56..P5-58 (compare
// start address, count, amount) beside P5-39, P5-59 and P5-76. With the data
// array of the cam side there (SimConfig::camArray), setting bit 0 of P5-39
// arms a capture: `captureAfterMs` later P5-38 values of a ramp (100, 200,
// 300, ...) land in the array from P5-36 on (those past its end are dropped),
// P5-37 holds how many landed and bit 0 of P5-39 clears.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "DriveSim.h"
#include "SimRegisters.h"

namespace kivo::sim {

// P5-36 (0x0548) .. P5-38, P5-39 (0x054E), P5-56 (0x0570) .. P5-58.
constexpr std::uint16_t kCapStart = 0x0548, kCapCount = 0x054A, kCapAmount = 0x054C, kCapControl = 0x054E;
constexpr std::uint16_t kCmpStart = 0x0570, kCmpCount = 0x0572, kCmpAmount = 0x0574;

// The capture and compare rows of an R7 (nothing for another series).
void AppendCaptureParams(int series, std::vector<ParamDef>& params);

class CSimCapture {
public:
    void Reset(const SimConfig& cfg) {
        cfg_ = cfg;
        armed_ = false;
    }
    // After a write the register map carried out: a set bit 0 of P5-39 arms.
    void AfterWrite(CRegisterMap& regs, std::uint16_t addr, std::size_t count);
    // Before each request: a capture whose time has come lands in `array`.
    void Poll(CRegisterMap& regs, std::vector<std::int32_t>& array);

private:
    SimConfig cfg_;
    bool armed_ = false;
    std::chrono::steady_clock::time_point due_;
};

}  // namespace kivo::sim
