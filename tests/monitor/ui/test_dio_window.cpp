// The digital I/O window under the offscreen platform against the simulated
// drive: the lists of a family, the poll, the DI question, jog, forced servo
// on, function writes and what the close leaves on the drive.
#include <gtest/gtest.h>

#include <QToolButton>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <memory>
#include <thread>

#include "monitor/DioSim.h"
#include "monitor/ui/DIO.h"
#include "params/Datatype.h"
#include "params_ui/ShippedTexts.h"
#include "params/ParaJobTest.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "WindowFit.h"

namespace kivo {
namespace {

using test::ParaJobTest;
using W = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

class DioWindowTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone(30000);  // no poll left on the drive
        if (w) w->close();
        QApplication::processEvents();
        w.release();  // freed by its close
        SetShowMsgHandler(nullptr);
        gDevice.Clear();
        ParaJobTest::TearDown();
    }
    // A window on a drive of `series`, activated and polled once.
    void Open(int series) {
        StartDrive(series);
        DeviceID d;
        d.family = 3;
        d.series = static_cast<std::int16_t>(series);
        test::MapDioRegisters(*drive, d);
        w.reset(new TDIO_F);
        w->askYesNo = [this](const std::string& q) {
            questions.push_back(q);
            return answer;
        };
        w->show();
        w->FormActivate();
        Poll();
        drive->ClearWriteLog();
    }
    // Edit ticked or not, with Edit's read of the functions waited for.
    void Edit(bool on) {
        w->cbEditDIO->setChecked(on);
        w->cbEditDIOClick();
        ASSERT_TRUE(WaitUntil([&] { return !w->EditReading; }));
    }
    // One poll of the window, waited for (it runs off the window's thread).
    void Poll() {
        w->tmr1Timer();
        ASSERT_TRUE(WaitUntil([&] { return !w->PollRunning; }));
    }
    template <class Pred>
    static bool WaitUntil(Pred done, int seconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        QApplication::processEvents();
        return done();
    }
    W Writes() const {
        W out;
        for (const auto& x : drive->WriteLog()) out.emplace_back(x.addr, x.value);
        return out;
    }
    std::unique_ptr<TDIO_F> w;
    std::vector<std::string> shown, questions;
    bool answer = true;
};

TEST_F(DioWindowTest, AT7ShowsNineInputsAndSixOutputsAndWritesDo6AtP2_37) {
    Open(5);
    EXPECT_TRUE(w->FirstPollDone);
    EXPECT_TRUE(w->itDI[8]->isVisibleTo(w.get()));
    EXPECT_FALSE(w->itDI[9]->isVisibleTo(w.get()));
    EXPECT_TRUE(w->itDO[5]->isVisibleTo(w.get()));
    EXPECT_EQ(w->stDI[0]->text().toStdString(), "Off");
    Edit(true);
    w->ItemClicked(1, 5);
    w->cbDIOItem->clear();
    w->cbDIOItem->addItem("[7] Test function");
    w->cbDIOItem->setCurrentIndex(0);
    w->rbA->setChecked(true);
    drive->ClearWriteLog();
    w->bbWriteClick();
    EXPECT_EQ(Writes(), (W{{0x024A, 7 + 256}}));
    EXPECT_TRUE(shown.empty()) << shown.front();
}

// The shipped language files carry no function texts: the editor lists the
// model's bare codes, so a function can be chosen and written; an OK with
// nothing chosen says why and writes nothing.
TEST_F(DioWindowTest, ShippedTextsOfferTheBareCodes) {
    test::CopyShippedTexts(dir.str());
    struct Case {
        int series;
        int diEntries, doEntries;
        std::uint16_t diReg, doReg;
        std::uint16_t contactA;  // what contact A adds
        const char* do2;         // DO2's entry: its function 102 lies beyond the wide list
    };
    for (const Case& c : {Case{4, 70, 64, 0x0214, 0x0226, 256, ""}, Case{1, 48, 13, 0x020A, 0x0213, 100, "[2]"}}) {
        SCOPED_TRACE("series " + std::to_string(c.series));
        Open(c.series);
        Edit(true);
        ASSERT_TRUE(shown.empty()) << shown.front();
        // DI1 holds function 1 with contact B.
        ASSERT_EQ(w->cbDIOItem->count(), c.diEntries);
        EXPECT_EQ(w->cbDIOItem->itemText(c.diEntries - 1).toStdString(), "[" + std::to_string(c.diEntries - 1) + "]");
        EXPECT_EQ(w->cbDIOItem->currentText().toStdString(), "[1]");
        EXPECT_TRUE(w->rbB->isChecked());
        w->cbDIOItem->setCurrentIndex(8);
        drive->ClearWriteLog();
        w->bbWriteClick();
        EXPECT_TRUE(shown.empty()) << shown.front();
        EXPECT_EQ(Writes(), (W{{c.diReg, 8}}));
        EXPECT_EQ(w->itDI[0]->text().toStdString(), " DI1:8(B)");
        // DO2: the output list, written with contact A.
        w->ItemClicked(1, 1);
        ASSERT_EQ(w->cbDIOItem->count(), c.doEntries);
        EXPECT_EQ(w->cbDIOItem->currentText().toStdString(), c.do2);
        w->cbDIOItem->setCurrentIndex(5);
        w->rbA->setChecked(true);
        drive->ClearWriteLog();
        w->bbWriteClick();
        EXPECT_EQ(Writes(), (W{{c.doReg, static_cast<std::uint16_t>(5 + c.contactA)}}));
        // Nothing chosen: refused with the reason.
        w->cbDIOItem->setCurrentIndex(-1);
        drive->ClearWriteLog();
        w->bbWriteClick();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], "Write Faled! : \n\nPlease choose a function first!");
        EXPECT_TRUE(drive->WriteLog().empty());
        shown.clear();
        w->close();
        QApplication::processEvents();
        w.release();
        drive.reset();
    }
}

TEST_F(DioWindowTest, TheDiQuestionComesOnceTheFirstPollIsDone) {
    Open(2);
    const DIO_REGS r = DioRegisters(w->Device);
    drive->SetReg(r.p4_07, 0x4);
    Poll();
    EXPECT_EQ(w->stDI[2]->text().toStdString(), "ON");
    drive->ClearWriteLog();
    w->ckDI[2]->setChecked(true);
    w->ckDIClick(3);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "DI3  is ON. Turn off?");
    EXPECT_EQ(Writes(), (W{{r.p2_08, 12}, {r.p4_07, 0}, {r.p3_06, 0x4}}));
}

TEST_F(DioWindowTest, OutputsOfA16BitDriveFollowP4_06WhenItIsSet) {
    Open(2);
    const DIO_REGS r = DioRegisters(w->Device);
    drive->SetReg(r.p4_09, 0x1);
    Poll();
    EXPECT_EQ(w->stDO[0]->text().toStdString(), "ON");
    drive->SetReg(r.p4_06, 0x2);
    Poll();
    EXPECT_EQ(w->stDO[0]->text().toStdString(), "Off");
    EXPECT_EQ(w->stDO[1]->text().toStdString(), "ON");
}

TEST_F(DioWindowTest, JogSpeedsJogWithTheServoOffAndAJogHeldAtClose) {
    Open(4);
    const DIO_REGS r = DioRegisters(w->Device);
    for (const char* bad : {"0", "3001", "abc"}) {
        w->edJogSpd->setText(bad);
        EXPECT_FALSE(w->edJogSpdExit());
    }
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], "abc is Not a Correct Speed !");
    EXPECT_EQ(w->JogSpeed, 100);
    shown.clear();

    drive->SetRegFault(r.p4_05, 40);
    w->JogDown(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "You have enable Servo On to run JOG!");
    EXPECT_EQ(w->JogHeld, 0);
    drive->SetRegFault(r.p4_05, 0);

    drive->ClearWriteLog();
    w->JogDown(2);  // held while the window closes
    w->close();
    QApplication::processEvents();
    w.release();
    const W log = Writes();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], (std::pair<std::uint16_t, std::uint16_t>{r.p4_05, 100}));
    EXPECT_EQ(log[1], (std::pair<std::uint16_t, std::uint16_t>{r.p4_05, 4999}));
    EXPECT_EQ(log[2], (std::pair<std::uint16_t, std::uint16_t>{r.p4_05, 0}));  // the stop word
}

TEST_F(DioWindowTest, ForcedServoOnIsEndedByUntickingAndByTheClose) {
    Open(4);
    const DIO_REGS r = DioRegisters(w->Device);
    drive->SetReg(r.p2_30, 3);
    w->ckForceSvOn->setChecked(true);
    w->ckForceSvOnClick();
    w->ckForceSvOn->setChecked(false);
    w->ckForceSvOnClick();
    EXPECT_EQ(Writes(), (W{{r.p2_30, 1}, {r.p2_30, 0}, {r.p2_30, 3}}));
    EXPECT_EQ(drive->Reg(r.p2_30), 3);

    w->ckForceSvOn->setChecked(true);
    w->ckForceSvOnClick();
    w->close();
    QApplication::processEvents();
    w.release();
    EXPECT_EQ(drive->Reg(r.p2_30), 3);  // the close ended the forced servo on
}

// A refused forced servo on leaves the box as the drive is: not ticked.
TEST_F(DioWindowTest, ARefusedForcedServoOnShowsTheDrivesState) {
    Open(4);
    const DIO_REGS r = DioRegisters(w->Device);
    drive->SetRegFault(r.p2_30, 4);
    w->ckForceSvOn->setChecked(true);
    w->ckForceSvOnClick();
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(w->ckForceSvOn->isChecked());
    EXPECT_FALSE(w->ServoForced);
}

// Leaving Edit gives the software-control boxes back at once.
TEST_F(DioWindowTest, LeavingEditGivesTheInputBoxesBack) {
    Open(4);
    ASSERT_TRUE(w->ckDI[0]->isEnabled());
    Edit(true);
    EXPECT_FALSE(w->ckDI[0]->isEnabled());
    Edit(false);
    for (int i = 0; i < kDioMaxDI; ++i) EXPECT_EQ(w->ckDI[i]->isEnabled(), i < w->DICount) << i;
}

// The drive falls silent while the window polls: the window's own events
// go on meanwhile, the window names the silent drive and asks it again, and
// once it answers the states come back.
TEST_F(DioWindowTest, ASilentDriveIsNamedAndAskedAgainWhileTheWindowIsServed) {
    Open(4);
    ASSERT_TRUE(w->FirstPollDone);
    int ticks = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { ++ticks; });
    probe.start(5);
    drive->SetFault(sim::Fault::NoReply);
    w->tmr1Timer();
    ASSERT_TRUE(w->PollRunning);
    // The window's thread runs its timers while the poll waits for the drive.
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 3 || !w->PollRunning; }));
    EXPECT_GE(ticks, 3);
    ASSERT_TRUE(WaitUntil([&] { return w->lbMode->text().contains("does not answer"); }));
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(w->stDI[0]->text().toStdString(), "-=====-");
    drive->SetFault(sim::Fault::None);
    drive->SetReg(DioRegisters(w->Device).p4_07, 1);
    ASSERT_TRUE(WaitUntil([&] { return w->stDI[0]->text() == "ON"; }));
    EXPECT_EQ(w->bbStart->text().toStdString(), "Stop");
    EXPECT_TRUE(shown.empty()) << shown.front();
}

// Edit with the drive silent: the window is served while the functions are
// asked for, and the silent drive is named once; Edit is left.
TEST_F(DioWindowTest, EditWithTheDriveSilentNamesItAndLeavesEdit) {
    Open(4);
    int ticks = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { ++ticks; });
    probe.start(5);
    drive->SetFault(sim::Fault::NoReply);
    w->cbEditDIO->setChecked(true);
    w->cbEditDIOClick();
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 3 || !shown.empty(); }));
    EXPECT_GE(ticks, 3);
    ASSERT_TRUE(WaitUntil([&] { return !shown.empty(); }, 60));
    drive->SetFault(sim::Fault::None);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("The drive does not answer!", 0), 0u) << shown[0];
    EXPECT_FALSE(w->cbEditDIO->isChecked());
    EXPECT_FALSE(w->bbWrite->isVisibleTo(w.get()));
}

// The port vanishes while the window polls: polling ends, said in the
// window; the box is the main window's (the link posts the loss to it).
TEST_F(DioWindowTest, AVanishedPortEndsThePollingWithoutABoxOfItsOwn) {
    Open(4);
    drive->SetFault(sim::Fault::Vanish);
    ASSERT_TRUE(WaitUntil([&] { return w->bbStart->text() == "Start"; }));
    EXPECT_TRUE(LinkLossSaid());
    EXPECT_EQ(w->lbMode->text().toStdString(), "Polling stopped: the port is gone.");
    EXPECT_TRUE(shown.empty()) << shown.front();
    QApplication::processEvents();
    EXPECT_FALSE(w->PollRunning);
}

TEST_F(DioWindowTest, CloseGivesTheInputsBackUnlessKept) {
    struct Case {
        int series;
        bool keep;
        W tail;
    };
    const Case cases[] = {
        {2, true, {}},
        {2, false, {{0x0407, 0}, {0x0306, 0}}},
        {4, true, {{0x0210, 400}}},
        {4, false, {{0x040E, 0}, {0x030C, 0}, {0x0210, 400}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.series) + (c.keep ? " keep" : ""));
        if (drive) GetComm()->CloseCom();
        Open(c.series);
        w->cbKeepDIO->setChecked(c.keep);
        w->close();
        QApplication::processEvents();
        w.release();
        EXPECT_FALSE(FormOpen(FormId::DIO));
        EXPECT_EQ(Writes(), c.tail);
    }
}

// A drive without the software inputs (no P4-07 to read): the poll that
// gives up says so once, and the caption names the drive, also after Start;
// the close writes nothing of them, and so has no refusal to report.
TEST_F(DioWindowTest, CloseWritesNothingToADriveWithoutSoftwareInputs) {
    StartDrive(2);
    gDevice = DeviceID{3, 2, 0, 1003, 0, 0};
    w.reset(new TDIO_F);
    w->show();
    w->FormActivate();
    Poll();
    ASSERT_TRUE(w->ListsBuilt);
    EXPECT_FALSE(w->FirstPollDone);
    const std::string caption = "DIO : " + GetDeviceName(gDevice);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("DIO Timer() Error !", 0), 0u) << shown[0];
    EXPECT_EQ(w->bbStart->text().toStdString(), "Start");
    EXPECT_EQ(w->windowTitle().toStdString(), caption);
    w->bbStartClick();
    Poll();
    EXPECT_EQ(w->windowTitle().toStdString(), caption);
    EXPECT_EQ(shown.size(), 2u);
    shown.clear();
    drive->ClearWriteLog();
    w->close();
    QApplication::processEvents();
    w.release();
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(shown.empty()) << shown.front();
}

TEST_F(DioWindowTest, RefusesWhileTheTuningControlPanelIsOn) {
    StartDrive(4);
    SetFormOpen(FormId::Gain_Jog, true);
    gGainPanelOn = 1;
    w.reset(new TDIO_F);
    w->show();
    w->FormActivate();
    gGainPanelOn = 0;
    SetFormOpen(FormId::Gain_Jog, false);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              "DIO FormActivate Failed!: \nThe Control Panel in Auto Gain Tuning is OPEN! Please close it first!");
    EXPECT_FALSE(FormOpen(FormId::DIO));
    QApplication::processEvents();  // the posted close
    w.release();
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(DioWindowTest, CategoriesFoldAwayTheirRows) {
    Open(4);
    auto shown = [&](QWidget* x) { return x->isVisibleTo(w.get()); };
    EXPECT_TRUE(shown(w->itDI[13]));
    EXPECT_TRUE(shown(w->cbEnableDO));
    EXPECT_NE(w->cbDIOCat[0]->text().toStdString().find("DIO : "), std::string::npos);
    w->cbDIOCat[0]->click();  // fold the DIs
    EXPECT_FALSE(shown(w->itDI[0]));
    EXPECT_TRUE(shown(w->itDO[0]));
    w->cbDIOCategoryCollapase(1, true);
    EXPECT_FALSE(shown(w->itDO[0]));
    EXPECT_FALSE(shown(w->cbEnableDO));
    w->cbDIOCategoryCollapase(0, false);
    w->cbDIOCategoryCollapase(1, false);
    EXPECT_TRUE(shown(w->itDI[0]));
    EXPECT_TRUE(shown(w->stDI[0]));
    EXPECT_TRUE(shown(w->cbEnableDO));
    Edit(true);
    EXPECT_TRUE(shown(w->itDI[0]));  // the items stay to be edited
    EXPECT_FALSE(shown(w->stDI[0]));
    EXPECT_FALSE(shown(w->sbDO[0]));
}

// On a 1366 x 768 screen with each family's rows: the window fits the work
// area (the rows scroll), and every label reads the function once.
TEST_F(DioWindowTest, FitsALaptopScreenWithEveryFamilysRows) {
    for (int series : {2, 4, 5}) {
        SCOPED_TRACE("series " + std::to_string(series));
        Open(series);
        const QSize hint = w->sizeHint();
        EXPECT_LE(hint.height(), 695);
        EXPECT_LE(w->minimumSizeHint().height(), 695);
        w->resize(hint.boundedTo(QSize(1366, 695)));
        QApplication::processEvents();
        for (const std::string& p : test::CheckWindowFit(w.get())) ADD_FAILURE() << p;
        Edit(true);  // the function editor's row too
        w->ItemClicked(0, 0);
        QApplication::processEvents();
        for (const std::string& p : test::CheckWindowFit(w.get())) ADD_FAILURE() << "editing: " << p;
        for (int i = 0; i < w->DICount; ++i) {
            const std::string t = w->itDI[i]->text().toStdString();
            EXPECT_EQ(t.find("(B) (B)"), std::string::npos) << t;
        }
        w->close();
        QApplication::processEvents();
        w.release();
    }
}

}  // namespace
}  // namespace kivo
