// A minute of streaming from the simulated drive: four channels at its
// highest sample rate into the four queues, a window-like consumer reading
// them as they fill, and register reads in between. Every Modbus answer
// takes the place of one sample packet on the drive's side; with the
// interpolating gap patch the queues then hold every row in order, the
// eight rows of each answer's gap marked as patched.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DriveSim.h"
#include "ZrwTestKit.h"

using namespace kivo;
using namespace kivo::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kStreamTime = std::chrono::seconds(60);
constexpr int kCapacity = 320000;  // 20 s at 16 kHz, as the scope window keeps

// Follows one channel's queue and checks each sample against the pattern.
struct ChannelCheck {
    int k = 0;
    sim::StreamPattern pattern;
    std::int64_t row = 0;   // the row the next sample stands for
    int run = 0;            // patched samples in the current run
    std::int64_t runs = 0;  // patched runs seen
    std::string error;

    std::int64_t Raw(std::int64_t r) const { return pattern.start[k] + static_cast<std::int64_t>(pattern.step[k]) * r; }
    // Whether the 16-bit value wraps between rows a and b (interpolation is then off).
    bool Wraps(std::int64_t a, std::int64_t b) const { return (Raw(a) + 32768) >> 16 != (Raw(b) + 32768) >> 16; }

    void Take(std::int32_t v, std::uint8_t flag) {
        if (!error.empty()) return;
        if (flag == 1) {
            if (run != 0 && run != 8)
                error = "a patched run of " + std::to_string(run) + " before row " + std::to_string(row);
            run = 0;
            if (v != pattern.Value(k, static_cast<std::uint64_t>(row)))
                error = "row " + std::to_string(row) + ": " + std::to_string(v) + " for " +
                        std::to_string(pattern.Value(k, static_cast<std::uint64_t>(row)));
        } else {
            if (run == 0) ++runs;
            if (++run > 8) error = "a patched run longer than 8 at row " + std::to_string(row);
            const std::int64_t last = row - run;
            if (!Wraps(last, last + 9) && v != pattern.Value(k, static_cast<std::uint64_t>(row)))
                error = "patched row " + std::to_string(row) + ": " + std::to_string(v);
        }
        ++row;
    }
};

}  // namespace

class ZrwLongTest : public ZrwTest {};

TEST_F(ZrwLongTest, AMinuteOfFourChannelsAtTheHighestRateWithReadsInBetween) {
    sim::SimConfig cfg;
    cfg.station = 1;
    cfg.framing = sim::Framing::RTU;
    cfg.baud = 921600;
    cfg.stopBits = 2;
    cfg.series = 4;
    cfg.zrw = true;
    sim::CDriveSim drive(cfg);
    ASSERT_TRUE(drive.Start());
    drive.SetReg(0x0600, 0x1234);
    drive.SetReg(0x0601, 0x5678);
    drive.SetReg(0x0602, 0x9ABC);

    CZRW_COMM link;
    Open(link, drive.PtyPath());
    StartStream(link, kCapacity);
    link.SetNotifyCount(320);
    link.SetPatch(true, 1, 0);
    gScopeRunning = 1;

    sim::StreamPattern pattern;
    const int starts[4] = {0, 100, -5, 7};
    const int steps[4] = {1, 3, -1, 7};
    ChannelCheck checks[4];
    for (int k = 0; k < 4; ++k) {
        pattern.start[k] = starts[k];
        pattern.step[k] = steps[k];
        checks[k].k = k;
        checks[k].pattern = pattern;
    }

    std::atomic<std::int64_t> expectedRows{-1};
    std::thread consumer([&] {
        const auto giveUp = Clock::now() + kStreamTime + std::chrono::seconds(60);
        for (;;) {
            bool idle = true;
            for (int k = 0; k < 4; ++k) {
                CQueue_Short& q = queues[k];
                const int write = q.WriteIndex() % kCapacity;
                for (int n = q.GetDistance(q.ReadCursor(), write); n > 0; --n) {
                    std::uint8_t flag = 0;
                    const std::int32_t v = q.OUT_WithFlag(&flag);
                    checks[k].Take(v, flag);
                    idle = false;
                }
            }
            const std::int64_t want = expectedRows.load();
            bool all = want >= 0;
            for (const ChannelCheck& c : checks) all = all && c.row >= want;
            if (all || Clock::now() > giveUp) return;
            if (idle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    ASSERT_TRUE(drive.StartStream(sim::StreamKind::Blocks, 4, sim::kMaxStreamRateHz, pattern));
    ASSERT_TRUE(WaitFor([&] { return queues[3].Count() >= 8; }));

    // Register reads while the stream runs.
    int reads = 0, failed = 0;
    std::string firstFailure;
    const auto until = Clock::now() + kStreamTime;
    while (Clock::now() < until) {
        std::uint16_t w[2] = {};
        const std::uint16_t a = static_cast<std::uint16_t>(0x0600 + reads % 2);
        ++reads;
        if (!link.Read_N_RTU(1, a, 2, w) || w[0] != drive.Reg(a) ||
            w[1] != drive.Reg(static_cast<std::uint16_t>(a + 1))) {
            if (firstFailure.empty()) firstFailure = gLastError.get();
            ++failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    drive.StopStream();
    const sim::StreamStats st = drive.Stream();
    expectedRows = static_cast<std::int64_t>(st.rows + st.skippedRows);
    consumer.join();
    gScopeRunning = 0;

    EXPECT_EQ(failed, 0) << firstFailure;
    EXPECT_GT(reads, 1000);
    EXPECT_EQ(st.answerSlots, static_cast<std::uint64_t>(reads));
    EXPECT_EQ(st.writeDrops, 0u);
    EXPECT_GE(st.rows, 16000u * 55);
    for (const ChannelCheck& c : checks) {
        SCOPED_TRACE(c.k + 1);
        EXPECT_EQ(c.error, "");
        EXPECT_EQ(c.row, expectedRows.load());
        EXPECT_EQ(c.runs, static_cast<std::int64_t>(st.answerSlots));
    }
    EXPECT_EQ(link.LinkCounter(ZRW_LC_CHECK_FAILED), 0);
    EXPECT_EQ(link.LinkCounter(ZRW_LC_SKIPPED), 0);
    EXPECT_EQ(link.LinkCounter(ZRW_LC_BAD_LENGTH), 0);
    EXPECT_EQ(link.DroppedReplies(), 0u);
    const auto events = TakeAll(scopeQ);
    EXPECT_EQ(CountOf(events, ZRW_SCOPE_REPLY, 1), reads);
    EXPECT_GT(CountOf(events, ZRW_SCOPE_ROWS, 320), 1000);
}
