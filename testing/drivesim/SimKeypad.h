// A keypad of the KIVO family connected in place of a drive: it identifies
// as its device type (family 3, series 0x800 or 0x801) and keeps parameter
// files in numbered ROM blocks.
//
//   0x715       number of blocks (read)
//   0x716       block select for the block registers
//   0x80B       writing n + 100 deletes block n (its registers read 0 again)
//   0..16       header of the selected block (0: 0x5A5A while in use)
//   256..1279   its values
// Any other register answers exception 2.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace kivo::sim {

class CSimKeypad {
public:
    static constexpr std::uint16_t kValueRegs = 1024;

    // Type 0: no keypad (the hooks answer nothing).
    void Reset(std::int32_t type, int blocks);
    bool On() const { return type_ != 0; }
    std::int32_t Type() const { return type_; }

    // Register hooks (only while On): 0 or a Modbus exception code.
    std::uint8_t Read(std::uint16_t addr, std::uint16_t count, std::vector<std::uint16_t>& out) const;
    std::uint8_t Write(std::uint16_t addr, const std::vector<std::uint16_t>& values);
    // A write touching `addr` is refused with `code` (0 clears).
    void SetWriteFault(std::uint16_t addr, std::uint8_t code);

    // Raw access to block `block`'s register `reg` (header 0..16, values from 256).
    std::uint16_t Get(int block, std::uint16_t reg) const;
    void Set(int block, std::uint16_t reg, std::uint16_t value);

private:
    bool BlockReg(std::uint16_t addr) const { return addr <= 16 || (addr >= 256 && addr < 256 + kValueRegs); }
    std::int32_t type_ = 0;
    int selected_ = 0;
    std::vector<std::vector<std::uint16_t>> blocks_;  // per block: 17 header words, then the values
    std::map<std::uint16_t, std::uint8_t> faults_;
    static std::size_t Slot(std::uint16_t addr) { return addr <= 16 ? addr : 17 + (addr - 256); }
};

}  // namespace kivo::sim
