#include "params/ParaThread.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Texts.h"

namespace kivo {

std::atomic<std::uint8_t> gUiAck{0};
CSharedText gParaNote;
CPara_Info gParaScratch{};
CPara_Info gConvertScratch{};
std::atomic<std::int32_t> gSyncPageIndex{0};
MODEL_INFO gModelInfo;
std::atomic<std::int32_t> gParaWriteOption{0};
std::atomic<std::uint8_t> gShowHidden{0};

namespace {

constexpr const char* kSection = "ParaThread";
constexpr int kMaxFailsInRow = 5;
constexpr int kBlockParams = 5;

std::mutex gHandlerMutex;
std::function<void(int)> gShowGroupPageHandler;
std::function<void(bool)> gScopeTimerHandler;

std::string Txt(int number, const char* def) { return GetMsg(kSection, number, def); }

// P2-08: the drive's special command word.
std::uint16_t CommandRegister(bool wide) { return wide ? 0x0210 : 0x0208; }

bool IsResetCommand(std::uint16_t value) { return value == 10 || value == 32; }

// Records of the old layout with ATTR_708 bit 12 set take no part in reads.
bool Skipped(const CPara_Info& p) { return !p.bNewLayout && (p.GetAttr708() & 0x1000) != 0; }

// A 16-bit register as the parameter's value: sign-extended for signed ones.
std::int32_t Word16Value(const CPara_Info& p, std::uint16_t w) {
    return p.IsUnsigned() ? static_cast<std::int32_t>(w) : static_cast<std::int32_t>(static_cast<std::int16_t>(w));
}

std::int32_t Word32Value(std::uint16_t lo, std::uint16_t hi) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(hi) << 16 | lo);
}

// The page (group) number of jobs 8 and 10: the array index for visible
// groups, -1, -2, -3 for the hidden ones after them.
int PageOf(const PARA_CLASS& set, int g) { return g < set.nVisibleGpNo ? g : set.nVisibleGpNo - g - 1; }

// The link's reason for the last failed transaction.
std::string LinkFailure(BASE_COMM& comm) {
    return comm.GetExceptionCode() > 0 ? comm.ModbusErrText() : gLastError.get();
}

void ScopeMonitorTimer(bool enable) {
    if (!FormOpen(FormId::ScopeALL)) return;
    std::function<void(bool)> h;
    {
        std::lock_guard lock(gHandlerMutex);
        h = gScopeTimerHandler;
    }
    if (h) h(enable);
}

// Holds the COM-port lock from Lock_Comm to the end of a job.
class ComHold {
public:
    ~ComHold() { Release(); }
    void Taken() { m_held = true; }
    void Release() {
        if (m_held) UnlockCom();
        m_held = false;
    }

private:
    bool m_held = false;
};

// The unlock of the drive's parameter access (two words to P2-08) and the
// relock (a zero word, then the second word). Once the first word went out,
// the relock is owed on every way out of the job.
class AccessUnlock {
public:
    AccessUnlock(BASE_COMM& comm, bool wide) : m_comm(comm), m_reg(CommandRegister(wide)) {}

    bool Unlock() {
        std::uint16_t w1 = 0;
        if (!ReadDriveAccessWord(kUnlockWord1Key, w1) || !ReadDriveAccessWord(kUnlockWord2Key, m_word2)) return false;
        if (!m_comm.Write_1(m_reg, w1)) return false;
        m_owed = true;
        return m_comm.Write_1(m_reg, m_word2);
    }
    bool Owed() const { return m_owed; }
    bool Relock() {
        m_owed = false;
        return m_comm.Write_1(m_reg, 0) && m_comm.Write_1(m_reg, m_word2);
    }

private:
    BASE_COMM& m_comm;
    std::uint16_t m_reg;
    std::uint16_t m_word2 = 0;
    bool m_owed = false;
};

enum class Outcome { Done, Cancelled, Failed };

}  // namespace

// ---------------------------------------------------------------- the loop

const CParaThread::JobFn CParaThread::kJobs[kJobTableSize] = {
    &CParaThread::Job_Unlock,         // 0
    &CParaThread::Job_Unlock,         // 1 definitions from the drive
    &CParaThread::Job_ReadAll,        // 2
    &CParaThread::Job_Unlock,         // 3
    &CParaThread::Job_Unlock,         // 4 definitions from the store
    &CParaThread::Job_Unlock,         // 5 definitions from a .par file
    &CParaThread::Job_Unlock,         // 6
    &CParaThread::Job_Unlock,         // 7
    &CParaThread::Job_Write1,         // 8
    &CParaThread::Job_WriteModified,  // 9
    &CParaThread::Job_Read1,          // 10
    &CParaThread::Job_Unlock,         // 11 values of a .par file
    &CParaThread::Job_Unlock,         // 12 keypad ROM block
    &CParaThread::Job_Nothing,        // 13
    &CParaThread::Job_Unlock,         // 14 conversion
    &CParaThread::Job_Unlock,         // 15 compare with the drive
    &CParaThread::Job_Unlock,         // 16 Word import
    &CParaThread::Job_Unlock,         // 17 Excel import
    &CParaThread::Job_Unlock,         // 18 text import
    &CParaThread::Job_Unlock,         // 19 convert and write all
    &CParaThread::Job_Unlock,         // 20
    &CParaThread::Job_Unlock,         // 21 save .par
    &CParaThread::Job_Unlock,         // 22 save .txt
    &CParaThread::Job_Unlock,         // 23 save .doc
    &CParaThread::Job_Unlock,         // 24 save .xls
    &CParaThread::Job_Unlock,         // 25 open a file
    &CParaThread::Job_Unlock,         // 26 compare with a file
    &CParaThread::Job_Unlock,         // 27
    &CParaThread::Job_Unlock,         // 28 composite read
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

void CParaThread::Job_Unlock() { UnlockCom(); }
void CParaThread::Job_Nothing() {}

void CParaThread::Post(std::intptr_t event, std::intptr_t lParam) const {
    PostMessage(TargetWnd, MSG_PARA_THREAD, event, lParam);
}

bool CParaThread::SendItem(int job, std::intptr_t event, std::intptr_t lParam, bool pause) {
    gUiAck = 0;
    Post(event, lParam);
    if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return WaitUiAck(job);
}

bool CParaThread::WaitUiAck(int job) {
    // Each pass waits a fifth of a millisecond and tests the cancel paths again.
    for (;;) {
        if (gUiAck.load() != 0) return true;
        if (!Running(job)) return false;
        if (!IsMsgTarget(TargetWnd)) {
            // The window is gone: nobody will acknowledge. Cancel the job.
            int expected = job;
            Command.compare_exchange_strong(expected, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

bool CParaThread::Lock_Comm() { return LockCom(COMLOCK_PARA_THREAD); }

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

void CParaThread::SetShowGroupPageHandler(std::function<void(int)> handler) {
    std::lock_guard lock(gHandlerMutex);
    gShowGroupPageHandler = std::move(handler);
}

void CParaThread::SetScopeMonitorTimerHandler(std::function<void(bool)> handler) {
    std::lock_guard lock(gHandlerMutex);
    gScopeTimerHandler = std::move(handler);
}

void CParaThread::ShowGroupPage() {
    std::function<void(int)> h;
    {
        std::lock_guard lock(gHandlerMutex);
        h = gShowGroupPageHandler;
    }
    if (h) h(gSyncPageIndex.load());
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
            MODEL_INFO info;
            const std::string text = Txt(10, "Load from KIVO-R Drv").substr(0, 30);
            std::memcpy(info.szModel, text.data(), text.size());
            info.szModel[31] = info.szModel[32] = info.szModel[33] = ' ';
            info.nModel1 = static_cast<std::int16_t>(model[0]);
            info.nModel2 = static_cast<std::int16_t>(model[1]);
            gModelInfo = info;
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
                    // Five neighbours in one request; a block with gaps in its
                    // index numbers is read parameter by parameter, so that no
                    // value lands in another parameter's record.
                    const bool contiguous = last->nIndex - first->nIndex == n - 1;
                    bool ok = true;
                    for (int a = 0; a < axes && ok; ++a) {
                        const std::uint16_t axisBase = static_cast<std::uint16_t>((a * 0x2000) ^ base);
                        if (contiguous) {
                            std::uint16_t buf[2 * kBlockParams] = {};
                            const auto addr = static_cast<std::uint16_t>(axisBase + first->nIndex * 2);
                            if (!comm->Read_N(addr, static_cast<std::uint16_t>(2 * n), buf)) {
                                ok = false;
                                break;
                            }
                            for (int m = 0; m < n; ++m)
                                set->GetPara(g, p + m)->SetValueAt(Word32Value(buf[2 * m], buf[2 * m + 1]), a);
                        } else {
                            for (int m = 0; m < n && ok; ++m) {
                                CPara_Info* rec = set->GetPara(g, p + m);
                                std::uint16_t buf[2] = {};
                                const auto addr = static_cast<std::uint16_t>(axisBase + rec->nIndex * 2);
                                ok = comm->Read_N(addr, 2, buf);
                                if (ok) rec->SetValueAt(Word32Value(buf[0], buf[1]), a);
                            }
                        }
                    }
                    if (!ok) {
                        if (readFailed(*first)) return;
                        continue;  // nothing new to show for this block
                    }
                    failsInRow = 0;
                    if (!SendItem(job, PEV_VALUE_READ, ParaItem(g, p), true))
                        return void(out = Outcome::Cancelled);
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
                    if (!SendItem(job, PEV_VALUE_READ, ParaItem(g, k), true))
                        return void(out = Outcome::Cancelled);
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
    switch (out) {
    case Outcome::Done:
        Post(PEV_VALUES_DONE, 0);
        return true;
    case Outcome::Failed:
        gLastError = failure;
        Post(PEV_FAILED, cause);
        return false;
    case Outcome::Cancelled:
        break;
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
            if (wide) {
                if (addr == REG_P3_00) {
                    if (type == DEV_R7 && words[0] != (comm->Station & 0xFF)) stationChanged = true;
                    if (type == DEV_T7) comm->Station = words[0];
                }
            } else if (addr >= 0x0300 && addr <= 0x0302) {
                // The 16-bit drives take a new station, baud rate or format at once.
                if (addr == 0x0300) comm->Station = words[0];
                if (addr == 0x0301) comm->BaudIndex = words[0];
                if (addr == 0x0302) comm->ProtocolIndex = words[0];
                comm->CloseCom();
                if (!comm->OpenCom())
                    return failed("P" + std::to_string(PageOf(*set, g)) + "-" + std::to_string(rec->nIndex) +
                                  " Write Error ! " + gLastError.get());
            }
            Post(PEV_WRITTEN, ParaItem(g, k));
        }
    }
    if (stationChanged) Post(PEV_COMM_CHANGED, 0);
    Post(PEV_WRITE_DONE, 0);
    return true;
}

}  // namespace kivo
