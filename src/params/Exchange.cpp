/*
 * Writes a parameter set as a text file, a workbook or a document table, and reads such files
 * back. The Build functions lay out the parameters of a PARA_CLASS and add a header block at fixed
 * places. For reading, LoadExchangeLines turns a text file into lines, a header reader fills an
 * EXCH_HEADER, a row function reduces the content to names and value texts, and ApplyExchangeRows
 * stores these in a set. Writers and readers agree only through matching row, column and character
 * numbers, so a layout change has to be made on both sides.
 */
#include "params/Exchange.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "params/Datatype.h"
#include "platform/text/TextUtil.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

// ReadWordHeader and ReadExcelHeader find the header by this text, compared in upper case; a
// changed wording here would hide it from them.
constexpr const char* kHeaderName = "Header Information";
constexpr const char* kHeaderNote = "This is the Header Information of this file, Don't change this sheet!";

// A line or cell without its leading and trailing blanks and control
// characters, as the readers take it.
std::string TrimCtl(const std::string& s) {
    // The bytes are compared as unsigned, so those of a multi-byte UTF-8 character, 0x80 and
    // above, are not taken for blanks.
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Characters (code points) of a UTF-8 text.
std::size_t Chars(const std::string& s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte letter
    // adds one.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Byte offset of character `ch` (the text's size when it is shorter).
std::size_t ByteOf(const std::string& s, std::size_t ch) {
    std::size_t i = 0;
    while (i < s.size() && ch > 0) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --ch;
    }
    return i;
}

// Characters from..from+len of a UTF-8 text (shorter at its end).
std::string SubChars(const std::string& s, std::size_t from, std::size_t len) {
    // A start behind the end gives the text's size, and substr at that offset is empty, so short
    // lines yield an empty string and no exception.
    const std::size_t a = ByteOf(s, from);
    const std::size_t b = a + ByteOf(s.substr(a), len);
    return s.substr(a, b - a);
}

// Pads on the left to w characters: "12" at width 5 gets three blanks in front. A longer text is
// returned uncut and pushes the rest of its line to the right.
std::string Right(const std::string& s, std::size_t w) {
    const std::size_t n = Chars(s);
    return n >= w ? s : std::string(w - n, ' ') + s;
}

std::string Caption(int col, bool text) {
    switch (col) {
    case 1: return text ? GetMsg("ParaThread", 85, "Paramter") : GetMsg("ParaList_F", 85, "Paramter");
    case 2: return GetMsg("ParaList_F", 13, "   Code");
    case 3: return GetMsg("ParaList_F", 14, "   Value");
    case 4: return GetMsg("ParaList_F", 15, "   Unit");
    case 5: return GetMsg("ParaList_F", 16, "   Min");
    case 6: return GetMsg("ParaList_F", 17, "   Max");
    case 7: return GetMsg("ParaList_F", 18, "Default");
    default: return GetMsg("ParaList_F", 19, "Description");
    }
}

// The eight column contents of the .docx and .xlsx files.
std::vector<std::string> OfficeColumns(PARA_CLASS& set, int g, int k) {
    CPara_Info& p = *set.GetPara(g, k);
    // A 32-bit set takes code and unit from the text definitions, other sets from the record. The
    // order of the list is fixed by the readers: name in column 1, value in column 3, and the
    // default in column 7, where the earlier format's firmware is looked up.
    const bool wide = set.Is32BitSet();
    return {p.GetName(),        wide ? GetParaDefText(5, g, k) : std::string(p.Get_Code()),
            p.GetValueText(),   wide ? GetParaDefText(8, g, k) : std::string(p.GetUnit()),
            p.GetMinText(),     p.GetMaxText(),
            p.GetDefaultText(), GetParaText(g, k, "", set.Device)};
}

struct HeaderFields {
    std::vector<std::int32_t> first;   // fields 1 to 5
    std::vector<std::int32_t> second;  // fields 6 to 9
    std::vector<std::int32_t> counts;  // V, H, then one per group
};

HeaderFields Fields(const PARA_CLASS& set, std::int32_t fileCode, int groupsForAddress) {
    HeaderFields f;
    const std::int32_t fw = set.Device.firmware;
    // The device type stands in the fourth field and the subtype in the fifth; in the earlier
    // format they are the third and fourth, so the readers must know the version before they take
    // either.
    f.first = {fileCode, kExchVersion, 0, set.Device.DeviceTypeCode(), static_cast<std::int16_t>(set.Device.subtype)};
    // The third of these is the firmware the header readers pick up.
    f.second = {0, ExchangeFirstValueAddress(groupsForAddress), fw, fw};
    f.counts = {set.nVisibleGpNo, set.nHiddenGpNo};
    for (int g = 0; g < set.nTotGpNo; ++g) f.counts.push_back(set.GetGroupCount(g));
    return f;
}

std::string ValuesLine(const std::vector<std::int32_t>& v, std::size_t from, std::size_t to) {
    std::string s;
    // Every field is followed by a comma, the last one too, so SplitCommas returns one extra blank
    // piece at the end of such a line.
    for (std::size_t i = from; i < to && i < v.size(); ++i) s += Right(std::to_string(v[i]), 12) + ", ";
    return s;
}

// A header field: trimmed decimal integer; false when it is none.
bool FieldInt(const std::string& raw, std::int32_t& out) {
    // On failure the target keeps its value, so callers can preset a default and ignore the
    // result. The range test comes before the cast, so a number too large for 32 bits is refused
    // and not wrapped.
    const std::optional<std::int64_t> v = DecimalInteger(TrimCtl(raw));
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return false;
    out = static_cast<std::int32_t>(*v);
    return true;
}

// A firmware version written as a decimal number (1.5 is 1500): × 1000,
// truncated toward zero, exactly on the digits.
bool FirmwareFromDecimal(const std::string& raw, std::int32_t& out) {
    std::int32_t v = 0;
    // With three places "1.5" becomes 1500 here. "1" comes back as 1, because ExchangeNumber does
    // not scale a text without a decimal sign, and is multiplied below to 1000.
    if (!ExchangeValue(TrimCtl(raw), 3, FractionRule::Truncate, v, nullptr)) return false;
    // An integer text has no places to scale: it is a number of versions.
    const std::string t = TrimCtl(raw);
    // Hexadecimal text is left out of the multiplication: 0x5DC already is 1500. The product is
    // formed in 64 bits so that it cannot overflow.
    if (t.find_first_of(".,") == std::string::npos && t.find_first_of("xX$") == std::string::npos)
        v = static_cast<std::int32_t>(static_cast<std::int64_t>(v) * 1000);
    out = static_cast<std::int16_t>(v);
    return true;
}

std::vector<std::string> SplitCommas(const std::string& line) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // Empty pieces are kept, so positions match the field numbers: "1,,3" gives three pieces, and
    // an empty line gives one empty piece.
    while (true) {
        const std::size_t c = line.find(',', from);
        out.push_back(line.substr(from, c == std::string::npos ? std::string::npos : c - from));
        if (c == std::string::npos) break;
        from = c + 1;
    }
    return out;
}

bool ValidUtf8(const std::string& s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The length follows from the first byte. C0 and C1 could only begin overlong forms and F5
        // upwards lies beyond Unicode, so these get 0, as does a continuation byte standing first.
        const std::size_t len = c < 0x80                 ? 1
                                : c >= 0xC2 && c <= 0xDF ? 2
                                : (c & 0xF0) == 0xE0     ? 3
                                : c >= 0xF0 && c <= 0xF4 ? 4
                                                         : 0;
        // The second test refuses a character cut off at the end of the text and keeps the loop
        // below inside the string.
        if (len == 0 || i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

}  // namespace

// The division drops the remainder before the multiplication, which keeps the result a multiple of
// 16: 2 groups give 144, 3 give 160 and 8 give 176. That equals 128 plus the two totals and the
// group counts at four bytes each, rounded up to a multiple of 16.
int ExchangeFirstValueAddress(int groups) { return (4 * groups + 4) / 16 * 16 + 144; }

DeviceID EXCH_HEADER::Device() const {
    DeviceID id;
    // The upper 16 bits hold the family and the lower 16 the series: 0x00030004 is family 3,
    // series 4. The value is made unsigned before the shift, so the sign bit is not drawn down.
    id.family = static_cast<std::int16_t>(static_cast<std::uint32_t>(deviceType) >> 16);
    id.series = static_cast<std::int16_t>(deviceType & 0xFFFF);
    id.subtype = static_cast<std::int16_t>(subtype);
    id.firmware = static_cast<std::int16_t>(firmware);
    id.extra = 0;
    return id;
}

// ---------------------------------------------------------------- writing

std::string BuildExchangeText(PARA_CLASS& set) {
    std::ostringstream o;
    // Ends each line with CR LF whatever the platform.
    auto line = [&o](const std::string& s) { o << s << "\r\n"; };
    line(GetDeviceName(set.Device));
    std::string caption = Right("[" + Caption(1, true) + "]", 12);
    static const std::size_t kCapWidths[] = {10, 12, 12, 12, 12, 11, 10};
    for (int c = 2; c <= 8; ++c) caption += " " + Right("[" + Caption(c, true) + "]", kCapWidths[c - 2]);
    const bool wide = set.Is32BitSet();
    for (int g = 0; g < set.nTotGpNo; ++g) {
        line("");
        line(caption);
        for (int k = 0; k < set.GetGroupCount(g); ++k) {
            CPara_Info& p = *set.GetPara(g, k);
            // The unit column is 10 wide in a 32-bit set and 12 otherwise. It stands behind the
            // value, so the difference does not move the place TextRows reads.
            const std::string unit = wide ? GetParaDefText(8, p.nGroup, p.nIndex) : set.GetUnitText(g, k);
            // TextRows finds the value by counting from the end of the name: a blank, 10
            // characters of code and a blank make 12. For the five-character name P1-44 the value
            // thus starts at offset 17 of the trimmed line. The first three widths cannot change
            // without changing the reader.
            line(Right(p.GetName(), 12) + " " + Right(set.Get_ParCode(g, k), 10) + " " + Right(p.GetValueText(), 12) +
                 " " + Right(unit, wide ? 10 : 12) + " " + Right(p.GetMinText(), 12) + " " + Right(p.GetMaxText(), 12) +
                 " " + Right(p.GetDefaultText(), 11) + " " + set.GetDescription(g, k));
        }
    }
    line("");
    line("");
    line("");
    const std::string five(5, ' ');
    line("     [ Header Information]-" + GetMsg("ParaThread", 190, kHeaderName));
    line(five + std::string(85, '='));
    line("     This is the Header Information of this file, Don't change this area!   ");
    line(five + GetMsg("ParaThread", 189, ""));
    // This row of dashes is the mark ReadTextHeader searches for. From it the first fields are 1
    // line down, the second 9 and the counts 17, which is why exactly seven blank lines stand in
    // each gap below.
    line(five + std::string(85, '-'));
    const HeaderFields f = Fields(set, kExchTextCode, set.nTotGpNo);
    line(ValuesLine(f.first, 0, 5));
    for (int i = 0; i < 7; ++i) line("");
    line(ValuesLine(f.second, 0, 4));
    for (int i = 0; i < 7; ++i) line("");
    std::string counts = ValuesLine(f.counts, 0, 2);
    for (int g = 0; g < set.nTotGpNo; ++g) {
        counts += Right(std::to_string(set.GetGroupCount(g)), 12) + ", ";
        // The first line carries both totals and the counts of groups 0 to 2, each later one four
        // counts: groups 3 to 6, then 7 to 10. With 7 groups the remainder written after the loop
        // is an empty line.
        if (g % 4 == 2) {
            line(counts);
            counts.clear();
        }
    }
    line(counts);
    line(five + gSoftwareVersionText.get());
    line(five + gBuildText.get());
    line(five + std::string(85, '='));
    return o.str();
}

std::vector<office::WB_SHEET> BuildExchangeWorkbook(PARA_CLASS& set) {
    std::vector<office::WB_SHEET> sheets;
    const int total = set.nTotGpNo;
    for (int g = 0; g < total; ++g) {
        // One sheet per group, in group order and ahead of the header sheet; ExcelRows relies on
        // that when it reads the first sheets as groups.
        office::WB_SHEET s;
        s.name = "P" + std::to_string(g) + "-XX";
        s.captionRow = 1;
        s.colWidths = {10, 8, 8, 8, 8, 8, 8, 50};
        for (int c = 1; c <= 8; ++c) s.Set(1, c, Caption(c, false));
        for (int k = 0; k < set.GetGroupCount(g); ++k) {
            const std::vector<std::string> cols = OfficeColumns(set, g, k);
            for (int c = 1; c <= 8; ++c) s.Set(2 + k, c, cols[static_cast<std::size_t>(c - 1)]);
        }
        sheets.push_back(std::move(s));
    }
    office::WB_SHEET h;
    h.name = kHeaderName;
    // The notes and the model name stand in column 9, clear of the numeric cells that
    // ReadExcelHeader parses.
    h.Set(1, 9, kHeaderNote);
    h.Set(2, 9, GetMsg("ParaThread", 188, kHeaderNote));
    h.Set(3, 9, GetDeviceName(set.Device));
    const HeaderFields f = Fields(set, kExchExcelCode, set.nVisibleGpNo + set.nHiddenGpNo);
    // Rows 1, 9 and 17 are where ReadExcelHeader looks for the three field blocks.
    for (int c = 0; c < 5; ++c) h.Set(1, c + 1, std::to_string(f.first[static_cast<std::size_t>(c)]));
    for (int c = 0; c < 4; ++c) h.Set(9, c + 1, std::to_string(f.second[static_cast<std::size_t>(c)]));
    h.Set(17, 1, std::to_string(set.nVisibleGpNo));
    h.Set(17, 2, std::to_string(set.nHiddenGpNo));
    // The counts go to columns 3, 5 and 7 of row 17, then to 1, 3, 5 and 7 of each following row:
    // group 3 gives row 18, column 9 % 8 = 1. The column is odd for every group, so it never
    // becomes 0 in this grid that counts from 1.
    for (int i = 0; i < total; ++i) h.Set(17 + (i + 1) / 4, (2 * i + 3) % 8, std::to_string(set.GetGroupCount(i)));
    h.Set(19 + (total + 1) / 4, 1, gSoftwareVersionText.get());
    h.Set(20 + (total + 1) / 4, 1, gBuildText.get());
    sheets.push_back(std::move(h));
    return sheets;
}

office::DOCUMENT BuildExchangeDocument(PARA_CLASS& set) {
    office::DOCUMENT d;
    d.fontSize = 10;
    d.marginLeft = d.marginRight = 60;
    d.marginTop = d.marginBottom = 50;
    d.colWidths = {50, 40, 40, 40, 40, 40, 40, 160};
    const int total = set.nTotGpNo, vh = set.nVisibleGpNo + set.nHiddenGpNo;
    int n = 0;
    for (int g = 0; g < total; ++g) n += set.GetGroupCount(g);
    // The laid-out count; never fewer rows than the content needs.
    const int rows = std::max(vh + n + (vh + 1) / 4 + 23, 1 + total + n + 22 + (total + 1) / 4);
    // The last row written is L + 22 + (total + 1) / 4, where L = 1 + total + n. With 3 groups and
    // 10 parameters L is 14 and the last row is 37. The table must be complete here, because the
    // cell helper below neither grows it nor checks its indices.
    d.rows.assign(static_cast<std::size_t>(rows), std::vector<office::DOC_CELL>(8));
    auto cell = [&d](int r, int c) -> office::DOC_CELL& {
        return d.rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
    };
    constexpr std::uint32_t kShade = 0xE0E0E0;
    const std::string model = GetDeviceName(set.Device);
    cell(1, 4).text = model;
    int r = 1;
    for (int g = 0; g < total; ++g) {
        ++r;
        for (int c = 1; c <= 8; ++c) {
            office::DOC_CELL& x = cell(r, c);
            x.text = Caption(c, false);
            x.shade = kShade;
            x.bold = x.centre = true;
        }
        for (int k = 0; k < set.GetGroupCount(g); ++k) {
            ++r;
            const std::vector<std::string> cols = OfficeColumns(set, g, k);
            for (int c = 1; c <= 8; ++c) cell(r, c).text = cols[static_cast<std::size_t>(c - 1)];
        }
    }
    // The last parameter row; the whole header is placed relative to it.
    const int L = r;
    for (int c = 1; c <= 8; ++c) cell(L + 3, c).shade = kShade;
    cell(L + 3, 1).text = kHeaderName;
    cell(L + 3, 1).bold = cell(L + 3, 1).centre = true;
    cell(L + 3, 4).text = model;
    cell(L + 3, 4).bold = cell(L + 3, 4).centre = true;
    cell(L + 3, 8).text = std::string(kHeaderNote) + "\n" + GetMsg("ParaThread", 189, "");
    cell(L + 3, 8).bold = true;
    cell(L + 3, 8).colour = 0xFF0B0B;  // red
    const HeaderFields f = Fields(set, kExchWordCode, vh);
    // ReadWordHeader counts from the heading in row L + 3: the fields are 1, 9 and 17 rows below
    // it, hence L + 4, L + 12 and L + 20.
    for (int c = 0; c < 5; ++c) cell(L + 4, c + 1).text = std::to_string(f.first[static_cast<std::size_t>(c)]);
    for (int c = 0; c < 4; ++c) cell(L + 12, c + 1).text = std::to_string(f.second[static_cast<std::size_t>(c)]);
    cell(L + 20, 1).text = std::to_string(set.nVisibleGpNo);
    cell(L + 20, 2).text = std::to_string(set.nHiddenGpNo);
    // Same spread as on the workbook's header sheet: three counts beside the totals, then four per
    // row in the odd columns.
    for (int i = 0; i < total; ++i)
        cell(L + 20 + (i + 1) / 4, (2 * i + 3) % 8).text = std::to_string(set.GetGroupCount(i));
    cell(L + 21 + (total + 1) / 4, 1).text = gSoftwareVersionText.get();
    cell(L + 22 + (total + 1) / 4, 1).text = gBuildText.get();
    return d;
}

// ---------------------------------------------------------------- text decoding

const char* LegacyCodePage(int language) {
    // Maps the program's language number to the code page tried for files that are not UTF-8; a
    // number outside the list falls back to Western European.
    switch (language) {
    case 1: return "CP950";
    case 2: return "CP936";
    case 3: return "CP1254";
    case 4: return "CP949";
    case 5: return "CP874";
    default: return "CP1252";
    }
}

bool DecodeLegacyText(const std::string& bytes, int language, std::string& utf8, std::string* error) {
    // UTF-8 is tested first, and plain ASCII passes as well. A code page text whose bytes happen
    // to form valid UTF-8 is therefore read as UTF-8, whatever the language says.
    if (ValidUtf8(bytes)) {
        utf8 = bytes;
        return true;
    }
    const char* cp = LegacyCodePage(language);
    iconv_t cd = iconv_open("UTF-8", cp);
    // iconv_open reports failure with the value -1 and not with null, so a null test would miss
    // it.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (error) *error = std::string("The code page ") + cp + " is not available!";
        return false;
    }
    std::string out;
    // A UTF-8 character takes at most four bytes and comes from at least one input byte, so the
    // buffer does not run out and one iconv call is enough.
    out.resize(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* dst = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    // Closed before the result is examined, so the failure return below does not leak the
    // descriptor.
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) {
        if (error)
            *error = std::string("The text is neither UTF-8 nor of the code page ") + cp + " (at byte " +
                     std::to_string(bytes.size() - inLeft) + ")!";
        return false;
    }
    // Cuts off the unused rest of the buffer; utf8 is assigned only on success.
    out.resize(out.size() - outLeft);
    utf8 = std::move(out);
    return true;
}

bool LoadExchangeLines(const std::string& path, int language, std::vector<std::string>& lines, std::string* error) {
    lines.clear();
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = "The file cannot be opened!";
        return false;
    }
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    // tellg gives -1 on failure. The limit is checked before the buffer is allocated, so a huge
    // file costs no memory.
    if (size < 0 || static_cast<std::uint64_t>(size) > kExchMaxTextBytes) {
        if (error) *error = "The file is too large for a parameter text file!";
        return false;
    }
    f.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !f.read(bytes.data(), size)) {
        if (error) *error = "The file cannot be read!";
        return false;
    }
    std::string text;
    if (!DecodeLegacyText(bytes, language, text, error)) return false;
    // Dropped after decoding; otherwise the byte order mark would stay stuck to the start of the
    // first line.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::size_t from = 0;
    // CR, LF and CR LF each end a line, and empty lines are kept because the header is found by
    // counting lines: "a", CR LF, CR LF, "b" gives three entries. A line break at the very end
    // adds no empty entry.
    while (from < text.size()) {
        std::size_t e = text.find_first_of("\r\n", from);
        if (e == std::string::npos) e = text.size();
        // Counted in characters, so multi-byte text gets the same limit as ASCII. The lines
        // collected so far are dropped, so a refused file leaves the list empty.
        if (Chars(text.substr(from, e - from)) > kExchMaxLineChars) {
            const std::size_t number = lines.size() + 1;
            lines.clear();
            if (error)
                *error = "Line " + std::to_string(number) + " of the file is longer than " +
                         std::to_string(kExchMaxLineChars) + " characters: this is no parameter text file!";
            return false;
        }
        lines.push_back(text.substr(from, e - from));
        // Steps over the LF of a CR LF pair, which would otherwise count as an extra empty line
        // and shift the header positions.
        if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ++e;
        from = e + 1;
    }
    return true;
}

// ---------------------------------------------------------------- header readers

bool ReadTextHeader(const std::vector<std::string>& lines, EXCH_HEADER& h, std::string* error) {
    h = EXCH_HEADER{};
    // A line missing behind the mark throws, and the handler below turns that into the function's
    // error text; a cut-off file thus fails and is not read with default values.
    auto at = [&](std::size_t i) -> std::string {
        if (i >= lines.size()) throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
        return TrimCtl(lines[i]);
    };
    try {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string t = TrimCtl(lines[i]);
            if (t.find("------") != std::string::npos) {
                const std::vector<std::string> f = SplitCommas(at(i + 1));
                // A missing or unreadable field leaves the header's default in place; it is no
                // error.
                auto field = [&f](std::size_t k, std::int32_t& v) {
                    if (k < f.size()) FieldInt(f[k], v);
                };
                field(0, h.fileCode);
                field(1, h.formatVersion);
                if (h.formatVersion == kExchVersionOld) {
                    field(2, h.deviceType);
                    field(3, h.subtype);
                    h.found = true;
                } else if (h.formatVersion == kExchVersion) {
                    field(3, h.deviceType);
                    field(4, h.subtype);
                    // Third field of the second block, nine lines below the dashes.
                    const std::vector<std::string> f9 = SplitCommas(at(i + 9));
                    if (f9.size() > 2) FieldInt(f9[2], h.firmware);
                    h.firmware = static_cast<std::int16_t>(h.firmware);
                    h.found = true;
                }
                at(i + 17);  // the group counts: this line must exist
                // The search goes on, so a later row of dashes is read as a header again and
                // overrides this one. Without any such row the function still returns true with
                // found unset, which the caller has to check.
                continue;
            }
            // Format 0x1001 keeps the firmware in the P0-00 row.
            if (h.formatVersion != kExchVersionOld || t.empty() || t[0] != 'P' || t.find("P0") == std::string::npos)
                continue;
            // Rows are considered only once a header with the earlier version number has been
            // read, so a P0-00 row standing above the header is passed over.
            int g = 0, idx = 0;
            std::size_t end = 0;
            if (!ExchangeName(t, g, idx, end)) continue;
            if (g != 0 || idx != 0) continue;
            std::int32_t fw = 0;
            std::int32_t dummy = 0;
            // Both fields must read as versions, but only the second, at offset 49, is kept; the
            // first merely confirms that the columns are where they are expected.
            if (!FirmwareFromDecimal(SubChars(t, 14, 9), dummy) || !FirmwareFromDecimal(SubChars(t, 49, 9), fw))
                throw std::runtime_error("\"" + t + "\" holds no version number at characters 15 to 23 and 50 to 58");
            h.firmware = fw;
            return true;
        }
    } catch (const std::exception& e) {
        if (error) *error = std::string("Read Version from Text File Error! :\n") + e.what();
        return false;
    }
    return true;
}

bool ReadWordHeader(const std::vector<std::vector<office::DOC_CELL>>& table, EXCH_HEADER& h, std::string* error) {
    h = EXCH_HEADER{};
    // A missing row throws, while a missing cell in an existing row reads as empty, since rows may
    // differ in length.
    auto text = [&](std::size_t r, std::size_t c) -> std::string {  // 1-based row and cell
        if (r < 1 || r > table.size())
            throw std::out_of_range("The table ends at row " + std::to_string(table.size()) + ", row " +
                                    std::to_string(r) + " of the header is missing");
        const auto& row = table[r - 1];
        return c >= 1 && c <= row.size() ? TrimCtl(row[c - 1].text) : std::string();
    };
    try {
        // The whole table is searched: the header stands after every group.
        std::size_t header = 0;
        // No break on a match, so the last matching row counts if the text appears more than once.
        for (std::size_t l = 1; l <= table.size(); ++l)
            if (Upper(text(l, 1)) == "HEADER INFORMATION") header = l;
        if (header) {
            FieldInt(text(header + 1, 1), h.fileCode);
            FieldInt(text(header + 1, 2), h.formatVersion);
            if (h.formatVersion == kExchVersionOld) {
                FieldInt(text(header + 1, 3), h.deviceType);
                FieldInt(text(header + 1, 4), h.subtype);
            } else if (h.formatVersion == kExchVersion) {
                FieldInt(text(header + 1, 4), h.deviceType);
                FieldInt(text(header + 1, 5), h.subtype);
                FieldInt(text(header + 9, 3), h.firmware);
                h.firmware = static_cast<std::int16_t>(h.firmware);
            }
            // The result is dropped on purpose: the call throws if the table ends before the row
            // of the group counts.
            text(header + 17, 1);
            // Set for every version number, a foreign one included; formatVersion tells whether
            // the device fields were filled.
            h.found = true;
        }
        // Only the earlier format keeps its firmware in the P0-00 row.
        if (h.formatVersion == kExchVersionOld) {
            // The first P0-00 row decides. If there is none, the firmware keeps its default and
            // the function still succeeds.
            for (std::size_t l = 1; l <= table.size(); ++l) {
                int g = 0, idx = 0;
                std::size_t end = 0;
                const std::string name = text(l, 1);
                if (!ExchangeName(name, g, idx, end) || g != 0 || idx != 0) continue;
                std::int32_t fw = 0, dummy = 0;
                if (!FirmwareFromDecimal(text(l, 3), dummy) || !FirmwareFromDecimal(text(l, 7), fw))
                    throw std::runtime_error("The P0-00 row holds no version number in cells 3 and 7");
                h.firmware = fw;
                break;
            }
        }
    } catch (const std::exception& e) {
        if (error) *error = std::string("Read Version from Word File Error! :\n") + e.what();
        return false;
    }
    return true;
}

bool ReadExcelHeader(const std::vector<office::WB_READ_SHEET>& sheets, EXCH_HEADER& h, std::string* error) {
    h = EXCH_HEADER{};
    try {
        for (const office::WB_READ_SHEET& s : sheets) {
            if (Upper(TrimCtl(s.name)) != "HEADER INFORMATION") continue;
            // An empty cell counts as 0, but text that is no integer throws, so this reader is
            // stricter than the text and document ones, which keep the default.
            auto num = [&s](int r, int c) {
                const std::string t = TrimCtl(s.Cell(r, c));
                std::int32_t v = 0;
                if (!t.empty() && !FieldInt(t, v))
                    throw std::runtime_error("Cell (" + std::to_string(r) + ", " + std::to_string(c) + ") \"" + t +
                                             "\" is no integer");
                return v;
            };
            h.fileCode = static_cast<std::int16_t>(num(1, 1));
            h.formatVersion = static_cast<std::int16_t>(num(1, 2));
            if (h.formatVersion == kExchVersionOld) {
                h.deviceType = num(1, 3);
                h.subtype = num(1, 4);
            } else if (h.formatVersion == kExchVersion) {
                // Read only as a check that the cell is empty or an integer; the same goes for the
                // cells (9, 4), (17, 1) and (17, 2) below.
                num(1, 3);
                h.deviceType = num(1, 4);
                h.subtype = num(1, 5);
                h.firmware = static_cast<std::int16_t>(num(9, 3));
                num(9, 4);
            } else {
                // Reset before the throw, so the caller gets no half-filled header along with the
                // error.
                h = EXCH_HEADER{};
                throw std::runtime_error("Don't support this version of file format!");
            }
            num(17, 1);
            num(17, 2);
            h.found = true;
            break;
        }
        if (h.formatVersion == kExchVersionOld) {
            // The P0-00 row is looked for on the first five sheets at most, and the first one
            // found ends the search.
            for (std::size_t i = 0; i < sheets.size() && i < 5; ++i) {
                const office::WB_READ_SHEET& s = sheets[i];
                for (int k = 1; k <= s.rows; ++k) {
                    int g = 0, idx = 0;
                    std::size_t end = 0;
                    if (!ExchangeName(TrimCtl(s.Cell(k + 1, 1)), g, idx, end) || g != 0 || idx != 0) continue;
                    std::int32_t fw = 0, dummy = 0;
                    // Column 7 supplies the firmware; column 3 has to hold a version too but is
                    // not used.
                    if (!FirmwareFromDecimal(s.Cell(k + 1, 7), fw) || !FirmwareFromDecimal(s.Cell(k + 1, 3), dummy))
                        throw std::runtime_error("The P0-00 row holds no version number in columns 3 and 7");
                    h.firmware = fw;
                    return true;
                }
            }
        }
    } catch (const std::exception& e) {
        if (error) *error = std::string("Read Version from Excel File Error! :\n") + e.what();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- values

bool ExchangeName(const std::string& text, int& groupNumber, int& index, std::size_t& end) {
    std::size_t i = 0;
    if (text.empty() || (text[0] != 'P' && text[0] != 'H')) return false;
    // Hidden groups are returned as negative numbers: "P1-44" gives 1 and 44, "H2-03" gives -2 and
    // 3. The outputs are written only when the whole name was read.
    const bool hidden = text[0] == 'H';
    ++i;
    auto digits = [&](int& v) {
        const std::size_t start = i;
        long long n = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - start < 6)
            n = n * 10 + (text[i++] - '0');
        v = static_cast<int>(n);
        // At least one digit is needed and at most six are taken; a seventh makes the number
        // invalid, which also keeps it within an int.
        return i > start && !(i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])));
    };
    int g = 0;
    if (!digits(g)) return false;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size() || text[i] != '-') return false;
    ++i;
    while (i < text.size() && text[i] == ' ') ++i;
    int idx = 0;
    if (!digits(idx)) return false;
    // H0 is refused, because its negative would again be 0 and pass for the visible group P0.
    if (hidden && g < 1) return false;
    groupNumber = hidden ? -g : g;
    index = idx;
    // Text after the index is not examined. The offset handed back lets TextRows count its columns
    // from the end of the name.
    end = i;
    return true;
}

bool ExchangeValue(const std::string& raw, int decimals, FractionRule rule, std::int32_t& out, std::string* why) {
    std::int64_t v = 0;
    if (!ExchangeNumber(raw, decimals, rule, v, nullptr, why)) return false;
    // Keeps the low 32 bits, so 4294967295 is stored as -1, the same bit pattern.
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
}

bool ExchangeNumber(const std::string& raw, int decimals, FractionRule rule, std::int64_t& out, bool* isHex,
                    std::string* why) {
    if (isHex) *isHex = false;
    auto fail = [why](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    // Only a text with a decimal sign is scaled. With two places "1.5" becomes 150, while "150"
    // and "0x96" are taken as raw values and give 150 as well. Nothing is written to out unless
    // the whole text was accepted.
    const std::string t = TrimCtl(raw);
    if (t.empty()) return fail("NULL Value");
    std::size_t i = 0;
    bool neg = false;
    if (t[i] == '+' || t[i] == '-') neg = t[i++] == '-';
    std::int64_t v = 0;
    constexpr std::int64_t kLimit = 0x1FFFFFFFFLL;  // far beyond every 32-bit value
    // A lone sign leaves i at the end of the text. compare() accepts that position and finds no
    // match, so the text falls through to the decimal branch and is refused there.
    if (t.compare(i, 2, "0x") == 0 || t.compare(i, 2, "0X") == 0 || (i < t.size() && t[i] == '$') ||
        (i < t.size() && (t[i] == 'x' || t[i] == 'X'))) {
        i += t[i] == '0' ? 2 : 1;
        if (i >= t.size()) return fail("\"" + t + "\" is no number");
        if (isHex) *isHex = true;
        for (; i < t.size(); ++i) {
            const int d = std::isdigit(static_cast<unsigned char>(t[i])) ? t[i] - '0'
                          : std::isxdigit(static_cast<unsigned char>(t[i]))
                              ? std::toupper(static_cast<unsigned char>(t[i])) - 'A' + 10
                              : -1;
            if (d < 0) return fail("\"" + t + "\" is no number");
            v = v * 16 + d;
            // Tested after every digit, so v stays far from the 64-bit limit however long the text
            // is; the exact range is checked at the end.
            if (v > kLimit) return fail("\"" + t + "\" is out of range");
        }
    } else {
        const std::size_t intStart = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
            v = v * 10 + (t[i++] - '0');
            if (v > kLimit) return fail("\"" + t + "\" is out of range");
        }
        const bool hasInt = i > intStart;
        // A comma is accepted as the decimal sign as well as a point.
        if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
            ++i;
            const std::size_t fracStart = i;
            int used = 0;
            bool leftover = false;
            for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) {
                // Digits beyond the parameter's places are not added; nonzero ones are remembered.
                // With two places "1.250" is exactly 125, whereas "1.256" gives 125 with a
                // remainder and is refused under MustBeWhole.
                if (used < decimals) {
                    v = v * 10 + (t[i] - '0');
                    ++used;
                } else if (t[i] != '0') {
                    leftover = true;
                }
            }
            // A digit on one side of the sign is enough: ".5" and "5." pass, a sole "." does not.
            if (!hasInt && i == fracStart) return fail("\"" + t + "\" is no number");
            // Fills up the missing places: "1.5" with three places has used one and becomes 1500.
            for (; used < decimals; ++used) v *= 10;
            if (v > kLimit) return fail("\"" + t + "\" is out of range");
            if (leftover && rule == FractionRule::MustBeWhole)
                return fail("\"" + t + "\" has more decimal places than the parameter's " + std::to_string(decimals));
        } else if (!hasInt) {
            return fail("\"" + t + "\" is no number");
        }
        if (i != t.size()) return fail("\"" + t + "\" is no number");
    }
    // The sign is applied after the surplus digits were dropped, so truncation goes toward zero:
    // "-1.256" with two places is -125.
    if (neg) v = -v;
    // The upper bound is that of an unsigned 32-bit number, so both signed and unsigned values
    // fit; the caller reduces them to 32 bits.
    if (v < INT32_MIN || v > static_cast<std::int64_t>(UINT32_MAX)) return fail("\"" + t + "\" is out of range");
    out = v;
    return true;
}

std::vector<EXCH_ROW> TextRows(const std::vector<std::string>& lines, std::int32_t formatVersion) {
    std::vector<EXCH_ROW> rows;
    for (const std::string& l : lines) {
        const std::string t = TrimCtl(l);
        if (t.empty() || (t[0] != 'P' && t[0] != 'H')) continue;
        int g = 0, idx = 0;
        std::size_t end = 0;
        const bool named = ExchangeName(t, g, idx, end);
        // A line starting with P but without a readable name is kept with no values, so that
        // ApplyExchangeRows can report it.
        if (!named && t[0] == 'H') continue;  // "H..." text that is no hidden-group name
        EXCH_ROW r;
        r.name = t;
        if (named) {
            // The value stands after the name, a blank, the code (10) and a
            // blank; in the earlier format 7 characters after the name.
            const std::size_t e = Chars(t.substr(0, end));
            // Cut by characters and not by bytes, so a multi-byte letter ahead of the value does
            // not shift the columns.
            const std::string now = SubChars(t, e + 12, 12), old = SubChars(t, e + 7, 9);
            // Both places are handed on, the one that belongs to the file's format first.
            // ApplyExchangeRows moves to the second only if the first does not read as a number.
            r.values =
                formatVersion >= kExchVersion ? std::vector<std::string>{now, old} : std::vector<std::string>{old, now};
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<EXCH_ROW> WordRows(const std::vector<std::vector<office::DOC_CELL>>& table) {
    std::vector<EXCH_ROW> rows;
    for (const auto& row : table) {
        if (row.empty()) continue;
        const std::string name = TrimCtl(row[0].text);
        if (name.find('-') == std::string::npos) continue;
        // The header's text rows (a build text with a date) are no parameter rows.
        if (name.size() < 2 || (name[0] != 'P' && name[0] != 'H') || !std::isdigit(static_cast<unsigned char>(name[1])))
            continue;
        // A row with fewer than three cells gets an empty value, which is later reported as "NULL
        // Value" and not lost.
        rows.push_back({name, {row.size() >= 3 ? row[2].text : std::string()}});
    }
    return rows;
}

std::vector<EXCH_ROW> ExcelRows(const std::vector<office::WB_READ_SHEET>& sheets, int groups) {
    std::vector<EXCH_ROW> rows;
    // Bounded by the number of groups and the sheets present; the header sheet is still skipped by
    // name, as it comes within the bound when the file has fewer group sheets.
    for (int i = 0; i < groups && i < static_cast<int>(sheets.size()); ++i) {
        const office::WB_READ_SHEET& s = sheets[static_cast<std::size_t>(i)];
        if (Upper(TrimCtl(s.name)) == "HEADER INFORMATION") continue;
        // Row 1 holds the captions.
        for (int r = 2; r <= s.rows; ++r) {
            const std::string name = TrimCtl(s.Cell(r, 1));
            if (name.empty() || name == "Parameter") continue;
            rows.push_back({name, {s.Cell(r, 3)}});
        }
    }
    return rows;
}

bool ApplyExchangeRows(PARA_CLASS& set, const std::vector<EXCH_ROW>& rows, FractionRule rule,
                       std::vector<EXCH_ITEM>& items, const std::function<bool()>& cancelled, bool checkRange) {
    for (const EXCH_ROW& row : rows) {
        // Asked before each row. On a cancel the rows already applied stay in the set, and items
        // lists them.
        if (cancelled && cancelled()) return false;
        EXCH_ITEM item;
        std::size_t end = 0;
        if (!ExchangeName(row.name, item.groupNumber, item.index, end)) {
            item.why = "\"" + row.name + "\" is no parameter name";
            items.push_back(item);
            continue;
        }
        // P<g> names a visible group, H<k> the hidden group k after them.
        int gp = -1;
        if (item.groupNumber >= 0) {
            // With 8 visible groups, P3 is group 3 and H2 becomes 8 + 2 - 1 = 9. A number beyond
            // the set's groups leaves gp at -1.
            if (item.groupNumber < set.nVisibleGpNo) gp = item.groupNumber;
        } else if (-item.groupNumber <= set.nHiddenGpNo) {
            gp = set.nVisibleGpNo - item.groupNumber - 1;
        }
        if (gp < 0 || gp >= set.nTotGpNo) continue;  // not in this set
        int pos = -1;
        // Searched by index, because a parameter's position in its group need not equal its
        // number. If no parameter matches, the row is skipped without an entry in items.
        for (int k = 0; k < set.GetGroupCount(gp); ++k) {
            const CPara_Info* p = set.GetPara(gp, k);
            if (p && p->nIndex == item.index) {
                pos = k;
                break;
            }
        }
        if (pos < 0) continue;
        CPara_Info* rec = set.GetPara(gp, pos);
        bool stored = false;
        std::string firstWhy;  // the reason of the value at the row's own place
        for (const std::string& text : row.values) {
            std::int64_t v = 0;
            bool hex = false;
            // An unreadable text makes way for the next candidate, but the reason reported stays
            // that of the first, the place where the value should stand.
            if (!ExchangeNumber(text, rec->GetDecimals(), rule, v, &hex, &item.why)) {
                if (firstWhy.empty()) firstWhy = item.why;
                item.why = firstWhy;
                continue;
            }
            // A number read is the row's value: one the parameter may not
            // hold is refused, and the parameter keeps what it held.
            const std::string t = TrimCtl(text);
            // Hexadecimal text without a sign is a bit pattern, so the record interprets it before
            // the range check; a signed one is taken as an ordinary number.
            if (hex && t[0] != '-' && t[0] != '+') v = rec->HexPattern(v);
            item.why = checkRange ? rec->RangeFault(v, t) : std::string();
            if (item.why.empty()) {
                // If the same name occurs in several rows, the last accepted value remains in the
                // set, and each row has its own item.
                rec->SetValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
                stored = true;
            }
            break;
        }
        if (row.values.empty()) item.why = "NULL Value";
        if (!stored) item.param = rec->GetName();
        if (stored) {
            item.ok = true;
            item.groupPos = gp;
            item.pos = pos;
            item.why.clear();
        }
        items.push_back(item);
    }
    // False is returned only for a cancel; refused rows are reported in items and do not change
    // the result.
    return true;
}

}  // namespace kivo
