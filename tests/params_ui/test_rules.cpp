// The parameter list's rules that need no display: attribute icons and help topics.
#include <gtest/gtest.h>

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
