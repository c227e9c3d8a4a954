// The off-line gain computation over its cases, and the RT type against the
// simulated drive.
#include <gtest/gtest.h>

#include <optional>

#include "params/ParaJobTest.h"
#include "shell/Globals.h"
#include "tuning/Gain_Compute.h"

namespace kivo {
namespace {

using test::ParaJobTest;

struct Want {
    int slot;
    int value;
};

struct GainCase {
    const char* name;
    int type, row;
    const char *bw, *j, *r;
    std::vector<Want> values;  // computed slots
    const char* p137;
    const char* rmax;
    const char* bwP;
    int p249;
    DeviceID target;
};

GAIN_VALUES Filled() {
    GAIN_VALUES v;
    v.fill(77);
    return v;
}

TEST(Gains, ComputedCases) {
    const GainCase cases[] = {
        {"R, 100 W (L): the worked example",
         MAC_R,
         0,
         "100",
         "4",
         "1",
         {{SLOT_P2_00, 157},
          {SLOT_P2_02, 5000},
          {SLOT_P2_04, 3140},
          {SLOT_P2_25, 2},
          {SLOT_P2_26, 8},
          {SLOT_P2_06, 100},
          {SLOT_P1_37, 77},
          {SLOT_P2_49, 77}},
         "----",
         "(max=399)",
         "500",
         -1,
         {3, 1, 0}},
        {"R+: r 1600 above 1023 limits P2-26 and P2-06",
         MAC_R_PLUS,
         0,
         "400",
         "4",
         "4",
         {{SLOT_P2_26, 1023},
          {SLOT_P2_06, 1023},
          {SLOT_P1_37, 40},
          {SLOT_P2_02, 5000},
          {SLOT_P2_04, 2512},
          {SLOT_P2_25, 0}},
         "40",
         "(max=1023)",
         "400",
         -1,
         {3, 1, 1}},
        {"T, BW 100: P2-25 16, P2-49 capped to 0x0F",
         MAC_T,
         0,
         "100",
         "4",
         "1",
         {{SLOT_P2_25, 16}, {SLOT_P2_02, 50}, {SLOT_P2_49, 0x0F}, {SLOT_P2_26, 100}},
         "40",
         "(max=511)",
         "100",
         0x0F,
         {3, 2, 0}},
        {"T, BW 417: 10000 div 2502 = 3 gives P2-25 0",
         MAC_T,
         0,
         "417",
         "0",
         "2",
         {{SLOT_P2_25, 0}, {SLOT_P2_26, 511}, {SLOT_P2_06, 511 * 834 / 834}},
         "0",
         "(max=511)",
         "417",
         0,
         {3, 2, 0}},
        {"R7, BW 400: P2-49 0x00, P1-37 with one decimal",
         MAC_R7,
         0,
         "400",
         "4.5",
         "1",
         {{SLOT_P2_49, 0}, {SLOT_P1_37, 45}, {SLOT_P2_26, 400}},
         "4.5",
         "(max=1023)",
         "400",
         0,
         {3, 4, 0}},
        {"R7: J and R written with a comma",
         MAC_R7,
         0,
         "400",
         "4,5",
         "1,0",
         {{SLOT_P1_37, 45}},
         "4.5",
         "(max=1023)",
         "400",
         0,
         {3, 4, 0}},
        {"T7J",
         MAC_T7J,
         0,
         "100",
         "1",
         "0.5",
         {{SLOT_P2_26, 50}, {SLOT_P2_06, 50}},
         "1.0",
         "(max=1023)",
         "100",
         0x0F,
         {3, 5, 1}},
    };
    for (const GainCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceID before{3, 9, 9, 1005, 0, 44};
        const GAIN_RESULT r = ComputeGains({c.type, c.row, c.bw, c.j, c.r}, Filled(), before);
        ASSERT_TRUE(r.ok) << r.message;
        for (const Want& w : c.values)
            EXPECT_EQ(r.values[static_cast<std::size_t>(w.slot)], w.value) << "slot " << w.slot;
        EXPECT_EQ(r.p137Text, c.p137);
        EXPECT_EQ(r.rMaxText, c.rmax);
        EXPECT_EQ(r.bwText, c.bwP);
        EXPECT_EQ(r.p249, c.p249);
        EXPECT_EQ(r.target.series, c.target.series);
        EXPECT_EQ(r.target.subtype, c.target.subtype);
        EXPECT_EQ(r.target.extra, 0);
        EXPECT_EQ(r.target.firmware, 1005);
    }
}

TEST(Gains, RefusalsChangeNothing) {
    const struct {
        const char* name;
        int type;
        const char *bw, *j, *r, *text;
    } cases[] = {
        {"BW 651 for R", MAC_R, "651", "4", "1", "651Data Can't be Greater than  650 !"},
        {"BW 0 for R (P2-25 would divide by 0)", MAC_R, "0", "4", "1", "0Data Can't be Less than  1 !"},
        {"BW 0 for R+", MAC_R_PLUS, "0", "4", "1", "0Data Can't be Less than  1 !"},
        {"BW 0 for T", MAC_T, "0", "4", "1", "0Data Can't be Less than  1 !"},
        {"P2-04 of R beyond 16 bits", MAC_R, "650", "200", "1", "P2-04 = 820482 does not fit its 16-bit value"},
        {"P1-37 of T beyond 16 bits", MAC_T, "100", "5000", "1", "P1-37 = 50000 does not fit"},
        {"no machine type", MAC_NONE, "100", "4", "1", "This type of Device does NOT support Gain computation!"},
        {"J is no number", MAC_R, "100", "abc", "1", "abc Not Correct Float Number !"},
        {"R above 20", MAC_T, "100", "4", "21", "21Data Can't be Greater than  20 !"},
        {"BW is no integer", MAC_T, "10x", "4", "1", "10x Not Correct Integer Number !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceID before{3, 9, 9, 1005, 0, 44};
        const GAIN_RESULT r = ComputeGains({c.type, 0, c.bw, c.j, c.r}, Filled(), before);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(c.text), std::string::npos) << r.message;
        EXPECT_EQ(gLastError.get(), r.message);
        EXPECT_EQ(r.values, Filled());
        EXPECT_EQ(r.target.series, 9);
        EXPECT_EQ(r.target.extra, 44);
    }
}

TEST(Gains, TablesAndReadouts) {
    const struct {
        int kind, code, row;
    } rows[] = {{0, 3, -1}, {1, 0, 0}, {1, 5, 6},  {1, 7, 5},  {2, 3, -1},
                {2, 4, 8},  {2, 7, 9}, {3, 0, -1}, {1, 8, -1}, {-1, 0, -1}};
    for (const auto& c : rows) EXPECT_EQ(MotorRowOfCode(c.kind, c.code), c.row) << c.kind << "," << c.code;
    const struct {
        DeviceID dev;
        int type;
    } types[] = {{{3, 1, 0}, MAC_R},    {{3, 1, 1}, MAC_R_PLUS}, {{3, 1, 4}, MAC_RT},  {{3, 2, 0}, MAC_T},
                 {{3, 4, 9}, MAC_R7},   {{3, 4, 3}, MAC_R7},     {{3, 5, 0}, MAC_T7},  {{3, 5, 1}, MAC_T7J},
                 {{3, 4, 1}, MAC_NONE}, {{3, 8, 0}, MAC_NONE},   {{2, 1, 0}, MAC_NONE}};
    for (const auto& c : types) EXPECT_EQ(MachineTypeOfDevice(c.dev), c.type) << c.dev.series << "/" << c.dev.subtype;
    EXPECT_EQ(BandwidthOfP204(" 3140 "), "500");
    EXPECT_EQ(BandwidthOfP204(""), "");
    EXPECT_EQ(BandwidthOfP204("   "), "");
    EXPECT_EQ(BandwidthOfP204("12.5"), "");  // no integer: the readout is emptied
    EXPECT_EQ(BandwidthOfP204("abc"), "");
}

// The RT type reads its motor from the drive behind the unlock pair.
class RtGains : public ParaJobTest {
protected:
    void StartRt() {
        StartDrive(1);
        sim::SimConfig c = drive->Config();
        c.subtype = 4;
        drive->SetConfig(c);
    }
    GAIN_RESULT Rt() { return ComputeGains({MAC_RT, 0, "100", "4", "1"}, Filled(), DeviceID{}); }
};

TEST_F(RtGains, ReadsTheMotorFromTheDrive) {
    StartRt();
    const GAIN_RESULT r = Rt();
    ASSERT_TRUE(r.ok) << r.message;
    // The simulated motor is the 100 W (L) one: the worked example again.
    EXPECT_EQ(r.values[SLOT_P2_26], 8);
    EXPECT_EQ(r.values[SLOT_P2_06], 100);
    EXPECT_EQ(r.values[SLOT_P2_04], 3140);
    EXPECT_EQ(r.rMaxText, "(max=399)");
    EXPECT_EQ(r.target.subtype, 4);
    // Unlocked with the pair, closed again afterwards.
    EXPECT_EQ(drive->CommandWords(), (std::vector<std::uint16_t>{test::kWord1, test::kWord2, 0, test::kWord2}));
    EXPECT_FALSE(drive->ParamAccessOpen());
    EXPECT_EQ(gComLockOwner.load(), 0);
}

TEST_F(RtGains, Refusals) {
    StartRt();
    // A wrong pair: the drive refuses the motor registers.
    IniSettings()->WriteString("DriveAccess", kUnlockWord2Key, "0x1111");
    GAIN_RESULT r = Rt();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.values, Filled());
    EXPECT_FALSE(drive->ParamAccessOpen());
    // No pair in the settings: nothing is written to the drive.
    IniSettings()->DeleteKey("DriveAccess", kUnlockWord1Key);
    const auto words = drive->CommandWords().size();
    r = Rt();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("[DriveAccess] UnlockWord1"), std::string::npos) << r.message;
    EXPECT_EQ(drive->CommandWords().size(), words);
    // Another drive.
    sim::SimConfig c = drive->Config();
    c.subtype = 0;
    drive->SetConfig(c);
    r = Rt();
    EXPECT_EQ(r.message, "The connected device is NOT  KIVO-RT");
    // Off-line.
    gOnLine = false;
    r = Rt();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("KIVO-RT Type must be in ON-LINE state to compute Gain calculation!"), std::string::npos);
    EXPECT_EQ(gComLockOwner.load(), 0);
}

}  // namespace
}  // namespace kivo
