/*
 * Checks how messages travel between threads by handle. PostMessage looks up the target and either
 * runs its delivery function or, for a queue, stores the message until TryGet or Wait takes it. A
 * handle is valid from registration to unregistration, and posts to it are refused afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/msg/Messages.h"

using namespace kivo;

TEST(Messages, QueueReceivesPostsInOrderWithAllFields) {
    CMsgQueue q;
    ASSERT_NE(q.Handle(), 0u);
    ASSERT_TRUE(PostMessage(q.Handle(), MSG_PARA_THREAD, 7, -1));
    // The extreme values show that both parameters keep their full pointer width.
    ASSERT_TRUE(PostMessage(q.Handle(), MSG_GO_OFFLINE, INTPTR_MAX, INTPTR_MIN));

    MSG m;
    ASSERT_TRUE(q.TryGet(m));
    EXPECT_EQ(m.hwnd, q.Handle());
    EXPECT_EQ(m.message, MSG_PARA_THREAD);
    EXPECT_EQ(m.wParam, 7);
    EXPECT_EQ(m.lParam, -1);
    ASSERT_TRUE(q.Wait(m, 0));
    EXPECT_EQ(m.message, MSG_GO_OFFLINE);
    EXPECT_EQ(m.wParam, INTPTR_MAX);
    EXPECT_EQ(m.lParam, INTPTR_MIN);
    EXPECT_FALSE(q.TryGet(m));
}

TEST(Messages, WaitTimesOutAndWakesOnPostFromAnotherThread) {
    CMsgQueue q;
    MSG m;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(q.Wait(m, 50));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));

    std::thread poster([h = q.Handle()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessage(h, MSG_BG_THREAD, 1, 2);
    });
    // The long limit only bounds a failure; the post arrives after about 20 ms and must end the
    // wait.
    ASSERT_TRUE(q.Wait(m, 10000));
    EXPECT_EQ(m.message, MSG_BG_THREAD);
    poster.join();
}

TEST(Messages, PostToUnknownOrClosedHandleIsDropped) {
    EXPECT_FALSE(PostMessage(0, MSG_COMM_EVENT, 0, 0));
    HWND closed = 0;
    {
        CMsgQueue q;
        closed = q.Handle();
        EXPECT_TRUE(IsMsgTarget(closed));
    }
    EXPECT_FALSE(IsMsgTarget(closed));
    EXPECT_FALSE(PostMessage(closed, MSG_COMM_EVENT, 0, 0));
    UnregisterMsgTarget(closed);  // twice: harmless

    // Handles are not reused: a new target never gets the closed handle.
    CMsgQueue q2;
    EXPECT_NE(q2.Handle(), closed);
    EXPECT_GT(q2.Handle(), closed);
    MSG m;
    EXPECT_FALSE(PostMessage(closed, MSG_COMM_EVENT, 0, 0));
    EXPECT_FALSE(q2.TryGet(m));
}

// A window unregistering in its destructor while workers keep posting: once
// UnregisterMsgTarget has returned, its delivery function must never run
// again (it would touch a destroyed window).
TEST(Messages, NoDeliveryAfterUnregisterReturnsUnderConcurrentPosts) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> gone{false};
        std::atomic<int> lateCalls{0};
        std::atomic<int> delivered{0};
        const HWND h = RegisterMsgTarget([&](const MSG&) {
            // The flag is read on entry and again after the yield, so a call that was still
            // running when UnregisterMsgTarget returned is counted too.
            if (gone.load()) ++lateCalls;
            std::this_thread::yield();  // widen the window for a race
            if (gone.load()) ++lateCalls;
            ++delivered;
        });
        std::atomic<bool> stop{false};
        std::vector<std::thread> posters;
        for (int i = 0; i < 4; ++i)
            posters.emplace_back([&] {
                while (!stop.load()) PostMessage(h, MSG_MON_THREAD, 0, 0);
            });
        while (delivered.load() < 50) std::this_thread::yield();
        UnregisterMsgTarget(h);
        // Set only after the return: earlier, a legitimate delivery would count as late.
        gone = true;
        // The posters are still running and keep using the closed handle during this pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stop = true;
        for (auto& t : posters) t.join();
        EXPECT_EQ(lateCalls.load(), 0) << "round " << round;
    }
}

TEST(Messages, DeliveryMayPostToItselfAndUnregisterItself) {
    std::vector<std::uint32_t> seen;
    HWND h = 0;
    // h is captured by reference because its value is known only once RegisterMsgTarget has
    // returned.
    h = RegisterMsgTarget([&](const MSG& m) {
        seen.push_back(m.message);
        // This post is made from inside a delivery on the same thread, so an ordinary lock held
        // around the delivery would deadlock here.
        if (m.message == MSG_SCOPE_EVENT) PostMessage(h, MSG_SCOPE_FFT, 0, 0);
        if (m.message == MSG_GO_OFFLINE) UnregisterMsgTarget(h);
    });
    EXPECT_TRUE(PostMessage(h, MSG_SCOPE_EVENT, 0, 0));
    EXPECT_TRUE(PostMessage(h, MSG_GO_OFFLINE, 0, 0));
    EXPECT_FALSE(PostMessage(h, MSG_SCOPE_EVENT, 0, 0));
    // Nothing waits before this check: deliveries have finished when PostMessage returns. The post
    // after the unregistration adds no fourth entry.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{MSG_SCOPE_EVENT, MSG_SCOPE_FFT, MSG_GO_OFFLINE}));
}
