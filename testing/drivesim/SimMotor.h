// The motor side of the simulated R7: the motor parameter registers
// PM-00..PM-25 (0xFD00 + 2 i), the drive's current ratings H1-20 and H1-33
// (0xFF28, 0xFF42) and P1-55 (0x016E), all behind the P2-08 unlock pair;
// P5-01 (0x0502), which takes a write only after the configured P2-08 word;
// the identification run (PM-04 := 1, then P2-30 := 1) that after
// `identMs` sets P0-01 to 80 and leaves known identified values in
// PM-17..PM-25 (or raises `identAlarm`); and the Z-position adjustment:
// P0-09 (0x0012) the Z offset that every H2-38 (0xFE4C) step pulls toward
// the band -4..4, P0-10 (0x0014) the output current, H2-15/H2-17/H2-18
// behind the unlock pair and the Z word, H2-17's definition with a maximum
// of 10 (9 for old firmware), and inputs DI1, DI2 and EDI9 assigned to the
// functions 0x21, 0x22 and 0x23.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "DriveSim.h"

namespace kivo::sim {

class CRegisterMap;

// The identified values the run leaves in PM-17, PM-19 .. PM-25 (PM-18 stays).
inline constexpr std::array<std::int32_t, 9> kIdentifiedValues = {1234, 0, 456, 789, 321, 20000, 100, 30000, 200};

class CSimMotor {
public:
    // Maps the plain registers the model needs (series 4 only, model on).
    void Reset(const MotorModel& model, int series, CRegisterMap& regs);
    // A new model on the same registers (the run length, the alarm, ...).
    void Configure(const MotorModel& model) { model_ = model; }
    // Moves the run on; called before every request.
    void Tick(CRegisterMap& regs);
    // Register hooks: true when the access is the model's (`exception` then
    // holds 0 or a Modbus exception code). Writes are logged in `regs`.
    bool Read(std::uint16_t addr, std::uint16_t count, const CRegisterMap& regs, std::vector<std::uint16_t>& out,
              std::uint8_t& exception) const;
    bool Write(std::uint16_t addr, const std::vector<std::uint16_t>& values, CRegisterMap& regs,
               std::uint8_t& exception);
    bool Describe(std::uint16_t number, const CRegisterMap& regs, std::array<std::uint16_t, 16>& block,
                  std::uint8_t& exception) const;

    bool Running() const { return running_; }
    std::int32_t ZPosition() const { return zpos_; }
    void SetZPosition(std::int32_t v) { zpos_ = v; }

private:
    bool on_ = false;
    MotorModel model_;
    bool running_ = false;
    std::chrono::steady_clock::time_point runStart_{};
    std::int32_t zpos_ = 0;
    std::int32_t zStart_ = 0;
    std::uint16_t current_ = 0;

    enum class Gate { None, Unlock, ZWord, P501 };
    Gate GateOf(std::uint16_t addr) const;
    bool Open(Gate g, const CRegisterMap& regs) const;
    bool Mine(std::uint16_t addr) const;
};

}  // namespace kivo::sim
