// One producer and one consumer on a sample queue without a lock: millions
// of samples in blocks of varying length and single appends, read back in
// order with their flags. The consumer acknowledges what it has read so the
// producer never runs a whole lap ahead: below the capacity nothing may be
// lost. This file is also built on its own under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "link/Scope_ds.h"

using namespace kivo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int64_t kSamples = 4'000'000;
constexpr int kCapacity = 4096;
constexpr int kMaxBlock = 61;
constexpr auto kDeadline = std::chrono::seconds(240);

std::uint8_t FlagOf(std::int64_t v) { return static_cast<std::uint8_t>((v >> 4) & 1); }

}  // namespace

TEST(QueueShortStress, OneProducerOneConsumerLoseNothingBelowTheCapacity) {
    CQueue_Short q;
    ASSERT_TRUE(q.SetSize(kCapacity));
    std::atomic<std::int64_t> consumed{0};
    std::atomic<bool> failed{false};
    const auto deadline = Clock::now() + kDeadline;

    std::thread producer([&] {
        std::int32_t values[kMaxBlock];
        std::uint8_t flags[kMaxBlock];
        std::int64_t next = 0;
        int len = 1;
        while (next < kSamples && !failed) {
            len = len % kMaxBlock + 1;  // 1 .. kMaxBlock, round and round
            const int n = static_cast<int>(std::min<std::int64_t>(len, kSamples - next));
            // Room for the block below one lap ahead of the consumer.
            while (next + n - consumed.load(std::memory_order_acquire) > kCapacity - 1) {
                if (Clock::now() > deadline) {
                    failed = true;
                    return;
                }
                std::this_thread::yield();
            }
            if (n == 1 && FlagOf(next) == 1) {
                q.IN_1(static_cast<std::int32_t>(next));
            } else {
                for (int i = 0; i < n; ++i) {
                    values[i] = static_cast<std::int32_t>(next + i);
                    flags[i] = FlagOf(next + i);
                }
                q.IN_N_Flags(values, n, flags);
            }
            next += n;
        }
    });

    std::int64_t expected = 0;
    std::string firstError;
    while (expected < kSamples && !failed) {
        // The write index at the capacity is slot 0 for reading.
        const int write = q.WriteIndex() % kCapacity;
        int n = q.GetDistance(q.ReadCursor(), write);
        if (n == 0) {
            if (Clock::now() > deadline) {
                firstError = "time-out at sample " + std::to_string(expected);
                break;
            }
            std::this_thread::yield();
            continue;
        }
        for (; n > 0; --n, ++expected) {
            std::uint8_t flag = 9;
            const std::int32_t v = q.OUT_WithFlag(&flag);
            if ((v != expected || flag != FlagOf(expected)) && firstError.empty())
                firstError = "sample " + std::to_string(expected) + ": value " + std::to_string(v) + " flag " +
                             std::to_string(flag);
        }
        consumed.store(expected, std::memory_order_release);
        if (!firstError.empty()) break;
    }
    failed = failed || !firstError.empty();
    producer.join();
    EXPECT_EQ(firstError, "");
    EXPECT_EQ(expected, kSamples);
    EXPECT_EQ(q.Count(), kCapacity);
}
