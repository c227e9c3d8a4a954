// The capture/compare page's drive commands under the offscreen platform
// against the simulated R7: the settings writes and their refusals, Load
// from the drive, Write CMP array, the enable switches and the monitoring.
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <atomic>

#include "CapCmpFixture.h"
#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Comm_zrw.h"
#include "platform/msg/Messages.h"
#include "motion/CapCmp_ds.h"
#include "shell/MainState.h"
#include "shell/ui/Controls.h"

namespace kivo::test {
namespace {

class CapCmpOnlineTest : public CapCmpTest {
protected:
    bool Wrote(std::uint16_t reg) {
        for (const auto& e : drive->WriteLog())
            if (e.addr == reg || e.addr == reg + 1) return true;
        return false;
    }
    bool Pump(const std::function<bool()>& done, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < end) QApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    bool CaptureEditable() { return w->edP536->isEnabled() && w->bbWriteCAP->isEnabled() && w->rgP539Y->isEnabled(); }
    bool CompareEditable() { return w->edP556->isEnabled() && w->bbReadCMP->isEnabled() && w->edP559CBA->isEnabled(); }
};

TEST_F(CapCmpOnlineTest, WriteCapParsReportsEachParameterAndRefusesBeforeTheFirstWrite) {
    Start();
    SetPair(kCcRegP539, 0x2011);  // enabled in the drive
    w->edP536->setText("10");
    w->edP537->setText("2");
    w->edP538->setText("5");
    w->cbP539X1->setChecked(true);
    w->edP576->setText("-7");
    w->rgP539Y->setItemIndex(1);
    w->edP539U->setText("15");
    w->bbWriteCAP->click();
    // The report, then what the area check finds.
    EXPECT_EQ(w->InfoText().rfind(
                  "P5-36Download OK!\nP5-38Download OK!\nP5-39Download OK!\nP5-37Download OK!\nP5-76Download OK!\n", 0),
              0u)
        << w->InfoText();
    EXPECT_EQ(Pair(0x0548), 10);
    EXPECT_EQ(Pair(0x054C), 5);
    EXPECT_EQ(Pair(0x0598), -7);
    EXPECT_EQ(Pair(kCcRegP539) & 1, 0);  // the composed word switches the capture off
    EXPECT_EQ(Pair(kCcRegP539), w->model.P5_39);
    EXPECT_EQ(w->sgCAP->rowCount(), 5);  // read back into the table
    EXPECT_EQ(w->stP538->text(), "5");

    // With the main encoder as source P5-37 stays; a refused entry writes nothing.
    struct Case {
        const char* name;
        const char* u;
        const char* p537;
        const char* info;  // nullptr: accepted
    };
    const std::vector<Case> cases = {
        {"U 16", "16", "2", "P5-39  Out of range!"},
        {"U -1", "-1", "2", "P5-39  Out of range!"},
        {"P5-37 no number", "3", "2x", "'2x' is not a valid integer value"},
        {"main encoder", "3", "2x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive->ClearWriteLog();
        w->edP539U->setText(c.u);
        w->edP537->setText(c.p537);
        w->rgP539Y->setItemIndex(c.info ? 1 : 3);
        w->bbWriteCAP->click();
        if (c.info) {
            EXPECT_EQ(w->InfoText(), c.info);
            EXPECT_TRUE(drive->WriteLog().empty());
        } else {
            EXPECT_FALSE(Wrote(0x054A));
            EXPECT_TRUE(Wrote(kCcRegP539));
        }
    }
    EXPECT_FALSE(ComLockedByThisThread());
}

TEST_F(CapCmpOnlineTest, WriteCmpParsChecksTheOutputPulseFirst) {
    Start();
    w->edP556->setText("20");
    w->edP557->setText("1");
    w->edP558->setText("3");
    for (const char* cba : {"0", "-5", "4096", "x"}) {
        SCOPED_TRACE(cba);
        drive->ClearWriteLog();
        w->edP559CBA->setText(cba);
        w->bbWriteCMP->click();
        EXPECT_EQ(w->InfoText(), "P5-59  Out of range!");
        EXPECT_TRUE(drive->WriteLog().empty());
    }
    w->edP559CBA->setText("4095");
    w->rgP559Y->setItemIndex(0);  // capture disabled: P5-57 stays
    w->bbWriteCMP->click();
    EXPECT_EQ(w->InfoText().rfind("P5-56Download OK!\nP5-58Download OK!\nP5-59Download OK!\n", 0), 0u) << w->InfoText();
    EXPECT_EQ((Pair(kCcRegP559) >> 16) & 0xFFF, 0xFFF);
    EXPECT_EQ(Pair(0x0570), 20);
    EXPECT_FALSE(Wrote(0x0572));
    EXPECT_EQ(w->sgCMP->rowCount(), 3);
}

TEST_F(CapCmpOnlineTest, WriteCmpArrayWritesTheTableFromItsStartAndMirrorsItInTheArrayGrid) {
    Start();
    ASSERT_TRUE(w->ReadDataArray(false));
    ASSERT_TRUE(w->ShowDataArray(false));
    w->edP556->setText("797");
    ASSERT_TRUE(w->InitCMPAry(5));
    ASSERT_TRUE(w->ShowCMP(2));
    const std::vector<std::int32_t> vals = {5, -6, 7, 8, 9};
    for (int i = 0; i < 5; ++i) w->sgCMP->item(i, 2)->setText(QString::number(vals[static_cast<std::size_t>(i)]));

    // A cell that is no number writes nothing.
    w->sgCMP->item(4, 2)->setText("nine");
    drive->ClearWriteLog();
    w->bbWriteCMPary->click();
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_NE(w->InfoText().find("Compare Data Array Input Error!"), std::string::npos) << w->InfoText();

    w->edP556->setText("795");
    w->sgCMP->item(4, 2)->setText("9");
    w->bbWriteCMPary->click();
    EXPECT_EQ(w->InfoText(), "Write OK!");
    const auto a = drive->DataArray();
    EXPECT_EQ(std::vector<std::int32_t>(a.begin() + 795, a.end()), vals);
    EXPECT_EQ(Cell(w->sgDataAry, 796, 1), "-6");
    EXPECT_EQ(Cell(w->sgDataAry, 799, 0), "[799]");  // no edit mark: the drive holds it
    EXPECT_FALSE(ComLockedByThisThread());

    // Another drive is refused before anything is written, in red on the info line.
    Start(5);
    w->bbWriteCMPary->click();
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_NE(w->InfoText().find("NOT a KIVO-R7"), std::string::npos) << w->InfoText();
    EXPECT_NE(w->stInfo->styleSheet().indexOf("red"), -1);
}

TEST_F(CapCmpOnlineTest, LoadFromTheDriveShowsEverythingAndFollowsAnEnabledCapture) {
    Start(4, [](sim::SimConfig& c) { c.captureAfterMs = 60000; });
    SetPair(0x0548, 10);
    SetPair(0x054C, 5);
    SetPair(kCcRegP539, 0x2011);
    SetPair(0x0570, 20);
    SetPair(0x0574, 3);
    w->tbLoadFromDrv->click();
    EXPECT_EQ(w->InfoText(), "Read from Servo OK!");
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(w->sgCAP->rowCount(), 5);
    EXPECT_EQ(w->sgCMP->rowCount(), 3);
    EXPECT_EQ(w->stP536_range->text(), "(0~799)");
    EXPECT_EQ(w->stCapStatus->text(), "CAP Enabled");
    EXPECT_TRUE(w->cbCAPonline->isChecked());
    EXPECT_FALSE(w->cbCMPonline->isChecked());
    EXPECT_TRUE(w->tmrUpgrade.isActive());
    EXPECT_FALSE(CaptureEditable());
    EXPECT_TRUE(CompareEditable());

    // Going off-line unticks both at the next tick.
    gOnLine = false;
    ASSERT_TRUE(Pump([&] { return !w->cbCAPonline->isChecked(); }, 30000));
    EXPECT_FALSE(w->tmrUpgrade.isActive());
    EXPECT_TRUE(CaptureEditable());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(w->stInfo, &dbl);
    EXPECT_EQ(w->InfoText(), "tmrUpgrade=0");

    // A protected drive refuses the load with its reason.
    gOnLine = true;
    Start(4, [](sim::SimConfig& c) {
        c.firmware = 1026;
        c.protection = 0;
    });
    shown.clear();
    w->tbLoadFromDrv->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Read From Servo Failed! \n(1)", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("Password protection has been enabled!\nIt can't load parameter from Drive!"),
              std::string::npos)
        << shown[0];
}

TEST_F(CapCmpOnlineTest, EnableSwitchesTickTheMonitoringWhichEndsWithTheFunction) {
    Start(4, [](sim::SimConfig& c) { c.captureAfterMs = 400; });
    SetPair(0x054C, 3);  // P5-38
    // Switched on with the box unticked: the box follows, and the drive's
    // clear after the capture ends the monitoring.
    w->bbCAPon->click();
    EXPECT_EQ(Pair(kCcRegP539) & 1, 1);
    EXPECT_EQ(w->stCapStatus->text(), "CAP Enabled");
    EXPECT_TRUE(w->cbCAPonline->isChecked());
    EXPECT_TRUE(w->tmrUpgrade.isActive());
    EXPECT_FALSE(CaptureEditable());
    ASSERT_TRUE(Pump([&] { return !w->cbCAPonline->isChecked(); }, 30000));
    EXPECT_EQ(w->stCapStatus->text(), "CAP Disabled");
    EXPECT_TRUE(CaptureEditable());
    EXPECT_FALSE(w->tmrUpgrade.isActive());

    // Ticked by the user first: the monitoring outlives the function.
    w->cbCAPonline->click();
    w->bbCAPon->click();
    ASSERT_TRUE(Pump([&] { return (Pair(kCcRegP539) & 1) == 0; }, 30000));
    // The tick that shows the end of the function leaves the box ticked.
    ASSERT_TRUE(Pump([&] { return w->stCapStatus->text() == "CAP Disabled"; }, 30000));
    EXPECT_TRUE(w->cbCAPonline->isChecked());

    // Compare: on, then off again by its button, which unticks the box.
    w->bbCMPon->click();
    EXPECT_EQ(Pair(kCcRegP559) & 1, 1);
    EXPECT_TRUE(w->cbCMPonline->isChecked());
    EXPECT_FALSE(CompareEditable());
    w->bbCMPon->click();
    EXPECT_EQ(Pair(kCcRegP559) & 1, 0);
    EXPECT_EQ(w->stCmpStatus->text(), "CMP Disabled");
    EXPECT_FALSE(w->cbCMPonline->isChecked());
    EXPECT_TRUE(CompareEditable());

    // A failed write leaves the drive, the field and the box as they were.
    const std::int32_t before = w->model.P5_59;
    drive->SetRegFault(kCcRegP559, 4);
    shown.clear();
    w->bbCMPon->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Wrtie P5-59 CMP CMD failed! \n", 0), 0u) << shown[0];
    EXPECT_EQ(w->model.P5_59, before);
    EXPECT_FALSE(w->cbCMPonline->isChecked());
    EXPECT_FALSE(ComLockedByThisThread());
}

TEST_F(CapCmpOnlineTest, ReadsAndRefreshesOfTheSettings) {
    Start();
    SetPair(0x0570, 30);
    SetPair(0x0574, 2);
    SetPair(kCcRegP559, 0x00640011);
    w->bbReadCMP->click();
    EXPECT_EQ(w->InfoText(), "");
    EXPECT_EQ(w->edP556->text(), "30");
    EXPECT_EQ(w->stCmpStatus->text(), "CMP Enabled");
    // Refresh reads the table as the window holds it and keeps a running monitoring.
    w->cbCMPonline->setChecked(true);
    w->bbRefeshCmpAry->click();
    EXPECT_EQ(w->InfoText(), w->bbRefeshCmpAry->text().toStdString() + " OK!");
    EXPECT_TRUE(w->tmrUpgrade.isActive());
    drive->SetFault(sim::Fault::NoReply);
    w->bbRefeshCmpAry->click();
    drive->SetFault(sim::Fault::None);
    EXPECT_NE(w->stInfo->styleSheet().indexOf("red"), -1);
    EXPECT_FALSE(w->tmrUpgrade.isActive());  // a failed refresh leaves it stopped
    w->cbCMPonline->setChecked(false);

    // The gain window's control panel refuses the reads.
    SetFormOpen(FormId::Gain_Jog, true);
    gGainPanelOn = 1;
    w->bbReadCAP->click();
    EXPECT_EQ(w->InfoText(), "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!");
    gGainPanelOn = 0;
    SetFormOpen(FormId::Gain_Jog, false);
}

// A drive that stops answering in the middle of a read ends it with the step
// that failed and keeps the link; only a port that goes away gives the link up
// (the main window then goes off-line).
TEST_F(CapCmpOnlineTest, ASilentDriveEndsTheReadAndOnlyAVanishedPortGivesTheLinkUp) {
    Start();
    std::atomic<int> givenUp{0};
    const HWND mainQ = RegisterMsgTarget([&](const MSG& m) {
        if (m.message == MSG_COMM_EVENT && m.wParam == ZRW_COMM_PORT && m.lParam >= 11 && m.lParam <= 13) ++givenUp;
    });
    gMainNotifyHandle = mainQ;
    drive->ClearWriteLog();
    w->bbReflashAry->click();
    ASSERT_EQ(w->InfoText(), "Read from Servo OK!");
    // Silent after the read's last write (the array's start address).
    const std::size_t writes = drive->WriteLog().size();
    ASSERT_GE(writes, 2u);
    drive->SetFaultAfterWrites(writes, sim::Fault::NoReply);
    shown.clear();
    w->bbReflashAry->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Read From Servo Failed! \n(3)ShowDataArray() Error! :\n", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("The drive did not answer!"), std::string::npos) << shown[0];
    EXPECT_EQ(givenUp.load(), 0);
    drive->SetFault(sim::Fault::None);
    gMainNotifyHandle = 0;
    UnregisterMsgTarget(mainQ);
}

// The port goes away during a read: the main window is told (it goes
// off-line and says so in its own box), so the window's failure goes on its
// info line, not into a second box. A command given after the loss gets its
// box.
TEST_F(CapCmpOnlineTest, APortLostDuringAReadIsSaidOnceByTheMainWindow) {
    struct Case {
        const char* name;
        std::function<void(TCapCmp_F&)> read;
    };
    const Case cases[] = {
        {"Load from Drive", [](TCapCmp_F& f) { f.tbLoadFromDrvClick(); }},
        {"Reflash", [](TCapCmp_F& f) { f.bbReflashAry->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        std::atomic<int> givenUp{0};
        const HWND mainQ = RegisterMsgTarget([&](const MSG& m) {
            if (m.message == MSG_COMM_EVENT && m.wParam == ZRW_COMM_PORT && m.lParam >= 11 && m.lParam <= 13)
                ++givenUp;
        });
        gMainNotifyHandle = mainQ;
        drive->SetFault(sim::Fault::Vanish);
        shown.clear();
        c.read(*w);
        EXPECT_TRUE(shown.empty()) << shown.front();
        EXPECT_EQ(w->InfoText().rfind("Read From Servo Failed! \n(1)", 0), 0u) << w->InfoText();
        EXPECT_TRUE(Pump([&] { return givenUp.load() >= 1; }, 10000));
        w->bbReadAryClick();
        EXPECT_EQ(shown.size(), 1u);
        gMainNotifyHandle = 0;
        UnregisterMsgTarget(mainQ);
    }
}

}  // namespace
}  // namespace kivo::test
