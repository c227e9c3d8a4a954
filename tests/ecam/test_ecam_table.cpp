// The cam table and its curve interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "ecam/Ecam_ds.h"
#include "shell/Globals.h"

namespace kivo {
namespace {

// A table of n areas with pY[i] = start + step * i.
void Ramp(CECAM_TABLE& t, int areas, std::int64_t start, std::int64_t step) {
    ASSERT_TRUE(t.InitTable(areas + 1)) << gLastError.get();
    for (int i = 0; i <= areas; ++i) t.pY[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(start + step * i);
}

struct RampCase {
    const char* name;
    bool second;  // CaleCurve_II
    int areas, L;
    std::int64_t start, step;
    double v;  // velocity per sample everywhere
};

TEST(CamTable, RampGivesConstantVelocityWithoutKinkAtTheWrap) {
    const RampCase cases[] = {
        {"ramp of 1000 per area, 10 steps", false, 5, 10, 0, 1000, 100},
        {"second form, 11 steps per area", true, 5, 10, 0, 1100, 100},
        {"falling ramp", false, 8, 4, 400, -20, -5},
        {"lead beyond 32 bits", false, 5, 10, -2000000000, 800000000, 80000000},
        {"720 areas", false, 720, 2, 7, 3, 1.5},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.name);
        CECAM_TABLE t;
        Ramp(t, c.areas, c.start, c.step);
        ASSERT_TRUE(c.second ? t.CaleCurve_II(c.L) : t.CalcCurve(c.L)) << gLastError.get();
        const int S = c.second ? c.L + 1 : c.L;
        ASSERT_EQ(t.nTotDetailNo, c.areas * S + 1);
        EXPECT_EQ(t.cY.nOffSetH, c.step * c.areas);
        EXPECT_EQ(t.cV0.nOffSetH, 0);
        for (int h = 0; h < t.nTotDetailNo; ++h) {
            const std::size_t k = static_cast<std::size_t>(h);
            ASSERT_NEAR(t.cV.pData[k], c.v, 1e-9 * std::fabs(c.v)) << "sample " << h;
            ASSERT_NEAR(t.cA.pData[k], 0, 1e-9 * std::fabs(c.v)) << "sample " << h;
            ASSERT_NEAR(t.cY.pData[k], static_cast<double>(c.start) + c.v * h, 1e-6 * std::fabs(c.v) * S)
                << "sample " << h;
        }
        EXPECT_EQ(t.cY.pData.back(), static_cast<double>(t.pY.back()));
        if (c.second) continue;  // the second form's cubic leaves rounding noise in A
        // A flat velocity range is widened, maximum above minimum.
        EXPECT_NEAR(t.cV.dMaxV, c.v + std::fabs(c.v) * 0.01, 1e-6 * std::fabs(c.v));
        EXPECT_NEAR(t.cV.dMinV, c.v - std::fabs(c.v) * 0.01, 1e-6 * std::fabs(c.v));
        EXPECT_EQ(t.cA.dMaxV, 0);
        EXPECT_EQ(t.cA.dMinV, 0);
    }
}

TEST(CamTable, CosineCamMatchesItsClosedForm) {
    constexpr int N = 720, L = 10;
    constexpr double R = 1e9, w = 2 * std::numbers::pi / (N * L);  // radians per sample
    CECAM_TABLE t;
    ASSERT_TRUE(t.InitTable(N + 1));
    for (int i = 0; i <= N; ++i)
        t.pY[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::lround(R * (1 - std::cos(w * L * i))));
    ASSERT_TRUE(t.CalcCurve(L)) << gLastError.get();
    const double vAmp = R * w, aAmp = R * w * w;
    double worstY = 0, worstV = 0, worstA = 0;
    for (int h = 0; h < t.nTotDetailNo; ++h) {
        const std::size_t k = static_cast<std::size_t>(h);
        worstY = std::max(worstY, std::fabs(t.cY.pData[k] - R * (1 - std::cos(w * h))) / R);
        worstV = std::max(worstV, std::fabs(t.cV.pData[k] - vAmp * std::sin(w * h)) / vAmp);
        worstA = std::max(worstA, std::fabs(t.cA.pData[k] - aAmp * std::cos(w * h)) / aAmp);
    }
    EXPECT_LT(worstY, 1e-6);
    EXPECT_LT(worstV, 1e-3);
    // The tangents come from a second-order stencil, so the acceleration at
    // the points is off by about a third of the angle step (0.44 % here).
    EXPECT_LT(worstA, 5e-3);
    EXPECT_EQ(t.cY.pData.back(), static_cast<double>(t.pY[N]));
}

TEST(CamTable, RefusedSizesKeepTheTable) {
    CECAM_TABLE t;
    Ramp(t, 5, 0, 1000);
    for (int points : {5, 722, 0, -1}) {
        SCOPED_TRACE(points);
        EXPECT_FALSE(t.InitTable(points));
        EXPECT_EQ(gLastError.get(), "CECAM_TABLE::InitTable() failed! \n:Area size out of range! Must in 5~720.");
        EXPECT_EQ(t.nTotP, 6);
        EXPECT_EQ(t.nArea, 5);
        ASSERT_EQ(t.pY.size(), 6u);
        EXPECT_EQ(t.pY[5], 5000);
    }
    EXPECT_TRUE(t.InitTable(721));
    EXPECT_EQ(t.nArea, 720);
    // Less than one step per area is refused, the curves untouched.
    Ramp(t, 5, 0, 1000);
    ASSERT_TRUE(t.CalcCurve(10));
    for (int L : {0, -3}) {
        EXPECT_FALSE(t.CalcCurve(L));
        EXPECT_NE(gLastError.get().find("At nStep=100"), std::string::npos) << gLastError.get();
        EXPECT_FALSE(t.CaleCurve_II(L));
        EXPECT_EQ(t.nTotDetailNo, 51);
        EXPECT_EQ(t.cV.pData.size(), 51u);
    }
    CECAM_TABLE empty;
    EXPECT_FALSE(empty.CalcCurve(10));
}

TEST(CamTable, FlatCurvesAndSmoothing) {
    CECAM_TABLE t;
    Ramp(t, 5, 77, 0);  // all points equal
    ASSERT_TRUE(t.CalcCurve(10));
    EXPECT_EQ(t.cV.dMaxV, 0);
    EXPECT_EQ(t.cV.dMinV, 0);
    EXPECT_EQ(t.cA.dMaxV, 0);
    for (int s : {0, 1}) {
        t.nScurveNo = s;
        Ramp(t, 6, 0, 10);
        t.pY[3] = 100;  // a bump, so that the velocity varies
        ASSERT_TRUE(t.CalcCurve(10));
        EXPECT_EQ(t.cV0.pData, t.cV.pData);
    }
    t.nScurveNo = 2;
    ASSERT_TRUE(t.CalcCurve(10));
    EXPECT_DOUBLE_EQ(t.cV0.pData[0], t.cV.pData[0] / 20);
    double sum = 0;
    for (int k = 0; k < 20; ++k) sum += t.cV.pData[static_cast<std::size_t>(k)];
    EXPECT_NEAR(t.cV0.pData[19], sum / 20, 1e-12);
    sum = 0;
    for (int k = 21; k <= 40; ++k) sum += t.cV.pData[static_cast<std::size_t>(k)];
    EXPECT_NEAR(t.cV0.pData[40], sum / 20, 1e-12);
}

TEST(CamCurve, MaxMinAndScale) {
    CURVEINF c;
    EXPECT_EQ(c.nSize, 10);
    ASSERT_TRUE(c.SetSize(5));
    c.pData = {3, -2, 8, 1, 0};
    c.FindMaxMin(1, 3);
    EXPECT_EQ(c.dMaxV, 8);
    EXPECT_EQ(c.dMinV, -2);
    c.SetScale(468, 220);
    EXPECT_DOUBLE_EQ(c.d_X2, 234);
    EXPECT_DOUBLE_EQ(c.d_Y, 22);
    // One sample and a flat range: width 1 and height 1.
    c.FindMaxMin(2, 2);
    c.SetScale(468, 220);
    EXPECT_DOUBLE_EQ(c.d_X2, 468);
    EXPECT_DOUBLE_EQ(c.d_Y, 220);
}

}  // namespace
}  // namespace kivo
