// The system analysis window and its step dialog against the simulated R7
// and T7 on the streaming link: a whole measurement through the drive's
// sweep of a known plant, the refusals before anything is written, and the
// drive put back after every way the measurement can end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <thread>

#include "DriveSim.h"
#include "SimSysDist.h"
#include "SimZrwScope.h"
#include "link/ComLock.h"
#include "link/ZrwTestKit.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "tuning/SysDist.h"
#include "tuning/ui/SysDist.h"
#include "tuning/ui/SysDistDlg.h"
#include "BodeTestSet.h"

namespace kivo {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kW1 = 0x1A2B, kW2 = 0x3C4D, kT7A = 0x0A0B, kT7B = 0x0C0D, kMode = 0x0E0F, kBar = 0x0F1E;
constexpr std::uint16_t kP5_01 = 0x0502, kP1_01 = 0x0102, kP2_47 = 0x025E, kH2_28 = 0xFE38, kP0_01 = 0x0002, kP3_08 = 0x0310;

// How the measurement is ended by the test.
enum class End { Finish, CancelServoPage, CancelWarningPage, EmergencyStop, CloseDialog, CloseWindow };

class SysDistTest : public test::ZrwTest {
protected:
    void SetUp() override {
        ZrwTest::SetUp();
        CreateComMutex(dir.file("locks"));
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        for (auto [key, v] : {std::pair{"UnlockWord1", kW1},
                              {"UnlockWord2", kW2},
                              {kT7UnlockWord1Key, kT7A},
                              {kT7UnlockWord2Key, kT7B},
                              {kR7ModeCommandKey, kMode},
                              {kBarCodeCommandKey, kBar}})
            IniSettings()->WriteString("DriveAccess", key, std::to_string(v));
    }
    void TearDown() override {
        delete w.data();
        if (link) link->CloseCom();
        gComm.store(std::make_shared<BASE_COMM>());
        link.reset();
        drive.reset();
        gOnLine = false;
        gDevice.Clear();
        gGainPanelOn = 0;
        SetFormOpen(FormId::Gain_Jog, false);
        SetShowMsgHandler(nullptr);
        ZrwTest::TearDown();
    }
    void StartDrive(int series, std::int32_t firmware, bool servoOn = false,
                    const std::function<void(sim::SimConfig&)>& tweak = {}) {
        sim::SimConfig c;
        c.station = 1;
        c.framing = sim::Framing::RTU;
        c.baud = 921600;
        c.stopBits = 2;
        c.series = static_cast<std::int16_t>(series);
        c.firmware = firmware;
        c.zrw = true;
        c.unlockWord1 = kW1;
        c.unlockWord2 = kW2;
        c.encoderUnlock = {kW2, kMode, kBar};  // the R7 keeps its bar code behind these
        if (tweak) tweak(c);
        drive = std::make_unique<sim::CDriveSim>(c);
        ASSERT_TRUE(drive->Start());
        sim::MapZrwScopeRegisters(*drive);
        sim::MapSysDistRegisters(*drive);
        drive->SetReg(kP3_08, 0x0140);
        drive->SetReg(kP1_01, 2);
        drive->SetReg(kP2_47, 0x0011);
        drive->SetReg(0x005C, servoOn ? 2 : 0);
        // Settings the analysis changes, with values of their own in both words.
        drive->SetReg(kP5_01, 3);
        drive->SetReg(kP5_01 + 1, 0x0002);
        drive->SetReg(kP1_01 + 1, 0x0001);
        for (std::uint16_t a = 8; a < 16; ++a) drive->SetReg(a, static_cast<std::uint16_t>(0x0100 + a));
        for (std::uint16_t a = 0xFE3A; a < 0xFE46; ++a) drive->SetReg(a, static_cast<std::uint16_t>(a - 0xFE00));
        link = std::make_shared<CZRW_COMM>();
        Open(*link, drive->PtyPath());
        gComm.store(link);
        gOnLine = true;
        gDevice.Clear();
        gDevice.family = 3;
        gDevice.series = static_cast<std::int16_t>(series);
        gDevice.firmware = static_cast<std::int16_t>(firmware);
        w = new TSysDist_F;
        w->show();
        QApplication::processEvents();
        drive->ClearWriteLog();
        before.clear();
        for (std::uint32_t a = 0; a < 0x10000; ++a)
            before[static_cast<std::uint16_t>(a)] = drive->Reg(static_cast<std::uint16_t>(a));
    }
    static void Spin(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    static bool SpinUntil(const std::function<bool()>& done, int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!done() && Clock::now() < end) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    bool Streaming() const { return drive->Streaming(); }
    // Runs a measurement, the dialog played by `play` (it gets the shown dialog).
    void Run(const std::function<void(TSysDistDlg_F&)>& play) {
        w->runDialog = [&](TSysDistDlg_F& d) {
            d.show();
            QApplication::processEvents();
            play(d);
        };
        w->bbRunClick();
    }
    // Yes on both pages (the servo-on page only when it is shown).
    static void Start(TSysDistDlg_F& d) {
        if (d.Step() == 1) d.bbStep1_Yes->click();
        ASSERT_EQ(d.Step(), 2) << d.stErr->text().toStdString();
        d.bbStep2_Yes->click();
        ASSERT_EQ(d.Step(), 3);
    }
    bool LockFree() {
        if (!LockCom(COMLOCK_MAIN_FORM)) return false;
        UnlockCom();
        return true;
    }
    // The drive is as it was before Run: mode, auto-tuning setting, no
    // sweep and no stream; the link holds none of the window's queues.
    // The drive's last put-back write has gone out (the put-back runs on a
    // thread of its own): P2-08 closed with the second unlock word, the
    // stream's P3-08 and the saved settings back.
    bool PutBack() const {
        const std::vector<sim::SimWrite> log = drive->WriteLog();
        return !log.empty() && log.back().addr == 0x0210 && log.back().value == kW2 && drive->Reg(kP3_08) == 0x0140 &&
               drive->Reg(kP2_47) == 0x0011 && drive->Reg(kH2_28) == 0;
    }
    void ExpectRestored() {
        EXPECT_TRUE(SpinUntil([&] { return PutBack(); }, 20000));
        // Every register the analysis wrote holds both its words as before;
        // only the command register and the bar-code mailbox keep the last
        // command given.
        std::set<std::uint16_t> written;
        for (const sim::SimWrite& wr : drive->WriteLog()) {
            // P2-30's commands (-1, -7) are the low word; its high word stays 0 throughout.
            if (wr.addr == 0x023D) {
                EXPECT_EQ(wr.value, 0) << "P2-30 high word";
            }
            written.insert(static_cast<std::uint16_t>(wr.addr & 0xFFFE));
            written.insert(static_cast<std::uint16_t>(wr.addr | 1));
        }
        for (std::uint16_t a : written) {
            if ((a & 0xFFFE) == 0x0210 || (a >= 0xFE24 && a < 0xFE2A)) continue;
            EXPECT_EQ(drive->Reg(a), before[a]) << "register 0x" << std::hex << a;
        }
        EXPECT_EQ(drive->Reg(kP1_01), 2);
        EXPECT_EQ(drive->Reg(kP2_47), 0x0011);
        EXPECT_EQ(drive->Reg(kH2_28), 0);
        EXPECT_EQ(drive->Reg(kP3_08), 0x0140);
        EXPECT_TRUE(SpinUntil([&] { return !Streaming(); }, 1000));
        EXPECT_EQ(gScopeRunning.load(), 0);
        CQueue_Short* q[4] = {};
        link->ScopeBuffers(q);
        EXPECT_EQ(q[0], nullptr);
        EXPECT_EQ(gAnalysisIdle.load(), 1);
        EXPECT_TRUE(LockFree());
    }

public:
    std::map<std::uint16_t, std::uint16_t> before;
    std::unique_ptr<sim::CDriveSim> drive;
    std::shared_ptr<CZRW_COMM> link;
    QPointer<TSysDist_F> w;
    std::vector<std::string> shown;
};

// The measured curve follows the simulated plant within 1 dB and 5 degrees.
void ExpectPlant(const BODE_DS& a, const sim::SimConfig& cfg) {
    int checked = 0;
    for (std::int32_t k = a.nS; k <= a.nE; ++k) {
        const double f = a.sys_frq[static_cast<std::size_t>(k)];
        if (f < 20 || f > 1500) continue;
        const std::complex<double> h = sim::SweepPlantResponse(cfg, f);
        const double db = 20 * std::log10(std::abs(h));
        const double deg = std::arg(h) * 180 / std::numbers::pi;
        double dd = a.sys_phs[static_cast<std::size_t>(k)] - deg;
        dd = std::remainder(dd, 360.0);
        ASSERT_NEAR(a.sys_mag[static_cast<std::size_t>(k)], db, 1.0) << f << " Hz";
        ASSERT_NEAR(dd, 0, 5.0) << f << " Hz";
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST_F(SysDistTest, MeasuresThePlantAndPutsTheDriveBack) {
    struct Case {
        int series;
        std::int32_t firmware;
        bool servoOn;
        std::int32_t sampleRate, streamRate;
    };
    for (const Case& c : {Case{4, 1038, false, 8000, 8000}, Case{5, 1009, true, 4000, 2000}}) {
        SCOPED_TRACE(c.series);
        StartDrive(c.series, c.firmware, c.servoOn);
        shown.clear();
        bool finished = false;
        Run([&](TSysDistDlg_F& d) {
            EXPECT_EQ(d.Step(), c.servoOn ? 2 : 1);
            Start(d);
            finished = SpinUntil([&] { return !d.isVisible(); }, 15000);
            if (!finished)
                ADD_FAILURE() << "progress " << d.ProgressBar1->value() << " streaming " << Streaming() << " "
                              << d.stErrSataus->text().toStdString() << " rows " << drive->Stream().rows;
        });
        ASSERT_TRUE(finished) << (shown.empty() ? "" : shown.back());
        ASSERT_EQ(shown, std::vector<std::string>{"OK!"});
        EXPECT_GT(drive->Stream().rows, 4396u);  // the sweep came through the stream
        const BODE_DS& a = w->bode_a;
        ASSERT_TRUE(a.bReady);
        EXPECT_EQ(a.nSampleRate, c.sampleRate);
        EXPECT_EQ(a.nSampleFrq, c.streamRate);
        EXPECT_EQ(a.nDataSize, 4096);
        EXPECT_EQ(a.bDataBad, 0);
        EXPECT_EQ(a.nSavedCtrlMode, 2);
        EXPECT_EQ(a.nH100, 1234);
        EXPECT_EQ(a.nH101, 5678);
        if (c.series == 5) {
            EXPECT_STREQ(a.BarCode.data(), "T7SIM-0000012345");
        }
        ExpectPlant(a, drive->Config());
        ExpectRestored();
        EXPECT_EQ(w->stText->text(), "");
        delete w.data();
        link->CloseCom();
        drive.reset();
    }
}

TEST_F(SysDistTest, RefusalsWriteNothing) {
    struct Case {
        const char* what;
        int series;
        std::int32_t firmware;
        std::function<void(SysDistTest&)> arrange;
        std::string text;  // what the user is shown (the message or the error page)
    };
    const std::string old =
        "This version of firmware has not yet support System Analysis!\n"
        "Please update new firmware V1.038 and upward to enable System Analysis! ";
    const Case cases[] = {
        {"R7 1037", 4, 1037, {}, old},
        {"T7 1008", 5, 1008, {}, old},
        {"alarm", 4, 1038, [](SysDistTest& t) { t.drive->SetReg(kP0_01, 13); },
         "There is Alarm occurred! Please clear alarm and then execute this function!"},
        {"panel open", 4, 1038,
         [](SysDistTest&) {
             SetFormOpen(FormId::Gain_Jog, true);
             gGainPanelOn = 1;
         },
         "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!"},
        {"word unset", 4, 1038, [](SysDistTest&) { IniSettings()->WriteString("DriveAccess", kBarCodeCommandKey, ""); },
         ""},
        {"no points", 4, 1038, [](SysDistTest& t) { t.w->edPower->setText("-1"); }, "  Input error!"},
        {"bad rated current", 4, 1038, [](SysDistTest& t) { t.w->edRatedCurrent->setText("5x"); },
         "Rated Current(%)  Input error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartDrive(c.series, c.firmware);
        if (c.arrange) c.arrange(*this);
        drive->ClearWriteLog();
        shown.clear();
        std::string page;
        Run([&](TSysDistDlg_F& d) {
            if (d.Step() != 0) return d.reject();
            page = d.stErr->text().toStdString();
            // The error page can be left with its button.
            ASSERT_TRUE(d.bbErrOK->isVisible());
            d.bbErrOK->click();
            EXPECT_FALSE(d.isVisible());
        });
        const std::string got = !page.empty() ? page : shown.empty() ? "(nothing)" : shown.front();
        if (c.text.empty())
            EXPECT_NE(got, "(nothing)");
        else
            EXPECT_EQ(got, c.text);
        EXPECT_TRUE(drive->WriteLog().empty()) << drive->WriteLog().size() << " writes, first at 0x" << std::hex
                                               << (drive->WriteLog().empty() ? 0 : drive->WriteLog()[0].addr);
        EXPECT_TRUE(LockFree());
        EXPECT_EQ(gAnalysisIdle.load(), 1);
        delete w.data();
        link->CloseCom();
        drive.reset();
        gGainPanelOn = 0;
        SetFormOpen(FormId::Gain_Jog, false);
        IniSettings()->WriteString("DriveAccess", kBarCodeCommandKey, std::to_string(kBar));
    }
}

// The run ticks the A line box: a run refused for its inputs shows the A
// line all the same.
TEST_F(SysDistTest, ARunRefusedForItsInputsShowsTheALineItTicked) {
    StartDrive(4, 1038);
    w->bode_a = MakeSet(3);
    w->DrawBode();
    const QImage withA = w->magImage();
    w->cbShowAline->click();
    ASSERT_NE(w->magImage(), withA);
    w->edRatedCurrent->setText("5x");
    shown.clear();
    w->bbRunClick();
    EXPECT_EQ(shown, std::vector<std::string>{"Rated Current(%)  Input error!"});
    EXPECT_TRUE(w->cbShowAline->isChecked());
    EXPECT_EQ(w->magImage(), withA);
}

TEST_F(SysDistTest, EveryOtherEndPutsTheDriveBack) {
    for (End end :
         {End::CancelServoPage, End::CancelWarningPage, End::EmergencyStop, End::CloseDialog, End::CloseWindow}) {
        SCOPED_TRACE(static_cast<int>(end));
        StartDrive(4, 1038);
        shown.clear();
        Run([&](TSysDistDlg_F& d) {
            ASSERT_EQ(d.Step(), 1);
            if (end == End::CancelServoPage) return d.bbStep1_Cancel->click();
            d.bbStep1_Yes->click();
            if (end == End::CancelWarningPage) return d.bbStep2_Cancel->click();
            d.bbStep2_Yes->click();
            ASSERT_TRUE(SpinUntil([&] { return d.ProgressBar1->value() > 0; }, 3000));
            if (end == End::EmergencyStop) {
                EXPECT_FALSE(d.bbStep3_Cancel->isVisibleTo(&d));
                d.bbStep3_Stop->click();
                EXPECT_TRUE(d.bbStep3_Cancel->isVisibleTo(&d));
                d.bbStep3_Cancel->click();
            } else if (end == End::CloseDialog) {
                d.close();
            } else {
                w->close();
            }
        });
        Spin(50);
        if (end == End::EmergencyStop) {
            EXPECT_EQ(drive->Reg(0x005C) & 2, 0);  // the servo went off
        }
        ExpectRestored();
        EXPECT_FALSE(w && w->bode_a.bReady);
        EXPECT_TRUE(shown.empty()) << shown.front();
        if (w) delete w.data();
        link->CloseCom();
        drive.reset();
    }
}

// The drive stops answering mid-run (a process stopped by a signal): the
// emergency stop keeps the window served and names the drive as silent;
// once the drive answers again every setting goes back, the stream's P3-08
// included, and no write that reached the drive is reported as failed. The
// dialog may be left while the drive is silent.
TEST_F(SysDistTest, AnEmergencyStopOnASilentDriveRestoresItWhenItAnswers) {
    for (bool leaveWhileSilent : {false, true}) {
        SCOPED_TRACE(leaveWhileSilent);
        StartDrive(4, 1038, true);
        shown.clear();
        std::string silent;
        Run([&](TSysDistDlg_F& d) {
            Start(d);
            ASSERT_TRUE(SpinUntil([&] { return d.ProgressBar1->value() > 0; }, 3000));
            drive->SetHeld(true);
            Spin(150);
            int beats = 0;
            QTimer beat(&d);
            QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
            beat.start(20);
            QTimer::singleShot(0, &d, [&] { d.bbStep3_Stop->click(); });
            EXPECT_TRUE(SpinUntil([&] { return beats >= 25 && d.stErrSataus->text().contains("does not answer"); },
                                  15000))
                << beats << " beats; " << d.stErrSataus->text().toStdString();
            silent = d.stErrSataus->text().toStdString();
            EXPECT_TRUE(d.bbStep3_Cancel->isVisibleTo(&d));
            if (leaveWhileSilent) d.bbStep3_Cancel->click();
            drive->SetHeld(false);
            ASSERT_TRUE(SpinUntil([&] { return PutBack(); }, 30000));
            if (!leaveWhileSilent) d.bbStep3_Cancel->click();
        });
        EXPECT_EQ(silent.rfind("The drive does not answer!", 0), 0u) << silent;
        ExpectRestored();
        EXPECT_EQ(drive->Reg(0x005C) & 2, 0);  // the servo went off
        EXPECT_TRUE(shown.empty()) << shown.front();
        delete w.data();
        link->CloseCom();
        drive.reset();
    }
}

// A preparation or a start that fails part-way: closing the dialog puts
// back what was written, and a setting the drive refused is not written again.
TEST_F(SysDistTest, AFailedPreparationOrStartPutsTheDriveBack) {
    struct Case {
        const char* what;
        std::function<void(sim::SimConfig&)> tweak;
        std::uint16_t faultReg;  // a write refused here (0: none)
        bool atStart;            // the failure comes on the status page
    };
    const Case cases[] = {
        // P5-01 opens to another word than the configured mode command.
        {"P5-01 refused",
         [](sim::SimConfig& c) {
             c.motor.on = true;
             c.motor.p501Word = 0x0B0B;
         },
         0, false},
        {"H2-28 refused", {}, kH2_28, false},
        {"sweep setting refused", {}, 0xFE40, true},
        {"stream start refused", {}, kP3_08, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartDrive(4, 1038, true, c.tweak);
        if (c.faultReg) drive->SetRegFault(c.faultReg, 4);
        shown.clear();
        std::string error;
        Run([&](TSysDistDlg_F& d) {
            if (!c.atStart) {
                ASSERT_EQ(d.Step(), 0);
                error = d.stErr->text().toStdString();
                if (c.faultReg) drive->SetRegFault(c.faultReg, 0);
                d.close();
                return;
            }
            Start(d);
            error = d.stErrSataus->text().toStdString();
            EXPECT_TRUE(d.bbStep3_Cancel->isVisibleTo(&d));
            drive->SetRegFault(c.faultReg, 0);
            d.bbStep3_Cancel->click();
        });
        EXPECT_FALSE(error.empty());
        ExpectRestored();
        // A setting the drive refused was never changed: the restore does not write it again.
        EXPECT_TRUE(shown.empty()) << shown.front();
        delete w.data();
        link->CloseCom();
        drive.reset();
    }
}

TEST_F(SysDistTest, AStatusAnswerMidCaptureMarksTheDataAsLost) {
    StartDrive(4, 1038, true);
    sim::CSimStatusPacket status(*drive, 100);
    bool finished = false;
    Run([&](TSysDistDlg_F& d) {
        Start(d);
        finished = SpinUntil([&] { return !d.isVisible(); }, 15000);
    });
    ASSERT_TRUE(finished);
    EXPECT_EQ(w->bode_a.bDataBad, 1);
    EXPECT_EQ(w->stText->text(), "A-Line Data is not perfect! Including lost data!");
    EXPECT_GE(gStatusPacketCount.load(), 1);
    ExpectRestored();
}

TEST_F(SysDistTest, GainReadTakesSignedLowWordFirstValues) {
    StartDrive(4, 1038);
    drive->SetReg(0x014A, 0x8000);  // P1-37: 32768
    drive->SetReg(0x014B, 0);
    drive->SetReg(0x0262, 0xFFFF);  // P2-49: -1
    drive->SetReg(0x0263, 0xFFFF);
    drive->SetReg(0x0208, 0x0010);  // P2-04: 0x20010
    drive->SetReg(0x0209, 0x0002);
    w->bbReadParClick();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(w->bode_a.nGainPar[0], 32768);
    EXPECT_EQ(w->bode_a.nGainPar[3], 0x20010);
    EXPECT_EQ(w->bode_a.nGainPar[13], -1);
    EXPECT_EQ(w->stR[13]->text(), "-1");
    // A failed read names its parameter; the values before it stay.
    drive->SetReadFault(0x0230, 2);
    w->bode_a.nGainPar[6] = 5;
    w->bbReadParClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Read P2-24 Failed! :", 0), 0u) << shown[0];
    EXPECT_EQ(w->bode_a.nGainPar[6], 5);
    EXPECT_EQ(w->stR[0]->text(), "32768");
    EXPECT_TRUE(LockFree());
}

TEST_F(SysDistTest, ALinkCutMidStreamEndsTheCaptureWithItsReason) {
    StartDrive(4, 1038, true);
    std::string status;
    Run([&](TSysDistDlg_F& d) {
        Start(d);
        ASSERT_TRUE(SpinUntil([&] { return d.ProgressBar1->value() > 0; }, 3000));
        drive->SetFault(sim::Fault::Vanish, 1);
        std::uint16_t word = 0;
        link->Read_N(0, 1, &word);  // the request that finds the port gone
        ASSERT_TRUE(SpinUntil([&] { return !d.stErrSataus->text().isEmpty(); }, 8000));
        status = d.stErrSataus->text().toStdString();
        EXPECT_TRUE(d.bbStep3_Cancel->isVisibleTo(&d));
        d.bbStep3_Cancel->click();
    });
    EXPECT_EQ(status.rfind("The link to the drive was lost! \n", 0), 0u) << status;
    EXPECT_EQ(gScopeRunning.load(), 0);
    CQueue_Short* q[4] = {};
    link->ScopeBuffers(q);
    EXPECT_EQ(q[0], nullptr);
    EXPECT_EQ(gAnalysisIdle.load(), 1);
    EXPECT_FALSE(ComLockedByThisThread());  // the lock refuses a failed link: nobody may hold it
    EXPECT_FALSE(w->bode_a.bReady);
}

}  // namespace
}  // namespace kivo
