// The sample ring buffer of one scope channel.
//
// Each sample is an int32 value with a float32 time step (ms) and a flag
// byte (1 measured, 0 patched in by the stream's gap patch). The buffer
// keeps the newest samples: once full, each new sample replaces the oldest.
// Positions are plain slot indices 0 .. capacity - 1; the write index is the
// slot of the next write and may equal the capacity right after a single
// append filled the last slot (the next single append wraps it to 0).
//
// Threads: one producer (the stream reader, the polled scope thread or a
// file reader) and one consumer with its own read cursor (the window), no
// lock. The producer alone writes the slots, the write index and the count;
// it stores a sample's value, step and flag before it publishes the new
// write index and count (one release store of both), and the consumer reads
// them with one acquire load per operation and then only slots behind them.
// The slots themselves are relaxed atomics, so a consumer that has fallen a
// whole lap behind reads an overwritten sample, never a torn one.
// SetSize and Clear run only while no producer is active.
//
// Reads never touch memory outside the arrays: an unallocated or empty
// queue gives 0 (and false from the bool reads) and leaves the cursor
// alone; positions handed in from outside are checked or wrapped.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace kivo {

class CQueue_Short {
public:
    CQueue_Short();
    ~CQueue_Short();
    CQueue_Short(const CQueue_Short&) = delete;
    CQueue_Short& operator=(const CQueue_Short&) = delete;

    // ---- set-up (no producer active) ----
    // Frees the old arrays, allocates zeroed arrays of `capacity` slots and
    // clears. A capacity below 1 or a failed allocation: false with the
    // reason in gLastError, and the queue is unallocated.
    bool SetSize(std::int32_t capacity);
    // Write index, read cursor, spare index, count, oldest and span := 0;
    // the arrays keep their contents.
    void Clear();

    // ---- appending (the producer); all are no-ops without arrays ----
    void IN_1(std::int32_t value);  // flag 1, time step not written
    void IN_N(const std::int32_t* values, std::int32_t n, std::uint8_t flag);
    void IN_N_Flags(const std::int32_t* values, std::int32_t n, const std::uint8_t* flags);
    void IN_N_Time(const std::int32_t* values, const float* steps, std::int32_t n);  // flags not written
    void IN_N_16(const std::int16_t* values, std::int32_t n, float step);            // flags not written

    // Rewrites the value of slot `pos` (a tool that transforms a finished
    // recording; no producer active). Outside the arrays: nothing.
    void ReplaceValue(std::int32_t pos, std::int32_t value) {
        if (m_allocated && ValidPos(pos)) StoreValue(pos, value);
    }

    // ---- reading with the cursor (the consumer) ----
    std::int32_t OUT();
    std::int32_t OUT_WithFlag(std::uint8_t* flag);
    float OUT_Time();
    bool OUT_16WithFlag(std::int16_t* value, std::uint8_t* flag);
    bool OUT_16WithTime(std::int16_t* value, float* step);
    std::int32_t OUT_Back();  // value at the cursor, cursor back by one
    // cursor := oldest + i (wrapped); the value there.
    std::int32_t SeekFromOldest(std::int32_t i);
    // cursor := newest - i (wrapped); the value there; 0 is the newest sample.
    std::int32_t SeekFromNewest(std::int32_t i);

    // ---- positions and time (the consumer) ----
    std::int32_t GetOldestPos();
    std::int32_t GetDistance(std::int32_t a, std::int32_t b) const;
    // Sum of the time steps from a up to b, b excluded, walking forward.
    float GetTimeDur(std::int32_t a, std::int32_t b);
    // The shortest run of newest samples whose steps sum past `ms`
    // (all samples when they do not reach it): [*start, *end], the sum as
    // result. Empty: 0 and the out values untouched.
    float GetSPos(std::int32_t* start, std::int32_t* end, double ms);
    // The start position GetSPos would find.
    std::int32_t GetPosBackByTime(double ms);
    // The position reached walking forward from `position` until factor
    // times the elapsed whole milliseconds exceeds `ms`.
    std::int32_t GetPosByTime(std::int32_t position, double ms, double factor);
    // Distance from the position 20 s back from the newest sample to p.
    std::int32_t DisFromHead(std::int32_t p);
    // Distance from p to the newest sample.
    std::int32_t DisFromTail(std::int32_t p);

    // ---- state ----
    std::int32_t Capacity() const { return m_capacity; }
    bool Allocated() const { return m_allocated; }
    std::int32_t WriteIndex() const { return WriteOf(m_state.load(std::memory_order_acquire)); }
    std::int32_t Count() const { return CountOf(m_state.load(std::memory_order_acquire)); }
    std::int32_t ReadCursor() const { return m_readCursor; }
    std::int32_t SpanStart() const { return m_spanStart; }
    std::int32_t SpanEnd() const { return m_spanEnd; }
    std::int32_t Oldest() const { return m_oldest; }
    // The contiguous run of slots from `pos` on: at most `n` slots, cut at
    // the end of the arrays (a run that wraps takes a second call from slot
    // 0). Empty (null, 0) without arrays or for a position outside them. For
    // passes over many slots that the producer is not writing meanwhile (no
    // producer active, or slots it has already written in this lap).
    struct SLOTS {
        const std::int32_t* values = nullptr;
        const std::uint8_t* flags = nullptr;
        std::int32_t n = 0;
    };
    SLOTS Slots(std::int32_t pos, std::int32_t n) const {
        if (!m_allocated || !ValidPos(pos) || n <= 0) return {};
        return {m_values.get() + pos, m_flags.get() + pos, n < m_capacity - pos ? n : m_capacity - pos};
    }
    // Slot contents without moving the cursor; 0 outside the arrays.
    std::int32_t ValueAt(std::int32_t pos) const;
    float TimeStepAt(std::int32_t pos) const;
    std::uint8_t FlagAt(std::int32_t pos) const;

private:
    static std::int32_t WriteOf(std::uint64_t s) { return static_cast<std::int32_t>(s & 0xFFFFFFFFu); }
    static std::int32_t CountOf(std::uint64_t s) { return static_cast<std::int32_t>(s >> 32); }
    static std::uint64_t Pack(std::int32_t write, std::int32_t count) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(count)) << 32 | static_cast<std::uint32_t>(write);
    }
    bool ValidPos(std::int32_t p) const { return p >= 0 && p < m_capacity; }
    // Adds or subtracts the capacity once.
    std::int32_t Wrap(std::int32_t p) const;
    // Any integer position onto 0 .. capacity - 1.
    std::int32_t Mod(std::int64_t p) const;
    std::int32_t Newest(std::int32_t write) const { return Wrap(write - 1); }
    void Advance() { m_readCursor = m_readCursor + 1 >= m_capacity ? 0 : m_readCursor + 1; }
    bool Readable() const { return m_allocated && Count() > 0; }

    void StoreValue(std::int32_t pos, std::int32_t v);
    void StoreStep(std::int32_t pos, float v);
    void StoreFlag(std::int32_t pos, std::uint8_t v);
    std::int32_t LoadValue(std::int32_t pos) const;
    float LoadStep(std::int32_t pos) const;
    std::uint8_t LoadFlag(std::int32_t pos) const;
    // Block append: put(slot, k) stores sample k of the block at `slot`.
    template <class Put>
    void AppendBlock(std::int32_t n, Put&& put);

    // Producer: write index (low word) and count (high word), published together.
    std::atomic<std::uint64_t> m_state{0};
    // Consumer.
    std::int32_t m_readCursor = 0;
    std::int32_t m_spare = 0;  // cleared by Clear, not otherwise used
    std::int32_t m_oldest = 0;
    std::int32_t m_spanStart = 0;
    std::int32_t m_spanEnd = 0;
    // Set-up.
    std::int32_t m_capacity = 0;
    bool m_allocated = false;
    std::unique_ptr<std::int32_t[]> m_values;
    std::unique_ptr<float[]> m_steps;
    std::unique_ptr<std::uint8_t[]> m_flags;
};

}  // namespace kivo
