// The scope window's cursors, drag zoom, saved views and view commands,
// offscreen, on recordings written straight into the channel queues; the
// spectrum of a drag span; "Not Send P3-08" against the simulated drive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <cmath>
#include <memory>

#include "DriveSim.h"
#include "SimZrwScope.h"
#include "link/ComLock.h"
#include "link/ZrwTestKit.h"
#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeFFT.h"
#include "shell/MainState.h"
#include "shell/Routines.h"

namespace kivo {
namespace {

using test::ZrwTest;

// The fixture drives a real scope window through synthetic mouse events and direct calls to its
// handlers. A test calls `Window` or `Fixed` first, since `SetUp` creates no window. Most tests
// need no drive; `drive` and `link` stay empty unless a test fills them.
class ScopeViewTest : public ZrwTest {
protected:
    void SetUp() override {
        ZrwTest::SetUp();
        // The lock files go into the test's own directory.
        CreateComMutex(dir.file("locks"));
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    void TearDown() override {
        // The window is deleted before the link it may use. If it is already gone, the `QPointer`
        // is null and deleting null does nothing.
        delete w.data();
        if (link) link->CloseCom();
        // `gComm` shares ownership of the link, so an empty object replaces it. Otherwise the
        // reset below would not release the link before the drive is destroyed.
        gComm.store(std::make_shared<BASE_COMM>());
        link.reset();
        drive.reset();
        gOnLine = false;
        gDevice.Clear();
        gScopeRunning = 0;
        SetShowMsgHandler(nullptr);
        ZrwTest::TearDown();
    }
    // A window of the drive family `series` (4: 8K stream, 1: type 1).
    void Window(int series) {
        // The device data is set before the window is built. Call this once per `SetUp`: `w` is
        // overwritten and `TearDown` deletes only the window it points to. A failed ASSERT leaves
        // this helper, not the test that called it.
        gDevice.Clear();
        gDevice.family = 3;
        gDevice.series = static_cast<std::int16_t>(series);
        w = new TScopeALL_F(nullptr, nullptr);
        w->show();
        QApplication::processEvents();
        ASSERT_FALSE(w->Failed());
        // The fixed plot: (60, 15) to (710, 315).
        w->cbImgRamge->setChecked(false);
        // `setChecked` does not emit a click in Qt, so the handler is called by hand.
        w->cbImgRamgeClick();
        ASSERT_EQ(w->nPlotW, 650);
        ASSERT_EQ(w->nPlotH, 300);
    }
    // `n` samples of value(k) on every channel, then show all.
    void Fixed(int n, const std::function<std::int32_t(int)>& value) {
        Window(4);
        for (std::size_t i = 0; i < 4; ++i) {
            std::vector<std::int32_t> v;
            for (int k = 0; k < n; ++k) v.push_back(value(k));
            w->Que[i].IN_N(v.data(), n, 1);
        }
        w->nBaseCh = 0;
        w->tbShowALLClick();
        w->ViewHistory.Clear();
    }
    // Coordinates are relative to the image. Following Qt's rules, a move names no changed button
    // and a release reports no button as held. A move reports the left button as held even without
    // an earlier press. `sendEvent` runs the handler before it returns, so results can be checked
    // at once.
    void Mouse(QEvent::Type type, int x, int y) {
        QMouseEvent e(type, QPointF(x, y), w->imgScope->mapToGlobal(QPointF(x, y)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->imgScope, &e);
    }
    // The first move puts the cursor on the starting point before the button goes down, as a real
    // pointer would.
    void Drag(int x0, int y0, int x1, int y1) {
        Mouse(QEvent::MouseMove, x0, y0);
        Mouse(QEvent::MouseButtonPress, x0, y0);
        Mouse(QEvent::MouseMove, x1, y1);
        Mouse(QEvent::MouseButtonRelease, x1, y1);
    }
    std::unique_ptr<sim::CDriveSim> drive;
    std::shared_ptr<CZRW_COMM> link;
    // A `QPointer` becomes null when the window is destroyed elsewhere, which `TearDown` relies
    // on.
    QPointer<TScopeALL_F> w;
    std::vector<std::string> shown;
};

TEST_F(ScopeViewTest, ClickAndDragByTheTwelvePixelRule) {
    Fixed(1000, [](int k) { return k % 200; });
    // 12 x 12: a click; every channel's interval base takes its cursor.
    Drag(200, 100, 212, 112);
    EXPECT_EQ(w->ViewHistory.Count(), 0);
    for (const CSCP_CHITEM_II& c : w->Ch) EXPECT_EQ(c.nTimeBase, c.x_pos);
    EXPECT_GT(w->Ch[0].x_pos, 0);
    // 13 pixels: a drag that zooms and saves the view before it.
    const VIEW_ENTRY before = CurrentView(w->Items());
    // One direction beyond the limit is enough: 13 pixels across and none down.
    Drag(200, 100, 213, 100);
    ASSERT_EQ(w->ViewHistory.Count(), 1);
    // The history must hold the view as it was before the zoom, so that going back can restore it.
    EXPECT_EQ(w->ViewHistory.Slot(0).ch, before.ch);
    EXPECT_NE(w->Ch[0].start, before.ch[0][0]);
    EXPECT_EQ(w->Ch[0].MaxV, w->Ch[0].MinV + 2);  // a flat drag: a value range of two
}

TEST_F(ScopeViewTest, DragValueRanges) {
    Fixed(1000, [](int) { return 100; });
    // A flat drag at value 100 on a 0 .. 200 view (1.5 pixels per unit).
    for (CSCP_CHITEM_II& c : w->Ch) {
        c.MaxV = 200;
        c.MinV = 0;
    }
    // The redraw brings the plot's scale in line with the new limits before the mouse positions
    // are converted. Pixel 165 is 150 below the top at 15, and 150 / 1.5 = 100, so the drag lies
    // at value 100 and the range becomes 99 to 101.
    w->DrawDSPData(0);
    Drag(100, 165, 300, 165);
    EXPECT_EQ(w->Ch[0].MaxV, 101);
    EXPECT_EQ(w->Ch[0].MinV, 99);
    // Above the plot on the full 16-bit view.
    w->tbShowALLClick();
    // Both ends lie above the plot's top at 15, so the value is held at the 16-bit maximum. The
    // range then grows downwards only, because 32768 would not fit.
    Drag(100, 2, 300, 8);
    EXPECT_EQ(w->Ch[0].MaxV, 32767);
    EXPECT_EQ(w->Ch[0].MinV, 32766);
}

TEST_F(ScopeViewTest, TypeOneDragUnderThreeSamplesKeepsTheSpan) {
    Window(1);
    ASSERT_EQ(w->ScpInf.nScopeType, SCOPE_R_CONTI);
    std::vector<std::int32_t> v(50);
    std::vector<float> t(50, 1.0f);
    // A ramp from 0 to 4900 with equal time steps. This window type stores a time with each
    // sample, hence the different queue call.
    for (int k = 0; k < 50; ++k) v[static_cast<std::size_t>(k)] = 100 * k;
    for (std::size_t i = 0; i < 3; ++i) w->Que[i].IN_N_Time(v.data(), t.data(), 50);
    w->nBaseCh = 0;
    w->tbShowALLClick();
    const std::int32_t s0 = w->Ch[0].start, e0 = w->Ch[0].end;
    // The time span is too short and is kept, but the value range still follows the drag. On a
    // 16-bit view 300 pixels high, a pixel is about 218 units, so y = 40 lies near 27300 and y =
    // 200 near -7600.
    Drag(300, 40, 302, 200);  // 2 pixels wide: under one sample
    EXPECT_EQ(w->Ch[0].start, s0);
    EXPECT_EQ(w->Ch[0].end, e0);
    EXPECT_LT(w->Ch[0].MaxV, 32767);  // the new values are taken
    EXPECT_GT(w->Ch[0].MinV, -32768);
}

TEST_F(ScopeViewTest, DoubleClickAndReadouts) {
    Fixed(1000, [](int k) { return k; });
    for (CSCP_CHITEM_II& c : w->Ch) {
        c.start = 0;
        c.end = 100;
    }
    w->DrawDSPData(0);
    // 100 samples over 650 pixels give 6.5 pixels each. The cursor is 252 - 60 = 192 pixels into
    // the plot, which is 29.5 samples and is rounded to 30.
    Mouse(QEvent::MouseMove, 252, 100);
    ASSERT_EQ(w->Ch[0].x_pos, 30);
    Mouse(QEvent::MouseButtonPress, 252, 100);
    Mouse(QEvent::MouseButtonRelease, 252, 100);
    // The new end is the cursor plus the old span, 30 + 100 = 130, while the start remains at 0,
    // the beginning of the record.
    Mouse(QEvent::MouseButtonDblClick, 252, 100);
    EXPECT_EQ(w->Ch[0].start, 0);
    EXPECT_EQ(w->Ch[0].end, 130);
    // "Show in Point": the time readout in samples.
    w->cbShowInPoint->setChecked(true);
    // The double click changed the span, so it is set back to keep 6.5 pixels per sample for the
    // next readout.
    for (CSCP_CHITEM_II& c : w->Ch) {
        c.start = 0;
        c.end = 100;
    }
    w->DrawDSPData(0);
    Mouse(QEvent::MouseMove, 60 + 78, 100);  // 12 samples of 6.5 pixels
    ASSERT_EQ(w->Ch[0].x_pos, 12);
    EXPECT_EQ(w->stTime->text(), "  12.000");
    w->cbFineTune->setChecked(true);
    w->cbFineTuneClick();
    // 91 pixels are sample 14, a new position, so the readouts are seen after a real cursor move
    // in fine tune.
    Mouse(QEvent::MouseMove, 60 + 91, 100);
    EXPECT_EQ(w->stTime->text(), ".....");
    EXPECT_EQ(w->stInterval->text(), ".....");
}

TEST_F(ScopeViewTest, ZoomPreviousAndTimeMatch) {
    Fixed(5000, [](int k) { return k; });
    for (CSCP_CHITEM_II& c : w->Ch) {
        c.start = 0;
        c.end = 1200;
    }
    // The result fits a factor of 120 percent: 1200 / 1.2 = 1000 samples around the middle at 600
    // give 100 to 1100, and the view is one sample wider on both sides, 99 to 1101.
    w->ZoomInExecute();
    EXPECT_EQ(w->Ch[0].start, 99);
    EXPECT_EQ(w->Ch[0].end, 1101);
    w->Ch[0].start = 0;
    w->Ch[0].end = 1200;
    w->edZoomMultiple->setText("100");
    // At 100 percent the span itself stays. The extra sample gives 1201 at the end, while the
    // start cannot go below 0.
    w->ZoomInExecute();
    EXPECT_EQ(w->Ch[0].start, 0);
    EXPECT_EQ(w->Ch[0].end, 1201);
    // A factor of 0 is refused and saves no view.
    const int saved = w->ViewHistory.Count();
    shown.clear();
    w->edZoomMultiple->setText("0");
    w->ZoomInExecute();
    w->ZoomOutExecute();
    EXPECT_EQ(w->ViewHistory.Count(), saved);
    // One message comes from each of the two commands.
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(w->Ch[0].end, 1201);

    // Three previous views come back newest first; a fourth does nothing.
    w->edZoomMultiple->setText("120");
    w->ViewHistory.Clear();
    std::vector<std::int32_t> ends;
    for (int k = 0; k < 3; ++k) {
        // The end is noted before the zoom, so `ends[k]` belongs to the view that step k saved.
        // The loop below therefore walks the list backwards.
        ends.push_back(w->Ch[0].end);
        w->ZoomInExecute();
    }
    for (int k = 2; k >= 0; --k) {
        w->actPriviousExecute();
        EXPECT_EQ(w->Ch[0].end, ends[static_cast<std::size_t>(k)]);
    }
    const VIEW_ENTRY now = CurrentView(w->Items());
    // The history is empty by now, so the view must stay as it is.
    w->actPriviousExecute();
    EXPECT_EQ(CurrentView(w->Items()).ch, now.ch);

    // Time match takes the last channel whose box is checked.
    w->Ch[1].start = 10;
    w->Ch[1].end = 20;
    w->Ch[3].start = 30;
    w->Ch[3].end = 40;
    w->cbFineTune->setChecked(true);
    w->cbFineTuneClick();
    w->cbCH_F[1]->setChecked(true);
    w->cbCH_F[3]->setChecked(true);
    w->btTimeTuneClick();
    for (const CSCP_CHITEM_II& c : w->Ch) {
        EXPECT_EQ(c.start, 30);
        EXPECT_EQ(c.end, 40);
    }
}

TEST_F(ScopeViewTest, ShiftsStopAtTheEnds) {
    Fixed(1000, [](int k) { return k; });
    for (CSCP_CHITEM_II& c : w->Ch) {
        c.start = 150;
        c.end = 450;
    }
    // Shifting right shows earlier samples: 150 to 450 becomes 0 to 300, with the span of 300
    // unchanged.
    w->ShiftRightExecute();
    EXPECT_EQ(w->Ch[0].start, 0);
    EXPECT_EQ(w->Ch[0].end, 300);
    shown.clear();
    // The view already begins at 0, so a second shift is refused and the first message names CH1.
    w->ShiftRightExecute();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], "CH1:Out of Boundaries");
    for (CSCP_CHITEM_II& c : w->Ch) {
        // 999 is the last of the 1000 samples, so there is no room to shift left.
        c.start = 699;
        c.end = 999;
    }
    // The limits were set by hand, so the image is redrawn first. Without that, the picture
    // compared below would still show the old view.
    w->DrawDSPData(0);
    const QImage before = w->imgScope->image;
    shown.clear();
    w->ShiftLeftExecute();
    // All four channels stand at the end, yet just one message appears.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "CH1:Out of Boundaries");
    EXPECT_EQ(w->imgScope->image, before);
    EXPECT_EQ(w->Ch[0].start, 699);
}

TEST_F(ScopeViewTest, DifferencesLeaveShortChannelsAndRunningCapturesAlone) {
    Window(4);
    const std::int32_t a[3] = {5, 9, 20};
    w->Que[0].IN_N(a, 3, 1);
    // Channel 1 gets a single sample, which has no neighbour to subtract and must stay as it is.
    w->Que[1].IN_N(a, 1, 1);
    gScopeRunning = 1;
    // While a capture is marked as running, the command must not touch the queues.
    w->bbMinusPointClick();
    EXPECT_EQ(w->Que[0].ValueAt(0), 5);
    gScopeRunning = 0;
    w->bbMinusPointClick();
    // A sample becomes the next one minus itself: 9 - 5 = 4 and 20 - 9 = 11. The last has no
    // successor and repeats 11, so the channel keeps its three samples.
    EXPECT_EQ(w->Que[0].ValueAt(0), 4);
    EXPECT_EQ(w->Que[0].ValueAt(1), 11);
    EXPECT_EQ(w->Que[0].ValueAt(2), 11);
    EXPECT_EQ(w->Que[1].ValueAt(0), 5);
}

TEST_F(ScopeViewTest, SpectrumSpanReadsOnlyHeldSamplesAndAveragesWhatItRead) {
    Fixed(100, [](int) { return 1000; });
    TScopeFFT_F fft;
    // The spectrum goes to the test's own window, and not modally, so the result can be read as
    // soon as the drag returns.
    w->SpectrumWindow = &fft;
    w->SpectrumModal = false;
    w->ckFFT->setVisible(true);
    w->ckFFT->setChecked(true);
    w->cbDoFFTavg->setChecked(true);
    const VIEW_ENTRY before = CurrentView(w->Items());
    // The drag ends at x = 900, outside the plot's right edge at 710, so its span reaches beyond
    // sample 99. With the FFT box ticked, a drag selects data for the spectrum and does not zoom.
    Drag(300, 20, 900, 300);                           // past the last sample
    EXPECT_EQ(CurrentView(w->Items()).ch, before.ch);  // the view stays
    ASSERT_TRUE(fft.Spectrum().Ready());
    // The mean of the values read is gone: line 0 is nothing (a mean over
    // the whole span, samples not held included, would leave a remainder).
    EXPECT_EQ(fft.Spectrum().Magnitudes(0)[0], 0.0f);
    // The marked span itself is not cut to the record; the limit applies to the reading.
    EXPECT_GT(w->Ch[0].nFFTEnd, 99);
}

TEST_F(ScopeViewTest, NotSendP308WritesP230FromFirmware1013) {
    // The two numbers lie on either side of the change in behaviour: 1012 must write nothing, 1013
    // must write.
    for (std::int32_t fw : {1012, 1013}) {
        SCOPED_TRACE(fw);
        sim::SimConfig c;
        c.station = 1;
        c.framing = sim::Framing::RTU;
        c.baud = 921600;
        c.stopBits = 2;
        c.series = 4;
        c.firmware = fw;
        c.zrw = true;
        drive = std::make_unique<sim::CDriveSim>(c);
        ASSERT_TRUE(drive->Start());
        sim::MapZrwScopeRegisters(*drive);
        link = std::make_shared<CZRW_COMM>();
        Open(*link, drive->PtyPath());
        // The window finds its link through the global, so the link is stored and marked online
        // before the window is created.
        gComm.store(link);
        gOnLine = true;
        Window(4);
        // Clearing the log after the window is up leaves just the writes of the two clicks.
        drive->ClearWriteLog();
        w->cbNotSendP308->setChecked(true);
        w->cbNotSendP308Click();
        w->cbNotSendP308->setChecked(false);
        w->cbNotSendP308Click();
        std::vector<std::uint16_t> words;
        // The values are compared in the order written, without their addresses. Ticking and
        // unticking together leave four words on firmware 1013.
        for (const sim::SimWrite& x : drive->WriteLog()) words.push_back(x.value);
        if (fw == 1012)
            EXPECT_TRUE(words.empty());
        else
            EXPECT_EQ(words, (std::vector<std::uint16_t>{7, 0, 0xFFF9, 0}));
        EXPECT_TRUE(shown.empty()) << shown.front();
        // The next round needs a new drive and link with the other firmware, and the window of
        // this round has to go before them.
        TearDown();
        SetUp();
    }
}

TEST_F(ScopeViewTest, SidePanelFoldsOpensAndHidesItself) {
    Fixed(1000, [](int k) { return k % 200; });
    w->SetPanelWidth(230);
    // A step is one action with the panel width and the two header images expected after it.
    struct Step {
        const char* what;
        std::function<void()> act;
        int width, image0, image1;
    };
    // The enter event is sent directly, as no real pointer moves over the panel. Its three
    // positions do not matter to the test, so they are equal.
    auto enterOptions = [this] {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(w->PageControl2, &e);
    };
    // The steps depend on their order, since each starts from the state left by the one before.
    // Image 0 is 19 when folded and 20 when open; image 1 is 21 with auto-hide off and 22 with it
    // on. Opening by click gives a width of 215, while opening by pointer gives the 230 set above.
    const Step steps[] = {
        {"fold", [this] { w->hcSCP_HeadSectionClick(0); }, 30, 19, 21},
        {"open", [this] { w->hcSCP_HeadSectionClick(0); }, 215, 20, 21},
        {"over the options, auto-hide off", enterOptions, 215, 20, 21},
        {"auto-hide on", [this] { w->hcSCP_HeadSectionClick(1); }, 215, 20, 22},
        {"over the plot", [this] { Mouse(QEvent::MouseMove, 300, 100); }, 30, 19, 22},
        {"over the options", enterOptions, 230, 20, 22},
        {"auto-hide off", [this] { w->hcSCP_HeadSectionClick(1); }, 230, 20, 21},
        {"over the plot, auto-hide off", [this] { Mouse(QEvent::MouseMove, 310, 100); }, 230, 20, 21},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Pending layout work has to run before the width is read.
        QApplication::processEvents();
        EXPECT_EQ(w->paSCPfnt->width(), s.width);
        EXPECT_EQ(w->hcImages[0], s.image0);
        EXPECT_EQ(w->hcImages[1], s.image1);
    }
}

TEST_F(ScopeViewTest, DeveloperTraceRowsAndTheImagePopup) {
    Fixed(1000, [](int k) { return k % 200; });
    QTableWidget grid(5, 1);
    w->debugGrid = &grid;
    // A missing cell reads as an empty string, so a row that was not written fails the comparison
    // instead of crashing the test.
    auto row = [&](int r) { return grid.item(r, 0) ? grid.item(r, 0)->text().toStdString() : std::string(); };
    Drag(200, 100, 300, 200);
    EXPECT_EQ(grid.rowCount(), 5);  // nothing while the developer information is off
    w->bDebugInf = true;
    Drag(200, 100, 300, 200);
    // The grid starts with 5 rows and has to grow for the trace. The blocks write to fixed rows,
    // so a later action overwrites an earlier one: row 16 reports a drag here and a click further
    // down.
    EXPECT_EQ(row(6), "====== IMG MouseDown() ====== ScpInf->nScopeType=202");
    EXPECT_EQ(row(7).rfind("BaseValue=>CH0=", 0), 0u) << row(7);
    EXPECT_EQ(row(12).rfind("(x1[], y_pic[])=CH0=(", 0), 0u) << row(12);
    EXPECT_EQ(row(16), "======IMG MouseUp()====== ScpInf->nScopeType=202\n Mouse Is Drag");
    EXPECT_EQ(row(17).rfind(" x_pos=>CH1:", 0), 0u) << row(17);
    EXPECT_NE(row(18).find("\n CH[4]: start="), std::string::npos) << row(18);
    EXPECT_EQ(row(38), "====== IMG CheckNew_start_end() ======");
    // The expected text is built from the channel's state after the drag, so the trace must agree
    // with the view really taken.
    EXPECT_EQ(row(39), "newS=" + std::to_string(w->Ch[0].start) + ", newE=" + std::to_string(w->Ch[0].end));
    EXPECT_EQ(row(41).rfind("newMax=" + std::to_string(w->Ch[0].MaxV), 0), 0u) << row(41);
    // The redraw after the zoom.
    EXPECT_EQ(row(21), "====== Calculate_d_X_d_Y() ====== ScpInf->nScopeType=202");
    EXPECT_EQ(row(29), "SCRLOC.top=15, x_base0=60");
    EXPECT_EQ(row(31).rfind("(start, end, MaxV, MinV)=(" + std::to_string(w->Ch[0].start) + ",", 0), 0u) << row(31);
    // Press and release at the same point count as a click, which changes the text in row 16.
    Mouse(QEvent::MouseButtonPress, 250, 150);
    Mouse(QEvent::MouseButtonRelease, 250, 150);
    EXPECT_EQ(row(16), "======IMG MouseUp()====== ScpInf->nScopeType=202\n Mouse Is NOT Drag, nTimeBase(--)");
    w->imgScopeDblClick();
    EXPECT_EQ(row(1), "start=" + std::to_string(w->Ch[0].start) + ", end=" + std::to_string(w->Ch[0].end));
    // The right button's release opens the image popup with the exports and the two windows.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(250, 150), w->imgScope->mapToGlobal(QPointF(250, 150)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(250, 150), w->imgScope->mapToGlobal(QPointF(250, 150)),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->imgScope, &press);
    QApplication::sendEvent(w->imgScope, &release);
    EXPECT_TRUE(w->popmuScope->isVisible());
    // The right button must not leave a drag active, or later moves would be taken as part of it.
    EXPECT_FALSE(w->bMouseDrag);
    QStringList captions;
    for (QAction* a : w->popmuScope->actions())
        if (a->isVisible() && !a->isSeparator()) captions << a->text();
    EXPECT_EQ(captions, QStringList({"Save as *.bmp", "Save Data as *.txt", "Save Data of Current Display as *.txt",
                                     "Parameter Setting ...", "Servo Tuning ..."}));
    // The popup is closed before `TearDown` deletes the window.
    w->popmuScope->hide();
}

}  // namespace
}  // namespace kivo
