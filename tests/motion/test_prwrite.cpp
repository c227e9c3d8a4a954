// The path editor's page checks and writers against the simulated R7.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrSetFixture.h"
#include "motion/PrMode_ds.h"
#include "params/ParaJobTest.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// Failures reported in a writer's text: the drive's exception 4 named once each.
int Refusals(const std::string& s) {
    int n = 0;
    for (std::size_t at = s.find("[0x04]"); at != std::string::npos; at = s.find("[0x04]", at + 1)) ++n;
    return n;
}

class PrWriteTest : public ParaJobTest, public ::testing::WithParamInterface<sim::Framing> {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        StartDrive(4, GetParam(), kPrFirmware);
        BuildR7Set(pr);
    }
    CPara_Info& Rec(int g, int i) { return *PrRecord(pr, g, i); }
    std::uint32_t DriveWord(std::uint16_t reg) {
        return drive->Reg(reg) | static_cast<std::uint32_t>(drive->Reg(static_cast<std::uint16_t>(reg + 1))) << 16;
    }
    // Gives every path words of its own, all marked.
    void MarkAllPaths() {
        for (int n = 1; n <= kPrPathCount; ++n) {
            const PR_PARAM p = PrPathParam(n);
            Rec(p.group, p.index).SetValue(0x100 * n + 2);
            Rec(p.group, p.index + 1).SetValue(1000 * n);
            Rec(p.group, p.index).bModified = Rec(p.group, p.index + 1).bModified = 1;
        }
    }
    bool Marked(int n) {
        const PR_PARAM p = PrPathParam(n);
        return Rec(p.group, p.index).bModified || Rec(p.group, p.index + 1).bModified;
    }
    PARA_CLASS pr;
    std::vector<std::pair<int, int>> refreshed;
    CPrWriter writer{pr, [this](int c, int i) { refreshed.emplace_back(c, i); }};
};

TEST_P(PrWriteTest, DownloadingOnePathIsOneFourRegisterWrite) {
    PR_PAGE page;
    page.typeItem = 2;
    page.typeText = PrTypeTexts()[2];
    page.ins = page.autoOvlp = page.incCap = 0;
    page.acc = 1, page.dec = 2, page.spd = 3, page.dly = 0;
    page.data = "-5000";
    const std::string memo = "to the left";
    std::vector<std::string> trace;
    PrCheckPath(pr, 50, page, &memo, "Data", [&](const std::string& t) { trace.push_back(t); });
    EXPECT_EQ(trace, (std::vector<std::string>{"Now Set P7-0 Modify=true", "Now Set P7-1 Modify=true"}));
    EXPECT_EQ(pr.asPrMemo[50], memo);
    EXPECT_TRUE(Marked(50));
    drive->ClearWriteLog();
    const auto before = drive->Requests();
    ASSERT_TRUE(writer.WritePath(50)) << gLastError.get();
    EXPECT_EQ(drive->Requests() - before, 1u);
    const auto log = drive->WriteLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].addr, 0x700);
    EXPECT_EQ(DriveWord(0x700), 0x00032102u);
    EXPECT_EQ(static_cast<std::int32_t>(DriveWord(0x702)), -5000);
    EXPECT_FALSE(Marked(50));
    EXPECT_EQ(refreshed, (std::vector<std::pair<int, int>>{{3, 49}}));
    // The same page again changes nothing.
    trace.clear();
    PrCheckPath(pr, 50, page, nullptr, "Data", [&](const std::string& t) { trace.push_back(t); });
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(Marked(50));
}

// A failed path ends the write: one line names it, and it and the paths after
// it keep their marks (they were not written); those before it are written.
TEST_P(PrWriteTest, WriteAllStopsAtTheFirstFailedPathAndKeepsTheRestMarked) {
    struct Case {
        const char* name;
        int failing;  // the path whose write fails
        bool wholeLink;
    };
    for (const Case& c : {Case{"a refused path", 10, false}, Case{"a refused path after PR#49", 50, false},
                          Case{"a link refusing everything", 1, true}}) {
        SCOPED_TRACE(c.name);
        MarkAllPaths();
        for (int n = 1; n <= kPrPathCount; ++n)
            for (int k = 0; k < 4; ++k) drive->SetReg(static_cast<std::uint16_t>(PrPathRegister(n) + k), 0);
        refreshed.clear();
        drive->ClearWriteLog();
        if (c.wholeLink)
            drive->SetFault(sim::Fault::Exception, -1, 4);
        else
            drive->SetRegFault(PrPathRegister(c.failing), 4);
        EXPECT_FALSE(writer.WriteAllPaths());
        const std::string e = gLastError.get();
        EXPECT_EQ(e.rfind("Write All PR Path Parameters Error!\nPR " + std::to_string(c.failing) + " path ", 0), 0u)
            << e;
        EXPECT_EQ(Refusals(e), 1) << e;
        for (int n = 1; n <= kPrPathCount; ++n) EXPECT_EQ(Marked(n), n >= c.failing) << n;
        EXPECT_EQ(refreshed.size(), 63u);
        EXPECT_EQ(drive->WriteLog().size(), 4u * static_cast<std::size_t>(c.failing - 1));
        if (c.failing > 1) {
            EXPECT_EQ(DriveWord(PrPathRegister(c.failing - 1)), 0x100u * (c.failing - 1) + 2);
        }
        EXPECT_EQ(DriveWord(PrPathRegister(63)), 0u);
        EXPECT_FALSE(ComLockedByThisThread());
        drive->SetFault(sim::Fault::None);
        drive->SetRegFault(PrPathRegister(c.failing), 0);
    }
    // The next request goes through.
    EXPECT_TRUE(writer.WriteAllPaths()) << gLastError.get();
    for (int n = 1; n <= kPrPathCount; ++n) EXPECT_FALSE(Marked(n)) << n;
    EXPECT_EQ(DriveWord(PrPathRegister(63)), 0x100u * 63 + 2);
}

TEST_P(PrWriteTest, TablesRefusedPairIsOneLineAndTheOthersAreWritten) {
    PrTableTexts texts;
    for (int i = 0; i < kPrTableSize; ++i) {
        texts[0][i] = std::to_string(100 + i);
        texts[1][i] = std::to_string(10 + i);
        texts[2][i] = std::to_string(i + 1) + ".5";
    }
    PrCheckTables(pr, texts);
    EXPECT_EQ(Rec(5, 75).GetValue(), 165);  // 16.5 r/min at one decimal
    drive->SetRegFault(0x530, 4);           // P5-24
    drive->ClearWriteLog();
    EXPECT_FALSE(writer.WriteTables());
    EXPECT_EQ(gLastError.get().rfind("Write Speed,Time Setting Paramters Error!\n", 0), 0u);
    EXPECT_EQ(Refusals(gLastError.get()), 1);
    EXPECT_EQ(drive->WriteLog().size(), 23u * 4);
    for (int i = 0; i < kPrTableSize; ++i) {
        SCOPED_TRACE(i);
        const bool refused = i == 4 || i == 5;
        EXPECT_EQ(DriveWord(static_cast<std::uint16_t>(0x500 + (20 + i) * 2)),
                  refused ? 0u + (i == 4 ? 800 : 900) : 100u + i);
        EXPECT_EQ(Rec(5, 20 + i).bModified != 0, refused);
        EXPECT_EQ(DriveWord(static_cast<std::uint16_t>(0x500 + (60 + i) * 2)), 10u * (i + 1) + 5);
    }
    EXPECT_EQ(refreshed, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}}));
}

TEST_P(PrWriteTest, GlobalAndHomingPagesGoToTheirRegisters) {
    PR_GLOBAL_PAGE g;
    g.p1_44 = "128";
    g.p1_45 = "10";
    g.p5_08 = "2147483647";
    g.p5_09 = "-100000";
    g.p5_03 = {1, 2, 3, 4, 3, 5};
    g.p5_98 = {1, 2, 3, 13};
    g.p5_99 = {0, 0, 0, 1};
    std::vector<std::string> trace;
    PrCheckGlobal(pr, g, [&](const std::string& t) { trace.push_back(t); });
    ASSERT_EQ(trace.size(), 7u);
    EXPECT_EQ(trace[2], "P5-03 new V=" + std::to_string(0x50034321) + " Modify=true");
    PR_HOMING_PAGE h;
    h.x = 8, h.y = -1, h.z = -1;
    h.path = 5, h.acc = 3, h.dec1 = 2, h.dec2 = 1, h.dly = 0, h.boot = 1;
    h.p5_05 = "100.5";
    h.p5_06 = "20";
    h.p6_01 = "-7";
    PrCheckHoming(pr, h);
    ASSERT_TRUE(writer.WriteGlobal()) << gLastError.get();
    ASSERT_TRUE(writer.WriteHoming()) << gLastError.get();
    EXPECT_EQ(DriveWord(0x158), 128u);
    EXPECT_EQ(DriveWord(0x506), 0x50034321u);
    EXPECT_EQ(DriveWord(0x510), 2147483647u);
    EXPECT_EQ(static_cast<std::int32_t>(DriveWord(0x512)), -100000);
    EXPECT_EQ(DriveWord(0x5C4), 0xD321u);
    EXPECT_EQ(DriveWord(0x5C6), 0x1000u);
    EXPECT_EQ(DriveWord(0x508), 8u);
    EXPECT_EQ(DriveWord(0x50A), 1005u);
    EXPECT_EQ(DriveWord(0x600), 0x10012305u);
    EXPECT_EQ(static_cast<std::int32_t>(DriveWord(0x602)), -7);
    EXPECT_FALSE(Rec(5, 3).bModified);
}

TEST_P(PrWriteTest, LockRefusalWritesNothing) {
    gOnLine = false;
    drive->ClearWriteLog();
    EXPECT_FALSE(writer.WriteGlobal());
    EXPECT_FALSE(gLastError.get().empty());
    EXPECT_FALSE(writer.WritePath(1));
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_FALSE(ComLockedByThisThread());
}

INSTANTIATE_TEST_SUITE_P(Framing, PrWriteTest, ::testing::Values(sim::Framing::RTU, sim::Framing::ASCII),
                         [](const auto& i) { return i.param == sim::Framing::RTU ? "RTU" : "ASCII"; });

// The page checks, no drive.
class PrCheckTest : public ::testing::Test {
protected:
    void SetUp() override { BuildR7Set(pr); }
    PARA_CLASS pr;
};

TEST_F(PrCheckTest, TableCheckStopsAtTheRefusedEntryAndKeepsTheEarlierOnes) {
    PrTableTexts texts;
    for (int i = 0; i < kPrTableSize; ++i) {
        texts[0][i] = "7";
        texts[1][i] = "9";
        texts[2][i] = "123.4";
    }
    texts[1][3] = "32768";  // above the delay maximum
    try {
        PrCheckTables(pr, texts);
        ADD_FAILURE();
    } catch (const PrInputError& e) {
        EXPECT_STREQ(e.what(), "ADLY Time #3 out of max/min range!");
    }
    for (int i = 0; i < kPrTableSize; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PrRecord(pr, 5, 20 + i)->GetValue() == 7, i <= 3);
        EXPECT_EQ(PrRecord(pr, 5, 40 + i)->GetValue() == 9, i <= 2);
        EXPECT_EQ(PrRecord(pr, 5, 60 + i)->GetValue() == 1234, i <= 2);
    }
    struct Case {
        int table, entry;
        const char* text;
        const char* message;
    };
    const Case cases[] = {{0, 0, "x", "ADC/DEC Time #0 Input Error!"},
                          {2, 1, "", "SPD Time #1 Input Error!"},
                          {1, 0, "-1", "ADLY Time #0 out of max/min range!"},
                          {0, 2, "0", "ADC/DEC Time #2 out of max/min range!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        PrTableTexts t = texts;
        t[1][3] = "9";
        t[static_cast<std::size_t>(c.table)][static_cast<std::size_t>(c.entry)] = c.text;
        try {
            PrCheckTables(pr, t);
            ADD_FAILURE();
        } catch (const PrInputError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(PrCheckTest, SettingsChecksRefuseBeforeStoringAnything) {
    PR_GLOBAL_PAGE g;
    g.p1_44 = "16";
    g.p1_45 = "10";
    g.p5_08 = "2147483647";
    g.p5_09 = "-2147483648";
    g.p5_03 = {0, 0, 0, 0, 0, 0};
    g.p5_98 = g.p5_99 = {0, 0, 0, 0};
    struct Case {
        const char* name;
        void (*spoil)(PR_GLOBAL_PAGE&);
        const char* message;
    };
    const Case cases[] = {
        {"P1-45 not a number", [](PR_GLOBAL_PAGE& p) { p.p1_45 = "ten"; }, "P1-45 Input Error!"},
        {"P5-08 beyond 32 bits", [](PR_GLOBAL_PAGE& p) { p.p5_08 = "2147483648"; }, "P5-08 Input Error!"},
        {"P5-03 list without a selection", [](PR_GLOBAL_PAGE& p) { p.p5_03[5] = -1; }, "P5-03 Input Error!"},
        {"P5-99 list without a selection", [](PR_GLOBAL_PAGE& p) { p.p5_99[0] = -1; }, "P5-99 Input Error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PR_GLOBAL_PAGE p = g;
        p.p1_44 = "999";
        c.spoil(p);
        try {
            PrCheckGlobal(pr, p);
            ADD_FAILURE();
        } catch (const PrInputError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(PrRecord(pr, 1, 44)->GetValue(), 16);
        EXPECT_FALSE(PrRecord(pr, 1, 44)->bModified);
    }
    // Unchanged values are stored and marked all the same.
    PrCheckGlobal(pr, g);
    EXPECT_EQ(PrRecord(pr, 5, 8)->GetValue(), 2147483647);
    EXPECT_TRUE(PrRecord(pr, 5, 8)->bModified);
    PR_HOMING_PAGE h;
    h.path = h.acc = h.dec1 = h.dly = 0;
    h.boot = -1;
    h.p5_05 = "1", h.p5_06 = "1", h.p6_01 = "0";
    EXPECT_THROW(PrCheckHoming(pr, h), PrInputError);
    h.boot = 0;
    h.p6_01 = "zero";
    try {
        PrCheckHoming(pr, h);
        ADD_FAILURE();
    } catch (const PrInputError& e) {
        EXPECT_STREQ(e.what(), "P6-01 Input Error!");
    }
}

}  // namespace

namespace {

// The simulated R7's capture: armed by bit 0 of P5-39, it lands a ramp in the data array.
class CaptureSimTest : public ParaJobTest {};

TEST_F(CaptureSimTest, AnArmedCaptureLandsItsAmountAtTheStartAddress) {
    StartDrive(4);
    sim::SimConfig cfg = drive->Config();
    cfg.camArray = 800;
    cfg.captureAfterMs = 500;  // long enough to read the armed bit first, also on a loaded machine
    drive->SetConfig(cfg);
    struct Case {
        std::uint16_t start, amount, landed;
    };
    for (const Case c : {Case{10, 5, 5}, Case{798, 5, 2}}) {
        SCOPED_TRACE(c.start);
        ASSERT_TRUE(LockCom(COMLOCK_CAPCMP));
        const std::uint16_t setup[6] = {c.start, 0, 0, 0, c.amount, 0};  // P5-36, P5-37, P5-38
        const auto comm = GetComm();
        EXPECT_TRUE(comm->Write_N(0x0548, 6, setup)) << gLastError.get();
        const std::uint16_t arm = static_cast<std::uint16_t>(drive->Reg(0x054E) | 1);
        EXPECT_TRUE(comm->Write_N(0x054E, 1, &arm)) << gLastError.get();
        std::uint16_t control = 0;
        EXPECT_TRUE(comm->Read_N(0x054E, 1, &control));
        EXPECT_EQ(control & 1, 1);  // not yet
        // The drive clears the bit when the capture has landed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((control & 1) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(comm->Read_N(0x054E, 1, &control));
        }
        std::uint16_t count[2] = {};
        EXPECT_TRUE(comm->Read_N(0x054A, 2, count));
        UnlockCom();
        EXPECT_EQ(count[0], c.landed);
        EXPECT_EQ(control & 1, 0);
        const auto array = drive->DataArray();
        for (int k = 0; k < c.landed; ++k) EXPECT_EQ(array[static_cast<std::size_t>(c.start + k)], 100 * (k + 1)) << k;
    }
}

}  // namespace
