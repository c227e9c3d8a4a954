// Calculations behind the main window's debug pages (no window code).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

struct DCB;

// "CRC=0x%X" of the Modbus RTU CRC-16 over the bytes.
std::string DebugCrcText(const std::vector<std::uint8_t>& bytes);
// The bytes are the characters of a Modbus ASCII frame; "LRC=%2.2X" of its
// hex pairs after ':' up to the last five characters. Empty when the frame
// is too short to hold a pair.
std::string DebugLrcText(const std::vector<std::uint8_t>& bytes);
// The serial set-up dump: a line of 52 '=' and one line per field.
std::vector<std::string> DcbDumpLines(const DCB& dcb);
// "<text>=<signed>=<unsigned>" of StrToInt64Ex(text).
std::string SysInfLine(const std::string& text);

}  // namespace kivo
