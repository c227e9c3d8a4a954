// The gain window's control panel, the gain transfer and the T auto tuning
// against the simulated drive with its motor model.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "SimGainMotor.h"
#include "params/ParaJobTest.h"
#include "scope/GainHooks.h"
#include "shell/Globals.h"
#include "tuning/GainPanel.h"
#include "tuning/GainTransfer.h"

namespace kivo::test {
namespace {

using namespace std::chrono_literals;

struct Block {
    std::uint16_t addr;
    int words;
};

// What the set-up saves, per family (register, words).
const std::vector<Block> kR7Saved = {{0x0102, 2},  {0x040A, 2},  {0x0144, 6}, {0x0552, 6}, {0x030C, 2}, {0x040E, 2},
                                     {0x0214, 16}, {0x0604, 12}, {0x0528, 4}, {0x0578, 4}, {0x0024, 6}};
const std::vector<Block> kT7Saved = {{0x030C, 2}, {0x040E, 2}, {0x0214, 16}, {0x0024, 6}, {0x0102, 2},
                                     {0x0144, 6}, {0x040A, 2}, {0x0188, 2},  {0x019A, 2}};
const std::vector<Block> kRSaved = {{0x0306, 1}, {0x020A, 8}, {0x0101, 1}, {0x010F, 4},
                                    {0x0122, 3}, {0x0224, 2}, {0x0006, 3}};

class GainPanelTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        IniSettings()->WriteString("DriveAccess", kPanelUnlock2Word1Key, "0x5E6F");
        IniSettings()->WriteString("DriveAccess", kPanelUnlock2Word2Key, "0x7A8B");
        IniSettings()->WriteString("DriveAccess", kR7P501CommandKey, "0x9C0D");
        IniSettings()->WriteString("DriveAccess", kAutoTuneCommandKey, "0x4321");
        gPrTestRunning = 0;
        gPrPos1Taught = gPrPos2Taught = 0;
        gScopeArmDelayMs = 0;
    }
    void TearDown() override {
        motor.reset();
        ParaJobTest::TearDown();
    }
    // `base`: the first of the values the drive holds in what the panel saves.
    void Start(int series, std::int32_t firmware, sim::Framing framing = sim::Framing::RTU,
               sim::GainMotorConfig mc = {}, std::uint16_t base = 0x21) {
        StartDrive(series, framing, firmware);
        motor = std::make_unique<sim::CSimGainMotor>(*drive, mc);
        wide = series != 1 && series != 2;
        saved = series == 4 ? kR7Saved : series == 5 ? kT7Saved : kRSaved;
        ownBase = base;
        // Values of the drive's own that the panel must give back.
        for (const Block& b : saved)
            for (int i = 0; i < b.words; ++i)
                drive->SetReg(static_cast<std::uint16_t>(b.addr + i),
                              wide && i % 2 ? 0 : static_cast<std::uint16_t>(base + i));
    }
    // `refused`: a register that refuses writes; the blocks that hold it could not be written back.
    void ExpectDriveAsBefore(const char* when, int refused = -1) {
        for (const Block& b : saved)
            for (int i = 0; i < b.words; ++i) {
                if (refused >= b.addr && refused < b.addr + b.words) continue;
                const auto a = static_cast<std::uint16_t>(b.addr + i);
                EXPECT_EQ(drive->Reg(a), wide && i % 2 ? 0 : ownBase + i) << when << ": register 0x" << std::hex << a;
            }
    }
    template <class Pred>
    bool WaitFor(Pred p, std::chrono::milliseconds limit = 3000ms) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            if (p()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return p();
    }
    PANEL_TICK Tick() {
        PANEL_TICK t;
        EXPECT_TRUE(panel.Tick(t)) << gLastError.get();
        return t;
    }
    // Jogs for a while, waits for standstill and teaches the point.
    void JogAndTeach(bool forward, int point) {
        ASSERT_TRUE(panel.JogPress(forward)) << gLastError.get();
        EXPECT_TRUE(WaitFor([&] { return std::fabs(motor->SpeedRpm()) > 50; })) << "the jog turns the motor";
        std::this_thread::sleep_for(150ms);
        ASSERT_TRUE(panel.JogRelease()) << gLastError.get();
        EXPECT_TRUE(WaitFor([&] { return !motor->Moving(); })) << "the jog's release stops the motor";
        Tick();
        panel.Teach(point);
    }

    std::unique_ptr<sim::CSimGainMotor> motor;
    CGainPanel panel;
    std::vector<Block> saved;
    bool wide = true;
    int ownBase = 0x21;
};

struct FamilyCase {
    const char* name;
    int series;
    std::int32_t firmware;
};

class PanelFamilies : public GainPanelTest, public ::testing::WithParamInterface<FamilyCase> {};

// Open, servo on, jog both ways and teach, run and stop the test, close:
// every saved register holds its value again, the motor stands, servo off.
TEST_P(PanelFamilies, TestRunAndCloseGiveTheDriveBack) {
    const FamilyCase& c = GetParam();
    Start(c.series, c.firmware);
    int row = -2;
    ASSERT_TRUE(panel.Setup(row)) << gLastError.get();
    EXPECT_EQ(panel.TargetDevice.firmware, c.firmware);
    if (c.series == 1) EXPECT_EQ(row, 2);
    if (c.series == 5) panel.PanelAcc = 100;
    bool stopped = false;
    ASSERT_TRUE(panel.ServoButton(stopped)) << gLastError.get();
    EXPECT_TRUE(WaitFor([&] { return Tick().servoOn; })) << "the servo-on input reaches the drive";
    JogAndTeach(true, 1);
    JogAndTeach(false, 2);
    ASSERT_NE(panel.TeachPos1 + panel.TeachRev1 * 10000 + panel.TeachPulse1,
              panel.TeachPos2 + panel.TeachRev2 * 10000 + panel.TeachPulse2);

    std::string shown;
    auto download = [&] { EXPECT_TRUE(panel.DownloadParams("100", "", "20", "200", {})) << gLastError.get(); };
    ASSERT_TRUE(panel.StartTest("100", true, download, shown)) << gLastError.get();
    EXPECT_EQ(gPrTestRunning.load(), 1);
    bool moved = false;
    if (c.series == 1) {
        // Each step of the window's timer sends the motor to the other point.
        int next = 0;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(panel.RStep(next));
            EXPECT_EQ(next, panel.PrDelayMs);
            moved = WaitFor([&] { return std::fabs(motor->SpeedRpm()) > 20; }, 1000ms) || moved;
            WaitFor([&] { return !motor->Moving(); }, 1000ms);
        }
    } else {
        moved = WaitFor([&] { return std::fabs(motor->SpeedRpm()) > 20; });
    }
    EXPECT_TRUE(moved) << "the test moves the motor";
    // The window closes while the test runs.
    ASSERT_TRUE(panel.Shutdown()) << gLastError.get();
    EXPECT_EQ(gPrTestRunning.load(), 0);
    EXPECT_FALSE(panel.PanelApplied);
    EXPECT_TRUE(WaitFor([&] { return !motor->Moving(); })) << "stopped after close";
    EXPECT_TRUE(WaitFor([&] { return !motor->ServoOn(); })) << "servo off after close";
    ExpectDriveAsBefore("after close");
    if (c.series == 5) EXPECT_EQ(drive->Reg(0xFE10), 0) << "the test mode is off";
}

INSTANTIATE_TEST_SUITE_P(Families, PanelFamilies,
                         ::testing::Values(FamilyCase{"R7", 4, 1038}, FamilyCase{"T7", 5, 1003},
                                           FamilyCase{"R", 1, 1012}),
                         [](const auto& info) { return std::string(info.param.name); });

// Closing while a jog runs stops it, switches the servo off and restores; a
// T7 jog's release keeps the servo bit as it was.
TEST_F(GainPanelTest, CloseWhileJoggingStopsTheMotor) {
    for (int series : {4, 5}) {
        SCOPED_TRACE(series);
        Start(series, 1038);
        int row = 0;
        ASSERT_TRUE(panel.Setup(row)) << gLastError.get();
        bool stopped = false;
        ASSERT_TRUE(panel.ServoButton(stopped));
        ASSERT_TRUE(WaitFor([&] { return Tick().servoOn; }));
        ASSERT_TRUE(panel.JogPress(true));
        ASSERT_TRUE(WaitFor([&] { return std::fabs(motor->SpeedRpm()) > 50; }));
        ASSERT_TRUE(panel.Shutdown()) << gLastError.get();
        EXPECT_FALSE(panel.JogActive);
        EXPECT_TRUE(WaitFor([&] { return !motor->Moving(); }));
        EXPECT_TRUE(WaitFor([&] { return !motor->ServoOn(); })) << "servo off after close";
        ExpectDriveAsBefore("after close");
        motor.reset();
        drive.reset();
    }
}

// A write refused at any step of the set-up: the set-up fails, what it had
// changed is put back at once; once the write goes through again the
// pending restore completes.
TEST_F(GainPanelTest, FailedSetupStepIsRestoredAtOnce) {
    struct Step {
        int series;
        std::uint16_t addr;
    };
    const Step steps[] = {
        {4, 0x023C}, {4, 0x0102}, {4, 0x0210}, {4, 0x0502}, {4, 0x040E}, {4, 0x030C}, {4, 0x0222},
        {4, 0x0604}, {4, 0x060E}, {4, 0x052A}, {4, 0x0578}, {4, 0x0028}, {5, 0x023C}, {5, 0x030C},
        {5, 0x0214}, {5, 0x0026}, {5, 0xFE10}, {5, 0x0102}, {1, 0x021E}, {1, 0x0306}, {1, 0x020D},
        {1, 0x0208}, {1, 0x0101}, {1, 0x0122}, {1, 0x0224}, {1, 0x0006},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "series " << s.series << " register 0x" << std::hex << s.addr);
        Start(s.series, s.series == 1 ? 1012 : 1038);
        drive->SetRegFault(s.addr, 4);
        int row = 0;
        EXPECT_FALSE(panel.Setup(row));
        ExpectDriveAsBefore("after the failed set-up", s.addr);
        drive->SetRegFault(s.addr, 0);
        EXPECT_TRUE(panel.Restore()) << gLastError.get();
        EXPECT_FALSE(panel.PanelApplied);
        ExpectDriveAsBefore("after the second restore");
        motor.reset();
        drive.reset();
    }
}

// The link goes down in the middle of the set-up: nothing can be put back;
// the next opening restores the first images before it saves anew.
TEST_F(GainPanelTest, LinkCutMidSetupRestoresOnTheNextOpening) {
    Start(4, 1038);
    // Every request after the set-up's 12th write is refused, however slow the machine.
    ASSERT_TRUE(drive->WriteLog().empty());
    drive->SetFaultAfterWrites(12, sim::Fault::Exception, 4);
    int row = 0;
    EXPECT_FALSE(panel.Setup(row));
    EXPECT_TRUE(panel.PanelApplied) << "a restore is pending";
    EXPECT_FALSE(panel.Restore());
    drive->SetFault(sim::Fault::None);
    ASSERT_TRUE(panel.Setup(row)) << gLastError.get();
    ASSERT_TRUE(panel.Shutdown()) << gLastError.get();
    ExpectDriveAsBefore("after the second opening and close");
}

// The drive is lost with the panel's changes in it, so its restore fails.
// The next opening gives the saved images back only to that same drive (its
// identity, port and station, read before anything is written); another
// drive keeps its own settings, the images are dropped and a note says the
// earlier drive's settings were not restored.
TEST_F(GainPanelTest, ALeftOverRestoreGoesOnlyToItsOwnDrive) {
    struct Case {
        const char* name;
        int series;
        std::int32_t firmware;
        int station, com;
    };
    const Case cases[] = {
        {"the same drive answering again", 0, 0, 0, 0}, {"another model", 5, 1038, 1, kParaCom},
        {"another firmware", 4, 1037, 1, kParaCom},     {"another station", 4, 1038, 2, kParaCom},
        {"another port", 4, 1038, 1, kParaCom + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(4, 1038);
        int row = 0;
        ASSERT_TRUE(panel.Setup(row)) << gLastError.get();
        drive->SetFault(sim::Fault::Exception, -1, 4);  // every request refused: nothing goes back
        EXPECT_FALSE(panel.Restore());
        ASSERT_TRUE(panel.PanelApplied);
        if (c.series == 0) {
            drive->SetFault(sim::Fault::None);
        } else {
            motor.reset();
            drive.reset();
            Start(c.series, c.firmware, sim::Framing::RTU, {}, 0x51);
            if (auto comm = GetComm(); c.station != 1 || c.com != kParaCom) {
                sim::SimConfig cfg = drive->Config();
                cfg.station = c.station;
                drive->SetConfig(cfg);
                MapCom(c.com, drive->PtyPath());
                comm->CloseCom();
                comm->Station = c.station;
                comm->PortIndex = c.com - 1;
                ASSERT_TRUE(comm->OpenCom()) << gLastError.get();
            }
        }
        drive->ClearWriteLog();
        ASSERT_TRUE(panel.Setup(row)) << gLastError.get();
        // The writes before the set-up's first (P2-30 := 5) are the restore's.
        const std::vector<sim::SimWrite> log = drive->WriteLog();
        const auto setup = std::find_if(log.begin(), log.end(),
                                        [](const sim::SimWrite& e) { return e.addr == 0x023C && e.value == 5; });
        ASSERT_NE(setup, log.end());
        if (c.series == 0) {
            EXPECT_GT(setup - log.begin(), 20) << "the restore goes first";
            EXPECT_EQ(panel.Notice, "");
        } else {
            EXPECT_EQ(setup - log.begin(), 0) << "nothing of the earlier drive's is written";
            EXPECT_EQ(panel.Notice,
                      "The earlier drive's settings were not restored: KIVO-R7 Servo (COM9, station 1)!\n"
                      "Please Check Parameters manually");
        }
        ASSERT_TRUE(panel.Shutdown()) << gLastError.get();
        ExpectDriveAsBefore("after the opening and close");
        motor.reset();
        drive.reset();
    }
}

// Start refusals and the stop that cannot be written.
TEST_F(GainPanelTest, TestStartRefusalsAndFailedStop) {
    Start(5, 1003);
    int row = 0;
    ASSERT_TRUE(panel.Setup(row));
    std::string shown;
    gPrPos1Taught = 1;
    drive->ClearWriteLog();
    EXPECT_FALSE(panel.StartTest("500", true, nullptr, shown));
    EXPECT_EQ(gLastError.get(), "Pr Mode Running Error:\nPosition Not Teached OK !");
    EXPECT_TRUE(drive->WriteLog().empty());
    gPrPos2Taught = 1;
    // Offsets 0 and 0x80000000 are refused; the positions stay written.
    const std::pair<std::int32_t, std::int32_t> refused[] = {{100, 100}, {-0x7FFFFFFF, 1}};
    for (const auto& [a, b] : refused) {
        panel.TeachPos1 = a;
        panel.TeachPos2 = b;
        EXPECT_FALSE(panel.StartTest("500", true, nullptr, shown));
        EXPECT_EQ(gLastError.get(), "The offset between two POS is out off range!(1~0x7FFFFFFF)");
        EXPECT_EQ(drive->Reg(0xFE08), static_cast<std::uint16_t>(a));
        EXPECT_EQ(gPrTestRunning.load(), 0);
        EXPECT_EQ(gComLockOwner.load(), 0);
    }
    panel.TeachPos1 = 0;
    panel.TeachPos2 = 3200;
    ASSERT_TRUE(panel.StartTest("500", true, nullptr, shown)) << gLastError.get();
    drive->SetRegFault(0xFE10, 4);
    EXPECT_FALSE(panel.StopTest(true, false));
    EXPECT_NE(gLastError.get().find("Pr Mode Running Error:\n"), std::string::npos);
    EXPECT_EQ(gPrTestRunning.load(), 1) << "a stop that failed leaves the test marked running";
    drive->SetRegFault(0xFE10, 0);
    EXPECT_TRUE(panel.StopTest(true, false));
    EXPECT_EQ(gPrTestRunning.load(), 0);
    EXPECT_TRUE(panel.Shutdown()) << gLastError.get();
}

// R: a zero P1-45 and targets beyond the target words are refused before
// anything is written; the minimum dwell raises a short entry.
TEST_F(GainPanelTest, RTestTargetsAndDwell) {
    Start(1, 1012);
    int row = 0;
    ASSERT_TRUE(panel.Setup(row));
    gPrPos1Taught = gPrPos2Taught = 1;
    std::string shown;
    panel.TeachRev1 = 0;
    panel.TeachRev2 = 1;
    drive->SetReg(0x012D, 0);  // P1-45
    drive->ClearWriteLog();
    EXPECT_FALSE(panel.StartTest("500", true, nullptr, shown));
    EXPECT_NE(gLastError.get().find("Pr Mode Running Error:\n"), std::string::npos);
    EXPECT_TRUE(drive->WriteLog().empty());
    drive->SetReg(0x012D, 1);
    drive->SetReg(0x012C, 1);
    panel.TeachRev1 = 32767;
    panel.TeachPulse1 = 9999;
    drive->SetReg(0x012D, static_cast<std::uint16_t>(-1));  // ratio -1 keeps the size
    panel.TeachRev2 = -32768;
    panel.TeachPulse2 = -1;  // one pulse beyond the words
    EXPECT_FALSE(panel.StartTest("500", true, nullptr, shown));
    EXPECT_TRUE(drive->WriteLog().empty());
    drive->SetReg(0x012D, 1);
    panel.TeachRev1 = 0;
    panel.TeachPulse1 = 0;
    panel.TeachRev2 = 1;
    panel.TeachPulse2 = 0;
    ASSERT_TRUE(panel.StartTest("500", true, nullptr, shown)) << gLastError.get();
    EXPECT_EQ(shown, "738");
    EXPECT_EQ(panel.PrDelayMs, 738);
    EXPECT_EQ(gScopeCaptureTimeoutMs.load(), 738);
    EXPECT_TRUE(panel.StopTest(true, false));
    EXPECT_TRUE(panel.Shutdown());
}

TEST(GainPanelMath, TargetsAndMinimumDwell) {
    CGainPanel p;
    EXPECT_EQ(p.CalcPrMinDwell(10000, 1.0), 738);
    EXPECT_EQ(p.CalcPrMinDwell(-10000, 1.0), 738);
    p.PanelAcc = p.PanelDec = 300;  // ramps of 20 ms each at 200 r/min cover more than 100 pulses
    EXPECT_EQ(p.CalcPrMinDwell(100, 1.0), 348);
    EXPECT_EQ(p.CalcPrMinDwell(10000, 1.0), 748);
    p.PanelAcc = p.PanelDec = 200;
    struct Case {
        int rev1, pulse1, rev2, pulse2;
        double ratio;
        std::int16_t words[4];
        std::int32_t distance;
    };
    const Case cases[] = {
        {1, 5000, -2, -2500, 1.0, {1, 5000, -2, -2500}, 37500},
        {-1, -5000, 0, 100, 2.0, {0, -7500, 0, 50}, -7550},
        {3, 3, 0, 0, -1.0, {-3, -3, 0, 0}, -30003},
        {0, 7, 0, -7, 2.0, {0, 3, 0, -3}, 6},
    };
    for (const Case& c : cases) {
        p.TeachRev1 = c.rev1;
        p.TeachPulse1 = c.pulse1;
        p.TeachRev2 = c.rev2;
        p.TeachPulse2 = c.pulse2;
        std::int16_t w[4] = {};
        ASSERT_TRUE(p.CalcPrTargets(c.ratio, w));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(w[i], c.words[i]) << c.rev1 << " word " << i;
        EXPECT_EQ(p.PrDistance, c.distance);
    }
    std::int16_t w[4] = {};
    EXPECT_FALSE(p.CalcPrTargets(0.0, w));
}

// Set J writes the inertia ratio in tenths as the drive reported it.
TEST_F(GainPanelTest, SetJWritesTheEstimate) {
    Start(4, 1038);
    int row = 0;
    ASSERT_TRUE(panel.Setup(row));
    motor.reset();  // the estimate is set by hand here
    drive->SetReg(0x0016, 35);
    Tick();
    EXPECT_DOUBLE_EQ(panel.EstInertia, 3.5);
    ASSERT_TRUE(panel.SetJ()) << gLastError.get();
    EXPECT_EQ(drive->Reg(0x014A), 35);
    EXPECT_EQ(drive->Reg(0x023C), 5);
    drive->SetReg(0x0016, static_cast<std::uint16_t>(-4));
    drive->SetReg(0x0017, 0xFFFF);
    Tick();
    EXPECT_EQ(panel.EstInertiaTenths, 0);
    EXPECT_TRUE(panel.Shutdown());
}

// ---------------------------------------------------------------- transfer

class TransferTest : public GainPanelTest {
protected:
    GAIN_DOWNLOAD In(const DeviceID& target, int type) {
        GAIN_DOWNLOAD in;
        in.target = target;
        in.machineType = type;
        for (bool& t : in.tick) t = true;
        in.p137 = "3.5";
        in.p200 = "157";
        in.p202 = "100";
        in.p204 = "600";
        in.p206 = "120";
        in.p225 = "5";
        in.p226 = "0";
        in.p249 = 3;
        in.p223 = "900";
        in.p224 = "10";
        in.p243 = "800";
        in.p244 = "5";
        in.p245 = "700";
        in.p246 = "6";
        in.p247 = 0;
        in.confirm = [] { return true; };
        in.manualMode = [] { return true; };
        return in;
    }
    GAIN_VALUES calc{}, values{};
    std::uint32_t read = 0;
    bool declined = false;
};

TEST_F(TransferTest, GainDownloadReadsBackAndVerifies) {
    Start(4, 1038);
    DeviceID dev;
    ASSERT_TRUE(ReadGainParams(dev, values, read)) << gLastError.get();
    EXPECT_EQ(values[SLOT_P2_00], 35);
    GAIN_DOWNLOAD in = In(dev, MAC_R7);
    ASSERT_TRUE(DownloadGains(in, calc, values, read, declined)) << gLastError.get();
    EXPECT_EQ(drive->Reg(0x0200), 157);
    EXPECT_EQ(drive->Reg(0x014A), 35);
    EXPECT_EQ(values[SLOT_P2_04], 600);
    EXPECT_EQ(P137Text(MAC_R7, values[SLOT_P1_37]).substr(0, 1), "3");

    drive->PinReg(0x0200, 156);
    in.p200 = "157";
    EXPECT_FALSE(DownloadGains(in, calc, values, read, declined));
    EXPECT_EQ(gLastError.get(), "Download Abort !\n\n P2-00 (156)!=(157)Data Verify Error !\n");
    drive->UnpinReg(0x0200);

    // An entry that does not fit its slot is refused before anything is written.
    for (const char* bad : {"40000", "-32769", "1.5", ""}) {
        drive->ClearWriteLog();
        in.p204 = bad;
        EXPECT_FALSE(DownloadGains(in, calc, values, read, declined)) << bad;
        EXPECT_EQ(gLastError.get(), "Download Abort !\n\nP2-04 Input Error!");
        EXPECT_TRUE(drive->WriteLog().empty()) << bad;
    }
    in.p204 = "600";
    in.confirm = [] { return false; };
    drive->ClearWriteLog();
    EXPECT_TRUE(DownloadGains(in, calc, values, read, declined));
    EXPECT_TRUE(declined);
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_EQ(gComLockOwner.load(), 0) << "declining leaves the lock free";
}

TEST_F(TransferTest, WrongDeviceAndManualMode) {
    Start(5, 1003);
    DeviceID r7;
    r7.family = 3;
    r7.series = 4;
    EXPECT_FALSE(DownloadGains(In(r7, MAC_R7), calc, values, read, declined));
    EXPECT_EQ(gLastError.get(),
              "Download Abort !\n\n The device is not the same! Can NOT download!\n\nThe current device :KIVO-R7 "
              "Servo\nThe connected device type:KIVO-T7 Servo");
    EXPECT_FALSE(DownloadNotch(In(r7, MAC_R7), calc, values, read));
    EXPECT_EQ(gLastError.get(), "Download Abort !\n\n The device is not the same! Can NOT download!");
    motor.reset();
    drive.reset();

    // A 16-bit drive in an automatic gain mode.
    Start(1, 1012);
    DeviceID r;
    ASSERT_TRUE(ReadGainParams(r, values, read));
    drive->SetReg(0x0220, 11);
    int asked = 0;
    GAIN_DOWNLOAD in = In(r, MAC_R_PLUS);
    in.p137 = "4";
    in.manualMode = [&] {
        ++asked;
        return false;
    };
    EXPECT_FALSE(DownloadGains(in, calc, values, read, declined));
    EXPECT_EQ(gLastError.get(), "Download Abort !\n\n Set Manual to download values!");
    EXPECT_EQ(drive->Reg(0x0220), 11);
    in.manualMode = [&] {
        ++asked;
        return true;
    };
    ASSERT_TRUE(DownloadGains(in, calc, values, read, declined)) << gLastError.get();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(drive->Reg(0x0220), 10);
    EXPECT_EQ(drive->Reg(0x0125), 4);
}

// The notch values: P2-47 first; P2-43 .. P2-46 only while it is 0, and
// verified on every 32-bit family.
TEST_F(TransferTest, NotchDownloadFollowsTheResonanceMode) {
    Start(5, 1003);
    DeviceID dev;
    ASSERT_TRUE(ReadGainParams(dev, values, read));
    GAIN_DOWNLOAD in = In(dev, MAC_T7);
    in.p247 = 1;
    drive->ClearWriteLog();
    ASSERT_TRUE(DownloadNotch(in, calc, values, read)) << gLastError.get();
    EXPECT_EQ(drive->WriteLog().front().addr, 0x025E);
    for (const auto& w : drive->WriteLog()) EXPECT_NE(w.addr, 0x0256) << "P2-43 is the drive's in mode 1";
    EXPECT_EQ(drive->Reg(0x022E), 900);
    in.p247 = 0;
    drive->PinReg(0x025A, 1);
    EXPECT_FALSE(DownloadNotch(in, calc, values, read));
    EXPECT_EQ(gLastError.get(), "Download Abort !\n\n P2-45 (1)!=(700)Data Verify Error !\n");
}

// A list that shows no entry (or a value past the list) gives nothing to write:
// ticked, the download stops before the drive is touched; unticked, or on a
// family without the parameter, the drive keeps its value.
TEST_F(TransferTest, ListsWithoutAnEntryWriteNothing) {
    struct Case {
        int series, firmware, type;
        int p249, p247;
        bool tick249, tick247;
        const char* gainError;   // null: the gain download goes through
        const char* notchError;  // null: the notch download goes through
    };
    const Case cases[] = {
        {4, 1038, MAC_R7, -1, 0, true, true, "Download Abort !\n\nP2-49 Input Error!", nullptr},
        {4, 1038, MAC_R7, 32, 3, true, true, "Download Abort !\n\nP2-49 Input Error!",
         "Download Abort !\n\nP2-47 Input Error!"},
        {5, 1003, MAC_T7, 3, -1, true, true, nullptr, "Download Abort !\n\nP2-47 Input Error!"},
        {4, 1038, MAC_R7, -1, -1, false, false, nullptr, nullptr},
        {1, 1012, MAC_R_PLUS, -1, -1, true, true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "series " << c.series << ", P2-49 " << c.p249 << ", P2-47 " << c.p247);
        Start(c.series, c.firmware);
        DeviceID dev;
        ASSERT_TRUE(ReadGainParams(dev, values, read)) << gLastError.get();
        const bool wideDrive = c.series != 1;
        if (wideDrive) {
            drive->SetReg(0x0262, 49);
            drive->SetReg(0x025E, 47);
        }
        GAIN_DOWNLOAD in = In(dev, c.type);
        if (!wideDrive) in.p137 = "4";
        in.p249 = c.p249;
        in.p247 = c.p247;
        in.tick[8] = c.tick249;
        in.tick[9] = c.tick247;
        // A refusal writes nothing; a download that goes through writes its first value.
        auto expect = [&](const char* what, bool ok, const char* error, std::uint16_t reg, std::uint16_t value) {
            if (error) {
                EXPECT_FALSE(ok) << what;
                EXPECT_EQ(gLastError.get(), error) << what;
                EXPECT_TRUE(drive->WriteLog().empty()) << what << ": refused before anything is written";
            } else {
                EXPECT_TRUE(ok) << what << ": " << gLastError.get();
                EXPECT_EQ(drive->Reg(reg), value) << what;
            }
            drive->ClearWriteLog();
        };
        drive->ClearWriteLog();
        expect("gains", DownloadGains(in, calc, values, read, declined), c.gainError, 0x0200, 157);
        expect("notch", DownloadNotch(in, calc, values, read), c.notchError, wideDrive ? 0x022E : 0x0217, 900);
        if (wideDrive) {
            EXPECT_EQ(drive->Reg(0x0262), c.gainError || !c.tick249 ? 49 : c.p249);
            EXPECT_EQ(drive->Reg(0x025E), c.notchError || !c.tick247 ? 47 : c.p247);
        }
        EXPECT_EQ(gComLockOwner.load(), 0);
        motor.reset();
        drive.reset();
    }
}

// ---------------------------------------------------------------- auto tuning

TEST_F(GainPanelTest, AutoTuningCompletesAndTimesOut) {
    sim::GainMotorConfig mc;
    mc.tuneWord = 0x4321;
    Start(2, 1003, sim::Framing::ASCII, mc);
    TUNE_PAGE page;
    ASSERT_TRUE(ReadTunePage(page)) << gLastError.get();
    EXPECT_EQ(page.time, 10);
    TUNE_BANDWIDTH bw;
    TUNE_SETTINGS s;
    int mode = 0;
    bool declined = false;
    ASSERT_TRUE(TuneStart(
        "1", "10", "1", bw, [] { return true; }, mode, s, declined))
        << gLastError.get();
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(drive->Reg(0x022D), 100) << "10 Hz goes to P2-45 as 100";
    // A generous budget: the simulated tuning's second can take longer on a loaded machine.
    int timeout = 30000, left = 1000;
    TUNE_TICK t = TT_BUSY;
    for (int i = 0; i < 300 && t == TT_BUSY; ++i) {
        std::this_thread::sleep_for(100ms);
        t = TuneTick(timeout, left, 100);
    }
    EXPECT_EQ(t, TT_DONE);
    EXPECT_EQ(motor->TuneRuns(), 1);
    DeviceID dev;
    GAIN_VALUES v{};
    std::uint32_t read = 0;
    ASSERT_TRUE(ReadGainParams(dev, v, read));
    EXPECT_EQ(v[SLOT_P2_04], 620) << "the new gains are read";

    // A previous run still going; bandwidth assigned without an X.
    drive->SetReg(0x022F, 11);
    EXPECT_FALSE(TuneStart(
        "2", "3", "10", bw, [] { return true; }, mode, s, declined));
    EXPECT_EQ(gLastError.get(), "Error : Previous Tuning not Finished !");
    EXPECT_EQ(gComLockOwner.load(), 0);
    bw.assign = true;
    EXPECT_FALSE(TuneWriteNow(s, bw));
    EXPECT_EQ(gLastError.get(), "must select P232");
    EXPECT_EQ(gComLockOwner.load(), 0);
    bw.x = 2;
    ASSERT_TRUE(TuneWriteNow(s, bw)) << gLastError.get();
    EXPECT_EQ(drive->Reg(0x022F), 11) << "Write Now keeps the units digit";
    EXPECT_EQ(drive->Reg(0x0220) % 10, 2);
    mode = 11;
    ASSERT_TRUE(TuneStop(mode));
    EXPECT_EQ(mode, 10);
    EXPECT_EQ(drive->Reg(0x022F), 10);
}

// The P2-31 list with no entry: an assigned bandwidth is refused before the
// drive is touched; with the drive's own bandwidth P2-31 keeps its value.
TEST_F(GainPanelTest, AutoTuningWithoutAP231Entry) {
    sim::GainMotorConfig mc;
    mc.tuneWord = 0x4321;
    Start(2, 1003, sim::Framing::RTU, mc);
    drive->SetReg(0x021F, 20);
    TUNE_SETTINGS s;
    ASSERT_TRUE(ParseTuneSettings("2", "3", "10", s)) << gLastError.get();
    TUNE_BANDWIDTH bw;
    bw.assign = true;
    bw.x = 1;
    bw.p231 = -1;
    int mode = 0;
    bool declined = false;
    drive->ClearWriteLog();
    EXPECT_FALSE(TuneWriteNow(s, bw));
    EXPECT_EQ(gLastError.get(), "P2-31 Input Error!");
    EXPECT_FALSE(TuneStart(
        "2", "3", "10", bw, [] { return true; }, mode, s, declined));
    EXPECT_EQ(gLastError.get(), "P2-31 Input Error!");
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_EQ(gComLockOwner.load(), 0);

    bw.assign = false;
    ASSERT_TRUE(TuneWriteNow(s, bw)) << gLastError.get();
    EXPECT_EQ(drive->Reg(0x022E), 10) << "the settings are written";
    EXPECT_EQ(drive->Reg(0x021F), 20) << "P2-31 is the drive's";
    bw.assign = true;
    bw.p231 = 5;
    ASSERT_TRUE(TuneWriteNow(s, bw)) << gLastError.get();
    EXPECT_EQ(drive->Reg(0x021F), 5);
}

TEST_F(GainPanelTest, AutoTuningTimeOutEndsTheRun) {
    sim::GainMotorConfig mc;
    mc.tuneNever = true;
    Start(2, 1003, sim::Framing::RTU, mc);
    TUNE_BANDWIDTH bw;
    TUNE_SETTINGS s;
    int mode = 0;
    bool declined = false;
    ASSERT_TRUE(TuneStart(
        "2", "3", "10", bw, [] { return true; }, mode, s, declined))
        << gLastError.get();
    int timeout = static_cast<int>(s.time * 1.5 * 1000), left = s.time * 1000;
    EXPECT_EQ(timeout, 15000);
    TUNE_TICK t = TT_BUSY;
    int ticks = 0;
    while (t == TT_BUSY && ticks < 100) {
        t = TuneTick(timeout, left, 250);
        ++ticks;
    }
    EXPECT_EQ(t, TT_TIMEOUT);
    EXPECT_EQ(ticks, 61);
    EXPECT_EQ(drive->Reg(0x022F), 0);
    // Without the command word nothing is armed.
    IniSettings()->DeleteKey("DriveAccess", kAutoTuneCommandKey);
    drive->ClearWriteLog();
    EXPECT_FALSE(TuneStart(
        "2", "3", "10", bw, [] { return true; }, mode, s, declined));
    EXPECT_TRUE(drive->WriteLog().empty());
}

}  // namespace
}  // namespace kivo::test
