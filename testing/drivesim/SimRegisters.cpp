#include "SimRegisters.h"

#include "SimParaSet.h"
#include "SimCapture.h"
#include "SimPr.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kivo::sim {

namespace {

constexpr std::uint16_t S(int series) { return static_cast<std::uint16_t>(1u << series); }
constexpr std::uint16_t kR = S(1), kT = S(2), kR7 = S(4), kT7 = S(5), kK = S(6), kR7S = S(8);
constexpr std::uint16_t kOld = kR | kT;
constexpr std::uint16_t kNew = kR7 | kT7 | kK | kR7S;

// ATTR_708 of the old (16-bit) layout: bit 0 word, 1 signed, 2 RAM, 3 EEPROM,
// 4 parameter file, 5 read only, 8-11 decimal places, 13 left out of a
// write-all.
constexpr std::uint16_t kOldRw = 0x001D;
constexpr std::uint16_t kOldRwSigned = kOldRw | 0x0002;
constexpr std::uint16_t kOldRo = 0x0021;
constexpr std::uint16_t kOldCmd = 0x2005;  // RAM only, not in files, never written by a write-all
constexpr std::uint16_t kOldDec1 = 0x0100;
// ATTR_709 of the old layout: bit 13 hex display.
constexpr std::uint16_t kOldHex = 0x2000;

// ATTR_708 of the new (32-bit) layout: bits 0-2 decimal code (d = code - 1),
// 4 not in write-all, 7 unsigned, 8 not while servo on, 9 after reboot,
// 10 read only, 11 RAM only, 13 32-bit, 14-15 display base (non-zero: hex).
constexpr std::uint16_t kU16 = 0x0080;
constexpr std::uint16_t kS32 = 0x2000;
constexpr std::uint16_t kU32 = 0x2080;
constexpr std::uint16_t kHex = 0x4000;
constexpr std::uint16_t kSon = 0x0100;
constexpr std::uint16_t kReboot = 0x0200;
constexpr std::uint16_t kRo = 0x0400;
constexpr std::uint16_t kRam = 0x0800;
constexpr std::uint16_t kNoWriteAll = 0x0010;

// Parameters of the 16-bit families. Add rows here; the register is
// group * 0x100 + index.
const ParamDef kOldTable[] = {
    {kOld, 0, 0, 0, 32767, 0, kOldRo, 0, "FWVER", "", Role::Firmware},
    {kOld, 0, 1, 0, 0xFFFF, 0, kOldRo, kOldHex, "ALRM", "", Role::Alarm},
    {kOld, 0, 2, 0, 18, 0, kOldRw, 0, "STSEL", ""},
    {kT, 0, 9, 0, 0xFFFF, 0, kOldRo, kOldHex, "SVSTS", "", Role::ServoStatus},   // 0x0009: drive status, bit 1 servo on
    {kR, 0, 17, 0, 0xFFFF, 0, kOldRo, kOldHex, "SVSTS", "", Role::ServoStatus},  // 0x0011: drive status, bit 1 servo on
    {kOld, 1, 0, 0, 0x1132, 0x2, kOldRw, kOldHex, "PLSIN", ""},
    {kOld, 1, 1, 0, 0x0110, 0, kOldRw, kOldHex, "CTLMD", ""},
    {kOld, 1, 34, 1, 20000, 200, kOldRw, 0, "TACC", "ms"},
    {kOld, 1, 35, 1, 20000, 200, kOldRw, 0, "TDEC", "ms"},
    {kOld, 1, 36, 0, 10000, 0, kOldRw, 0, "TSCRV", "ms"},
    {kOld, 1, 40, -5000, 5000, 0, kOldRwSigned, 0, "VOFS", "mV"},
    {kOld, 2, 0, 0, 1023, 35, kOldRw, 0, "KPP", "rad/s"},
    {kOld, 2, 4, 0, 20000, 500, kOldRw, 0, "KVP", "rad/s"},
    {kOld, 2, 6, 0, 1023, 100, kOldRw, 0, "KVI", ""},
    {kOld, 2, 8, 0, 0xFFFF, 0, kOldCmd, kOldHex, "SPCMD", "", Role::AccessWord},
    {kR, 3, 0, 1, 127, 1, kOldRw, 0, "STADR", "", Role::Station},
    {kT, 3, 0, 1, 254, 1, kOldRw, 0, "STADR", "", Role::Station},
    {kOld, 3, 1, 0, 7, 1, kOldRw, 0, "BAUD", "", Role::BaudIndex},
    {kOld, 3, 2, 0, 9, 6, kOldRw, 0, "PROTO", "", Role::ProtocolIndex},
    {kOld, 3, 3, 0, 1, 0, kOldRw, 0, "CMFLT", ""},
    {kOld, 3, 4, 0, 200, 0, kOldRw | kOldDec1, 0, "CMWDT", "sec"},
    {kOld, 3, 5, 0, 1, 0, kOldRw, 0, "CMMOD", ""},
    {kOld, 3, 6, 0, 0x1FFF, 0, kOldRw, kOldHex, "DISRC", ""},
    {kOld, 3, 7, 0, 1000, 0, kOldRw, 0, "CMDLY", "0.5ms"},
    {kOld, 3, 8, 0, 0x00FF, 0, kOldRw, kOldHex, "MONMD", ""},
    {kOld, 5, 0, 0, 0xFFFF, 0, kOldRo, kOldHex, "MODL1", ""},  // 0x0500, 0x0501: model words
    {kOld, 5, 1, 0, 0xFFFF, 0, kOldRo, kOldHex, "MODL2", ""},
    {kR, 6, 37, 0, 0xFFFF, 0, kOldRo, kOldHex, "SVSTS", "", Role::ServoStatus},  // 0x0625: read after unlocking
    // Hidden groups H1 and H2. On these drives a hidden group's registers (and
    // its definition number) follow the visible groups' blocks: H1 at block
    // visible, H2 at visible + 1 (R: 0x0700, 0x0800; T: 0x0600, 0x0700). The
    // group structure registers 0x0701-0x0703 stay free of parameters.
    {kOld, 0xFF, 0, 0, 1000, 10, kOldRw, 0, "HTST0", "ms"},
    {kOld, 0xFF, 4, -500, 500, 0, kOldRwSigned, 0, "HTST4", ""},
    {kOld, 0xFE, 0, 0, 0xFFFF, 0x1234, kOldRw, kOldHex, "HTSTA", ""},
};

// Parameters of the 32-bit families. Add rows here; the register is
// group * 0x100 + index * 2 (low word), the next one the high word.
const ParamDef kNewTable[] = {
    {kNew, 0, 0, 0, 0xFFFF, 0, kU16 | kRo, 0, "FWVER", "", Role::Firmware},
    {kNew, 0, 1, 0, 0xFFFF, 0, kHex | kRo, 0, "ALRM", "", Role::Alarm},
    {kNew, 0, 2, 0, 100, 0, kU16, 0, "STSEL", ""},
    {kR7 | kT7, 0, 46, 0, 0xFFFF, 0, kHex | kRo, 0, "SVSTS", "",
     Role::ServoStatus},  // 0x005C: drive status, bit 1 servo on
    {kNew, 1, 0, 0, 0x1132, 0x2, kHex | kSon | kReboot, 0, "PLSIN", ""},
    {kNew, 1, 1, 0, 0x1110, 0, kHex | kSon | kReboot, 0, "CTLMD", ""},
    {kNew, 1, 34, 1, 65500, 200, kU16, 0, "TACC", "ms"},
    {kNew, 1, 35, 1, 65500, 200, kU16, 0, "TDEC", "ms"},
    {kNew, 1, 40, -10000, 10000, 0, 0x0003, 0, "VOFS", "V"},  // signed 16-bit, two decimals
    {kNew, 1, 44, 1, 536870911, 16, kU32 | kSon, 0, "GR1", "pulse"},
    {kNew, 1, 45, 1, 2147483647, 10, kU32 | kSon, 0, "GR2", "pulse"},
    {kNew, 2, 0, 0, 2047, 35, kU16, 0, "KPP", "rad/s"},
    {kNew, 2, 4, 0, 8191, 500, kU16, 0, "KVP", "rad/s"},
    {kNew, 2, 8, 0, 0xFFFF, 0, kHex | kRam | kNoWriteAll, 0, "SPCMD", "", Role::AccessWord},
    {kNew, 3, 0, 1, 254, 1, kU16 | kReboot, 0, "STADR", "", Role::Station},
    {kNew, 3, 1, 0, 7, 5, kU16 | kReboot, 0, "BAUD", "", Role::BaudIndex},
    {kNew, 3, 2, 0, 9, 6, kU16 | kReboot, 0, "PROTO", "", Role::ProtocolIndex},
    {kNew, 3, 3, 0, 1, 0, kU16, 0, "CMFLT", ""},
    {kNew, 3, 4, 0, 20000, 0, kU16, 0, "CMWDT", "ms"},
    {kNew, 3, 5, 0, 1, 0, kU16, 0, "CMMOD", ""},
    {kNew, 3, 6, 0, 0x3FFF, 0, kHex, 0, "DISRC", ""},
    {kNew, 3, 7, 0, 1000, 0, kU16, 0, "CMDLY", "0.5ms"},
    {kNew, 3, 8, 0, 0xFFFF, 0, kHex, 0, "MONMD", ""},
    {kNew, 5, 19, -2147483647, 2147483647, 1000000, kS32 | 0x0007, 0, "ECMSC", ""},  // six decimals
    {kR7 | kR7S, 6, 2, 0, 0x7FFFFFFF, 0, kHex | kS32, 0, "PDEF1", ""},
    {kR7 | kR7S, 6, 3, -2147483647, 2147483647, 0, kS32, 0, "PDAT1", "PUU"},
    {kR7S, 0xFD, 0, 0, 0xFFFF, 0, kU16 | kRo, 0, "EXTRA", "", Role::Extra},
    {kR7, 0xFF, 0, 0, 1000, 10, kU16, 0, "HTST0", "ms"},  // H1-00, H1-01: a hidden group
    {kR7, 0xFF, 1, -500, 500, 0, 0x0001, 0, "HTST1", ""},
};

// R7 firmware 1010 against 1003: P1-46 is new (after the last one of P1), P1-34 has a lower maximum and
// P3-04 is shown in hex.
constexpr std::int32_t kR7V1010 = 1010;
const ParamDef kR7V1010New = {kR7, 1, 46, 0, 500, 20, kU16, 0, "TSMTH", "ms"};
constexpr std::int32_t kR7V1010TaccMax = 20000;

// The alarm history: five entries from 0x0400 (one register each on the
// 16-bit families, two on the 32-bit ones), newest first. They are status
// registers, not parameters: group P4 keeps no parameter of its own here.
constexpr std::uint16_t kAlarmHistory = 0x0400;
constexpr int kAlarmHistoryEntries = 5;
// P4-10, the command of a download: 0x0414 on the 32-bit families; on a T
// the register 0x040A, a command register without a definition of its own.
constexpr std::uint16_t kNewP410 = 0x0414, kOldP410 = 0x040A;

// The group structure registers of the two layouts.
constexpr std::uint16_t kOldGroupCounts = 0x0701, kOldGroupSelect = 0x0702, kOldGroupSize = 0x0703;
constexpr std::uint16_t kNewGroupCounts = 0xFE02, kNewGroupSelect = 0xFE04, kNewGroupSize = 0xFE06;

bool IsNewLayoutSeries(int series) { return series != 1 && series != 2; }

// New layout: two characters per word, the first in the high byte.
void PackPairs(const char* text, std::uint16_t* words, int nWords) {
    const std::size_t n = std::strlen(text);
    for (int w = 0; w < nWords; ++w) {
        const std::size_t i = static_cast<std::size_t>(w) * 2;
        const std::uint8_t a = i < n ? static_cast<std::uint8_t>(text[i]) : 0;
        const std::uint8_t b = i + 1 < n ? static_cast<std::uint8_t>(text[i + 1]) : 0;
        words[w] = static_cast<std::uint16_t>(a << 8 | b);
    }
}

// Old layout: one character per word, in the low byte.
void PackSingles(const char* text, std::uint16_t* words, int nWords) {
    const std::size_t n = std::strlen(text);
    for (int w = 0; w < nWords; ++w)
        words[w] = static_cast<std::size_t>(w) < n ? static_cast<std::uint8_t>(text[w]) : 0;
}

std::uint16_t Hi(std::int64_t v) { return static_cast<std::uint16_t>((static_cast<std::uint64_t>(v) >> 16) & 0xFFFF); }
std::uint16_t Lo(std::int64_t v) { return static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFF); }

}  // namespace

CRegisterMap::CRegisterMap() : cells_(0x10000) { Build(4); }

std::uint16_t CRegisterMap::RegisterOf(const ParamDef& p) const {
    return static_cast<std::uint16_t>(BlockOf(p.group) * 0x100 + (newLayout_ ? p.index * 2 : p.index));
}

int CRegisterMap::BlockOf(int groupByte) const {
    if (newLayout_ || groupByte < 0xFD) return groupByte;
    return visible_ + (0xFF - groupByte);
}

int CRegisterMap::GroupAt(int block) const {
    if (newLayout_ || block < visible_) return block;
    if (block < visible_ + hidden_) return 0xFF - (block - visible_);
    return -1;
}

bool CRegisterMap::ReadOnly(const ParamDef& p) const {
    return newLayout_ ? (p.attr708 & 0x0400) != 0 : (p.attr708 & 0x0020) != 0;
}

bool CRegisterMap::Signed(const ParamDef& p) const {
    return newLayout_ ? (p.attr708 & 0xC080) == 0 : (p.attr708 & 0x0002) != 0;
}

bool CRegisterMap::Wide(const ParamDef& p) const { return newLayout_ && (p.attr708 & 0x2000) != 0; }

bool CRegisterMap::AccessOpen() const { return accessWord_ == 0 ? lastCommand_ != 0 : lastCommand_ == accessWord_; }

bool CRegisterMap::Locked(const Cell& c) const {
    if (c.gated) return !accessOpen_;
    if (c.param < 0 || !Hidden(params_[static_cast<std::size_t>(c.param)])) return false;
    return !AccessOpen();
}

bool CRegisterMap::ReservedReadable(std::uint16_t addr) const {
    const int groupByte = GroupAt(addr >> 8);
    if (groupByte < 0) return false;
    const int index = newLayout_ ? (addr & 0xFF) / 2 : addr & 0xFF;
    if (index >= GroupParamCount(groupByte)) return false;
    return groupByte < 0xFD || AccessOpen();
}

std::int64_t CRegisterMap::ValueOf(const ParamDef& p, std::uint16_t lo, std::uint16_t hi) const {
    if (!newLayout_) return Signed(p) ? static_cast<std::int16_t>(lo) : lo;
    const std::uint32_t both = static_cast<std::uint32_t>(hi) << 16 | lo;
    if (Signed(p)) return static_cast<std::int32_t>(both);
    return Wide(p) ? static_cast<std::int64_t>(both) : lo;
}

void CRegisterMap::Store(const ParamDef& p, std::int64_t value, std::uint16_t axisXor) {
    const auto reg = static_cast<std::uint16_t>(RegisterOf(p) ^ axisXor);
    cells_[reg].value = Lo(value);
    if (newLayout_) cells_[static_cast<std::uint16_t>(reg + 1)].value = Hi(value);
}

bool CRegisterMap::ServoOn() const {
    const ParamDef* p = Find(Role::ServoStatus);
    return p && (cells_[RegisterOf(*p)].value & 0x0002) != 0;
}

const ParamDef* CRegisterMap::Find(Role role) const {
    for (const auto& p : params_)
        if (p.role == role) return &p;
    return nullptr;
}

bool CRegisterMap::Variant1010(int series, std::int32_t firmware) { return series == 4 && firmware == kR7V1010; }

int CRegisterMap::TableOf(int series, std::int32_t firmware) {
    if (Variant1010(series, firmware)) return 1;
    return series == 4 && firmware >= kR7PrFirmware ? 2 : 0;
}

void CRegisterMap::Build(int series, std::int32_t firmware, bool wizardParams) {
    cells_.assign(0x10000, Cell{});
    params_.clear();
    writeLog_.clear();
    writeFaults_.clear();
    readFaults_.clear();
    newLayout_ = IsNewLayoutSeries(series);
    password_ = {};
    p410Enable_ = 0;
    lastCommand_ = 0;
    selectedGroup_ = 0;
    accessOpen_ = false;
    commandWords_.clear();
    const std::uint16_t bit = series >= 0 && series < 16 ? S(series) : S(4);
    auto add = [&](const ParamDef& p) {
        if ((p.series & bit) == 0) return;
        params_.push_back(p);
    };
    if (newLayout_) {
        for (const auto& p : kNewTable) add(p);
        for (const auto& p : ParaSetRows()) add(p);
        if (wizardParams)
            for (const auto& p : WizardRows()) add(p);
        if (Variant1010(series, firmware)) {
            add(kR7V1010New);
            for (ParamDef& p : params_) {
                if (p.group == 1 && p.index == 34) p.max = kR7V1010TaccMax;
                if (p.group == 3 && p.index == 4) p.attr708 = kHex;
            }
        }
        AppendPrParams(series, firmware, params_);
        AppendCaptureParams(series, params_);
        // A drive of the new layout has a parameter at every index below its
        // group's count: the indices between the table's rows are plain
        // read-write 32-bit parameters of their own (any value; the default
        // is the index).
        const std::size_t listed = params_.size();
        for (int g = 0; g < 0x100; ++g) {
            const int count = GroupParamCount(g);
            for (int i = 0; i < count; ++i) {
                bool there = false;
                for (std::size_t k = 0; k < listed && !there; ++k)
                    there = params_[k].group == g && params_[k].index == i;
                if (!there)
                    params_.push_back(ParamDef{bit, static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(i),
                                               -2147483647, 2147483647, i, kS32, 0, "", ""});
            }
        }
    } else {
        for (const auto& p : kOldTable) add(p);
    }
    visible_ = hidden_ = 0;
    for (const ParamDef& p : params_) {
        if (Hidden(p))
            hidden_ = std::max(hidden_, 0x100 - p.group);
        else
            visible_ = std::max(visible_, p.group + 1);
    }
    axes_ = series == 6 ? 3 : 1;
    for (std::size_t i = 0; i < params_.size(); ++i) {
        const ParamDef& p = params_[i];
        const int words = newLayout_ ? 2 : 1;
        for (int a = 0; a < axes_; ++a) {
            const auto axisXor = static_cast<std::uint16_t>(a * 0x2000);
            const auto reg = static_cast<std::uint16_t>(RegisterOf(p) ^ axisXor);
            for (int w = 0; w < words; ++w) {
                Cell& c = cells_[static_cast<std::uint16_t>(reg + w)];
                c.mapped = true;
                c.param = static_cast<std::int16_t>(i);
                c.word = static_cast<std::uint8_t>(w);
                c.axisXor = axisXor;
            }
            Store(p, p.def, axisXor);
        }
    }
    // The alarm history (and, on the 16-bit families, the register after it,
    // which a two-register read of the last entry takes along).
    for (int a = 0; a < (newLayout_ ? 2 : 1) * kAlarmHistoryEntries + (newLayout_ ? 0 : 1); ++a)
        cells_[kAlarmHistory + a].mapped = true;
    if (series == 2) cells_[kOldP410].mapped = true;
    if (series == 1) {
        // The motor data of the R family behind the unlock sequence: A * 100,
        // Jm * 1e7 and Kt * 1000 of a 100 W (L) motor (A 3.0, Jm 3.0e-6, Kt 0.32).
        for (const auto& [addr, value] :
             {std::pair<std::uint16_t, std::uint16_t>{0x050C, 300}, {0x0505, 30}, {0x0507, 320}}) {
            Cell& c = cells_[addr];
            c.mapped = true;
            c.gated = true;
            c.value = value;
        }
    }
}

void CRegisterMap::StoreAll(const ParamDef& p, std::int64_t value) {
    for (int a = 0; a < axes_; ++a) Store(p, value, static_cast<std::uint16_t>(a * 0x2000));
}

void CRegisterMap::Reflect(const SimConfig& cfg) {
    accessWord_ = cfg.accessWord;
    unlock1_ = cfg.unlockWord1;
    unlock2_ = cfg.unlockWord2;
    if (cfg.p410Enable != 0 && p410Enable_ == 0) {
        Set(P410(), 0);
        if (newLayout_) Set(static_cast<std::uint16_t>(P410() + 1), 0);
    }
    p410Enable_ = newLayout_ || cells_[kOldP410].mapped ? cfg.p410Enable : 0;
    if (cfg.password && newLayout_ && !password_.on) {
        password_.on = true;
        for (std::uint16_t a : {0x050A, 0x050B, 0x05BC, 0x05BD, 0x05BE, 0x05BF, 0x05C0, 0x05C1, 0x05C2, 0x05C3})
            Set(a, 0);
        Set(0x050A, 1);  // no password
    }
    if (const ParamDef* p = Find(Role::Firmware)) StoreAll(*p, cfg.firmware);
    if (const ParamDef* p = Find(Role::Extra)) StoreAll(*p, cfg.extra);
    if (const ParamDef* p = Find(Role::Station)) StoreAll(*p, cfg.station);
    if (const ParamDef* p = Find(Role::BaudIndex))
        if (auto i = IndexFromBaud(cfg.baud)) StoreAll(*p, *i);
    if (const ParamDef* p = Find(Role::ProtocolIndex)) {
        const ProtocolFormat f{cfg.framing == Framing::RTU, cfg.dataBits, cfg.parity, cfg.stopBits};
        if (auto i = IndexFromProtocol(f)) StoreAll(*p, *i);
    }
}

std::uint8_t CRegisterMap::Read(std::uint16_t addr, std::uint16_t count, std::vector<std::uint16_t>& out) const {
    out.clear();
    if (static_cast<std::uint32_t>(addr) + count > 0x10000) return kExIllegalAddress;
    if (StructureRead(addr, count, out)) return 0;
    for (std::uint32_t a = addr; a < static_cast<std::uint32_t>(addr) + count; ++a) {
        const Cell& c = cells_[a];
        if (!c.mapped) {
            if (!ReservedReadable(static_cast<std::uint16_t>(a))) return kExIllegalAddress;
            out.push_back(0);
            continue;
        }
        if (Locked(c)) return kExIllegalAddress;
        if (const auto f = readFaults_.find(static_cast<std::uint16_t>(a)); f != readFaults_.end()) return f->second;
        out.push_back(c.value);
    }
    return 0;
}

std::uint8_t CRegisterMap::Write(std::uint16_t addr, const std::vector<std::uint16_t>& values, LineChange& change) {
    const std::uint32_t end = static_cast<std::uint32_t>(addr) + values.size();
    if (end > 0x10000) return kExIllegalAddress;
    if (addr == (newLayout_ ? kNewGroupSelect : kOldGroupSelect) && values.size() == 1 && !cells_[addr].mapped) {
        if (const auto f = writeFaults_.find(addr); f != writeFaults_.end()) return f->second;
        selectedGroup_ = values[0];
        writeLog_.push_back({addr, values[0], ++writeOrder_});
        return 0;
    }

    // P4-10 takes a write only after P2-08 got the enable word.
    if (p410Enable_ != 0 && addr <= P410() && end > P410() && lastCommand_ != p410Enable_) return kExIllegalAddress;
    // Check everything first: a refused write changes nothing.
    for (std::uint32_t a = addr; a < end; ++a) {
        if (const auto f = writeFaults_.find(static_cast<std::uint16_t>(a)); f != writeFaults_.end()) return f->second;
        const Cell& c = cells_[a];
        if (!c.mapped || Locked(c)) return kExIllegalAddress;
        // The alarm register takes 0: the alarm reset.
        if (c.param >= 0 && ReadOnly(params_[static_cast<std::size_t>(c.param)]) &&
            !(params_[static_cast<std::size_t>(c.param)].role == Role::Alarm && values[a - addr] == 0))
            return kExReadOnly;
    }

    // The new value of each parameter the write touches, and whether the write
    // sets it whole (a range check needs the whole value).
    struct Touched {
        int param;
        std::uint16_t reg;  // its low word (the axis' block on K)
        std::uint16_t lo, hi;
        bool loSet, hiSet;
    };
    std::vector<Touched> touched;
    for (std::uint32_t a = addr; a < end; ++a) {
        const Cell& c = cells_[a];
        if (c.param < 0) continue;
        if (touched.empty() || touched.back().param != c.param ||
            touched.back().reg !=
                static_cast<std::uint16_t>(RegisterOf(params_[static_cast<std::size_t>(c.param)]) ^ c.axisXor)) {
            const ParamDef& p = params_[static_cast<std::size_t>(c.param)];
            const auto reg = static_cast<std::uint16_t>(RegisterOf(p) ^ c.axisXor);
            touched.push_back({c.param, reg, cells_[reg].value,
                               newLayout_ ? cells_[static_cast<std::uint16_t>(reg + 1)].value : std::uint16_t{0}, false,
                               false});
        }
        Touched& t = touched.back();
        const std::uint16_t v = values[a - addr];
        if (c.word == 0) {
            t.lo = v;
            t.loSet = true;
        } else {
            t.hi = v;
            t.hiSet = true;
        }
    }
    for (Touched& t : touched) {
        const ParamDef& p = params_[static_cast<std::size_t>(t.param)];
        bool whole = t.loSet && (t.hiSet || !newLayout_);
        if (newLayout_ && !Wide(p) && t.loSet && !t.hiSet) {
            // A 16-bit parameter of the new layout written through its low word only.
            const bool neg = Signed(p) && (t.lo & 0x8000) != 0;
            t.hi = neg ? 0xFFFF : 0;
            whole = true;
        }
        if (!whole) continue;
        const std::int64_t v = ValueOf(p, t.lo, t.hi);
        if (v < p.min || v > p.max) return kExIllegalValue;
        // The reset commands (10: parameters to defaults, 32: reset) are refused
        // while the servo is on.
        if (p.role == Role::AccessWord && (t.lo == 10 || t.lo == 32) && ServoOn()) return kExServoOn;
    }

    for (std::uint32_t a = addr; a < end; ++a) {
        cells_[a].value = values[a - addr];
        writeLog_.push_back({static_cast<std::uint16_t>(a), values[a - addr], ++writeOrder_});
    }
    if (password_.on && addr <= 0x05C2 && end > 0x05C2)
        if (const std::uint8_t code = PasswordCommand(cells_[0x05C2].value)) return code;
    for (const Touched& t : touched) {
        const ParamDef& p = params_[static_cast<std::size_t>(t.param)];
        if (newLayout_) cells_[static_cast<std::uint16_t>(t.reg + 1)].value = t.hi;
        const std::int64_t v = ValueOf(p, t.lo, t.hi);
        switch (p.role) {
        case Role::AccessWord:
            if (unlock1_ != 0 || unlock2_ != 0) {
                if (lastCommand_ == unlock1_ && t.lo == unlock2_)
                    accessOpen_ = true;
                else if (lastCommand_ == 0 && t.lo == unlock2_)
                    accessOpen_ = false;
            }
            lastCommand_ = t.lo;
            commandWords_.push_back(t.lo);
            break;
        // On the 16-bit families a new station, baud rate or format takes effect
        // at once (after this answer); the 32-bit families take it at the next
        // power-up, which the simulation does not have.
        case Role::Station:
            if (!newLayout_) change.station = static_cast<int>(v);
            break;
        case Role::BaudIndex:
            if (!newLayout_) change.baud = BaudFromIndex(static_cast<int>(v));
            break;
        case Role::ProtocolIndex:
            if (!newLayout_) change.protocol = ProtocolFromIndex(static_cast<int>(v));
            break;
        default: break;
        }
    }
    return 0;
}

int CRegisterMap::VisibleGroups() const { return visible_; }

int CRegisterMap::HiddenGroups() const { return hidden_; }

int CRegisterMap::GroupParamCount(int groupByte) const {
    int n = 0;
    for (const ParamDef& p : params_)
        if (p.group == groupByte) n = std::max(n, p.index + 1);
    return n;
}

bool CRegisterMap::StructureRead(std::uint16_t addr, std::uint16_t count, std::vector<std::uint16_t>& out) const {
    const int v = VisibleGroups(), h = HiddenGroups();
    const auto countsWord = static_cast<std::uint16_t>((h & 0xFF) << 8 | (v & 0xFF));
    if (newLayout_) {
        if (addr == kNewGroupCounts && (count == 1 || count == 2) && !cells_[addr].mapped) {
            out = {countsWord, static_cast<std::uint16_t>(axes_)};
            out.resize(count);  // the group counts alone, or with the axes
            return true;
        }
        if (addr == kNewGroupSize && count == 1 && !cells_[addr].mapped) {
            out = {static_cast<std::uint16_t>(GroupParamCount(selectedGroup_ & 0xFF))};
            return true;
        }
        return false;
    }
    if (addr == kOldGroupCounts && count == 1 && !cells_[addr].mapped) {
        out = {countsWord};
        return true;
    }
    if (addr == kOldGroupSize && count == 1 && !cells_[addr].mapped) {
        // Array index: visible groups first, then H1, H2, ...
        const int groupByte = GroupAt(selectedGroup_);
        out = {static_cast<std::uint16_t>(groupByte >= 0 ? GroupParamCount(groupByte) : 0)};
        return true;
    }
    return false;
}

std::uint8_t CRegisterMap::Describe(std::uint16_t number, std::array<std::uint16_t, 16>& block) const {
    block.fill(0);
    bool groupKnown = false;
    const int groupByte = GroupAt(number >> 8);
    for (const ParamDef& p : params_) {
        if (p.group != groupByte) continue;
        if ((number & 0xFF) < GroupParamCount(p.group)) groupKnown = true;
        if (p.index != (number & 0xFF)) continue;
        const std::uint16_t reg = RegisterOf(p);
        if (Locked(cells_[reg])) return kExIllegalAddress;
        if (newLayout_) {
            block[0] = Hi(p.max);
            block[1] = Lo(p.max);
            block[2] = Hi(p.min);
            block[3] = Lo(p.min);
            block[4] = Hi(p.def);
            block[5] = Lo(p.def);
            block[6] = p.attr708;
            block[7] = p.attr709;
            PackPairs(p.code, &block[8], 3);
            PackPairs(p.unit, &block[11], 3);
            block[14] = cells_[static_cast<std::uint16_t>(reg + 1)].value;
            block[15] = cells_[reg].value;
        } else {
            block[0] = Lo(p.max);
            block[1] = Lo(p.min);
            block[2] = Lo(p.def);
            block[3] = p.attr708;
            block[4] = p.attr709;
            PackSingles(p.code, &block[5], 5);
            PackSingles(p.unit, &block[10], 5);
            block[15] = cells_[reg].value;
        }
        return 0;
    }
    if (groupKnown) {
        // A reserved index inside a group: read only, no range, no texts.
        if (newLayout_) {
            block[6] = kU16 | kRo;
        } else {
            block[3] = kOldRo | 0x1000;
        }
        return 0;
    }
    return kExIllegalAddress;
}

void CRegisterMap::SetWriteFault(std::uint16_t addr, std::uint8_t code) {
    if (code == 0)
        writeFaults_.erase(addr);
    else
        writeFaults_[addr] = code;
}

void CRegisterMap::SetReadFault(std::uint16_t addr, std::uint8_t code) {
    if (code == 0)
        readFaults_.erase(addr);
    else
        readFaults_[addr] = code;
}

void CRegisterMap::SetAlarm(std::uint16_t code) {
    const ParamDef* alarm = Find(Role::Alarm);
    if (!alarm) return;
    Store(*alarm, code);
    if (code == 0) return;
    const int step = newLayout_ ? 2 : 1;
    for (int i = kAlarmHistoryEntries - 1; i > 0; --i)
        cells_[kAlarmHistory + step * i].value = cells_[kAlarmHistory + step * (i - 1)].value;
    cells_[kAlarmHistory].value = code;
}

void CRegisterMap::SetServoOn(bool on) {
    for (const ParamDef& p : params_) {
        if (p.role != Role::ServoStatus) continue;
        std::uint16_t& w = cells_[RegisterOf(p)].value;
        w = static_cast<std::uint16_t>(on ? w | 0x0002 : w & ~0x0002);
    }
}

std::uint16_t CRegisterMap::P410() const { return newLayout_ ? kNewP410 : kOldP410; }

std::uint16_t CRegisterMap::Get(std::uint16_t addr) const { return cells_[addr].value; }

std::uint8_t CRegisterMap::PasswordCommand(std::uint16_t command) {
    auto word = [&](std::uint16_t a) {
        return static_cast<std::uint32_t>(cells_[a + 1].value) << 16 | cells_[a].value;
    };
    auto status = [&](std::uint16_t s) {
        cells_[0x05C2].value = s;
        cells_[0x05C3].value = 0;
    };
    if (command == 3 && !password_.set && word(0x05BE) == word(0x05C0)) {
        password_.set = true;
        password_.word = word(0x05BE);
        password_.tries = 3;
        cells_[0x050A].value = 0;
        status(0x1003);
        return 0;
    }
    if (command == 4 && password_.set) {
        if (word(0x05C0) == password_.word) {
            password_.set = false;
            cells_[0x050A].value = 1;
            status(0x1004);
            return 0;
        }
        if (password_.tries > 0) --password_.tries;
        status(static_cast<std::uint16_t>(0xE000 + password_.tries));
        return kExIllegalValue;
    }
    if (command == 3 || command == 4) {
        status(0x2000 + command);
        return kExIllegalValue;
    }
    return 0;
}

void CRegisterMap::Set(std::uint16_t addr, std::uint16_t value) {
    Cell& c = cells_[addr];
    c.mapped = true;
    c.value = value;
}

}  // namespace kivo::sim
