// Trace drawing: the envelope draws the pixels of the sample-by-sample
// polyline, and the view rules of grid, scales, show all and the bound checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "link/Scope_ds.h"
#include "scope/ScopeDraw.h"
#include "scope/ScopeEnvelope.h"
#include "scope/ScopeSpectrum.h"
#include "scope/ScopeTypes.h"
#include "scope/ScopeView.h"

namespace kivo {
namespace {

struct Canvas {
    Canvas(int w, int h) : px(static_cast<std::size_t>(w) * h, 0xFF000000u) {
        img.px = px.data();
        img.w = w;
        img.h = h;
        img.stride = w;
    }
    std::vector<std::uint32_t> px;
    PLOT_IMAGE img;
};

// A queue of `capacity` holding `n` samples of a random walk, with patched
// runs of 8 samples now and then.
void FillQueue(CQueue_Short& q, int capacity, int n, unsigned seed) {
    ASSERT_TRUE(q.SetSize(capacity));
    std::mt19937 rng(seed);
    std::int32_t v = 0;
    std::vector<std::int32_t> values;
    std::vector<std::uint8_t> flags;
    for (int i = 0; i < n; ++i) {
        v += static_cast<std::int32_t>(rng() % 801) - 400;
        if (rng() % 50 == 0) v = static_cast<std::int32_t>(rng() % 200000) - 100000;  // far outside the range
        values.push_back(v);
        flags.push_back(1);
    }
    for (int i = 0; i + 8 < n; i += 997)
        for (int k = 0; k < 8; ++k) flags[static_cast<std::size_t>(i + k)] = 0;
    // In pieces, as a producer appends them.
    for (int i = 0; i < n; i += 333) {
        const int m = std::min(333, n - i);
        q.IN_N_Flags(values.data() + i, m, flags.data() + i);
    }
}

TEST(ScopeDraw, EnvelopeLightsThePixelsOfThePolyline) {
    struct Case {
        const char* name;
        int capacity, samples;
        std::int32_t start, end;
        bool patchOn;
        int way;
        double maxV, minV;
    };
    const Case cases[] = {
        {"gaps, many samples per column", 200000, 150000, 0, 149999, true, 0, 30000, -30000},
        {"patch colour, wrapped ring", 50000, 123457, 100, 49000, true, 1, 30000, -30000},
        {"patches not shown", 80000, 80000, 333, 79999, true, 2, 20000, -20000},
        {"patching off", 80000, 80000, 0, 70000, false, 0, 32767, -32768},
        {"zoomed to a few samples per column", 80000, 80000, 5000, 6500, true, 0, 5000, -5000},
        {"end past the samples held", 80000, 30000, 10, 79999, true, 2, 30000, -30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQueue_Short q;
        FillQueue(q, c.capacity, c.samples, 7);
        CScopeEnvelope env;
        env.Sync(q);
        TRACE_VIEW v;
        v.left = 60;
        v.top = 15;
        v.dX = 650.0 / (c.end - c.start);
        v.dY = 300.0 / (c.maxV - c.minV);
        v.maxV = static_cast<std::int64_t>(c.maxV);
        v.patchOn = c.patchOn;
        v.drawWay = c.way;
        v.colour = 0xFFFFFF00;
        v.patchColour = 0xFFFF0000;
        Canvas a(772, 417), b(772, 417);
        DrawTracePolyline(a.img, v, q, c.start, c.end);
        DrawTraceEnvelope(b.img, v, q, env, c.start, c.end);
        int diff = 0, lit = 0;
        for (std::size_t i = 0; i < a.px.size(); ++i) {
            diff += a.px[i] != b.px[i];
            lit += a.px[i] != 0xFF000000u;
        }
        EXPECT_EQ(diff, 0);
        EXPECT_GT(lit, 1000);
    }
}

TEST(ScopeDraw, EnvelopeFollowsTheQueueAsSamplesArrive) {
    CQueue_Short q;
    ASSERT_TRUE(q.SetSize(1000));
    CScopeEnvelope env;
    std::vector<std::int32_t> all;
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::int32_t> v(77);
        for (auto& x : v) x = static_cast<std::int32_t>(rng() % 10000) - 5000;
        q.IN_N(v.data(), 77, 1);
        all.insert(all.end(), v.begin(), v.end());
        env.Sync(q);
        // The newest 500 samples against a plain pass.
        const std::int32_t n = std::min<std::int32_t>(500, q.Count());
        const std::int32_t oldest = (q.WriteIndex() - q.Count() + 1000) % 1000;
        const CScopeEnvelope::Span s = env.Range(q, oldest + q.Count() - n, n);
        const auto first = all.end() - n;
        EXPECT_EQ(s.min, *std::min_element(first, all.end()));
        EXPECT_EQ(s.max, *std::max_element(first, all.end()));
        EXPECT_FALSE(s.patched);
    }
}

TEST(ScopeDraw, EnvelopeRangesOfEveryLengthMatchAPlainPass) {
    // A full ring of a size that is no power of two, so ranges climb and
    // descend the levels from unaligned ends, wrap, and end in a short block.
    constexpr std::int32_t kCap = 50000;
    CQueue_Short q;
    ASSERT_TRUE(q.SetSize(kCap));
    std::vector<std::int32_t> v(kCap + 1234);
    std::mt19937 rng(11);
    for (auto& x : v) x = static_cast<std::int32_t>(rng() % 200001) - 100000;
    q.IN_N(v.data(), static_cast<std::int32_t>(v.size()), 1);  // wraps once
    CScopeEnvelope env;
    env.Rebuild(q);
    std::vector<std::int32_t> slots(kCap);  // slot contents, as the ring holds them
    for (std::int32_t i = 0; i < kCap; ++i) slots[static_cast<std::size_t>(i)] = q.ValueAt(i);
    for (int t = 0; t < 400; ++t) {
        const std::int32_t slot = static_cast<std::int32_t>(rng() % kCap);
        const std::int32_t n = t < 40 ? t + 1 : static_cast<std::int32_t>(rng() % kCap) + 1;
        std::int32_t mn = std::numeric_limits<std::int32_t>::max(), mx = std::numeric_limits<std::int32_t>::min();
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t x = slots[static_cast<std::size_t>((slot + i) % kCap)];
            mn = std::min(mn, x);
            mx = std::max(mx, x);
        }
        const CScopeEnvelope::Span s = env.Range(q, slot, n);
        ASSERT_EQ(s.min, mn) << "slot " << slot << " n " << n;
        ASSERT_EQ(s.max, mx) << "slot " << slot << " n " << n;
    }
}

TEST(ScopeDraw, GridAndScaleDivisions) {
    std::array<CSCP_CHITEM_II, 4> ch;
    for (auto& c : ch) {
        c.bUsed = 1;
        c.bShow = 1;
        c.MaxV = 32767;
        c.MinV = -32768;
        c.start = 0;
        c.end = 1000;
    }
    std::array<const CSCP_CHITEM_II*, 4> p{&ch[0], &ch[1], &ch[2], &ch[3]};
    EXPECT_EQ(ValueDivisions(p, true, false), 10);
    ch[1].MaxV = 104;
    ch[1].MinV = 100;  // range 4: 4 rows, 5 labels
    EXPECT_EQ(ValueDivisions(p, true, false), 4);
    ch[1].MaxV = ch[1].MinV = 5;  // a range of 0 counts for nothing
    ch[2].MaxV = 0x100000003LL;   // the low halves wrap: 3 - (-32768)
    EXPECT_EQ(ValueDivisions(p, true, false), 10);
    ch[2].nChFlag = CHFLAG_B32;  // a partner is not counted
    ch[2].MaxV = 7;
    ch[2].MinV = 5;
    EXPECT_EQ(ValueDivisions(p, true, false), 10);

    ch[0].end = 3;
    EXPECT_EQ(TimeColumns(p), 3);
    CSCP_CHITEM_II two;
    two.start = 10;
    two.end = 11;
    BoundSpan(two, 100);
    EXPECT_EQ(two.end, 12);  // two samples are widened to three
    two.end = 500;
    BoundSpan(two, 100);
    EXPECT_EQ(two.end, 99);  // bounded to the samples held
}

TEST(ScopeDraw, ShowAllAdjustmentAndValueTexts) {
    struct Case {
        std::int64_t v, max, min;
    };
    for (const Case& c : {Case{500, 505, 495}, Case{50, 150, -50}, Case{-2000, -1980, -2020}}) {
        std::int64_t mx = c.v, mn = c.v;
        AdjustRange(mx, mn);
        EXPECT_EQ(mx, c.max) << c.v;
        EXPECT_EQ(mn, c.min) << c.v;
    }
    EXPECT_EQ(ScopeValueText("%10.3f", 1.5), "     1.500");
    // Anything but one floating conversion falls back to two decimals.
    for (const char* bad : {"", "%s", "%d", "%f %f", "%n", "abc"}) EXPECT_EQ(ScopeValueText(bad, 1.5), "1.50") << bad;
}

TEST(ScopeView, BoundChecks) {
    struct Case {
        std::int32_t s, e, cap, s2, e2;
        bool ok;
    };
    const Case cases[] = {{50, 50, 1000, 49, 51, true},
                          {0, 0, 1000, 0, 1, true},
                          {-5, 5000, 1000, 0, 999, true},
                          {0, 0, 1, 0, 0, false},
                          {700, 600, 1000, 698, 699, true}};
    for (const Case& c : cases) {
        std::int32_t s = c.s, e = c.e;
        EXPECT_EQ(CheckNew_start_end(s, e, c.cap), c.ok) << c.s << ".." << c.e;
        EXPECT_EQ(s, c.s2);
        EXPECT_EQ(e, c.e2);
    }
    std::int64_t mx = 100, mn = 100;
    EXPECT_TRUE(CheckNew_Max_Min(false, mx, mn));
    EXPECT_EQ(mx, 101);
    EXPECT_EQ(mn, 99);
    mx = 99999;
    mn = -99999;
    EXPECT_TRUE(CheckNew_Max_Min(false, mx, mn));
    EXPECT_EQ(mx, 32767);
    EXPECT_EQ(mn, -32768);
    mx = 5000000000LL;
    mn = -5000000000LL;
    EXPECT_TRUE(CheckNew_Max_Min(true, mx, mn));
    EXPECT_EQ(mx, 2147483647LL);
    EXPECT_EQ(mn, -2147483648LL);
    mx = mn = 32767;
    EXPECT_TRUE(CheckNew_Max_Min(false, mx, mn));
    EXPECT_EQ(mx, 32767);
    EXPECT_EQ(mn, 32766);
}

TEST(ScopeView, HistoryKeepsNineteenViewsNewestFirst) {
    CViewHistory h;
    for (int k = 0; k < 25; ++k) {
        VIEW_ENTRY v;
        v.ch[0][0] = k;
        h.Push(v);
    }
    const std::vector<std::string> items = h.MenuCaptions();
    ASSERT_EQ(items.size(), 19u);
    EXPECT_EQ(items[0], "[" + std::to_string((h.Tail() + 19) % 20) + "] Max=");
    EXPECT_EQ(h.Slot(CViewHistory::SlotOfCaption(items[0])).ch[0][0], 24);
    EXPECT_EQ(CViewHistory::SlotOfCaption("[7] Max="), 7);
    EXPECT_EQ(CViewHistory::SlotOfCaption("[x] Max="), -1);
    VIEW_ENTRY out;
    for (int k = 24; k >= 6; --k) {
        ASSERT_TRUE(h.Pop(out));
        EXPECT_EQ(out.ch[0][0], k);
    }
    EXPECT_FALSE(h.Pop(out));
}

// A tone of known frequency lands on its frequency whatever sample time the
// capture chose; the fixed-rate types keep their own rate.
TEST(ScopeSpectrum, AToneLandsOnItsFrequency) {
    struct Case {
        const char* name;
        int type;
        int unitMs;     // nL_T_Unit
        int oldHigh;    // nH_L_Baud_old
        double ts;      // the capture's sample time, ms
        double toneHz;
    } cases[] = {
        {"low baud at 2 ms", SCOPE_LOW_BAUD, 2, 0, 2, 60},
        {"low baud at 5 ms", SCOPE_LOW_BAUD, 5, 0, 5, 60},
        {"old rate at 4 ms", SCOPE_R7_OLD, 4, 0, 4, 30},
        {"old rate, high baud", SCOPE_R7_OLD, -1, 1, 0.125, 1500},
        {"8K", SCOPE_R7_8K, -1, 0, 0.125, 1500},
        {"T7 4K", SCOPE_T7_4K, -1, 0, 0.25, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQueue_Short q;
        ASSERT_TRUE(q.SetSize(4096));
        CSCP_CHITEM_II ch;
        ch.bUsed = ch.bShow = 1;
        ch.queue = &q;
        CSCP_CHITEM_II* items[1] = {&ch};
        CScopeSpectrum spectrum;
        ASSERT_TRUE(spectrum.SetChannels(1, items));
        float** in = nullptr;
        constexpr long kN = 2048;
        ASSERT_TRUE(spectrum.PrepareBuffers(&in, kN));
        for (long k = 0; k < kN; ++k)
            in[0][k] = static_cast<float>(1000 * std::sin(2 * 3.14159265358979 * c.toneHz * k * c.ts / 1000));
        spectrum.ComputeSpectrum();
        const float* mag = spectrum.Magnitudes(0);
        const long peak = std::max_element(mag + 1, mag + spectrum.HalfSize()) - mag;
        CSCP_INF inf;
        inf.nScopeType = static_cast<std::int16_t>(c.type);
        inf.nL_T_Unit = static_cast<std::int16_t>(c.unitMs);
        inf.nH_L_Baud_old = static_cast<std::int16_t>(c.oldHigh);
        const double hz = HzPerLine(&inf, spectrum.HalfSize());
        EXPECT_NEAR(peak * hz, c.toneHz, hz);
    }
}

}  // namespace
}  // namespace kivo
