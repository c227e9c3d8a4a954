/*
 * Copies alarm texts from the tables of office documents into the sections "ALE<code>" of an INI
 * file. One entry point imports a single document and also logs matching SQL text; the other
 * imports several languages side by side. Both take every cell through Cell, which cleans it with
 * AlarmCellText, and both save as they go, so an error part-way leaves the earlier saves in place.
 * The helpers report errors by throwing, and the entry points turn these into a failed log.
 */
#include "tools/AlarmDocs.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ini/MemIniFile.h"
#include "platform/office/Office.h"

namespace kivo {

namespace {

using Table = std::vector<std::vector<office::DOC_CELL>>;

// Row and column count from 1, as the layouts do. A position outside the table gives an empty
// text, so short or uneven rows need no check by the caller.
std::string Cell(const Table& t, int row, int col) {
    if (row < 1 || row > static_cast<int>(t.size())) return {};
    const auto& r = t[static_cast<std::size_t>(row - 1)];
    if (col < 1 || col > static_cast<int>(r.size())) return {};
    return AlarmCellText(r[static_cast<std::size_t>(col - 1)].text);
}

// A text between quotes with its own quotes doubled.
std::string Q(const std::string& s) {
    // For example, O'Ring becomes 'O''Ring'.
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

void Save(CMemIniFile& ini) {
    std::string error;
    if (!ini.Save(&error)) throw std::runtime_error(error);
}

office::DOC_READ ReadDoc(const std::string& path) {
    office::DOC_READ doc;
    std::string error;
    if (!office::ReadDocument(path, doc, &error)) throw std::runtime_error(error);
    return doc;
}

// Messages gathered before the error stay in the log, ahead of this one.
void Failed(ALARM_IMPORT_LOG& log, const std::string& what) {
    log.ok = false;
    log.messages.push_back("Read Parameter Value From Word File Failed!\n" + what);
}

}  // namespace

// Trims both ends, then copies the rest run by run. Blank means any byte up to 0x20, or 0x7F;
// bytes are compared as unsigned, so the bytes of UTF-8 letters, 0x80 and above, are never taken
// for blanks.
std::string AlarmCellText(const std::string& text) {
    std::size_t b = 0, e = text.size();
    auto blank = [](unsigned char c) { return c <= 0x20 || c == 0x7F; };
    while (b < e && blank(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && blank(static_cast<unsigned char>(text[e - 1]))) --e;
    // An INI value is one line: the paragraphs and line breaks of a cell are
    // joined by one blank, with the blanks around each break.
    std::string out;
    out.reserve(e - b);
    for (std::size_t i = b; i < e;) {
        std::size_t j = i;
        bool broken = false;
        while (j < e && blank(static_cast<unsigned char>(text[j]))) {
            // Any blank other than a space or tab marks the whole run as a break. "a \r\n b"
            // becomes "a b", while "a", two spaces and "b" keep both spaces.
            broken |= text[j] != ' ' && text[j] != '\t';
            ++j;
        }
        if (broken) {
            out += ' ';
            i = j;
        } else if (j > i) {
            out.append(text, i, j - i);
            i = j;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// In Format1, table 1 is an index whose row t holds the code, name and content of table t, so the
// loop starts at table 2. In the other layout each table carries these three in its own first row.
// Either way, rows from 2 on hold reason, check and handling.
ALARM_IMPORT_LOG ImportAlarmDocument(const std::string& alarmIni, const std::string& document, ALARM_LAYOUT layout,
                                     const std::string& lang) {
    ALARM_IMPORT_LOG log;
    try {
        CMemIniFile ini;
        if (!ini.Open(alarmIni)) throw std::runtime_error("The alarm text file \"" + alarmIni + "\" cannot be read.");
        const office::DOC_READ doc = ReadDoc(document);
        const int n = static_cast<int>(doc.tables.size());
        const bool f1 = layout == ALARM_LAYOUT::Format1;
        log.memo.push_back("sizeof(int **iCodeAr)=4");
        log.memo.push_back("sizeof(char **)=4");
        for (int t = f1 ? 2 : 1; t <= n; ++t) {
            const Table& table = doc.tables[static_cast<std::size_t>(t - 1)];
            const int rows = static_cast<int>(table.size());
            log.memo.push_back("=================ALE TABLE" + std::to_string(t) + "=============");
            const Table& head = f1 ? doc.tables[0] : table;
            const int headRow = f1 ? t : 1;
            // Reached when a Format1 document has more tables than index rows, or when a table of
            // the other layout is empty. The exception ends the import; tables already done remain
            // saved.
            if (headRow > static_cast<int>(head.size()))
                throw std::runtime_error("The index table has no row " + std::to_string(headRow) + ".");
            const std::string code = Cell(head, headRow, 1), name = Cell(head, headRow, 2),
                              content = Cell(head, headRow, 3);
            log.memo.push_back(code + ", " + name + ", " + content);
            const std::string section = "ALE" + code;
            ini.WriteString(section, "Name" + lang, name);
            ini.WriteString(section, "Content" + lang, content);
            // Saves the heading before the rows are read; the second save below adds the rows.
            Save(ini);
            // Three strings grow along with the INI values: the UPDATE text, and the column and
            // value lists of the INSERT. Columns and values must be extended in the same order.
            // Here they only go to the memo, and no database is touched.
            std::string update =
                "UPDATE Alarm_Info.db set Name" + lang + "=" + Q(name) + ", Content" + lang + "=" + Q(content) + " ";
            std::string columns = "Code, Name" + lang + ", Content" + lang;
            std::string values = Q(code) + ", " + Q(name) + ", " + Q(content);
            for (int r = 2; r <= rows; ++r) {
                // The row's letter and the language end each key, so the same x ties the three
                // texts of a row together.
                const std::string x = AlarmRowLetter(r) + lang;
                const std::string reason = Cell(table, r, 1), check = Cell(table, r, 2), handle = Cell(table, r, 3);
                ini.WriteString(section, "Reason" + x, reason);
                ini.WriteString(section, "Check" + x, check);
                ini.WriteString(section, "Handle" + x, handle);
                update += " ,Reason" + x + "=" + Q(reason) + " ,Check" + x + "=" + Q(check) + " ,Handle" + x + "=" +
                          Q(handle);
                columns += ", Reason" + x + ", Check" + x + ", Handle" + x;
                values += ", " + Q(reason) + ", " + Q(check) + " , " + Q(handle) + " ";
            }
            Save(ini);
            log.memo.push_back(update + " where code=" + Q(code));
            log.memo.push_back("insert into Alarm_Info.db (" + columns + ") values(" + values + ")");
            log.memo.push_back("");
            // Added once per table, so three imported tables give three messages.
            log.messages.push_back("Import Ok!");
        }
        log.ok = true;
    } catch (const std::exception& e) {
        Failed(log, e.what());
    }
    return log;
}

// Handles the languages in step, table by table and row by row. Each language uses the code found
// in its own document, so the documents may differ in length. An empty list returns at once,
// before any file is opened.
ALARM_IMPORT_LOG ImportAlarmLanguages(const std::string& alarmIni, const std::vector<ALARM_LANGUAGE>& languages,
                                      ALARM_LAYOUT layout) {
    ALARM_IMPORT_LOG log;
    if (languages.empty()) return log;
    if (static_cast<int>(languages.size()) > kMaxAlarmLanguages) {
        Failed(log, "At most " + std::to_string(kMaxAlarmLanguages) + " languages can be imported at once.");
        return log;
    }
    try {
        CMemIniFile ini;
        if (!ini.Open(alarmIni)) throw std::runtime_error("The alarm text file \"" + alarmIni + "\" cannot be read.");
        std::vector<office::DOC_READ> docs;
        // All documents are read before the first write, so one unreadable document stops the
        // import with the INI file unchanged.
        for (const ALARM_LANGUAGE& l : languages) docs.push_back(ReadDoc(l.document));
        const bool f1 = layout == ALARM_LAYOUT::Format1;
        // The loops run to the longest document, and shorter ones are skipped where they end. With
        // 5 and 4 tables, table 5 is imported for the first language only.
        int maxTables = 0, maxIndexRows = 0;
        for (const auto& d : docs) {
            maxTables = std::max(maxTables, static_cast<int>(d.tables.size()));
            if (f1 && !d.tables.empty()) maxIndexRows = std::max(maxIndexRows, static_cast<int>(d.tables[0].size()));
        }
        const std::size_t nl = languages.size();
        auto indexRows = [&](std::size_t k) {
            return docs[k].tables.empty() ? 0 : static_cast<int>(docs[k].tables[0].size());
        };
        if (f1) {
            // Format1 takes every name, then every content, from the index tables; row 1 of the
            // index is not imported.
            for (int col : {2, 3}) {
                for (int r = 2; r <= maxIndexRows; ++r)
                    for (std::size_t k = 0; k < nl; ++k) {
                        if (indexRows(k) < r) continue;
                        const Table& idx = docs[k].tables[0];
                        ini.WriteString("ALE" + Cell(idx, r, 1), (col == 2 ? "Name" : "Content") + languages[k].lang,
                                        Cell(idx, r, col));
                    }
            }
            Save(ini);
        }
        for (int t = f1 ? 2 : 1; t <= maxTables; ++t) {
            std::vector<std::string> codes(nl);
            std::vector<bool> has(nl);
            int rowLimit = 0;
            for (std::size_t k = 0; k < nl; ++k) {
                has[k] = static_cast<int>(docs[k].tables.size()) >= t;
                if (has[k])
                    rowLimit =
                        std::max(rowLimit, static_cast<int>(docs[k].tables[static_cast<std::size_t>(t - 1)].size()));
                // A language whose index has no row t gets the code "-1", and its rows go to the
                // section "ALE-1". The single-document import stops with an error instead.
                if (f1) codes[k] = indexRows(k) >= t ? Cell(docs[k].tables[0], t, 1) : "-1";
            }
            // Without an index the code comes from the table's own first row. This must run before
            // the row loop, which builds its section names from codes.
            if (!f1) {
                for (int col : {2, 3}) {
                    for (std::size_t k = 0; k < nl; ++k) {
                        if (!has[k]) continue;
                        const Table& table = docs[k].tables[static_cast<std::size_t>(t - 1)];
                        codes[k] = Cell(table, 1, 1);
                        const std::string text = Cell(table, 1, col);
                        ini.WriteString("ALE" + codes[k], (col == 2 ? "Name" : "Content") + languages[k].lang, text);
                        // The prefix tells the column: "1=>" for a name, "2=>" for a content,
                        // followed by the table number and the code.
                        log.memo.push_back((col == 2 ? "1=>" : "2=>") + std::to_string(t) + ":" + codes[k] + "=" +
                                           text);
                    }
                }
                Save(ini);
            }
            for (int r = 2; r <= rowLimit; ++r) {
                const char* const kinds[3] = {"Reason", "Check", "Handle"};
                for (int col = 1; col <= 3; ++col)
                    for (std::size_t k = 0; k < nl; ++k) {
                        if (!has[k]) continue;
                        const Table& table = docs[k].tables[static_cast<std::size_t>(t - 1)];
                        // A table without this row writes nothing, so existing values stay; a cell
                        // missing from an existing row is written as empty text.
                        if (static_cast<int>(table.size()) < r) continue;
                        const std::string h = AlarmRowLetter(r) + languages[k].lang;
                        ini.WriteString("ALE" + codes[k], kinds[col - 1] + h, Cell(table, r, col));
                        log.memo.push_back("ALE" + codes[k] + " " + kinds[col - 1] + h);
                    }
                // Saves after each row, where the single-document import saves its rows once per
                // table.
                Save(ini);
            }
        }
        log.messages.push_back("Import Ok!");
        log.ok = true;
    } catch (const std::exception& e) {
        Failed(log, e.what());
    }
    return log;
}

}  // namespace kivo
