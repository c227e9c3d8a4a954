// The shell's windows and the settings dialog on a 1366 x 768 screen (work
// area 1366 x 695), in the English interface with the shipped language files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QScreen>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "TempDir.h"
#include "link/ui/Setting.h"
#include "platform/process/ProgramDir.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "WindowFit.h"
#include "shell/ui/KIVO_R_About.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/MSG.h"
#include "shell/ui/MainDebug.h"
#include "shell/ui/MainGod.h"
#include "shell/ui/WelcomeForm.h"

namespace kivo::test {
namespace {

// The main window is maximised over the screen's work area, which on this
// platform is the whole screen.
QRect ScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Puts one problem on each line for the failure message; an empty list gives an empty string.
std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Runs the event loop for at least the given time. Layout, resizing and painting are done through
// events, so sizes read straight after a change may still be the old ones.
void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Gives every test its own copy of the data files in a temporary directory, so that what the
// program saves there, such as the window place, touches neither the shipped files nor the next
// test.
class Fit : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // Only plain files are taken here; the folders needed are copied one by one below.
        for (const auto& e : fs::directory_iterator(KIVO_DATA_DIR))
            if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(dir.str()) / e.path().filename());
        // The contents of "defaults" land directly in the program directory, not in a folder of
        // that name. Nothing is overwritten: a file name that was already copied above would make
        // this throw and fail the test.
        fs::copy(fs::path(KIVO_DATA_DIR) / "defaults", dir.str(), fs::copy_options::recursive);
        fs::copy(fs::path(KIVO_DATA_DIR) / "icons", fs::path(dir.str()) / "icons", fs::copy_options::recursive);
        SetProgramDir(dir.str());
        // Must be set before Build, so that the main window already finds it when it is created.
        // The final 1 replaces a value inherited from the environment.
        setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
        gLanguage = 0;
        gOnLine = false;
        // Messages are collected instead of being shown, since nobody would close a box during a
        // test.
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    // The handler goes first because it captures the fixture. The window goes next, while the ini
    // data and the program directory are still the ones it was built with.
    void TearDown() override {
        SetShowMsgHandler(nullptr);
        main.reset();
        Free_INI_File();
        SetProgramDir("");
        unsetenv("KIVO_LOCK_DIR");
    }
    // Creates the main window; it may be called again after main.reset() to act as a restart. The
    // settings dialog is replaced by an empty function so that it cannot open and wait. The
    // handler is set once more so that the fixture's own is in force, whatever the constructor
    // installed.
    void Build() {
        main = std::make_unique<TMain_F>();
        main->showSettingsDialog = [] {};
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    // Declared before the window so that it is destroyed after it: members go in reverse order.
    TempDir dir;
    std::unique_ptr<TMain_F> main;
    std::vector<std::string> shown;
};

TEST_F(Fit, MainWindowShowsItsWholeToolBarAndStatusBar) {
    Build();
    main->PlaceOnScreen(ScreenArea());
    Pump(100);
    // The panels are filled before the check so that the status bar is measured with text in it.
    SetStatusText(3, "OFF Line");
    SetStatusText(4, "KIVO-R Servo");
    Pump(50);
    EXPECT_LE(main->frameGeometry().width(), ScreenArea().width());
    EXPECT_GE(main->width(), 1300) << "opens over the work area the first time";
    // Qt shows this extension button only when a tool bar is too short for its contents, so its
    // being hidden proves that all buttons are in view.
    for (QToolBar* bar : main->findChildren<QToolBar*>()) {
        SCOPED_TRACE(bar->objectName().toStdString());
        for (QWidget* w : bar->findChildren<QWidget*>())
            if (w->objectName() == "qt_toolbar_ext_button") EXPECT_FALSE(w->isVisible()) << "the tool bar is folded";
    }
    const auto problems = CheckWindowFit(main.get());
    EXPECT_TRUE(problems.empty()) << Join(problems);
}

// Closed and started again, the main window comes back where it was; a
// place that no longer fits the screen is brought inside it.
TEST_F(Fit, MainWindowKeepsItsPlaceAcrossRestarts) {
    Build();
    main->PlaceOnScreen(ScreenArea());
    Pump(50);
    // Leaves the maximised state first, so that the size and position below belong to the normal
    // window.
    main->showNormal();
    main->resize(900, 500);
    main->move(100, 80);
    Pump(50);
    main->close();
    main.reset();
    // The place is saved on closing. Loading the files again makes the read below depend on what
    // was written, not on values left in memory.
    ASSERT_TRUE(Reload_INI_File());
    WINDOW_PLACE p = ReadMainWindowPlace();
    ASSERT_TRUE(p.stored);
    EXPECT_FALSE(p.maximized);
    Build();
    main->PlaceOnScreen(ScreenArea());
    Pump(50);
    // pos() includes the frame and size() leaves it out, the same way move and resize took their
    // values above.
    EXPECT_EQ(main->pos(), QPoint(100, 80));
    EXPECT_EQ(main->size(), QSize(900, 500));
    main.reset();

    ASSERT_TRUE(Reload_INI_File());
    // From 1200 a width of 3000 would reach to 4200, far past a 1366 pixel screen. The other
    // fields keep the values read back above.
    p.left = 1200;
    p.width = 3000;
    SaveMainWindowPlace(p);
    Build();
    main->PlaceOnScreen(ScreenArea());
    Pump(50);
    // Checks the frame, not just the inside, so a title bar or border beyond the screen fails as
    // well.
    EXPECT_TRUE(ScreenArea().contains(main->frameGeometry()))
        << main->x() << "," << main->y() << " " << main->width() << "x" << main->height() << " in "
        << ScreenArea().x() << "," << ScreenArea().y() << " " << ScreenArea().width() << "x" << ScreenArea().height() << " frame " << main->frameGeometry().x();
}

// A maximised tool window wider than the screen and the message panes do
// not widen the main window; a new tool window larger than the window area
// opens inside it.
TEST_F(Fit, MainWindowDoesNotGrowPastTheScreen) {
    Build();
    main->PlaceOnScreen(ScreenArea());
    Pump(50);
    auto* wide = new QWidget;
    // A minimum size cannot be squeezed by a layout, so this is the hardest case: a careless
    // layout would pass the 1700 pixels on to the main window.
    wide->setMinimumSize(1700, 900);
    QMdiSubWindow* sub = main->mdiArea()->addSubWindow(wide);
    sub->showMaximized();
    main->ShowMsgPanel(true);
    main->N19Click();
    AddMsg("PR write");
    Pump(100);
    EXPECT_LE(main->frameGeometry().width(), ScreenArea().width());
    EXPECT_LE(main->frameGeometry().height(), ScreenArea().height());
    // The message pane is modest: most of the height stays with the windows.
    EXPECT_LE(main->messagePane()->height(), 160);
    EXPECT_GE(main->mdiArea()->height(), 400);
    // Closed so that the next window opens in an area without a maximised one.
    sub->close();

    auto* big = new QWidget;
    // A plain size without a minimum, so this window can be made smaller. Placed at 200,100 it
    // would end at 1800 if it were left as it is.
    big->resize(1600, 1000);
    QMdiSubWindow* fresh = main->mdiArea()->addSubWindow(big);
    fresh->move(200, 100);
    fresh->show();
    Pump(100);
    // A sub-window's geometry is relative to the viewport, so the two rectangles can be compared
    // directly.
    const QRect area = main->mdiArea()->viewport()->rect();
    EXPECT_TRUE(area.contains(fresh->geometry()))
        << fresh->x() << "," << fresh->y() << " " << fresh->width() << "x" << fresh->height();
}

TEST_F(Fit, DialogsOfTheShell) {
    Build();
    main->PlaceOnScreen(kWorkArea);
    Pump(50);
    struct Case {
        const char* what;
        QWidget* window;
    };
    // These three live on the stack and are gone when the test body ends, before TearDown deletes
    // the main window passed to two of them. The about box and the developer options are fetched
    // from the main window.
    TMessageBox box(main.get(), "Norva KIVO-Soft", "Auto Detection Success !");
    TMSG_F picture(main.get());
    TWelcomeForm_F splash;
    const Case cases[] = {{"about box", main->aboutBox()},
                          {"developer options", main->godDialog()},
                          {"message", &box},
                          {"picture message", &picture},
                          {"splash", &splash}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.window->show();
        Pump(50);
        // Only the current page is visible, so each one has to be turned to and given time for its
        // layout before it is checked.
        if (auto* tabs = c.window->findChild<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                Pump(20);
                const auto problems = CheckWindowFit(c.window);
                EXPECT_TRUE(problems.empty()) << tabs->tabText(i).toStdString() << "\n" << Join(problems);
            }
        // Also covers the dialogs without tabs, for which the loop above does nothing.
        const auto problems = CheckWindowFit(c.window);
        EXPECT_TRUE(problems.empty()) << Join(problems);
        if (auto* tabs = c.window->findChild<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                EXPECT_FALSE(tabs->tabText(i).startsWith("TabSheet")) << "a page named after its component";
        // Hidden again so that just one dialog is open at a time.
        c.window->hide();
    }
}

// F2: every debug page in the project pane, and "update" takes both memos
// onto its page; F2 again gives the message memo back to its pane.
TEST_F(Fit, DebugPages) {
    Build();
    main->PlaceOnScreen(kWorkArea);
    Pump(50);
    main->actDebugInfExecute();
    TMainDebugPages* pages = main->debugPages();
    pages->Timer1Timer();  // the worker boxes take their running captions
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        Pump(20);
        const auto problems = CheckWindowFit(main.get());
        EXPECT_TRUE(problems.empty()) << pages->tabText(i).toStdString() << "\n" << Join(problems);
    }
    // Remembers where the memo sits after the walk through the pages, for the last comparison
    // below.
    QWidget* home = main->memoMsg()->parentWidget();
    pages->setCurrentIndex(2);
    pages->setCurrentWidget(pages->Panel4->parentWidget());  // "Postmessage" refreshes as "update" does
    // Both memos have to change parent: Memo1 to Panel5 and the message memo to Panel4. The memo's
    // visibility is checked as well because Qt hides a widget that is given a new parent until it
    // is shown again.
    EXPECT_EQ(pages->Memo1->parentWidget(), pages->Panel5);
    EXPECT_EQ(main->memoMsg()->parentWidget(), pages->Panel4);
    EXPECT_TRUE(main->memoMsg()->isVisible());
    main->actDebugInfExecute();
    // Being off Panel4 is not enough; the memo must not end up on its earlier parent either.
    EXPECT_NE(main->memoMsg()->parentWidget(), pages->Panel4);
    EXPECT_NE(main->memoMsg()->parentWidget(), home) << "the Message page is not its pane";
}

TEST_F(Fit, SettingsDialogForEveryModel) {
    Build();
    main->PlaceOnScreen(kWorkArea);
    // Answers every question with no, so that changing the model never waits for a user. It is set
    // on the class before the dialog is created, which covers questions asked by the constructor
    // too.
    TSetting_F::askUser = [](const std::string&, bool) { return false; };
    TSetting_F d(main.get());
    d.show();
    Pump(50);
    // Seven models in two modes make 14 passes, each named in the trace, for example "5 manual".
    // The manual box is only touched from model 4 on.
    for (int model = 0; model < 7; ++model)
        for (const bool manual : {false, true}) {
            SCOPED_TRACE(std::to_string(model) + (manual ? " manual" : ""));
            d.cbDevType->setCurrentIndex(model);
            // Called directly, since setting the index to the value it already has sends no
            // signal, as happens in the second pass of each model.
            d.cbDevTypeChange();
            if (model >= 4) d.cbUserSetUSB->setChecked(manual);
            Pump(20);
            const auto problems = CheckWindowFit(&d);
            EXPECT_TRUE(problems.empty()) << Join(problems);
        }
    d.Action1Execute();  // the hidden pages
    for (int i = 0; i < d.PageControl1->count(); ++i) {
        // Pages that are still hidden cannot be reached by a user, so they are not checked.
        if (!d.PageControl1->isTabVisible(i)) continue;
        d.PageControl1->setCurrentIndex(i);
        Pump(20);
        const auto problems = CheckWindowFit(&d);
        EXPECT_TRUE(problems.empty()) << d.PageControl1->tabText(i).toStdString() << "\n" << Join(problems);
    }
}

}  // namespace
}  // namespace kivo::test
