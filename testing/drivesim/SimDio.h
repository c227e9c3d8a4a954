// The digital inputs and outputs of the simulated drive (SimConfig::dio), and
// the analog zeroing of the T family (SimConfig::zeroGuard).
//
//   P4-07  DI states: DIn follows the PC (the last word written to P4-07)
//          while bit n-1 of the mask P3-06 is set, else its hardware input
//   P4-09  DO states: the forced word P4-06 while forcing is on (32-bit
//          families: between 406 and 400 on P2-08; 16-bit families: while
//          P4-06 is not 0), else the drive's own outputs
//   P4-05  a jog speed or direction is refused with exception 40 unless the
//          servo is on or P2-30 forces it (1); 0 and 5000 (stop) always pass
//   T:     P4-10 := 7 (speed) or 8 (torque) right after the guard word on
//          P2-08 sets the offset P4-22 or P4-23 to 0
// The registers are plain registers of the map (P1-55 starts at 3000, the
// function parameters P2-10 ... P2-22 and P2-36 ... P2-41 at function n with
// contact A); the model reads them there, so a test may still set them.
#pragma once

#include <cstdint>
#include <vector>

namespace kivo::sim {

class CRegisterMap;

class CSimDio {
public:
    // Maps the registers when the model is on; off: every hook passes.
    void Reset(int series, bool on, std::uint16_t zeroGuard, CRegisterMap& regs);
    void SetHardwareInputs(std::uint16_t bits) { hardware_ = bits; }
    void SetDriveOutputs(std::uint16_t bits) { outputs_ = bits; }
    void SetServoOn(bool on) { servo_ = on; }

    // True when the read is the model's (`exception` 0 or a Modbus code).
    bool Read(std::uint16_t addr, std::uint16_t count, const CRegisterMap& regs, std::vector<std::uint16_t>& out,
              std::uint8_t& exception) const;
    // 0, or the exception that refuses the write before it is carried out.
    std::uint8_t Check(std::uint16_t addr, const std::vector<std::uint16_t>& values, const CRegisterMap& regs) const;
    // After a write the register map carried out.
    void AfterWrite(std::uint16_t addr, std::size_t count, CRegisterMap& regs) const;

private:
    struct Regs {
        std::uint16_t p1_55, p2_08, p2_30, p3_06, p4_05, p4_06, p4_07, p4_09, p4_10, p4_22, p4_23;
    };
    bool on_ = false, wide_ = false, zero_ = false;
    std::uint16_t zeroGuard_ = 0;
    Regs r_{};
    std::uint16_t hardware_ = 0, outputs_ = 0;
    bool servo_ = false;
    bool Forcing(const CRegisterMap& regs) const;
};

}  // namespace kivo::sim
