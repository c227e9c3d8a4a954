// The cam editor window: the new table, the manual Create, the Draw command
// with the chart's pixels and pointer readouts, and the cam switch against
// the simulated drive.
#include <gtest/gtest.h>

#include <QAction>
#include <QTabBar>
#include <QTabWidget>
#include <QMouseEvent>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>
#include <memory>

#include "ecam/ui/E_CAM.h"
#include "params_ui/ParaForm.h"
#include "params/ParaJobTest.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/TextsFixture.h"
#include "shell/ui/MAIN.h"

namespace kivo {
namespace {

using test::ParaJobTest;

// Fixture for tests that drive the window's own handlers and widgets. Messages that would go to
// the user are collected in shown, so a test can check both that a refusal was reported and what
// it said.
class ECamTest : public ParaJobTest {
protected:
    // The message handler goes in before the window is built, so that a message raised during
    // construction also lands in shown. The lambda holds this fixture's address, which is why
    // TearDown has to take it out again.
    void SetUp() override {
        ParaJobTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        w = std::make_unique<TE_CAM_F>();
        w->resize(1200, 800);
        w->show();
    }
    // The reverse of SetUp: the window goes first, while the handler it may still call is in
    // place, then the handler that points into this fixture, and the base fixture last.
    void TearDown() override {
        w.reset();
        SetShowMsgHandler(nullptr);
        ParaJobTest::TearDown();
    }
    // Gives an empty string both for a cell without an item and for an item with empty text, so a
    // check against "" accepts either. Point p stands in column p + 1, because column 0 holds the
    // row captions.
    std::string Cell(int r, int c) const {
        auto* it = w->sgCAMtable->item(r, c);
        return it ? it->text().toStdString() : std::string();
    }
    // Y texts of the points, then Draw.
    void DrawRamp(int step) {
        // Column c holds point c - 1, so the ramp starts at 0: with step 1000 and the seven
        // columns of a new table the values run 0, 1000 and so on up to 5000. The items of row 2
        // must exist, as they are used without a null check.
        for (int c = 1; c < w->sgCAMtable->columnCount(); ++c)
            w->sgCAMtable->item(2, c)->setText(QString::number(step * (c - 1)));
        // ASSERT_TRUE needs a function that returns void, and it leaves just this helper when the
        // draw fails, not the test that called it.
        ASSERT_TRUE(w->bbDrawClick()) << (shown.empty() ? "" : shown.back());
    }
    // Whether a pixel of `colour` lies within one pixel of (x, y).
    bool ColourNear(const QImage& img, int x, int y, QColor colour) const {
        // The colour must match exactly, but the place may be off by one pixel either way, which
        // absorbs the rounding of sample and value to whole pixels.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (img.pixelColor(x + dx, y + dy) == colour) return true;
        return false;
    }
    std::unique_ptr<TE_CAM_F> w;
    std::vector<std::string> shown;
};

TEST_F(ECamTest, NewWindowHoldsTheNewTable) {
    EXPECT_TRUE(FormOpen(FormId::E_CAM));
    EXPECT_EQ(w->edAreaNo->text(), "5");
    EXPECT_EQ(w->edP583->text(), "1");
    EXPECT_EQ(w->edP584->text(), "3600");
    EXPECT_EQ(w->edP581->text(), "100");
    EXPECT_EQ(w->edP591->text(), "1");
    EXPECT_EQ(w->stWorkVer->text(), "Work Version:1006");
    EXPECT_EQ(w->Device.firmware, 1006);
    EXPECT_EQ(w->Device.DeviceTypeCode(), 0x30004);
    EXPECT_EQ(w->bbECAM_ON_OFF->text(), "Start E-CAM");
    // Five areas have six end points, and the caption column makes seven.
    ASSERT_EQ(w->sgCAMtable->columnCount(), 7);
    // The master axis is one turn of 360 degrees split evenly over the areas: 360 / 5 = 72 degrees
    // a step.
    const char* master[] = {"0", "72", "144", "216", "288", "360"};
    for (int i = 0; i <= 5; ++i) {
        EXPECT_EQ(Cell(0, i + 1), std::to_string(i));
        EXPECT_EQ(Cell(1, i + 1), master[i]);
        EXPECT_EQ(Cell(2, i + 1), std::to_string(i + 1));
    }
    EXPECT_EQ(w->TblInf.nDetailY_No, 145);
    EXPECT_GT(w->rcYRow[2], w->rcYRow[0]);
}

// Covers the upper limit of the area count and the refusals on both sides of the range. A refused
// count must leave the grid and the table behind it at the last accepted size.
TEST_F(ECamTest, CreateAcceptsAndRefusesAreaNumbers) {
    // Typed before the Create, to prove that a Y value already in the grid survives the change of
    // size.
    w->sgCAMtable->item(2, 3)->setText("77");
    w->edAreaNo->setText("720");
    w->bbCreatTableClick();
    EXPECT_TRUE(shown.empty());
    // 720 areas have 721 points, plus the caption column. The last point, number 720, is therefore
    // in column 721 and closes the turn at 360.
    EXPECT_EQ(w->sgCAMtable->columnCount(), 722);
    EXPECT_EQ(Cell(2, 3), "77");
    EXPECT_EQ(Cell(1, 721), "360");
    EXPECT_EQ(w->TblInf.nDetailY_No, 2);
    // One below the smallest count, one above the largest, and a text that is no number.
    for (const char* bad : {"4", "721", "ab"}) {
        shown.clear();
        w->edAreaNo->setText(bad);
        w->bbCreatTableClick();
        ASSERT_EQ(shown.size(), 1u) << bad;
        // rfind with start position 0 finds the text only at the very beginning, so this is a
        // prefix test and the rest of the message is left open.
        EXPECT_EQ(shown[0].rfind("Input error, check again please! \n", 0), 0u) << shown[0];
        EXPECT_EQ(w->sgCAMtable->columnCount(), 722);
        EXPECT_EQ(w->TblInf.nTotP, 721);
    }
}

TEST_F(ECamTest, DrawPaintsTheCurveAndTheReadoutsFollowIt) {
    DrawRamp(1000);  // Y = 1000 per area: a straight line from 0 to 5000
    const CURVEINF& y = w->TblInf.cY;
    const int total = w->TblInf.nTotDetailNo;
    ASSERT_GT(total, 100);
    EXPECT_NEAR(y.dMaxV, 5000, 1e-6);
    EXPECT_NEAR(y.dMinV, 0, 1e-6);
    const QColor red(255, 0, 0);
    // Samples are spread evenly over the straight line, so the expected value follows from the
    // sample number. With 5 areas of 145 details there are 726 samples, and s = 726 / 3 = 242
    // gives 5000 * 242 / 725 = 1668.97.
    for (int s : {total / 8, total / 3, total / 2, total * 3 / 4}) {
        const double value = 5000.0 * s / (total - 1);
        const int x = static_cast<int>(s * y.d_X2 + kCamChartLeft);
        // The value range fills 220 pixels with the maximum at the top, as y grows downwards. For
        // 1668.97 the curve lies (5000 - 1668.97) * 220 / 5000 = 146.6 pixels below the chart's
        // top edge.
        const int py = static_cast<int>((5000 - value) * 220 / 5000 + kCamChartTop);
        EXPECT_TRUE(ColourNear(w->imgCAM, x, py, red)) << "sample " << s;
    }
    // The counter-check: away from the line there must be no red, otherwise the checks above would
    // also pass on a chart filled with red.
    EXPECT_FALSE(ColourNear(w->imgCAM, kCamChartLeft + 20, kCamChartBottom - 20, red));

    // Pointer readouts equal the curves at the sample under the pointer.
    const int x = kCamChartLeft + 200;
    // The reverse of the mapping used above, from a pixel back to the sample. The expected
    // readouts are taken from the curves at this index.
    const int idx = CamSampleAt(x, y, total);
    w->imgCAMMouseMove(x, kCamChartTop + 50);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%0.3f", y.pData[idx]);
    EXPECT_EQ(w->stY->text().toStdString(), buf);
    // The velocity readout is the curve's value times dCK, while the Y readout shows its curve
    // unscaled.
    std::snprintf(buf, sizeof buf, "%0.3f", w->TblInf.cV.pData[idx] * w->dCK);
    EXPECT_EQ(w->stV->text().toStdString(), buf);
    EXPECT_EQ(w->stA->text(), "");
    // With the values of a new table this is 72500 / 3600, about 20.139.
    EXPECT_DOUBLE_EQ(w->dCK, 100.0 * 5 * 1 * 145 / 3600);
    // The stored mark position is 4 pixels left of the sample's own pixel.
    EXPECT_EQ(y.nMarkX, static_cast<int>(kCamChartLeft + idx * y.d_X2 - 4));
    // The Y check box cleared: the Y readout empties.
    w->ckY->setChecked(false);
    // The readouts are written on a pointer move, so the move is repeated at the same place for
    // the cleared box to take effect.
    w->imgCAMMouseMove(x, kCamChartTop + 50);
    EXPECT_EQ(w->stY->text(), "");
    w->ckY->setChecked(true);
    // The diagnostics grid's rows 12 to 14 follow the pointer in full precision.
    const std::string at = "[" + std::to_string(idx) + "]=";
    // These rows show the raw curve values. The velocity row in particular is not multiplied by
    // dCK, unlike the readout beside the chart.
    EXPECT_EQ(w->sgInf->item(12, 0)->text().toStdString(), "Y  " + at + CamFloatText(y.pData[idx]));
    EXPECT_EQ(w->sgInf->item(13, 0)->text().toStdString(), "Y' " + at + CamFloatText(w->TblInf.cV.pData[idx]));
    EXPECT_EQ(w->sgInf->item(14, 0)->text().toStdString(), "Y\" " + at + CamFloatText(w->TblInf.cA.pData[idx]));

    // A press at sample 1450 picks point 10 (N = 20, L = 145 gives 2901 samples).
    w->edAreaNo->setText("20");
    w->bbCreatTableClick();
    // Written after the area count, because a change of the area count puts its own density into
    // this box.
    w->ed_nDetailY_No->setText("145");
    DrawRamp(100);
    // The first whole pixel at or to the right of sample position 1449.5, where rounding to the
    // nearest sample begins to give 1450. The assertion that follows makes sure the pixel really
    // maps back to 1450 before the press relies on it.
    const int px = static_cast<int>(std::ceil((1450 - 0.5) * w->TblInf.cY.d_X2)) + kCamChartLeft;
    ASSERT_EQ(CamSampleAt(px, w->TblInf.cY, w->TblInf.nTotDetailNo), 1450);
    w->imgCAMMouseDown(px, kCamChartTop + 10);
    w->imgCAMMouseUp();
    // main_pos counts table points and SetX counts detail samples: 1450 / 145 = 10.
    EXPECT_EQ(w->TblInf.cY.main_pos, 10);
    EXPECT_EQ(w->TblInf.cY.SetX, 1450);

#ifdef KIVO_TEST_OUTPUT_DIR
    // Built only when the macro names an output directory. The pictures are for looking at,
    // nothing is asserted on them.
    w->grab().save(KIVO_TEST_OUTPUT_DIR "/ecam_window.png");
    w->imgCircuit.save(KIVO_TEST_OUTPUT_DIR "/ecam_circuit.png");
#endif
}

TEST_F(ECamTest, ColourPanelRedrawsInTheChosenColour) {
    DrawRamp(1000);
    const QColor blue(0, 0, 255);
    // pickColour stands in for the colour dialog: it receives the present colour and returns the
    // chosen one. An invalid QColor means that the user cancelled.
    w->pickColour = [&](const QColor& old) {
        EXPECT_EQ(old, QColor(255, 0, 0));
        return blue;
    };
    // The click alone must repaint the chart; the test does not call Draw again.
    w->paPosLine->click();
    const CURVEINF& y = w->TblInf.cY;
    const int s = w->TblInf.nTotDetailNo / 3;
    const int x = static_cast<int>(s * y.d_X2 + kCamChartLeft);
    const int py = static_cast<int>((5000 - 5000.0 * s / (w->TblInf.nTotDetailNo - 1)) * 220 / 5000 + kCamChartTop);
    EXPECT_TRUE(ColourNear(w->imgCAM, x, py, blue));
    // The old colour must be gone from the same spot, so the curve has been repainted and not
    // merely drawn a second time elsewhere.
    EXPECT_FALSE(ColourNear(w->imgCAM, x, py, QColor(255, 0, 0)));
    // Cancelled: nothing changes.
    w->pickColour = [](const QColor&) { return QColor(); };
    w->paPosLine->click();
    EXPECT_EQ(w->colY, blue);
}

// The switch is run twice, to show the diagnostic pages and controls and to hide them again. In
// between, the grid and the log buttons are tried on a new table, whose values are known.
TEST_F(ECamTest, DiagnosticsShowWithCtrlDAndReport) {
    auto tabShown = [&](const char* name) {
        // The tab's own flag is asked through the page's object name, since a page that is not the
        // current one counts as hidden even when its tab can be seen.
        return w->pcSetting->isTabVisible(w->pcSetting->indexOf(w->findChild<QWidget*>(name)));
    };
    QWidget* const before = w->pcSetting->currentWidget();
    EXPECT_FALSE(w->pcSetting->tabBar()->isVisibleTo(w.get()));
    EXPECT_FALSE(tabShown("TabSheet3"));
    w->ActUnMarkExecute();
    EXPECT_TRUE(w->pcSetting->tabBar()->isVisibleTo(w.get()));
    for (const char* sheet : {"TabSheet3", "TabSheet4", "TabSheet7", "TabSheet9", "TabSheet10"})
        EXPECT_TRUE(tabShown(sheet)) << sheet;
    EXPECT_TRUE(tabShown("TabSheet18"));
    EXPECT_TRUE(w->CheckBox3->isVisibleTo(w.get()));
    EXPECT_TRUE(w->BitBtn1->isVisibleTo(w.get()));
    // Showing more tabs must not take the user away from the page in use.
    EXPECT_EQ(w->pcSetting->currentWidget(), before);
    w->btInfReflash->click();
    ASSERT_TRUE(w->sgInf->item(10, 0));
    EXPECT_EQ(w->sgInf->item(10, 0)->text(), "TblInf.nArea, nTot_Point_N=5,6");
    std::vector<std::string> logged;
    // The handler writes into a local vector, so it has to be removed before this test ends. It is
    // taken out right after the two clicks.
    SetPaneHandler(ShellPane::LogMemo, [&](const std::string& t) {
        logged.push_back(t);
        return true;
    });
    w->BitBtn1->click();
    w->Button4->click();
    SetPaneHandler(ShellPane::LogMemo, nullptr);
    ASSERT_EQ(logged.size(), 11u + 6u + 6u);
    EXPECT_EQ(logged[0], "P5-81=100(0x00000064)");
    // Point 5 of a new table has the Y value 6, as the new table numbers its Y values from 1.
    EXPECT_EQ(logged.back(), "Now TblInf.pY[5]=6");
    EXPECT_EQ(w->BitBtn1->text(), "0");
    w->ActUnMarkExecute();
    EXPECT_FALSE(w->pcSetting->tabBar()->isVisibleTo(w.get()));
    EXPECT_FALSE(tabShown("TabSheet3"));
    EXPECT_FALSE(w->CheckBox3->isVisibleTo(w.get()));
    EXPECT_FALSE(w->BitBtn1->isVisibleTo(w.get()));
    auto* debug = w->findChild<QAction*>("actShowDebugVCL");
    ASSERT_TRUE(debug);
    EXPECT_EQ(debug->shortcut(), QKeySequence("Ctrl+Alt+T"));
}

TEST_F(ECamTest, EachWayShowsItsPageAtStepTwo) {
    // Indexed by the way's number. Three ways share tsCutting, so the page alone does not tell
    // them apart; the checks on tsCuttingIV and bbCutterOk do.
    const char* pages[] = {"tsTable", "tsProfile1", "tsCutting", "tsCutting", "tsCutting", "tsPoly3", "tbCutPrint"};
    EXPECT_EQ(w->pcSetting->currentWidget(), w->tsBlank);
    EXPECT_FALSE(w->bbNext->isEnabled());
    for (int way = 0; way < 7; ++way) {
        w->cbCreateTable->setCurrentIndex(way);
        w->cbCreateTableChange();
        // Choosing another way returns to step 1 and its blank page, also when the previous round
        // had already gone on to step 2. This lets the loop run without pressing New.
        EXPECT_EQ(w->pcSetting->currentWidget(), w->tsBlank) << way;
        EXPECT_FALSE(w->bbPrev->isEnabled());
        w->bbNext->click();
        EXPECT_EQ(w->pcSetting->currentWidget()->objectName().toStdString(), pages[way]) << way;
        EXPECT_TRUE(w->bbDraw->isVisibleTo(w.get()));
        EXPECT_EQ(w->tsCuttingIV->isVisibleTo(w.get()), way == 4) << way;
        EXPECT_EQ(w->bbCutterOk->isVisibleTo(w.get()), way == 2 || way == 3) << way;
    }
    // The last round left the printer way at step 2. The page names run one behind the step
    // numbers: tsStep2 is shown at step 3 and tsStep3 at step 4, where Next ends.
    w->bbNext->click();
    EXPECT_EQ(w->pcSetting->currentWidget(), w->tsStep2);
    EXPECT_FALSE(w->bbDraw->isVisibleTo(w.get()));
    w->bbNext->click();
    EXPECT_EQ(w->pcSetting->currentWidget(), w->tsStep3);
    EXPECT_FALSE(w->bbNext->isEnabled());
    EXPECT_EQ(w->stStepInf->text(), "Cutting : Printer\n\n\nStep 4\nEngage Setting");
}

TEST_F(ECamTest, CutterCreateRunsOnlyForTheCuttingWays) {
    // A gear value of 0 is refused by the cutter calculation. Whether a message appears therefore
    // shows whether the calculation ran: silence for the other ways, one message for way 2.
    w->edGearA->setText("0");
    for (int way : {0, 1, 4, 5, 6}) {
        w->cbCreateTable->setCurrentIndex(way);
        w->bbCutterOkClick();
    }
    EXPECT_TRUE(shown.empty());
    w->cbCreateTable->setCurrentIndex(2);
    w->bbCutterOkClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Cutter Input Error! \n", 0), 0u) << shown[0];
}

TEST_F(ECamTest, DensityLabelShowsTheTableDensityAgain) {
    // Setting the text is enough to bring the matching density, 4 for 200 areas; no Create is
    // needed.
    w->edAreaNo->setText("200");
    EXPECT_EQ(w->ed_nDetailY_No->text(), "4");
    w->ed_nDetailY_No->setText("17");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The event is sent straight to the label, because a QLabel has no click of its own to
    // trigger. The press must replace the typed 17 by the density that fits the area count.
    QApplication::sendEvent(w->Label7, &press);
    EXPECT_EQ(w->ed_nDetailY_No->text(), "4");
}

TEST_F(ECamTest, DrawRefusesAFallingMasterValue) {
    // Column 4 is point 3, which normally stands at 216 degrees. With 100 it falls below the 144
    // of point 2. The message is compared as a whole, character for character.
    w->sgCAMtable->item(1, 4)->setText("100");
    EXPECT_FALSE(w->bbDrawClick());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Draw failed! : \nPoint 3can't large thna previous points!");
}

// The registers are given values in the digits that the switch must not touch, so that a write of
// a whole new value would be noticed.
TEST_F(ECamTest, CamSwitchWritesOnlyTheOnOffDigit) {
    StartDrive(4);
    drive->SetReg(0x05B0, 0x1234);
    drive->SetReg(0x05B1, 0xF001);
    // Empties the log, so that the writes counted below are those of the switch.
    drive->ClearWriteLog();
    ASSERT_TRUE(w->SetEcamOnOff(true)) << gLastError.get();
    // Written: the on digit, the engaged state cleared (the drive then sets it).
    const auto log = drive->WriteLog();
    // Two writes in this order: 0x1234 becomes 0x1231, with just the lowest digit set to 1, then
    // 0xF001 becomes 0x0001, with the highest digit cleared and the lowest kept.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].value, 0x1231);
    EXPECT_EQ(log[1].value, 0x0001);
    EXPECT_TRUE(w->bEcamOn);
    EXPECT_EQ(w->bbECAM_ON_OFF->text(), "Stop E-CAM");
    // The button turns the present state over. As the cam is on, the click switches it off: the
    // lowest digit goes to 0 and the other three keep 0x123.
    w->bbECAM_ON_OFF->click();
    EXPECT_EQ(drive->Reg(0x05B0), 0x1230);
    EXPECT_FALSE(w->bEcamOn);
    EXPECT_EQ(w->bbECAM_ON_OFF->text(), "Start E-CAM");
    EXPECT_TRUE(shown.empty());
    // The lock on the communication must be given back on the way out, here after success and in
    // the next test after a refusal.
    EXPECT_FALSE(ComLockedByThisThread());
}

// The drive type is checked before anything is written: the write log stays empty, the state stays
// off, and the user is told why.
TEST_F(ECamTest, CamSwitchRefusesAnotherDrive) {
    StartDrive(2);
    drive->ClearWriteLog();
    w->bbECAM_ON_OFF->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Set E-CAM ON Failed! : \nThe Servo Drive connected is NOT a KIVO-R7!");
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_FALSE(w->bEcamOn);
    EXPECT_FALSE(ComLockedByThisThread());
}

// Fixture for opening the editor from the main window, as a user does, instead of building it
// directly.
class ECamRoute : public test::TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        // Set before the main window is built, so that the window already finds the test's own
        // directory, and removed only after the window is gone.
        setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
        gOnLine = false;
        main = std::make_unique<TMain_F>();
        // Replaced by an empty function, so that no settings dialog can stop the test to wait for
        // input.
        main->showSettingsDialog = [] {};
        ConnectECam(*main);
        main->show();
    }
    void TearDown() override {
        main.reset();
        unsetenv("KIVO_LOCK_DIR");
        TextsTest::TearDown();
    }
    int Windows() const {
        int n = 0;
        // Other windows in the area are passed over, because qobject_cast gives null for a widget
        // of another class.
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            if (qobject_cast<TE_CAM_F*>(sub->widget())) ++n;
        return n;
    }
    std::unique_ptr<TMain_F> main;
};

TEST_F(ECamRoute, MenuEntryAndToolButtonOpenOneWindow) {
    auto* entry = main->findChild<QAction*>("ECAM1");
    auto* button = main->findChild<QToolButton*>("tbECAM");
    ASSERT_TRUE(entry && button);
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    ASSERT_EQ(Windows(), 1);
    EXPECT_TRUE(FormOpen(FormId::E_CAM));
    QMdiSubWindow* sub = main->mdiArea()->subWindowList().front();
    // The second way in must find the open window and restore it. The count stays at 1 and the
    // window is no longer minimised.
    sub->showMinimized();
    button->click();
    EXPECT_EQ(Windows(), 1);
    EXPECT_FALSE(sub->isMinimized());
    sub->close();
    // Pending events are run first, so that work posted by the close is done before the form is
    // expected to count as closed. Afterwards the menu must be able to open a new window.
    QApplication::processEvents();
    EXPECT_FALSE(FormOpen(FormId::E_CAM));
    entry->trigger();
    EXPECT_EQ(Windows(), 1);
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

TEST_F(ECamTest, Profile1FillsTheTableFromTheZones) {
    w->cbCreateTable->setCurrentIndex(1);
    w->edAreaNo->setText("200");
    // The presets for 200 areas fill it exactly: 16 + 54 + 60 + 26 + 44 = 200.
    const char* points[] = {"16", "54", "60", "26", "44"};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(w->edPoints_S[k]->text(), points[k]) << k;
    w->cbAutoMatchWay->setCurrentIndex(1);
    ASSERT_TRUE(w->bbCreateProfileTBClick()) << (shown.empty() ? "" : shown.back());
    EXPECT_EQ(w->sgCAMtable->columnCount(), 202);
    EXPECT_EQ(Cell(2, 1), "0");
    EXPECT_EQ(Cell(2, 201), "100000");
    EXPECT_EQ(w->edP584->text(), "200000");
    // nImgFrom records which way made the table. In the tests here it is the way's index plus one:
    // 2 for way 1, 3 for way 2, 6 for way 5 and 7 for way 6.
    EXPECT_EQ(w->nImgFrom, 2);
    EXPECT_TRUE(w->bChartDrawn);

    // Refused zones or a refused table size leave the grid as it was.
    for (auto change :
         {+[](TE_CAM_F& f) { f.edPoints_S[1]->setText("0"); }, +[](TE_CAM_F& f) { f.edAreaNo->setText("800"); }}) {
        // Each round starts again from valid inputs, so that a refusal comes from the one change
        // alone. The zones are written after the area count, and 4242 is a marker that a refill of
        // the grid would overwrite.
        w->edAreaNo->setText("200");
        for (int k = 0; k < 5; ++k) w->edPoints_S[k]->setText(points[k]);
        w->sgCAMtable->item(2, 5)->setText("4242");
        // The unary plus turns both lambdas into plain function pointers. Without it they would
        // have two different types and could not stand in one braced list.
        change(*w);
        shown.clear();
        EXPECT_FALSE(w->bbCreateProfileTBClick());
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(w->sgCAMtable->columnCount(), 202);
        EXPECT_EQ(Cell(2, 5), "4242");
    }
}

}  // namespace
}  // namespace kivo

#include "ecam/ui/ECAM_FastInput.h"

namespace kivo {
namespace {

TEST_F(ECamTest, GridMenuWorksOnThePickedColumn) {
    // Nothing picked yet: Insert does nothing.
    EXPECT_FALSE(w->puInser1point1Click());
    EXPECT_EQ(w->sgCAMtable->columnCount(), 7);
    // Two pixels inside the left edge of column 3, so the right click falls in that column
    // whatever its width.
    const int x = w->sgCAMtable->columnViewportPosition(3) + 2;
    w->sgCAMtableRightClick(x);
    EXPECT_EQ(w->nSelCol, 3);
    // The new column takes the picked place with an empty Y and pushes the old value 3 to column
    // 4. Numbers and master values are laid out again for 6 areas, so that the last point still
    // ends at 360.
    ASSERT_TRUE(w->puInser1point1Click());
    EXPECT_EQ(w->sgCAMtable->columnCount(), 8);
    EXPECT_EQ(Cell(2, 3), "");
    EXPECT_EQ(Cell(2, 4), "3");
    EXPECT_EQ(Cell(0, 7), "6");
    EXPECT_EQ(Cell(1, 7), "360");
    EXPECT_EQ(w->edAreaNo->text(), "6");
    EXPECT_EQ(w->TblInf.nTotP, 7);
    ASSERT_TRUE(w->puDelete1Click());
    EXPECT_EQ(w->sgCAMtable->columnCount(), 7);
    EXPECT_EQ(Cell(2, 3), "3");
    // At N = 5 the delete is refused with grid and table unchanged.
    EXPECT_FALSE(w->puDelete1Click());
    EXPECT_EQ(w->sgCAMtable->columnCount(), 7);
    EXPECT_EQ(w->TblInf.nTotP, 6);

    // Stands in for the modal dialog: it fills the boxes and returns true as for OK. Multiplying
    // points 1 to 2 by 10 changes columns 2 and 3, from 2 and 3 to 20 and 30, and leaves column 4
    // alone.
    w->runFastInputDialog = [](TECAM_FastInput_F& d) {
        EXPECT_EQ(d.PageControl1->currentWidget(), d.tsFastInput);
        d.rgOperate->setCurrentIndex(kCamOpMul);
        d.edStart->setText("1");
        d.edEnd->setText("2");
        d.edOffsetVal->setText("10");
        return true;
    };
    w->puFastInputClick();
    EXPECT_EQ(Cell(2, 2), "20");
    EXPECT_EQ(Cell(2, 3), "30");
    EXPECT_EQ(Cell(2, 4), "4");

    // The two ways whose area count is read-only offer no Insert or Delete. Inside this loop shown
    // is the expected visibility and hides the fixture's message list of the same name.
    for (auto [way, shown] : {std::pair{2, false}, std::pair{3, false}, std::pair{0, true}, std::pair{4, true}}) {
        w->cbCreateTable->setCurrentIndex(way);
        w->PopupMenu1Popup();
        EXPECT_EQ(w->puInser1point1->isVisible(), shown) << way;
        EXPECT_EQ(w->puDelete1->isVisible(), shown) << way;
    }
}

TEST_F(ECamTest, PointFileRoundTrip) {
    const std::string path = dir.file("points.txt");
    // The same answers serve the export and the import, so both use one path and one separator.
    // Between the two calls the Y row is set to 0, so the original values can only come back from
    // the file.
    w->runFastInputDialog = [&](TECAM_FastInput_F& d) {
        d.edFPath->setText(QString::fromStdString(path));
        d.cbSeperater->setCurrentIndex(4);
        return true;
    };
    ASSERT_TRUE(w->ExportPoints1Click());
    EXPECT_EQ(shown.back(), "Export OK!");
    for (int c = 1; c <= 6; ++c) w->sgCAMtable->item(2, c)->setText("0");
    ASSERT_TRUE(w->ImportPoint1Click());
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(Cell(2, c), std::to_string(c));
}

}  // namespace
}  // namespace kivo

#include <QGroupBox>
#include <QSlider>

namespace kivo {
namespace {

TEST_F(ECamTest, CutterPageKeepsItsPairsAndBuildsTheCuttingTable) {
    // The diameter and the circumference follow each other: pi * 600 = 1884.956, and the other way
    // 1000 / pi = 318.310. The box being typed in keeps the user's text, unformatted.
    w->edD1->setText("500");
    w->edD1->setText("600");
    EXPECT_EQ(w->edLd1->text(), "1884.956");
    EXPECT_EQ(w->edD1->text(), "600");  // the partner's handler did not run back
    w->edLd1->setText("1000");
    EXPECT_EQ(w->edD1->text(), "318.310");
    EXPECT_EQ(w->edLd1->text(), "1000");
    // Without a knife there is no length range to work out, so the label shows question marks
    // instead of numbers.
    w->edKnifeNo->setText("0");
    EXPECT_EQ(w->stLrange->text(), "(?~?)");
    w->edKnifeNo->setText("1");
    w->edD1->setText("600");
    w->cbCreateTable->setCurrentIndex(2);
    w->cbCreateTableChange();
    // The lower limit is 0.3 of the circumference: 0.3 * 1884.956 = 565.487.
    EXPECT_EQ(w->stLrange->text().left(9), "(565.487~");

    // Refused inputs leave grid, area count and P5-84 as they were.
    w->edGearA->setText("0");
    // Called directly, the method reports through its return value and gLastError. The gear value
    // is put right afterwards, so that the same inputs are then accepted.
    EXPECT_FALSE(w->CreateRotaryCutterTable());
    EXPECT_EQ(gLastError.get().rfind("Cutter Input Error! \n", 0), 0u);
    EXPECT_EQ(w->edP584->text(), "3600");
    EXPECT_EQ(w->TblInf.nTotP, 6);  // the table of before
    w->edGearA->setText("1");

    ASSERT_TRUE(w->CreateRotaryCutterTable()) << gLastError.get();
    EXPECT_EQ(w->nImgFrom, 3);
    EXPECT_EQ(w->edAreaNo->text(), "6");
    EXPECT_EQ(w->sgCAMtable->columnCount(), 8);
    // Point 3 of 6 is the middle of the turn and sits at half the final value, 50000 of 100000.
    // The slider reshapes the curve around it, so this cell is the same after the move.
    EXPECT_EQ(Cell(2, 4), "50000");
    EXPECT_EQ(Cell(2, 7), "100000");
    EXPECT_EQ(w->edP584->text(), "25464");
    EXPECT_FALSE(w->gbK->isHidden());
    EXPECT_TRUE(w->bChartDrawn);
    const std::string before = Cell(2, 2);
    // Another method chosen: the slider still refills the last cutter table.
    w->cbCreateTable->setCurrentIndex(1);
    // setValue tells its listeners only about a real change, so this needs the slider to stand
    // above its minimum. The changed cell below confirms it. The slider counts in thousandths,
    // shown with three decimals.
    w->tbK->setValue(w->tbK->minimum());
    EXPECT_NE(Cell(2, 2), before);
    EXPECT_EQ(w->edK->text(), QString::number(w->tbK->minimum() * 0.001, 'f', 3));
    EXPECT_EQ(Cell(2, 4), "50000");
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

TEST_F(ECamTest, PrinterListFeedsP584AndTheUnit) {
    w->cbCreateTable->setCurrentIndex(6);
    // The list and the boxes are linked through the cell's text: row 8 feeds P5-84 and row 1 the
    // unit, without any further call.
    w->veCutPtr->item(8, 1)->setText("12345");
    EXPECT_EQ(w->edP584->text(), "12345");
    w->veCutPtr->item(1, 1)->setText("inch");
    EXPECT_EQ(w->edUnit->text(), "inch");
    w->edAreaNo->setText("60");
    ASSERT_TRUE(w->CreateCutterPrinterTable()) << gLastError.get();
    EXPECT_EQ(w->nImgFrom, 7);
    EXPECT_EQ(Cell(2, 1), "0");
    EXPECT_EQ(w->edP583->text(), "1");
    EXPECT_NE(w->stCutIVinf->text().indexOf("ns2=7"), -1) << w->stCutIVinf->text().toStdString();
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

TEST_F(ECamTest, EachWayArrangesItsPresetsAndButtons) {
    // One row for each way, with what the choice alone sets up before a table is created. Ways 4
    // and 6 preset 200 and 60 areas while the grid has 8 columns, so box and grid need not agree
    // at this step.
    struct Case {
        int way;
        const char* areas;
        int columns;  // 0: kept
        bool create, cutterOk, cutIV, readOnly;
    } cases[] = {
        {0, "5", 0, true, false, false, false},   {1, "5", 0, false, false, false, false},
        {3, "7", 9, false, true, false, true},    {2, "6", 8, false, true, false, true},
        {4, "200", 8, false, false, true, false}, {5, "5", 0, false, false, false, false},
        {6, "60", 8, false, false, false, false},
    };
    for (const Case& c : cases) {
        // New returns to the start before each case. The column count is read after it, so that 0
        // in the table means unchanged by the choice of the way.
        w->tbNewEditClick();
        const int before = w->sgCAMtable->columnCount();
        w->cbCreateTable->setCurrentIndex(c.way);
        w->cbCreateTableChange();
        EXPECT_EQ(w->edAreaNo->text().toStdString(), c.areas) << c.way;
        EXPECT_EQ(w->sgCAMtable->columnCount(), c.columns ? c.columns : before) << c.way;
        // isHidden asks the button's own flag. At step 1 the page that holds the button is not the
        // current one, so visibility on the screen would say nothing here.
        EXPECT_EQ(!w->bbCreatTable->isHidden(), c.create) << c.way;
        EXPECT_EQ(!w->bbCutterOk->isHidden(), c.cutterOk) << c.way;
        EXPECT_EQ(!w->bbCreateCutIV->isHidden(), c.cutIV) << c.way;
        EXPECT_EQ(w->edAreaNo->isReadOnly(), c.readOnly) << c.way;
        EXPECT_EQ(w->edAreaNo->isEnabled(), c.way != 5) << c.way;
    }
    w->cbCreateTable->setCurrentIndex(2);
    w->cbCreateTableChange();
    EXPECT_FALSE(w->bbPrev->isEnabled());
    w->bbNext->click();
    EXPECT_EQ(w->stStepInf->text(), "Cutting\n\n\nStep 2\nCreate Table");
    w->bbNext->click();
    w->bbNext->click();
    EXPECT_FALSE(w->bbNext->isEnabled());
    EXPECT_EQ(w->nCreateStep, 4);
}

// Every box of the table stands on a page the user sees: P5-81 and the area
// count on the way's own page (the area count of the dynamic sync on its
// page), P5-83 and P5-84 there too, or at the parameter step.
TEST_F(ECamTest, EachWayShowsItsTableBoxesOnAShownPage) {
    struct Case {
        int way;
        QWidget* areaPage;  // nullptr: the way's page
        bool p583Here;      // false: at the parameter step
    } cases[] = {{0, nullptr, false}, {1, nullptr, true}, {2, nullptr, true}, {3, nullptr, true},
                 {4, w->tsCuttingIV, true}, {5, nullptr, false}, {6, nullptr, true}};
    // A box counts as shown only if it is visible and also lies on the current page, as the same
    // box is moved between pages by the choice of the way.
    auto shown = [&](QWidget* box) {
        QWidget* page = w->pcSetting->currentWidget();
        return box->isVisibleTo(w.get()) && page->isAncestorOf(box);
    };
    for (const Case& c : cases) {
        w->tbNewEditClick();
        w->cbCreateTable->setCurrentIndex(c.way);
        w->cbCreateTableChange();
        w->bbNext->click();
        // The 3-polynomial way keeps them on its sampled-table tab.
        if (c.way == 5) w->pcPoly3Rlt->setCurrentWidget(w->tsCubicSampTBL);
        EXPECT_TRUE(shown(w->edP581)) << c.way;
        EXPECT_TRUE(shown(w->edAreaNo)) << c.way;
        if (c.areaPage) EXPECT_TRUE(c.areaPage->isAncestorOf(w->edAreaNo)) << c.way;
        // P5-83 and P5-84 are either on the way's own page or one Next further on, at the
        // parameter step, but not on both. The second pair of checks therefore expects the
        // opposite.
        EXPECT_EQ(shown(w->edP583), c.p583Here) << c.way;
        EXPECT_EQ(shown(w->edP584), c.p583Here) << c.way;
        w->bbNext->click();
        EXPECT_EQ(shown(w->edP583), !c.p583Here) << c.way;
        EXPECT_EQ(shown(w->edP584), !c.p583Here) << c.way;
    }
    // The printer's area count is the one the way preset, and can be typed.
    w->tbNewEditClick();
    w->cbCreateTable->setCurrentIndex(6);
    w->cbCreateTableChange();
    w->bbNext->click();
    EXPECT_EQ(w->edAreaNo->text(), "60");
    EXPECT_FALSE(w->edAreaNo->isReadOnly());
}

TEST_F(ECamTest, NewGoesBackToTheChoiceOfAWay) {
    w->cbCreateTable->setCurrentIndex(2);
    w->cbCreateTableChange();
    w->bbNext->click();
    ASSERT_EQ(w->pcSetting->currentWidget(), w->tsCutting);
    w->tbNewEdit->click();
    EXPECT_EQ(w->pcSetting->currentWidget(), w->tsBlank);
    EXPECT_EQ(w->nCreateStep, 1);
    EXPECT_EQ(w->stStepInf->text(), "\n\n\nStep 1\nSelect one wate to create E-CAM Table");
    EXPECT_FALSE(w->bbPrev->isEnabled());
    EXPECT_FALSE(w->bbNext->isEnabled());
    // The cutting way had taken the box to its own page; New must bring it back to the table page.
    EXPECT_TRUE(w->tsTable->isAncestorOf(w->edP581));
}

TEST_F(ECamTest, CtrlVTwiceGivesTheGridItsRowsBack) {
    DrawRamp(1000);
    auto* va = w->findChild<QAction*>("ActionShowTableVA");
    ASSERT_TRUE(va);
    EXPECT_EQ(va->shortcut(), QKeySequence("Ctrl+V"));
    // The first trigger fills the extra rows for velocity and acceleration, the second has to
    // empty their captions and values as well, not just reset the flag.
    va->trigger();
    EXPECT_TRUE(w->bShowVA);
    EXPECT_EQ(Cell(3, 0), "Velocity V");
    EXPECT_FALSE(Cell(3, 2).empty());
    va->trigger();
    EXPECT_FALSE(w->bShowVA);
    EXPECT_EQ(Cell(3, 0), "");
    EXPECT_EQ(Cell(3, 2), "");
    EXPECT_EQ(Cell(4, 2), "");
}

TEST_F(ECamTest, PasswordButtonWantsAnR7) {
    StartDrive(2);
    int dialogs = 0;
    // showModal is shared by the whole class and the lambda refers to a local counter, so it is
    // reset right after the call. The comma expression counts the call and returns 0.
    TParaForm_F::showModal = [&](TParaForm_F&, int) { return ++dialogs, 0; };
    w->tbPWClick();
    TParaForm_F::showModal = nullptr;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The connected device is NOT KIVO-R7 device!");
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(ComLockedByThisThread());
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

TEST_F(ECamTest, ThreePolynomialOkSamplesTheCurveIntoTheTable) {
    w->cbCreateTable->setCurrentIndex(5);
    w->cbCreateTableChange();
    // One heading row and six points. The last point starts no segment, so its kind cell reads NA.
    ASSERT_EQ(w->sgM->rowCount(), 7);
    EXPECT_EQ(w->sgM->item(6, 3)->text(), "NA");
    // Row 3 is point 2, since row 1 holds point 0.
    w->sgM->item(3, 2)->setText("2000");
    ASSERT_TRUE(w->CreatePoly3Table()) << gLastError.get();
    EXPECT_EQ(w->nImgFrom, 6);
    // Samples are taken every 5 degrees: 360 / 5 = 72 areas, thus 73 points and 74 columns with
    // the captions. The first and last point are still at 0.
    EXPECT_EQ(w->edAreaNo->text(), "72");
    EXPECT_EQ(w->sgCAMtable->columnCount(), 74);
    EXPECT_EQ(Cell(2, 1), "0");
    EXPECT_EQ(Cell(2, 73), "0");
    // A grid that does not read leaves the curve and the table as they were.
    w->sgM->item(2, 1)->setText("abc");
    EXPECT_FALSE(w->CreatePoly3Table());
    EXPECT_EQ(w->sgCAMtable->columnCount(), 74);
    // The refused text must not reach the curve either: point 2 keeps the position from the
    // accepted run.
    EXPECT_EQ(w->Poly3.pPoint[2].dPos, 2000);
}

}  // namespace
}  // namespace kivo

#include <QPlainTextEdit>
#include <QTableView>

#include "motion/ui/CategoryList.h"

namespace kivo {
namespace {

TEST_F(ECamTest, CutterItemsStandInTheirListAndItStaysOpen) {
    TCategoryList* list = w->cbCutting;
    ASSERT_EQ(list->categoryCount(), 1);
    EXPECT_EQ(list->categoryCaption(0), "Rotary Cutting Table Setting");
    ASSERT_EQ(list->buttonCount(0), 9);
    EXPECT_EQ(list->button(0, 3)->text(), "Knife diameter");
    EXPECT_TRUE(list->row(0, 3)->isAncestorOf(w->edD1));
    EXPECT_TRUE(list->row(0, 8)->isAncestorOf(w->stVcp));
    // The request to close the first category is turned down, so the input rows in it cannot
    // disappear. In the list with two categories the second one does close.
    list->setCollapsed(0, true);
    EXPECT_FALSE(list->collapsed(0));
    // The step 2 list: its first category stays open, another one closes.
    TCategoryList* part2 = w->cbPart2;
    ASSERT_EQ(part2->categoryCount(), 2);
    EXPECT_TRUE(part2->row(1, 3)->isAncestorOf(w->edP584));
    part2->setCollapsed(0, true);
    EXPECT_FALSE(part2->collapsed(0));
    part2->setCollapsed(1, true);
    EXPECT_TRUE(part2->collapsed(1));
    EXPECT_FALSE(part2->collapsed(0));
    for (TCategoryList* l : {w->cbProfile1, w->cbPart3}) {
        l->setCollapsed(0, true);
        EXPECT_FALSE(l->collapsed(0)) << l->objectName().toStdString();
    }
    EXPECT_EQ(w->cbProfile1->button(0, 4)->text(), "IDL2");
}

TEST_F(ECamTest, PrinterUnitRowRenamesTheLengthLabels) {
    EXPECT_EQ(w->stCutPtrPL->text(), "pulse/rev");
    EXPECT_EQ(w->StaticText15->text(), "PUU/rev");
    w->veCutPtr->item(1, 1)->setText("inch");
    // These labels take the unit's name, while StaticText21 stays at mm.
    for (QLabel* l : {w->stCutPtrD2, w->stCutPtrL, w->stCutPtrPL, w->stCutPtrBL}) EXPECT_EQ(l->text(), "inch");
    EXPECT_EQ(w->StaticText21->text(), "mm");
    EXPECT_EQ(w->edUnit->text(), "inch");
}

TEST_F(ECamTest, DegreePreviewPerWay) {
    // Dynamic sync: the wait degrees follow the others, the copies too.
    w->cbCreateTable->setCurrentIndex(4);
    w->cbCreateTableChange();
    w->edPS2->setText("50");
    EXPECT_EQ(w->edPS1->text(), "65");  // (360 - 2 * 50 - 30 - 100) / 2
    EXPECT_EQ(w->stPS4->text(), "50");
    EXPECT_EQ(w->stPS5->text(), "65");
    // The counts divide the 200 preset areas in proportion to the degrees. The first two occur on
    // both sides of the turn, so the sum is 2 * 36 + 2 * 28 + 17 + 55 = 200.
    EXPECT_EQ((std::array<QString, 4>{w->edNN1->text(), w->edNN2->text(), w->edNN3->text(), w->edNNS->text()}),
              (std::array<QString, 4>{"36", "28", "17", "55"}));
    // Printer: the synchronous degrees come from the hidden print length.
    w->cbCreateTable->setCurrentIndex(6);
    w->cbCreateTableChange();
    w->edPSS->setText("20");
    w->edPS1->setText("0");
    EXPECT_EQ(w->edPS3->text(), "0");
    // Here the sum is the printer's 60 areas: 2 * 1 + 2 * 21 + 12 + 4 = 60. The first part keeps
    // one area although its degrees are 0.
    EXPECT_EQ((std::array<QString, 4>{w->edNN1->text(), w->edNN2->text(), w->edNN3->text(), w->edNNS->text()}),
              (std::array<QString, 4>{"1", "21", "12", "4"}));
    // The counter must be back at 0 after a chain of updates, and also after the input that does
    // not read below. That input leaves a message and the counts as they were.
    EXPECT_EQ(w->nSyncBusy, 0);
    w->edSysAdd->setText("x");
    EXPECT_FALSE(w->stCutIVinf->text().isEmpty());
    EXPECT_EQ(w->edNN3->text(), "12");
    EXPECT_EQ(w->nSyncBusy, 0);
    // Entering a degree box makes the counts shown only.
    w->edPS1Enter();
    EXPECT_FALSE(w->edNNS->isEnabled());
    EXPECT_TRUE(w->edAreaNo->isEnabled());
}

TEST_F(ECamTest, SketchShowsTheExampleAndLeavesTheInputs) {
    w->edEncoderPs->setText("1234");
    w->edBigL->setText("1500");
    // Painted white first, so that the background colour found afterwards proves a new drawing.
    // The typed inputs and the last error are set for the same reason: the sketch has to leave
    // them alone.
    w->imgCutIV.fill(Qt::white);
    gLastError = "before";
    w->cbCreateTable->setCurrentIndex(4);
    w->cbCreateTableChange();
    EXPECT_EQ(w->imgCutIV.pixelColor(2, 2), QColor(0xFF, 0xDF, 0xD0));
    EXPECT_EQ(w->imgCutIV.pixelColor(10, 120), QColor(Qt::black));  // the axis
    // Both curves are drawn: the travel in the velocity colour, its average in V0's.
    int travel = 0, average = 0;
    // Starts one pixel right of the axis at x = 10. Each comparison adds 0 or 1, so the sums are
    // the numbers of pixels in the two curve colours.
    for (int x = 11; x < 470; ++x)
        for (int y = 40; y < 180; ++y) {
            travel += w->imgCutIV.pixelColor(x, y) == w->colV;
            average += w->imgCutIV.pixelColor(x, y) == w->colV0;
        }
    EXPECT_GT(travel, 150);
    EXPECT_GT(average, 150);
    EXPECT_EQ(w->edEncoderPs->text(), "1234");
    EXPECT_EQ(w->edBigL->text(), "1500");
    EXPECT_EQ(gLastError.get(), "before");
}

TEST_F(ECamTest, SweepFillsItsMemosAndTheVmGrid) {
    w->cbCreateTable->setCurrentIndex(3);
    w->cbCreateTableChange();
    // First and last are equal for both ranges, which cuts the sweep down to a single run.
    w->sweepFirstL = w->sweepLastL = 15;  // L = 1.5 knife circumferences
    w->sweepFirstV = w->sweepLastV = 0;
    w->BitBtn3Click();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "OK");
    const QStringList memo1 = w->Memo1->toPlainText().split('\n');
    ASSERT_EQ(memo1.size(), 2 + 101);
    EXPECT_EQ(memo1[0].left(2), "L=");
    EXPECT_EQ(memo1[1], "----------");
    const QStringList memo3 = w->Memo3->toPlainText().split('\n');
    ASSERT_EQ(memo3.size(), 2);
    EXPECT_TRUE(memo3[0].startsWith("----- R=1.500, Vr=1.000, RVr=1.500, K:")) << memo3[0].toStdString();
    EXPECT_TRUE(memo3[1].startsWith("Total Time="));
    QAbstractItemModel* vm = w->sgVM->model();
    ASSERT_EQ(vm->rowCount(), 3001);
    ASSERT_EQ(vm->columnCount(), 100);
    // The row is the product of the two ratios in thousandths: 1.000 * 1.500 leads to about row
    // 1500. The test repeats the calculation from the run's own values, so both sides truncate
    // alike. A single run fills one cell after the caption, and the next stays empty.
    const int row = static_cast<int>(std::trunc(w->m_cutterRun.vr * w->m_cutterRun.r * 1000));
    EXPECT_EQ(vm->data(vm->index(row, 0)).toString().toStdString(), CamFloatText(w->m_cutterRun.vr * w->m_cutterRun.r));
    EXPECT_TRUE(vm->data(vm->index(row, 1)).toString().startsWith("K:"));
    EXPECT_TRUE(vm->data(vm->index(row, 2)).toString().isEmpty());
    EXPECT_TRUE(w->bShowVA);
    w->BitBtn5Click();
    for (QPlainTextEdit* m : {w->Memo1, w->Memo2, w->Memo3}) EXPECT_TRUE(m->toPlainText().isEmpty());
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

TEST_F(ECamTest, CtrlDTwiceRestoresEveryListedControlAndPage) {
    const char* widgets[] = {"stPoly3Inf1", "stPoly3Inf2", "CheckBox3",     "BitBtn1",     "BitBtn2",
                             "stACCrlt",    "lbNewV",      "stVm2_Fnt",     "Label11",     "Label12",
                             "Label13",     "BitBtn6",     "paPosY1_0Line", "StaticText20"};
    const char* pages[] = {"TabSheet18", "tsPolyProp", "TabSheet5", "TabSheet3",
                           "TabSheet4",  "TabSheet7",  "TabSheet9", "TabSheet10"};
    // One of them shown by hand beforehand: the switch turns each over, not all one way.
    w->Label12->show();
    // The states before the switch are recorded and not assumed. The first trigger must turn every
    // one of them over, and the second must bring back exactly this picture.
    std::vector<bool> hidden, tabs;
    for (const char* n : widgets) {
        QWidget* x = w->findChild<QWidget*>(n);
        ASSERT_TRUE(x) << n;
        // isHidden is the widget's own flag and does not depend on whether its page is the current
        // one.
        hidden.push_back(x->isHidden());
    }
    auto tabIndex = [&](const char* n) { return w->pcSetting->indexOf(w->findChild<QWidget*>(n)); };
    for (const char* n : pages) tabs.push_back(w->pcSetting->isTabVisible(tabIndex(n)));
    auto* action = w->findChild<QAction*>("ActUnMark");
    ASSERT_TRUE(action);
    action->trigger();
    for (std::size_t i = 0; i < std::size(widgets); ++i)
        EXPECT_NE(w->findChild<QWidget*>(widgets[i])->isHidden(), hidden[i]) << widgets[i];
    for (std::size_t i = 0; i < std::size(pages); ++i)
        EXPECT_NE(w->pcSetting->isTabVisible(tabIndex(pages[i])), tabs[i]) << pages[i];
    action->trigger();
    for (std::size_t i = 0; i < std::size(widgets); ++i)
        EXPECT_EQ(w->findChild<QWidget*>(widgets[i])->isHidden(), hidden[i]) << widgets[i];
    for (std::size_t i = 0; i < std::size(pages); ++i)
        EXPECT_EQ(w->pcSetting->isTabVisible(tabIndex(pages[i])), tabs[i]) << pages[i];
}

TEST_F(ECamTest, TableDumpShowsEveryDetailSample) {
    w->edAreaNo->setText("200");
    w->bbCreatTableClick();
    // Again after the Create, since a new area count brings its own density. 200 areas of 145
    // details give 29001 samples, and the grid has one more column for the captions.
    w->ed_nDetailY_No->setText("145");
    DrawRamp(10);
    w->Button3Click();
    QAbstractItemModel* m = w->sgAll->model();
    ASSERT_EQ(m->rowCount(), 6);
    ASSERT_EQ(m->columnCount(), 29001 + 1);
    auto at = [&](int r, int c) { return m->data(m->index(r, c)).toString().toStdString(); };
    EXPECT_EQ(at(2, 0), "Y");
    EXPECT_EQ(at(5, 0), "V_S");
    EXPECT_EQ(at(0, 29001), "29000");
    // Row 1 lists the table's points, not the samples: point 200 has 10 * 200 = 2000, and the
    // column after it is blank. In the sample rows column c holds sample c - 1.
    EXPECT_EQ(at(1, 201), "2000");  // point 200
    EXPECT_EQ(at(1, 202), "");
    EXPECT_EQ(at(2, 29001), CamFloatText(w->TblInf.cY.pData[29000]));
    EXPECT_EQ(at(3, 100), CamFloatText(w->TblInf.cV.pData[99]));
    // The prefix is 26 characters long, line break included, so the number cannot be followed by
    // further digits.
    EXPECT_EQ(w->StaticText13->text().left(26), "TblInf.nTotDetailNo=29001\n");
}

TEST_F(ECamTest, MatchWayComboWidensWhileOpen) {
    w->cbAutoMatchWayDropDown();
    EXPECT_EQ(w->cbAutoMatchWay->maximumWidth(), 250);
    w->cbAutoMatchWayCloseUp();
    EXPECT_EQ(w->cbAutoMatchWay->maximumWidth(), 130);
    w->cbAutoMatchWay->setCurrentIndex(2);
    w->cbAutoMatchWayMouseEnter();
    EXPECT_EQ(w->cbAutoMatchWay->toolTip(), "Auto Match Lead");
}

}  // namespace
}  // namespace kivo

#include <QMenu>

#include "ecam/Poly3Edit.h"

namespace kivo {
namespace {

// Starts each test on the way with index 5, with its new curve of six points at 72-degree steps.
class Poly3Page : public ECamTest {
protected:
    void SetUp() override {
        ECamTest::SetUp();
        w->cbCreateTable->setCurrentIndex(5);
        w->cbCreateTableChange();
    }
    std::string M(int r, int c) const {
        auto* it = w->sgM->item(r, c);
        return it ? it->text().toStdString() : std::string();
    }
    // The chart pixel of a degree and position with the range as drawn.
    QPoint At(double deg, double pos) const {
        // The scale is worked out from the curve as it is at the moment of the call. After a point
        // has moved, a pixel obtained earlier may no longer fit.
        const Poly3Scale sc = Poly3ScaleOf(w->Poly3);
        return {sc.X(deg), sc.Y(pos)};
    }
};

TEST_F(Poly3Page, NewCurveIsDrawnWithItsDetailGrid) {
    ASSERT_EQ(w->sgM->rowCount(), 7);
    EXPECT_EQ(M(6, 3), "NA");
    EXPECT_EQ(M(1, 3), "[3]:Cubic Curve");
    // The curve is flat at 0: the line is red across the chart at y(0).
    const int y = At(0, 0).y();
    // The chart is one pixel wide for each degree, so the degree can be added to the left edge
    // directly.
    for (int deg : {10, 100, 200, 350})
        EXPECT_EQ(w->imgP3.pixelColor(kPoly3Chart.left + deg, y), QColor(0, 0, 255)) << deg;
    // Each point's yellow square.
    EXPECT_EQ(w->imgP3.pixelColor(At(72, 0) + QPoint(1, 1)), QColor(255, 255, 0));
    EXPECT_EQ(w->sgM2->rowCount(), static_cast<int>(w->Poly3.pDetail.size()) + 1);
    EXPECT_EQ(w->edAssignCMN->text(), QString::number(w->Poly3.nStepNo));
}

TEST_F(Poly3Page, NewEditorAssignsTenSubPointsAndWideDragLimits) {
    EXPECT_EQ(w->cbAssignCMN->text(), "Assign CMN");
    EXPECT_TRUE(w->cbAssignCMN->isChecked());
    EXPECT_EQ(w->edAssignCMN->text(), "10");
    EXPECT_FALSE(w->Poly3.bAutoStep);
    EXPECT_EQ(w->Poly3.nStepNo, 10);
    // Six points make five segments. Ten sub-points add up to 11 samples a segment, and the final
    // point closes the curve: 5 * 11 + 1 = 56.
    EXPECT_EQ(w->Poly3.pDetail.size(), 5u * 11u + 1u);
    EXPECT_EQ(w->edMaxV->text(), "100000");
    EXPECT_EQ(w->edMinV->text(), "0");
    bool sampleCaption = false;
    for (QLabel* l : w->tsPoly3->findChildren<QLabel*>()) sampleCaption |= l->text() == "Sample deg.";
    EXPECT_TRUE(sampleCaption);
    // Before any OK a point drags above 100, up to where the pointer is.
    w->Poly3.pPoint[2].dPos = 90;
    // The position was written straight into the curve, so the chart has to be set up again before
    // its pixels are used.
    w->Init3Poly();
    const QPoint p = At(144, 90);
    w->imgP3MouseMove(p.x(), p.y());
    w->imgP3MouseDown(Qt::LeftButton, p.x(), p.y());
    w->imgP3MouseMove(p.x(), kPoly3Chart.top - 200);  // far above the drawn range
    w->imgP3MouseUp();
    EXPECT_GT(w->Poly3.pPoint[2].dPos, 100);
    // The curve keeps its ten sub-points a segment: no coarse triangle.
    EXPECT_EQ(w->Poly3.nStepNo, 10);
    EXPECT_EQ(w->Poly3.pDetail.size(), 5u * 11u + 1u);
}

TEST_F(Poly3Page, HoverMarksTheRowAndTwoRightClicksInsertOnce) {
    // 100 degrees lies between point 1 at 72 and point 2 at 144, so the mark goes to row 2, the
    // row of the segment's left point.
    const QPoint p = At(100, 0);
    w->imgP3MouseMove(p.x(), p.y() - 20);
    EXPECT_EQ(M(2, 0), "1<==");
    EXPECT_GE(w->MarkX, 0);
    w->imgP3MouseMove(p.x() + 50, p.y() - 20);  // 150: segment 2, the mark moves on
    EXPECT_EQ(M(2, 0), "1");
    EXPECT_EQ(M(3, 0), "2<==");
    w->imgP3MouseMove(p.x(), p.y() - 20);
    // Right presses only prepare the menu. The point is inserted by the menu's own call, so two
    // presses still give one new point, at index 2 with 100 degrees.
    w->imgP3MouseDown(Qt::RightButton, p.x(), p.y() - 20);
    w->imgP3MouseDown(Qt::RightButton, p.x(), p.y() - 20);
    ASSERT_TRUE(w->pmInsertClick());
    ASSERT_EQ(w->Poly3.nPointNo, 7);
    EXPECT_EQ(w->Poly3.pPoint[2].dDeg, 100);
    EXPECT_EQ(w->sgM->rowCount(), 8);
    EXPECT_EQ(M(3, 1), "100");
    // Delete removes the left point of the hovered segment; two points stay at least.
    while (w->Poly3.nPointNo > 2) {
        // One degree right of the first point is inside the first segment, so each round removes
        // that first point. The press passes 0, 0: what counts is the segment hovered before it.
        w->imgP3MouseMove(At(w->Poly3.pPoint[0].dDeg + 1, 0).x(), p.y());
        w->imgP3MouseDown(Qt::RightButton, 0, 0);
        ASSERT_TRUE(w->Delete1Click());
    }
    shown.clear();
    EXPECT_FALSE(w->Delete1Click());
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(w->Poly3.nPointNo, 2);
    EXPECT_EQ(w->sgM->rowCount(), 3);
}

TEST_F(Poly3Page, DraggingMovesThePointAndResamplesTheTable) {
    w->sgM->item(3, 2)->setText("50");
    ASSERT_TRUE(w->CreatePoly3Table()) << gLastError.get();
    ASSERT_GT(w->Poly3.dMaxPos, 50);
    // Set after the OK, with the point at 50 already above the new limit. The drag has to pull it
    // down to 40.
    w->edMaxV->setText("40");
    const QPoint p = At(144, 50);
    w->imgP3MouseMove(p.x(), p.y());
    w->imgP3MouseDown(Qt::LeftButton, p.x(), p.y());
    EXPECT_TRUE(w->bRowMarkLock);
    // Ten pixels to the right are ten degrees, from 144 to 154.
    w->imgP3MouseMove(p.x() + 10, kPoly3Chart.top);  // the top of the chart: held at 40
    w->imgP3MouseUp();
    EXPECT_DOUBLE_EQ(w->Poly3.pPoint[2].dPos, 40);
    EXPECT_EQ(w->Poly3.pPoint[2].dDeg, 154);
    EXPECT_EQ(M(3, 2), "40");
    EXPECT_EQ(M(3, 1), "154");
    EXPECT_EQ(w->edAreaNo->text(), "72");
    // The sampled table holds the dragged point (degree 155 is sample 31).
    EXPECT_NEAR(std::stod(Cell(2, 32)), 40, 2);
    // The mark row stays while locked.
    w->imgP3MouseMove(At(300, 0).x(), p.y());
    EXPECT_EQ(M(3, 0), "2<==");
}

TEST_F(Poly3Page, KindComboAndGridRows) {
    // Column 3 is the kind. The list's index is the number in the brackets less one, so "[3]"
    // selects index 2.
    w->sgMSelectCell(2, 3);
    EXPECT_FALSE(w->cbPoly2Curve->isHidden());
    EXPECT_EQ(w->cbPoly2Curve->currentIndex(), 2);
    w->cbPoly2Curve->setCurrentIndex(0);
    // Called by hand, since a change of the index by code does not send the signal that a user's
    // choice sends.
    w->cbPoly2CurveChange();
    EXPECT_EQ(M(2, 3), "[1]:Constant Line");
    EXPECT_EQ(M(2, 4), "NA");
    EXPECT_EQ(M(2, 5), "NA");
    w->cbPoly2Curve->setCurrentIndex(2);
    w->cbPoly2CurveChange();
    EXPECT_EQ(M(2, 4), "90");
    EXPECT_EQ(M(2, 5), "270");
    w->sgMSelectCell(2, 1);
    EXPECT_TRUE(w->cbPoly2Curve->isHidden());
    // The last row has no kind to choose.
    w->sgMSelectCell(6, 3);
    EXPECT_TRUE(w->cbPoly2Curve->isHidden());

    // The grid's rows change only the grid; none chosen: nothing.
    w->nPolySelRow = 0;
    EXPECT_FALSE(w->Insert1Click());
    // Insert puts an emptied row with the second kind at the chosen place and numbers the rows
    // again. The curve still has its six points, because the grid is read into it only on OK.
    w->nPolySelRow = 2;
    ASSERT_TRUE(w->Insert1Click());
    EXPECT_EQ(w->sgM->rowCount(), 8);
    EXPECT_EQ(M(2, 3), "[2]:Constant Acc.");
    EXPECT_EQ(M(7, 0), "6");
    EXPECT_EQ(w->Poly3.nPointNo, 6);
    ASSERT_TRUE(w->Delete2Click());
    EXPECT_EQ(w->sgM->rowCount(), 7);
    EXPECT_EQ(M(2, 1), "72");
}

// A real click on a grid cell, press and release at its centre; or a double click.
void ClickCell(QTableWidget* t, int r, int c, bool twice = false) {
    // Item views take their mouse events on the viewport, so both the cell's rectangle and the
    // receiver of the events are the viewport's.
    const QPoint at = t->visualRect(t->model()->index(r, c)).center();
    std::vector<QEvent::Type> types{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    // A double click arrives as its own event in place of a second press. Callers send a single
    // click first, which gives the order that Qt delivers for a real one.
    if (twice) types = {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
    for (QEvent::Type type : types) {
        QMouseEvent e(type, at, t->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t->viewport(), &e);
    }
}

bool CellEditorOpen(QTableWidget* t) {
    // A cell being edited has a line edit as a child of the viewport. The kind list is a combo box
    // and does not count as one.
    for (QLineEdit* e : t->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return true;
    return false;
}

TEST_F(Poly3Page, KindCellIsChosenFromTheListThatShowsItsKind) {
    // The cells need a visible page for their rectangles and for the isVisible checks.
    w->tsPoly3->show();
    ASSERT_TRUE(w->sgM->isVisible());
    ClickCell(w->sgM, 2, 1);  // a degree cell takes text
    ClickCell(w->sgM, 2, 1, true);
    EXPECT_TRUE(CellEditorOpen(w->sgM));
    for (int pass = 0; pass < 2; ++pass) {  // from another column, then again on the current cell
        ClickCell(w->sgM, 3, 3);
        ClickCell(w->sgM, 3, 3, true);
        EXPECT_FALSE(CellEditorOpen(w->sgM)) << pass;
        EXPECT_FALSE(w->cbPoly2Curve->isHidden()) << pass;
        EXPECT_EQ(w->cbPoly2Curve->currentIndex(), 2) << pass;
        // Hidden again, so that the second pass shows that a click on the cell that is already
        // current opens the list too.
        w->cbPoly2Curve->hide();
    }
    ClickCell(w->sgM, 3, 3);
    // The cell rewritten by code, as the grid's Insert or OK do: the list follows it.
    w->sgM->item(3, 3)->setText("[1]:Constant Line");
    EXPECT_EQ(w->cbPoly2Curve->currentIndex(), 0);
    w->nPolySelRow = 3;
    ASSERT_TRUE(w->Insert1Click());
    EXPECT_EQ(w->cbPoly2Curve->currentIndex(), 1);  // the emptied row's "[2]:Constant Acc."
    ASSERT_TRUE(w->Delete2Click());
    EXPECT_EQ(w->cbPoly2Curve->currentIndex(), 0);
    // Choosing from the list reaches the angle rules.
    ASSERT_EQ(M(3, 4), "90");
    emit w->cbPoly2Curve->activated(0);
    EXPECT_EQ(M(3, 3), "[1]:Constant Line");
    EXPECT_EQ(M(3, 4), "NA");
    EXPECT_EQ(M(3, 5), "NA");
    w->cbPoly2Curve->setCurrentIndex(2);
    emit w->cbPoly2Curve->activated(2);
    EXPECT_EQ(M(3, 3), "[3]:Cubic Curve");
    EXPECT_EQ(M(3, 4), "90");
    EXPECT_EQ(M(3, 5), "270");
}

TEST_F(Poly3Page, FactorOfP519MultipliesSamplesAndDetails) {
    // 3 divided by the chosen 0.01 is the expected 300, in the table as well as in the detail
    // grid. Steps of 4 degrees make 360 / 4 = 90 areas.
    w->sgM->item(3, 2)->setText("3");
    w->cbP519->setCurrentIndex(2);  // "0.01"
    w->edSapRate->setText("4");
    ASSERT_TRUE(w->CreatePoly3Table()) << gLastError.get();
    EXPECT_EQ(w->pcPoly3Rlt->currentWidget(), w->tsCubicImg);
    EXPECT_EQ(w->edAreaNo->text(), "90");
    // Point 2 (144 degrees) is sample 36 with 4-degree steps, its detail row at 2 * (nStepNo + 1).
    EXPECT_EQ(Cell(2, 37), "300");
    // Each segment takes nStepNo + 1 detail rows, and the last + 1 skips the heading row.
    const int row = 2 * (w->Poly3.nStepNo + 1) + 1;
    EXPECT_EQ(w->sgM2->item(row, 2)->text(), "300");
    // A step that is no whole degree is refused, the table stays.
    w->edSapRate->setText("2.5");
    shown.clear();
    w->bbSampToTblClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(w->edAreaNo->text(), "90");
    EXPECT_EQ(Cell(2, 37), "300");
}

TEST_F(Poly3Page, HintBesideTheAngleColumns) {
    int edge = w->sgM->columnWidth(0);
    // Adds up the columns in front of the two angle columns, with one pixel of grid line for
    // columns 1 to 3. Five pixels either side of that edge decide whether the hint shows.
    for (int c = 1; c <= 3; ++c) edge += w->sgM->columnWidth(c) + 1;
    w->sgMMouseMove(edge + 5, 10);
    EXPECT_FALSE(w->paHint->isHidden());
    w->sgMMouseMove(edge - 5, 10);
    EXPECT_TRUE(w->paHint->isHidden());
}

TEST_F(Poly3Page, QuickTableButtonWritesTheRamps) {
    // The second value is the position to reach and the third the number of areas for it. From the
    // start at 0 the table rises to 1000 over 10 areas and returns to 0 over 10 more.
    const char* rows[][4] = {{"0", "1000", "10", "1"}, {"1", "0", "10", "2"}};
    w->sgM->setRowCount(3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) w->sgM->setItem(r + 1, c + 1, new QTableWidgetItem(rows[r][c]));
    w->edInitPos->setText("0");
    ASSERT_TRUE(w->BitBtn7Click()) << (shown.empty() ? "" : shown.back());
    EXPECT_EQ(w->edAreaNo->text(), "20");
    EXPECT_EQ(w->sgCAMtable->columnCount(), 22);
    // Point 10 is the top of the ramp, point 15 is halfway down at 500, and point 20 ends at 0 and
    // 360 degrees.
    EXPECT_EQ(Cell(2, 11), "1000");
    EXPECT_EQ(Cell(2, 16), "500");
    EXPECT_EQ(Cell(2, 21), "0");
    EXPECT_EQ(Cell(1, 21), "360");
    // A ramp over 0 areas is refused, and the table of the accepted run keeps its 22 columns.
    w->sgM->item(1, 3)->setText("0");
    EXPECT_FALSE(w->BitBtn7Click());
    EXPECT_EQ(w->sgCAMtable->columnCount(), 22);
}

}  // namespace
}  // namespace kivo
