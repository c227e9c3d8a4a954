// The language workbook export and imports, read and written by an
// independent workbook library (openpyxl under Debian's python3).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "PyCheck.h"
#include "TempDir.h"
#include "platform/ini/MemIniFile.h"
#include "tools/LangWorkbook.h"

namespace kivo {
namespace {

using test::RunPython;
using test::TempDir;

// Binary mode keeps line ends as stored, so the comparisons below are byte for byte. A file that
// can't be opened gives an empty string, not a failure.
std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Prints every sheet as "name|row|col|value" lines.
const char* kDump = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print("sheet|" + ws.title + "|" + str(int(ws.column_dimensions['A'].width)) + "|" + str(int(ws.column_dimensions['B'].width)))
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                print("%s|%d|%d|%s" % (ws.title, c.row, c.column, c.value))
)";

// The digit between the last dot and the equals sign picks the sheet: 0 English, 1 繁中, 2 簡中. The
// rows advance per sheet, so 12.0, 12.1 and Button1.Cap.2 all land in row 2, on different sheets.
// The key cell keeps its equals sign and the text goes into column 2.
TEST(LangExport, SortsEachEntryOntoItsLanguageAndCopiesEverythingElseToAllThree) {
    TempDir dir;
    const std::string book = dir.file("lang.xlsx");
    const LANG_EXPORT_RESULT r = ExportLangWorkbook(
        {"[Main_F]", "12.0=OK", "12.1=確定", "Button1.Cap.2=Start", "Version=1.0", "7.5=Five", "Title"}, false, book);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Convert OK!");
    EXPECT_EQ(r.unsorted, (std::vector<std::string>{"Line4:Version=1.0", "Line5:7.5=Five"}));
    const std::string out = RunPython(dir.file("d.py"), kDump, {book});
    for (const char* want :
         {"sheet|English|20|60",     "sheet|繁中|20|60",     "sheet|簡中|20|60",        "English|1|1|[Main_F]",
          "繁中|1|1|[Main_F]",       "簡中|1|1|[Main_F]",    "English|2|1|12.0=",       "English|2|2|OK",
          "繁中|2|1|12.1=",          "繁中|2|2|確定",        "簡中|2|1|Button1.Cap.2=", "簡中|2|2|Start",
          "English|3|1|Version=1.0", "繁中|3|1|Version=1.0", "簡中|3|1|Version=1.0",    "English|4|1|7.5=Five",
          "簡中|4|1|7.5=Five",       "English|5|1|Title",    "繁中|5|1|Title",          "簡中|5|1|Title"})
        EXPECT_NE(out.find(std::string(want) + "\n"), std::string::npos) << want << "\n" << out;
    // English ends at row 5: the section, 12.0=, Version=1.0, 7.5=Five and Title. A sixth row
    // would mean that an entry of another language had leaked in or left a gap.
    EXPECT_EQ(out.find("English|6|"), std::string::npos) << out;
}

// With the flag true no dot is needed: Name1= goes to the second sheet by its 1. Count=3 has a t
// in that place and Name5=Five a 5, so both are reported and copied to the three sheets in one
// cell, unsplit.
TEST(LangExport, TheAlarmFormTakesTheCharacterBeforeTheEqualsSign) {
    std::vector<std::string> unsorted;
    int rows[3];
    const auto sheets = LangWorkbookSheets({"[ALE01]", "Name0=Position error", "Name1=位置", "Count=3", "Name5=Five"},
                                           true, &unsorted, rows);
    EXPECT_EQ(sheets[0].cells.at({2, 1}), "Name0=");
    EXPECT_EQ(sheets[0].cells.at({2, 2}), "Position error");
    EXPECT_EQ(sheets[1].cells.at({2, 1}), "Name1=");
    EXPECT_EQ(unsorted, (std::vector<std::string>{"Line3:Count=3", "Line4:Name5=Five"}));
    EXPECT_EQ(sheets[2].cells.at({3, 1}), "Name5=Five");  // copied to all three
    // rows holds the next free row of each sheet, not the number filled. English has the section,
    // Name0, Count and Name5 in rows 1 to 4, which gives 5; the third sheet got no entry of its
    // own and stops at 4.
    EXPECT_EQ(rows[0], 5);
    EXPECT_EQ(rows[1], 5);
    EXPECT_EQ(rows[2], 4);
}

TEST(LangExport, AFailedSaveReportsStep401AndLeavesNoFile) {
    TempDir dir;
    // The folder "missing" is not created, so the sheets are built in memory and the save is the
    // step that fails.
    const std::string book = dir.file("missing/lang.xlsx");
    const LANG_EXPORT_RESULT r = ExportLangWorkbook({"Memo1"}, false, book);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind("iEr=401\n", 0), 0u) << r.message;
    // The single line Memo1 fills row 1 of the three sheets, so each counter stands at 2 when the
    // save fails.
    EXPECT_NE(r.message.find("Error at Line=> [0]=2, [1]=2, [2]=2\nSave all text, not save to File!"),
              std::string::npos)
        << r.message;
    EXPECT_FALSE(std::filesystem::exists(book));
    // The busy flag must drop on the failure path as well, or the next export would be refused as
    // still running.
    EXPECT_FALSE(gLangExportBusy.load());
}

TEST(LangExport, AClickDuringAnExportOnlyShowsTheCounter) {
    // Setting the flag by hand stands for an export in progress. The click counter is global and
    // may already have moved, so the expected text is built from its value before the call: 4
    // clicks before give "Timer is Running5".
    gLangExportBusy = true;
    const int before = gLangExportClicks.load();
    const LANG_EXPORT_RESULT r = ExportLangWorkbook({"x"}, false, "/nonexistent/x.xlsx");
    EXPECT_TRUE(r.refusedBusy);
    EXPECT_EQ(r.busyText, "Timer is Running" + std::to_string(before + 1));
    // The flag is global too. The checks above are non-fatal, so this reset is reached even when
    // one of them fails, and later exports are not refused.
    gLangExportBusy = false;
}

// Writes a workbook with openpyxl: sheets given as name -> rows of (key, text).
void MakeBook(const TempDir& dir, const std::string& path, const std::string& sheetsPy) {
    // sheetsPy is pasted into the script as a Python expression and must be a list of (name, rows)
    // pairs. A one-element tuple such as ('plain',) fills column A and leaves column B without a
    // cell.
    int status = 0;
    const std::string out = RunPython(dir.file("m.py"),
                                      "import sys, openpyxl\nwb = openpyxl.Workbook()\nwb.remove(wb.active)\n"
                                      "for name, rows in " +
                                          sheetsPy +
                                          ":\n    ws = wb.create_sheet(name)\n    for r in rows:\n"
                                          "        ws.append(list(r))\nwb.save(sys.argv[1])\n",
                                      {path}, &status);
    // A fatal assertion ends this helper but not the test that called it, which goes on to its own
    // checks.
    ASSERT_EQ(status, 0) << out;
}

TEST(LangImport, TheThirdLanguageStepFindsArabicAndWritesLanguage3) {
    TempDir dir;
    const std::string book = dir.file("t.xlsx"), tmp = dir.file("TMP.ini");
    // The sheet name ' arabic ' has blanks and small letters and is still found, while the sheet
    // before it is passed over. Its key 105.0= becomes 105.3 and Form1.Cap.0= becomes Form1.Cap.3.
    MakeBook(dir, book,
             "[('Other', [('[X]',), ('1.0=', 'no')]), (' arabic ', [('[Main_F]',), ('105.0=', '中文字'), "
             "('Form1.Cap.0=', 'Hi'), ('plain',)])]");
    dir.write("TMP.ini", "[Old]\na=1\n");
    const LANG_IMPORT_LOG log = ImportThirdLanguage(book, tmp);
    ASSERT_TRUE(log.ok) << log.message;
    EXPECT_EQ(log.message, "Step 1 OK");
    // The count covers the four rows of the sheet, section row included. A row without an equals
    // sign is logged and does not reach the INI file.
    EXPECT_EQ(log.memo4, (std::vector<std::string>{"Row Count=4", "plain", "==== End  ===="}));
    // The [Old] section written above is gone: this import replaces the target file, unlike START,
    // which keeps the other sections of its destination.
    EXPECT_EQ(Slurp(tmp), "[Main_F]\n105.3=中文字\nForm1.Cap.3=Hi\n");
}

// Each test gets a new folder and input, with a source that knows one English text and a
// destination that already holds a foreign section. The tests that leave in.code alone expect keys
// with code 3.
class StartImport : public ::testing::Test {
protected:
    void SetUp() override {
        in.workbook = dir.file("s.xlsx");
        in.sourceIni = dir.file("src.ini");
        in.destIni = dir.file("dst.ini");
        dir.write("src.ini", "[Main_F]\n12.0=Hello\n");
        dir.write("dst.ini", "[Keep]\nx=1\n");
    }
    TempDir dir;
    LANG_START_INPUT in;
};

TEST_F(StartImport, EnglishKeysGetTheSourceTextAndTheNewCodeOthersTheJoinedText) {
    MakeBook(dir, in.workbook,
             "[('Sheet1', [('[Main_F]',), ('12.0=', 'Marhaba'), ('12.1=What', 'Text'), ('13.0=', 'Salam'), "
             "('', ''), ('', ''), ('plain',)])]");
    const LANG_IMPORT_LOG log = ImportStartSheet(in);
    ASSERT_TRUE(log.ok) << log.message;
    // 12.0= yields two entries, the source text Hello under 12.0 and the sheet's text under 12.3.
    // 13.0 is not in the source, so its English entry stays empty. 12.1=What has no English code,
    // so its two cells are joined to WhatText under the unchanged key. [Keep] survives.
    EXPECT_EQ(Slurp(in.destIni),
              "[Keep]\nx=1\n\n[Main_F]\n12.0=Hello\n12.3=Marhaba\n12.1=WhatText\n13.0=\n13.3=Salam\n");
    // memo6 lists what was not handled as an English key. The i numbers are sheet rows counted
    // from 1, so the two blank rows are 5 and 6.
    EXPECT_EQ(log.memo6, (std::vector<std::string>{"Main_F:12.1->What", "i=5:", "i=6:", "i=7:plain"}));
    EXPECT_EQ(log.memo5, (std::vector<std::string>{"Main_F"}));
}

// Every English key of the shipped caption file, in a workbook as the export
// writes it: START and the third-language step both put each text under the
// key with the new code, caption keys with an inner ".0" among them.
TEST_F(StartImport, ShippedCaptionKeysLandUnderTheirOwnKeyInBothImports) {
    const std::string shipped = KIVO_SHIPPED_DATA "/Caption_1.ini";
    std::ifstream lines(shipped);
    std::ofstream rows(dir.file("rows.tsv"));
    std::map<std::pair<std::string, std::string>, std::string> want;  // (section, key with code) -> text
    std::string line, section;
    int n = 0, inner = 0;
    while (std::getline(lines, line)) {
        // getline leaves the carriage return of a CRLF file on the line, and with it the test for
        // a closing bracket would miss the section.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            rows << line << "\n";
            continue;
        }
        const std::size_t eq = line.find('=');
        // The check eq < 2 must come before compare, since eq - 2 is unsigned and would wrap
        // around. For 12.0=OK, eq is 4 and the two characters from position 2 are ".0".
        if (eq == std::string::npos || eq < 2 || line.compare(eq - 2, 2, ".0") != 0) continue;
        const std::string base = line.substr(0, eq - 2);
        // Such a key shows whether the code is changed at its end. Given 7.01.0, replacing the
        // first ".0" would yield 7.31.0 instead of 7.01.3.
        inner += base.find(".0") != std::string::npos;
        // A running number makes the texts distinct, so one stored under a wrong key can't pass
        // for the right one.
        const std::string text = "t" + std::to_string(++n);
        rows << line.substr(0, eq + 1) << "\t" << text << "\n";
        want[{section, base + ".3"}] = text;
    }
    // Closing flushes the rows, which Python reads from the file while this test is still running.
    rows.close();
    // Without this the comparison loop could pass on an empty map. The exact 10 ties the test to
    // the caption file: adding or removing a key with an inner ".0" there means changing this
    // number.
    ASSERT_GT(n, 200);
    ASSERT_EQ(inner, 10);
    // The same list is read for both sheets, Sheet1 for START and ARABIC for the third-language
    // step. A section line has no tab and becomes a one-element tuple.
    const std::string read = "[tuple(l.rstrip('\\n').split('\\t')) for l in open('" + dir.file("rows.tsv") +
                             "', encoding='utf-8')]";
    MakeBook(dir, in.workbook, "[('Sheet1', " + read + "), ('ARABIC', " + read + ")]");
    in.sourceIni = shipped;
    in.code = "3";
    const LANG_IMPORT_LOG log = ImportStartSheet(in);
    ASSERT_TRUE(log.ok) << log.message;
    ASSERT_TRUE(ImportThirdLanguage(in.workbook, dir.file("TMP.ini")).ok);
    CMemIniFile dest, third, source;
    ASSERT_TRUE(dest.Open(in.destIni) && third.Open(dir.file("TMP.ini")) && source.Open(shipped));
    for (const auto& [at, text] : want) {
        // The default "(none)" tells a missing key from an empty text.
        EXPECT_EQ(dest.ReadString(at.first, at.second, "(none)"), text) << at.first << " " << at.second;
        EXPECT_EQ(third.ReadString(at.first, at.second, "(none)"), text) << at.first << " " << at.second;
        // Swaps the last two characters back, 12.3 to 12.0, to check that START also carried over
        // the English text of the source.
        const std::string english = at.second.substr(0, at.second.size() - 2) + ".0";
        EXPECT_EQ(dest.ReadString(at.first, english, "(none)"), source.ReadString(at.first, english, ""));
    }
}

TEST_F(StartImport, TheAlarmFormPutsTheCodeRightAfterTheKeyWord) {
    dir.write("src.ini", "[ALE01]\nName0=Position error\n");
    // The blank after Sheet1 does not keep the sheet from being found. In Name0= the English 0
    // gives way to the code 3 and the source text is copied too. The 1 of Reason1= is not the
    // English code, so it stays and the 3 follows it, giving Reason13.
    MakeBook(dir, in.workbook, "[('Sheet1 ', [('[ALE01]',), ('Name0=', 'Khata'), ('Reason1=', 'R')])]");
    in.alarmForm = true;
    const LANG_IMPORT_LOG log = ImportStartSheet(in);
    ASSERT_TRUE(log.ok) << log.message;
    EXPECT_EQ(Slurp(in.destIni), "[Keep]\nx=1\n\n[ALE01]\nName0=Position error\nName3=Khata\nReason13=R\n");
}

TEST_F(StartImport, AWorkbookWithoutSheet1IsRefusedAndBothFilesKeepTheirBytes) {
    MakeBook(dir, in.workbook, "[('Sheet2', [('[Main_F]',), ('12.0=', 'x')])]");
    const std::string src = Slurp(in.sourceIni), dst = Slurp(in.destIni);
    const LANG_IMPORT_LOG log = ImportStartSheet(in);
    EXPECT_FALSE(log.ok);
    EXPECT_NE(log.message.find("\"Sheet1\""), std::string::npos) << log.message;
    EXPECT_EQ(Slurp(in.sourceIni), src);
    EXPECT_EQ(Slurp(in.destIni), dst);
    // A damaged workbook is refused the same way.
    dir.write("s.xlsx", "PK\x03\x04 broken");
    // The file starts with a zip signature, as a real xlsx does, but no archive follows.
    EXPECT_FALSE(ImportStartSheet(in).ok);
    EXPECT_EQ(Slurp(in.destIni), dst);
}

}  // namespace
}  // namespace kivo
