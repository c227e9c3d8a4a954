// The plot limits and scales, the cursor's nearest point and the zoom of the
// shown band.
#include <gtest/gtest.h>

#include <cmath>

#include "tuning/Bode_view.h"

namespace kivo {
namespace {

// A set with an analysed frequency axis of `bins` points at `fs` for n points.
BODE_DS AxisSet(int n, int fs, const std::vector<double>& mag = {}) {
    BODE_DS s;
    EXPECT_TRUE(s.InitDataArray(n));
    s.nSampleRate = fs;
    const int bins = BODE_DS::BandOf(n, fs);
    s.sys_frq.resize(static_cast<std::size_t>(bins));
    s.sys_frq_log.resize(s.sys_frq.size());
    s.sys_mag.assign(s.sys_frq.size(), 0);
    s.sys_phs.assign(s.sys_frq.size(), 0);
    s.sys_phs_mod.assign(s.sys_frq.size(), 0);
    for (int k = 0; k < bins; ++k) {
        s.sys_frq[static_cast<std::size_t>(k)] = BODE_DS::BinFrequency(fs, k, n);
        s.sys_frq_log[static_cast<std::size_t>(k)] = k == 0 ? 0 : std::log10(s.sys_frq[static_cast<std::size_t>(k)]);
    }
    for (std::size_t k = 0; k < mag.size() && k < s.sys_mag.size(); ++k) s.sys_mag[k] = mag[k];
    s.nBand = bins;
    EXPECT_TRUE(s.Find_StartEnd());
    s.bReady = 1;
    return s;
}

TEST(BodeView, MagnitudeRangeAndScales) {
    struct Case {
        double lo, hi;
        double min, max;
    };
    const Case cases[] = {{-4.2, 12.7, -16, 16}, {-20.5, 7, -23, 23}, {0, 0, -3, 3}};
    for (const Case& c : cases) {
        BODE_DS s = AxisSet(4096, 8000, {c.lo, c.hi});
        ASSERT_TRUE(FindMinMax(s));
        EXPECT_EQ(s.dMinMag, c.min) << c.lo << ".." << c.hi;
        EXPECT_EQ(s.dMaxMag, c.max) << c.lo << ".." << c.hi;
        EXPECT_EQ(s.dMaxPhs, 180);
        ASSERT_TRUE(CalcScales(s));
        EXPECT_DOUBLE_EQ(s.dSclMag, 130 / (c.max - c.min));
        // Equal samples give the scale of a unit range, not a division by zero.
        EXPECT_EQ(s.dSclX, 130);
        EXPECT_EQ(s.dSclT, 500.0 / s.nE);
    }
    // A band of one point.
    BODE_DS one = AxisSet(4096, 8000);
    one.nS = one.nE = 5;
    ASSERT_TRUE(FindMinMax(one));
    ASSERT_TRUE(CalcScales(one));
    EXPECT_EQ(one.dSclT, 500);
    EXPECT_EQ(one.dSclF, 500);
    // A band beyond the results changes nothing.
    one.nE = 100000;
    EXPECT_FALSE(FindMinMax(one));
}

// Cursor, drag zoom, zoom out and show-all as one table over the R7's and the T7's axis.
TEST(BodeView, CursorAndZoom) {
    struct Case {
        const char* name;
        int fs;
        int nS, nE;                      // band before
        int dragLeft, dragRight, dragH;  // a drag (0 width: a double click)
        bool zoomed;
        int wantS, wantE;
    };
    const Case cases[] = {
        {"12-pixel drag keeps the view", 8000, 0, 1024, 200, 212, 12, false, 0, 1024},
        {"13-pixel drag zooms", 8000, 0, 1024, 200, 213, 5, true, -1, -1},
        {"double click 400..500", 8000, 400, 500, 0, 0, 0, true, 300, 600},
        {"double click stops at the band end", 8000, 800, 1000, 0, 0, 0, true, 600, 1024},
        {"T7 band ends at 2048", 4000, 1500, 2000, 0, 0, 0, true, 1000, 2048},
        {"double click stops at 0", 8000, 10, 100, 0, 0, 0, true, 0, 190},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BODE_DS s = AxisSet(4096, c.fs);
        EXPECT_EQ(s.nE, c.fs == 8000 ? 1024 : 2048);
        s.nS = c.nS;
        s.nE = c.nE;
        ASSERT_TRUE(FindMinMax(s));
        ASSERT_TRUE(CalcScales(s));
        if (c.dragRight > 0) {
            EXPECT_EQ(ZoomIn(s, c.dragLeft, 30, c.dragRight, 30 + c.dragH), c.zoomed);
            if (c.zoomed) {
                EXPECT_LT(s.nS, s.nE);
                EXPECT_GE(s.nS, c.nS);
                EXPECT_LE(s.nE, c.nE);
            }
        } else {
            ZoomOut(s);
        }
        if (c.wantS >= 0) {
            EXPECT_EQ(s.nS, c.wantS);
            EXPECT_EQ(s.nE, c.wantE);
        }
    }
    // The nearest point: a tie goes to the upper one; nothing above keeps the old index.
    BODE_DS s = AxisSet(4096, 8000);
    const double mid = (s.sys_frq_log[10] + s.sys_frq_log[11]) / 2;
    EXPECT_EQ(NearestPoint(s, mid, -1), 11);
    EXPECT_EQ(NearestPoint(s, s.sys_frq_log[10] + 1e-9, -1), 10);
    EXPECT_EQ(NearestPoint(s, 99, 7), 7);
}

}  // namespace
}  // namespace kivo
