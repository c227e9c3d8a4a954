// The set-up wizard's rules without a display: field checks, gear texts,
// the encodings of the composite parameters and the model tables.
#include <gtest/gtest.h>

#include "params_ui/ParaWizardRules.h"

using namespace kivo;

namespace {

// A new-layout definition: 32-bit limits, `places` decimal places.
CPara_Info Rec(std::int32_t min, std::int32_t max, int places, bool wide = true) {
    std::uint16_t b[16] = {};
    const auto mx = static_cast<std::uint32_t>(max), mn = static_cast<std::uint32_t>(min);
    b[0] = static_cast<std::uint16_t>(mx >> 16), b[1] = static_cast<std::uint16_t>(mx);
    b[2] = static_cast<std::uint16_t>(mn >> 16), b[3] = static_cast<std::uint16_t>(mn);
    b[6] = static_cast<std::uint16_t>((wide ? 0x2000 : 0) | (places ? places + 1 : 0));
    CPara_Info p{};
    p.LoadDefinition(b, true);
    return p;
}

TEST(WizardRules, FieldChecksScaleExactlyAndNeverWrap) {
    const CPara_Info one = Rec(-1000, 1000, 1);
    const CPara_Info big = Rec(0, 0x7FFFFFFF, 0);
    struct Case {
        const CPara_Info* p;
        const char* text;
        char sep;
        int result;
        std::int64_t raw;
    };
    const Case cases[] = {
        {&one, "1.5", '.', 0, 15},
        {&one, "1.55", '.', 0, 15},  // places beyond the parameter's cut off
        {&one, "-0.09", '.', 0, 0},
        {&one, "1,5", ',', 0, 15},  // the locale's separator
        {&one, "1,5", '.', 2, 0},
        {&one, "1.5", ',', 2, 0},  // the other one is an input error
        {&one, "", '.', 1, 0},
        {&one, "   ", '.', 1, 0},
        {&one, "abc", '.', 2, 0},
        {&one, "100", '.', 0, 1000},
        {&one, "100.1", '.', 3, 0},
        {&one, "-100.1", '.', 3, 0},
        {&big, "16777217", '.', 0, 16777217},  // no single-precision rounding
        {&big, "2147483647", '.', 0, 2147483647},
        {&big, "4294967297", '.', 3, 0},  // beyond 32 bits: out of range
        {&big, "-1", '.', 3, 0},
        {&big, "0x10", '.', 2, 0},
        // Only digits are cut off as places: anything else is no number.
        {&big, "1.5x", '.', 2, 0},
        {&big, "7.abc", '.', 2, 0},
        {&big, "1.2.3", '.', 2, 0},
        {&one, "1.2.3", '.', 2, 0},
        {&one, "1.25x", '.', 2, 0},
        {&big, "7.", '.', 0, 7},
        {&big, "7.000", '.', 0, 7},
    };
    for (const Case& c : cases) {
        const WZ_CHECK r = WzCheckText(*c.p, c.text, c.sep);
        EXPECT_EQ(r.result, c.result) << c.text << " " << c.sep;
        if (c.result == 0) EXPECT_EQ(r.raw, c.raw) << c.text;
    }
    // A field shows what the check reads back unchanged.
    CPara_Info shown = one;
    shown.SetValue(15);
    EXPECT_EQ(WzFieldText(shown, '.'), "1.5");
    EXPECT_EQ(WzCheckText(shown, WzFieldText(shown, ','), ',').raw, 15);
}

TEST(WizardRules, GearTexts) {
    const std::string out = "Out of range!";
    EXPECT_EQ(WzGearText("1000", "10", out), "100.00");
    EXPECT_EQ(WzGearText("16", "10", out), "1.60");
    EXPECT_EQ(WzGearText("4000", "10", out), out + "(0.02< N/M <200)");
    EXPECT_EQ(WzGearText("1", "50", out), out + "(0.02< N/M <200)");  // 0.02 itself
    EXPECT_EQ(WzGearText("1", "0", out), out + "(0.02< N/M <200)");   // no division by zero
    EXPECT_EQ(WzGearText("1", "x", out), out + "(0.02< N/M <200)");
}

// P1-01: the direction is its digit; the digits the wizard shows no
// control for (U, and a direction digit beyond 1 while its choice stands)
// keep the value's.
TEST(WizardRules, P101KeepsTheDigitsWithoutControl) {
    struct {
        WzModel m;
        std::int64_t previous;
        bool shownCw;
        int mode;
        bool cw;
        std::int64_t composed;
    } cases[] = {
        {WzModel::R7, 0x0102, true, 2, true, 0x0102},  {WzModel::R7, 0x1106, true, 6, true, 0x1106},
        {WzModel::R7, 0x1106, true, 2, false, 0x1002}, {WzModel::R7, 0x1006, false, 6, true, 0x1106},
        {WzModel::R7, 0x0206, true, 6, true, 0x0206},  {WzModel::T7, 0x0000, false, 10, false, 0x000A},
        {WzModel::R, 102, true, 2, true, 102},         {WzModel::R, 1106, true, 6, true, 1106},
        {WzModel::R, 1106, true, 3, false, 1003},      {WzModel::T, 6, false, 6, true, 106},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.previous);
        EXPECT_EQ(WzDirectionCw(c.m, c.previous), c.shownCw);
        EXPECT_EQ(WzComposeP101(c.m, c.previous, c.mode, c.cw), c.composed);
    }
}

TEST(WizardRules, EncodingsAndModelTables) {
    int x = -1, y = -1;
    bool neg = false;
    WzDecodeP103(WzModel::R7, 0x13, x, neg);
    EXPECT_EQ(x, 3);
    EXPECT_TRUE(neg);
    WzDecodeP103(WzModel::R, 13, x, neg);
    EXPECT_EQ(x, 3);
    EXPECT_TRUE(neg);
    EXPECT_EQ(WzComposeP103(WzModel::R7, 3, true), 0x13);
    EXPECT_EQ(WzComposeP103(WzModel::T, 0, true), 1);
    WzDecodeP102(WzModel::R, 10, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(WzComposeP102(WzModel::R7, 1, 1), 0x11);
    EXPECT_EQ(WzModePart(WzModel::R, 102), 2);
    EXPECT_EQ(WzModePart(WzModel::R7, 0x0102), 2);
    EXPECT_EQ(WzComposeFunc(true, 5, true), 261);
    EXPECT_EQ(WzComposeFunc(false, 5, true), 105);
    EXPECT_EQ(WzDecodeFunc(false, 105).code, 5);
    EXPECT_TRUE(WzDecodeFunc(true, 0x0107).a);
    EXPECT_EQ(WzDecodeP100(WzModel::R, 112).z, 1);
    EXPECT_EQ(WzDecodeP100(WzModel::R, 112).y, 1);
    EXPECT_EQ(WzComposeP100(WzModel::R7, 102, 1, 1), 0x1112);
    EXPECT_EQ(WzDoParam(WzModel::T7, 5), 37);
    EXPECT_EQ(WzDiParam(8), 36);
    const auto t7 = WzDio(WzModel::T7, 0);
    ASSERT_TRUE(t7);
    EXPECT_EQ(t7->di, 9);
    EXPECT_EQ(t7->dout, 6);
    EXPECT_EQ(WzDio(WzModel::T, 0)->di, 6);
    EXPECT_STREQ(WzDio(WzModel::R, 2)->diSection, "R_DI_Function_Widing");
    EXPECT_FALSE(WzDio(WzModel::Other32, 0));
    EXPECT_EQ(WzModes(WzModel::Other32).count, 16);
    EXPECT_TRUE(WzModes(WzModel::T).t7List);
    EXPECT_TRUE(WzAckEvent(22));
    EXPECT_FALSE(WzAckEvent(9));
}

}  // namespace
