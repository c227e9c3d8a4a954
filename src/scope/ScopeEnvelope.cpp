#include "scope/ScopeEnvelope.h"

#include <algorithm>
#include <limits>

#include "link/Scope_ds.h"

namespace kivo {

namespace {
constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();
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
}  // namespace

void CScopeEnvelope::Rebuild(const CQueue_Short& q) {
    m_capacity = q.Allocated() ? q.Capacity() : 0;
    m_levels.clear();
    m_lastWrite = q.WriteIndex();
    m_lastCount = q.Count();
    if (m_capacity <= 0) return;
    std::int32_t blocks = (m_capacity + kLevel0 - 1) / kLevel0;
    while (true) {
        Level l;
        l.mn.assign(static_cast<std::size_t>(blocks), kNone);
        l.mx.assign(static_cast<std::size_t>(blocks), std::numeric_limits<std::int32_t>::min());
        l.patched.assign(static_cast<std::size_t>(blocks), 0);
        m_levels.push_back(std::move(l));
        if (blocks == 1) break;
        blocks = (blocks + 1) / 2;
    }
    const std::int32_t n0 = static_cast<std::int32_t>(m_levels[0].mn.size());
    for (std::int32_t b = 0; b < n0; ++b) RecomputeBlock(q, b);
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
    const std::int32_t n0 = static_cast<std::int32_t>(m_levels[0].mn.size());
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
    for (std::int32_t s = a; s < b; ++s) {
        const std::int32_t v = q.ValueAt(s);
        mn = std::min(mn, v);
        mx = std::max(mx, v);
        patched = patched || q.FlagAt(s) == 0;
    }
    Level& l = m_levels[0];
    l.mn[static_cast<std::size_t>(block)] = mn;
    l.mx[static_cast<std::size_t>(block)] = mx;
    l.patched[static_cast<std::size_t>(block)] = patched ? 1 : 0;
}

void CScopeEnvelope::RecomputeParents(std::int32_t first, std::int32_t last) {
    for (std::size_t L = 1; L < m_levels.size(); ++L) {
        first /= 2;
        last /= 2;
        const Level& c = m_levels[L - 1];
        Level& p = m_levels[L];
        const auto nc = static_cast<std::int32_t>(c.mn.size());
        for (std::int32_t k = first; k <= last; ++k) {
            const std::int32_t i = 2 * k, j = 2 * k + 1;
            std::int32_t mn = c.mn[static_cast<std::size_t>(i)], mx = c.mx[static_cast<std::size_t>(i)];
            std::uint8_t pt = c.patched[static_cast<std::size_t>(i)];
            if (j < nc) {
                mn = std::min(mn, c.mn[static_cast<std::size_t>(j)]);
                mx = std::max(mx, c.mx[static_cast<std::size_t>(j)]);
                pt = static_cast<std::uint8_t>(pt | c.patched[static_cast<std::size_t>(j)]);
            }
            p.mn[static_cast<std::size_t>(k)] = mn;
            p.mx[static_cast<std::size_t>(k)] = mx;
            p.patched[static_cast<std::size_t>(k)] = pt;
        }
    }
}

// Slots a .. b - 1 of the ring, no wrap.
void CScopeEnvelope::Linear(const CQueue_Short& q, std::int32_t a, std::int32_t b, Span& s) const {
    std::int32_t p = a;
    auto one = [&](std::int32_t slot) {
        const std::int32_t v = q.ValueAt(slot);
        Merge(s, v, v, q.FlagAt(slot) == 0);
    };
    while (p < b) {
        if (p % kLevel0 != 0 || m_levels.empty()) {
            const std::int32_t stop = m_levels.empty() ? b : std::min(b, (p / kLevel0 + 1) * kLevel0);
            for (; p < stop; ++p) one(p);
            continue;
        }
        // p is block aligned: the largest whole block that fits.
        std::size_t L = 0;
        std::int64_t size = kLevel0;
        while (L + 1 < m_levels.size() && p % (size * 2) == 0 && p + size * 2 <= b) {
            size *= 2;
            ++L;
        }
        if (p + size > b) {  // not even one level-0 block: the tail sample by sample
            for (; p < b; ++p) one(p);
            break;
        }
        const auto k = static_cast<std::size_t>(p / size);
        const Level& l = m_levels[L];
        Merge(s, l.mn[k], l.mx[k], l.patched[k] != 0);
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
        if (fresh) {
            Linear(q, a, b, s);
        } else {
            for (std::int32_t p = a; p < b; ++p) {
                const std::int32_t v = q.ValueAt(p);
                Merge(s, v, v, q.FlagAt(p) == 0);
            }
        }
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
