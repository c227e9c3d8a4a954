#include "platform/office/XlsFrames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kivo::office {

namespace {

constexpr char kMagic[] = "KXLS1\n";
constexpr char kEnd[] = "KXLSEND\n";
constexpr std::size_t kMagicLen = sizeof kMagic - 1, kEndLen = sizeof kEnd - 1;
// Beyond what any workbook format allows (16384 columns, 2^20 rows).
constexpr std::uint32_t kMaxRow = 1u << 20, kMaxCol = 1u << 14;

void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutText(std::string& out, const std::string& s) {
    Put32(out, static_cast<std::uint32_t>(s.size()));
    out += s;
}

// Reads the answer front to back; every read checks what is left.
class CReader {
public:
    explicit CReader(const std::string& b) : m_b(b) {}
    std::size_t Left() const { return m_b.size() - m_pos; }
    bool Take32(std::uint32_t& v) {
        if (Left() < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_b[m_pos + i])) << (8 * i);
        m_pos += 4;
        return true;
    }
    // A text that is there but goes beyond `budget` is left unread and
    // *over set.
    bool TakeText(std::string& s, CWorkbookBudget* budget = nullptr, bool* over = nullptr) {
        std::uint32_t n = 0;
        if (!Take32(n) || n > Left()) return false;
        if (budget && !budget->TakeText(n)) {
            *over = true;
            return false;
        }
        s.assign(m_b, m_pos, n);
        m_pos += n;
        return true;
    }
    bool TakeBytes(const char* want, std::size_t n) {
        if (Left() < n || std::memcmp(m_b.data() + m_pos, want, n) != 0) return false;
        m_pos += n;
        return true;
    }
    bool TakeChar(char& c) {
        if (Left() < 1) return false;
        c = m_b[m_pos++];
        return true;
    }

private:
    const std::string& m_b;
    std::size_t m_pos = 0;
};

XlsAnswer Malformed(std::vector<WB_READ_SHEET>& sheets, std::string* text, const std::string& what) {
    sheets.clear();
    if (text) *text = what;
    return XlsAnswer::Malformed;
}

XlsAnswer TooLarge(std::vector<WB_READ_SHEET>& sheets, std::string* text, WorkbookBound bound) {
    sheets.clear();
    if (text) *text = WorkbookTooLargeText(bound);
    return XlsAnswer::TooLarge;
}

std::string MiB(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

std::string WorkbookTooLargeText(WorkbookBound bound) {
    switch (bound) {
    case WorkbookBound::Cells:
        return "The workbook is too large: more than " + std::to_string(kWorkbookCellLimit) +
               " of its cells hold something!";
    case WorkbookBound::Text:
        return "The workbook is too large: its texts come to more than " + MiB(kWorkbookTextLimit) + "!";
    case WorkbookBound::Answer:
        return "The workbook is too large: its cells and texts come to more than " + MiB(kXlsAnswerLimit) + "!";
    }
    return "The workbook is too large!";
}

bool CWorkbookBudget::TakeCells(std::size_t n) {
    if (!m_exceeded && n > kWorkbookCellLimit - m_cells) {
        m_exceeded = true;
        m_bound = WorkbookBound::Cells;
    }
    if (!m_exceeded) m_cells += n;
    return !m_exceeded;
}

bool CWorkbookBudget::TakeText(std::size_t bytes) {
    if (!m_exceeded && bytes > kWorkbookTextLimit - m_text) {
        m_exceeded = true;
        m_bound = WorkbookBound::Text;
    }
    if (!m_exceeded) m_text += bytes;
    return !m_exceeded;
}

std::string EncodeXlsSheets(const std::vector<WB_READ_SHEET>& sheets) {
    std::string out(kMagic, kMagicLen);
    out.push_back('S');
    Put32(out, static_cast<std::uint32_t>(sheets.size()));
    for (const WB_READ_SHEET& s : sheets) {
        PutText(out, s.name);
        Put32(out, static_cast<std::uint32_t>(s.cells.size()));
        for (const auto& [rc, text] : s.cells) {
            Put32(out, static_cast<std::uint32_t>(rc.first));
            Put32(out, static_cast<std::uint32_t>(rc.second));
            PutText(out, text);
        }
    }
    out.append(kEnd, kEndLen);
    return out;
}

std::string EncodeXlsRefusal(const std::string& why) {
    std::string out(kMagic, kMagicLen);
    out.push_back('E');
    PutText(out, why);
    out.append(kEnd, kEndLen);
    return out;
}

std::string EncodeXlsTooLarge(WorkbookBound bound) {
    std::string out(kMagic, kMagicLen);
    out.push_back('L');
    out.push_back(bound == WorkbookBound::Text ? 'T' : 'C');
    out.append(kEnd, kEndLen);
    return out;
}

XlsAnswer DecodeXlsAnswer(const std::string& bytes, std::vector<WB_READ_SHEET>& sheets, std::string* text) {
    sheets.clear();
    CReader r(bytes);
    if (bytes.empty()) return Malformed(sheets, text, "the reader gave no answer");
    if (!r.TakeBytes(kMagic, kMagicLen)) return Malformed(sheets, text, "the reader's answer has an unknown start");
    char kind = 0;
    if (!r.TakeChar(kind)) return Malformed(sheets, text, "the reader's answer ends after its start");
    if (kind == 'E') {
        std::string why;
        if (!r.TakeText(why)) return Malformed(sheets, text, "the reader's refusal is cut short");
        if (!r.TakeBytes(kEnd, kEndLen) || r.Left() != 0)
            return Malformed(sheets, text, "the reader's refusal has no proper end");
        if (text) *text = why;
        return XlsAnswer::Refused;
    }
    if (kind == 'L') {
        char which = 0;
        if (!r.TakeChar(which) || (which != 'C' && which != 'T') || !r.TakeBytes(kEnd, kEndLen) || r.Left() != 0)
            return Malformed(sheets, text, "the reader's word that the workbook is too large is damaged");
        return TooLarge(sheets, text, which == 'T' ? WorkbookBound::Text : WorkbookBound::Cells);
    }
    if (kind != 'S') return Malformed(sheets, text, "the reader's answer is of an unknown kind");
    std::uint32_t count = 0;
    // A sheet takes at least 8 bytes (name length and cell count).
    if (!r.Take32(count) || count > kXlsMaxSheets || count > r.Left() / 8)
        return Malformed(sheets, text, "the reader's sheet count is wrong");
    // Counted before anything is built from it.
    CWorkbookBudget budget;
    bool over = false;
    std::vector<WB_READ_SHEET> out;
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        WB_READ_SHEET s;
        std::uint32_t cells = 0;
        // A cell takes at least 12 bytes (row, column, text length).
        if (!r.TakeText(s.name, &budget, &over) || !r.Take32(cells) || cells > r.Left() / 12) {
            if (over) return TooLarge(sheets, text, budget.Bound());
            return Malformed(sheets, text, "sheet " + std::to_string(i + 1) + " of the reader's answer is cut short");
        }
        if (!budget.TakeCells(cells)) return TooLarge(sheets, text, budget.Bound());
        std::pair<int, int> last{0, 0};
        for (std::uint32_t c = 0; c < cells; ++c) {
            std::uint32_t row = 0, col = 0;
            std::string cell;
            if (!r.Take32(row) || !r.Take32(col) || !r.TakeText(cell, &budget, &over)) {
                if (over) return TooLarge(sheets, text, budget.Bound());
                return Malformed(sheets, text, "a cell of sheet " + std::to_string(i + 1) + " is cut short");
            }
            const std::pair<int, int> at{static_cast<int>(row), static_cast<int>(col)};
            if (row < 1 || row > kMaxRow || col < 1 || col > kMaxCol || !(last < at))
                return Malformed(sheets, text, "a cell of sheet " + std::to_string(i + 1) + " lies out of place");
            last = at;
            s.rows = std::max(s.rows, at.first);
            s.cells.emplace_hint(s.cells.end(), at, std::move(cell));
        }
        out.push_back(std::move(s));
    }
    if (!r.TakeBytes(kEnd, kEndLen)) return Malformed(sheets, text, "the reader's answer has no end marker");
    if (r.Left() != 0) return Malformed(sheets, text, "the reader's answer goes on after its end marker");
    sheets = std::move(out);
    return XlsAnswer::Sheets;
}

}  // namespace kivo::office
