/*
 * Models the cam data array behind the register map and the burn that copies it to a stored image.
 * Reset and Configure decide whether the model is active and publish the array size. Read and
 * Write then claim a request by returning true or leave it to the map, while AfterWrite reacts to
 * words the map already holds. The array address lives in the map at P5-11, not in a member, so
 * the window moves when those registers change. No timer runs for the burn: the first read of
 * P2-08 after its due time completes it.
 */
#include "SimCam.h"

#include <algorithm>

#include "SimRegisters.h"

namespace kivo::sim {

namespace {

constexpr std::uint16_t kP5_10 = 0x0514, kP5_11 = 0x0516, kP5_12 = 0x0518;
constexpr std::uint16_t kP5_81 = 0x05A2, kP5_88 = 0x05B0, kP5_92 = 0x05B8;
constexpr std::uint16_t kProtection = 0x050A;
constexpr std::uint16_t kP2_08 = 0x0210;
constexpr std::uint16_t kP5_19Number = 0x0513;
constexpr std::uint16_t kBurnDone = 999;

std::uint16_t Lo(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFF); }
std::uint16_t Hi(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16); }

}  // namespace

// The burned image starts as a copy of the zeroed array, so both begin with the same length. An
// inactive model returns before touching a register.
void CSimCam::Reset(CRegisterMap& regs, const SimConfig& cfg) {
    active_ = cfg.series == 4 && cfg.camArray > 0;
    array_.assign(active_ ? static_cast<std::size_t>(std::max(0, cfg.camArray)) : 0, 0);
    burned_ = array_;
    burns_ = 0;
    burning_ = false;
    lastCommand_ = 0;
    cfg_ = cfg;
    if (!active_) return;
    // The bound includes the second word of P5-92, so the loop clears 0x05A2 to 0x05B9, 24
    // registers.
    for (std::uint16_t a = kP5_81; a <= kP5_92 + 1; ++a) regs.Set(a, 0);
    regs.Set(kP5_11, 0);
    regs.Set(static_cast<std::uint16_t>(kP5_11 + 1), 0);
    Apply(regs, cfg);
}

// A change between active and inactive goes through Reset and loses the array values; any other
// change goes through Apply, which keeps them.
void CSimCam::Configure(CRegisterMap& regs, const SimConfig& cfg) {
    if (active_ != (cfg.series == 4 && cfg.camArray > 0)) {
        Reset(regs, cfg);
        return;
    }
    if (active_) Apply(regs, cfg);
}

void CSimCam::Apply(CRegisterMap& regs, const SimConfig& cfg) {
    // Resizing keeps the values both sizes share and fills new ones with 0. The burned image
    // follows, so the two vectors stay equally long.
    if (static_cast<int>(array_.size()) != cfg.camArray) {
        array_.resize(static_cast<std::size_t>(std::max(0, cfg.camArray)), 0);
        burned_.resize(array_.size(), 0);
    }
    cfg_ = cfg;
    const auto n = static_cast<std::int32_t>(array_.size());
    regs.Set(kP5_10, Lo(n));
    regs.Set(static_cast<std::uint16_t>(kP5_10 + 1), Hi(n));
    if (!cfg.password) {
        regs.Set(kProtection, static_cast<std::uint16_t>(cfg.protection));
        regs.Set(static_cast<std::uint16_t>(kProtection + 1), 0);
    }
}

bool CSimCam::Read(CRegisterMap& regs, std::uint16_t addr, std::uint16_t count, std::vector<std::uint16_t>& out,
                   std::uint8_t& exception) {
    exception = 0;
    if (!active_) return false;
    // Computed in 32 bits so that a range at the top of the address space does not wrap: 0xFFFF +
    // 2 gives 0x10001.
    const std::uint32_t end = static_cast<std::uint32_t>(addr) + count;
    // This runs before the window test and does not claim the read: with P2-08 set to 999, the
    // function goes on to return false and the map answers.
    if (burning_ && addr <= kP2_08 && end > kP2_08 && std::chrono::steady_clock::now() >= burnDone_) {
        burning_ = false;
        regs.Set(kP2_08, kBurnDone);
        regs.Set(static_cast<std::uint16_t>(kP2_08 + 1), 0);
    }
    if (addr != kP5_12) return false;
    if (count != 2 && count != 4) {
        exception = kExIllegalValue;
        return true;
    }
    const std::uint32_t at =
        static_cast<std::uint32_t>(regs.Get(static_cast<std::uint16_t>(kP5_11 + 1))) << 16 | regs.Get(kP5_11);
    const std::uint32_t values = count / 2u;
    // Subtracting avoids the wrap that at + values could have. With 10 values and address 9, a
    // 4-register read needs 2 but 10 - 9 leaves 1, so it is refused and P5-11 stays at 9.
    if (at >= array_.size() || array_.size() - at < values) {
        exception = kExIllegalValue;
        return true;
    }
    out.clear();
    for (std::uint32_t i = 0; i < values; ++i) {
        out.push_back(Lo(array_[at + i]));
        out.push_back(Hi(array_[at + i]));
    }
    // After the last value the address equals the array size, so a further access is refused until
    // P5-11 is set again.
    regs.Set(kP5_11, Lo(static_cast<std::int32_t>(at + values)));
    regs.Set(static_cast<std::uint16_t>(kP5_11 + 1), Hi(static_cast<std::int32_t>(at + values)));
    return true;
}

bool CSimCam::Write(CRegisterMap& regs, std::uint16_t addr, const std::vector<std::uint16_t>& values,
                    std::uint8_t& exception) {
    exception = 0;
    if (!active_) return false;
    const std::uint32_t end = static_cast<std::uint32_t>(addr) + values.size();
    // Touching either word of P5-10 refuses the whole write, even one that starts below it: two
    // values from 0x0513 end at 0x0515 and are caught.
    if (addr <= kP5_10 + 1 && end > kP5_10) {
        exception = kExReadOnly;
        return true;
    }
    if (addr != kP5_12) return false;
    if (values.size() != 2 && values.size() != 4) {
        exception = kExIllegalValue;
        return true;
    }
    const std::uint32_t at =
        static_cast<std::uint32_t>(regs.Get(static_cast<std::uint16_t>(kP5_11 + 1))) << 16 | regs.Get(kP5_11);
    const std::uint32_t n = static_cast<std::uint32_t>(values.size() / 2);
    if (at >= array_.size() || array_.size() - at < n) {
        exception = kExIllegalValue;
        return true;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        // The low word comes first: 0x0001 followed by 0xFFFF becomes 0xFFFF0001, which is -65535.
        // The words go into the array, so they are logged here one register at a time.
        array_[at + i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(values[2 * i + 1]) << 16 | values[2 * i]);
        regs.LogWrite(static_cast<std::uint16_t>(addr + 2 * i), values[2 * i]);
        regs.LogWrite(static_cast<std::uint16_t>(addr + 2 * i + 1), values[2 * i + 1]);
    }
    regs.Set(kP5_11, Lo(static_cast<std::int32_t>(at + n)));
    regs.Set(static_cast<std::uint16_t>(kP5_11 + 1), Hi(static_cast<std::int32_t>(at + n)));
    return true;
}

void CSimCam::AfterWrite(CRegisterMap& regs, std::uint16_t addr, std::size_t count) {
    if (!active_) return;
    const std::uint32_t end = static_cast<std::uint32_t>(addr) + count;
    if (addr <= kP5_88 + 1 && end > kP5_88) {
        const bool on = (regs.Get(kP5_88) & 0x000F) != 0;
        const std::uint16_t hi = regs.Get(static_cast<std::uint16_t>(kP5_88 + 1));
        // The top nibble is rebuilt from X whatever the client wrote there, and the other 12 bits
        // stay: with X = 3, a high word of 0x2005 becomes 0x1005.
        regs.Set(static_cast<std::uint16_t>(kP5_88 + 1), static_cast<std::uint16_t>((hi & 0x0FFF) | (on ? 0x1000 : 0)));
    }
    if (addr <= kP2_08 && end > kP2_08) {
        const std::uint16_t word = regs.Get(kP2_08);
        // A pair of two zeros turns the burn off. Without that test a first write of 0 would
        // match, because lastCommand_ also starts at 0.
        if ((cfg_.burnWord1 != 0 || cfg_.burnWord2 != 0) && lastCommand_ == cfg_.burnWord1 && word == cfg_.burnWord2) {
            burned_ = array_;
            ++burns_;
            burning_ = true;
            burnDone_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(cfg_.burnMs);
        }
        // Updated after the comparison, so the pair must arrive as consecutive writes to P2-08;
        // another word in between breaks it.
        lastCommand_ = word;
    }
}

void CSimCam::AfterDescribe(std::uint16_t number, std::array<std::uint16_t, 16>& block) const {
    // A negative p519Attr leaves the block as it was; otherwise word 6 alone is replaced.
    if (active_ && number == kP5_19Number && cfg_.p519Attr >= 0) block[6] = static_cast<std::uint16_t>(cfg_.p519Attr);
}

}  // namespace kivo::sim
