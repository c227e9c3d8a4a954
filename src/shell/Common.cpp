#include "shell/Common.h"

#include <cctype>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

#include "shell/Globals.h"
#include "shell/Texts.h"
#include "platform/text/TextUtil.h"

namespace kivo {

const char* const kModelNames[kModelNameCount] = {"KIVO-R",           "KIVO-R+",         "KIVO-RT",  "KIVO-T",
                                                  "KIVO-R7",          "KIVO-T7",         "KIVO-T7J", "KIVO-R7S",
                                                  "KIVO-T  Keypad A", "KIVO-T  Keypad B"};
const char* const kKeypadSeriesNames[4] = {"KIVO-R", "KIVO-T", "KIVO-G", "KeyPad"};
const char* const kKeypadSeriesLetters[4] = {"R", "T", "G", "KeyPad"};
const char* const kKeypadInertiaCodes[3] = {"#X", "#L", "#M"};

namespace {

[[noreturn]] void Fail(const std::string& message) {
    gLastError = message;
    throw KivoError(message);
}

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Strict parse of a whole text in the given base (no sign, no blanks).
template <typename T>
bool ParseWhole(const std::string& s, T& out, int base = 10) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc() && p == s.data() + s.size();
}

std::string FormatG15(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

}  // namespace

std::string GreaterThanMsg(const std::string& text, const std::string& limit) {
    return text + GetMsg("My_Str", 0, "Data Can't be Greater than ") + " " + limit + " !";
}

std::string LessThanMsg(const std::string& text, const std::string& limit) {
    return text + GetMsg("My_Str", 1, "Data Can't be Less than ") + " " + limit + " !";
}

std::string NotIntegerMsg(const std::string& text) {
    return text + GetMsg("My_Str", 2, " Not Correct Integer Number !");
}

std::string NotFloatMsg(const std::string& text) { return text + GetMsg("My_Str", 3, " Not Correct Float Number !"); }

int CheckIntRange(const std::string& text, int max, int min) {
    std::string t = Trim(text);
    std::string digits = t;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.erase(0, 1);
    int v = 0;
    bool ok = AllDigits(digits);
    if (ok) {
        std::string forParse = !t.empty() && t[0] == '+' ? t.substr(1) : t;
        ok = ParseWhole(forParse, v);
    }
    if (!ok) Fail(NotIntegerMsg(text));
    if (v > max) Fail(GreaterThanMsg(text, std::to_string(max)));
    if (v < min) Fail(LessThanMsg(text, std::to_string(min)));
    return v;
}

double CheckFloatRange(const std::string& text, double max, double min) {
    // The user's decimal separator is the only one taken.
    const char sep = IsDecimalComma() ? ',' : '.';
    std::string t = text;
    bool ok = !t.empty();
    for (char c : t)  // digits, sign, separator and exponent only (no "inf" or "nan")
        if (c == (sep == ',' ? '.' : ',') || (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E'))
            ok = false;
    if (ok) {
        for (char& c : t)
            if (c == sep) c = '.';
        if (t[0] == '+') t.erase(0, 1);
        double v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
        ok = !t.empty() && ec == std::errc() && p == t.data() + t.size();
        if (ok) {
            if (v > max) Fail(GreaterThanMsg(text, FormatG15(max)));
            if (v < min) Fail(LessThanMsg(text, FormatG15(min)));
            return v;
        }
    }
    Fail(NotFloatMsg(text));
}

std::int64_t StrToInt64Ex(const std::string& text) {
    const size_t L = text.size();
    if (text.find("0x") != std::string::npos) {
        if (L >= 19 || text.compare(0, 2, "0x") != 0) return 0;
        std::uint32_t low = 0, high = 0;
        if (L <= 10) {
            if (!ParseWhole(text.substr(2), low, 16)) return 0;
            return static_cast<std::int64_t>(low);
        }
        if (!ParseWhole(text.substr(L - 8), low, 16) || !ParseWhole(text.substr(2, L - 10), high, 16)) return 0;
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
    }
    std::string t = text;
    bool neg = false;
    if (!t.empty() && t[0] == '-') {
        neg = true;
        t.erase(0, 1);
    }
    if (size_t dot = t.find('.'); dot != std::string::npos) t.erase(dot);
    const size_t n = t.size();
    if (n >= 20 || !AllDigits(t)) return 0;
    std::uint64_t v = 0;
    if (n <= 18) {
        if (!ParseWhole(t, v)) return 0;
    } else {
        // Nineteen digits: computed in 64 bits with wrap-around.
        std::uint64_t first = static_cast<std::uint64_t>(t[0] - '0');
        std::uint64_t mid = 0, last = 0;
        ParseWhole(t.substr(1, 9), mid);
        ParseWhole(t.substr(10, 9), last);
        v = first * 1000000000000000000ull + mid * 1000000000ull + last;
    }
    std::int64_t r = static_cast<std::int64_t>(v);
    return neg ? static_cast<std::int64_t>(0 - v) : r;
}

std::string CopyChars(const std::string& src, int offset, int n) {
    if (offset < 0 || n <= 0 || static_cast<size_t>(offset) >= src.size()) return "";
    return src.substr(static_cast<size_t>(offset), static_cast<size_t>(n));
}

void ReplaceChar(std::string& buffer, char c, const std::string& replacement) {
    std::string out;
    out.reserve(buffer.size());
    for (char ch : buffer) {
        if (ch == c)
            out += replacement;
        else
            out += ch;
    }
    buffer = std::move(out);
}

void AppendChar(std::string& buffer, char c) { buffer += c; }

std::string FormatFloatStr(const std::string& format, double value) {
    // Exactly one conversion: %[flags][width][.precision](f|F|e|E|g|G), "%%" allowed.
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ #0", format[j])) ++j;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
        if (j < format.size() && format[j] == '.') {
            ++j;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
        }
        if (j >= format.size() || !std::strchr("fFeEgG", format[j])) return "";
        ++conversions;
        i = j;
    }
    if (conversions != 1) return "";
    char buf[100];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buf, sizeof buf, format.c_str(), value);
#pragma GCC diagnostic pop
    return buf;
}

bool IsDecimalComma() {
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return false;
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    bool comma = radix && radix[0] == ',';
    freelocale(loc);
    return comma;
}

}  // namespace kivo
