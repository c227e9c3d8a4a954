/*
 * Runs the serial link to a drive: requests go out as frames and come back inside a packet stream
 * that also carries scope samples. Callers build a request, hand it to the reader thread under a
 * ticket number and poll until an answer with the same ticket is published. The reader alone reads
 * and writes the running port; it checks each packet and routes it to the waiting request or to
 * four sample queues. Opening resets the shared tickets and flags before the reader is started,
 * and closing parks the reader before the port goes. A failure ends as a numeric code plus two
 * global texts.
 */
#include "link/Comm_zrw.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "link/Comm_kivo.h"
#include "link/PortList.h"
#include "link/Scope_ds.h"
#include "platform/serial/ComPortMap.h"
#include "platform/sync/Tick.h"
#include "platform/sync/TimeOut.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"

namespace kivo {

// The reader overwrites buf with the bytes of each sample packet and then calls decode[k] at
// pos[k] for each of the four channels. Those entries must be set before sample packets come in,
// since CheckStreamTargets throws when one is missing.
STREAM_UNPACK gStreamUnpack;

// Low byte first, then sign-extended: the bytes FE FF give 0xFFFE, which comes back as -2. The
// inner cast to 16 bits signed is what keeps negative samples negative in the wider result.
std::int32_t DecodeStream16(const std::uint8_t* buf, int pos) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(buf[pos] | buf[pos + 1] << 8));
}

std::int32_t DecodeStream32(const std::uint8_t* buf, int pos) {
    // Each byte is widened to unsigned before its shift. Without that the top byte would be
    // shifted as a signed int, and a value of 0x80 or more would run into the sign bit.
    const std::uint32_t v = static_cast<std::uint32_t>(buf[pos]) | static_cast<std::uint32_t>(buf[pos + 1]) << 8 |
                            static_cast<std::uint32_t>(buf[pos + 2]) << 16 |
                            static_cast<std::uint32_t>(buf[pos + 3]) << 24;
    return static_cast<std::int32_t>(v);
}

void ClearStreamPacket() { std::memset(gStreamUnpack.buf, 0, sizeof gStreamUnpack.buf); }

namespace {

// Enough for plain counters and settings where only the value itself matters. Where a flag
// publishes other data, as with tickets, replies and PatchEnabled, release and acquire are used
// instead.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Causes of this class's error codes.
enum : int {
    C_ALREADY_OPEN = 65,
    C_HW_LOCKOUT = 61,
    C_OPEN_ERROR = 62,
    C_OPEN_TRIES = 63,
    C_SETUP = 51,
    C_BUFFERS = 2,
    C_TIMEOUTS = 3,
    C_DCB = 4,
    C_SEND = 15,
    C_ANSWER = 16,
    C_LENGTH = 17,
    C_EXCEPTION = 9,
    C_EXCEPTION_19 = 19,
    C_BYTE_COUNT = 10,
    C_CRC = 12,
};

// The hand-over and answer waits.
constexpr int FN_WAIT = 121;
// Built like the codes of SetCode: 2121071 is 2 * 1000000 + 121 * 1000 + 71. They go into
// m_waitErrCode and at the head of the last-error text, while ErrCode gets the cause that the
// request method passes to Fail.
constexpr int W_RX_SEND_FAILED = 2121071;
constexpr int W_RX_TIMEOUT = 2121072;
constexpr int W_RX_LINK_DOWN = 2121073;
constexpr int W_RX_LINK_LOST = 2121075;
constexpr int W_TX_FAILED = 2121081;
constexpr int W_TX_TIMEOUT = 2121082;
constexpr int W_TX_LINK_DOWN = 2121083;
constexpr int W_TX_LINK_LOST = 2121085;

// The test runs after a header has been looked at or a read came up short, so a header read can
// bring m_write to 112 before a body is added. m_rx therefore needs room for 112 bytes plus the
// longest body, and raising this limit raises that need.
constexpr int kHeldLimit = 110;              // bytes held before the receive area is compacted
constexpr std::uint32_t kParkWaitMs = 3000;  // CloseCom waits this long for the reader to stop
constexpr std::uint32_t kReadFailPauseMs = 500;
constexpr std::uint32_t kLinkDownPauseMs = 50;

// errno of a CSerialPort failure text ("... (errno N)").
int ErrnoOf(const std::string& text) {
    // Searches from the end, so an earlier "(errno " inside the message does no harm; the 7 skips
    // that marker. Text without a usable number counts as EIO, which DeviceGone treats as a lost
    // device, so an unreadable failure ends the link.
    const auto p = text.rfind("(errno ");
    if (p == std::string::npos) return EIO;
    const int e = std::atoi(text.c_str() + p + 7);
    return e > 0 ? e : EIO;
}

// The errors that mean the device has gone or the port was closed: they
// end the link even with the debug "no break" option.
bool DeviceGone(int err) { return err == EIO || err == EBADF || err == ENXIO || err == ENODEV; }

std::string Hex2(std::uint8_t b) {
    // Two hex digits, the space and the closing zero fill the four bytes exactly.
    char s[4];
    std::snprintf(s, sizeof s, "%02X ", b);
    return s;
}

std::string BufferText(bool rtu, const std::uint8_t* buf, int count) {
    std::string s;
    // Stops at the buffer size even when count is larger, as count may come from a stored length.
    for (int i = 0; i < count && i < static_cast<int>(BASE_COMM::kBufferSize); ++i) {
        if (rtu)
            s += Hex2(buf[i]);
        else if (buf[i] == '\r')
            s += "\\CR";
        else if (buf[i] == '\n')
            s += "\\LF";
        else
            s += static_cast<char>(buf[i]);
    }
    return s;
}

std::string Fmt(const char* format, int a, int b, int c) {
    // A longer text is cut at 95 characters by snprintf, not written past the end.
    char s[96];
    std::snprintf(s, sizeof s, format, a, b, c);
    return s;
}

// Group, index and part of a register address for the failure prefixes.
int Bits(std::uint16_t a, int from, int n) { return (a >> from) & ((1 << n) - 1); }

// Ticket and length share one 64-bit value so that a single atomic store publishes both: ticket 5
// with 8 bytes is 0x0000000500000008. Ticket 0 is not handed out, so a filled slot differs from 0
// even for an empty answer, and 0 can mean "slot free".
std::uint32_t TicketOf(std::uint64_t r) { return static_cast<std::uint32_t>(r >> 32); }
int LengthOf(std::uint64_t r) { return static_cast<int>(r & 0xFFFFFFFFu); }
std::uint64_t PackReply(std::uint32_t ticket, int n) {
    return static_cast<std::uint64_t>(ticket) << 32 | static_cast<std::uint32_t>(n);
}

}  // namespace

// ---- reader thread ----

TComThrd::~TComThrd() {
    // The stop flag has to be set before the wait, or the join would wait for a loop that has no
    // reason to end.
    Terminate();
    WaitFor();
}

void TComThrd::Execute() {
    // Stored before the loop starts, because IsReaderThread compares against it when the reader
    // closes the port by itself.
    m_comm->m_readerId.store(std::this_thread::get_id());
    while (!Terminated()) {
        // Busy first, command second (CloseCom stores them the other way
        // round): either CloseCom sees the reader busy or the reader sees
        // the command that parks it.
        m_comm->m_readerBusy.store(true);
        if (m_comm->m_threadCmd.load() == ZRW_CMD_RUN) {
            // Comes back when the command is no longer ZRW_CMD_RUN or when the link was given up.
            // The loop then reads the command afresh, so a restart given in between is picked up
            // without a wake-up.
            m_comm->ProcessIO();
            m_comm->m_readerBusy.store(false);
            continue;
        }
        m_comm->m_readerBusy.store(false);
        SuspendSelf();
    }
}

// ---- tables and checks ----

CZRW_COMM::BaudEntry CZRW_COMM::BaudOf(int baudIndex) {
    // Each entry pairs the bit rate with a read timeout in milliseconds, and SetupCom takes 60
    // times that timeout as the wait for an answer: 35 gives 2100 ms at 9600, 5 gives 300 ms at
    // 115200. Index 1 and unknown indices get the 9600 entry.
    switch (baudIndex) {
    case 0: return {4800, 85};
    case 2: return {19200, 22};
    case 3: return {38400, 22};
    case 4: return {57600, 5};
    case 5: return {115200, 5};
    case 6: return {230400, 5};
    case 7: return {460800, 6};
    case 401: return {921600, 5};
    default: return {9600, 35};
    }
}

// Data bits, parity and stop bits. Indices 3 to 5 and 6 to 8 share the same three formats;
// SetupCom tells them apart through RtuFlag, which is set from 6 up. Index 0 and unknown ones get
// 7, N, 2.
CZRW_COMM::FormatEntry CZRW_COMM::FormatOf(int protocolIndex) {
    switch (protocolIndex) {
    case 1: return {7, 'E', 1};
    case 2: return {7, 'O', 1};
    case 3:
    case 6: return {8, 'N', 2};
    case 4:
    case 7: return {8, 'E', 1};
    case 5:
    case 8: return {8, 'O', 1};
    default: return {7, 'N', 2};
    }
}

// Two running checks over the same bytes: the first XORs each byte in and shifts right by one, the
// second is the sum modulo 256. For the bytes 01 02 the first goes FF, 7F, 3E and the second 00,
// 01, 03. The shift makes the first depend on byte order, which the sum does not see.
void CZRW_COMM::StreamChecks(const std::uint8_t* data, std::size_t n, std::uint8_t& check1, std::uint8_t& check2) {
    std::uint8_t c1 = 0xFF;
    std::uint8_t c2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        c1 = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c1 ^ data[i]) >> 1);
        c2 = static_cast<std::uint8_t>(c2 + data[i]);
    }
    check1 = c1;
    check2 = c2;
}

// A body is type, payload and the two check bytes, and length counts them all. The checks cover
// everything before the last two bytes, so the type byte is protected as well.
bool CZRW_COMM::CheckFrame(const std::uint8_t* body, int length) {
    if (length < kStreamMinLength) return false;
    std::uint8_t c1 = 0;
    std::uint8_t c2 = 0;
    StreamChecks(body, static_cast<std::size_t>(length - 2), c1, c2);
    return body[length - 2] == c1 && body[length - 1] == c2;
}

// ---- object ----

CZRW_COMM::CZRW_COMM() {
    OpenFlag = false;
    RetryLimit = 1;
    m_thread = std::make_unique<TComThrd>(this);  // suspended until RunThread(10)
}

CZRW_COMM::~CZRW_COMM() {
    // The queues are detached first, so the reader stops filling them while the port is still
    // being closed.
    StopScopeStream();
    CZRW_COMM::CloseCom();
    // CloseCom returns early when the port is not open and then leaves the command as it was, so
    // it is parked here in either case. The thread is joined before the members it uses are
    // destroyed.
    m_threadCmd.store(ZRW_CMD_PARK);
    m_thread.reset();  // ends and joins the reader
}

// Class, function and cause are packed in decimal, the cause in the last three digits. Fail relies
// on this to swap the cause and keep the rest, so a cause has to stay below 1000.
void CZRW_COMM::SetCode(int function, int cause) { ErrCode = COMM_CLASS_ZRW * 1000000 + function * 1000 + cause; }

bool CZRW_COMM::IsReaderThread() const { return std::this_thread::get_id() == m_readerId.load(); }

void CZRW_COMM::WaitReaderParked() {
    // The reader reaches this through PortFailure and CloseCom. Waiting for its own busy flag
    // would cost it the full time limit.
    if (IsReaderThread()) return;
    CTimeOut t;
    t.Start(kParkWaitMs);
    while (m_readerBusy.load() && !t.Expired()) Sleep(1);
}

void CZRW_COMM::PostMain(int kind, int code) const {
    PostMessage(gMainNotifyHandle.load(), MSG_COMM_EVENT, kind, code);
}

void CZRW_COMM::PostScope(int kind, int code) const {
    // The window is read before the message number, the reverse of the order in which SetNotify
    // stores them. A new window is thus not paired with the message of the one before.
    const HWND w = m_notifyWnd.load();
    if (w != 0) PostMessage(w, m_notifyMsg.load(), kind, code);
}

// The index is not checked here, so callers must pass a valid counter constant. The atomic
// reference lets other threads read the plain array while the reader counts.
void CZRW_COMM::CountLink(int i) { std::atomic_ref<std::int32_t>(LinkCounters[i]).fetch_add(1, kRelaxed); }

void CZRW_COMM::CountStat(int i) { std::atomic_ref<std::int32_t>(m_statCounters[i]).fetch_add(1, kRelaxed); }

std::int32_t CZRW_COMM::StatCounter(int i) const {
    if (i < 0 || i >= 20) return 0;
    return std::atomic_ref<const std::int32_t>(m_statCounters[i]).load(kRelaxed);
}

std::int32_t CZRW_COMM::LinkCounter(int i) const {
    if (i < 0 || i >= 8) return 0;
    return std::atomic_ref<const std::int32_t>(LinkCounters[i]).load(kRelaxed);
}

// ---- port ----

bool CZRW_COMM::InitCom(int portIndex, int baudIndex, int protocolIndex) {
    int cause = 0;
    int sysErr = 0;
    std::string failure;
    if (OpenFlag) {
        // A second open leaves the running link as it is.
        SetCode(FN_INITCOM, C_ALREADY_OPEN);
        failure = GetMsg("COMM", 1, "Com port already opened !");
        gLastError = ErrCauseText();
        gLastCommError = ErrFuncText() + "\n" + failure;
        return false;
    }
    std::lock_guard<std::mutex> portLock(m_portMutex);
    SetCode(FN_INITCOM);
    for (auto& c : LinkCounters) std::atomic_ref<std::int32_t>(c).store(0, kRelaxed);
    // Both flags stay set until the very end of a successful open. IsComFailed is therefore true
    // while opening and after a failed attempt, and requests are turned away by LinkDown.
    m_sendFailed = true;
    m_recvFailed = true;
    try {
        if (GetHWErrorNo() > 3) {
            cause = C_HW_LOCKOUT;
            failure = GetMsg("COMM", 28, "Maybe it can resolve this problem to unplug USB and plug it again!");
        } else {
            std::string path;
            // portIndex counts from 0 and COM numbers from 1, so index 2 looks up COM3.
            if (const IniStore ini = IniSettings()) path = CComPortMap(*ini).DevicePath(portIndex + 1);
            bool opened = false;
            // Only EINTR and EAGAIN lead to another attempt, each after a 5 ms pause, so six
            // refusals add about 30 ms. Any other error sets cause, which ends the loop at once;
            // an empty path goes that way as ENOENT.
            for (int attempt = 0; attempt < 6 && !opened && cause == 0; ++attempt) {
                int err = 0;
                if (path.empty())
                    err = ENOENT;  // no device has this COM number
                else if (Port.Open(path))
                    opened = true;
                else
                    err = ErrnoOf(Port.LastError());
                if (opened) break;
                if (err == EINTR || err == EAGAIN) {  // a passing refusal: try again
                    sysErr = err;
                    DelayMs(5);
                    continue;
                }
                sysErr = err;
                cause = C_OPEN_ERROR;
                failure = PortOpenFailureText(portIndex, path, err) + " \n\n" + CheckListIntroText() + "\n";
                if (err == ENOENT || err == ENODEV || err == ENXIO)
                    failure += GetMsg("COMM", 65, "Please check if you select the right COM port!");
                else
                    failure += " \n1. " + GetMsg("COMM", 61, "Please check if the device is power on!") + " \n2. " +
                               GetMsg("COMM", 62, "Please check if the COM is occupied!") + " \n3. " +
                               GetMsg("COMM", 63, "Unplug USB and plug it again! ");
            }
            // Reached only when all six attempts met a passing refusal, since a hard error has set
            // its cause already.
            if (!opened && cause == 0) {
                cause = C_OPEN_TRIES;
                failure = PortOpenFailureText(portIndex, path, sysErr) + " \n" +
                          GetMsg("COMM", 28, "Maybe it can resolve this problem to unplug USB and plug it again!");
            }
            if (cause == 0) {
                // The device is open from here on, and SetupCom needs it open to set the line. The
                // texts SetupCom leaves on failure are copied right away, because they are
                // overwritten further down.
                OpenFlag = true;
                m_portLostSaid = false;
                if (!SetupCom(baudIndex, protocolIndex)) {
                    cause = C_SETUP;
                    failure = gLastError.get() + "\n\n" + gLastCommError.get();
                    // An earlier attempt may have left EAGAIN here; cleared, it is not added to a
                    // set-up failure whose text already carries its own error.
                    sysErr = 0;
                }
            }
        }
    } catch (const std::exception& e) {
        cause = CAUSE_INIT_UNEXPECTED;
        failure = e.what();
    }
    if (cause != 0) {
        SetCode(FN_INITCOM, cause);
        SetHWErrorNo(-1);
        std::string text = ErrCauseText();
        if (cause == C_HW_LOCKOUT || cause == C_OPEN_ERROR || cause == C_OPEN_TRIES) text += "\n" + failure;
        gLastError = text;
        std::string detail = ErrFuncText() + "\n" + failure;
        // The open failures name their cause in their first line already.
        if (sysErr != 0 && cause != C_OPEN_ERROR && cause != C_OPEN_TRIES)
            detail += "\n\n[" + std::to_string(sysErr) + "]:" + std::strerror(sysErr);
        gLastCommError = detail;
        return false;
    }
    ReadAttempts = 3;
    // A failed purge only leaves a text behind; the open still succeeds.
    if (!Port.Purge(true, true)) {
        const int err = ErrnoOf(Port.LastError());
        gLastError = "CZRW_COMM::InitCom() PurgeComm() failed!  \n[" + std::to_string(err) + "]:" + std::strerror(err);
    }
    // Tickets and reply slot are emptied while the reader is still parked. If the reader ran
    // first, it could send a frame left from an earlier link.
    m_sendTicket.store(0);
    m_reply.store(0);
    m_sendFailed = false;
    m_recvFailed = false;
    SetHWErrorNo(0);
    LinkKind = 2;
    // Last step, as the reader uses the port, the tickets and both failure flags from the moment
    // it wakes.
    RunThread(ZRW_CMD_RUN);
    return true;
}

// Called by InitCom with m_portMutex held, so it must not lock that mutex again.
bool CZRW_COMM::SetupCom(int baudIndex, int protocolIndex) {
    SetCode(FN_SETUPCOM);
    const BaudEntry b = BaudOf(baudIndex);
    const FormatEntry f = FormatOf(protocolIndex);
    RtuFlag = protocolIndex > 5;

    // Port.SetUp further down gets the line settings directly from the two table entries. Dcb
    // holds the same settings in Win32 form, and GetDCB copies it out; 17 and 19 are the ASCII XON
    // and XOFF characters.
    Dcb = DCB{};
    Dcb.DCBlength = 28;
    Dcb.BaudRate = static_cast<std::uint32_t>(b.bps);
    Dcb.ByteSize = static_cast<std::uint8_t>(f.dataBits);
    Dcb.Parity = f.parity == 'E' ? EVENPARITY : f.parity == 'O' ? ODDPARITY : NOPARITY;
    Dcb.StopBits = f.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    Dcb.fBinary = 1;
    Dcb.fParity = 1;
    Dcb.fAbortOnError = 1;
    Dcb.XonLim = 100;
    Dcb.XoffLim = 100;
    Dcb.XonChar = 17;
    Dcb.XoffChar = 19;

    Timeouts = COMMTIMEOUTS{};
    Timeouts.ReadIntervalTimeout = 10;
    Timeouts.ReadTotalTimeoutConstant = b.readTimeoutMs;
    Timeouts.WriteTotalTimeoutConstant = 800;
    // A read timeout covers one quiet read, while an answer needs the request to travel, the drive
    // to work and perhaps sample packets to pass first. The send wait is twice the write timeout,
    // 1600 ms, since the reader may have to finish a read before it takes the frame.
    m_answerWait = b.readTimeoutMs * 60;
    m_sendWait = Timeouts.WriteTotalTimeoutConstant * 2;

    if (!Port.IsOpen() || !Port.SetUp(b.bps, f.dataBits, f.parity, f.stopBits)) {
        const int err = Port.IsOpen() ? ErrnoOf(Port.LastError()) : EBADF;
        SetCode(FN_SETUPCOM, C_DCB);
        const std::string text = "[" + std::to_string(err) + "]:" + std::strerror(err);
        gLastError = ErrCauseText();
        gLastCommError = ErrFuncText() + "\n" + text;
        return false;
    }
    Port.SetTimeouts(Timeouts);
    Port.Purge(true, true);
    return true;
}

bool CZRW_COMM::CloseCom() {
    try {
        if (!OpenFlag) return true;
        // Withdraws a frame that is not taken yet. The command is changed before the busy flag is
        // looked at, the counterpart to the order in TComThrd::Execute.
        m_sendTicket.store(0);
        m_threadCmd.store(ZRW_CMD_PARK);
        WaitReaderParked();  // the reader's port calls end before the port does
        // Locked only after the wait. The reader may be in CloseCom itself and need this mutex,
        // and holding it while waiting for the reader would block both until the time limit.
        // Whoever comes second finds the port closed and skips the purge.
        std::lock_guard<std::mutex> portLock(m_portMutex);
        if (Port.IsOpen()) {
            Port.Purge(true, true);
            Port.Close();
        }
        OpenFlag = false;
        return true;
    } catch (const std::exception& e) {
        gLastError = "#ZRErr102.0000 \n" + GetMsg("COMM", 102, "COM Port close failed!");
        gLastCommError = std::string("CZRW_COMM::CloseCom() Failed! :\n") + e.what();
        return false;
    }
}

bool CZRW_COMM::Auto_Detect(AUTODETECT_INF_CLASS*) { return false; }
bool CZRW_COMM::IsOpen() { return OpenFlag; }
bool CZRW_COMM::IsComFailed() { return m_sendFailed.load() || m_recvFailed.load(); }
int CZRW_COMM::GetThreadCmd() { return m_threadCmd.load(); }
// Only stores the command. A parked reader does not wake from this; RunThread also resumes it.
void CZRW_COMM::SetThreadCmd(int command) { m_threadCmd.store(command); }
TComThrd* CZRW_COMM::GetComThread() { return m_thread.get(); }
int CZRW_COMM::GetCounter() { return 0; }
int CZRW_COMM::Read_Scope(std::uint8_t*, int) { return 0; }
void CZRW_COMM::SetRetry(int tries) { RetryLimit = tries; }
std::int16_t CZRW_COMM::GetExceptionCode() { return static_cast<std::int16_t>(ModbusExcCode); }

void CZRW_COMM::RunThread(int command) {
    m_threadCmd.store(command);
    if (command == ZRW_CMD_RUN) m_thread->Resume();
}

DCB* CZRW_COMM::GetDCB(DCB* out) {
    // A null pointer is accepted and handed back unchanged.
    if (out) *out = Dcb;
    return out;
}

void CZRW_COMM::SetNotify(HWND window, std::uint32_t message) {
    m_notifyMsg.store(message);
    m_notifyWnd.store(window);
}

void CZRW_COMM::SetScopeBuffers(CQueue_Short* q1, CQueue_Short* q2, CQueue_Short* q3, CQueue_Short* q4) {
    // The queues stay the property of the caller, and all four must be given, or the first sample
    // packet makes CheckStreamTargets throw. The new generation number makes the reader drop its
    // row count and last row before it appends anything.
    std::lock_guard<std::mutex> lock(m_streamMutex);
    m_queues[0] = q1;
    m_queues[1] = q2;
    m_queues[2] = q3;
    m_queues[3] = q4;
    ++m_streamGen;  // a new stream: no gap of the last one carries over
    m_streaming = true;
}

void CZRW_COMM::ScopeBuffers(CQueue_Short* out[4]) {
    std::lock_guard<std::mutex> lock(m_streamMutex);
    // Copies the pointers only. The lock does not cover what the caller later does with the
    // queues.
    for (int i = 0; i < 4; ++i) out[i] = m_queues[i];
}

void CZRW_COMM::StopScopeStream() {
    // HandleSamples holds this mutex for a whole packet, so after the return the reader is out of
    // the queues and sees null pointers. Queues should be deleted only after this call.
    std::lock_guard<std::mutex> lock(m_streamMutex);
    m_streaming = false;
    for (auto& q : m_queues) q = nullptr;
}

void CZRW_COMM::ClearErrCounters() { std::memset(m_errCounters, 0, sizeof m_errCounters); }

void CZRW_COMM::SetNotifyCount(int samples) { std::atomic_ref<std::int32_t>(NotifyCount).store(samples, kRelaxed); }

void CZRW_COMM::SetPatch(bool enabled, int mode, int value) {
    std::atomic_ref<std::int32_t>(PatchMode).store(mode, kRelaxed);
    std::atomic_ref<std::int32_t>(PatchValue).store(value, kRelaxed);
    // Stored last with release order; HandleReply reads it with acquire, so a reader that sees the
    // patch enabled also sees the mode and value stored before it.
    std::atomic_ref<std::uint8_t>(PatchEnabled).store(enabled ? 1 : 0, std::memory_order_release);
}

std::int32_t* CZRW_COMM::GetErrCounters() { return m_errCounters; }
std::int32_t* CZRW_COMM::GetStatCounters() { return m_statCounters; }

int CZRW_COMM::ReplyLength() const { return LengthOf(m_reply.load()); }

// ---- texts ----

std::string CZRW_COMM::GetTxText() {
    // Reads the copy kept for display, so a text can be asked for while the next frame is already
    // being built in TxBuf.
    std::lock_guard<std::mutex> lock(m_textMutex);
    return BufferText(RtuFlag, m_txShown, m_txShownLen);
}

std::string CZRW_COMM::GetRxText() {
    std::lock_guard<std::mutex> lock(m_textMutex);
    return BufferText(RtuFlag, m_answer, m_answerLen);
}

void CZRW_COMM::ClearBuffers() {
    {
        // The two mutexes are taken one after the other here. Where they are nested, as in
        // Exchange, m_txMutex comes first and m_textMutex second; the opposite nesting could
        // deadlock.
        std::lock_guard<std::mutex> lock(m_txMutex);
        TxBuf[0] = 0;
    }
    std::lock_guard<std::mutex> lock(m_textMutex);
    m_txShown[0] = 0;
    m_answer[0] = 0;
    m_txShownLen = 0;
    m_answerLen = 0;
    TxCount = 0;
    RxCount = 0;
}

// ---- one request ----

void CZRW_COMM::AppendTxCRC(int length) {
    // The CRC covers the first length bytes and goes behind them low byte first, so TxBuf needs
    // two bytes more than the request. The caller holds m_txMutex.
    const std::uint16_t crc = CKIVO_COMM::Crc16(TxBuf, static_cast<std::size_t>(length));
    TxBuf[length] = static_cast<std::uint8_t>(crc & 0xFF);
    TxBuf[length + 1] = static_cast<std::uint8_t>(crc >> 8);
}

bool CZRW_COMM::CheckRxCRC(int length) {
    // length leaves out the CRC and often comes from the count byte of the drive, so it is held
    // against the received size before use. A count byte of 20 gives length 23 and needs 25 bytes.
    if (length < 0 || length + 2 > m_answerLen) return false;
    const std::uint16_t crc = CKIVO_COMM::Crc16(m_answer, static_cast<std::size_t>(length));
    return m_answer[length] == (crc & 0xFF) && m_answer[length + 1] == (crc >> 8);
}

std::uint16_t CZRW_COMM::AnswerWord(int index) const {
    // Data follows station, function and byte count, high byte first: word 0 is bytes 3 and 4,
    // word 1 bytes 5 and 6. The index is not checked, so the length of the answer must be verified
    // before.
    return static_cast<std::uint16_t>(m_answer[3 + 2 * index] << 8 | m_answer[4 + 2 * index]);
}

bool CZRW_COMM::LinkDown() { return IsComFailed() || !OpenFlag; }

void CZRW_COMM::PollPause(std::uint32_t startTick) const {
    // Answers on a fast link come within a millisecond: look often at first.
    if (static_cast<std::uint32_t>(GetTickCount() - startTick) < 2)
        Sleep(0);
    else
        Sleep(1);
}

void CZRW_COMM::SetWaitFailure(int code, const std::string& text, bool pause) {
    m_waitErrCode = code;
    gLastError = std::to_string(code) + text;
    // The pause slows down callers that keep asking while the link is down, as those calls would
    // otherwise fail at once.
    if (pause) Sleep(kLinkDownPauseMs);
}

// Hands the frame in TxBuf to the reader and waits until it is written. The ticket moves through
// two fields: m_sendTicket means waiting to be taken, m_sentTicket means written, and in between
// neither holds it.
bool CZRW_COMM::WaitTxDone(int length, std::uint32_t ticket) {
    if (LinkDown()) {
        SetWaitFailure(W_TX_LINK_DOWN, "", true);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_txMutex);
        m_sendLen = length;
        // Length and ticket change under the mutex that SendPendingFrame takes, so the reader
        // cannot pair a new ticket with the length of an older frame.
        m_sendTicket.store(ticket, std::memory_order_release);
    }
    CTimeOut t;
    t.Start(m_sendWait.load());
    bool lost = false;
    for (;;) {
        if (m_sentTicket.load(std::memory_order_acquire) == ticket) return true;
        // Tested before LinkDown, which is also true after a failed write. In the other order a
        // write error would be reported as a lost link.
        if (m_sendFailed.load()) break;
        if (LinkDown()) {
            lost = true;
            break;
        }
        if (t.Expired()) break;
        PollPause(t.start);
    }
    {
        // Withdraw the frame; when the reader has taken it already, its
        // answer may still come.
        std::lock_guard<std::mutex> lock(m_txMutex);
        if (m_sendTicket.load() == ticket)
            m_sendTicket.store(0);
        else if (m_sentTicket.load() != ticket)
            m_lateOwed = true;
    }
    if (m_sendFailed.load())
        SetWaitFailure(W_TX_FAILED, " : API WriteFile() Failed! \n", false);
    else if (lost)
        SetWaitFailure(W_TX_LINK_LOST, "", true);
    else
        SetWaitFailure(W_TX_TIMEOUT, " : " + GetMsg("COMM", 41, "Communiation Tiomout!"), false);
    return false;
}

// Decides whether a published reply belongs to this request. For function 0x06 it takes 0x06 or
// the exception 0x86. A negative expected station or 255 accepts any sender. Echo bytes are
// compared only in a normal answer that is long enough; a shorter one passes and is left to the
// length check of the caller.
bool CZRW_COMM::Fits(const Expect& expect, const std::uint8_t* a, int n) const {
    // The function, or its exception form (function 0xF0 has bit 7 set already).
    if (n < 2 || (a[1] != expect.function && a[1] != (expect.function | 0x80))) return false;
    if (expect.station >= 0 && expect.station != 255 && a[0] != expect.station) return false;
    if (a[1] == expect.function && expect.echoBytes > 0 && n >= 2 + expect.echoBytes)
        return std::memcmp(a + 2, expect.echo, static_cast<std::size_t>(expect.echoBytes)) == 0;
    return true;
}

bool CZRW_COMM::WaitRxDone(std::uint32_t ticket, const Expect& expect) {
    if (LinkDown()) {
        SetWaitFailure(W_RX_LINK_DOWN, "", true);
        return false;
    }
    CTimeOut t;
    t.Start(m_answerWait.load());
    bool foreign = false;
    for (;;) {
        std::uint64_t r = m_reply.load(std::memory_order_acquire);
        if (r != 0) {
            const int n = LengthOf(r);
            // The reader fills RxBuf only while m_reply is 0, so the bytes stay still as long as
            // the slot is taken. That is why they are copied to m_answer before the slot is freed.
            if (TicketOf(r) == ticket && Fits(expect, RxBuf, n)) {
                {
                    std::lock_guard<std::mutex> lock(m_textMutex);
                    std::memcpy(m_answer, RxBuf, static_cast<std::size_t>(n));
                    m_answerLen = n;
                    RxCount = static_cast<std::uint32_t>(n);
                }
                // Closed before the slot is freed, or a second answer to the same request could be
                // let in.
                m_openTicket.store(0);
                m_reply.store(0, std::memory_order_release);
                return true;
            }
            // Not the answer to this request: free the slot for the next one.
            foreign = true;
            // Counted like a reply the reader drops itself, since DrainLateAnswer watches this
            // number. The timer keeps running, so a string of foreign replies does not lengthen
            // the wait.
            m_droppedReplies.fetch_add(1);
            m_reply.compare_exchange_strong(r, 0, std::memory_order_acq_rel);
            continue;
        }
        if (m_recvFailed.load()) break;
        if (LinkDown()) {
            m_openTicket.store(0);
            SetWaitFailure(W_RX_LINK_LOST, "", true);
            return false;
        }
        if (t.Expired()) break;
        PollPause(t.start);
    }
    m_openTicket.store(0);
    m_reply.store(0, std::memory_order_release);
    if (m_sendFailed.load()) {
        SetWaitFailure(W_RX_SEND_FAILED, " : API WriteFile() Failed! \n", false);
    } else {
        m_lateOwed = true;  // the drive may still answer
        // The request went out; its answer did not come in time.
        SetWaitFailure(W_RX_TIMEOUT,
                       " : " + GetMsg("COMM", 41, "Communiation Tiomout!") + " \n" +
                           (foreign ? GetMsg("COMM", 43, "The size of access data is not complete!")
                                    : GetMsg("COMM", 42, "The size of access data is 0!")),
                       false);
    }
    return false;
}

// An answer that was given up or never waited for could otherwise be taken for the answer to the
// next request. One more dropped reply ends the wait early; if none comes, it lasts one full
// answer wait.
void CZRW_COMM::DrainLateAnswer() {
    if (!m_lateOwed) return;
    m_lateOwed = false;
    // No request is open now: whatever answer comes is dropped by the reader.
    const std::uint32_t before = m_droppedReplies.load();
    CTimeOut t;
    t.Start(m_answerWait.load());
    while (m_droppedReplies.load() == before && !LinkDown() && !t.Expired()) PollPause(t.start);
}

// Carries out one request and must be called with m_requestMutex held, which also guards
// m_lateOwed, m_ticket and the answer the caller reads afterwards. The pdu has no CRC yet; the two
// bytes are added here. The locks nest as request, then transmit, then text.
CZRW_COMM::Stage CZRW_COMM::Exchange(const std::uint8_t* pdu, int pduLen, bool waitAnswer, const Expect& expect) {
    const int length = pduLen + 2;
    {
        std::lock_guard<std::mutex> lock(m_txMutex);
        std::memcpy(TxBuf, pdu, static_cast<std::size_t>(pduLen));
        AppendTxCRC(pduLen);
        TxCount = static_cast<std::uint32_t>(length);
        std::lock_guard<std::mutex> text(m_textMutex);
        std::memcpy(m_txShown, TxBuf, static_cast<std::size_t>(length));
        m_txShownLen = length;
        // An earlier request's answer never passes for this one's.
        m_answerLen = 0;
    }
    m_reply.store(0, std::memory_order_release);
    m_waitErrCode = 0;
    DrainLateAnswer();
    // Ticket 0 stands for "none" in all ticket fields, so the count steps over it when it wraps.
    if (++m_ticket == 0) m_ticket = 1;
    const std::uint32_t ticket = m_ticket;
    // Opened before the frame is handed over, as a quick answer could otherwise arrive with no
    // open ticket and be dropped. An answer that comes before the frame is written is still
    // refused, because m_acceptTicket holds the older number.
    if (waitAnswer) m_openTicket.store(ticket, std::memory_order_release);
    if (!WaitTxDone(length, ticket)) {
        m_openTicket.store(0);
        return Stage::SendFailed;
    }
    if (!waitAnswer) {
        // Station 0 is left out, so after such a frame the next request does not wait for an echo.
        if (pdu[0] != 0) m_lateOwed = true;  // its echo comes with nobody waiting
        return Stage::Done;
    }
    return WaitRxDone(ticket, expect) ? Stage::Done : Stage::AnswerFailed;
}

bool CZRW_COMM::Fail(int cause, const std::string& prefix, const std::string& failureText, bool withFrames) {
    // Replaces the last three digits only: a code ending in 000 ends in 015 after C_SEND. The
    // function set by SetCode at the start of the request is kept.
    ErrCode = ErrCode - ErrCode % 1000 + cause;
    std::string text = prefix + ErrCauseText();
    // GetTxText and GetRxText lock m_textMutex, so Fail must be called without it.
    if (withFrames) text += " \n" + failureText + "\n CMD : " + GetTxText() + "\n    IN  : " + GetRxText();
    gLastError = text;
    gLastCommError = ErrFuncText() + "\n" + failureText;
    return false;
}

bool CZRW_COMM::Refuse(int function, const std::string& prefix, const std::string& message) {
    // For requests turned down before anything is sent. The shown frames are emptied so that the
    // texts do not display those of an earlier request next to this message.
    SetCode(function);
    {
        std::lock_guard<std::mutex> lock(m_textMutex);
        m_txShownLen = 0;  // nothing was sent
        m_answerLen = 0;
    }
    gLastError = prefix + ErrCauseText() + "\n" + message;
    gLastCommError = ErrFuncText() + "\n" + message;
    return false;
}

// Reads count words, and buf is written only after every check has passed, so a failure leaves it
// as it was. An answer holds station, function, byte count, data and CRC: 10 words make 25 bytes
// with a byte count of 20.
bool CZRW_COMM::Read_N_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) {
    const std::string prefix = "WW addr=" + std::to_string(address) + "=" +
                               Fmt(" P%d-%02d.%d  :  ", Bits(address, 8, 4), Bits(address, 1, 7), Bits(address, 13, 3));
    if (count > kMaxReadRtu) return Refuse(FN_READ_N_RTU, prefix, GetMsg("COMM", 4, "Read Exceeds MAX Data no. !"));
    std::lock_guard<std::mutex> lock(m_requestMutex);
    SetCode(FN_READ_N_RTU);
    const std::uint8_t pdu[] = {station,
                                0x03,
                                std::uint8_t(address >> 8),
                                std::uint8_t(address),
                                std::uint8_t(count >> 8),
                                std::uint8_t(count)};
    Expect e;
    e.function = 0x03;
    switch (Exchange(pdu, sizeof pdu, true, e)) {
    case Stage::SendFailed: return Fail(C_SEND, prefix, gLastError.get(), true);
    case Stage::AnswerFailed: return Fail(C_ANSWER, prefix, gLastError.get(), true);
    case Stage::Done: break;
    }
    const int n = m_answerLen;
    // Tested before the length, as an exception is always 5 bytes and would otherwise be reported
    // as a length error. For count 0 a normal answer has 5 bytes too, and bit 7 of the function
    // tells them apart.
    if (n == 5 && (m_answer[1] & 0x80)) {
        ModbusExcCode = m_answer[2];
        return Fail(C_EXCEPTION, prefix, "", false);
    }
    if (n != count * 2 + 5) return Fail(C_LENGTH, prefix, "Read Data Length Error !", false);
    // Taken as a signed byte, a byte count of 128 or more turns negative and does not match.
    // Halving lets 21 pass for 10 words, but CheckRxCRC then wants 26 bytes where 25 came and
    // refuses it.
    if (static_cast<std::int8_t>(m_answer[2]) / 2 != count) return Fail(C_BYTE_COUNT, prefix, "", false);
    if (!CheckRxCRC(m_answer[2] + 3)) return Fail(C_CRC, prefix, "", false);
    for (int i = 0; i < count; ++i) buf[i] = AnswerWord(i);
    return true;
}

bool CZRW_COMM::Read_DeviceID_RTU(std::uint8_t station, DeviceID* out) {
    std::lock_guard<std::mutex> lock(m_requestMutex);
    SetCode(FN_READ_DEVICEID_RTU);
    const std::uint8_t pdu[] = {station, 0x67, 0x00, 0x12, 0x00, 0x03};
    Expect e;
    e.function = 0x67;
    switch (Exchange(pdu, sizeof pdu, true, e)) {
    case Stage::SendFailed: return Fail(C_SEND, "", gLastError.get(), false);
    case Stage::AnswerFailed: return Fail(C_ANSWER, "", gLastError.get(), false);
    case Stage::Done: break;
    }
    const int n = m_answerLen;
    // Any other length with bit 7 set counts as an exception here, even one too short to hold a
    // code. Fits has made sure of the first two bytes only, hence the test of n before the code is
    // read.
    if (n != 11 && (m_answer[1] & 0x80)) {
        ModbusExcCode = n > 2 ? m_answer[2] : 0;
        return Fail(C_EXCEPTION_19, "", "", false);
    }
    // Three header bytes, three words and the CRC make 11; the CRC covers the first 9.
    if (n != 11) return Fail(C_LENGTH, "", "", false);
    if (m_answer[2] != 6) return Fail(C_BYTE_COUNT, "", "", false);
    if (!CheckRxCRC(9)) return Fail(C_CRC, "", "", false);
    out->family = static_cast<std::int16_t>(AnswerWord(0));
    out->series = static_cast<std::int16_t>(AnswerWord(1));
    out->subtype = static_cast<std::int16_t>(AnswerWord(2));
    return true;
}

bool CZRW_COMM::Read_CFG_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) {
    const std::string prefix =
        Fmt("Cfg P%d-%02d.%d  :  ", Bits(address, 8, 4), Bits(address, 1, 7), Bits(address, 13, 3));
    bool ok = false;
    if (count > kMaxCfg) {
        Refuse(FN_READ_CFG_RTU, prefix, GetMsg("COMM", 14, "Read CFG Exceeds MAX no. !"));
    } else {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        SetCode(FN_READ_CFG_RTU);
        // The request always asks for 16 words, and count only limits how many of them are copied.
        // kMaxCfg must therefore not exceed 16.
        const std::uint8_t pdu[] = {station, 0xF0, std::uint8_t(address >> 8), std::uint8_t(address), 0x00, 0x10};
        Expect e;
        e.function = 0xF0;
        const Stage s = Exchange(pdu, sizeof pdu, true, e);
        const int n = m_answerLen;
        if (s == Stage::SendFailed)
            Fail(C_SEND, prefix, gLastError.get(), false);
        else if (s == Stage::AnswerFailed)
            Fail(C_ANSWER, prefix, gLastError.get(), false);
        else if (n == 5) {
            ModbusExcCode = m_answer[2];
            Fail(C_EXCEPTION_19, prefix, "", false);
        } else if (n != 37)
            Fail(C_LENGTH, prefix, "", false);
        else if (m_answer[2] / 2 != 16)
            Fail(C_BYTE_COUNT, prefix, "", false);
        else if (!CheckRxCRC(m_answer[2] + 3))
            Fail(C_CRC, prefix, "", false);
        else {
            for (int i = 0; i < count; ++i) buf[i] = AnswerWord(i);
            ok = true;
        }
    }
    // The request mutex was released with the block above, so other requests can go on while the
    // messages are shown.
    if (!ok) {
        // Both texts to the user; the reason stays the last-error text.
        const std::string reason = gLastError.get();
        const std::string detail = gLastCommError.get();
        ShowMsg(reason);
        ShowMsg(detail);
        gLastError = reason;
    }
    return ok;
}

bool CZRW_COMM::Write_1_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t value, bool waitAnswer) {
    const std::string prefix =
        Fmt("Write_1: P%d-%02d.%d  :  ", Bits(address, 8, 8), Bits(address, 1, 7), Bits(address, 13, 3));
    std::lock_guard<std::mutex> lock(m_requestMutex);
    SetCode(FN_WRITE_1_RTU);
    const std::uint8_t pdu[] = {station,
                                0x06,
                                std::uint8_t(address >> 8),
                                std::uint8_t(address),
                                std::uint8_t(value >> 8),
                                std::uint8_t(value)};
    Expect e;
    e.function = 0x06;
    // A write answer repeats the request, so station, address and value must all match. The late
    // echo of another write is then dropped as foreign and not taken as this confirmation.
    e.station = station;
    e.echoBytes = 4;
    std::memcpy(e.echo, pdu + 2, 4);
    switch (Exchange(pdu, sizeof pdu, waitAnswer, e)) {
    case Stage::SendFailed: return Fail(C_SEND, prefix, gLastError.get(), false);
    case Stage::AnswerFailed: return Fail(C_ANSWER, prefix, gLastError.get(), false);
    case Stage::Done: break;
    }
    // True at this point means that the frame was written to the port. Whether the drive took the
    // value is not known.
    if (!waitAnswer) return true;
    const int n = m_answerLen;
    if (n == 8) {
        if (!CheckRxCRC(6)) return Fail(C_CRC, prefix, "", false);
        return true;
    }
    if (n == 5 && (m_answer[1] & 0x80)) {
        ModbusExcCode = m_answer[2];
        return Fail(C_EXCEPTION, prefix, "", false);
    }
    return Fail(C_BYTE_COUNT, prefix, "", false);
}

bool CZRW_COMM::Write_N_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                            const std::uint16_t* values) {
    const std::string prefix = Fmt("Write_N: P%d-%02d.%d  :  ", static_cast<std::int8_t>(address >> 8),
                                   Bits(address, 1, 7), Bits(address, 13, 3));
    // Must come before the array below is filled, as its size allows for kMaxWriteRtu values and
    // no more.
    if (count > kMaxWriteRtu) return Refuse(FN_WRITE_N_RTU, prefix, GetMsg("COMM", 18, "Write Exceeds MAX Data no. !"));
    std::lock_guard<std::mutex> lock(m_requestMutex);
    SetCode(FN_WRITE_N_RTU);
    // Seven header bytes, then each value high byte first. Three values give a byte count of 6 and
    // 13 bytes, or 15 on the wire with the CRC. The answer repeats only the address and the number
    // of words, so those four bytes are the echo.
    std::uint8_t pdu[7 + 2 * kMaxWriteRtu] = {station,
                                              0x10,
                                              std::uint8_t(address >> 8),
                                              std::uint8_t(address),
                                              std::uint8_t(count >> 8),
                                              std::uint8_t(count),
                                              std::uint8_t(2 * count)};
    for (int i = 0; i < count; ++i) {
        pdu[7 + 2 * i] = static_cast<std::uint8_t>(values[i] >> 8);
        pdu[8 + 2 * i] = static_cast<std::uint8_t>(values[i]);
    }
    Expect e;
    e.function = 0x10;
    e.station = station;
    e.echoBytes = 4;
    std::memcpy(e.echo, pdu + 2, 4);
    switch (Exchange(pdu, 7 + 2 * count, true, e)) {
    case Stage::SendFailed: return Fail(C_SEND, prefix, gLastError.get(), false);
    case Stage::AnswerFailed: return Fail(C_ANSWER, prefix, gLastError.get(), false);
    case Stage::Done: break;
    }
    const int n = m_answerLen;
    if (n == 5 && (m_answer[1] & 0x80)) {
        ModbusExcCode = m_answer[2];
        return Fail(C_EXCEPTION, prefix, "", false);
    }
    if (n != 8) return Fail(C_LENGTH, prefix, "", false);
    if (!CheckRxCRC(6)) return Fail(C_CRC, prefix, "", false);
    return true;
}

bool CZRW_COMM::Send_Write_1(std::uint8_t station, std::uint16_t address, std::uint16_t value) {
    // Returns without reading the echo. The next request first waits for it in DrainLateAnswer and
    // can take longer for that reason.
    return Write_1_RTU(station, address, value, false);
}

bool CZRW_COMM::Read_DeviceID_ASCII(std::uint8_t, DeviceID*) { return false; }
bool CZRW_COMM::Read_CFG_ASCII(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t*) { return false; }
bool CZRW_COMM::Read_N_ASCII(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t*) { return false; }
bool CZRW_COMM::Write_1_ASCII(std::uint8_t, std::uint16_t, std::uint16_t) { return false; }
bool CZRW_COMM::Write_N_ASCII(std::uint8_t, std::uint16_t, std::uint16_t, const std::uint16_t*) { return false; }

// ---- retried forms ----

bool CZRW_COMM::Read_DeviceID_Auto(std::uint8_t station, DeviceID* out) { return RetryDeviceID(station, out); }

bool CZRW_COMM::Read_CFG_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) {
    return RetryCFG(station, address, count, buf);
}

bool CZRW_COMM::Read_N_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) {
    // The port is opened again with this object's own settings.
    return RetryRead_N(station, address, count, buf, true);
}

bool CZRW_COMM::Write_1_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t value) {
    return RetryWrite_1(station, address, value);
}

bool CZRW_COMM::Write_N_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                             const std::uint16_t* values) {
    return RetryWrite_N(station, address, count, values);
}

// ---- the reader ----

void CZRW_COMM::ResetRx() {
    // The first two bytes of a packet are the start byte and the body length, so the reader asks
    // for two. m_write marks the end of the received bytes, m_parse the next one to look at and
    // m_need how many are still missing.
    m_need = 2;
    m_header = true;
    m_write = 0;
    m_parse = 0;
}

bool CZRW_COMM::SendPendingFrame() {
    // The frame is copied under the mutex and written without it, so a slow port does not hold up
    // a caller that wants to withdraw or build a frame.
    std::uint8_t frame[kBufferSize];
    int length = 0;
    std::uint32_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(m_txMutex);
        ticket = m_sendTicket.load();
        if (ticket == 0) return true;
        length = std::clamp(m_sendLen, 0, static_cast<int>(kBufferSize));
        std::memcpy(frame, TxBuf, static_cast<std::size_t>(length));
        // Marks the frame as taken. From here on WaitTxDone can no longer withdraw it and expects
        // a late answer instead.
        m_sendTicket.store(0);
    }
    std::size_t written = 0;
    const bool ok = Port.Write(frame, static_cast<std::size_t>(length), written);
    m_bytesSent = static_cast<std::uint32_t>(written);
    if (!ok) return PortFailure(true, ErrnoOf(Port.LastError()));
    // Set before the caller is told that the frame is out, and only after a successful write.
    // After a failed write the ticket is not reported as sent.
    m_acceptTicket = ticket;  // only answers after this frame count for it
    m_sentTicket.store(ticket, std::memory_order_release);
    return true;
}

// False when the reader gives the link up.
bool CZRW_COMM::PortFailure(bool write, int err) {
    if (write) {
        gLastError = "WriteFile() Failed! : \n[" + std::to_string(err) + "]: \n" + std::strerror(err);
    } else {
        gLastError = "ReadFile() Failed: \n[" + std::to_string(err) + "]:" + std::strerror(err);
        CTimeOut t;
        // Keeps a failing read from spinning, in steps of 10 ms so that a command to park is
        // noticed soon.
        t.Start(kReadFailPauseMs);
        while (!t.Expired() && m_threadCmd.load() == ZRW_CMD_RUN) Sleep(10);
    }
    std::atomic_ref<std::uint8_t> noBreak(NoBreakCount);
    // With the option on, a passing error is only reported and the link goes on. After a write
    // error the waiting request then ends by its own timeout, because its ticket is not marked as
    // sent.
    if (noBreak.load(kRelaxed) != 0 && !DeviceGone(err)) {
        PostMain(ZRW_COMM_PORT, write ? 1 : 2);
        noBreak.store(static_cast<std::uint8_t>(noBreak.load(kRelaxed) + 1), kRelaxed);
        return true;
    }
    if (write)
        m_sendFailed = true;
    else
        m_recvFailed = true;
    if (gOnLine.load()) m_portLostSaid = true;
    PostMain(ZRW_COMM_PORT, write ? 11 : 12);
    PostScope(ZRW_SCOPE_LINK_LOST, 0);
    // Called after the failure flag is set, so a waiting request finds the failure and not just a
    // closed port. It also parks the command, which sends the thread to sleep after ProcessIO
    // returns.
    CloseCom();
    return false;
}

// One round sends a waiting frame, reads what is missing and, once enough is there, looks at a
// header or a body. Sending and reading take turns on this one thread, so a frame waits at most
// for the read in progress.
void CZRW_COMM::ProcessIO() {
    ResetRx();
    m_lastData = GetTickCount();
    m_gapPending = false;
    m_haveLastRow = false;
    while (m_threadCmd.load() == ZRW_CMD_RUN) {
        if (m_sendTicket.load(std::memory_order_acquire) != 0 && !SendPendingFrame()) break;
        if (m_sendFailed.load() || m_recvFailed.load()) CountLink(ZRW_LC_FAILED_ROUNDS);
        // The unsigned difference stays right when the tick counter wraps: 0x00000005 - 0xFFFFFFFB
        // is 10 ms. Resetting m_lastData makes the message repeat once per kNoDataMs and not in
        // each round.
        if (gScopeRunning.load() == 1 && static_cast<std::uint32_t>(GetTickCount() - m_lastData) > kNoDataMs) {
            m_lastData = GetTickCount();
            PostScope(ZRW_SCOPE_NO_DATA, 0);
        }

        std::size_t got = 0;
        // A length byte of 0 leaves nothing to read, and the empty body goes straight on to
        // HandleBody.
        if (m_need > 0) {
            const bool ok = Port.Read(m_rx + m_write, static_cast<std::size_t>(m_need), got);
            // Counted before the result is looked at, so bytes that came in ahead of a read error
            // are kept.
            m_need -= static_cast<int>(got);
            m_write += static_cast<int>(got);
            if (!ok) {
                if (!PortFailure(false, ErrnoOf(Port.LastError()))) break;
                continue;
            }
        }
        // A short read is normal: the missing count is kept and the next round goes on from there,
        // after a chance to send.
        if (m_need != 0) {
            CountLink(ZRW_LC_SHORT_READS);
            if (m_write > kHeldLimit) {
                // Keep the unparsed bytes: a partly received packet survives.
                std::memmove(m_rx, m_rx + m_parse, static_cast<std::size_t>(m_write - m_parse));
                m_write -= m_parse;
                m_parse = 0;
            }
            continue;
        }
        m_lastData = GetTickCount();

        if (m_header) {
            const std::uint8_t b = m_rx[m_parse++];
            if (b != kStreamStart) {
                CountLink(ZRW_LC_SKIPPED);
                m_need = 1;  // slide the window by one byte
            } else {
                const std::uint8_t length = m_rx[m_parse];
                if (length > kStreamMaxLength) {
                    CountLink(ZRW_LC_BAD_LENGTH);
                    // The length byte is not consumed in this case. With the start byte twice in a
                    // row, the second one becomes the start and the byte after it the length;
                    // otherwise a real packet would be lost.
                    if (length == kStreamStart) {
                        m_need = 1;  // it may itself be the next start byte
                    } else {
                        ++m_parse;
                        m_need = 2;
                    }
                } else {
                    ++m_parse;
                    m_header = false;
                    m_bodyLen = length;
                    m_need = length;
                }
            }
            // Bytes skipped while searching stay in front of m_parse and would fill the buffer on
            // a noisy line. At most the one byte that may start a packet is moved to the front.
            if (m_header && m_write > kHeldLimit) {
                std::memmove(m_rx, m_rx + m_parse, static_cast<std::size_t>(m_write - m_parse));
                m_write -= m_parse;
                m_parse = 0;
            }
            continue;
        }

        HandleBody(m_rx + m_parse, m_bodyLen);
        ResetRx();
    }
    // Posted on each way out of the loop, whether the reader was parked or gave the link up.
    PostMain(ZRW_COMM_READER, 1);
}

void CZRW_COMM::HandleBody(const std::uint8_t* body, int length) {
    if (!CheckFrame(body, length)) {
        CountLink(ZRW_LC_CHECK_FAILED);
        return;
    }
    const std::uint8_t type = body[0];
    const std::uint8_t* payload = body + 1;
    // The type byte and the two checks are not payload, so a length of 67 leaves 64 bytes.
    const int n = length - 3;
    try {
        switch (type) {
        case STREAM_REPLY: HandleReply(payload, n); break;
        case STREAM_BLOCKS:
        case STREAM_PAIRS:
        case STREAM_ROW:
        case STREAM_STATUS: HandleSamples(type, payload, n); break;
        default: CountStat(ZRW_ST_OTHER); break;
        }
        m_packetCount.fetch_add(1);
    } catch (const std::exception&) {
        PostMain(ZRW_COMM_READER, 14);
    }
}

void CZRW_COMM::HandleReply(const std::uint8_t* payload, int n) {
    CountStat(ZRW_ST_REPLY);
    // The answer goes to the request whose frame was written last, when
    // that request still waits and has not been answered yet.
    const std::uint32_t open = m_openTicket.load(std::memory_order_acquire);
    // All three tests are needed: a request is waiting, its frame was the last one written, and
    // the slot is free. The last one also protects RxBuf, which a caller may be copying from.
    if (open != 0 && open == m_acceptTicket && m_reply.load(std::memory_order_acquire) == 0) {
        std::memcpy(RxBuf, payload, static_cast<std::size_t>(n));
        // Published after the bytes are in place; the acquire load in WaitRxDone then sees the
        // complete answer.
        m_reply.store(PackReply(open, n), std::memory_order_release);
    } else {
        m_droppedReplies.fetch_add(1);
    }

    if (gScopeRunning.load() != 1 || m_notifyWnd.load() == 0) return;
    PostScope(ZRW_SCOPE_REPLY, 1);
    if (std::atomic_ref<std::uint8_t>(PatchEnabled).load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> lock(m_streamMutex);
    if (!m_streaming) return;  // the queues may be gone
    if (m_seenGen != m_streamGen) {
        m_seenGen = m_streamGen;
        m_gapPending = false;
        m_haveLastRow = false;
        m_rowCounter = 0;
    }
    const std::int32_t mode = std::atomic_ref<std::int32_t>(PatchMode).load(kRelaxed);
    // Mode 0 fills the pause left by an answer with eight copies of PatchValue in each queue. Mode
    // 1 only notes the gap, and the next STREAM_BLOCKS packet fills it, since the fill needs the
    // value that follows.
    if (mode == 0) {
        CheckStreamTargets();
        std::int32_t fill[8];
        std::fill(std::begin(fill), std::end(fill), std::atomic_ref<std::int32_t>(PatchValue).load(kRelaxed));
        for (CQueue_Short* q : m_queues) q->IN_N(fill, 8, 0);
        ++m_rowCounter;
    } else if (mode == 1) {
        m_gapPending = true;
    }
}

// Run before any queue is written, so a missing entry cannot leave the queues with different
// lengths. Positions start at 1 because the packet bytes are copied to buf + 1.
void CZRW_COMM::CheckStreamTargets() const {
    for (int k = 0; k < 4; ++k) {
        if (m_queues[k] == nullptr) throw std::runtime_error("no queue for channel " + std::to_string(k + 1));
        if (gStreamUnpack.decode[k] == nullptr || gStreamUnpack.pos[k] < 1 ||
            gStreamUnpack.pos[k] > STREAM_UNPACK::kMaxPos)
            throw std::runtime_error("no decoder for channel " + std::to_string(k + 1));
    }
}

void CZRW_COMM::AppendRow() {
    const STREAM_UNPACK& u = gStreamUnpack;
    // Gives each queue exactly one value, which keeps the four channels in step.
    for (int k = 0; k < 4; ++k) m_queues[k]->IN_1(u.decode[k](u.buf, u.pos[k]));
}

void CZRW_COMM::HandleSamples(std::uint8_t type, const std::uint8_t* payload, int n) {
    // Held for the whole packet, so StopScopeStream waits until the queues are no longer in use.
    std::lock_guard<std::mutex> lock(m_streamMutex);
    if (!m_streaming) {
        PostMain(ZRW_COMM_STREAM_OFF, type);
        return;
    }
    if (m_seenGen != m_streamGen) {
        m_seenGen = m_streamGen;
        m_gapPending = false;
        m_haveLastRow = false;
        m_rowCounter = 0;
    }
    if (type == STREAM_STATUS) {
        CountStat(ZRW_ST_STATUS);
        return;
    }
    // A packet whose payload does not fit its type carries no rows.
    const int wanted = type == STREAM_ROW ? 9 : 64;
    // A block packet carries 8 rows of 8 bytes and a pair packet 64 bytes as well; a row packet
    // has 9.
    if (n != wanted) {
        CountLink(ZRW_LC_BAD_LENGTH);
        return;
    }
    CheckStreamTargets();
    STREAM_UNPACK& u = gStreamUnpack;
    auto decode = [&u](int k) { return u.decode[k](u.buf, u.pos[k]); };

    if (type == STREAM_BLOCKS) {
        for (int b = 0; b < 8; ++b) {
            // Copied before the gap is filled, as the fill decodes the first new row from this
            // buffer. That row itself is appended after the fill.
            std::memcpy(u.buf + 1, payload + 8 * b, 8);
            if (b == 0 && m_gapPending) {
                m_gapPending = false;
                if (m_haveLastRow) {
                    // The rows the drive could not send while it answered.
                    for (int k = 0; k < 4; ++k) {
                        const std::int64_t last = m_lastRow[k];
                        // Eight values spread between the last row and the new one make nine
                        // steps: from 100 to 190 the step is 10 and the fill runs 110 to 180. The
                        // 64-bit difference cannot overflow for 32-bit samples. The division drops
                        // the rest, so from 0 to 10 the fill is 1 to 8.
                        const std::int64_t step = (static_cast<std::int64_t>(decode(k)) - last) / 9;
                        std::int32_t fill[8];
                        for (int i = 0; i < 8; ++i) fill[i] = static_cast<std::int32_t>(last + (i + 1) * step);
                        m_queues[k]->IN_N(fill, 8, 0);
                    }
                    ++m_rowCounter;
                }
            }
            AppendRow();
            ++m_rowCounter;
        }
        // The buffer still holds the eighth block, so this is the last row appended and the start
        // of the next fill.
        for (int k = 0; k < 4; ++k) m_lastRow[k] = decode(k);
        m_haveLastRow = true;
    } else if (type == STREAM_PAIRS) {
        for (int pair = 0; pair < 8; ++pair) {
            for (int half = 0; half < 2; ++half) {
                const int off = pair * 8 + half * 4;
                // The window moves 4 bytes at a time but copies up to 8, so neighbours overlap.
                // The last one starts at 60 and has only 4 bytes left; the buffer is zeroed first
                // so that its other half holds nothing from the window before.
                const int take = std::min(8, 64 - off);
                std::memset(u.buf + 1, 0, 8);
                std::memcpy(u.buf + 1, payload + off, static_cast<std::size_t>(take));
                m_queues[0]->IN_1(decode(0));
                // Channels 2 and 4 have no data in this type and get zeros, so all four queues
                // grow by the same 16 values per packet.
                m_queues[1]->IN_1(0);
                m_queues[2]->IN_1(decode(2));
                m_queues[3]->IN_1(0);
            }
            m_rowCounter = static_cast<std::int16_t>(m_rowCounter + 2);
        }
    } else {  // STREAM_ROW: the row of the previous packet, then this packet's bytes
        PostScope(ZRW_SCOPE_ROW16, 16);
        // Appended before the new bytes are copied, so this type runs one packet behind. The first
        // packet appends what the buffer held before, which is zeros after ClearStreamPacket.
        AppendRow();
        std::memcpy(u.buf + 1, payload, 9);
        ++m_rowCounter;
        CountStat(ZRW_ST_ROW16);
    }
    const std::int32_t notify = std::atomic_ref<std::int32_t>(NotifyCount).load(kRelaxed);
    // Tested once per packet, so the count can pass the limit: with a limit of 100 and 8 rows per
    // packet it fires at 104. The message carries the limit and not the count, and the surplus is
    // not carried over.
    if (m_rowCounter >= notify) {
        m_rowCounter = 0;
        PostScope(ZRW_SCOPE_ROWS, notify);
    }
}

}  // namespace kivo
