// The 3-polynomial page's editing rules: what the pointer is over, dragging
// inside the limits, inserting and deleting points and grid rows, the kind
// cells and the developer's quick table.
#include <gtest/gtest.h>

#include <cmath>

#include "ecam/CamEdit.h"
#include "ecam/Poly3Edit.h"
#include "ecam/Poly3Sample.h"
#include "shell/TextsFixture.h"

namespace kivo {
namespace {

using Poly3Editing = test::TextsTest;

// The new curve drawn: details computed, display range 100..-100 scaled.
CPOLY3 Drawn() {
    // FindMCD_DEG must come before CalcDetail, because it sets the nStepNo that decides how many
    // details are computed. Here it is 1, so the five segments give 11 details, 36 degrees apart.
    CPOLY3 p;
    p.FindMCD_DEG();
    EXPECT_TRUE(p.CalcDetail());
    // The fixed range of 200 units makes one pixel of chart height one unit of position: 50 pixels
    // below the top is position 50, and 100 pixels below is 0.
    p.dMaxPos = 100;
    p.dMinPos = -100;
    return p;
}

TEST_F(Poly3Editing, HoverFindsTheSegmentAndTheNearerPoint) {
    const CPOLY3 p = Drawn();
    const Poly3Scale sc = Poly3ScaleOf(p);
    EXPECT_EQ(sc.Y(100), kPoly3Chart.top);
    EXPECT_EQ(sc.Y(-100), kPoly3Chart.bottom);
    struct Case {
        // The points lie at 0, 72, 144, 216, 288 and 360. newIdx is the segment under the pointer
        // and idxA the nearer of its two ends: the middle of segment 0 is 36, so 35 picks point 0
        // and 37 picks point 1, while both stay in segment 0.
        int deg, newIdx, idxA;
    } cases[] = {{10, 0, 0}, {35, 0, 0}, {37, 0, 1}, {100, 1, 1}, {140, 1, 2}, {359, 4, 5}};
    for (const Case& c : cases) {
        Poly3Hover h;
        Poly3HoverAt(p, sc, kPoly3Chart.left + c.deg, kPoly3Chart.top + 50, h);
        EXPECT_EQ(h.newDeg, c.deg);
        EXPECT_DOUBLE_EQ(h.newPos, 50);
        EXPECT_EQ(h.newIdx, c.newIdx) << c.deg;
        EXPECT_EQ(h.idxA, c.idxA) << c.deg;
        // The nearest detail point lies within half a detail step.
        const double step = 360.0 / (p.pDetail.size() - 1);
        // Half a step is 18 degrees here. The extra degree leaves room for rounding at the middle
        // between two details.
        EXPECT_LE(std::fabs(p.pDetail[static_cast<std::size_t>(h.idxB)].dDeg - c.deg), step / 2 + 1) << c.deg;
    }
}

TEST_F(Poly3Editing, DragHoldsPositionAndDegreeInTheirLimits) {
    CPOLY3 p = Drawn();
    const Poly3Scale sc = Poly3ScaleOf(p);
    // The first point keeps its degree; the position stops at the limit box.
    ASSERT_TRUE(Poly3Drag(p, sc, 0, kPoly3Chart.left + 50, kPoly3Chart.top, 80, -80));
    EXPECT_EQ(p.pPoint[0].dDeg, 0);
    EXPECT_DOUBLE_EQ(p.pPoint[0].dPos, 80);
    // The last point is held at 360 in the same way, although the pointer is at 10 degrees.
    ASSERT_TRUE(Poly3Drag(p, sc, 5, kPoly3Chart.left + 10, kPoly3Chart.bottom, 80, -80));
    EXPECT_EQ(p.pPoint[5].dDeg, 360);
    EXPECT_DOUBLE_EQ(p.pPoint[5].dPos, -80);
    // A middle point stays strictly between its neighbours (72 and 216).
    for (auto [x, deg] : {std::pair{10, 73}, std::pair{300, 215}, std::pair{150, 150}}) {
        // The pointer's degree is clamped to one whole degree inside the neighbours, so 10 becomes
        // 73 and 300 becomes 215, while 150 passes unchanged.
        ASSERT_TRUE(Poly3Drag(p, sc, 2, kPoly3Chart.left + x, kPoly3Chart.top + 100, 80, -80));
        EXPECT_EQ(p.pPoint[2].dDeg, deg) << x;
        EXPECT_DOUBLE_EQ(p.pPoint[2].dPos, 0);
    }
    // Six points have indexes 0 to 5, so 6 names no point.
    EXPECT_FALSE(Poly3Drag(p, sc, 6, 0, 0, 80, -80));
}

TEST_F(Poly3Editing, PointsAndRowsAreRefusedBelowTwo) {
    CPOLY3 p = Drawn();
    std::string err;
    POLY3_POINT q;
    q.dDeg = 100;
    q.dPos = 5;
    // Index 2 means between points 1 and 2, and 100 lies between their 72 and 144.
    ASSERT_TRUE(Poly3InsertPoint(p, 2, q, err)) << err;
    EXPECT_EQ(p.nPointNo, 7);
    EXPECT_EQ(p.pPoint[2].dDeg, 100);
    // Outside the hovered segment, or no segment at all: refused, nothing changes.
    q.dDeg = 150;
    // Point 2 is now the one at 100, so index 2 covers 72 to 100 and 150 falls outside. Index 0
    // has no point before it and 7 none after it, so neither names a segment. CPOLY3::Insert
    // itself would take the index past the last point.
    EXPECT_FALSE(Poly3InsertPoint(p, 2, q, err));
    EXPECT_FALSE(Poly3InsertPoint(p, 0, q, err));
    EXPECT_FALSE(Poly3InsertPoint(p, 7, q, err));
    EXPECT_EQ(p.nPointNo, 7);
    while (p.nPointNo > 2) ASSERT_TRUE(Poly3DeletePoint(p, 1, err)) << err;
    // The loop removed index 1 each time, so the first and last points are left, and a curve needs
    // both.
    EXPECT_FALSE(Poly3DeletePoint(p, 0, err));
    EXPECT_EQ(p.nPointNo, 2);
    EXPECT_FALSE(err.empty());

    std::vector<Poly3Row> rows = Poly3GridRows(CPOLY3{});
    // The new row goes in before the row at the index and pushes the 72 row down to index 2. Its
    // degree and position stay blank for the user to fill in.
    ASSERT_TRUE(Poly3GridInsert(rows, 1));
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[1], (Poly3Row{"", "", "[2]:Constant Acc.", "NA", "NA"}));
    EXPECT_EQ(rows[2][0], "72");
    EXPECT_EQ(rows[6][2], "NA");
    // The index must name an existing row. With seven rows 7 is refused, so a row cannot be
    // appended after the last one, which carries no segment.
    EXPECT_FALSE(Poly3GridInsert(rows, 7));
    ASSERT_TRUE(Poly3GridDelete(rows, 1, err));
    EXPECT_EQ(rows[1][0], "72");
    rows.resize(2);
    EXPECT_FALSE(Poly3GridDelete(rows, 0, err));
    EXPECT_EQ(rows.size(), 2u);
}

TEST_F(Poly3Editing, KindCells) {
    struct Case {
        // The item counts from 0 while the number in the text counts from 1. A straight line has
        // no handles, constant acceleration has the first one, and a cubic has both. Choosing a
        // kind keeps a usable angle that is already there, fills in 90 or 270 for "NA", and blanks
        // handles the kind lacks.
        int item;
        const char *a1, *a2, *want1, *want2;
    } cases[] = {{0, "45", "300", "NA", "NA"},
                 {1, "NA", "NA", "90", "NA"},
                 {1, "30", "200", "30", "NA"},
                 {2, "NA", "NA", "90", "270"},
                 {2, "10", "NA", "10", "270"}};
    for (const Case& c : cases) {
        Poly3Row row{"0", "0", "", c.a1, c.a2};
        Poly3SetKind(row, c.item);
        EXPECT_EQ(row[2], kPoly3KindTexts[c.item]);
        EXPECT_EQ(row[3], c.want1) << c.item << c.a1;
        EXPECT_EQ(row[4], c.want2) << c.item << c.a2;
    }
    EXPECT_EQ(Poly3KindItem("[3]:Cubic Curve"), 2);
    // A bare number with blanks around it is read like the bracketed form. Text without a number,
    // or with a number outside the kinds, gives -1.
    EXPECT_EQ(Poly3KindItem(" 1 "), 0);
    EXPECT_EQ(Poly3KindItem("NA"), -1);
    EXPECT_EQ(Poly3KindItem("[7]:x"), -1);
}

TEST_F(Poly3Editing, DetailRowsScaleAndDragLimitsWiden) {
    CPOLY3 p = Drawn();
    p.pPoint[1].dPos = 2.5;
    ASSERT_TRUE(p.CalcDetail());
    p.FindMaxMin();
    const auto rows = Poly3DetailRows(p, 100);
    ASSERT_EQ(rows.size(), p.pDetail.size());
    // A segment takes nStepNo + 1 detail steps, so with nStepNo 1 point 1 is detail 2. The factor
    // 100 turns its position 2.5 into 250.
    const std::size_t at = static_cast<std::size_t>(p.nStepNo) + 1;  // point 1
    EXPECT_EQ(rows[at][1], "72");
    EXPECT_EQ(rows[at][2], "250");
    // These limits are too narrow for the curve on both sides, so both are replaced. The maximum
    // is cut to a whole number first and the minimum is not.
    std::string maxV = "1", minV = "5";
    Poly3DragLimits(p, maxV, minV);
    EXPECT_EQ(maxV, CamFloatText(std::trunc(p.dMaxPos)));
    EXPECT_EQ(minV, CamFloatText(p.dMinPos));
    // Limits already wider than the curve stay as typed: the function widens a range and does not
    // shrink it.
    maxV = "1000";
    minV = "-1000";
    Poly3DragLimits(p, maxV, minV);
    EXPECT_EQ(maxV, "1000");
    EXPECT_EQ(minV, "-1000");
}

TEST_F(Poly3Editing, QuickTableRamps) {
    std::vector<std::string> cells;
    std::string err;
    // A row's second cell is the target, the third the number of steps and the fourth the kind of
    // ramp. Each ramp starts where the one before ended, the first at the given "0". The start and
    // 4 + 4 + 2 steps make 11 cells, and the blank row adds none.
    ASSERT_TRUE(Poly3QuickTable(
        {{"0", "100", "4", "1"}, {"1", "0", "4", "2"}, {"2", "100", "2", "3"}, {"", "", "", ""}}, "0", cells, err))
        << err;
    // In the second ramp the first quarter of the way falls by 100 * 2 * 0.25 * 0.25 = 12.5, which
    // gives 87.5, and braking mirrors it down to 12.5.
    const std::vector<std::string> want{"0",    "25", "50",   "75", "100",  // straight
                                        "87.5", "50", "12.5", "0",          // constant acceleration, then braking
                                        "50",   "100"};                     // cosine
    EXPECT_EQ(cells, want);
    // Each table breaks one rule: no steps, an unknown kind, a first cell that is no number, and
    // too many steps.
    for (auto rows : std::vector<std::vector<std::array<std::string, 4>>>{{{"0", "100", "0", "1"}},
                                                                          {{"0", "100", "4", "4"}},
                                                                          {{"x", "100", "4", "1"}},
                                                                          {{"0", "100", "721", "1"}}}) {
        cells.clear();
        EXPECT_FALSE(Poly3QuickTable(rows, "0", cells, err)) << rows[0][2];
        EXPECT_TRUE(cells.empty());
    }
}

}  // namespace
}  // namespace kivo
