// Language files and workbooks: the export of a language INI text into a
// workbook with one worksheet per language, and the imports of translated
// workbooks into language INI files. No window code; the developer tools
// window shows what these return.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/office/Office.h"

namespace kivo {

// The export's busy flag and its click counter, for the program's run.
extern std::atomic<bool> gLangExportBusy;
extern std::atomic<int> gLangExportClicks;

// Worksheet names of the language indexes 0, 1, 2.
inline constexpr const char* kLangSheetNames[3] = {"English", "繁中", "簡中"};

// A line of the text as the export sorts it.
struct LANG_LINE_SORT {
    bool entry = false;      // an entry line (else a structure line)
    std::string indexText;   // the language index text, trimmed (entry lines)
    int index = -1;          // 0..2 when the entry has a worksheet, else -1
    std::string key, value;  // column 1 (up to and including the first "=") and column 2
};
LANG_LINE_SORT SortLangLine(const std::string& line, bool alarmForm);

struct LANG_EXPORT_RESULT {
    bool refusedBusy = false;  // an export runs: only busyText changes
    std::string busyText;      // "Timer is Running" + clicks
    bool ok = false;
    std::string message;                // "Convert OK!" or the failure text
    std::vector<std::string> unsorted;  // "Line" + i + ":" + line, for the message page
    std::string progress;               // "Line" + i + ":" + line of the last line handled
    int step = 0;                       // step code of the failure text
};

// Sorts `lines` onto the three worksheets and saves the workbook at `path`.
// An entry whose index is no number or has no worksheet (outside 0..2) is
// listed in `unsorted` and copied whole onto all three worksheets.
LANG_EXPORT_RESULT ExportLangWorkbook(const std::vector<std::string>& lines, bool alarmForm, const std::string& path);
// The worksheets an export of `lines` writes (no file).
std::vector<office::WB_SHEET> LangWorkbookSheets(const std::vector<std::string>& lines, bool alarmForm,
                                                 std::vector<std::string>* unsorted, int rows[3]);

// ---------------------------------------------------------------- imports

struct LANG_IMPORT_LOG {
    std::vector<std::string> memo4, memo5, memo6;
    bool ok = false;
    std::string message;  // "Step 1 OK", or the reason it was refused
};

// "1. 第三語xls TO TMP.int": the worksheet "ARABIC" (its name trimmed and
// upper-cased) of `workbook` becomes language 3 of the intermediate file
// `tmpIni`, which then holds only what this run wrote.
LANG_IMPORT_LOG ImportThirdLanguage(const std::string& workbook, const std::string& tmpIni);

struct LANG_START_INPUT {
    std::string workbook, sourceIni, destIni;
    bool useCode = true;     // "指定語言碼"
    std::string code = "3";  // the language code as typed
    bool alarmForm = false;  // "Alarm.ini"
};
// "START": the worksheet "Sheet1" into the destination, with the English
// texts copied from the source file.
LANG_IMPORT_LOG ImportStartSheet(const LANG_START_INPUT& in);

}  // namespace kivo
