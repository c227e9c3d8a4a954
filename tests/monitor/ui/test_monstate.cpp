// The status monitor window: its table for the drive, the grid and its
// texts, OK, Run/Stop against the simulated drive, and closing while polling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "monitor/MonThread.h"
#include "monitor/ui/MonState.h"
#include "params/ParaJobTest.h"
#include "params/Para_ds.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "WindowFit.h"

namespace kivo {
namespace {

using test::ParaJobTest;
using Clock = std::chrono::steady_clock;

// Holds the window by QPointer because it can vanish on its own when it closes. `w` stays null
// until Offline or the test body creates the window. The window gets the raw pointer of `thread`,
// so the thread has to outlive it. Every message the code would show lands in `shown`, in order,
// and is never emptied within a test, so later counts include earlier messages.
class MonStateTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        thread = std::make_unique<TMonThread>();
        // A static flag outlives the window, and one test turns it on. Clearing it here keeps an
        // activation in the other tests from starting the polling by itself.
        TMonState_F::AutoStart = false;
    }
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone(30000);  // no page read left on the drive
        // The window goes before the thread it points to. If it has already destroyed itself the
        // QPointer is null and the delete does nothing.
        delete w.data();
        thread.reset();
        // The built-in tables start with their own flags in every test.
        for (MonTable t : {MonTableR7(), MonTableR(), MonTableRP(), MonTableT()})
            for (int i = 0; i < t.count; ++i) t.items[i].selected = i < t.count - kMonRegisterRows;
        // The handler captures this fixture, so it must be gone before the fixture is.
        SetShowMsgHandler(nullptr);
        gDevice.Clear();
        gOnLine = false;
        ParaJobTest::TearDown();
    }
    // Opens the window with no drive, on the table that series and subtype select. It asserts
    // nothing, so callers check Failed() themselves. It also overwrites `w` without deleting the
    // old window, so a test that calls it in a loop has to delete the previous one first.
    void Offline(int series, int subtype) {
        gOnLine = false;
        gDevice.Clear();
        gDevice.family = 3;
        gDevice.series = static_cast<std::int16_t>(series);
        gDevice.subtype = static_cast<std::int16_t>(subtype);
        w = new TMonState_F(thread.get());
        w->show();
        QApplication::processEvents();
    }
    // Runs the event loop until `done` holds or a deadline far above its
    // normal time passes (the machine may be loaded).
    template <class Pred>
    static bool WaitUntil(Pred done, int seconds = 30) {
        // The steady clock keeps the deadline right even if the system time is changed during the
        // test.
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (!done() && Clock::now() < end) Spin(5);
        // Asks once more after the loop, so a condition that came true during the last Spin counts
        // even when the deadline has passed. Callers that ignore the result rely on a later
        // expectation to fail.
        return done();
    }
    // Delivers queued messages for at least `ms` milliseconds. The short sleep leaves processor
    // time to the polling thread and the page reads, which a bare processEvents loop would compete
    // with.
    static void Spin(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Starts `act` with the drive silent: the window's events go on while
    // the window waits for the drive, and the silent drive is named, once.
    void ExpectServedAndNamedSilent(const std::function<void()>& act) {
        // The 5 ms timer can only fire while events are processed, so its ticks measure whether
        // the window stays responsive.
        int ticks = 0;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] { ++ticks; });
        probe.start(5);
        act();
        // Ends at three ticks or at the first message, whichever comes first. If `act` blocked
        // until the drive timed out, the message would already be there with too few ticks, and
        // the next expectation would fail.
        EXPECT_TRUE(WaitUntil([&] { return ticks >= 3 || !shown.empty(); }));
        EXPECT_GE(ticks, 3);
        ASSERT_TRUE(WaitUntil([&] { return !shown.empty(); }, 60));
        // Gives a second, unwanted message time to arrive; without the pause the count of one
        // would prove little.
        Spin(100);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("The drive does not answer!"), std::string::npos) << shown[0];
        EXPECT_EQ(shown[0].find("Can't get com port control"), std::string::npos) << shown[0];
    }
    // Run (or Stop), with Run's read of the drive waited for.
    void RunClick() {
        // One handler serves both Run and Stop, and which it does depends on whether the monitor
        // is polling. A failed assertion here only leaves this helper, not the calling test.
        w->bbStopClick();
        ASSERT_TRUE(WaitUntil([&] { return !w->RunReading(); }));
    }
    // The check box of table row `row` in the item list.
    QTreeWidgetItem* RowBox(int row) const {
        // The table holds three consecutive blocks: variables, registers, status codes, with
        // kMonRegisterRows counting the last two together. With 32 rows, 13 of them register rows
        // and 5 of those status codes, row 22 falls in category 1, whose first row is 19, so it is
        // child 3.
        const int n = w->Table().count;
        const int c = row < n - kMonRegisterRows ? 0 : row < n - kMonStatusCodes ? 1 : 2;
        const int first = c == 0 ? 0 : c == 1 ? n - kMonRegisterRows : n - kMonStatusCodes;
        return w->cbMonItem->topLevelItem(c)->child(row - first);
    }
    // A cell that was never created and a cell with empty text both give an empty string. Tests
    // that wait for a first value therefore look at the item pointer instead.
    QString Cell(int r, int c) const {
        auto* it = w->sgMon->item(r, c);
        return it ? it->text() : QString();
    }
    std::unique_ptr<TMonThread> thread;
    QPointer<TMonState_F> w;
    std::vector<std::string> shown;
};

TEST_F(MonStateTest, NoTableForTheDriveShowsTheErrorAndCloses) {
    Offline(2, 1);  // T VX
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Failed());
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The next check requires some detail after the heading.
    EXPECT_EQ(shown[0].rfind("Mon State Error!\n", 0), 0u);
    EXPECT_GT(shown[0].size(), std::string("Mon State Error!\n").size());
    EXPECT_FALSE(FormOpen(FormId::MonState));
    // Accepts either outcome of closing: the window hidden or already destroyed.
    EXPECT_TRUE(WaitUntil([&] { return !(w && w->isVisible()); }));
}

// Every page (the developer's "Setting" page too) within a 1366 x 695 work
// area for the R, T and R7 tables, the category boxes named after their
// categories, nothing cut or covered.
TEST_F(MonStateTest, FitsALaptopScreen) {
    for (auto [series, subtype] : {std::pair{4, 0}, {1, 0}, {2, 0}}) {
        SCOPED_TRACE("series " + std::to_string(series));
        Offline(series, subtype);
        ASSERT_TRUE(w);
        ASSERT_FALSE(w->Failed());
        EXPECT_LE(w->minimumSizeHint().height(), 695);
        EXPECT_LE(w->minimumSizeHint().width(), 1366);
        // Smaller than the work area on purpose, so the pages are checked with little room to
        // spare.
        w->resize(1100, 620);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(w->cbSec[c]->text(), w->cbMonItem->topLevelItem(c)->text(0));
        w->actDebugExecute();  // shows the "Setting" page's tab
        for (int page = 0; page < 3; ++page) {
            w->pcMonSet->setCurrentIndex(page);
            // The layout of the newly shown page has to settle before its geometry is measured.
            QApplication::processEvents();
            for (const std::string& p : test::CheckWindowFit(w)) ADD_FAILURE() << "page " << page << ": " << p;
        }
        delete w.data();
    }
}

TEST_F(MonStateTest, GridShowsTheSelectedRowsAndOkWritesTheKeys) {
    Offline(4, 0);
    ASSERT_FALSE(w->Failed());
    ASSERT_EQ(w->Table().count, 32);
    // Three of the 19 variables: rows 2, 5 and 11.
    auto* vars = w->cbMonItem->topLevelItem(0);
    ASSERT_EQ(vars->childCount(), 19);
    // Only the variables are set here; the register rows start unselected in every test, so
    // exactly three rows of the whole table end up selected.
    for (int k = 0; k < 19; ++k)
        vars->child(k)->setCheckState(0, k == 2 || k == 5 || k == 11 ? Qt::Checked : Qt::Unchecked);
    w->btOkChangeClick();
    // One header row plus one row for each of the 32 table items, however few are selected. The
    // selected ones are packed at the top in table order and the rest become "#" rows.
    EXPECT_EQ(w->sgMon->rowCount(), 33);
    EXPECT_TRUE(Cell(1, 1).startsWith("[2]"));
    EXPECT_TRUE(Cell(2, 1).startsWith("[5]"));
    EXPECT_TRUE(Cell(3, 1).startsWith("[11]"));
    for (int r = 4; r <= 32; ++r) {
        EXPECT_EQ(Cell(r, 0), "#") << r;
        for (int c = 1; c <= 4; ++c) EXPECT_TRUE(Cell(r, c).isEmpty()) << r << "," << c;
    }
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(IniSettings()->ReadString("MON Item", std::to_string(i), ""), i == 2 || i == 5 || i == 11 ? "1" : "0")
            << i;
    EXPECT_EQ(w->Table().items[5].selected.load(), true);
    EXPECT_EQ(w->Table().items[0].selected.load(), false);
}

// A click anywhere on a row's button toggles the row's box once, on its text
// or on the box itself, in each category; a double click does on the box what
// it does on the text; the category headers toggle nothing.
TEST_F(MonStateTest, ClickingARowsButtonTogglesItsBox) {
    Offline(4, 0);  // an R7: every category open
    ASSERT_FALSE(w->Failed());
    w->pcMonSet->setCurrentWidget(w->tsSelItem);
    QApplication::processEvents();
    QTreeWidget* list = w->cbMonItem;
    QWidget* vp = list->viewport();
    // Sends the event straight to the viewport and synchronously, so the stack object is enough
    // and no real pointer is needed. On a release the set of pressed buttons is already empty, as
    // Qt reports it. Qt does not merge two such presses into a double click.
    auto send = [&](QEvent::Type type, QPoint at) {
        QMouseEvent e(type, QPointF(at), vp->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    auto click = [&](QTreeWidgetItem* it, bool onBox, bool twice) {
        list->scrollToItem(it);
        QApplication::processEvents();
        const QRect r = list->visualItemRect(it);
        // A point 150 pixels into the row lies on the text, well away from the box; the check
        // below confirms that it is still inside the viewport.
        QPoint at(r.left() + 150, r.center().y());
        if (onBox) {
            // The style computes where the box is drawn. It needs the HasCheckIndicator feature to
            // give an indicator rectangle, and because `rect` is the item's own, the result is in
            // viewport coordinates.
            QStyleOptionViewItem opt;
            opt.initFrom(list);
            opt.rect = r;
            opt.features = QStyleOptionViewItem::HasCheckIndicator;
            at = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list).center();
        }
        EXPECT_TRUE(vp->rect().contains(at));
        send(QEvent::MouseButtonPress, at);
        send(QEvent::MouseButtonRelease, at);
        // A real double click is press, release, double-click, release, with the second press
        // replaced by the double-click event. Handlers that count presses or releases see the same
        // sequence here.
        if (twice) {
            send(QEvent::MouseButtonDblClick, at);
            send(QEvent::MouseButtonRelease, at);
        }
    };
    const int n = w->Table().count;
    // Captures all rows, so that a click that also changes a neighbour or a row of another
    // category is noticed.
    auto boxes = [&] {
        std::vector<Qt::CheckState> b;
        for (int k = 0; k < n; ++k) b.push_back(RowBox(k)->checkState(0));
        return b;
    };
    // `row` is the table row expected to change, counted from the start of its category: n - 13
    // for registers, n - 5 for status codes. With n = 32, button 3 of category 1 is row 22.
    struct Case {
        int category, button, row;
        bool onBox;
    } cases[] = {
        {0, 0, 0, false},     {0, 4, 4, true},          {1, 3, n - 13 + 3, false},
        {1, 0, n - 13, true}, {2, 1, n - 5 + 1, false}, {2, 4, n - 5 + 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("category " + std::to_string(c.category) + " button " + std::to_string(c.button) +
                     (c.onBox ? " on the box" : " on the text"));
        QTreeWidgetItem* it = list->topLevelItem(c.category)->child(c.button);
        ASSERT_TRUE(it);
        const std::vector<Qt::CheckState> before = boxes();
        click(it, c.onBox, false);
        const std::vector<Qt::CheckState> after = boxes();
        for (int k = 0; k < n; ++k) EXPECT_EQ(after[k] != before[k], k == c.row) << "row " << k;
        click(it, c.onBox, false);  // and back
        EXPECT_EQ(boxes(), before);
    }
    QTreeWidgetItem* row = list->topLevelItem(0)->child(2);
    const Qt::CheckState was = row->checkState(0);
    click(row, false, true);
    const Qt::CheckState onText = row->checkState(0);
    // Puts the box back so both double clicks start from the same state; otherwise their results
    // could not be compared.
    row->setCheckState(0, was);
    click(row, true, true);
    EXPECT_EQ(row->checkState(0), onText);

    const std::vector<Qt::CheckState> before = boxes();
    for (int c = 0; c < 3; ++c) click(list->topLevelItem(c), false, false);
    EXPECT_EQ(boxes(), before);
}

TEST_F(MonStateTest, ValueTexts) {
    // Covers two decimals (150 gives "1.50"), one decimal (25 gives "2.5"), a negative value,
    // hexadecimal, and a packed pair. In the last case 3 * 65536 + 65534 = 262142, and its halves
    // are 3 and 0xFFFE, which is -2 as a signed 16-bit number.
    struct Case {
        int series, subtype, code;
        std::int32_t value;
        const char *c2, *c3, *c4;
    } cases[] = {
        {1, 0, 9, 150, "1.50", "", ""},
        {4, 0, 7, 25, "2.5", "", ""},
        {2, 0, 14, -5, "-0.5", "", ""},
        {4, 0, 300, 255, "255", "0x000000FF", ""},
        {4, 0, 200, 3 << 16 | 0xFFFE, "262142", "0x0003FFFE", "[3],[-2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.series) + " code " + std::to_string(c.code));
        // Does nothing on the first pass, when no window exists yet; afterwards it removes the one
        // of the previous case.
        delete w.data();
        Offline(c.series, c.subtype);
        ASSERT_FALSE(w->Failed());
        int row = -1;
        for (int i = 0; i < w->Table().count; ++i)
            if (w->Table().items[i].code == c.code) row = i;
        ASSERT_GE(row, 0);
        w->Table().items[row].selected = true;
        // The halves 0x010A and 0x010B differ, so the value of code 200 is shown as two numbers.
        // Both the mapping and the selection must be set before BuildGrid, which gives the row its
        // place in the grid.
        w->Config.map[0] = 0x010A010B;  // two parameters
        w->BuildGrid();
        // Hands the window a message as the polling thread would, so the texts are checked without
        // a drive.
        w->OnMonThread(MonWParam(MON_WH_VALUE, row), c.value);
        const int g = w->Table().items[row].gridRow;
        ASSERT_GT(g, 0);
        EXPECT_EQ(Cell(g, 2), c.c2);
        EXPECT_EQ(Cell(g, 3), c.c3);
        EXPECT_EQ(Cell(g, 4), c.c4);
        // Successive rows alternate between two lamp colours by their parity, while a failed item
        // gives a third one whatever its row.
        EXPECT_EQ(w->LampColour(), row % 2 ? 0x00FF00u : 0x80FF00u);
        w->OnMonThread(MonWParam(MON_WH_ITEM_ER, row), 0);
        EXPECT_EQ(Cell(g, 2), "- - -");
        EXPECT_EQ(w->LampColour(), 0x0000FFu);
        w->Table().items[row].selected = c.code < 200;
    }
}

TEST_F(MonStateTest, RunPollsTheDriveAndClosingWaitsForTheSuspension) {
    StartDrive(4);
    drive->SetMonValue(3, 42);
    gOnLine = true;
    w = new TMonState_F(thread.get());
    w->show();
    ASSERT_FALSE(w->Failed()) << (shown.empty() ? "" : shown[0]);
    for (int i = 0; i < w->Table().count; ++i) w->Table().items[i].selected = i == 3;
    // Mapping word k occupies registers 70 + 2k (low half) and 71 + 2k (high half), and selection
    // k is register 34 + 2k. So 72 is the low half of word 1 and 40 is selection 3. They change
    // after the window has opened, which shows that Run reads them again.
    drive->SetReg(72, 0x0102);  // mapping word 1 and selection 3 as Run finds them
    drive->SetReg(40, 7);
    RunClick();
    EXPECT_EQ(w->Config.map[1], 0x0102u);
    EXPECT_EQ(w->Config.sel[3], 7);
    EXPECT_EQ(w->bbStop->text(), "Stop");
    // The value cell does not exist until the first polled value arrives.
    WaitUntil([&] { return w->sgMon->item(1, 2) != nullptr; });
    EXPECT_EQ(Cell(1, 2), "42");
    ASSERT_FALSE(thread->Suspended());
    // Nothing waits between closing and the checks: close() itself must return with the thread
    // suspended, its item list empty and no target window left.
    w->close();
    EXPECT_TRUE(thread->Suspended());
    EXPECT_EQ(thread->ItemCount(), 0);
    EXPECT_EQ(thread->TargetWnd.load(), 0u);
}

TEST_F(MonStateTest, StopComesFromTheThread) {
    StartDrive(4);
    gOnLine = true;
    w = new TMonState_F(thread.get());
    w->show();
    ASSERT_FALSE(w->Failed());
    RunClick();
    Spin(50);
    w->bbStopClick();  // running: asks for the stop
    // The click only requests the stop. The caption changes back once the thread's own message is
    // processed, so events have to run here.
    WaitUntil([&] { return w->bbStop->text() == "Run"; });
    EXPECT_EQ(w->bbStop->text(), "Run");
    EXPECT_EQ(w->LampColour(), 0x00FFFFu);
    EXPECT_TRUE(w->stMonInf->text().startsWith("MON_WH_STOP: \n"));
}

TEST_F(MonStateTest, RunOnAnRDriveWithoutTheUnlockWordsIsRefused) {
    StartDrive(1);
    gOnLine = true;
    IniSettings()->DeleteKey("DriveAccess", kUnlockWord2Key);
    w = new TMonState_F(thread.get());
    w->show();
    ASSERT_FALSE(w->Failed()) << (shown.empty() ? "" : shown[0]);
    // Drops whatever opening the window wrote, so the log shows only what the refused Run did.
    drive->ClearWriteLog();
    RunClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(kUnlockWord2Key), std::string::npos) << shown[0];
    EXPECT_TRUE(thread->Suspended());
    EXPECT_EQ(w->bbStop->text(), "Run");
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(MonStateTest, RefusedWhileTheGainControlPanelIsOn) {
    Offline(4, 0);
    SetFormOpen(FormId::Gain_Jog, true);
    gGainPanelOn = 1;
    w->FormActivate();
    // Both flags are global. They are reset before the first assertion, since a failing ASSERT
    // leaves the test at once and would carry them into the next one.
    SetFormOpen(FormId::Gain_Jog, false);
    gGainPanelOn = 0;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!");
    EXPECT_TRUE(WaitUntil([&] { return !(w && w->isVisible()); }));
}

TEST_F(MonStateTest, FirstOnLineActivationStartsPolling) {
    StartDrive(4);
    gOnLine = true;
    TMonState_F::AutoStart = true;
    w = new TMonState_F(thread.get());
    w->show();
    // Called directly so the test does not depend on the desktop activating the window. The flag
    // is used up by this, so later activations do not start the polling again.
    w->FormActivate();
    EXPECT_FALSE(TMonState_F::AutoStart);
    EXPECT_EQ(thread->State.load(), MON_THREAD_RUN);
    w->close();
    EXPECT_TRUE(thread->Suspended());
}

TEST_F(MonStateTest, BlockDataRowsDescribeTheirMappingWord) {
    StartDrive(4);
    // The high byte is the group and the low byte the index: 0x0205 is P2-5 and 0x010B is P1-11.
    // Equal halves mean one 32-bit parameter, different halves two 16-bit ones.
    drive->SetReg(70, 0x0205);  // word 0: P2-5 in both halves
    drive->SetReg(71, 0x0205);
    drive->SetReg(72, 0x010B);  // word 1: P1-10 high, P1-11 low
    drive->SetReg(73, 0x010A);
    gOnLine = true;
    w = new TMonState_F(thread.get());
    w->show();
    ASSERT_FALSE(w->Failed());
    for (int i = 0; i < w->Table().count; ++i) w->Table().items[i].selected = i == 19 || i == 20;
    w->BuildGrid();
    EXPECT_TRUE(Cell(1, 1).endsWith(" [P2-5:P2-5]")) << Cell(1, 1).toStdString();
    EXPECT_TRUE(Cell(2, 1).endsWith(" [P1-10:P1-10],  [P1-11:P1-11]")) << Cell(2, 1).toStdString();
    // The same raw value goes to both rows, so the differing texts below come from the mapping
    // words alone.
    w->OnMonThread(MonWParam(MON_WH_VALUE, 19), 3 << 16 | 0xFFFE);
    EXPECT_EQ(Cell(1, 4), "262142");  // one 32-bit parameter
    w->OnMonThread(MonWParam(MON_WH_VALUE, 20), 3 << 16 | 0xFFFE);
    EXPECT_EQ(Cell(2, 4), "[3],[-2]");
}

// The words the drive holds show in the rows after the page change; Update
// writes nothing unless all eight rows are in range, and the block-data item
// then shows the parameters of the new word.
TEST_F(MonStateTest, MappingEditorReadsAtThePageChangeAndWritesOnlyRowsInRange) {
    StartDrive(4);
    drive->SetReg(70, 0x0122);  // word 0: P1-34 low, P1-35 high
    drive->SetReg(71, 0x0123);
    drive->SetReg(72, 0x012C);  // word 1: the 32-bit P1-44
    drive->SetReg(73, 0x012C);
    gOnLine = true;
    w = new TMonState_F(thread.get());
    w->show();
    ASSERT_FALSE(w->Failed()) << (shown.empty() ? "" : shown[0]);
    TMapRow& row1 = w->MapRow[0];
    ASSERT_NE(row1.box, nullptr);
    drive->ClearWriteLog();
    for (QComboBox* c : {row1.cbMapG, row1.cbMapP, row1.cbMapLG, row1.cbMapLP}) c->setEditText("0");
    w->bbUpdateMapClick();  // no group sizes read yet
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "MAP#1 out of the range of parameter index!");
    EXPECT_TRUE(drive->WriteLog().empty());

    // Changing the page starts a read of the drive that goes on in the background; the boxes and
    // group sizes can be relied on only after it ends.
    w->pcMonSet->setCurrentWidget(w->tsSelItem);
    ASSERT_TRUE(WaitUntil([&] { return !w->PageReadRunning(); }));
    const int groups = drive->VisibleGroups();
    ASSERT_EQ(static_cast<int>(w->Config.groupSizes.size()), groups);
    const int p1 = w->Config.groupSizes[1];
    ASSERT_GT(p1, 44);
    EXPECT_EQ(row1.cbMapLG->count(), groups);
    EXPECT_EQ(row1.cbMapP->count(), p1);
    // cbMapG and cbMapP show the high half of the word, cbMapLG and cbMapLP the low half: 0x0123
    // is P1-35 and 0x0122 is P1-34.
    EXPECT_EQ(row1.cbMapG->currentText(), "1");
    EXPECT_EQ(row1.cbMapP->currentText(), "35");
    EXPECT_EQ(row1.cbMapLP->currentText(), "34");
    EXPECT_FALSE(row1.cbM32->isChecked());
    EXPECT_TRUE(row1.cbMapG->isEnabled());
    EXPECT_TRUE(w->MapRow[1].cbM32->isChecked());
    EXPECT_FALSE(w->MapRow[1].cbMapP->isEnabled());
    // A low word changed away from the high word clears the box and gives the
    // high word's boxes back; changed back, both follow again.
    TMapRow& row2 = w->MapRow[1];
    const int lp = row2.cbMapLP->currentIndex();
    row2.cbMapLP->setCurrentIndex(lp + 1);
    EXPECT_FALSE(row2.cbM32->isChecked());
    EXPECT_TRUE(row2.cbMapG->isEnabled());
    EXPECT_TRUE(row2.cbMapP->isEnabled());
    row2.cbMapLP->setCurrentIndex(lp);
    EXPECT_TRUE(row2.cbM32->isChecked());
    EXPECT_FALSE(row2.cbMapG->isEnabled());
    EXPECT_FALSE(row2.cbMapP->isEnabled());
    const auto words = drive->CommandWords();
    // Needed before stepping back four elements from the end, which would be invalid on a shorter
    // list.
    ASSERT_GE(words.size(), 4u);
    EXPECT_EQ(std::vector<std::uint16_t>(words.end() - 4, words.end()),
              (std::vector<std::uint16_t>{0x1A2B, 0x3C4D, 0, 0x3C4D}));

    drive->ClearWriteLog();
    // Indexes run from 0 to p1 - 1, so p1 is the first value out of range; the last valid one is
    // tried further down.
    row1.cbMapLP->setEditText(QString::number(p1));
    w->bbUpdateMapClick();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "MAP#1 out of the range of parameter index!");
    EXPECT_TRUE(drive->WriteLog().empty());
    // A refused update leaves the window's copy of the mapping as it was, not just the drive's
    // registers.
    EXPECT_EQ(w->Config.map[0], 0x01230122u);

    row1.cbMapLP->setEditText(QString::number(p1 - 1));
    w->bbUpdateMapClick();
    ASSERT_EQ(shown.size(), 2u) << shown.back();
    const auto word0 = static_cast<std::uint16_t>(0x0100 + p1 - 1);
    EXPECT_EQ(drive->Reg(70), word0);
    EXPECT_EQ(drive->Reg(71), 0x0123);
    EXPECT_EQ(drive->Reg(72), 0x012C);
    EXPECT_EQ(w->Config.map[0], 0x01230000u | word0);

    // Parameter registers lie at group * 0x100 + 2 * index, so P1-35 is 0x0100 + 70 = 0x0146. This
    // is the high half of word 0; the next line fills the low half, the last parameter of group 1.
    drive->SetReg(0x0146, 3);  // P1-35
    drive->SetReg(static_cast<std::uint16_t>(0x0100 + 2 * (p1 - 1)), 0xFFFE);
    for (int i = 0; i < w->Table().count; ++i) w->Table().items[i].selected = w->Table().items[i].code == 200;
    w->pcMonSet->setCurrentWidget(w->tsItemShow);
    EXPECT_TRUE(Cell(1, 1).endsWith(QString(" [P1-%1:P1-%1]").arg(p1 - 1))) << Cell(1, 1).toStdString();
    RunClick();
    WaitUntil([&] { return !Cell(1, 4).isEmpty(); });
    EXPECT_EQ(Cell(1, 4), "[3],[-2]");
    w->close();
}

// The five lists take every third key of the table's caption section; the
// page change shows each register's selection, and Update writes the codes.
TEST_F(MonStateTest, SelectionListsComeFromTheCaptionKeysAndWriteTheirCodes) {
    // The file has to exist before Open, and the window is built after both, so that its lists
    // find these captions.
    dir.write("Caption_1.ini",
              "[R7_Mon_Item]\n0.0=Fdbk\n0.1=f1\n0.2=f2\n1.0=Cmd\n1.1=c1\n1.2=c2\n7.0=Speed\n7.1=s1\n7.2=s2\n"
              "200.0=Block one\n200.1=b1\n200.2=b2\n");
    Open(0);
    IniSettings()->WriteString("DriveAccess", kUnlockWord1Key, "0x1A2B");
    IniSettings()->WriteString("DriveAccess", kUnlockWord2Key, "0x3C4D");
    StartDrive(4);
    drive->SetReg(38, 1);  // selection 2: code 1
    gOnLine = true;
    w = new TMonState_F(thread.get());
    w->show();
    ASSERT_FALSE(w->Failed()) << (shown.empty() ? "" : shown[0]);
    w->pcMonSet->setCurrentWidget(w->tsSelItem);
    ASSERT_TRUE(WaitUntil([&] { return !w->PageReadRunning(); }));
    ASSERT_TRUE(shown.empty()) << shown[0];
    QComboBox* list0 = w->cbP0[0];
    ASSERT_EQ(list0->count(), 3);  // 200 is above the lists' limit
    EXPECT_EQ(list0->itemText(0), "[0]Fdbk");
    // List positions are not codes: position 2 holds code 7, because the codes between 1 and 7
    // have no captions here. The register must receive 7, not 2.
    EXPECT_EQ(list0->itemText(2), "[7]Speed");
    EXPECT_EQ(w->cbP0[2]->currentText(), "[1]Cmd");
    list0->setCurrentIndex(2);
    w->cbP0[4]->setCurrentIndex(1);
    drive->ClearWriteLog();
    w->bbWriteP017sClick();
    ASSERT_TRUE(shown.empty()) << shown[0];
    EXPECT_EQ(drive->Reg(34), 7);
    EXPECT_EQ(drive->Reg(38), 1);
    EXPECT_EQ(drive->Reg(42), 1);
    EXPECT_EQ(w->Config.sel[0], 7);
    // Register 34 now refuses the write of code 1. The window must report it and keep 7 in its own
    // copy, matching the drive.
    drive->SetRegFault(34, 2);
    list0->setCurrentIndex(1);
    w->bbWriteP017sClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(w->Config.sel[0], 7);  // the drive kept 7
}

// The drive falls silent while the monitor polls it: a change to the
// selection page answers at once and names the silent drive.
TEST_F(MonStateTest, APageChangeWithTheDriveSilentKeepsTheWindowServed) {
    StartDrive(4);
    gOnLine = true;
    w = new TMonState_F(thread.get());
    w->show();
    ASSERT_FALSE(w->Failed()) << (shown.empty() ? "" : shown[0]);
    for (int i = 0; i < w->Table().count; ++i) w->Table().items[i].selected = i == 3;
    RunClick();
    // Waiting for a first value makes sure the drive falls silent during polling and not before
    // it.
    ASSERT_TRUE(WaitUntil([&] { return w->sgMon->item(1, 2) != nullptr; }));
    drive->SetFault(sim::Fault::NoReply);
    ASSERT_TRUE(WaitUntil([&] { return w->LampColour() == 0x0000FFu; }));  // the polling failed
    ExpectServedAndNamedSilent([&] {
        w->pcMonSet->setCurrentWidget(w->tsSelItem);
        // Runs inside the action, right after the page change, so it proves the page switched
        // without waiting for the drive.
        EXPECT_EQ(w->pcMonSet->currentWidget(), w->tsSelItem);
    });
    drive->SetFault(sim::Fault::None);
    // The monitor is still running after the failed polls, so this click is a Stop. It is made
    // with the drive answering again, and the caption confirms that the polling ended.
    RunClick();
    ASSERT_TRUE(WaitUntil([&] { return w->bbStop->text() == "Run"; }));
}

// Run with the drive silent names it and polls nothing.
TEST_F(MonStateTest, RunWithTheDriveSilentKeepsTheWindowServed) {
    StartDrive(4);
    gOnLine = true;
    w = new TMonState_F(thread.get());
    w->show();
    ASSERT_FALSE(w->Failed()) << (shown.empty() ? "" : shown[0]);
    drive->SetFault(sim::Fault::NoReply);
    // Calls the handler directly, since RunClick would process events until the read ended and so
    // hide whether the click itself blocks.
    ExpectServedAndNamedSilent([&] { w->bbStopClick(); });
    EXPECT_TRUE(thread->Suspended());
    EXPECT_EQ(w->bbStop->text(), "Run");
    drive->SetFault(sim::Fault::None);
}

// The drive's port vanishes while the window polls: the polling ends, and
// the window adds no box to the main window's.
TEST_F(MonStateTest, AVanishedPortEndsThePollingWithoutABoxOfTheWindows) {
    StartDrive(4);
    gOnLine = true;
    w = new TMonState_F(thread.get());
    w->show();
    ASSERT_FALSE(w->Failed()) << (shown.empty() ? "" : shown[0]);
    for (int i = 0; i < w->Table().count; ++i) w->Table().items[i].selected = i == 3;
    RunClick();
    ASSERT_TRUE(WaitUntil([&] { return w->sgMon->item(1, 2) != nullptr; }));
    drive->SetFault(sim::Fault::Vanish);
    ASSERT_TRUE(WaitUntil([&] { return w->bbStop->text() == "Run"; }));
    // The loss is reported once, outside this window, so its own message list must stay empty
    // while the polling still stops by itself.
    EXPECT_TRUE(LinkLossSaid());
    EXPECT_TRUE(thread->Suspended());
    EXPECT_TRUE(shown.empty()) << shown.front();
}

}  // namespace
}  // namespace kivo
