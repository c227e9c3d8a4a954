// The path editor's drive tools under the offscreen platform: the wizard of
// index paths, Run, Stop and the live monitor against the simulated R7,
// closing during a run, reading one path back, the tool bar and dropped files.
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <fstream>

#include <QMouseEvent>

#include "PrModeFixture.h"
#include "params_ui/ParaSet.h"
#include "link/ComLock.h"
#include "motion/PrTools.h"
#include "shell/ui/Controls.h"

namespace kivo::test {
namespace {

// Drives the path editor window through its own widgets, then checks three places: the set held by
// the editor, the registers and write log of the simulated drive, and the messages collected in
// `shown`. A test that needs the drive starts with OnDrive, which brings up the simulator before
// the window and clears the logs last, so later assertions see just the test's own traffic. Modal
// pages and dialogs are answered by hooks installed before the click that opens them. Timer and
// thread work advances while Pump or PumpRequest runs, so results of a run or a read are waited
// for, not read straight after the click.
constexpr const char* kOutOfPaths = "Out of max Pr. Path!";

// Helpers come in pairs for the two sides of a comparison: DrivePath and DriveWord work on the
// simulated drive's registers, while the inherited SetWords and Words are used for the editor's
// set. A test can therefore make the two differ and see which one a button changed.
class PrToolsWindowTest : public PrModeTest {
protected:
    // A window on a set as the drive gave it, against an R7 whose paths run
    // `stepMs` each.
    void OnDrive(int stepMs = 300, bool servoOn = true) {
        StartDrive(4, sim::Framing::RTU, kPrFirmware, [=](sim::SimConfig& c) { c.prStepMs = stepMs; });
        drive->SetServoOn(servoOn);
        gDevice = DeviceID{3, 4, 0, kPrFirmware, 0, 0};
        OpenLoaded();
        // 102 is the state in which the monitor may be switched on; with 103 it is refused, as the
        // monitor test shows.
        pr->nDataState = 102;
        CreateParaForm(nullptr);
        // Cleared last, so that writes made while the window was opening do not count in
        // CommandWrites or in the checks for an empty log.
        drive->ClearWriteLog();
        shown.clear();
    }
    // Puts a path straight into the drive without telling the editor. Each 32-bit word takes two
    // registers, low half first: 0x00302007 is stored as 0x2007, then 0x0030. The data goes
    // through an unsigned cast so that a negative value splits into its two's complement halves.
    void DrivePath(int n, std::uint32_t pdef, std::int32_t pdat) {
        const std::uint16_t r = PrPathRegister(n);
        const auto a = static_cast<std::uint32_t>(pdat);
        const std::uint16_t w[4] = {static_cast<std::uint16_t>(pdef), static_cast<std::uint16_t>(pdef >> 16),
                                    static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(a >> 16)};
        for (int k = 0; k < 4; ++k) drive->SetReg(static_cast<std::uint16_t>(r + k), w[k]);
    }
    // Keeps the order of the writes and drops those to other registers, so a test can compare the
    // exact sequence of starts and stops.
    std::vector<std::uint16_t> CommandWrites() {
        std::vector<std::uint16_t> w;
        for (const auto& e : drive->WriteLog())
            if (e.addr == kPrCommandReg) w.push_back(e.value);
        return w;
    }
    // Joins two registers, low half first, the reverse of DrivePath. 100000 is 0x186A0, so `reg`
    // holds 0x86A0 and the next register 0x0001. The high half is widened before the shift; the
    // shift binds tighter than the `|`.
    std::uint32_t DriveWord(std::uint16_t reg) {
        return drive->Reg(reg) | static_cast<std::uint32_t>(drive->Reg(static_cast<std::uint16_t>(reg + 1))) << 16;
    }
    // The wizard's page as the user fills it.
    struct Entry {
        // The defaults make a valid entry: ten paths from PR#1, 100000 / 10 = 10000 apart, no gear
        // and no download. A case names just the fields it changes.
        const char* start = "1";
        const char* knife = "10";
        const char* position = "100000";
        // A null pointer leaves the interval box unticked; the edit then gets "0".
        const char* interval = nullptr;
        const char* gearA = nullptr;  // nullptr: no gear
        const char* gearB = "1";
        bool download = false;
    };
    // The hook has to be in place before the click, because the page is filled and confirmed from
    // inside it. It holds its own copy of the entry, so it does not depend on the caller's
    // temporary.
    void Wizard(const Entry& e) {
        onPage = [e](TParaForm_F& f, int code) {
            EXPECT_EQ(code, 501);
            f.edPrStartPr->setText(e.start);
            f.edPrKnife->setText(e.knife);
            f.edPrP252->setText(e.position);
            f.cbInterval->setChecked(e.interval != nullptr);
            f.edInterval->setText(e.interval ? e.interval : "0");
            f.cbCaleEgear->setChecked(e.gearA != nullptr);
            f.edGA->setText(e.gearA ? e.gearA : "1");
            f.edGB->setText(e.gearB);
            f.cbDownPars->setChecked(e.download);
            f.rgOPT2_AUTO->setItemIndex(1);
            f.cbPr_SPD->setCurrentIndex(2);
            return static_cast<int>(PDLG_OK);
        };
        pr->bbPrIdxPosWizard->click();
    }
    // The cursor's middle lies within the button of path n.
    bool CursorBeside(int n) {
        // Buttons count from 0 and paths from 1, so path n is button n - 1 of group 3.
        const QToolButton* b = pr->cbMain->button(3, n - 1);
        const int top = b->mapTo(pr.get(), QPoint(0, 0)).y();
        const int mid = pr->Panel4->y() + pr->Panel4->height() / 2;
        // The lower edge is excluded, so a cursor on the border between two buttons belongs to one
        // of them. The last condition wants the cursor at or beyond the right edge of cbMain, not
        // on top of the buttons.
        return pr->Panel4->isVisible() && mid >= top && mid < top + b->height() &&
               pr->Panel4->x() >= pr->cbMain->mapTo(pr.get(), QPoint(pr->cbMain->width(), 0)).x();
    }
    // Needed before any check of positions or of isVisible, which stays false while the window is
    // hidden. Collapsing groups 0 to 2 leaves the room to the path buttons, and the event rounds
    // let the layout settle.
    void Show() {
        pr->resize(1100, 900);
        pr->show();
        for (int c = 0; c < 3; ++c) pr->cbMain->setCollapsed(c, true);
        for (int k = 0; k < 5; ++k) QApplication::processEvents();
    }
};

TEST_F(PrToolsWindowTest, WizardFillsIndexPathsAndTheGearOrRefusesWithNothingChanged) {
    OpenLoaded();
    CreateParaForm(nullptr);
    // With a `refusal` the other expectations are not used: the boxes and paths must then keep
    // their starting values. `paths` lists samples, not every path the wizard fills.
    struct Case {
        const char* name;
        Entry entry;
        std::vector<std::pair<int, std::int32_t>> paths;  // path, data
        const char* gear144;                              // nullptr: the Global page's texts stay
        const char* gear145;
        const char* refusal;
    };
    // The data of the i-th path, counted from 0, is i * P / K with the fraction cut off: P 7 and K
    // 2 give 7 / 2 = 3. An interval of 1 skips one path each time, so 32 paths from PR#1 end at 1
    // + 31 * 2 = 63 with data 31 * 10 = 310; from PR#2 they would end at 64 and are refused. Gear
    // 1/1 gives 64 / 5 = 12.8, and gear B 5000 multiplies that to 64000 / 1.
    const std::vector<Case> cases = {
        {"ten paths", {}, {{1, 0}, {2, 10000}, {10, 90000}}, nullptr, nullptr, nullptr},
        {"gear 1/1", {.gearA = "1", .gearB = "1"}, {{1, 0}}, "64", "5", nullptr},
        {"gear B 5000", {.gearA = "1", .gearB = "5000"}, {{1, 0}}, "64000", "1", nullptr},
        {"P 7, K 2", {.knife = "2", .position = "7"}, {{1, 0}, {2, 3}}, nullptr, nullptr, nullptr},
        {"K 32 every second from 1",
         {.knife = "32", .position = "320", .interval = "1"},
         {{63, 310}},
         nullptr,
         nullptr,
         nullptr},
        {"K 32 every second from 2", {.start = "2", .knife = "32", .interval = "1"}, {}, nullptr, nullptr, kOutOfPaths},
        {"K 0", {.knife = "0"}, {}, nullptr, nullptr, kPrGearError},
        {"P1-44 too big", {.position = "999999", .gearA = "7", .gearB = "5000"}, {}, nullptr, nullptr, kPrGearError},
        {"gear B no number", {.gearA = "1", .gearB = "b"}, {}, nullptr, nullptr, kPrGearError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same unmarked gear and the same path words, so a result left
        // by the case before cannot pass for a new one.
        for (int n = 1; n <= kPrPathCount; ++n) SetWords(n, 0x1, 77);
        for (int i : {44, 45}) {
            PrRecord(pr->paraPr, 1, i)->SetValue(i == 44 ? 16 : 10);
            PrRecord(pr->paraPr, 1, i)->bModified = 0;
        }
        pr->edP1_44->setText("16");
        pr->edP1_45->setText("10");
        shown.clear();
        Wizard(c.entry);
        if (c.refusal) {
            EXPECT_EQ(shown, std::vector<std::string>{c.refusal});
            // All paths are checked, since a wizard that found the error halfway would leave the
            // first ones changed.
            for (int n = 1; n <= kPrPathCount; ++n) {
                EXPECT_EQ(Words(n), std::make_pair(std::uint32_t{0x1}, std::int32_t{77})) << n;
                EXPECT_FALSE(Marked(n)) << n;
            }
            EXPECT_EQ(pr->edP1_44->text(), "16");
            continue;
        }
        // The streamed text is evaluated just when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(shown.empty()) << shown.front();
        for (const auto& [n, data] : c.paths) {
            EXPECT_EQ(Words(n), std::make_pair(std::uint32_t{0x0402000A}, data)) << n;
            EXPECT_TRUE(Marked(n));
            EXPECT_EQ(pr->cbMain->button(3, n - 1)->text(), QString::fromStdString(PrTreeCaption(n, PR_INDEX, true)));
        }
        EXPECT_EQ(pr->edP1_44->text(), c.gear144 ? c.gear144 : "16");
        EXPECT_EQ(pr->edP1_45->text(), c.gear145 ? c.gear145 : "10");
        if (c.gear144) {  // in the set, marked, so that the Global page shows it again
            EXPECT_EQ(std::to_string(PrRecord(pr->paraPr, 1, 44)->GetValue()), c.gear144);
            EXPECT_TRUE(PrRecord(pr->paraPr, 1, 45)->bModified);
            // Refills the page from the set; the text would fall back to the old value if the
            // wizard had written to the box alone.
            pr->ShowGlobalPars();
            EXPECT_EQ(pr->edP1_45->text(), c.gear145);
        }
        EXPECT_EQ(pr->edPrP252->text(), c.entry.position);
    }
}

TEST_F(PrToolsWindowTest, WizardDownloadLeavesTheWordsTheGearAndP252InTheDrive) {
    OnDrive();
    // Two paths from PR#49 cross from one parameter group into the next: PR#50 starts at P7-00.
    // Its data is 100000 / 2 = 50000.
    Wizard({.start = "49", .knife = "2", .position = "100000", .gearA = "1", .gearB = "1", .download = true});
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(DriveWord(PrPathRegister(49)), 0x0402000Au);
    EXPECT_EQ(DriveWord(0x0700), 0x0402000Au);  // PR#50: P7-00 / P7-01
    EXPECT_EQ(DriveWord(0x0702), 50000u);
    EXPECT_EQ(DriveWord(kPrGearReg), 64u);
    EXPECT_EQ(DriveWord(kPrGearReg + 2), 5u);
    EXPECT_EQ(DriveWord(kPrIndexPosReg), 100000u);
    // What has been downloaded is no longer a pending change, so the marks go, and the caption
    // below is the unmarked one.
    EXPECT_FALSE(PrRecord(pr->paraPr, 1, 44)->bModified);
    EXPECT_FALSE(Marked(49));
    EXPECT_FALSE(Marked(50));
    EXPECT_EQ(pr->cbMain->button(3, 49)->text(), QString::fromStdString(PrTreeCaption(50, PR_INDEX, false)));

    // Download P252 of the editor's own box.
    pr->edPrP252->setText(" 4321 ");
    pr->DownP252->click();
    EXPECT_EQ(DriveWord(kPrIndexPosReg), 4321u);
    pr->edPrP252->setText("12a");
    pr->DownP252->click();
    EXPECT_EQ(shown, std::vector<std::string>{"'12a' is not a valid integer value"});
    EXPECT_FALSE(ComLockedByThisThread());
}

TEST_F(PrToolsWindowTest, RunShowsTheRunningPathBesideItsButtonAndStopEndsIt) {
    OnDrive(2000);  // each path outlasts several monitor ticks, also on a loaded machine
    // The low digit decides what follows: 0x3 goes on to the next path, 0x2 ends there. One start
    // therefore shows 3, then 4, then 0.
    DrivePath(3, 0x3, 100);  // then PR#04
    DrivePath(4, 0x2, 200);
    Show();
    pr->cbEnablePrMon->click();
    ASSERT_TRUE(pr->cbEnablePrMon->isChecked());
    EXPECT_TRUE(pr->TimerMonPr.isActive());
    EXPECT_TRUE(pr->Panel4->isVisible());
    pr->edP507->setText(" 3 ");
    pr->bbP507Start->click();
    ASSERT_TRUE(Pump([&] { return pr->stNowPrId->text() == "3"; }, 60));
    EXPECT_TRUE(CursorBeside(3));
    ASSERT_TRUE(Pump([&] { return pr->stNowPrId->text() == "4"; }, 60));
    EXPECT_TRUE(CursorBeside(4));
    ASSERT_TRUE(Pump([&] { return pr->stNowPrId->text() == "0"; }, 60));
    EXPECT_TRUE(pr->stInf->text().isEmpty());

    pr->bbP507Start->click();
    ASSERT_TRUE(Pump([&] { return pr->stNowPrId->text() == "3"; }, 60));
    pr->bbP507Stop->click();
    // The two starts and the stop, which is the value 1000. The move from PR#3 to PR#4 adds no
    // write, because the drive makes it by itself.
    EXPECT_EQ(CommandWrites(), (std::vector<std::uint16_t>{3, 3, 1000}));
    ASSERT_TRUE(Pump([&] { return pr->stNowPrId->text() == "0"; }, 60));
    pr->cbEnablePrMon->click();
    EXPECT_FALSE(pr->TimerMonPr.isActive());
    EXPECT_FALSE(pr->Panel4->isVisible());
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(ComLockedByThisThread());
}

TEST_F(PrToolsWindowTest, RunWithTheServoOffWarnsAndSendsANumberBeyond16BitsSendsNothing) {
    OnDrive(300, false);
    pr->edP507->setText("3");
    pr->bbP507Start->click();
    EXPECT_EQ(pr->stInf->text(), "To trigger Position Command, you have set Servo on firstly!");
    // The servo warning does not hold the command back: the number is still written.
    EXPECT_EQ(CommandWrites(), std::vector<std::uint16_t>{3});
    EXPECT_TRUE(shown.empty());
    drive->ClearWriteLog();
    // Cut to 16 bits, 65537 would start path 1 and -1 would become 65535, so the range has to be
    // checked before the write.
    for (const char* text : {"65537", "-1", "three"}) {
        SCOPED_TRACE(text);
        shown.clear();
        pr->edP507->setText(text);
        pr->bbP507Start->click();
        ASSERT_EQ(shown.size(), 1u);
        // rfind with position 0 tests for a prefix; the reason that follows it is left open.
        EXPECT_EQ(shown[0].rfind("Trigger Position Command  Failed! :\n", 0), 0u) << shown[0];
    }
    // Looks at the whole log, so a write to another register would fail the test too.
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(PrToolsWindowTest, ClosingDuringARunStopsThePathAndFreesTheLock) {
    // Long enough that the path is still running when the window closes.
    OnDrive(60000);
    pr->edP507->setText("5");
    pr->bbP507Start->click();
    ASSERT_EQ(drive->Reg(kPrCommandReg), 5);
    pr->cbEnablePrMon->click();
    pr->close();
    EXPECT_FALSE(pr->TimerMonPr.isActive());
    // The log keeps the stop value 1000, while the register itself reads 0 once the path has
    // stopped.
    EXPECT_EQ(drive->Reg(kPrCommandReg), 0);
    EXPECT_EQ(CommandWrites(), (std::vector<std::uint16_t>{5, 1000}));
    EXPECT_FALSE(ComLockedByThisThread());
    // Destroying the window after close() must not send a second stop, hence still two writes.
    pr.reset();
    EXPECT_EQ(CommandWrites().size(), 2u);

    // A window that started nothing leaves P5-07 alone.
    OpenLoaded();
    // Comes after the opening, so that just the writes made by closing are judged.
    drive->ClearWriteLog();
    pr->close();
    pr.reset();
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(PrToolsWindowTest, TheMonitorNeedsASetFromTheDriveAndTheLink) {
    OnDrive();
    pr->nDataState = 103;  // opened from a file
    pr->cbEnablePrMon->click();
    EXPECT_FALSE(pr->cbEnablePrMon->isChecked());
    EXPECT_FALSE(pr->TimerMonPr.isActive());
    EXPECT_FALSE(pr->Panel4->isVisible());
    EXPECT_EQ(shown, std::vector<std::string>{"The values in the work area are not loaded from drive! \nPlease load "
                                              "them from drive and then enable this function!"});
    shown.clear();
    pr->nDataState = 102;
    // With the set state valid again, the link is the sole reason left for a refusal. This one is
    // reported in stInf and not as a message.
    gOnLine = false;
    pr->cbEnablePrMon->click();
    EXPECT_FALSE(pr->cbEnablePrMon->isChecked());
    EXPECT_TRUE(pr->stInf->text().endsWith("It's Off-Line now! Please Set it On-Line!"))
        << pr->stInf->text().toStdString();
    EXPECT_FALSE(ComLockedByThisThread());
    EXPECT_TRUE(shown.empty());
}

TEST_F(PrToolsWindowTest, ReadPrPathShowsWhatTheDriveHolds) {
    OnDrive();
    SetWords(7, 0x1, 100);
    // The editor holds 0x1 with 100 for this path, so the values below can come from the drive
    // alone.
    DrivePath(7, 0x00302007, 12);  // changed behind the editor's back: JUMP to PR#12
    pr->cbMain->setSelected(3, 6);
    ASSERT_EQ(pr->nNowPrNo, 7);
    pr->bbReadPrPath->click();
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(Words(7), std::make_pair(std::uint32_t{0x00302007}, std::int32_t{12}));
    EXPECT_EQ(pr->cbPr_Path->currentIndex(), 12);
    EXPECT_EQ(pr->cbMain->button(3, 6)->text(), QString::fromStdString(PrTreeCaption(7, PR_JUMP, false)));
    drive->SetFault(sim::Fault::NoReply);
    pr->bbReadPrPath->click();
    // The fault is lifted before the checks. A read without a reply gives one message and must
    // still release the lock.
    drive->SetFault(sim::Fault::None);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(ComLockedByThisThread());
}

TEST_F(PrToolsWindowTest, ToolBarHelpPasswordStopAndDroppedFiles) {
    OnDrive();
    std::vector<int> topics;
    // The hook is static and refers to the local `topics`, so it is reset before that list goes
    // out of scope.
    TPrMode_F::openHelp = [&](int id) { topics.push_back(id); };
    pr->tbHelp->click();
    TPrMode_F::openHelp = nullptr;
    EXPECT_EQ(topics, std::vector<int>{1027});

    pages.clear();
    pr->tbPW->click();
    EXPECT_EQ(pages, std::vector<int>{110});
    EXPECT_EQ(pr->PwDevice.DeviceTypeCode(), DEV_R7);

    // Stop Action cancels the window's own read; the shown set stays.
    SetWords(9, 0x2, 999);
    pr->tbLoadFromDrvClick();
    // Waits until the read is really under way, otherwise Stop would have nothing to cancel.
    ASSERT_TRUE(Pump([&] { return pr->StatusBar1->currentMessage().startsWith("Now in :"); }, 30));
    ASSERT_FALSE(pr->bJobDone);
    pr->tbStop->click();
    EXPECT_TRUE(pr->bJobDone);
    EXPECT_TRUE(thread->Suspended());
    EXPECT_EQ(thread->PrimarySet, nullptr);
    // Lets the cancelled request finish, so that late results would show up in the checks that
    // follow.
    ASSERT_TRUE(PumpRequest());
    EXPECT_EQ(pr->nDataState, 102);
    EXPECT_EQ(Words(9), std::make_pair(std::uint32_t{0x2}, std::int32_t{999}));
    EXPECT_TRUE(pr->cbMain->isEnabled());

    // A dropped file is opened like Open does; a file that is no set is refused.
    const std::string bad = dir.file("bad.par");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is dropped.
    std::ofstream(bad) << "no parameters here\n";
    Show();
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(bad))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pr.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    shown.clear();
    // The drop just queues the job, seen as nPrJob 11; the file is read, and refused, while
    // PumpRequest runs.
    QApplication::sendEvent(pr.get(), &drop);
    EXPECT_EQ(pr->nPrJob, 11);
    ASSERT_TRUE(PumpRequest());
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(pr->nDataState, 102);
    EXPECT_EQ(Words(9), std::make_pair(std::uint32_t{0x2}, std::int32_t{999}));
    // The events do not own the mime data, so it has to live until both are handled and is freed
    // here.
    delete mime;
}

TEST_F(PrToolsWindowTest, AWriteValueIsEnteredThroughTheParameterDialog) {
    OpenLoaded();
    CreateParaSet(nullptr);
    int mode = 0;
    std::int64_t offered = 0;
    // Stands in for the user: it records what the dialog was offered, enters 150 and returns 1 to
    // accept. It refers to locals and is static, so it is cleared at the end of the test.
    TParaSet_F::showModal = [&](TParaSet_F& f) {
        mode = f.nMode;
        offered = f.nValue;
        f.nValue = 150;
        return 1;
    };
    pr->cbMain->setSelected(3, 3);
    pr->cbPathType->setCurrentIndex(PrTypeItem(PR_WRITE));
    pr->cbDestType->setCurrentIndex(0);
    pr->cbSourType->setCurrentIndex(0);
    pr->cbPR_GP->setEditText("5");
    pr->cbPR_IX->setEditText("5");  // P5-05, one decimal place
    // With one decimal place 12.34 scales to 123.4, and the dialog is offered 123.
    pr->edPr_Data->setText("12.34");
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(pr->edPr_Data, &dbl);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(offered, 123);  // the box's text scaled exactly, the rest cut off
    // A copy, so that working out the expected text does not change the record in the set.
    CPara_Info expect = *PrRecord(pr->paraPr, 5, 5);
    expect.SetValue(150);
    EXPECT_EQ(pr->edPr_Data->text().toStdString(), expect.GetValueText());

    // No such parameter, or a value from somewhere else: nothing opens.
    shown.clear();
    // Back to 0, so that a dialog opened by mistake would show as 3.
    mode = 0;
    pr->cbPR_IX->setEditText("200");
    QApplication::sendEvent(pr->edPr_Data, &dbl);
    EXPECT_EQ(shown, std::vector<std::string>{"This parameter does not exist!"});
    EXPECT_EQ(mode, 0);
    pr->cbPR_IX->setEditText("5");
    pr->cbSourType->setCurrentIndex(1);
    QApplication::sendEvent(pr->edPr_Data, &dbl);
    EXPECT_EQ(mode, 0);
    TParaSet_F::showModal = nullptr;
    delete ParaSet_F;
    ParaSet_F = nullptr;
}

}  // namespace
}  // namespace kivo::test
