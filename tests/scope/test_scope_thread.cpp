// The polled capture thread end to end against the simulated R, R+ and T
// drives.
#include <algorithm>

#include "ScopeThreadTest.h"
#include "SimScope.h"

namespace kivo::test {
namespace {

TEST_F(ScopeThreadTest, PolledCountsAndFailedReads) {
    struct Case {
        const char* name;
        std::vector<int> script[3];  // the discarded first read, then one pass
        int pushed[3];
        bool glitch;
    } cases[] = {
        {"counts 3, 0, 5 push 3 samples per channel", {{9, 3}, {9, 0}, {9, 5}}, {3, 3, 3}, false},
        {"counts 0, 0, 0 push none", {{9, 0}, {9, 0}, {9, 0}}, {0, 0, 0}, false},
        {"a failed block read pushes nothing for its channel", {{9, 4}, {9, -1}, {9, 6}}, {4, 0, 4}, true},
    };
    StartDrive(1, 0);
    std::int32_t taken = 0;  // samples of CH1's item the drive has given out
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < 3; ++k) {
            queue[k].Clear();
            drive->ScriptScopeCounts(k, c.script[k]);
        }
        Use(0, 3);
        Use(1, 2);
        Use(2, 8);
        drive->ClearWriteLog();
        Start(SCPT_R_CONTI);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const auto events = StopCapture();
        EXPECT_TRUE(Has(events, {SCEV_ENDED, 0}));
        EXPECT_EQ(Has(events, {SCEV_GLITCH, 0}), c.glitch);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(queue[k].Count(), c.pushed[k]) << "CH" << k + 1;
        if (c.pushed[0] > 0) {
            // Item 3's samples continue after the 9 that the first read dropped.
            EXPECT_EQ(queue[0].ValueAt(0), 3000 + taken + 9);
            EXPECT_EQ(queue[0].ValueAt(1), 3000 + taken + 10);
            EXPECT_GE(queue[0].TimeStepAt(0), 0.0f);
        }
        taken += c.script[0][0] + c.script[0][1];
        const auto writes = Writes();
        ASSERT_GE(writes.size(), 7u);
        const std::vector<RegWord> head(writes.begin(), writes.begin() + 5);
        EXPECT_EQ(
            head,
            (std::vector<RegWord>{
                {SCP_REG_P2_08, kScopeWord1}, {SCP_REG_P2_08, kScopeWord2}, {0x0600, 3}, {0x060C, 2}, {0x0618, 8}}));
        // The internal registers are closed again at the end.
        EXPECT_EQ(writes[writes.size() - 2], (RegWord{SCP_REG_P2_08, 0}));
        EXPECT_EQ(writes.back(), (RegWord{SCP_REG_P2_08, kScopeWord2}));
        EXPECT_FALSE(drive->ParamAccessOpen());
    }
}

TEST_F(ScopeThreadTest, UnsetUnlockWordsWriteNothing) {
    struct Case {
        const char* name;
        int subtype;
        int state;
        bool byAddress;
    } cases[] = {
        {"polled continuous", 0, SCPT_R_CONTI, false},
        {"triggered", 0, SCPT_TRIGGER, false},
        {"high-speed", 1, SCPT_RP_HS, false},
        {"T stream with a channel by address", -1, SCPT_T_STREAM, true},
    };
    SetWords(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartDrive(c.subtype < 0 ? 2 : 1, c.subtype < 0 ? 0 : c.subtype);
        Use(0, 24);
        Use(1, 25);
        item[0].nChFlag = c.byAddress ? CHFLAG_BYADR : 0;
        thread->nAssignBaud = 4297;
        Start(c.state);
        const auto events = CollectUntil({SCEV_IDLE, 0}, 60000);
        EXPECT_TRUE(Has(events, {SCEV_FAILED, 0}));
        EXPECT_FALSE(Has(events, {SCEV_NO_LOCK, 0}));
        EXPECT_NE(gLastError.get().find("UnlockWord1"), std::string::npos) << gLastError.get();
        EXPECT_TRUE(drive->WriteLog().empty());
        EXPECT_EQ(drive->Requests(), 0u);  // nothing asked, nothing written
        item[0].nChFlag = 0;
        drive.reset();
    }
}

TEST_F(ScopeThreadTest, LockHeldElsewhere) {
    StartDrive(1, 0);
    Use(0, 3);
    std::atomic<bool> release{false}, held{false};
    std::thread holder([&] {
        held = LockCom(COMLOCK_SCOPE);
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (held) UnlockCom();
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Start(SCPT_R_CONTI);
    const auto events = CollectUntil({SCEV_IDLE, 0}, 60000);
    release = true;
    holder.join();
    EXPECT_TRUE(Has(events, {SCEV_NO_LOCK, 0}));
    EXPECT_NE(gLastError.get().find("Can't get com port control!"), std::string::npos) << gLastError.get();
    EXPECT_EQ(drive->Requests(), 0u);
    // The lock was not this capture's: it is free now that its holder let go.
    ASSERT_TRUE(LockCom(COMLOCK_SCOPE));
    UnlockCom();
}

// ---- triggered capture ----

class TriggeredTest : public ScopeThreadTest {
protected:
    void SetUp() override {
        ScopeThreadTest::SetUp();
        gScopePoints = 512;
        gScopeCaptureTimeoutMs = 300;
        gScopeArmDelayMs = 0;
        StartDrive(1, 0, 1012);  // new trigger: the drive compares the level itself
        Use(0, 24);
        Use(1, 23);
        ASSERT_TRUE(queue[0].SetSize(1024));
        ASSERT_TRUE(queue[1].SetSize(1024));
        thread->nTrigType = 1;
        thread->nTrgLevel = 1000;
    }
};

TEST_F(TriggeredTest, RisingAtThousandRpm) {
    thread->bPassive = 1;
    thread->bAdvanceMode = 1;  // CH2's item goes to the drive too
    Start(SCPT_TRIGGER);
    const auto events = CollectUntil({SCEV_IDLE, 0}, 30000);
    EXPECT_TRUE(Has(events, {SCEV_STATUS, 1112}));
    const auto done = std::find(events.begin(), events.end(), ScopeEv{SCEV_TRIG_DONE, 0});
    ASSERT_NE(done, events.end()) << gLastError.get();
    EXPECT_EQ(*(done + 1), (ScopeEv{SCEV_STATUS, 1108}));
    EXPECT_EQ(*(done + 2), (ScopeEv{SCEV_STEP, 9}));
    const auto w = Writes();
    const auto level = std::find(w.begin(), w.end(), RegWord{SCP_REG_CMD, 12});
    ASSERT_NE(level, w.end());
    EXPECT_EQ(*(level + 1), (RegWord{SCP_REG_ARG, 3350}));  // trunc(1000 * 6.283 / 60 * 32)
    EXPECT_TRUE(HasWrite(w, SCP_REG_CMD, 13));
    EXPECT_TRUE(HasWrite(w, SCP_REG_ARG, 450));  // 900 / two channels
    // Two channels interleaved: even indices CH1 (item 24), odd ones CH2 (item 23).
    ASSERT_EQ(queue[0].Count(), 512);
    ASSERT_EQ(queue[1].Count(), 512);
    for (int j : {0, 1, 511}) {
        EXPECT_EQ(queue[0].ValueAt(j), sim::CaptureSignal(24, static_cast<std::uint64_t>(j)));
        EXPECT_EQ(queue[1].ValueAt(j), sim::CaptureSignal(23, static_cast<std::uint64_t>(j)));
    }
}

TEST_F(TriggeredTest, StopDuringUploadKeepsTheSamples) {
    thread->bPassive = 1;
    Start(SCPT_TRIGGER);
    const auto first = CollectUntil({SCEV_STATUS, 1000}, 30000);
    auto upload = Collect([](const ScopeEv& e) { return e.w == SCEV_UPLOAD && e.l >= 40; }, 60000);
    thread->bStopReq = 1;
    thread->nState = SCPT_IDLE;
    const auto events = CollectUntil({SCEV_IDLE, 0}, 60000);
    const auto stopped = std::find(events.begin(), events.end(), ScopeEv{SCEV_STATUS, 1105});
    ASSERT_NE(stopped, events.end()) << gLastError.get();
    EXPECT_EQ(*(stopped + 1), (ScopeEv{SCEV_STEP, 9}));
    EXPECT_FALSE(Has(events, {SCEV_TRIG_DONE, 0}));
    EXPECT_NE(gLastError.get().find("Error :Skip Uploading Data ..."), std::string::npos) << gLastError.get();
    EXPECT_GE(queue[0].Count(), 40);
    EXPECT_LT(queue[0].Count(), 512);
    EXPECT_EQ(queue[0].ValueAt(10), sim::CaptureSignal(24, 10));
    EXPECT_FALSE(drive->ParamAccessOpen());
    ASSERT_TRUE(LockCom(COMLOCK_SCOPE));  // released
    UnlockCom();
}

// The gain window's actions, as its hooks see them.
struct FakeGain {
    std::mutex m;
    std::vector<std::string> calls;
    std::thread::id caller;
    void Note(const std::string& s) {
        std::lock_guard lock(m);
        calls.push_back(s);
        caller = std::this_thread::get_id();
    }
    GAIN_WINDOW_HOOKS Hooks() {
        GAIN_WINDOW_HOOKS h;
        h.SetServoOn = [this](bool on) {
            Note(on ? "servo on" : "servo off");
            return true;
        };
        h.ShowServoState = [](bool) {};
        h.bbPrStartClick = [this] {
            Note(gPrTestRunning ? "pr stop" : "pr start");
            gPrTestRunning = gPrTestRunning ? 0 : 1;
        };
        h.SetMonitorTimer = [this](bool on) { Note(on ? "timer on" : "timer off"); };
        return h;
    }
};

TEST_F(TriggeredTest, GainWindowActiveAndPassive) {
    struct Case {
        const char* name;
        std::uint8_t passive;
        std::vector<std::string> calls;
    } cases[] = {
        {"active", 0, {"timer off", "servo on", "pr start", "pr stop", "servo off", "timer on"}},
        {"passive", 1, {"timer off"}},
    };
    PlainUiThread ui;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gScopePoints = 64;
        FakeGain gain;
        RegisterGainHooks(gain.Hooks());
        thread->bPassive = c.passive;
        Start(SCPT_TRIGGER);
        const auto events = CollectUntil({SCEV_IDLE, 0}, 30000);
        EXPECT_TRUE(Has(events, {SCEV_TRIG_DONE, 0})) << gLastError.get();
        EXPECT_EQ(Has(events, {SCEV_STATUS, 1102}), c.passive == 0);
        UnregisterGainHooks();
        std::lock_guard lock(gain.m);
        EXPECT_EQ(gain.calls, c.calls);
        EXPECT_NE(gain.caller, std::this_thread::get_id());
        gPrTestRunning = 0;
    }
}

// ---- streams ----

// Takes what is new in a queue since `write` (the producer's last write index seen).
void Drain(CQueue_Short& q, std::int32_t& write, std::vector<std::int16_t>& out) {
    const std::int32_t now = q.WriteIndex();
    std::int32_t p = write;
    while (p != now) {
        if (p >= q.Capacity()) p = 0;
        if (p == now) break;
        out.push_back(static_cast<std::int16_t>(q.ValueAt(p)));
        ++p;
    }
    write = now;
}

// The samples of item `code` arrive in order: within a block they step by
// one, from block to block they go forward (lost blocks leave a gap).
void ExpectInOrder(const std::vector<std::int16_t>& v) {
    int backwards = 0;
    for (std::size_t i = 2; i < v.size(); ++i) {
        const auto step = static_cast<std::uint16_t>(v[i] - v[i - 1]);
        if (i % 32 == 0) continue;  // the averaged first pair
        if (i % 32 == 1) {
            const auto gap = static_cast<std::uint16_t>(v[i] - v[i - 2]);
            if (gap < 2 || gap >= 0x8000) ++backwards;
            continue;
        }
        if (step != 1) ++backwards;
    }
    EXPECT_EQ(backwards, 0);
}

TEST_F(ScopeThreadTest, TStreamTenSecondsInOrder) {
    StartDrive(2, 0);
    Use(0, 24);
    Use(1, 25);
    thread->nAssignBaud = 4298;  // high baud: 230400
    drive->ClearWriteLog();
    Start(SCPT_T_STREAM);
    std::vector<std::int16_t> ch1, ch2;
    std::int32_t w1 = 0, w2 = 0;
    int badBlocks = 0;
    MSG m;
    // 230400 baud, 11 bits a character: about 161 blocks of 32 samples a
    // second; the stream runs until about nine seconds of them have come,
    // however long a loaded machine takes.
    constexpr std::size_t kWanted = 9u * 161 * 32;
    const auto end = Clock::now() + std::chrono::seconds(120);
    while (ch1.size() < kWanted && Clock::now() < end) {
        while (window->TryGet(m))
            if (m.wParam == SCEV_ERROR) ++badBlocks;
        Drain(queue[0], w1, ch1);
        Drain(queue[1], w2, ch2);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    StopCapture();
    Drain(queue[0], w1, ch1);
    Drain(queue[1], w2, ch2);
    ASSERT_GE(ch1.size(), kWanted);
    EXPECT_EQ(ch1.size(), ch2.size());
    ExpectInOrder(ch1);
    ExpectInOrder(ch2);
    EXPECT_EQ(ch1[1], static_cast<std::int16_t>(ch1[2] - 1));
    EXPECT_LE(badBlocks, 2);
    const auto writes = Writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), (RegWord{SCP_REG_T_CHANNELS, 24 * 256 + 25 + 10000}));
    EXPECT_GE(writes.size(), 20u);  // the keep-alive every 400 ms
    // Without the keep-alive the drive stops within a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(drive->ScopeStreaming());
}

TEST_F(ScopeThreadTest, TStreamRecoversFromBadBlocks) {
    struct Case {
        const char* name;
        sim::ScopeFault fault;
    } cases[] = {
        {"a bad check byte", sim::ScopeFault::BadBlockChecksum},
        {"a read that starts mid-block", sim::ScopeFault::MidBlockStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartDrive(2, 0);
        Use(0, 24);
        Use(1, 25);
        queue[0].Clear();
        thread->nAssignBaud = 4297;
        Start(SCPT_T_STREAM);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        drive->SetScopeFault(c.fault, 1);
        const auto events = Collect([](const ScopeEv& e) { return e.w == SCEV_ERROR && e.l == 2; }, 30000);
        EXPECT_TRUE(Has(events, {SCEV_ERROR, 2}));
        // The stream goes on: more samples come after the bad block.
        const int before = queue[0].Count();
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (queue[0].Count() <= before && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GT(queue[0].Count(), before);
        StopCapture();
        drive.reset();
    }
}

// Within a block the drive's samples step by one, so a first sample one
// below the second was taken as it came: the first block of each capture is
// not averaged with anything, least of all the capture before it.
TEST_F(ScopeThreadTest, EachCaptureTakesItsFirstSamplesAsTheyCome) {
    struct Case {
        const char* name;
        int series, subtype, state;
        std::int32_t code1, code2;
    } cases[] = {
        {"T stream", 2, 0, SCPT_T_STREAM, 24, 25},
        {"R+ high speed", 1, 1, SCPT_RP_HS, 0, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartDrive(c.series, c.subtype);
        Use(0, c.code1);
        Use(1, c.code2);
        thread->nAssignBaud = 4297;
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("capture " + std::to_string(run));
            queue[0].Clear();
            queue[1].Clear();
            Start(c.state);
            const auto end = Clock::now() + std::chrono::seconds(60);
            while ((queue[0].Count() < 64 || queue[1].Count() < 64) && Clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            StopCapture();
            // The T drive streams on until its keep-alive is a second overdue.
            const auto quiet = Clock::now() + std::chrono::seconds(30);
            while (drive->ScopeStreaming() && Clock::now() < quiet)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (int k = 0; k < 2; ++k) {
                ASSERT_GE(queue[k].Count(), 64) << gLastError.get();
                EXPECT_EQ(queue[k].ValueAt(0), static_cast<std::int16_t>(queue[k].ValueAt(1) - 1)) << "CH" << k + 1;
            }
        }
        drive.reset();
    }
}

TEST_F(ScopeThreadTest, HighSpeedStartsAndStops) {
    linkStretch = test::kBusyMachineStretch;
    StartDrive(1, 1);
    Use(0, 0);
    Use(1, 21);
    drive->ClearWriteLog();
    Start(SCPT_RP_HS);
    const auto events = Collect([](const ScopeEv& e) { return e.w == SCEV_NEW_DATA; }, 15000);
    ASSERT_TRUE(Has(events, {SCEV_NEW_DATA, 320})) << gLastError.get();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto end = StopCapture();
    EXPECT_TRUE(Has(end, {SCEV_ENDED, 0})) << gLastError.get();
    EXPECT_GE(queue[1].Count(), 320);
    // Whole blocks of item 21's samples: position 5 of a block, then 6.
    EXPECT_EQ((queue[1].ValueAt(5) - sim::Signal(21, 0)) % 32, 5);
    EXPECT_EQ(queue[1].ValueAt(6), queue[1].ValueAt(5) + 1);
    const auto w = Writes();
    EXPECT_TRUE(HasWrite(w, SCP_REG_CMD, 21));
    EXPECT_TRUE(HasWrite(w, SCP_REG_CMD, 23));
    EXPECT_FALSE(drive->ScopeStreaming());
}

// The stream runs at 115200 8N1 RTU; the user's settings come back however the
// capture ends, so the drive answers at them again.
TEST_F(ScopeThreadTest, HighSpeedPutsTheUserPortBack) {
    struct Line {
        const char* name;
        UserLine line;
    } lines[] = {
        {"ASCII 38400 7E1", {sim::Framing::ASCII, 38400, 7, 'E', 1, 3, 1}},
        {"RTU 19200 8N2", {sim::Framing::RTU, 19200, 8, 'N', 2, 2, 6}},
    };
    // An R (no high-speed stream) refuses the start; a link that stops
    // answering fails the stop after the drive has left its stream.
    enum class End { Stopped, StartRefused, StopUnanswered };
    const std::pair<End, const char*> ends[] = {
        {End::Stopped, "stopped"}, {End::StartRefused, "start refused"}, {End::StopUnanswered, "stop unanswered"}};
    for (const Line& l : lines) {
        for (const auto& [how, what] : ends) {
            SCOPED_TRACE(std::string(l.name) + ", " + what);
            // A stop left unanswered waits out the link's own time-outs.
            linkStretch = how == End::StopUnanswered ? 1 : test::kBusyMachineStretch;
            StartDrive(1, how == End::StartRefused ? 0 : 1, 1003, l.line);
            Use(0, 0);
            Use(1, 21);
            gLastError.clear();
            Start(SCPT_RP_HS);
            std::vector<ScopeEv> got;
            if (how == End::StartRefused) {
                got = CollectUntil({SCEV_IDLE, 0}, 60000);
            } else {
                const auto events = Collect([](const ScopeEv& e) { return e.w == SCEV_NEW_DATA; }, 15000);
                ASSERT_TRUE(Has(events, {SCEV_NEW_DATA, 320})) << gLastError.get();
                if (how == End::StopUnanswered) drive->SetFault(sim::Fault::NoReply);
                thread->nState = SCPT_IDLE;
                got = CollectUntil({SCEV_IDLE, 0}, 60000);
                drive->SetFault(sim::Fault::None);
            }
            EXPECT_EQ(Has(got, {SCEV_ENDED, 0}), how == End::Stopped) << gLastError.get();
            EXPECT_EQ(Has(got, {SCEV_FAILED, 0}), how != End::Stopped);
            const auto comm = GetComm();
            ASSERT_TRUE(comm->IsOpen());
            EXPECT_EQ(comm->Dcb.BaudRate, static_cast<std::uint32_t>(l.line.baud));
            EXPECT_EQ(comm->Dcb.ByteSize, l.line.dataBits);
            EXPECT_EQ(comm->Dcb.StopBits, l.line.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT);
            EXPECT_EQ(comm->RtuFlag, l.line.framing == sim::Framing::RTU);
            // The drive is back at its own line: the next request is answered.
            std::uint16_t fw = 0;
            EXPECT_TRUE(comm->Read_N(0, 1, &fw)) << gLastError.get();
            EXPECT_EQ(fw, 1003);
            comm->CloseCom();
            drive.reset();
        }
    }
}


// A capture whose port goes away ends with one failure and the link given
// up to the main window; a T drive that stops streaming and answers nothing
// the stream reads is asked again, paced, until the capture is stopped.
TEST_F(ScopeThreadTest, StreamsEndOnAVanishedPortAndWaitOutASilentDrive) {
    struct Case {
        const char* name;
        int series, subtype, state;
        std::int32_t code1, code2;
        bool vanish;
        std::intptr_t dataEvent = SCEV_NEW_DATA;
        const char* failure = "Com Port Open Failed !";
    } cases[] = {
        {"T stream, the port vanishes", 2, 0, SCPT_T_STREAM, 24, 25, true},
        {"T stream, the drive falls silent", 2, 0, SCPT_T_STREAM, 24, 25, false},
        {"R+ high speed, the port vanishes", 1, 1, SCPT_RP_HS, 0, 21, true},
        {"polled, the port vanishes", 1, 0, SCPT_R_CONTI, 3, 2, true, SCEV_R_DATA, "Continue Scope Error!"},
    };
    CMsgQueue mainWindow;
    gMainNotifyHandle = mainWindow.Handle();
    auto lossesSaid = [&] {
        int n = 0;
        MSG m;
        while (mainWindow.TryGet(m))
            if (m.message == MSG_COMM_EVENT && m.wParam == ZRW_COMM_PORT && m.lParam >= 11) ++n;
        return n;
    };
    auto count = [](const std::vector<ScopeEv>& v, std::intptr_t w) {
        return std::count_if(v.begin(), v.end(), [&](const ScopeEv& e) { return e.w == w; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartDrive(c.series, c.subtype);
        Use(0, c.code1);
        Use(1, c.code2);
        thread->nAssignBaud = 4297;
        queue[0].Clear();
        Start(c.state);
        const auto first = Collect([&](const ScopeEv& e) { return e.w == c.dataEvent; }, 30000);
        ASSERT_TRUE(!first.empty() && first.back().w == c.dataEvent) << gLastError.get();
        lossesSaid();
        if (c.vanish) {
            // The COM number names no device any more: no pty that takes the
            // drive's number later can be reached.
            MapCom(kScopeCom, dir.file("vanished"));
            drive->Stop();
            // Until the thread is idle again, or until a flood shows.
            int errors = 0;
            const auto events = Collect(
                [&](const ScopeEv& e) { return e == ScopeEv{SCEV_IDLE, 0} || (e.w == SCEV_ERROR && ++errors > 500); },
                60000);
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back(), (ScopeEv{SCEV_IDLE, 0}));
            EXPECT_EQ(count(events, SCEV_FAILED), 1);
            EXPECT_LE(count(events, SCEV_ERROR), 3);
            EXPECT_NE(gLastError.get().find(c.failure), std::string::npos) << gLastError.get();
            EXPECT_EQ(lossesSaid(), 1);
        } else {
            // The keep-alive is refused: the drive ends its stream.
            drive->SetFault(sim::Fault::Exception);
            const auto silent =
                Collect([n = 0](const ScopeEv& e) mutable { return e.w == SCEV_ERROR && ++n >= 5; }, 60000);
            EXPECT_EQ(count(silent, SCEV_ERROR), 5);
            EXPECT_EQ(count(silent, SCEV_FAILED), 0);
            drive->SetFault(sim::Fault::None);
            const auto end = StopCapture();
            EXPECT_EQ(count(end, SCEV_FAILED), 0);
            EXPECT_EQ(lossesSaid(), 0);
        }
        drive.reset();
    }
    gMainNotifyHandle = 0;
}

}  // namespace
}  // namespace kivo::test
