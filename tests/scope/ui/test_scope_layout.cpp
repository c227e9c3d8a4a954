// The scope window's controls by scope type, its pages laid out whole at
// 1366 x 768, and the developer view's patch-point tools.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "WindowFit.h"

#include "ScopeWindows.h"
#include "scope/ScopeThread_KIVO.h"
#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/TextsFixture.h"
#include "shell/ui/MAIN.h"
#include "scope/ui/ScopeFFT.h"
#include "scope/ui/ScopeRType.h"

namespace kivo {
namespace {

using ScopeLayoutTest = test::ScopeWindowsTest;

// The main window as the program shows it on a laptop screen, its scope
// command joined to the scope window.
std::unique_ptr<TMain_F> ShowMainWindow() {
    auto main = std::make_unique<TMain_F>();
    main->showSettingsDialog = [] {};
    main->setGeometry(test::kWorkArea);
    main->show();
    QApplication::processEvents();
    ConnectScope(*main);
    return main;
}

// The scope window the main window shows, and its frame in `sub`.
TScopeALL_F* ShownScope(TMain_F& main, QMdiSubWindow*& sub) {
    for (QMdiSubWindow* s : main.mdiArea()->subWindowList())
        if (auto* x = qobject_cast<TScopeALL_F*>(s->widget())) {
            sub = s;
            return x;
        }
    return nullptr;
}

// A scope window is checked inside the main window's area.
test::FitOptions InTheMainWindow() {
    test::FitOptions fit;
    fit.allow.push_back({"", "MDIClient", test::FitRule::WindowTooLarge,
                         "the main window's own window area, checked with the main window"});
    return fit;
}

// Each type puts every channel's controls into its own state, whatever the
// type before left disabled; the end of a capture keeps to the same table.
TEST_F(ScopeLayoutTest, EveryTypeSetsAllFourChannels) {
    TScopeALL_F* w = Window(4);  // an R7
    enum Step { Combo, Rate, CaptureEnds };
    struct Case {
        const char* name;
        Step step;
        int arg;                    // combo entry, rate entry
        std::array<bool, 4> combo;  // channel's item list usable
        std::array<bool, 4> box;    // channel's check box usable
    } cases[] = {
        {"R7 8K", Combo, 4, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"type 1", Combo, 0, {1, 1, 1, 0}, {1, 1, 1, 0}},
        {"a type-1 capture ends", CaptureEnds, 0, {1, 1, 1, 0}, {1, 1, 1, 0}},
        {"R7 8K after type 1", Combo, 4, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"an 8K capture ends", CaptureEnds, 0, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"triggered", Combo, 1, {1, 1, 0, 0}, {1, 1, 0, 0}},
        {"R+ high speed: CH1, CH2 locked", Combo, 2, {1, 1, 0, 0}, {0, 0, 0, 0}},
        {"its capture ends", CaptureEnds, 0, {1, 1, 0, 0}, {0, 0, 0, 0}},
        {"T stream", Combo, 3, {1, 1, 0, 0}, {0, 0, 0, 0}},
        {"R7 again", Combo, 4, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"16K", Rate, 1, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"back to 8K", Rate, 0, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"T7 2K", Combo, 5, {1, 1, 1, 1}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.step) {
        case Combo:
            w->cbScopeType->setCurrentIndex(c.arg);
            w->cbScopeTypeChange();
            break;
        case Rate:
            w->rgHRate->SetItemIndex(c.arg);
            w->rgHRateClick();
            if (c.arg == 1) {
                // 16K refuses CH4 and takes its controls away.
                w->ckCh[3]->click();
                EXPECT_FALSE(w->ckCh[3]->isChecked());
                EXPECT_FALSE(w->cbxCh[3]->isEnabled());
                continue;
            }
            break;
        case CaptureEnds: w->ShowStoppedState(); break;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE("CH" + std::to_string(k + 1));
            EXPECT_EQ(w->cbxCh[k]->isEnabled(), c.combo[k]);
            EXPECT_EQ(w->ckCh[k]->isEnabled(), c.box[k]);
        }
        if (c.step == Rate) {
            EXPECT_TRUE(w->ckCh[1]->isChecked());
            EXPECT_TRUE(w->ckCh[3]->isChecked());
        }
    }
}

// The scope window as the main window opens it, on each family that changes
// its channels, with every option page and the developer view shown.
TEST_F(ScopeLayoutTest, TheWindowFitsALaptopScreen) {
    setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
    auto main = ShowMainWindow();
    const test::FitOptions fit = InTheMainWindow();
    struct Family {
        const char* name;
        int series, subtype;
    } families[] = {{"R", 1, 0}, {"R+", 1, 1}, {"T", 2, 0}, {"R7", 4, 0}, {"T7", 5, 0}};
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        gDevice.Clear();
        gDevice.family = 3;
        gDevice.series = static_cast<std::int16_t>(f.series);
        gDevice.subtype = static_cast<std::int16_t>(f.subtype);
        main->openScope();
        QApplication::processEvents();
        QMdiSubWindow* sub = nullptr;
        TScopeALL_F* form = ShownScope(*main, sub);
        ASSERT_TRUE(form);
        // Long item names do not widen the window past the window area: only
        // its height scrolls.
        EXPECT_LE(form->sbContent->widget()->sizeHint().width(), main->mdiArea()->viewport()->width());
        for (bool developer : {false, true}) {
            SCOPED_TRACE(developer ? "developer view" : "user view");
            if (developer) form->actDataInfExecute();
            for (int page = 0; page < form->PageControl2->count(); ++page) {
                if (!form->PageControl2->isTabVisible(page)) continue;
                SCOPED_TRACE(form->PageControl2->tabText(page).toStdString());
                form->PageControl2->setCurrentIndex(page);
                QApplication::processEvents();
                for (const std::string& finding : test::CheckWindowFit(sub, fit)) ADD_FAILURE() << finding;
            }
        }
        form->actDataInfExecute();
        sub->close();
        QApplication::processEvents();
    }
    main.reset();
    unsetenv("KIVO_LOCK_DIR");
}

// A T pulled away mid-capture leaves a failure of several lines in the status
// bar: it shows on one line of the bar, whole in its tooltip, and the
// window's content keeps its room (no scroll bar cuts the channel readouts).
TEST_F(ScopeLayoutTest, AFailureOfSeveralLinesKeepsTheStatusBarToOneLine) {
    setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
    auto main = ShowMainWindow();
    gDevice.Clear();
    gDevice.family = 3;
    gDevice.series = 2;
    main->openScope();
    QApplication::processEvents();
    QMdiSubWindow* sub = nullptr;
    TScopeALL_F* form = ShownScope(*main, sub);
    ASSERT_TRUE(form);
    const int barHigh = form->StatusBar_Scope->height();
    const int viewHigh = form->sbContent->viewport()->height();
    gScopeRunning = 1;
    const std::string failure = "CERR#1.312.014:Error Code=14\n\n#SErr12001 .0054\nScope Error !\n\nThe port "
                                "/dev/ttyUSB0 is gone: No such device";
    gLastError = failure;
    form->OnScopeMessage(SCEV_ERROR, 1);
    for (int k = 0; k < 3; ++k) QApplication::processEvents();  // the layout's requests too
    gScopeRunning = 0;
    const QString full = QString::fromStdString("Error Type:1=>" + failure);
    EXPECT_EQ(form->stPanel1->FullText(), full);
    EXPECT_EQ(form->stPanel1->toolTip(), full);
    EXPECT_FALSE(form->stPanel1->text().contains(QLatin1Char('\n')));
    EXPECT_TRUE(form->stPanel1->text().startsWith("Error Type:1=>CERR#1.312.014"));
    EXPECT_EQ(form->StatusBar_Scope->height(), barHigh);
    EXPECT_EQ(form->sbContent->viewport()->height(), viewHigh);
    const test::FitOptions fit = InTheMainWindow();
    for (const std::string& finding : test::CheckWindowFit(sub, fit)) ADD_FAILURE() << finding;
    sub->close();
    QApplication::processEvents();
    main.reset();
    unsetenv("KIVO_LOCK_DIR");
}

// The stop-condition dialog, the spectrum window and the FFT analyser, each
// with its extension items where it has them.
TEST_F(ScopeLayoutTest, TheDialogsFitALaptopScreen) {
    auto expectFit = [](QWidget* w, const char* name) {
        SCOPED_TRACE(name);
        w->show();
        QApplication::processEvents();
        for (const std::string& finding : test::CheckWindowFit(w)) ADD_FAILURE() << finding;
        w->hide();
    };
    TScopeStop_F stop;
    expectFit(&stop, "stop");
    TScopeFFT_F fft;
    std::array<CSCP_CHITEM_II, 4> ch;
    std::array<CQueue_Short, 4> q;
    CSCP_CHITEM_II* items[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(q[i].SetSize(4096));
        ch[i].queue = &q[i];
        ch[i].bUsed = ch[i].bShow = 1;
        ch[i].asChName = "Channel with a long item name " + std::to_string(i + 1);
        items[i] = &ch[i];
    }
    CSCP_INF inf;
    inf.nScopeType = SCOPE_R7_8K;
    fft.pScpInf = &inf;
    ASSERT_TRUE(fft.SetChannels(4, items));
    float** in = nullptr;
    ASSERT_TRUE(fft.PrepareBuffers(&in, 1000));
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 1000; ++k) in[c][k] = static_cast<float>(1000 * std::sin(k * 0.1 * (c + 1)));
    fft.ShowSpectrum(false);
    expectFit(&fft, "spectrum");
    TScopeRType_F analyser;
    expectFit(&analyser, "analyser");
    analyser.ShowExtensionItems(true);
    analyser.ckAdvanceMode->setChecked(true);
    expectFit(&analyser, "analyser_ext");
}

// The developer view's Patch page: the patch points listed, the shown samples
// logged, the samples replaced by their differences; the channel panel's
// button shows the shipped pictures.
TEST_F(ScopeLayoutTest, PatchPageToolsAndThePanelButton) {
    TScopeALL_F* w = Window(4);
    w->show();
    EXPECT_TRUE(w->bbFindRepPoint->isHidden());
    w->actDataInfExecute();
    w->PageControl2->setCurrentWidget(w->tsRep);
    QApplication::processEvents();
    for (QWidget* b : {static_cast<QWidget*>(w->bbFindRepPoint), static_cast<QWidget*>(w->bbShowPoints),
                       static_cast<QWidget*>(w->bbMinusPoint), static_cast<QWidget*>(w->stMinusInf)})
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    // CH1 and CH2 hold five samples; CH1's third and CH2's fifth are patch points.
    const std::int32_t v1[5] = {10, 13, 19, 20, 16}, v2[5] = {-4, 0, 4, 8, 12};
    const std::uint8_t f1[5] = {1, 1, 0, 1, 1}, f2[5] = {1, 1, 1, 1, 0};
    for (std::size_t i = 0; i < 4; ++i) w->Ch[i].bUsed = w->Ch[i].bShow = i < 2;
    w->Que[0].IN_N_Flags(v1, 5, f1);
    w->Que[1].IN_N_Flags(v2, 5, f2);
    w->dDSP_Data_Ts = 0.125;
    w->bbFindRepPoint->click();
    EXPECT_EQ(w->Memo3->toPlainText().toStdString(), "CH1 pos=2 Time=0.25 is Inter point\n"
                                                     "CH2 pos=4 Time=0.5 is Inter point");
    std::vector<std::string> log;
    SetPaneHandler(ShellPane::LogMemo, [&](const std::string& t) { return log.push_back(t), true; });
    w->Ch[0].start = w->Ch[1].start = 1;
    w->Ch[0].end = w->Ch[1].end = 2;
    w->bbShowPoints->click();
    SetPaneHandler(ShellPane::LogMemo, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"CH1, Pos=1 V=13, B=1", "CH1, Pos=2 V=19, B=0", "CH2, Pos=1 V=0, B=1",
                                             "CH2, Pos=2 V=4, B=1"}));
    w->bbMinusPoint->click();
    const std::int32_t d1[5] = {3, 6, 1, -4, -4};
    for (std::int32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(w->Que[0].ValueAt(k), d1[k]) << k;
        EXPECT_EQ(w->Que[1].ValueAt(k), 4) << k;
    }
    // The panel button's glyph: open (DownUp1), then folded (DownUp2).
    std::filesystem::create_directories(dir.file("icons"));
    for (const char* name : {"DownUp1.bmp", "DownUp2.bmp"})
        std::filesystem::copy_file(std::string(KIVO_ICONS_DIR "/") + name, dir.file(std::string("icons/") + name));
    const QImage open(QString::fromStdString(dir.file("icons/DownUp1.bmp")));
    const QImage folded(QString::fromStdString(dir.file("icons/DownUp2.bmp")));
    ASSERT_FALSE(open.isNull());
    ASSERT_FALSE(folded.isNull());
    EXPECT_NE(open, folded);
    auto glyph = [&] { return w->bbPanelHide->icon().pixmap(open.size()).toImage().convertToFormat(open.format()); };
    w->bbPanelHide->click();  // 120 high: folds
    EXPECT_EQ(w->paButton->height(), 20);
    EXPECT_EQ(glyph(), folded);
    // The glyph is the button's whole face: no caption lies under it.
    QApplication::processEvents();
    for (const std::string& f : test::CheckWindowFit(w))
        EXPECT_EQ(f.find("bbPanelHide"), std::string::npos) << f;
    w->bbPanelHide->click();
    EXPECT_EQ(w->paButton->height(), 120);
    EXPECT_EQ(glyph(), open);
}

}  // namespace
}  // namespace kivo
