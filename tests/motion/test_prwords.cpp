// The path words: registers, composition and decoding per path type, the
// WRITE value conversion and the settings words, without a drive.
#include <gtest/gtest.h>

#include <string>

#include "PrSetFixture.h"
#include "motion/PrMode_ds.h"
#include "motion/PrWords.h"

using namespace kivo;
using namespace kivo::test;

namespace {

TEST(PrWords, PathsLiveInGroupsSixAndSeven) {
    struct Case {
        int n, group, index;
        std::uint16_t reg;
    };
    const Case cases[] = {
        {0, 6, 0, 0x600}, {1, 6, 2, 0x604}, {49, 6, 98, 0x6C4}, {50, 7, 0, 0x700}, {63, 7, 26, 0x734}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(PrPathParam(c.n).group, c.group);
        EXPECT_EQ(PrPathParam(c.n).index, c.index);
        EXPECT_EQ(PrPathRegister(c.n), c.reg);
    }
}

class ComposeTest : public ::testing::Test {
protected:
    void SetUp() override { BuildR7Set(set); }
    // A page with every list chosen, of the type at `item`.
    static PR_PAGE Page(int item) {
        PR_PAGE p;
        p.typeItem = item;
        p.typeText = PrTypeTexts()[static_cast<std::size_t>(item)];
        p.ins = p.autoOvlp = p.unitRom = p.slow = p.auto2 = 0;
        p.incCap = p.dir = 0;
        p.acc = p.dec = p.spd = p.dly = 0;
        p.jumpTarget = 0;
        p.destKind = p.srcKind = 0;
        p.data = "0";
        return p;
    }
    PARA_CLASS set;
};

// Each type composed from its page and decoded back into the same fields.
TEST_F(ComposeTest, EveryTypeComposesAndDecodesBack) {
    struct Case {
        const char* name;
        int item;
        void (*fill)(PR_PAGE&);
        std::uint32_t pdef;
        std::int32_t pdat;
    };
    const Case cases[] = {
        {"SPEED", 1,
         [](PR_PAGE& p) {
             p.ins = 1, p.autoOvlp = 1, p.unitRom = 1, p.acc = 2, p.dec = 3, p.dly = 4, p.data = "-3000";
         },
         0x00403271, -3000},
        {"POSITION stop", 2,
         [](PR_PAGE& p) {
             p.autoOvlp = 1, p.incCap = 3, p.acc = 15, p.dec = 14, p.spd = 13, p.dly = 12, p.data = "$10";
         },
         0x00CDEFE2, 16},
        {"POSITION next", 3, [](PR_PAGE& p) { p.incCap = 1, p.spd = 5, p.data = "100000"; }, 0x00050043, 100000},
        {"JUMP", 4, [](PR_PAGE& p) { p.ins = 1, p.dly = 2, p.jumpTarget = 5, p.acc = 9; }, 0x00200017, 5},
        {"WRITE parameter", 5,
         [](PR_PAGE& p) {
             p.autoOvlp = 1, p.unitRom = 1, p.dly = 3, p.destGroup = "1", p.destIndex = "34", p.data = "500";
         },
         0x00312268, 500},
        {"WRITE array from monitor", 5,
         [](PR_PAGE& p) { p.destKind = 1, p.destGroup = "4095", p.srcKind = 3, p.srcMon = "[12] speed"; }, 0x0D0FFF08,
         12},
        {"INDEX", 6,
         [](PR_PAGE& p) {
             p.autoOvlp = 1, p.dir = 2, p.acc = 1, p.dec = 2, p.spd = 3, p.dly = 4, p.slow = 1, p.auto2 = 1;
             p.data = "0x7FFFFFFF";
         },
         0x054321AA, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PR_PAGE p = Page(c.item);
        c.fill(p);
        const PR_COMPOSED r = ComposePrPath(p, set, 77, "Data");
        EXPECT_EQ(r.pdef, c.pdef) << std::hex << r.pdef;
        EXPECT_EQ(r.pdat, c.pdat);
        const PR_DEF d = DecodePrDef(r.pdef);
        EXPECT_EQ(d.type, PrItemType(c.item));
        EXPECT_EQ(d.ins, p.ins);
        EXPECT_EQ(d.dly, p.dly);
        if (c.item != 4 && c.item != 5) {
            EXPECT_EQ(d.acc, p.acc);
            EXPECT_EQ(d.dec, p.dec);
        }
    }
}

TEST_F(ComposeTest, TypeRules) {
    // N/A: PDEF 0, the data word is kept.
    PR_COMPOSED r = ComposePrPath(Page(0), set, 1234, "Data");
    EXPECT_EQ(r.pdef, 0u);
    EXPECT_EQ(r.pdat, 1234);
    // A TYPE of no item selects nothing, and composing it then is refused.
    EXPECT_EQ(PrTypeItem(DecodePrDef(0x4).type), -1);
    for (int t : {4, 5, 6, 9, 11, 15}) EXPECT_EQ(PrTypeItem(t), -1) << t;
    PR_PAGE none;
    try {
        ComposePrPath(none, set, 0, "Data");
        ADD_FAILURE();
    } catch (const PrInputError& e) {
        EXPECT_STREQ(e.what(), "Please select one PR type!");
    }
    // " x 0.1" goes into bit 24 only from firmware 1028 on.
    PR_PAGE pos = Page(2);
    pos.x01 = true;
    set.Device.firmware = 1028;
    EXPECT_EQ(ComposePrPath(pos, set, 0, "Data").pdef, 0x01000002u);
    set.Device.firmware = 1027;
    EXPECT_EQ(ComposePrPath(pos, set, 0, "Data").pdef, 0x00000002u);
    EXPECT_EQ(PrTypeOfText("[0xA] : Index Position"), 10);
}

TEST_F(ComposeTest, RefusedPagesNameTheirFault) {
    struct Case {
        const char* name;
        int item;
        void (*fill)(PR_PAGE&);
        std::string message;
    };
    const Case cases[] = {
        {"list without a selection", 1, [](PR_PAGE& p) { p.acc = -1; }, "ACC Input Error!"},
        {"radio group without a selection", 6, [](PR_PAGE& p) { p.dir = -1; }, "DIR Input Error!"},
        {"data beyond 32 bits", 2, [](PR_PAGE& p) { p.data = "4294967296"; },
         "'4294967296' is not a valid integer value"},
        {"data not a number", 1, [](PR_PAGE& p) { p.data = "fast"; }, "'fast' is not a valid integer value"},
        {"array address 4096", 5, [](PR_PAGE& p) { p.destKind = 1, p.destGroup = "4096"; },
         "Parameter Index input Error!"},
        {"destination group not a number", 5, [](PR_PAGE& p) { p.destGroup = "x"; }, "Parameter Index input Error!"},
        {"destination group beyond the set", 5, [](PR_PAGE& p) { p.destGroup = "12", p.destIndex = "0"; },
         "The group number of the written parameter  exceeds the max group size!"},
        {"destination index beyond its group", 5, [](PR_PAGE& p) { p.destGroup = "1", p.destIndex = "200"; },
         "The parameter index of the written paramete exceeds the max value!"},
        {"source group above 15", 5,
         [](PR_PAGE& p) { p.destGroup = "1", p.destIndex = "34", p.srcKind = 1, p.srcGroup = "16", p.srcIndex = "0"; },
         "Parameter Index input Error!"},
        {"source array address 4096", 5,
         [](PR_PAGE& p) { p.destGroup = "1", p.destIndex = "34", p.srcKind = 2, p.data = "4096"; },
         "Parameter Index input Error!"},
        {"value neither decimal nor hex", 5, [](PR_PAGE& p) { p.destGroup = "1", p.destIndex = "34", p.data = "zz"; },
         "\" Data \" input error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PR_PAGE p = Page(c.item);
        c.fill(p);
        try {
            ComposePrPath(p, set, 0, "Data");
            ADD_FAILURE() << "composed";
        } catch (const PrInputError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST_F(ComposeTest, WriteSourcesAndValues) {
    PR_PAGE p = Page(5);
    p.destGroup = "1";
    p.destIndex = "40";  // P1-40: two decimal places
    p.data = "12.5";
    EXPECT_EQ(ComposePrPath(p, set, 0, "Data").pdat, 1250);
    p.data = "0.29";
    EXPECT_EQ(ComposePrPath(p, set, 0, "Data").pdat, 29);
    p.data = "1.239";  // digits beyond the places are cut off
    EXPECT_EQ(ComposePrPath(p, set, 0, "Data").pdat, 123);
    p.destIndex = "34";  // P1-34: no decimals
    p.data = "12.5";
    EXPECT_EQ(ComposePrPath(p, set, 0, "Data").pdat, 12);
    p.data = "1F";
    EXPECT_EQ(ComposePrPath(p, set, 0, "Data").pdat, 31);
    p.srcKind = 1;
    p.srcGroup = "4";
    p.srcIndex = "7";
    EXPECT_EQ(ComposePrPath(p, set, 0, "Data").pdat, 0x407);
    p.srcKind = 3;
    p.srcMon = "[12]：motor speed";
    EXPECT_EQ(ComposePrPath(p, set, 0, "Data").pdat, 12);
    p.srcMon = "12";
    EXPECT_EQ(ComposePrPath(p, set, 0, "Data").pdat, 12);
    // A read-only destination is reported and composed all the same.
    p.srcKind = 0;
    p.destGroup = "0";
    p.destIndex = "0";
    p.data = "5";
    EXPECT_TRUE(ComposePrPath(p, set, 0, "Data").readOnlyDest);
    // P5-19 takes six places.
    EXPECT_EQ(PrWriteValue("1.5", 0, true, "x"), 1500000);
}

TEST(PrWords, MonitorItemIsFoundByItsBracketedCode) {
    const std::vector<std::string> items = {"[1]：position", "[112]：x", "[12]：speed"};
    EXPECT_EQ(PrFindMonItem(items, 12), 2);  // not "[112]", which holds the digits first
    EXPECT_EQ(PrFindMonItem(items, 5), -1);
}

TEST(PrWords, SettingsWordsRoundTrip) {
    // P5-03 with STP 5 and OVF 3; bits 20-27 are dropped.
    const std::array<int, 6> f = {1, 2, 3, 4, 3, 5};
    EXPECT_EQ(ComposeP5_03(f), 0x50034321u);
    EXPECT_EQ(DecodeP5_03(0x5FF34321u), f);
    EXPECT_EQ(ComposeP5_03(DecodeP5_03(0x5FF34321u)), 0x50034321u);
    // P6-00 with BOOT 1, DEC2 1, DEC1 2, ACC 3 and PATH 5.
    const HOME_DEF h = DecodeP6_00(0x10012305u);
    EXPECT_EQ(h.boot, 1);
    EXPECT_EQ(h.dec2, 1);
    EXPECT_EQ(h.dec1, 2);
    EXPECT_EQ(h.acc, 3);
    EXPECT_EQ(h.path, 5);
    EXPECT_EQ(ComposeP6_00(h), 0x10012305u);
    EXPECT_EQ(ComposeEvents(DecodeEvents(0xD1A3)), 0xD1A3u);
    EXPECT_EQ(ComposeP5_04(8, -1, -1), 0x8u);
}

TEST(PrWords, Texts) {
    EXPECT_EQ(PrTreeCaption(1, 2, true), "[PR#01]    T:2    *");
    EXPECT_EQ(PrTableItem(PrTable::Acc, 0, "200"), "AC00 : 200 (P5-20)");
    EXPECT_EQ(PrTableItem(PrTable::Speed, 15, "300.0"), "POV15 : 300.0 (P5-75)");
    EXPECT_EQ(PrStatusText(50, 0x2, -1), "Setting PR Now Path #50\nP7-0:2[0x00000002]\nP7-1:-1[0xFFFFFFFF]");
}

TEST(PrWords, ScaledTextIsExact) {
    struct Case {
        const char* text;
        int d;
        bool ok;
        std::int64_t v;
    };
    const Case cases[] = {{"12.5", 2, true, 1250}, {"0.29", 2, true, 29},  {"123.4", 1, true, 1234},
                          {" -0.05 ", 1, true, 0}, {"1,5", 1, true, 15},   {"1e3", 1, true, 10000},
                          {"", 0, false, 0},       {"1.2.3", 1, false, 0}, {"4294967296", 0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int64_t v = -1;
        EXPECT_EQ(PrScaleText(c.text, c.d, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.v);
        }
    }
}

}  // namespace
