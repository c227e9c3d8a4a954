// A capture whose consumer drains the queues while the thread fills them,
// and a triggered capture whose gain-window actions run in another thread:
// built once more under ThreadSanitizer (label "tsan").
#include "ScopeThreadTest.h"

namespace kivo::test {
namespace {

TEST_F(ScopeThreadTest, StreamWithDrainingConsumer) {
    StartDrive(2, 0);
    Use(0, 24);
    Use(1, 25);
    ASSERT_TRUE(queue[0].SetSize(4000));  // small: the producer laps the ring
    ASSERT_TRUE(queue[1].SetSize(4000));
    thread->nAssignBaud = 4298;
    Start(SCPT_T_STREAM);
    std::int64_t sum = 0;
    int reads = 0;
    const auto end = Clock::now() + std::chrono::seconds(3);
    MSG m;
    while (Clock::now() < end) {
        while (window->TryGet(m)) {}
        for (CQueue_Short* q : {&queue[0], &queue[1]}) {
            const std::int32_t n = q->Count();
            for (std::int32_t i = 0; i < n; i += 97) sum += q->SeekFromOldest(i);
            ++reads;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    StopCapture();
    EXPECT_GT(queue[0].Count(), 1000);
    EXPECT_GT(reads, 100);
    (void)sum;
}

TEST_F(ScopeThreadTest, TriggeredWithGainWindow) {
    PlainUiThread ui;
    std::atomic<int> calls{0};
    GAIN_WINDOW_HOOKS h;
    h.SetServoOn = [&](bool) {
        ++calls;
        return true;
    };
    h.bbPrStartClick = [&] { ++calls; };
    h.SetMonitorTimer = [&](bool) { ++calls; };
    RegisterGainHooks(h);
    gScopePoints = 64;
    gScopeCaptureTimeoutMs = 300;
    StartDrive(1, 0, 1012);
    Use(0, 24);
    Use(1, 23);
    thread->nTrigType = 0;
    thread->bPassive = 0;
    Start(SCPT_TRIGGER);
    // The consumer reads while the upload fills the queues.
    std::int64_t sum = 0;
    const auto events = Collect(
        [&](const ScopeEv& e) {
            sum += queue[0].Count() > 0 ? queue[0].SeekFromNewest(0) : 0;
            return e == ScopeEv{SCEV_IDLE, 0};
        },
        30000);
    UnregisterGainHooks();
    EXPECT_TRUE(Has(events, {SCEV_TRIG_DONE, 0})) << gLastError.get();
    EXPECT_EQ(calls.load(), 6);
    (void)sum;
}

}  // namespace
}  // namespace kivo::test
