// The drive side of the Z-position adjustment against the simulated R7:
// the ramp of H2-38, the colours of a position, the freeing and giving back
// of the inputs, the closing sequence, and the refusals.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "tuning/MotorTest.h"

namespace kivo {
namespace {

using test::MotorTest;

// The near bands go by magnitude and include their limits: 4 and -4 still give 0x0000FF, -30 gives
// 0x008000, and 31 or -31 gives 0xFF0000 and drops the fine scale. The far rows differ, 2345
// expecting 0x000000 and -2000000 expecting 0xFF0000, so one more limit on the magnitude could not
// satisfy both.
TEST(ZPosition, ColourAndFineScaleFollowTheBand) {
    struct Case {
        std::int32_t v;
        std::uint32_t colour;
        bool fine;
    };
    const Case cases[] = {{-3, 0x0000FF, true},   {4, 0x0000FF, true},     {-4, 0x0000FF, true},
                          {12, 0x008000, true},   {-30, 0x008000, true},   {31, 0xFF0000, false},
                          {-31, 0xFF0000, false}, {2345, 0x000000, false}, {-2000000, 0xFF0000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(ZPositionColour(c.v), c.colour);
        EXPECT_EQ(ZFineScaleShown(c.v), c.fine);
    }
    EXPECT_EQ(ZAlarmText(0x0A), "Alarm 0x0A");
}

class ZadjustTest : public MotorTest {
protected:
    // The ticks of a running adjustment, every 50 ms, for `ms`.
    void TickFor(int ms) {
        // The deadline is checked only before a tick, so a call can overrun `ms` by one tick and
        // its sleep. Results of Tick are dropped here; a failure shows only in what the test
        // checks afterwards.
        const auto end = test::Clock::now() + std::chrono::milliseconds(ms);
        while (test::Clock::now() < end) {
            ZADJUST_VIEW v;
            z.Tick(v);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    CZadjust z;
};

TEST_F(ZadjustTest, StartRampsH238InTenStepsHalfASecondApart) {
    StartMotorDrive();
    std::mutex m;
    std::vector<std::pair<std::uint16_t, test::Clock::time_point>> ramp;
    // The observer and the checks share `ramp`, so both take the mutex.
    drive->SetWriteObserver([&](const sim::SimWrite& w) {
        if (w.addr != 0xFE4C) return;
        std::lock_guard l(m);
        ramp.emplace_back(w.value, test::Clock::now());
    });
    ZADJUST_VIEW v;
    ASSERT_TRUE(z.Activate(v)) << gLastError.get();
    EXPECT_EQ(v.zpos, 1200);
    ASSERT_TRUE(z.Start(v)) << gLastError.get();
    // Ten steps of 500 ms need 5000 ms; the other 600 ms leave room for steps that go out late.
    TickFor(5600);
    drive->SetWriteObserver(nullptr);
    std::lock_guard l(m);
    ASSERT_EQ(ramp.size(), 11u);  // 0 at the start, then 10 .. 100
    for (std::size_t i = 0; i < ramp.size(); ++i) EXPECT_EQ(ramp[i].first, 10 * i);
    // Starting at 2 leaves out the gap between the opening 0 and the first 10. A step that falls
    // due between two ticks waits for the next one, hence more room above 500 ms than below.
    for (std::size_t i = 2; i < ramp.size(); ++i) {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(ramp[i].second - ramp[i - 1].second);
        EXPECT_GE(gap.count(), 480) << i;
        EXPECT_LE(gap.count(), 700) << i;
    }
    EXPECT_EQ(z.rampStep, kZRampIdle);
    ZADJUST_VIEW after;
    ASSERT_TRUE(z.Tick(after));
    EXPECT_TRUE(after.zpos >= -4 && after.zpos <= 4) << after.zpos;
}

TEST_F(ZadjustTest, FreedInputsComeBackAtCloseAlsoPastAFailingWrite) {
    StartMotorDrive();
    ZADJUST_VIEW v;
    ASSERT_TRUE(z.Activate(v)) << gLastError.get();
    std::vector<std::string> lines;
    ASSERT_TRUE(z.ClearEMGS(v, lines)) << gLastError.get();
    // The numbers are the inputs' old settings in decimal: 289 is 0x0121, the value Close must
    // write back to 0x0214, and 291 is 0x0123 for 0x0248.
    EXPECT_EQ(lines, (std::vector<std::string>{"DI1:289", "DI2:290", "EDI9:291"}));
    EXPECT_EQ(drive->Reg(0x0214), 0);
    EXPECT_EQ(drive->Reg(0x0248), 0);
    lines.clear();
    ASSERT_TRUE(z.ClearEMGS(v, lines));  // the second press finds them free and keeps what the first kept
    EXPECT_TRUE(lines.empty());

    drive->SetRegFault(0x0216, 2);  // DI2 cannot be written back
    drive->ClearWriteLog();
    EXPECT_FALSE(z.Close());
    EXPECT_NE(gLastError.get().find("0x0216"), std::string::npos) << gLastError.get();
    // The refused 0x0216 has no entry, yet EDI9 and the rest of the closing sequence must still
    // follow in this order. Close reports the failure only through its result and gLastError.
    EXPECT_EQ(Writes(), (W{{0x0214, 0x0121},
                           {0x0248, 0x0123},
                           {0x023C, 0xFFFF},
                           {0xFE22, 10},
                           {0x023C, 0xFFFB},
                           {0xFE1E, 0},
                           {0xFE22, 0}}));
}

TEST_F(ZadjustTest, AnAlarmAtActivationFailsStartWithItsText) {
    StartMotorDrive();
    drive->SetAlarm(0x0A);
    ZADJUST_VIEW v;
    EXPECT_FALSE(z.Activate(v));
    // The view carries the alarm although Activate failed; Start builds its message from the same
    // code.
    EXPECT_EQ(v.alarm, 0x0A);
    EXPECT_FALSE(z.Start(v));
    EXPECT_EQ(gLastError.get(), "Initial action failed! \nNow is Allarm :Alarm 0x0A");
    drive->ClearWriteLog();
    EXPECT_TRUE(z.Stop());  // no good InitAct: nothing to stop
    EXPECT_TRUE(z.Close());
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(ZadjustTest, OldFirmwareAndA16BitDriveAreRefused) {
    StartMotorDrive(4, 300, 0, true);
    ZADJUST_VIEW v;
    EXPECT_FALSE(z.Activate(v));
    EXPECT_TRUE(z.firmwareRefused);
    EXPECT_EQ(gLastError.get(), "Don't support this version of Firmware!");
    EXPECT_FALSE(z.initDone);

    StartDrive(1);
    // A fresh object, so the firmware refusal kept in `z` cannot be what refuses the next drives.
    CZadjust r;
    EXPECT_FALSE(r.Activate(v));
    EXPECT_NE(gLastError.get().find("R or T drive"), std::string::npos) << gLastError.get();
    EXPECT_TRUE(drive->WriteLog().empty());

    StartMotorDrive();
    IniSettings()->WriteString("DriveAccess", kZAdjustWordKey, "");
    EXPECT_FALSE(r.Activate(v));
    EXPECT_TRUE(drive->WriteLog().empty());
}

}  // namespace
}  // namespace kivo
