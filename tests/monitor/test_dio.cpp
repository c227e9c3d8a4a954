// The digital I/O rules (families, registers, function values and texts) and
// their drive exchanges against the simulated drive.
#include <gtest/gtest.h>

#include "monitor/DIO_ds.h"
#include "monitor/DioSim.h"
#include "params/ParaJobTest.h"
#include "shell/Globals.h"
#include "shell/TextsFixture.h"

namespace kivo {
namespace {

using test::ParaJobTest;

// An identity built by hand, for the rules and for exchanges that skip DioIdentify.
DeviceID Dev(int series, int subtype = 0) {
    DeviceID d;
    d.family = 3;
    d.series = static_cast<std::int16_t>(series);
    d.subtype = static_cast<std::int16_t>(subtype);
    return d;
}

TEST(DioRules, FamiliesAndFunctionRegisters) {
    struct Case {
        int series, subtype, di, dos;
        const char* diSection;
        std::uint16_t di1, di8, di9, do1, do6;
    };
    // A zero in di9 or do6 means that the row makes no claim about that register. The 16-bit
    // families count registers one by one (0x020A + 7 = 0x0211 for DI8), the 32-bit ones by two
    // (0x0214 + 14 = 0x0222). Series 6 has no inputs or outputs, yet the register rules still
    // answer for it, so callers have to go by the counts of DioFamily.
    const Case cases[] = {
        {1, 0, 8, 5, "R_DI_Function", 0x020A, 0x0211, 0, 0x0212, 0},
        {1, 2, 8, 5, "R_DI_Function_Widing", 0x020A, 0x0211, 0, 0x0212, 0},
        {2, 0, 6, 3, "T_DI_Function", 0x020A, 0x0211, 0, 0x0212, 0},
        {4, 0, 14, 5, "R7_DI_Function", 0x0214, 0x0222, 0x0248, 0x0224, 0},
        {5, 0, 9, 6, "T7_DI_Function", 0x0214, 0x0222, 0x0248, 0x0224, 0x024A},
        {8, 0, 14, 5, "R7_DI_Function", 0x0214, 0x0222, 0x0248, 0x0224, 0},
        {6, 0, 0, 0, "", 0x0214, 0x0222, 0x0248, 0x0224, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.series) + "/" + std::to_string(c.subtype));
        const DeviceID d = Dev(c.series, c.subtype);
        const DIO_FAMILY f = DioFamily(d);
        EXPECT_EQ(f.di, c.di);
        EXPECT_EQ(f.dos, c.dos);
        EXPECT_EQ(f.diSection, c.diSection);
        EXPECT_EQ(DiFunctionRegister(d, 1), c.di1);
        EXPECT_EQ(DiFunctionRegister(d, 8), c.di8);
        if (c.di9) {
            EXPECT_EQ(DiFunctionRegister(d, 9), c.di9);
        }
        EXPECT_EQ(DoFunctionRegister(d, 1), c.do1);
        if (c.do6) {
            EXPECT_EQ(DoFunctionRegister(d, 6), c.do6);
        }
    }
    // DI9 and up leave the first block and go on from 0x0248 in steps of two: 0x0248 + 2 * 5 =
    // 0x0252.
    EXPECT_EQ(DiFunctionRegister(Dev(4), 14), 0x0252);
}

TEST(DioRules, FunctionValuesTextsAndModes) {
    // Contact A adds 256 on the 32-bit families and 100 on the 16-bit ones. A code that already
    // carries the 100 loses it when contact B is asked for, so 107 becomes 7.
    EXPECT_EQ(EncodeDioFunction(true, 7, true), 7 + 256);
    EXPECT_EQ(EncodeDioFunction(true, 7, false), 7);
    EXPECT_EQ(EncodeDioFunction(false, 7, true), 107);
    EXPECT_EQ(EncodeDioFunction(false, 107, false), 7);
    int code = 0;
    bool a = false;
    // 0x0123 is 0x0100 for contact A plus the function 0x23.
    DecodeDioFunction(true, 0x0123, code, a);
    EXPECT_EQ(code, 0x23);
    EXPECT_TRUE(a);
    // The flag is still true from the call before, so this also shows that decoding clears it: 45
    // is below 100 and means contact B.
    DecodeDioFunction(false, 45, code, a);
    EXPECT_EQ(code, 45);
    EXPECT_FALSE(a);
    // No such section: the code with its contact.
    EXPECT_EQ(DioFunctionText("No_Such_Section", false, 101), "1(A)");
    EXPECT_EQ(DioFunctionText("No_Such_Section", true, 2), "2(B)");
    // The code has to stand in brackets at the very start of the entry and be a number; -1 marks
    // everything else.
    EXPECT_EQ(DioEntryCode("[12] Servo on"), 12);
    EXPECT_EQ(DioEntryCode("12 Servo on"), -1);
    EXPECT_EQ(DioEntryCode("[x] Servo on"), -1);
    // The same value can mean different things by series: 11 has a text on series 4 and none on
    // series 1. A mode without a text gives an empty string. The two blanks in "S  Mode" belong to
    // the expected text.
    EXPECT_EQ(ControlModeText(Dev(5), 0x0102), "S  Mode");
    EXPECT_EQ(ControlModeText(Dev(4), 11), "CANopen Mode");
    EXPECT_EQ(ControlModeText(Dev(2), 100), "P Mode");
    EXPECT_EQ(ControlModeText(Dev(2), 1), "");
    EXPECT_EQ(ControlModeText(Dev(1), 11), "");
    EXPECT_EQ(ControlModeText(Dev(1), 9), "Pr/T Mode");
}

// A contact B is named once: by the built-in text, or by " (B)" after the file's text.
using DioTexts = test::TextsTest;

TEST_F(DioTexts, FunctionTextNamesContactBOnce) {
    dir.write("SysMessage_1.ini", "[R7_DI]\n1.0=[1] Servo On\n");
    Open(0);
    // The file knows function 1 only. Its text gets " (B)" appended for contact B, and 257 = 256 +
    // 1 is contact A and gets nothing. Function 2 falls back to the built-in form, which names the
    // contact itself, so nothing may be appended to it.
    EXPECT_EQ(DioFunctionText("R7_DI", true, 1), "[1] Servo On (B)");
    EXPECT_EQ(DioFunctionText("R7_DI", true, 257), "[1] Servo On");
    EXPECT_EQ(DioFunctionText("R7_DI", true, 2), "2(B)");
    EXPECT_EQ(DioFunctionText("R7_DI", true, 258), "2(A)");
}

TEST(DioRules, OutputsOfA16BitDriveFollowTheForcedWordWhileItIsSet) {
    DIO_STATE s;
    s.p4_09 = 0x1;
    EXPECT_TRUE(DioOutputOn(Dev(2), s, 1));
    // Bit n - 1 stands for output n. Once the forced word is not zero it replaces the state word
    // entirely: 0x2 turns DO1 off here although p4_09 still has its bit set. A forced word of zero
    // counts as no forcing.
    s.p4_06 = 0x2;
    EXPECT_FALSE(DioOutputOn(Dev(2), s, 1));
    EXPECT_TRUE(DioOutputOn(Dev(2), s, 2));
    EXPECT_TRUE(DioOutputOn(Dev(5), s, 1));  // 32-bit: always the state word
    EXPECT_FALSE(DioOutputOn(Dev(5), s, 2));
}

class DioDriveTest : public ParaJobTest {
protected:
    // Needs a running drive, so StartDrive comes first. The mapping ends by clearing the write
    // log, so Writes() then holds only what the test itself causes.
    void MapDio(int series) { test::MapDioRegisters(*drive, Dev(series)); }
    // Keeps the order of the log, so comparing with a W checks the sequence and also that there
    // were no further writes.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> Writes() const {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
        for (const auto& w : drive->WriteLog()) out.emplace_back(w.addr, w.value);
        return out;
    }
    using W = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
};

TEST_F(DioDriveTest, AT7ReadsNineInputsAndSixOutputsWithDo6AtP2_37) {
    StartDrive(5);
    MapDio(5);
    DeviceID dev;
    std::string error;
    ASSERT_TRUE(DioIdentify(dev, error)) << error;
    EXPECT_EQ(dev.series, 5);
    std::array<std::uint16_t, kDioMaxDI> di{};
    std::array<std::uint16_t, kDioMaxDO> dos{};
    ASSERT_TRUE(DioReadFunctions(dev, di, dos, error)) << error;
    EXPECT_EQ(dev.firmware, 1003);
    // Each register holds its own number, so an input or output read from a wrong address gives a
    // wrong value.
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(di[n - 1], n) << n;
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(dos[n - 1], 100 + n) << n;  // DO6 from 0x024A (P2-37)
    // 3 with contact A is 3 + 256 = 259, and it goes out as a single write even on this 32-bit
    // family.
    ASSERT_TRUE(DioWriteFunction(DoFunctionRegister(dev, 6), EncodeDioFunction(true, 3, true), error));
    EXPECT_EQ(Writes(), (W{{0x024A, 259}}));
}

TEST_F(DioDriveTest, StateWordsSoftwareControlAndForcedOutputs) {
    for (int series : {2, 4}) {
        SCOPED_TRACE(series);
        if (drive) GetComm()->CloseCom();
        StartDrive(series);
        MapDio(series);
        const DeviceID dev = Dev(series);
        const DIO_REGS r = DioRegisters(dev);
        // Three different values, so that words stored in each other's place would be noticed.
        drive->SetReg(r.p4_06, 0x2);
        drive->SetReg(r.p4_07, 0x5);
        drive->SetReg(r.p4_09, 0x1);
        DIO_STATE s;
        std::string error;
        ASSERT_TRUE(DioReadState(dev, s, error)) << error;
        EXPECT_EQ(s.p4_06, 0x2);
        EXPECT_EQ(s.p4_07, 0x5);
        EXPECT_EQ(s.p4_09, 0x1);
        ASSERT_TRUE(DioWriteSoftwareControl(dev, 0x4, 0x5, error)) << error;
        ASSERT_TRUE(DioWriteSoftwareStates(dev, 0x1, error)) << error;
        ASSERT_TRUE(DioForcedOutputMode(dev, true, error)) << error;
        ASSERT_TRUE(DioWriteForcedOutputs(dev, 0x3, error)) << error;
        // The states go out before the mask, so an input that the PC takes over already has its
        // value waiting. The order is part of what is checked.
        W want{{r.p2_08, 12}, {r.p4_07, 0x4}, {r.p3_06, 0x5}, {r.p4_07, 0x1}};
        // On a 16-bit drive DioForcedOutputMode succeeds without a write; on series 4 the mode has
        // to precede the forced word.
        if (series == 4) want.push_back({r.p2_08, 406});
        want.push_back({r.p4_06, 0x3});
        EXPECT_EQ(Writes(), want);
    }
}

TEST_F(DioDriveTest, JogSpeedChecksJogAndStop) {
    for (auto framing : {sim::Framing::RTU, sim::Framing::ASCII}) {
        SCOPED_TRACE(framing == sim::Framing::RTU ? "RTU" : "ASCII");
        if (drive) GetComm()->CloseCom();
        StartDrive(4, framing);
        MapDio(4);
        const DeviceID dev = Dev(4);
        const DIO_REGS r = DioRegisters(dev);
        struct Case {
            const char* text;
            bool ok;
            const char* error;
        };
        // The upper limit is the 3000 that MapDioRegisters puts into P1-55, and it is still
        // allowed, while 3001 and 0 are not. Blanks around the number are dropped. A refused text
        // leaves speed at its earlier 100.
        for (const Case& c : {Case{"0", false, "Jog speed out of range!"}, Case{"3001", false, "Jog speed out of range!"},
                              Case{"abc", false, "abc is Not a Correct Speed !"}, Case{" 3000 ", true, ""}}) {
            SCOPED_TRACE(c.text);
            int speed = 100;
            std::string error;
            EXPECT_EQ(DioCheckJogSpeed(dev, c.text, speed, error), c.ok);
            EXPECT_EQ(speed, c.ok ? 3000 : 100);
            EXPECT_EQ(error, c.error);
        }
        std::string error;
        bool servoOff = true;
        ASSERT_TRUE(DioJogStart(dev, 500, true, true, servoOff, error)) << error;
        EXPECT_FALSE(servoOff);
        ASSERT_TRUE(DioJogStop(dev, error)) << error;
        // Speed, start and stop all go through the one register P4-05, so the speed has to be
        // written before the start value 4999, and the 0 of the stop comes last.
        EXPECT_EQ(Writes(), (W{{r.p4_05, 500}, {r.p4_05, 4999}, {r.p4_05, 0}}));

        // The drive refuses a jog with the servo off (exception 40); the next
        // request goes through.
        drive->SetRegFault(r.p4_05, 40);
        EXPECT_FALSE(DioJogStart(dev, 500, false, false, servoOff, error));
        EXPECT_TRUE(servoOff);
        EXPECT_EQ(error, "You have enable Servo On to run JOG!");
        // The fault is lifted and the log emptied, so that the last check sees the stop alone.
        drive->SetRegFault(r.p4_05, 0);
        drive->ClearWriteLog();
        ASSERT_TRUE(DioJogStop(dev, error)) << error;
        EXPECT_EQ(Writes(), (W{{r.p4_05, 0}}));
    }
}

TEST_F(DioDriveTest, ForcedServoOnRestoresASavedP2_30OtherThanOne) {
    StartDrive(4);
    MapDio(4);
    const DeviceID dev = Dev(4);
    const std::uint16_t p2_30 = DioRegisters(dev).p2_30;
    // With 3 the writes are 1, 0, 3: forced on, released, old value restored. With 1 they end at
    // 0, because writing the saved 1 back would force the servo on again. The caller has to keep
    // saved between the two calls.
    for (std::uint16_t before : {3, 1}) {
        SCOPED_TRACE(before);
        drive->SetReg(p2_30, before);
        drive->ClearWriteLog();
        std::uint16_t saved = 0;
        std::string error;
        ASSERT_TRUE(DioForceServo(dev, true, saved, error)) << error;
        EXPECT_EQ(saved, before);
        ASSERT_TRUE(DioForceServo(dev, false, saved, error)) << error;
        W want{{p2_30, 1}, {p2_30, 0}};
        if (before != 1) want.push_back({p2_30, before});
        EXPECT_EQ(Writes(), want);
    }
}

TEST_F(DioDriveTest, ReleaseGivesEveryInputBackAndLeavesTheForcedMode) {
    struct Case {
        int series;
        bool keep;
        bool wide;
    };
    for (const Case& c : {Case{4, false, true}, Case{4, true, true}, Case{1, false, false}, Case{1, true, false}}) {
        SCOPED_TRACE(std::to_string(c.series) + (c.keep ? " keep" : ""));
        if (drive) GetComm()->CloseCom();
        StartDrive(c.series);
        MapDio(c.series);
        const DIO_REGS r = DioRegisters(Dev(c.series));
        std::string error;
        ASSERT_TRUE(DioRelease(Dev(c.series), c.keep, error)) << error;
        W want;
        // With keep set, the software states and the mask stay as they are, so on series 1 nothing
        // is written at all. Leaving the forced mode does not depend on keep: the 32-bit family
        // gets its 400 either way.
        if (!c.keep) want = {{r.p4_07, 0}, {r.p3_06, 0}};
        if (c.wide) want.push_back({r.p2_08, 400});
        EXPECT_EQ(Writes(), want);
    }
}

// Against the drive's own I/O: software DI states count only under the mask,
// the DO states follow the forced outputs while forcing is on, and a jog
// needs the servo on or forced.
TEST_F(DioDriveTest, TheDrivesOwnInputsOutputsAndJog) {
    for (int series : {2, 4}) {
        SCOPED_TRACE(series);
        if (drive) GetComm()->CloseCom();
        StartDrive(series);
        auto c = drive->Config();
        // The drive now works out its inputs, outputs and jog itself, which is why MapDio with its
        // plain registers is not used in this test.
        c.dio = true;
        drive->SetConfig(c);
        const DeviceID dev = Dev(series);
        drive->SetHardwareInputs(0x0003);  // DI1, DI2 wired on
        drive->SetDriveOutputs(0x0004);    // DO3 on by the drive
        std::string error;
        DIO_STATE s;
        ASSERT_TRUE(DioReadState(dev, s, error)) << error;
        EXPECT_EQ(s.p4_07, 0x0003);
        EXPECT_EQ(s.p4_09, 0x0004);

        // DI2 and DI3 under the PC, DI3 switched on: DI1 stays wired, DI2 goes off.
        ASSERT_TRUE(DioWriteSoftwareControl(dev, 0x0004, 0x0006, error)) << error;
        ASSERT_TRUE(DioReadState(dev, s, error)) << error;
        // The wired 0x0003 without the mask 0x0006 leaves 0x0001, and the software state 0x0004
        // under the mask adds DI3, which makes 0x0005.
        EXPECT_EQ(s.p4_07, 0x0005);

        // Forced outputs: on the 32-bit families only inside the forced mode.
        ASSERT_TRUE(DioWriteForcedOutputs(dev, 0x0001, error)) << error;
        ASSERT_TRUE(DioReadState(dev, s, error)) << error;
        // Series 2 applies the forced word at once. Series 4 only stores it and still shows the
        // drive's own 0x0004; switching the mode on below brings the stored 0x0001 into effect
        // without another write, and switching it off returns to 0x0004.
        EXPECT_EQ(s.p4_09, series == 2 ? 0x0001 : 0x0004);
        if (series == 4) {
            ASSERT_TRUE(DioForcedOutputMode(dev, true, error)) << error;
            ASSERT_TRUE(DioReadState(dev, s, error)) << error;
            EXPECT_EQ(s.p4_09, 0x0001);
            ASSERT_TRUE(DioForcedOutputMode(dev, false, error)) << error;
            ASSERT_TRUE(DioReadState(dev, s, error)) << error;
            EXPECT_EQ(s.p4_09, 0x0004);
        }

        // Jog: refused with the servo off, taken while P2-30 forces it on.
        bool servoOff = false;
        EXPECT_FALSE(DioJogStart(dev, 100, true, false, servoOff, error));
        EXPECT_TRUE(servoOff);
        ASSERT_TRUE(DioJogStop(dev, error)) << error;  // a stop always passes
        std::uint16_t saved = 0;
        ASSERT_TRUE(DioForceServo(dev, true, saved, error)) << error;
        ASSERT_TRUE(DioJogStart(dev, 100, true, false, servoOff, error)) << error;
        EXPECT_FALSE(servoOff);
        ASSERT_TRUE(DioJogStop(dev, error)) << error;
        ASSERT_TRUE(DioForceServo(dev, false, saved, error)) << error;
        // The forcing has just been released, so this jog passes on the servo's own state, the
        // second of the two ways to be allowed.
        drive->SetServoOn(true);
        EXPECT_TRUE(DioJogStart(dev, 100, false, false, servoOff, error)) << error;
        ASSERT_TRUE(DioJogStop(dev, error)) << error;
    }
}

}  // namespace
}  // namespace kivo
