// The cam side of the simulated R7 (series 4): the drive's data array behind
// P5-10 .. P5-13, the cam parameters P5-81 .. P5-92 with the engaged state of
// P5-88, the protection word at 0x050A and the EEPROM burn through P2-08.
//
//   P5-10 (0x0514)  array size (read only)
//   P5-11 (0x0516)  array address of the next P5-12 access
//   P5-12 (0x0518)  array window: 2 registers carry one value, 4 registers
//                   (P5-12 and P5-13) two consecutive values; the address
//                   moves on by one per value. A transfer past the end of the
//                   array is refused (exception 3) and changes nothing.
//   P5-81 .. P5-92  plain two-word registers (0x05A2 .. 0x05B9)
//   P5-88 (0x05B0)  bits 28-31 (S, read only) follow the cam command X
//                   (bits 0-3): 1 while X is not 0, else 0
//   0x050A          protection status (0: password protection on)
//   P2-08 (0x0210)  the configured burn pair (word 1, then word 2) stores the
//                   array; `burnMs` later P2-08 reads 999
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "DriveSim.h"

namespace kivo::sim {

class CRegisterMap;

class CSimCam {
public:
    // Maps the cam registers after the register map was built: series 4 with
    // an array (camArray > 0); without one, P5-10 .. P5-13 stay plain
    // parameters and nothing of this is there.
    void Reset(CRegisterMap& regs, const SimConfig& cfg);
    // Carries over a new configuration; the array keeps its values unless the
    // cam side comes or goes.
    void Configure(CRegisterMap& regs, const SimConfig& cfg);

    // Register hooks: true when the access is the cam's (`exception` then
    // holds 0 or a Modbus exception code).
    bool Read(CRegisterMap& regs, std::uint16_t addr, std::uint16_t count, std::vector<std::uint16_t>& out,
              std::uint8_t& exception);
    bool Write(CRegisterMap& regs, std::uint16_t addr, const std::vector<std::uint16_t>& values,
               std::uint8_t& exception);
    // After a write the register map carried out: the engaged state and the
    // burn command.
    void AfterWrite(CRegisterMap& regs, std::uint16_t addr, std::size_t count);
    // The 0xF0 block of P5-19 with the configured ATTR_708.
    void AfterDescribe(std::uint16_t number, std::array<std::uint16_t, 16>& block) const;

    // --fail-after N: the N-th read from now (function 3, any register) is
    // carried out and left without an answer, once; 0 takes it away.
    void FailReadAfter(int n) { failAfter_ = n > 0 ? n : 0; }
    // Counts a read; true for the one that gets no answer.
    bool CountRead() { return failAfter_ > 0 && --failAfter_ == 0; }

    bool Active() const { return active_; }
    std::vector<std::int32_t>& Array() { return array_; }
    const std::vector<std::int32_t>& Burned() const { return burned_; }
    int Burns() const { return burns_; }

private:
    void Apply(CRegisterMap& regs, const SimConfig& cfg);
    bool active_ = false;
    int failAfter_ = 0;
    std::vector<std::int32_t> array_, burned_;
    int burns_ = 0;
    SimConfig cfg_;
    std::uint16_t lastCommand_ = 0;
    bool burning_ = false;
    std::chrono::steady_clock::time_point burnDone_{};
};

}  // namespace kivo::sim
