// Modbus RTU with a reader thread and the sample stream (connection type 2,
// the USB route of the newer drive series).
//
// Requests go to the drive as plain Modbus RTU frames. Everything the drive
// sends comes back as stream packets
//
//   [0xFE][L][type][payload: L - 3 bytes][check 1][check 2]
//
// L counts the bytes after itself (3 to 100). Check 1 starts at 0xFF and for
// each byte b from the type byte to the end of the payload becomes
// (check 1 XOR b) >> 1; check 2 is the 8-bit sum of the same bytes.
// Type 0 carries the Modbus answer, 9, 10 and 16 carry scope samples, 17 a
// status block that is only counted.
//
// All port input and output runs in the reader thread TComThrd. A request
// (any thread, one at a time under the request lock) hands its frame to the
// reader and polls for the answer. Every handed frame carries a ticket; the
// reader gives an answer only to the request whose frame it wrote last and
// that still waits for it, so an answer that comes after its request gave
// up is counted and dropped, never taken as the answer to the next one.
// After a request that may still be answered late (a time-out, a write sent
// without waiting for its echo), the next request first waits up to the
// answer time for that late answer to come and be dropped.
//
// Streamed samples are decoded through gStreamUnpack into the four channel
// queues that the stream's window registered (SetScopeBuffers). Events:
//   MSG_COMM_EVENT to gMainNotifyHandle:
//     (4, 1) / (4, 2)   write / read failure tolerated (debug "no break")
//     (4, 11) / (4, 12) write / read failure: the link is given up
//     (5, type)         a sample packet while streaming is off
//     (6, 14)           a packet could not be handled (no queue, bad decoder)
//     (6, 1)            the reader loop ended
//   MSG_SCOPE_EVENT (the notify message) to the notify window:
//     (1, n)   n new rows (the notify count)      (101, 16) a type 16 packet
//     (102, 0) the link was given up              (103, 1)  a Modbus answer during a capture
//     (104, 0) no data for 3000 ms during a capture, repeated every 3000 ms
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/Comm_base.h"
#include "platform/thread/WorkerThread.h"

namespace kivo {

class CZRW_COMM;

// ---- the unpack record of the sample stream ----

// Decodes the channel value at byte `pos` of the unpack buffer. Decoders
// read at most four bytes from `pos`.
using StreamDecoder = std::int32_t (*)(const std::uint8_t* buf, int pos);
std::int32_t DecodeStream16(const std::uint8_t* buf, int pos);  // little-endian signed 16 bits
std::int32_t DecodeStream32(const std::uint8_t* buf, int pos);  // little-endian signed 32 bits

struct STREAM_UNPACK {
    static constexpr int kSize = 20;
    static constexpr int kMaxPos = kSize - 4;
    // Byte 0 unused; 1..8 the current sample block; 1..9 the last type 16 payload.
    std::uint8_t buf[kSize] = {};
    // Where each channel's value lies in buf (1 to kMaxPos): channel 1 at 1,
    // channel 2 at 5, channel 3 at 3, channel 4 at 7.
    int pos[4] = {1, 5, 3, 7};
    StreamDecoder decode[4] = {DecodeStream16, DecodeStream16, DecodeStream16, DecodeStream16};
};
// Set by the window that starts a stream before it calls SetScopeBuffers;
// afterwards only the reader touches it.
extern STREAM_UNPACK gStreamUnpack;
// Zeroes the unpack buffer (before a stream starts).
void ClearStreamPacket();


// ---- stream packets ----

inline constexpr std::uint8_t kStreamStart = 0xFE;
inline constexpr int kStreamMinLength = 3;
inline constexpr int kStreamMaxLength = 100;

enum StreamType : std::uint8_t {
    STREAM_REPLY = 0,    // a Modbus RTU answer frame
    STREAM_BLOCKS = 9,   // 8 sample blocks of 8 bytes: 8 rows of four channels
    STREAM_PAIRS = 10,   // 8 times two 4-byte blocks: 16 rows of channels 1 and 3
    STREAM_ROW = 16,     // 9 bytes: one row (decoded one packet late)
    STREAM_STATUS = 17,  // 10 bytes, counted only
};

// wParam of MSG_COMM_EVENT and MSG_SCOPE_EVENT.
enum ZrwEvent : int {
    ZRW_COMM_PORT = 4,
    ZRW_COMM_STREAM_OFF = 5,
    ZRW_COMM_READER = 6,
    ZRW_SCOPE_ROWS = 1,
    ZRW_SCOPE_ROW16 = 101,
    ZRW_SCOPE_LINK_LOST = 102,
    ZRW_SCOPE_REPLY = 103,
    ZRW_SCOPE_NO_DATA = 104,
};

// Link counters of BASE_COMM that the reader advances.
enum ZrwLinkCounter : int {
    ZRW_LC_FAILED_ROUNDS = 0,  // rounds while a failure flag is set
    ZRW_LC_SHORT_READS = 1,
    ZRW_LC_SKIPPED = 2,       // bytes skipped while hunting for the start byte
    ZRW_LC_BAD_LENGTH = 3,    // length bytes over 100, sample payloads of the wrong size
    ZRW_LC_CHECK_FAILED = 4,  // packets with L below 3 or wrong check bytes
};

// Statistics elements.
enum ZrwStat : int { ZRW_ST_OTHER = 0, ZRW_ST_REPLY = 1, ZRW_ST_ROW16 = 3, ZRW_ST_STATUS = 4 };

// Reader thread commands.
inline constexpr int ZRW_CMD_PARK = 0;
inline constexpr int ZRW_CMD_RUN = 10;

// The reader thread: runs CZRW_COMM::ProcessIO while the command is 10 and
// suspends itself otherwise.
class TComThrd : public CWorkerThread {
public:
    explicit TComThrd(CZRW_COMM* comm) : m_comm(comm) {}
    ~TComThrd() override;

protected:
    void Execute() override;

private:
    CZRW_COMM* m_comm;
};

class CZRW_COMM : public virtual BASE_COMM {
public:
    // Largest counts whose frames fit a stream packet and the 100-byte buffers.
    static constexpr int kMaxReadRtu = 46;
    static constexpr int kMaxCfg = 16;
    static constexpr int kMaxWriteRtu = 45;
    static constexpr std::uint32_t kSendWaitMs = 1600;
    static constexpr std::uint32_t kNoDataMs = 3000;

    // Baud index: bits per second and read time-out constant (ms).
    struct BaudEntry {
        int bps;
        std::uint32_t readTimeoutMs;
    };
    struct FormatEntry {
        int dataBits;
        char parity;
        int stopBits;
    };
    static BaudEntry BaudOf(int baudIndex);
    static FormatEntry FormatOf(int protocolIndex);

    // The two check bytes over `n` bytes (type byte to end of payload).
    static void StreamChecks(const std::uint8_t* data, std::size_t n, std::uint8_t& check1, std::uint8_t& check2);
    // A packet body of L bytes (type, payload, check 1, check 2): L >= 3 and
    // both check bytes right.
    static bool CheckFrame(const std::uint8_t* body, int length);

    CZRW_COMM();
    ~CZRW_COMM() override;

    bool InitCom(int portIndex, int baudIndex, int protocolIndex) override;
    bool SetupCom(int baudIndex, int protocolIndex) override;
    bool CloseCom() override;
    bool Auto_Detect(AUTODETECT_INF_CLASS* job) override;
    bool Read_DeviceID_Auto(std::uint8_t station, DeviceID* out) override;
    bool Read_DeviceID_ASCII(std::uint8_t station, DeviceID* out) override;
    bool Read_DeviceID_RTU(std::uint8_t station, DeviceID* out) override;
    bool Read_CFG_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) override;
    bool Read_CFG_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) override;
    bool Read_CFG_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) override;
    // Re-opens the port after every failed try.
    bool Read_N_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) override;
    bool Read_N_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) override;
    bool Read_N_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) override;
    bool Write_1_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t value) override;
    bool Write_1_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t value) override;
    bool Write_1_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t value, bool waitAnswer) override;
    bool Write_N_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                      const std::uint16_t* values) override;
    bool Write_N_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                       const std::uint16_t* values) override;
    bool Write_N_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                     const std::uint16_t* values) override;
    bool Send_Write_1(std::uint8_t station, std::uint16_t address, std::uint16_t value) override;
    bool IsOpen() override;
    std::string GetTxText() override;
    std::string GetRxText() override;
    void ClearBuffers() override;
    std::int16_t GetExceptionCode() override;
    void SetRetry(int tries) override;
    int Read_Scope(std::uint8_t* buf, int size) override;
    bool IsComFailed() override;
    int GetThreadCmd() override;
    void ProcessIO() override;
    void SetThreadCmd(int command) override;
    TComThrd* GetComThread() override;
    int GetCounter() override;
    DCB* GetDCB(DCB* out) override;
    void SetNotify(HWND window, std::uint32_t message) override;
    void SetScopeBuffers(CQueue_Short* q1, CQueue_Short* q2, CQueue_Short* q3, CQueue_Short* q4) override;
    // The channel queues of the running stream (null where none), for the
    // debug pages.
    void ScopeBuffers(CQueue_Short* out[4]);
    // Returns once the reader has finished the packet it is handling: the
    // window may free its queues afterwards.
    void StopScopeStream() override;
    void ClearErrCounters() override;
    void SetNotifyCount(int samples) override;
    std::int32_t* GetErrCounters() override;
    std::int32_t* GetStatCounters() override;

    // The stream patch settings of BASE_COMM (PatchEnabled, PatchMode,
    // PatchValue), written so that the running reader may read them: a
    // window sets them through this rather than by plain stores.
    void SetPatch(bool enabled, int mode, int value);

    // Stores the reader command; 10 also resumes the reader.
    void RunThread(int command);
    // Appends the CRC-16 to the first `length` bytes of the send buffer.
    void AppendTxCRC(int length);
    // Checks the CRC-16 after the first `length` bytes of the last answer.
    bool CheckRxCRC(int length);

    // ---- state for the debug pages and tests ----
    int ReplyLength() const;
    std::int32_t PacketCount() const { return m_packetCount.load(); }
    std::uint32_t AnswerWaitMs() const { return m_answerWait.load(); }
    std::uint32_t SendWaitMs() const { return m_sendWait.load(); }
    bool StreamingOn() const { return m_streaming.load(); }
    // Answers that no request was waiting for (late or unasked), dropped.
    std::uint32_t DroppedReplies() const { return m_droppedReplies.load(); }
    // Code of the last failed hand-over or wait (2121071 ... 2121085), 0 if none.
    std::int32_t WaitErrCode() const { return m_waitErrCode.load(); }
    std::int32_t StatCounter(int i) const;
    std::int32_t LinkCounter(int i) const;
    // Bytes the reader last wrote to the port.
    std::uint32_t BytesSent() const { return m_bytesSent.load(); }

private:
    friend class TComThrd;

    // What a request waits for: its function code and, for the writes, the
    // echoed fields; an answer that does not fit is dropped as foreign.
    struct Expect {
        std::uint8_t function = 0;
        int station = -1;   // a write's station, which its echo names (255: any drive); -1: not compared
        int echoBytes = 0;  // bytes 2.. of the echo that must equal the request's
        std::uint8_t echo[4] = {};
    };
    enum class Stage { Done, SendFailed, AnswerFailed };

    void SetCode(int function, int cause = 0);
    bool Fail(int cause, const std::string& prefix, const std::string& failureText, bool withFrames);
    bool Refuse(int function, const std::string& prefix, const std::string& message);
    Stage Exchange(const std::uint8_t* pdu, int pduLen, bool waitAnswer, const Expect& expect);
    bool WaitTxDone(int length, std::uint32_t ticket);
    bool WaitRxDone(std::uint32_t ticket, const Expect& expect);
    void DrainLateAnswer();
    bool Fits(const Expect& expect, const std::uint8_t* answer, int n) const;
    void SetWaitFailure(int code, const std::string& text, bool pause);
    void PollPause(std::uint32_t startTick) const;
    bool LinkDown();
    std::uint16_t AnswerWord(int index) const;
    void WaitReaderParked();
    bool IsReaderThread() const;

    // Reader side.
    void ResetRx();
    bool SendPendingFrame();
    bool PortFailure(bool write, int err);
    void HandleBody(const std::uint8_t* body, int length);
    void HandleReply(const std::uint8_t* payload, int n);
    void HandleSamples(std::uint8_t type, const std::uint8_t* payload, int n);
    void AppendRow();
    void CheckStreamTargets() const;
    void CountLink(int i);
    void CountStat(int i);
    void PostMain(int kind, int code) const;
    void PostScope(int kind, int code) const;

    std::unique_ptr<TComThrd> m_thread;
    std::atomic<int> m_threadCmd{ZRW_CMD_PARK};
    std::atomic<bool> m_readerBusy{false};
    std::atomic<std::thread::id> m_readerId{};
    std::mutex m_portMutex;          // open and close of the port
    std::mutex m_requestMutex;       // one request at a time
    std::mutex m_txMutex;            // the send buffer between requester and reader
    mutable std::mutex m_textMutex;  // the shown request and answer
    std::mutex m_streamMutex;        // stream targets while the reader handles a sample packet

    std::atomic<HWND> m_notifyWnd{0};
    std::atomic<std::uint32_t> m_notifyMsg{MSG_SCOPE_EVENT};
    std::atomic<bool> m_sendFailed{false};
    std::atomic<bool> m_recvFailed{false};
    std::atomic<std::int32_t> m_packetCount{0};
    std::atomic<std::uint32_t> m_answerWait{2100};
    std::atomic<std::uint32_t> m_sendWait{kSendWaitMs};
    std::atomic<std::int32_t> m_waitErrCode{0};
    std::atomic<std::uint32_t> m_bytesSent{0};
    std::atomic<std::uint32_t> m_droppedReplies{0};

    // Hand-over. Tickets count from 1; 0 means none.
    std::uint32_t m_ticket = 0;                  // requester, under the request lock
    int m_sendLen = 0;                           // under m_txMutex
    std::atomic<std::uint32_t> m_sendTicket{0};  // frame waiting for the reader
    std::atomic<std::uint32_t> m_sentTicket{0};  // frame the reader wrote last
    std::atomic<std::uint32_t> m_openTicket{0};  // request waiting for its answer
    std::atomic<std::uint64_t> m_reply{0};       // ticket << 32 | length of the answer in RxBuf; 0 empty
    bool m_lateOwed = false;                     // requester: an answer may still come late

    // The last request and answer as the requester saw them (m_textMutex).
    std::uint8_t m_txShown[kBufferSize] = {};
    int m_txShownLen = 0;
    std::uint8_t m_answer[kBufferSize] = {};
    int m_answerLen = 0;

    // Stream targets (m_streamMutex).
    CQueue_Short* m_queues[4] = {};
    std::atomic<bool> m_streaming{false};
    std::uint32_t m_streamGen = 0;

    std::int32_t m_errCounters[20] = {};
    std::int32_t m_statCounters[20] = {};

    // Reader-only receive and stream state.
    std::uint8_t m_rx[256] = {};
    int m_need = 2;
    bool m_header = true;
    int m_write = 0;
    int m_parse = 0;
    int m_bodyLen = 0;
    std::uint32_t m_lastData = 0;
    std::uint32_t m_acceptTicket = 0;
    bool m_gapPending = false;
    bool m_haveLastRow = false;
    std::int32_t m_lastRow[4] = {};
    std::int16_t m_rowCounter = 0;
    std::uint32_t m_seenGen = 0;
};

}  // namespace kivo
