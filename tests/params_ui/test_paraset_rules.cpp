// The single-parameter dialog's sheet encodings and value box reading,
// without a display.
#include <gtest/gtest.h>

#include <map>

#include "link/DeviceID.h"
#include "params_ui/ParaSetRules.h"

using namespace kivo;

// Feeds literal register values and typed texts to the single-parameter dialog's encoding rules
// and compares the results, with no state shared between tests. Most sheets are tried in both
// directions: a Prepare function splits a value into digits and flags, and the matching Compose
// function must rebuild it. Input that cannot be encoded has to come back as std::nullopt rather
// than as a clipped number. The last test passes its texts in through callbacks, so it needs no
// ini file.
TEST(ParaSetRules, ValueBoxOnOk) {
    struct Case {
        const char* text;
        int places;
        std::optional<std::int64_t> want;
    } cases[] = {
        {"1.50", 2, 150},           {"150", 2, 15000},         {"1,5", 1, 15},
        {"0x0102", 0, 258},         {"0x0102", 2, 258},        {"0.29", 2, 29},
        {" -1.15 ", 2, -115},       {"1.159", 2, 115},         {"12", 0, 12},
        {"abc", 2, std::nullopt},   {"", 0, std::nullopt},     {"1.2.3", 2, std::nullopt},
        {"1,2.3", 2, std::nullopt}, {"1.5x", 1, std::nullopt},
    };
    // Decimal text is scaled by the number of places and further digits are cut, not rounded:
    // "1.159" with 2 gives 115. Hex text ignores the places. "0.29" must give 29, although 0.29 *
    // 100 in double falls just below 29 and would truncate to 28.
    for (const Case& c : cases) EXPECT_EQ(ParseSetValueText(c.text, c.places), c.want) << c.text;
}

TEST(ParaSetRules, GroupZeroSheets) {
    // Mapping pair: high 18, low 53.
    EXPECT_EQ(ComposeMappingValue("18", "53"), 0x00120035u);
    // 18 is 0x12 and goes to the upper 16 bits, 53 is 0x35 in the lower. Blanks around a number
    // are accepted.
    EXPECT_EQ(Hex8(*ComposeMappingValue("18", " 53 ")), "0x00120035");
    EXPECT_EQ(ComposeMappingValue("70000", "53"), std::nullopt);  // would spill into the other word
    EXPECT_EQ(ComposeMappingValue("18", "-1"), std::nullopt);
    EXPECT_EQ(ComposeMappingValue("18", "x"), std::nullopt);
    // The first text is the highest byte. 256 needs a ninth bit, so it is refused.
    EXPECT_EQ(ComposeMappingWord("1", "2", "3", "4"), 0x01020304u);
    EXPECT_EQ(ComposeMappingWord("1", "256", "3", "4"), std::nullopt);
    EXPECT_EQ(ComposeP003Text(3, 2), "0x0023");
    EXPECT_EQ(BracketCode("[0x1F] 100 Hz"), 31);
    EXPECT_EQ(BracketCode("[-5]"), -5);
    EXPECT_EQ(BracketCode(" [ 7 ] Servo On"), 7);
    EXPECT_EQ(BracketCode("no code"), std::nullopt);
    EXPECT_EQ(BracketCode("[a]"), std::nullopt);
}

TEST(ParaSetRules, SetUpSheets) {
    // P1-01 on R: 1105, choose code 6.
    P101Parts r = PrepareP101(PsModel::R, 1105);
    // On R the digits are decimal: 1105 splits into code 05, hundreds digit 1 for z and thousands
    // digit 1 for u.
    EXPECT_EQ(r.code, 5);
    EXPECT_TRUE(r.z);
    EXPECT_TRUE(r.uShown);
    EXPECT_EQ(r.u, 1);
    EXPECT_EQ(ComposeP101(PsModel::R, 6, r.z, r.u), 1106);
    // A hundreds digit of 2 also means reverse and recomposes as 1.
    r = PrepareP101(PsModel::R, 1205);
    EXPECT_EQ(ComposeP101(PsModel::R, r.code, r.z, r.u), 1105);
    // T7: 0x0102 round trip, U hidden.
    const P101Parts t7 = PrepareP101(PsModel::T7, 0x0102);
    // Here the same fields are hex digits, so 0x0102 is code 2 with z set.
    EXPECT_EQ(t7.code, 2);
    EXPECT_TRUE(t7.z);
    EXPECT_FALSE(t7.uShown);
    EXPECT_EQ(ComposeP101(PsModel::T7, t7.code, t7.z, t7.u), 0x0102);
    const P101Parts r7 = PrepareP101(PsModel::R7, 0x1103);
    EXPECT_EQ(ComposeP101(PsModel::R7, r7.code, r7.z, r7.u), 0x1103);
    EXPECT_EQ(P101ItemCount(PsModel::R7), 16);
    EXPECT_EQ(P101ItemCount(PsModel::T), 11);

    // P2-12 on R7: 0x0107, choose code 8 with "[0]:b".
    const DioParts d = PrepareDio(0x0107);
    EXPECT_EQ(d.code, 7);
    EXPECT_EQ(d.contact, 1);
    EXPECT_EQ(ComposeDio(8, 0), 8);
    EXPECT_EQ(DioSection(PsModel::R7, 2, 12), "R7_DI_Function");
    EXPECT_EQ(DioSection(PsModel::T, 2, 20), "T_DO_Function");
    EXPECT_EQ(DioSection(PsModel::T7, 2, 37), "T7_DO_Function");
    EXPECT_EQ(DioSection(PsModel::T7, 2, 38), "");
    EXPECT_EQ(DioSection(PsModel::R, 2, 36), "");
    EXPECT_EQ(DioEntryCount(PsModel::R, false), 48);
    EXPECT_EQ(DioEntryCount(PsModel::T, true), 11);
    EXPECT_EQ(DioEntryCount(PsModel::T7, true), 64);
    // A function list: the section's texts when it has any (a missing key is
    // left out), the bare codes below the entry count when it has none.
    using Texts = std::vector<std::string>;
    // Blank-only texts count as no text, so the bare codes appear.
    EXPECT_EQ(FunctionListTexts([](int) { return std::string(" \t"); }, 100, 3), (Texts{"[0]", "[1]", "[2]"}));
    // One real text is enough to suppress the bare codes. Its code, 5, differs from its key, 2.
    EXPECT_EQ(FunctionListTexts([](int k) { return k == 2 ? std::string("[5] SON") : std::string(); }, 100, 3),
              (Texts{"[5] SON"}));
    EXPECT_TRUE(FunctionListTexts([](int) { return std::string(); }, 100, 0).empty());

    // The items captioned "[3]" compose 3.
    EXPECT_EQ(ThreeItemDigit(2), 3);
    EXPECT_EQ(ThreeItemIndex(3), 2);
    // Digits 2 and 3 both select index 2, which composes 3, so a stored 2 is written back as 3.
    EXPECT_EQ(ThreeItemIndex(2), 2);
    EXPECT_EQ(ThreeItemDigit(ThreeItemIndex(1)), 1);

    // P1-00: picture of the X part; none keeps the value's own X part.
    EXPECT_EQ(P100Button(0x1102), 6);
    EXPECT_EQ(P100Button(0x0013), 0);
    // Button 6 supplies 0x1002; the two ones add 0x0010 and 0x0100.
    EXPECT_EQ(ComposeP100(6, 1, 1, 0), 0x1112);
    EXPECT_EQ(ComposeP100(0, 1, 0, 0x0013), 0x0013);

    // Gears: zero guard, red outside 0.02..25600, products in 64 bits.
    EXPECT_EQ(GearRatioOf(1, 0), std::nullopt);
    // 1/100 is 0.01, below the lower limit of 0.02, yet the ratio is still returned along with the
    // flag.
    EXPECT_DOUBLE_EQ(GearRatioOf(1, 100)->ratio, 0.01);
    EXPECT_TRUE(GearRatioOf(1, 100)->outside);
    EXPECT_FALSE(GearRatioOf(3, 2)->outside);
    EXPECT_TRUE(GearRatioOf(25601, 1)->outside);
    EXPECT_EQ(GearProduct(100000, 1280000), 128000000000LL);
    EXPECT_EQ(GearProduct(0, 5), std::nullopt);
}

TEST(ParaSetRules, CommunicationAndMotionSheets) {
    EXPECT_EQ(ComposeP301(PsModel::T7, 1, 5, 0), 0x51);
    // The model decides which digits exist: R keeps just the first, while R7 drops the 5 and puts
    // the 3 in the third hex digit.
    EXPECT_EQ(ComposeP301(PsModel::R, 1, 5, 3), 1);
    EXPECT_EQ(ComposeP301(PsModel::R7, 2, 5, 3), 0x302);
    EXPECT_EQ(PsModelOf(DEV_T7), PsModel::T7);
    EXPECT_EQ(PsModelOf(DEV_R7), PsModel::R7);

    // The first text is the lowest hex digit, so 15 becomes the leading F.
    EXPECT_EQ(ComposeP309({"1", "2", "3", "15"}), 0xF321);
    EXPECT_EQ(ComposeP309({"1", "16", "3", "4"}), std::nullopt);  // would spill into the next digit
    EXPECT_EQ(ComposeP309({"1", "x", "3", "4"}), std::nullopt);

    const BitGrid g = P406Grid(8, 0x11);
    // Cells run from the highest bit down to bit 0. 0x11 reads the same both ways, so the order is
    // settled by the value 1 below, which lights the last cell.
    EXPECT_EQ(g.header, (std::vector<std::string>{"Set", "Shift", "Down", "Up", "Mode"}));
    EXPECT_EQ(g.cells, (std::vector<std::string>{"1", "0", "0", "0", "1"}));
    const BitGrid di = P406Grid(7, 1);
    EXPECT_EQ(di.header.front(), "EDI14");
    EXPECT_EQ(di.header.back(), "DI1");
    EXPECT_EQ(di.cells.back(), "1");
    EXPECT_EQ(P405Item(4998), 2);
    EXPECT_EQ(P405Item(120), 1);

    P504Parts h{8, 1, 1};
    // X of 8 takes no Y or Z, so both ones are dropped. The call also updates the parts passed in,
    // so the checks on h must follow it.
    EXPECT_EQ(ComposeP504(h, 0x0118), 8);
    EXPECT_FALSE(h.yEnabled);
    EXPECT_FALSE(h.zEnabled);
    EXPECT_EQ(h.y, -1);
    P504Parts h2{2, -1, -1};
    EXPECT_EQ(ComposeP504(h2, 8), 2);  // enabled again: the lists get the value's 0
    EXPECT_EQ(h2.y, 0);
    // Y and Z beyond their lists (none chosen) keep the value's digits.
    P504Parts h3{2, -1, -1};
    EXPECT_EQ(ComposeP504(h3, 0x0957), 0x0952);
    EXPECT_EQ(h3.y, 5);

    // The flags set bits 1 and 3, giving A; 2, 1 and 3 fill the digits above it.
    EXPECT_EQ(ComposeP539(true, false, true, 2, 1, "3"), 0x312A);
    EXPECT_EQ(ComposeP539(true, false, true, 2, 1, "16"), std::nullopt);
    EXPECT_EQ(P559Cba(0x0FFF0000 | 0x16), 4095);
    // The field from bit 16 up is 12 bits wide, 0xFFF being 4095. It accepts 1 to 4095, so both 0
    // and 4096 are refused.
    EXPECT_EQ(ComposeP559(true, true, 1, 1, std::to_string(P559Cba(0x0FFF0116))), 0x0FFF0116);
    EXPECT_EQ(ComposeP559(true, true, 1, 1, "0"), std::nullopt);
    EXPECT_EQ(ComposeP559(true, true, 1, 1, "4096"), std::nullopt);

    // P5-88: Y 1, U 6, PR05 round trip.
    const std::int64_t v588 = 0x00056010;
    const P588Parts c = PrepareP588(v588);
    EXPECT_FALSE(c.u0);
    EXPECT_TRUE(c.u2);
    EXPECT_EQ(c.u2Item, 2);
    EXPECT_FALSE(c.u1);
    EXPECT_FALSE(c.u8);
    EXPECT_EQ(c.ba, 5);
    // Parts nobody changed must rebuild the whole value, or opening and confirming the sheet would
    // alter the parameter.
    EXPECT_EQ(ComposeP588(c), v588);
    EXPECT_EQ(ComposeP588(PrepareP588(0x0003F120)), 0x0003F120);
    EXPECT_TRUE(PrepareP588(0x20).u0);

    for (std::int64_t v : {0x10FEDC3FLL, 0LL, 0x1054321ALL}) EXPECT_EQ(ComposeP600(PrepareP600(v)), v);
    EXPECT_EQ(ComposeP503(PrepareP503(0x70654321)), 0x70654321);
}

TEST(ParaSetRules, IndexPositionGear) {
    struct Case {
        std::int64_t p, a, b;
        std::optional<std::pair<std::int64_t, std::int64_t>> want;
    } cases[] = {
        {100000, 1, 1, std::pair<std::int64_t, std::int64_t>{64, 5}},
        {0, 1, 1, std::pair<std::int64_t, std::int64_t>{1, 0}},
        {0, 1, 0, std::nullopt},                                               // both products 0
        {3, 1, 2000, std::pair<std::int64_t, std::int64_t>{2560000000LL, 3}},  // beyond 32 bits
        {INT64_MAX, 2, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        // The wanted pairs are 1280000 * b over p * a in lowest terms: 1280000 / 100000 divides by
        // 20000 to 64 / 5. A product past 64 bits, as with INT64_MAX * 2, yields no ratio.
        const auto r = IndexGearRatio(c.p, c.a, c.b);
        // Stops the test on a mismatch, so *c.want below is read only when it holds a pair.
        ASSERT_EQ(r.has_value(), c.want.has_value()) << c.p;
        if (r) EXPECT_EQ(std::make_pair(r->p144, r->p145), *c.want) << c.p;
    }
}

TEST(ParaSetRules, AlarmAndMonitorItems) {
    std::map<std::string, std::map<std::string, std::string>> ini = {
        {"R7_ALE19", {{"HEX", "AL013"}, {"Name1", "Overload"}}},
        {"T_ALE3", {{"HEX", "AL003"}}},
        {"R7_ALEx", {{"HEX", "AL021"}}},  // no number: left out, named
        {"R7_ALE33", {{"HEX", "bad"}}},   // no code: left out, named
        {"R7_ALE33b", {{"HEX", "AL021"}, {"Name1", "Encoder"}}},
    };
    std::vector<std::string> sections = {"R7_ALE19", "T_ALE3", "R7_ALEx", "R7_ALE33", "R7_ALE33b"};
    // A missing key reads as an empty string, because operator[] inserts one; ini is therefore
    // captured by reference.
    auto read = [&](const std::string& s, const std::string& k) { return ini[s][k]; };
    std::string skipped;
    const auto a = AlarmItems(sections, read, 1, &skipped);
    // Only R7_ALE19 qualifies. T_ALE3 has a number and a code but another model's prefix, and the
    // suffix of R7_ALE33b is not a plain number.
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].number, 19);
    // The digits after AL are hex: 013 is 0x13.
    EXPECT_EQ(a[0].code, 0x13);
    EXPECT_EQ(a[0].text, "[AL013]Overload");
    EXPECT_NE(skipped.find("R7_ALEx"), std::string::npos);
    EXPECT_NE(skipped.find("R7_ALE33"), std::string::npos);

    skipped.clear();
    // Entries come in threes sharing the number before the dot. 0 and 18 are complete, x is no
    // number, and 201 exceeds the limit of 200.
    const auto m = MonitorItems(
        {"0.1", "0.2", "0.3", "18.1", "18.2", "18.3", "x.1", "x.2", "x.3", "201.1", "", ""}, 200,
        [](int n) { return "m" + std::to_string(n); }, &skipped);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1].text, "[18]m18");
    EXPECT_NE(skipped.find("x.1"), std::string::npos);
    // A complete group above the limit is dropped too, and a null skipped pointer is allowed.
    EXPECT_EQ(MonitorItems(
                  {"150.1", "150.2", "150.3"}, 123, [](int) { return ""; }, nullptr)
                  .size(),
              0u);
}
