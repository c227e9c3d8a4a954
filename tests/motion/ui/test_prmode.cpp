// The PR path editor under the offscreen platform: creation and its
// refusals, closing during its own request, the tree and its pages, and
// the path page against the simulated R7.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "PrModeFixture.h"
#include "shell/Routines.h"

using namespace kivo;
using namespace kivo::test;

// glibc keeps the path list of a locale looked up through LOCPATH for good.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

TEST_F(PrModeTest, RefusedWhileTheGainPanelIsOpenOrTheWorkerIsBusy) {
    SetFormOpen(FormId::Gain_Jog, true);
    gGainPanelOn = 1;
    pr = std::make_unique<TPrMode_F>(thread.get());
    EXPECT_TRUE(pr->Refused());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!");
    EXPECT_TRUE(thread->Suspended());
    EXPECT_EQ(thread->Command.load(), 0);
    pr.reset();
    gGainPanelOn = 0;
    SetFormOpen(FormId::Gain_Jog, false);

    // The parameter list reads the drive; the editor refuses itself and the
    // read goes on to its end.
    std::vector<std::string> messages;
    SetPaneHandler(ShellPane::AddMsg, [&](const std::string& t) {
        messages.push_back(t);
        return true;
    });
    StartDrive(4, sim::Framing::RTU, kPrFirmware);
    gDevice = DeviceID{3, 4, 0, kPrFirmware, 0, 0};
    w = std::make_unique<TParaList_F>(thread.get());
    RunJob(*w, [&] { w->StartConfigLoad(); });
    ASSERT_GT(w->PageCount, 0) << gLastError.get();
    const int ends = w->JobEnds;
    ASSERT_TRUE(w->PrepareThread());
    w->StartJob(PJOB_READ_ALL);
    ASSERT_TRUE(Pump([&] { return !thread->Suspended(); }));
    pr = std::make_unique<TPrMode_F>(thread.get());
    EXPECT_TRUE(pr->Refused());
    EXPECT_TRUE(pr->bClosingBusy);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), kBusy);
    pr->close();
    pr.reset();
    ASSERT_TRUE(Pump([&] { return w->JobEnds > ends && thread->Suspended(); }));
    EXPECT_GT(w->EventCount[PEV_VALUES_DONE], 0);
    EXPECT_EQ(w->EventCount[PEV_FAILED], 0) << gLastError.get();
    SetPaneHandler(ShellPane::AddMsg, nullptr);
}

TEST_F(PrModeTest, ClosingDuringItsOwnRequestStopsTheJobBeforeTheSetGoes) {
    StartDrive(4, sim::Framing::RTU, kPrFirmware);
    pr = std::make_unique<TPrMode_F>(thread.get());
    ASSERT_FALSE(pr->Refused());
    BuildR7Set(pr->paraPr);
    // A read of all values for the editor: its item events wait for the
    // window, which is not given the chance to take them.
    WaitIdle();
    thread->TargetWnd = pr->Handle();
    thread->CallerKind = 3;
    thread->SilentFlag = 0;
    thread->PrimarySet = &pr->paraPr;
    thread->Command = PJOB_READ_ALL;
    thread->Resume();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (thread->Suspended() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(thread->Suspended());
    pr->close();
    pr.reset();  // returns only once the worker has let go of the set
    EXPECT_TRUE(thread->Suspended());
    EXPECT_EQ(thread->PrimarySet, nullptr);
    EXPECT_FALSE(ComLockedByThisThread());
}

TEST_F(PrModeTest, PreviousAndNextStopAtTheEndsAndStoreThePageShown) {
    OpenLoaded();
    EXPECT_EQ(pr->nNowPrNo, 1);
    EXPECT_FALSE(pr->bbPre->isVisibleTo(pr.get()));
    pr->bbPreClick();
    EXPECT_EQ(pr->nNowPrNo, 1);
    SetWords(6, 0x00000012, 600);
    pr->cbMain->setSelected(3, 4);  // PR#05
    pr->cbPathType->setCurrentIndex(1);
    pr->edPr_Data->setText("1500");
    pr->bbNextClick();
    EXPECT_EQ(pr->nNowPrNo, 6);
    EXPECT_EQ(pr->cbMain->selectedIndex(), 5);
    EXPECT_EQ(Words(5).first & 0xF, 1u);
    EXPECT_EQ(Words(5).second, 1500);
    EXPECT_EQ(Words(6), (std::pair<std::uint32_t, std::int32_t>{0x12, 600}));
    EXPECT_EQ(pr->edPr_Data->text(), "600");
    pr->cbMain->setSelected(3, 62);
    EXPECT_FALSE(pr->bbNext->isVisibleTo(pr.get()));
    pr->bbNextClick();
    EXPECT_EQ(pr->nNowPrNo, 63);
}

TEST_F(PrModeTest, AnInvalidPathPageKeepsItsButton) {
    OpenLoaded();
    pr->cbMain->setSelected(3, 2);
    pr->cbPathType->setCurrentIndex(-1);
    shown.clear();
    pr->cbMain->setSelected(1, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Please select one PR type!");
    EXPECT_EQ(pr->cbMain->selectedCategory(), 3);
    EXPECT_EQ(pr->cbMain->selectedIndex(), 2);
    EXPECT_EQ(pr->pcSet->currentIndex(), 3);
    EXPECT_EQ(pr->nNowPrNo, 3);
    EXPECT_FALSE(pr->bFilling);
}

TEST_F(PrModeTest, ExpandingACategoryTakesThePageLeftIntoTheSet) {
    OpenLoaded();
    pr->cbMain->setSelected(1, 0);
    ASSERT_EQ(pr->pcSet->currentIndex(), 1);
    pr->edP1_44->setText("333");
    pr->cbMain->setCollapsed(0, true);
    pr->cbMain->setCollapsed(0, false);
    EXPECT_EQ(pr->pcSet->currentIndex(), 0);
    EXPECT_EQ(pr->cbMain->selectedCategory(), 1);
    EXPECT_EQ(PrRecord(pr->paraPr, 1, 44)->GetValue(), 333);
    // The lists of the pages keep their categories open.
    pr->cbGlobal->setCollapsed(2, true);
    EXPECT_FALSE(pr->cbGlobal->collapsed(2));
}

TEST_F(PrModeTest, TreeCaptionsMarksMemoAndHomingPicker) {
    OpenLoaded();
    pr->SetTreeCaption(3, 0, 2, true);
    EXPECT_EQ(pr->cbMain->button(3, 0)->text(), "[PR#01]    T:2    *");
    pr->SetTreeCaption(1, 2, -1, false);
    EXPECT_EQ(pr->cbMain->button(1, 2)->text(), "P5-03");
    // While the window fills its pages, edits mark the page but no button.
    pr->cbMain->setSelected(1, 0);
    pr->bFilling = true;
    pr->bModGlobal = false;
    pr->edP1_45->setText("7");
    EXPECT_TRUE(pr->bModGlobal);
    EXPECT_EQ(pr->cbMain->button(1, 0)->text(), "E-Gear Ratio");
    pr->bFilling = false;
    pr->edP1_45->setText("8");
    EXPECT_EQ(pr->cbMain->button(1, 0)->text(), "E-Gear Ratio  *");
    // Unticking "Enable" of P5-08 resets its text.
    pr->edP5_08->setText("5");
    pr->ckP5_08->setChecked(false);
    pr->ckP5_08Click();
    EXPECT_EQ(pr->edP5_08->text(), "2147483647");
    EXPECT_FALSE(pr->edP5_08->isEnabled());
    // A set whose limits are in use, shown after one with them off, ticks
    // both boxes and opens their digits; the end values untick them again.
    struct Limits {
        std::int32_t p5_08, p5_09;
        bool on08, on09;
    };
    for (const Limits& l : {Limits{2147483647, -2147483648, false, false}, Limits{120000, -5000, true, true},
                            Limits{2147483647, -7, false, true}}) {
        SCOPED_TRACE(l.p5_08);
        PrRecord(pr->paraPr, 5, 8)->SetValue(l.p5_08);
        PrRecord(pr->paraPr, 5, 9)->SetValue(l.p5_09);
        pr->ShowGlobalPars();
        EXPECT_EQ(pr->ckP5_08->isChecked(), l.on08);
        EXPECT_EQ(pr->edP5_08->isEnabled(), l.on08);
        EXPECT_EQ(pr->ckP5_09->isChecked(), l.on09);
        EXPECT_EQ(pr->edP5_09->isEnabled(), l.on09);
        EXPECT_EQ(pr->edP5_08->text(), QString::number(l.p5_08));
        EXPECT_EQ(pr->edP5_09->text(), QString::number(l.p5_09));
    }
    // The memo: 12 characters of 140.
    pr->cbMain->setSelected(3, 3);
    pr->edMark->setText("twelve chars");
    pr->edMarkKeyUp();
    EXPECT_EQ(pr->stMarkSize->text(), "(12/140)");
    EXPECT_EQ(pr->paraPr.asPrMemo[4], "twelve chars");
    // Homing mode 8 leaves neither Y nor Z; 2 gives both back as they were.
    pr->cbMain->setSelected(2, 0);
    pr->cbP5_04_X->setCurrentIndex(0);
    pr->cbP5_04_Y->setCurrentIndex(1);
    pr->cbP5_04_X->setCurrentIndex(2);
    pr->cbP5_04_Z->setCurrentIndex(1);
    pr->cbP5_04_X->setCurrentIndex(8);
    EXPECT_FALSE(pr->cbP5_04_Y->isEnabled());
    EXPECT_FALSE(pr->cbP5_04_Z->isEnabled());
    EXPECT_EQ(pr->cbP5_04_Y->currentIndex(), -1);
    pr->cbP5_04_X->setCurrentIndex(2);
    EXPECT_TRUE(pr->cbP5_04_Y->isEnabled());
    EXPECT_EQ(pr->cbP5_04_Y->currentIndex(), 1);
    EXPECT_EQ(pr->cbP5_04_Z->currentIndex(), 1);
}

TEST_F(PrModeTest, SpeedCaptionsFollowTheLocalesDecimalSeparator) {
    if (!UseDecimalComma()) GTEST_SKIP() << "no decimal-comma locale on this machine";
    pr = std::make_unique<TPrMode_F>(thread.get());
    const QWidget* row = pr->cbSPD->row(2, 0);
    bool found = false;
    for (const QLabel* l : row->findChildren<QLabel*>()) found = found || l->text().endsWith("(0,1~6000,0)");
    EXPECT_TRUE(found);
}

TEST_F(PrModeTest, PathSymbolsAreDrawnFromTheWords) {
    OpenLoaded();
    SetWords(1, 0x7, 5);         // JUMP to PR#5
    SetWords(2, 0x0400000A, 0);  // INDEX with OPT2 AUTO
    SetWords(3, 0x0000000A, 0);  // INDEX without it
    const PR_SYMBOL jump = PrPathSymbol(0x7, "5", 0, 0, 60, 20);
    EXPECT_EQ(jump.text, "Pr5");
    EXPECT_NE(std::find(jump.lines.begin(), jump.lines.end(), PR_LINE{8, 15, 13, 15}), jump.lines.end());
    const PR_SYMBOL cont = PrPathSymbol(0x0400000A, "0", 0, 0, 60, 20);
    EXPECT_NE(std::find(cont.lines.begin(), cont.lines.end(), PR_LINE{8, 10, 8, 20}), cont.lines.end());
    const PR_SYMBOL stop = PrPathSymbol(0x0000000A, "0", 0, 0, 60, 20);
    EXPECT_NE(std::find(stop.lines.begin(), stop.lines.end(), PR_LINE{5, 12, 11, 12}), stop.lines.end());
    EXPECT_FALSE(PrPathSymbol(0, "0", 0, 0, 60, 20).defined);
    // The tree draws them (over a grab of the window).
    pr->resize(1100, 700);
    const QImage img = pr->grab().toImage();
    EXPECT_FALSE(img.isNull());
}

TEST_F(PrModeTest, DownloadingThePathPageWritesItsFourRegisters) {
    StartDrive(4, sim::Framing::RTU, kPrFirmware);
    OpenLoaded();
    pr->cbMain->setSelected(3, 49);
    pr->cbPathType->setCurrentIndex(4);  // JUMP
    pr->cbPr_Path->setCurrentIndex(7);
    pr->cbPr_DLY->setCurrentIndex(2);
    ASSERT_TRUE(pr->CheckInput_PRmode());
    EXPECT_EQ(pr->nNowG, 7);
    EXPECT_EQ(pr->nNowP, 0);
    drive->ClearWriteLog();
    const auto before = drive->Requests();
    ASSERT_TRUE(pr->Write_PRmode()) << gLastError.get();
    EXPECT_EQ(drive->Requests() - before, 1u);
    ASSERT_EQ(drive->WriteLog().size(), 4u);
    EXPECT_EQ(drive->Reg(0x700), 0x0017);
    EXPECT_EQ(drive->Reg(0x702), 7);
    EXPECT_EQ(pr->cbMain->button(3, 49)->text(), "[PR#50]    T:7  ");
    EXPECT_TRUE(pr->stNowPr->text().startsWith("Setting PR Now Path #50"));
}

}  // namespace
