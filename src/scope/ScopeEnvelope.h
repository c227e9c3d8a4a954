// The min/max envelope of one channel queue: per block of 2^k ring slots the
// smallest and largest value and whether any sample of the block is patched.
// It follows the queue as samples arrive (Sync) so that the minimum and
// maximum of any run of samples costs about the blocks it spans, not the
// samples behind them.
//
// Blocks are aligned to ring slots. A block's summary is that of its slots'
// current contents; Sync recomputes every block the producer wrote since the
// last Sync. Runs that cross the oldest sample are split by the caller.
#pragma once

#include <cstdint>
#include <vector>

namespace kivo {

class CQueue_Short;

class CScopeEnvelope {
public:
    static constexpr int kLevel0 = 128;  // slots of a level-0 block

    struct Span {
        std::int32_t min = 0, max = 0;
        bool patched = false;  // a sample with flag 0 among them
        bool any = false;      // the run held a sample
    };

    // Catches up with the samples written since the last Sync (everything
    // again when the queue was resized or cleared).
    void Sync(const CQueue_Short& q);
    void Rebuild(const CQueue_Short& q);
    // Summary of `n` slots from ring slot `slot` on (n may wrap the ring).
    Span Range(const CQueue_Short& q, std::int32_t slot, std::int32_t n) const;

private:
    void RecomputeBlock(const CQueue_Short& q, std::int32_t block);
    void RecomputeParents(std::int32_t firstBlock, std::int32_t lastBlock);
    void Linear(const CQueue_Short& q, std::int32_t a, std::int32_t b, Span& s) const;

    // One block's summary in one place, so a lookup touches one cache line.
    struct Entry {
        std::int32_t mn, mx;
        std::uint8_t patched;
    };
    struct Level {
        std::vector<Entry> e;
    };
    std::vector<Level> m_levels;
    std::int32_t m_capacity = 0;
    std::int32_t m_lastWrite = 0, m_lastCount = 0;
};

}  // namespace kivo
