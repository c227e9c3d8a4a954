// The answer of the legacy workbook reader (the kivo_xls_reader program) to
// the program that started it, in a framed form that the receiver checks
// before it trusts a byte of it (all numbers 32-bit little-endian):
//   "KXLS1\n"
//   'S', sheet count, then per sheet: name length, name, cell count, then per
//        cell in row-then-column order: row, column (both from 1), text
//        length, text
//   or 'E', text length, text (why the workbook was refused)
//   "KXLSEND\n", and nothing after it.
#pragma once

#include <string>
#include <vector>

#include "platform/office/Office.h"

namespace kivo::office {

std::string EncodeXlsSheets(const std::vector<WB_READ_SHEET>& sheets);
std::string EncodeXlsRefusal(const std::string& why);

enum class XlsAnswer { Sheets, Refused, Malformed };

// Sheets: `sheets` holds the workbook (rows = last used row of each).
// Refused: *text holds the reader's reason. Malformed: *text says what is
// wrong with the answer, and `sheets` is empty.
XlsAnswer DecodeXlsAnswer(const std::string& bytes, std::vector<WB_READ_SHEET>& sheets, std::string* text);

}  // namespace kivo::office
