// What the developer tools of the master reach on the simulated R7: the
// hidden group H2 behind the unlock pair and the internal-access code (the
// SVPWM test value H2-15 and the test mode H2-17), P2-15..P2-17 with their
// alarm-13 bits and the forced servo on through P2-15, and the encoder
// mailbox H2-18..H2-22 over a 16-byte encoder store behind its own
// three-word unlock.
//
//   0xFE1E/0xFE1F H2-15   0xFE22/0xFE23 H2-17       (access code open)
//   0xFE24 H2-18 index    0xFE26 H2-19 data word    0xFE28 H2-20 command
//   0xFE2A H2-21 status   0xFE2C H2-22 data read    (encoder unlock open)
//   commands: 10 read word index-10, 9 write it, 8 with index 101 and the
//   S_CMD guard word: apply S_CMD. A zero word to P2-08 closes both.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "DriveSim.h"

namespace kivo::sim {

class CRegisterMap;

class CSimTools {
public:
    // Takes the configuration; `map` puts P2-15..P2-17 into a freshly built
    // register map of an R7.
    void Reset(const SimConfig& cfg, CRegisterMap& regs, bool map);
    void Configure(const SimConfig& cfg);

    // Register hooks, before the parameter table. True when the request is
    // the tools' own (`exception` then holds 0 or an exception code); a
    // P2-08 or P2-15 write is seen and left to the table (false), with
    // `servo` set to 1 or 0 when P2-15 forces the servo on or off.
    bool Read(std::uint16_t addr, std::uint16_t count, std::vector<std::uint16_t>& out, std::uint8_t& exception);
    bool Write(std::uint16_t addr, const std::vector<std::uint16_t>& values, bool paramAccessOpen,
               std::uint8_t& exception, int& servo);

    SimToolsState State() const;
    void RefuseCommandWord(std::uint16_t word) { refuse_ = word; }

private:
    bool active_ = false;  // an R7
    std::uint16_t accessCode_ = 0;
    std::array<std::uint16_t, 3> encoderUnlock_{};
    std::uint16_t scmd_ = 0;
    int encoderRefuse_ = 0;
    std::optional<std::uint16_t> refuse_;
    bool h2Open_ = false, encoderOpen_ = false, scmdSet_ = false;
    std::deque<std::uint16_t> recent_;  // the last three P2-08 words
    std::map<std::uint16_t, std::uint16_t> h2_;
    std::uint16_t index_ = 0, data_ = 0, status_ = 0, out_ = 0;
    std::array<std::uint8_t, 16> store_{};
    std::vector<std::uint16_t> indexes_;
    void Command(std::uint16_t cmd);
};

}  // namespace kivo::sim
