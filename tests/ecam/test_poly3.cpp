// The 3-polynomial point list.
#include <gtest/gtest.h>

#include <vector>

#include "ecam/Poly3_ds.h"
#include "shell/Globals.h"

namespace kivo {
namespace {

// Sets the angles alone. Positions, segment types and handle angles stay as SetPointNo leaves
// them, so a test that depends on those must set them itself.
CPOLY3 WithAngles(const std::vector<double>& deg) {
    CPOLY3 p;
    EXPECT_TRUE(p.SetPointNo(static_cast<std::int32_t>(deg.size())));
    for (std::size_t i = 0; i < deg.size(); ++i) p.pPoint[i].dDeg = deg[i];
    return p;
}

TEST(Poly3, StepNumberFromTheAngleSteps) {
    struct Case {
        const char* name;
        std::vector<double> deg;
        int steps;
    };
    const Case cases[] = {
        {"equal steps of 72: 2 divides", {0, 72, 144, 216, 288, 360}, 1},
        {"equal steps of 5: no divisor below 5 / 2", {0, 5, 10, 15}, 0},
        {"equal steps of 9: 3 divides", {0, 9, 18}, 2},
        {"60 then 90: g = 30", {0, 60, 150}, 2},
        {"90 then 60: first step reduced to 30", {0, 90, 150}, 1},
        {"60 then 61: remainder 1 keeps g = 60", {0, 60, 121}, 1},
        {"equal angles: steps of 0", {10, 10, 10}, 0},
        {"a falling angle: g = 1, no division by 0", {0, 90, 30}, 90},
        {"a zero step among others", {0, 0, 45}, 0},
        {"a single point", {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPOLY3 p = WithAngles(c.deg);
        // No case expects -7, so a case that expects 0 cannot pass just because FindMCD_DEG left
        // the field alone.
        p.nStepNo = -7;
        EXPECT_TRUE(p.FindMCD_DEG());
        EXPECT_EQ(p.nStepNo, c.steps);
    }
    // A new list already holds the angles 0, 72 and so on up to 360, so it must give the same 1 as
    // the first case.
    CPOLY3 fresh;
    fresh.FindMCD_DEG();
    EXPECT_EQ(fresh.nStepNo, 1);
}

TEST(Poly3, HandleAnglesGiveSlopes) {
    // At 90 and 270 the tangent has no finite value and the slope is defined as 0. 405.7 must give
    // exactly 1: the full turn and the fraction both drop out, because the tangent of 45.7 degrees
    // is about 1.025 and would miss the tolerance.
    const struct {
        double angle, slope;
    } cases[] = {{45, 1}, {135, -1}, {-45, -1}, {90, 0}, {270, 0}, {0, 0}, {180, 0}, {405.7, 1}, {-360, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(Poly3HandleSlope(c.angle), c.slope, 1e-12);
    }
}

TEST(Poly3, SegmentsReachTheirEndPoints) {
    CPOLY3 p = WithAngles({0, 90, 180, 270});
    const double pos[] = {0, 1000, 400, 400};
    // The type at a point describes the segment that starts there. Four points make three
    // segments, so the last 3 has no segment to shape.
    const int types[] = {2, 3, 1, 3};
    for (int i = 0; i < 4; ++i) {
        p.pPoint[static_cast<std::size_t>(i)].dPos = pos[i];
        p.pPoint[static_cast<std::size_t>(i)].nType = types[i];
    }
    p.pPoint[1].dAngle1 = 45;   // cubic starting with slope 1
    p.pPoint[1].dAngle2 = 135;  // and ending with slope -1
    // nStepNo counts the details between two points, so 9 gives 10 steps per segment. Three
    // segments give 3 * 10 + 1 = 31 details, and points 0 to 3 sit at details 0, 10, 20 and 30.
    p.nStepNo = 9;
    ASSERT_TRUE(p.CalcDetail()) << gLastError.get();
    ASSERT_EQ(p.nTotStepNo, 31);
    // Constant acceleration from 0 to 1000 in 10 steps: G = 1000, position 250 halfway.
    EXPECT_NEAR(p.pDetail[5].dPos, 250, 1e-9);
    EXPECT_DOUBLE_EQ(p.pDetail[5].dDeg, 45);
    EXPECT_EQ(p.pDetail[1].dSlope1, 0);
    EXPECT_EQ(p.pDetail[1].dSlope2, 0);  // type 2 clears the second slope
    // The cubic starts at point 1 with its slopes; the line in 10 equal steps.
    EXPECT_DOUBLE_EQ(p.pDetail[10].dPos, 1000);
    EXPECT_NEAR(p.pDetail[11].dSlope1, 1, 1e-12);
    EXPECT_NEAR(p.pDetail[11].dSlope2, -1, 1e-12);
    EXPECT_DOUBLE_EQ(p.pDetail[20].dPos, 400);
    EXPECT_DOUBLE_EQ(p.pDetail[25].dPos, 400);
    EXPECT_DOUBLE_EQ(p.pDetail[30].dDeg, 270);
    EXPECT_DOUBLE_EQ(p.pDetail[30].dPos, 400);
    ASSERT_TRUE(p.FindMaxMin());
    EXPECT_EQ(p.dMinPos, 0);
    // The upper limit is the highest position plus a tenth. It is a lower bound here because the
    // cubic leaves 1000 with a rising slope and may pass it.
    EXPECT_GE(p.dMaxPos, 1000 * 1.1);
}

TEST(Poly3, DrawingLimits) {
    // Both flat curves end at 1.1, so a maximum below 1 counts as 1 before the tenth is added. The
    // lower limit stays at the curve's own value, which keeps the two limits apart.
    for (double v : {0.5, 0.0}) {
        SCOPED_TRACE(v);
        CPOLY3 p = WithAngles({0, 180, 360});
        for (auto& pt : p.pPoint) pt.dPos = v;
        p.nStepNo = 3;
        ASSERT_TRUE(p.CalcDetail());
        p.FindMaxMin();
        EXPECT_DOUBLE_EQ(p.dMaxPos, 1.1);
        EXPECT_DOUBLE_EQ(p.dMinPos, v);
    }
}

TEST(Poly3, RefusalsChangeNothing) {
    CPOLY3 p = WithAngles({0, 90, 180});
    p.nStepNo = 1;
    ASSERT_TRUE(p.CalcDetail());
    const auto before = p.pDetail.size();
    struct Case {
        const char* name;
        std::vector<double> deg;
        int type;
        const char* text;
    };
    const Case cases[] = {
        {"one point", {0}, 3, "At least two points"},
        {"falling angles", {0, 90, 45}, 3, "must not fall"},
        {"segment type 4", {0, 90, 180}, 4, "Unknown segment type at point 1: 4"},
        {"segment type -1", {0, 90, 180}, -1, "Unknown segment type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPOLY3 q = WithAngles(c.deg);
        q.pPoint[0].nType = c.type;
        // The copied details and count are the old result that a refused CalcDetail must leave in
        // place. With nStepNo 1 and two segments that is 2 * 2 + 1 = 5 details.
        q.pDetail = p.pDetail;
        q.nTotStepNo = p.nTotStepNo;
        EXPECT_FALSE(q.CalcDetail());
        EXPECT_NE(gLastError.get().find(c.text), std::string::npos) << gLastError.get();
        EXPECT_EQ(q.pDetail.size(), before);
        EXPECT_EQ(q.nTotStepNo, p.nTotStepNo);
    }
    // Insert and Delete check their index.
    POLY3_POINT extra;
    extra.dDeg = 45;
    // With three points Insert takes indexes 0 to 3, where 3 appends, while Delete takes 0 to 2.
    for (int bad : {-1, 4}) EXPECT_FALSE(p.Insert(bad, extra));
    for (int bad : {-1, 3}) EXPECT_FALSE(p.Delete(bad));
    EXPECT_EQ(p.nPointNo, 3);
    EXPECT_TRUE(p.Insert(1, extra));
    EXPECT_EQ(p.nPointNo, 4);
    EXPECT_EQ(p.pPoint[1].dDeg, 45);
    EXPECT_EQ(p.nStepNo, 1);  // steps 45, 45, 90: g = 45
    EXPECT_TRUE(p.Delete(3));
    EXPECT_EQ(p.nPointNo, 3);
    // The list becomes 0, 45, 90, 45. Insert accepts this falling order; it is CalcDetail that
    // refuses it.
    EXPECT_TRUE(p.Insert(3, extra));  // at the end
}

}  // namespace
}  // namespace kivo
