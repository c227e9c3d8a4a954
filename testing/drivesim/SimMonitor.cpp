/*
 * Sits in front of the register map and answers the accesses that deal with monitor values. Read
 * and Write return true when they have dealt with the access, with exception telling whether it
 * failed, and false when the caller is to go on with it. On series 2, 4 and 5 a select write arms
 * one read of the value; series 1 keeps its selection for repeated reads.
 */
#include "SimMonitor.h"

#include "SimRegisters.h"

namespace kivo::sim {

namespace {

constexpr std::uint16_t kStatusRegs = 18, kSelections = 34, kBlockRegs = 50, kMapWords = 70;
constexpr int kStatusCount = 5, kBlockCount = 8;

std::uint32_t Pair(const CRegisterMap& regs, std::uint16_t addr) {
    return static_cast<std::uint32_t>(regs.Get(addr)) | static_cast<std::uint32_t>(regs.Get(addr + 1)) << 16;
}

// The register of parameter `half` (group byte, index byte) on the 32-bit families.
std::uint16_t ParamRegister(std::uint32_t half) {
    // 0x020A, group 2 and index 10, gives 0x214.
    return static_cast<std::uint16_t>(((half >> 8) & 0xFF) * 0x100 + (half & 0xFF) * 2);
}

}  // namespace

void CSimMonitor::Reset(int series, int firmware, CRegisterMap& regs) {
    series_ = series;
    firmware_ = firmware;
    selected_ = 0;
    armed_ = false;
    // Other series have no configured words here. Values in fixed_ survive a reset.
    if (series != 4 && series != 5) return;
    // The words the master configures take writes; the presenting registers
    // stay as the register map has them.
    for (int a = 0; a < 2 * kStatusCount; ++a) regs.Set(static_cast<std::uint16_t>(kSelections + a), 0);
    for (int a = 0; a < 2 * kBlockCount; ++a) regs.Set(static_cast<std::uint16_t>(kMapWords + a), 0);
}

std::int32_t CSimMonitor::Value(int code) const {
    if (auto it = fixed_.find(code); it != fixed_.end()) return it->second;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    // Without a fixed value the result shows its code and changes every 100 ms: code 7 gives 7123
    // when 12.3 s have passed since start_.
    return code * 1000 + static_cast<std::int32_t>((ms / 100) % 1000);
}

bool CSimMonitor::Read(std::uint16_t addr, std::uint16_t count, bool open, const CRegisterMap& regs,
                       std::vector<std::uint16_t>& out, std::uint8_t& exception) {
    exception = 0;
    // The selection serves one read; the next read of this register falls through to the checks
    // below until a new code is written.
    if ((series_ == 4 || series_ == 5) && addr == ValReg() && count == 2 && armed_) {
        armed_ = false;
        const auto v = static_cast<std::uint32_t>(Value(selected_));
        out = {static_cast<std::uint16_t>(v & 0xFFFF), static_cast<std::uint16_t>(v >> 16)};
        return true;
    }
    const bool block = addr >= kBlockRegs && addr < kBlockRegs + 2 * kBlockCount;
    const bool status = addr >= kStatusRegs && addr < kStatusRegs + 2 * kStatusCount;
    if ((series_ == 4 || series_ == 5) && count == 2 && addr % 2 == 0 && (block || status)) {
        // Each presenting pair has its configuration pair at the same offset: a read at 54 uses
        // the words at 74 and 75.
        const std::uint16_t config = block ? static_cast<std::uint16_t>(kMapWords + (addr - kBlockRegs))
                                           : static_cast<std::uint16_t>(kSelections + (addr - kStatusRegs));
        const std::uint32_t word = Pair(regs, config);
        if (word == 0) return false;  // not configured: the register as it is
        // The register's own faults still apply.
        if ((exception = regs.Read(addr, count, out)) != 0) return true;
        std::uint32_t v = 0;
        if (block) {
            const std::uint32_t lo = word & 0xFFFF, hi = word >> 16;
            // The same parameter in both halves means its full 32-bit value. Two different ones
            // each give their low word, the one in the low half coming first.
            if (lo == hi)
                v = Pair(regs, ParamRegister(lo));
            else
                v = static_cast<std::uint32_t>(regs.Get(ParamRegister(hi))) << 16 | regs.Get(ParamRegister(lo));
        } else {
            v = static_cast<std::uint32_t>(Value(static_cast<std::int32_t>(word)));
        }
        out = {static_cast<std::uint16_t>(v & 0xFFFF), static_cast<std::uint16_t>(v >> 16)};
        return true;
    }
    if (series_ == 1 && addr == 0x602 && count == 1) {
        if (!open) {
            exception = 2;
            return true;
        }
        out = {static_cast<std::uint16_t>(Value(selected_))};
        return true;
    }
    if (series_ == 2 && addr == 4 && count == 1 && armed_) {
        armed_ = false;
        // A single register carries just the low 16 bits of the value.
        out = {static_cast<std::uint16_t>(Value(selected_))};
        return true;
    }
    return false;
}

bool CSimMonitor::Write(std::uint16_t addr, std::uint16_t value, bool open, std::uint8_t& exception) {
    exception = 0;
    if ((series_ == 4 || series_ == 5) && addr == SelReg()) {
        selected_ = value;
        armed_ = true;
        return true;
    }
    if (series_ == 1 && addr == 0x600) {
        if (open) selected_ = value;
        // The selection is noted, but the write is not claimed, so the caller still handles it as
        // an ordinary one.
        return false;
    }
    if (series_ == 1 && addr == 0x601) {
        // While open, the write is accepted and its value dropped.
        if (!open) exception = 2;
        return true;
    }
    if (series_ == 2 && addr == 4) {
        selected_ = value;
        armed_ = true;
        return true;
    }
    return false;
}

}  // namespace kivo::sim
