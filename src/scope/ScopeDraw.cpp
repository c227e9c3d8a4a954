/*
 * Turns a queue's samples into lit pixels and holds the small rules for divisions, spans and value
 * texts. The trace functions share one pattern: an offset becomes a ring slot, TRACE_VIEW scales
 * the value, and a segment joins the point to the pen left by the one before. The envelope path
 * draws a pixel column from its summary and goes back to single samples where patched ones occur.
 * Queues are only read, and no lock is taken here.
 */
#include "scope/ScopeDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "link/Scope_ds.h"
#include "scope/ScopeEnvelope.h"
#include "scope/ScopeTypes.h"
#include "shell/Common.h"

namespace kivo {

void PLOT_IMAGE::Fill(int x0, int y0, int x1, int y1, std::uint32_t c) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w);
    y1 = std::min(y1, h);
    for (int y = y0; y < y1; ++y)
        std::fill(px + static_cast<std::size_t>(y) * stride + x0,
                  px + static_cast<std::size_t>(y) * stride + std::max(x0, x1), c);
}

void DrawSeg(PLOT_IMAGE& img, int x0, int y0, int x1, int y1, std::uint32_t c) {
    if (x0 == x1) {
        // A vertical run is clipped once up front, so its loop can write without the test in Set:
        // y from -5 to 3 on an unclipped image becomes 0 to 3.
        if (x0 < std::max(0, img.clipL) || x0 >= std::min(img.w, img.clipR)) return;
        const int a = std::max({std::min(y0, y1), 0, img.clipT});
        const int b = std::min({std::max(y0, y1), img.h - 1, img.clipB - 1});
        for (int y = a; y <= b; ++y) img.px[static_cast<std::size_t>(y) * img.stride + x0] = c;
        return;
    }
    // Bresenham, both ends included; a line wholly outside is skipped.
    if ((x0 < 0 && x1 < 0) || (x0 >= img.w && x1 >= img.w) || (y0 < 0 && y1 < 0) || (y0 >= img.h && y1 >= img.h))
        return;
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // err tracks the deviation from the ideal line, with dy kept negative. From (0,0) to (3,1) it
    // starts at 3 - 1 = 2, and the loop lights (0,0), (1,0), (2,1) and (3,1).
    int err = dx + dy;
    while (true) {
        img.Set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

int TRACE_VIEW::X(std::int64_t k) const { return static_cast<int>(left + static_cast<double>(k) * dX); }

int TRACE_VIEW::Y(std::int32_t value) const {
    float y = static_cast<float>((static_cast<double>(maxV) - value) * dY + top);
    // Bounded before the cast, since converting a float outside the range of int is undefined; it
    // also limits the rows DrawSeg walks for a slanted line.
    y = std::clamp(y, -1000.0f, 30000.0f);
    return static_cast<int>(y);
}

namespace {

struct Pen {
    int x = 0, y = 0;
};

// One sample after the first, by its flag and the patch options.
void Step(PLOT_IMAGE& img, const TRACE_VIEW& v, Pen& pen, int x, int y, std::uint8_t flag) {
    // With patchOn false or drawWay 2 no branch takes a patched sample: the pen stays, and the
    // next unpatched one is joined straight to the last point drawn. With drawWay 0 only the
    // segment leading to the patched sample is left out.
    if (flag != 0) {
        DrawSeg(img, pen.x, pen.y, x, y, v.colour);
        pen = {x, y};
    } else if (v.patchOn && v.drawWay == 0) {
        pen = {x, y};
    } else if (v.patchOn && v.drawWay == 1) {
        DrawSeg(img, pen.x, pen.y, x, y, v.patchColour);
        pen = {x, y};
    }
}

// The ring slot of offset p from the oldest sample.
std::int32_t SlotOf(const CQueue_Short& q, std::int64_t p) {
    const std::int32_t cap = q.Capacity();
    // Negative once the ring has wrapped: with capacity 1000, 1000 samples and write index 200 it
    // is -800, and offset 0 gives -800 + 1000 = slot 200.
    std::int64_t oldest = static_cast<std::int64_t>(q.WriteIndex()) - q.Count();
    std::int64_t s = (oldest + p) % cap;
    if (s < 0) s += cap;
    return static_cast<std::int32_t>(s);
}

// start and end bounded to the samples held; false when nothing is drawn.
bool Bound(const CQueue_Short& q, std::int32_t& start, std::int32_t& end) {
    const std::int32_t count = q.Allocated() ? q.Count() : 0;
    if (count <= 0) return false;
    start = std::clamp(start, 0, count - 1);
    end = std::clamp(end, 0, count - 1);
    return end >= start;
}

}  // namespace

void DrawTracePolyline(PLOT_IMAGE& img, const TRACE_VIEW& v, const CQueue_Short& q, std::int32_t start,
                       std::int32_t end) {
    if (!Bound(q, start, end)) return;
    Pen pen{v.X(0), v.Y(q.ValueAt(SlotOf(q, start)))};
    img.Set(pen.x, pen.y, v.colour);
    for (std::int64_t k = 1; k <= end - start; ++k) {
        const std::int32_t s = SlotOf(q, start + k);
        Step(img, v, pen, v.X(k), v.Y(q.ValueAt(s)), q.FlagAt(s));
    }
}

// env must be synced with q beforehand: Range compares only the capacity, so outdated summaries
// would be drawn unnoticed.
void DrawTraceEnvelope(PLOT_IMAGE& img, const TRACE_VIEW& v, const CQueue_Short& q, const CScopeEnvelope& env,
                       std::int32_t start, std::int32_t end) {
    if (!(v.dX > 0 && v.dX < 1)) {  // at most one sample per column: nothing to gain
        DrawTracePolyline(img, v, q, start, end);
        return;
    }
    if (!Bound(q, start, end)) return;
    const std::int64_t n = end - start;
    Pen pen{v.X(0), v.Y(q.ValueAt(SlotOf(q, start)))};
    img.Set(pen.x, pen.y, v.colour);
    std::int64_t k = 1;
    while (k <= n) {
        const int c = v.X(k);
        // The last sample of column c.
        std::int64_t last = static_cast<std::int64_t>(std::ceil((c + 1 - v.left) / v.dX));
        while (last > k && v.X(last - 1) > c) --last;
        while (v.X(last) <= c) ++last;
        // Up to here `last` is the first sample beyond column c; the two loops correct the
        // division's rounding against X itself. With left 60 and dX 0.25, column 60 starts at k =
        // 1, the estimate is 4, and samples 1 .. 3 belong to it.
        last = std::min(last - 1, n);
        const std::int32_t slot = SlotOf(q, start + k);
        // The envelope's block around a later column's end is read sample by
        // sample (the column ends inside it); asking for the whole block now
        // hides the wait for memory behind this column.
        if (const std::int64_t ahead = start + last + 2 * (last - k + 1); ahead < start + n) {
            const std::int32_t at = SlotOf(q, ahead);
            const CQueue_Short::SLOTS block = q.Slots(at - at % CScopeEnvelope::kLevel0, CScopeEnvelope::kLevel0);
            constexpr int kLine = 64;
            for (std::int32_t b = 0; b < block.n * 4; b += kLine)
                __builtin_prefetch(reinterpret_cast<const char*>(block.values) + b);
            for (std::int32_t b = 0; b < block.n; b += kLine) __builtin_prefetch(block.flags + b);
        }
        const CScopeEnvelope::Span s = env.Range(q, slot, static_cast<std::int32_t>(last - k + 1));
        // Gaps and patch colours depend on the order of the samples and their flags, which a
        // summary loses, so such a column is stepped through.
        if (s.patched) {
            for (std::int64_t j = k; j <= last; ++j) {
                const std::int32_t sj = SlotOf(q, start + j);
                Step(img, v, pen, c, v.Y(q.ValueAt(sj)), q.FlagAt(sj));
            }
        } else {
            // Within one column the polyline moves only vertically, so values 4, 9, 2 light the
            // run from 9 to 2. The pen must end on the column's last sample, not on its minimum,
            // or the join to the next column would differ from the polyline's.
            DrawSeg(img, pen.x, pen.y, c, v.Y(q.ValueAt(slot)), v.colour);
            DrawSeg(img, c, v.Y(s.max), c, v.Y(s.min), v.colour);
            pen = {c, v.Y(q.ValueAt(SlotOf(q, start + last)))};
        }
        k = last + 1;
    }
}

void DrawTraceTimed(PLOT_IMAGE& img, const TRACE_VIEW& v, const CQueue_Short& q, std::int32_t start, std::int32_t end,
                    std::int32_t queSize, float pixPerMs) {
    const std::int32_t cap = q.Allocated() ? q.Capacity() : 0;
    if (cap <= 0 || q.Count() <= 0) return;
    std::int64_t n = static_cast<std::int64_t>(end) - start;
    // An end at or before start means that the span wraps: start 900, end 100 and queSize 1000
    // give 200 steps, and equal ends a full round.
    if (n < 1) n += queSize;
    n = std::min<std::int64_t>(n, q.Count());
    auto slot = [&](std::int64_t i) { return static_cast<std::int32_t>((((start + i) % cap) + cap) % cap); };
    auto val = [&](std::int32_t s) { return static_cast<std::int32_t>(static_cast<std::int16_t>(q.ValueAt(s))); };
    float t = q.TimeStepAt(slot(0));
    Pen pen{static_cast<int>(v.left), v.Y(val(slot(0)))};
    img.Set(pen.x, pen.y, v.colour);
    for (std::int64_t i = 1; i <= n; ++i) {
        const int x = static_cast<int>(v.left + t * pixPerMs);
        const std::int32_t s = slot(i);
        const int y = v.Y(val(s));
        DrawSeg(img, pen.x, pen.y, x, y, v.colour);
        pen = {x, y};
        t += q.TimeStepAt(s);
    }
}

std::int32_t DrawChannelRun(PLOT_IMAGE& img, const TRACE_VIEW& v, const CQueue_Short& q, std::int32_t a, double x,
                            std::int32_t b) {
    const std::int32_t count = q.Allocated() ? q.Count() : 0;
    if (count <= 0) return 0;
    b = std::min(b, count - 1);
    a = std::clamp(a, 0, count - 1);
    auto newest = [&](std::int32_t i) { return SlotOf(q, static_cast<std::int64_t>(count) - 1 - i); };
    std::int32_t value = q.ValueAt(newest(a));
    Pen pen{static_cast<int>(x), v.Y(value)};
    for (std::int32_t i = a + 1; i <= b; ++i) {
        value = q.ValueAt(newest(i));
        x -= v.dX;
        const int xi = static_cast<int>(x), yi = v.Y(value);
        DrawSeg(img, pen.x, pen.y, xi, yi, v.colour);
        pen = {xi, yi};
    }
    return value;
}

void ScrollPlot(PLOT_IMAGE& img, int left, int top, int right, int bottom, int shift, std::uint32_t fill) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, img.w);
    bottom = std::min(bottom, img.h);
    if (right <= left || bottom <= top || shift <= 0) return;
    shift = std::min(shift, right - left);
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* row = img.px + static_cast<std::size_t>(y) * img.stride;
        // A forward copy suits the overlap because the target lies left of the source. With left
        // 60, right 660 and shift 5, columns 65 .. 659 move to 60 .. 654, and 655 .. 659 are
        // filled.
        std::copy(row + left + shift, row + right, row + left);
    }
    img.Fill(right - shift, top, right, bottom, fill);
}

// ---- view rules ----

bool IsPartner(int channel, const CSCP_CHITEM_II& c) { return channel >= 2 && c.B32(); }

int ValueDivisions(const std::array<const CSCP_CHITEM_II*, 4>& ch, bool usedOnly, bool shownOnly) {
    int count = 10;
    for (int i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II* c = ch[static_cast<std::size_t>(i)];
        if (!c || IsPartner(i, *c) || (usedOnly && !c->bUsed) || (shownOnly && !c->bShow)) continue;
        const std::int64_t r =
            static_cast<std::int64_t>(static_cast<std::int32_t>(c->MaxV)) - static_cast<std::int32_t>(c->MinV);
        if (r > 0 && r < count) count = static_cast<int>(r);
    }
    return count;
}

int TimeColumns(const std::array<const CSCP_CHITEM_II*, 4>& ch) {
    int count = 10;
    for (int i = 0; i < 4; ++i) {
        const CSCP_CHITEM_II* c = ch[static_cast<std::size_t>(i)];
        if (!c || IsPartner(i, *c) || !c->bShow) continue;
        const std::int64_t s = static_cast<std::int64_t>(c->end) - c->start;
        // Unlike in ValueDivisions, an empty or reversed span counts too, held at -1 at least, so
        // a caller must be ready for 0 or -1.
        if (s < count) count = static_cast<int>(std::max<std::int64_t>(s, -1));
    }
    return count;
}

void BoundSpan(CSCP_CHITEM_II& c, std::int32_t count) {
    c.end = std::min(c.end, count - 1);
    // Widening comes after bounding and may pass the newest sample: count 5, start 3 and end 9
    // give end 4, then 5. The polyline and envelope functions bound it again.
    if (c.end == c.start + 1) c.end = c.start + 2;
}

void AdjustRange(std::int64_t& max, std::int64_t& min) {
    // The absolute value moves both limits outward whatever their sign: -1000 becomes -990 as max,
    // -2000 becomes -2020 as min. Below 100 in magnitude the margin truncates to 0, so equal
    // limits of 50 stay equal and end as 150 and -50.
    max += std::llabs(static_cast<std::int64_t>(static_cast<double>(max) * 0.01));
    min -= std::llabs(static_cast<std::int64_t>(static_cast<double>(min) * 0.01));
    if (max == min) {
        max += 100;
        min -= 100;
    }
}

std::string ScopeValueText(const std::string& format, double value) {
    std::string s = format.empty() ? std::string() : FormatFloatStr(format, value);
    return s.empty() ? FormatFloatStr("%0.2f", value) : s;
}

}  // namespace kivo
