// The status monitor's items: one drive value the monitor can poll and show,
// and the built-in item table of each group of drive models.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "link/DeviceID.h"

namespace kivo {

class CMonItemSel {
public:
    CMonItemSel(bool sel, std::int16_t no, std::int32_t itemCode) : selected(sel), nNo(no), code(itemCode) {}
    CMonItemSel(bool sel, std::int16_t no, const char* fmt, float sc, std::int32_t itemCode)
        : selected(sel), nNo(no), code(itemCode), scale(sc), format(fmt) {}
    CMonItemSel(const CMonItemSel& o)
        : selected(o.selected.load()), nNo(o.nNo), code(o.code), gridRow(o.gridRow), scale(o.scale), format(o.format) {}
    CMonItemSel& operator=(const CMonItemSel& o) {
        selected = o.selected.load();
        nNo = o.nNo;
        code = o.code;
        gridRow = o.gridRow;
        scale = o.scale;
        format = o.format;
        return *this;
    }

    // Written by the window (its OK command), read by the polling thread.
    std::atomic<bool> selected;
    std::int16_t nNo;          // running number in its table
    std::int32_t code;         // 0..43 variable, 200..207 block data, 300..304 status register
    std::int32_t gridRow = 0;  // row of the monitor grid, -1 when not shown
    float scale = 1.0f;        // applied to codes below 200
    std::string format = "%0.0f";
};

// Item codes of the two register groups that close every table.
inline constexpr int kMonBlockCodes = 8;   // 200..207
inline constexpr int kMonStatusCodes = 5;  // 300..304
inline constexpr int kMonRegisterRows = kMonBlockCodes + kMonStatusCodes;

struct MonTable {
    CMonItemSel* items = nullptr;
    int count = 0;
    const char* section = "";  // caption section of the item names
    explicit operator bool() const { return items != nullptr && count > 0; }
};

// The table of the drive identity; an empty record when the monitor has none.
MonTable ChooseMonTable(const DeviceID& id);
// The built-in tables themselves (for the window's reset and for tests).
MonTable MonTableR7();
MonTable MonTableR();
MonTable MonTableRP();
MonTable MonTableT();

// Name of an item in the current language ("< Empty Item >" when missing).
std::string MonItemName(const MonTable& table, const CMonItemSel& item);

// The text a value of `item` shows: codes below 200 scaled and formatted by
// the item's format; block-data registers as "[high],[low]" of two signed
// 16-bit halves; status registers as "0x" and eight hex digits.
std::string FormatMonValue(const CMonItemSel& item, std::int32_t value);

}  // namespace kivo
