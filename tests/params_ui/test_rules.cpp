// The parameter list's rules that need no display: attribute icons and help topics.
#include <gtest/gtest.h>

#include "params/Exchange.h"
#include "params_ui/ParaListRules.h"

using namespace kivo;

namespace {

TEST(ParaListRules, AttributeIcons) {
    struct Case {
        bool newLayout;
        std::uint16_t attr708;
        unsigned icons;
    } cases[] = {
        {true, 0x0100, PICON_NOFLY},
        {true, 0x0400, PICON_READONLY},
        {true, 0x0200, PICON_REBOOT},
        {true, 0x0800, PICON_RAM},
        {true, 0x0020, PICON_RAM},
        {true, 0x0F20, PICON_READONLY | PICON_NOFLY | PICON_REBOOT | PICON_RAM},
        {true, 0x0000, 0},
        {false, 0x1020, 0},  // not in use: no icon, even read-only
        {false, 0x0020, PICON_READONLY},
        {false, 0x0010, 0},
        {false, 0x0000, PICON_NOFLY},
        {false, 0x0018, PICON_REBOOT},
        {false, 0x0014, PICON_RAM},
        {false, 0x001C, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attr708);
        CPara_Info p{};
        std::uint16_t blk[16] = {};
        blk[c.newLayout ? 6 : 3] = c.attr708;
        p.LoadDefinition(blk, c.newLayout);
        EXPECT_EQ(ParaIconFlags(p), c.icons);
    }
}

// A value typed into the list and the same value read from a file meet one
// rule: the parameter's limits within its width.
TEST(ParaListRules, TypedAndFileValuesMeetTheSameLimits) {
    auto rec = [](std::uint16_t attr, std::int64_t min, std::int64_t max) {
        std::uint16_t blk[16] = {};
        blk[0] = static_cast<std::uint16_t>(static_cast<std::uint64_t>(max) >> 16);
        blk[1] = static_cast<std::uint16_t>(max);
        blk[2] = static_cast<std::uint16_t>(static_cast<std::uint64_t>(min) >> 16);
        blk[3] = static_cast<std::uint16_t>(min);
        blk[6] = attr;
        CPara_Info p{};
        p.LoadDefinition(blk, true);
        return p;
    };
    PARA_CLASS set;
    set.SetDevice(DeviceID{3, 4, 0, 1003, 0, 0});
    const CPara_Info recs[] = {rec(0x0000, -5000, 20000), rec(0xC000, 0, 0x1132), rec(0x2080, 0, 0xFFFFFFFF),
                               rec(0x0000, 0, 70000),     rec(0x0002, -100, 100)};
    struct Case {
        int rec;
        const char* text;
        bool ok;
    } const kCases[] = {
        {0, "20000", true},      {0, "20001", false},     {0, "-5000", true},       {0, "-5001", false},
        {1, "0x1132", true},     {1, "0x1133", false},    {1, "0xFFFF", false},     {2, "4294967295", true},
        {2, "-1", false},        {3, "32767", true},      {3, "40000", false},      {4, "10.0", true},
        {4, "10.1", false},      {4, "-10.0", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.rec) + " " + c.text);
        const CPara_Info& p = recs[c.rec];
        const PARA_TYPED typed = ParaTextToValue(set, p, c.text);
        EXPECT_EQ(typed.ok, c.ok) << typed.message;
        std::int64_t v = 0;
        bool hex = false;
        ASSERT_TRUE(ExchangeNumber(c.text, p.GetDecimals(), FractionRule::Truncate, v, &hex, nullptr));
        EXPECT_EQ(p.RangeFault(v, c.text).empty(), c.ok) << p.RangeFault(v, c.text);
        if (c.ok) EXPECT_EQ(typed.value, v);
    }
}

TEST(ParaListRules, HelpTopics) {
    struct Case {
        std::int16_t series;
        int group, index;
        const char* topic;
    } cases[] = {
        {4, 6, 3, "P6-03.htm"}, {4, 7, 10, "P6-02.htm"}, {4, 6, 1, "P6-01.htm"}, {4, 7, 11, "P6-03.htm"},
        {5, 6, 3, "P6-03.htm"}, {1, 1, 2, "P1-02.htm"},  {4, 7, 0, "P6-02.htm"},
    };
    for (const Case& c : cases) {
        PARA_CLASS set;
        set.SetDevice(DeviceID{3, c.series, 0, 1003, 0, 0});
        CPara_Info p{};
        p.nGroup = p.nDispGroup = c.group, p.nIndex = c.index;
        EXPECT_EQ(ParaHelpTopic(set, p), c.topic) << c.series << " P" << c.group << "-" << c.index;
    }
}

}  // namespace
