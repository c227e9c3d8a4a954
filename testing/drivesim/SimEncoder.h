// The motor encoder of the simulated drive (series 4 and 5) behind the H2
// mailbox: an EEPROM of 256 words and five flash pages of 256 words.
//
//   0xFE24 index (2 words)   0xFE26 data (2 words)   0xFE28 command (2 words)
//   0xFE2A status (0 done)   0xFE2C result (4 words: the answer in words 0, 2)
//
// A write that reaches the command register carries the command out:
//   8  with index 70: select flash page `data` (0..4)
//   9  EEPROM[index] := data       10 read EEPROM[index]: result word 0
//   11 FLASH[page][index] := data  12 read FLASH[page][index]: its high byte in
//                                     the low byte of word 0, its low byte in
//                                     the high byte of word 2
// Any other command, an index out of range or a page above 4 sets status 1.
// The mailbox opens once the last three words written to P2-08 are the
// configured sequence (SimConfig::encoderUnlock); closed, its registers
// refuse every access (exception 2). Only with SimConfig::encoderMemory;
// otherwise the mailbox belongs to the tools' bar-code store (SimTools.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "DriveSim.h"

namespace kivo::sim {

class CRegisterMap;

class CSimEncoder {
public:
    // Contents at their start values: EEPROM word i is 0x1000 + i, flash
    // word i of page p is p * 0x100 + i; then Configure.
    void Reset(const SimConfig& cfg);
    // Whether the model is there, and its unlock words.
    void Configure(const SimConfig& cfg);

    // Register hooks; true when the access is the mailbox's (`exception`
    // then holds 0 or a Modbus exception code).
    bool Read(std::uint16_t addr, std::uint16_t count, const CRegisterMap& regs, std::vector<std::uint16_t>& out,
              std::uint8_t& exception) const;
    bool Write(std::uint16_t addr, const std::vector<std::uint16_t>& values, const CRegisterMap& regs,
               std::uint8_t& exception);

    // Every command carried out, in order.
    const std::vector<EncoderCommand>& Commands() const { return log_; }
    std::uint16_t Eeprom(int i) const { return eeprom_[static_cast<std::size_t>(i & 0xFF)]; }
    void SetEeprom(int i, std::uint16_t v) { eeprom_[static_cast<std::size_t>(i & 0xFF)] = v; }

private:
    static constexpr std::uint16_t kFirst = 0xFE24, kEnd = 0xFE30;  // the mailbox's registers
    bool Open(const CRegisterMap& regs) const;
    void Execute();
    bool on_ = false;
    std::array<std::uint16_t, 3> words_{};
    std::array<std::uint16_t, kEnd - kFirst> cells_{};
    std::array<std::uint16_t, 256> eeprom_{};
    std::array<std::array<std::uint16_t, 256>, 5> flash_{};
    int page_ = 0;
    std::vector<EncoderCommand> log_;
};

}  // namespace kivo::sim
