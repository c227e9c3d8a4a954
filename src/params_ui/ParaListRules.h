// Rules of the parameter list window that need no display: the attribute
// icons of a parameter, the typed-text conversion of the direct value entry,
// the register of a direct write and the help topic of a parameter.
#pragma once

#include <cstdint>
#include <string>

#include "params/Para_ds.h"

namespace kivo {

// Attribute icons of grid columns 1 to 4.
enum PARA_ICON : unsigned {
    PICON_READONLY = 1,  // column 1
    PICON_NOFLY = 2,     // column 2: not changeable while the servo is on
    PICON_REBOOT = 4,    // column 3: effective after a restart
    PICON_RAM = 8,       // column 4: kept in RAM only
};
unsigned ParaIconFlags(const CPara_Info& p);
// The icon of a grid column (1..4); 0 for other columns.
unsigned ParaIconOfColumn(int column);

bool ParaReadOnly(const CPara_Info& p);
bool ParaNeedsRestart(const CPara_Info& p);
bool ParaHexEntry(const CPara_Info& p);
// Min and max are shown as "*" (mapping parameters).
bool ParaMapped(const CPara_Info& p);
// Not written by a write-all: not in use, read-only or excluded.
bool ParaOutOfWriteAll(const CPara_Info& p);
// The text a grid shows for value slot `slot`: blank while the slot holds
// no known value (not read, not in the file).
std::string ParaShownValue(const CPara_Info& p, int slot);

// A typed value of the direct entry turned into the raw register value.
struct PARA_TYPED {
    bool ok = false;
    std::int64_t value = 0;
    std::string message;  // the failure text, empty when ok
};
// Decimal texts are scaled exactly by the parameter's decimal places ("1.15"
// with two places is 115; further digits are cut off toward zero); the
// separator may be "." or ",". Hexadecimal-entry parameters take integers
// with "$", "x", "X", "0x" or "0X" before hex digits, or decimal digits,
// read as a 32-bit number taken as unsigned. The result is checked against
// the parameter's limits with the list window's messages.
PARA_TYPED ParaTextToValue(const PARA_CLASS& set, const CPara_Info& rec, const std::string& text);

// Register of a direct write: the parameter's group block (hidden groups at
// 0xFF00, 0xFE00, 0xFD00) plus its index (times two on 32-bit sets).
std::uint16_t ParaWriteAddress(const PARA_CLASS& set, const CPara_Info& rec);

// The help page of a parameter ("P1-02.htm"); on an R7 set the PR path
// parameters (group 6 from index 2, group 7) share P6-02.htm and P6-03.htm.
std::string ParaHelpTopic(const PARA_CLASS& set, const CPara_Info& rec);

}  // namespace kivo
