/*
 * Turns texts typed or picked in the parameter dialog into checked values, or into a refusal
 * message, and builds the lines that the compare and write reports show. The parsers take a text
 * apart step by step and return at the first step that fails, so a result may be partly filled and
 * counts only when its success flag is set. Definition versions come from a database or from a
 * text file, chosen by a global switch, and travel as integers in thousandths: 1003 is shown as
 * 1.003. Nothing is kept between calls.
 */
#include "params_ui/ParaFormRules.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "params/Datatype.h"
#include "params/ParaThread.h"
#include "platform/db/Db.h"
#include "platform/ini/MemIniFile.h"
#include "shell/Common.h"
#include "shell/DevFlags.h"
#include "shell/Globals.h"
#include "shell/Texts.h"
#include "platform/text/TextUtil.h"

namespace kivo {

namespace {

constexpr const char* kForm = "ParaForm_F";

// A trimmed integer, hexadecimal after "0x" / "0X".
std::optional<std::int64_t> TestInteger(const std::string& text) {
    // The sign is taken off first and put back at the end, so "-0x10" gives -16. A leading zero
    // alone does not change the base: "010" is ten.
    std::string t = Trim(text);
    bool neg = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        neg = t[0] == '-';
        t.erase(0, 1);
    }
    std::int64_t v = 0;
    // A bare "0x" is too short for this branch and goes to the decimal one, which stops at the "x"
    // and refuses it.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        const auto [p, ec] = std::from_chars(t.data() + 2, t.data() + t.size(), v, 16);
        // The whole text must be used up; without the end test "0x1G" would pass as 1.
        if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    } else {
        const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    }
    return neg ? -v : v;
}

// Cuts the digits beyond `decimals` behind the separator.
std::string CutPlaces(const std::string& text, int decimals, char sep) {
    const std::size_t p = text.find(sep);
    if (p == std::string::npos) return text;
    // Blanks at the end are not counted as places, so they neither trigger a cut nor stop one.
    std::size_t e = text.size();
    while (e > p + 1 && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    // An index into the text, not a number of places: for "1.2345" with two places the point is at
    // 1 and `keep` is 4, which leaves "1.23".
    const std::size_t keep = p + 1 + static_cast<std::size_t>(std::max(decimals, 0));
    if (e <= keep) return text;
    // The tail is dropped only when it is all digits. "1.234x" with two places comes back whole,
    // so that the parser still sees the "x" instead of a clean-looking "1.23".
    for (std::size_t k = keep; k < e; ++k)
        if (text[k] < '0' || text[k] > '9') return text;
    // "2." with no places left is the whole number.
    return text.substr(0, decimals > 0 ? keep : p);
}

}  // namespace

// ---------------------------------------------------------------- versions

const PARA_SERIES_ITEM kSeriesItems[kSeriesItemCount] = {
    {"KIVO-R Series", 1, "R-Ver"},   {"KIVO-T Series", 2, "T-Ver"}, {"KIVO-R7 Series", 4, "R7-Ver"},
    {"KIVO-T7 Series", 5, "T7-Ver"}, {"KIVO-K Series", 6, "K-Ver"}, {"KIVO-R7S Series", 8, "R7S-Ver"},
};

std::vector<int> CfiVersions(const std::vector<std::string>& sectionNames, const std::string& key) {
    std::vector<int> out;
    // An empty key would be found in every section name and mix the versions of all series.
    if (key.empty()) return out;
    for (const std::string& name : sectionNames) {
        // A substring test is enough because no key of kSeriesItems lies inside another: "R-Ver"
        // does not occur in "R7-Ver" or "R7S-Ver".
        if (name.find(key) == std::string::npos) continue;
        const auto ver = name.find("Ver");
        if (ver == std::string::npos) continue;
        // Everything behind "Ver" has to be the number, so a name with further text after it is
        // skipped.
        const auto v = DecimalInteger(Trim(name.substr(ver + 3)));
        if (!v || *v < 0 || *v > 0x7FFFFFFF) continue;
        out.push_back(static_cast<int>(*v));
    }
    std::stable_sort(out.begin(), out.end());
    return out;
}

bool StoredVersions(int series, const std::string& key, std::vector<int>& out, std::string* error) {
    // Cleared before anything can fail, so a failed read never leaves the versions of the series
    // asked for earlier.
    out.clear();
    if (gCfgFromDB.load() == 1) {
        CDatabase db;
        std::string statement;
        if (!OpenCfgStore(db, &statement)) {
            if (error) *error = db.LastError() + "\n:" + statement;
            return false;
        }
        // GROUP BY lists each version once and ORDER BY sorts them, so this path needs no sort of
        // its own.
        const std::string sql = "SELECT VERSION FROM Para_Cfg WHERE DEV1 = ? GROUP BY VERSION ORDER BY VERSION";
        const auto rows = db.Query(sql, {std::int64_t{series}});
        if (!rows) {
            if (error) *error = db.LastError() + "\n:" + sql;
            return false;
        }
        for (const DbRow& r : *rows) {
            // A cell that is no integer ends the whole read with an error, unlike the text store,
            // where a bad section name is just passed over. Versions from earlier rows stay in
            // `out`.
            const auto* v = r.empty() ? nullptr : std::get_if<std::int64_t>(&r[0]);
            if (!v) {
                if (error) *error = NotIntegerMsg("VERSION");
                return false;
            }
            out.push_back(static_cast<int>(*v));
        }
        return true;
    }
    CMemIniFile ini;
    if (!ini.Open(CfiPath())) {
        if (ini.OpenError() == ENOENT) return true;  // no store yet: no versions
        if (error) *error = CfiPath() + ": " + std::strerror(ini.OpenError());
        return false;
    }
    out = CfiVersions(ini.ReadSections(), key);
    return true;
}

bool ParseSelectedVersion(const std::string& text, int& version, std::string* error) {
    version = 0;
    std::string t = text;
    // Taking out the point undoes the x 0.001 of the listed text: "  1.005" becomes "  1005" and
    // then 1005. This relies on three places being present, as TableVersionText writes them. A
    // second point and what follows it are dropped.
    if (const auto dot = t.find('.'); dot != std::string::npos) {
        const std::string before = t.substr(0, dot);
        std::string after = t.substr(dot + 1);
        if (const auto second = after.find('.'); second != std::string::npos) after = after.substr(0, second);
        t = before + after;
    }
    const auto v = DecimalInteger(Trim(t));
    // Checked in 64 bits before the cast, so a number too large for int is refused and `version`
    // stays 0.
    if (!v || *v < -0x7FFFFFFFLL - 1 || *v > 0x7FFFFFFF) {
        if (error) *error = NotIntegerMsg("'" + Trim(text) + "'");
        return false;
    }
    version = static_cast<int>(*v);
    return true;
}

std::string TableVersionText(int version) {
    char buf[32];
    // The three fixed places are what ParseSelectedVersion needs to get the same number back.
    std::snprintf(buf, sizeof buf, "%7.3f", version * 0.001);
    return buf;
}

DeviceID ConfigSourceIdentity(int seriesItem, int version) {
    DeviceID id;
    id.family = 3;
    id.firmware = version;
    id.extra = 0;
    // True for item 0 as well as for indexes outside the list. Testing it first keeps such an
    // index from reaching kSeriesItems.
    const bool fromVersion = seriesItem <= 0 || seriesItem >= kSeriesItemCount;
    id.series = static_cast<std::int16_t>(fromVersion ? 1 : kSeriesItems[seriesItem].series);
    if (seriesItem >= kSeriesItemCount || seriesItem < 0) id.series = 1;
    id.subtype = 0;
    if (fromVersion) {
        // Integer division picks the group: 3105 / 100 is 31 and gives subtype 2. 1003 falls to
        // the default, where 1003 / 1000 is 1 and gives 0, while 2001 gives 1. Items 1 to 5 skip
        // this and keep subtype 0.
        switch (version / 100) {
        case 30: id.subtype = 3; break;
        case 31: id.subtype = 2; break;
        case 32: id.subtype = 4; break;
        default: id.subtype = version / 1000 == 1 ? 0 : 1; break;
        }
    }
    return id;
}

// ---------------------------------------------------------------- conversion page

CVT_ENTRY CvtEntryToValue(const CPara_Info& rec, const std::string& text, char decimalSep) {
    // Starts as a refusal; `ok` is set only after the syntax and both limits have passed.
    CVT_ENTRY r;
    std::int64_t v = 0;
    const std::string t = Trim(text);
    const std::string wrong = GetFormMsg(kForm, 4004, "Please Input the Correct Value !");
    if (rec.IsHex()) {
        // The prefix has to go because from_chars does not accept one in base 16. Only one is
        // removed, so "$0x1F" is refused.
        std::string digits = t;
        if (!digits.empty() && (digits[0] == '$' || digits[0] == 'x' || digits[0] == 'X'))
            digits.erase(0, 1);
        else if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            digits.erase(0, 2);
        // At most eight digits: a register pair.
        const std::size_t first = digits.find_first_not_of('0');
        // Leading zeros do not count: "000000001F" has ten digits but only two that matter. The
        // test is needed because nine digits would still fit the 64-bit `v`.
        const bool tooLong = first != std::string::npos && digits.size() - first > 8;
        const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
        if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size() || tooLong) {
            r.message = NotIntegerMsg("'" + t + "'") + "\n\n" + wrong;
            return r;
        }
    } else {
        const int d = rec.GetDecimals();
        // Either separator: the one the text holds (the locale's when none).
        char sep = decimalSep;
        // A text holding both separators, or neither, keeps `decimalSep`.
        if (t.find(',') != std::string::npos && t.find('.') == std::string::npos) sep = ',';
        if (t.find('.') != std::string::npos && t.find(',') == std::string::npos) sep = '.';
        bool hex = false;
        // Places are cut, not rounded, and before the limits are tested: with two places and a raw
        // maximum of 100, "1.009" becomes "1.00", is 100 and passes.
        const ParaEntryResult e = ParseScaledText(CutPlaces(t, d, sep), d, sep, v, &hex);
        // A hexadecimal text can parse well, but it is refused here for a decimal parameter.
        if (e != ParaEntryResult::Ok || hex) {
            r.message = (d > 0 ? NotFloatMsg("'" + t + "'") : NotIntegerMsg("'" + t + "'")) + "\n\n" + wrong;
            return r;
        }
    }
    // The limits are raw numbers like `v`, so with two places an entry of "1.50" is compared as
    // 150.
    if (v < rec.GetMin()) {
        r.message = GetFormMsg(kForm, 0, "Value Exceeds Min Limit !") + "\n\n" + GetFormMsg(kForm, 1, "Min Value is ") +
                    rec.GetMinText();
        return r;
    }
    if (v > rec.GetMax()) {
        r.message = GetFormMsg(kForm, 2, "Value Exceeds Max Limit !") + "\n\n" + GetFormMsg(kForm, 3, "Max Value is ") +
                    rec.GetMaxText();
        return r;
    }
    r.ok = true;
    r.value = v;
    return r;
}

std::string CvtSignText(const CPara_Info& rec) {
    return rec.IsUnsigned() ? GetFormMsg(kForm, 4007, "Unsigned") : GetFormMsg(kForm, 4008, "Signed");
}

std::string CvtBaseText(const CPara_Info& rec) {
    return rec.IsHex() ? GetFormMsg(kForm, 4009, "hexadecimal") : GetFormMsg(kForm, 4010, "decimal");
}

std::string CvtRangeText(const CPara_Info& rec) { return " ( " + rec.GetMinText() + " ~ " + rec.GetMaxText() + " )"; }

std::string VersionCaption(const std::string& caption, int version) {
    char buf[48];
    // Fifteen significant digits hide the binary rounding of x 0.001, and "%g" drops trailing
    // zeros: 1010 gives "1.01" and 2000 gives "2".
    std::snprintf(buf, sizeof buf, "%.15g", version * 0.001);
    return caption + buf;
}

// ---------------------------------------------------------------- register test

REG_TEST RegTestRequest(int op, const std::string& address, const std::string& count,
                        const std::vector<std::string>& row0) {
    REG_TEST r;
    r.op = op;
    // The operation is judged before any text is read, so an unsupported one gets this message
    // even when the address is wrong too.
    if (op == 3 || op < 0 || op > 3) {
        r.message = "Don't support this operation!";
        return r;
    }
    const auto a = TestInteger(address);
    if (!a) {
        r.message = NotIntegerMsg(address);
        return r;
    }
    // Checked on the 64-bit number, since the cast to 16 bits would wrap 0x10000 to address 0.
    if (*a < 0 || *a > 0xFFFF) {
        r.message = *a < 0 ? LessThanMsg(address, "0") : GreaterThanMsg(address, "0xFFFF");
        return r;
    }
    r.address = static_cast<std::uint16_t>(*a);
    const auto n = TestInteger(count);
    if (!n) {
        r.message = NotIntegerMsg(count);
        return r;
    }
    if (*n < 1 || *n > 16) {
        r.message = *n < 1 ? LessThanMsg(count, "1") : GreaterThanMsg(count, "16");
        return r;
    }
    r.count = static_cast<int>(*n);
    // A read needs no words and a single write takes one, whatever the count says; the count
    // itself must still be within 1 to 16 for each operation.
    const int words = op == 1 ? 1 : op == 2 ? r.count : 0;
    for (int k = 0; k < words; ++k) {
        // A row shorter than the count yields an empty text, which is refused as no integer rather
        // than written as 0.
        const std::string text = k < static_cast<int>(row0.size()) ? row0[static_cast<size_t>(k)] : std::string();
        const auto v = TestInteger(text);
        if (!v) {
            r.message = NotIntegerMsg(text);
            return r;
        }
        // Signed and unsigned spellings of a word are both accepted, hence the uneven range.
        if (*v < -32768 || *v > 0xFFFF) {
            r.message = *v < 0 ? LessThanMsg(text, "-32768") : GreaterThanMsg(text, "65535");
            return r;
        }
        // Negative values become their two's complement word: -1 is sent as 0xFFFF and -32768 as
        // 0x8000.
        r.values.push_back(static_cast<std::uint16_t>(*v & 0xFFFF));
    }
    r.ok = true;
    return r;
}

// ---------------------------------------------------------------- compare and write

bool ParaInUse(const CPara_Info& p) { return p.bNewLayout || (p.GetAttr708() & 0x1000) == 0; }

std::string CompareMark(int type) {
    switch (type) {
    case 0: return "#";
    case 1: return "$";
    case 2: return "@";
    default: return "";
    }
}

std::string RightAligned(const std::string& text, std::size_t width) {
    // A text longer than the width is returned uncut. The size test also keeps the subtraction
    // from wrapping around.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string CompareLine(int type, const std::string& name, const std::string& a, const std::string& b) {
    const std::size_t w = type == 0 ? 8 : 12;
    return name + " = " + RightAligned(a, w) + " <==> " + RightAligned(b, w);
}

bool WritableDriveType(std::int32_t code) { return code == DEV_R || code == DEV_T || code == DEV_R7 || code == DEV_T7; }

bool KeypadType(std::int32_t code) { return code == 0x30800 || code == 0x30801; }

// The length is tested first: "a" gives 7001, "a1" gives 7002 for the small letter, and " K1 "
// passes.
int KeypadNameError(const std::string& text) {
    const std::size_t a = text.find_first_not_of(" \t");
    const std::size_t b = text.find_last_not_of(" \t");
    // A blank text has no first character to cut from, so it becomes empty and fails the length
    // test.
    const std::string t = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
    if (t.size() != 2) return 7001;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return 7002;
    return 0;
}

std::vector<std::string> CvtWriteReportLines(const std::vector<std::string>& notWritten, int count) {
    constexpr const char* kList = "ParaList_F";
    std::vector<std::string> lines{" ", GetMsg(kList, 37, "Version Conversion OK !")};
    // The larger of the two numbers wins, so parameters that were counted but not named still
    // prevent the OK line. Two names with a count of 3 report "3" followed by the two names. A
    // negative count is taken as 0.
    const std::size_t n = std::max(notWritten.size(), static_cast<std::size_t>(std::max(count, 0)));
    if (n == 0) {
        lines.push_back(GetMsg(kList, 28, "Write Parameters to Device OK !"));
        return lines;
    }
    lines.push_back(std::to_string(n) + " " + GetMsg(kList, 229, "Parameters were not written to the Device:"));
    std::string names;
    for (const std::string& n : notWritten) names += (names.empty() ? "" : ", ") + n;
    // This line is added even when no name is known, and is then empty.
    lines.push_back(names);
    return lines;
}

std::string ShortVersionText(int version) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.15g", version * 0.001);
    std::string s = buf;
    // Only the shown text changes. A whole version such as 2000 gives "2" and has no point to
    // replace.
    if (IsDecimalComma())
        if (const auto p = s.find('.'); p != std::string::npos) s[p] = ',';
    return s;
}

}  // namespace kivo
