#include "SimMotor.h"

#include "SimRegisters.h"

namespace kivo::sim {

namespace {

constexpr std::uint16_t kPm00 = 0xFD00, kPmEnd = 0xFD34;  // PM-00 .. PM-25, two words each
constexpr std::uint16_t kPm04 = 0xFD08;
constexpr std::uint16_t kPm17 = 0xFD22;
constexpr std::uint16_t kH120 = 0xFF28, kH133 = 0xFF42;
constexpr std::uint16_t kP155 = 0x016E;
constexpr std::uint16_t kP501 = 0x0502;
constexpr std::uint16_t kP001 = 0x0002, kP009 = 0x0012, kP010 = 0x0014;
constexpr std::uint16_t kP230 = 0x023C;
constexpr std::uint16_t kH215 = 0xFE1E, kH217 = 0xFE22, kH218 = 0xFE24, kH238 = 0xFE4C;
constexpr std::uint16_t kH217Number = 0xFE11;
constexpr std::uint16_t kIdentDone = 80;
// The electrical identification's hidden registers: H3-09, H3-10, H3-11, H3-13, H2-28.
constexpr std::uint16_t kH309 = 0xFF12, kH310 = 0xFF14, kH311 = 0xFF16, kH313 = 0xFF1A, kH228 = 0xFE38;
// Its plain parameters: P1-12, P5-07, P5-60, P1-37, P2-02, P2-06, P2-25, P2-26, P2-49, P6-04, P5-20, P5-40.
constexpr std::uint16_t kElectricPlain[] = {0x0118, 0x050E, 0x0578, 0x014A, 0x0204, 0x020C,
                                            0x0232, 0x0234, 0x0262, 0x0608, 0x0528, 0x0550};

// Defaults of the motor registers (PM-00 .. PM-25).
constexpr std::int32_t kPmDefaults[26] = {0, 0,  2500, 2048, 0, 0, 0, 0, 0, 0, 2, 3000, 5000,
                                          0, 30, 100,  0,    0, 0, 0, 0, 0, 0, 0, 0,    0};
// Functions of DI1 .. DI8 (P2-10 .. P2-17) and DI9 .. DI14 (P2-36 .. P2-41):
// DI1 EMGS, DI2 and DI9 the other two inputs the Z adjustment frees.
constexpr std::uint16_t kInputs[14] = {0x0121, 0x0122, 0x0103, 0x0104, 0x0105, 0x0106, 0x0107,
                                       0x0108, 0x0123, 0x0110, 0x0111, 0x0112, 0x0113, 0x0114};

std::uint16_t InputReg(int i) { return static_cast<std::uint16_t>(i < 8 ? 0x0214 + 2 * i : 0x0248 + 2 * (i - 8)); }

void Put32(CRegisterMap& regs, std::uint16_t addr, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    regs.Set(addr, static_cast<std::uint16_t>(u & 0xFFFF));
    regs.Set(static_cast<std::uint16_t>(addr + 1), static_cast<std::uint16_t>(u >> 16));
}

}  // namespace

std::uint8_t CRegisterMap::ReadFaultIn(std::uint16_t addr, std::uint16_t count) const {
    for (std::uint32_t a = addr; a < static_cast<std::uint32_t>(addr) + count; ++a)
        if (const auto f = readFaults_.find(static_cast<std::uint16_t>(a)); f != readFaults_.end()) return f->second;
    return 0;
}

std::uint8_t CRegisterMap::WriteFaultIn(std::uint16_t addr, std::uint16_t count) const {
    for (std::uint32_t a = addr; a < static_cast<std::uint32_t>(addr) + count; ++a)
        if (const auto f = writeFaults_.find(static_cast<std::uint16_t>(a)); f != writeFaults_.end()) return f->second;
    return 0;
}

void CSimMotor::Reset(const MotorModel& model, int series, CRegisterMap& regs) {
    model_ = model;
    on_ = model.on && series == 4;
    running_ = false;
    zpos_ = zStart_ = model.zStart;
    current_ = 35;
    if (!on_) return;
    for (int i = 0; i < 26; ++i) Put32(regs, static_cast<std::uint16_t>(kPm00 + 2 * i), kPmDefaults[i]);
    Put32(regs, kH120, 300);
    Put32(regs, kH133, 900);
    Put32(regs, kP155, 155);
    Put32(regs, kP501, 0);
    Put32(regs, kP230, 0);
    Put32(regs, 0x0022, 0);  // P0-17, P0-18: what P0-09 and P0-10 report
    Put32(regs, 0x0024, 0);
    for (std::uint16_t h : {kH215, kH217, kH218, kH238}) Put32(regs, h, 0);
    for (int i = 0; i < 14; ++i) Put32(regs, InputReg(i), kInputs[i]);
    if (!model.electric) return;
    for (std::uint16_t r : {kH309, kH310, kH228}) Put32(regs, r, 0);
    Put32(regs, kH311, model.h3_11);
    Put32(regs, kH313, model.ratedSpeed);
    for (std::uint16_t r : kElectricPlain) Put32(regs, r, 0);
}

void CSimMotor::Tick(CRegisterMap& regs) {
    if (!on_ || !running_) return;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - runStart_).count();
    if (ms < model_.identMs) return;
    running_ = false;
    if (model_.identAlarm != 0) {
        regs.SetAlarm(model_.identAlarm);
        return;
    }
    for (std::size_t i = 0; i < kIdentifiedValues.size(); ++i) {
        if (i == 1) continue;  // PM-18 is not identified
        Put32(regs, static_cast<std::uint16_t>(kPm17 + 2 * i), kIdentifiedValues[i]);
    }
    Put32(regs, kP001, kIdentDone);
}

bool CSimMotor::Mine(std::uint16_t addr) const {
    if (addr >= kPm00 && addr < kPmEnd) return true;
    switch (addr & 0xFFFE) {
    case kH120:
    case kH133:
    case kP155:
    case kP501:
    case kP230:
    case kP009:
    case kP010:
    case kH215:
    case kH217:
    case kH218:
    case kH238: return true;
    case kH309:
    case kH310:
    case kH311:
    case kH313:
    case kH228: return model_.electric;
    default: return false;
    }
}

CSimMotor::Gate CSimMotor::GateOf(std::uint16_t addr) const {
    if (addr >= 0xFE00 && addr < 0xFF00) return Gate::ZWord;
    if ((addr & 0xFFFE) == kP501) return Gate::P501;
    if (addr >= 0xFD00 || (addr & 0xFFFE) == kP155) return Gate::Unlock;
    return Gate::None;
}

bool CSimMotor::Open(Gate g, const CRegisterMap& regs) const {
    const std::vector<std::uint16_t>& words = regs.CommandWords();
    const std::uint16_t last = words.empty() ? 0 : words.back();
    switch (g) {
    case Gate::None: return true;
    case Gate::Unlock: return regs.ParamAccessOpen();
    case Gate::ZWord: return regs.ParamAccessOpen() && (model_.zWord == 0 || last == model_.zWord);
    case Gate::P501: return model_.p501Word == 0 ? last != 0 : last == model_.p501Word;
    }
    return false;
}

bool CSimMotor::Read(std::uint16_t addr, std::uint16_t count, const CRegisterMap& regs, std::vector<std::uint16_t>& out,
                     std::uint8_t& exception) const {
    exception = 0;
    if (!on_ || !Mine(addr)) return false;
    const auto last = static_cast<std::uint16_t>(addr + count - 1);
    if (!Mine(last) || GateOf(last) != GateOf(addr)) {
        exception = kExIllegalAddress;
        return true;
    }
    if (const std::uint8_t f = regs.ReadFaultIn(addr, count)) {
        exception = f;
        return true;
    }
    // P5-01 reads without its word; the others need their gate.
    if (GateOf(addr) != Gate::P501 && !Open(GateOf(addr), regs)) {
        exception = kExIllegalAddress;
        return true;
    }
    out.clear();
    for (std::uint32_t a = addr; a <= last; ++a) {
        const auto r = static_cast<std::uint16_t>(a);
        const auto z = static_cast<std::uint32_t>(zpos_);
        if ((r & 0xFFFE) == kP009)
            out.push_back(static_cast<std::uint16_t>(r & 1 ? z >> 16 : z & 0xFFFF));
        else if (r == kP010)
            out.push_back(current_);
        else if (r == kP010 + 1)
            out.push_back(0);
        else
            out.push_back(regs.Get(r));
    }
    return true;
}

bool CSimMotor::Write(std::uint16_t addr, const std::vector<std::uint16_t>& values, CRegisterMap& regs,
                      std::uint8_t& exception) {
    exception = 0;
    if (!on_ || !Mine(addr) || values.empty()) return false;
    const auto last = static_cast<std::uint16_t>(addr + values.size() - 1);
    if (!Mine(last) || GateOf(last) != GateOf(addr) || (addr & 0xFFFE) == kP009 || (addr & 0xFFFE) == kP010) {
        exception = kExIllegalAddress;
        return true;
    }
    if ((addr & 0xFFFE) == kH120 || (addr & 0xFFFE) == kH133) {
        exception = kExReadOnly;
        return true;
    }
    if (const std::uint8_t f = regs.WriteFaultIn(addr, static_cast<std::uint16_t>(values.size()))) {
        exception = f;
        return true;
    }
    if (!Open(GateOf(addr), regs)) {
        exception = kExIllegalAddress;
        return true;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto r = static_cast<std::uint16_t>(addr + i);
        regs.Set(r, values[i]);
        regs.LogWrite(r, values[i]);
        if (r == kH238) {
            // Each step of the adjustment pulls the offset toward the band.
            const int step = values[i] > 100 ? 100 : values[i];
            zpos_ = 3 + static_cast<std::int32_t>(static_cast<std::int64_t>(zStart_ - 3) * (100 - step) / 100);
            current_ = static_cast<std::uint16_t>(step);
        }
        if (r == kP230) {
            if (values[i] == 1 && regs.Get(kPm04) == 1 && !running_) {
                running_ = true;
                runStart_ = std::chrono::steady_clock::now();
            } else if (values[i] == 0xFFFF) {
                running_ = false;  // the identification mode ends
                if (regs.Get(kP001) == kIdentDone) regs.Set(kP001, 0);
            }
        }
        if (r == kPm04 && values[i] == 0) running_ = false;
    }
    return true;
}

bool CSimMotor::Describe(std::uint16_t number, const CRegisterMap& regs, std::array<std::uint16_t, 16>& block,
                         std::uint8_t& exception) const {
    exception = 0;
    if (!on_ || number != kH217Number) return false;
    if (!Open(Gate::ZWord, regs)) {
        exception = kExIllegalAddress;
        return true;
    }
    block.fill(0);
    block[1] = static_cast<std::uint16_t>(model_.oldZadjust ? 9 : 10);  // maximum, low word
    block[6] = 0x0080;                                                  // 16-bit unsigned
    block[15] = regs.Get(kH217);
    return true;
}

}  // namespace kivo::sim
