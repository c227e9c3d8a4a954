#include "scope/ScopeEnvelope.h"

#include <algorithm>
#include <limits>

#include "link/Scope_ds.h"

namespace kivo {

namespace {
constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();
constexpr int kLevel0Shift = 7;
static_assert(CScopeEnvelope::kLevel0 == 1 << kLevel0Shift);
void Merge(CScopeEnvelope::Span& s, std::int32_t mn, std::int32_t mx, bool patched) {
    if (mn > mx) return;  // empty block
    if (!s.any) {
        s.min = mn;
        s.max = mx;
        s.any = true;
    } else {
        s.min = std::min(s.min, mn);
        s.max = std::max(s.max, mx);
    }
    s.patched = s.patched || patched;
}
// Least and largest value and least flag of a run of slots; plain loops over
// the arrays, which the compiler turns into vector code.
void BlockSummary(const CQueue_Short::SLOTS& s, std::int32_t& mn, std::int32_t& mx, bool& patched) {
    std::int32_t lo = kNone, hi = std::numeric_limits<std::int32_t>::min();
    for (std::int32_t i = 0; i < s.n; ++i) {
        lo = std::min(lo, s.values[i]);
        hi = std::max(hi, s.values[i]);
    }
    std::uint8_t flag = 1;
    for (std::int32_t i = 0; i < s.n; ++i) flag = std::min(flag, s.flags[i]);
    mn = std::min(mn, lo);
    mx = std::max(mx, hi);
    patched = patched || flag == 0;
}
// Merges slots a .. b - 1 (no wrap) into s.
void MergeRun(const CQueue_Short& q, std::int32_t a, std::int32_t b, CScopeEnvelope::Span& s) {
    std::int32_t mn = kNone, mx = std::numeric_limits<std::int32_t>::min();
    bool patched = false;
    BlockSummary(q.Slots(a, b - a), mn, mx, patched);
    Merge(s, mn, mx, patched);
}
}  // namespace

void CScopeEnvelope::Rebuild(const CQueue_Short& q) {
    const std::int32_t cap = q.Allocated() ? q.Capacity() : 0;
    m_lastWrite = q.WriteIndex();
    m_lastCount = q.Count();
    if (cap <= 0) {
        m_capacity = 0;
        m_levels.clear();
        return;
    }
    if (cap != m_capacity || m_levels.empty()) {  // the levels of a new size
        m_capacity = cap;
        m_levels.clear();
        std::int32_t blocks = (m_capacity + kLevel0 - 1) / kLevel0;
        while (true) {
            Level l;
            l.e.assign(static_cast<std::size_t>(blocks), Entry{kNone, std::numeric_limits<std::int32_t>::min(), 0});
            m_levels.push_back(std::move(l));
            if (blocks == 1) break;
            blocks = (blocks + 1) / 2;
        }
    }
    // Level 0 in one walk over the ring's arrays: whole blocks of a fixed
    // size, then the short last block.
    Level& l0 = m_levels[0];
    const std::int32_t n0 = static_cast<std::int32_t>(l0.e.size());
    const CQueue_Short::SLOTS all = q.Slots(0, m_capacity);
    const std::int32_t whole = all.n / kLevel0;
    for (std::int32_t b = 0; b < whole; ++b) {
        const std::int32_t* v = all.values + static_cast<std::ptrdiff_t>(b) * kLevel0;
        const std::uint8_t* f = all.flags + static_cast<std::ptrdiff_t>(b) * kLevel0;
        std::int32_t lo = kNone, hi = std::numeric_limits<std::int32_t>::min();
        for (int i = 0; i < kLevel0; ++i) {
            lo = std::min(lo, v[i]);
            hi = std::max(hi, v[i]);
        }
        std::uint8_t flag = 1;
        for (int i = 0; i < kLevel0; ++i) flag = std::min(flag, f[i]);
        l0.e[static_cast<std::size_t>(b)] = {lo, hi, static_cast<std::uint8_t>(flag == 0 ? 1 : 0)};
    }
    for (std::int32_t b = whole; b < n0; ++b) RecomputeBlock(q, b);
    RecomputeParents(0, n0 - 1);
}

void CScopeEnvelope::Sync(const CQueue_Short& q) {
    const std::int32_t cap = q.Allocated() ? q.Capacity() : 0;
    const std::int32_t write = q.WriteIndex();
    const std::int32_t count = q.Count();
    if (cap != m_capacity || m_levels.empty() || count < m_lastCount) {
        Rebuild(q);
        return;
    }
    if (cap <= 0) return;
    std::int64_t fresh = count > m_lastCount ? count - m_lastCount : 0;
    if (count == cap) {
        std::int64_t d = static_cast<std::int64_t>(write) - m_lastWrite;
        if (d < 0) d += cap;
        fresh = std::max<std::int64_t>(fresh, d);
    }
    if (fresh == 0) return;
    if (fresh >= cap) {
        Rebuild(q);
        return;
    }
    // Slots m_lastWrite .. write - 1 (wrapping) were written.
    const std::int32_t from = m_lastWrite >= cap ? 0 : m_lastWrite;
    const std::int32_t n0 = static_cast<std::int32_t>(m_levels[0].e.size());
    auto touch = [&](std::int32_t a, std::int32_t b) {  // slots a..b inclusive
        const std::int32_t ba = a / kLevel0, bb = b / kLevel0;
        for (std::int32_t k = ba; k <= bb && k < n0; ++k) RecomputeBlock(q, k);
        RecomputeParents(ba, std::min(bb, n0 - 1));
    };
    const std::int64_t last = from + fresh - 1;
    if (last < cap) {
        touch(from, static_cast<std::int32_t>(last));
    } else {
        touch(from, cap - 1);
        touch(0, static_cast<std::int32_t>(last - cap));
    }
    m_lastWrite = write;
    m_lastCount = count;
}


void CScopeEnvelope::RecomputeBlock(const CQueue_Short& q, std::int32_t block) {
    const std::int32_t a = block * kLevel0;
    const std::int32_t b = std::min(a + kLevel0, m_capacity);
    std::int32_t mn = kNone, mx = std::numeric_limits<std::int32_t>::min();
    bool patched = false;
    // A block never crosses the end of the ring: one run of slots.
    BlockSummary(q.Slots(a, b - a), mn, mx, patched);
    m_levels[0].e[static_cast<std::size_t>(block)] = {mn, mx, static_cast<std::uint8_t>(patched ? 1 : 0)};
}

void CScopeEnvelope::RecomputeParents(std::int32_t first, std::int32_t last) {
    for (std::size_t L = 1; L < m_levels.size(); ++L) {
        first /= 2;
        last /= 2;
        const Level& c = m_levels[L - 1];
        Level& p = m_levels[L];
        const auto nc = static_cast<std::int32_t>(c.e.size());
        for (std::int32_t k = first; k <= last; ++k) {
            const std::int32_t i = 2 * k, j = 2 * k + 1;
            Entry e = c.e[static_cast<std::size_t>(i)];
            if (j < nc) {
                const Entry& f = c.e[static_cast<std::size_t>(j)];
                e.mn = std::min(e.mn, f.mn);
                e.mx = std::max(e.mx, f.mx);
                e.patched = static_cast<std::uint8_t>(e.patched | f.patched);
            }
            p.e[static_cast<std::size_t>(k)] = e;
        }
    }
}

// Slots a .. b - 1 of the ring, no wrap.
void CScopeEnvelope::Linear(const CQueue_Short& q, std::int32_t a, std::int32_t b, Span& s) const {
    std::int32_t p = a;
    // The level and block size of the last step: from a block-aligned p the
    // blocks taken first grow and then shrink again, so each step moves the
    // level by one at most rather than climbing from level 0 each time.
    std::size_t L = 0;
    std::int64_t size = kLevel0;
    while (p < b) {
        if (p % kLevel0 != 0 || m_levels.empty()) {
            const std::int32_t stop = m_levels.empty() ? b : std::min(b, (p / kLevel0 + 1) * kLevel0);
            MergeRun(q, p, stop, s);
            p = stop;
            continue;
        }
        while (L > 0 && p + size > b) {
            size /= 2;
            --L;
        }
        if (p + size > b) {  // not even one level-0 block: the tail's slots
            MergeRun(q, p, b, s);
            break;
        }
        // p is aligned to size (sizes are powers of two, so alignment is a
        // mask): take the largest whole block that fits.
        while (L + 1 < m_levels.size() && (p & (size * 2 - 1)) == 0 && p + size * 2 <= b) {
            size *= 2;
            ++L;
        }
        const auto k = static_cast<std::size_t>(p) >> (L + kLevel0Shift);
        const Entry& e = m_levels[L].e[k];
        Merge(s, e.mn, e.mx, e.patched != 0);
        p = static_cast<std::int32_t>(p + size);
    }
}

CScopeEnvelope::Span CScopeEnvelope::Range(const CQueue_Short& q, std::int32_t slot, std::int32_t n) const {
    Span s;
    const std::int32_t cap = q.Allocated() ? q.Capacity() : 0;
    if (cap <= 0 || n <= 0) return s;
    n = std::min(n, cap);
    slot = ((slot % cap) + cap) % cap;
    const bool fresh = cap == m_capacity && !m_levels.empty();
    auto linear = [&](std::int32_t a, std::int32_t b) {
        if (fresh)
            Linear(q, a, b, s);
        else
            MergeRun(q, a, b, s);
    };
    const std::int64_t end = static_cast<std::int64_t>(slot) + n;
    if (end <= cap) {
        linear(slot, static_cast<std::int32_t>(end));
    } else {
        linear(slot, cap);
        linear(0, static_cast<std::int32_t>(end - cap));
    }
    return s;
}

}  // namespace kivo
