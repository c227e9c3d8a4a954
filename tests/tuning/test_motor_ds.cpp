// The motor parameter set: value checks, the drive transfers against the
// simulated drive (write order from its log), the .mts file, and the speed
// limit of P1-55.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tuning/MotorTest.h"

namespace kivo {
namespace {

using test::MotorTest;

MOTOR_PARA_CLASS Fresh() {
    MOTOR_PARA_CLASS s;
    s.Clear();
    s.valid = true;
    return s;
}

TEST(MotorParaSet, ValuesAreCheckedAgainstTheTableOfTheMotorType) {
    struct Case {
        const char* name;
        bool linear;
        int index;
        const char* text;
        bool ok;
        std::int64_t stored;  // the value afterwards
    };
    const Case cases[] = {
        {"PM-10 = 30 is a linear pole pitch", true, 10, "30", true, 30},
        {"PM-10 = 30 is out of range for a rotary motor", false, 10, "30", false, 2},
        {"PM-12 at its inclusive maximum, trimmed", false, 12, "  5000 ", true, 5000},
        {"PM-12 one above is refused and kept", false, 12, "5001", false, 5000},
        {"a linear PM-12 goes to 15999", true, 12, "15999", true, 15999},
        {"PM-03 below its minimum", false, 3, "3", false, 2048},
        {"PM-02 takes every non-negative 32-bit value", false, 2, "2147483647", true, 2147483647},
        {"no whole number", false, 11, "12a", false, 3000},
        {"beyond 32 bits", false, 16, "4294967296", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MOTOR_PARA_CLASS s = Fresh();
        s.value[0] = c.linear ? 1 : 0;
        EXPECT_EQ(s.SetValue(c.index, c.text), c.ok);
        EXPECT_EQ(s.value[static_cast<std::size_t>(c.index)], c.stored);
        if (!c.ok && std::string(c.text) != "12a" && std::string(c.text) != "4294967296") {
            EXPECT_EQ(gLastError.get(), MOTOR_PARA_CLASS::GetParName(c.index) + " is out of range!");
        }
    }
    EXPECT_EQ(MOTOR_PARA_CLASS::GetParName(28), "P1-55");
    EXPECT_EQ(MOTOR_PARA_CLASS::GetParName(29), "");
}

TEST(MotorParaSet, SpeedLimitFollowsTheResolutionAfterInterpolation) {
    struct Case {
        const char* name;
        int c;
        double pm02, pm03;
        std::int64_t pm12;
        bool ok;
        const char* resolution;
        std::int64_t limit;
    };
    const Case cases[] = {
        {"A/B 2500: 10000 counts, capped by PM-12", 0, 2500, 2048, 5000, true, "10000.00000", 5000},
        {"A/B 100000: the count rate tops out at 750 rpm", 0, 100000, 2048, 5000, true, "400000.00000", 750},
        {"sin/cos multiplies by PM-03", 1, 2500, 4, 5000, true, "10000.00000", 500},
        {"linear A/B divides by four", 2, 2000000000, 2048, 15999, true, "500000000.00000", 1000},
        {"linear sin/cos divides by PM-03", 3, 4000000, 4, 15999, true, "1000000.00000", 200},
        {"PM-02 = 0 has no limit", 0, 0, 2048, 5000, false, "", 0},
        {"sin/cos with PM-03 = 0 has no limit", 1, 2500, 0, 5000, false, "", 0},
        {"linear sin/cos with PM-03 = 0 has no limit", 3, 2500, 0, 5000, false, "", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const MOTOR_SPEED_LIMIT l = MotorSpeedLimit(k.c, k.pm02, k.pm03, k.pm12);
        ASSERT_EQ(l.ok, k.ok);
        if (!k.ok) continue;
        EXPECT_EQ(FormatResolution(l.resolution), k.resolution);
        EXPECT_EQ(l.limit, k.limit);
    }
}

// The editor's P1-55 limit comes from PM-02 alone, not from the resolution
// after interpolation that the wizard uses.
TEST(MotorParaSet, EditorSpeedLimitDividesPm02) {
    struct Case {
        const char* name;
        int c;
        std::int64_t pm02, pm12;
        bool ok;
        std::int64_t limit;
        const char* unit;
    };
    const Case cases[] = {
        {"A/B 2500: 120000 capped by PM-12", 0, 2500, 5000, true, 5000, "rpm"},
        {"A/B 100000", 0, 100000, 5000, true, 3000, "rpm"},
        {"A/B, the division truncates", 0, 7, 1000000000, true, 42857142, "rpm"},
        {"sin/cos 100000, PM-03 plays no part", 1, 100000, 5000, true, 50, " (0.001m/s)"},
        {"linear A/B", 2, 2000000000, 15999, true, 4000, "rpm"},
        {"linear A/B below one unit", 2, 499999, 15999, true, 0, "rpm"},
        {"linear sin/cos", 3, 4000000, 15999, true, 800, " (0.001m/s)"},
        {"linear sin/cos capped", 3, 2000000000, 15999, true, 15999, " (0.001m/s)"},
        {"rotary PM-02 = 0 has no limit", 0, 0, 5000, false, 0, ""},
        {"sin/cos PM-02 = 0 has no limit", 1, 0, 5000, false, 0, ""},
        {"linear PM-02 = 0 limits to 0", 3, 0, 5000, true, 0, " (0.001m/s)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const MOTOR_SPEED_LIMIT l = MotorEditorSpeedLimit(k.c, k.pm02, k.pm12);
        ASSERT_EQ(l.ok, k.ok);
        if (!k.ok) continue;
        EXPECT_EQ(l.limit, k.limit);
        EXPECT_EQ(l.unit, k.unit);
    }
}

class MotorDriveTest : public MotorTest {};

TEST_F(MotorDriveTest, ADriveReadDecodesSignedPairsAndSetsTheCurrentLimits) {
    StartMotorDrive();
    ASSERT_TRUE(drive->Reg(0xFD00) == 0);
    drive->SetReg(0xFD20, 0xFFFE);  // PM-16: high word 0xFFFF, low word 0xFFFE
    drive->SetReg(0xFD21, 0xFFFF);
    MOTOR_PARA_CLASS s = Fresh();
    ASSERT_TRUE(s.ReadFromDrive()) << gLastError.get();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.value[16], -2);
    EXPECT_EQ(s.value[kMotorH120], 300);
    EXPECT_EQ(s.value[kMotorP155], 155);
    EXPECT_TRUE(drive->WriteLog().size() == 2u);  // only the unlock pair
    for (int linear = 0; linear < 2; ++linear) {
        SCOPED_TRACE(linear);
        s.value[0] = linear;
        EXPECT_FALSE(s.SetValue(14, "301"));
        EXPECT_TRUE(s.SetValue(14, "300"));
    }
}

TEST_F(MotorDriveTest, AFailedReadKeepsTheSetAndItsFlag) {
    StartMotorDrive();
    MOTOR_PARA_CLASS s = Fresh();
    s.value[12] = 4000;
    drive->SetReadFault(0xFF42, 2);  // H1-33
    EXPECT_FALSE(s.ReadFromDrive());
    EXPECT_EQ(gLastError.get().rfind("Read All Parameters from Drive failed! : \n", 0), 0u) << gLastError.get();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.value[12], 4000);
    EXPECT_EQ(s.maxRotary[14], 4750);
}

TEST_F(MotorDriveTest, TheWriteHalvesFollowMotorAndEncoderType) {
    struct Case {
        const char* name;
        int pm00, pm01;
        std::vector<int> base, rest;  // PM entries in write order (28 = P1-55)
    };
    const Case cases[] = {
        {"rotary with Hall sensors and A/B pulses: no PM-03",
         0,
         0x10,
         {0, 1, 2, 12, 13, 14, 15, 11, 16},
         {9, 10, 17, 19, 20, 21, 22, 23, 24, 25, 6, 7, 28}},
        {"rotary sin/cos writes PM-03",
         0,
         0x11,
         {0, 1, 2, 3, 12, 13, 14, 15, 11, 16},
         {9, 10, 17, 19, 20, 21, 22, 23, 24, 25, 6, 7, 28}},
        {"linear writes PM-10 in both halves, never PM-09, PM-11, PM-16",
         1,
         0x01,
         {0, 1, 2, 3, 12, 13, 14, 15, 10},
         {10, 17, 19, 20, 21, 22, 23, 24, 25, 6, 7, 28}},
    };
    StartMotorDrive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MOTOR_PARA_CLASS s = Fresh();
        s.value[0] = c.pm00;
        s.value[1] = c.pm01;
        s.value[13] = 70000 * c.pm00 + 123;  // a linear torque needs the high word
        drive->ClearWriteLog();
        ASSERT_TRUE(s.WriteToDrive()) << gLastError.get();
        std::vector<std::uint16_t> want;
        auto unlock = [&] {
            want.push_back(0x0210);
            want.push_back(0x0210);
        };
        unlock();
        for (int i : c.base)
            want.insert(want.end(), {MotorRegister(i), static_cast<std::uint16_t>(MotorRegister(i) + 1)});
        unlock();
        for (int i : c.rest)
            want.insert(want.end(), {MotorRegister(i), static_cast<std::uint16_t>(MotorRegister(i) + 1)});
        std::vector<std::uint16_t> got;
        for (const auto& w : drive->WriteLog()) got.push_back(w.addr);
        EXPECT_EQ(got, want);
        EXPECT_EQ(Reg32(0xFD1A), 70000 * c.pm00 + 123);
    }
}

TEST_F(MotorDriveTest, WritesAreRefusedBeforeTheFirstWordWhenTheyCannotBeRight) {
    StartMotorDrive();
    MOTOR_PARA_CLASS s = Fresh();
    s.value[25] = 600;  // PM-25 out of its rotary range: the last value of the rest half
    EXPECT_FALSE(s.WriteToDrive());
    EXPECT_EQ(gLastError.get(), "Write All Parameters to Drive failed! : \nPM-25 is out of range!");
    EXPECT_TRUE(drive->WriteLog().empty());

    s = Fresh();
    IniSettings()->WriteString("DriveAccess", kUnlockWord2Key, "");
    EXPECT_FALSE(s.WriteToDrive());
    EXPECT_FALSE(s.ReadFromDrive());
    EXPECT_TRUE(drive->WriteLog().empty());
    IniSettings()->WriteString("DriveAccess", kUnlockWord2Key, "0x3C4D");

    IniSettings()->WriteString("DriveAccess", kP501OpenWordKey, "");
    EXPECT_FALSE(s.StartIdentify());
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(MotorDriveTest, A16BitDriveIsRefusedWithNothingWritten) {
    StartDrive(1);
    MOTOR_PARA_CLASS s = Fresh();
    EXPECT_FALSE(s.WriteToDrive());
    EXPECT_NE(gLastError.get().find("R or T drive"), std::string::npos) << gLastError.get();
    EXPECT_FALSE(s.ReadFromDrive());
    EXPECT_FALSE(s.StartIdentify());
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(MotorDriveTest, WhenBothHalvesFailTheMessageNamesBoth) {
    StartMotorDrive();
    drive->SetRegFault(0xFD00, 2);  // PM-00: the base half
    drive->SetRegFault(0xFD14, 2);  // PM-10: the rest half of a rotary set
    MOTOR_PARA_CLASS s = Fresh();
    EXPECT_FALSE(s.WriteToDrive());
    const std::string p = "Write All Parameters to Drive failed! : \n";
    const std::string t = gLastError.get();
    ASSERT_EQ(t.rfind(p + p, 0), 0u) << t;
    EXPECT_NE(t.find(p, 2 * p.size()), std::string::npos) << t;
}

TEST_F(MotorDriveTest, StartIdentifyOpensP501AndWritesItsFourValues) {
    StartMotorDrive();
    MOTOR_PARA_CLASS s = Fresh();
    ASSERT_TRUE(s.StartIdentify()) << gLastError.get();
    EXPECT_EQ(Writes(), (W{{0x0210, test::kP501Word}, {0x0502, 0}, {0x0502, 13}, {0x0502, 0}, {0x0502, 1}}));
}

class MotorFileTest : public MotorTest {};

TEST_F(MotorFileTest, ASavedSetComesBackWholeButP155) {
    MOTOR_PARA_CLASS a = Fresh();
    for (int i = 0; i < 28; ++i) a.value[static_cast<std::size_t>(i)] = (i % 3 == 0 ? -1 : 1) * (1000003LL * i + 7);
    a.value[5] = INT32_MIN;
    a.value[6] = INT32_MAX;
    a.value[kMotorP155] = 155;
    a.device.family = 3;
    a.device.series = 4;
    a.device.subtype = -2;
    const std::string f = dir.file("m.mts");
    ASSERT_TRUE(a.SaveMtsFile(f)) << gLastError.get();

    MOTOR_PARA_CLASS b = Fresh();
    b.value[kMotorP155] = 400;
    b.valid = false;
    ASSERT_TRUE(b.OpenMtsFile(f)) << gLastError.get();
    EXPECT_TRUE(b.valid);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(b.value[static_cast<std::size_t>(i)], a.value[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(b.value[kMotorP155], 400);
    EXPECT_EQ(b.device.family, 3);
    EXPECT_EQ(b.device.series, 4);
    EXPECT_EQ(b.device.subtype, -2);

    std::ifstream in(f);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("[Header]", 0), 0u);
    EXPECT_NE(text.str().find("FileCode=27440"), std::string::npos);
    EXPECT_NE(text.str().find("FileVer=4097"), std::string::npos);
    EXPECT_EQ(text.str().find("P155"), std::string::npos);
}

TEST_F(MotorFileTest, AFileThatIsNotWholeLeavesTheSetAsItWas) {
    struct Case {
        const char* name;
        const char* text;
        const char* error;  // the start of the message
    };
    const Case cases[] = {
        {"no FileCode", "[Header]\nFileVer=4097\n[PARS]\nPM12=1000\n", "Don't support this type of file format!"},
        {"another file's code", "[Header]\nFileCode=26672\n[PARS]\nPM12=1000\n",
         "Don't support this type of file format!"},
        {"a damaged value", "[Header]\nFileCode=27440\n[PARS]\nPM12=1000\nPM13=12x\n", "Data is not correct!"},
        {"a value beyond 32 bits", "[Header]\nFileCode=27440\n[PARS]\nPM02=2147483648\n", "Data is not correct!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string f = dir.file("bad.mts");
        std::ofstream(f) << c.text;
        MOTOR_PARA_CLASS s = Fresh();
        s.value[12] = 4321;
        EXPECT_FALSE(s.OpenMtsFile(f));
        EXPECT_EQ(gLastError.get().rfind(c.error, 0), 0u) << gLastError.get();
        EXPECT_EQ(s.value[12], 4321);
        EXPECT_TRUE(s.valid);
    }
}

// A value the drive write sends must be in the file: without it the file is
// damaged and refused by name. The drive's current ratings (only shown) and
// the entries nobody edits may be missing and take their defaults.
TEST_F(MotorFileTest, AFileWithoutAValueTheWriteSendsIsRefusedByName) {
    MOTOR_PARA_CLASS a = Fresh();
    for (int i = 0; i < 28; ++i) a.value[static_cast<std::size_t>(i)] = 100 + i;
    const std::string full = dir.file("full.mts");
    ASSERT_TRUE(a.SaveMtsFile(full)) << gLastError.get();
    std::stringstream text;
    text << std::ifstream(full).rdbuf();
    auto without = [&](const std::vector<std::string>& keys) {
        std::stringstream in(text.str()), out;
        for (std::string line; std::getline(in, line);) {
            bool drop = false;
            for (const std::string& k : keys) drop |= line.rfind(k + "=", 0) == 0;
            if (!drop) out << line << "\n";
        }
        const std::string f = dir.file("cut.mts");
        std::ofstream(f) << out.str();
        return f;
    };
    for (const char* key : {"PM00", "PM01", "PM02", "PM03", "PM06", "PM07", "PM09", "PM10", "PM11", "PM12", "PM14",
                            "PM15", "PM16", "PM21", "PM25"}) {
        SCOPED_TRACE(key);
        MOTOR_PARA_CLASS s = Fresh();
        s.value[2] = 4321;
        EXPECT_FALSE(s.OpenMtsFile(without({key})));
        EXPECT_EQ(gLastError.get(), std::string("Data is not correct! [PARS] ") + key +
                                        " is missing: the file is damaged.\nThe file was not opened.");
        EXPECT_EQ(s.value[2], 4321);
        EXPECT_EQ(s.value[14], 30);
        EXPECT_TRUE(s.valid);
    }
    MOTOR_PARA_CLASS s = Fresh();
    for (int i : {4, 5, 8, 18, kMotorH120, kMotorH133}) s.value[static_cast<std::size_t>(i)] = 77;
    ASSERT_TRUE(s.OpenMtsFile(without({"PM04", "PM05", "PM08", "PM18", "H120", "H133", "DEV0"}))) << gLastError.get();
    EXPECT_EQ(s.value[2], 102);
    EXPECT_EQ(s.value[14], 114);
    EXPECT_EQ(s.value[kMotorH120], 1);
    EXPECT_EQ(s.value[kMotorH133], -1);
    for (int i : {4, 5, 8, 18}) EXPECT_EQ(s.value[static_cast<std::size_t>(i)], 0) << i;
}

}  // namespace
}  // namespace kivo
