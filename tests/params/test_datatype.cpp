// Model names and series codes of drive identities, the version section
// name, and the item records.
#include <gtest/gtest.h>

#include <string>

#include "params/Datatype.h"
#include "shell/Common.h"

namespace kivo {
namespace {

DeviceID Id(int family, int series, int subtype, int firmware = 1000) {
    DeviceID d;
    d.family = static_cast<std::int16_t>(family);
    d.series = static_cast<std::int16_t>(series);
    d.subtype = static_cast<std::int16_t>(subtype);
    d.firmware = firmware;
    return d;
}

struct NameCase {
    int family, series, subtype, firmware;
    const char* name;
    const char* code;
};

TEST(DeviceNames, EveryRowOfTheModelTable) {
    const NameCase cases[] = {
        {2, 4, 0, 1000, "Not KIVO Servo Product!", "Unknown"},
        {0, 0, 0, 0, "Not KIVO Servo Product!", "Unknown"},
        {4, 1, 0, 1000, "Not KIVO Servo Product!", "Unknown"},
        {3, 1, 0, 1000, "KIVO-R Servo", "R"},
        {3, 1, 1, 1000, "KIVO-R+ Servo", "R"},
        {3, 1, 4, 1000, "KIVO-RT Servo", "R"},
        {3, 1, 4, 3203, "KIVO-R Servo", "R"},  // that firmware is the plain R whatever the subtype
        {3, 1, 9, 3203, "KIVO-R Servo", "R"},
        {3, 1, 2, 1000, "Unknown Servo Type", "R"},
        {3, 1, 4, 3204, "KIVO-RT Servo", "R"},
        {3, 2, 0, 1000, "KIVO-T Servo", "T"},
        {3, 2, 1, 1000, "KIVO-VX Servo", "T"},
        {3, 2, 2, 1000, "Unknown Servo Type", "T"},
        {3, 2, 0, 3203, "KIVO-T Servo", "T"},  // the firmware rule is the R series' only
        {3, 4, 0, 1003, "KIVO-R7 Servo", "R7"},
        {3, 4, 7, 1003, "KIVO-R7 Servo", "R7"},
        {3, 5, 0, 1000, "KIVO-T7 Servo", "T7"},
        {3, 5, 1, 1000, "KIVO-T7J Servo", "T7"},
        {3, 5, 2, 1000, "KIVO-T7 Servo", "T7"},
        {3, 6, 0, 1000, "KIVO-K Servo", "K"},
        {3, 8, 3, 1000, "KIVO-R7S Servo", "R7S"},
        {3, 7, 0, 1000, "Unknown Servo Type![3],[7],[0]", "Unknown"},
        {3, 3, 12, 1000, "Unknown Servo Type![3],[3],[12]", "Unknown"},
        {3, -1, -2, 1000, "Unknown Servo Type![3],[-1],[-2]", "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << "," << c.series << "," << c.subtype << " fw " << c.firmware);
        const DeviceID id = Id(c.family, c.series, c.subtype, c.firmware);
        EXPECT_EQ(GetDeviceName(id), c.name);
        EXPECT_EQ(GetSeriesCode(id), c.code);
    }
}

TEST(DeviceNames, VersionTextIsTheStoreSectionName) {
    EXPECT_EQ(GetVersionText(Id(3, 4, 0, 1003)), "R7-Ver1003");
    EXPECT_EQ(GetVersionText(Id(3, 8, 0, 12)), "R7S-Ver12");
    EXPECT_EQ(GetVersionText(Id(3, 9, 0, 1003)), "Unknown-Ver1003");
    EXPECT_EQ(GetVersionText(Id(2, 4, 0, 0)), "Unknown-Ver0");
}

TEST(MonItem, TheThreeForms) {
    const CMonItem plain(7, "#speed_d10");
    EXPECT_EQ(plain.nIdx, 7);
    EXPECT_EQ(plain.dScale, 1.0);
    EXPECT_EQ(plain.asFormat, "%10.0f");
    EXPECT_EQ(plain.asName, "#speed_d10");
    EXPECT_EQ(FormatFloatStr(plain.asFormat, 12.6 * plain.dScale), "        13");
    EXPECT_TRUE(plain.asFftName.empty());

    const CMonItem full(98, 0.5, "%10.3f", "PLC Scan Time");
    EXPECT_EQ(full.nIdx, 98);
    EXPECT_EQ(full.dScale, 0.5);
    EXPECT_EQ(FormatFloatStr(full.asFormat, 3 * full.dScale), "     1.500");
    EXPECT_EQ(full.asName, "PLC Scan Time");

    const CMonItem analyser(16, "Speed", 0.25, "%8.2f");
    EXPECT_EQ(analyser.nFftIdx, 16);
    EXPECT_EQ(analyser.asFftName, "Speed");
    EXPECT_EQ(analyser.asFftFormat, "%8.2f");
    EXPECT_EQ(analyser.dScale, 0.25);
    EXPECT_EQ(analyser.nIdx, 0);
    EXPECT_TRUE(analyser.asFormat.empty());
    EXPECT_TRUE(analyser.asName.empty());
}

}  // namespace
}  // namespace kivo
