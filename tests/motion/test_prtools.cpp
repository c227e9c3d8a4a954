// The path editor's direct drive work against the simulated R7: P5-07 runs,
// chains and stops paths, one path read back, the index-position wizard.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PrSetFixture.h"
#include "link/ComLock.h"
#include "motion/PrMode_ds.h"
#include "motion/PrTools.h"
#include "params/ParaJobTest.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// Long enough that a poll on a loaded machine sees every path of a chain.
constexpr int kStepMs = 1000;

// Combines a simulated drive, whose paths each take kStepMs, with a parameter set built without
// reading that drive. The helpers put paths straight into the drive's registers or look at the
// registers, the write log and the modified marks, so both ends of a command can be checked.
class PrToolsTest : public ParaJobTest, public ::testing::WithParamInterface<sim::Framing> {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        StartDrive(4, GetParam(), kPrFirmware, [](sim::SimConfig& c) { c.prStepMs = kStepMs; });
        BuildR7Set(pr);
    }
    // A path takes four registers: the definition and then the data, each with its low word first.
    // Nothing goes over the link, and the parameter set does not learn of the change.
    void DrivePath(int n, std::uint32_t pdef, std::int32_t pdat) {
        const std::uint16_t r = PrPathRegister(n);
        drive->SetReg(r, static_cast<std::uint16_t>(pdef & 0xFFFF));
        drive->SetReg(static_cast<std::uint16_t>(r + 1), static_cast<std::uint16_t>(pdef >> 16));
        drive->SetReg(static_cast<std::uint16_t>(r + 2), static_cast<std::uint16_t>(pdat & 0xFFFF));
        drive->SetReg(static_cast<std::uint16_t>(r + 3),
                      static_cast<std::uint16_t>(static_cast<std::uint32_t>(pdat) >> 16));
    }
    std::uint32_t DriveWord(std::uint16_t reg) {
        return drive->Reg(reg) | static_cast<std::uint32_t>(drive->Reg(static_cast<std::uint16_t>(reg + 1))) << 16;
    }
    // Reads P5-07 over the link. On failure v stays -1, which no expectation below accepts.
    int Command() {
        int v = -1;
        EXPECT_TRUE(PrReadCommand(v)) << gLastError.get();
        return v;
    }
    // The values P5-07 reads, each once, until it reads 0 (at most 60 s).
    std::vector<int> Sequence() {
        std::vector<int> seen;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            const int v = Command();
            if (seen.empty() || seen.back() != v) seen.push_back(v);
            if (v == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return seen;
    }
    // Keeps only the writes to P5-07, in order, so other traffic does not disturb the comparison.
    std::vector<std::uint16_t> CommandWrites() {
        std::vector<std::uint16_t> w;
        for (const auto& e : drive->WriteLog())
            if (e.addr == kPrCommandReg) w.push_back(e.value);
        return w;
    }
    // A path has two records, its definition and its data at the next index. It counts as marked
    // only when both are.
    bool Marked(int n) {
        const PR_PARAM p = PrPathParam(n);
        return PrRecord(pr, p.group, p.index)->bModified && PrRecord(pr, p.group, p.index + 1)->bModified;
    }
    PARA_CLASS pr;
};

// P5-07 reads as the number of the running path and as 0 when none runs. Path 3 goes on to path 4
// by itself, and path 10 jumps to the path named in its data, 12.
TEST_P(PrToolsTest, RunChainsJumpsEndsAndStops) {
    DrivePath(3, 0x3, 1000);   // POSITION, then the next path
    DrivePath(4, 0x2, 2000);   // POSITION, stop
    DrivePath(10, 0x7, 12);    // JUMP to PR#12
    DrivePath(12, 0x1, 3000);  // SPEED
    drive->SetServoOn(true);
    // Starts at true so that the false below must have been set by the command.
    bool servoOff = true;
    ASSERT_TRUE(PrRunCommand(3, servoOff)) << gLastError.get();
    EXPECT_FALSE(servoOff);
    EXPECT_EQ(Sequence(), (std::vector<int>{3, 4, 0}));
    ASSERT_TRUE(PrRunCommand(10, servoOff));
    EXPECT_EQ(Sequence(), (std::vector<int>{10, 12, 0}));

    // Stop ends a running path at once; a stop when nothing runs writes nothing.
    ASSERT_TRUE(PrRunCommand(3, servoOff));
    EXPECT_EQ(Command(), 3);
    drive->ClearWriteLog();
    ASSERT_TRUE(PrStopIfRunning());
    EXPECT_EQ(CommandWrites(), (std::vector<std::uint16_t>{1000}));
    EXPECT_EQ(Command(), 0);
    drive->ClearWriteLog();
    ASSERT_TRUE(PrStopIfRunning());
    EXPECT_TRUE(CommandWrites().empty());

    // With the servo off the command is sent and nothing moves.
    drive->SetServoOn(false);
    ASSERT_TRUE(PrRunCommand(3, servoOff));
    EXPECT_TRUE(servoOff);
    // The log was last cleared before the idle stop, which wrote nothing, so the 3 is the only
    // command in it.
    EXPECT_EQ(CommandWrites(), (std::vector<std::uint16_t>{3}));
    EXPECT_EQ(Command(), 0);
    EXPECT_FALSE(ComLockedByThisThread());
}

// Run, stop and read are each tried on a broken link. All must return false and give back the
// lock, and the first must leave a reason in gLastError.
TEST_P(PrToolsTest, ALinkFaultFailsTheCommandWithItsReasonAndTheNextOneWorks) {
    drive->SetServoOn(true);
    for (const sim::Fault f : {sim::Fault::NoReply, sim::Fault::BadChecksum}) {
        drive->SetFault(f);
        bool servoOff = false;
        gLastError = "";
        EXPECT_FALSE(PrRunCommand(3, servoOff));
        EXPECT_FALSE(gLastError.get().empty());
        EXPECT_FALSE(PrStopCommand());
        // Any value other than a default would do; a failed read must not write to it.
        int v = 7;
        EXPECT_FALSE(PrReadCommand(v));
        EXPECT_EQ(v, 7);
        drive->SetFault(sim::Fault::None);
        EXPECT_FALSE(ComLockedByThisThread());
        EXPECT_TRUE(PrStopCommand()) << gLastError.get();
    }
}

TEST_P(PrToolsTest, ReadPathTakesTheDrivesWordsAndKeepsTheMarks) {
    // -25000 is 0xFFFF9E58 as 32 bits, so the sign is lost if the high word is not read.
    DrivePath(50, 0x0012000A, -25000);
    const PR_PARAM p = PrPathParam(50);
    // Marks the definition record only. With one record marked and one not, the checks below would
    // notice a read that clears marks as well as one that sets them.
    PrRecord(pr, p.group, p.index)->bModified = 1;
    ASSERT_TRUE(PrReadPath(pr, 50)) << gLastError.get();
    std::uint32_t d = 0;
    std::int32_t a = 0;
    PrPathWords(pr, 50, d, a);
    EXPECT_EQ(d, 0x0012000Au);
    EXPECT_EQ(a, -25000);
    EXPECT_TRUE(PrRecord(pr, p.group, p.index)->bModified);
    EXPECT_FALSE(PrRecord(pr, p.group, p.index + 1)->bModified);

    // The drive gets new contents before the fault, so an unchanged -25000 cannot come from a read
    // that did succeed.
    DrivePath(50, 0x2, 1);
    drive->SetFault(sim::Fault::NoReply);
    EXPECT_FALSE(PrReadPath(pr, 50));
    drive->SetFault(sim::Fault::None);
    PrPathWords(pr, 50, d, a);
    EXPECT_EQ(a, -25000);  // a failed read changes nothing
    EXPECT_FALSE(ComLockedByThisThread());
}

// Four stations over 400 units give steps of 100, so paths 48 to 51 hold 0, 100, 200 and 300. The
// range crosses from one parameter group to the next at PR#50, which catches a register worked out
// by simply counting on.
TEST_P(PrToolsTest, WizardDownloadWritesEachPathAndStopsAtAFailedOne) {
    PR_WIZARD w;
    w.start = "48";
    w.knife = "4";
    w.position = "400";
    const PR_WIZARD_PLAN plan = PrIndexWizard(w, pr);
    std::vector<std::pair<int, bool>> shown;
    PrApplyWizard(pr, plan, true, [&](int p, bool m) { shown.emplace_back(p, m); });
    // The callback is told of each path once it is done, with its mark. After a successful
    // download no path is left marked.
    EXPECT_EQ(shown, (std::vector<std::pair<int, bool>>{{48, false}, {49, false}, {50, false}, {51, false}}));
    // PR#50 lands in P7-00 / P7-01.
    EXPECT_EQ(DriveWord(0x0700), 0xAu);
    EXPECT_EQ(DriveWord(0x0702), 200u);
    EXPECT_EQ(DriveWord(PrPathRegister(49) + 2), 100u);
    for (int n = 48; n <= 51; ++n) EXPECT_FALSE(Marked(n)) << n;

    // Refuses the first register of PR#50. Paths 48 and 49 go through as before, and the exception
    // ends the download there.
    drive->SetRegFault(PrPathRegister(50), 4);
    shown.clear();
    try {
        PrApplyWizard(pr, plan, true, [&](int p, bool m) { shown.emplace_back(p, m); });
        // Reached only when no exception was thrown; without it a missing refusal would pass
        // unnoticed.
        ADD_FAILURE() << "no refusal";
    } catch (const PrInputError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Write Pr50 failed! \n:", 0), 0u) << e.what();
    }
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_FALSE(Marked(49));
    // The first download had cleared all marks, so these were set by the second one. They show
    // which paths still differ from what was sent to the drive.
    EXPECT_TRUE(Marked(50));
    EXPECT_TRUE(Marked(51));
    EXPECT_FALSE(ComLockedByThisThread());
}

INSTANTIATE_TEST_SUITE_P(Framing, PrToolsTest, ::testing::Values(sim::Framing::RTU, sim::Framing::ASCII),
                         [](const auto& i) { return i.param == sim::Framing::RTU ? "RTU" : "ASCII"; });

// ---------------------------------------------------------------- no drive

TEST(PrWizardPlan, PathsDataAndRefusals) {
    PARA_CLASS set;
    BuildR7Set(set);
    struct Case {
        const char* start;
        const char* knife;
        const char* position;
        const char* interval;  // nullptr: no interval
        std::vector<int> paths;
        std::vector<std::int32_t> data;
        const char* refusal;  // nullptr: accepted
    };
    // Station k gets position * k / knife in whole numbers, so 7 over 2 stations gives 0 and 3. An
    // interval of 2 leaves two paths free between stations: 5, 8, 11. With 32 stations and
    // interval 1 the last path is start + 62, so start 1 ends at 63 and start 2 is refused. An
    // interval of -1 would make the step 0.
    const std::vector<Case> cases = {
        {"1",
         "10",
         "100000",
         nullptr,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {0, 10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000, 90000},
         nullptr},
        {"1", "2", "7", nullptr, {1, 2}, {0, 3}, nullptr},
        {"5", "3", "300", "2", {5, 8, 11}, {0, 100, 200}, nullptr},
        {"1", "32", "3200", "1", {}, {}, nullptr},  // reaches PR#63
        {"2", "32", "3200", "1", {}, {}, "Out of max Pr. Path!"},
        {"0", "3", "300", nullptr, {}, {}, "Out of max Pr. Path!"},  // PR#00 is the homing word
        {"1", "3", "300", "-1", {}, {}, "Out of max Pr. Path!"},
        {"62", "3", "300", nullptr, {}, {}, "Out of max Pr. Path!"},
        {"1", "0", "300", nullptr, {}, {}, kPrGearError},
        {"1", "-2", "300", nullptr, {}, {}, kPrGearError},
        {"1", "3", "2000000000", nullptr, {}, {}, kPrGearError},  // beyond P2-52
        {"1", "x3", "300", nullptr, {}, {}, "'x3' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.knife + " " + c.position);
        PR_WIZARD w;
        w.start = c.start;
        w.knife = c.knife;
        w.position = c.position;
        w.useInterval = c.interval != nullptr;
        if (c.interval) w.interval = c.interval;
        // Nearly every option gets its own value so that a misplaced field changes the word. In
        // 0x056543BA the digits from the right are A for INDEX, B for INS, AUTO and DIR together,
        // then 3, 4, 5 and 6 for ACC, DEC, SPD and DLY, and 5 for SLOW with AUTO2.
        w.ins = 1, w.autoOvlp = 1, w.dir = 2, w.acc = 3, w.dec = 4, w.spd = 5, w.dly = 6, w.slow = 1, w.auto2 = 1;
        try {
            const PR_WIZARD_PLAN plan = PrIndexWizard(w, set);
            ASSERT_EQ(c.refusal, nullptr);
            // An accepted case with no listed paths checks only that the plan ends at the last
            // path, 63.
            if (c.paths.empty()) {
                EXPECT_EQ(plan.paths.back().path, 63);
                continue;
            }
            std::vector<int> paths;
            std::vector<std::int32_t> data;
            for (const auto& p : plan.paths) {
                paths.push_back(p.path);
                data.push_back(p.pdat);
                EXPECT_EQ(p.pdef, 0x056543BAu);  // INDEX, INS, AUTO, DIR 2, ACC 3, DEC 4, SPD 5, DLY 6, SLOW, AUTO2
            }
            EXPECT_EQ(paths, c.paths);
            EXPECT_EQ(data, c.data);
        } catch (const PrInputError& e) {
            // A refusal in a case that expects a plan stops here and prints the message.
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), c.refusal);
        }
    }
}

// A gear fits only when both its parts lie within the ranges of their parameter definitions.
// 6400000000 does not even fit in 32 bits, 0 is refused as a numerator, and 536870912 is too large
// although its denominator is 1.
TEST(PrWizardPlan, GearMustFitItsDefinitions) {
    PARA_CLASS set;
    BuildR7Set(set);
    EXPECT_TRUE(PrGearFits(set, {64, 5}));
    EXPECT_TRUE(PrGearFits(set, {64000, 1}));
    EXPECT_FALSE(PrGearFits(set, {6400000000, 6999993}));  // beyond P1-44
    EXPECT_FALSE(PrGearFits(set, {0, 5}));
    EXPECT_FALSE(PrGearFits(set, {536870912, 1}));
}

}  // namespace
