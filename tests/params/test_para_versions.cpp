// Definition versions in the store (is a version stored, which is the newest
// one of a series) in both stores, and job 28, the composite read, against
// the simulated drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ParaJobTest.h"
#include "platform/db/Db.h"
#include "platform/ini/MemIniFile.h"
#include "shell/DevFlags.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Texts.h"

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr std::intptr_t kSteps[] = {20001, 20002, 20003, 20004, 20005};

DeviceID Id(int series, int firmware, int subtype = 0) {
    return DeviceID{3, static_cast<std::int16_t>(series), static_cast<std::int16_t>(subtype), firmware, 0, 0};
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

class ParaVersionsTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        gCfgFromDB = 0;
        gScopeRunning = 0;
        gGainPanelOn = 0;
        SetFormOpen(FormId::Gain_Jog, false);
        set = std::make_unique<PARA_CLASS>();
    }
    void TearDown() override {
        ParaJobTest::TearDown();
        gCfgFromDB = 0;
        gScopeRunning = 0;
        gGainPanelOn = 0;
        SetFormOpen(FormId::Gain_Jog, false);
    }

    // Runs `job` on `set`, acknowledging the item events; the job code at
    // each group start of a definition load goes to loadCodes.
    std::vector<Ev> Run(int job) {
        loadCodes.clear();
        const auto waits = [](std::intptr_t w) {
            return w == PEV_GROUP_START || w == PEV_DEF_STORED || w == PEV_GROUP_STRUCTURE || w == PEV_VALUE_READ;
        };
        const auto onItem = [this](const Ev& e) {
            if (e.w == PEV_GROUP_START || e.w == PEV_GROUP_STRUCTURE) loadCodes.push_back(thread->Command.load());
            return true;
        };
        return RunJob(job, set.get(), waits, onItem, 60);
    }
    std::vector<Ev> ReadAll() { return Run(PJOB_READ_DRIVE_ALL); }

    // The events of job 28 itself (203, 29, 30).
    static std::vector<Ev> JobEvents(const std::vector<Ev>& ev) {
        std::vector<Ev> out;
        for (const Ev& e : ev)
            if (e.w == PEV_PROGRESS || e.w == PEV_READ_ALL_DONE || e.w == PEV_READ_ALL_FAILED) out.push_back(e);
        return out;
    }
    // A completed read: the five steps, the elapsed time, then 29 with job code 2.
    static void ExpectCompleted(const std::vector<Ev>& ev) {
        const auto j = JobEvents(ev);
        ASSERT_EQ(j.size(), 7u) << gLastError.get();
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(j[i], (Ev{PEV_PROGRESS, kSteps[i]}));
        EXPECT_EQ(j[5].w, PEV_PROGRESS);
        EXPECT_GE(j[5].l, 0);
        EXPECT_LT(j[5].l, 20001);  // the elapsed milliseconds, not a step code
        EXPECT_EQ(j[6], (Ev{PEV_READ_ALL_DONE, PJOB_READ_ALL}));
        EXPECT_EQ(ev.back(), (Ev{PEV_READ_ALL_DONE, PJOB_READ_ALL}));
    }
    // Job 28 refused or failed after the steps in `steps`, with the job code `code`.
    static void ExpectFailed(const std::vector<Ev>& ev, std::size_t steps, std::intptr_t code) {
        std::vector<Ev> want;
        for (std::size_t i = 0; i < steps; ++i) want.push_back({PEV_PROGRESS, kSteps[i]});
        want.push_back({PEV_READ_ALL_FAILED, code});
        EXPECT_EQ(JobEvents(ev), want);
        ASSERT_FALSE(ev.empty());
        EXPECT_EQ(ev.back(), (Ev{PEV_READ_ALL_FAILED, code}));
    }

    void StartR7() { StartDrive(4); }
    bool Stored(const DeviceID& id) {
        bool exists = false;
        EXPECT_TRUE(thread->Check_Ver_Exist(id, exists)) << gLastError.get();
        return exists;
    }
    void SetDriveFirmware(int firmware) {
        auto c = drive->Config();
        c.firmware = firmware;
        drive->SetConfig(c);
    }
    // Job 1 on the drive as it is now: its definitions go into the store.
    void StoreFromDrive() {
        set = std::make_unique<PARA_CLASS>();
        const auto ev = Run(PJOB_READ_CONFIG);
        ASSERT_FALSE(ev.empty());
        ASSERT_EQ(ev.back(), (Ev{PEV_CFG_READ_DONE, 0})) << gLastError.get();
        set = std::make_unique<PARA_CLASS>();
    }
    // Rows of (series, version) in the table store.
    static void InsertRows(const std::vector<std::pair<int, int>>& sets) {
        CDatabase db;
        ASSERT_TRUE(OpenCfgStore(db)) << db.LastError();
        std::int64_t index = 0;
        for (const auto& [series, version] : sets)
            ASSERT_TRUE(
                db.Exec("INSERT INTO Para_Cfg (DEV0, DEV1, DEV2, VERSION, PARA_GP, PARA_NO, PARA_HGP, MAX_V, "
                        "MIN_V, DEF_V, ATTR_708, ATTR_709, VAL, PADS, PAUN) "
                        "VALUES (3, ?, 0, ?, 0, ?, 0, 10, 0, 1, 0, 0, 0, '  ', '     ')",
                        {std::int64_t{series}, std::int64_t{version}, index++}))
                << db.LastError();
    }

    std::vector<std::int32_t> loadCodes;
};

// ---------------------------------------------------------------- look-ups

TEST_F(ParaVersionsTest, TextStoreLookUps) {
    dir.write("CfgAll.cfi",
              "[R7-Ver1003]\nOKFLAG=1\n[R7-Ver1010]\nOKFLAG=1\n[R7S-Ver1005]\nOKFLAG=1\n[R7S-Ver1020]\n"
              "[REC]\nR7-Ver1003=1\n");
    EXPECT_TRUE(Stored(Id(4, 1003)));
    EXPECT_TRUE(Stored(Id(4, 1010)));
    EXPECT_FALSE(Stored(Id(4, 1005)));
    EXPECT_TRUE(Stored(Id(8, 1005)));
    EXPECT_FALSE(Stored(Id(5, 1003)));

    PARA_CLASS s;
    s.SetDevice(Id(4, 1003));
    ASSERT_TRUE(thread->Find_Latest_Ver(&s)) << gLastError.get();
    EXPECT_EQ(s.nLatestVer, 1010);  // R7S-Ver1005 and R7S-Ver1020 hold no "R7-"
    s.SetDevice(Id(8, 1003));
    ASSERT_TRUE(thread->Find_Latest_Ver(&s)) << gLastError.get();
    EXPECT_EQ(s.nLatestVer, 1020);
    s.SetDevice(Id(5, 1003));
    EXPECT_FALSE(thread->Find_Latest_Ver(&s));
    EXPECT_EQ(gLastError.get(), "Find Ver from CFI failed!");

    // Letters after the number fail the search; the set keeps its version.
    dir.write("CfgAll.cfi", "[R7-Ver1003]\n[R7-Ver10a]\n");
    s.SetDevice(Id(4, 1003));
    s.nLatestVer = 7;
    EXPECT_FALSE(thread->Find_Latest_Ver(&s));
    EXPECT_TRUE(StartsWith(gLastError.get(), "Find_Latest_Ver_From_CFI() failed!: \n")) << gLastError.get();
    EXPECT_NE(gLastError.get().find("10a"), std::string::npos) << gLastError.get();
    EXPECT_EQ(s.nLatestVer, 7);
}

TEST_F(ParaVersionsTest, TableStoreLookUps) {
    gCfgFromDB = 1;
    EXPECT_FALSE(Stored(Id(4, 1003)));  // a new store holds nothing
    InsertRows({{4, 1003}, {4, 1010}, {4, 1010}, {8, 1005}, {8, 1020}});
    EXPECT_TRUE(Stored(Id(4, 1003)));
    EXPECT_TRUE(Stored(Id(4, 1010)));
    EXPECT_FALSE(Stored(Id(4, 1005)));
    EXPECT_TRUE(Stored(Id(8, 1005)));

    PARA_CLASS s;
    s.SetDevice(Id(4, 1003));
    s.nLatestVer = 5000;  // left from a set of another series: not the newest R7 version
    ASSERT_TRUE(thread->Find_Latest_Ver(&s)) << gLastError.get();
    EXPECT_EQ(s.nLatestVer, 1010);
    s.SetDevice(Id(8, 1003));
    ASSERT_TRUE(thread->Find_Latest_Ver(&s)) << gLastError.get();
    EXPECT_EQ(s.nLatestVer, 1020);
    s.SetDevice(Id(2, 1003));
    EXPECT_FALSE(thread->Find_Latest_Ver(&s));
    EXPECT_EQ(gLastError.get(), "Not find any configuration!");
}

TEST_F(ParaVersionsTest, UnreadableStoreFailsTheLookUpsAndTheRead) {
    StartDrive(4);
    struct Case {
        int db;
        const char* checkPrefix;
        const char* findPrefix;
    };
    for (const Case c :
         {Case{0, "Check Ver Exist failed!: \n", "Find_Latest_Ver_From_CFI() failed!: \n"},
          Case{1, "Check Ver Exist failed! :\n", "CParaThread::Find_Latest_Ver_From_DB() Failed! \n:"}}) {
        SCOPED_TRACE(c.db);
        gCfgFromDB = static_cast<std::uint8_t>(c.db);
        if (c.db == 0) {
            std::filesystem::create_directory(dir.file("CfgAll.cfi"));
        } else {
            const std::string dbFile = AliasFile(gDbAlias);
            std::filesystem::create_directories(std::filesystem::path(dbFile).parent_path());
            std::ofstream(dbFile, std::ios::binary) << "not a database " << std::string(8192, 'x');
        }
        bool exists = true;
        EXPECT_FALSE(thread->Check_Ver_Exist(Id(4, 1003), exists));
        EXPECT_FALSE(exists);
        EXPECT_TRUE(StartsWith(gLastError.get(), c.checkPrefix)) << gLastError.get();
        PARA_CLASS s;
        s.SetDevice(Id(4, 1003));
        EXPECT_FALSE(thread->Find_Latest_Ver(&s));
        EXPECT_TRUE(StartsWith(gLastError.get(), c.findPrefix)) << gLastError.get();

        const auto ev = ReadAll();
        ExpectFailed(ev, 2, PJOB_NONE);
        EXPECT_TRUE(StartsWith(gLastError.get(), c.checkPrefix)) << gLastError.get();
    }
    EXPECT_EQ(gComLockOwner.load(), 0);
}

// ---------------------------------------------------------------- job 28

TEST_F(ParaVersionsTest, FirstReadTakesDefinitionsFromTheDriveTheSecondFromTheStore) {
    StartR7();
    for (const int db : {0, 1}) {
        SCOPED_TRACE(db);
        gCfgFromDB = static_cast<std::uint8_t>(db);
        ASSERT_FALSE(Stored(Id(4, 1003)));

        auto ev = ReadAll();
        ExpectCompleted(ev);
        ASSERT_FALSE(loadCodes.empty());
        EXPECT_TRUE(std::all_of(loadCodes.begin(), loadCodes.end(), [](int c) { return c == PJOB_READ_CONFIG; }));
        EXPECT_NE(std::find(ev.begin(), ev.end(), Ev{PEV_CFG_READ_DONE, 0}), ev.end());
        EXPECT_TRUE(Stored(Id(4, 1003)));
        const auto first = std::move(set);

        set = std::make_unique<PARA_CLASS>();
        ev = ReadAll();
        ExpectCompleted(ev);
        ASSERT_FALSE(loadCodes.empty());
        EXPECT_TRUE(std::all_of(loadCodes.begin(), loadCodes.end(), [](int c) { return c == PJOB_LOAD_CONFIG; }));
        EXPECT_NE(std::find(ev.begin(), ev.end(), Ev{PEV_CFG_LOADED, 0}), ev.end());
        EXPECT_EQ(std::find(ev.begin(), ev.end(), Ev{PEV_CFG_READ_DONE, 0}), ev.end());

        // The same parameters with the drive's values either way.
        EXPECT_EQ(set->Device.DeviceTypeCode(), DEV_R7);
        EXPECT_EQ(set->Device.firmware, 1003);
        EXPECT_FALSE(set->bForeignVer);
        ASSERT_EQ(set->nTotGpNo, first->nTotGpNo);
        ASSERT_GT(set->nTotGpNo, 0);
        for (int g = 0; g < set->nTotGpNo; ++g) {
            ASSERT_EQ(set->GetGroupCount(g), first->GetGroupCount(g)) << g;
            for (int k = 0; k < set->GetGroupCount(g); ++k) {
                CPara_Info a = *set->GetPara(g, k), b = *first->GetPara(g, k);
                EXPECT_EQ(a.GetName(), b.GetName());
                EXPECT_EQ(a.GetValue(), b.GetValue()) << a.GetName();
            }
        }
        set = std::make_unique<PARA_CLASS>();
    }
    EXPECT_EQ(gComLockOwner.load(), 0);
}

TEST_F(ParaVersionsTest, KeypadIsRefusedBeforeTheLookUp) {
    StartDrive(DEV_KEYPAD_A & 0xFFFF);
    set->SetDevice(Id(4, 1003));
    const auto ev = ReadAll();
    EXPECT_EQ(ev, (std::vector<Ev>{{PEV_PROGRESS, 20001}, {PEV_READ_ALL_FAILED, PJOB_NONE}}));
    EXPECT_EQ(gLastError.get(), "Don't support this type of Servo!");
    EXPECT_EQ(set->Device.DeviceTypeCode(), DEV_R7);  // the set is left as it was
}

TEST_F(ParaVersionsTest, RunningScopeRefusesOnlyADefinitionReadFromTheDrive) {
    StartR7();
    gScopeRunning = 1;
    auto ev = ReadAll();
    ExpectFailed(ev, 2, PJOB_NONE);
    EXPECT_EQ(gLastError.get(), "Scope is Running!");
    EXPECT_FALSE(Stored(Id(4, 1003)));

    gScopeRunning = 0;
    StoreFromDrive();
    gScopeRunning = 1;
    ev = ReadAll();
    ExpectCompleted(ev);
}

TEST_F(ParaVersionsTest, RDriveTakesTheNewestStoredVersionOfItsSeries) {
    StartDrive(1);             // R: series 1, subtype 0
    drive->SetReg(0x0500, 1);  // P5-00, P5-01: the model words the value read takes first
    drive->SetReg(0x0501, 2);
    for (const int db : {0, 1}) {
        SCOPED_TRACE(db);
        gCfgFromDB = static_cast<std::uint8_t>(db);
        for (const int stored : {1005, 1004}) {
            SetDriveFirmware(stored);
            StoreFromDrive();
        }
        SetDriveFirmware(1003);
        ASSERT_FALSE(Stored(Id(1, 1003)));

        const auto ev = ReadAll();
        ExpectCompleted(ev);
        ASSERT_FALSE(loadCodes.empty());
        EXPECT_TRUE(std::all_of(loadCodes.begin(), loadCodes.end(), [](int c) { return c == PJOB_LOAD_CONFIG; }));
        EXPECT_EQ(set->Device.DeviceTypeCode(), DEV_R);
        EXPECT_EQ(set->Device.firmware, 1005);
        EXPECT_EQ(set->nLatestVer, 1005);
        EXPECT_TRUE(set->bForeignVer);
        EXPECT_GT(set->nTotGpNo, 0);
        EXPECT_FALSE(Stored(Id(1, 1003)));  // nothing was stored under the drive's own version
    }
}

TEST_F(ParaVersionsTest, OpenGainControlPanelRefusesTheRead) {
    StartR7();
    SetFormOpen(FormId::Gain_Jog, true);
    gGainPanelOn = 1;
    const auto before = drive->Requests();
    const auto ev = ReadAll();
    EXPECT_EQ(ev, (std::vector<Ev>{{PEV_PROGRESS, 20001}, {PEV_READ_ALL_FAILED, 27}}));
    EXPECT_EQ(gLastError.get(), "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!");
    EXPECT_EQ(drive->Requests(), before);  // the drive was not asked

    gGainPanelOn = 0;  // the window stays open, its panel is off
    ExpectCompleted(ReadAll());
}

TEST_F(ParaVersionsTest, FailingStepKeepsItsCauseAfterTheJobsText) {
    StartR7();
    struct Case {
        bool stored;  // definitions stored first: the value read fails, else the definition read
        std::size_t steps;
        std::intptr_t code;
        const char* text;
    };
    for (const Case c :
         {Case{false, 4, PJOB_READ_CONFIG, "Read parameters from Drive failed! : Read Configuration Failed!"},
          Case{true, 5, PJOB_READ_ALL, "Read parameters from Drive failed! : Read_Para_from_Drv() Failed!"}}) {
        SCOPED_TRACE(c.code);
        IniSettings()->WriteString("DriveAccess", kUnlockWord1Key, "0x1A2B");
        if (c.stored) StoreFromDrive();
        // Without its unlock word the drive's parameter access cannot be opened.
        IniSettings()->DeleteKey("DriveAccess", kUnlockWord1Key);
        const auto ev = ReadAll();
        ExpectFailed(ev, c.steps, c.code);
        // The step reported its own failure first.
        const bool stepReported = std::find(ev.begin(), ev.end(), Ev{PEV_FAILED, PFAIL_JOB}) != ev.end() ||
                                  std::find(ev.begin(), ev.end(), Ev{PEV_FAILED, PFAIL_EXCEPTION}) != ev.end();
        EXPECT_TRUE(stepReported);
        EXPECT_TRUE(StartsWith(gLastError.get(), std::string(c.text) + "\n\n")) << gLastError.get();
        EXPECT_NE(gLastError.get().find(kUnlockWord1Key), std::string::npos) << gLastError.get();
    }
    EXPECT_EQ(gComLockOwner.load(), 0);
}

// A Stop at any step of job 28 ends it there: no further step, neither 29 nor
// 30, and until the window has been shown the new groups the set is as it was.
TEST_F(ParaVersionsTest, StopAtAnyStepEndsTheReadAndKeepsTheSetUntilGroupsAreShown) {
    StartR7();
    struct Case {
        const char* name;
        bool stored;        // definitions from the store (else from the drive)
        bool slowIdentify;  // the drive's answer to the identification comes late
        Ev stopAt;          // the Stop is written when this event arrives (an item is not acknowledged)
    };
    const Case cases[] = {
        {"identification", false, true, {PEV_PROGRESS, 20001}},
        {"look-up", true, false, {PEV_PROGRESS, 20002}},
        {"identity", true, false, {PEV_PROGRESS, 20003}},
        {"definitions from the drive", false, false, {PEV_GROUP_START, -1}},
        {"definitions from the store", true, false, {PEV_GROUP_START, -1}},
        {"values", true, false, {PEV_VALUE_READ, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("CfgAll.cfi", "");  // nothing stored
        if (c.stored) StoreFromDrive();
        // The set holds a T drive's definitions from before.
        set = std::make_unique<PARA_CLASS>();
        set->SetDevice(Id(2, 1007));
        set->SetGroupTotal(2);
        set->SetGroupCount(0, 1);
        set->SetGroupCount(1, 2);
        ASSERT_TRUE(set->AllocateGroups());
        set->GetPara(1, 1)->SetValue(4321);
        if (c.slowIdentify) drive->SetFault(sim::Fault::Slow, 1, 2, 300);

        bool groupShown = false, stopped = false;
        // The progress events are played as items too: the Stop can come at any of them.
        const auto waits = [](std::intptr_t w) {
            return w == PEV_GROUP_START || w == PEV_DEF_STORED || w == PEV_GROUP_STRUCTURE || w == PEV_VALUE_READ ||
                   w == PEV_PROGRESS;
        };
        const auto onItem = [&](const Ev& e) {
            if (e.w == PEV_GROUP_START || e.w == PEV_GROUP_STRUCTURE) groupShown = true;
            if (stopped || e.w != c.stopAt.w || (c.stopAt.l >= 0 && e.l != c.stopAt.l)) return true;
            stopped = true;
            thread->Command = 0;
            return false;  // an item is not acknowledged
        };
        const auto ev = RunJob(PJOB_READ_DRIVE_ALL, set.get(), waits, onItem, 60);
        ASSERT_TRUE(stopped);
        EXPECT_EQ(std::find_if(ev.begin(), ev.end(),
                               [](const Ev& e) { return e.w == PEV_READ_ALL_DONE || e.w == PEV_READ_ALL_FAILED; }),
                  ev.end())
            << ::testing::PrintToString(JobEvents(ev));
        if (c.slowIdentify) EXPECT_EQ(JobEvents(ev), (std::vector<Ev>{{PEV_PROGRESS, 20001}}));
        if (!groupShown) {
            EXPECT_EQ(set->Device.DeviceTypeCode(), Id(2, 1007).DeviceTypeCode());
            EXPECT_EQ(set->Device.firmware, 1007);
            EXPECT_EQ(set->nTotGpNo, 2);
            EXPECT_EQ(set->GetGroupCount(1), 2);
            const CPara_Info* kept = set->GetPara(1, 1);
            EXPECT_TRUE(kept && kept->GetValue() == 4321);
        }
        drive->SetFault(sim::Fault::None);
        // The next read runs whole.
        set = std::make_unique<PARA_CLASS>();
        ExpectCompleted(ReadAll());
    }
    EXPECT_EQ(gComLockOwner.load(), 0);
}

// ---------------------------------------------------------------- hidden groups

// A parameter of a hidden group and where the drive holds it.
struct HiddenPara {
    int hidden;  // 1 for H1, 2 for H2
    int index;
    std::uint16_t reg;   // its register on the drive
    std::int32_t value;  // put there before a read
    std::int32_t min;    // of its definition
    std::int32_t write;  // written by job 8 or 9
};

struct HiddenCase {
    const char* name;
    int series;
    int visible;
    std::vector<HiddenPara> paras;  // the first is written by job 8, the others by job 9
};

void PrintTo(const HiddenCase& c, std::ostream* os) { *os << c.name; }

class HiddenGroups : public ParaVersionsTest, public ::testing::WithParamInterface<HiddenCase> {
protected:
    bool Wide() const { return GetParam().series == 4; }
    int GroupOf(const HiddenPara& p) const { return GetParam().visible + p.hidden - 1; }
    void Put(std::uint16_t reg, std::int32_t v) {
        drive->SetReg(reg, static_cast<std::uint16_t>(v & 0xFFFF));
        if (Wide()) drive->SetReg(static_cast<std::uint16_t>(reg + 1), static_cast<std::uint16_t>(v >> 16 & 0xFFFF));
    }
    void ExpectHeld(const HiddenPara& p, std::int32_t v) {
        EXPECT_EQ(drive->Reg(p.reg), static_cast<std::uint16_t>(v & 0xFFFF)) << "H" << p.hidden << "-" << p.index;
        if (Wide()) {
            EXPECT_EQ(drive->Reg(static_cast<std::uint16_t>(p.reg + 1)), static_cast<std::uint16_t>(v >> 16 & 0xFFFF));
        }
    }
    CPara_Info* Rec(const HiddenPara& p, int* pos = nullptr) {
        int k = -1;
        if (!CParaThread::Find_Para_Index(nullptr, set.get(), GroupOf(p), p.index, k)) return nullptr;
        if (pos) *pos = k;
        return set->GetPara(GroupOf(p), k);
    }
};

TEST_P(HiddenGroups, AreReadAndWrittenWhereTheDriveHoldsThem) {
    const HiddenCase& c = GetParam();
    StartDrive(c.series);
    gShowHidden = 1;
    int hiddenGroups = 0;
    for (const HiddenPara& p : c.paras) hiddenGroups = std::max(hiddenGroups, p.hidden);
    for (const int db : {0, 1}) {
        SCOPED_TRACE(db ? "table store" : "text store");
        gCfgFromDB = static_cast<std::uint8_t>(db);
        if (c.series == 1) StoreFromDrive();  // an R drive takes stored definitions only
        // The definitions come from the drive (R: from the store), then from the store.
        for (const int pass : {0, 1}) {
            SCOPED_TRACE(pass);
            for (const HiddenPara& p : c.paras) Put(p.reg, p.value + pass);
            set = std::make_unique<PARA_CLASS>();
            const auto ev = ReadAll();
            ExpectCompleted(ev);
            EXPECT_EQ(std::count(ev.begin(), ev.end(), Ev{PEV_FAILED, PFAIL_READ_ITEM}), 0) << gLastError.get();
            ASSERT_EQ(set->nTotGpNo, c.visible + hiddenGroups);
            for (const HiddenPara& p : c.paras) {
                const CPara_Info* r = Rec(p);
                ASSERT_NE(r, nullptr) << "H" << p.hidden << "-" << p.index;
                EXPECT_EQ(r->GetMin(), p.min) << r->GetName();
                EXPECT_EQ(r->GetValue(), p.value + pass) << r->GetName();
            }
        }
    }

    // Job 8 writes one, job 9 the modified ones, job 10 reads each back.
    int pos = -1;
    const HiddenPara& first = c.paras.front();
    ASSERT_NE(Rec(first, &pos), nullptr);
    Rec(first)->SetValue(first.write);
    thread->Group = GroupOf(first);
    thread->Index = pos;
    EXPECT_EQ(Run(PJOB_WRITE_1), (std::vector<Ev>{{PEV_WRITTEN, ParaItem(GroupOf(first), pos)}})) << gLastError.get();
    ExpectHeld(first, first.write);
    std::vector<Ev> written;
    for (std::size_t i = 1; i < c.paras.size(); ++i) {
        const HiddenPara& p = c.paras[i];
        ASSERT_NE(Rec(p, &pos), nullptr);
        Rec(p)->SetValue(p.write);
        Rec(p)->bModified = 1;
        written.push_back({PEV_WRITTEN, ParaItem(GroupOf(p), pos)});
    }
    written.push_back({PEV_WRITE_DONE, 0});
    EXPECT_EQ(Run(PJOB_WRITE_MODIFIED), written) << gLastError.get();
    for (std::size_t i = 1; i < c.paras.size(); ++i) ExpectHeld(c.paras[i], c.paras[i].write);
    for (const HiddenPara& p : c.paras) {
        Put(p.reg, p.value);
        ASSERT_NE(Rec(p, &pos), nullptr);
        thread->Group = GroupOf(p);
        thread->Index = pos;
        EXPECT_EQ(Run(PJOB_READ_1), (std::vector<Ev>{{PEV_VALUE_READ, ParaItem(GroupOf(p), pos)}})) << gLastError.get();
        EXPECT_EQ(Rec(p)->GetValue(), p.value);
    }
}

// The 16-bit families hold a hidden group at block (its array index) * 0x100,
// right after their visible groups; the 32-bit families at 0xFF00 for H1,
// 0xFE00 for H2, two registers a parameter.
INSTANTIATE_TEST_SUITE_P(
    Families, HiddenGroups,
    ::testing::Values(
        HiddenCase{"R",
                   1,
                   7,
                   {{1, 0, 0x0700, 777, 0, 555}, {1, 4, 0x0704, -321, -500, -77}, {2, 0, 0x0800, 0xBEEF, 0, 0x4321}}},
        HiddenCase{"T",
                   2,
                   6,
                   {{1, 0, 0x0600, 777, 0, 555}, {1, 4, 0x0604, -321, -500, -77}, {2, 0, 0x0700, 0xBEEF, 0, 0x4321}}},
        HiddenCase{"R7", 4, 7, {{1, 0, 0xFF00, 777, 0, 555}, {1, 1, 0xFF02, -321, -500, -77}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
