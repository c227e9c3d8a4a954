// Small text helpers that every layer uses: trimming and whole-number
// parsing without locale or exceptions.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// The text without leading and trailing blanks, tabs and line ends.
inline std::string Trim(std::string_view s) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const auto b = s.find_first_not_of(kBlanks);
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(kBlanks) - b + 1));
}

// A whole decimal integer with an optional sign, and nothing else (no
// blanks): nothing when the text is anything more or does not fit.
inline std::optional<std::int64_t> DecimalInteger(std::string_view text) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+') ++b;
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(b, e, v);
    if (b == e || ec != std::errc() || p != e) return std::nullopt;
    return v;
}

}  // namespace kivo
