// The scope recording handed out in the other forms: the column text of
// the shown view, the workbook (a header sheet and one sheet per channel,
// every cell a text), the INI-text form of the .scp file, and the texts of
// the developer value grid. Every file is written whole through a temporary
// file and a rename, so a failed save leaves an old file as it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/office/Office.h"
#include "scope/ScopeFile.h"

namespace kivo {

class CQueue_Short;

// Offset from the oldest sample of the slot `pos` of a queue.
std::int64_t OffsetFromOldest(const CQueue_Short& q, std::int32_t pos);
// Slot of the sample `k` places after the oldest.
std::int32_t SlotFromOldest(const CQueue_Short& q, std::int64_t k);

// The shown view as column text: every used, non-partner channel from its
// display start (a ring position on scope type 1, an offset from the oldest
// sample otherwise), as many lines as the base channel's view spans
// (end - start + 1; a type-1 view that wraps the ring end counts with the
// capacity added), at most the samples the base channel holds from there.
std::string ScopeDisplayText(const std::array<const CSCP_CHITEM_II*, 4>& ch, const std::array<std::string, 4>& names,
                             int scopeType, int baseCh);
// Writes it; false with the reason in *error.
bool SaveScopeDisplayText(const std::string& fileName, const std::array<const CSCP_CHITEM_II*, 4>& ch,
                          const std::array<std::string, 4>& names, int scopeType, int baseCh, std::string* error);

// The workbook's sheets: "Scp Header Information" laid out like the 0x1001
// file (a channel's flag in eight hex digits, its scale in general format
// as the INI-text form writes it), then "Channel<n>" per used channel with
// sample k at row k / 16 + 1, column k % 16 + 1 ("0x%04X"), on scope type 1
// also the time steps (the bits of the single-precision step as "0x%08X")
// from row count / 16 + 11.
std::vector<office::WB_SHEET> ScopeWorkbookSheets(const SCOPE_FILE_IN& in, const std::array<std::string, 4>& names,
                                                  int shownCount);
// The name a workbook is written under: a ".xls" name becomes ".xlsx".
std::string ScopeWorkbookName(const std::string& fileName);
// Writes the workbook under ScopeWorkbookName(fileName); false with
// "Save Scope Data as Excel File Failed!\n\n" and the reason in gLastError.
bool SaveScopeExcel(const std::string& fileName, const SCOPE_FILE_IN& in, const std::array<std::string, 4>& names,
                    int shownCount);

// The INI-text form of the recording (written only; the program never reads it).
std::string ScopeIniText(const SCOPE_FILE_IN& in);
// Writes it; false with the reason in gLastError.
bool SaveScopeIniFile(const std::string& fileName, const SCOPE_FILE_IN& in);

// The printed trace of a channel over the plot of 4620 x 2340 units whose
// top left corner is (left, top): one point per sample of the view from its
// start (positioned as in ScopeDisplayText), x spaced by 4620 / span, y at
// (MaxV - value) * 2340 / range + top. A span or range of 0 counts as 1.
std::vector<std::array<int, 2>> PrintTracePoints(const CSCP_CHITEM_II& c, int scopeType, int left, int top);

// A cell of the developer value grid: for CH1 .. CH3 in use "[n]" + the low
// 16 bits (signed) of the sample k from the oldest + "(" + that times the
// channel's scale in general format + "),".
std::string ScopeGridCell(const std::array<const CSCP_CHITEM_II*, 4>& ch, std::int64_t k);

}  // namespace kivo
