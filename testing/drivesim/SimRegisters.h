// The holding registers of the simulated drive: the parameters of its family
// (one word each on the 16-bit families R and T, two words, low word first, on
// the 32-bit families R7, T7, K and R7S), their 16-word definition blocks for
// function 0xF0, and a few status registers.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "DriveSim.h"
#include "SimLine.h"

namespace kivo::sim {

// Modbus exception codes as the drive uses them.
enum : std::uint8_t {
    kExIllegalFunction = 1,  // unknown function (also: no such parameter group)
    kExIllegalAddress = 2,   // no such parameter / register
    kExIllegalValue = 3,     // value outside the parameter's range, malformed count
    kExTooMany = 4,          // more registers than one request may carry
    kExZeroCount = 5,        // a count of 0
    kExReadOnly = 6,         // write to a read-only parameter
    kExServoOn = 0x29,       // a reset command (10 or 32 to P2-08) while the servo is on
};

// Registers one request may read or write.
constexpr int kMaxWords = 64;

// What a parameter stands for besides its value.
enum class Role : std::uint8_t {
    Plain,
    Firmware,       // P0-00: firmware version
    Station,        // P3-00: station address
    BaudIndex,      // P3-01: baud index
    ProtocolIndex,  // P3-02: protocol index (framing and format)
    Extra,          // R7S: the extra identity word at 0xFD00
    AccessWord,     // P2-08: special commands; opens the hidden groups
    ServoStatus,    // drive status word, bit 1 = servo on
    Alarm,          // P0-01: current alarm code; a write of 0 resets it
};

// One parameter in a family's table. Group 0x00-0x0F is P0-P15, 0xFF, 0xFE, 0xFD
// the hidden groups H1, H2, H3; their register block and parameter number (for
// function 0xF0, block * 0x100 + index) are the group byte on the 32-bit
// families and visible + 0, 1, 2 on the 16-bit families.
struct ParamDef {
    std::uint16_t series;  // bit n set: drives of series n have it
    std::uint8_t group;
    std::uint8_t index;
    std::int32_t min, max, def;
    std::uint16_t attr708, attr709;
    const char* code;
    const char* unit;
    Role role = Role::Plain;
};

// A write whose effect on the line comes once the answer is out.
struct LineChange {
    std::optional<int> station;
    std::optional<int> baud;
    std::optional<ProtocolFormat> protocol;
    bool Any() const { return station || baud || protocol; }
};

class CRegisterMap {
public:
    CRegisterMap();

    // Maps the parameters of the series' family (and firmware: R7 1010 is a
    // table variant of its own) at their defaults; clears all else, the write
    // log and the write faults included. `wizardParams`: an R7 also has the
    // set-up wizard's parameters (SimConfig::wizardParams).
    void Build(int series, std::int32_t firmware = 1003, bool wizardParams = false);
    // Whether series and firmware choose the R7 1010 table.
    static bool Variant1010(int series, std::int32_t firmware);
    // Which table series and firmware choose: a change of it maps the table again.
    static int TableOf(int series, std::int32_t firmware);
    // Puts identity and line settings into their parameters, and the access word.
    void Reflect(const SimConfig& cfg);

    bool NewLayout() const { return newLayout_; }

    // 0 or a Modbus exception code.
    std::uint8_t Read(std::uint16_t addr, std::uint16_t count, std::vector<std::uint16_t>& out) const;
    std::uint8_t Write(std::uint16_t addr, const std::vector<std::uint16_t>& values, LineChange& change);
    std::uint8_t Describe(std::uint16_t number, std::array<std::uint16_t, 16>& block) const;

    // The group structure that a definition reader walks (registers of the
    // old layout / the new layout):
    //   0x0701 / 0xFE02-0xFE03  group counts: low byte visible, high byte hidden
    //                           (new layout: second word, low byte = axes)
    //   0x0702 / 0xFE04         group select (old: array index; new: group
    //                           number, hidden groups as -1, -2, -3)
    //   0x0703 / 0xFE06         parameter count of the selected group
    // Visible groups are P0 up to the highest group in the table, hidden groups
    // H1 down to the lowest one. A group's count is its highest index + 1;
    // on the old layout, indices between the table's rows answer 0xF0 as
    // reserved parameters (ATTR_708 bit 12, which a reader leaves out); the
    // new layout has a plain parameter there.
    int VisibleGroups() const;
    // Axes whose values the drive keeps (K: 3, at registers XOR 0x2000 and
    // XOR 0x4000 for axes 2 and 3), 1 for the other families.
    int Axes() const { return axes_; }
    int HiddenGroups() const;
    int GroupParamCount(int groupByte) const;

    // Raw access for tests and the program: no checks, no side effects. Set maps
    // an unmapped register as a plain read-write register.
    bool ParamAccessOpen() const { return accessOpen_; }
    const std::vector<std::uint16_t>& CommandWords() const { return commandWords_; }

    std::uint16_t Get(std::uint16_t addr) const;
    void Set(std::uint16_t addr, std::uint16_t value);

    // Every register a write has changed, in order (refused writes leave none).
    const std::vector<SimWrite>& WriteLog() const { return writeLog_; }
    void ClearWriteLog() { writeLog_.clear(); }
    // Logs a write that another part of the drive (its scope) carried out.
    void LogWrite(std::uint16_t addr, std::uint16_t value) { writeLog_.push_back({addr, value, ++writeOrder_}); }
    // A write touching `addr` is refused with exception `code` (0 clears).
    void SetWriteFault(std::uint16_t addr, std::uint8_t code);
    // A read touching `addr` is refused with exception `code` (0 clears).
    void SetReadFault(std::uint16_t addr, std::uint8_t code);
    // The fault code set for an access to [addr, addr + count), 0 for none.
    std::uint8_t ReadFaultIn(std::uint16_t addr, std::uint16_t count) const;
    std::uint8_t WriteFaultIn(std::uint16_t addr, std::uint16_t count) const;
    // Raises alarm `code` (0: clears the current alarm only); a new alarm goes
    // to the front of the history, the oldest entry drops out.
    void SetAlarm(std::uint16_t code);
    // Bit 1 (servo on) of the drive's status words.
    void SetServoOn(bool on);

private:
    struct Cell {
        std::uint16_t value = 0;
        std::int16_t param = -1;    // index into params_, -1 for a plain register
        std::uint8_t word = 0;      // 0 low word, 1 high word
        std::uint16_t axisXor = 0;  // K: the axis' register block (0, 0x2000, 0x4000)
        bool mapped = false;
        bool gated = false;  // answers only while the P2-08 unlock sequence has opened the access
    };

    std::uint16_t RegisterOf(const ParamDef& p) const;
    // The register block (and definition number's high byte) of a table group,
    // and the table group of a block (-1: none). The 32-bit families keep the
    // group byte (hidden groups at 0xFF, 0xFE, 0xFD); the 16-bit families put
    // H1, H2, ... right after their visible groups.
    int BlockOf(int groupByte) const;
    int GroupAt(int block) const;
    bool Hidden(const ParamDef& p) const { return p.group >= 0xFD; }
    bool Locked(const Cell& c) const;
    bool AccessOpen() const;
    // A register of a reserved index inside a known group: it reads as 0
    // (hidden groups only while the access word is written) and refuses writes.
    bool ReservedReadable(std::uint16_t addr) const;
    bool ReadOnly(const ParamDef& p) const;
    bool Signed(const ParamDef& p) const;
    bool Wide(const ParamDef& p) const;  // new layout, 32-bit value
    std::int64_t ValueOf(const ParamDef& p, std::uint16_t lo, std::uint16_t hi) const;
    void Store(const ParamDef& p, std::int64_t value, std::uint16_t axisXor = 0);
    void StoreAll(const ParamDef& p, std::int64_t value);  // on every axis
    const ParamDef* Find(Role role) const;

    std::vector<Cell> cells_;
    std::vector<ParamDef> params_;
    bool newLayout_ = true;
    int visible_ = 0, hidden_ = 0;  // group counts of the table
    int axes_ = 1;
    std::uint16_t accessWord_ = 0;             // the word that opens the hidden groups; 0: any non-zero word
    std::uint16_t lastCommand_ = 0;            // last word written to P2-08
    std::uint16_t unlock1_ = 0, unlock2_ = 0;  // the P2-08 unlock sequence
    // The password model (SimConfig::password).
    struct Password {
        bool on = false, set = false;
        std::uint32_t word = 0;
        int tries = 3;
    } password_;
    std::uint16_t p410Enable_ = 0;
    std::uint8_t PasswordCommand(std::uint16_t command);
    bool accessOpen_ = false;
    std::vector<std::uint16_t> commandWords_;
    bool ServoOn() const;
    std::uint16_t P410() const;  // the register of P4-10 on this layout
    std::uint16_t selectedGroup_ = 0;  // last word written to the group select register
    std::vector<SimWrite> writeLog_;
    std::uint64_t writeOrder_ = 0;
    std::map<std::uint16_t, std::uint8_t> writeFaults_;
    std::map<std::uint16_t, std::uint8_t> readFaults_;
    bool StructureRead(std::uint16_t addr, std::uint16_t count, std::vector<std::uint16_t>& out) const;
};

}  // namespace kivo::sim
