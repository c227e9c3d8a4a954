// The polling thread against the simulated drive.
#include "MonThreadTest.h"

namespace kivo::test {
namespace {

TEST_F(MonThreadTest, OneSelectedItemEveryCycleWithItsRegisters) {
    struct Case {
        const char* name;
        int series, subtype, firmware;
        std::uint16_t selReg;
    } cases[] = {
        {"R7 1002", 4, 0, 1002, 0x2A},
        {"R7 1003", 4, 0, 1003, 0x5A},
        {"T7 1000", 5, 0, 1000, 0x5A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceID d = StartDrive(c.series, c.subtype, c.firmware);
        drive->SetMonValue(5, 0x00020001);
        Rows r({{3, false}, {5, true}, {7, false}});
        drive->ClearWriteLog();
        Run(d, r.item(0), r.n);
        const auto ev = Collect(4, 3000);
        Stop();
        ASSERT_EQ(ev.size(), 4u);
        for (const Ev& e : ev) {
            EXPECT_EQ(e.kind, MON_WH_VALUE);
            EXPECT_EQ(e.index, 1);
            EXPECT_EQ(e.l, 0x00020001);
        }
        const auto log = drive->WriteLog();
        ASSERT_GE(log.size(), 4u);
        for (const auto& w : log) {
            EXPECT_EQ(w.addr, c.selReg);
            EXPECT_EQ(w.value, 5);
        }
        window.Clear();
        if (auto cm = GetComm()) cm->CloseCom();
    }
}

TEST_F(MonThreadTest, WordsAreSignExtendedOnTheSixteenBitDrives) {
    struct Case {
        const char* name;
        int series, subtype;
    } cases[] = {{"T", 2, 0}, {"R", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceID d = StartDrive(c.series, c.subtype);
        drive->SetMonValue(9, 0xFFFF);
        drive->SetMonValue(4, 1234);
        Rows r({{4, true}, {9, true}});
        Run(d, r.item(0), r.n);
        const auto ev = Collect(4, 3000);
        Stop();
        ASSERT_EQ(ev.size(), 4u);
        for (const Ev& e : ev) {
            EXPECT_EQ(e.kind, MON_WH_VALUE);
            EXPECT_EQ(e.l, e.index == 0 ? 1234 : -1);  // after the last row, the first again
        }
        EXPECT_EQ(ev[0].index + ev[1].index, 1);
        EXPECT_EQ(ev[1].index + ev[2].index, 1);
        window.Clear();
        if (auto cm = GetComm()) cm->CloseCom();
    }
}

TEST_F(MonThreadTest, RegisterGroupsOfTheR7ShowWhatTheirWordsName) {
    const DeviceID d = StartDrive(4, 0);
    drive->SetReg(70, 0x0122);  // mapping word 0: P1-34 low, P1-35 high
    drive->SetReg(71, 0x0123);
    drive->SetReg(0x0144, 0xFFFE);  // P1-34
    drive->SetReg(0x0146, 3);       // P1-35
    drive->SetReg(72, 0x012C);      // mapping word 1: the 32-bit P1-44 in both halves
    drive->SetReg(73, 0x012C);
    drive->SetReg(0x0158, 0x5678);
    drive->SetReg(0x0159, 0x1234);
    drive->SetReg(42, 9);  // selection 4: monitor variable 9
    drive->SetMonValue(9, 0xFF);
    Rows r({{200, true}, {201, true}, {304, true}});
    Run(d, r.item(0), r.n);
    const auto ev = Collect(3, 3000);
    Stop();
    ASSERT_EQ(ev.size(), 3u);
    const std::int32_t want[3] = {3 << 16 | 0xFFFE, 0x12345678, 0xFF};
    for (const Ev& e : ev) {
        ASSERT_EQ(e.kind, MON_WH_VALUE);
        EXPECT_EQ(e.l, want[e.index]) << e.index;
    }
}

TEST_F(MonThreadTest, FailedReadsGiveTheirErrorAndPollingGoesOn) {
    const DeviceID d = StartDrive(4, 0);
    Rows r({{200, true}, {300, true}, {1, true}});
    drive->SetFault(sim::Fault::Exception, -1, 2);
    Run(d, r.item(0), r.n);
    const auto ev = Collect(3, 8000);
    drive->SetFault(sim::Fault::None);
    Stop();
    ASSERT_EQ(ev.size(), 3u);
    const int want[3] = {MON_ER_BLOCK, MON_ER_STATUS, MON_ER_OTHER};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ev[i].kind, MON_WH_ITEM_ER);
        EXPECT_EQ(ev[i].index, i);
        EXPECT_EQ(ev[i].l, want[i] << 16 | 3);
    }
    // The thread may have failed once more before it saw the stop: the text
    // names the error type of the last failed cycle, whichever it was.
    const std::string text = gLastError.get();
    EXPECT_NE(text.find("MonThd:"), std::string::npos) << text;
    const auto at = text.find("\nError Type=");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string type = text.substr(at + 12);
    EXPECT_TRUE(type == std::to_string(MON_ER_BLOCK) || type == std::to_string(MON_ER_STATUS) ||
                type == std::to_string(MON_ER_OTHER))
        << text;
}

// The drive's port vanishes while the thread polls: one failure, then the
// stop; the thread does not go on asking a port that is gone.
TEST_F(MonThreadTest, AVanishedPortEndsThePollingWithOneFailure) {
    for (const int series : {4, 1}) {
        SCOPED_TRACE(series);
        const DeviceID d = StartDrive(series, 0);
        Rows r({{1, true}, {2, true}});
        Run(d, r.item(0), r.n);
        ASSERT_EQ(Collect(1, 3000).at(0).kind, MON_WH_VALUE);
        drive->SetFault(sim::Fault::Vanish);
        std::vector<Ev> after;
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline && (after.empty() || after.back().kind != MON_WH_STOP))
            for (const Ev& e : Collect(1, 0))
                if (e.kind != MON_WH_VALUE) after.push_back(e);
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.back().kind, MON_WH_STOP);
        EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const Ev& e) { return e.kind == MON_WH_ITEM_ER; }), 1);
        Stop();
        EXPECT_TRUE(thread->Suspended());
        MSG m;
        while (window.Wait(m, 50)) {
        }
        drive.reset();
    }
}

// A drive that does not answer: each failure names the silent drive, and
// once it answers again the values come again.
TEST_F(MonThreadTest, ASilentDriveIsNamedAndPolledAgainWhenItAnswers) {
    const DeviceID d = StartDrive(4, 0);
    Rows r({{1, true}});
    drive->SetFault(sim::Fault::NoReply);
    Run(d, r.item(0), r.n);
    const auto failed = Collect(1, 8000);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].kind, MON_WH_ITEM_ER);
    EXPECT_NE(gLastError.get().find("The drive does not answer!"), std::string::npos) << gLastError.get();
    drive->SetFault(sim::Fault::None);
    bool value = false;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!value && Clock::now() < deadline)
        for (const Ev& e : Collect(1, 0)) value = e.kind == MON_WH_VALUE;
    EXPECT_TRUE(value);
    Stop();
}

TEST_F(MonThreadTest, RUnsetUnlockWordsFailWithoutTouchingTheDrive) {
    const DeviceID d = StartDrive(1, 0);
    IniSettings()->DeleteKey("DriveAccess", kUnlockWord1Key);
    Rows r({{4, true}});
    drive->ClearWriteLog();
    Run(d, r.item(0), r.n);
    const auto ev = Collect(1, 3000);
    Stop();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, MON_WH_ITEM_ER);
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(MonThreadTest, LockHeldElsewhereStopsTheThread) {
    const DeviceID d = StartDrive(4, 0);
    Rows r({{1, false}, {2, true}});
    std::atomic<bool> release{false}, held{false};
    std::thread holder([&] {
        held = LockCom(COMLOCK_SCOPE);
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (held) UnlockCom();
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Run(d, r.item(0), r.n);
    const auto ev = Collect(2, 15000);
    release = true;
    holder.join();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].kind, MON_WH_ITEM_ER);
    EXPECT_EQ(ev[0].index, 1);
    EXPECT_EQ(ev[0].l, MON_ER_LOCK << 16 | 2);
    EXPECT_EQ(ev[1].kind, MON_WH_STOP);
    EXPECT_EQ(thread->State.load(), MON_THREAD_STOP);
}

TEST_F(MonThreadTest, NothingSelectedOrUnboundPollsNothingAndStillStops) {
    const DeviceID d = StartDrive(4, 0);
    Rows r({{1, false}, {2, false}});
    for (int unbound = 0; unbound < 2; ++unbound) {
        SCOPED_TRACE(unbound);
        const auto before = drive->Requests();
        if (unbound)
            Run(d, nullptr, 0);
        else
            Run(d, r.item(0), r.n);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(drive->Requests(), before);
        EXPECT_EQ(window.Size(), 0u);
        thread->State = MON_THREAD_STOP;
        const auto ev = Collect(1, 3000);
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].kind, MON_WH_STOP);
        Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        window.Clear();
    }
    // Resumed with state 0: kind 2 at once.
    thread->Resume();
    const auto ev = Collect(1, 3000);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, MON_WH_STOP);
}

// The window replaces the binding while polling runs: the thread always
// pairs rows with their own count.
TEST_F(MonThreadTest, RebindingWhilePolling) {
    const DeviceID d = StartDrive(4, 0);
    Rows a({{1, false}, {2, false}, {3, false}, {4, false}, {5, true}});
    Rows b({{6, true}});
    Run(d, a.item(0), a.n);
    for (int i = 0; i < 40; ++i) {
        thread->Bind(i % 2 ? a.item(0) : b.item(0), i % 2 ? a.n : b.n, d);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    thread->Unbind();
    Stop();
    MSG m;
    while (window.TryGet(m))
        if (MonKind(m.wParam) == MON_WH_VALUE) EXPECT_LT(MonIndex(m.wParam), a.n);
}

}  // namespace
}  // namespace kivo::test
