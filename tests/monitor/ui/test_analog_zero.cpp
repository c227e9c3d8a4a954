// Analog input zeroing under the offscreen platform against the simulated
// drive: the offsets of a T drive, the zeroing sequence, the unset guard word
// and the drives that have no zeroing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "monitor/AnalogZero_ds.h"
#include "monitor/ui/AnalogZero.h"
#include "params/ParaJobTest.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "WindowFit.h"

namespace kivo {
namespace {

using test::ParaJobTest;
using W = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

class AnalogZeroTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        IniSettings()->WriteString("DriveAccess", kZeroGuardWordKey, "0x5A5A");
    }
    void TearDown() override {
        if (w) w->close();
        QApplication::processEvents();
        w.release();
        SetShowMsgHandler(nullptr);
        ParaJobTest::TearDown();
    }
    void Open(int series) {
        StartDrive(series);
        auto c = drive->Config();
        c.zeroGuard = 0x5A5A;  // a T zeroes an offset only after this word
        drive->SetConfig(c);
        drive->SetReg(kRegSpeedOffset, 0xFFFD);
        drive->SetReg(kRegTorqueOffset, 12);
        drive->SetReg(kRegZeroCommand, 0);
        drive->ClearWriteLog();
        w.reset(new TAnalogZero_F);
        w->show();
        w->FormActivate();
    }
    // Runs the event loop until `done` holds, or 30 s pass on a loaded machine.
    template <class Pred>
    bool WaitUntil(Pred done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    W Writes() const {
        W out;
        for (const auto& x : drive->WriteLog()) out.emplace_back(x.addr, x.value);
        return out;
    }
    std::unique_ptr<TAnalogZero_F> w;
    std::vector<std::string> shown;
};

TEST_F(AnalogZeroTest, ATDriveShowsSignedOffsetsAndZeroesWithTheGuardWord) {
    Open(2);
    EXPECT_TRUE(w->bbSpeed->isEnabled());
    EXPECT_EQ(w->StaticText1->text().toStdString(), "-3");
    EXPECT_EQ(w->StaticText2->text().toStdString(), "12");
    w->bbSpeedClick();
    EXPECT_EQ(Writes(), (W{{0x0208, 0x5A5A}, {kRegZeroCommand, 7}}));
    EXPECT_EQ(w->stInfo->text().toStdString(), "");  // the drive measures
    EXPECT_TRUE(WaitUntil([&] { return !w->stInfo->text().isEmpty(); }));
    EXPECT_EQ(w->stInfo->text().toStdString(), "Speed Zeroing Success!");
    EXPECT_EQ(w->StaticText1->text().toStdString(), "0");
    EXPECT_EQ(w->StaticText2->text().toStdString(), "12");  // the torque offset is another command's
    EXPECT_TRUE(shown.empty());
}

TEST_F(AnalogZeroTest, AnUnsetGuardWordWritesNothing) {
    IniSettings()->WriteString("DriveAccess", kZeroGuardWordKey, "");
    Open(2);
    w->bbTorqueClick();
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_EQ(w->stInfo->text().toStdString(), "Torque Zeroing Fail!");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0], "");
}

TEST_F(AnalogZeroTest, AnR7LeavesBothButtonsDisabledAndTheTextsAlone) {
    Open(4);
    EXPECT_FALSE(w->bbSpeed->isEnabled());
    EXPECT_FALSE(w->bbTorque->isEnabled());
    EXPECT_EQ(w->StaticText1->text().toStdString(), "");
    DeviceID dev;
    std::string error;
    EXPECT_FALSE(SendZeroCommand(dev, kZeroSpeed, error));
    EXPECT_EQ(error, "Not KIVO-T Series! Can't work!");
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(AnalogZeroTest, OffLineTheCommandShowsTheLocksText) {
    Open(2);
    gOnLine = false;
    w->bbTorqueClick();
    EXPECT_EQ(w->stInfo->text().toStdString(), "Torque Zeroing Fail!");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Off-Line"), std::string::npos);
}

TEST_F(AnalogZeroTest, FitsInEnglish) {
    Open(2);
    QApplication::processEvents();
    for (const std::string& f : test::CheckWindowFit(w.get())) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace kivo
