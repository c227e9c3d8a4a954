#include "SimPr.h"

#include <algorithm>

namespace kivo::sim {

namespace {

constexpr std::uint16_t kR7Bit = 1u << 4;
// ATTR_708 of the new layout (see SimRegisters.cpp).
constexpr std::uint16_t kU16 = 0x0080, kS32 = 0x2000, kU32 = 0x2080, kHex = 0x4000, kRam = 0x0800;
constexpr std::uint16_t kDec1 = 0x0002;  // decimal code 2: one decimal place

// ACC/DEC times (ms), delays (ms) and target speeds (0.1 r/min) as a new drive has them.
constexpr std::int32_t kAccDefaults[16] = {200,  300,  500,  600,  800,  900,  1000, 1200,
                                           1500, 2000, 2500, 3000, 5000, 8000, 50,   30};
constexpr std::int32_t kDelayDefaults[16] = {0,    100,  200,  400,  500,  800,  1000, 1500,
                                             2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500};
constexpr std::int32_t kSpeedDefaults[16] = {200,   500,   1000,  2000,  3000,  5000,  6000,  8000,
                                             10000, 13000, 15000, 18000, 20000, 23000, 25000, 30000};

ParamDef Row(int group, int index, std::int32_t min, std::int32_t max, std::int32_t def, std::uint16_t attr,
             const char* code, const char* unit) {
    return ParamDef{
        kR7Bit, static_cast<std::uint8_t>(group), static_cast<std::uint8_t>(index), min, max, def, attr, 0, code, unit};
}

}  // namespace

void AppendPrParams(int series, std::int32_t firmware, std::vector<ParamDef>& params) {
    if (series != 4 || firmware < kR7PrFirmware) return;
    std::vector<ParamDef> rows;
    rows.push_back(Row(5, 3, 0, 0x7FFFFFFF, 0x000FEEFF, kHex | kS32, "PDEC", ""));
    rows.push_back(Row(5, 4, 0, 0x128, 0, kHex | kU16, "HMOV", ""));
    rows.push_back(Row(5, 5, 1, 20000, 1000, kU32 | kDec1, "HSPD1", "r/min"));
    rows.push_back(Row(5, 6, 1, 5000, 200, kU32 | kDec1, "HSPD2", "r/min"));
    rows.push_back(Row(5, 7, 0, 1000, 0, kU16 | kRam, "PRCM", ""));
    rows.push_back(Row(5, 8, -2147483647 - 1, 2147483647, 2147483647, kS32, "SWLP", "PUU"));
    rows.push_back(Row(5, 9, -2147483647 - 1, 2147483647, -2147483647 - 1, kS32, "SWLN", "PUU"));
    static const char* const kAc[16] = {"AC0", "AC1", "AC2",  "AC3",  "AC4",  "AC5",  "AC6",  "AC7",
                                        "AC8", "AC9", "AC10", "AC11", "AC12", "AC13", "AC14", "AC15"};
    static const char* const kDly[16] = {"DLY0", "DLY1", "DLY2",  "DLY3",  "DLY4",  "DLY5",  "DLY6",  "DLY7",
                                         "DLY8", "DLY9", "DLY10", "DLY11", "DLY12", "DLY13", "DLY14", "DLY15"};
    static const char* const kPov[16] = {"POV0", "POV1", "POV2",  "POV3",  "POV4",  "POV5",  "POV6",  "POV7",
                                         "POV8", "POV9", "POV10", "POV11", "POV12", "POV13", "POV14", "POV15"};
    for (int i = 0; i < 16; ++i) {
        rows.push_back(Row(5, 20 + i, 1, 65500, kAccDefaults[i], kU32, kAc[i], "ms"));
        rows.push_back(Row(5, 40 + i, 0, 32767, kDelayDefaults[i], kU32, kDly[i], "ms"));
        rows.push_back(Row(5, 60 + i, 1, 60000, kSpeedDefaults[i], kU32 | kDec1, kPov[i], "r/min"));
    }
    rows.push_back(Row(5, 98, 0, 0xDDDD, 0, kHex | kU16, "EVON", ""));
    rows.push_back(Row(5, 99, 0, 0xDDDD, 0, kHex | kU16, "EVOF", ""));
    // PR#00 (homing) and PR#01..PR#63: definition word, data word.
    rows.push_back(Row(6, 0, 0, 0x7FFFFFFF, 0, kHex | kS32, "PDEF0", ""));
    rows.push_back(Row(6, 1, -2147483647 - 1, 2147483647, 0, kS32, "ODEF", "PUU"));
    for (int n = 1; n <= 63; ++n) {
        const int group = n <= 49 ? 6 : 7;
        const int index = n <= 49 ? 2 * n : 2 * n - 100;
        rows.push_back(Row(group, index, 0, 0x7FFFFFFF, 0, kHex | kS32, "PDEF", ""));
        rows.push_back(Row(group, index + 1, -2147483647 - 1, 2147483647, 0, kS32, "PDAT", ""));
    }
    rows.push_back(Row(2, 52, 0, 1073741823, 100000, kU32, "IDXS", "PUU"));
    for (const ParamDef& r : rows) {
        const bool there = std::any_of(params.begin(), params.end(),
                                       [&](const ParamDef& p) { return p.group == r.group && p.index == r.index; });
        if (!there) params.push_back(r);
    }
}

namespace {

constexpr std::uint16_t kServoStatus = 0x005C;  // P0-46, bit 1: servo on

std::uint32_t Get32(const CRegisterMap& regs, std::uint16_t reg) {
    return regs.Get(reg) | static_cast<std::uint32_t>(regs.Get(static_cast<std::uint16_t>(reg + 1))) << 16;
}

void Set32(CRegisterMap& regs, std::uint16_t reg, std::uint32_t v) {
    regs.Set(reg, static_cast<std::uint16_t>(v & 0xFFFF));
    regs.Set(static_cast<std::uint16_t>(reg + 1), static_cast<std::uint16_t>(v >> 16));
}

// The first register of path n's definition word.
std::uint16_t PathRegister(int n) {
    return static_cast<std::uint16_t>(n <= 49 ? 0x600 + 4 * n : 0x700 + 2 * (2 * n - 100));
}

}  // namespace

void CSimPr::Run(CRegisterMap& regs, int path, std::chrono::steady_clock::time_point from) {
    running_ = path;
    Set32(regs, kPrCommand, static_cast<std::uint32_t>(path));
    due_ = from + std::chrono::milliseconds(cfg_.prStepMs);
}

void CSimPr::AfterWrite(CRegisterMap& regs, std::uint16_t addr, std::size_t count) {
    if (!On() || addr > kPrCommand || addr + count <= kPrCommand) return;
    const std::uint32_t command = Get32(regs, kPrCommand);
    if (command >= 1 && command <= 63 && (regs.Get(kServoStatus) & 0x0002) != 0) {
        Run(regs, static_cast<int>(command), std::chrono::steady_clock::now());
        return;
    }
    // A stop, a path number with the servo off, anything else: nothing runs.
    running_ = 0;
    Set32(regs, kPrCommand, 0);
}

void CSimPr::Poll(CRegisterMap& regs) {
    const auto now = std::chrono::steady_clock::now();
    while (running_ != 0 && now >= due_) {
        const std::uint16_t reg = PathRegister(running_);
        const std::uint32_t type = Get32(regs, reg) & 0xF;
        const auto data = static_cast<std::int32_t>(Get32(regs, static_cast<std::uint16_t>(reg + 2)));
        int next = 0;
        if (type == 3 && running_ < 63) next = running_ + 1;
        if (type == 7 && data >= 1 && data <= 63) next = data;
        if (next == 0) {
            running_ = 0;
            Set32(regs, kPrCommand, 0);
            return;
        }
        Run(regs, next, due_);
    }
}

}  // namespace kivo::sim
