// The motor identification run from the scope window against a simulated
// R7 on its streaming link whose motor has known R, L and KE: the whole
// chain and its gains, and the runs that must end with nothing written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "DriveSim.h"
#include "SimMotorSignals.h"
#include "SimZrwScope.h"
#include "link/ComLock.h"
#include "link/ZrwTestKit.h"
#include "params/Para_ds.h"
#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeFFT.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "tuning/MotorIdent.h"

namespace kivo {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint16_t kWord1 = 0x1A2B, kWord2 = 0x3C4D, kModeA = 0x0A0A, kModeB = 0x0B0B;
constexpr std::uint16_t kH309 = 0xFF12, kH310 = 0xFF14, kP112 = 0x0118, kP560 = 0x0578;

class ScopeIdentTest : public test::ZrwTest {
protected:
    void SetUp() override {
        ZrwTest::SetUp();
        CreateComMutex(dir.file("locks"));
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        IniSettings()->WriteString("DriveAccess", kUnlockWord1Key, "0x1A2B");
        IniSettings()->WriteString("DriveAccess", kUnlockWord2Key, "0x3C4D");
        IniSettings()->WriteString("DriveAccess", kIdentModeAKey, "0x0A0A");
        IniSettings()->WriteString("DriveAccess", kIdentModeBKey, "0x0B0B");
    }
    void TearDown() override {
        if (w && gScopeRunning.load() == 1) w->bbRunClick();
        delete w.data();
        delete spectrum;
        if (link) link->CloseCom();
        gComm.store(std::make_shared<BASE_COMM>());
        link.reset();
        drive.reset();
        gOnLine = false;
        gDevice.Clear();
        SetShowMsgHandler(nullptr);
        ZrwTest::TearDown();
    }
    void StartDrive(const sim::MotorModel& motor) {
        sim::SimConfig c;
        c.station = 1;
        c.framing = sim::Framing::RTU;
        c.baud = 921600;
        c.stopBits = 2;
        c.series = 4;
        c.firmware = 1020;
        c.zrw = true;
        c.unlockWord1 = kWord1;
        c.unlockWord2 = kWord2;
        c.motor = motor;
        c.motor.p501Word = kModeB;
        drive = std::make_unique<sim::CDriveSim>(c);
        ASSERT_TRUE(drive->Start());
        sim::MapZrwScopeRegisters(*drive);
        drive->SetReg(0x0310, 0x0140);
        link = std::make_shared<CZRW_COMM>();
        Open(*link, drive->PtyPath());
        gComm.store(link);
        gOnLine = true;
        gDevice.Clear();
        gDevice.family = 3;
        gDevice.series = 4;
        gDevice.firmware = 1020;
        spectrum = new TScopeFFT_F;
        w = new TScopeALL_F(nullptr, nullptr);
        w->SpectrumWindow = spectrum;
        w->SpectrumModal = false;
        w->show();
        QApplication::processEvents();
        ASSERT_FALSE(w->Failed());
        drive->ClearWriteLog();
    }
    static sim::MotorModel Motor() {
        sim::MotorModel m;
        EXPECT_TRUE(sim::ParseMotorOption("R=2.0,L=0.005,KE=0.03,rated=3000", m));
        return m;
    }
    // Runs the event loop until the identification has ended (or the time is up).
    bool RunToEnd(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!w->Ident->bIdentActive && gScopeRunning.load() == 0) {
                // The end or a halt: nothing pending for a moment.
                const auto quiet = Clock::now() + std::chrono::milliseconds(300);
                while (Clock::now() < quiet) QApplication::processEvents(QEventLoop::AllEvents, 5);
                if (!w->Ident->bIdentActive && gScopeRunning.load() == 0) return true;
            }
        }
        return false;
    }
    std::vector<std::uint16_t> WritesTo(std::uint16_t reg) const {
        std::vector<std::uint16_t> out;
        for (const sim::SimWrite& x : drive->WriteLog())
            if (x.addr == reg) out.push_back(x.value);
        return out;
    }
    std::string Memo() const { return w->Memo1->toPlainText().toStdString(); }

    std::unique_ptr<sim::CDriveSim> drive;
    std::shared_ptr<CZRW_COMM> link;
    TScopeFFT_F* spectrum = nullptr;
    QPointer<TScopeALL_F> w;
    std::vector<std::string> shown;
};

TEST_F(ScopeIdentTest, TheChainReadsRLAndKeFromTheMotorAndProgramsTheCurrentLoop) {
    const sim::MotorModel m = Motor();
    StartDrive(m);
    w->ToolButton15Click();
    ASSERT_TRUE(w->Ident->bIdentActive) << (shown.empty() ? "" : shown.back());
    ASSERT_TRUE(RunToEnd(120000)) << Memo();
    const CMotorIdent& k = *w->Ident;
    ASSERT_NE(Memo().find("Run KE over! KE="), std::string::npos) << Memo();
    EXPECT_NEAR(k.dR, m.R, 0.05 * m.R) << Memo();
    EXPECT_NEAR(k.dL, m.L, 0.05 * m.L) << Memo();
    EXPECT_NEAR(k.dKE, m.KE, 0.05 * m.KE) << Memo();
    // A run whose capture holds no steady part at its speed is left out of
    // the mean: on a loaded machine a capture can start late in a run, so
    // runs may drop out, while the mean above stays on the motor's KE. The
    // mean needs one run at least.
    EXPECT_GE(k.nKECount, 1);
    // The gains come from the first inductance pass.
    const std::size_t at = Memo().find("dL=");
    ASSERT_NE(at, std::string::npos);
    const double dL1 = std::stod(Memo().substr(at + 3));
    EXPECT_NEAR(dL1, m.L, 0.05 * m.L);
    EXPECT_EQ(WritesTo(kH309),
              (std::vector<std::uint16_t>{17, static_cast<std::uint16_t>(std::trunc(dL1 * 43982.2971502571))}));
    EXPECT_EQ(WritesTo(kH310), (std::vector<std::uint16_t>{37, static_cast<std::uint16_t>(std::trunc(k.dR / dL1))}));
    EXPECT_EQ(WritesTo(kP112), (std::vector<std::uint16_t>{100, 105, 110, 115, 120, 125, 130, 135, 140, 145}));
    EXPECT_EQ(WritesTo(kP560).front(), 30000);
    EXPECT_EQ(WritesTo(kP560).back(), 3000);
    // The drive is left without a stream and the lock free.
    EXPECT_FALSE(drive->Streaming());
    EXPECT_EQ(w->bbRun->text(), "Run");
    ASSERT_TRUE(LockCom(COMLOCK_MAIN_FORM));
    UnlockCom();
    EXPECT_TRUE(shown.empty()) << shown.front();
}

TEST_F(ScopeIdentTest, UnsetWordsNoCurrentAndStopEndTheRunWithoutGains) {
    // A mode word unset: refused before anything is written.
    StartDrive(Motor());
    IniSettings()->WriteString("DriveAccess", kIdentModeBKey, "");
    w->ToolButton15Click();
    EXPECT_FALSE(w->Ident->bIdentActive);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("IdentModeB"), std::string::npos) << shown[0];
    EXPECT_TRUE(drive->WriteLog().empty());
    IniSettings()->WriteString("DriveAccess", kIdentModeBKey, "0x0B0B");

    // Stop during the first resistance capture: nothing after it. The stop
    // condition the chain ticked has its controls usable, as a click leaves them.
    w->ToolButton15Click();
    ASSERT_TRUE(w->Ident->bIdentActive);
    ASSERT_EQ(gScopeRunning.load(), 1);
    EXPECT_TRUE(w->cbEnableStopMode->isChecked());
    for (QWidget* c : std::initializer_list<QWidget*>{w->rdgpChannel, w->rdgpOperation, w->edValue, w->edLastingTime})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    w->bbRunClick();
    EXPECT_FALSE(w->Ident->bIdentActive);
    ASSERT_TRUE(RunToEnd(3000));
    EXPECT_EQ(WritesTo(kP112), (std::vector<std::uint16_t>{100}));
    TearDown();
    SetUp();

    // A motor whose current reads 0 (H3-11 = 0): the fit has no slope.
    sim::MotorModel m = Motor();
    m.h3_11 = 0;
    StartDrive(m);
    w->ToolButton15Click();
    ASSERT_TRUE(RunToEnd(60000)) << Memo();
    EXPECT_NE(Memo().find("Error(2)!!!!!!!!"), std::string::npos) << Memo();
    EXPECT_EQ(WritesTo(kH309), (std::vector<std::uint16_t>{17}));
    EXPECT_EQ(WritesTo(kH310), (std::vector<std::uint16_t>{37}));
    EXPECT_FALSE(w->Ident->gainsWritten);
    EXPECT_FALSE(drive->Streaming());
}

}  // namespace
}  // namespace kivo
