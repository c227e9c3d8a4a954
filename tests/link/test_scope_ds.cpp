// The sample ring buffer: slot layout after appends, the derived positions,
// the cursor reads, the time walks, and the guarded edges (no arrays, empty
// queue, positions from outside).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link/Scope_ds.h"
#include "shell/Globals.h"

using namespace kivo;

namespace {

// Copies the slots in storage order and not by age, including slots that were never written, so a
// test sees exactly where each value landed.
std::vector<std::int32_t> Slots(const CQueue_Short& q) {
    std::vector<std::int32_t> v;
    for (int i = 0; i < q.Capacity(); ++i) v.push_back(q.ValueAt(i));
    return v;
}

// Uses EXPECT_TRUE because the ASSERT macros need a function returning void. A failed allocation
// is therefore reported, but the test goes on.
CQueue_Short& Sized(CQueue_Short& q, int capacity) {
    EXPECT_TRUE(q.SetSize(capacity));
    return q;
}

}  // namespace

TEST(QueueShort, AppendsKeepTheNewestSamples) {
    struct Case {
        const char* name;
        int capacity;
        std::vector<int> singles;  // IN_1 first
        std::vector<int> block;    // then one IN_N
        std::vector<int> slots;
        int writeIndex, count, oldest, newestValue, oldestValue;
    };
    // In the first row 1 to 4 fill the slots and 5 wraps round onto slot 0, so the write index is
    // 1 and slot 1 holds the oldest value, 2. Eleven values into four slots end at index 11 mod 4
    // = 3, with 8 to 11 left.
    const Case cases[] = {
        {"five singles into four", 4, {1, 2, 3, 4, 5}, {}, {5, 2, 3, 4}, 1, 4, 1, 5, 2},
        {"four singles fill it", 4, {1, 2, 3, 4}, {}, {1, 2, 3, 4}, 4, 4, 0, 4, 1},
        {"block of six into four", 4, {}, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4}, 2, 4, 2, 6, 3},
        {"block of eleven laps twice", 4, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {9, 10, 11, 8}, 3, 4, 3, 11, 8},
        {"block after a full single lap", 4, {1, 2, 3, 4}, {5, 6}, {5, 6, 3, 4}, 2, 4, 2, 6, 3},
        {"partly filled", 8, {1, 2}, {3}, {1, 2, 3, 0, 0, 0, 0, 0}, 3, 3, 0, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQueue_Short q;
        Sized(q, c.capacity);
        for (int v : c.singles) q.IN_1(v);
        // Rows without a block stop after the single appends, so they show the state that IN_1
        // alone leaves.
        if (!c.block.empty()) q.IN_N(c.block.data(), static_cast<int>(c.block.size()), 1);
        EXPECT_EQ(Slots(q), c.slots);
        EXPECT_EQ(q.WriteIndex(), c.writeIndex);
        EXPECT_EQ(q.Count(), c.count);
        EXPECT_EQ(q.GetOldestPos(), c.oldest);
        EXPECT_EQ(q.SeekFromNewest(0), c.newestValue);
        EXPECT_EQ(q.SeekFromOldest(0), c.oldestValue);
    }
}

TEST(QueueShort, AWriteIndexAtTheCapacityWrapsOnTheNextSingleAppend) {
    CQueue_Short q;
    Sized(q, 4);
    for (int v : {1, 2, 3, 4}) q.IN_1(v);
    // The index is left one past the last slot and wraps only when the next sample is written.
    // Code that uses it as a slot has to allow for this value.
    ASSERT_EQ(q.WriteIndex(), 4);
    EXPECT_EQ(q.SeekFromNewest(0), 4);
    EXPECT_EQ(q.ReadCursor(), 3);  // newest is slot 3
    q.IN_1(9);
    EXPECT_EQ(q.ValueAt(0), 9);
    EXPECT_EQ(q.WriteIndex(), 1);
}

TEST(QueueShort, BlockAppendsWriteWhatTheirFormCarries) {
    CQueue_Short q;
    Sized(q, 6);
    const std::int32_t values[] = {10, 20, 30};
    const std::uint8_t flags[] = {1, 0, 1};
    const float steps[] = {0.25f, 0.5f, 0.75f};
    // These three take slots 0 to 2, the timed block slots 3 to 5, and the 16-bit block then wraps
    // round to 0 and 1.
    q.IN_N_Flags(values, 3, flags);
    q.IN_N_Time(values, steps, 3);  // flags of slots 3..5 stay as allocated (0)
    const std::int16_t shorts[] = {-2, 32767};
    q.IN_N_16(shorts, 2, 0.0625f);  // slots 0 and 1, flags kept
    EXPECT_EQ(Slots(q), (std::vector<std::int32_t>{-2, 32767, 30, 10, 20, 30}));
    EXPECT_EQ(q.FlagAt(0), 1);
    EXPECT_EQ(q.FlagAt(1), 0);
    EXPECT_EQ(q.FlagAt(3), 0);
    EXPECT_FLOAT_EQ(q.TimeStepAt(0), 0.0625f);
    EXPECT_FLOAT_EQ(q.TimeStepAt(4), 0.5f);
    EXPECT_FLOAT_EQ(q.TimeStepAt(2), 0.0f);  // IN_N_Flags wrote no step

    std::uint8_t flag = 9;
    std::int16_t s = 0;
    float step = 0;
    // Eight samples into six slots leave the write index at 2. The seek puts the cursor there
    // without passing it, so the first read gives slot 2 and moves on, and the second gives slot
    // 3.
    q.SeekFromOldest(0);  // full: oldest is the write index, slot 2
    EXPECT_EQ(q.OUT_WithFlag(&flag), 30);
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(q.OUT_16WithTime(&s, &step));
    EXPECT_EQ(s, 10);
    EXPECT_FLOAT_EQ(step, 0.25f);
}

TEST(QueueShort, TheCursorWrapsBothWays) {
    CQueue_Short q;
    Sized(q, 5);
    for (int v = 1; v <= 5; ++v) q.IN_1(v);
    // Both reads take the value first and move afterwards: OUT reads slot 4 and wraps to 0, then
    // OUT_Back reads slot 0 and wraps back to 4.
    q.SeekFromNewest(0);
    ASSERT_EQ(q.ReadCursor(), 4);
    EXPECT_EQ(q.OUT(), 5);
    EXPECT_EQ(q.ReadCursor(), 0);
    EXPECT_EQ(q.OUT_Back(), 1);
    EXPECT_EQ(q.ReadCursor(), 4);
    // Seeks further than one lap stay inside the arrays.
    EXPECT_EQ(q.SeekFromOldest(12), 3);
    // The oldest sample is in slot 0, and 12 mod 5 = 2 leads to slot 2 with value 3.
    EXPECT_EQ(q.ReadCursor(), 2);
    // 11 mod 5 = 1 step back from the newest slot 4 gives slot 3 with value 4.
    EXPECT_EQ(q.SeekFromNewest(11), 4);
    EXPECT_EQ(q.ReadCursor(), 3);
    EXPECT_EQ(q.SeekFromNewest(-1), 1);  // one past the newest: the oldest
}

TEST(QueueShort, DistancesAndTimeSums) {
    CQueue_Short q;
    Sized(q, 10);
    EXPECT_EQ(q.GetDistance(3, 3), 0);
    // Counted forward in the ring: from 3 to 1 with ten slots is 10 - 3 + 1 = 8.
    EXPECT_EQ(q.GetDistance(3, 1), 8);
    EXPECT_EQ(q.GetDistance(1, 3), 2);
    const std::int32_t v[10] = {};
    const float steps[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    q.IN_N_Time(v, steps, 10);
    EXPECT_FLOAT_EQ(q.GetTimeDur(2, 2), 0.0f);
    // The sum includes the step of the first slot and leaves out that of the last: slots 2, 3 and
    // 4 hold 3, 4 and 5.
    EXPECT_FLOAT_EQ(q.GetTimeDur(2, 5), 3 + 4 + 5);
    EXPECT_FLOAT_EQ(q.GetTimeDur(8, 1), 9 + 10 + 1);  // across the wrap
    EXPECT_FLOAT_EQ(q.GetTimeDur(-1, 3), 0.0f);       // not a position
    // Slots run from 0 to 9, so 10 is no position either.
    EXPECT_FLOAT_EQ(q.GetTimeDur(0, 10), 0.0f);
}

TEST(QueueShort, SpanOfTheLastMilliseconds) {
    // Count 100 with steps of 0.5 ms: 21 steps go past 10 ms.
    for (const int capacity : {128, 100, 60}) {
        SCOPED_TRACE(capacity);
        CQueue_Short q;
        Sized(q, capacity);
        for (int i = 0; i < 100; ++i) {
            const std::int32_t v = i;
            const float step = 0.5f;
            q.IN_N_Time(&v, &step, 1);
        }
        std::int32_t start = -1, end = -1;
        // The walk back ends when the sum is greater than the time asked for: 20 steps give
        // exactly 10 ms, which is not enough, and the 21st gives 10.5.
        EXPECT_FLOAT_EQ(q.GetSPos(&start, &end, 10), 10.5f);
        // The capacity is added before the remainder is taken so that the value cannot be
        // negative. With 60 slots the write index is 40, the newest slot 39 and the start 39 - 21
        // = 18.
        const int newest = (q.WriteIndex() - 1 + capacity) % capacity;
        EXPECT_EQ(end, newest);
        EXPECT_EQ(start, (newest - 21 + capacity) % capacity);
        EXPECT_EQ(q.SpanStart(), start);
        EXPECT_EQ(q.GetPosBackByTime(10), start);
        // More time than the samples hold: all of them.
        EXPECT_FLOAT_EQ(q.GetSPos(&start, &end, 1e6), 0.5f * (std::min(capacity, 100) - 1));
        // The span then starts at the oldest sample, and n samples have only n - 1 steps between
        // them: 49.5 ms for 100 samples, 29.5 ms for 60.
        EXPECT_EQ(start, q.GetOldestPos());
    }
}

TEST(QueueShort, SpanOfAnEmptyAndAOneSampleQueue) {
    CQueue_Short q;
    Sized(q, 8);
    // With no samples both positions keep these values, so a caller cannot tell an empty queue
    // from the duration 0 alone.
    std::int32_t start = -7, end = -7;
    EXPECT_FLOAT_EQ(q.GetSPos(&start, &end, 5), 0.0f);
    EXPECT_EQ(start, -7);
    EXPECT_EQ(end, -7);
    q.IN_1(42);
    // A single sample is its own start and end, so the time is 0 again, but now the positions are
    // set.
    EXPECT_FLOAT_EQ(q.GetSPos(&start, &end, 5), 0.0f);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

TEST(QueueShort, WalkingForwardByTime) {
    CQueue_Short q;
    Sized(q, 16);
    std::int32_t v[16] = {};
    float steps[16];
    for (float& s : steps) s = 1.0f;
    // Only slots 0 to 11 are filled, which makes 11 the newest.
    q.IN_N_Time(v, steps, 12);
    // The third argument multiplies each step. With 1, slots 2 to 7 add up to 6; with 2, slots 2
    // to 4 already do.
    EXPECT_EQ(q.GetPosByTime(2, 5, 1), 7);      // stops where 6 whole ms exceed 5
    EXPECT_EQ(q.GetPosByTime(2, 5, 2), 4);      // 2 * 3 ms exceed 5
    EXPECT_EQ(q.GetPosByTime(2, 1000, 1), 11);  // not reached: the newest sample
    EXPECT_EQ(q.GetPosByTime(20, 5, 1), 20);    // not a position: returned as given
    EXPECT_EQ(q.DisFromTail(3), 8);
    EXPECT_EQ(q.DisFromHead(11), 11);  // the whole 12 ms lie within 20 s: head is slot 0
}

TEST(QueueShort, NoArraysAndEmptyQueuesReadNothing) {
    CQueue_Short none;
    const std::int32_t v[3] = {1, 2, 3};
    const std::uint8_t f[3] = {1, 1, 1};
    const float t[3] = {1, 1, 1};
    const std::int16_t s[3] = {1, 2, 3};
    // Before SetSize there is nothing to write to, so every append is dropped and neither count
    // nor write index moves.
    none.IN_1(5);
    none.IN_N(v, 3, 1);
    none.IN_N_Flags(v, 3, f);
    none.IN_N_Time(v, t, 3);
    none.IN_N_16(s, 3, 1);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.WriteIndex(), 0);
    std::int16_t out16 = 7;
    std::uint8_t flag = 7;
    EXPECT_EQ(none.OUT(), 0);
    EXPECT_FALSE(none.OUT_16WithFlag(&out16, &flag));
    EXPECT_EQ(none.SeekFromOldest(3), 0);
    EXPECT_EQ(none.SeekFromNewest(0), 0);
    EXPECT_EQ(none.ReadCursor(), 0);

    // Cleared after a capture: the old samples are not handed out again.
    CQueue_Short q;
    Sized(q, 4);
    q.IN_N(v, 3, 1);
    // Reads must go by the count and not by the slots, which is what the reads below check.
    q.Clear();
    EXPECT_EQ(q.OUT(), 0);
    EXPECT_EQ(q.OUT_WithFlag(&flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(q.OUT_16WithTime(&out16, nullptr));
    EXPECT_EQ(q.OUT_Back(), 0);
    // Reads from an empty queue leave the cursor where it was, in both directions.
    EXPECT_EQ(q.ReadCursor(), 0);
    q.IN_N(v, 0, 1);  // an empty block changes nothing
    q.IN_N(nullptr, 3, 1);
    EXPECT_EQ(q.Count(), 0);
}

TEST(QueueShort, SetSizeRefusesNoSlotsAndStartsEmptyAndZeroed) {
    CQueue_Short q;
    // Emptied first, so that the text found afterwards must come from the refused size.
    gLastError = "";
    EXPECT_FALSE(q.SetSize(0));
    EXPECT_FALSE(q.Allocated());
    EXPECT_NE(gLastError.get(), "");
    EXPECT_FALSE(q.SetSize(-5));
    ASSERT_TRUE(q.SetSize(3));
    const std::int32_t v[3] = {7, 8, 9};
    q.IN_N(v, 3, 1);
    // Gives the queue a count and a cursor other than 0, so that the next SetSize has something to
    // reset.
    q.SeekFromOldest(1);
    ASSERT_TRUE(q.SetSize(5));  // a new size: empty, zeroed slots, cursor 0
    EXPECT_EQ(q.Count(), 0);
    EXPECT_EQ(q.ReadCursor(), 0);
    EXPECT_EQ(Slots(q), (std::vector<std::int32_t>{0, 0, 0, 0, 0}));
}
