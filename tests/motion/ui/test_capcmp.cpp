// The capture/compare window under the offscreen platform: its file, the
// data array page against the simulated R7, the grid's areas and commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "CapCmpFixture.h"
#include "FileDialogProbe.h"
#include "motion/ui/CapCmp.h"
#include "params/ParaJobTest.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MAIN.h"

namespace kivo {
namespace {

using test::CapCmpTest;
using test::DialogLeavesOverwriteToWindow;
using test::Slurp;

// A file that stores 800 drive values can still reopen as an empty grid. The rows after opening
// follow nNowArySize, which stays 0 until an array has been read, and not P5-10, the size of the
// drive's array.
TEST_F(CapCmpTest, ANewWindowSavedAtOnceReopensWithAnEmptyWorkCopy) {
    EXPECT_EQ(w->model.nNowArySize, 0);
    EXPECT_EQ(w->model.nDrvArySize, 800);
    EXPECT_EQ(w->sgDataAry->rowCount(), 800);
    EXPECT_EQ(Cell(w->sgDataAry, 799, 0), "[799]");
    EXPECT_EQ(Cell(w->sgDataAry, 799, 1), "0000000000");
    EXPECT_EQ(w->edP556->text(), "50");
    EXPECT_EQ(w->rgP539Y->itemIndex(), 1);
    EXPECT_EQ(w->edP539U->text(), "2");
    EXPECT_EQ(w->edP559CBA->text(), "100");
    EXPECT_EQ(w->stCapStatus->text(), "CAP Disabled");
    // Compare labels show the address in the data array, start plus row: P5-56 is 50, so row 0
    // reads [050].
    EXPECT_EQ(Cell(w->sgCMP, 0, 0), "[050]");
    EXPECT_FALSE(w->edP576->isEnabled());

    fileName = dir.file("new.cac");
    w->tbSaveClick();
    ASSERT_EQ(shown, std::vector<std::string>{"Save as Files OK!"});
    const std::string text = Slurp(fileName);
    // The line ends on both sides make each search match a whole line, so P5-10=8000 or 1799=0
    // would not pass.
    EXPECT_NE(text.find("\r\nnNowArySize=0\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nP5-10=800\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n799=0\r\n"), std::string::npos);
    shown.clear();
    w->tbOpenClick();
    ASSERT_EQ(shown, std::vector<std::string>{"Open File Ok!"});
    EXPECT_EQ(w->model.nNowArySize, 0);
    EXPECT_EQ(w->sgDataAry->rowCount(), 0);
}

// The window asks "File Existed, Overwrite it ?" itself: its save dialog
// does not ask too.
TEST_F(CapCmpTest, TheSaveDialogLeavesTheOverwriteQuestionToTheWindow) {
    // With no askFileName hook the window has to bring up its own save dialog, which is the one
    // the probe looks at.
    w->askFileName = nullptr;
    EXPECT_TRUE(DialogLeavesOverwriteToWindow([&] { w->tbSaveClick(); }));
    EXPECT_TRUE(asked.empty());
}

TEST_F(CapCmpTest, FilesTheWindowRefusesLeaveItAsItWas) {
    // A good file first, with values the window then shows.
    w->edP536->setText("-12");
    // Eleven characters go in here; after the save and reopen the cell reads -000000042, because
    // the value is parsed as -42 and shown again in ten characters, sign included.
    w->sgCMP->item(0, 2)->setText("-0000000042");
    w->cbP539X1->setChecked(true);
    fileName = dir.file("a.cac");
    w->tbSaveClick();
    ASSERT_EQ(shown.back(), "Save as Files OK!");
    // These bytes serve twice: as raw material for the bad files below, and at the end as proof
    // that a failed save left a.cac untouched.
    std::string good = Slurp(fileName);
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir.file(name), std::ios::binary) << text;
        return dir.file(name);
    };
    // Half of the good file followed by a line with no equals sign. The line number in the message
    // depends on where the cut falls, so the loop compares only the start of the text.
    const std::string damaged = write("d.cac", good.substr(0, good.size() / 2) + "\r\n12");
    const std::string wrongCode = write("w.cac", "[Header]\r\nFileCode=1\r\n");
    // The content is valid here, so the extension alone must cause the refusal; w.cac is the
    // reverse case, with the right extension and a wrong code.
    const std::string notCac = write("a.txt", good);
    // The length 13 has to be given: the bytes include a zero, and a string built from the bare
    // literal would stop after three.
    const std::string random = write("r.cac", std::string("\x89\x01\xfe\0garbage\n\x7f", 13));
    const std::string empty = write("e.cac", "");
    std::string lacking = good;
    const auto cmp0 = lacking.find("[CMPVALS]\r\n0=");
    ASSERT_NE(cmp0, std::string::npos);
    // The twelve characters replaced are the section name, its line end and the digit 0. The entry
    // becomes a line starting with a semicolon, so key 0 is gone while the rest of the file stays
    // intact.
    const std::string noCmp0 = write("n.cac", lacking.replace(cmp0, 12, "[CMPVALS]\r\n;0="));
    // Puts the window back to its defaults. Each refused file must leave those defaults standing,
    // so a load that applied only part of a file, such as P5-36 = -12, would show up in the loop.
    w->tbNewEditClick();
    struct Case {
        std::string file, text;
    };
    for (const Case& c : {Case{damaged, "Open Files Failed! \n\nThe file is damaged at line"},
                          Case{wrongCode, "Open Files Failed! \n\nOnly Support CAP/CMP Files(*.cac)!"},
                          Case{notCac, "Open Files Failed! \n\nOnly Support CAP/CMP Files(*.cac)!"},
                          Case{random, "Open Files Failed! \n\nThe file is damaged: [Header] FileCode is missing"},
                          Case{empty, "Open Files Failed! \n\nThe file is damaged: it is empty"},
                          Case{noCmp0, "Open Files Failed! \n\nThe file is damaged: [CMPVALS] 0 is missing"},
                          Case{dir.file("none.cac"), "File Not Exists!"}}) {
        SCOPED_TRACE(c.file);
        shown.clear();
        fileName = c.file;
        w->tbOpenClick();
        // One box per refusal: a second message for the same file would fail here.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].substr(0, c.text.size()), c.text);
        EXPECT_EQ(w->edP536->text(), "0");
        EXPECT_EQ(w->model.nTotCmpNo, 1);
        EXPECT_EQ(Cell(w->sgCMP, 0, 2), "0000000000");
    }
    // After seven refusals the good file must still load completely, including P5-76, which
    // becomes editable along with the ticked X1 box.
    shown.clear();
    fileName = dir.file("a.cac");
    w->tbOpenClick();
    EXPECT_EQ(shown.back(), "Open File Ok!");
    EXPECT_EQ(w->edP536->text(), "-12");
    EXPECT_EQ(Cell(w->sgCMP, 0, 2), "-000000042");
    EXPECT_TRUE(w->cbP539X1->isChecked());
    EXPECT_TRUE(w->edP576->isEnabled());

    // A save to another extension is told so before any question, and writes nothing.
    shown.clear();
    // a.txt already exists, so if the overwrite question came before the extension check, it would
    // appear in asked.
    fileName = notCac;
    const std::string before = Slurp(notCac);
    w->tbSaveClick();
    EXPECT_EQ(shown, std::vector<std::string>{"Only Support CAP/CMP Files(*.cac)!"});
    EXPECT_TRUE(asked.empty());
    // A cell that is no number fails the save; the file keeps its content.
    w->sgCMP->item(0, 2)->setText("4x");
    // The file exists, so the question comes first and the cell error after it. The [000] in that
    // message is the table row, not the array address, which would be 050.
    fileName = dir.file("a.cac");
    shown.clear();
    w->tbSaveClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "File Existed, Overwrite it ?");
    EXPECT_EQ(shown.back(), "Save as Files Failed! \n\nCMP Array [000]  input error!");
    EXPECT_EQ(Slurp(fileName), good);
    EXPECT_EQ(Slurp(notCac), before);
}

// The simulated array rises by 11 from -4000, so element i is -4000 + 11 * i: element 799 is 4789
// and element 14 is -3846.
TEST_F(CapCmpTest, ReflahReadsTheTablesAndTheArrayAndAFailureKeepsTheWorkCopy) {
    Start();
    SetPair(0x0548, 10);  // P5-36
    SetPair(0x054C, 5);   // P5-38
    SetPair(0x0570, 12);  // P5-56: overlaps the capture area at 12..14
    SetPair(0x0574, 4);   // P5-58
    SetPair(0x05A2, 100);
    SetPair(0x05A4, 5);
    // Reflah keeps the table sizes: read the capture and compare areas once with resize.
    ASSERT_TRUE(w->Get_CAP_Data(3, true)) << gLastError.get();
    ASSERT_TRUE(w->Get_CMP_Data(3, true)) << gLastError.get();
    w->bbReflashAryClick();
    EXPECT_EQ(w->InfoText(), "Read from Servo OK!");
    EXPECT_EQ(w->stP536_range->text(), "(0~799)");
    EXPECT_EQ(w->stP556_range->text(), "(0~799)");
    ASSERT_EQ(w->sgDataAry->rowCount(), 800);
    EXPECT_EQ(Cell(w->sgDataAry, 0, 1), "-000004000");
    EXPECT_EQ(Cell(w->sgDataAry, 799, 1), "0000004789");
    // Capture row 4 is array element 10 + 4 = 14, so the table must show the same value as the
    // array grid at that address.
    EXPECT_EQ(Cell(w->sgCAP, 4, 0), "[014]");
    EXPECT_EQ(Cell(w->sgCAP, 4, 2), "-000003846");
    EXPECT_EQ(w->edPP581->text(), "100");
    // Areas: capture rows 10..14, compare 12..15 (overlap 12..14), e-cam 100..104.
    w->model.P5_81 = 100, w->model.P5_82 = 5;
    w->PaintAreas();
    struct Row {
        int row;
        QColor colour;
        const char* note;
    };
    const QColor cap(0xE8, 0xDB, 0xA6), cmp(0xD1, 0xD9, 0xBB), ecam(0xCA, 0xCE, 0xF4), red(0xFF, 0, 0);
    // The rows sit on the edges of the areas: 9 and 16 lie just outside, 12 and 14 are the ends of
    // the overlap, and 104 is the last e-cam row (100 + 5 - 1). An invalid colour stands for a row
    // that belongs to no area.
    for (const Row r : {Row{9, QColor(), ""}, Row{10, cap, ""}, Row{12, red, "Overlap!"}, Row{14, red, "Overlap!"},
                        Row{15, cmp, ""}, Row{16, QColor(), ""}, Row{104, ecam, ""}, Row{105, QColor(), ""}}) {
        SCOPED_TRACE(r.row);
        const QBrush b = w->sgDataAry->item(r.row, 1)->background();
        // A row without an area is judged by its brush style, since an empty brush still reports a
        // colour.
        if (r.colour.isValid())
            EXPECT_EQ(b.color(), r.colour);
        else
            EXPECT_EQ(b.style(), Qt::NoBrush);
        EXPECT_EQ(Cell(w->sgDataAry, r.row, 2), r.note);
    }

    // Failed reads keep the work copy and the grid.
    const std::vector<std::int32_t> copy = w->model.AryVals;
    // The drive now holds only ones, so a value taken over from a failed read would differ from
    // the saved copy.
    drive->SetDataArray(std::vector<std::int32_t>(800, 1));
    // The register fault stops the refresh in its first step, the capture read, which the (1) in
    // the message names.
    drive->SetRegFault(0x0516, 4);
    shown.clear();
    w->bbReflashAryClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Read From Servo Failed! \n(1)Get_CAP_Data() Failed! \n", 0), 0u) << shown[0];
    EXPECT_EQ(w->stInfo->styleSheet(), "color: red;");
    drive->SetRegFault(0x0516, 0);
    drive->SetFault(sim::Fault::NoReply, -1);
    EXPECT_FALSE(w->ReadDataArray(false));
    drive->SetFault(sim::Fault::None);
    EXPECT_EQ(w->model.nNowArySize, 800);
    EXPECT_EQ(w->model.AryVals, copy);
    EXPECT_EQ(Cell(w->sgDataAry, 0, 1), "-000004000");
    // With the faults removed the same call succeeds and replaces the whole copy, so the failures
    // before it left nothing behind that blocks a later read.
    ASSERT_TRUE(w->ReadDataArray(false)) << gLastError.get();
    EXPECT_EQ(w->model.AryVals, std::vector<std::int32_t>(800, 1));
    EXPECT_FALSE(ComLockedByThisThread());
}

TEST_F(CapCmpTest, WriteArrayWritesTheEditedGridAndDropsTheMarks) {
    Start();
    ASSERT_TRUE(w->ReadDataArray(false)) << gLastError.get();
    ASSERT_TRUE(w->ShowDataArray(false));
    // Editing a value cell adds the star to its label; the mark goes away once the write has
    // succeeded.
    w->sgDataAry->item(3, 1)->setText("-77");
    EXPECT_EQ(Cell(w->sgDataAry, 3, 0), "[003]*");
    // The drive's array shrank to 500 meanwhile: only 500 values go.
    sim::SimConfig c = drive->Config();
    // The window still holds 800 values, so the write must take its size from the drive. The user
    // is told, and the first 500 values go out, the edited row 3 among them.
    c.camArray = 500;
    drive->SetConfig(c);
    shown.clear();
    w->bbDownAryClick();
    EXPECT_EQ(w->InfoText(), "Write OK!");
    EXPECT_EQ(shown, std::vector<std::string>{
                         "The array size in work area is not the same as in the Servo! \n Only write size 500"});
    EXPECT_EQ(drive->DataArray()[3], -77);
    EXPECT_EQ(Cell(w->sgDataAry, 3, 0), "[003]");
    EXPECT_EQ(drive->DataArray().size(), 500u);

    // A cell that is no number: nothing is sent.
    w->sgDataAry->item(5, 1)->setText("five");
    // The successful write above filled the log. Once it is emptied, any entry would mean that
    // sending began before the whole grid had been parsed.
    drive->ClearWriteLog();
    w->bbDownAryClick();
    EXPECT_EQ(w->InfoText(), "Wirte Failed!\nData Array Input Error!");
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(CapCmpTest, WriteToDataArrayWritesTheSixAreaParametersOfAnR7Only) {
    Start();
    w->edPP536->setText("20");
    w->edPP538->setText("3");
    w->edPP556->setText("30");
    w->edPP558->setText("2");
    w->edPP581->setText("40");
    // The bad entry comes last on purpose: each parameter is written and reported on its own, so
    // the five before it reach the drive although this one fails.
    w->edPP582->setText("x");
    w->bbWriteAryClick();
    EXPECT_EQ(Pair(0x0548), 20);
    EXPECT_EQ(Pair(0x054C), 3);
    EXPECT_EQ(Pair(0x0570), 30);
    EXPECT_EQ(Pair(0x0574), 2);
    EXPECT_EQ(Pair(0x05A2), 40);
    EXPECT_EQ(w->InfoText(),
              "P5-36Download OK!\nP5-38Download OK!\nP5-56Download OK!\nP5-58Download OK!\nP5-81Download OK!\n"
              "P5-82 Failed! : 'x' is not a valid integer value\n");
    // The values written also reach the settings fields and the model: start 20 with 3 entries
    // gives the capture table its first label [020].
    EXPECT_EQ(w->edP536->text(), "20");
    EXPECT_EQ(w->model.nTotCapNo, 3);
    EXPECT_EQ(Cell(w->sgCAP, 0, 0), "[020]");
    EXPECT_EQ(w->model.nEcamStart, 40);

    // Another model: nothing is written.
    Start(1);
    w->bbWriteAryClick();
    EXPECT_EQ(w->InfoText(), "The Servo Drive connected is NOT a KIVO-R7!");
    EXPECT_EQ(w->stInfo->styleSheet(), "color: red;");
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(CapCmpTest, BurnEndsOn999OrAfterItsTimeOutAndRunsOnceAtATime) {
    Start();
    // No burn words are in the settings yet, so the command ends with a box naming the missing key
    // and writes nothing.
    w->bbBurnToROMClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("EepromBurnWord1"), std::string::npos) << shown[0];
    EXPECT_TRUE(drive->WriteLog().empty());

    IniSettings()->WriteString("DriveAccess", kEepromBurnWord1Key, "0x1111");
    IniSettings()->WriteString("DriveAccess", kEepromBurnWord2Key, "0x2222");
    sim::SimConfig cfg = drive->Config();
    // The simulated drive gets the same two words as the settings, and burnMs = 0 lets its burn
    // finish at once, which leaves only the window's own waiting times to test.
    cfg.burnWord1 = 0x1111;
    cfg.burnWord2 = 0x2222;
    cfg.burnMs = 0;
    drive->SetConfig(cfg);
    // Moves the start of the burn into the past and calls the timer handler directly, so seconds
    // of waiting are tested without spending them.
    auto tick = [&](int msAgo) {
        w->dwBurnStart = std::chrono::steady_clock::now() - std::chrono::milliseconds(msAgo);
        w->Timer2Timer();
    };
    shown.clear();
    asked.clear();
    ASSERT_TRUE(w->bbBurnToROMClick());
    EXPECT_EQ(asked, std::vector<std::string>{"Burn table data?"});
    EXPECT_EQ(drive->Burns(), 1);
    EXPECT_FALSE(w->bbBurnToROM->isEnabled());
    EXPECT_FALSE(w->bbBurnToROMClick());  // a second press sends nothing
    EXPECT_EQ(drive->Burns(), 1);
    // The drive has already finished, yet at 800 ms the window does not count the burn as done and
    // stays disabled. It is done at 5000 ms, and by 5800 ms the result is shown and the window
    // usable again.
    tick(800);
    EXPECT_FALSE(w->bBurnDone);
    EXPECT_FALSE(w->isEnabled());
    tick(5000);
    EXPECT_TRUE(w->bBurnDone);
    tick(5800);
    EXPECT_EQ(shown, std::vector<std::string>{"Burn Data Array OK!"});
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->bbBurnToROM->isEnabled());
    EXPECT_FALSE(w->Timer2.isActive());

    // Ten minutes is far beyond the window's limit, so this burn can end only by the time out:
    // still silent at 14900 ms, reported at 15000 ms.
    cfg.burnMs = 600000;
    drive->SetConfig(cfg);
    shown.clear();
    ASSERT_TRUE(w->bbBurnToROMClick());
    tick(14900);
    EXPECT_TRUE(shown.empty());
    tick(15000);
    EXPECT_EQ(shown, std::vector<std::string>{"Burn Data Array Failed! Time out=1"});

    // A drive with its servo on is refused before the first write.
    drive->SetServoOn(true);
    drive->ClearWriteLog();
    shown.clear();
    EXPECT_FALSE(w->bbBurnToROMClick());
    EXPECT_EQ(shown.back(), "Burn Data Array Failed! : \nServo is ON now! Please set Servo off!");
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_FALSE(ComLockedByThisThread());
}

TEST_F(CapCmpTest, BlockCommandsAndClearChangeOnlyTheGrid) {
    w->show();
    for (int r = 0; r < 20; ++r) w->sgDataAry->item(r, 1)->setText(QString::number(r));
    // Setting the values marked the rows as edited. Rewriting the labels afterwards removes the
    // stars, so a mark seen later must come from the command under test.
    for (int r = 0; r < 20; ++r) w->sgDataAry->item(r, 0)->setText(QString::fromStdString(CcLabel(r)));
    // Rows 3 to 8 move up by one and the value they push out returns at the bottom: row 2 gets 3,
    // row 7 gets 8, and row 8 gets the old 2.
    w->bbUpClick();  // S 3, E 8, n 1
    EXPECT_EQ(Cell(w->sgDataAry, 8, 1), "2");
    EXPECT_EQ(Cell(w->sgDataAry, 2, 1), "3");
    EXPECT_EQ(Cell(w->sgDataAry, 8, 0), "[008]");  // moves carry no edit mark
    w->rgAction->setItemIndex(1);
    w->rgActionClick();
    EXPECT_FALSE(w->gbDet->isHidden());
    EXPECT_TRUE(w->bbUp->isHidden());
    // The source is still 3 to 8, six rows, against seven rows from 13 to 19.
    w->edDetS->setText("13");
    w->edDetE->setText("19");
    w->bbOkClick();
    EXPECT_EQ(shown, std::vector<std::string>{"The range of source and destination  are not the same!"});
    // The negative start is not reported yet: the lengths are compared first, and they still
    // differ. Only when both ranges span six rows, -1 to 4 and 7 to 12, does the start error
    // appear.
    w->edSrcS->setText("-1");
    w->edDetE->setText("12");
    shown.clear();
    w->bbOkClick();
    EXPECT_EQ(shown, std::vector<std::string>{"The range of source and destination  are not the same!"});
    w->edSrcE->setText("4");
    w->edDetS->setText("7");
    shown.clear();
    w->bbOkClick();
    EXPECT_EQ(shown, std::vector<std::string>{"Source Start Input Error!"});
    // Row 7 still holds the 8 from the Up command, so the refused commands moved nothing.
    EXPECT_EQ(Cell(w->sgDataAry, 7, 1), "8");
    // Unlike a move, clearing counts as an edit and marks the row.
    w->bbClearAryClick();
    EXPECT_EQ(Cell(w->sgDataAry, 7, 0), "[007]*");
    EXPECT_EQ(Cell(w->sgDataAry, 7, 1), "0000000000");
    // The button scrolls the grid to the compare start typed here. Events are processed before and
    // after it so that the visible rows are up to date when rowAt is asked.
    w->edPP556->setText("700");
    QApplication::processEvents();
    w->BitBtn2Click();
    QApplication::processEvents();
    EXPECT_GT(w->sgDataAry->rowAt(0), 600);
}

TEST_F(CapCmpTest, TheAreaCheckAppendsOnlyWhatItFinds) {
    // New settings: capture 0 (1 entry), compare 50 (1 entry), no e-cam area fetched yet.
    w->ShowInfo(1, false, "before");
    w->edP536->setText("1");
    EXPECT_TRUE(w->CheckArrayAreas());
    EXPECT_EQ(w->InfoText(), "before");
    EXPECT_EQ(w->stInfo->styleSheet(), "color: blue;");
    // Both areas now hold just element 50, so both warnings apply: same start and overlap.
    // Warnings are appended to the existing text and the check still returns true.
    w->edP536->setText("50");
    EXPECT_TRUE(w->CheckArrayAreas());
    EXPECT_EQ(w->InfoText(),
              "before \nWarning : \n"
              "The start address of data array for Capture and Compare are the same!\n"
              "The range of data array for Capture and Compare are overlapped! \n");
    EXPECT_EQ(w->stInfo->styleSheet(), "color: red;");
    // The last character is the letter O. An entry that cannot be parsed makes the check return
    // false, and its message replaces the text instead of following it.
    w->edP556->setText("5O");
    EXPECT_FALSE(w->CheckArrayAreas());
    EXPECT_EQ(w->InfoText(), "'5O' is not a valid integer value");
}

TEST_F(CapCmpTest, CreateSizesTheCompareTableAndPasswordNeedsAnR7) {
    // Seven entries from start 50 cover elements 50 to 56, hence the last label [056]. The refused
    // count of -1 afterwards must leave these seven rows in place.
    w->edP558->setText("7");
    w->bbCMP_CreakeClick();
    EXPECT_EQ(w->sgCMP->rowCount(), 7);
    EXPECT_EQ(Cell(w->sgCMP, 6, 0), "[056]");
    EXPECT_EQ(w->stP558->text(), "7");
    w->edP558->setText("-1");
    w->bbCMP_CreakeClick();
    EXPECT_EQ(w->InfoText(), "InitCMPAry() failed! \nThe count -1 is out of range (0~4096)");
    EXPECT_EQ(w->sgCMP->rowCount(), 7);
    // The label shows the table's count again when clicked.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w->stP558, &press);
    EXPECT_EQ(w->stP558->text(), "7");

    std::vector<int> pages;
    // Records the requested page instead of opening a dialog, so an empty list proves that another
    // model is turned away before any page opens.
    w->openParaDlg = [&](int code) {
        pages.push_back(code);
        return 0;
    };
    Start(1);
    w->tbPWClick();
    EXPECT_EQ(shown.back(), "The connected device is NOT KIVO-R7 device!");
    EXPECT_TRUE(pages.empty());
    Start();
    w->tbPWClick();
    EXPECT_EQ(pages, std::vector<int>{110});
}

TEST_F(CapCmpTest, TheMainWindowOpensOneWindowAndRoutesCacFiles) {
    fileName = dir.file("m.cac");
    w->edP536->setText("33");
    w->tbSaveClick();
    ASSERT_EQ(shown.back(), "Save as Files OK!");
    // The fixture's window has to go first, so that the form found below is the one the main
    // window made.
    w.reset();
    shown.clear();
    setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
    auto main = std::make_unique<TMain_F>();
    // An empty hook keeps the settings dialog from holding up the test.
    main->showSettingsDialog = [] {};
    ConnectCapCmp(*main);
    main->OpenAllKindFile(fileName);
    // The file has already opened the window, so the menu command must reuse it: one sub-window,
    // P5-36 still 33, and no second message.
    main->findChild<QAction*>("muCapCmp")->trigger();
    int windows = 0;
    TCapCmp_F* form = nullptr;
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
        if (auto* f = qobject_cast<TCapCmp_F*>(sub->widget())) form = f, ++windows;
    ASSERT_TRUE(form);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(form->edP536->text(), "33");
    EXPECT_EQ(shown, std::vector<std::string>{"Open File Ok!"});
    EXPECT_TRUE(FormOpen(FormId::CapCmp));
    // Destroying the main window takes the form with it, and the open flag must be cleared as
    // well.
    main.reset();
    EXPECT_FALSE(FormOpen(FormId::CapCmp));
    unsetenv("KIVO_LOCK_DIR");
}

}  // namespace
}  // namespace kivo
