// The gain tuning window: the machine type of the connected drive, the rows
// and tabs of each type, the computation, and the main window's entries.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <cstdlib>
#include <memory>

#include "SimGainMotor.h"
#include "params/ParaJobTest.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/TextsFixture.h"
#include "shell/ui/MAIN.h"
#include "scope/GainHooks.h"
#include "tuning/ui/Gain_Jog.h"

namespace kivo {
namespace {

using test::ParaJobTest;

class GainJogTest : public ParaJobTest {
protected:
    // Messages are collected in `shown` instead of opening a box, so a test can check their text
    // and number.
    void SetUp() override {
        ParaJobTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    // The window goes first, while the message handler and the simulated drive are still there.
    // The handler captures this fixture and gDevice is global, so both are reset before the next
    // test.
    void TearDown() override {
        w.reset();
        SetShowMsgHandler(nullptr);
        gDevice.Clear();
        ParaJobTest::TearDown();
    }
    // A window opened with the identity of a simulated drive of `series`.
    void OpenFor(int series) {
        StartDrive(series);
        DeviceID dev;
        ASSERT_TRUE(ReadDriveDevice(dev)) << gLastError.get();
        // The identity must be in gDevice before the window is built, as the machine type is
        // expected to be right without any further call.
        gDevice = dev;
        w = std::make_unique<TGain_Jog_F>();
        w->show();
    }
    // Asks whether the control would show with the window, so a hidden parent in between counts
    // but the window's own state does not.
    bool Shown(QWidget* c) const { return c->isVisibleTo(w.get()); }
    std::unique_ptr<TGain_Jog_F> w;
    std::vector<std::string> shown;
};

TEST_F(GainJogTest, TakesTheMachineTypeOfTheDrive) {
    struct Case {
        const char* name;
        int series;
        int type;
        bool onlineTab, wideRows, motorType, panel, x01, p225unit;
        int panelHeight, width;
    };
    // Each row pairs a drive series with the list index expected for it and the parts that type
    // shows. The last two numbers are the least height of the compute panel and the least width of
    // the window.
    const Case cases[] = {
        {"R7: notch rows, P2-25 unit, control panel", 4, MAC_R7, false, true, false, true, false, true, 118, 831},
        {"T: on-line tab, x 0.1, no control panel", 2, MAC_T, true, false, false, false, true, false, 47, 551},
        {"R: motor type", 1, MAC_R, false, false, true, true, false, false, 47, 831},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row's link and window are dropped before the next drive starts, so nothing
        // of the earlier type remains in the checks.
        if (auto comm = GetComm()) comm->CloseCom();
        w.reset();
        OpenFor(c.series);
        EXPECT_TRUE(FormOpen(FormId::Gain_Jog));
        EXPECT_EQ(w->cbMacType->currentIndex(), c.type);
        EXPECT_EQ(w->cbMacType->count(), 7);
        EXPECT_EQ(w->cbMacType->itemText(4), "KIVO-R7");
        EXPECT_FALSE(w->cbMacType->isEnabled());
        EXPECT_EQ(w->pgctlMethod->isTabVisible(1), c.onlineTab);
        EXPECT_TRUE(w->pgctlMethod->isTabVisible(0));
        // The casts give the list one element type; the controls are of different classes and the
        // loop could not deduce it otherwise.
        for (QWidget* row : {static_cast<QWidget*>(w->cbP249), static_cast<QWidget*>(w->cbP247),
                             static_cast<QWidget*>(w->edP2_43), static_cast<QWidget*>(w->stC2_46),
                             static_cast<QWidget*>(w->lbP2_45), static_cast<QWidget*>(w->CheckBox[9])})
            EXPECT_EQ(Shown(row), c.wideRows) << row->objectName().toStdString();
        EXPECT_TRUE(Shown(w->edP2_23));
        EXPECT_TRUE(Shown(w->edP2_24));
        // The notch rows are whole: no box is squeezed below its own height.
        QApplication::processEvents();
        // The heights are read only after pending events have run, since the layout may not have
        // placed the boxes before that.
        for (QLineEdit* e : {w->edP2_23, w->edP2_24, w->edP2_43, w->edP2_46})
            if (Shown(e)) EXPECT_GE(e->height(), e->minimumSizeHint().height()) << e->objectName().toStdString();
        EXPECT_GE(w->pnlCompute2->height(), c.panelHeight);
        EXPECT_EQ(Shown(w->cbMotorType), c.motorType);
        // A type without the motor choice must have no entry selected, not merely a hidden list.
        EXPECT_EQ(w->cbMotorType->currentIndex(), c.motorType ? 0 : -1);
        EXPECT_EQ(Shown(w->cbxEnabelPanel), c.panel);
        EXPECT_EQ(Shown(w->Memo1), c.panel);
        EXPECT_EQ(Shown(w->lb137UN), c.x01);
        EXPECT_EQ(Shown(w->lbP225unit), c.p225unit);
        EXPECT_GE(w->width(), c.width);
        // The width may exceed the expected one by at most 40, so 551 for the T type allows 551 to
        // 591 and cannot pass with the wide layout of 831.
        EXPECT_LE(w->width(), c.width + 40);
        EXPECT_EQ(w->cbP249->count(), 32);
        EXPECT_EQ(w->cbP249->itemText(0), "[00]:2500");
        // The labels count in hexadecimal, so the last of the 32 entries, index 31, reads 1F.
        EXPECT_EQ(w->cbP249->itemText(31), "[1F]: 100");
        EXPECT_EQ(w->bbCompute->text(), "Compute");
    }
}

TEST_F(GainJogTest, ComputeShowsTheResultsOrKeepsThem) {
    OpenFor(4);
    w->edBW->setText("400");
    w->edJ_Ratio->setText("4,5");  // either separator
    w->bbCompute->click();
    ASSERT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(w->edP1_37->text(), "4.5");
    // 400 times 1.57 gives 628, and P2-04 is four times that, 2512. The readout goes the other
    // way: 2512 / 6.28 = 400.
    EXPECT_EQ(w->edP2_00->text(), "628");
    EXPECT_EQ(w->edP2_02->text(), "50");
    EXPECT_EQ(w->edP2_04->text(), "2512");
    EXPECT_EQ(w->cbP249->currentIndex(), 0);
    EXPECT_EQ(w->stBW_P->text(), "400");
    EXPECT_EQ(w->st_r_max->text(), "(max=1023)");
    EXPECT_EQ(w->TargetDevice.series, 4);
    // The computed number is kept beside the text field, and the refused computation below must
    // leave both alone.
    EXPECT_EQ(w->CalcValues[SLOT_P2_04], 2512);
    w->grab().save(KIVO_TEST_OUTPUT_DIR "/gain_jog_r7.png");
    // A refused bandwidth changes nothing.
    w->edBW->setText("0");
    w->bbCompute->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "0Data Can't be Less than  1 !");
    EXPECT_EQ(w->edP2_04->text(), "2512");
    EXPECT_EQ(w->CalcValues[SLOT_P2_04], 2512);
    // The readout follows typing; a non-integer empties it.
    w->edP2_04->setText("3140");
    // 3140 / 6.28 = 500, worked out from the typed text without another press of Compute.
    EXPECT_EQ(w->stBW_P->text(), "500");
    w->edP2_04->setText("31.4");
    EXPECT_EQ(w->stBW_P->text(), "");
    // Closing clears the window's flag and the control panel.
    IniSettings()->WriteString("DriveAccess", kR7P501CommandKey, "0x9C0D");
    sim::CSimGainMotor motor(*drive);
    // The refused bandwidth has already left one message in `shown`, so the click is judged by an
    // unchanged count, not by an empty list.
    const std::size_t before = shown.size();
    w->cbxEnabelPanel->click();
    ASSERT_EQ(shown.size(), before) << shown.back();
    EXPECT_TRUE(GainPanelOpen());
    EXPECT_TRUE(GainControlPanelOn());  // as the capture thread sees it
    w->close();
    EXPECT_FALSE(FormOpen(FormId::Gain_Jog));
    EXPECT_FALSE(GainPanelOpen());
    EXPECT_FALSE(GainWindowOpen());
    // Without the release, the reset in TearDown would delete the window a second time.
    w.release();  // freed by its close
}

class GainJogRoute : public test::TextsTest {
protected:
    // The lock directory is set before the main window is built, and the settings dialog is
    // replaced by an empty function so that it cannot hold up the test.
    void SetUp() override {
        TextsTest::SetUp();
        setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
        gOnLine = false;
        main = std::make_unique<TMain_F>();
        main->showSettingsDialog = [] {};
        ConnectGainJog(*main);
        main->show();
    }
    void TearDown() override {
        main.reset();
        unsetenv("KIVO_LOCK_DIR");
        TextsTest::TearDown();
    }
    // Counts only the subwindows whose widget is a gain window, so others in the area do not
    // disturb the result.
    int Windows() const {
        int n = 0;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            if (qobject_cast<TGain_Jog_F*>(sub->widget())) ++n;
        return n;
    }
    std::unique_ptr<TMain_F> main;
};

TEST_F(GainJogRoute, MenuEntriesAndToolButtonOpenOneWindow) {
    auto* gainJog = main->findChild<QAction*>("muGainJog");
    auto* servo = main->findChild<QAction*>("muGain");
    auto* button = main->findChild<QToolButton*>("tbGain");
    // The lookups go by object name and give null when a name is not found; stopping here keeps
    // the lines below from using a null pointer.
    ASSERT_TRUE(gainJog && servo && button);
    EXPECT_TRUE(gainJog->isEnabled());
    EXPECT_FALSE(servo->isVisible());  // hidden, as in the form
    EXPECT_TRUE(button->isEnabled());
    gainJog->trigger();
    ASSERT_EQ(Windows(), 1);
    EXPECT_TRUE(FormOpen(FormId::Gain_Jog));
    QMdiSubWindow* sub = main->mdiArea()->subWindowList().front();
    EXPECT_EQ(sub->pos(), QPoint(10, 10));
    // With the window minimised, the button has to bring the same one back: the count stays 1 and
    // it is no longer minimised.
    sub->showMinimized();
    button->click();
    EXPECT_EQ(Windows(), 1);
    EXPECT_FALSE(sub->isMinimized());
    sub->close();
    QApplication::processEvents();
    EXPECT_FALSE(FormOpen(FormId::Gain_Jog));
    gainJog->trigger();
    // After a close the entry must open a window again, and a count of 1 also shows that the
    // closed one is gone from the area.
    EXPECT_EQ(Windows(), 1);
}

}  // namespace
}  // namespace kivo
