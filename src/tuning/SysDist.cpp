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

// A write whose failure is collected rather than ending the operation.
bool Try1(BASE_COMM& c, std::uint16_t reg, std::uint16_t v, const std::string& head, std::string& collected) {
    if (c.Write_1(reg, v)) return true;
    collected += head + gLastError.get() + "\n";
    return false;
}
bool TryN(BASE_COMM& c, std::uint16_t reg, const std::uint16_t* w, std::uint16_t n, const std::string& head,
          std::string& collected) {
    if (c.Write_N(reg, n, w)) return true;
    collected += head + gLastError.get() + "\n";
    return false;
}
bool Try32(BASE_COMM& c, std::uint16_t reg, std::int32_t v, const std::string& head, std::string& collected) {
    const auto u = static_cast<std::uint32_t>(v);
    const std::uint16_t w[2] = {static_cast<std::uint16_t>(u & 0xFFFF), static_cast<std::uint16_t>(u >> 16)};
    return TryN(c, reg, w, 2, head, collected);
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

std::string CSysDist::EndCapture() {
    gScopeRunning = 0;
    streaming = false;
    std::string collected;
    auto c = GetComm();
    if (!c || !c->IsOpen()) {
        SysDistDetachStream();
        return collected;
    }
    if (!LockCom(COMLOCK_SYS_ANALYSIS)) {
        SysDistDetachStream();
        return gLastError.get();
    }
    Try1(*c, kP2_08, words.unlock1, "", collected);
    Try1(*c, kP2_08, words.unlock2, "", collected);
    Try1(*c, kH2_28, 8, "", collected);
    Try1(*c, kP3_08, m_p308, "", collected);
    // The drive has stopped streaming: the link lets go of the queues
    // before anything reads them.
    SysDistDetachStream();
    std::string p230;
    if (!TryN(*c, kP2_30, kP230SweepEnd, 2, "Wrtie P2-30 failed! \n", p230)) Log(p230);
    Try1(*c, kP2_08, 0, "", collected);
    Try1(*c, kP2_08, words.unlock2, "", collected);
    UnlockCom();
    return collected;
}

std::string CSysDist::EmergencyStop() {
    std::string collected;
    auto c = GetComm();
    if (!c) return "The communication port is not open!";
    if (!LockCom(COMLOCK_SYS_ANALYSIS)) return gLastError.get();
    bool ok = false;
    for (int i = 0; i < 3 && !ok; ++i) ok = c->Write_1(kP2_30, 0xFFFF);
    if (!ok) collected += "Write P2-30=-1 Failed! :" + gLastError.get() + "\n";
    Try1(*c, kH2_28, 8, "Wrtie H2-28 failed! :", collected);
    Try1(*c, kH2_28, 0, "H2-28 Disable System Analysis Failed! :", collected);
    gScopeRunning = 0;
    streaming = false;
    Try1(*c, kP3_08, m_p308, "Wrtie P3-08 failed! :", collected);
    SysDistDetachStream();
    TryN(*c, kP2_30, kP230SweepEnd, 2, "Wrtie P2-30 failed! :", collected);
    std::string restore;
    RestoreDrive(restore);
    collected += restore;
    UnlockCom();
    return collected;
}

bool CSysDist::RestoreDrive(std::string& collected) {
    auto c = GetComm();
    if (!c) {
        gLastError = "The communication port is not open!";
        return false;
    }
    if (!LockCom(COMLOCK_SYS_ANALYSIS)) return false;
    BASE_COMM& b = *c;
    const std::int32_t code = m_a.DevId.DeviceTypeCode();
    Try1(b, kP2_08, words.unlock1, "", collected);
    Try1(b, kP2_08, words.unlock2, "", collected);
    Try1(b, kP2_30, 0, "Disable System Analysis Failed! :", collected);
    Try1(b, kP2_30, 5, "Disable System Analysis Failed! :", collected);
    // The control mode goes back whole (both words, as it was read).
    const auto mode = static_cast<std::uint16_t>(m_a.nSavedCtrlMode);
    auto restoreMode = [&](const std::string& head) {
        if (p101Saved)
            TryN(b, kP1_01, p101.data(), 2, head, collected);
        else
            Try1(b, kP1_01, mode, head, collected);
    };
    if (code == DEV_R7) {
        restoreMode("");
        if (p501Changed) {
            Try1(b, kP2_08, words.r7Mode, "", collected);
            Try1(b, kP5_01, 0, "", collected);
            if (Try1(b, kP5_01, p501Saved ? p501[0] : 1, "", collected)) p501Changed = false;
        }
    } else if (code == DEV_T7) {
        Try1(b, kP2_08, words.t7Unlock1, "Wrtie P2-08=" + Hex(words.t7Unlock1) + " failed!", collected);
        Try1(b, kP2_08, words.t7Unlock2, "Wrtie P2-08=" + Hex(words.t7Unlock2) + " failed!", collected);
        restoreMode("Wrtie P1-01=0 failed!");
        Try32(b, kH2_08, 0, "Wrtie H2-08=0 failed!", collected);
    }
    // One register at a time, so that one the drive refuses keeps none of the others from going back.
    if (channelsSaved) {
        bool all = true;
        for (std::uint16_t i = 0; i < 4; ++i)
            all &= TryN(b, static_cast<std::uint16_t>(SCP_REG_SEL_CH1 + 2 * i), &channels[2 * i], 2,
                        "Wrtie CH" + std::to_string(i + 1) + " failed!", collected);
        channelsSaved = !all;
    }
    if (sweepSaved) {
        bool all = true;
        for (std::uint16_t i = 0; i < 6; ++i)
            all &= TryN(b, static_cast<std::uint16_t>(kH2_29 + 2 * i), &sweep[2 * i], 2,
                        "Wrtie H2-" + std::to_string(29 + i) + " failed!", collected);
        sweepSaved = !all;
    }
    Try1(b, kH2_28, 0, "Wrtie H2-28=0failed! ", collected);
    if (p230Saved)
        TryN(b, kP2_30, p230.data(), 2, "Write P2-30=0", collected);
    else
        Try1(b, kP2_30, 0, "Write P2-30=0", collected);
    if (p247Saved) TryN(b, kP2_47, p247.data(), 2, "Wrtie P2-47 failed!", collected);
    Try1(b, kP2_08, 0, "Wrtie P2-08=0 failed!", collected);
    Try1(b, kP2_08, words.unlock2, "Wrtie P2-08=" + Hex(words.unlock2) + " failed!", collected);
    UnlockCom();
    touched = false;
    return true;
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
