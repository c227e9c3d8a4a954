/*
 * Overlays live input and output states on plain map registers, refuses jogs while the servo is
 * off and zeroes the analog offsets. Reset works out the register addresses for the series, and
 * the hooks depend on them. Read patches words after the map has read them, Check judges a write
 * beforehand and AfterWrite acts on the stored result. Forcing and zeroing both look at the words
 * the map recorded for P2-08.
 */
#include "SimDio.h"

#include "SimRegisters.h"

namespace kivo::sim {

namespace {

constexpr std::uint8_t kExJogRefused = 40;
constexpr std::uint16_t kJogStop16 = 5000, kForceOn = 406, kForceOff = 400;
constexpr std::uint16_t kZeroSpeed = 7, kZeroTorque = 8;

bool Covers(std::uint16_t addr, std::size_t count, std::uint16_t reg) { return reg >= addr && reg < addr + count; }

}  // namespace

void CSimDio::Reset(int series, bool on, std::uint16_t zeroGuard, CRegisterMap& regs) {
    // Must be set before the addresses are computed, since reg depends on it: P4-07 is 0x040E with
    // two registers per parameter and 0x0407 with one.
    wide_ = series == 4 || series == 5;
    on_ = on && (wide_ || series == 1 || series == 2);
    // Independent of the on argument, so zeroing can work while the input and output model is off.
    zero_ = series == 2 && zeroGuard != 0;
    zeroGuard_ = zeroGuard;
    hardware_ = outputs_ = 0;
    servo_ = false;
    auto reg = [&](int g, int i) { return static_cast<std::uint16_t>(g * 0x100 + (wide_ ? 2 * i : i)); };
    r_ = {reg(1, 55), reg(2, 8), reg(2, 30), reg(3, 6),  reg(4, 5), reg(4, 6),
          reg(4, 7),  reg(4, 9), reg(4, 10), reg(4, 22), reg(4, 23)};
    auto map = [&](std::uint16_t a, std::uint16_t v) {
        regs.Set(a, v);
        if (wide_) regs.Set(static_cast<std::uint16_t>(a + 1), 0);
    };
    if (on_) {
        for (std::uint16_t a : {r_.p2_30, r_.p4_05, r_.p4_06, r_.p4_07, r_.p4_09}) map(a, 0);
        map(r_.p1_55, 3000);
        // Function parameters: DIn and DOn take function n, contact A.
        const std::uint16_t contactA = wide_ ? 256 : 100;
        // Input 3 is P2-12 and gets 259 in the 32-bit families or 103 in the 16-bit ones.
        for (int n = 1; n <= 8; ++n) map(reg(2, 9 + n), static_cast<std::uint16_t>(contactA + n));
        for (int n = 1; n <= 5; ++n) map(reg(2, 17 + n), static_cast<std::uint16_t>(contactA + n));
        if (wide_)
            for (int n = 9; n <= 14; ++n) map(reg(2, 27 + n), static_cast<std::uint16_t>(contactA + n));
    }
    if (zero_)
        for (std::uint16_t a : {r_.p4_10, r_.p4_22, r_.p4_23}) map(a, 0);
}

bool CSimDio::Forcing(const CRegisterMap& regs) const {
    if (!wide_) return regs.Get(r_.p4_06) != 0;
    // Searching from the newest word backwards lets the latest 406 or 400 decide, with unrelated
    // commands in between ignored. If neither was written, forcing is off.
    const std::vector<std::uint16_t>& w = regs.CommandWords();
    for (auto it = w.rbegin(); it != w.rend(); ++it)
        if (*it == kForceOn || *it == kForceOff) return *it == kForceOn;
    return false;
}

bool CSimDio::Read(std::uint16_t addr, std::uint16_t count, const CRegisterMap& regs, std::vector<std::uint16_t>& out,
                   std::uint8_t& exception) const {
    if (!on_ || (!Covers(addr, count, r_.p4_07) && !Covers(addr, count, r_.p4_09))) return false;
    // The map reads the whole range first, so neighbouring registers are answered too and the
    // states are patched in afterwards. If it fails, its exception is passed on unpatched.
    if ((exception = regs.Read(addr, count, out)) != 0) return true;
    if (Covers(addr, count, r_.p4_07)) {
        const std::uint16_t mask = regs.Get(r_.p3_06), soft = regs.Get(r_.p4_07);
        // The mask chooses the source bit by bit: hardware 0x0F, mask 0x03 and soft 0x01 give 0x0C
        // | 0x01 = 0x0D.
        out[r_.p4_07 - addr] = static_cast<std::uint16_t>((hardware_ & ~mask) | (soft & mask));
    }
    if (Covers(addr, count, r_.p4_09)) out[r_.p4_09 - addr] = Forcing(regs) ? regs.Get(r_.p4_06) : outputs_;
    return true;
}

std::uint8_t CSimDio::Check(std::uint16_t addr, const std::vector<std::uint16_t>& values,
                            const CRegisterMap& regs) const {
    if (!on_ || !Covers(addr, values.size(), r_.p4_05)) return 0;
    const std::uint16_t v = values[r_.p4_05 - addr];
    // 5000 counts as a stop in the 16-bit families; in the 32-bit ones it is treated like any
    // other speed.
    const bool stop = v == 0 || (!wide_ && v == kJogStop16);
    if (stop || servo_ || regs.Get(r_.p2_30) == 1) return 0;
    return kExJogRefused;
}

void CSimDio::AfterWrite(std::uint16_t addr, std::size_t count, CRegisterMap& regs) const {
    if (!zero_ || !Covers(addr, count, r_.p4_10)) return;
    const std::vector<std::uint16_t>& w = regs.CommandWords();
    if (w.empty() || w.back() != zeroGuard_) return;  // the command needs the guard word just before it
    const std::uint16_t cmd = regs.Get(r_.p4_10);
    // zero_ implies series 2, where a parameter takes one register, so a single Set clears the
    // whole offset.
    if (cmd == kZeroSpeed) regs.Set(r_.p4_22, 0);
    if (cmd == kZeroTorque) regs.Set(r_.p4_23, 0);
}

}  // namespace kivo::sim
