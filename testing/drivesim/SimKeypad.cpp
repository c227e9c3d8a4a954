/*
 * Answers register reads and writes from a set of parameter blocks held in memory. Reset creates
 * the blocks, a write to the select register picks the one that later block accesses reach, and
 * Slot packs the two register ranges into one array. Injected faults are looked up before a write
 * changes anything.
 */
#include "SimKeypad.h"

namespace kivo::sim {

namespace {
constexpr std::uint16_t kRegBlockCount = 0x715, kRegBlockSelect = 0x716, kRegDelete = 0x80B;
// Register 1279, the last value, lands in slot 1040, the last of 1041 words.
constexpr std::size_t kBlockWords = 17 + CSimKeypad::kValueRegs;
}  // namespace

void CSimKeypad::Reset(std::int32_t type, int blocks) {
    type_ = type;
    selected_ = 0;
    faults_.clear();
    // Type 0 or a count that is not positive leaves no blocks, and block registers then answer
    // exception 2.
    blocks_.assign(type ? static_cast<std::size_t>(blocks > 0 ? blocks : 0) : 0,
                   std::vector<std::uint16_t>(kBlockWords, 0));
}

std::uint8_t CSimKeypad::Read(std::uint16_t addr, std::uint16_t count, std::vector<std::uint16_t>& out) const {
    out.clear();
    // The counter is wider than the address, so a range that reaches 65535 still ends. On an
    // exception, out keeps the words read so far.
    for (std::uint32_t a = addr; a < static_cast<std::uint32_t>(addr) + count; ++a) {
        const auto r = static_cast<std::uint16_t>(a);
        if (r == kRegBlockCount)
            out.push_back(static_cast<std::uint16_t>(blocks_.size()));
        else if (r == kRegBlockSelect)
            out.push_back(static_cast<std::uint16_t>(selected_));
        else if (BlockReg(r) && selected_ < static_cast<int>(blocks_.size()))
            out.push_back(blocks_[static_cast<std::size_t>(selected_)][Slot(r)]);
        else
            return 2;
    }
    return 0;
}

std::uint8_t CSimKeypad::Write(std::uint16_t addr, const std::vector<std::uint16_t>& values) {
    // Faults are checked over the whole range first, so a refused write stores nothing. The
    // exceptions in the loop below come later and leave the earlier values of the same write in
    // place.
    for (std::size_t k = 0; k < values.size(); ++k)
        if (auto f = faults_.find(static_cast<std::uint16_t>(addr + k)); f != faults_.end()) return f->second;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const auto r = static_cast<std::uint16_t>(addr + k);
        const std::uint16_t v = values[k];
        if (r == kRegBlockSelect) {
            if (v >= blocks_.size()) return 3;
            selected_ = v;
        } else if (r == kRegDelete) {
            // 103 deletes block 3. The check for v < 100 comes first, because the unsigned
            // subtraction would wrap below it.
            if (v < 100 || v - 100u >= blocks_.size()) return 3;
            blocks_[v - 100u].assign(kBlockWords, 0);
        } else if (BlockReg(r) && selected_ < static_cast<int>(blocks_.size())) {
            blocks_[static_cast<std::size_t>(selected_)][Slot(r)] = v;
        } else {
            return 2;
        }
    }
    return 0;
}

void CSimKeypad::SetWriteFault(std::uint16_t addr, std::uint8_t code) {
    if (code)
        faults_[addr] = code;
    else
        faults_.erase(addr);
}

std::uint16_t CSimKeypad::Get(int block, std::uint16_t reg) const {
    // An unknown block or register gives 0, the same as a cleared word.
    if (block < 0 || block >= static_cast<int>(blocks_.size()) || !BlockReg(reg)) return 0;
    return blocks_[static_cast<std::size_t>(block)][Slot(reg)];
}

void CSimKeypad::Set(int block, std::uint16_t reg, std::uint16_t value) {
    if (block < 0 || block >= static_cast<int>(blocks_.size()) || !BlockReg(reg)) return;
    blocks_[static_cast<std::size_t>(block)][Slot(reg)] = value;
}

}  // namespace kivo::sim
