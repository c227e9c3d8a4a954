// The office layer against independent readers and writers: openpyxl and
// python-docx read what we write; xlwt writes an Excel 97-2003 workbook that
// we read; damaged files are refused with a text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "LegacyXls.h"
#include "PyCheck.h"
#include "TempDir.h"
#include "platform/office/Office.h"
#include "platform/office/XlsFrames.h"
#include "platform/process/Process.h"
#include "platform/process/ProgramDir.h"

namespace kivo::office {
namespace {

using test::RunPython;
using test::TempDir;

// The written file is checked twice, by openpyxl for what other programs see and by our own reader
// for what comes back.
TEST(Office, WorkbookReadByOpenpyxlAndBackByUs) {
    TempDir dir;
    const std::string path = dir.file("w.xlsx");
    WB_SHEET a;
    a.name = "P0-XX";
    // Row 1 is the caption row and comes out bold on a coloured fill. The script prints the font
    // of row 2 as well, to show that the style ends there.
    a.captionRow = 1;
    a.colWidths = {10, 8, 50};
    a.Set(1, 1, "Parameter");
    a.Set(1, 3, "Value");
    a.Set(2, 1, "P0 - 00");
    a.Set(2, 3, "1.005");
    // Cells are addressed by row, then column, both from 1. Row 3 has only this cell, and row 2
    // leaves column 2 out, so gaps must survive.
    a.Set(3, 3, "-2147483648");
    WB_SHEET h;
    h.name = "Header Information";
    h.Set(1, 1, "26464");
    h.Set(17, 7, "Grüße");
    std::string err;
    ASSERT_TRUE(WriteWorkbook(path, {a, h}, &err)) << err;

    int rc = 0;
    // The script receives the path as sys.argv[1]; what it prints comes back as the result and its
    // exit status in rc.
    const std::string out = RunPython(dir.file("c.py"), R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.sheetnames)
s = wb['P0-XX']
c = s.cell(1, 1)
print(c.value, c.font.b, c.fill.fgColor.rgb, s.cell(2, 1).font.b)
print(s.column_dimensions['A'].width, s.column_dimensions['C'].width)
print(repr(s.cell(2, 3).value), repr(s.cell(3, 3).value))
print(wb['Header Information'].cell(17, 7).value)
)",
                                      {path}, &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("['P0-XX', 'Header Information']"), std::string::npos) << out;
    EXPECT_NE(out.find("Parameter True FFFFFF99 False"), std::string::npos) << out;
    // repr puts quotes around texts only, so the quotes prove that the values were stored as texts
    // and that 1.005 was not turned into a number.
    EXPECT_NE(out.find("'1.005' '-2147483648'"), std::string::npos) << out;
    EXPECT_NE(out.find("Grüße"), std::string::npos) << out;

    std::vector<WB_READ_SHEET> back;
    ASSERT_TRUE(ReadWorkbook(path, back, &err)) << err;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, "P0-XX");
    EXPECT_EQ(back[0].Cell(2, 3), "1.005");
    // The highest row in use, not the number of cells.
    EXPECT_EQ(back[0].rows, 3);
    EXPECT_EQ(back[1].Cell(17, 7), "Grüße");
}

TEST(Office, NumbersAndSharedTextsOfAnotherWriterAreRead) {
    // openpyxl writes numbers as numbers and texts as shared or inline texts.
    TempDir dir;
    const std::string xlsx = dir.file("o.xlsx"), xls = dir.file("o.xls");
    int rc = 0;
    // openpyxl counts rows and columns from 1, as Cell does, but xlwt counts from 0: t.write(1, 6,
    // 1.5) is read back as Cell(2, 7).
    const std::string out = RunPython(dir.file("w.py"), R"(
import sys, openpyxl, xlwt
wb = openpyxl.Workbook()
s = wb.active
s.title = 'Header Information'
s.cell(1, 1, 26464); s.cell(1, 2, 4098); s.cell(9, 3, 1.5); s.cell(2, 9, 'text')
wb.save(sys.argv[1])
b = xlwt.Workbook()
t = b.add_sheet('P0-XX')
t.write(0, 0, 'Parameter'); t.write(1, 0, 'P0 - 00'); t.write(1, 2, 1005); t.write(1, 6, 1.5)
h = b.add_sheet('Header Information')
h.write(0, 0, 26464); h.write(0, 1, 4097)
b.save(sys.argv[2])
)",
                                      {xlsx, xls}, &rc);
    ASSERT_EQ(rc, 0) << out;
    std::string err;
    std::vector<WB_READ_SHEET> s;
    ASSERT_TRUE(ReadWorkbook(xlsx, s, &err)) << err;
    ASSERT_EQ(s.size(), 1u);
    // A whole number must come back without a decimal part, just as it would be typed.
    EXPECT_EQ(s[0].Cell(1, 1), "26464");
    EXPECT_EQ(s[0].Cell(9, 3), "1.5");
    EXPECT_EQ(s[0].Cell(2, 9), "text");

    ASSERT_EQ(SniffFile(xls), FileKind::Ole2);
    // s still holds the sheet of the .xlsx file, so the count of 2 below also shows that a read
    // replaces the old contents.
    ASSERT_TRUE(ReadWorkbook(xls, s, &err)) << err;
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].name, "P0-XX");
    EXPECT_EQ(s[0].Cell(2, 1), "P0 - 00");
    EXPECT_EQ(s[0].Cell(2, 3), "1005");
    EXPECT_EQ(s[0].Cell(2, 7), "1.5");
    EXPECT_EQ(s[1].Cell(1, 2), "4097");
}

TEST(Office, DocumentReadByPythonDocxAndBackByUs) {
    TempDir dir;
    const std::string path = dir.file("d.docx");
    DOCUMENT doc;
    // Sizes and margins are in points, as the .pt values printed by the script confirm.
    doc.fontSize = 10;
    doc.marginLeft = doc.marginRight = 60;
    doc.marginTop = doc.marginBottom = 50;
    doc.colWidths = {50, 40, 160};
    DOC_CELL cap;
    cap.text = "Header Information";
    cap.bold = cap.centre = true;
    // Colours are written 0xRRGGBB, in the digit order of the hexadecimal text in the file.
    cap.shade = 0xE0E0E0;
    DOC_CELL red;
    // The markup characters must be escaped in the XML, and the line break has to survive as a
    // break inside one cell.
    red.text = "first line\nsecond <line> & more";
    red.colour = 0xFF0B0B;
    // Each row has as many cells as colWidths has entries; an empty cell still takes its place, so
    // the red text lands in the third column.
    doc.rows = {{cap, {}, red}, {{"P10 - 01"}, {" "}, {"0x0000FFFF"}}};
    std::string err;
    ASSERT_TRUE(WriteDocument(path, doc, &err)) << err;

    int rc = 0;
    const std::string out = RunPython(dir.file("c.py"), R"(
import sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
print(len(d.tables), len(d.tables[0].rows), len(d.tables[0].columns))
c = d.tables[0].cell(0, 0)
shd = c._tc.tcPr.find(qn('w:shd'))
print(repr(c.text), shd.get(qn('w:fill')), c.paragraphs[0].runs[0].bold, c.paragraphs[0].alignment)
print(repr(d.tables[0].cell(0, 2).text), d.tables[0].cell(0, 2).paragraphs[0].runs[0].font.color.rgb)
print(d.tables[0].cell(1, 0).text, d.tables[0].cell(0, 0).paragraphs[0].runs[0].font.size.pt)
s = d.sections[0]
print(s.left_margin.pt, s.top_margin.pt)
)",
                                      {path}, &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("1 2 3"), std::string::npos) << out;
    EXPECT_NE(out.find("'Header Information' E0E0E0 True CENTER"), std::string::npos) << out;
    // repr prints the line break as a backslash and an n, hence the doubled backslash here.
    EXPECT_NE(out.find("'first line\\nsecond <line> & more' FF0B0B"), std::string::npos) << out;
    EXPECT_NE(out.find("P10 - 01 10.0"), std::string::npos) << out;
    EXPECT_NE(out.find("60.0 50.0"), std::string::npos) << out;

    DOC_READ back;
    ASSERT_TRUE(ReadDocument(path, back, &err)) << err;
    ASSERT_EQ(back.tables.size(), 1u);
    ASSERT_EQ(back.tables[0].size(), 2u);
    // The indices are table, row and cell, from 0, unlike the workbook's Cell.
    EXPECT_EQ(back.tables[0][0][0].text, "Header Information");
    EXPECT_EQ(back.tables[0][0][0].shade, 0xE0E0E0u);
    EXPECT_TRUE(back.tables[0][0][0].bold);
    EXPECT_EQ(back.tables[0][0][2].text, "first line\nsecond <line> & more");
    EXPECT_EQ(back.tables[0][1][2].text, "0x0000FFFF");
}

TEST(Office, DamagedAndForeignFilesAreRefusedWithAText) {
    TempDir dir;
    WB_SHEET s;
    s.name = "S";
    s.Set(1, 1, "x");
    std::string err;
    ASSERT_TRUE(WriteWorkbook(dir.file("w.xlsx"), {s}, &err)) << err;
    const std::string whole = dir.read("w.xlsx");
    // An .xlsx file is a ZIP archive with its directory at the end, so the first half cannot be
    // opened as one.
    dir.write("cut.xlsx", whole.substr(0, whole.size() / 2));
    dir.write("old.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
    dir.write("text.xlsx", "not a workbook");
    // old.doc and bad.xls open with the same eight bytes. The first goes to ReadDocument and the
    // second to ReadWorkbook, and each message must name the matching old format.
    dir.write("bad.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\x01'));
    // The flag document chooses the reader that is called, and says is a fragment its message must
    // contain.
    struct Case {
        const char* name;
        const char* file;
        bool document;
        const char* says;
    } const kCases[] = {
        {"a workbook cut in half", "cut.xlsx", false, "Office Open XML"},
        {"a text named .xlsx", "text.xlsx", false, "no Excel workbook"},
        {"a damaged Excel 97-2003 file", "bad.xls", false, "Excel 97-2003"},
        {"a Word 97-2003 document", "old.doc", true, "Word 97-2003"},
        {"a workbook named as a document", "w.xlsx", true, "word/document.xml"},
        {"a missing file", "none.docx", true, "cannot be opened"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Without this, text left by the case before could satisfy the check on the message.
        err.clear();
        if (c.document) {
            DOC_READ d;
            EXPECT_FALSE(ReadDocument(dir.file(c.file), d, &err));
        } else {
            std::vector<WB_READ_SHEET> w;
            EXPECT_FALSE(ReadWorkbook(dir.file(c.file), w, &err));
            EXPECT_TRUE(w.empty());
        }
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

// ---------------------------------------------------------------- legacy .xls through its reader

constexpr const char* kCouldNotRead = "The Excel 97-2003 workbook could not be read: ";

TEST(Office, DamagedLegacyWorkbooksGiveTheMessageAndTheProgramGoesOn) {
    TempDir dir;
    int rc = 0;
    const std::string out = test::WriteLegacyWorkbooks(dir, &rc);
    ASSERT_EQ(rc, 0) << out;
    // The cause names libfreexl's failing code, or says it named none.
    const struct {
        const char* name;
        const char* cause;
    } damaged[] = {
        {"long.xls", "(libfreexl refused it without naming a cause)!"},
        {"cut.xls", "(FREEXL_CFBF_READ_ERROR)!"},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        const std::string before = dir.read(c.name);
        // Starting with one sheet makes the later check for an empty list meaningful: a failed
        // read must clear what was there.
        std::vector<WB_READ_SHEET> s(1);
        std::string err;
        EXPECT_FALSE(ReadWorkbook(dir.file(c.name), s, &err));
        EXPECT_EQ(err.rfind(kCouldNotRead, 0), 0u) << err;
        EXPECT_NE(err.find(c.cause), std::string::npos) << err;
        // A bare code of zero would tell the user nothing, so it must not appear as the cause.
        EXPECT_EQ(err.find("(0)"), std::string::npos) << err;
        EXPECT_TRUE(s.empty());
        EXPECT_EQ(dir.read(c.name), before) << "the file stays as it was";
    }
    // The same process reads a whole workbook right after.
    std::vector<WB_READ_SHEET> s;
    std::string err;
    ASSERT_TRUE(ReadWorkbook(dir.file("good.xls"), s, &err)) << err;
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].Cell(2, 1), "P0 - 00");
    EXPECT_EQ(s[0].Cell(2, 7), "1.5");
    EXPECT_EQ(s[0].rows, 2);
    EXPECT_EQ(s[1].name, "Header Information");
    EXPECT_EQ(s[1].Cell(1, 1), "26464");
}

// Readers that crash, fail or answer wrongly, each in place of the real one.
TEST(Office, AFailingReaderBecomesTheMessageWithItsCause) {
    TempDir dir;
    int rc = 0;
    const std::string made = test::WriteLegacyWorkbooks(dir, &rc);
    ASSERT_EQ(rc, 0) << made;
    WB_READ_SHEET one;
    one.name = "S";
    one.cells[{1, 1}] = "x";
    // One correct answer is the base for the bad ones: half of it, and the whole with a byte too
    // many.
    const std::string answer = EncodeXlsSheets({one});
    dir.write("answer.bin", answer);
    dir.write("half.bin", answer.substr(0, answer.size() / 2));
    dir.write("more.bin", answer + "x");
    // Opens a single quote for the shell; each script that uses it closes the quote after the file
    // name.
    const std::string at = "'" + dir.str() + "/";
    // Each script is the body of a shell program run in place of the reader. $$ is the shell's own
    // process number, so kill ends the reader itself by a signal. In the case with a complete
    // answer the exit status 1 must still win: correct output of a failed reader is not used.
    struct CASE {
        const char* name;
        std::string script;
        const char* says;
    } const cases[] = {
        {"a crash", "kill -SEGV $$", "signal 11"},
        {"a sanitizer's abort", "echo '==9==ERROR: AddressSanitizer: stack-buffer-underflow' >&2; kill -ABRT $$",
         "AddressSanitizer: stack-buffer-underflow"},
        {"a whole answer and a failing end", "cat " + at + "answer.bin'; exit 1", "exit status 1"},
        {"no answer", "exit 0", "no answer"},
        {"garbage", "echo hello", "unknown start"},
        {"an answer cut short", "cat " + at + "half.bin'", "cut short"},
        {"bytes after the end", "cat " + at + "more.bin'", "after its end marker"},
    };
    int n = 0;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reader = "reader" + std::to_string(n++);
        dir.write(reader, "#!/bin/sh\n" + c.script + "\n");
        // The script has to be executable, or the case would fail at the start and not for the
        // reason it tests.
        std::filesystem::permissions(dir.file(reader), std::filesystem::perms::owner_all);
        SetXlsReaderProgram(dir.file(reader));
        std::vector<WB_READ_SHEET> s(1);
        std::string err;
        // The workbook is intact in each case, so the failure can come only from the reader.
        EXPECT_FALSE(ReadWorkbook(dir.file("good.xls"), s, &err));
        EXPECT_EQ(err.rfind(kCouldNotRead, 0), 0u) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_TRUE(s.empty());
    }
    SetXlsReaderProgram(dir.file("missing"));
    std::vector<WB_READ_SHEET> s;
    std::string err;
    EXPECT_FALSE(ReadWorkbook(dir.file("good.xls"), s, &err));
    EXPECT_NE(err.find("not found"), std::string::npos) << err;
    SetXlsReaderProgram("");
    // With the override withdrawn, the file that failed above is read normally.
    EXPECT_TRUE(ReadWorkbook(dir.file("good.xls"), s, &err)) << err;
}

// Without its own path the program does not know where its reader lies: it
// refuses rather than start a kivo_xls_reader of the current folder.
TEST(Office, NoReaderIsStartedWhenTheProgramsOwnFolderIsUnknown) {
    TempDir dir;
    int rc = 0;
    const std::string made = test::WriteLegacyWorkbooks(dir, &rc);
    ASSERT_EQ(rc, 0) << made;
    // The planted script creates this file when it runs, so its absence at the end proves that it
    // was not started.
    const std::string marker = dir.file("ran");
    dir.write("kivo_xls_reader", "#!/bin/sh\ntouch '" + marker + "'\n");
    std::filesystem::permissions(dir.file("kivo_xls_reader"), std::filesystem::perms::owner_all);
    const auto before = std::filesystem::current_path();
    // The current folder belongs to the whole process, so the old one is kept and put back before
    // the checks.
    std::filesystem::current_path(dir.str());
    // Points the lookup of the program's own path at a link that does not exist, so the lookup
    // fails.
    SetSelfLinkForTest(dir.file("no-such-link"));
    std::vector<WB_READ_SHEET> s;
    std::string err;
    const bool read = ReadWorkbook(dir.file("good.xls"), s, &err);
    std::string startErr;
    // A bare program name must be refused as well, not looked up in the current folder, where a
    // file of that name lies.
    const bool started = StartProgram("kivo_xls_reader", {}, &startErr);
    SetSelfLinkForTest("");
    std::filesystem::current_path(before);
    EXPECT_FALSE(read);
    EXPECT_EQ(err.rfind(kCouldNotRead, 0), 0u) << err;
    EXPECT_NE(err.find("own folder cannot be read"), std::string::npos) << err;
    EXPECT_FALSE(started);
    EXPECT_NE(startErr.find("own folder cannot be read"), std::string::npos) << startErr;
    // A program started by mistake would run on its own; the pause gives it time to leave its
    // marker.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(dir.exists("ran"));
}

// ---------------------------------------------------------------- bounds

// A 32-bit number as printf(1) escapes, for readers that write an answer.
std::string Escaped32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned>((v >> (8 * i)) & 0xFF));
        s += buf;
    }
    return s;
}

// Small files that would bring in far more than any exchange workbook: each
// is refused as too large before it is built, and stays as it was.
TEST(Office, WorkbooksBeyondTheBoundsAreRefusedAsTooLarge) {
    TempDir dir;
    int rc = 0;
    std::string made = test::WriteLargeLegacyWorkbook(dir, &rc);
    ASSERT_EQ(rc, 0) << made;
    made = test::WriteLargeOpenXmlWorkbooks(dir, &rc);
    ASSERT_EQ(rc, 0) << made;
    const struct {
        const char* name;
        WorkbookBound bound;
    } files[] = {
        {"large.xls", WorkbookBound::Text},
        {"shared.xlsx", WorkbookBound::Text},
        {"many.xlsx", WorkbookBound::Cells},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string before = dir.read(f.name);
        // Each file is below 1 MiB on disk, so its size alone cannot be the reason for the
        // refusal.
        EXPECT_LT(before.size(), 1u << 20);
        std::vector<WB_READ_SHEET> s(1);
        std::string err;
        EXPECT_FALSE(ReadWorkbook(dir.file(f.name), s, &err));
        // The whole message is compared: the refusal carries no "could not be read" in front.
        EXPECT_EQ(err, WorkbookTooLargeText(f.bound));
        EXPECT_TRUE(s.empty());
        EXPECT_EQ(dir.read(f.name), before);
    }

    // Readers whose answers go beyond the bounds: the answer is counted as it
    // is decoded and refused the same way.
    const std::string start = "printf 'KXLS1\\nS" + Escaped32(1) + Escaped32(1) + "S";
    // start ends after the one-letter sheet name, so the cell count comes next. This piece gives a
    // text length of 1 << 25 = 33554432, closes the printf, lets head send that many zero bytes as
    // the text and opens a new printf, so whatever is appended continues inside its quotes.
    const std::string cell32MiB = Escaped32(1u << 25) + "'; head -c 33554432 /dev/zero; printf '";
    // A cell takes 12 bytes before its text: row, column and length. The first script sends only
    // zeros there, and row 0 is malformed, so the count must be refused before the cells are
    // examined. The second sends 2 * 33554432 = 67108864 bytes of text plus one for the name. The
    // third never ends, so reading has to stop at the bound instead of waiting for the reader to
    // exit.
    const struct {
        const char* name;
        std::string script;
        WorkbookBound bound;
    } readers[] = {
        {"one cell more than the bound",
         start + Escaped32(static_cast<std::uint32_t>(kWorkbookCellLimit + 1)) + "'; head -c " +
             std::to_string(12 * (kWorkbookCellLimit + 1)) + " /dev/zero; printf 'KXLSEND\\n'",
         WorkbookBound::Cells},
        {"a sheet name and two texts of 32 MiB",
         start + Escaped32(2) + Escaped32(1) + Escaped32(1) + cell32MiB + Escaped32(1) + Escaped32(2) + cell32MiB +
             "KXLSEND\\n'",
         WorkbookBound::Text},
        {"an answer without end", "printf 'KXLS1\\nS'; exec cat /dev/zero", WorkbookBound::Answer},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        dir.write("reader", "#!/bin/sh\n" + r.script + "\n");
        std::filesystem::permissions(dir.file("reader"), std::filesystem::perms::owner_all);
        SetXlsReaderProgram(dir.file("reader"));
        std::vector<WB_READ_SHEET> s(1);
        std::string err;
        // These scripts ignore their arguments; large.xls only has to be a file that is passed to
        // the reader.
        EXPECT_FALSE(ReadWorkbook(dir.file("large.xls"), s, &err));
        EXPECT_EQ(err, WorkbookTooLargeText(r.bound));
        EXPECT_TRUE(s.empty());
    }
    // The chosen reader stays in force between calls, so it has to be withdrawn for the tests that
    // follow.
    SetXlsReaderProgram("");
}

TEST(XlsFrames, TheReceiverTrustsNoCountOrLength) {
    WB_READ_SHEET a, b;
    a.name = "P0-XX";
    a.cells[{1, 1}] = "Parameter";
    a.cells[{2, 3}] = "1005";
    // The explicit length is needed because the text begins with a zero byte, where a plain
    // literal would end. The format carries lengths, so the byte must survive.
    a.cells[{7, 2}] = std::string("\0zero", 5);
    b.name = "";
    const std::string whole = EncodeXlsSheets({a, b});
    std::vector<WB_READ_SHEET> s;
    std::string text;
    ASSERT_EQ(DecodeXlsAnswer(whole, s, &text), XlsAnswer::Sheets) << text;
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].cells, a.cells);
    // The test sets no row count on a; 7 comes from the cell in row 7.
    EXPECT_EQ(s[0].rows, 7);
    EXPECT_EQ(s[1].rows, 0);
    ASSERT_EQ(DecodeXlsAnswer(EncodeXlsRefusal("no worksheet list"), s, &text), XlsAnswer::Refused);
    EXPECT_EQ(text, "no worksheet list");
    for (WorkbookBound bound : {WorkbookBound::Cells, WorkbookBound::Text}) {
        ASSERT_EQ(DecodeXlsAnswer(EncodeXlsTooLarge(bound), s, &text), XlsAnswer::TooLarge);
        EXPECT_EQ(text, WorkbookTooLargeText(bound));
    }
    const std::string tooLarge = EncodeXlsTooLarge(WorkbookBound::Text);

    // Byte 7 is the sheet count, then the first name's length at 11; the
    // first cell's row at 24, its column at 28, its text length at 32.
    auto with32 = [&](std::initializer_list<std::pair<std::size_t, std::uint32_t>> edits) {
        std::string b2 = whole;
        for (const auto& [at, v] : edits)
            for (int i = 0; i < 4; ++i) b2[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return b2;
    };
    // The first cell starts at 24 and takes 12 bytes plus the 9 of "Parameter", so the second
    // starts at 45 and its column lies at 49. Setting both to 1 repeats the first cell's position.
    constexpr std::size_t kSecondRow = 24 + 12 + 9, kSecondCol = kSecondRow + 4;
    // Guards the offsets: if the layout moves, this stops the test before the patches hit the
    // wrong bytes.
    ASSERT_EQ(whole.substr(11 + 4, 5), "P0-XX");
    // Each entry spoils one thing in an otherwise good answer. Byte 6 holds the kind of answer,
    // and in a refusal for size byte 7 names the bound.
    const struct {
        const char* name;
        std::string bytes;
    } bad[] = {
        {"a sheet count beyond the data", with32({{7, 0xFFFFFFFF}})},
        {"a name beyond the data", with32({{11, 0x7FFFFFF0}})},
        {"a cell count beyond the data", with32({{20, 1000}})},
        {"a text beyond the data", with32({{32, 0x8080}})},
        {"row 0", with32({{24, 0}})},
        {"a column beyond any sheet", with32({{28, 1u << 20}})},
        {"a cell twice", with32({{kSecondRow, 1}, {kSecondCol, 1}})},
        {"a cell before the one it follows", with32({{24, 3}})},
        {"one sheet fewer than counted", with32({{7, 3}})},
        {"no end marker", whole.substr(0, whole.size() - 1)},
        {"a refusal without its end", EncodeXlsRefusal("why").substr(0, 12)},
        {"another kind", whole.substr(0, 6) + "Z" + whole.substr(7)},
        {"too large by an unknown bound", tooLarge.substr(0, 7) + "X" + tooLarge.substr(8)},
        {"too large without its end", tooLarge.substr(0, 8)},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        // The list starts filled, so a malformed answer must also clear it and not leave sheets
        // decoded up to the fault.
        s.assign(1, a);
        EXPECT_EQ(DecodeXlsAnswer(c.bytes, s, &text), XlsAnswer::Malformed);
        EXPECT_TRUE(s.empty());
        EXPECT_FALSE(text.empty());
    }
}

TEST(Office, SaveIntoReadOnlyFolderLeavesTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("keep.xlsx");
    dir.write("keep.xlsx", "old");
    ::chmod(dir.str().c_str(), 0555);
    // The rights are given up in a child process, so the parent keeps its own and can make the
    // folder writable again.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The super-user writes into read-only folders: give up the rights first.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        WB_SHEET s;
        s.name = "S";
        std::string e1, e2;
        // Expectations failing in the child would not reach the parent, so the exit status carries
        // the result: 1 if a file was written, 2 if the message is wrong, 3 if the rights could
        // not be dropped. _exit also skips the destructor of the child's copy of dir.
        const bool w = WriteWorkbook(path, {s}, &e1);
        const bool d = WriteDocument(path, DOCUMENT{}, &e2);
        ::_exit(w || d ? 1 : e1.find("could not be created") == std::string::npos ? 2 : 0);
    }
    // The start value does not count as a normal exit, so a failed waitpid cannot pass for
    // success.
    int status = -1;
    ::waitpid(pid, &status, 0);
    ::chmod(dir.str().c_str(), 0755);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(dir.read("keep.xlsx"), "old");
    // Counts the entries of the folder; the old workbook must be the only one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.str()), {}), 1) << "no temporary file is left";
}

}  // namespace
}  // namespace kivo::office
