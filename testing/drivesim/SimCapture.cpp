/*
 * Adds the capture and compare parameters and plays a delayed capture into the array that the
 * caller passes in. AfterWrite only arms it and notes the due time; a later Poll fills the array
 * and updates the registers, so nothing lands until Poll is called. Start and amount are read from
 * the map at that moment, not when the capture is armed.
 */
#include "SimCapture.h"

#include <algorithm>

namespace kivo::sim {

namespace {

constexpr std::uint16_t kR7Bit = 1u << 4;
constexpr std::uint16_t kU16 = 0x0080, kU32 = 0x2080;

std::uint32_t Get32(const CRegisterMap& regs, std::uint16_t reg) {
    return regs.Get(reg) | static_cast<std::uint32_t>(regs.Get(static_cast<std::uint16_t>(reg + 1))) << 16;
}

void Set32(CRegisterMap& regs, std::uint16_t reg, std::uint32_t v) {
    regs.Set(reg, static_cast<std::uint16_t>(v & 0xFFFF));
    regs.Set(static_cast<std::uint16_t>(reg + 1), static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

void AppendCaptureParams(int series, std::vector<ParamDef>& params) {
    if (series != 4) return;
    const ParamDef rows[] = {
        {kR7Bit, 5, 36, 0, 4095, 0, kU16, 0, "CAST", ""}, {kR7Bit, 5, 37, 0, 4096, 0, kU16, 0, "CANO", ""},
        {kR7Bit, 5, 38, 1, 4096, 1, kU32, 0, "CAAX", ""}, {kR7Bit, 5, 56, 0, 4095, 0, kU16, 0, "CMST", ""},
        {kR7Bit, 5, 57, 0, 4096, 0, kU16, 0, "CMNO", ""}, {kR7Bit, 5, 58, 1, 4096, 1, kU32, 0, "CMAX", ""},
    };
    for (const ParamDef& r : rows) {
        // Rows already present for the same group and index win, so no parameter appears twice.
        const bool there = std::any_of(params.begin(), params.end(),
                                       [&](const ParamDef& p) { return p.group == r.group && p.index == r.index; });
        if (!there) params.push_back(r);
    }
}

void CSimCapture::AfterWrite(CRegisterMap& regs, std::uint16_t addr, std::size_t count) {
    if (cfg_.series != 4 || cfg_.camArray <= 0) return;
    if (addr > kCapControl || addr + count <= kCapControl) return;
    if ((regs.Get(kCapControl) & 1) == 0) return;
    armed_ = true;
    // Setting the bit again while a capture is pending restarts the delay.
    due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(cfg_.captureAfterMs);
}

void CSimCapture::Poll(CRegisterMap& regs, std::vector<std::int32_t>& array) {
    if (!armed_ || std::chrono::steady_clock::now() < due_) return;
    armed_ = false;
    const std::uint32_t start = Get32(regs, kCapStart);
    const std::uint32_t amount = Get32(regs, kCapAmount);
    std::uint32_t landed = 0;
    // The loop stops at the end of the array. With 10 values, start 8 and amount 5, elements 8 and
    // 9 receive 100 and 200 and landed is 2.
    for (std::uint32_t k = 0; k < amount && start + k < array.size(); ++k, ++landed)
        array[start + k] = static_cast<std::int32_t>(100 * (k + 1));
    Set32(regs, kCapCount, landed);
    // Bit 0 alone is cleared; the other bits of P5-39 keep their values.
    regs.Set(kCapControl, static_cast<std::uint16_t>(regs.Get(kCapControl) & ~1u));
}

}  // namespace kivo::sim
