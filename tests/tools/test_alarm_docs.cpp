// The alarm text generator on Word documents written by an independent
// library (python-docx under Debian's python3).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "PyCheck.h"
#include "TempDir.h"
#include "platform/ini/MemIniFile.h"
#include "tools/AlarmDocs.h"

namespace kivo {
namespace {

using test::RunPython;
using test::TempDir;

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes a .docx whose tables are given as a Python list of row lists.
void MakeDoc(const TempDir& dir, const std::string& path, const std::string& tables) {
    int status = 0;
    const std::string out = RunPython(dir.file("d.py"),
                                      "import sys, docx\nd = docx.Document()\nd.add_paragraph('Alarms')\n"
                                      "for rows in " +
                                          tables +
                                          ":\n    t = d.add_table(rows=len(rows), cols=3)\n"
                                          "    for r, row in enumerate(rows):\n"
                                          "        for c, text in enumerate(row):\n"
                                          "            t.cell(r, c).text = text\n"
                                          "    d.add_paragraph('')\nd.save(sys.argv[1])\n",
                                      {path}, &status);
    ASSERT_EQ(status, 0) << out;
}

const char* kHead = "['Code', 'Name', 'Content']";
const char* kDetailHead = "['Reason', 'Check', 'Handle']";

class AlarmDocsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ini = dir.file("AlarmInf.ini");
        dir.write("AlarmInf.ini", "[Other]\nkeep=1\n");
        MakeDoc(dir, dir.file("f1.docx"),
                std::string("[[") + kHead +
                    ", [' 01 ', 'Over current', 'Current too high'], ['02', \"It's hot\", "
                    "'Heat sink']], [" +
                    kDetailHead +
                    ", ['Short', 'Wiring', 'Fix it'], ['Load', 'Motor', 'Lower']], "
                    "[" +
                    kDetailHead + "]]");
    }
    std::string Read(const std::string& section, const std::string& key) {
        CMemIniFile f(ini);
        return f.ReadString(section, key, "<none>");
    }
    TempDir dir;
    std::string ini;
};

TEST_F(AlarmDocsTest, Format1WritesTheKeysOfEachAlarmAndKeepsOtherSections) {
    const ALARM_IMPORT_LOG log = ImportAlarmDocument(ini, dir.file("f1.docx"), ALARM_LAYOUT::Format1, "0");
    ASSERT_TRUE(log.ok) << (log.messages.empty() ? "" : log.messages.back());
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Import Ok!", "Import Ok!"}));
    EXPECT_EQ(Read("Other", "keep"), "1");
    EXPECT_EQ(Read("ALE01", "Name0"), "Over current");
    EXPECT_EQ(Read("ALE01", "Content0"), "Current too high");
    EXPECT_EQ(Read("ALE01", "ReasonA0"), "Short");
    EXPECT_EQ(Read("ALE01", "CheckB0"), "Motor");
    EXPECT_EQ(Read("ALE01", "HandleB0"), "Lower");
    // A detail table of its header alone: name and content only.
    EXPECT_EQ(Read("ALE02", "Name0"), "It's hot");
    EXPECT_EQ(Read("ALE02", "ReasonA0"), "<none>");
    // The printed statements double the quote.
    const auto has = [&](const std::string& s) {
        return std::find(log.memo.begin(), log.memo.end(), s) != log.memo.end();
    };
    EXPECT_TRUE(has("UPDATE Alarm_Info.db set Name0='It''s hot', Content0='Heat sink'  where code='02'"));
    EXPECT_TRUE(has("insert into Alarm_Info.db (Code, Name0, Content0) values('02', 'It''s hot', 'Heat sink')"));
    EXPECT_TRUE(has("=================ALE TABLE2============="));
    EXPECT_TRUE(has("01, Over current, Current too high"));
    // The same document again leaves the file's bytes as they were.
    const std::string before = Slurp(ini);
    ASSERT_TRUE(ImportAlarmDocument(ini, dir.file("f1.docx"), ALARM_LAYOUT::Format1, "0").ok);
    EXPECT_EQ(Slurp(ini), before);
}

// Cells of several paragraphs or with a line break, as Word writes them.
TEST_F(AlarmDocsTest, ACellOfSeveralLinesStaysOnOneLineAndAReimportChangesNoByte) {
    int status = 0;
    const std::string out = RunPython(
        dir.file("p.py"),
        "import sys, docx\nd = docx.Document()\n"
        "t = d.add_table(rows=3, cols=3)\n"
        "for r, row in enumerate([['01', 'Over current', 'Too high'], ['Short', 'Wiring', 'Fix']]):\n"
        "    for c, x in enumerate(row): t.cell(r, c).text = x\n"
        "for c, x in enumerate(['Load', 'Motor', 'Lower gain']): t.cell(2, c).text = x\n"
        "t.cell(2, 2).add_paragraph('second line')\n"
        "t.cell(2, 0).paragraphs[0].add_run().add_break()\nt.cell(2, 0).paragraphs[0].add_run('  heavy  ')\n"
        "t.cell(1, 1).text = 'a  b'\n"
        "d.save(sys.argv[1])\n",
        {dir.file("lines.docx")}, &status);
    ASSERT_EQ(status, 0) << out;
    const std::string doc = dir.file("lines.docx");
    ASSERT_TRUE(ImportAlarmDocument(ini, doc, ALARM_LAYOUT::Format2, "0").ok);
    EXPECT_EQ(Read("ALE01", "HandleB0"), "Lower gain second line");
    EXPECT_EQ(Read("ALE01", "ReasonB0"), "Load heavy");
    EXPECT_EQ(Read("ALE01", "CheckA0"), "a  b");  // blanks inside a line stay
    const std::string before = Slurp(ini);
    EXPECT_EQ(before.find("\nsecond line"), std::string::npos) << before;
    for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(ImportAlarmDocument(ini, doc, ALARM_LAYOUT::Format2, "0").ok);
        EXPECT_EQ(Slurp(ini), before) << again;
    }
    // The languages side by side read their cells the same way.
    ASSERT_TRUE(ImportAlarmLanguages(ini, {{doc, "0"}}, ALARM_LAYOUT::Format2).ok);
    EXPECT_EQ(Slurp(ini), before);
}

TEST_F(AlarmDocsTest, Format2TakesEachAlarmFromItsOwnTableAndTheLanguageAsTyped) {
    MakeDoc(dir, dir.file("f2.docx"),
            "[[['03', 'Name3', 'Content3'], ['R', 'C', 'H']], [['04', 'Name4', 'Content4']]]");
    const ALARM_IMPORT_LOG log = ImportAlarmDocument(ini, dir.file("f2.docx"), ALARM_LAYOUT::Format2, "01");
    ASSERT_TRUE(log.ok);
    EXPECT_EQ(Read("ALE03", "Name01"), "Name3");
    EXPECT_EQ(Read("ALE03", "HandleA01"), "H");
    EXPECT_EQ(Read("ALE04", "Content01"), "Content4");
    // A Format1 document of its index alone imports nothing.
    MakeDoc(dir, dir.file("index.docx"), std::string("[[") + kHead + ", ['05', 'n', 'c']]]");
    const ALARM_IMPORT_LOG none = ImportAlarmDocument(ini, dir.file("index.docx"), ALARM_LAYOUT::Format1, "0");
    EXPECT_TRUE(none.messages.empty());
    EXPECT_EQ(Read("ALE05", "Name0"), "<none>");
}

TEST_F(AlarmDocsTest, SeveralLanguagesSideBySide) {
    MakeDoc(dir, dir.file("f1b.docx"),
            std::string("[[") + kHead + ", ['01', 'Uberstrom', 'Zu hoch']], [" + kDetailHead +
                ", ['Kurz', 'Kabel', 'Reparieren']], [" + kDetailHead + ", ['x', 'y', 'z']]]");
    const ALARM_IMPORT_LOG log =
        ImportAlarmLanguages(ini, {{dir.file("f1.docx"), "0"}, {dir.file("f1b.docx"), "1"}}, ALARM_LAYOUT::Format1);
    ASSERT_TRUE(log.ok) << (log.messages.empty() ? "" : log.messages.back());
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Import Ok!"}));
    EXPECT_EQ(Read("ALE01", "Name1"), "Uberstrom");
    EXPECT_EQ(Read("ALE01", "Name0"), "Over current");
    EXPECT_EQ(Read("ALE01", "ReasonA1"), "Kurz");
    EXPECT_EQ(Read("ALE01", "HandleB0"), "Lower");
    // The second language's index has no row 3: its third table goes to code -1.
    EXPECT_EQ(Read("ALE-1", "ReasonA1"), "x");
    EXPECT_EQ(Read("ALE02", "ReasonA1"), "<none>");
}

TEST_F(AlarmDocsTest, FourLanguagesAndALegacyDocumentAreRefusedWithTheFileUnchanged) {
    const std::string before = Slurp(ini);
    ALARM_IMPORT_LOG log =
        ImportAlarmLanguages(ini, std::vector<ALARM_LANGUAGE>(4, {dir.file("f1.docx"), "0"}), ALARM_LAYOUT::Format1);
    EXPECT_FALSE(log.ok);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("At most 3 languages"), std::string::npos) << log.messages[0];
    dir.write("old.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'));
    log = ImportAlarmDocument(ini, dir.file("old.doc"), ALARM_LAYOUT::Format1, "0");
    EXPECT_FALSE(log.ok);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].rfind("Read Parameter Value From Word File Failed!\n", 0), 0u);
    EXPECT_NE(log.messages[0].find(".docx"), std::string::npos) << log.messages[0];
    log = ImportAlarmLanguages(ini, {{dir.file("f1.docx"), "0"}, {dir.file("old.doc"), "1"}}, ALARM_LAYOUT::Format1);
    EXPECT_FALSE(log.ok);
    EXPECT_EQ(Slurp(ini), before);
}

}  // namespace
}  // namespace kivo
