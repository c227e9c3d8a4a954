// The conversion and comparison jobs against the simulated drive: job 14
// (convert a 1003 set to the R7 1010 definitions), job 19 (convert and write
// all, checked against the drive's write log), job 15 (compare with the
// drive) and job 26 (compare with a .par file).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ParaJobTest.h"
#include "shell/DevFlags.h"
#include "shell/Globals.h"

using namespace kivo;
using namespace kivo::test;
using kivo::sim::Fault;
using kivo::sim::Framing;

namespace {

// An item event as the window saw it: the note and the scratch records then.
struct Seen {
    Ev ev;
    std::string note;
    CPara_Info scratch;
};

int Pos(const PARA_CLASS& s, int g, int index) {
    int pos = -1;
    CParaThread::Find_Para_Index(nullptr, &s, g, index, pos);
    return pos;
}

CPara_Info& Rec(PARA_CLASS& s, int g, int index) {
    CPara_Info* r = s.GetPara(g, Pos(s, g, index));
    if (!r) throw std::runtime_error("no P" + std::to_string(g) + "-" + std::to_string(index));
    return *r;
}

std::unique_ptr<PARA_CLASS> Copy(const PARA_CLASS& s) {
    auto c = std::make_unique<PARA_CLASS>();
    c->CopyClass(s);
    return c;
}

// The value slots and flags of every record, to see whether a job changed a set.
std::vector<std::int64_t> Values(const PARA_CLASS& s) {
    std::vector<std::int64_t> v;
    for (int g = 0; g < s.nTotGpNo; ++g)
        for (int j = 0; j < s.GetGroupCount(g); ++j) {
            const CPara_Info* r = s.GetPara(g, j);
            v.insert(v.end(), r->nValue, r->nValue + kValueSlots);
            v.insert(v.end(), r->nPrevValue, r->nPrevValue + kValueSlots);
            v.push_back(r->bModified);
        }
    return v;
}

class ParaCompareTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        gCfgFromDB = 0;
    }

    // Definitions and values of the drive as it is now (job 1, then job 2).
    std::unique_ptr<PARA_CLASS> ReadSet() {
        auto s = std::make_unique<PARA_CLASS>();
        thread->ChainFlag = 1;
        const auto ev = RunJob(
            PJOB_READ_CONFIG, s.get(),
            [](std::intptr_t w) { return w == PEV_GROUP_START || w == PEV_DEF_STORED || w == PEV_VALUE_READ; }, {}, 60);
        EXPECT_FALSE(ev.empty());
        if (!ev.empty()) {
            EXPECT_EQ(ev.back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
        }
        return s;
    }
    void SetFirmware(int firmware) {
        auto c = drive->Config();
        c.firmware = firmware;
        drive->SetConfig(c);
    }

    // Runs `job` on primary / second, acknowledging every waiting event of
    // these jobs; item events (and the end events) with what the window sees.
    std::vector<Seen> Run(int job, PARA_CLASS* primary, PARA_CLASS* second,
                          const std::function<bool(const Seen&)>& onItem = {}) {
        thread->SecondSet = second;
        seen.clear();
        events = RunJob(
            job, primary,
            [](std::intptr_t w) {
                return w == PEV_CONVERTED || w == PEV_DEFAULT_TAKEN || w == PEV_NEEDS_VALUE || w == PEV_MODEL_READ ||
                       w == PEV_COMPARED || w == PEV_WRITE_ALL_NOTE || w == PEV_NOT_WRITTEN || w == PEV_FILE_COMPARE ||
                       w == PEV_COMPARE_DONE || w == PEV_VALUES_DONE;
            },
            [&](const Ev& e) {
                Seen s{e, gParaNote.get(),
                       e.w == PEV_FILE_COMPARE || e.w == PEV_COMPARED ? gParaScratch : gConvertScratch};
                if (e.w == PEV_COMPARE_DONE || e.w == PEV_VALUES_DONE) s.note = gLastError.get();
                seen.push_back(s);
                return !onItem || onItem(s);
            },
            60);
        return seen;
    }
    // The events seen for the parameter at (g, pos).
    std::vector<Seen> For(int g, int pos) const {
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.ev.l == ParaItem(g, pos) && s.ev.w != PEV_COMPARE_DONE && s.ev.w != PEV_VALUES_DONE) out.push_back(s);
        return out;
    }

    std::vector<Ev> events;
    std::vector<Seen> seen;
};

// ---------------------------------------------------------------- job 14

// One case of the conversion table: what is done to the old (1003) and the
// new (1010) set before the conversion, the parameter looked at, and what it
// gets.
struct ConvertCase {
    const char* name;
    std::function<void(PARA_CLASS& old, PARA_CLASS& neu)> prepare;
    int g, index;
    std::intptr_t event;                                          // 10, 11 or 12
    std::string note;                                             // "" for event 10
    std::function<std::int64_t(const CPara_Info& before)> value;  // the value after the job
};

TEST_F(ParaCompareTest, Job14ConvertsEachParameterByItsCase) {
    StartDrive(4);
    const auto old1003 = ReadSet();
    SetFirmware(1010);
    const auto new1010 = ReadSet();
    ASSERT_EQ(new1010->Device.firmware, 1010);
    ASSERT_GE(Pos(*new1010, 1, 46), 0);
    ASSERT_LT(Pos(*old1003, 1, 46), 0);

    auto setOld = [](int g, int i, std::int32_t v) {
        return [=](PARA_CLASS& old, PARA_CLASS&) { Rec(old, g, i).SetValue(v); };
    };
    auto taken = [](std::int64_t v) { return [=](const CPara_Info&) { return v; }; };
    auto unchanged = [](const CPara_Info& before) { return before.GetValue(); };
    auto byDefault = [](const CPara_Info& before) { return before.GetDefault(); };
    const std::string newPara = "A New Parameter !";
    const ConvertCase cases[] = {
        {"a value within the range is taken over", setOld(2, 0, 120), 2, 0, PEV_CONVERTED, "", taken(120)},
        {"the new maximum itself is taken over", setOld(1, 34, 20000), 1, 34, PEV_CONVERTED, "", taken(20000)},
        {"the minimum itself is taken over", setOld(1, 40, -10000), 1, 40, PEV_CONVERTED, "", taken(-10000)},
        {"[7] above the new (lower) maximum", setOld(1, 34, 20001), 1, 34, PEV_NEEDS_VALUE,
         "[7] Value Exceeds the range of New Version Config !", unchanged},
        {"[7] below the minimum", setOld(1, 40, -10001), 1, 40, PEV_NEEDS_VALUE,
         "[7] Value Exceeds the range of New Version Config !", unchanged},
        {"[6] turned hex", setOld(3, 4, 7), 3, 4, PEV_NEEDS_VALUE,
         "[6] New Version's Hex or Signed attribution of Config changed !", unchanged},
        {"[5] a new parameter at the end of a group", {}, 1, 46, PEV_DEFAULT_TAKEN, "[5] " + newPara, byDefault},
        {"[4] read only", {}, 0, 1, PEV_DEFAULT_TAKEN, "[4] Read-only parameters!", byDefault},
        {"[3] a mapping parameter",
         [](PARA_CLASS& old, PARA_CLASS& neu) {
             Rec(old, 2, 4).SetValue(600);
             Rec(neu, 2, 4).wDef[6] |= 0x0040;
         },
         2, 4, PEV_DEFAULT_TAKEN, "[3] Mapping Parameters!", byDefault},
        {"[2] the old group is empty", [](PARA_CLASS& old, PARA_CLASS&) { old.SetGroupCount(5, 0); }, 5, 19,
         PEV_DEFAULT_TAKEN, "[2] " + newPara, byDefault},
        {"[1] a group the old set lacks", [](PARA_CLASS& old, PARA_CLASS&) { old.nTotGpNo = 6; }, 6, 3,
         PEV_DEFAULT_TAKEN, "[1] " + newPara, byDefault},
        {"the first parameter takes its own default",
         [](PARA_CLASS& old, PARA_CLASS& neu) {
             Rec(neu, 0, 0).wDef[6] &= static_cast<std::uint16_t>(~0x0400);  // not read only here
             Rec(neu, 0, 0).wDef[5] = 999;                                   // its default
             Rec(old, 0, 0).SetValue(1003);
         },
         0, 0, PEV_CONVERTED, "", taken(999)},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto old = Copy(*old1003);
        auto neu = Copy(*new1010);
        if (c.prepare) c.prepare(*old, *neu);
        const int pos = Pos(*neu, c.g, c.index);
        ASSERT_GE(pos, 0);
        const CPara_Info before = *neu->GetPara(c.g, pos);
        const auto oldValues = Values(*old);
        Run(PJOB_CONVERT, neu.get(), old.get());
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), (Ev{PEV_VALUES_DONE, 0}));
        const auto got = For(c.g, pos);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].ev.w, c.event);
        if (c.event != PEV_CONVERTED) {
            EXPECT_EQ(got[0].note, c.note);
        }
        EXPECT_EQ(neu->GetPara(c.g, pos)->GetValue(), c.value(before));
        EXPECT_EQ(Values(*old), oldValues);  // the old set is only read
        // Every parameter of the new set got exactly one event, in order.
        std::vector<std::intptr_t> items, want;
        for (const Seen& s : seen)
            if (s.ev.w != PEV_VALUES_DONE) items.push_back(s.ev.l);
        for (int g = 0; g < neu->nTotGpNo; ++g)
            for (int j = 0; j < neu->GetGroupCount(g); ++j) want.push_back(ParaItem(g, j));
        EXPECT_EQ(items, want);
    }
}

TEST_F(ParaCompareTest, Job14ThatFailsOrIsCancelledLeavesBothSetsAsTheyWere) {
    StartDrive(4);
    const auto old = ReadSet();
    Rec(*old, 2, 0).SetValue(120);
    SetFirmware(1010);
    const auto neu = ReadSet();
    const auto oldValues = Values(*old), newValues = Values(*neu);

    Run(PJOB_CONVERT, neu.get(), nullptr);  // no old set
    EXPECT_EQ(events, (std::vector<Ev>{{PEV_FAILED, PFAIL_EXCEPTION}}));
    EXPECT_EQ(Values(*neu), newValues);

    // Cancelled at the fifth item, after values were taken over.
    int n = 0;
    Run(PJOB_CONVERT, neu.get(), old.get(), [&](const Seen&) {
        if (++n < 5) return true;
        thread->Command = 0;
        return false;
    });
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const Ev& e) { return e.w == PEV_VALUES_DONE; }));
    EXPECT_EQ(Values(*neu), newValues);
    EXPECT_EQ(Values(*old), oldValues);
}

// ---------------------------------------------------------------- job 19

// The register words of a set's parameter as job 19 writes them.
std::map<std::uint16_t, std::uint16_t> Words(const PARA_CLASS& s, bool outOfWriteAllToo = false) {
    std::map<std::uint16_t, std::uint16_t> w;
    for (int g = 0; g < s.nTotGpNo; ++g)
        for (int j = 0; j < s.GetGroupCount(g); ++j) {
            const CPara_Info* r = s.GetPara(g, j);
            if (r->IsOutOfWriteAll() && !outOfWriteAllToo) continue;
            const auto v = static_cast<std::uint32_t>(r->GetValue());
            const std::uint16_t a = s.GetParaAddress(g, r->nIndex);
            w[a] = static_cast<std::uint16_t>(v & 0xFFFF);
            w[static_cast<std::uint16_t>(a + 1)] = static_cast<std::uint16_t>(v >> 16);
        }
    return w;
}

TEST_F(ParaCompareTest, Job19WritesTheConvertedSetAndOnlyItsWritableRegisters) {
    StartDrive(4);
    auto old = ReadSet();
    Rec(*old, 2, 0).SetValue(120);     // taken over
    Rec(*old, 1, 34).SetValue(30000);  // above the new maximum: the default
    Rec(*old, 3, 0).SetValue(5);       // a new station for the drive's next start
    SetFirmware(1010);
    auto neu = ReadSet();
    drive->ClearWriteLog();

    Run(PJOB_CONVERT_WRITE_ALL, neu.get(), old.get());
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], (Ev{PEV_COMM_CHANGED, 0}));  // R7 station changed
    EXPECT_EQ(events.back(), (Ev{PEV_VALUES_DONE, 0}));               // all written
    EXPECT_EQ(thread->DefaultUsed.load(), 1);
    EXPECT_EQ(Rec(*neu, 2, 0).GetValue(), 120);
    EXPECT_EQ(Rec(*neu, 1, 34).GetValue(), 200);

    // The notes: the new parameter and the clipped one, nothing else.
    std::vector<std::pair<std::intptr_t, std::string>> notes;
    for (const Seen& s : seen)
        if (s.ev.w == PEV_WRITE_ALL_NOTE) notes.push_back({s.ev.l, s.note});
    EXPECT_EQ(
        notes,
        (std::vector<std::pair<std::intptr_t, std::string>>{
            {ParaItem(1, Pos(*neu, 1, 34)), "[5]Value Exceeds the range of New Version Config !30000 => 200:1~20000"},
            {ParaItem(1, Pos(*neu, 1, 46)), "[3]A New Parameter !"},
        }));

    // Exactly the writable registers were written, once each, as the set holds them.
    const auto want = Words(*neu);
    std::map<std::uint16_t, int> times;
    for (const auto& w : drive->WriteLog()) {
        ++times[w.addr];
        ASSERT_TRUE(want.count(w.addr)) << std::hex << "register 0x" << w.addr << " is not to be written";
        EXPECT_EQ(w.value, want.at(w.addr)) << std::hex << w.addr;
        EXPECT_EQ(drive->Reg(w.addr), want.at(w.addr)) << std::hex << w.addr;
    }
    EXPECT_EQ(times.size(), want.size());
    for (const auto& [addr, n] : times) EXPECT_EQ(n, 1) << std::hex << addr;
    for (const std::uint16_t never : {0x0000, 0x0002, 0x005C, 0x0210})  // read only; P2-08
        EXPECT_EQ(times.count(never), 0u) << std::hex << never;
    EXPECT_EQ(drive->Reg(0x0300), 5);
}

TEST_F(ParaCompareTest, Job19NamesARefusedRegisterAndDoesNotReportAllWritten) {
    for (const Framing framing : {Framing::RTU, Framing::ASCII}) {
        SCOPED_TRACE(framing == Framing::RTU ? "RTU" : "ASCII");
        StartDrive(4, framing);
        auto old = ReadSet();
        Rec(*old, 2, 0).SetValue(120);
        Rec(*old, 2, 4).SetValue(600);
        auto neu = Copy(*old);
        drive->SetRegFault(0x0200, 3);  // P2-00 is refused: value out of range
        drive->ClearWriteLog();
        const int p200 = Pos(*neu, 2, 0), p204 = Pos(*neu, 2, 4);

        Run(PJOB_CONVERT_WRITE_ALL, neu.get(), old.get());
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), (Ev{PEV_VALUES_DONE, 1}));  // one parameter not written
        const auto got = For(2, p200);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].ev.w, PEV_WRITE_ALL_NOTE);
        EXPECT_EQ(got[0].note.rfind("[6]Write Para Error !:", 0), 0u) << got[0].note;
        EXPECT_EQ(got[1].ev.w, PEV_NOT_WRITTEN);  // and no event 10 for it
        EXPECT_EQ(drive->Reg(0x0200), 35);
        // The next request goes through: the parameter after it was written.
        ASSERT_EQ(For(2, p204).size(), 1u);
        EXPECT_EQ(For(2, p204)[0].ev.w, PEV_CONVERTED);
        EXPECT_EQ(drive->Reg(0x0208), 600);
        drive->SetRegFault(0x0200, 0);
        GetComm()->CloseCom();
        drive.reset();
    }
}

TEST_F(ParaCompareTest, Job19SetsP305OfAT7ToOneAndNeverWritesIt) {
    struct {
        int series;
        bool written;  // P3-05 (0x030A) written with the set's value
    } const cases[] = {{5, false}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.series);
        StartDrive(c.series);
        auto old = ReadSet();
        Rec(*old, 3, 5).SetValue(0);
        auto neu = Copy(*old);
        drive->ClearWriteLog();
        Run(PJOB_CONVERT_WRITE_ALL, neu.get(), old.get());
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), (Ev{PEV_VALUES_DONE, 0}));
        EXPECT_EQ(Rec(*neu, 3, 5).GetValue(), c.written ? 0 : 1);
        const auto p305 = For(3, Pos(*neu, 3, 5));
        ASSERT_EQ(p305.size(), 1u);
        EXPECT_EQ(p305[0].ev.w, PEV_CONVERTED);
        std::set<std::uint16_t> written;
        for (const auto& w : drive->WriteLog()) written.insert(w.addr);
        EXPECT_EQ(written.count(0x030A) + written.count(0x030B), c.written ? 2u : 0u);
        EXPECT_EQ(written.count(0x0308), 1u);  // P3-04 beside it is written
        EXPECT_EQ(written.count(0x030C), 1u);  // and P3-06
        GetComm()->CloseCom();
        drive.reset();
    }
}

TEST_F(ParaCompareTest, Job19OnA16BitDriveFollowsANewStation) {
    StartDrive(1);  // R
    auto old = ReadSet();
    Rec(*old, 3, 0).SetValue(3);  // P3-00: the drive answers on station 3 from then on
    Rec(*old, 3, 3).SetValue(1);  // P3-03, written after it
    auto neu = Copy(*old);
    drive->ClearWriteLog();
    Run(PJOB_CONVERT_WRITE_ALL, neu.get(), old.get());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (Ev{PEV_VALUES_DONE, 0})) << gLastError.get();
    EXPECT_EQ(drive->Config().station, 3);
    EXPECT_EQ(GetComm()->Station, 3);
    EXPECT_EQ(drive->Reg(0x0303), 1);
    std::set<std::uint16_t> written;
    for (const auto& w : drive->WriteLog()) written.insert(w.addr);
    EXPECT_EQ(written.count(0x0208), 0u);  // P2-08 is left out of a write-all
    EXPECT_EQ(written.count(0x0000), 0u);  // read only
    EXPECT_EQ(written.count(0x0200), 1u);
}

TEST_F(ParaCompareTest, Job19WritesHiddenGroupsAtTheirOwnPage) {
    gShowHidden = 1;
    StartDrive(4);
    auto old = ReadSet();
    ASSERT_EQ(old->nTotGpNo, old->nVisibleGpNo + 1);
    const int h1 = old->nVisibleGpNo;
    Rec(*old, h1, 0).SetValue(77);  // H1-00
    auto neu = Copy(*old);
    drive->ClearWriteLog();
    Run(PJOB_CONVERT_WRITE_ALL, neu.get(), old.get());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (Ev{PEV_VALUES_DONE, 0}));
    std::set<std::uint16_t> written;
    for (const auto& w : drive->WriteLog()) written.insert(w.addr);
    EXPECT_EQ(written.count(0xFF00), 1u);
    EXPECT_EQ(drive->Reg(0xFF00), 77);
    EXPECT_TRUE(std::none_of(written.begin(), written.end(), [&](std::uint16_t a) { return a >> 8 == h1; }));
}

// ---------------------------------------------------------------- job 15

TEST_F(ParaCompareTest, Job15ReportsTheDriveValueOfEveryParameter) {
    for (const int series : {4, 1}) {
        SCOPED_TRACE(series);
        StartDrive(series);
        drive->SetReg(0x0500, 0x1234);  // the model words of a 16-bit drive
        auto set = ReadSet();
        drive->SetReg(0x0200, 120);  // P2-00 changed on the drive
        thread->CompareType = 1;
        Run(PJOB_COMPARE_DRIVE, set.get(), nullptr);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), (Ev{PEV_COMPARE_DONE, 0}));
        std::vector<std::string> differ;
        int items = 0;
        for (const Seen& s : seen) {
            if (s.ev.w != PEV_COMPARED) continue;
            ++items;
            const CPara_Info* rec = set->GetPara(static_cast<int>(s.ev.l >> 16), static_cast<int>(s.ev.l & 0xFFFF));
            if (s.scratch.GetValue() != rec->GetValue()) differ.push_back(rec->GetName());
        }
        EXPECT_EQ(differ, std::vector<std::string>{"P2 - 00"});
        int records = 0;
        for (int g = 0; g < set->nTotGpNo; ++g) records += set->GetGroupCount(g);
        EXPECT_EQ(items, records);
        if (series == 1) {
            EXPECT_EQ(seen.front().ev, (Ev{PEV_MODEL_READ, 0}));
            EXPECT_EQ(gModelInfo.nModel1, 0x1234);
        }
        EXPECT_FALSE(drive->ParamAccessOpen());  // relocked
        GetComm()->CloseCom();
        drive.reset();
    }
}

TEST_F(ParaCompareTest, Job15NeverComparesAParameterWhoseReadFailed) {
    for (const Framing framing : {Framing::RTU, Framing::ASCII}) {
        SCOPED_TRACE(framing == Framing::RTU ? "RTU" : "ASCII");
        StartDrive(4, framing);
        auto set = ReadSet();
        const int p200 = Pos(*set, 2, 0);
        thread->CompareType = 1;
        // The read after P1-45 (that of P2-00) is refused.
        Run(PJOB_COMPARE_DRIVE, set.get(), nullptr, [&](const Seen& s) {
            if (s.ev == (Ev{PEV_COMPARED, ParaItem(1, Pos(*set, 1, 45))})) drive->SetFault(Fault::Exception, 1, 2);
            return true;
        });
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), (Ev{PEV_COMPARE_DONE, 1}));  // one parameter not read
        EXPECT_TRUE(For(2, p200).empty());                    // no stale value for it
        EXPECT_NE(std::find(events.begin(), events.end(), Ev{PEV_FAILED, PFAIL_READ_ITEM}), events.end());
        EXPECT_EQ(seen.back().note.rfind("P2 - 00Read Failed!:\n", 0), 0u) << seen.back().note;
        EXPECT_EQ(For(2, p200 + 1).size(), 1u);  // the next request goes through
        GetComm()->CloseCom();
        drive.reset();
    }
}

TEST_F(ParaCompareTest, Job15AgainstTheSetsOwnDefaultsNeedsNoDrive) {
    StartDrive(4);
    auto set = ReadSet();
    GetComm()->CloseCom();
    gOnLine = false;
    const auto before = drive->Requests();
    thread->CompareType = 2;
    Run(PJOB_COMPARE_DRIVE, set.get(), nullptr);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (Ev{PEV_COMPARE_DONE, 0}));
    EXPECT_EQ(drive->Requests(), before);
    const Seen& first = seen.front();
    EXPECT_EQ(first.ev, (Ev{PEV_COMPARED, ParaItem(0, 0)}));
    EXPECT_EQ(std::memcmp(&first.scratch, set->GetPara(0, 0), sizeof(CPara_Info)), 0);
}

// ---------------------------------------------------------------- job 26

class FileCompareTest : public ParaCompareTest {
protected:
    std::string Save(PARA_CLASS& s, const std::string& name) {
        const std::string path = dir.file(name);
        thread->FileName = path;
        const auto ev = RunJob(
            PJOB_SAVE_PAR, &s, [](std::intptr_t) { return false; }, {}, 20);
        EXPECT_EQ(ev, (std::vector<Ev>{{PEV_SAVE_DONE, PJOB_SAVE_PAR}})) << gLastError.get();
        return path;
    }
    // Job 26 off line: the working set against the file.
    void Compare(PARA_CLASS& work, const std::string& path) {
        gComm.store(std::make_shared<BASE_COMM>());
        gOnLine = false;
        fileSet = std::make_unique<PARA_CLASS>();
        thread->FileName = path;
        Run(PJOB_COMPARE_FILE, &work, fileSet.get());
        EXPECT_EQ(thread->PrimarySet, &work);  // the window's set, as it gave it
    }
    std::vector<std::string> Notes() const {
        std::vector<std::string> n;
        for (const Seen& s : seen)
            if (s.ev == (Ev{PEV_FILE_COMPARE, kFileCompareNote})) n.push_back(s.note);
        return n;
    }
    std::unique_ptr<PARA_CLASS> fileSet;
};

TEST_F(FileCompareTest, AFileLackingAGroupGivesTheNotesOfBothSides) {
    StartDrive(4);
    auto work = ReadSet();
    auto fewer = Copy(*work);
    fewer->nTotGpNo = fewer->nVisibleGpNo = 6;  // without P6
    Rec(*fewer, 2, 0).SetValue(120);
    const std::string lacking = Save(*fewer, "lacking.par");
    const std::string full = Save(*work, "full.par");
    const auto workValues = Values(*work);

    Compare(*work, lacking);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (Ev{PEV_COMPARE_DONE, 0}));
    EXPECT_EQ(seen.front().ev, (Ev{PEV_FILE_COMPARE, kFileCompareHeader}));
    EXPECT_EQ(Notes(), std::vector<std::string>{"Group6     Exist <===> Not Exist"});
    // Matched items carry the file's record; the one changed value shows.
    std::vector<std::string> differ;
    for (const Seen& s : seen) {
        if (s.ev.w != PEV_FILE_COMPARE || s.ev.l < 0) continue;
        const CPara_Info* rec = work->GetPara(static_cast<int>(s.ev.l >> 16), static_cast<int>(s.ev.l & 0xFFFF));
        EXPECT_EQ(s.scratch.nIndex, rec->nIndex);
        if (s.scratch.GetValue() != rec->GetValue()) differ.push_back(rec->GetName());
    }
    EXPECT_EQ(differ, std::vector<std::string>{"P2 - 00"});
    EXPECT_EQ(Values(*work), workValues);

    // The other way round: the working set lacks the group.
    Compare(*fewer, full);
    EXPECT_EQ(Notes(), std::vector<std::string>{"Group6     Not Exist <===> Exist"});
}

TEST_F(FileCompareTest, ParametersOnOneSideAreNamedByTheirOwnRecord) {
    StartDrive(4);
    auto work = ReadSet();  // 1003
    SetFirmware(1010);
    auto neu = ReadSet();  // 1010: P1-46 is new
    const std::string path = Save(*neu, "v1010.par");
    Rec(*work, 2, 4).nIndex = 5;  // the working set's P2-05 instead of P2-04
    Compare(*work, path);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (Ev{PEV_COMPARE_DONE, 0})) << gLastError.get();
    EXPECT_EQ(Notes(), (std::vector<std::string>{
                           "P1 - 46==>  Not Exist <===> Exist",
                           "P2 - 04==>  Not Exist <===> Exist",
                           "P2 - 05==>  Exist <===> Not Exist",
                       }));
}

TEST_F(FileCompareTest, ExchangeFilesAreComparedLikeParameterFiles) {
    StartDrive(4);
    auto work = ReadSet();
    auto changed = Copy(*work);
    Rec(*changed, 2, 0).SetValue(120);
    for (const auto& [job, name] : {std::pair{PJOB_SAVE_TEXT, "c.txt"}, std::pair{PJOB_SAVE_EXCEL, "c.xlsx"},
                                    std::pair{PJOB_SAVE_WORD, "c.docx"}}) {
        SCOPED_TRACE(name);
        thread->FileName = dir.file(name);
        ASSERT_EQ(RunJob(
                      job, changed.get(), [](std::intptr_t) { return false; }, {}, 20),
                  (std::vector<Ev>{{PEV_SAVE_DONE, job}}));
        Compare(*work, dir.file(name));
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), (Ev{PEV_COMPARE_DONE, 0})) << gLastError.get();
        std::vector<std::string> differ;
        for (const Seen& s : seen) {
            if (s.ev.w != PEV_FILE_COMPARE || s.ev.l < 0) continue;
            const CPara_Info* rec = work->GetPara(static_cast<int>(s.ev.l >> 16), static_cast<int>(s.ev.l & 0xFFFF));
            if (s.scratch.GetValue() != rec->GetValue()) differ.push_back(rec->GetName());
        }
        EXPECT_EQ(differ, std::vector<std::string>{"P2 - 00"});
    }
}

TEST_F(FileCompareTest, RefusesWhatItCannotCompare) {
    StartDrive(4);
    auto work = ReadSet();
    const std::string par = Save(*work, "r7.par");
    auto t = Copy(*work);
    t->Device.series = 2;  // a T set
    const std::string other = Save(*t, "t.par");
    std::filesystem::copy_file(par, dir.file("r7.abc"));
    dir.write("r7.txt", "KIVO-R7 Servo\r\n");
    const std::string prefix = "Open the file to compare failed!\n";
    const std::pair<std::string, std::string> cases[] = {
        {dir.file("none.par"), "File not Exists !"},
        {other, "It's not allowed to comapre two different series of devices!"},
        {dir.file("r7.abc"), "Don't support this file format!"},
        {dir.file("r7.txt"), "Read Version from Text File Error! :\nThe file holds no header information of a drive!"},
    };
    const auto workValues = Values(*work);
    for (const auto& [path, text] : cases) {
        SCOPED_TRACE(path);
        Compare(*work, path);
        EXPECT_EQ(events, (std::vector<Ev>{{PEV_FAILED, PFAIL_JOB}}));
        EXPECT_EQ(gLastError.get(), prefix + text);
        EXPECT_EQ(Values(*work), workValues);
    }
}

}  // namespace
