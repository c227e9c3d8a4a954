// The COM-port lock between threads and between processes, the instance
// slots, and the time-out object across the tick's wrap.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "FakeComm.h"
#include "PtyPeer.h"
#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "platform/sync/InstanceSlots.h"
#include "platform/sync/NamedLock.h"
#include "platform/sync/Tick.h"
#include "platform/sync/TimeOut.h"
#include "shell/Globals.h"

using namespace kivo;
using namespace kivo::test;
using Clock = std::chrono::steady_clock;

namespace {

long long MsSince(Clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

class ComLock : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        CreateComMutex(dir.file("locks"));
        link = std::make_shared<FakeComm>();
        link->OpenFlag = true;
        gComm.store(link);
        gOnLine = true;
        gComLockOwner = 0;
        gComWaitResult = 0;
    }
    void TearDown() override {
        while (ComLockedByThisThread()) UnlockCom();
        gComm.store(std::make_shared<BASE_COMM>());
        gOnLine = false;
        LinkTest::TearDown();
    }
    // Runs `f` in a thread of its own and waits for it.
    template <class F>
    static void InThread(F f) {
        std::thread t(f);
        t.join();
    }

    std::shared_ptr<FakeComm> link;
};

const std::string kTimeoutText =
    "Can't get com port control!\n\nUsed By:%HOLDER%, Caller:1044\nGetLastError()=0:Success\n"
    "dwWaitComRslt=258:  \n\nGetLastError()=0:Success \nComport Object Timeout";

std::string TimeoutText(int holder) {
    std::string s = kTimeoutText;
    s.replace(s.find("%HOLDER%"), 8, std::to_string(holder));
    return s;
}

TEST_F(ComLock, RefusesInOrderFailedLinkThenOffLineThenClosedPort) {
    struct Case {
        bool failed, online, open;
        const char* text;
    };
    for (const Case c : {Case{true, false, false, "Port Conectting failed!"},
                         Case{false, false, true, "(1)It's Off-Line now! Please Set it On-Line!"},
                         Case{false, true, false, "(2)It's Off-Line now! Please Set it On-Line!"}}) {
        link->comFailed = c.failed;
        gOnLine = c.online;
        link->OpenFlag = c.open;
        EXPECT_FALSE(LockCom(COMLOCK_MONITOR));
        EXPECT_EQ(gLastError.get(), c.text);
        EXPECT_EQ(gComWaitResult.load(), 0u) << "the lock itself is not touched";
        EXPECT_FALSE(ComLockedByThisThread());
    }
}

TEST_F(ComLock, OwnerNames) {
    struct Case {
        int id;
        const char* name;
    };
    for (const Case c :
         {Case{0, "NoUsed"}, Case{0x100, "Empty"}, Case{0x102, "SettingForm"}, Case{0x131, "Unknown"},
          Case{0x203, "Unknown"}, Case{0x206, "ScopeALL"}, Case{0x20A, "Gain_Jog"}, Case{0x302, "Alarm Form"},
          Case{0x414, "ParaTHd"}, Case{0x415, "TScpRTypeTread"}, Case{0x901, "Unknown"}, Case{12345, "Unknown"}})
        EXPECT_EQ(GetLockOwnerName(c.id), c.name) << c.id;
    ASSERT_TRUE(LockCom(COMLOCK_PARA_THREAD));
    EXPECT_EQ(GetLockOwnerName(), "ParaTHd");
    UnlockCom();
    EXPECT_EQ(GetLockOwnerName(), "NoUsed");
}

TEST_F(ComLock, RecursiveForTheHolderWhichSeesTheOuterOwnerAgainAfterTheInnerRelease) {
    ASSERT_TRUE(LockCom(COMLOCK_SCOPE));
    EXPECT_EQ(gComLockOwner.load(), COMLOCK_SCOPE);
    EXPECT_EQ(gComWaitResult.load(), WAIT_OBJECT_0);
    ASSERT_TRUE(LockCom(COMLOCK_PARA_THREAD));
    EXPECT_EQ(gComLockOwner.load(), COMLOCK_PARA_THREAD);
    UnlockCom();
    EXPECT_EQ(gComLockOwner.load(), COMLOCK_SCOPE);
    EXPECT_TRUE(ComLockedByThisThread());
    UnlockCom();
    EXPECT_EQ(gComLockOwner.load(), 0);
    EXPECT_EQ(gComWaitResult.load(), kComUnlockedResult);
    EXPECT_FALSE(ComLockedByThisThread());
}

TEST_F(ComLock, UnlockByAThreadThatDoesNotHoldItChangesNothing) {
    ASSERT_TRUE(LockCom(COMLOCK_MONITOR));
    InThread([] { UnlockCom(); });
    EXPECT_EQ(gComLockOwner.load(), COMLOCK_MONITOR);
    EXPECT_EQ(gComWaitResult.load(), WAIT_OBJECT_0);
    EXPECT_TRUE(ComLockedByThisThread());
    UnlockCom();
    EXPECT_FALSE(ComLockedByThisThread());
}

TEST_F(ComLock, SecondThreadTimesOutAfterFiveSecondsWithHolderAndCaller) {
    ASSERT_TRUE(LockCom(COMLOCK_SCOPE));
    bool got = true;
    long long ms = 0;
    std::string text;
    InThread([&] {
        const auto t0 = Clock::now();
        got = LockCom(COMLOCK_PARA_THREAD);
        ms = MsSince(t0);
        text = gLastError.get();
    });
    EXPECT_FALSE(got);
    EXPECT_GE(ms, 4900);
    EXPECT_LT(ms, 15000);
    EXPECT_EQ(text, TimeoutText(COMLOCK_SCOPE));
    EXPECT_EQ(gComWaitResult.load(), WAIT_TIMEOUT);
    EXPECT_EQ(gComLockOwner.load(), COMLOCK_SCOPE);

    // Released, the next thread takes it at once.
    UnlockCom();
    InThread([&] {
        const auto t0 = Clock::now();
        got = LockCom(COMLOCK_PARA_THREAD);
        ms = MsSince(t0);
        if (got) UnlockCom();
    });
    EXPECT_TRUE(got);
    EXPECT_LT(ms, 1000);
}

TEST_F(ComLock, ThreadEndingWithTheLockHandsItToTheNextWaiter) {
    InThread([] { ASSERT_TRUE(LockCom(COMLOCK_MON_THREAD)); });  // ends without UnlockCom
    const auto t0 = Clock::now();
    ASSERT_TRUE(LockCom(COMLOCK_SCOPE));
    EXPECT_LT(MsSince(t0), 1000);
    EXPECT_EQ(gComWaitResult.load(), WAIT_ABANDONED);
    EXPECT_EQ(gComLockOwner.load(), COMLOCK_SCOPE);
    UnlockCom();
    ASSERT_TRUE(LockCom(COMLOCK_SCOPE));
    EXPECT_EQ(gComWaitResult.load(), WAIT_OBJECT_0);
    UnlockCom();
}

TEST_F(ComLock, AnotherProcessHoldsTheLockUntilItIsKilled) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const char c = LockCom(COMLOCK_SCOPE_THREAD) ? 'L' : 'F';
        [[maybe_unused]] const ssize_t w = write(ready[1], &c, 1);
        for (;;) pause();
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');

    // This copy holds nothing, so the text names holder 0.
    auto t0 = Clock::now();
    EXPECT_FALSE(LockCom(COMLOCK_PARA_THREAD));
    EXPECT_GE(MsSince(t0), 4900);
    EXPECT_EQ(gLastError.get(), TimeoutText(0));
    EXPECT_EQ(gComWaitResult.load(), WAIT_TIMEOUT);

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    t0 = Clock::now();
    ASSERT_TRUE(LockCom(COMLOCK_PARA_THREAD)) << gLastError.get();
    EXPECT_LT(MsSince(t0), 1000);
    EXPECT_EQ(gComWaitResult.load(), WAIT_ABANDONED);
    UnlockCom();
}

TEST_F(ComLock, ProcessesTakeTurns) {
    ASSERT_TRUE(LockCom(COMLOCK_SCOPE));
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Waits for the parent's release, well inside its 5000 ms.
        const bool ok = LockCom(COMLOCK_MONITOR);
        const char c = ok && gComWaitResult == WAIT_OBJECT_0 ? 'L' : 'F';
        if (ok) UnlockCom();
        [[maybe_unused]] const ssize_t w = write(done[1], &c, 1);
        _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    UnlockCom();
    char c = 0;
    EXPECT_EQ(read(done[0], &c, 1), 1);
    EXPECT_EQ(c, 'L');
    waitpid(child, nullptr, 0);
    close(done[0]);
    close(done[1]);
    ASSERT_TRUE(LockCom(COMLOCK_SCOPE));
    EXPECT_EQ(gComWaitResult.load(), WAIT_OBJECT_0);
    UnlockCom();
}

// ---- instance slots ----

TEST(InstanceSlots, ThreeSlotsAndADeadProcessFreesItsOwn) {
    TempDir dir;
    CInstanceSlots a("KIVO_Soft_ALLI", 3, dir.str()), b("KIVO_Soft_ALLI", 3, dir.str());
    ASSERT_TRUE(a.TryTakeSlot());
    ASSERT_TRUE(b.TryTakeSlot());
    EXPECT_NE(a.Slot(), b.Slot());

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CInstanceSlots mine("KIVO_Soft_ALLI", 3, dir.str());
        const char c = mine.TryTakeSlot() ? 'T' : 'F';
        [[maybe_unused]] const ssize_t w = write(ready[1], &c, 1);
        for (;;) pause();
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'T');
    CInstanceSlots d("KIVO_Soft_ALLI", 3, dir.str());
    EXPECT_FALSE(d.TryTakeSlot()) << "all three are taken";

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(d.TryTakeSlot());
    CInstanceSlots e("KIVO_Soft_ALLI", 3, dir.str());
    EXPECT_FALSE(e.TryTakeSlot());
    a.ReleaseSlot();
    EXPECT_TRUE(e.TryTakeSlot());
}

// ---- time-out ----

class TimeOutTest : public ::testing::Test {
protected:
    void TearDown() override { SetTickOffsetForTest(0); }
    // Makes GetTickCount() read `tick` now; returns the offset used.
    static std::uint32_t SetTick(std::uint32_t tick) {
        SetTickOffsetForTest(0);
        const std::uint32_t offset = tick - GetTickCount();
        SetTickOffsetForTest(offset);
        return offset;
    }
};

TEST_F(TimeOutTest, RunsAcrossTheWrapForExactlyItsInterval) {
    const std::uint32_t offset = SetTick(0u - 256u);  // 256 ms before the wrap
    CTimeOut t;
    t.Start(1000);
    const std::uint32_t start = t.start;
    SetTickOffsetForTest(offset + 512);  // 256 ms after the wrap
    EXPECT_FALSE(t.Expired());
    EXPECT_LT(t.now, 1000u) << "the tick has wrapped";
    EXPECT_EQ(t.start, start);
    SetTickOffsetForTest(offset + 980);
    EXPECT_FALSE(t.Expired());
    SetTickOffsetForTest(offset + 1010);
    EXPECT_TRUE(t.Expired()) << "1000 ms have passed, not 1000 ms after the wrap";
}

TEST_F(TimeOutTest, DelayWaitsItsTime) {
    auto t0 = Clock::now();
    EXPECT_TRUE(DelayMs(0));
    EXPECT_LT(MsSince(t0), 50);
    SetTick(0u - 5u);
    t0 = Clock::now();
    EXPECT_TRUE(DelayMs(20));
    const long long ms = MsSince(t0);
    EXPECT_GE(ms, 19);
    EXPECT_LT(ms, 1000);
}

}  // namespace
