// The sampling thread of the older drive families' scope (R, R+, RT, T).
//
// One instance lives for the whole run (the main window's gScopeThread). A
// window fills the request fields while the thread is suspended, writes a
// state and resumes it; the thread holds the COM-port lock (owner 0x415) for
// the capture, pushes samples into the window's channel queues (it is their
// only producer) and posts its events to (hNotifyWnd, nNotifyMsg). The
// window stops a continuous capture by writing state 30, a triggered one
// with bStopReq and state 30; it then waits for event 10 (idle) before it
// lets go of the queues.
//
// Before the drive's internal registers are touched the two unlock words of
// [DriveAccess] (UnlockWord1, UnlockWord2) go to P2-08; while they are not
// set a capture that needs them ends with event 11 and the reason, nothing
// written.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/msg/Messages.h"
#include "platform/thread/WorkerThread.h"
#include "scope/ScopeRun.h"

namespace kivo {

class CQueue_Short;
class CSCP_CHITEM_II;

// Thread states (the command).
enum SCOPE_THREAD_STATE : int {
    SCPT_IDLE = 30,
    SCPT_TRIGGER_FFT = 31,  // triggered capture of the FFT analyser
    SCPT_R_CONTI = 33,      // polled continuous (R)
    SCPT_TRIGGER = 36,      // triggered capture (scope type 2)
    SCPT_RP_HS = 37,        // high-speed continuous (R+)
    SCPT_T_STREAM = 39,     // T stream
    SCPT_IDLE2 = 40,
    SCPT_STREAM_STOP = 41,  // the stream-off of a link stream (StopLinkStream)
};

// Events posted as (wParam, lParam).
enum SCOPE_THREAD_EVENT : int {
    SCEV_ERROR = 0,     // lParam 1 read failed, 2 bad block data, 3 processing failed
    SCEV_NEW_DATA = 1,  // lParam: new samples per channel
    SCEV_IDLE = 10,
    SCEV_FAILED = 11,  // text in gLastError
    SCEV_STEP = 14,    // lParam 6 clear, 9 terminated, 10 progress tick
    SCEV_STATUS = 15,  // lParam: message id 1000, 1101..1116
    SCEV_TRIG_DONE = 16,
    SCEV_UPLOAD = 17,  // lParam: sample index
    SCEV_R_DATA = 18,  // lParam: elapsed ms * 65536 + new samples
    SCEV_ENDED = 30,
    SCEV_GLITCH = 34,
    SCEV_NO_LOCK = 35,
    SCEV_STOP_UNANSWERED = 36,  // lParam SCSTOP_*: the stream-off did not go through; sent again, paced
    SCEV_STOP_SENT = 37,        // the drive took the stream-off
};
inline constexpr std::intptr_t SCSTOP_NO_ANSWER = 1;  // the drive did not answer it
inline constexpr std::intptr_t SCSTOP_PORT_BUSY = 2;  // the port lock stayed with another user

// Registers of the capture (16-bit families).
inline constexpr std::uint16_t SCP_REG_T_CHANNELS = 3;
inline constexpr std::uint16_t SCP_REG_P2_08 = 0x0208;
inline constexpr std::uint16_t SCP_REG_ITEM = 0x0600;     // + 12 * channel
inline constexpr std::uint16_t SCP_REG_BLOCK = 0x0601;    // + 12 * channel: count, then 9 samples
inline constexpr std::uint16_t SCP_REG_ADR_CH1 = 0x060C;  // P6-12
inline constexpr std::uint16_t SCP_REG_ADR_CH2 = 0x060D;  // P6-13
inline constexpr std::uint16_t SCP_REG_ARG = 1580;
inline constexpr std::uint16_t SCP_REG_RESULT = 1581;
inline constexpr std::uint16_t SCP_REG_CMD = 1582;

// ---- blocks of the R+ high-speed and T streams ----
// 130 bytes: 0xFF, 32 pairs (CH1, CH2) of int16 little-endian, and a byte
// that makes the sum of bytes 1..129 zero modulo 256.
inline constexpr int kHsBlockSize = 130;
inline constexpr int kHsPairs = 32;
inline constexpr int kHsReadBytes = 1300;  // ten blocks, read with the re-alignment count in front
bool BlockChecksumOk(const std::uint8_t* block);

// The previous block's last raw pair and the queues the samples go to. A
// sink starts each capture afresh: its first block has no previous pair.
struct HS_SINK {
    CQueue_Short* ch1 = nullptr;
    CQueue_Short* ch2 = nullptr;
    std::int16_t last1 = 0, last2 = 0;
    bool havePrevious = false;  // last1, last2 hold a pair of this capture
};
// One block: the first pair is averaged with the previous block's last pair
// (taken as it is in the first block of a capture).
void DecodeHsBlock(const std::uint8_t* block, HS_SINK& sink);

struct HS_CHECK {
    bool good = false;
    int realign = 0;  // bytes to read in front of the next ten blocks (0..129)
};
HS_CHECK CheckHsBlocks(const std::uint8_t* buf, int n);
// Decodes the ten blocks at 0, 130, .. 1170; refuses (false) when r is not 0.
bool DecodeHsBlocks(const std::uint8_t* buf, int r, HS_SINK& sink);

struct T_PARSE {
    bool good = false;
    int blocks = 0;   // blocks decoded
    int realign = 0;  // bytes missing to the next block boundary (0..129)
};
T_PARSE ParseTBlocks(const std::uint8_t* buf, int n, HS_SINK& sink);

// The location code of the last stream-capture error, shown after
// "#SErr12001", is gScopeErrCode (shell/Globals.h).

class CScpRThread : public CWorkerThread {
public:
    CScpRThread();
    ~CScpRThread() override;

    // ---- request and status ----
    std::atomic<int> nState{SCPT_IDLE};
    std::atomic<std::uint8_t> bStopReq{0};
    std::atomic<std::uint8_t> bPrToggled{0};
    std::atomic<std::uint8_t> bTrigHit{0};
    std::atomic<std::int16_t> nSpeed{0};
    std::atomic<std::int16_t> nFwVer{0};
    HWND hNotifyWnd = 0;
    std::uint32_t nNotifyMsg = MSG_SCOPE_EVENT;
    int nPollMs = 400;
    int nUserFormID = 0;  // 0 the scope window, 0x209 the FFT analyser
    std::uint8_t bPassive = 0;
    std::uint8_t bAdvanceMode = 0;
    CSCP_CHITEM_II* CH1 = nullptr;
    CSCP_CHITEM_II* CH2 = nullptr;
    CSCP_CHITEM_II* CH3 = nullptr;
    int nCH1Idx = 0, nCH2Idx = 0;
    int nCH_NO = 0;
    std::int16_t nCatchFreq = 0;
    std::int16_t nLastCh1 = 0, nLastCh2 = 0;  // of the capture running or last run
    std::int16_t nTrigType = 0;
    std::int16_t nCatchPoins = 0;
    std::int32_t nTrgLevel = 0;
    std::int16_t nAssignBaud = 0;  // T stream: the window's CSCP_INF::nAssignBaud
    std::uint8_t bAssign_x = 0;
    float* CopyA = nullptr;  // the analyser's buffers, 1024 floats each
    float* CopyB = nullptr;
    std::atomic<int> nBlocks{0};
    std::atomic<int> nBlocksSincePost{0};

    // Ends a stream of the streaming link from this thread, so that the
    // window's thread never waits for the port lock or the drive: the
    // drive's writes of StopStreamCapture are sent (under the lock) until
    // the drive takes them, the port is gone, or another capture is given
    // to the thread. Its events (SCEV_STOP_UNANSWERED, SCEV_STOP_SENT) go
    // to (window, message); the job keeps copies, nothing of the window.
    void StopLinkStream(const STREAM_STARTED& started, std::int32_t deviceTypeCode, HWND window,
                        std::uint32_t message);
    // The request fields as one line for the debug panel.
    std::string DumpSetting() const;
    void DumpSetting(std::string& out) const { out = DumpSetting(); }

protected:
    void Execute() override;

private:
    void Post(int w, std::intptr_t l) const;
    bool Cancelled() const;
    // Sleeps up to `ms` while the state stays `state` (a Stop ends it early).
    void Pause(int ms, int state) const;
    void RunPolled();
    void RunHighSpeed();
    void RunTStream();
    void RunTriggered();
    void RunStreamStop();

    struct STREAM_STOP_JOB {
        STREAM_STARTED started;
        std::int32_t device = 0;
        HWND window = 0;
        std::uint32_t message = MSG_SCOPE_EVENT;
    };
    std::mutex m_stopMutex;
    STREAM_STOP_JOB m_stopJob;  // under m_stopMutex
};

// The main window's thread, for the windows that give it requests (null
// before the main window has made it).
CScpRThread* ScopeThread();
void SetScopeThread(CScpRThread* thread);

}  // namespace kivo
