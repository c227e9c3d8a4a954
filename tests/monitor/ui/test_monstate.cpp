// The status monitor window: its table for the drive, the grid and its
// texts, OK, Run/Stop against the simulated drive, and closing while polling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <chrono>
#include <memory>
#include <thread>

#include "monitor/MonThread.h"
#include "monitor/ui/MonState.h"
#include "params/ParaJobTest.h"
#include "params/Para_ds.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"

namespace kivo {
namespace {

using test::ParaJobTest;
using Clock = std::chrono::steady_clock;

class MonStateTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        thread = std::make_unique<TMonThread>();
        TMonState_F::AutoStart = false;
    }
    void TearDown() override {
        delete w.data();
        thread.reset();
        // The built-in tables start with their own flags in every test.
        for (MonTable t : {MonTableR7(), MonTableR(), MonTableRP(), MonTableT()})
            for (int i = 0; i < t.count; ++i) t.items[i].selected = i < t.count - kMonRegisterRows;
        SetShowMsgHandler(nullptr);
        gDevice.Clear();
        gOnLine = false;
        ParaJobTest::TearDown();
    }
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
    static void Spin(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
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
    EXPECT_EQ(shown[0].rfind("Mon State Error!\n", 0), 0u);
    EXPECT_GT(shown[0].size(), std::string("Mon State Error!\n").size());
    EXPECT_FALSE(FormOpen(FormId::MonState));
    Spin(20);
    EXPECT_FALSE(w && w->isVisible());
}

TEST_F(MonStateTest, GridShowsTheSelectedRowsAndOkWritesTheKeys) {
    Offline(4, 0);
    ASSERT_FALSE(w->Failed());
    ASSERT_EQ(w->Table().count, 32);
    // Three of the 19 variables: rows 2, 5 and 11.
    auto* vars = w->cbMonItem->topLevelItem(0);
    ASSERT_EQ(vars->childCount(), 19);
    for (int k = 0; k < 19; ++k)
        vars->child(k)->setCheckState(0, k == 2 || k == 5 || k == 11 ? Qt::Checked : Qt::Unchecked);
    w->btOkChangeClick();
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

TEST_F(MonStateTest, ValueTexts) {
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
        delete w.data();
        Offline(c.series, c.subtype);
        ASSERT_FALSE(w->Failed());
        int row = -1;
        for (int i = 0; i < w->Table().count; ++i)
            if (w->Table().items[i].code == c.code) row = i;
        ASSERT_GE(row, 0);
        w->Table().items[row].selected = true;
        w->Config.map[0] = 0x010A010B;  // two parameters
        w->BuildGrid();
        w->OnMonThread(MonWParam(MON_WH_VALUE, row), c.value);
        const int g = w->Table().items[row].gridRow;
        ASSERT_GT(g, 0);
        EXPECT_EQ(Cell(g, 2), c.c2);
        EXPECT_EQ(Cell(g, 3), c.c3);
        EXPECT_EQ(Cell(g, 4), c.c4);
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
    drive->SetReg(72, 0x0102);  // mapping word 1 and selection 3 as Run finds them
    drive->SetReg(40, 7);
    w->bbStopClick();
    EXPECT_EQ(w->Config.map[1], 0x0102u);
    EXPECT_EQ(w->Config.sel[3], 7);
    EXPECT_EQ(w->bbStop->text(), "Stop");
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end && w->sgMon->item(1, 2) == nullptr) Spin(10);
    EXPECT_EQ(Cell(1, 2), "42");
    ASSERT_FALSE(thread->Suspended());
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
    w->bbStopClick();
    Spin(50);
    w->bbStopClick();  // running: asks for the stop
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end && w->bbStop->text() != "Run") Spin(10);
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
    drive->ClearWriteLog();
    w->bbStopClick();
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
    SetFormOpen(FormId::Gain_Jog, false);
    gGainPanelOn = 0;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!");
    Spin(20);
    EXPECT_FALSE(w && w->isVisible());
}

TEST_F(MonStateTest, FirstOnLineActivationStartsPolling) {
    StartDrive(4);
    gOnLine = true;
    TMonState_F::AutoStart = true;
    w = new TMonState_F(thread.get());
    w->show();
    w->FormActivate();
    EXPECT_FALSE(TMonState_F::AutoStart);
    EXPECT_EQ(thread->State.load(), MON_THREAD_RUN);
    w->close();
    EXPECT_TRUE(thread->Suspended());
}

TEST_F(MonStateTest, BlockDataRowsDescribeTheirMappingWord) {
    StartDrive(4);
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
    w->OnMonThread(MonWParam(MON_WH_VALUE, 19), 3 << 16 | 0xFFFE);
    EXPECT_EQ(Cell(1, 4), "262142");  // one 32-bit parameter
    w->OnMonThread(MonWParam(MON_WH_VALUE, 20), 3 << 16 | 0xFFFE);
    EXPECT_EQ(Cell(2, 4), "[3],[-2]");
}

}  // namespace
}  // namespace kivo
