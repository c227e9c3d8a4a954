// The 3-polynomial page's table steps: the point grid read into the curve,
// and the sampling of its segments into the cam table.
#include <gtest/gtest.h>

#include <cmath>

#include "ecam/CamEdit.h"
#include "ecam/Poly3Sample.h"
#include "shell/TextsFixture.h"

namespace kivo {
namespace {

using Poly3Sampling = test::TextsTest;

// The angle cells default to "NA", as straight segments and the closing row have no handles.
std::array<std::string, 5> Row(const char* deg, const char* pos, const char* kind, const char* a1 = "NA",
                               const char* a2 = "NA") {
    return {deg, pos, kind, a1, a2};
}

TEST_F(Poly3Sampling, NewCurveAndItsSamples) {
    CPOLY3 poly;
    const auto rows = Poly3GridRows(poly);
    ASSERT_EQ(rows.size(), 6u);
    const char* degs[] = {"0", "72", "144", "216", "288", "360"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[static_cast<std::size_t>(i)][0], degs[i]);
        EXPECT_EQ(rows[static_cast<std::size_t>(i)][1], "0");
    }
    EXPECT_EQ(rows[0][2], "[3]:Cubic Curve");
    EXPECT_EQ(rows[0][3], "90");
    EXPECT_EQ(rows[0][4], "270");
    // Six points bound five segments, so the last row has a degree and a position but no kind or
    // handles.
    EXPECT_EQ(rows[5][2], "NA");
    EXPECT_EQ(rows[5][4], "NA");

    // Two straight segments 0 -> 1000 over 0..60 degrees and flat on.
    std::string err;
    ASSERT_TRUE(Poly3ReadGrid(
        {Row("0", "0", "[1]:Constant Line"), Row("60", "1000", "[1]:Constant Line"), Row("360", "1000", "NA")}, poly,
        err))
        << err;
    std::vector<std::string> row;
    // A step of 5 degrees divides the turn into 72 parts, and both ends are sampled, which makes
    // 73 values. The first segment spans 60 / 5 = 12 samples, so sample 1 is a twelfth of 1000 and
    // sample 12 is the first on the flat part.
    ASSERT_TRUE(Poly3Sample(poly, "5", 1, row, err)) << err;
    ASSERT_EQ(row.size(), 73u);  // N = 72
    EXPECT_EQ(row[0], "0");
    EXPECT_EQ(row[1], CamFloatText(1000.0 / 12));
    EXPECT_EQ(row[11], CamFloatText(11 * 1000.0 / 12));
    EXPECT_EQ(row[12], "1000");
    EXPECT_EQ(row[72], "1000");
    // 360 / 7 is about 51.4, and the count is cut to 51 parts, so a step need not divide the turn
    // evenly.
    ASSERT_TRUE(Poly3Sample(poly, "7", 100, row, err));
    ASSERT_EQ(row.size(), 52u);    // N = 51
    EXPECT_EQ(row[51], "100000");  // the item "0.01": positions times 100
}

TEST_F(Poly3Sampling, CubicWithFlatEndsIsTheSmoothStep) {
    CPOLY3 poly;
    std::string err;
    ASSERT_TRUE(Poly3ReadGrid({Row("0", "0", "[3]:Cubic Curve", "0", "0"),
                               Row("180", "5000", "[3]:Cubic Curve", "0", "0"), Row("360", "5000", "NA")},
                              poly, err))
        << err;
    // Poly3ReadGrid already turns the handle angles into slopes, and the sampling relies on them.
    // A handle of 0 degrees is a flat end.
    ASSERT_NEAR(poly.pPoint[0].dSlope1, 0, 1e-9);
    ASSERT_NEAR(poly.pPoint[0].dSlope2, 0, 1e-9);
    std::vector<std::string> row;
    ASSERT_TRUE(Poly3Sample(poly, "5", 1, row, err)) << err;
    // Segment 0: samples 0..35, s = 36, G = 100, S = 3600.
    for (int j : {0, 9, 18, 27, 35}) {
        // u runs from 0 to 1 over the segment and equals j / 36. At j = 9 it is 0.25, so the
        // position is 5000 * (0.1875 - 0.03125) = 781.25; at j = 18 it is exactly half, 2500.
        // Sample 36 already belongs to the next segment.
        const double u = 100.0 * j / 3600;
        EXPECT_NEAR(std::stod(row[static_cast<std::size_t>(j)]), 5000 * (3 * u * u - 2 * u * u * u), 1e-6) << j;
    }
}

TEST_F(Poly3Sampling, RefusedGridsAndStepsChangeNothing) {
    CPOLY3 poly;
    // The grid text of the untouched curve is the reference. Reading a grid must therefore check
    // all of it before storing anything, since "falling" goes wrong only in its third row.
    const auto before = Poly3GridRows(poly);
    struct Case {
        const char* what;
        std::vector<std::array<std::string, 5>> rows;
    } cases[] = {
        {"falling", {Row("0", "0", "[1]:Constant Line"), Row("90", "1", "[1]:Constant Line"), Row("80", "2", "NA")}},
        {"abc", {Row("0", "abc", "[1]:Constant Line"), Row("360", "1", "NA")}},
        {"one point", {Row("0", "0", "NA")}},
        {"beyond 360", {Row("0", "0", "[1]:Constant Line"), Row("400", "1", "NA")}},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(Poly3ReadGrid(c.rows, poly, err)) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
        EXPECT_EQ(Poly3GridRows(poly), before) << c.what;
    }
    // The placeholder shows that a refused step leaves the caller's row as it was, not emptied or
    // half filled. The step must be a whole number from 1 to 360, so "2.5" is refused although 360
    // / 2.5 is whole.
    std::vector<std::string> row{"kept"};
    std::string err;
    for (const char* step : {"0", "x", "361", "2.5"}) {
        EXPECT_FALSE(Poly3Sample(poly, step, 1, row, err)) << step;
        EXPECT_EQ(row, std::vector<std::string>{"kept"});
    }
}

}  // namespace
}  // namespace kivo
