/*
 * Sorts the lines of a language text onto one worksheet per language and writes them as a
 * workbook, and carries translated workbooks back into INI files. An export line is split by
 * SortLangLine, placed by LangWorkbookSheets and saved by ExportLangWorkbook, which lets one
 * export run at a time through a process-wide flag. Both imports read the book with ReadBook, pick
 * a sheet with ChooseSheet, walk its rows while remembering the latest section row, and end in
 * Finish. The INI file is saved once, after the last row, so a refusal before that point saves
 * nothing.
 */
#include "tools/LangWorkbook.h"

#include <filesystem>

#include "platform/ini/MemIniFile.h"
#include "platform/text/TextUtil.h"

namespace kivo {

std::atomic<bool> gLangExportBusy{false};
std::atomic<int> gLangExportClicks{0};

namespace {

constexpr std::size_t npos = std::string::npos;

// The text between positions a (exclusive) and b (exclusive); empty when b
// does not follow a.
std::string Between(const std::string& s, std::size_t a, std::size_t b) {
    // The test on b also protects the unsigned subtraction below. For "P1.0=Text" the dot is at 2
    // and the "=" at 4, which gives "0".
    if (a == npos || b == npos || b <= a + 1) return {};
    return s.substr(a + 1, b - a - 1);
}

std::string Before(const std::string& s, const std::string& what) {
    const std::size_t p = s.find(what);
    // A missing mark gives an empty text, not the whole one, so the two cases look alike to the
    // caller.
    return p == npos ? std::string() : s.substr(0, p);
}

std::string After(const std::string& s, const std::string& what) {
    const std::size_t p = s.find(what);
    return p == npos ? std::string() : s.substr(p + what.size());
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

// Splits at the first "=" and finds the language index by the form of the line: the character
// before "=" in the alarm form, the text after ".Cap." for captions, else the text between the
// first dot and "=".
LANG_LINE_SORT SortLangLine(const std::string& line, bool alarmForm) {
    LANG_LINE_SORT r;
    const std::size_t eq = line.find('=');
    const std::size_t dot = line.find('.');
    r.entry = dot != npos || (alarmForm && eq != npos);
    if (!r.entry) return r;
    if (alarmForm) {
        if (eq != npos && eq > 0) r.indexText = line.substr(eq - 1, 1);
    } else if (line.find(".Cap.") == npos) {
        // When the only dot is in the value, as in "a=1.5", the dot follows the "=", the index
        // text stays empty and the line counts as an entry without a worksheet.
        r.indexText = Between(line, dot, eq);
    } else {
        const std::size_t cap = line.find("Cap");
        // The 4 skips "Cap" and its dot: in "X.0.Cap.1=Text" Cap is at 4 and "=" at 9, so one
        // character is taken from 8, "1". The test keeps the length from wrapping when "=" comes
        // first.
        if (eq != npos && cap + 4 <= eq) r.indexText = line.substr(cap + 4, eq - cap - 4);
    }
    r.indexText = Trim(r.indexText);
    if (eq != npos) {
        // The key keeps its "=", because the imports recognise an entry row by it. Later "=" signs
        // stay in the value.
        r.key = line.substr(0, eq + 1);
        r.value = line.substr(eq + 1);
    }
    // An index such as "3" or "x", or a line without "=", leaves the index at -1, which sends the
    // line to the unsorted list.
    if (const auto v = DecimalInteger(r.indexText); v && *v >= 0 && *v <= 2 && eq != npos)
        r.index = static_cast<int>(*v);
    return r;
}

std::vector<office::WB_SHEET> LangWorkbookSheets(const std::vector<std::string>& lines, bool alarmForm,
                                                 std::vector<std::string>* unsorted, int rows[3]) {
    // Each sheet has its own next free row in `rows`, counted from 1. After "[A]", "x.0=a" and
    // "x.1=b" they are 3, 3 and 2, so the same entry need not stand on the same row everywhere.
    std::vector<office::WB_SHEET> sheets(3);
    for (int k = 0; k < 3; ++k) {
        sheets[static_cast<std::size_t>(k)].name = kLangSheetNames[k];
        sheets[static_cast<std::size_t>(k)].colWidths = {20, 60};
        rows[k] = 1;
    }
    auto toAll = [&](const std::string& text) {
        for (int k = 0; k < 3; ++k) sheets[static_cast<std::size_t>(k)].Set(rows[k]++, 1, text);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const LANG_LINE_SORT s = SortLangLine(line, alarmForm);
        if (!s.entry) {
            toAll(line);
            continue;
        }
        if (s.index < 0) {
            // The reported line number counts from 0.
            if (unsorted) unsorted->push_back("Line" + std::to_string(i) + ":" + line);
            toAll(line);
            continue;
        }
        office::WB_SHEET& sheet = sheets[static_cast<std::size_t>(s.index)];
        sheet.Set(rows[s.index], 1, s.key);
        if (!s.value.empty()) sheet.Set(rows[s.index], 2, s.value);
        ++rows[s.index];
    }
    return sheets;
}

LANG_EXPORT_RESULT ExportLangWorkbook(const std::vector<std::string>& lines, bool alarmForm, const std::string& path) {
    LANG_EXPORT_RESULT r;
    // Counted before the busy test, so refused clicks raise the number shown as well.
    const int clicks = ++gLangExportClicks;
    // The exchange reads and sets the flag in one step, so two threads cannot both get past it. A
    // return added between here and the reset at the end must clear the flag, or later exports are
    // refused.
    if (gLangExportBusy.exchange(true)) {
        r.refusedBusy = true;
        r.busyText = "Timer is Running" + std::to_string(clicks);
        return r;
    }
    int rows[3] = {1, 1, 1};
    r.step = 100;
    const std::vector<office::WB_SHEET> sheets = LangWorkbookSheets(lines, alarmForm, &r.unsorted, rows);
    // The test for an empty text keeps size() - 1 from wrapping.
    if (!lines.empty()) r.progress = "Line" + std::to_string(lines.size() - 1) + ":" + lines.back();
    r.step = 401;
    std::string error;
    if (Trim(path).empty()) error = "No file name for the workbook.";
    // A blank path has already set the error, so the writer is not called and the failure text
    // below carries that reason.
    if (error.empty() && office::WriteWorkbook(path, sheets, &error)) {
        r.ok = true;
        r.message = "Convert OK!";
    } else {
        r.message = "iEr=" + std::to_string(r.step) + "\n" + "\n\n" + error +
                    "\nError at Line=> [0]=" + std::to_string(rows[0]) + ", [1]=" + std::to_string(rows[1]) +
                    ", [2]=" + std::to_string(rows[2]) + "\n" + "Save all text, not save to File!";
    }
    gLangExportBusy = false;
    return r;
}

// ---------------------------------------------------------------- imports

namespace {

// The worksheet whose trimmed name is `wanted` (upper-cased first when
// `upper`); null, with the refusal in the log, when there is none.
const office::WB_READ_SHEET* ChooseSheet(const std::vector<office::WB_READ_SHEET>& sheets, const std::string& wanted,
                                         bool upper, LANG_IMPORT_LOG& log) {
    // The first match wins. The result points into `sheets`, so the caller must keep that vector
    // alive and unchanged while it uses the sheet.
    for (const auto& s : sheets) {
        const std::string name = upper ? Upper(Trim(s.name)) : Trim(s.name);
        if (name == wanted) return &s;
    }
    log.message = "The workbook has no worksheet \"" + wanted + "\"; nothing was written.";
    log.memo4.push_back("Catch Failed: at Row0");
    return nullptr;
}

bool ReadBook(const std::string& path, std::vector<office::WB_READ_SHEET>& sheets, LANG_IMPORT_LOG& log) {
    std::string error;
    if (office::ReadWorkbook(path, sheets, &error)) return true;
    log.message = "The workbook \"" + path + "\" cannot be read: " + error;
    log.memo4.push_back(log.message);
    log.memo4.push_back("Catch Failed: at Row0");
    return false;
}

// The section named by a section row: the text between its first "[" and
// its first "]" (empty without a "]").
std::string SectionOf(const std::string& cell) {
    const std::size_t open = cell.find('[');
    const std::size_t close = cell.find(']');
    // Without a "[" the open position is npos, larger than any close, so that case is empty too.
    // Text after the "]" is dropped.
    if (close == npos || close < open) return {};
    return cell.substr(open + 1, close - open - 1);
}

// Turns the save's outcome into the log. `error` must stay a reference: the callers run the save
// in the same argument list, and a copy could be taken before the save has filled it.
void Finish(LANG_IMPORT_LOG& log, bool saved, const std::string& error, int row) {
    if (!saved) {
        log.message = "The INI file cannot be saved: " + error;
        log.memo4.push_back("Catch Failed: at Row" + std::to_string(row));
        return;
    }
    log.memo4.push_back("==== End  ====");
    log.ok = true;
    log.message = "Step 1 OK";
}

}  // namespace

LANG_IMPORT_LOG ImportThirdLanguage(const std::string& workbook, const std::string& tmpIni) {
    LANG_IMPORT_LOG log;
    std::vector<office::WB_READ_SHEET> sheets;
    if (!ReadBook(workbook, sheets, log)) return log;
    const office::WB_READ_SHEET* sheet = ChooseSheet(sheets, "ARABIC", true, log);
    if (!sheet) return log;
    const int n = sheet->rows;
    log.memo4.push_back("Row Count=" + std::to_string(n));
    CMemIniFile ini;  // the intermediate file starts empty
    std::string section;
    for (int r = 1; r <= n; ++r) {
        const std::string& key = sheet->Cell(r, 1);
        // A "[" anywhere in the cell makes it a section row, tested before "=". Without a "]" the
        // following entries go to the empty section.
        if (key.find('[') != npos) {
            section = SectionOf(key);
        } else if (key.find('=') == npos) {
            log.memo4.push_back(key);
        } else if (key.find(".Cap.") == npos) {
            // The index in the sheet is replaced whatever it was: "lbName.0=" is written as
            // "lbName.3", and the caption branch turns "cbX.0.Cap.0=" into "cbX.0.Cap.3".
            ini.WriteString(section, Before(key, ".") + ".3", sheet->Cell(r, 2));
        } else {
            ini.WriteString(section, Before(key, ".Cap.") + ".Cap.3", sheet->Cell(r, 2));
        }
    }
    std::string error;
    Finish(log, ini.SaveAs(tmpIni, &error), error, n);
    return log;
}

LANG_IMPORT_LOG ImportStartSheet(const LANG_START_INPUT& in) {
    LANG_IMPORT_LOG log;
    std::vector<office::WB_READ_SHEET> sheets;
    if (!ReadBook(in.workbook, sheets, log)) return log;
    const office::WB_READ_SHEET* sheet = ChooseSheet(sheets, "Sheet1", false, log);
    if (!sheet) return log;
    CMemIniFile dest;
    CMemIniFile source;
    // The destination is opened first and saved over itself at the end, so the rows are merged
    // into what it holds; the source is only read.
    if (!dest.Open(in.destIni) || !source.Open(in.sourceIni)) {
        log.message = "The INI files cannot be read.";
        log.memo4.push_back("Catch Failed: at Row0");
        return log;
    }
    const std::string code = in.useCode ? in.code : std::string();
    const int n = sheet->rows;
    log.memo4.push_back("Row Count=" + std::to_string(n));
    std::string s;
    for (int r = 1; r <= n; ++r) {
        const std::string& key = sheet->Cell(r, 1);
        const std::string& t = sheet->Cell(r, 2);
        if (key.find('[') != npos && key.find(']') != npos) {
            s = SectionOf(key);
            log.memo4.push_back("[" + s + "]");
            log.memo5.push_back(s);
            continue;
        }
        const std::size_t eq = key.find('=');
        if (eq == npos) {
            log.memo6.push_back("i=" + std::to_string(r) + ":" + key);
            continue;
        }
        const std::size_t zero = key.find("0=");
        // English means that the key's first "0=" ends at its first "=", so "lb.0=" qualifies and
        // "lb.1=" does not.
        const bool english = zero != npos && zero + 1 == eq;
        const std::string k = key.substr(0, eq);
        if (english) {
            // An English row writes two entries: the source file's own text under the English key,
            // then column 2 under the key with the new code. "lb.0=" with code "3" fills "lb.0"
            // and "lb.3"; in the alarm form "E120=" fills "E120" and "E123".
            dest.WriteString(s, k, source.ReadString(s, k, ""));
            // The language index is the key's last ".0": a caption key such as
            // cbP5_04_X.0.Cap.0 holds another ".0" before it.
            const bool dotted = k.size() >= 2 && k.compare(k.size() - 2, 2, ".0") == 0;
            const std::string b = in.alarmForm ? Before(key, "0=")
                                  : dotted     ? k.substr(0, k.size() - 2)
                                               : Before(key, ".0");
            const std::string newKey = in.alarmForm ? b + code : b + "." + code;
            dest.WriteString(s, newKey, t);
            log.memo4.push_back(newKey + "=" + t);
        } else {
            // Text left behind the "=" in column 1 goes in front of column 2: "lb.1=ab" beside "c"
            // stores "abc".
            const std::string v = After(key, "=");
            dest.WriteString(s, in.alarmForm ? k + code : k, v + t);
            log.memo4.push_back(k + code + "=" + t);
            log.memo6.push_back(s + ":" + k + "->What");
        }
    }
    std::string error;
    Finish(log, dest.Save(&error), error, n);
    return log;
}

}  // namespace kivo
