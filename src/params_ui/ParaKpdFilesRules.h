// Rules of the keypad file dialog that need no display: the texts of a ROM
// block's row, the popup rule and the name a write gives a file.
#pragma once

#include <cstdint>
#include <string>

namespace kivo {

// The power text of a J type and power code; "--" for a pair not listed.
std::string KpdPowerText(int jType, int power);

// The texts of a block's row from its header words (0 marker, 1 drive type,
// 2 J type, 3 power code; the words are signed) and name. A word outside its
// table shows the "X" texts; an unused block "----" and `emptyText`.
struct KPD_ROW {
    bool used = false;
    std::string drive, jType, watt, fileName;
};
KPD_ROW KpdRowTexts(const std::uint16_t (&words)[5], const char* name, const std::string& emptyText);

// Whether a right click at `x` opens the rename/delete menu: at or right of
// the first four columns (`firstColumnsWidth`), in column 4, on a 0x30800
// keypad and on a used row.
bool KpdPopupAllowed(int x, int firstColumnsWidth, int selectedColumn, std::int32_t keypadType, bool rowUsed);

// The file name a write into the block of grid row `row` (1 = block 0)
// gives a set that is no 0x30800 keypad set: "0" and the row's digit, from
// row 10 on the row's last two digits.
std::string KpdWriteName(int row);

}  // namespace kivo
