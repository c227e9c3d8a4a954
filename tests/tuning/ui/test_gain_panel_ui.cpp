// The control panel, the transfers and the auto tuning page of the gain
// window, offscreen against the simulated drive with its motor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

#include "SimGainMotor.h"
#include "params/ParaJobTest.h"
#include "params_ui/ParaForm.h"
#include "scope/GainHooks.h"
#include "shell/DevFlags.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/ui/MAIN.h"
#include "tuning/GainTransfer.h"
#include "tuning/TuningState.h"
#include "tuning/ui/Gain_Jog.h"

namespace kivo {
namespace {

using namespace std::chrono_literals;
using test::ParaJobTest;
using Clock = std::chrono::steady_clock;

class GainPanelUi : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        WriteAccessWords();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        KeepErrorPane();
        TGain_Jog_F::askYesNo = [this](const std::string& text, const std::string&) {
            asked.push_back(text);
            return answer;
        };
        gPrTestRunning = 0;
    }
    void TearDown() override {
        if (w) w->close();
        w.release();  // freed by its close
        QApplication::processEvents();
        motor.reset();
        CloseMainWindow();
        SetShowMsgHandler(nullptr);
        SetPaneHandler(ShellPane::AppendErr, nullptr);
        TGain_Jog_F::monitorRunning = nullptr;
        TParaForm_F::showModal = nullptr;
        gDevice.Clear();
        gCtlPanelEnable = 0;
        ParaJobTest::TearDown();
    }
    void Open(int series, std::int32_t firmware = 1038, sim::GainMotorConfig mc = {}) {
        StartDrive(series, sim::Framing::RTU, firmware);
        motor = std::make_unique<sim::CSimGainMotor>(*drive, mc);
        DeviceID dev;
        ASSERT_TRUE(ReadDriveDevice(dev)) << gLastError.get();
        gDevice = dev;
        w = std::make_unique<TGain_Jog_F>();
        w->show();
    }
    void WriteAccessWords() {
        IniSettings()->WriteString("DriveAccess", kUnlockWord1Key, "0x1A2B");
        IniSettings()->WriteString("DriveAccess", kUnlockWord2Key, "0x3C4D");
        IniSettings()->WriteString("DriveAccess", kPanelUnlock2Word1Key, "0x5E6F");
        IniSettings()->WriteString("DriveAccess", kPanelUnlock2Word2Key, "0x7A8B");
        IniSettings()->WriteString("DriveAccess", kR7P501CommandKey, "0x9C0D");
        IniSettings()->WriteString("DriveAccess", kAutoTuneCommandKey, "0x4321");
    }
    // The main window as the program has it, before the drive is started:
    // it says a lost port and closes the panel on it; its error pane is kept
    // in `pane`.
    void WithMainWindow() {
        setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
        main = std::make_unique<TMain_F>();
        ConnectGainJog(*main);
        WriteAccessWords();  // the window read the settings afresh
        KeepErrorPane();
    }
    void KeepErrorPane() {
        SetPaneHandler(ShellPane::AppendErr, [this](const std::string& t) {
            pane.push_back(t);
            return true;
        });
    }
    void CloseMainWindow() {
        if (!main) return;
        main.reset();
        unsetenv("KIVO_LOCK_DIR");
        TGain_Jog_F::monitorRunning = nullptr;
        KeepErrorPane();
    }
    // Every box takes the focus from the window, as a message box does.
    void BoxesTakeTheFocus() {
        SetShowMsgHandler([this](const std::string& t) {
            shown.push_back(t);
            QWidget box;
            box.show();
            QApplication::setActiveWindow(&box);
            QApplication::processEvents();
            box.close();
            if (w) QApplication::setActiveWindow(w.get());
            QApplication::processEvents();
        });
    }
    bool InPane(const std::string& start) const {
        for (const std::string& t : pane)
            if (t.rfind(start, 0) == 0) return true;
        return false;
    }
    template <class Pred>
    bool Pump(Pred p, std::chrono::milliseconds limit = 3000ms) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            QApplication::processEvents();
            if (p()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return p();
    }
    std::unique_ptr<TMain_F> main;
    std::unique_ptr<TGain_Jog_F> w;
    std::unique_ptr<sim::CSimGainMotor> motor;
    std::vector<std::string> shown, asked, pane;
    bool answer = true;
};

// Open the panel, servo on, jog; the window loses the focus and closes while
// the motor turns: the jog ends, the servo goes off and the drive gets its
// values back.
TEST_F(GainPanelUi, PanelJogAndCloseOnR7) {
    Open(4);
    drive->SetReg(0x0214, 0x0104);  // P2-10 of the drive's own
    w->cbxEnabelPanel->click();
    ASSERT_TRUE(shown.empty()) << shown.back();
    EXPECT_TRUE(w->GroupBoxPanel->isVisible());
    EXPECT_TRUE(GainPanelOpen());
    EXPECT_EQ(gGainPanelClosed.load(), 0);
    EXPECT_EQ(drive->Reg(0x0214), 0x0101);
    w->bbServoON->click();
    ASSERT_TRUE(Pump([&] { return w->stServoON->text() == "Servo ON"; })) << w->stServoON->text().toStdString();
    ASSERT_TRUE(Pump([&] { return w->bbJogP->isEnabled(); }));
    emit w->bbJogP->pressed();
    ASSERT_TRUE(Pump([&] { return motor->SpeedRpm() > 50; }));
    // Another window taking the focus ends the jog.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    EXPECT_TRUE(Pump([&] { return !w->Panel.JogActive; }));
    EXPECT_TRUE(Pump([&] { return std::fabs(motor->SpeedRpm()) < 1; }));
    QApplication::setActiveWindow(w.get());
    emit w->bbJogN->pressed();
    ASSERT_TRUE(Pump([&] { return motor->SpeedRpm() < -50; }));
    w->grab().save(KIVO_TEST_OUTPUT_DIR "/gain_panel_r7.png");
    w->close();
    w.release();
    EXPECT_TRUE(Pump([&] { return !motor->Moving(); }));
    EXPECT_FALSE(motor->ServoOn());
    EXPECT_EQ(drive->Reg(0x0214), 0x0104);
    EXPECT_FALSE(GainPanelOpen());
    EXPECT_EQ(gGainPanelClosed.load(), 1);
    EXPECT_TRUE(shown.empty()) << shown.back();
}

// The release of a jog fails: every box takes the focus from the window, as
// a message box does, and a window that loses the focus ends a jog; still the
// failed release is reported once. Where the drive answers and only refused
// the release, the owed release goes out with the next tick once the drive
// takes it; where the drive fell silent the program goes off-line, and back
// on-line the next opening restores first, which ends the jog and the servo.
TEST_F(GainPanelUi, AFailedJogReleaseIsReportedOnce) {
    constexpr std::uint16_t kP405 = 0x040A;
    Open(4);
    drive->SetReg(0x0214, 0x0104);  // P2-10 of the drive's own
    w->cbxEnabelPanel->click();
    ASSERT_TRUE(shown.empty()) << shown.back();
    w->bbServoON->click();
    ASSERT_TRUE(Pump([&] { return w->stServoON->text() == "Servo ON"; }));
    ASSERT_TRUE(Pump([&] { return w->bbJogP->isEnabled(); }));
    BoxesTakeTheFocus();
    const std::string jogStop = "The jog could not be stopped!\n";

    // Refused, the drive answering all else.
    emit w->bbJogP->pressed();
    ASSERT_TRUE(Pump([&] { return motor->SpeedRpm() > 50; }));
    drive->SetRegFault(kP405, 4);
    emit w->bbJogP->released();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind(jogStop, 0), 0u) << shown[0];
    // More focus changes and ticks add nothing.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    Pump([] { return false; }, 1500ms);
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(shown.size(), 1u) << shown.back();
    EXPECT_TRUE(gOnLine.load());
    EXPECT_TRUE(w->Panel.JogActive) << "the release is still owed";
    EXPECT_GT(motor->SpeedRpm(), 50);
    drive->SetRegFault(kP405, 0);
    EXPECT_TRUE(Pump([&] { return !w->Panel.JogActive; }, 10000ms));
    EXPECT_TRUE(Pump([&] { return std::fabs(motor->SpeedRpm()) < 1; }, 10000ms));
    EXPECT_EQ(shown.size(), 1u) << shown.back();

    // Silent: the program goes off-line, which closes the panel.
    emit w->bbJogP->pressed();
    ASSERT_TRUE(Pump([&] { return motor->SpeedRpm() > 50; }));
    drive->SetRegFault(kP405, 4);          // the release is not carried out ...
    drive->SetFault(sim::Fault::NoReply);  // ... and nothing is answered
    shown.clear();
    emit w->bbJogP->released();
    QApplication::setActiveWindow(&other);
    Pump([] { return false; }, 500ms);
    ASSERT_EQ(shown.size(), 1u) << shown.back();
    EXPECT_EQ(shown[0].rfind(jogStop, 0), 0u) << shown[0];
    EXPECT_FALSE(gOnLine.load());
    EXPECT_FALSE(GainPanelOpen());
    // Back on-line the next opening restores first: the jog and the servo end.
    drive->SetFault(sim::Fault::None);
    drive->SetRegFault(kP405, 0);
    gOnLine = true;
    QApplication::setActiveWindow(w.get());
    w->cbxEnabelPanel->click();
    w->cbxEnabelPanel->click();
    EXPECT_FALSE(w->Panel.PanelApplied);
    EXPECT_TRUE(Pump([&] { return !motor->Moving(); }, 10000ms));
    EXPECT_FALSE(motor->ServoOn());
    EXPECT_EQ(drive->Reg(0x0214), 0x0104);
    EXPECT_EQ(shown.size(), 1u) << shown.back();
}

// The refusals of the opening change nothing in the drive.
TEST_F(GainPanelUi, OpeningRefusals) {
    struct Case {
        const char* name;
        int series;
        std::int32_t firmware;
        bool monitor, offline;
        const char* text;
    };
    const Case cases[] = {
        {"monitor running", 4, 1038, true, false, "Status Monitor is running, please close it first! at=0"},
        {"old R firmware", 1, 1009, false, false, "Version 1009:This version doesn't support Control Panel ! at=0"},
        {"off-line", 4, 1038, false, true, "(1)It's Off-Line now! Please Set it On-Line! at=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.series, c.firmware);
        TGain_Jog_F::monitorRunning = [&] { return c.monitor; };
        if (c.offline) gOnLine = false;
        drive->ClearWriteLog();
        shown.clear();
        w->cbxEnabelPanel->click();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), c.text);
        EXPECT_FALSE(w->cbxEnabelPanel->isChecked());
        EXPECT_FALSE(GainPanelOpen());
        EXPECT_TRUE(drive->WriteLog().empty());
        w->close();
        w.release();
        QApplication::processEvents();
        motor.reset();
        drive.reset();
    }
    // With the developer option the old firmware opens.
    gCtlPanelEnable = 1;
    Open(1, 1009);
    shown.clear();
    w->cbxEnabelPanel->click();
    EXPECT_TRUE(shown.empty()) << shown.back();
    EXPECT_TRUE(GainPanelOpen());
}

// Link loss (and going off-line) close the panel through the main window's hook.
TEST_F(GainPanelUi, LinkLossClosesThePanel) {
    Open(5, 1003);
    w->cbxEnabelPanel->click();
    ASSERT_TRUE(GainPanelOpen());
    gOnLine = false;
    ASSERT_TRUE(Gain_Jog_F);
    Gain_Jog_F->AbortTuning();
    Gain_Jog_F->ReleasePanel();
    EXPECT_FALSE(w->cbxEnabelPanel->isChecked());
    EXPECT_FALSE(GainPanelOpen());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().rfind("Restore Mode and Parameters Failed !\nPlease Check Parameters manually\n\n\n", 0), 0u)
        << shown.back();
    EXPECT_TRUE(w->Panel.PanelApplied) << "the restore is still owed";
    // Back on-line the next opening restores first.
    gOnLine = true;
    shown.clear();
    w->cbxEnabelPanel->click();
    EXPECT_TRUE(shown.empty()) << shown.back();
    w->cbxEnabelPanel->click();
    EXPECT_FALSE(w->Panel.PanelApplied);
}

// The panel's restore fails on a drive that refuses everything; another
// drive is connected in its place: the panel opens on it without writing the
// first drive's images, and the error pane says they were not restored.
TEST_F(GainPanelUi, TheRestoreOwedToALostDriveIsNotWrittenIntoAnother) {
    Open(4);
    w->cbxEnabelPanel->click();
    ASSERT_TRUE(GainPanelOpen());
    drive->SetFault(sim::Fault::Exception, -1, 4);
    w->cbxEnabelPanel->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Restore Mode and Parameters Failed !\n", 0), 0u) << shown[0];
    EXPECT_TRUE(gOnLine.load()) << "a drive that answers is not lost";
    motor.reset();
    drive.reset();
    StartDrive(4, sim::Framing::RTU, 1037);
    motor = std::make_unique<sim::CSimGainMotor>(*drive);
    drive->SetReg(0x0214, 0x0104);  // P2-10 of this drive's own
    w->cbxEnabelPanel->click();
    EXPECT_TRUE(GainPanelOpen());
    EXPECT_EQ(shown.size(), 1u) << shown.back();
    EXPECT_EQ(pane, (std::vector<std::string>{"The earlier drive's settings were not restored: KIVO-R7 Servo (COM9, "
                                              "station 1)!\nPlease Check Parameters manually"}));
    w->cbxEnabelPanel->click();
    EXPECT_EQ(drive->Reg(0x0214), 0x0104);
    EXPECT_FALSE(w->Panel.PanelApplied);
}

// Gain download on a 16-bit drive in an automatic gain mode: page 211 asks.
TEST_F(GainPanelUi, DownloadAsksForManualMode) {
    Open(1, 1012);
    w->bbUpload->click();
    ASSERT_TRUE(shown.empty()) << shown.back();
    EXPECT_EQ(w->stC2_00->text().toStdString(), "35");
    w->BitBtn2->click();
    w->edP2_00->setText("157");
    drive->SetReg(0x0220, 11);
    int page = 0;
    TParaForm_F::showModal = [&](TParaForm_F&, int code) {
        page = code;
        return PDLG_YES;
    };
    w->BitBtn3->click();
    EXPECT_EQ(page, 211);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Download to Drive?");
    EXPECT_EQ(drive->Reg(0x0220), 10);
    EXPECT_EQ(drive->Reg(0x0200), 157);
    EXPECT_EQ(w->stC2_00->text().toStdString(), "157");
    EXPECT_TRUE(shown.empty()) << shown.back();
}

// The drive holds P2-49 and P2-47 values that no list entry has: imported,
// the lists show none; a ticked list stops its download with the parameter
// named and nothing written; unticked, the rest is written and the drive keeps
// its P2-49 and P2-47.
TEST_F(GainPanelUi, DownloadOfListsWithoutAnEntry) {
    Open(4);
    drive->SetReg(0x0262, 49);
    drive->SetReg(0x025E, 47);
    drive->SetReg(0x0240, 0);  // P2-32: manual gain mode
    w->bbUpload->click();
    ASSERT_TRUE(shown.empty()) << shown.back();
    EXPECT_EQ(w->cbCP249->currentIndex(), -1);
    w->BitBtn2->click();
    EXPECT_EQ(w->cbP249->currentIndex(), -1);
    EXPECT_EQ(w->cbP247->currentIndex(), -1);
    w->edP2_00->setText("157");
    drive->ClearWriteLog();
    w->BitBtn3->click();
    EXPECT_EQ(shown, (std::vector<std::string>{"Download Abort !\n\nP2-49 Input Error!",
                                               "Download Abort !\n\nP2-47 Input Error!"}));
    EXPECT_TRUE(asked.empty()) << "refused before the question";
    EXPECT_TRUE(drive->WriteLog().empty());

    shown.clear();
    w->CheckBox[8]->setChecked(false);
    w->CheckBox[9]->setChecked(false);
    w->BitBtn3->click();
    EXPECT_TRUE(shown.empty()) << shown.back();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(drive->Reg(0x0200), 157);
    EXPECT_EQ(w->stC2_00->text().toStdString(), "157");
    EXPECT_EQ(drive->Reg(0x0262), 49);
    EXPECT_EQ(drive->Reg(0x025E), 47);
    EXPECT_EQ(gComLockOwner.load(), 0);
}

// The drive is lost in the middle of a request, its port vanishing or the
// drive falling silent: while a jog runs (every box takes the focus, and a
// window that loses the focus ends a jog) or once a download was confirmed.
// One message says the loss (the main window's for the vanished port, the
// gain window's naming the silent drive), the program goes off-line and the
// panel closes; the window's own failures go to the error pane.
TEST_F(GainPanelUi, ADriveLostMidRequestGivesOneMessage) {
    struct Case {
        const char* name;
        bool download, vanish;
        const char* said;    // the one box
        const char* inPane;  // a failure of the window's own
    };
    const Case cases[] = {
        {"jog, the port vanishes", false, true, "Unable to access device!  Switch to off-line!",
         "The jog could not be stopped!\n"},
        {"jog, the drive falls silent", false, false, "The jog could not be stopped!\n",
         "Restore Mode and Parameters Failed !\n"},
        {"download, the port vanishes", true, true, "Unable to access device!  Switch to off-line!",
         "Download Abort !\n"},
        {"download, the drive falls silent", true, false, "Download Abort !\n", "Download Abort !\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WithMainWindow();
        Open(4);
        auto lose = [&] {
            if (c.vanish) {
                drive->Stop();
                return;
            }
            drive->SetRegFault(0x040A, 4);         // the jog's release is not carried out ...
            drive->SetFault(sim::Fault::NoReply);  // ... and nothing is answered
        };
        QWidget other;
        if (c.download) {
            drive->SetReg(0x0240, 0);  // P2-32: manual gain mode
            drive->SetReg(0x0262, 0);  // P2-49 and P2-47: entries of their lists
            drive->SetReg(0x025E, 0);
            w->bbUpload->click();
            w->BitBtn2->click();
            ASSERT_TRUE(shown.empty()) << shown.back();
            TGain_Jog_F::askYesNo = [&](const std::string&, const std::string&) {
                lose();
                return true;
            };
            w->BitBtn3->click();
        } else {
            w->cbxEnabelPanel->click();
            ASSERT_TRUE(shown.empty()) << shown.back();
            w->bbServoON->click();
            ASSERT_TRUE(Pump([&] { return w->bbJogP->isEnabled(); }));
            emit w->bbJogP->pressed();
            ASSERT_TRUE(Pump([&] { return motor->SpeedRpm() > 50; }));
            BoxesTakeTheFocus();
            lose();
            emit w->bbJogP->released();
            other.show();
            QApplication::setActiveWindow(&other);
        }
        EXPECT_TRUE(Pump([] { return !gOnLine.load(); }, 15000ms));
        Pump([] { return false; }, 1500ms);  // what else would come
        ASSERT_EQ(shown.size(), 1u) << testing::PrintToString(shown);
        EXPECT_EQ(shown[0].rfind(c.said, 0), 0u) << shown[0];
        if (!c.vanish) {
            EXPECT_NE(shown[0].find("KIVO-R7 Servo (COM9, station 1): The drive does not answer!"), std::string::npos)
                << shown[0];
        }
        EXPECT_TRUE(InPane(c.inPane)) << testing::PrintToString(pane);
        EXPECT_FALSE(w->cbxEnabelPanel->isChecked());
        EXPECT_FALSE(GainPanelOpen());
        if (!c.download) EXPECT_TRUE(w->Panel.PanelApplied) << "the restore is owed to this drive";
        w->close();
        w.release();
        QApplication::processEvents();
        motor.reset();
        drive.reset();
        CloseMainWindow();
        shown.clear();
        pane.clear();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
}

// The "In Drive" column shows only what was read from the drive: blank
// before any read and, after a read that stopped, blank for every value it
// did not reach (earlier reads included). "<<===" leaves the calculation
// column's own value where the drive's was not read.
TEST_F(GainPanelUi, AValueNotReadIsBlankAndNotImported) {
    struct Case {
        const char* name;
        bool readFirst;
        std::uint16_t stopsAt;  // the read that fails (0: no read)
        bool p137, p200, p249;  // read
    };
    const Case cases[] = {
        {"before any read", false, 0, false, false, false},
        {"a read stopping at P2-49", false, 0x0262, true, true, false},
        {"a second read stopping at P2-00", true, 0x0200, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(4);
        drive->SetReg(0x014A, 45);   // P1-37
        drive->SetReg(0x0200, 157);  // P2-00
        drive->SetReg(0x0262, 3);    // P2-49
        if (c.readFirst) {
            w->bbUpload->click();
            ASSERT_EQ(w->cbCP249->currentIndex(), 3);
        }
        if (c.stopsAt) {
            drive->SetFaultFromRead(c.stopsAt, sim::Fault::Exception);
            w->bbUpload->click();
            drive->SetFaultFromRead(c.stopsAt, sim::Fault::None);
            drive->SetFault(sim::Fault::None);
            ASSERT_FALSE(shown.empty());
        }
        EXPECT_EQ(w->stC1_37->text().toStdString(), c.p137 ? "4.5" : "");
        EXPECT_EQ(w->stC2_00->text().toStdString(), c.p200 ? "157" : "");
        EXPECT_EQ(w->cbCP249->currentText().toStdString(), c.p249 ? "[03]:2000" : "");
        w->edP1_37->setText("2.0");
        w->edP2_00->setText("111");
        w->cbP249->setCurrentIndex(5);
        w->BitBtn2->click();
        EXPECT_EQ(w->edP1_37->text().toStdString(), c.p137 ? "4.5" : "2.0");
        EXPECT_EQ(w->edP2_00->text().toStdString(), c.p200 ? "157" : "111");
        EXPECT_EQ(w->cbP249->currentIndex(), c.p249 ? 3 : 5);
        w->close();
        w.release();
        QApplication::processEvents();
        motor.reset();
        drive.reset();
        shown.clear();
    }
}

// The T page: start, the watch to completion, the new gains in the column;
// a run still going when the window closes is ended.
TEST_F(GainPanelUi, AutoTuningPage) {
    sim::GainMotorConfig mc;
    mc.tuneWord = 0x4321;
    Open(2, 1003, mc);
    w->pgctlMethod->setCurrentIndex(1);
    ASSERT_TRUE(shown.empty()) << shown.back();
    EXPECT_EQ(w->edTime->text(), "10");
    EXPECT_EQ(w->edFreq->text(), "3");
    w->edTime->setText("1");
    w->bbCompute->click();
    ASSERT_TRUE(shown.empty()) << shown.back();
    EXPECT_TRUE(w->Tuning);
    EXPECT_EQ(w->bbCompute->text(), "Stop Tuning");
    EXPECT_EQ(w->ProgressBarTune->maximum(), 8);
    EXPECT_EQ(w->iTuneTimeLeft, 2000);
    EXPECT_FALSE(w->pgctlMethod->isEnabled());
    ASSERT_TRUE(Pump([&] { return !w->Tuning; }, 5000ms));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Auto Tuning Complete !");
    EXPECT_EQ(w->stC2_04->text(), "620");
    EXPECT_TRUE(w->pgctlMethod->isEnabled());

    // Closing while a run goes on clears P2-47's units digit.
    w->edTime->setText("10");
    w->ckAssignBW->click();
    w->rbX1->setChecked(true);
    w->bbCompute->click();
    ASSERT_TRUE(w->Tuning) << (shown.empty() ? "" : shown.back());
    EXPECT_EQ(drive->Reg(0x022F), 11);
    w->close();
    w.release();
    EXPECT_EQ(drive->Reg(0x022F), 10);
}

}  // namespace
}  // namespace kivo
