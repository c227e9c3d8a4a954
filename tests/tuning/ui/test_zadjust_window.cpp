// The Z-position adjustment window under the offscreen platform against the
// simulated R7: the position's colour and fine scale, the firmware refusal,
// and what the close leaves on the drive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTimer>
#include <memory>

#include "shell/MainState.h"
#include "shell/Routines.h"
#include "tuning/MotorTest.h"
#include "tuning/ui/Zadjust.h"

namespace kivo {
namespace {

using test::MotorTest;

// Open builds the window into w, and the message handler appends every text to shown, so a test
// can drive the window by direct calls and then read its widgets, the simulated drive's registers
// and the messages.
class ZadjustWindowTest : public MotorTest {
protected:
    void SetUp() override {
        MotorTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    void TearDown() override {
        // The handler captures this fixture, so it is removed only after the window is destroyed
        // and pending events have run.
        w.reset();
        QApplication::processEvents();
        SetShowMsgHandler(nullptr);
        MotorTest::TearDown();
    }
    void Open() {
        w = std::make_unique<TZadjust_F>();
        // w owns the window; deletion on close would leave it dangling for the checks after
        // close() and for the reset in TearDown.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        w->FormActivate();
    }
    std::unique_ptr<TZadjust_F> w;
    std::vector<std::string> shown;
};

TEST_F(ZadjustWindowTest, ThePositionIsColouredByTheBand) {
    StartMotorDrive();
    Open();
    ASSERT_TRUE(w->Z.initDone) << w->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(w->Timer1->isActive());
    struct Case {
        std::int32_t z;
        const char* colour;
        bool fine;
    };
    const Case cases[] = {
        {-3, "#ff0000", true}, {12, "#008000", true}, {31, "#0000ff", false}, {2345, "#000000", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        drive->SetMotorZ(c.z);
        // Calling the tick directly refreshes the label at once, without waiting for the running
        // timer.
        w->Timer1Timer();
        EXPECT_EQ(w->stZpos->text().toStdString(), std::to_string(c.z));
        EXPECT_EQ(w->stZpos->styleSheet().toStdString(), std::string("color:") + c.colour + ";");
        EXPECT_EQ(w->tbZposII->isVisibleTo(w.get()), c.fine);
        if (c.fine) {
            EXPECT_EQ(w->tbZposII->value(), c.z);
        }
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(ZadjustWindowTest, FirmwareWithoutTheAdjustmentIsShownOnceAndCloseWritesNothing) {
    StartMotorDrive(4, 300, 0, true);
    Open();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Don't support this version of Firmware!");
    EXPECT_FALSE(w->Z.initDone);
    // Dropping the writes made while opening leaves only those of the close to be counted.
    drive->ClearWriteLog();
    w->close();
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_FALSE(FormOpen(FormId::Zadjust));
}

TEST_F(ZadjustWindowTest, CloseTakesTheDriveOutOfTheModeAndGivesTheInputsBack) {
    StartMotorDrive();
    Open();
    w->sbClearEMGSClick();
    // The memo shows the saved input setting in decimal: 289 is 0x0121, the value register 0x0214
    // must hold again after the close.
    EXPECT_NE(w->Memo1->toPlainText().toStdString().find("DI1:289"), std::string::npos);
    EXPECT_EQ(drive->Reg(0x0214), 0);
    w->close();
    EXPECT_EQ(drive->Reg(0x0214), 0x0121);
    EXPECT_EQ(drive->Reg(0x0216), 0x0122);
    EXPECT_EQ(drive->Reg(0x0248), 0x0123);
    EXPECT_EQ(drive->Reg(0x023C), 0xFFFB);
    EXPECT_EQ(drive->Reg(0xFE22), 0);
    ASSERT_FALSE(shown.empty());
    // Only the last message is compared, so earlier ones may precede the re-boot notice.
    EXPECT_EQ(shown.back(), "Please re-boot the Drive again!");
}

}  // namespace
}  // namespace kivo
