#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/thread/WorkerThread.h"

using namespace kivo;
using namespace std::chrono_literals;

namespace {

template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The usual worker loop: run the command, clear it, suspend.
class CJobThread : public CWorkerThread {
public:
    ~CJobThread() override {
        Terminate();
        WaitFor();
    }
    std::atomic<int> started{0};
    std::atomic<int> jobs{0};
    std::atomic<int> lastJob{0};
    std::atomic<bool> holdInJob{false};  // the job waits while this is set

protected:
    void Execute() override {
        ++started;
        while (!Terminated()) {
            const int cmd = Command.exchange(0);
            if (cmd != 0) {
                lastJob = cmd;
                while (holdInJob.load() && !Terminated()) std::this_thread::sleep_for(1ms);
                ++jobs;
            }
            SuspendSelf();
        }
    }
};

}  // namespace

TEST(WorkerThread, CreatedSuspendedRunsNothingUntilResumed) {
    CJobThread t;
    t.Command = 5;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(t.started.load(), 0);
    EXPECT_TRUE(t.Suspended());
    EXPECT_FALSE(t.Finished());
}

TEST(WorkerThread, CommandAndResumeRunOneJobThenSelfSuspend) {
    CJobThread t;
    t.Command = 5;
    t.Resume();
    ASSERT_TRUE(WaitUntil([&] { return t.jobs.load() == 1 && t.Suspended(); }));
    EXPECT_EQ(t.lastJob.load(), 5);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(t.jobs.load(), 1);  // stays suspended, no second run

    t.Command = 9;
    t.Resume();
    ASSERT_TRUE(WaitUntil([&] { return t.jobs.load() == 2 && t.Suspended(); }));
    EXPECT_EQ(t.lastJob.load(), 9);
    EXPECT_EQ(t.started.load(), 1);
}

// A new command and Resume() come in while the thread is still busy with the
// previous job: the wake-up must not be lost, or the new command would wait
// for the next Resume that may never come.
TEST(WorkerThread, ResumeWhileBusyIsNotLost) {
    CJobThread t;
    t.holdInJob = true;
    t.Command = 1;
    t.Resume();
    ASSERT_TRUE(WaitUntil([&] { return t.lastJob.load() == 1; }));
    EXPECT_FALSE(t.Suspended());
    t.Command = 2;
    t.Resume();  // arrives while the thread is running
    t.Resume();  // a second one counts the same
    t.holdInJob = false;
    ASSERT_TRUE(WaitUntil([&] { return t.jobs.load() == 2 && t.Suspended(); }));
    EXPECT_EQ(t.lastJob.load(), 2);
    // The two early Resume() calls gave one wake-up: the thread is suspended
    // again for real and a later command still needs its own Resume().
    t.Command = 3;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(t.lastJob.load(), 2);
    t.Resume();
    ASSERT_TRUE(WaitUntil([&] { return t.lastJob.load() == 3; }));
}

TEST(WorkerThread, TerminateWhileSuspendedEndsTheThread) {
    CJobThread t;
    t.Resume();
    ASSERT_TRUE(WaitUntil([&] { return t.started.load() == 1 && t.Suspended(); }));
    t.Terminate();
    EXPECT_TRUE(t.Terminated());
    t.WaitFor();
    EXPECT_TRUE(t.Finished());
    EXPECT_FALSE(t.Suspended());
    t.WaitFor();  // again: harmless
}

TEST(WorkerThread, NeverStartedThreadEndsCleanly) {
    auto t = std::make_unique<CJobThread>();
    t->WaitFor();  // must not block
    t->Terminate();
    t->WaitFor();
    t.reset();  // destructor with no thread
    SUCCEED();
}

TEST(WorkerThread, ExceptionFromExecuteIsKeptNotFatal) {
    struct CThrower : CWorkerThread {
        ~CThrower() override {
            Terminate();
            WaitFor();
        }
        void Execute() override { throw std::runtime_error("link lost"); }
    } t;
    t.Resume();
    ASSERT_TRUE(WaitUntil([&] { return t.Finished(); }));
    EXPECT_EQ(t.FatalError(), "link lost");
}
