/*
 * Runs the scope's captures on a worker thread, one job at a time, picked in Execute by nState.
 * The polled and streamed loops end when nState changes, while the triggered capture watches
 * bStopReq. A capture takes the COM-port lock, talks to the drive, feeds samples to the channels'
 * queues and reports by SCEV_ messages. Failing steps throw StepError, and the capture's catch
 * puts the text into gLastError. The block functions check and decode stream bytes, and the byte
 * offset and last samples they give back are carried from one read to the next.
 */
#include "scope/ScopeThread_KIVO.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Scope_ds.h"
#include "params/Para_ds.h"
#include "platform/sync/Tick.h"
#include "platform/sync/TimeOut.h"
#include "scope/GainHooks.h"
#include "scope/ScopeTypes.h"
#include "shell/DevFlags.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

std::atomic<CScpRThread*> gThread{nullptr};

constexpr const char* kSection = "ScoopeR_Thread";
// One read is kHsReadBytes plus a realign offset, which stays below one block, so two extra blocks
// leave room to spare.
constexpr int kBufBytes = kHsReadBytes + 2 * kHsBlockSize;

// A failure of a capture step; its text is the step's.
struct StepError {
    std::string text;
};
[[noreturn]] void Raise(const std::string& text) { throw StepError{text}; }

// Built as unsigned, low byte first: 0x34, 0xFF gives 0xFF34, which is -204.
std::int16_t Le16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// The COM-port lock of one capture: released only when this capture took it.
class CaptureLock {
public:
    // Covers early returns, breaks and thrown StepErrors; after an explicit Release it does
    // nothing.
    ~CaptureLock() { Release(); }
    bool Held() const { return m_held; }
    bool Take() {
        m_held = LockCom(COMLOCK_SCOPE_THREAD);
        return m_held;
    }
    void Release() {
        if (m_held) UnlockCom();
        m_held = false;
    }

private:
    bool m_held = false;
};

// Read before the COM-port lock is taken, so a failure there has nothing to undo. The words are
// written in order to P2-08 to open the registers, and Relock needs w2 once more.
struct UnlockWords {
    std::uint16_t w1 = 0, w2 = 0;
};
bool ReadUnlockWords(UnlockWords& w) {
    return ReadDriveAccessWord(kUnlockWord1Key, w.w1) && ReadDriveAccessWord(kUnlockWord2Key, w.w2);
}
// Closes the drive's internal registers again (a zero word, then word 2).
void Relock(BASE_COMM& comm, const UnlockWords& w) {
    if (comm.Write_1(SCP_REG_P2_08, 0)) comm.Write_1(SCP_REG_P2_08, w.w2);
}
// Puts the port back to the user's settings after a stream ran at its own.
bool ReopenUserPort(BASE_COMM& comm) {
    comm.CloseCom();
    return comm.OpenCom();
}

// After a failed stream read. A drive that is only silent leaves the port as
// it is; a port that failed itself is opened again at the stream's line.
// False when it cannot be: the port is gone, the loss is said to the main
// window (which goes off-line) and the capture must end.
bool PortStillThere(BASE_COMM& comm, int baudIndex, int protocolIndex) {
    // The cause is in the last three decimal digits of ErrCode; the digits above are ignored here.
    if (comm.IsOpen() && comm.ErrCode % 1000 != CAUSE_READ) return true;
    comm.CloseCom();
    Sleep(5);
    if (comm.InitCom(comm.PortIndex, baudIndex, protocolIndex)) return true;
    comm.SayPortLost();
    return false;
}

}  // namespace

CScpRThread* ScopeThread() { return gThread.load(); }
void SetScopeThread(CScpRThread* thread) { gThread = thread; }

// ---- blocks ----

bool BlockChecksumOk(const std::uint8_t* block) {
    // Byte 0, the 0xFF marker, is left out; the remaining bytes, the check byte among them, must
    // add up to a multiple of 256. Bytes summing to 0x1F0 thus need a check byte of 0x10. The
    // caller must have made sure that a whole block lies in the buffer.
    unsigned sum = 0;
    for (int i = 1; i < kHsBlockSize; ++i) sum += block[i];
    return (sum & 0xFF) == 0;
}

// After its marker a block holds kHsPairs interleaved pairs, each two bytes of CH1 and then two of
// CH2. A null queue is skipped, but last1 and last2 are kept all the same. Blocks must come in the
// order they arrived, since the first pair of one depends on the block before.
void DecodeHsBlock(const std::uint8_t* block, HS_SINK& sink) {
    for (int k = 0; k < kHsPairs; ++k) {
        const std::int16_t a = Le16(block + 1 + 4 * k);
        const std::int16_t b = Le16(block + 3 + 4 * k);
        std::int32_t v1 = a, v2 = b;
        // The first pair is averaged with the raw last pair of the previous block: 100 then 110
        // gives 105. The sum is taken in 32 bits, so two values near 32767 don't overflow.
        if (k == 0 && sink.havePrevious) {
            v1 = (static_cast<std::int32_t>(a) + sink.last1) / 2;
            v2 = (static_cast<std::int32_t>(b) + sink.last2) / 2;
        }
        if (sink.ch1) sink.ch1->IN_1(v1);
        if (sink.ch2) sink.ch2->IN_1(v2);
        if (k == kHsPairs - 1) {
            sink.last1 = a;
            sink.last2 = b;
            sink.havePrevious = true;
        }
    }
}

namespace {
// How many bytes the next read must take on top of kHsReadBytes to end on a block boundary. When 5
// bytes of a block were left at the end, p - n is -5 and the result is the block size less 5. The
// second modulo is there because % keeps the sign of a negative number.
int Realign(int p, int n) { return ((p - n) % kHsBlockSize + kHsBlockSize) % kHsBlockSize; }
}  // namespace

// Checks without decoding. One byte out of place makes the whole read bad: a start that is not
// 0xFF, a failed checksum, a stray byte after a good block or a block cut off at the end.
HS_CHECK CheckHsBlocks(const std::uint8_t* buf, int n) {
    HS_CHECK out;
    bool error = false, seenGood = false;
    int p = 0;
    if (n > 0 && buf[0] != 0xFF) error = true;
    while (p < n) {
        if (buf[p] == 0xFF) {
            if (p + kHsBlockSize > n) {
                error = true;
                break;
            }
            // 0xFF can also occur inside the samples, so the checksum decides whether a block
            // starts here; if it fails, the scan moves on by one byte.
            if (BlockChecksumOk(buf + p)) {
                seenGood = true;
                p += kHsBlockSize;
                continue;
            }
            error = true;
        } else if (seenGood) {
            error = true;
        }
        ++p;
    }
    out.good = !error;
    // Without a good block the scan position says nothing about where blocks begin, so the next
    // read isn't shifted.
    out.realign = seenGood ? Realign(p, n) : 0;
    return out;
}

// r is the offset the read was made with. A shifted read starts with the rest of a cut block and
// is refused. Blocks are taken at fixed distances without looking for markers, so CheckHsBlocks
// has to pass first.
bool DecodeHsBlocks(const std::uint8_t* buf, int r, HS_SINK& sink) {
    if (r != 0) return false;
    for (int b = 0; b < kHsReadBytes / kHsBlockSize; ++b) DecodeHsBlock(buf + b * kHsBlockSize, sink);
    return true;
}

// Decodes while it scans, unlike CheckHsBlocks: the good blocks of a partly bad read still reach
// the queues, and a false good only tells that other bytes were skipped or cut off. The rest of a
// cut block is skipped as stray bytes in the next read.
T_PARSE ParseTBlocks(const std::uint8_t* buf, int n, HS_SINK& sink) {
    T_PARSE out;
    bool error = false;
    int p = 0;
    while (p < n) {
        if (buf[p] == 0xFF) {
            if (p + kHsBlockSize > n) {
                error = true;
                break;
            }
            if (BlockChecksumOk(buf + p)) {
                DecodeHsBlock(buf + p, sink);
                ++out.blocks;
                p += kHsBlockSize;
                continue;
            }
        }
        error = true;
        ++p;
    }
    out.good = !error;
    out.realign = Realign(p, n);
    return out;
}

// ---- the thread ----

CScpRThread::CScpRThread() = default;

CScpRThread::~CScpRThread() {
    // Both signals are needed: the idle state ends the polled and streamed loops, bStopReq the
    // trigger waits. WaitFor comes before the members go away, as Execute still uses them.
    nState = SCPT_IDLE;
    bStopReq = 1;
    Terminate();
    WaitFor();
    if (gThread.load() == this) gThread = nullptr;
}

void CScpRThread::Post(int w, std::intptr_t l) const { PostMessage(hNotifyWnd, nNotifyMsg, w, l); }

bool CScpRThread::Cancelled() const { return Terminated(); }

void CScpRThread::Pause(int ms, int state) const {
    // Waits in steps of 10 ms, so a new state or a termination cuts the pause short.
    for (int waited = 0; waited < ms && nState == state && !Terminated(); waited += 10) Sleep(10);
}

void CScpRThread::Execute() {
    gLastError.clear();
    while (!Terminated()) {
        switch (nState.load()) {
        case SCPT_TRIGGER_FFT:
        case SCPT_TRIGGER: RunTriggered(); break;
        case SCPT_R_CONTI: RunPolled(); break;
        case SCPT_RP_HS: RunHighSpeed(); break;
        case SCPT_T_STREAM: RunTStream(); break;
        case SCPT_STREAM_STOP: RunStreamStop(); break;
        default: {
            // Only a state that names no job becomes 30: a job given meanwhile
            // stays (its Resume wakes the thread again at once).
            int seen = nState.load();
            const bool job = seen == SCPT_TRIGGER_FFT || seen == SCPT_TRIGGER || seen == SCPT_R_CONTI ||
                             seen == SCPT_RP_HS || seen == SCPT_T_STREAM || seen == SCPT_STREAM_STOP;
            if (!job) nState.compare_exchange_strong(seen, SCPT_IDLE);
            Post(SCEV_IDLE, 0);
            SuspendSelf();
            break;
        }
        }
    }
}

std::string CScpRThread::DumpSetting() const {
    auto part = [](const char* name, const CSCP_CHITEM_II* c) {
        if (c == nullptr) return std::string(" *") + name + " is NULL, ";
        return std::string("*") + name + " bUsed=" + std::to_string(c->bUsed);
    };
    return "nUserFormID=" + std::to_string(nUserFormID) + ", bAdvanceMode=" + std::to_string(bAdvanceMode) +
           part("CH1", CH1) + part("CH2", CH2) + part("CH3", CH3) + ", nCH1Idx=" + std::to_string(nCH1Idx) +
           ", nCH2Idx=" + std::to_string(nCH2Idx) + ", nCH_NO=" + std::to_string(nCH_NO) +
           ", nTrigType=" + std::to_string(nTrigType) + ", nTrgLevel=" + std::to_string(nTrgLevel) +
           ", nCatchFreq=" + std::to_string(nCatchFreq) + ", nCatchPoins=" + std::to_string(nCatchPoins) +
           ", bAssign_x=" + std::to_string(bAssign_x);
}

// ---- state 33: polled continuous ----

void CScpRThread::RunPolled() {
    // Polls up to three channels with 30 ms between passes. A block is ten words, a sample count
    // and up to nine samples. Once polling, a channel whose read fails is left out of that pass,
    // and only a port that is closed afterwards ends the capture as failed.
    UnlockWords words;
    if (!ReadUnlockWords(words)) {
        Post(SCEV_FAILED, 0);
        nState = SCPT_IDLE;
        return;
    }
    CaptureLock lock;
    if (!lock.Take()) {
        Post(SCEV_NO_LOCK, 0);
        nState = SCPT_IDLE;
        return;
    }
    gScopeRunning = 1;
    CSCP_CHITEM_II* ch[3] = {CH1, CH2, CH3};
    auto used = [&](int i) { return ch[i] != nullptr && ch[i]->bUsed != 0; };
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    bool unlocked = false;
    try {
        // Set before the first write, so a failure between the two words still leads to Relock.
        unlocked = true;
        if (!comm->Write_1(SCP_REG_P2_08, words.w1)) Raise("2120000\n" + gLastError.get());
        if (!comm->Write_1(SCP_REG_P2_08, words.w2)) Raise("2130000\n" + gLastError.get());
        for (int i = 0; i < 3; ++i)
            if (used(i) && !comm->Write_1(static_cast<std::uint16_t>(SCP_REG_ITEM + 12 * i),
                                          static_cast<std::uint16_t>(ch[i]->nIdx)))
                Raise(std::to_string(2130001 + i) + "\n" + gLastError.get());
        std::uint16_t block[3][10] = {};
        for (int i = 0; i < 3; ++i)
            if (used(i)) comm->Read_N(static_cast<std::uint16_t>(SCP_REG_BLOCK + 12 * i), 10, block[i]);
        std::uint32_t last = GetTickCount();
        std::uint32_t msSincePost = 0, msSincePush = 0;
        std::int32_t samplesSincePost = 0;
        while (nState == SCPT_R_CONTI && !Terminated()) {
            int count[3] = {0, 0, 0};
            bool got[3] = {false, false, false};
            for (int i = 0; i < 3; ++i) {
                if (!used(i)) continue;
                if (!comm->Read_N(static_cast<std::uint16_t>(SCP_REG_BLOCK + 12 * i), 10, block[i])) {
                    // The read opened the port again; a port that did not
                    // open is gone (and said to the main window).
                    if (!comm->IsOpen()) Raise(gLastError.get());
                    Post(SCEV_GLITCH, 0);
                    continue;  // counts 0 and pushes nothing in this pass
                }
                got[i] = true;
                count[i] = static_cast<std::int16_t>(block[i][0]);
            }
            const std::uint32_t now = GetTickCount();
            // Unsigned, so it stays right when the tick count wraps: 0xFFFFFFF0 to 0x10 is 32 ms.
            const std::uint32_t dt = now - last;
            last = now;
            msSincePost += dt;
            msSincePush += dt;
            // The channels push the same number of samples, the smallest count above 0: 0, 4 and 6
            // give 4. When no count is above 0, the largest is taken, which is then 0 or less, and
            // nothing is pushed.
            int n = 0;
            for (int c : count)
                if (c > 0 && (n == 0 || c < n)) n = c;
            if (n == 0) {
                n = count[0];
                for (int c : count) n = c > n ? c : n;
            }
            if (n > 9) n = 9;
            if (n > 0) {
                // Time per sample since the last push, so that passes without samples are spread
                // over the next ones: 40 ms and 4 samples give 10 ms.
                const float step = static_cast<float>(msSincePush) / static_cast<float>(n);
                for (int i = 0; i < 3; ++i) {
                    if (!used(i) || !got[i] || ch[i]->queue == nullptr) continue;
                    std::int16_t v[9];
                    for (int k = 0; k < n; ++k) v[k] = static_cast<std::int16_t>(block[i][1 + k]);
                    ch[i]->queue->IN_N_16(v, n, step);
                }
                msSincePush = 0;
                samplesSincePost += n;
            }
            if (msSincePost > 1000) {
                // The milliseconds go above the low 16 bits and the samples into them: 1010 ms and
                // 100 samples give 1010 * 65536 + 100. A span without samples posts nothing.
                if (samplesSincePost > 0)
                    Post(SCEV_R_DATA, static_cast<std::intptr_t>(msSincePost) * 65536 + samplesSincePost);
                msSincePost = 0;
                samplesSincePost = 0;
                msSincePush = 0;
            }
            Sleep(30);
        }
        // The registers are closed while the lock is still held; SCEV_ENDED comes last, so its
        // receiver finds the port released and the job over.
        Relock(*comm, words);
        lock.Release();
        nState = SCPT_IDLE;
        Post(SCEV_ENDED, 0);
    } catch (const StepError& e) {
        // The text of the failure, not of a relock that failed after it.
        const std::string text = GetMsg(kSection, 50, "Continue Scope Error!") + "\n" + e.text;
        if (unlocked && comm->IsOpen()) Relock(*comm, words);
        gLastError = text;
        Post(SCEV_FAILED, 0);
        lock.Release();
        nState = SCPT_IDLE;
    }
}

// ---- state 37: R+ high-speed continuous ----

void CScpRThread::RunHighSpeed() {
    // Sets the stream up at the user's line settings, starts it, reads it at settings of its own
    // and goes back for the relock. The start command must go out before the port is switched and
    // the stop command before it is switched back, as the drive follows the stream with its own
    // settings.
    UnlockWords words;
    if (!ReadUnlockWords(words)) {
        Post(SCEV_FAILED, 0);
        nState = SCPT_IDLE;
        return;
    }
    CaptureLock lock;
    if (!lock.Take()) {
        Post(SCEV_NO_LOCK, 0);
        nState = SCPT_IDLE;
        return;
    }
    gScopeRunning = 1;
    gScopeErrCode = "";
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    try {
        auto write = [&](std::uint16_t reg, std::int32_t v) {
            if (!comm->Write_1(reg, static_cast<std::uint16_t>(v))) Raise(gLastError.get());
        };
        write(SCP_REG_P2_08, words.w1);
        write(SCP_REG_P2_08, words.w2);
        // A command names what the next word in SCP_REG_ARG means: 16 takes CH1's item and 17
        // CH2's. A null channel sends 0.
        write(SCP_REG_CMD, 16);
        write(SCP_REG_ARG, CH1 ? CH1->nIdx : 0);
        write(SCP_REG_CMD, 17);
        write(SCP_REG_ARG, CH2 ? CH2->nIdx : 0);
        bool started = false;
        for (int t = 0; t < 10 && !started; ++t) started = comm->Write_1(SCP_REG_CMD, 21);
        if (!started) Raise(GetMsg(kSection, 51, "Can't start Scope!"));
        comm->CloseCom();
        if (!comm->InitCom(comm->PortIndex, 101, 9)) {
            gScopeErrCode = ".0050";
            Raise(GetMsg(kSection, 0, "Com Port Open Failed !"));
        }
        Sleep(500);
        std::vector<std::uint8_t> buf(kBufBytes);
        // Each capture averages only its own blocks.
        HS_SINK sink{CH1 ? CH1->queue : nullptr, CH2 ? CH2->queue : nullptr};
        nLastCh1 = nLastCh2 = 0;
        int r = 0;
        while (nState == SCPT_RP_HS && !Terminated()) {
            std::memset(buf.data(), 0, buf.size());  // bytes that did not arrive are no block
            if (comm->Read_Scope(buf.data(), r) == 0) {
                if (!PortStillThere(*comm, 101, 9)) {
                    gScopeErrCode = ".0050";
                    Raise(GetMsg(kSection, 0, "Com Port Open Failed !"));
                }
                Post(SCEV_ERROR, 1);
                Pause(300, SCPT_RP_HS);
                continue;
            }
            const HS_CHECK check = CheckHsBlocks(buf.data(), r + kHsReadBytes);
            if (!check.good) {
                gScopeErrCode = ".0111";
                gLastError = GetMsg(kSection, 1, "Check Data Formation Error !");
                Post(SCEV_ERROR, 2);
                // A bad read is dropped whole. If the offset isn't 0, the next read is longer by
                // that much and begins with the rest of the cut block, so it is given up too;
                // ending on a block boundary, it brings the offset back to 0 and the read after it
                // starts at a block.
                r = check.realign;
                continue;
            }
            const bool decoded = DecodeHsBlocks(buf.data(), r, sink);
            nLastCh1 = sink.last1;
            nLastCh2 = sink.last2;
            r = check.realign;
            if (decoded) {
                Post(SCEV_NEW_DATA, 320);
            } else {
                gScopeErrCode = ".0112";
                gLastError = GetMsg(kSection, 2, "Processing Data Buffer Error !");
                Post(SCEV_ERROR, 3);
            }
        }
        bool stopped = false;
        for (int t = 0; t < 10 && !stopped; ++t) stopped = comm->Write_1(SCP_REG_CMD, 23);
        if (!stopped) {
            const std::string text = GetMsg(kSection, 52, "Can't stop Scope!");
            Log(text);
            Raise(text);
        }
        // The drive answers at the user's settings again once the stream is off.
        if (!ReopenUserPort(*comm)) {
            gScopeErrCode = ".0050";
            Raise(GetMsg(kSection, 0, "Com Port Open Failed !"));
        }
        Relock(*comm, words);
        nState = SCPT_IDLE;
        Post(SCEV_ENDED, 0);
        lock.Release();
    } catch (const StepError& e) {
        gLastError = gLastError.get() + "\n\n#SErr12001 " + gScopeErrCode.get() + "\n" +
                     GetMsg(kSection, 52, "Scope Error!") + "\n\n" + e.text;
        // Whatever step failed, the port goes back to the user's settings and
        // the internal registers are closed again where the drive still answers.
        const std::string error = gLastError.get();
        if (ReopenUserPort(*comm)) Relock(*comm, words);
        gLastError = error;
        lock.Release();
        Post(SCEV_FAILED, 0);
        nState = SCPT_IDLE;
    }
}

// ---- state 39: T stream ----

void CScpRThread::RunTStream() {
    // Streams CH1 and CH2, chosen by one packed word. The internal registers are opened just to
    // set addresses, so the unlock words are read only when a channel is picked by address. They
    // are closed again before the stream is read, which is why the normal ending has no Relock.
    const bool ch1Adr = CH1 && CH1->ByAdr();
    const bool ch2Adr = CH2 && CH2->ByAdr();
    UnlockWords words;
    if ((ch1Adr || ch2Adr) && !ReadUnlockWords(words)) {
        Post(SCEV_FAILED, 0);
        nState = SCPT_IDLE;
        return;
    }
    CaptureLock lock;
    if (!lock.Take()) {
        Post(SCEV_NO_LOCK, 0);
        nState = SCPT_IDLE;
        return;
    }
    gScopeRunning = 1;
    gScopeErrCode = "";
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    try {
        auto write = [&](std::uint16_t reg, std::int32_t v, const char* where) {
            if (!comm->Write_1(reg, static_cast<std::uint16_t>(v))) {
                gScopeErrCode = ".0054";
                Raise(gLastError.get() + where);
            }
        };
        if (ch1Adr || ch2Adr) {
            write(SCP_REG_P2_08, words.w1, "");
            write(SCP_REG_P2_08, words.w2, "");
            if (ch1Adr) write(SCP_REG_ADR_CH1, CH1->nAssignedAdrV, " P6-12");
            if (ch2Adr) write(SCP_REG_ADR_CH2, CH2->nAssignedAdrV, " P6-13");
            write(SCP_REG_P2_08, 0, "");
            write(SCP_REG_P2_08, words.w2, "");
        }
        const int baud = nAssignBaud & 0xFFF;
        // CH1's item times 256 plus CH2's: items 3 and 5 give 773, and 10773 at baud 202.
        const std::int32_t w = (CH1 ? CH1->nIdx : 0) * 256 + (CH2 ? CH2->nIdx : 0) + (baud == 202 ? 10000 : 0);
        write(SCP_REG_T_CHANNELS, w, "");
        comm->CloseCom();
        if (!comm->InitCom(comm->PortIndex, baud, 6)) {
            gScopeErrCode = ".0050";
            Raise(GetMsg(kSection, 0, "Com Port Open Failed !"));
        }
        nPollMs = 400;
        CTimeOut keepAlive;
        keepAlive.Start(static_cast<std::uint32_t>(nPollMs));
        std::vector<std::uint8_t> buf(kBufBytes);
        // Each capture averages only its own blocks.
        HS_SINK sink{CH1 ? CH1->queue : nullptr, CH2 ? CH2->queue : nullptr};
        nLastCh1 = nLastCh2 = 0;
        int r = 0;
        nBlocksSincePost = 0;
        while (nState == SCPT_T_STREAM && !Terminated()) {
            if (keepAlive.Expired()) {
                // The channel word is sent again each time nPollMs has run out, 400 ms at first,
                // for as long as the stream is read.
                keepAlive.Start(static_cast<std::uint32_t>(nPollMs));
                comm->Send_Write_1(static_cast<std::uint8_t>(comm->Station & 0xFF), SCP_REG_T_CHANNELS,
                                   static_cast<std::uint16_t>(w));
            }
            std::memset(buf.data(), 0, buf.size());
            if (comm->Read_Scope(buf.data(), r) == 0) {
                // A silent drive is asked again, paced; a port that is gone
                // ends the capture.
                if (!PortStillThere(*comm, baud, 6)) {
                    gScopeErrCode = ".0050";
                    Raise(GetMsg(kSection, 0, "Com Port Open Failed !"));
                }
                Post(SCEV_ERROR, 1);
                Pause(300, SCPT_T_STREAM);
                continue;
            }
            const T_PARSE parse = ParseTBlocks(buf.data(), r + kHsReadBytes, sink);
            nLastCh1 = sink.last1;
            nLastCh2 = sink.last2;
            if (!parse.good) Post(SCEV_ERROR, 2);
            nBlocks = parse.blocks;
            nBlocksSincePost += parse.blocks;
            // Waiting for at least ten blocks keeps the number of messages down; the parameter
            // counts sample pairs.
            if (nBlocksSincePost > 9) {
                Post(SCEV_NEW_DATA, nBlocksSincePost * kHsPairs);
                nBlocksSincePost = 0;
            }
            r = parse.realign;
        }
        // No stop command is written: the channel word is no longer repeated and the port goes
        // back to the user's settings.
        ReopenUserPort(*comm);
        lock.Release();
        nState = SCPT_IDLE;
    } catch (const StepError& e) {
        gLastError = gLastError.get() + "\n\n#SErr12001 " + gScopeErrCode.get() + "\n" +
                     GetMsg(kSection, 3, "Scope Error !") + "\n\n" + e.text;
        lock.Release();
        Post(SCEV_FAILED, 0);
        nState = SCPT_IDLE;
    }
}

// ---- state 41: the stream-off of a link stream ----

void CScpRThread::StopLinkStream(const STREAM_STARTED& started, std::int32_t deviceTypeCode, HWND window,
                                 std::uint32_t message) {
    {
        // Can run beside the thread, so the job is passed under the mutex that RunStreamStop also
        // takes. It is stored before nState changes, as the thread may look for it as soon as it
        // sees the new state.
        std::lock_guard<std::mutex> hold(m_stopMutex);
        m_stopJob = STREAM_STOP_JOB{started, deviceTypeCode, window, message};
    }
    // State before Resume: woken without a job, Execute would suspend itself again.
    nState = SCPT_STREAM_STOP;
    Resume();
}

// Tries to end the stream, with pauses of 500 ms, until the drive has taken the stop, another
// state is given, the thread is terminated or no connection is left. Messages go to the window
// named in the job, not to hNotifyWnd.
void CScpRThread::RunStreamStop() {
    int reasonSaid = 0;
    while (nState == SCPT_STREAM_STOP && !Terminated()) {
        STREAM_STOP_JOB job;
        {
            std::lock_guard<std::mutex> hold(m_stopMutex);
            job = m_stopJob;
        }
        const std::shared_ptr<BASE_COMM> comm = GetComm();
        CaptureLock lock;
        const bool locked = lock.Take();
        if (locked) {
            // A capture given to the thread meanwhile has the drive now.
            if (nState != SCPT_STREAM_STOP) break;
            if (StopStreamCapture(*comm, job.device, job.started)) {
                PostMessage(job.window, job.message, SCEV_STOP_SENT, 0);
                break;
            }
        }
        // Freed before the pause, so that other users of the port get their turn between tries.
        lock.Release();
        // Off-line, or a port that is gone: no stream is left to end.
        if (!gOnLine.load() || !comm->IsOpen() || comm->PortLossSaid()) break;
        const int reason = locked ? SCSTOP_NO_ANSWER : SCSTOP_PORT_BUSY;
        // Told only when the reason changes: busy, busy, no answer makes two messages.
        if (reason != reasonSaid) PostMessage(job.window, job.message, SCEV_STOP_UNANSWERED, reason);
        reasonSaid = reason;
        Pause(500, SCPT_STREAM_STOP);
    }
    int stop = SCPT_STREAM_STOP;
    // A capture given meanwhile keeps its state; a plain store of SCPT_IDLE would wipe it out.
    nState.compare_exchange_strong(stop, SCPT_IDLE);
}

// ---- states 31 and 36: triggered capture ----

void CScpRThread::RunTriggered() {
    // One-shot capture: set up the drive, start the motion unless passive, wait for the trigger,
    // then read the samples one by one. A stop request is raised like a failure, so both go
    // through the same clean-up, and stopCaused tells them apart in the status posted there.
    bStopReq = 0;
    bPrToggled = 0;
    const auto cancel = [this] { return Terminated(); };
    UnlockWords words;
    if (!ReadUnlockWords(words)) {
        Post(SCEV_FAILED, 0);
        nState = SCPT_IDLE;
        return;
    }
    Post(SCEV_STEP, 6);
    Post(SCEV_STATUS, 1101);
    CTimeOut captureTimeOut, tick, motion;  // motion: initially expired
    CaptureLock lock;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    // Read once, so that servo-on and servo-off follow the same choice even if bPassive changes
    // during the capture.
    const bool passive = bPassive != 0;
    bool stopCaused = false;
    bool unlocked = false;
    int uploaded = 0;
    // The servo goes off once, when the motion time is over.
    bool servoOff = false;
    auto switchServoOff = [&] {
        if (servoOff) return;
        servoOff = true;
        SyncServoOff(cancel);
    };
    auto servoOffAfterMotion = [&] {
        while (!motion.Expired() && !Terminated()) Sleep(10);
        switchServoOff();
    };
    try {
        if (!lock.Take()) Raise(gLastError.get() + "\n Com user:" + std::to_string(gComLockOwner.load()));
        SyncStopGainMonitor(cancel);
        std::uint16_t fw = 0;
        if (!comm->Read_N(0, 1, &fw)) Raise(gLastError.get());
        nFwVer = static_cast<std::int16_t>(fw);
        // With firmware from 1012 on, or with the flag set, the drive is given the trigger type
        // and level; otherwise the loop further down follows the speed from here.
        const bool newTrigger = nFwVer >= 1012 || gDsp1kTrigger.load() != 0;
        auto write = [&](std::uint16_t reg, std::int32_t v) {
            if (!comm->Write_1(reg, static_cast<std::uint16_t>(v))) Raise(gLastError.get());
        };
        auto command = [&](int cmd, std::int32_t arg) {
            write(SCP_REG_CMD, cmd);
            write(SCP_REG_ARG, arg);
        };
        unlocked = true;
        write(SCP_REG_P2_08, words.w1);
        write(SCP_REG_P2_08, words.w2);
        write(SCP_REG_ITEM, 8);
        write(SCP_REG_CMD, 0);
        command(6, nCatchFreq);
        if (newTrigger) command(10, 0);
        const bool used1 = CH1 && CH1->bUsed, used2 = CH2 && CH2->bUsed;
        // Counted before the commands below: zero must raise here, as 900 is divided by it. One
        // channel gives 900, two give 450.
        nCH_NO = (used1 ? 1 : 0) + (used2 ? 1 : 0);
        if (nCH_NO == 0) Raise("No channel is used!");
        if (newTrigger) command(13, 900 / nCH_NO);
        command(5, nCH_NO);
        if (bAdvanceMode) {
            if (used1) command(1, CH1->nIdx);
            if (used2) command(nCH_NO == 2 ? 2 : 1, CH2->nIdx);
        } else {
            command(1, CH1 ? CH1->nIdx : 0);
        }
        if (newTrigger) {
            Post(SCEV_STATUS, nTrigType == 1 ? 1112 : nTrigType == 2 ? 1113 : 1114);
            command(9, nTrigType == 1 ? 5 : nTrigType == 2 ? 6 : 0);
            // The level goes from turns per minute to radians per second and is scaled by 32: 100
            // gives 100 * 6.283 / 60 * 32 = 335 after truncation.
            if (nTrigType == 1 || nTrigType == 2)
                command(12, static_cast<std::int32_t>(std::trunc(nTrgLevel * 6.283 * (1.0 / 60.0) * 32)));
        }
        if (!passive) {
            Post(SCEV_STATUS, 1102);
            SyncServoOn(cancel);
            Sleep(70);
            // bPrToggled flips with each accepted toggle, so 1 means the PR test was switched an
            // odd number of times and the clean-up has to switch it back.
            if (SyncTogglePrTest(cancel)) bPrToggled = bPrToggled ? 0 : 1;
            motion.Start(static_cast<std::uint32_t>(std::max(0, gScopeCaptureTimeoutMs.load())));
            if (gScopeArmDelayMs > 0) Sleep(static_cast<std::uint32_t>(gScopeArmDelayMs.load()));
        }
        if (!newTrigger) {
            if (nTrigType == 0) {
                Post(SCEV_STATUS, 1109);
            } else {
                const bool rising = nTrigType == 1;
                Post(SCEV_STATUS, rising ? 1110 : 1111);
                // The speed must first be on the other side of the level, so a motion already past
                // it doesn't trigger. Rising at 100: 120 does nothing, 80 arms, then 105 or
                // exactly 100 fires.
                bool armed = false;
                for (;;) {
                    if (bStopReq || Terminated()) {
                        stopCaused = true;
                        Raise(GetMsg(kSection, 16, "Abort Trigger ..."));
                    }
                    std::uint16_t s[2] = {};
                    if (!comm->Read_N(SCP_REG_BLOCK, 2, s)) Raise(gLastError.get());
                    // s[0] is the sample count; at 0 there is nothing new and the last speed
                    // stays. The sign is dropped, so both directions of travel compare alike.
                    if (s[0] != 0) nSpeed = static_cast<std::int16_t>(std::abs(static_cast<std::int16_t>(s[1])));
                    const int v = nSpeed;
                    if (rising) {
                        if (v < nTrgLevel)
                            armed = true;
                        else if (armed)
                            break;
                    } else {
                        if (v > nTrgLevel)
                            armed = true;
                        else if (armed)
                            break;
                    }
                }
                Post(SCEV_STATUS, 1109);
            }
        }
        write(SCP_REG_CMD, 7);
        Post(SCEV_STATUS, 1104);
        // Started after the logging command, so the speed wait above doesn't use up the 30 s.
        captureTimeOut.Start(30000);
        tick.Start(1000);
        for (;;) {
            if (bStopReq || Terminated()) {
                stopCaused = true;
                Raise(GetMsg(kSection, 4, "Skip waiting Trigger ..."));
            }
            if (!comm->Write_1(SCP_REG_ARG, 1)) Raise("902002:" + gLastError.get());
            std::uint16_t result = 0;
            if (!comm->Read_N(SCP_REG_RESULT, 1, &result)) Raise("902003:" + gLastError.get());
            bTrigHit = result == 1 ? 1 : 0;
            if (tick.Expired()) {
                Post(SCEV_STEP, 10);
                tick.Start(500);
            }
            // Tested before the timeout, so a hit that arrives on the last poll still counts.
            if (bTrigHit) break;
            if (captureTimeOut.Expired()) Raise(GetMsg(kSection, 5, "Logging Data Time out !"));
        }
        if (!passive) {
            Post(SCEV_STATUS, 1103);
            if (SyncTogglePrTest(cancel)) bPrToggled = bPrToggled ? 0 : 1;
            Sleep(70);
        }
        Post(SCEV_STATUS, 1107);
        write(SCP_REG_CMD, 8);
        Post(SCEV_STATUS, 1000);
        const int points = gScopePoints.load();
        // Each sample takes a write of its index and a read of the result. The motion time can run
        // out during such an upload, so the loops below also check the servo and the stop request.
        auto readSample = [&](int index) -> std::int16_t {
            write(SCP_REG_ARG, index);
            std::uint16_t v = 0;
            if (!comm->Read_N(SCP_REG_RESULT, 1, &v)) Raise(gLastError.get());
            return static_cast<std::int16_t>(v);
        };
        auto servoCheck = [&] {
            if (!passive && motion.Expired()) switchServoOff();
        };
        auto stopCheck = [&] {
            if (bStopReq || Terminated()) {
                stopCaused = true;
                Raise(GetMsg(kSection, 20, "Skip Uploading Data ..."));
            }
        };
        if (nCH_NO == 1) {
            CSCP_CHITEM_II* c = used1 ? CH1 : CH2;
            float* copy = used1 ? CopyA : CopyB;
            if (c->queue) c->queue->SetSize(points);
            for (int j = 0; j < points; ++j) {
                stopCheck();
                const std::int16_t v = readSample(j);
                if (c->queue) c->queue->IN_1(v);
                // The copy takes at most 1024 values, scaled, while the queue takes all points
                // raw.
                if (bAssign_x && copy && j < 1024) copy[j] = static_cast<float>(v * c->dCH_Scaler);
                uploaded = j + 1;
                if ((j + 1) % 8 == 0) {
                    Post(SCEV_UPLOAD, j);
                    servoCheck();
                }
            }
        } else {
            for (int j = 0; j < points; ++j) {
                stopCheck();
                // The two channels are interleaved in the drive: pair j lies at 2 * j and 2 * j +
                // 1, so pair 3 at 6 and 7. CH1 and CH2 are both non-null here, since nCH_NO
                // counted them as used.
                const std::int16_t a = readSample(2 * j);
                if (CH1->queue) CH1->queue->IN_1(a);
                const std::int16_t b = readSample(2 * j + 1);
                if (CH2->queue) CH2->queue->IN_1(b);
                if (bAssign_x && j < 1024) {
                    if (CopyA) CopyA[j] = static_cast<float>(a * CH1->dCH_Scaler);
                    if (CopyB) CopyB[j] = static_cast<float>(b * CH2->dCH_Scaler);
                }
                uploaded = j + 1;
                if ((j + 1) % 4 == 0) {
                    Post(SCEV_UPLOAD, j);
                    servoCheck();
                }
            }
        }
        Relock(*comm, words);
        lock.Release();
        if (!passive) {
            Post(SCEV_STATUS, 1106);
            servoOffAfterMotion();
        }
        if (bAssign_x) {
            // Fewer than 1024 points leave the end of the copies unwritten, so it is zeroed: 900
            // points clear 900 to 1023.
            for (int j = uploaded; j < 1024; ++j) {
                if (CopyA) CopyA[j] = 0;
                if (CopyB) CopyB[j] = 0;
            }
        }
        Post(SCEV_TRIG_DONE, 0);
        Post(SCEV_STATUS, 1108);
        Post(SCEV_STEP, 9);
        if (!passive) SyncStartGainMonitor(cancel);
        nState = SCPT_IDLE;
    } catch (const StepError& e) {
        // Without the lock nothing may be written to the drive, and before the unlock there is
        // nothing to close.
        if (unlocked && lock.Held()) Relock(*comm, words);
        lock.Release();
        if (bPrToggled) {
            if (SyncTogglePrTest(cancel)) bPrToggled = 0;
        }
        Sleep(70);
        if (!passive) {
            Post(SCEV_STATUS, 1106);
            servoOffAfterMotion();
        }
        gLastError = "Error :" + e.text;
        Post(SCEV_STATUS, stopCaused ? 1105 : 1116);
        Post(SCEV_STEP, 9);
        if (!passive) SyncStartGainMonitor(cancel);
        // Gives a running PR test up to 1 s to end by itself and toggles it only if it is still
        // running, as a toggle after its end would start it again.
        for (int waited = 0; gPrTestRunning && waited < 1000 && !Terminated(); waited += 10) Sleep(10);
        if (gPrTestRunning) SyncTogglePrTest(cancel);
        nState = SCPT_IDLE;
    }
}

}  // namespace kivo
