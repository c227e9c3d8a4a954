/*
 * Builds the real main window, drives it as a user or the link would, and compares captions,
 * messages, log entries and process-wide state with exact values. A test of the base fixture
 * usually calls Build, which sends message texts into `shown`, then acts through public methods,
 * menu actions or synthetic Qt events, and pumps the event loop where a result may arrive late.
 * The developer-option tests derive from that fixture and start with the window already built and
 * shown. Much of the checked state is global, such as the on-line flag, counters, lock owner and
 * option flags, so fixtures and tests set or reset what they depend on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "shell/TextsFixture.h"
#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Comm_zrw.h"
#include "link/Scope_ds.h"
#include <QDialog>
#include <QTabWidget>
#include <QTreeWidget>
#include "params/ParaThread.h"
#include "platform/msg/Messages.h"
#include "platform/sync/InstanceSlots.h"
#include "shell/ui/Captions.h"
#include "shell/IniSettings.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/MainDebug.h"
#include "shell/ui/MainGod.h"
#include "shell/DevFlags.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include "shell/ui/Controls.h"
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QLineEdit>
#include "shell/Routines.h"
#include "shell/ui/MSG.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

namespace kivo::test {
namespace {

// Runs the event loop by the clock, so it lasts at least `ms` even when nothing is pending. Each
// round handles events for at most about 10 ms before the time is checked again. Pump(0) handles
// no event at all, because the condition is tested first.
void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Owns the window under test and the records of what it asked to show. SetUp creates no window, so
// a test can prepare files, locks or a message handler before construction.
class MainWindow : public TextsTest {
protected:
    // The base part runs first, before `dir` is read. The scope flag matters here because a window
    // refuses to close while it is set, and cleared counters let tests compare absolute counts.
    void SetUp() override {
        TextsTest::SetUp();
        // setenv copies the text, so the temporary string may end with this statement. It has to
        // be set before a window is built, since the window takes its instance slot while it is
        // constructed.
        setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);  // instance slots of this test only
        gScopeRunning = 0;
        gOnLine = false;
        gCommStats.Clear();
    }
    // The window goes first, while the lock directory variable and the base fixture are still in
    // place. Resetting an already empty pointer does nothing, so tests may destroy the window
    // themselves.
    void TearDown() override {
        main.reset();
        unsetenv("KIVO_LOCK_DIR");
        TextsTest::TearDown();
    }
    // Builds the main window and catches what it shows.
    void Build() {
        // make_unique finishes the new window before the assignment deletes a previous one. A test
        // that builds twice resets `main` in between, so that two windows never overlap.
        main = std::make_unique<TMain_F>();
        // Counts the request and opens nothing; tests that care about the dialog's state replace
        // this hook again.
        main->showSettingsDialog = [this] { ++settingsShown; };
        // Must follow the constructor, which installs the window's own message box and would
        // displace a handler set earlier. Texts shown during construction therefore do not go
        // through this handler.
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    std::unique_ptr<TMain_F> main;
    int settingsShown = 0;
    // Message texts in the order they were raised. They add up over a test, so a test clears the
    // list before it counts the messages of a new step.
    std::vector<std::string> shown;
};

TEST_F(MainWindow, StartsAndOpensTheSettingsDialogOnce) {
    Build();
    main->show();
    ASSERT_FALSE(main->InitFailed());
    EXPECT_EQ(main->windowTitle(), "Norva KIVO-Soft");
    EXPECT_TRUE(main->HoldsInstanceSlot());
    EXPECT_TRUE(main->gParaThread->Suspended());
    // Raised only after show(), so the request has to be noticed from the running event loop. The
    // 400 ms pump gives it time both to open the dialog and to reveal a second, unwanted opening.
    gOpenSettingsAtStart = true;
    Pump(400);
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(main->statusPanel(3)->text(), "OFF Line");
    EXPECT_TRUE(shown.empty());
    // The status bar: first panel at least 250, the fixed ones as laid out.
    main->resize(1000, 600);
    Pump(50);
    EXPECT_GE(main->statusPanel(0)->width(), 250);
    EXPECT_EQ(main->statusPanel(1)->width(), 150);
    EXPECT_EQ(main->statusPanel(3)->width(), 80);
    for (const char* name : {"muOpenFiles", "muPelmora", "muAbout", "muProject"})
        EXPECT_NE(main->findChild<QAction*>(name), nullptr) << name;
    EXPECT_FALSE(main->findChild<QAction*>("muAutoTune")->isEnabled());  // a tool not built yet
}

TEST_F(MainWindow, FilesAreRoutedByExtension) {
    Build();
    main->show();
    main->OpenAllKindFile("/tmp/readme.xyz");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Unknow File Format!");

    // Only the first of several dropped files is opened.
    shown.clear();
    // The drag and drop events keep only a pointer to this object, so it has to outlive both of
    // them.
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile("/tmp/a.xyz"), QUrl::fromLocalFile("/tmp/b.xyz"), QUrl::fromLocalFile("/tmp/c.xyz")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event directly, without a platform drag session. The enter event
    // comes before the drop, in the order a real drag would produce them.
    QApplication::sendEvent(main.get(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main.get(), &drop);
    Pump(50);
    // All three dropped paths have an unknown extension, so opening each of them would give three
    // messages. A single entry shows that handling stopped after the first.
    EXPECT_EQ(shown, std::vector<std::string>{"Unknow File Format!"});
    shown.clear();
    main->OpenAllKindFile("/tmp/SET.PAR");  // upper-case extensions route the same way
    ASSERT_EQ(shown.size(), 1u);
    // The exact message is left open; it only has to differ from the unknown-format text, which
    // shows that .PAR in capitals reached a handler of its own.
    EXPECT_NE(shown[0], "Unknow File Format!");
}

// Does without Build, because the warning is raised inside the constructor and the handler has to
// be in place before that. Three slot objects in the test's lock directory play the other running
// copies, so the window finds all 3 slots taken.
TEST_F(MainWindow, FourthCopyWarnsAndRunsOn) {
    std::vector<std::unique_ptr<CInstanceSlots>> others;
    for (int i = 0; i < 3; ++i) others.push_back(std::make_unique<CInstanceSlots>("KIVO_Soft_ALLI", 3, dir.str()));
    // All three slots are taken before any is checked, so the next loop sees the final state.
    for (auto& o : others) o->TryTakeSlot();
    for (auto& o : others) ASSERT_TRUE(o->HoldsSlot());
    SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    main = std::make_unique<TMain_F>();
    main->showSettingsDialog = [] {};
    EXPECT_FALSE(main->InitFailed());
    EXPECT_FALSE(main->HoldsInstanceSlot());
    // The main window installs its own box; what it showed while building went through ours.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              "Program has been open for too many times!\n\nIn order not to consume too system resource such "
              "as to effect normal execution,\nRecommend you to close some repetitions!");
    main.reset();
    // Closing the fourth copy leaves the three slots of the others taken.
    for (auto& o : others) EXPECT_TRUE(o->HoldsSlot());
    // Asks through a new object as well, since the others could still believe they hold slots that
    // are in fact free. A failed attempt confirms that all 3 are really occupied.
    CInstanceSlots fifth("KIVO_Soft_ALLI", 3, dir.str());
    EXPECT_FALSE(fifth.TryTakeSlot());
}

TEST_F(MainWindow, CloseIsRefusedWhileTheScopeRuns) {
    Build();
    main->show();
    gScopeRunning = 1;
    // QWidget::close() returns false when the close event is ignored. The window must then stay
    // visible and keep its parameter thread, since work goes on.
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(shown, std::vector<std::string>{"Scope is Running!"});
    EXPECT_NE(main->gParaThread, nullptr);
    gScopeRunning = 0;
    EXPECT_TRUE(main->close());
    EXPECT_EQ(main->gParaThread, nullptr);  // job 31 ended the worker
}

// What a tool window reports while the program closes goes to the log file,
// also while the debug pages would take the log, and never to a box left alone
// on the desktop; a refused close still says why in a box.
TEST_F(MainWindow, ToolWindowFailuresWhileClosingGoToTheLog) {
    Build();
    main->show();
    // Replaces the recording handler from Build with the real message box, so this test looks at
    // actual dialogs and `shown` stays unused.
    InstallMessageBox();
    std::vector<std::string> boxes;
    // A modal box keeps ShowMsg from returning until it is dismissed. The timer still fires inside
    // the box's own event loop, where it notes the text and rejects the box; without it the first
    // close() would hang.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<TMessageBox*>(QApplication::activeModalWidget())) {
            boxes.push_back(box->findChild<QLabel*>() ? box->findChild<QLabel*>()->text().toStdString() : "?");
            box->reject();
        }
    });
    watch.start(5);
    // Reports from its destructor, the latest moment a tool window can speak, when the program is
    // already on its way out.
    struct Reporter : QWidget {
        ~Reporter() override { ShowMsg("Write_1: P4-07.0 unexisted parameter"); }
    };
    // The MDI area takes ownership of the sub-window, and that owns the Reporter, so the message
    // is raised when the window tears down its children and not by this test.
    main->mdiArea()->addSubWindow(new Reporter)->show();
    main->actDebugInfExecute();  // the debug pages show
    gScopeRunning = 1;
    EXPECT_FALSE(main->close());
    EXPECT_EQ(boxes.size(), 1u);  // "Scope is Running!"
    gScopeRunning = 0;
    // Drops the expected box of the refused close, so that a later entry can only come from the
    // accepted close or the destruction.
    boxes.clear();
    EXPECT_TRUE(main->close());
    main.reset();
    // Lets the watch timer run a little longer, so a box that appears late is still caught.
    Pump(50);
    SetShowMsgHandler(nullptr);
    // boxes.front() is evaluated only when the check fails, and then the list has an entry, so the
    // call is valid.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    std::ifstream in(dir.file("LOG_1.ini"), std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("Write_1: P4-07.0 unexisted parameter"), std::string::npos) << log;
}

// Two complete runs, each built, closed and destroyed, must leave a count of 2. The default of -1
// tells a missing entry from a real count.
TEST_F(MainWindow, OpenTodayGrowsAtEveryExit) {
    for (int i = 0; i < 2; ++i) {
        Build();
        main->close();
        main.reset();
    }
    Open(0);
    EXPECT_EQ(IniSettings()->ReadInteger("RWERR", "OpenToday", -1), 2);
}

TEST_F(MainWindow, TileHorizontallyStacksTheWindowsTileVerticallySetsThemSideBySide) {
    Build();
    main->resize(1200, 900);
    main->show();
    QMdiSubWindow* a = main->mdiArea()->addSubWindow(new QWidget);
    QMdiSubWindow* b = main->mdiArea()->addSubWindow(new QWidget);
    a->show();
    b->show();
    Pump(50);
    const QRect area = main->mdiArea()->viewport()->rect();
    // In a very small area the sub-windows' minimum sizes could override the tiled sizes, and the
    // exact comparisons below would no longer test the tiling.
    ASSERT_GT(area.width(), 200);
    ASSERT_GT(area.height(), 200);

    main->findChild<QAction*>("muHorizon")->trigger();
    EXPECT_EQ(a->geometry(), QRect(0, 0, area.width(), area.height() / 2));
    // The second window gets what integer division leaves over, so an odd size loses no pixel.
    // With a height of 601 the first takes 300 rows and the second starts at 300 with 301.
    EXPECT_EQ(b->geometry(), QRect(0, area.height() / 2, area.width(), area.height() - area.height() / 2));

    // One direction is started from the menu action and the other from its tool button, which
    // covers both kinds of control.
    main->findChild<QToolButton*>("tbVertical")->click();
    EXPECT_EQ(a->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    EXPECT_EQ(b->geometry(), QRect(area.width() / 2, 0, area.width() - area.width() / 2, area.height()));

    // A minimized window keeps its place; the other takes the whole area.
    b->showMinimized();
    main->findChild<QAction*>("muHorizon")->trigger();
    EXPECT_EQ(a->geometry(), area);
}

TEST_F(MainWindow, LinkFailureGoesOffLine) {
    Build();
    gOnLine = true;
    gLastError = "port read failed";
    // Code 1 raises the counter but keeps the link on line, while code 11 below ends it. Both
    // count under the same key, so the two calls together give 2.
    main->OnCommEvent(4, 1);  // survived by the reader: counted only
    EXPECT_TRUE(gOnLine);
    EXPECT_TRUE(shown.empty());
    main->OnCommEvent(4, 11);
    EXPECT_FALSE(gOnLine);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Unable to access device!  Switch to off-line!\n\nport read failed");
    EXPECT_EQ(main->statusPanel(3)->text(), "OFF Line");
    EXPECT_EQ(gCommStats.Get("APP_INF_4.01"), 2u);
    EXPECT_EQ(gCommStats.Total(), 2u);
    // The same loss reported again once off-line: counted, said once.
    main->OnCommEvent(4, 11);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(gCommStats.Get("APP_INF_4.01"), 3u);

    // Posted from another thread, as the reader does.
    gOnLine = true;
    shown.clear();
    // join() guarantees that the message is posted before pumping starts. The window handles it on
    // its own thread during Pump, so nothing may be checked before that.
    std::thread([] { PostMessage(MainHandle(), MSG_COMM_EVENT, 4, 12); }).join();
    Pump(50);
    EXPECT_FALSE(gOnLine);
    EXPECT_EQ(shown.size(), 1u);
    // A pair of codes without a counter of its own falls into "others" and is not lost.
    main->OnCommEvent(9, 9);
    EXPECT_EQ(gCommStats.Get("others"), 1u);
}

TEST_F(MainWindow, LanguageSwitchRecaptionsShowingWindows) {
    // A section is chosen by the window's object name. A key without a prefix sets the window
    // title, and a key with a child's object name in front sets that child's text, as lbX below
    // shows.
    dir.write("Caption_2.ini", "[Main_F]\nCap.2=主窗口\n[Tool_F]\nCap.2=工具\nlbX.Cap.2=标签\n");
    Build();
    main->show();
    // Has no parent, so the language switch has to reach every showing top-level window named in
    // the file and not just the main window's children.
    QWidget tool;
    tool.setObjectName("Tool_F");
    tool.setWindowTitle("Tool");
    auto* lb = new QLabel("label", &tool);
    lb->setObjectName("lbX");
    tool.show();
    gLanguage = 2;
    main->ChangeLanguage();
    EXPECT_EQ(main->windowTitle(), "主窗口");
    EXPECT_EQ(tool.windowTitle(), "工具");
    EXPECT_EQ(lb->text(), "标签");
    EXPECT_EQ(ReadLangSW(), 2);
}

TEST_F(MainWindow, DebugPagesToggleAndTakeTheLog) {
    Build();
    main->show();
    TMainDebugPages* pages = main->debugPages();
    QPlainTextEdit* memo = main->memoMsg();
    // Remembered before the toggle, because showing the pages moves the memo onto the message page
    // and hiding them must return it to this same parent.
    QWidget* home = memo->parentWidget();
    main->actDebugInfExecute();
    EXPECT_TRUE(pages->isVisible());
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_EQ(memo->parentWidget(), pages->pageMessage);
    Log("to the memo");
    // Gives the log line time to reach the memo, in case it is delivered through the event loop.
    Pump(20);
    EXPECT_EQ(pages->Memo1->toPlainText(), "to the memo");
    EXPECT_TRUE(IniLog()->ReadSections().empty());  // nothing went to the log file
    main->actDebugInfExecute();
    EXPECT_FALSE(pages->isVisible());
    EXPECT_EQ(memo->parentWidget(), home);
    Log("to the file");
    EXPECT_EQ(IniLog()->ReadSections().size(), 1u);
}

// A message belongs to the window that raised it (a modal dialog of the
// main window, or the main window), stands in front of it inside the work
// area, and goes with Esc or a click on OK however long its text is.
TEST_F(MainWindow, MessagesBelongToTheirWindowAndCanAlwaysBeDismissed) {
    Build();
    main->resize(1000, 600);
    main->show();
    InstallMessageBox();
    // 300 lines are taller than an ordinary screen, so the box must limit its height and still
    // keep OK within reach.
    std::string tall;
    for (int i = 0; i < 300; ++i) tall += "Write_1: P5-01.0 CERR#2.312.009 line " + std::to_string(i) + "\n";
    struct Case {
        const char* what;
        bool fromDialog;
        std::string text;
        bool byKey;
    };
    const Case cases[] = {{"short, main window, Esc", false, "Done", true},
                          {"tall, modal dialog, click", true, tall, false},
                          {"tall, main window, Esc", false, tall, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, destroyed at the end of the pass, so a modal dialog from one
        // case cannot become the owner in the next.
        QDialog dialog(main.get());
        if (c.fromDialog) {
            // setModal with show() makes the dialog modal without blocking, unlike exec(), so the
            // test can go on and raise a message over it.
            dialog.setModal(true);
            dialog.show();
        }
        QWidget* expectedOwner = c.fromDialog ? static_cast<QWidget*>(&dialog) : main.get();
        bool seen = false;
        // Queued before ShowMsg, which does not return while the box is open; the callback
        // therefore runs inside the box's event loop. A failed ASSERT leaves only the lambda, so
        // `seen` records whether the box was found at all.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<TMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->parentWidget(), expectedOwner);
            const QRect area = box->screen()->availableGeometry();
            EXPECT_TRUE(area.contains(box->frameGeometry())) << box->width() << "x" << box->height();
            QPushButton* ok = box->okButton();
            EXPECT_TRUE(ok->isVisible());
            // isVisible() is also true for a button that lies outside the box's edges. Mapping its
            // rectangle into box coordinates checks that the whole button can be clicked.
            EXPECT_TRUE(box->rect().contains(QRect(ok->mapTo(box, QPoint(0, 0)), ok->size())));
            if (c.byKey) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(box, &esc);
            } else {
                const QPointF at = QRectF(ok->rect()).center();
                // A push button reports a click on the release, and only after a press inside it,
                // so both events are needed. The release carries no held buttons because the left
                // one has just gone up.
                QMouseEvent press(QEvent::MouseButtonPress, at, ok->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QMouseEvent release(QEvent::MouseButtonRelease, at, ok->mapToGlobal(at), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(ok, &press);
                QApplication::sendEvent(ok, &release);
            }
        });
        // Done in the dialog case too, where the modal dialog must still be chosen as the owner of
        // the message.
        main->activateWindow();
        ShowMsg(c.text);
        EXPECT_TRUE(seen);
        // Only the message may go away: a modal dialog that was open before is the active modal
        // widget again, otherwise there is none.
        EXPECT_EQ(QApplication::activeModalWidget(), c.fromDialog ? &dialog : nullptr);
    }
    SetShowMsgHandler(nullptr);
}

TEST_F(MainWindow, DebugCountersAndCalculator) {
    Build();
    TMainDebugPages* pages = main->debugPages();
    main->OnCommEvent(4, 1);
    main->OnCommEvent(6, 14);
    // Two events were reported, so the total is 2, and st1 shows the first number of the latest
    // one, the 6 of (6, 14).
    EXPECT_EQ(pages->stCnt->text(), "2");
    EXPECT_EQ(pages->st1->text(), "6");
    pages->UpdateCounters();
    // Finds a row by its label, so the checks do not depend on the row order. The special text for
    // a missing label cannot be mistaken for an empty or zero count.
    auto valueOf = [&](const char* label) {
        for (int r = 0; r < pages->sgPM->rowCount(); ++r)
            if (pages->sgPM->item(r, 0)->text() == label) return pages->sgPM->item(r, 1)->text();
        return QString("<no row>");
    };
    EXPECT_EQ(valueOf("4)APP_INF_4.01="), "1");
    EXPECT_EQ(valueOf("14)APP_INF_6.14="), "1");
    pages->ClearCounters();
    pages->UpdateCounters();
    EXPECT_EQ(valueOf("4)APP_INF_4.01="), "0");
    EXPECT_EQ(valueOf("1)others="), "0");
    EXPECT_EQ(pages->stCnt->text(), "0");

    // Enters the data as a user would: the byte count in Edit4, the bytes as decimal text in
    // column 1, then the kind, 0 for CRC and 1 for LRC. The table takes ownership of the new
    // items.
    auto calc = [&](const std::vector<int>& bytes, int kind) {
        pages->Edit4->setText(QString::number(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i)
            pages->sgCRC->setItem(static_cast<int>(i), 1, new QTableWidgetItem(QString::number(bytes[i])));
        pages->rgCRC->setItemIndex(kind);
        pages->CalcCrc();
        return pages->lbCRC->text();
    };
    // The Modbus CRC-16 of these six bytes is 0x0A84, which a frame carries low byte first as 84
    // 0A. The label prints the number without its leading zero.
    EXPECT_EQ(calc({1, 3, 0, 0, 0, 1}, 0), "CRC=0xA84");
    std::vector<int> frame;
    // An ASCII frame goes in as its 17 character codes, including the colon, the check digits and
    // the line end. The data bytes 01 03 00 00 00 01 add up to 5, and 0x100 - 5 = 0xFB, so the
    // frame's own check field must not enter the sum.
    for (char c : std::string(":010300000001FB\r\n")) frame.push_back(static_cast<unsigned char>(c));
    EXPECT_EQ(calc(frame, 1), "LRC=FB");
    pages->sgCRC->setItem(0, 1, new QTableWidgetItem("x"));
    pages->rgCRC->setItemIndex(0);
    pages->CalcCrc();
    ASSERT_EQ(shown.size(), 1u);  // a cell that is not a number
}

TEST_F(MainWindow, PortTreePopupScansAndAddsNodes) {
    Build();
    TMainDebugPages* pages = main->debugPages();
    QTreeWidgetItem* root = pages->portTree()->topLevelItem(0);
    // A leftover child that gives the scan something to remove. The root item owns it.
    new QTreeWidgetItem(root, QStringList{"Com3 OK!"});
    QStringList captions;
    for (QAction* a : pages->PopupMenu1->actions()) captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Scan All Port", "New", "Delete", "Update", "Set", "On-Line", "Off-Line"}));
    pages->PopupMenu1->findChild<QAction*>("muScanAllPort")->trigger();
    EXPECT_EQ(root->childCount(), 0);
    pages->PopupMenu1->findChild<QAction*>("muNewPort")->trigger();
    pages->PopupMenu1->findChild<QAction*>("muNewPort")->trigger();
    ASSERT_EQ(root->childCount(), 2);
    // New nodes are numbered from 0 in the order they are added, and the newest one becomes the
    // current item.
    EXPECT_EQ(root->child(0)->text(0), "A:0");
    EXPECT_EQ(root->child(1)->text(0), "A:1");
    EXPECT_EQ(pages->portTree()->currentItem(), root->child(1));
    ASSERT_EQ(root->child(1)->childCount(), 4);
    EXPECT_EQ(root->child(1)->child(2)->text(0), "Baud Rate");
    for (const char* idle : {"muDelete", "muUpdate", "muSet", "muOn-Line", "muOff-Line"})
        pages->PopupMenu1->findChild<QAction*>(idle)->trigger();
    EXPECT_EQ(root->childCount(), 2);
}

// "update" shows the link's statistics beside four counters; the scope
// pages dump the queues of the running stream; "SCPAthd" the scope thread.
TEST_F(MainWindow, DebugPagesShowLinkStatisticsAndScopeQueues) {
    Build();
    main->show();
    TMainDebugPages* pages = main->debugPages();
    auto link = std::make_shared<CZRW_COMM>();
    std::int32_t* stats = link->GetStatCounters();
    // Four different values, so that each table row reveals which of the link's counters it shows.
    stats[ZRW_ST_OTHER] = 5;
    stats[ZRW_ST_REPLY] = 6;
    stats[ZRW_ST_ROW16] = 7;
    stats[ZRW_ST_STATUS] = 8;
    gComm.store(link);
    main->OnCommEvent(6, 3);
    pages->UpdateCounters();
    auto valueOf = [&](const char* label) {
        for (int r = 0; r < pages->sgPM->rowCount(); ++r)
            if (pages->sgPM->item(r, 0)->text() == label) return pages->sgPM->item(r, 1)->text();
        return QString("<no row>");
    };
    // The window's own count comes first and the link's statistic last. One (6, 3) event and a
    // statistic of 5 give "1;;5"; a row without a statistic shows the plain count.
    EXPECT_EQ(valueOf("9)APP_INF_6.03="), "1;;5");
    EXPECT_EQ(valueOf("12)APP_INF_6.12="), "0;;6");
    EXPECT_EQ(valueOf("13)APP_INF_6.13="), "0;7");
    EXPECT_EQ(valueOf("15)APP_INF_6.17="), "0;;8");
    EXPECT_EQ(valueOf("14)APP_INF_6.14="), "0");
    // Clears the window's own counts only, so the front number falls to 0 while the link's 5
    // remains.
    pages->ClearCounters();
    pages->UpdateCounters();
    EXPECT_EQ(valueOf("9)APP_INF_6.03="), "0;;5");  // the link's own counters stay

    main->actDebugInfExecute();  // the log goes to the page's memo
    pages->Memo1->clear();
    pages->QueInf();  // no stream: nothing
    pages->DumpQueueData();
    Pump(20);
    EXPECT_EQ(pages->Memo1->toPlainText(), "");
    // The link receives plain pointers to these local queues, so the stream has to be stopped
    // before they go out of scope.
    CQueue_Short q1, q3;
    ASSERT_TRUE(q1.SetSize(8));
    ASSERT_TRUE(q3.SetSize(4));
    // Twelve values in a queue of 8 overwrite the oldest four, leaving 5 to 12. The write position
    // wraps to 12 - 8 = 4, hence In=4 with Count=8 below.
    for (int v = 1; v <= 12; ++v) q1.IN_1(v);
    q3.IN_1(-4);
    // Channels 2 and 4 get no queue, and the dump must leave them out without printing a line for
    // them.
    link->SetScopeBuffers(&q1, nullptr, &q3, nullptr);
    // Emitting the signals checks that the tables are connected: a click prints the queue state
    // and a double click the data. Head and tail agree here because neither queue holds more
    // values than one line prints.
    emit pages->sgI->cellClicked(0, 0);
    emit pages->sgV1->cellDoubleClicked(0, 0);
    Pump(20);
    EXPECT_EQ(pages->Memo1->toPlainText().toStdString(),
              "======Que Inf()======\n"
              "CH1: Size=8, Count=8, In=4, Out=0, Oldest=0, SPos=0~0\n"
              "CH3: Size=4, Count=1, In=1, Out=0, Oldest=0, SPos=0~0\n"
              "======Que Data()======\n"
              "CH1 Head: 5,6,7,8,9,10,11,12\n"
              "CH1 Tail: 5,6,7,8,9,10,11,12\n"
              "CH3 Head: -4\n"
              "CH3 Tail: -4");
    // Has to come before the end of the test, where q1 and q3 are destroyed.
    link->StopScopeStream();

    pages->Memo1->clear();
    pages->cbSCPA->click();
    Pump(20);
    // rfind with start position 0 can only match at the beginning, so this tests the prefix and
    // leaves the rest of the line open.
    EXPECT_EQ(pages->Memo1->toPlainText().toStdString().rfind("nUserFormID=0, bAdvanceMode=0 *CH1 is NULL, ", 0), 0u)
        << pages->Memo1->toPlainText().toStdString();

    pages->sgV1->setItem(2, 3, new QTableWidgetItem("77"));
    pages->sgV1->setCurrentCell(2, 3);
    EXPECT_EQ(pages->sgV1->toolTip(), "12:77");
    pages->Edit2->setText("80");
    EXPECT_EQ(pages->sgV1->columnWidth(10), 80);
    // gComm outlives the test, so a plain link replaces the one with the altered statistics.
    gComm.store(std::make_shared<BASE_COMM>());
}

TEST_F(MainWindow, SupportSaysWhenNoAddressIsSet) {
    Build();
    main->findChild<QAction*>("muSupport")->trigger();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "No support address is set: give it as [Support] Url= in KIVO_SOFT.ini.");
}

// "Language Set" opens the settings dialog on its language page, then
// switches the language; the switch runs the activation handler of the
// active window again.
TEST_F(MainWindow, LanguageSetAndActivationHandlers) {
    Build();
    main->show();
    // The window finds the dialog and its tab control by these object names, so a plain QDialog is
    // enough to observe which page it selects.
    QDialog* dialog = new QDialog(main.get());
    dialog->setObjectName("Setting_F");
    auto* tabs = new QTabWidget(dialog);
    tabs->setObjectName("PageControl1");
    for (const char* t : {"USB Port", "Language", "Comm Port"}) tabs->addTab(new QWidget, t);
    int pageShown = -1;
    // Reads the page at the moment the dialog is asked to open. A page selected only afterwards
    // would fail the check.
    main->showSettingsDialog = [&] { pageShown = tabs->currentIndex(); };

    struct Child : QWidget {
        int activations = 0;
        void changeEvent(QEvent* e) override {
            if (e->type() == QEvent::ActivationChange) ++activations;
            QWidget::changeEvent(e);
        }
    };
    auto* active = new Child;
    auto* other = new Child;
    active->setObjectName("Active_F");
    other->setObjectName("Other_F");
    QMdiSubWindow* a = main->mdiArea()->addSubWindow(active);
    QMdiSubWindow* b = main->mdiArea()->addSubWindow(other);
    a->show();
    b->show();
    main->mdiArea()->setActiveSubWindow(a);
    Pump(20);
    // Showing and activating the windows has already caused activation changes, so counting starts
    // again just before the language switch.
    active->activations = other->activations = 0;

    gLanguage = 2;
    main->findChild<QAction*>("muLagSet")->trigger();
    EXPECT_EQ(pageShown, 1);
    EXPECT_EQ(ReadLangSW(), 2);
    EXPECT_EQ(active->activations, 1);
    EXPECT_EQ(other->activations, 0);
    // The first page is expected although the previous command left page 1 selected, so this
    // command must set its page itself.
    main->findChild<QAction*>("muComm")->trigger();
    EXPECT_EQ(pageShown, 0);
}

// "Free COM port" releases only a lock of the window's own thread: a worker
// in the middle of a transaction keeps its lock, the panel keeps naming it,
// and the message says who holds it.
TEST_F(MainWindow, FreeComPortLeavesAWorkersLockAndNamesTheHolder) {
    Build();
    // Keeps the two threads in step: 0 is starting, 1 means the worker has the lock, -1 that it
    // failed to get it, and 2 tells it to let go.
    std::atomic<int> step{0};
    std::atomic<bool> heldAfterPress{false};
    std::thread worker([&] {
        CComObjectSwap hold(COMLOCK_MON_THREAD);
        step = hold.Locked() ? 1 : -1;
        while (step.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Read on the worker itself, because the question is whether the calling thread holds the
        // lock; the main thread could not ask it for the worker.
        heldAfterPress = ComLockedByThisThread();
    });
    while (step.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(step.load(), 1);
    // Kept so that the press can be shown to leave the wait result alone, and not only the owner.
    const std::uint32_t waitResult = gComWaitResult.load();

    QPushButton* button = main->debugPages()->findChild<QPushButton*>("Button5");
    button->click();
    EXPECT_EQ(gComLockOwner.load(), COMLOCK_MON_THREAD);
    EXPECT_EQ(gComWaitResult.load(), waitResult);
    EXPECT_EQ(GetLockOwnerName(), "MonThd");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("MonThd"), std::string::npos) << shown[0];
    {
        CComObjectSwap other(COMLOCK_MAIN_FORM, 50);  // the window still cannot have it
        EXPECT_FALSE(other.Locked());
    }
    step = 2;
    // The worker writes heldAfterPress after it sees step 2, so the value is final only once the
    // thread has been joined.
    worker.join();
    EXPECT_TRUE(heldAfterPress.load());
    EXPECT_EQ(gComLockOwner.load(), 0);

    // A lock the window's own thread holds is released, one level a press;
    // with nothing held the press says nothing.
    shown.clear();
    {
        // The same thread may take the lock again, which gives two levels. The first press drops
        // one and the lock is still held; the second drops the last and clears the owner; the
        // third finds nothing to release.
        CComObjectSwap mine(COMLOCK_MAIN_FORM, 200);
        ASSERT_TRUE(mine.Locked());
        CComObjectSwap again(COMLOCK_SCOPE, 200);
        button->click();
        EXPECT_TRUE(ComLockedByThisThread());
        button->click();
        EXPECT_FALSE(ComLockedByThisThread());
        EXPECT_EQ(gComLockOwner.load(), 0);
        EXPECT_EQ(gComWaitResult.load(), kComUnlockedResult);
        button->click();
    }
    EXPECT_TRUE(shown.empty());
    // The test's thread could take a lock it still held once more, so a leftover level would go
    // unnoticed there. Another thread succeeds only if the lock is really free, also after both
    // swap objects have ended.
    std::thread([] {
        CComObjectSwap next(COMLOCK_PARA_THREAD, 200);
        EXPECT_TRUE(next.Locked());
    }).join();
}

// ---------------------------------------------------------------- developer options

class DeveloperOptions : public MainWindow {
protected:
    // The flags are cleared before Build, so the window sets up its menus from a known state. A
    // fatal failure in SetUp makes gtest skip the test body, which keeps the tests from using a
    // null dialog.
    void SetUp() override {
        MainWindow::SetUp();
        for (auto* f : AllFlags()) *f = 0;
        Build();
        main->show();
        god = main->godDialog();
        ASSERT_NE(god, nullptr);
    }
    // The flags are global, so an option left on would carry over into whichever test runs next.
    void TearDown() override {
        for (auto* f : AllFlags()) *f = 0;
        MainWindow::TearDown();
    }
    // The one list used for clearing before and after a test; a flag missing here would keep its
    // value from test to test.
    static std::vector<std::atomic<std::uint8_t>*> AllFlags() {
        return {&gShowHidden,     &gDbgScopeBuf, &gBurnMenu,   &gParaToolMenu, &gCfgFromDB,
                &gCtlPanelEnable, &gFftSupport,  &gP230Enable, &gDsp1kTrigger};
    }
    // Runs Ctrl+Alt+G; `use` works the shown dialog, which closes with OK or Cancel.
    void RunGod(const std::function<void()>& use, bool ok) {
        // The dialog is shown without blocking, worked by `use`, closed through its real button,
        // and its result goes back to the window as if it had been executed. The lambda refers to
        // RunGod's parameters, so it is valid only for the trigger below.
        main->execGodDialog = [&] {
            god->show();
            use();
            (ok ? god->bbOk : god->bbCancel)->click();
            return god->result();
        };
        main->findChild<QAction*>("actGod")->trigger();
        EXPECT_FALSE(god->isVisible());
    }
    bool Shown(const char* action) const { return main->findChild<QAction*>(action)->isVisible(); }
    bool BurnShown() const { return main->findChild<QMenu*>("muBurn")->menuAction()->isVisible(); }
    // Obtained from the window built in SetUp and not owned here, so it must not be used once
    // `main` has been reset or replaced.
    TMainGod_F* god = nullptr;
};

TEST_F(DeveloperOptions, OkCopiesTheBoxesIntoTheFlagsAndShowsTheMenus) {
    ASSERT_EQ(god->objectName(), "MainGod_F");
    EXPECT_EQ(god->windowTitle(), "God Mode Setting");
    ASSERT_TRUE(main->findChild<QAction*>("actGod")->isEnabled());
    EXPECT_FALSE(BurnShown());
    EXPECT_TRUE(Shown("muCapCmp"));
    // Pairs each box with the flag it must set at OK. The configuration source is left out because
    // it follows its own button and is checked separately.
    const std::vector<std::pair<QCheckBox*, std::atomic<std::uint8_t>*>> pairs = {
        {god->ckHidden, &gShowHidden},    {god->ckDbgScope, &gDbgScopeBuf},  {god->ckBurn, &gBurnMenu},
        {god->ckParTool, &gParaToolMenu}, {god->ckCtlPnl, &gCtlPanelEnable}, {god->ckFFT, &gFftSupport},
        {god->ckP2_30, &gP230Enable},     {god->ckDSP1KTrg, &gDsp1kTrigger}};
    RunGod(
        [&] {
            for (auto& [box, flag] : pairs) box->setChecked(true);
            for (auto* b : {god->cbEnableDevTool, god->cbKIVOToolSet, god->ckNewTool}) b->setChecked(true);
            god->rgCfgSource->setItemIndex(1);  // only its own button sets the source
        },
        true);
    for (auto& [box, flag] : pairs) EXPECT_EQ(flag->load(), 1) << S(box->objectName());
    EXPECT_EQ(gCfgFromDB.load(), 0);
    EXPECT_TRUE(BurnShown());
    for (const char* a :
         {"muParCfgTool", "muKIVOTool", "muCapCmp", "muMotorAna", "MotorParameterSetting1", "MotorParameterWizard1"})
        EXPECT_TRUE(Shown(a)) << a;

    // The next showing starts from the flags; clearing the burn box and the
    // development tools and OK hides their menus again.
    RunGod(
        [&] {
            for (auto& [box, flag] : pairs) EXPECT_TRUE(box->isChecked()) << S(box->objectName());
            // The choice of 1 made in the previous showing was never applied with its button, so
            // the group is back at the flag's value, 0.
            EXPECT_EQ(god->rgCfgSource->itemIndex(), 0);
            god->ckBurn->setChecked(false);
            god->cbEnableDevTool->setChecked(false);
        },
        true);
    EXPECT_EQ(gBurnMenu.load(), 0);
    // This box was loaded as checked and not touched, so the second OK writes 1 again.
    EXPECT_EQ(gShowHidden.load(), 1);
    EXPECT_FALSE(BurnShown());
    for (const char* a : {"muMotorAna", "MotorParameterSetting1", "MotorParameterWizard1"}) EXPECT_FALSE(Shown(a)) << a;
    EXPECT_TRUE(Shown("muParCfgTool"));
}

TEST_F(DeveloperOptions, CancelKeepsTheFlagsButAppliesTheMenusFromTheBoxes) {
    gBurnMenu = 1;  // set earlier in the run
    RunGod(
        [&] {
            EXPECT_TRUE(god->ckBurn->isChecked());
            EXPECT_FALSE(god->ckNewTool->isChecked());
            god->ckBurn->setChecked(false);
            god->ckHidden->setChecked(true);
            god->ckParTool->setChecked(true);
            god->cbKIVOToolSet->setChecked(true);
            god->cbEnableDevTool->setChecked(true);
        },
        false);
    // The box was cleared but Cancel discards that, so the flag stays 1 and the burn menu, which
    // follows the flag, stays visible. The parameter tool is the reverse case: checked, discarded
    // and still hidden.
    EXPECT_EQ(gBurnMenu.load(), 1);
    EXPECT_EQ(gShowHidden.load(), 0);
    EXPECT_EQ(gParaToolMenu.load(), 0);
    EXPECT_TRUE(BurnShown());
    EXPECT_FALSE(Shown("muParCfgTool"));
    EXPECT_TRUE(Shown("muKIVOTool"));   // read from the box itself
    EXPECT_FALSE(Shown("muCapCmp"));    // "Enable CAP/CMP" is unchecked
    EXPECT_FALSE(Shown("muMotorAna"));  // applied only at OK
    // Its tool button stays and still opens the window.
    auto* tbCapCmp = main->findChild<QToolButton*>("tbCapCmp");
    ASSERT_TRUE(tbCapCmp != nullptr);
    EXPECT_TRUE(tbCapCmp->isEnabled());
    int capCmpOpened = 0;
    main->openCapCmp = [&] { ++capCmpOpened; };
    tbCapCmp->click();
    EXPECT_EQ(capCmpOpened, 1);

    // The flag boxes of a cancelled showing are discarded; the direct ones keep their state.
    RunGod(
        [&] {
            // Boxes backed by a flag are loaded again at each showing, so the discarded tick is
            // gone. The box without a flag keeps the state the user left it in, even after Cancel.
            EXPECT_FALSE(god->ckHidden->isChecked());
            EXPECT_TRUE(god->ckBurn->isChecked());
            EXPECT_TRUE(god->cbKIVOToolSet->isChecked());
            god->cbKIVOToolSet->setChecked(false);
        },
        false);
    EXPECT_FALSE(Shown("muKIVOTool"));
}

TEST_F(DeveloperOptions, ConfigSourceButtonTakesEffectAtOnce) {
    god->show();
    // The flag starts at 0, so going to 1 first and then back to 0 makes each press change it.
    // Neither OK nor Cancel is involved.
    for (int index : {1, 0}) {
        god->rgCfgSource->setItemIndex(index);
        god->BitBtn4->click();
        EXPECT_EQ(gCfgFromDB.load(), index != 0 ? 1 : 0) << index;
    }
    // Changed while the dialog is open; hiding and showing it again must load the new value into
    // the group.
    gCfgFromDB = 1;
    god->hide();
    god->show();
    EXPECT_EQ(god->rgCfgSource->itemIndex(), 1);
    god->hide();
}

TEST_F(DeveloperOptions, DoubleClickAfterTheCornerShowsTheHiddenGroup) {
    god->show();
    EXPECT_TRUE(god->GroupBox2->isHidden());
    EXPECT_TRUE(god->rgParFileFormat->isHidden());
    // Sends a move and a double click to the same point, so the dialog knows the position whether
    // it reads it from the move or from the click. Both hidden groups must change together, and
    // the result tells whether they show.
    auto at = [&](int x, int y) {
        const QPointF p(x, y);
        QMouseEvent move(QEvent::MouseMove, p, god->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(god, &move);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, p, god->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(god, &dbl);
        EXPECT_EQ(god->GroupBox2->isHidden(), god->rgParFileFormat->isHidden()) << x << "," << y;
        return !god->GroupBox2->isHidden();
    };
    const struct {
        int x, y;
        // The groups show only when both coordinates are below 5: (4, 4) is inside, while (5, 0)
        // and (0, 5) are not. Inside and outside points alternate, so each double click has to
        // change the state, including hiding the groups again.
        bool shown;
    } cases[] = {{0, 0, true}, {5, 5, false}, {4, 4, true}, {5, 0, false}, {2, 3, true}, {0, 5, false}};
    for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.shown) << c.x << "," << c.y;
    EXPECT_TRUE(god->GroupBox3->isHidden());  // "Old Functins" is never shown
    god->hide();
}

}  // namespace
}  // namespace kivo::test
