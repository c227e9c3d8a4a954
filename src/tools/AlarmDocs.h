// The alarm text generator: alarm tables of Word documents (.docx) become
// the alarm text file AlarmInf.ini, one language per document. No window
// code.
#pragma once

#include <string>
#include <vector>

namespace kivo {

enum class ALARM_LAYOUT {
    Format1,  // the first table is an index (code, name, content in rows 2...), tables 2... the details
    Format2,  // every table is one alarm: code, name, content in row 1, details below
};

struct ALARM_IMPORT_LOG {
    std::vector<std::string> memo;      // progress lines and statements for the log memo
    std::vector<std::string> messages;  // for message boxes, in order ("Import Ok!" or the failure report)
    bool ok = false;
};

// "開始載入" of "一次載入單一語言": `document` as language `lang` (as typed)
// into `alarmIni`; other sections and keys stay.
ALARM_IMPORT_LOG ImportAlarmDocument(const std::string& alarmIni, const std::string& document, ALARM_LAYOUT layout,
                                     const std::string& lang);

struct ALARM_LANGUAGE {
    std::string document, lang;
};
inline constexpr int kMaxAlarmLanguages = 3;
// "開始載入" of "一次載入多國語言": the documents side by side.
ALARM_IMPORT_LOG ImportAlarmLanguages(const std::string& alarmIni, const std::vector<ALARM_LANGUAGE>& languages,
                                      ALARM_LAYOUT layout);

// A cell text as the generator reads it: without leading and trailing blanks
// and control characters, on one line (paragraphs and line breaks joined by
// one blank).
std::string AlarmCellText(const std::string& text);
// The row letter of detail row r (2 is "A").
inline std::string AlarmRowLetter(int r) { return std::string(1, static_cast<char>(63 + r)); }

}  // namespace kivo
