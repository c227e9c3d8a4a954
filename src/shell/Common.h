// Small routines and tables that many windows and threads share: the range
// checks of entry fields, text-to-integer conversion for definition files,
// frame-text helpers, a float formatter and the static name tables.
#pragma once

#include <cstdint>
#include <string>

namespace kivo {

// Parses a trimmed decimal integer and checks it against the bounds. On
// failure the message (the text directly followed by the reason) is stored
// in gLastError and thrown as a KivoError.
int CheckIntRange(const std::string& text, int max, int min);
// The same for a floating-point text written with the user's decimal separator.
double CheckFloatRange(const std::string& text, double max, double min);
// The messages of the range checks: the entered text directly followed by
// the reason ("Data Can't be Greater than " and the limit text, ...).
std::string GreaterThanMsg(const std::string& text, const std::string& limit);
std::string LessThanMsg(const std::string& text, const std::string& limit);
std::string NotIntegerMsg(const std::string& text);
std::string NotFloatMsg(const std::string& text);
// Decimal or "0x" hexadecimal text to a 64-bit value; 0 on any failure.
std::int64_t StrToInt64Ex(const std::string& text);

// n characters of `src` from `offset` (fewer when the source is shorter).
std::string CopyChars(const std::string& src, int offset, int n);
// Every occurrence of `c` replaced by `replacement`.
void ReplaceChar(std::string& buffer, char c, const std::string& replacement);
void AppendChar(std::string& buffer, char c);
// printf-style formatting of one floating-point value (at most 99
// characters). A format that is not exactly one floating-point conversion
// gives an empty text.
std::string FormatFloatStr(const std::string& format, double value);

// Whether the user's locale writes a decimal comma.
bool IsDecimalComma();

// Drive model names; the first seven are the device-type list of the
// settings dialog.
inline constexpr int kModelNameCount = 10;
extern const char* const kModelNames[kModelNameCount];
// Keypad file tables.
extern const char* const kKeypadSeriesNames[4];
extern const char* const kKeypadSeriesLetters[4];
extern const char* const kKeypadInertiaCodes[3];

}  // namespace kivo
