// The drive test page's commands against the simulated R7: what each writes,
// what a failure leaves, and what the page gives back at its end.
#include <gtest/gtest.h>

#include "tools/DevToolsSim.h"

namespace kivo {
namespace {

using test::DevToolsTest;
using test::kAccessCode;
using test::kWord1;
using test::kWord2;

TEST_F(DevToolsTest, SvpwmWritesTheLow16BitsOfTheValueAndTestMode5) {
    for (sim::Framing f : {sim::Framing::RTU, sim::Framing::ASCII}) {
        Start(4, f);
        struct {
            const char* text;
            std::uint16_t value;
        } cases[] = {{"-1", 0xFFFF}, {" 70000 ", 4464}, {"12", 12}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            drive->ClearWriteLog();
            CDevToolsDrive page;
            std::string error;
            ASSERT_TRUE(page.Svpwm(c.text, error)) << error;
            EXPECT_EQ(Writes(),
                      (W{{0x0210, kWord1}, {0x0210, kWord2}, {0x0210, kAccessCode}, {0xFE1E, c.value}, {0xFE22, 5}}));
            EXPECT_EQ(drive->ToolsState().h2_15, c.value);
            EXPECT_EQ(drive->ToolsState().h2_17, 5);
            ASSERT_TRUE(page.Restore(error)) << error;
        }
        CDevToolsDrive page;
        std::string error;
        drive->ClearWriteLog();
        EXPECT_FALSE(page.Svpwm("12abc", error));
        EXPECT_EQ(error, "'12abc' is not a valid integer value");
        EXPECT_TRUE(Writes().empty());
    }
}

TEST_F(DevToolsTest, ClearAlarm13SetsBit8OfTheThreeLowWordsAndKeepsTheHighWords) {
    Start();
    const std::uint16_t before[6] = {0x22, 0x1234, 0x23, 0xABCD, 0x121, 0x0007};
    for (int i = 0; i < 6; ++i) drive->SetReg(static_cast<std::uint16_t>(0x21E + i), before[i]);
    CDevToolsDrive page;
    std::string error;
    ASSERT_TRUE(page.ClearAle13(error)) << error;
    const std::uint16_t after[6] = {0x122, 0x1234, 0x123, 0xABCD, 0x121, 0x0007};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(drive->Reg(static_cast<std::uint16_t>(0x21E + i)), after[i]) << i;
    ASSERT_TRUE(page.Reset(error)) << error;
    EXPECT_EQ(Writes().back(), (std::pair<std::uint16_t, std::uint16_t>{0x0210, 10}));
}

TEST_F(DevToolsTest, ForceServoOnWrites1AndUntickingWritesFFFF) {
    Start();
    CDevToolsDrive page;
    std::string error;
    ASSERT_TRUE(page.ForceServo(true, error)) << error;
    EXPECT_TRUE(ServoBit());
    ASSERT_TRUE(page.ForceServo(false, error)) << error;
    EXPECT_FALSE(ServoBit());
    EXPECT_EQ(Writes(), (W{{0x021E, 1}, {0x021E, 0xFFFF}}));
}

TEST_F(DevToolsTest, AFailedSecondUnlockWordLeavesH2UntouchedTheAccessClosedAndTheLockFree) {
    Start();
    drive->RefuseCommandWord(kWord2);
    CDevToolsDrive page;
    std::string error;
    EXPECT_FALSE(page.Svpwm("7", error));
    EXPECT_FALSE(error.empty());
    const sim::SimToolsState s = drive->ToolsState();
    EXPECT_FALSE(s.h2Open);
    EXPECT_EQ(s.h2_15, 0);
    EXPECT_EQ(s.h2_17, 0);
    EXPECT_FALSE(drive->ParamAccessOpen());
    EXPECT_EQ(gComLockOwner.load(), 0);
    for (const auto& [addr, value] : Writes()) EXPECT_NE(addr, 0xFE1E);
    // The relock began with its zero word.
    EXPECT_EQ(Writes(), (W{{0x0210, kWord1}, {0x0210, 0}}));
}

TEST_F(DevToolsTest, MissingSettingsAndA16BitDriveAreRefusedWithNothingWritten) {
    Start();
    IniSettings()->WriteString("DriveAccess", kInternalAccessKey, "");
    CDevToolsDrive page;
    std::string error;
    EXPECT_FALSE(page.Svpwm("1", error));
    EXPECT_NE(error.find(kInternalAccessKey), std::string::npos) << error;
    EXPECT_EQ(drive->Requests(), 0u);
    drive.reset();
    IniSettings()->WriteString("DriveAccess", kInternalAccessKey, "0x5A5A");
    Start(2);
    for (auto command : {+[](CDevToolsDrive&p, std::string&e) { return p.Svpwm("1", e); },
                         +[](CDevToolsDrive&p, std::string&e) { return p.ForceServo(true, e); },
                         +[](CDevToolsDrive&p, std::string&e) { return p.ClearAle13(e); },
                         +[](CDevToolsDrive&p, std::string&e) { return p.Reset(e); }}) {
        EXPECT_FALSE(command(page, error));
        EXPECT_NE(error.find("32-bit"), std::string::npos) << error;
    }
    EXPECT_TRUE(Writes().empty());
    // Off line: the lock's text.
    gOnLine = false;
    EXPECT_FALSE(page.Reset(error));
    EXPECT_FALSE(error.empty());
}

TEST_F(DevToolsTest, RestoreGivesBackTheTestModeTheServoAndTheAccess) {
    Start();
    CDevToolsDrive page;
    std::string error;
    ASSERT_TRUE(page.Svpwm("3", error)) << error;
    ASSERT_TRUE(page.Svpwm("4", error)) << error;  // the mode from before the first one is kept
    ASSERT_TRUE(page.ForceServo(true, error)) << error;
    ASSERT_TRUE(drive->ToolsState().h2Open);
    ASSERT_TRUE(page.Restore(error)) << error;
    const sim::SimToolsState s = drive->ToolsState();
    EXPECT_EQ(s.h2_17, 0);
    EXPECT_FALSE(s.h2Open);
    EXPECT_FALSE(ServoBit());
    EXPECT_FALSE(drive->ParamAccessOpen());
    EXPECT_EQ(Writes().back(), (std::pair<std::uint16_t, std::uint16_t>{0x0210, kWord2}));
    drive->ClearWriteLog();
    ASSERT_TRUE(page.Restore(error));  // nothing more to give back
    EXPECT_TRUE(Writes().empty());
}

}  // namespace
}  // namespace kivo
