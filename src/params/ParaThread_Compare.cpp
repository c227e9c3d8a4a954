// Conversion and comparison jobs of the parameter worker: job 14 carries a
// set over to the definitions of another firmware version, job 19 does the
// same and writes every value, job 15 compares a set with the drive, job 26
// with a parameter file.
//
// Jobs 14, 19 and 26 pair the records of two sets group by group with one
// forward-only cursor per group (CMatchCursor): the key of a record is its
// group array index * 1000 + its index number, and both groups are sorted by
// index number.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/Comm_base.h"
#include "params/FileObj.h"
#include "params/ParaJobParts.h"
#include "params/ParaThread.h"
#include "shell/DevFlags.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"

namespace kivo {

using namespace parajob;

namespace {

constexpr const char* kSection = "ParaThread";

std::string Txt(int number, const char* def) { return GetMsg(kSection, number, def); }

std::string NewParaText() { return Txt(21, "A New Parameter !"); }
std::string OutOfRangeText() { return Txt(23, "Value Exceeds the range of New Version Config !"); }
std::string ExistText() { return Txt(100, "Exist"); }
std::string NotExistText() { return Txt(101, "Not Exist"); }

std::int64_t KeyOf(int groupArrayIndex, const CPara_Info& rec) {
    return static_cast<std::int64_t>(groupArrayIndex) * 1000 + rec.nIndex;
}

// A value as the 32 bits that CPara_Info::SetValue takes.
std::int32_t Raw32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

bool InRange(const CPara_Info& rec, std::int64_t v) { return v >= rec.GetMin() && v <= rec.GetMax(); }

// The cursor into one group of the other set.
class CMatchCursor {
public:
    enum Result { Match, OldSmaller, OldLarger };

    CMatchCursor(const PARA_CLASS& other, int g, CPara_Info& scratch)
        : m_other(other), m_g(g), m_count(std::min(other.GetGroupCount(g), other.GetCapacity(g))), m_scratch(scratch) {}

    // The cursor stands at or beyond the end of the other group (an empty
    // group: the search below steps back from its end).
    bool AtEnd() const { return m_c >= m_count; }

    // The record of key `key` in the other group, into the scratch record.
    // Without a match the scratch record holds the last one looked at: the
    // first with a greater key, or the group's last one (OldSmaller). Records
    // passed over that no earlier search had reached are added to `passed`:
    // they have no counterpart among the keys searched so far. Only when
    // !AtEnd().
    Result Find(std::int64_t key, std::vector<const CPara_Info*>* passed = nullptr) {
        std::int64_t k = 0;
        int p = 0;
        do {
            p = m_c;
            const CPara_Info* r = m_other.GetPara(m_g, m_c);
            m_scratch = *r;
            k = KeyOf(m_g, *r);
            ++m_c;
            if (k < key && p >= m_reached) {
                if (passed && !r->IsNotInUse()) passed->push_back(r);
                m_reached = p + 1;
            }
        } while (k < key && m_c < m_count);
        if (k > key || m_c >= m_count) --m_c;
        if (k != key) return k < key ? OldSmaller : OldLarger;
        m_reached = std::max(m_reached, p + 1);
        return Match;
    }

    // The records of the other group that no search has reached.
    std::vector<const CPara_Info*> Rest() const {
        std::vector<const CPara_Info*> out;
        for (int p = m_reached; p < m_count; ++p)
            if (const CPara_Info* r = m_other.GetPara(m_g, p); r && !r->IsNotInUse()) out.push_back(r);
        return out;
    }

private:
    const PARA_CLASS& m_other;
    int m_g;
    int m_count;
    CPara_Info& m_scratch;
    int m_c = 0;        // the cursor
    int m_reached = 0;  // records before it were matched or passed over
};

// Walks the records of `set` group by group, each with the cursor into the
// same group of `old` and whether `old` lacks that group; false as soon as
// running() or visit() is false.
template <typename Running, typename Visit>
bool WalkPairs(PARA_CLASS& set, const PARA_CLASS& old, CPara_Info& scratch, Running running, Visit visit) {
    for (int g = 0; g < set.nTotGpNo; ++g) {
        if (!running()) return false;
        const bool newGroup = g >= old.nTotGpNo;
        CMatchCursor cursor(old, g, scratch);
        const int count = set.GetGroupCount(g);
        for (int j = 0; j < count; ++j) {
            if (!running()) return false;
            CPara_Info* rec = set.GetPara(g, j);
            if (rec && !visit(g, j, *rec, cursor, newGroup)) return false;
        }
    }
    return true;
}

// The records of a set as they were, to put back when a conversion does
// not complete.
class CRecordsKept {
public:
    explicit CRecordsKept(const PARA_CLASS& set) {
        for (int g = 0; g < set.nTotGpNo; ++g) {
            const int n = std::min(set.GetGroupCount(g), set.GetCapacity(g));
            std::vector<CPara_Info> recs;
            recs.reserve(static_cast<std::size_t>(n));
            for (int j = 0; j < n; ++j) recs.push_back(*set.GetPara(g, j));
            m_groups.push_back(std::move(recs));
        }
    }
    void PutBack(PARA_CLASS& set) const {
        for (std::size_t g = 0; g < m_groups.size(); ++g)
            for (std::size_t j = 0; j < m_groups[g].size(); ++j)
                if (CPara_Info* r = set.GetPara(static_cast<int>(g), static_cast<int>(j))) *r = m_groups[g][j];
    }

private:
    std::vector<std::vector<CPara_Info>> m_groups;
};

}  // namespace

// ---------------------------------------------------------------- job 14

bool CParaThread::Convert_Para_Version() {
    constexpr int job = PJOB_CONVERT;
    PARA_CLASS* set = PrimarySet;
    const PARA_CLASS* old = SecondSet;
    auto failed = [&](const std::string& text) {
        gLastError = text;
        LogInf("CVT failed!" + text);
        Post(PEV_FAILED, PFAIL_EXCEPTION);
        return false;
    };
    if (!set || !old) return failed("No parameter set given!");

    const CRecordsKept before(*set);
    bool done = false;
    try {
        done = WalkPairs(
            *set, *old, gConvertScratch, [&] { return Running(job); },
            [&](int g, int j, CPara_Info& rec, CMatchCursor& cursor, bool newGroup) {
                if (rec.IsNotInUse()) return true;
                const std::intptr_t item = ParaItem(g, j);
                auto takeDefault = [&](const std::string& note) {
                    gParaNote = note;
                    rec.SetValue(Raw32(rec.GetDefault()));
                    return SendItem(job, PEV_DEFAULT_TAKEN, item, false);
                };
                auto askUser = [&](const std::string& note) {
                    gParaNote = note;
                    return SendItem(job, PEV_NEEDS_VALUE, item, false);
                };
                if (newGroup) return takeDefault("[1] " + NewParaText());
                if (cursor.AtEnd()) return takeDefault("[2] " + NewParaText());
                if (rec.IsMapped()) return takeDefault("[3] " + Txt(28, "Mapping Parameters!"));
                if (rec.IsReadOnly()) return takeDefault("[4] " + Txt(29, "Read-only parameters!"));
                if (cursor.Find(KeyOf(g, rec)) != CMatchCursor::Match) return takeDefault("[5] " + NewParaText());
                if (rec.IsHex() != gConvertScratch.IsHex() || rec.IsUnsigned() != gConvertScratch.IsUnsigned())
                    return askUser("[6] " + Txt(22, "New Version's Hex or Signed attribution of Config changed !"));
                const std::int64_t v = gConvertScratch.GetValue();
                if (!InRange(rec, v)) return askUser("[7] " + OutOfRangeText());
                // The first parameter is the firmware version: the new one's own.
                rec.SetValue(Raw32(g == 0 && j == 0 ? rec.GetDefault() : v));
                return SendItem(job, PEV_CONVERTED, item, false);
            });
    } catch (const std::exception& e) {
        before.PutBack(*set);
        return failed(e.what());
    }
    if (!done) {
        before.PutBack(*set);  // cancelled: the set as it was
        return false;
    }
    Post(PEV_VALUES_DONE, 0);
    return true;
}

// ---------------------------------------------------------------- job 19

bool CParaThread::Write_All_Para_to_Drv() {
    constexpr int job = PJOB_CONVERT_WRITE_ALL;
    PARA_CLASS* set = PrimarySet;
    const PARA_CLASS* old = SecondSet;
    DefaultUsed = 0;
    ComHold hold;
    auto failed = [&](const std::string& text) {
        gLastError = text;
        hold.Release();
        Post(PEV_FAILED, PFAIL_EXCEPTION);
        return false;
    };
    if (!set || !old) return failed("No parameter set given!");
    if (!Lock_Comm()) return failed(gLastError.get());
    hold.Taken();
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    const bool wide = set->Is32BitSet();
    const std::int32_t type = set->Device.DeviceTypeCode();
    bool stationChanged = false;
    int notWritten = 0;

    std::string failure;
    const bool done = WalkPairs(
        *set, *old, gConvertScratch, [&] { return Running(job); },
        [&](int g, int j, CPara_Info& rec, CMatchCursor& cursor, bool newGroup) {
            const std::intptr_t item = ParaItem(g, j);
            auto note = [&](const std::string& text) {
                gParaNote = text;
                return SendItem(job, PEV_WRITE_ALL_NOTE, item, false);
            };
            // P3-05 of a T7 drive is 1 and is never written by a write-all.
            if (type == DEV_T7 && g == 3 && rec.nIndex == 5) {
                rec.SetValue(1);
                return SendItem(job, PEV_CONVERTED, item, false);
            }
            const bool skipped = rec.IsNotInUse();
            if (!skipped) {
                std::string why;
                if (newGroup)
                    why = "[1]" + NewParaText();
                else if (cursor.AtEnd())
                    why = "[2]" + NewParaText();
                else if (cursor.Find(KeyOf(g, rec)) != CMatchCursor::Match)
                    why = "[3]" + NewParaText();
                else if (const std::int64_t v = gConvertScratch.GetValue(); InRange(rec, v))
                    rec.SetValue(Raw32(v));
                else {
                    why = "[5]" + OutOfRangeText() + std::to_string(v) + " => " + std::to_string(rec.GetDefault()) +
                          ":" + rec.GetMinText() + "~" + rec.GetMaxText();
                    DefaultUsed = 1;
                }
                if (!why.empty()) {
                    rec.SetValue(Raw32(rec.GetDefault()));
                    if (!note(why)) return false;
                }
                if (g == 0 && j == 0) rec.SetValue(Raw32(rec.GetDefault()));
            }
            if (!skipped && !rec.IsOutOfWriteAll()) {
                // Hidden groups by the page rule of the one-value jobs.
                const std::uint16_t addr = set->GetParaAddress(g, rec.nIndex);
                const auto value = static_cast<std::uint64_t>(rec.GetValue());
                const std::uint16_t words[2] = {static_cast<std::uint16_t>(value & 0xFFFF),
                                                static_cast<std::uint16_t>((value >> 16) & 0xFFFF)};
                comm->ModbusExcCode = 0;
                if (!comm->Write_N(addr, wide ? 2 : 1, words)) {
                    ++notWritten;
                    const std::string why = wide ? "[6]" + Txt(17, "Write Para Error !") + ":" + gLastError.get() +
                                                       ":" + gLastCommError.get()
                                                 : "[7]" + Txt(17, "Write Para Error !") + ":" + gLastError.get();
                    return note(why) && SendItem(job, PEV_NOT_WRITTEN, item, false);
                }
                if (!FollowCommWrite(*comm, wide, type, addr, words[0], 20, stationChanged)) {
                    failure = "P" + std::to_string(set->GetGroupNumber(g)) + "-" + std::to_string(rec.nIndex) +
                              " Write Error ! " + gLastError.get();
                    return false;
                }
            }
            return SendItem(job, PEV_CONVERTED, item, false);
        });
    if (!failure.empty()) return failed(failure);
    if (!done) return false;
    if (stationChanged) Post(PEV_COMM_CHANGED, 0);
    hold.Release();
    // lParam: the parameters that were not written (0: all were).
    Post(PEV_VALUES_DONE, notWritten);
    return true;
}

// ---------------------------------------------------------------- job 15

bool CParaThread::Compare_Para_with_Drv() {
    constexpr int job = PJOB_COMPARE_DRIVE;
    PARA_CLASS* set = PrimarySet;
    ComHold hold;
    auto failed = [&](const std::string& text) {
        gLastError = text;
        hold.Release();
        Post(PEV_FAILED, PFAIL_JOB);
        return false;
    };
    if (!set) return failed("No parameter set given!");

    if (CompareType == 2) {
        // The set against its own defaults: no drive.
        for (int g = 0; g < set->nTotGpNo; ++g) {
            for (int j = 0; j < set->GetGroupCount(g); ++j) {
                if (!Running(job)) return false;
                const CPara_Info* rec = set->GetPara(g, j);
                if (!rec) continue;
                gParaScratch = *rec;
                if (!SendItem(job, PEV_COMPARED, ParaItem(g, j), true)) return false;
            }
        }
        Post(PEV_COMPARE_DONE, 0);
        return true;
    }

    if (!Lock_Comm()) return failed(gLastError.get());
    hold.Taken();
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    const bool wide = set->Is32BitSet();
    AccessUnlock access(*comm, wide);
    int notRead = 0;
    std::string notReadList;
    std::string failure;
    enum class End { Done, Cancelled, Failed } end = End::Done;

    comm->ModbusExcCode = 0;
    [&] {
        if (!access.Unlock()) {
            failure = LinkFailure(*comm);
            end = End::Failed;
            return;
        }
        if (!wide) {
            std::uint16_t model[2] = {};
            if (!comm->Read_N(0x0500, 2, model)) {
                failure = LinkFailure(*comm);
                end = End::Failed;
                return;
            }
            gModelInfo = DriveModelInfo(Txt(10, "Load from KVR-T Drv"), model);
            if (!SendItem(job, PEV_MODEL_READ, 0, false)) return void(end = End::Cancelled);
        }
        for (int g = 0; g < set->nTotGpNo; ++g) {
            for (int j = 0; j < set->GetGroupCount(g); ++j) {
                if (!Running(job)) return void(end = End::Cancelled);
                const CPara_Info* rec = set->GetPara(g, j);
                if (!rec || rec->IsNotInUse()) continue;
                std::uint16_t buf[2] = {};
                comm->ModbusExcCode = 0;
                if (!comm->Read_N(set->GetParaAddress(g, rec->nIndex), wide ? 2 : 1, buf)) {
                    // Not compared: the set's value stands against no drive value.
                    const std::string line = rec->GetName() + Txt(27, "Read Failed!") + ":\n" + LinkFailure(*comm);
                    notReadList += (notRead++ ? "\n" : "") + line;
                    gLastError = line;
                    Post(PEV_FAILED, PFAIL_READ_ITEM);
                    continue;
                }
                gParaScratch = *rec;
                gParaScratch.SetValue(wide ? Word32Value(buf[0], buf[1]) : Word16Value(*rec, buf[0]));
                if (!SendItem(job, PEV_COMPARED, ParaItem(g, j), true)) return void(end = End::Cancelled);
            }
        }
    }();

    if (access.Owed() && !gShowHidden.load()) access.Relock();  // its result does not count
    if (end == End::Cancelled) return false;
    if (end == End::Failed) return failed(failure);
    hold.Release();
    // lParam: the parameters that could not be read, listed in gLastError.
    if (notRead > 0) gLastError = notReadList;
    Post(PEV_COMPARE_DONE, notRead);
    return true;
}

// ---------------------------------------------------------------- job 26

bool CParaThread::Compare_Para() {
    constexpr int job = PJOB_COMPARE_FILE;
    PARA_CLASS* const work = PrimarySet;
    PARA_CLASS* const file = SecondSet;
    const std::string name = FileName;
    auto failed = [&](const std::string& text) {
        Command = job;
        gLastError = Txt(98, "Open the file to compare failed!") + "\n" + text;
        Post(PEV_FAILED, PFAIL_JOB);
        return false;
    };
    // The loaders fill PrimarySet and post nothing while silent: both are
    // the window's again when the job ends.
    struct Restore {
        CParaThread& t;
        PARA_CLASS* primary;
        std::uint8_t silent;
        ~Restore() {
            t.PrimarySet = primary;
            t.SilentFlag = silent;
        }
    } restore{*this, work, SilentFlag};
    SilentFlag = 1;

    if (!work || !file) return failed("No parameter set given!");
    if (IsExchangeFileName(name)) {
        // A text, Word or Excel file: its header names the drive, the store
        // holds the definitions.
        std::string why;
        const int r = LoadExchangeToCompare(*work, *file, why);
        if (r < 0) return false;
        if (r == 0) return failed(why);
    } else {
        CFileObj fo;
        DeviceID id;
        std::string why;
        if (!OpenParFileIdentity(name, fo, id, why)) return failed(why);
        const bool fileDefs = (fo.nSubFlag & 1u) != 0;
        // Definitions in the file: format 0x1005 by its own loader, every older form by the other.
        const bool v1005 = fo.nFileCode == kFileCodePar && fo.nFileVer == 0x1005;
        if (id.DeviceTypeCode() != work->Device.DeviceTypeCode())
            return failed(Txt(99, "It's not allowed to comapre two different series of devices!"));

        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bool stored = false;
        if (!Check_Ver_Exist(id, stored)) return failed(gLastError.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!stored && !fileDefs) return failed("No configurations of this parameter version!");
        if (!Running(job)) return false;

        // The file's set: definitions from the store or the file, then its values.
        PrimarySet = file;
        file->DeleteAllocation();
        file->SetDevice(id);
        file->bForeignVer = false;
        file->nParaVer = fo.nParaVer;                  // the values keep the version they were saved from
        auto sub = [&](int code, auto&& run) -> int {  // 1 done, 0 failed, -1 cancelled
            if (!SwitchJob(job, code)) return -1;
            const bool ok = run();
            if (!SwitchJob(code, job)) return -1;
            return ok ? 1 : 0;
        };
        int r = 0;
        if (!stored) {
            r = sub(PJOB_LOAD_CONFIG_1005,
                    [&] { return v1005 ? Load_Config_from_ParFile_V1005() : Load_Config_from_ParFile(); });
        } else {
            file->nGpLimit = fo.nVisibleGrp + (gShowHidden.load() ? fo.nHiddenGrp : 0);
            r = sub(PJOB_LOAD_CONFIG,
                    [&] { return gCfgFromDB.load() == 1 ? Open_Config_from_DB() : Open_Config_from_CFI(); });
        }
        if (r < 0) return false;
        if (r == 0) return failed(gLastError.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        r = sub(PJOB_LOAD_PAR, [&] {
            m_fileValuesAsWritten = true;
            const bool ok = Load_Para_from_ParFile();
            m_fileValuesAsWritten = false;
            return ok;
        });
        if (r < 0) return false;
        if (r == 0) return failed(gLastError.get());
    }
    PrimarySet = work;

    if (!SendItem(job, PEV_FILE_COMPARE, kFileCompareHeader, false)) return false;
    auto note = [&](const std::string& text) {
        gParaNote = text;
        return SendItem(job, PEV_FILE_COMPARE, kFileCompareNote, false);
    };
    const std::string workOnly = "==>  " + ExistText() + " <===> " + NotExistText();
    const std::string fileOnly = "==>  " + NotExistText() + " <===> " + ExistText();
    auto fileOnlyNotes = [&](const std::vector<const CPara_Info*>& recs) {
        for (const CPara_Info* r : recs)
            if (!note(r->GetName() + fileOnly)) return false;
        return true;
    };

    for (int g = 0; g < work->nTotGpNo; ++g) {
        if (!Running(job)) return false;
        if (g >= file->nTotGpNo) {
            if (!note("Group" + std::to_string(g) + "     " + ExistText() + " <===> " + NotExistText())) return false;
            continue;
        }
        CMatchCursor cursor(*file, g, gParaScratch);
        const int count = work->GetGroupCount(g);
        for (int j = 0; j < count; ++j) {
            if (!Running(job)) return false;
            const CPara_Info* rec = work->GetPara(g, j);
            if (!rec || rec->IsNotInUse()) continue;
            if (cursor.AtEnd()) {
                if (!note(rec->GetName() + workOnly)) return false;
                continue;
            }
            std::vector<const CPara_Info*> passed;
            const auto found = cursor.Find(KeyOf(g, *rec), &passed);
            if (!fileOnlyNotes(passed)) return false;
            if (found == CMatchCursor::Match) {
                // gParaScratch holds the file's record of this parameter.
                if (!SendItem(job, PEV_FILE_COMPARE, ParaItem(g, j), true)) return false;
            } else if (!note(rec->GetName() + workOnly)) {
                return false;
            }
        }
        if (!fileOnlyNotes(cursor.Rest())) return false;
    }
    for (int g = work->nTotGpNo; g < file->nTotGpNo; ++g) {
        if (!Running(job)) return false;
        if (!note("Group" + std::to_string(g) + "     " + NotExistText() + " <===> " + ExistText())) return false;
    }
    Post(PEV_COMPARE_DONE, 0);
    return true;
}

}  // namespace kivo
