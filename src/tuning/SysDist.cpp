#include "tuning/SysDist.h"

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Comm_zrw.h"
#include "link/Scope_ds.h"
#include "params/Para_ds.h"
#include "scope/ScopeRun.h"
#include "scope/ScopeTypes.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "tuning/DitFile.h"

namespace kivo {

std::atomic<int> gAnalysisIdle{1};
std::atomic<int> gStatusPacketCount{0};

namespace {

constexpr std::uint16_t kP0_01 = 0x0002, kP0_46 = 0x005C, kP1_01 = 0x0102, kP2_08 = 0x0210, kP2_30 = 0x023C,
                        kP2_31 = 0x023E, kP2_32 = 0x0240, kP2_47 = 0x025E, kP3_08 = 0x0310, kP5_01 = 0x0502,
                        kH2_08 = 0xFE10, kH2_18 = 0xFE24, kH2_20 = 0xFE28, kH2_21 = 0xFE2A, kH2_22 = 0xFE2C,
                        kH2_28 = 0xFE38, kH2_29 = 0xFE3A, kH1_00 = 0xFF00, kH1_01 = 0xFF02;

struct Fail : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The COM-port lock for one operation; released on every way out.
class CSysLock {
public:
    CSysLock() {
        if (!LockCom(COMLOCK_SYS_ANALYSIS)) throw Fail(gLastError.get());
    }
    ~CSysLock() { UnlockCom(); }
    CSysLock(const CSysLock&) = delete;
    CSysLock& operator=(const CSysLock&) = delete;
};

std::shared_ptr<BASE_COMM> Comm() {
    auto c = GetComm();
    if (!c) throw Fail("The communication port is not open!");
    return c;
}

void W1(BASE_COMM& c, std::uint16_t reg, std::uint16_t v, const std::string& head = {}) {
    if (!c.Write_1(reg, v)) throw Fail(head + gLastError.get());
}
void W32(BASE_COMM& c, std::uint16_t reg, std::int32_t v, const std::string& head = {}) {
    const auto u = static_cast<std::uint32_t>(v);
    const std::uint16_t w[2] = {static_cast<std::uint16_t>(u & 0xFFFF), static_cast<std::uint16_t>(u >> 16)};
    if (!c.Write_N(reg, 2, w)) throw Fail(head + gLastError.get());
}
std::int32_t R32(BASE_COMM& c, std::uint16_t reg, const std::string& head = {}) {
    std::uint16_t w[2] = {};
    if (!c.Read_N(reg, 2, w)) throw Fail(head + gLastError.get());
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(w[1]) << 16 | w[0]);
}
std::uint16_t R16(BASE_COMM& c, std::uint16_t reg, const std::string& head = {}) {
    std::uint16_t w = 0;
    if (!c.Read_N(reg, 1, &w)) throw Fail(head + gLastError.get());
    return w;
}

template <std::size_t N>
void ReadSaved(BASE_COMM& c, std::uint16_t reg, std::array<std::uint16_t, N>& w) {
    if (!c.Read_N(reg, static_cast<std::uint16_t>(N), w.data())) throw Fail(gLastError.get());
}
// A value kept only to be given back: a drive that does not answer for it
// gets the fixed restore value instead.
template <std::size_t N>
bool TrySave(BASE_COMM& c, std::uint16_t reg, std::array<std::uint16_t, N>& w) {
    return c.Read_N(reg, static_cast<std::uint16_t>(N), w.data());
}
// P2-30's sweep-end command: the word -7 with a high word of 0, as the
// drive takes it; a sign-extended -7 would leave 0xFFFF in the high word.
constexpr std::uint16_t kP230SweepEnd[2] = {0xFFF9, 0x0000};

std::string Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
    return buf;
}

std::string Hex(std::uint16_t v) { return std::to_string(v); }

}  // namespace

bool ReadSysDistWords(SYSDIST_WORDS& w) {
    return ReadDriveAccessWord(kUnlockWord1Key, w.unlock1) && ReadDriveAccessWord(kUnlockWord2Key, w.unlock2) &&
           ReadDriveAccessWord(kT7UnlockWord1Key, w.t7Unlock1) && ReadDriveAccessWord(kT7UnlockWord2Key, w.t7Unlock2) &&
           ReadDriveAccessWord(kR7ModeCommandKey, w.r7Mode) && ReadDriveAccessWord(kBarCodeCommandKey, w.barCode);
}

bool SysDistCheckDrive(DeviceID& dev, std::string& error) {
    try {
        auto c = Comm();
        {
            CSysLock lock;
            if (!c->GetDeviceCode(&dev)) throw Fail(gLastError.get());
            dev.firmware = static_cast<std::int16_t>(R16(*c, 0));
        }
        const std::int32_t code = dev.DeviceTypeCode();
        const std::string old =
            GetMsg("SysDist", 8, "This version of firmware has not yet support System Analysis!") + "\n" +
            GetMsg("SysDist", 9, "Please update new firmware V1.038 and upward to enable System Analysis! ");
        if (code == DEV_R7 ? dev.firmware < 1038 : code == DEV_T7 ? dev.firmware < 1009 : false) throw Fail(old);
        if (code != DEV_R7 && code != DEV_T7)
            throw Fail(GetMsg("SysDist", 10, "Don't support System Analysis for this type of Servo!"));
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool CSysDist::ReadWords() { return ReadSysDistWords(words); }

bool CSysDist::PrepareAnalysis(int& nextStep) {
    try {
        if (!ReadWords()) throw Fail(gLastError.get());
        auto cp = Comm();
        BASE_COMM& c = *cp;
        CSysLock lock;
        DeviceID d;
        if (!c.GetDeviceCode(&d)) throw Fail(gLastError.get());
        m_a.DevId = d;
        m_a.nSavedCtrlMode = static_cast<std::int16_t>(R32(c, kP1_01) & 0xFFFF);
        if ((R32(c, kP0_01, "Read P0-01 failed! \n") & 0xFFFF) != 0)
            throw Fail(
                GetMsg("SysDist", 5, "There is Alarm occurred! Please clear alarm and then execute this function!"));
        // What the preparation changes goes back at the restore, both words each.
        ReadSaved(c, kP2_47, p247);
        ReadSaved(c, kP1_01, p101);
        p247Saved = p101Saved = true;
        p230Saved = TrySave(c, kP2_30, p230);
        const std::int32_t code = d.DeviceTypeCode();
        p501Saved = code == DEV_R7 && TrySave(c, kP5_01, p501);
        p501Changed = false;
        channelsSaved = sweepSaved = false;
        m_a.asSampleTime = Now();
        touched = true;
        W1(c, kP2_47, 0);
        W1(c, kP2_30, 0);
        W1(c, kP2_08, words.unlock1);
        W1(c, kP2_08, words.unlock2);
        W1(c, kH2_28, 1);
        W1(c, kP2_30, 5);
        if (code == DEV_R7) {
            m_a.nSampleFrq = 8000;
            W1(c, kP1_01, 4);
            W1(c, kP2_08, words.r7Mode);
            W1(c, kP5_01, 0);
            p501Changed = true;
            W1(c, kP5_01, d.firmware >= 1038 ? 12 : 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        } else if (code == DEV_T7) {
            m_a.nSampleFrq = 2000;
            W1(c, kP2_08, words.t7Unlock1);
            W1(c, kP2_08, words.t7Unlock2);
            W1(c, kP1_01, 4);
            W1(c, kP2_08, 0);
        } else {
            m_a.nSampleFrq = 0;
        }
        m_a.nH100 = R32(c, kH1_00);
        m_a.nH101 = R32(c, kH1_01);
        m_a.nP231 = R32(c, kP2_31);
        m_a.nP232 = R32(c, kP2_32);
        W1(c, kP2_08, words.barCode);
        for (int i = 0; i < 8; ++i) {
            W1(c, kH2_18, static_cast<std::uint16_t>(i + 10));
            W1(c, kH2_20, 10);
            if (R16(c, kH2_21) != 0) throw Fail("Bar Code Can't Read !!!");
            const std::uint16_t v = R16(c, kH2_22);
            m_a.BarCode[static_cast<std::size_t>(2 * i)] = static_cast<char>(v >> 8);
            m_a.BarCode[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>(v & 0xFF);
        }
        m_a.BarCode[16] = 0;
        nextStep = (R32(c, kP0_46) & 2) != 0 ? 2 : 1;
        return true;
    } catch (const std::exception& e) {
        gLastError = e.what();
        return false;
    }
}

bool CSysDist::ServoOn() {
    try {
        auto c = Comm();
        CSysLock lock;
        W1(*c, kP2_30, 1);
        return true;
    } catch (const std::exception& e) {
        gLastError = e.what();
        return false;
    }
}

bool CSysDist::StartAnalysis(HWND notify) {
    bool attached = false;
    try {
        auto cp = Comm();
        BASE_COMM& c = *cp;
        CSysLock lock;
        DeviceID d;
        if (!c.GetDeviceCode(&d)) throw Fail(gLastError.get());
        m_a.DevId = d;
        if ((R32(c, kP0_46, "Read P0-46 failed! \n") & 2) == 0)
            throw Fail(GetMsg("SysDist", 4, "Servo is Off! Please set Servo On to execute this function!"));
        // A scope capture owns the stream: the measurement does not start
        // beside it (it would never receive its samples).
        if (gScopeRunning.load() != 0) throw Fail("A capture of the scope is running! Please stop it first!");
        if (m_a.nCatchPoints < 2 || m_a.nCatchPoints > 0x400000 || (m_a.nCatchPoints & (m_a.nCatchPoints - 1)) != 0)
            throw Fail(GetMsg("ScopeALL_F", 39, "Input error!"));
        W1(c, kH2_28, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool alt = d.series == 4 && (d.subtype == 7 || d.subtype == 9);
        const std::int32_t codes[2] = {alt ? 119 : 122, alt ? 118 : 121};
        for (int i = 0; i < 4; ++i) {
            CSCP_CHITEM_II& it = *m_items[static_cast<std::size_t>(i)];
            it.nI = i;
            if (!it.queue || !it.queue->SetSize(kSysDistQueueSize)) throw Fail(gLastError.get());
            it.queue->Clear();
            it.start = 0;
            it.end = kSysDistQueueSize;
            it.nChFlag = (it.nChFlag | CHFLAG_B32) & ~CHFLAG_EXTITEM;
            it.bShow = 1;
            it.MaxV = 0x7FFFFFFF;
            it.MinV = -0x80000000LL;
            if (i < 2) {
                it.nIdx = codes[i];
                it.nIdxCmd = (codes[i] & 0xFF7F) | 0x10000000;
            } else {
                const CSCP_CHITEM_II& from = *m_items[static_cast<std::size_t>(i - 2)];
                it.nIdx = from.nIdx;
                it.nIdxCmd = from.nIdxCmd;
                it.nChFlag = from.nChFlag;
                it.bShow = 0;
            }
        }
        c.SetNotify(notify, MSG_SCOPE_EVENT);
        SetupStreamUnpack(m_items);
        ClearStreamPacket();
        c.SetScopeBuffers(m_items[0]->queue, m_items[1]->queue, m_items[2]->queue, m_items[3]->queue);
        attached = true;
        c.ClearErrCounters();
        c.PatchEnabled = 0;
        if (!channelsSaved) channelsSaved = TrySave(c, SCP_REG_SEL_CH1, channels);
        if (!sweepSaved) sweepSaved = TrySave(c, kH2_29, sweep);
        W32(c, SCP_REG_SEL_CH1, m_items[0]->nIdxCmd, "CH1:");
        W32(c, SCP_REG_SEL_CH2, m_items[1]->nIdxCmd, "CH2:");
        W32(c, SCP_REG_SEL_CH3, m_items[2]->nIdxCmd, "CH3:");
        W32(c, SCP_REG_SEL_CH4, m_items[3]->nIdxCmd, "CH4:");
        m_a.bDataBad = 0;
        m_a.nRecvCount = 0;
        c.SetNotifyCount(kSysDistNotifyCount);
        const std::int32_t sweep[6] = {m_a.nRatedCurrent, m_a.nBodeType, m_a.nFreqStart,
                                       m_a.nFreqStop,     m_a.nFreqStep, m_a.nAmpStep};
        for (int i = 0; i < 6; ++i)
            W32(c, static_cast<std::uint16_t>(kH2_29 + 2 * i), sweep[i],
                "Wrtie H2-" + std::to_string(29 + i) + " failed! \n");
        W1(c, kH2_28, m_a.bAllowMoveMac ? 7 : 3, "Wrtie H2-28 failed! \n");
        // P3-08 keeps its upper bits (the link settings); its low digit starts the stream.
        m_p308 = static_cast<std::uint16_t>(R16(c, kP3_08) & 0xFFF0);
        W1(c, kP3_08, static_cast<std::uint16_t>(m_p308 | 2), "Write P3-08=2 : ");
        gScopeRunning = 1;
        streaming = true;
        m_a.nCH1Idx = m_items[0]->nIdx;
        m_a.nCH2Idx = m_items[1]->nIdx;
        return true;
    } catch (const std::exception& e) {
        gLastError = e.what();
        // A start that failed before the stream ran leaves no queue with the link.
        if (attached) SysDistDetachStream();
        return false;
    }
}

void SysDistDetachStream() {
    if (auto c = GetComm()) {
        c->StopScopeStream();
        c->SetScopeBuffers(nullptr, nullptr, nullptr, nullptr);
    }
}

void DetachStreamOf(const void* queue) {
    auto c = GetComm();
    if (!c) return;
    if (auto* z = dynamic_cast<CZRW_COMM*>(c.get())) {
        CQueue_Short* q[4] = {};
        z->ScopeBuffers(q);
        if (q[0] != nullptr && q[0] != queue) return;
    }
    SysDistDetachStream();
}

// ---------------------------------------------------------------- put-back plans

namespace {

SYSDIST_STEP Step1(std::uint16_t reg, std::uint16_t v, std::string head = {}) {
    SYSDIST_STEP s;
    s.reg = reg;
    s.words = {v};
    s.head = std::move(head);
    return s;
}
SYSDIST_STEP StepN(std::uint16_t reg, const std::uint16_t* w, std::size_t n, std::string head = {}) {
    SYSDIST_STEP s;
    s.reg = reg;
    s.words.assign(w, w + n);
    s.head = std::move(head);
    return s;
}

}  // namespace

std::vector<SYSDIST_STEP> CSysDist::UnlockPlan() const {
    return {Step1(kP2_08, words.unlock1), Step1(kP2_08, words.unlock2)};
}

std::vector<SYSDIST_STEP> CSysDist::EndCapturePlan() {
    gScopeRunning = 0;
    streaming = false;
    std::vector<SYSDIST_STEP> p = UnlockPlan();
    p.push_back(Step1(kH2_28, 8));
    p.push_back(Step1(kP3_08, m_p308));
    p.back().detach = true;  // the drive has stopped streaming
    p.push_back(StepN(kP2_30, kP230SweepEnd, 2, "Wrtie P2-30 failed! \n"));
    p.back().logOnly = true;
    p.push_back(Step1(kP2_08, 0));
    p.push_back(Step1(kP2_08, words.unlock2));
    return p;
}

std::vector<SYSDIST_STEP> CSysDist::EmergencyStopPlan() {
    gScopeRunning = 0;
    streaming = false;
    std::vector<SYSDIST_STEP> p;
    p.push_back(Step1(kP2_30, 0xFFFF, "Write P2-30=-1 Failed! :"));
    p.back().tries = 3;
    p.push_back(Step1(kH2_28, 8, "Wrtie H2-28 failed! :"));
    p.push_back(Step1(kH2_28, 0, "H2-28 Disable System Analysis Failed! :"));
    p.push_back(Step1(kP3_08, m_p308, "Wrtie P3-08 failed! :"));
    p.back().detach = true;
    p.push_back(StepN(kP2_30, kP230SweepEnd, 2, "Wrtie P2-30 failed! :"));
    return p;
}

std::vector<SYSDIST_STEP> CSysDist::RestorePlan() {
    std::vector<SYSDIST_STEP> p = UnlockPlan();
    const std::int32_t code = m_a.DevId.DeviceTypeCode();
    p.push_back(Step1(kP2_30, 0, "Disable System Analysis Failed! :"));
    p.push_back(Step1(kP2_30, 5, "Disable System Analysis Failed! :"));
    // The control mode goes back whole (both words, as it was read).
    auto restoreMode = [&](const std::string& head) {
        if (p101Saved)
            p.push_back(StepN(kP1_01, p101.data(), 2, head));
        else
            p.push_back(Step1(kP1_01, static_cast<std::uint16_t>(m_a.nSavedCtrlMode), head));
    };
    if (code == DEV_R7) {
        restoreMode("");
        if (p501Changed) {
            p.push_back(Step1(kP2_08, words.r7Mode));
            p.push_back(Step1(kP5_01, 0));
            p.push_back(Step1(kP5_01, p501Saved ? p501[0] : 1));
        }
    } else if (code == DEV_T7) {
        p.push_back(Step1(kP2_08, words.t7Unlock1, "Wrtie P2-08=" + Hex(words.t7Unlock1) + " failed!"));
        p.push_back(Step1(kP2_08, words.t7Unlock2, "Wrtie P2-08=" + Hex(words.t7Unlock2) + " failed!"));
        restoreMode("Wrtie P1-01=0 failed!");
        const std::uint16_t zero[2] = {0, 0};
        p.push_back(StepN(kH2_08, zero, 2, "Wrtie H2-08=0 failed!"));
    }
    // One register at a time, so that one the drive refuses keeps none of the others from going back.
    if (channelsSaved)
        for (std::uint16_t i = 0; i < 4; ++i)
            p.push_back(StepN(static_cast<std::uint16_t>(SCP_REG_SEL_CH1 + 2 * i), &channels[2 * i], 2,
                              "Wrtie CH" + std::to_string(i + 1) + " failed!"));
    if (sweepSaved)
        for (std::uint16_t i = 0; i < 6; ++i)
            p.push_back(StepN(static_cast<std::uint16_t>(kH2_29 + 2 * i), &sweep[2 * i], 2,
                              "Wrtie H2-" + std::to_string(29 + i) + " failed!"));
    p.push_back(Step1(kH2_28, 0, "Wrtie H2-28=0failed! "));
    if (p230Saved)
        p.push_back(StepN(kP2_30, p230.data(), 2, "Write P2-30=0"));
    else
        p.push_back(Step1(kP2_30, 0, "Write P2-30=0"));
    if (p247Saved) p.push_back(StepN(kP2_47, p247.data(), 2, "Wrtie P2-47 failed!"));
    p.push_back(Step1(kP2_08, 0, "Wrtie P2-08=0 failed!"));
    p.push_back(Step1(kP2_08, words.unlock2, "Wrtie P2-08=" + Hex(words.unlock2) + " failed!"));
    // The plan owns the put-back from here.
    touched = false;
    p501Changed = false;
    channelsSaved = sweepSaved = false;
    return p;
}

// ---------------------------------------------------------------- put-back thread

namespace {

// The put-backs and their threads; the threads end with the program.
struct RESTORE_JOBS {
    std::mutex m;
    std::vector<std::pair<std::shared_ptr<CSysDistRestore>, std::thread>> jobs;
    ~RESTORE_JOBS() {
        std::lock_guard<std::mutex> lock(m);
        for (auto& j : jobs) j.first->Cancel();
        for (auto& j : jobs)
            if (j.second.joinable()) j.second.join();
    }
    // Joins the threads of the put-backs that are done (under m).
    void Reap() {
        for (auto it = jobs.begin(); it != jobs.end();) {
            if (it->first->GetState() != CSysDistRestore::State::Done) {
                ++it;
                continue;
            }
            if (it->second.joinable()) it->second.join();
            it = jobs.erase(it);
        }
    }
};
RESTORE_JOBS& Jobs() {
    static RESTORE_JOBS jobs;
    return jobs;
}

bool SendStep(BASE_COMM& c, const SYSDIST_STEP& s) {
    if (s.words.size() == 1) return c.Write_1(s.reg, s.words[0]);
    return c.Write_N(s.reg, static_cast<std::uint16_t>(s.words.size()), s.words.data());
}

}  // namespace

std::string CSysDistRestore::Failures() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failures;
}

bool CSysDistRestore::Pause(int ms) const {
    for (int t = 0; t < ms && !m_cancel.load(); t += 20) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !m_cancel.load();
}

void CSysDistRestore::Run() {
    // The put-back before this one goes out first (its drive may be silent).
    while (m_after && m_after->GetState() != State::Done && Pause(20)) {}
    m_after.reset();
    std::size_t next = 0;
    bool resumed = false;
    std::size_t silentAt = m_plan.size();
    int silences = 0;  // at the same step
    bool detached = false;
    auto linkGone = [&](const std::shared_ptr<BASE_COMM>& c) { return m_cancel || !c || !c->IsOpen() || !gOnLine.load(); };
    auto fail = [&](const SYSDIST_STEP& s, const std::string& why) {
        if (s.logOnly) return Log(s.head + why);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failures += s.head + why + "\n";
    };
    while (next < m_plan.size()) {
        std::shared_ptr<BASE_COMM> c = GetComm();
        if (linkGone(c)) {
            m_lost = true;
            break;
        }
        if (!LockCom(COMLOCK_SYS_ANALYSIS)) {  // another window's long transaction: later
            if (!Pause(500)) m_lost = true;
            if (m_lost) break;
            continue;
        }
        bool silent = false;
        if (resumed)
            for (const SYSDIST_STEP& u : m_unlock) SendStep(*c, u);
        for (; next < m_plan.size(); ++next) {
            const SYSDIST_STEP& s = m_plan[next];
            bool ok = false, refused = false;
            for (int t = 0; t < std::max(1, s.tries) && !ok; ++t) {
                ok = SendStep(*c, s);
                refused = !ok && c->ErrCode % 1000 == CAUSE_EXCEPTION;
                if (!ok && !refused) break;
            }
            if (!ok && !refused) {
                silent = true;
                break;
            }
            if (!ok) fail(s, gLastError.get());
            if (s.detach) {
                DetachStreamOf(m_queue);
                detached = true;
            }
        }
        UnlockCom();
        if (!silent) break;
        // A step the drive answers reads for but never this write gets three chances.
        silences = next == silentAt ? silences + 1 : 1;
        silentAt = next;
        if (silences > 3) {
            fail(m_plan[next], gLastError.get());
            ++next;
            resumed = true;
            continue;
        }
        // Unanswered: wait for the drive to answer again (P0-01 is read), paced.
        m_state = State::Silent;
        for (;;) {
            if (!Pause(500)) break;
            c = GetComm();
            if (linkGone(c)) break;
            if (!LockCom(COMLOCK_SYS_ANALYSIS)) continue;
            std::uint16_t w = 0;
            const auto station = static_cast<std::uint8_t>(c->Station);
            const bool answered = c->RtuFlag ? c->Read_N_RTU(station, kP0_01, 1, &w) : c->Read_N_ASCII(station, kP0_01, 1, &w);
            UnlockCom();
            if (answered) break;
        }
        if (linkGone(GetComm())) {
            m_lost = true;
            break;
        }
        m_state = State::Running;
        resumed = true;
    }
    if (m_lost) {
        // The link went: nothing streams to the window's queues any more.
        if (!detached) DetachStreamOf(m_queue);
        Log("System Analysis: the link went before the drive's settings were put back (" +
            std::to_string(m_plan.size() - next) + " writes left).");
    }
    const std::string f = Failures();
    if (!f.empty()) Log("Disable System Analysis failed! \n" + f);
    m_state = State::Done;
}

std::shared_ptr<CSysDistRestore> StartSysDistRestore(std::vector<SYSDIST_STEP> plan,
                                                     std::vector<SYSDIST_STEP> unlock, const void* queue) {
    RESTORE_JOBS& jobs = Jobs();
    std::lock_guard<std::mutex> lock(jobs.m);
    jobs.Reap();
    auto job = std::make_shared<CSysDistRestore>(std::move(plan), std::move(unlock), queue,
                                                 jobs.jobs.empty() ? nullptr : jobs.jobs.back().first);
    jobs.jobs.emplace_back(job, std::thread([job] { job->Run(); }));
    return job;
}

bool SysDistRestorePending() {
    RESTORE_JOBS& jobs = Jobs();
    std::lock_guard<std::mutex> lock(jobs.m);
    for (const auto& j : jobs.jobs)
        if (j.first->GetState() != CSysDistRestore::State::Done) return true;
    return false;
}

int ReadSysDistGains(BODE_DS& set, std::string& error) {
    try {
        auto c = Comm();
        CSysLock lock;
        set.nParNo = 14;
        for (int i = 0; i < 14; ++i) {
            const DIT_GAIN_PAR& p = kDitGainPars[i];
            const auto reg = static_cast<std::uint16_t>(p.group * 0x100 + 2 * p.index);
            std::int32_t v = 0;
            try {
                v = R32(*c, reg);
            } catch (const Fail&) {
                error = std::string("Read ") + p.code + " Failed! :" + gLastError.get();
                return i;
            }
            set.nGainPar[static_cast<std::size_t>(i)] = v;
        }
        return 14;
    } catch (const std::exception& e) {
        error = e.what();
        return 0;
    }
}

bool SysDistAnalyse(BODE_DS& a, CQueue_Short& ch1, CQueue_Short& ch2, std::int32_t n) {
    try {
        // The line keeps its data until the new analysis has succeeded.
        BODE_DS work = a;
        if (!work.InitDataArray(n)) throw Fail(gLastError.get());
        if (ch1.Count() < n || ch2.Count() < n)
            throw Fail("Only " + std::to_string(std::min(ch1.Count(), ch2.Count())) + " of " + std::to_string(n) +
                       " points were captured!");
        ch1.SeekFromOldest(0);
        ch2.SeekFromOldest(0);
        std::uint8_t flag = 0;
        for (std::int32_t k = 0; k < n; ++k) {
            work.px[static_cast<std::size_t>(k)] = ch1.OUT_WithFlag(&flag);
            work.py[static_cast<std::size_t>(k)] = ch2.OUT_WithFlag(&flag);
        }
        const std::int32_t code = work.DevId.DeviceTypeCode();
        if (code == DEV_R7) work.nSampleRate = 8000;
        if (code == DEV_T7) work.nSampleRate = 4000;
        if (!work.DO_fft() || !work.DO_FFT_II() || !work.Find_StartEnd()) throw Fail(gLastError.get());
        work.FindResonances();
        a = std::move(work);
        return true;
    } catch (const std::exception& e) {
        gLastError = std::string("CaleFFT() Failed! :\n") + e.what();
        return false;
    }
}

}  // namespace kivo
