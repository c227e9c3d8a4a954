// The parameter worker against the simulated drive: the job loop and its
// events, the gUiAck handshake with its cancel paths, and the drive value
// jobs 2, 8, 9 and 10 with the P2-08 unlock and relock.
#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "ParaJobTest.h"

using namespace kivo;
using namespace kivo::test;
using kivo::sim::CDriveSim;
using kivo::sim::Framing;
using kivo::sim::SimConfig;

namespace {

constexpr int kCom = kParaCom;

bool Wide(int series) { return series == 4 || series == 5 || series == 6 || series == 8; }

// The drive's value of P<g>-<i> on axis a, distinct for each and with both signs.
std::int32_t DriveValue(int series, int g, int i, int a = 0) {
    const int sign = i % 2 ? -1 : 1;
    if (!Wide(series)) return sign * (g * 100 + i + 1 + a);
    return sign * ((g + 1) * 70000 + i * 3 + a * 1000000);
}

class ParaThreadTest : public ParaJobTest {
protected:
    // A set of visible groups with `counts` parameters each (index numbers
    // 0..n-1), every value 0, and the drive's registers holding DriveValue.
    // Group `unmapped` gets no registers on the drive.
    void BuildSet(int series, const std::vector<int>& counts, int axes = 1, int unmapped = -1) {
        const bool wide = Wide(series);
        set = std::make_unique<PARA_CLASS>();
        set->DeleteAllocation();
        set->SetDevice(DeviceID{3, static_cast<std::int16_t>(series), 0, 1003, 0, 0});
        set->SetGroupTotal(static_cast<int>(counts.size()));
        for (std::size_t g = 0; g < counts.size(); ++g) set->SetGroupCount(static_cast<int>(g), counts[g]);
        set->nVisibleGpNo = static_cast<int>(counts.size());
        ASSERT_TRUE(set->AllocateGroups());
        for (int g = 0; g < static_cast<int>(counts.size()); ++g) {
            for (int i = 0; i < counts[g]; ++i) {
                std::uint16_t blk[16] = {};
                if (wide) {  // signed 32-bit, full range
                    blk[0] = 0x7FFF, blk[1] = 0xFFFF, blk[2] = 0x8000, blk[3] = 0x0001, blk[6] = 0x2000;
                } else {  // signed 16-bit
                    blk[0] = 0x7FFF, blk[1] = 0x8001, blk[3] = 0x0002;
                }
                CPara_Info* r = set->GetPara(g, i);
                r->LoadDefinition(blk, wide);
                r->nGroup = g, r->nIndex = i, r->nDispGroup = g;
                for (int a = 0; g != unmapped && a < axes; ++a) {
                    const auto v = static_cast<std::uint32_t>(DriveValue(series, g, i, a));
                    const auto reg = static_cast<std::uint16_t>(((a * 0x2000) ^ (g * 0x100)) + (wide ? i * 2 : i));
                    drive->SetReg(reg, static_cast<std::uint16_t>(v & 0xFFFF));
                    if (wide) drive->SetReg(static_cast<std::uint16_t>(reg + 1), static_cast<std::uint16_t>(v >> 16));
                }
            }
        }
    }

    // Every event 4 is acknowledged unless onItem (called first, the set may
    // be read there) returns false.
    std::vector<Ev> Run(int job, std::function<bool(const Ev&)> onItem = {}) {
        return RunJob(
            job, set.get(), [](std::intptr_t w) { return w == PEV_VALUE_READ; }, onItem, 30);
    }
    std::vector<std::uint16_t> Unlocked() const { return {kWord1, kWord2}; }
    std::vector<std::uint16_t> UnlockedAndRelocked() const { return {kWord1, kWord2, 0, kWord2}; }
};

// ---------------------------------------------------------------- the loop

TEST_F(ParaThreadTest, JobsWithoutWorkPostStartAndEndAndLeaveTheLockFree) {
    for (const int job : {0, 3, 13, 20, 27, 30, 32, 1000}) {
        SCOPED_TRACE(job);
        EXPECT_TRUE(Run(job).empty());
        WaitIdle();
        EXPECT_EQ(thread->Status.load(), job + 1000);
        EXPECT_EQ(thread->Command.load(), 0);
        EXPECT_EQ(gComLockOwner.load(), 0);
    }
}

TEST_F(ParaThreadTest, Job31EndsTheThreadWithoutAnEndEvent) {
    thread->TargetWnd = window->Handle();
    thread->Command = CParaThread::JOB_END;
    thread->Resume();
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!thread->Finished() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(thread->Finished());
    thread->WaitFor();
    MSG m;
    ASSERT_TRUE(window->TryGet(m));
    EXPECT_EQ(m.wParam, PEV_JOB_START);
    EXPECT_EQ(m.lParam, CParaThread::JOB_END);
    EXPECT_FALSE(window->TryGet(m));
    thread.reset();
}

TEST_F(ParaThreadTest, FindParaIndexSearchesTheGroupAndStopsOnCancel) {
    StartDrive(4);
    BuildSet(4, {0, 6});
    set->GetPara(1, 3)->nIndex = 40;  // positions need not match index numbers
    int pos = -1;
    EXPECT_TRUE(CParaThread::Find_Para_Index(nullptr, set.get(), 1, 40, pos));
    EXPECT_EQ(pos, 3);
    EXPECT_FALSE(CParaThread::Find_Para_Index(nullptr, set.get(), 1, 3, pos));
    EXPECT_FALSE(CParaThread::Find_Para_Index(nullptr, set.get(), 0, 0, pos));  // empty group
    EXPECT_FALSE(CParaThread::Find_Para_Index(nullptr, set.get(), 7, 0, pos));  // no such group
    for (const int code : {0, 100}) {
        thread->Command = code;  // the search runs inside a job; 0 and 100 stop it
        EXPECT_FALSE(CParaThread::Find_Para_Index(thread.get(), set.get(), 1, 40, pos));
    }
    thread->Command = 25;
    EXPECT_TRUE(CParaThread::Find_Para_Index(thread.get(), set.get(), 1, 40, pos));
    thread->Command = 0;
}

// ---------------------------------------------------------------- job 2

struct ReadAllCase {
    int series;
    int axes;
};

void PrintTo(const ReadAllCase& c, std::ostream* os) { *os << "series " << c.series << ", axes " << c.axes; }

class ReadAll : public ParaThreadTest, public ::testing::WithParamInterface<ReadAllCase> {};

TEST_P(ReadAll, FillsTheSetBlockByBlockWithTheHandshakeAndRelocks) {
    const auto [series, axes] = GetParam();
    StartDrive(series);
    gAxisCount = axes;
    const std::vector<int> counts = {7, 12, 3};  // not multiples of five
    BuildSet(series, counts, axes);
    if (!Wide(series)) {
        drive->SetReg(0x0500, 0x1234);
        drive->SetReg(0x0501, 0xFFFE);
    }
    const int step = Wide(series) ? 5 : 1;

    std::vector<Ev> items;
    const auto events = Run(PJOB_READ_ALL, [&](const Ev& e) {
        items.push_back(e);
        // While the worker waits, the block it announced is in the set and
        // the worker holds the COM-port lock.
        const int g = static_cast<int>(e.l >> 16), p = static_cast<int>(e.l & 0xFFFF);
        for (int k = p; k < std::min(p + step, counts[static_cast<std::size_t>(g)]); ++k)
            for (int a = 0; a < axes; ++a)
                EXPECT_EQ(set->GetPara(g, k)->GetValueAt(a), DriveValue(series, g, k, a)) << g << "-" << k;
        EXPECT_EQ(gComLockOwner.load(), COMLOCK_PARA_THREAD);
        return true;
    });

    std::vector<Ev> expected;
    for (int g = 0; g < 3; ++g)
        for (int p = 0; p < counts[static_cast<std::size_t>(g)]; p += step)
            expected.push_back({PEV_VALUE_READ, ParaItem(g, p)});
    EXPECT_EQ(items, expected);
    expected.push_back({PEV_VALUES_DONE, 0});
    EXPECT_EQ(events, expected);
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k < counts[static_cast<std::size_t>(g)]; ++k)
            for (int a = 0; a < axes; ++a) EXPECT_EQ(set->GetPara(g, k)->GetValueAt(a), DriveValue(series, g, k, a));
    EXPECT_FALSE(drive->ParamAccessOpen());
    EXPECT_EQ(drive->CommandWords(), UnlockedAndRelocked());
    WaitIdle();
    EXPECT_EQ(thread->Status.load(), 1002);
    EXPECT_EQ(gComLockOwner.load(), 0);
    if (!Wide(series)) {
        EXPECT_STREQ(gModelInfo.szModel, "Load from KIVO-R Drv");
        EXPECT_EQ(gModelInfo.nModel1, 0x1234);
        EXPECT_EQ(gModelInfo.nModel2, -2);
        EXPECT_EQ(std::string(gModelInfo.szModel + 31, 3), "   ");
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ReadAll, ::testing::Values(ReadAllCase{4, 1}, ReadAllCase{2, 1}, ReadAllCase{6, 3}),
                         [](const auto& info) {
                             return std::string(info.param.series == 4   ? "R7"
                                                : info.param.series == 2 ? "T"
                                                                         : "K3axes");
                         });

TEST_F(ParaThreadTest, ReadAllPlacesValuesByIndexWhenABlockHasGaps) {
    StartDrive(4);
    BuildSet(4, {6});
    // Positions 0..5 hold index numbers 0, 1, 2, 10, 11, 12.
    for (int k = 3; k < 6; ++k) {
        set->GetPara(0, k)->nIndex = k + 7;
        const auto v = static_cast<std::uint32_t>(DriveValue(4, 0, k + 7));
        drive->SetReg(static_cast<std::uint16_t>((k + 7) * 2), static_cast<std::uint16_t>(v & 0xFFFF));
        drive->SetReg(static_cast<std::uint16_t>((k + 7) * 2 + 1), static_cast<std::uint16_t>(v >> 16));
    }
    EXPECT_EQ(Run(PJOB_READ_ALL), (std::vector<Ev>{{4, ParaItem(0, 0)}, {4, ParaItem(0, 5)}, {1, 0}}));
    for (int k = 0; k < 6; ++k) {
        const CPara_Info* r = set->GetPara(0, k);
        EXPECT_EQ(r->GetValue(), DriveValue(4, 0, r->nIndex)) << r->nIndex;
    }
}

struct CancelCase {
    const char* name;
    bool closeWindow;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class ReadAllCancel : public ParaThreadTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(ReadAllCancel, EndsTheWaitAtOnceAndLeavesTheDriveRelocked) {
    StartDrive(4);
    BuildSet(4, {20, 20});
    thread->TargetWnd = window->Handle();
    thread->PrimarySet = set.get();
    thread->Command = PJOB_READ_ALL;
    thread->Resume();
    MSG m;
    int items = 0;
    while (window->Wait(m, 20000)) {
        if (m.wParam != PEV_VALUE_READ) continue;
        if (++items < 2) {
            gUiAck = 1;
            continue;
        }
        // The second item stays unacknowledged: the window cancels instead.
        if (GetParam().closeWindow)
            window.reset();
        else
            thread->Command = 0;
        break;
    }
    ASSERT_EQ(items, 2);
    WaitIdle();
    ASSERT_TRUE(thread->Suspended());
    EXPECT_EQ(thread->Status.load(), 1000);
    EXPECT_EQ(gComLockOwner.load(), 0);
    EXPECT_FALSE(drive->ParamAccessOpen());
    EXPECT_EQ(drive->CommandWords(), UnlockedAndRelocked());
    if (window) {  // only the end of the job after the cancel, no completion
        ASSERT_TRUE(window->Wait(m, 20000));
        EXPECT_EQ(m.wParam, PEV_JOB_END);
        EXPECT_FALSE(window->TryGet(m));
    }
    EXPECT_EQ(set->GetPara(1, 0)->GetValue(), 0);  // nothing read after the cancel
}

INSTANTIATE_TEST_SUITE_P(Paths, ReadAllCancel,
                         ::testing::Values(CancelCase{"JobCode0", false}, CancelCase{"WindowClosed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A block the drive refuses is read again parameter by parameter: each
// parameter that fails is named (0 and 20), and more than five in a row stop.
TEST_F(ParaThreadTest, ReadAllStopsAfterMoreThanFiveFailedParametersInARowAndRelocks) {
    StartDrive(4);
    BuildSet(4, {5, 0, 0, 0, 0, 0, 0, 0, 0, 40}, 1, 9);  // the drive has no group 9
    const auto events = Run(PJOB_READ_ALL);
    std::vector<Ev> expected = {{4, ParaItem(0, 0)}};
    for (int i = 0; i < 6; ++i) {
        expected.push_back({PEV_FAILED, PFAIL_READ_ITEM});
        expected.push_back({20, ParaItem(9, i)});
    }
    expected.push_back({PEV_FAILED, PFAIL_READS_IN_ROW});
    EXPECT_EQ(events, expected);
    EXPECT_NE(gLastError.get().find("P9 - 05Read Failed!:\n[0x02]"), std::string::npos) << gLastError.get();
    // Nothing of group 9 came: every value there is unread.
    for (int k = 0; k < set->GetGroupCount(9); ++k) EXPECT_TRUE(set->GetPara(9, k)->IsUnread(0)) << k;
    EXPECT_FALSE(set->GetPara(0, 0)->IsUnread(0));
    EXPECT_EQ(drive->CommandWords(), UnlockedAndRelocked());
    EXPECT_FALSE(drive->ParamAccessOpen());
}

// A block the drive does not answer as a whole is read parameter by
// parameter: its neighbours are read, and only what the drive refuses or
// leaves unanswered stays unread (named by 0 and 20). The reason of a
// parameter that gets no answer is the link's, never an earlier refusal's.
TEST_F(ParaThreadTest, ReadAllReadsAFailedBlockParameterByParameter) {
    const struct {
        const char* name;
        int refused;      // index refused with exception 2 (-1: none)
        int silentAt;     // index from whose read on the drive is silent (-1: never)
        int silentCount;  // requests without an answer
        std::vector<int> unread;
    } cases[] = {
        {"refused", 7, -1, 0, {7}},
        {"silent for the block", -1, 7, 1, {}},
        // The silence takes the block's read and the next one, P0-05's.
        {"silent for the block and a parameter", 2, 7, 2, {2, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartDrive(4);
        BuildSet(4, {12});
        if (c.refused >= 0) drive->SetReadFault(static_cast<std::uint16_t>(c.refused * 2), 2);
        if (c.silentAt >= 0)
            drive->SetFaultFromRead(static_cast<std::uint16_t>(c.silentAt * 2), sim::Fault::NoReply, c.silentCount);
        std::vector<std::string> reasons;
        const auto events = Run(PJOB_READ_ALL, [&](const Ev&) { return true; });
        std::vector<Ev> failures;
        for (const Ev& e : events)
            if (e.w == 20 || e.w == PEV_FAILED) failures.push_back(e);
        std::vector<Ev> expected;
        for (const int k : c.unread) {
            expected.push_back({PEV_FAILED, PFAIL_READ_ITEM});
            expected.push_back({20, ParaItem(0, k)});
        }
        EXPECT_EQ(failures, expected);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), (Ev{PEV_VALUES_DONE, 0}));
        for (int k = 0; k < 12; ++k) {
            const bool unread = std::find(c.unread.begin(), c.unread.end(), k) != c.unread.end();
            EXPECT_EQ(set->GetPara(0, k)->IsUnread(0), unread) << k;
            if (!unread) EXPECT_EQ(set->GetPara(0, k)->GetValue(), DriveValue(4, 0, k)) << k;
        }
        // The last failure is P0-05's: silent, it is no exception of the drive.
        if (c.silentCount == 2)
            EXPECT_EQ(gLastError.get().find("[0x02]"), std::string::npos) << gLastError.get();
        GetComm()->CloseCom();
        drive.reset();
    }
}

TEST_F(ParaThreadTest, ReadAllWithoutTheAccessWordsFailsAndLeavesTheDriveAlone) {
    StartDrive(4);
    BuildSet(4, {5});
    IniSettings()->DeleteKey("DriveAccess", kUnlockWord2Key);
    EXPECT_EQ(Run(PJOB_READ_ALL), (std::vector<Ev>{{PEV_FAILED, PFAIL_EXCEPTION}}));
    EXPECT_NE(gLastError.get().find("UnlockWord2"), std::string::npos) << gLastError.get();
    EXPECT_TRUE(drive->CommandWords().empty());
    EXPECT_EQ(set->GetPara(0, 0)->GetValue(), 0);
}

TEST_F(ParaThreadTest, ReadAllWithShowHiddenLeavesTheAccessOpen) {
    StartDrive(4);
    BuildSet(4, {5});
    gShowHidden = 1;
    EXPECT_EQ(Run(PJOB_READ_ALL), (std::vector<Ev>{{4, ParaItem(0, 0)}, {1, 0}}));
    gShowHidden = 0;
    EXPECT_EQ(drive->CommandWords(), Unlocked());
    EXPECT_TRUE(drive->ParamAccessOpen());
}

TEST_F(ParaThreadTest, ReadAllOffLineFailsWithTheLockText) {
    StartDrive(4);
    BuildSet(4, {5});
    gOnLine = false;
    EXPECT_EQ(Run(PJOB_READ_ALL), (std::vector<Ev>{{PEV_FAILED, PFAIL_EXCEPTION}}));
    EXPECT_NE(gLastError.get().find("It's Off-Line now!"), std::string::npos);
    EXPECT_TRUE(drive->CommandWords().empty());
}

// ---------------------------------------------------------------- job 8

struct WriteOneCase {
    const char* name;
    int g, k;
    std::int32_t value;
    bool servoOn;
    std::vector<Ev> events;
    const char* text;  // in gLastError on failure
};

void PrintTo(const WriteOneCase& c, std::ostream* os) { *os << c.name; }

class WriteOne : public ParaThreadTest, public ::testing::WithParamInterface<WriteOneCase> {};

TEST_P(WriteOne, WritesOrFailsAsTheDriveAnswers) {
    const WriteOneCase& c = GetParam();
    StartDrive(4);
    BuildSet(4, {3, 3, 10, 3});
    if (c.servoOn) drive->SetReg(0x005C, 0x0002);
    const auto before = drive->Reg(static_cast<std::uint16_t>(c.g * 0x100 + c.k * 2));
    set->GetPara(c.g, c.k)->SetValue(c.value);
    thread->Group = c.g;
    thread->Index = c.k;
    EXPECT_EQ(Run(PJOB_WRITE_1), c.events);
    const auto after = drive->Reg(static_cast<std::uint16_t>(c.g * 0x100 + c.k * 2));
    if (c.text) {
        EXPECT_EQ(gLastError.get().rfind("Write 1 Para Error !\n\n", 0), 0u) << gLastError.get();
        EXPECT_NE(gLastError.get().find(c.text), std::string::npos) << gLastError.get();
        EXPECT_EQ(after, before);
    } else {
        EXPECT_EQ(after, static_cast<std::uint16_t>(c.value & 0xFFFF));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteOne,
    ::testing::Values(
        WriteOneCase{"Plain", 1, 2, -123456, false, {{7, ParaItem(1, 2)}}, nullptr},
        WriteOneCase{"Station", 3, 0, 5, false, {{7, ParaItem(3, 0)}, {9, ParaItem(0, 5)}}, nullptr},
        WriteOneCase{"ResetServoOff", 2, 8, 10, false, {{7, ParaItem(2, 8)}, {16, ParaItem(8, 10)}}, nullptr},
        WriteOneCase{"ResetServoOn", 2, 8, 10, true, {{0, 7}}, "0x29:Can't Reset Parameters while Servo ON !"},
        WriteOneCase{"OutOfRange", 3, 1, 99, false, {{0, 7}}, "P3-1 Write Error ! "}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- jobs 9 and 10

TEST_F(ParaThreadTest, WriteModifiedWritesOnlyModifiedAndGoesOnAfterAFailure) {
    StartDrive(4);
    BuildSet(4, {3, 8});
    set->GetPara(1, 2)->SetValue(111);
    set->GetPara(1, 2)->bModified = 1;
    set->GetPara(1, 4)->nIndex = 90;  // no such register on the drive
    set->GetPara(1, 4)->bModified = 1;
    set->GetPara(1, 5)->SetValue(-222);
    set->GetPara(1, 5)->bModified = 1;
    set->GetPara(1, 6)->SetValue(333);  // changed but not marked: not written
    EXPECT_EQ(Run(PJOB_WRITE_MODIFIED),
              (std::vector<Ev>{{7, ParaItem(1, 2)}, {21, ParaItem(1, 4)}, {7, ParaItem(1, 5)}, {8, 0}}));
    EXPECT_EQ(drive->Reg(0x0104), 111);
    EXPECT_EQ(drive->Reg(0x010A), static_cast<std::uint16_t>(-222));
    EXPECT_EQ(drive->Reg(0x010B), 0xFFFF);
    EXPECT_EQ(drive->Reg(0x010C), static_cast<std::uint16_t>(DriveValue(4, 1, 6) & 0xFFFF));

    // Job 10 reads one back into the set.
    drive->SetReg(0x010C, 4321);
    drive->SetReg(0x010D, 0);
    thread->Group = 1;
    thread->Index = 6;
    EXPECT_EQ(Run(PJOB_READ_1), (std::vector<Ev>{{4, ParaItem(1, 6)}}));
    EXPECT_EQ(set->GetPara(1, 6)->GetValue(), 4321);

    // More than five failed writes in a row stop the job.
    for (int k = 0; k < 8; ++k) {
        set->GetPara(1, k)->nIndex = 90 + k;
        set->GetPara(1, k)->bModified = 1;
    }
    std::vector<Ev> expected;
    for (int k = 0; k < 6; ++k) expected.push_back({21, ParaItem(1, k)});
    expected.push_back({0, PFAIL_WRITES_IN_ROW});
    EXPECT_EQ(Run(PJOB_WRITE_MODIFIED), expected);
}

TEST_F(ParaThreadTest, ReadOneFailureNamesTheJob) {
    StartDrive(4);
    BuildSet(4, {3});
    set->GetPara(0, 1)->nIndex = 90;
    thread->Group = 0;
    thread->Index = 1;
    EXPECT_EQ(Run(PJOB_READ_1), (std::vector<Ev>{{0, PFAIL_JOB}}));
    EXPECT_EQ(gLastError.get().rfind("Read 1 Para Error !\n\n", 0), 0u) << gLastError.get();
    thread->Index = 7;  // outside the group
    EXPECT_EQ(Run(PJOB_READ_1), (std::vector<Ev>{{0, PFAIL_JOB}}));
}

}  // namespace
