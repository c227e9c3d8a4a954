#include "params/ParaThread.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <cerrno>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "params/Datatype.h"
#include "params/ParaJobParts.h"
#include "platform/db/Db.h"
#include "platform/ini/MemIniFile.h"
#include "platform/process/ProgramDir.h"
#include "platform/text/TextUtil.h"
#include "shell/Common.h"
#include "shell/DevFlags.h"
#include "shell/IniSettings.h"
#include "shell/Routines.h"
#include "shell/MainState.h"
#include "shell/Texts.h"

namespace kivo {

using namespace parajob;

CUiAck gUiAck;

void CUiAck::store(std::uint8_t v) {
    {
        // Under the lock: a waiter between its test and its wait cannot miss it.
        std::lock_guard lock(m_mutex);
        m_value.store(v);
    }
    if (v != 0) m_set.notify_all();
}

bool CUiAck::WaitSet(std::chrono::microseconds slice) const {
    std::unique_lock lock(m_mutex);
    return m_set.wait_for(lock, slice, [this] { return m_value.load() != 0; });
}
CSharedText gParaNote;
CPara_Info gParaScratch{};
CPara_Info gConvertScratch{};
std::atomic<std::int32_t> gSyncPageIndex{0};
MODEL_INFO gModelInfo;
std::atomic<std::int32_t> gParaWriteOption{0};
std::atomic<std::uint8_t> gShowHidden{0};
MODEL_INFO gFileModelInfo;

namespace {

constexpr const char* kSection = "ParaThread";
constexpr int kMaxFailsInRow = 5;
constexpr int kBlockParams = 5;

std::mutex gHandlerMutex;
CParaThread::ShowGroupPageFn gShowGroupPageHandler;
std::function<void(bool)> gScopeTimerHandler;

std::string Txt(int number, const char* def) { return GetMsg(kSection, number, def); }

bool IsResetCommand(std::uint16_t value) { return value == 10 || value == 32; }

// Records of the old layout with ATTR_708 bit 12 set take no part in reads.
bool Skipped(const CPara_Info& p) { return !p.bNewLayout && (p.GetAttr708() & 0x1000) != 0; }

// The page (group) number of jobs 8 and 10: the array index for visible
// groups, -1, -2, -3 for the hidden ones after them.
int PageOf(const PARA_CLASS& set, int g) { return g < set.nVisibleGpNo ? g : set.nVisibleGpNo - g - 1; }

void ScopeMonitorTimer(bool enable) {
    if (!FormOpen(FormId::ScopeALL)) return;
    std::function<void(bool)> h;
    {
        std::lock_guard lock(gHandlerMutex);
        h = gScopeTimerHandler;
    }
    if (h) h(enable);
}

enum class Outcome { Done, Cancelled, Failed };

}  // namespace

// ---------------------------------------------------------------- the loop

const CParaThread::JobFn CParaThread::kJobs[kJobTableSize] = {
    &CParaThread::Job_Unlock,         // 0
    &CParaThread::Job_ReadConfig,     // 1 definitions from the drive
    &CParaThread::Job_ReadAll,        // 2
    &CParaThread::Job_Unlock,         // 3
    &CParaThread::Job_LoadConfig,     // 4 definitions from the store
    &CParaThread::Job_LoadParConfig,  // 5 definitions from a .par file
    &CParaThread::Job_Unlock,         // 6
    &CParaThread::Job_Unlock,         // 7
    &CParaThread::Job_Write1,         // 8
    &CParaThread::Job_WriteModified,  // 9
    &CParaThread::Job_Read1,          // 10
    &CParaThread::Job_LoadPar,        // 11 values of a .par file
    &CParaThread::Job_WriteKeypad,    // 12 keypad ROM block
    &CParaThread::Job_Nothing,        // 13
    &CParaThread::Job_Convert,        // 14 conversion
    &CParaThread::Job_CompareDrive,   // 15 compare with the drive
    &CParaThread::Job_ImportWord,     // 16 Word import
    &CParaThread::Job_ImportExcel,    // 17 Excel import
    &CParaThread::Job_ImportText,     // 18 text import
    &CParaThread::Job_WriteAll,       // 19 convert and write all
    &CParaThread::Job_Unlock,         // 20
    &CParaThread::Job_SavePar,        // 21 save .par
    &CParaThread::Job_SaveText,       // 22 save .txt
    &CParaThread::Job_SaveWord,       // 23 save .doc
    &CParaThread::Job_SaveExcel,      // 24 save .xls
    &CParaThread::Job_OpenFile,       // 25 open a file
    &CParaThread::Job_CompareFile,    // 26 compare with a file
    &CParaThread::Job_Unlock,         // 27
    &CParaThread::Job_ReadDriveAll,   // 28 composite read
    &CParaThread::Job_Unlock,         // 29
    &CParaThread::Job_Unlock,         // 30
    &CParaThread::Job_Unlock,         // 31 (handled by the loop)
};

CParaThread::CParaThread() = default;

CParaThread::~CParaThread() {
    Terminate();
    WaitFor();
}

void CParaThread::Execute() {
    while (!Terminated()) {
        const int job = Command.load();
        Status = job;
        Post(PEV_JOB_START, job);
        if (job == JOB_END) return;
        ClearRefused();
        RunJob(job);
        Status = Command.load() + 1000;
        Command = 0;
        UnlockCom();
        Post(PEV_JOB_END, 0);
        SuspendSelf();
    }
}

void CParaThread::RunJob(int job) {
    const JobFn fn = job >= 0 && job < kJobTableSize ? kJobs[job] : &CParaThread::Job_Unlock;
    try {
        (this->*fn)();
    } catch (const std::exception& e) {
        // A job catches its own failures; this only keeps the thread alive.
        gLastError = e.what();
        Post(PEV_FAILED, PFAIL_EXCEPTION);
    }
}

void CParaThread::NoteRefused(const std::string& line) {
    std::lock_guard lock(m_refusedMutex);
    m_refused.push_back(line);
}

void CParaThread::ClearRefused() {
    std::lock_guard lock(m_refusedMutex);
    m_refused.clear();
}

std::vector<std::string> CParaThread::RefusedValues() const {
    std::lock_guard lock(m_refusedMutex);
    return m_refused;
}

std::string CParaThread::RefusedNote() const {
    constexpr std::size_t kShown = 20;
    const std::vector<std::string> lines = RefusedValues();
    if (lines.empty()) return {};
    std::string t = "\n\n" + std::to_string(lines.size()) +
                    (lines.size() == 1 ? " value of the file was refused; its parameter keeps its value:"
                                       : " values of the file were refused; their parameters keep their values:");
    for (std::size_t k = 0; k < lines.size() && k < kShown; ++k) t += "\n" + lines[k];
    if (lines.size() > kShown) t += "\n...";
    return t;
}

void CParaThread::Job_Unlock() { UnlockCom(); }
void CParaThread::Job_Nothing() {}

void CParaThread::Post(std::intptr_t event, std::intptr_t lParam) const {
    PostMessage(TargetWnd, MSG_PARA_THREAD, event, lParam);
}

bool CParaThread::SendItem(int job, std::intptr_t event, std::intptr_t lParam, bool pause) {
    if (event == PEV_GROUP_START || event == PEV_GROUP_STRUCTURE) ++m_groupEvents;
    gUiAck = 0;
    Post(event, lParam);
    if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return WaitUiAck(job);
}

bool CParaThread::WaitUiAck(int job) {
    // The window's acknowledgement wakes the wait at once; the cancel paths
    // (a Stop, the end of the worker, a closed window) are tested again after
    // each slice of a few milliseconds.
    constexpr std::chrono::milliseconds kSlice{2};
    for (;;) {
        if (gUiAck.load() != 0) return true;
        if (!Running(job)) return false;
        if (!IsMsgTarget(TargetWnd)) {
            // The window is gone: nobody will acknowledge. Cancel the job.
            int expected = job;
            Command.compare_exchange_strong(expected, 0);
            return false;
        }
        if (gUiAck.WaitSet(kSlice)) return true;
    }
}

bool CParaThread::Lock_Comm() { return LockCom(COMLOCK_PARA_THREAD); }

void CParaThread::Release(HWND target, const std::vector<const PARA_CLASS*>& sets) {
    auto named = [&](const PARA_CLASS* p) { return p && std::find(sets.begin(), sets.end(), p) != sets.end(); };
    if (!((target != 0 && TargetWnd == target) || named(PrimarySet) || named(SecondSet))) return;
    // The cancel is written again on every pass: a composite job that sets
    // its next step's code meanwhile does not outlive the window.
    while (!Suspended() && !Finished()) {
        Command = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (target != 0 && TargetWnd == target) TargetWnd = 0;
    if (named(PrimarySet)) PrimarySet = nullptr;
    if (named(SecondSet)) SecondSet = nullptr;
}

bool CParaThread::Find_Para_Index(const CParaThread* thread, const PARA_CLASS* set, int groupArrayIndex,
                                  int indexNumber, int& pos) {
    if (!set) return false;
    const int count = set->GetGroupCount(groupArrayIndex);
    for (int k = 0; k < count; ++k) {
        if (thread) {
            const int job = thread->Command.load();
            if (job == 0 || job == 100) return false;
        }
        const CPara_Info* p = set->GetPara(groupArrayIndex, k);
        if (p && p->nGroup == groupArrayIndex && p->nIndex == indexNumber) {
            pos = k;
            return true;
        }
    }
    return false;
}

void CParaThread::SetShowGroupPageHandler(ShowGroupPageFn handler) {
    std::lock_guard lock(gHandlerMutex);
    gShowGroupPageHandler = std::move(handler);
}

void CParaThread::SetScopeMonitorTimerHandler(std::function<void(bool)> handler) {
    std::lock_guard lock(gHandlerMutex);
    gScopeTimerHandler = std::move(handler);
}

void CParaThread::ShowGroupPage() {
    ShowGroupPageFn h;
    {
        std::lock_guard lock(gHandlerMutex);
        h = gShowGroupPageHandler;
    }
    if (!h) return;
    const int job = Command.load();
    const HWND target = TargetWnd;
    auto done = std::make_shared<std::atomic<bool>>(false);
    h(target, gSyncPageIndex.load(), [done] { *done = true; });
    // A window that is closing cancels the job: the wait never holds it up.
    while (!done->load() && Running(job) && IsMsgTarget(target))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// ---------------------------------------------------------------- job 2

bool CParaThread::Read_Para_from_Drv() {
    constexpr int job = PJOB_READ_ALL;
    PARA_CLASS* set = PrimarySet;
    if (!set) {
        gLastError = "No parameter set given!";
        Post(PEV_FAILED, PFAIL_EXCEPTION);
        return false;
    }
    const bool wide = set->Is32BitSet();
    m_valuesRead.assign(static_cast<size_t>(std::max(set->nTotGpNo, 0)), {});
    for (int g = 0; g < set->nTotGpNo; ++g)
        m_valuesRead[static_cast<size_t>(g)].assign(static_cast<size_t>(std::max(set->GetGroupCount(g), 0)), false);
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    ComHold hold;
    AccessUnlock access(*comm, wide);
    bool timerStopped = false;
    Outcome out = Outcome::Done;
    int cause = PFAIL_EXCEPTION;
    std::string failure;

    auto fail = [&](int c, const std::string& text) {
        out = Outcome::Failed;
        cause = c;
        failure = text;
    };
    // One read that failed: the item failure event; true when too many came in a row.
    int failsInRow = 0;
    auto readFailed = [&](const CPara_Info& p) {
        gLastError = p.GetName() + Txt(27, "Read Failed!") + ":\n" + LinkFailure(*comm);
        Post(PEV_FAILED, PFAIL_READ_ITEM);
        Post(20, static_cast<std::intptr_t>(static_cast<std::uint16_t>(p.nDispGroup)) * 0x10000 +
                     static_cast<std::uint16_t>(p.nIndex));
        if (++failsInRow <= kMaxFailsInRow) return false;
        fail(PFAIL_READS_IN_ROW, gLastError.get());
        return true;
    };

    [&] {
        if (!Lock_Comm()) return fail(PFAIL_EXCEPTION, gLastError.get());
        hold.Taken();
        if (!access.Unlock()) return fail(PFAIL_EXCEPTION, gLastError.get());
        if (!wide) {
            std::uint16_t model[2] = {};
            if (!comm->Read_N(0x0500, 2, model)) return fail(PFAIL_EXCEPTION, gLastError.get());
            gModelInfo = DriveModelInfo(Txt(10, "Load from KIVO-R Drv"), model);
        }
        const int axes = std::clamp(gAxisCount.load(), 1, kValueSlots);
        for (int g = 0; g < set->nTotGpNo; ++g) {
            if (!Running(job)) return void(out = Outcome::Cancelled);
            if (!timerStopped) {
                ScopeMonitorTimer(false);
                timerStopped = true;
            }
            const int count = set->GetGroupCount(g);
            const std::uint16_t base = set->GetGroupRegBase(g);
            if (wide) {
                for (int p = 0; p < count; p += kBlockParams) {
                    if (!Running(job)) return void(out = Outcome::Cancelled);
                    const int n = std::min(kBlockParams, count - p);
                    CPara_Info* first = set->GetPara(g, p);
                    const CPara_Info* last = set->GetPara(g, p + n - 1);
                    if (!first || !last) break;
                    // Five neighbours in one request. A block with gaps in
                    // its index numbers, and a block the drive does not
                    // answer as a whole, is read parameter by parameter, so
                    // that no value lands in another parameter's record and
                    // only what the drive refuses stays unread. A record's
                    // values are stored once every axis is in.
                    const bool contiguous = last->nIndex - first->nIndex == n - 1;
                    std::uint16_t buf[kValueSlots][2 * kBlockParams] = {};
                    bool got[kBlockParams] = {};
                    bool whole = contiguous;
                    for (int a = 0; a < axes && whole; ++a) {
                        const std::uint16_t axisBase = static_cast<std::uint16_t>((a * 0x2000) ^ base);
                        const auto addr = static_cast<std::uint16_t>(axisBase + first->nIndex * 2);
                        comm->ModbusExcCode = 0;
                        whole = comm->Read_N(addr, static_cast<std::uint16_t>(2 * n), buf[a]);
                    }
                    for (int m = 0; m < n; ++m) got[m] = whole;
                    for (int m = 0; m < n && !whole; ++m) {
                        if (!Running(job)) return void(out = Outcome::Cancelled);
                        const CPara_Info* rec = set->GetPara(g, p + m);
                        bool ok = true;
                        for (int a = 0; a < axes && ok; ++a) {
                            const std::uint16_t axisBase = static_cast<std::uint16_t>((a * 0x2000) ^ base);
                            const auto addr = static_cast<std::uint16_t>(axisBase + rec->nIndex * 2);
                            comm->ModbusExcCode = 0;
                            ok = comm->Read_N(addr, 2, &buf[a][2 * m]);
                        }
                        got[m] = ok;
                        if (ok) {
                            failsInRow = 0;
                        } else if (readFailed(*rec)) {
                            return;
                        }
                    }
                    bool any = false;
                    for (int m = 0; m < n; ++m) {
                        if (!got[m]) continue;
                        any = true;
                        for (int a = 0; a < axes; ++a)
                            set->GetPara(g, p + m)->SetValueAt(Word32Value(buf[a][2 * m], buf[a][2 * m + 1]), a);
                        m_valuesRead[static_cast<size_t>(g)][static_cast<size_t>(p + m)] = true;
                    }
                    if (!any) continue;  // nothing new to show for this block
                    failsInRow = 0;
                    if (!SendItem(job, PEV_VALUE_READ, ParaItem(g, p), true)) return void(out = Outcome::Cancelled);
                }
            } else {
                for (int k = 0; k < count; ++k) {
                    if (!Running(job)) return void(out = Outcome::Cancelled);
                    CPara_Info* rec = set->GetPara(g, k);
                    if (!rec || Skipped(*rec)) continue;
                    std::uint16_t w = 0;
                    comm->ModbusExcCode = 0;
                    if (!comm->Read_N(static_cast<std::uint16_t>(base + rec->nIndex), 1, &w)) {
                        if (readFailed(*rec)) return;
                        continue;
                    }
                    failsInRow = 0;
                    rec->SetValue(Word16Value(*rec, w));
                    m_valuesRead[static_cast<size_t>(g)][static_cast<size_t>(k)] = true;
                    if (!SendItem(job, PEV_VALUE_READ, ParaItem(g, k), true)) return void(out = Outcome::Cancelled);
                }
            }
        }
    }();

    if (access.Owed() && !gShowHidden.load()) {
        if (!access.Relock() && out != Outcome::Failed)
            fail(PFAIL_EXCEPTION, "P2-08 Relock Error !\n\n" + gLastError.get());
    }
    if (timerStopped) ScopeMonitorTimer(true);
    hold.Release();
    // What the drive did not give holds no value of the drive: marked
    // unread, it is neither shown nor written nor saved (a read that keeps
    // the values of the set before takes those in its place).
    {
        const int axes = std::clamp(gAxisCount.load(), 1, kValueSlots);
        for (int g = 0; g < set->nTotGpNo; ++g)
            for (int k = 0; k < set->GetGroupCount(g); ++k) {
                CPara_Info* rec = set->GetPara(g, k);
                if (!rec || Skipped(*rec) || m_valuesRead[static_cast<size_t>(g)][static_cast<size_t>(k)]) continue;
                for (int a = 0; a < axes; ++a) rec->SetUnread(a);
            }
        if (out == Outcome::Done && m_keepFrom) KeepUnreadValues(*set, *m_keepFrom);
    }
    switch (out) {
    case Outcome::Done: Post(PEV_VALUES_DONE, 0); return true;
    case Outcome::Failed:
        gLastError = failure;
        Post(PEV_FAILED, cause);
        return false;
    case Outcome::Cancelled: break;
    }
    return false;
}

// ---------------------------------------------------------------- job 10

bool CParaThread::Read_1_Para() {
    PARA_CLASS* set = PrimarySet;
    const int g = Group, k = Index;
    CPara_Info* rec = set && k >= 0 && k < set->GetGroupCount(g) ? set->GetPara(g, k) : nullptr;
    auto failed = [&](const std::string& text) {
        gLastError = Txt(19, "Read 1 Para Error !") + "\n\n" + text;
        Post(PEV_FAILED, PFAIL_JOB);
        return false;
    };
    if (!rec) return failed("No such parameter in the set!");
    if (Skipped(*rec)) return true;
    ComHold hold;
    if (!Lock_Comm()) return failed(gLastError.get());
    hold.Taken();
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    const bool wide = set->Is32BitSet();
    const auto addr = set->GetParaAddress(g, rec->nIndex);
    std::uint16_t buf[2] = {};
    if (!comm->Read_N(addr, wide ? 2 : 1, buf)) return failed(LinkFailure(*comm));
    rec->SetValue(wide ? Word32Value(buf[0], buf[1]) : Word16Value(*rec, buf[0]));
    Post(PEV_VALUE_READ, ParaItem(g, k));
    return true;
}

// ---------------------------------------------------------------- job 8

bool CParaThread::Write_1_Para() {
    PARA_CLASS* set = PrimarySet;
    const int g = Group, k = Index;
    CPara_Info* rec = set && k >= 0 && k < set->GetGroupCount(g) ? set->GetPara(g, k) : nullptr;
    // The job's text, the failure, and the link's own text left in gLastError.
    auto failed = [&](const std::string& text, bool withPrevious = true) {
        const std::string previous = withPrevious ? "\n\n" + gLastError.get() : std::string();
        gLastError = Txt(15, "Write 1 Para Error !") + "\n\n" + text + previous;
        Post(PEV_FAILED, PFAIL_WRITE_1);
        return false;
    };
    if (!rec) return failed("No such parameter in the set!", false);
    ComHold hold;
    if (!Lock_Comm()) return failed(gLastError.get(), false);
    hold.Taken();
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    const bool wide = set->Is32BitSet();
    const auto addr = set->GetParaAddress(g, rec->nIndex);
    const auto value = static_cast<std::uint64_t>(rec->GetValue());
    const std::uint16_t words[2] = {static_cast<std::uint16_t>(value & 0xFFFF),
                                    static_cast<std::uint16_t>((value >> 16) & 0xFFFF)};
    comm->ModbusExcCode = 0;
    const bool ok = wide ? comm->Write_N(addr, 2, words) : comm->Write_1(addr, words[0]);
    const bool reset = addr == CommandRegister(wide) && IsResetCommand(words[0]);
    if (!ok) {
        const int exc = comm->GetExceptionCode();
        if (reset && exc == 0x29) return failed("0x29:" + Txt(24, "Can't Reset Parameters while Servo ON !"));
        // A drive may restart on a reset command before it answers: only a
        // missing answer is taken as done; a refusal is a failure.
        if (!reset || exc > 0)
            return failed("P" + std::to_string(PageOf(*set, g)) + "-" + std::to_string(rec->nIndex) +
                          " Write Error ! ");
    }
    Post(PEV_WRITTEN, ParaItem(g, k));
    if (reset) Post(PEV_RESET_WRITTEN, ParaItem(rec->nIndex, words[0]));
    if (addr >= 0x0300 && addr <= 0x0302) Post(PEV_COMM_CHANGED, ParaItem(rec->nIndex, words[0]));
    return true;
}

// ---------------------------------------------------------------- job 9

bool CParaThread::Write_Modf_Para_to_Drv() {
    constexpr int job = PJOB_WRITE_MODIFIED;
    PARA_CLASS* set = PrimarySet;
    auto failed = [&](const std::string& text) {
        gLastError = "Write_Modf_Para_to_Drv() Failed!:\n" + Txt(17, "Write Para Error !") + "\n\n" + text;
        Post(PEV_FAILED, PFAIL_JOB);
        return false;
    };
    if (!set) return failed("No parameter set given!");
    ComHold hold;
    if (!Lock_Comm()) return failed(gLastError.get());
    hold.Taken();
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    const bool wide = set->Is32BitSet();
    const std::int32_t type = set->Device.DeviceTypeCode();
    int failsInRow = 0;
    bool stationChanged = false;
    for (int g = 0; g < set->nTotGpNo; ++g) {
        if (!Running(job)) return false;
        if (gParaWriteOption.load() == 1) {
            gSyncPageIndex = g;
            ShowGroupPage();
        }
        const int count = set->GetGroupCount(g);
        for (int k = 0; k < count; ++k) {
            if (!Running(job)) return false;
            CPara_Info* rec = set->GetPara(g, k);
            if (!rec || !rec->bModified) continue;
            const auto addr = set->GetParaAddress(g, rec->nIndex);
            const auto value = static_cast<std::uint64_t>(rec->GetValue());
            const std::uint16_t words[2] = {static_cast<std::uint16_t>(value & 0xFFFF),
                                            static_cast<std::uint16_t>((value >> 16) & 0xFFFF)};
            const bool ok = wide ? comm->Write_N(addr, 2, words) : comm->Write_1(addr, words[0]);
            if (!ok) {
                Post(PEV_WRITE_FAILED, ParaItem(g, k));
                // A link that has gone stops the job instead of failing every
                // remaining parameter one time-out at a time.
                if (++failsInRow > kMaxFailsInRow) {
                    gLastError = "Write_Modf_Para_to_Drv() Failed!:\n" + Txt(17, "Write Para Error !") + "\n\n" +
                                 gLastError.get();
                    Post(PEV_FAILED, PFAIL_WRITES_IN_ROW);
                    return false;
                }
                continue;
            }
            failsInRow = 0;
            if (!FollowCommWrite(*comm, wide, type, addr, words[0], 0, stationChanged))
                return failed("P" + std::to_string(PageOf(*set, g)) + "-" + std::to_string(rec->nIndex) +
                              " Write Error ! " + gLastError.get());
            Post(PEV_WRITTEN, ParaItem(g, k));
        }
    }
    if (stationChanged) Post(PEV_COMM_CHANGED, 0);
    Post(PEV_WRITE_DONE, 0);
    return true;
}

// ---------------------------------------------------------------- definition store

namespace {

bool NewLayoutSeries(int series) { return series == 4 || series == 5 || series == 6 || series == 8; }

std::uint16_t HiWord(std::int64_t v) {
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(v) >> 16) & 0xFFFF);
}
std::uint16_t LoWord(std::int64_t v) { return static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFF); }

// New layout: two characters per word, the first in the high byte.
void PackPairs(const std::string& text, std::uint16_t* words, int nWords) {
    for (int w = 0; w < nWords; ++w) {
        const std::size_t i = static_cast<std::size_t>(w) * 2;
        const auto a = i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{0};
        const auto b = i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : std::uint8_t{0};
        words[w] = static_cast<std::uint16_t>(a << 8 | b);
    }
}

// Old layout: one character per word.
void PackSingles(const std::string& text, std::uint16_t* words, int nWords) {
    for (int w = 0; w < nWords; ++w)
        words[w] = static_cast<std::size_t>(w) < text.size() ? static_cast<std::uint8_t>(text[w]) : std::uint16_t{0};
}

// The stores pad codes and units with blanks (the table's columns always,
// the text store for an empty text); the blanks are no part of the text, so
// both stores give the drive's own block back.
std::string DropTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A whole decimal integer (an optional sign, blanks around it), nothing else.
std::optional<long long> ParseInteger(const std::string& text) { return DecimalInteger(Trim(text)); }

long long IntegerOrThrow(const std::string& text) {
    const auto v = ParseInteger(text);
    if (!v) throw std::runtime_error("'" + text + "' is not a valid integer value");
    return *v;
}

// The fields of a stored definition that make its block.
struct STORED_DEF {
    std::int64_t max = 0, min = 0, def = 0;
    std::int64_t attr708 = 0, attr709 = 0;
    std::string code, unit;
};

void BuildBlock(const STORED_DEF& f, bool wide, std::uint16_t* blk) {
    std::fill(blk, blk + kDefWords, std::uint16_t{0});
    const std::string code = DropTrailingBlanks(f.code), unit = DropTrailingBlanks(f.unit);
    if (wide) {
        blk[0] = HiWord(f.max), blk[1] = LoWord(f.max);
        blk[2] = HiWord(f.min), blk[3] = LoWord(f.min);
        blk[4] = HiWord(f.def), blk[5] = LoWord(f.def);
        blk[6] = LoWord(f.attr708), blk[7] = LoWord(f.attr709);
        PackPairs(code.substr(0, 6), &blk[8], 3);
        PackPairs(unit.substr(0, 6), &blk[11], 3);
    } else {
        blk[0] = LoWord(f.max), blk[1] = LoWord(f.min), blk[2] = LoWord(f.def);
        blk[3] = LoWord(f.attr708), blk[4] = LoWord(f.attr709);
        PackSingles(code.substr(0, 5), &blk[5], 5);
        PackSingles(unit.substr(0, 5), &blk[10], 5);
    }
}

// The display group of a loaded record: hidden groups of the new layout get
// -1, -2, ...; everything else keeps its array index.
int StoredDispGroup(bool wide, int g, int visible) { return wide && g >= visible ? visible - g - 1 : g; }

// Local date and time ("short date, blank, long time" of the locale).
std::string NowText() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%x %X", &tm);
    return buf;
}

std::string Signed16(std::uint16_t w) { return std::to_string(static_cast<std::int16_t>(w)); }

// The value of a stored definition in the text store.
std::string DefinitionLine(CPara_Info& p, const DeviceID& id) {
    std::string s;
    auto add = [&](int tag, const std::string& field) { s += "(" + std::to_string(tag) + ")" + field; };
    add(1, std::to_string(id.family));
    add(2, std::to_string(id.series));
    add(3, std::to_string(id.subtype));
    add(4, std::to_string(id.firmware));
    add(5, std::to_string(p.nGroup));
    add(6, std::to_string(p.nIndex));
    add(7, std::to_string(p.nDispGroup));
    add(8, std::to_string(p.GetMax()));
    add(9, std::to_string(p.GetMin()));
    add(10, std::to_string(p.GetDefault()));
    add(11, Signed16(p.GetAttr708()));
    add(12, Signed16(p.GetAttr709()));
    add(13, std::to_string(p.GetValue()));
    add(14, p.Get_Code());
    add(15, p.GetUnit());
    add(16, " (end)");
    return s;
}

// The text between the first "(tag)" and the first "(tag + 1)".
std::string LineField(const std::string& line, int tag) {
    const std::string open = "(" + std::to_string(tag) + ")";
    const auto b = line.find(open);
    if (b == std::string::npos) throw std::runtime_error("No field " + open);
    const auto start = b + open.size();
    const auto e = line.find("(" + std::to_string(tag + 1) + ")", start);
    return line.substr(start, e == std::string::npos ? std::string::npos : e - start);
}

STORED_DEF DecodeLine(const std::string& line, bool wide) {
    STORED_DEF f;
    if (wide) {
        f.max = StrToInt64Ex(Trim(LineField(line, 8)));
        f.min = StrToInt64Ex(Trim(LineField(line, 9)));
        f.def = StrToInt64Ex(Trim(LineField(line, 10)));
    } else {
        f.max = IntegerOrThrow(LineField(line, 8));
        f.min = IntegerOrThrow(LineField(line, 9));
        f.def = IntegerOrThrow(LineField(line, 10));
    }
    f.attr708 = IntegerOrThrow(LineField(line, 11));
    f.attr709 = IntegerOrThrow(LineField(line, 12));
    f.code = LineField(line, 14);
    f.unit = LineField(line, 15);
    return f;
}

// A failed statement of the table store, with the statement's text.
struct DbFailure : std::runtime_error {
    DbFailure(const std::string& why, std::string statement) : std::runtime_error(why), sql(std::move(statement)) {}
    std::string sql;
};

constexpr const char* kCreateCfgTable =
    "CREATE TABLE IF NOT EXISTS Para_Cfg ("
    "DEV0 INTEGER NOT NULL, DEV1 INTEGER NOT NULL, DEV2 INTEGER NOT NULL, VERSION INTEGER NOT NULL, "
    "PARA_GP INTEGER NOT NULL, PARA_NO INTEGER NOT NULL, PARA_HGP INTEGER NOT NULL, "
    "MAX_V INTEGER NOT NULL, MIN_V INTEGER NOT NULL, DEF_V INTEGER NOT NULL, "
    "ATTR_708 INTEGER NOT NULL, ATTR_709 INTEGER NOT NULL, VAL INTEGER, PADS TEXT, PAUN TEXT, LAYOUT INTEGER, "
    "PRIMARY KEY (VERSION, DEV1, PARA_GP, PARA_NO))";

void OpenCfgTable(CDatabase& db) {
    std::string statement;
    if (!OpenCfgStore(db, &statement)) throw DbFailure(db.LastError(), statement);
}

// A column value that is no integer.
struct DbConvert : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::int64_t DbInt(const DbValue& v) {
    if (const auto* i = std::get_if<int64_t>(&v)) return *i;
    if (const auto* t = std::get_if<std::string>(&v))
        if (const auto n = ParseInteger(*t)) return *n;
    throw DbConvert("A column value is not a valid integer");
}

std::string DbText(const DbValue& v) {
    if (const auto* t = std::get_if<std::string>(&v)) return *t;
    if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    return {};
}

// Thrown where a wait for the window was cancelled.
struct Cancelled {};

// Which layout a stored set's records have. Sets taken from parameter files
// may keep the old layout in a family of the new one; stores written before
// the mark existed hold none, and their records take their family's layout.
// Text store: the section's key "Layout", "old" or "new". Table store: the
// column LAYOUT, 0 old, 1 new, NULL (rows of older stores) the family's.
constexpr const char* kLayoutKey = "Layout";
constexpr const char* kLayoutOld = "old";
constexpr const char* kLayoutNew = "new";

bool HasLayoutColumn(CDatabase& db) {
    const auto rows = db.Query("PRAGMA table_info(Para_Cfg)");
    if (!rows) throw DbFailure(db.LastError(), "PRAGMA table_info(Para_Cfg)");
    for (const DbRow& r : *rows)
        if (r.size() > 1 && DbText(r[1]) == "LAYOUT") return true;
    return false;
}

}  // namespace

std::string CfiPath() { return ProgramFile(kCfgFileName); }

bool OpenCfgStore(CDatabase& db, std::string* failedStatement) {
    if (!db.Open(gDbAlias)) {
        if (failedStatement) *failedStatement = std::string("open alias ") + gDbAlias;
        return false;
    }
    if (!db.Exec(kCreateCfgTable)) {
        if (failedStatement) *failedStatement = kCreateCfgTable;
        return false;
    }
    return true;
}

void CParaThread::Job_LoadConfig() {
    if (gCfgFromDB.load() == 1)
        Open_Config_from_DB();
    else
        Open_Config_from_CFI();
}

bool CParaThread::Store_Config() { return gCfgFromDB.load() == 1 ? AddConfigToDB() : AddConfigToCFI(); }

// ---------------------------------------------------------------- job 4, table store

bool CParaThread::Open_Config_from_DB() {
    constexpr int job = PJOB_LOAD_CONFIG;
    PARA_CLASS* set = PrimarySet;
    int nst = 0;
    const bool silent = SilentFlag != 0;
    auto item = [&](std::intptr_t event, std::intptr_t lParam) {
        if (!silent && !SendItem(job, event, lParam, false)) throw Cancelled{};
    };
    std::string sql;
    try {
        if (!set) throw std::runtime_error("No parameter set given!");
        const std::int64_t s = set->Device.series, v = set->Device.firmware;
        const bool wide = NewLayoutSeries(set->Device.series);
        // As the text store: the K drives keep a value for each of their axes.
        gAxisCount = set->Device.DeviceTypeCode() == DEV_K ? 3 : 1;
        gValueSlot = 0;
        CDatabase db;
        OpenCfgTable(db);
        auto query = [&](const std::string& sql, const std::vector<DbValue>& params) {
            auto rows = db.Query(sql, params);
            if (!rows) throw DbFailure(db.LastError(), sql);
            return std::move(*rows);
        };
        // Visible groups are P0 up to the highest stored group: a group that
        // holds no parameter keeps its place, so the groups after it keep
        // their numbers.
        sql = "SELECT MAX(PARA_GP) + 1 FROM Para_Cfg WHERE VERSION = ? AND DEV1 = ? AND PARA_HGP >= 0 AND PARA_GP >= 0";
        auto rows = query(sql, {v, s});
        const int visible =
            std::holds_alternative<std::monostate>(rows[0][0]) ? 0 : static_cast<int>(DbInt(rows[0][0]));
        sql = "SELECT MAX(PARA_GP) + 1 FROM Para_Cfg WHERE VERSION = ? AND DEV1 = ? AND PARA_HGP < 0";
        rows = query(sql, {v, s});
        int hidden = std::holds_alternative<std::monostate>(rows[0][0])
                         ? 0
                         : std::max(0, static_cast<int>(DbInt(rows[0][0])) - visible);
        if (!gShowHidden.load()) hidden = 0;
        set->nVisibleGpNo = visible;
        set->nHiddenGpNo = hidden;
        int total = visible + hidden;
        if (set->nGpLimit > 0) total = std::min(total, static_cast<int>(set->nGpLimit));
        set->SetGroupTotal(total);
        nst = 1;
        nst = 2;
        sql = "SELECT PARA_GP, COUNT(*) FROM Para_Cfg WHERE DEV1 = ? AND VERSION = ? GROUP BY PARA_GP";
        for (const DbRow& r : query(sql, {s, v})) {
            const auto g = DbInt(r[0]);
            if (g >= 0 && g < total) set->SetGroupCount(static_cast<int>(g), static_cast<int>(DbInt(r[1])));
        }
        item(PEV_GROUP_STRUCTURE, 0);
        if (!set->AllocateGroups()) throw std::runtime_error(gLastError.get());
        sql = std::string("SELECT PARA_GP, PARA_NO, MAX_V, MIN_V, DEF_V, ATTR_708, ATTR_709, PADS, PAUN, ") +
              (HasLayoutColumn(db) ? "LAYOUT" : "NULL") +
              " FROM Para_Cfg WHERE VERSION = ? AND DEV1 = ? ORDER BY PARA_GP, PARA_NO";
        // Every group of the set is announced, in order, those without rows
        // included: the window makes one page per announcement.
        int current = -1, pos = 0;
        auto announceUpTo = [&](int g) {
            while (current < g) {
                ++current;
                pos = 0;
                item(PEV_GROUP_START, set->GetGroupCount(current));
            }
        };
        for (const DbRow& r : query(sql, {v, s})) {
            if (!Running(job)) return false;
            const auto g = DbInt(r[0]);
            if (g >= total) break;
            if (g < 0) continue;
            announceUpTo(static_cast<int>(g));
            STORED_DEF f;
            f.max = DbInt(r[2]), f.min = DbInt(r[3]), f.def = DbInt(r[4]);
            f.attr708 = DbInt(r[5]), f.attr709 = DbInt(r[6]);
            f.code = DbText(r[7]), f.unit = DbText(r[8]);
            const bool newLayout = std::holds_alternative<std::monostate>(r[9]) ? wide : DbInt(r[9]) != 0;
            std::uint16_t blk[kDefWords];
            BuildBlock(f, newLayout, blk);
            gParaScratch.LoadDefinition(blk, newLayout);
            gParaScratch.nGroup = current;
            gParaScratch.nIndex = static_cast<std::int32_t>(DbInt(r[1]));
            gParaScratch.nDispGroup = StoredDispGroup(wide, current, visible);
            if (pos >= set->GetGroupCount(current)) throw std::runtime_error("Out of Cap");
            *set->GetPara(current, pos) = gParaScratch;
            item(PEV_DEF_STORED, ParaItem(current, pos));
            ++pos;
        }
        if (!Running(job)) return false;
        announceUpTo(total - 1);
        if (!silent) Post(PEV_CFG_LOADED, 0);
        return true;
    } catch (const Cancelled&) {
        return false;
    } catch (const DbFailure& e) {
        gLastError = std::string("Open Configuration from DB Failed!(1) :\n") + e.what() + ", \n" + e.sql +
                     "\n nst=" + std::to_string(nst);
        if (!silent) Post(PEV_FAILED, PFAIL_JOB);
    } catch (const DbConvert& e) {
        gLastError = std::string("Open Configuration from DB Failed!(1) :\n") + e.what() + ", \n" + sql +
                     "\n nst=" + std::to_string(nst);
        if (!silent) Post(PEV_FAILED, PFAIL_JOB);
    } catch (const std::exception& e) {
        gLastError = std::string("Open Configuration from DB Failed!(2) ") + e.what() + "\n nst=" + std::to_string(nst);
        if (!silent) Post(PEV_FAILED, PFAIL_DB_OTHER);
    }
    return false;
}

// ---------------------------------------------------------------- job 4, text store

bool CParaThread::Open_Config_from_CFI() {
    constexpr int job = PJOB_LOAD_CONFIG;
    PARA_CLASS* set = PrimarySet;
    const bool silent = SilentFlag != 0;
    int r = 0;
    auto fail = [&](const std::string& text) {
        gLastError = "Open Configuration From CFI Failed! At Step=" + std::to_string(r) + " :\n" + text;
        if (!silent) Post(PEV_FAILED, PFAIL_CFI);
        return false;
    };
    auto item = [&](std::intptr_t event, std::intptr_t lParam) {
        if (!silent && !SendItem(job, event, lParam, false)) throw Cancelled{};
    };
    if (!set) return fail("No parameter set given!");
    CMemIniFile ini;
    if (!ini.Open(CfiPath())) return fail("Open Cong. Failed! " + CfiPath() + ": " + std::strerror(ini.OpenError()));
    const std::string sec = GetVersionText(set->Device);
    if (sec.size() < 4) return fail("Find Config. Section Failed! asSec=" + sec);
    const bool wide = NewLayoutSeries(set->Device.series);
    bool newLayout = wide;
    if (const std::string layout = Trim(ini.ReadString(sec, kLayoutKey, "")); layout == kLayoutOld)
        newLayout = false;
    else if (layout == kLayoutNew)
        newLayout = true;
    else if (!layout.empty())
        return fail("Unknown definition layout \"" + layout + "\" in section " + sec);
    gAxisCount = set->Device.DeviceTypeCode() == DEV_K ? 3 : 1;
    gValueSlot = 0;
    r = 200;

    // Arrange the parameter order: count the keys of each group, size the
    // set, sort the keys.
    std::vector<std::string> keys;
    int visible = 0, total = 0;
    bool arranged = false;
    std::string arrangeError;
    for (int nC = 1; nC <= 3 && !arranged; ++nC) {
        try {
            int pCount[20] = {}, hCount[10] = {};
            keys.clear();
            const std::vector<std::string> names = ini.ReadSection(sec);
            r = 210;
            for (const std::string& k : names) {
                const auto dash = k.find('-');
                auto groupOf = [&](std::size_t at) {
                    return ParseInteger(
                        k.substr(at + 1, dash == std::string::npos ? std::string::npos : dash - at - 1));
                };
                const auto p = k.find('P');
                const auto h = k.find('H');
                if (p != std::string::npos && p < 9) {
                    if (const auto n = groupOf(p); n && *n >= 0 && *n < 20) ++pCount[*n];
                    keys.push_back(k);
                } else if (h != std::string::npos && h < 9) {
                    if (const auto n = groupOf(h); n && *n >= 0 && *n < 10) ++hCount[*n];
                    keys.push_back(k);
                }
            }
            r = 300;
            // P0 up to the highest group with keys, H1 up to the highest
            // hidden group with keys: a group without keys keeps its place.
            visible = 0;
            for (int i = 0; i < 20; ++i)
                if (pCount[i] > 0) visible = i + 1;
            int hidden = 0;
            for (int i = 1; i < 10; ++i)
                if (hCount[i] > 0) hidden = i;
            if (!gShowHidden.load()) hidden = 0;
            set->nVisibleGpNo = visible;
            set->nHiddenGpNo = hidden;
            total = visible + hidden;
            if (set->nGpLimit > 0) total = std::min(total, static_cast<int>(set->nGpLimit));
            r = 400;
            set->SetGroupTotal(total);
            for (int i = 0; i < total; ++i) set->SetGroupCount(i, i < visible ? pCount[i] : hCount[i - visible + 1]);
            if (!set->AllocateGroups()) throw std::runtime_error(gLastError.get());
            r = 500;
            std::sort(keys.begin(), keys.end());
            arranged = true;
        } catch (const std::exception& e) {
            arrangeError = "Arrange Parameter Order Failed! At nC=" + std::to_string(nC) + ", nT=" + std::to_string(r) +
                           ", \n" + e.what();
            AddMsg(arrangeError);
        }
    }
    if (!arranged) return fail(arrangeError);

    r = 501;
    r = 502;
    // The keys go to their groups first, in the order of their index numbers;
    // then every group of the set is announced and filled in order, one
    // without keys included (the window makes one page per announcement).
    struct GROUP_KEY {
        long long index;
        std::size_t at;  // position in the sorted key list
    };
    std::vector<std::vector<GROUP_KEY>> byGroup(static_cast<std::size_t>(total));
    std::vector<int> placed(static_cast<std::size_t>(total), 0);
    r = 1000;
    std::size_t i = 0;
    std::string key;
    auto keyFailed = [&](const std::exception& e) {
        const std::string text =
            "Error At i=" + std::to_string(i) + ", nT=" + std::to_string(r) + ":" + e.what() + ", ast=" + key;
        Log(text);
        return std::runtime_error(text);
    };
    try {
        for (i = 0; i < keys.size(); ++i) {
            key = keys[i];
            try {
                r = 1001;
                r = 1002;
                if (key.size() < 3 || key.find_first_of("HP") == std::string::npos || key == "Date") continue;
                r = 1003;
                const bool hiddenKey = key[0] == 'H';
                if (key[0] != 'H' && key[0] != 'P') continue;
                r = 1005;
                const auto dash = key.find('-');
                const auto gn = dash == std::string::npos ? std::nullopt : ParseInteger(key.substr(1, dash - 1));
                if (!gn) {
                    gLastError = key;
                    continue;
                }
                long long g = *gn;
                r = 1006;
                if (hiddenKey) {
                    if (g < 1) continue;  // hidden groups are H1, H2, ...
                    g += visible - 1;
                }
                r = 1007;
                const long long index = IntegerOrThrow(key.substr(dash + 1));
                r = 1008;
                if (g < 0 || g >= total) continue;
                byGroup[static_cast<std::size_t>(g)].push_back({index, i});
            } catch (const std::exception& e) {
                throw keyFailed(e);
            }
        }
        for (int current = 0; current < total; ++current) {
            auto& group = byGroup[static_cast<std::size_t>(current)];
            std::stable_sort(group.begin(), group.end(),
                             [](const GROUP_KEY& a, const GROUP_KEY& b) { return a.index < b.index; });
            if (!Running(job)) return false;
            item(PEV_GROUP_START, set->GetGroupCount(current));
            int pos = 0;
            for (const GROUP_KEY& k : group) {
                i = k.at;
                key = keys[i];
                try {
                    r = 1009;
                    const std::string line = ini.ReadString(sec, key, "");
                    r = 1010;
                    if (line.empty()) continue;
                    r = 1011;
                    r = wide ? 1200 : 1300;
                    if (!wide && current == 0 && k.index == 6) r = 1301;
                    std::uint16_t blk[kDefWords];
                    BuildBlock(DecodeLine(line, newLayout), newLayout, blk);
                    gParaScratch.LoadDefinition(blk, newLayout);
                    gParaScratch.nGroup = current;
                    gParaScratch.nIndex = static_cast<std::int32_t>(k.index);
                    gParaScratch.nDispGroup = StoredDispGroup(wide, current, visible);
                    if (pos >= set->GetGroupCount(current)) throw std::runtime_error("Out of Cap");
                    *set->GetPara(current, pos) = gParaScratch;
                    placed[static_cast<std::size_t>(current)] = pos + 1;
                } catch (const std::exception& e) {
                    throw keyFailed(e);
                }
                item(PEV_DEF_STORED, ParaItem(current, pos));
                ++pos;
            }
        }
    } catch (const Cancelled&) {
        return false;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // A key that was counted but skipped (an empty value) leaves no empty
    // record behind: each group holds exactly the records placed.
    for (int g = 0; g < total; ++g) set->SetGroupCount(g, placed[static_cast<std::size_t>(g)]);
    if (!silent) Post(PEV_CFG_LOADED, 0);
    return true;
}

// ---------------------------------------------------------------- store writers

bool CParaThread::AddConfigToCFI() {
    PARA_CLASS* set = PrimarySet;
    if (!set) {
        gLastError = "Save Cong. Failed! No parameter set given!";
        return false;
    }
    CMemIniFile ini;
    // A store that exists but cannot be read is never replaced: writing the
    // empty store back would lose every other set.
    if (!ini.Open(CfiPath())) {
        gLastError = "Save Cong. Failed! " + CfiPath() + ": " + std::strerror(ini.OpenError());
        return false;
    }
    const std::string sec = GetVersionText(set->Device);
    // The section holds one layout for all its records.
    std::optional<bool> newLayout;
    for (int g = 0; g < set->nTotGpNo; ++g) {
        for (int k = 0; k < set->GetGroupCount(g); ++k) {
            const CPara_Info* rec = set->GetPara(g, k);
            if (!rec || Skipped(*rec)) continue;
            if (newLayout && *newLayout != (rec->bNewLayout != 0)) {
                gLastError = "Save Cong. Failed! The definitions of " + sec + " are not all of one layout.";
                return false;
            }
            newLayout = rec->bNewLayout != 0;
        }
    }
    ini.EraseSection(sec);
    ini.WriteString(sec, "Date", NowText());
    ini.WriteString(sec, "OKFLAG", "0");
    ini.WriteString(sec, kLayoutKey, newLayout.value_or(NewLayoutSeries(set->Device.series)) ? kLayoutNew : kLayoutOld);
    for (int g = 0; g < set->nTotGpNo; ++g) {
        for (int k = 0; k < set->GetGroupCount(g); ++k) {
            const CPara_Info* rec = set->GetPara(g, k);
            if (!rec) continue;
            gParaScratch = *rec;
            if (Skipped(gParaScratch)) continue;
            ini.WriteString(sec, gParaScratch.GetName(), DefinitionLine(gParaScratch, set->Device));
        }
    }
    ini.WriteString(sec, "OKFLAG", "1");
    ini.WriteString("REC", sec, "1");
    std::string error;
    if (!ini.Save(&error)) {
        gLastError = "CParaThread::AddConfigToCFI() Failed!: \n" + error;
        return false;
    }
    return true;
}

bool CParaThread::AddConfigToDB() {
    PARA_CLASS* set = PrimarySet;
    if (!set) {
        gLastError = "CParaThread::AddConfigToDB() : No parameter set given!";
        return false;
    }
    const DeviceID id = set->Device;
    int g = 0, k = 0;
    std::string sql;
    CDatabase db;
    try {
        OpenCfgTable(db);
        // The old set goes and the new one comes in one transaction: a store
        // that fails part-way leaves the previous set whole.
        CTransaction tx(db);
        if (!tx.Active()) throw DbFailure(db.LastError(), "BEGIN");
        // A store written before the layout mark existed gains its column.
        sql = "ALTER TABLE Para_Cfg ADD COLUMN LAYOUT INTEGER";
        if (!HasLayoutColumn(db) && !db.Exec(sql)) throw DbFailure(db.LastError(), sql);
        sql = "DELETE FROM Para_Cfg WHERE VERSION = ? AND DEV1 = ?";
        if (!db.Exec(sql, {std::int64_t{id.firmware}, std::int64_t{id.series}})) throw DbFailure(db.LastError(), sql);
        sql =
            "INSERT INTO Para_Cfg (DEV0, DEV1, DEV2, VERSION, PARA_GP, PARA_NO, PARA_HGP, MAX_V, MIN_V, DEF_V, "
            "ATTR_708, ATTR_709, VAL, PADS, PAUN, LAYOUT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        for (g = 0; g < set->nTotGpNo; ++g) {
            for (k = 0; k < set->GetGroupCount(g); ++k) {
                const CPara_Info* rec = set->GetPara(g, k);
                if (!rec) continue;
                gParaScratch = *rec;
                if (Skipped(gParaScratch)) continue;
                auto low32 = [](std::int64_t v) {
                    return std::int64_t{static_cast<std::int32_t>(static_cast<std::uint32_t>(v))};
                };
                auto s16 = [](std::uint16_t w) { return std::int64_t{static_cast<std::int16_t>(w)}; };
                const std::string code = std::string(gParaScratch.Get_Code()) + " ";
                const std::string unit = std::string(gParaScratch.GetUnit()) + "    ";
                if (!db.Exec(sql, {std::int64_t{id.family}, std::int64_t{id.series}, std::int64_t{id.subtype},
                                   std::int64_t{id.firmware}, std::int64_t{gParaScratch.nGroup},
                                   std::int64_t{gParaScratch.nIndex}, std::int64_t{gParaScratch.nDispGroup},
                                   low32(gParaScratch.GetMax()), low32(gParaScratch.GetMin()),
                                   low32(gParaScratch.GetDefault()), s16(gParaScratch.GetAttr708()),
                                   s16(gParaScratch.GetAttr709()), std::int64_t{0}, code, unit,
                                   std::int64_t{gParaScratch.bNewLayout != 0 ? 1 : 0}}))
                    throw DbFailure(db.LastError(), sql);
            }
        }
        if (!tx.Commit()) throw DbFailure(db.LastError(), "COMMIT");
        return true;
    } catch (const DbFailure& e) {
        gLastError = "CParaThread::AddConfigToDB() : At P" + std::to_string(g) + "-" + std::to_string(k) + " : " +
                     e.sql + " \n" + e.what();
    } catch (const std::exception& e) {
        gLastError = std::string("CParaThread::AddConfigToDB() : ") + e.what();
    }
    return false;
}

// ---------------------------------------------------------------- job 1

bool CParaThread::Read_Config_from_Drv() {
    constexpr int job = PJOB_READ_CONFIG;
    PARA_CLASS* set = PrimarySet;
    const bool silent = SilentFlag != 0;
    auto failed = [&](const std::string& text) {
        gLastError = text;
        Post(PEV_FAILED, PFAIL_JOB);  // also when silent
        return false;
    };
    if (!set) return failed("No parameter set given!");
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    ComHold hold;
    std::optional<AccessUnlock> access;
    Outcome out = Outcome::Done;
    std::string failure;
    auto fail = [&](const std::string& text) {
        out = Outcome::Failed;
        failure = text;
    };
    auto item = [&](std::intptr_t event, std::intptr_t lParam) {
        if (silent || SendItem(job, event, lParam, false)) return true;
        out = Outcome::Cancelled;
        return false;
    };

    [&] {
        if (!Lock_Comm()) return fail(gLastError.get());
        hold.Taken();
        DeviceID id;
        if (!comm->GetDeviceCode(&id)) return fail(gLastError.get());
        set->SetDevice(id);
        const bool wide = set->Is32BitSet();
        access.emplace(*comm, wide);
        if (!access->Unlock()) return fail(LinkFailure(*comm));
        std::uint16_t counts[2] = {};
        if (!comm->Read_N(wide ? 0xFE02 : 0x0701, wide ? 2 : 1, counts)) return fail(LinkFailure(*comm));
        const int visible = counts[0] & 0xFF, hidden = counts[0] >> 8;
        set->nVisibleGpNo = visible;
        set->nHiddenGpNo = hidden;
        const int total = gShowHidden.load() ? visible + hidden : visible;
        gAxisCount = id.DeviceTypeCode() == DEV_K ? std::clamp(counts[1] & 0xFF, 1, kValueSlots) : 1;
        gValueSlot = 0;

        // The size of every group first, so that the set is made in one go.
        std::vector<int> sizes(static_cast<std::size_t>(total), 0);
        for (int i = 0; i < total; ++i) {
            if (!Running(job)) return void(out = Outcome::Cancelled);
            const auto select =
                wide ? static_cast<std::uint16_t>(i < visible ? i : visible - i - 1) : static_cast<std::uint16_t>(i);
            std::uint16_t n = 0;
            if (!comm->Write_1(wide ? 0xFE04 : 0x0702, select) || !comm->Read_N(wide ? 0xFE06 : 0x0703, 1, &n))
                return fail(LinkFailure(*comm));
            sizes[static_cast<std::size_t>(i)] = n;
        }
        set->SetGroupTotal(total);
        for (int i = 0; i < total; ++i) set->SetGroupCount(i, sizes[static_cast<std::size_t>(i)]);
        if (!set->AllocateGroups()) return fail(gLastError.get());

        for (int i = 0; i < total; ++i) {
            if (!Running(job)) return void(out = Outcome::Cancelled);
            const int n = sizes[static_cast<std::size_t>(i)];
            if (!item(PEV_GROUP_START, n)) return;
            const std::uint16_t base = set->GetGroupRegBase(i);
            int pos = 0;
            for (int j = 0; j < n; ++j) {
                if (!Running(job)) return void(out = Outcome::Cancelled);
                std::uint16_t blk[kDefWords] = {};
                const auto addr = static_cast<std::uint16_t>(base + j);
                if (!comm->Read_CFG(addr, kDefWords, blk)) return fail(LinkFailure(*comm));
                if (wide && (blk[6] & ATTR708_NEW_DEVICE_DEFAULT) != 0) {
                    blk[1] = static_cast<std::uint16_t>(blk[1] - 1);
                    blk[5] = static_cast<std::uint16_t>(blk[5] - 1);
                }
                gParaScratch.LoadDefinition(blk, wide);
                if (Skipped(gParaScratch)) continue;
                gParaScratch.nGroup = i;
                gParaScratch.nIndex = j;
                gParaScratch.nDispGroup = i < visible ? i : visible - i - 1;
                *set->GetPara(i, pos) = gParaScratch;
                if (!item(PEV_DEF_STORED, ParaItem(i, pos))) return;
                ++pos;
            }
            set->SetGroupCount(i, pos);
        }
    }();

    if (access && access->Owed() && !gShowHidden.load()) access->Relock();  // its result does not count
    hold.Release();
    if (out == Outcome::Cancelled) return false;
    if (out == Outcome::Failed) return failed(failure);
    if (!Store_Config()) return failed(gLastError.get());
    if (ChainFlag) {
        ChainFlag = 0;
        Command = PJOB_READ_ALL;
        Read_Para_from_Drv();
        return true;
    }
    if (!silent) Post(PEV_CFG_READ_DONE, 0);
    return true;
}

}  // namespace kivo
