// The Profile1 generator: zones as shares and areas, the speed profile, its
// smoothing and positions, the matches of P5-84 and Lead, and the inputs it
// refuses.
#include <gtest/gtest.h>

#include "ecam/Profile1.h"
#include "shell/TextsFixture.h"

namespace kivo {
namespace {

using test::TextsTest;
using Profile1 = TextsTest;

CamProfileIn Defaults() {
    CamProfileIn in;
    in.n = 200;
    // The five zones add up to n, as the generator demands: 16 + 54 + 60 + 26 + 44 = 200. A test
    // that changes one zone must adjust another, unless it wants the refusal.
    in.z = {16, 54, 60, 26, 44};
    in.lead = 100000;
    in.nS = 10;
    in.pulseM = in.pulseS = 100000;
    in.m = 1;
    in.p = 3600;
    return in;
}

TEST_F(Profile1, SharesAndAreasConvertBothWays) {
    CamZones z;
    // Four shares are given and the fifth is what remains of 100: 100 - 78 = 22 percent, or 44 of
    // the 200 points.
    ASSERT_TRUE(CamSharesToPoints("200", {"8", "27", "30", "13"}, z));
    EXPECT_EQ(z.points, (std::array<std::int32_t, 5>{16, 54, 60, 26, 44}));
    EXPECT_DOUBLE_EQ(z.share[4], 22);
    EXPECT_FALSE(z.red);
    // These shares add up to 120, which leaves -20 for the last zone. The conversion still
    // succeeds and sets red, so the caller has to look at red as well as the result.
    ASSERT_TRUE(CamSharesToPoints("200", {"50", "27", "30", "13"}, z));
    EXPECT_TRUE(z.red);
    EXPECT_DOUBLE_EQ(z.share[4], -20);
    EXPECT_LT(z.points[4], 0);
    ASSERT_TRUE(CamPointsToShares("200", {"20", "50", "60", "30"}, z));
    EXPECT_EQ(CamShareText(z.share[0]), "10.0");
    // The last zone is again the remainder: 200 - 160 = 40.
    EXPECT_EQ(z.points[4], 40);
    EXPECT_FALSE(CamSharesToPoints("200", {"8", "x", "30", "13"}, z));
    EXPECT_FALSE(CamPointsToShares("0", {"1", "1", "1", "1"}, z));
}

TEST_F(Profile1, DefaultsReachTheLeadAtTheEnd) {
    CamProfileOut out;
    std::string err;
    ASSERT_TRUE(CamProfile1(Defaults(), out, err)) << err;
    ASSERT_EQ(out.y.size(), 201u);
    // The speed rises over 54 areas, holds for 60 and falls over 26, so the distance is the peak
    // times (54 + 2 * 60 + 26) / 2 = 100. A lead of 100000 needs a peak of 1000. The 200 in the
    // divisor is that sum, which here happens to equal N.
    EXPECT_NEAR(out.a, 200000.0 / (54 * 200), 1e-9);
    // Braking loses the same peak over 26 areas: 1000 / 26 is about 38.46 per area.
    EXPECT_NEAR(out.dDec, 54 * out.a / 26, 1e-9);
    EXPECT_NEAR(out.v[16 + 54 + 1], 1000, 1e-9);  // CONST: 1000 PUU per area
    double sum = 0;
    for (double v : out.v) sum += v;
    EXPECT_NEAR(sum, 100000, 1e-6);
    EXPECT_EQ(out.y.front(), 0);
    EXPECT_EQ(out.y.back(), 100000);
    for (std::size_t k = 1; k < out.y.size(); ++k) EXPECT_GE(out.y[k], out.y[k - 1]) << k;
    EXPECT_FALSE(out.sOverIdle2);
    // Without smoothing s is v.
    CamProfileIn in = Defaults();
    // A smoothing width of 1 averages each value with nothing else.
    in.nS = 1;
    ASSERT_TRUE(CamProfile1(in, out, err));
    EXPECT_EQ(out.s, out.v);
}

TEST_F(Profile1, MatchesP584OrTheLead) {
    CamProfileIn in = Defaults();
    in.match = CamMatch::P584;
    CamProfileOut out;
    std::string err;
    ASSERT_TRUE(CamProfile1(in, out, err)) << err;
    EXPECT_EQ(out.p584, 200000);
    // The same numbers run backwards: P5-84 = 200000, found from the lead above, must lead back to
    // 100000.
    in.match = CamMatch::Lead;
    in.p = 200000;
    ASSERT_TRUE(CamProfile1(in, out, err)) << err;
    EXPECT_EQ(out.lead, 100000);
    EXPECT_EQ(out.y.back(), 100000);
}

TEST_F(Profile1, RefusesWhatWouldDivideByZeroOrNotAddUp) {
    struct Case {
        const char* what;
        void (*change)(CamProfileIn&);
        const char* text;
    } cases[] = {
        {"sizes", [](CamProfileIn& in) { in.z[4] = 45; }, "doesn't match total points"},
        {"negative",
         [](CamProfileIn& in) {
             // These sizes still add up to 200, so the sum alone would let them through; the
             // negative zone is what gets them refused.
             in.z = {16, 54, 60, 90, -20};
         },
         "doesn't match total points"},
        {"z2 = 0",
         [](CamProfileIn& in) {
             // The 54 areas move to the third zone to keep the sum at 200, so the input gets past
             // the size check and reaches the one for ACC, whose length is a divisor.
             in.z = {16, 0, 114, 26, 44};
         },
         "ACC"},
        {"N = 0",
         [](CamProfileIn& in) {
             in.n = 0;
             in.z = {0, 0, 0, 0, 0};
         },
         "doesn't match total points"},
        {"M = 0",
         [](CamProfileIn& in) {
             in.match = CamMatch::Lead;
             in.m = 0;
         },
         "P5-83"},
        {"pulse 0",
         [](CamProfileIn& in) {
             in.match = CamMatch::P584;
             in.pulseS = 0;
         },
         "pulses"},
    };
    for (const Case& c : cases) {
        CamProfileIn in = Defaults();
        c.change(in);
        CamProfileOut out;
        // The value -5 shows that a refused input leaves the output untouched.
        out.lead = -5;
        std::string err;
        EXPECT_FALSE(CamProfile1(in, out, err)) << c.what;
        EXPECT_NE(err.find(c.text), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(out.lead, -5) << c.what;
    }
    CamProfileIn in = Defaults();
    // A smoothing width of 50 exceeds the 44 areas of the last zone. That sets a flag for the
    // caller but is no refusal.
    in.nS = 50;
    CamProfileOut out;
    std::string err;
    ASSERT_TRUE(CamProfile1(in, out, err));
    EXPECT_TRUE(out.sOverIdle2);
}

}  // namespace
}  // namespace kivo
