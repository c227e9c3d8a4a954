// The scope window against the simulated drive of the newer series on its
// streaming link: what Run and Stop write, the refusals before any write,
// the events while idle, and long streams into the window while it draws.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <chrono>
#include <memory>
#include <thread>

#include "DriveSim.h"
#include "SimZrwScope.h"
#include "link/ComLock.h"
#include "link/ZrwTestKit.h"
#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Texts.h"
#include "shell/Routines.h"

namespace kivo {
namespace {

using test::ZrwTest;
using Clock = std::chrono::steady_clock;

class ScopeWindowTest : public ZrwTest {
protected:
    void SetUp() override {
        ZrwTest::SetUp();
        CreateComMutex(dir.file("locks"));
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    void TearDown() override {
        if (w && gScopeRunning.load() == 1) w->bbRunClick();
        delete w.data();
        if (link) link->CloseCom();
        gComm.store(std::make_shared<BASE_COMM>());
        link.reset();
        drive.reset();
        gOnLine = false;
        gDevice.Clear();
        gScopeRunning = 0;
        SetShowMsgHandler(nullptr);
        ZrwTest::TearDown();
    }
    void StartDrive(int series, std::int32_t firmware) {
        sim::SimConfig c;
        c.station = 1;
        c.framing = sim::Framing::RTU;
        c.baud = 921600;
        c.stopBits = 2;
        c.series = static_cast<std::int16_t>(series);
        c.firmware = firmware;
        c.zrw = true;
        if (series == 8) {
            c.extra = 1;
            c.accessWord = 0x5A5A;
            IniSettings()->WriteString("DriveAccess", "HiddenWord", "0x5A5A");
        }
        drive = std::make_unique<sim::CDriveSim>(c);
        ASSERT_TRUE(drive->Start());
        sim::MapZrwScopeRegisters(*drive);
        drive->SetReg(0x0310, 0x0140);  // P3-08 as the drive keeps it
        link = std::make_shared<CZRW_COMM>();
        Open(*link, drive->PtyPath());
        gComm.store(link);
        gOnLine = true;
        gDevice.Clear();
        gDevice.family = 3;
        gDevice.series = static_cast<std::int16_t>(series);
        gDevice.firmware = firmware;
        w = new TScopeALL_F(nullptr, nullptr);
        w->show();
        QApplication::processEvents();
        ASSERT_FALSE(w->Failed());
        drive->ClearWriteLog();
    }
    static void Spin(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The simulated drive starts and ends its stream on its own thread right
    // after answering the order: waits (pumping) until it streams as `on`.
    bool StreamingBecomes(bool on) const {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (drive->Streaming() != on && Clock::now() < end) Spin(5);
        return drive->Streaming() == on;
    }
    // The words written to `addr`, in order.
    std::vector<std::uint16_t> Written(std::uint16_t addr) const {
        std::vector<std::uint16_t> out;
        for (const sim::SimWrite& x : drive->WriteLog())
            if (x.addr == addr) out.push_back(x.value);
        return out;
    }
    bool LockFree() {
        if (!LockCom(COMLOCK_MAIN_FORM)) return false;
        UnlockCom();
        return true;
    }

    std::unique_ptr<sim::CDriveSim> drive;
    std::shared_ptr<CZRW_COMM> link;
    QPointer<TScopeALL_F> w;
    std::vector<std::string> shown;
};

TEST_F(ScopeWindowTest, RunAndStopWriteP230ByFamilyAndFirmware) {
    struct Case {
        const char* name;
        int series;
        std::int32_t firmware;
        std::vector<std::uint16_t> p230;
    };
    const Case cases[] = {
        {"R7 1010: only -7 at Stop", 4, 1010, {0xFFF9}},
        {"R7 1020: 7 at Run, -7 at Stop", 4, 1020, {7, 0xFFF9}},
        {"R7S: none", 8, 1020, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartDrive(c.series, c.firmware);
        w->bbRunClick();
        ASSERT_EQ(gScopeRunning.load(), 1) << (shown.empty() ? "" : shown.back());
        EXPECT_TRUE(StreamingBecomes(true));
        EXPECT_EQ(Written(SCP_REG_P3_08), (std::vector<std::uint16_t>{0x0142}));  // 8K
        Spin(300);
        w->bbRunClick();
        EXPECT_EQ(gScopeRunning.load(), 0);
        EXPECT_EQ(Written(SCP_REG_P2_30), c.p230);
        EXPECT_EQ(Written(SCP_REG_P3_08), (std::vector<std::uint16_t>{0x0142, 0x0140}));
        EXPECT_TRUE(StreamingBecomes(false));
        EXPECT_GT(w->Ch[0].queue->Count(), 0);
        EXPECT_TRUE(shown.empty()) << shown.front();
        TearDown();
        SetUp();
    }
}

// An 8K recording keeps -1 as its low-baud sample time; opening it leaves
// Run as it was before.
TEST_F(ScopeWindowTest, RunWorksAfterOpeningARecording) {
    StartDrive(4, 1020);
    w->bbRunClick();
    ASSERT_EQ(gScopeRunning.load(), 1) << (shown.empty() ? "" : shown.back());
    Spin(300);
    w->bbRunClick();
    ASSERT_EQ(w->ScpInf.nL_T_Unit, -1);
    const std::string file = dir.file("8k.scp");
    ASSERT_TRUE(w->SaveScopeFile(file)) << gLastError.get();
    ASSERT_TRUE(w->LoadScopeFile(file)) << gLastError.get();
    drive->ClearWriteLog();
    w->bbRunClick();
    ASSERT_EQ(gScopeRunning.load(), 1) << (shown.empty() ? "" : shown.back());
    EXPECT_EQ(Written(SCP_REG_P3_08), (std::vector<std::uint16_t>{0x0142}));
    Spin(300);
    w->bbRunClick();
    EXPECT_GT(w->Ch[0].queue->Count(), 0);
    EXPECT_TRUE(shown.empty()) << shown.front();
}

TEST_F(ScopeWindowTest, SixteenKWritesOnlyTheCh1AndCh3SelectorsAndNamesAFailingChannel) {
    StartDrive(4, 1020);
    w->rgHRate->SetItemIndex(1);
    w->cbScopeTypeChange();
    w->bbRunClick();
    ASSERT_EQ(gScopeRunning.load(), 1) << (shown.empty() ? "" : shown.back());
    EXPECT_EQ(w->ScpInf.nScopeType, SCOPE_R7_16K);
    EXPECT_EQ(Written(SCP_REG_P3_08), (std::vector<std::uint16_t>{0x0143}));
    EXPECT_EQ(Written(SCP_REG_SEL_CH1).size(), 1u);
    EXPECT_EQ(Written(SCP_REG_SEL_CH3).size(), 1u);
    EXPECT_TRUE(Written(SCP_REG_SEL_CH2).empty());
    EXPECT_TRUE(Written(SCP_REG_SEL_CH4).empty());
    w->bbRunClick();
    ASSERT_EQ(gScopeRunning.load(), 0);

    drive->ClearWriteLog();
    drive->SetRegFault(SCP_REG_SEL_CH3, 2);
    w->bbRunClick();
    EXPECT_EQ(gScopeRunning.load(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Run Click() Error!:\nCH3:", 0), 0u) << shown[0];
    EXPECT_TRUE(Written(SCP_REG_P3_08).empty());
    EXPECT_TRUE(LockFree());
}

TEST_F(ScopeWindowTest, RefusalsBeforeAnyWrite) {
    StartDrive(4, 1020);
    // A bad stop value: nothing is written, the window stays idle.
    w->edValue->setText("12x");
    w->bbRunClick();
    EXPECT_EQ(gScopeRunning.load(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Run Click() Error!:\n", 0), 0u);
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_TRUE(LockFree());
    w->edValue->setText("0");

    // No channel shown.
    shown.clear();
    for (QCheckBox* b : w->ckCh) b->setChecked(false);
    w->bbRunClick();
    EXPECT_EQ(gScopeRunning.load(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "No Variable selected on both Channel !");
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_TRUE(LockFree());
    EXPECT_EQ(w->bbRun->text(), "Run");
}

TEST_F(ScopeWindowTest, EventsWhileIdleChangeOnlyTheStatusBarAndTheCount) {
    StartDrive(4, 1020);
    const VIEW_ENTRY before = CurrentView(w->Items());
    const QString caption = w->bbRun->text();
    w->OnScopeMessage(10, 0);  // the thread's end after its 30
    w->OnScopeMessage(0, 3);
    w->OnScopeMessage(1, 500);
    w->OnScopeMessage(103, 1);
    w->OnScopeMessage(103, 1);
    EXPECT_EQ(w->MCnt, 2);
    EXPECT_EQ(w->edTitle->text(), "2");
    EXPECT_EQ(w->bbRun->text(), caption);
    EXPECT_EQ(w->ViewHistory.Count(), 0);
    EXPECT_EQ(CurrentView(w->Items()).ch, before.ch);
    EXPECT_EQ(w->Ch[0].queue->Count(), 0);
    EXPECT_TRUE(shown.empty());
}

// Every row the drive sent is in the queue in order: the measured samples
// of the ramp on CH1 count up by one, and where an answer took a packet's
// slot the link's eight patched samples stand between the rows before and
// after it.

class ScopeStreamTest : public ScopeWindowTest {
public:
    void Run(bool sixteenK) {
        StartDrive(4, 1020);
        ASSERT_TRUE(w->SetTimeFactor("4"));  // 80 s: the minute fits in the queues
        if (sixteenK) {
            w->rgHRate->SetItemIndex(1);
            w->cbScopeTypeChange();
        }
        w->bbRunClick();
        ASSERT_EQ(gScopeRunning.load(), 1) << (shown.empty() ? "" : shown.back());
        // A minute of the drive's rows, however long a loaded machine takes
        // to stream them (the queues hold 80 s).
        const std::uint64_t minute = 60ull * (sixteenK ? 16000 : 8000);
        const auto deadline = Clock::now() + std::chrono::seconds(300);
        while (drive->Stream().rows < minute && Clock::now() < deadline) Spin(100);
        w->bbRunClick();
        Spin(300);  // the last batch
        const sim::StreamStats st = drive->Stream();
        EXPECT_EQ(Written(SCP_REG_P3_08).back(), 0x0140);
        CQueue_Short& q = *w->Ch[0].queue;
        ASSERT_LT(q.Count(), q.Capacity());
        const int rpp = sixteenK ? 16 : 8;
        std::int64_t measured = 0, patched = 0, gaps = 0;
        int run = 0;
        std::uint16_t last = 0;
        for (std::int32_t i = 0; i < q.Count(); ++i) {
            std::uint8_t f = 0;
            q.SeekFromOldest(i);
            const auto v = static_cast<std::uint16_t>(q.OUT_WithFlag(&f));
            if (f == 0) {
                ++patched;
                ++run;
                continue;
            }
            if (measured == 0) {
                ASSERT_EQ(run, 0);
                ASSERT_EQ(v, 0) << "the first row";
            } else {
                const auto step = static_cast<std::uint16_t>(v - last);
                ASSERT_EQ(step, run == 0 ? 1 : 1 + rpp) << "sample " << i;
                if (run) {
                    ASSERT_EQ(run, 8) << "sample " << i;
                    ++gaps;
                }
            }
            run = 0;
            last = v;
            ++measured;
        }
        // The answer to the stop's own write may take the last packet's slot
        // (on a loaded machine the stream is still running when it comes):
        // the window has ended the capture by then and patches nothing for it.
        const std::uint64_t counted =
            static_cast<std::uint64_t>(gaps) * rpp + static_cast<std::uint64_t>(run / 8) * rpp;
        EXPECT_TRUE(st.skippedRows == counted || st.skippedRows == counted + static_cast<std::uint64_t>(rpp))
            << "skipped " << st.skippedRows << ", in the queue " << counted;
        EXPECT_EQ(static_cast<std::uint64_t>(measured), st.rows);
        EXPECT_GT(st.rows, 60 * (sixteenK ? 15000u : 7500u));
        EXPECT_TRUE(shown.empty()) << shown.front();
    }
};

TEST_F(ScopeStreamTest, AMinuteOfFourChannelsAt8K) { Run(false); }
TEST_F(ScopeStreamTest, AMinuteOfTwoChannelsAt16K) { Run(true); }

}  // namespace
}  // namespace kivo
