#include <gtest/gtest.h>

#include <chrono>

#include "platform/sync/Tick.h"

using namespace kivo;

namespace {
struct TickOffsetReset {
    ~TickOffsetReset() { SetTickOffsetForTest(0); }
};
}  // namespace

TEST(Tick, FollowsTheClockAndSleepWaitsAtLeastItsTime) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint32_t a = GetTickCount();
    Sleep(50);
    const std::uint32_t b = GetTickCount();
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(elapsed, std::chrono::milliseconds(50));
    EXPECT_GE(b - a, 49u);  // ms truncation of both readings
    EXPECT_LE(b - a,
              static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() + 1));
}

// Interval code subtracts ticks as unsigned 32-bit numbers; across the wrap
// the tick goes back to small numbers and the difference stays right.
TEST(Tick, WrapsAt32Bits) {
    TickOffsetReset reset;
    SetTickOffsetForTest(0);
    const std::uint32_t plain = GetTickCount();
    SetTickOffsetForTest(0xFFFFFFFFu - 100u - plain);
    const std::uint32_t before = GetTickCount();
    ASSERT_GE(before, 0xFFFFFFFFu - 200u);
    Sleep(200);
    const std::uint32_t after = GetTickCount();
    EXPECT_LT(after, before);  // wrapped
    EXPECT_LT(after, 1000u);
    EXPECT_GE(after - before, 199u);
    EXPECT_LT(after - before, 10000u);
}
