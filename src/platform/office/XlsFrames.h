// The answer of the legacy workbook reader (the kivo_xls_reader program) to
// the program that started it, in a framed form that the receiver checks
// before it trusts a byte of it (all numbers 32-bit little-endian):
//   "KXLS1\n"
//   'S', sheet count, then per sheet: name length, name, cell count, then per
//        cell in row-then-column order: row, column (both from 1), text
//        length, text
//   or 'E', text length, text (why the workbook was refused)
//   or 'L', one byte 'C' or 'T' (the workbook holds more cells or more text
//        than kWorkbookCellLimit or kWorkbookTextLimit allow)
//   "KXLSEND\n", and nothing after it.
// The receiver counts the cells and texts against the same bounds while it
// decodes, so an answer beyond them is refused before it is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/office/Office.h"

namespace kivo::office {

// Beyond what any workbook format allows.
inline constexpr std::uint32_t kXlsMaxSheets = 1u << 16;

// The longest answer of a workbook within the bounds: start, kind, sheet
// count and end marker, 8 bytes of every sheet, 12 of every cell, the texts.
inline constexpr std::size_t kXlsAnswerLimit =
    6 + 1 + 4 + 8 + 8 * std::size_t{kXlsMaxSheets} + 12 * kWorkbookCellLimit + kWorkbookTextLimit;

// Which bound a workbook went beyond; Answer: the reader's answer is longer
// than any workbook within the bounds needs.
enum class WorkbookBound { Cells, Text, Answer };

// "The workbook is too large: ..." with the bound.
std::string WorkbookTooLargeText(WorkbookBound bound);

// Counts what a workbook brings in while it is read, against the bounds.
class CWorkbookBudget {
public:
    // False, from then on, once the cells or texts taken go beyond the bounds.
    bool TakeCells(std::size_t n);
    bool TakeText(std::size_t bytes);
    bool Exceeded() const { return m_exceeded; }
    WorkbookBound Bound() const { return m_bound; }

private:
    std::size_t m_cells = 0, m_text = 0;
    bool m_exceeded = false;
    WorkbookBound m_bound = WorkbookBound::Cells;
};

std::string EncodeXlsSheets(const std::vector<WB_READ_SHEET>& sheets);
std::string EncodeXlsRefusal(const std::string& why);
std::string EncodeXlsTooLarge(WorkbookBound bound);

enum class XlsAnswer { Sheets, Refused, TooLarge, Malformed };

// Sheets: `sheets` holds the workbook (rows = last used row of each).
// Refused: *text holds the reader's reason. TooLarge: *text holds
// WorkbookTooLargeText of the bound passed, by the reader or by the answer
// itself. Malformed: *text says what is wrong with the answer. Unless
// Sheets, `sheets` is empty.
XlsAnswer DecodeXlsAnswer(const std::string& bytes, std::vector<WB_READ_SHEET>& sheets, std::string* text);

}  // namespace kivo::office
