// The definition store: job 1 (definitions from the simulated drive, then
// stored), job 4 (a set from CfgAll.cfi or from the table Para_Cfg), the
// gCfgFromDB switch, hidden groups and failed stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "ParaJobTest.h"
#include "platform/db/Db.h"
#include "platform/ini/MemIniFile.h"
#include "shell/DevFlags.h"
#include "shell/IniSettings.h"

using namespace kivo;
using namespace kivo::test;
using kivo::sim::CDriveSim;
using kivo::sim::Fault;
using kivo::sim::Framing;
using kivo::sim::SimConfig;

namespace {

constexpr int kCom = kParaCom;

// Builds one record as the text store keeps it. Fields 5 to 7, group, index and display group, are
// fixed at 0, so the loader tests also show that a record is placed by its key, such as P1 - 00,
// and not by these fields. Fields 1 and 2 stay 3 and 4 even in sections of other series.
std::string Line(std::int64_t max, std::int64_t min, std::int64_t def, int a708, int a709, const std::string& code,
                 const std::string& unit) {
    std::ostringstream s;
    s << "(1)3(2)4(3)0(4)1003(5)0(6)0(7)0(8)" << max << "(9)" << min << "(10)" << def << "(11)" << a708 << "(12)"
      << a709 << "(13)0(14)" << code << "(15)" << unit << "(16) (end)";
    return s.str();
}

class ParaStoreTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        // 0 picks the text store CfgAll.cfi and 1 the table Para_Cfg, for the job that stores as
        // well as for the one that loads.
        gCfgFromDB = 0;
        set = NewSet(4);
    }
    void TearDown() override {
        ParaJobTest::TearDown();
        gCfgFromDB = 0;
    }

    // Makes a set with a device but no groups, for a job to fill. Series and firmware 1003 decide
    // which section or rows are used, such as R7-Ver1003 for series 4. A limit of 0 takes all
    // groups; 3 keeps groups 0 to 2.
    static std::unique_ptr<PARA_CLASS> NewSet(int series, int limit = 0) {
        auto s = std::make_unique<PARA_CLASS>();
        s->DeleteAllocation();
        s->SetDevice(DeviceID{3, static_cast<std::int16_t>(series), 0, 1003, 0, 0});
        s->nGpLimit = limit;
        return s;
    }

    // Runs `job` on `target` and plays the window: the item events 2, 3 and
    // 22 are acknowledged unless onItem returns false. The events between
    // (202, job) and (201, 0).
    std::vector<Ev> Run(int job, PARA_CLASS* target, std::function<bool(const Ev&)> onItem = {}) {
        // These are the events that need an answer from the window. The value event is among them
        // for the chained run, where job 1 goes on into reading values.
        const auto waits = [](std::intptr_t w) {
            return w == PEV_GROUP_START || w == PEV_DEF_STORED || w == PEV_GROUP_STRUCTURE || w == PEV_VALUE_READ;
        };
        return RunJob(job, target, waits, onItem, 60);
    }
    // Runs job 4 into a fresh set. gCfgFromDB keeps the chosen store afterwards, so a following
    // Run uses the same one until it is set again.
    std::unique_ptr<PARA_CLASS> Load(int series, bool fromDb, std::vector<Ev>* events = nullptr, int limit = 0) {
        gCfgFromDB = fromDb ? 1 : 0;
        auto s = NewSet(series, limit);
        const auto ev = Run(PJOB_LOAD_CONFIG, s.get());
        if (events) *events = ev;
        return s;
    }
    std::string CfiPath() const { return dir.file("CfgAll.cfi"); }
    void WriteCfi(const std::string& text) const { std::ofstream(CfiPath(), std::ios::binary) << text; }
    static std::string ReadAll(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // The default condition 1 is true for every row and so counts the whole table. A failed query
    // records a test failure and gives -1.
    static std::int64_t RowCount(const std::string& where = "1") {
        CDatabase db;
        EXPECT_TRUE(db.Open(gDbAlias)) << db.LastError();
        auto r = db.Query("SELECT COUNT(*) FROM Para_Cfg WHERE " + where);
        EXPECT_TRUE(r) << db.LastError();
        return r ? std::get<int64_t>((*r)[0][0]) : -1;
    }
    // A job counts as successful when its last event is the done event with 0; what came before is
    // not looked at.
    static bool Ok(const std::vector<Ev>& ev, std::intptr_t doneEvent) {
        return !ev.empty() && ev.back() == Ev{doneEvent, 0};
    }
};

// The definitions of two sets are the same: structure, placement, limits,
// attributes, texts; with `wholeBlock` every word of every block as well.
void ExpectSameDefinitions(const PARA_CLASS& a, const PARA_CLASS& b, bool wholeBlock) {
    // The loops use the sizes of a to index b, so a difference in structure has to end the
    // comparison here, before a missing record is read.
    ASSERT_EQ(a.nTotGpNo, b.nTotGpNo);
    EXPECT_EQ(a.nVisibleGpNo, b.nVisibleGpNo);
    for (int g = 0; g < a.nTotGpNo; ++g) {
        ASSERT_EQ(a.GetGroupCount(g), b.GetGroupCount(g)) << "group " << g;
        for (int k = 0; k < a.GetGroupCount(g); ++k) {
            CPara_Info p = *a.GetPara(g, k), q = *b.GetPara(g, k);
            SCOPED_TRACE(p.GetName());
            EXPECT_EQ(p.GetName(), q.GetName());
            EXPECT_EQ(p.nGroup, q.nGroup);
            EXPECT_EQ(p.nIndex, q.nIndex);
            EXPECT_EQ(p.nDispGroup, q.nDispGroup);
            EXPECT_EQ(p.bNewLayout, q.bNewLayout);
            EXPECT_EQ(p.GetMax(), q.GetMax());
            EXPECT_EQ(p.GetMin(), q.GetMin());
            EXPECT_EQ(p.GetDefault(), q.GetDefault());
            EXPECT_EQ(p.GetAttr708(), q.GetAttr708());
            EXPECT_EQ(p.GetAttr709(), q.GetAttr709());
            EXPECT_STREQ(p.Get_Code(), q.Get_Code());
            EXPECT_STREQ(p.GetUnit(), q.GetUnit());
            if (wholeBlock) {
                // Words 0 to 14; word 15 is the current value, which the stores do not keep.
                EXPECT_EQ(0, std::memcmp(p.wDef, q.wDef, 15 * sizeof p.wDef[0]));
            }
        }
    }
}

// Every group of `s` is announced once (event 2 with at least its count), in
// order, empty ones included, and each record comes after its group's event 2.
void ExpectEveryGroupAnnounced(const std::vector<Ev>& ev, const PARA_CLASS& s) {
    // Counts the groups announced so far and thereby names the group the next event 2 belongs to,
    // as that event carries a count and no group number.
    int announced = 0;
    for (const Ev& e : ev) {
        if (e.w == PEV_GROUP_START) {
            ASSERT_LT(announced, s.nTotGpNo);
            // At least, and not equal: a key with an empty value is counted in the announcement
            // but leaves no record.
            EXPECT_GE(e.l, s.GetGroupCount(announced)) << "group " << announced;
            ++announced;
        } else if (e.w == PEV_DEF_STORED) {
            // The event packs the group into the upper bits and the position into the lower 16, so
            // 0x10000 is the first record of group 1.
            EXPECT_EQ(e.l >> 16, announced - 1) << e;
        }
    }
    EXPECT_EQ(announced, s.nTotGpNo);
}

// Looks a record up by its shown name, since its position can differ from the number in the name
// when reserved indices are left out. Gives null if no record has the name; the pointer leads into
// the set and is good only as long as the set's arrays are.
const CPara_Info* FindByName(const PARA_CLASS& s, const std::string& name) {
    for (int g = 0; g < s.nTotGpNo; ++g)
        for (int k = 0; k < s.GetGroupCount(g); ++k)
            if (s.GetPara(g, k)->GetName() == name) {
                return s.GetPara(g, k);
            }
    return nullptr;
}

// ---------------------------------------------------------------- job 1, then job 4

TEST_F(ParaStoreTest, DriveReadStoredInEitherStoreLoadsBackTheSameSet) {
    for (const int series : {4, 1}) {  // R7 (new layout), R (old layout)
        SCOPED_TRACE(series);
        StartDrive(series);
        set = NewSet(series);
        std::unique_ptr<PARA_CLASS> fromDrive;
        // Job 1 runs once for each store with a new set, and the set of the second run stays as
        // the reference for both loads.
        for (const int db : {0, 1}) {
            gCfgFromDB = static_cast<std::uint8_t>(db);
            set = NewSet(series);
            const auto ev = Run(PJOB_READ_CONFIG, set.get());
            ASSERT_TRUE(Ok(ev, PEV_CFG_READ_DONE)) << gLastError.get();
            ExpectEveryGroupAnnounced(ev, *set);
            fromDrive = std::move(set);
        }
        // Each run writes one pair to open the access and a second pair, with 0 in place of
        // kWord1, to close it, so two runs give eight words.
        EXPECT_EQ(drive->CommandWords(),
                  (std::vector<std::uint16_t>{kWord1, kWord2, 0, kWord2, kWord1, kWord2, 0, kWord2}));
        const PARA_CLASS& d = *fromDrive;
        EXPECT_EQ(d.Device.series, series);
        EXPECT_EQ(d.nVisibleGpNo, 7);
        EXPECT_EQ(d.nTotGpNo, 7);  // hidden groups not shown
        // The hidden groups of the drive are counted although they are not in the array, so
        // nVisibleGpNo + nHiddenGpNo is not the array size while they are not shown.
        EXPECT_EQ(d.nHiddenGpNo, series == 4 ? 1 : 2);
        EXPECT_EQ(d.GetGroupCount(4), 0);  // an empty group keeps its place
        if (series == 4) {
            const CPara_Info* gr1 = FindByName(d, "P1 - 44");
            ASSERT_TRUE(gr1);
            EXPECT_EQ(gr1->GetMax(), 536870911);
            EXPECT_EQ(gr1->GetDefault(), 16);
        } else {
            // Reserved indices (ATTR_708 bit 12) are left out; the others keep their numbers.
            EXPECT_EQ(d.GetGroupCount(1), 6);
            // Position 2 holds parameter 34: positions are packed, numbers are not.
            EXPECT_EQ(d.GetPara(1, 2)->nIndex, 34);
            CPara_Info tacc = *d.GetPara(1, 2);
            EXPECT_STREQ(tacc.Get_Code(), "TACC");
            EXPECT_STREQ(tacc.GetUnit(), "ms");
            EXPECT_EQ(d.GetPara(1, 5)->GetMin(), -5000);
        }

        std::vector<Ev> cfiEv, dbEv;
        const auto cfi = Load(series, false, &cfiEv);
        const auto tab = Load(series, true, &dbEv);
        ASSERT_TRUE(Ok(cfiEv, PEV_CFG_LOADED)) << gLastError.get();
        ASSERT_TRUE(Ok(dbEv, PEV_CFG_LOADED)) << gLastError.get();
        // The table loader reports the group structure before the first group; the text loader
        // begins with group 0 and its count.
        EXPECT_EQ(dbEv.front(), (Ev{PEV_GROUP_STRUCTURE, 0}));
        EXPECT_EQ(cfiEv.front(), (Ev{PEV_GROUP_START, d.GetGroupCount(0)}));
        ExpectEveryGroupAnnounced(cfiEv, *cfi);
        ExpectEveryGroupAnnounced(dbEv, *tab);
        ExpectSameDefinitions(*cfi, *tab, true);
        ExpectSameDefinitions(d, *cfi, series == 1);  // new layout: code and unit words are not stored
        drive.reset();
    }
}

TEST_F(ParaStoreTest, HiddenGroupsAreReadStoredAndLoadedOnlyWithShowHidden) {
    StartDrive(4);
    gShowHidden = 1;
    for (const int db : {0, 1}) {
        gCfgFromDB = static_cast<std::uint8_t>(db);
        set = NewSet(4);
        ASSERT_TRUE(Ok(Run(PJOB_READ_CONFIG, set.get()), PEV_CFG_READ_DONE)) << gLastError.get();
    }
    // The access stays open while hidden parameters are shown.
    EXPECT_EQ(drive->CommandWords(), (std::vector<std::uint16_t>{kWord1, kWord2, kWord1, kWord2}));
    // The 7 visible groups come first and the hidden one follows at index 7; its display group -1
    // gives the name H1.
    ASSERT_EQ(set->nTotGpNo, 8);
    ASSERT_EQ(set->GetGroupCount(7), 2);
    EXPECT_EQ(set->GetPara(7, 1)->GetName(), "H1 - 01");
    EXPECT_EQ(set->GetPara(7, 1)->nDispGroup, -1);
    EXPECT_EQ(set->GetPara(7, 1)->GetMin(), -500);

    for (const bool fromDb : {false, true}) {
        SCOPED_TRACE(fromDb);
        gShowHidden = 1;
        const auto shown = Load(4, fromDb);
        ExpectSameDefinitions(*set, *shown, false);
        EXPECT_EQ(shown->nHiddenGpNo, 1);
        gShowHidden = 0;
        const auto hidden = Load(4, fromDb);
        EXPECT_EQ(hidden->nTotGpNo, 7);
        // A load without hidden groups leaves this count at 0, unlike the read from the drive,
        // which reports the groups it left out.
        EXPECT_EQ(hidden->nHiddenGpNo, 0);
        EXPECT_EQ(FindByName(*hidden, "H1 - 00"), nullptr);
    }
}

// ---------------------------------------------------------------- failed stores

TEST_F(ParaStoreTest, TableStoreFailingPartWayLeavesThePreviousSetWhole) {
    StartDrive(4);
    gCfgFromDB = 1;
    ASSERT_TRUE(Ok(Run(PJOB_READ_CONFIG, set.get()), PEV_CFG_READ_DONE)) << gLastError.get();
    const auto before = Load(4, true);
    const std::int64_t rows = RowCount();
    ASSERT_GT(rows, 100);
    {
        CDatabase db;
        ASSERT_TRUE(db.Open(gDbAlias));
        // The trigger aborts at the first row of group 3, so the store fails when the rows of the
        // groups before it have already been accepted.
        ASSERT_TRUE(
            db.Exec("CREATE TRIGGER full BEFORE INSERT ON Para_Cfg WHEN NEW.PARA_GP = 3 "
                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    }
    auto again = NewSet(4);
    const auto ev = Run(PJOB_READ_CONFIG, again.get());
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back(), (Ev{PEV_FAILED, PFAIL_JOB}));
    // rfind with start 0 can match at the beginning only, so the text must start with this prefix,
    // which also names the place of the failure, P3-0.
    EXPECT_EQ(gLastError.get().rfind("CParaThread::AddConfigToDB() : At P3-0 : INSERT", 0), 0u) << gLastError.get();
    EXPECT_NE(gLastError.get().find("disk full"), std::string::npos);
    // Removing the old rows and adding the new ones has to be one unit. If the old rows were gone
    // or new ones had stayed, the count or the definitions compared next would differ.
    EXPECT_EQ(RowCount(), rows);
    ExpectSameDefinitions(*before, *Load(4, true), true);
    // 0 means that the lock has no owner; the failing path has to release it just as the
    // successful one does.
    EXPECT_EQ(gComLockOwner.load(), 0);
}

TEST_F(ParaStoreTest, DamagedOrUnreadableStoreIsReportedAndLeftAsItWas) {
    StartDrive(4);
    // A damaged database file.
    const std::string dbFile = AliasFile(gDbAlias);
    // No job has run yet in this test, so the folder of the database may not exist.
    std::filesystem::create_directories(std::filesystem::path(dbFile).parent_path());
    const std::string junk = "not a database " + std::string(8192, 'x');
    std::ofstream(dbFile, std::ios::binary) << junk;
    gCfgFromDB = 1;
    auto ev = Run(PJOB_READ_CONFIG, set.get());
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back(), (Ev{PEV_FAILED, PFAIL_JOB}));
    EXPECT_EQ(gLastError.get().rfind("CParaThread::AddConfigToDB()", 0), 0u) << gLastError.get();
    // The damaged file stays byte for byte as it was found: the failed store must not recreate it.
    EXPECT_EQ(ReadAll(dbFile), junk);
    Load(4, true, &ev);
    // Nothing but the failure arrives: the loader stops before it announces a structure or a
    // group. The table store fails with PFAIL_JOB, the text store below with PFAIL_CFI.
    EXPECT_EQ(ev, (std::vector<Ev>{{PEV_FAILED, PFAIL_JOB}}));
    EXPECT_EQ(gLastError.get().rfind("Open Configuration from DB Failed!(1) :\n", 0), 0u) << gLastError.get();

    // A text store that cannot be read is not replaced by an empty one.
    std::filesystem::create_directory(CfiPath());
    // A directory now has the name of the text file, so it cannot be read or written as a file,
    // whatever rights the tests run with.
    gCfgFromDB = 0;
    ev = Run(PJOB_READ_CONFIG, set.get());
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back(), (Ev{PEV_FAILED, PFAIL_JOB}));
    EXPECT_EQ(gLastError.get().rfind("Save Cong. Failed!", 0), 0u) << gLastError.get();
    EXPECT_TRUE(std::filesystem::is_directory(CfiPath()));
    Load(4, false, &ev);
    EXPECT_EQ(ev, (std::vector<Ev>{{PEV_FAILED, PFAIL_CFI}}));
    EXPECT_EQ(gComLockOwner.load(), 0);
}

TEST_F(ParaStoreTest, ChainFlagGoesOnWithTheValueRead) {
    StartDrive(1);
    drive->SetReg(0x0500, 1);  // P5-00, P5-01: the model words job 2 reads first
    drive->SetReg(0x0501, 2);
    set = NewSet(1);
    // The flag makes job 1 go on into reading the values. The run then ends with PEV_VALUES_DONE
    // and never sends the done event of job 1. The flag is back at 0 afterwards, so a later job
    // does not chain by accident.
    thread->ChainFlag = 1;
    const auto ev = Run(PJOB_READ_CONFIG, set.get());
    ASSERT_TRUE(Ok(ev, PEV_VALUES_DONE)) << gLastError.get();
    EXPECT_EQ(std::count(ev.begin(), ev.end(), Ev{PEV_CFG_READ_DONE, 0}), 0);
    EXPECT_EQ(thread->ChainFlag, 0);
    EXPECT_EQ(set->GetPara(1, 2)->GetValue(), 200);  // P1-34 at its default, read as a value
    // The definitions were still stored on the way, although no event of their own said so.
    EXPECT_TRUE(CMemIniFile(CfiPath()).SectionExists("R-Ver1003"));
}

TEST_F(ParaStoreTest, DriveFailureFailsTheJobAndStoresNothing) {
    StartDrive(4);
    drive->SetFault(Fault::NoReply);
    thread->SilentFlag = 1;  // the failure event comes all the same
    const auto ev = Run(PJOB_READ_CONFIG, set.get());
    EXPECT_EQ(ev, (std::vector<Ev>{{PEV_FAILED, PFAIL_JOB}}));
    // With no reply there is nothing to store, and not even an empty file may appear.
    EXPECT_FALSE(std::filesystem::exists(CfiPath()));
    EXPECT_EQ(gComLockOwner.load(), 0);
}

TEST_F(ParaStoreTest, TextStoreRewriteReplacesOnlyTheSetsSection) {
    StartDrive(4);
    // The section of the set holds a stale key, P9 - 00, and a second section belongs to another
    // device. The rewrite has to drop the stale key and keep the other section.
    WriteCfi("[R7-Ver1003]\nDate=yesterday\nOKFLAG=1\nP9 - 00=" + Line(1, 0, 0, 0, 0, " ", " ") +
             "\n[T-Ver1005]\nP0 - 00=" + Line(5, 0, 0, 0, 0, "FW", "") + "\n");
    ASSERT_TRUE(Ok(Run(PJOB_READ_CONFIG, set.get()), PEV_CFG_READ_DONE)) << gLastError.get();
    CMemIniFile ini(CfiPath());
    EXPECT_FALSE(ini.ValueExists("R7-Ver1003", "P9 - 00"));
    EXPECT_NE(ini.ReadString("R7-Ver1003", "Date", ""), "yesterday");
    EXPECT_EQ(ini.ReadString("R7-Ver1003", "OKFLAG", ""), "1");
    EXPECT_EQ(ini.ReadString("REC", "R7-Ver1003", ""), "1");
    EXPECT_TRUE(ini.ValueExists("T-Ver1005", "P0 - 00"));
    // The stored form of one record: group 1, index 44 and display group 1 in fields 5 to 7,
    // maximum, minimum and default in 8 to 10, then the attributes. 8576 is 0x2180, with the
    // 32-bit bit 0x2000 and the unsigned bit 0x0080 set. Code and unit are blank in the new
    // layout.
    EXPECT_EQ(ini.ReadString("R7-Ver1003", "P1 - 44", ""),
              "(1)3(2)4(3)0(4)1003(5)1(6)44(7)1(8)536870911(9)1(10)16(11)8576(12)0(13)16(14) (15) (16) (end)");
}

// ---------------------------------------------------------------- job 4, text store

TEST_F(ParaStoreTest, TextStoreLoaderPlacesKeysByGroupAndHiddenKeysLast) {
    // Attribute 2 in the hidden record suits both layouts: in the old one it is the signed flag,
    // and in the new one the missing unsigned bit already means signed. So the minimum -50 reads
    // right from both sections.
    const std::string body = "Date=now\nOKFLAG=1\nP0 - 00=" + Line(10, 0, 1, 0, 0, "AA", "ms") +
                             "\nP0 - 01=" + Line(20, 0, 2, 0, 0, "BB", "") +
                             "\nP0 - 02=" + Line(30, 0, 3, 0, 0, "", "") + "\nP1 - 00=" + Line(40, 0, 4, 0, 0, "", "") +
                             "\nH1 - 00=" + Line(50, -50, 5, 2, 0, "", "") + "\n";
    WriteCfi("[R7-Ver1003]\n" + body + "[R-Ver1003]\n" + body);
    const std::vector<Ev> visible = {{2, 3}, {3, 0}, {3, 1}, {3, 2}, {2, 1}, {3, 0x10000}};
    struct Case {
        int series;
        int showHidden;
        int groups;
        // In the R set the key H1 - 00 becomes group 2 and is named like a visible one, P2 - 00;
        // in the R7 set it keeps its H name. Both stand after the visible groups.
        const char* hiddenName;  // the name of the record at array index 2
    } cases[] = {{4, 0, 2, nullptr}, {4, 1, 3, "H1 - 00"}, {1, 1, 3, "P2 - 00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.series * 10 + c.showHidden);
        gShowHidden = static_cast<std::uint8_t>(c.showHidden);
        std::vector<Ev> ev;
        const auto s = Load(c.series, false, &ev);
        std::vector<Ev> want = visible;
        if (c.hiddenName) want.insert(want.end(), {{2, 1}, {3, 0x20000}});
        want.push_back({PEV_CFG_LOADED, 0});
        EXPECT_EQ(ev, want);
        ASSERT_EQ(s->nTotGpNo, c.groups);
        EXPECT_EQ(s->GetPara(0, 2)->GetMax(), 30);
        if (c.hiddenName) {
            EXPECT_EQ(s->GetPara(2, 0)->GetName(), c.hiddenName);
            EXPECT_EQ(s->GetPara(2, 0)->GetMin(), -50);
        }
        CPara_Info p = *s->GetPara(0, 0);
        if (c.series == 1) {
            EXPECT_STREQ(p.Get_Code(), "AA");
            EXPECT_STREQ(p.GetUnit(), "ms");
        }
    }
}

TEST_F(ParaStoreTest, TextStoreLoaderEdgeCases) {
    // One section for each case: 1003 with odd keys, 1004 without parameter keys, and 1005 with a
    // field 11 that is no number. The firmware of the set picks the section.
    WriteCfi("[R7-Ver1003]\nP10 - 00=" + Line(7, 0, 0, 0, 0, "", "") + "\nP2 - 00=" + Line(8, 0, 0, 0, 0, "", "") +
             "\nP2 - 01=\nPx - 00=" + Line(9, 0, 0, 0, 0, "", "") + "\n[R7-Ver1004]\nDate=now\nOKFLAG=1\n" +
             "[R7-Ver1005]\nP0 - 00=" + Line(1, 0, 0, 0, 0, "", "") +
             "\nP0 - 01=(8)1(9)0(10)0(11)x(12)0(14) (15) (16) (end)\n");
    // P10 sorts before P2; both are filled. The empty value and "Px" are skipped.
    std::vector<Ev> ev;
    auto s = Load(4, false, &ev);
    ASSERT_TRUE(Ok(ev, PEV_CFG_LOADED));
    // A key whose group is no number is skipped and left in gLastError while the load still ends
    // well, so a text there is no proof of failure; the last event decides.
    EXPECT_EQ(gLastError.get(), "Px - 00");
    // The highest group is 10, which makes 11 places; groups without keys stay in between as empty
    // ones.
    ASSERT_EQ(s->nTotGpNo, 11);
    EXPECT_EQ(s->GetGroupCount(2), 1);  // P2 - 01 was counted but leaves no empty record
    EXPECT_EQ(s->GetPara(2, 0)->GetMax(), 8);
    EXPECT_EQ(s->GetPara(10, 0)->GetMax(), 7);
    // A group limit.
    s = Load(4, false, &ev, 3);
    ASSERT_TRUE(Ok(ev, PEV_CFG_LOADED));
    // The limit cuts the set to groups 0 to 2, so P10 - 00 is left out although its key sorts
    // first.
    EXPECT_EQ(s->nTotGpNo, 3);
    EXPECT_EQ(s->GetPara(2, 0)->GetMax(), 8);
    // A section without parameter keys, and no section: an empty set.
    for (const int fw : {1004, 1010}) {
        // These sets need another firmware before the job runs, which Load does not offer, so the
        // store is chosen by hand and Run is called directly.
        gCfgFromDB = 0;
        auto e = NewSet(4);
        e->Device.firmware = fw;
        EXPECT_EQ(Run(PJOB_LOAD_CONFIG, e.get()), (std::vector<Ev>{{PEV_CFG_LOADED, 0}}));
        EXPECT_EQ(e->nTotGpNo, 0);
    }
    // A field that is no integer fails the load.
    auto bad = NewSet(4);
    bad->Device.firmware = 1005;
    ev = Run(PJOB_LOAD_CONFIG, bad.get());
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back(), (Ev{PEV_FAILED, PFAIL_CFI}));
    // The message tells where loading stopped: i=1 is the second key, counted from 0, which is P0
    // - 01 with x in field 11.
    EXPECT_EQ(gLastError.get().rfind("Open Configuration From CFI Failed! At Step=1200 :\nError At i=1, nT=1200:", 0),
              0u)
        << gLastError.get();
    EXPECT_NE(gLastError.get().find("ast=P0 - 01"), std::string::npos);
}

TEST_F(ParaStoreTest, CancelWhileTheLoaderWaitsEndsTheLoadSilently) {
    WriteCfi("[R7-Ver1003]\nP0 - 00=" + Line(1, 0, 0, 0, 0, "", "") + "\nP0 - 01=" + Line(2, 0, 0, 0, 0, "", "") +
             "\n");
    // The first record event gets no answer, and the command is withdrawn instead. The loader,
    // waiting for that answer, has to notice the change and leave.
    const auto ev = Run(PJOB_LOAD_CONFIG, set.get(), [&](const Ev& e) {
        if (e.w != PEV_DEF_STORED) return true;
        thread->Command = 0;
        return false;
    });
    // Neither a done nor a failure event follows, and the second record is not announced. Code
    // that starts a job cannot count on a final event after a cancel.
    EXPECT_EQ(ev, (std::vector<Ev>{{2, 2}, {3, 0}}));
}

// ---------------------------------------------------------------- job 4, table store

TEST_F(ParaStoreTest, TableLoaderBuildsBlocksFromRows) {
    {
        // The block around db ends the connection's life before the loader opens its own.
        CDatabase db;
        ASSERT_TRUE(db.Open(gDbAlias)) << db.LastError();
        ASSERT_TRUE(
            db.Exec("CREATE TABLE Para_Cfg (DEV0 INTEGER, DEV1 INTEGER, DEV2 INTEGER, VERSION INTEGER, "
                    "PARA_GP INTEGER, PARA_NO INTEGER, PARA_HGP INTEGER, MAX_V INTEGER, MIN_V INTEGER, "
                    "DEF_V INTEGER, ATTR_708 INTEGER, ATTR_709 INTEGER, VAL INTEGER, PADS TEXT, PAUN TEXT)"));
        // min is a DbValue so that a text can go into the integer column for the failing case.
        // Default, attributes and value are 0 in each row.
        auto row = [&](int series, int fw, int gp, int no, int hgp, std::int64_t max, const DbValue& min,
                       const char* pads, const char* paun) {
            ASSERT_TRUE(db.Exec("INSERT INTO Para_Cfg VALUES (3, ?, 0, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, ?, ?)",
                                {std::int64_t{series}, std::int64_t{fw}, std::int64_t{gp}, std::int64_t{no},
                                 std::int64_t{hgp}, max, min, std::string(pads), std::string(paun)}))
                << db.LastError();
        };
        row(4, 1003, -1, 0, 0, 1, std::int64_t{0}, "  ", "     ");  // negative group: skipped
        row(4, 1003, 0, 0, 0, 100000, std::int64_t{-3}, "  ", "rpm    ");
        row(4, 1003, 0, 1, 0, 5, std::int64_t{0}, "  ", "    ");
        row(1, 1003, 0, 0, 0, 0xFFFF, std::int64_t{0}, "PQ ", "ms    ");
        row(4, 1009, 0, 0, 0, 5, std::string("abc"), "  ", "    ");
    }
    std::vector<Ev> ev;
    auto s = Load(4, true, &ev);
    // Group 0 is announced with 2: the row with the negative group is not in the count.
    EXPECT_EQ(ev, (std::vector<Ev>{{22, 0}, {2, 2}, {3, 0}, {3, 1}, {6, 0}}));
    ASSERT_EQ(s->nTotGpNo, 1);
    const CPara_Info* p = s->GetPara(0, 0);
    // 100000 is split into 0x0001 and 0x86A0, high word first. The minimum -3 is 0xFFFFFFFD, so
    // its low word is 0xFFFD.
    EXPECT_EQ(p->wDef[0], 0x0001);
    EXPECT_EQ(p->wDef[1], 0x86A0);
    EXPECT_EQ(p->wDef[3], 0xFFFD);
    // The new layout packs two characters into a word, the first in the high byte. Trailing blanks
    // of the column become zeros, so rpm fills word 11 and half of word 12.
    EXPECT_EQ(p->wDef[11], 'r' * 0x100 + 'p');
    EXPECT_EQ(p->wDef[12], 'm' * 0x100);
    EXPECT_EQ(p->wDef[13], 0);

    s = Load(1, true, &ev);
    ASSERT_TRUE(Ok(ev, PEV_CFG_LOADED));
    // The old layout has one character a word, and the blank behind PQ is dropped as well, leaving
    // three zero words.
    const std::uint16_t code[5] = {'P', 'Q', 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(&s->GetPara(0, 0)->wDef[5], code, sizeof code));
    EXPECT_EQ(s->GetPara(0, 0)->GetMax(), 0xFFFF);

    // No rows: an empty set.
    auto none = NewSet(5);
    EXPECT_EQ(Run(PJOB_LOAD_CONFIG, none.get()), (std::vector<Ev>{{22, 0}, {6, 0}}));
    EXPECT_EQ(none->nTotGpNo, 0);
    // A value that is no integer.
    auto bad = NewSet(4);
    bad->Device.firmware = 1009;
    ev = Run(PJOB_LOAD_CONFIG, bad.get());
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back(), (Ev{PEV_FAILED, PFAIL_JOB}));
    EXPECT_EQ(gLastError.get().rfind("Open Configuration from DB Failed!(1) :\n", 0), 0u) << gLastError.get();
    EXPECT_NE(gLastError.get().find("nst=2"), std::string::npos);
}

// Definitions of the old layout in a set of a family whose own layout is the
// new one (K and R7S sets taken from parameter files that keep them so) come
// back from either store in the layout they were stored in; new-layout sets
// and stores written without the layout keep the family's reading.
TEST_F(ParaStoreTest, StoredSetsKeepTheLayoutOfTheirRecords) {
    // Old layout: max, min, default, ATTR_708, ATTR_709, code and unit one
    // character a word.
    auto oldBlock = [](std::uint16_t max, std::uint16_t min, std::uint16_t def, std::uint16_t a708, std::uint16_t a709,
                       const std::string& code, const std::string& unit) {
        // Words 5 to 9 take the code and 10 to 14 the unit, cut to five characters each. The cast
        // to an unsigned byte keeps a character above 0x7F from filling the high byte with sign
        // bits.
        std::array<std::uint16_t, kDefWords> b{};
        b[0] = max, b[1] = min, b[2] = def, b[3] = a708, b[4] = a709;
        for (std::size_t i = 0; i < code.size() && i < 5; ++i) b[5 + i] = static_cast<std::uint8_t>(code[i]);
        for (std::size_t i = 0; i < unit.size() && i < 5; ++i) b[10 + i] = static_cast<std::uint8_t>(unit[i]);
        return b;
    };
    auto newBlock = [](std::int32_t max, std::int32_t min, std::int32_t def, std::uint16_t a708) {
        std::array<std::uint16_t, kDefWords> b{};
        // Writes v as two words, the high one first: -5 becomes 0xFFFF and 0xFFFB. The shift works
        // on the unsigned number, so the sign plays no part in it.
        auto put = [&](int at, std::int32_t v) {
            b[at] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16);
            b[at + 1] = static_cast<std::uint16_t>(v & 0xFFFF);
        };
        put(0, max), put(2, min), put(4, def);
        b[6] = a708;
        return b;
    };
    struct Case {
        const char* name;
        int series;
        bool newLayout;
    };
    // The first two cases have a layout that is not the family's own, the last two the one their
    // family uses. Each goes through both stores.
    for (const Case c : {Case{"K, old layout", 6, false}, Case{"R7S, old layout", 8, false},
                         Case{"K, new layout", 6, true}, Case{"R, old layout", 1, false}}) {
        for (const bool db : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (db ? ", table store" : ", text store"));
            gCfgFromDB = db ? 1 : 0;
            auto stored = NewSet(c.series);
            stored->nVisibleGpNo = 2;
            stored->SetGroupTotal(2);
            stored->SetGroupCount(0, 3);
            stored->SetGroupCount(1, 1);
            ASSERT_TRUE(stored->AllocateGroups());
            std::vector<std::array<std::uint16_t, kDefWords>> blocks;
            if (c.newLayout) {
                // Words 8 to 13 stay zero in these blocks, so the comparison of whole blocks below
                // holds although code and unit words of the new layout are not stored.
                blocks = {newBlock(100000, -5, 7, ATTR708_NEW_32BIT | 3), newBlock(0xFFFF, 0, 0x10, ATTR708_NEW_HEX),
                          newBlock(300, -300, 0, 0), newBlock(9, 1, 2, ATTR708_NEW_UNSIGNED)};
            } else {
                blocks = {oldBlock(65535, 0, 100, 0x0200, 0, "AB", "ms"),
                          oldBlock(0xFFFF, 0, 0x1234, 0, ATTR709_OLD_HEX, "HX", ""),
                          oldBlock(static_cast<std::uint16_t>(300), static_cast<std::uint16_t>(-300), 0,
                                   ATTR708_OLD_SIGNED | 0x0100, 0, "", "rpm"),
                          oldBlock(9, 1, 2, 0, 0, "C", "V")};
            }
            // Group and position of the four blocks. They have to match the counts 3 and 1 set
            // above, because GetPara also hands out spare records past the count, which would not
            // be stored.
            const int place[4][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}};
            for (int i = 0; i < 4; ++i) {
                CPara_Info* r = stored->GetPara(place[i][0], place[i][1]);
                r->LoadDefinition(blocks[static_cast<std::size_t>(i)].data(), c.newLayout);
                r->nGroup = place[i][0];
                r->nIndex = place[i][1];
                r->nDispGroup = place[i][0];
            }
            // Store_Config is called directly here, without a job, and works on the set PrimarySet
            // points to. The pointer does not own the set, so stored has to outlive the call.
            thread->PrimarySet = stored.get();
            ASSERT_TRUE(thread->Store_Config()) << gLastError.get();

            std::vector<Ev> ev;
            auto loaded = Load(c.series, db, &ev);
            ASSERT_TRUE(Ok(ev, PEV_CFG_LOADED)) << gLastError.get();
            ExpectSameDefinitions(*stored, *loaded, true);
            // Read in the family's own layout, words 0 and 1 would be joined into one number and
            // the maximum would not be 65535.
            if (!c.newLayout && c.series == 6) {
                // P0-00 is 0 to 65535, two decimals.
                EXPECT_EQ(loaded->GetPara(0, 0)->GetMax(), 65535);
                EXPECT_EQ(loaded->GetPara(0, 0)->GetDecimals(), 2);
                EXPECT_TRUE(loaded->GetPara(0, 1)->IsHex());
            }
        }
    }

    // Stores written without the layout: the family decides, as before.
    const std::string line = Line(100000, -3, 5, ATTR708_NEW_32BIT, 0, " ", " ");
    // The section has no Layout key, so the record is read in the layout K normally uses, the new
    // one, where 100000 fits into two words.
    WriteCfi("[K-Ver1003]\nDate=x\nOKFLAG=1\nP0 - 00=" + line + "\n");
    std::vector<Ev> ev;
    auto k = Load(6, false, &ev);
    ASSERT_TRUE(Ok(ev, PEV_CFG_LOADED)) << gLastError.get();
    ASSERT_EQ(k->nTotGpNo, 1);
    EXPECT_TRUE(k->GetPara(0, 0)->bNewLayout);
    EXPECT_EQ(k->GetPara(0, 0)->GetMax(), 100000);
    // A layout the program does not know fails the load.
    WriteCfi("[K-Ver1003]\nLayout=wide\nP0 - 00=" + line + "\n");
    // Reading on in the family's layout could give wrong limits without any sign, so the load
    // fails and the message names the layout it found.
    Load(6, false, &ev);
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back(), (Ev{PEV_FAILED, PFAIL_CFI}));
    EXPECT_NE(gLastError.get().find("Unknown definition layout \"wide\""), std::string::npos) << gLastError.get();
    {
        CDatabase db;
        ASSERT_TRUE(db.Open(gDbAlias)) << db.LastError();
        // The stores above have already created the table in their own form; it is dropped so that
        // it can be made again without a place for the layout.
        ASSERT_TRUE(db.Exec("DROP TABLE IF EXISTS Para_Cfg"));
        ASSERT_TRUE(
            db.Exec("CREATE TABLE Para_Cfg (DEV0 INTEGER NOT NULL, DEV1 INTEGER NOT NULL, DEV2 INTEGER NOT NULL, "
                    "VERSION INTEGER NOT NULL, PARA_GP INTEGER NOT NULL, PARA_NO INTEGER NOT NULL, "
                    "PARA_HGP INTEGER NOT NULL, MAX_V INTEGER NOT NULL, MIN_V INTEGER NOT NULL, "
                    "DEF_V INTEGER NOT NULL, ATTR_708 INTEGER NOT NULL, ATTR_709 INTEGER NOT NULL, VAL INTEGER, "
                    "PADS TEXT, PAUN TEXT, PRIMARY KEY (VERSION, DEV1, PARA_GP, PARA_NO))"));
        ASSERT_TRUE(db.Exec("INSERT INTO Para_Cfg VALUES (3, 6, 0, 1003, 0, 0, 0, 100000, -3, 5, ?, 0, 0, '  ', '  ')",
                            {std::int64_t{ATTR708_NEW_32BIT}}))
            << db.LastError();
    }
    k = Load(6, true, &ev);
    ASSERT_TRUE(Ok(ev, PEV_CFG_LOADED)) << gLastError.get();
    ASSERT_EQ(k->nTotGpNo, 1);
    EXPECT_TRUE(k->GetPara(0, 0)->bNewLayout);
    EXPECT_EQ(k->GetPara(0, 0)->GetMax(), 100000);
    // Such a table takes sets of either layout from then on.
    auto r7s = NewSet(8);
    r7s->nVisibleGpNo = 1;
    r7s->SetGroupTotal(1);
    r7s->SetGroupCount(0, 1);
    ASSERT_TRUE(r7s->AllocateGroups());
    const auto b = oldBlock(65535, 0, 100, 0x0200, 0, "AB", "ms");
    r7s->GetPara(0, 0)->LoadDefinition(b.data(), false);
    thread->PrimarySet = r7s.get();
    // The table was made without a layout column, and storing must not fail over that: the
    // old-layout set has to come back whole.
    ASSERT_TRUE(thread->Store_Config()) << gLastError.get();
    auto back = Load(8, true, &ev);
    ASSERT_TRUE(Ok(ev, PEV_CFG_LOADED)) << gLastError.get();
    ExpectSameDefinitions(*r7s, *back, true);
    // The K row was written before the table held any layout. Storing another series must neither
    // remove it nor change how it is read.
    k = Load(6, true, &ev);
    ASSERT_TRUE(Ok(ev, PEV_CFG_LOADED)) << gLastError.get();
    EXPECT_EQ(k->GetPara(0, 0)->GetMax(), 100000);
}

}  // namespace
