/*
 * Talks to the drive as Modbus master over a serial port, one request and one answer at a time, in
 * ASCII or RTU framing. The read and write methods only describe a request and its payload;
 * Transact frames and sends it, collects the answer by length and checks it, and then the values
 * are taken from RxBuf. A failed exchange ends in Fail, which sets cause and texts, empties the
 * port and may arm a guard that the next Transact waits out. The port must have been opened by
 * InitCom, and since buffers and error code are shared by all requests, exchanges must not
 * overlap.
 */
#include "link/Comm_kivo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "link/PortList.h"
#include "platform/serial/ComPortMap.h"
#include "platform/sync/TimeOut.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/Texts.h"

namespace kivo {
namespace {

// Accepts both letter cases. The -1 lies outside 0 to 15, so a damaged character cannot pass for a
// digit.
int HexVal(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The byte that two hex characters encode; -1 when they are not hex.
int HexByte(const std::uint8_t* p) {
    // The characters '3' and 'F' give 3 * 16 + 15 = 63.
    const int hi = HexVal(p[0]);
    const int lo = HexVal(p[1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

constexpr char kHex[] = "0123456789ABCDEF";

// errno of a CSerialPort failure text ("... (errno N)").
int ErrnoOf(const std::string& text) {
    // Searches from the end, so the same words earlier in the text, say within a path, do not win.
    // The 7 skips the length of the marker itself.
    const auto p = text.rfind("(errno ");
    if (p == std::string::npos) return EIO;
    const int e = std::atoi(text.c_str() + p + 7);
    // Text that holds no positive number becomes EIO. The result is thus never 0, which InitCom
    // would take for a port that opened.
    return e > 0 ? e : EIO;
}

std::string SysText(int err) { return std::to_string(static_cast<unsigned>(err)) + ":" + std::strerror(err); }

}  // namespace

// ---- tables and checksums ----

CKIVO_COMM::BaudEntry CKIVO_COMM::BaudOf(int baudIndex) {
    // The second number is the time in ms that one read call may take. At index 1 an answer
    // collected with 4 calls is awaited for at most 4 * 120 = 480 ms, so a changed entry also
    // changes how long a silent drive holds up its caller.
    switch (baudIndex) {
    case 0: return {4800, 170};
    case 1: return {9600, 120};
    case 2: return {19200, 50};
    case 3: return {38400, 50};
    case 4: return {57600, 15};
    case 5: return {115200, 15};
    case 6: return {230400, 35};
    case 7: return {460800, 35};
    case 101: return {115200, 148};
    case 201: return {115200, 148};
    case 202: return {230400, 68};
    default: return {9600, 35};
    }
}

CKIVO_COMM::FormatEntry CKIVO_COMM::FormatOf(int protocolIndex) {
    // Formats 3 to 5 and 6 to 8 set the line alike and differ in framing alone. The 7-bit formats
    // 0 to 2 are ASCII, as RTU sends whole binary bytes.
    const bool rtu = protocolIndex > 5;
    switch (protocolIndex) {
    case 0: return {rtu, 7, 'N', 2};
    case 1: return {rtu, 7, 'E', 1};
    case 2: return {rtu, 7, 'O', 1};
    case 3: return {rtu, 8, 'N', 2};
    case 4: return {rtu, 8, 'E', 1};
    case 5: return {rtu, 8, 'O', 1};
    case 6: return {rtu, 8, 'N', 2};
    case 7: return {rtu, 8, 'E', 1};
    case 8: return {rtu, 8, 'O', 1};
    case 9: return {rtu, 8, 'N', 1};
    default: return {rtu, 7, 'N', 2};
    }
}

// The two's complement of the byte sum, so that the bytes and their LRC add up to 0 modulo 256.
// For 01 03 00 00 00 01 the sum is 5 and the LRC 0xFB.
std::uint8_t CKIVO_COMM::Lrc(const std::uint8_t* bytes, std::size_t n) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
    return static_cast<std::uint8_t>(-sum);
}

// The Modbus CRC, processed from the lowest bit up. For 01 03 00 00 00 01 it returns 0x0A84, which
// travels low byte first as 84 0A.
std::uint16_t CKIVO_COMM::Crc16(const std::uint8_t* bytes, std::size_t n) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// ---- object ----

CKIVO_COMM::CKIVO_COMM() {
    OpenFlag = false;
    RetryLimit = 1;
}

// The port has to be closed here, because the base destructor reaches only its own empty CloseCom.
// The qualified name states which version runs, as virtual calls no longer go further down during
// destruction.
CKIVO_COMM::~CKIVO_COMM() { CKIVO_COMM::CloseCom(); }

// An RTU register read without an answer becomes 1 * 1000000 + 212 * 1000 + 7 = 1212007.
void CKIVO_COMM::SetCode(int function, int cause) { ErrCode = COMM_CLASS_KIVO * 1000000 + function * 1000 + cause; }

// The common end of a failed exchange. It always returns false, so checks can return its result
// directly. SetCode must have named the function before, because only the last three digits are
// replaced here: 1212000 with cause 12 becomes 1212012.
bool CKIVO_COMM::Fail(int cause, const std::string& message) {
    ErrCode = ErrCode - ErrCode % 1000 + cause;
    // Nothing was sent (a refused count), or the answer was a whole, intact
    // exception frame: the line is in step. Otherwise what is still coming
    // must not reach the next request.
    if (cause != CAUSE_NONE && cause != CAUSE_EXCEPTION) ArmGuard();
    // Both texts are built from ErrCode, the exception code and the buffers, so all of these must
    // be final by now.
    gLastError = ErrCauseText();
    gLastCommError = ErrFuncText() + "\n" + message;
    if (Port.IsOpen()) Port.Purge(true, true);
    return false;
}

bool CKIVO_COMM::RefuseCount(int function, const std::string& message) {
    SetCode(function);
    // The zero counts also keep the frames of the previous exchange out of the failure text.
    TxCount = 0;  // nothing was sent
    RxCount = 0;
    return Fail(CAUSE_NONE, message);
}

// ---- port ----

bool CKIVO_COMM::InitCom(int portIndex, int baudIndex, int protocolIndex) {
    try {
        // A port that is already open is left as it is, and the error code is not touched. Callers
        // must use CloseCom before opening with other settings.
        if (OpenFlag) {
            const std::string msg = GetMsg("COMM", 1, "Com port already opened !");
            gLastError = ErrCauseText() + "\n" + msg;
            gLastCommError = ErrFuncText() + "\n" + msg;
            return false;
        }
        SetCode(FN_INITCOM);
        std::string path;
        // COM numbers start at 1, so index 2 looks up COM3. Without settings the path stays empty
        // and is treated like an unknown COM number.
        if (const IniStore ini = IniSettings()) path = CComPortMap(*ini).DevicePath(portIndex + 1);
        int err = 0;
        if (path.empty())
            err = ENOENT;  // no device has this COM number
        else if (!Port.Open(path))
            err = ErrnoOf(Port.LastError());
        if (err != 0) {
            SetCode(FN_INITCOM, CAUSE_OPEN);
            std::string text = PortOpenFailureText(portIndex, path, err) + " \n\n" + CheckListIntroText() + "\n";
            // These three errors mean that the device does not exist, so the advice is to choose
            // another port. Others, such as a busy port, lead to the list on power, occupation and
            // replugging.
            if (err == ENOENT || err == ENODEV || err == ENXIO)
                text += GetMsg("COMM", 65, "Please check if you select the right COM port!");
            else
                text += " \n1. " + GetMsg("COMM", 61, "Please check if the device is power on!") + " \n2. " +
                        GetMsg("COMM", 62, "Please check if the COM is occupied!") + " \n3. " +
                        GetMsg("COMM", 63, "Unplug USB and plug it again! ");
            gLastError = text;
            gLastCommError = ErrFuncText() + "\n" + text;
            return false;
        }
        // Set before SetupCom, so that the flag agrees with the open port even when the set-up
        // fails, and CloseCom is known to be due.
        OpenFlag = true;
        if (!SetupCom(baudIndex, protocolIndex)) {
            // The port stays open: the next InitCom needs a CloseCom first.
            SetCode(FN_INITCOM, CAUSE_INIT_SETUP);
            // SetupCom has just written its own texts; they are replaced by ones naming InitCom,
            // and m_setupMessage carries the system's reason over.
            gLastError = ErrCauseText() + "\n" + m_setupMessage;
            gLastCommError = ErrFuncText() + "\n" + m_setupMessage;
            return false;
        }
        // Allows 4 read calls for each answer, since NewRequest adds one.
        ReadAttempts = 3;
        return true;
    } catch (const std::exception& e) {
        // Taken first, since the calls below may change errno.
        const int err = errno;
        SetCode(FN_INITCOM, CAUSE_INIT_UNEXPECTED);
        gLastError = ErrCodeText() + " \nGetLastError()=" + SysText(err);
        gLastCommError = ErrFuncText() + "\n" + e.what();
        return false;
    }
}

// Sets rate, format and time limits of a port that is already open. On a closed port it stores its
// settings and returns false, which Auto_Detect uses to learn that the port must be opened first.
bool CKIVO_COMM::SetupCom(int baudIndex, int protocolIndex) {
    SetCode(FN_SETUPCOM);
    const BaudEntry b = BaudOf(baudIndex);
    const FormatEntry f = FormatOf(protocolIndex);
    RtuFlag = f.rtu;

    // A record for GetDCB callers. The port itself is set by the SetUp call below, so a new
    // setting has to be entered in both places.
    Dcb = DCB{};
    Dcb.DCBlength = 28;
    Dcb.BaudRate = static_cast<std::uint32_t>(b.bps);
    Dcb.ByteSize = static_cast<std::uint8_t>(f.dataBits);
    Dcb.Parity = f.parity == 'E' ? EVENPARITY : f.parity == 'O' ? ODDPARITY : NOPARITY;
    Dcb.StopBits = f.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    Dcb.fBinary = 1;
    Dcb.fParity = f.parity == 'N' ? 0 : 1;
    Dcb.fDtrControl = DTR_CONTROL_ENABLE;
    Dcb.fRtsControl = RTS_CONTROL_ENABLE;
    Dcb.XonLim = 100;
    Dcb.XoffLim = 100;
    Dcb.XonChar = 0x11;
    Dcb.XoffChar = 0x13;

    Timeouts = COMMTIMEOUTS{};
    // A gap of 13 ms between bytes ends a read call early, so one answer may arrive over several
    // calls; this is why they are counted. The constant below bounds a call in which nothing
    // arrives, and with a multiplier of 0 it does not grow with the requested length.
    Timeouts.ReadIntervalTimeout = 13;
    Timeouts.ReadTotalTimeoutMultiplier = 0;
    Timeouts.ReadTotalTimeoutConstant = b.readTimeoutMs;
    Timeouts.WriteTotalTimeoutMultiplier = 0;
    Timeouts.WriteTotalTimeoutConstant = 800;
    Port.SetTimeouts(Timeouts);
    // Bytes received under the old rate or format would be garbage to the next request.
    if (Port.IsOpen()) Port.Purge(true, true);

    // The guard compares these two to tell whether a failed request was made on the same line
    // setting.
    m_lineBaud = baudIndex;
    m_lineProtocol = protocolIndex;
    if (!Port.SetUp(b.bps, f.dataBits, f.parity, f.stopBits)) {  // also refuses a closed port
        const int err = ErrnoOf(Port.LastError());
        SetCode(FN_SETUPCOM, CAUSE_SETUP);
        m_setupMessage = GetMsg("COMM", 2, "DCB Set Error !") + "\nGetLastError=" + SysText(err);
        gLastError = ErrCauseText();
        gLastCommError = ErrFuncText() + "\n" + m_setupMessage;
        return false;
    }
    Port.SetDTR(true);  // no modem lines on a pseudo-terminal: ignored there
    Port.SetRTS(true);
    return true;
}

// May be called repeatedly, and on a port that never opened. The flag is cleared in either case,
// so a following InitCom is not refused.
bool CKIVO_COMM::CloseCom() {
    if (Port.IsOpen()) {
        Port.Purge(true, true);
        Port.Close();
    }
    OpenFlag = false;
    return true;
}

bool CKIVO_COMM::IsOpen() { return OpenFlag; }

// ---- the quiet-line guard ----

void CKIVO_COMM::ArmGuard() {
    // The percentage scales the longest answer wait of the failed request: 480 ms at 50 percent
    // gives a guard of 240 ms. Zero switches the guard off.
    const int percent = ReadQuietGuard();
    m_guard.pending = percent > 0 && Port.IsOpen();
    if (!m_guard.pending) return;
    m_guard.since = std::chrono::steady_clock::now();
    // The product is formed in 64 bits, so a large percentage cannot overflow it before the
    // division.
    m_guard.length = std::chrono::milliseconds(std::uint64_t(m_answerWaitMs) * std::uint64_t(percent) / 100);
    // Path, rate and format identify the line on which the old answer could still arrive.
    m_guard.path = Port.DevicePath();
    m_guard.baud = m_lineBaud;
    m_guard.protocol = m_lineProtocol;
}

// Waits until the line has been quiet for the guard time since the failure
// (time that has passed since counts), reading and throwing away whatever
// arrives. A line set up anew at another rate or format, or another port,
// cannot carry the old answer and is not waited for. A line that never falls
// silent is given up after ten guard times.
void CKIVO_COMM::WaitQuietLine() {
    if (!m_guard.pending) return;
    // Cleared before anything else, so each failure is waited out at most once, whichever way this
    // method ends.
    m_guard.pending = false;
    if (!Port.IsOpen() || Port.DevicePath() != m_guard.path || m_lineBaud != m_guard.baud ||
        m_lineProtocol != m_guard.protocol)
        return;
    using Clock = std::chrono::steady_clock;
    // The waiting reads need other time limits. They are put back after the loop, because Transact
    // works out its answer wait from the port's current ones.
    const COMMTIMEOUTS saved = Port.GetTimeouts();
    COMMTIMEOUTS t = saved;
    t.ReadIntervalTimeout = MAXDWORD;  // with the multiplier MAXDWORD: back with the first bytes
    t.ReadTotalTimeoutMultiplier = MAXDWORD;
    // Counted from the failure: if the guard is 240 ms and 200 ms have gone by, 40 ms remain. Even
    // when all of it has passed, one read is made, so bytes that came in the meantime are noticed.
    auto quietUntil = m_guard.since + m_guard.length;
    const auto giveUp = Clock::now() + 10 * m_guard.length;
    std::uint8_t scrap[256];
    for (;;) {
        const auto now = Clock::now();
        // Rounded up, because a remainder of 0.4 ms cut to 0 would make the loop spin until the
        // deadline.
        t.ReadTotalTimeoutConstant =
            quietUntil > now
                ? static_cast<std::uint32_t>(std::chrono::ceil<std::chrono::milliseconds>(quietUntil - now).count())
                : 0;
        Port.SetTimeouts(t);
        std::size_t got = 0;
        if (!Port.Read(scrap, sizeof scrap, got)) break;  // the request finds out
        const auto after = Clock::now();
        if (got > 0) {
            // Any byte starts the quiet time afresh. The give-up limit is tested only here, since
            // a silent line ends by the test below.
            quietUntil = after + m_guard.length;
            if (after >= giveUp) break;
            continue;
        }
        // A read may come back empty a little early; then the loop waits for the rest.
        if (after >= quietUntil) break;
    }
    Port.SetTimeouts(saved);
}

// A whole exception answer to q: station, function | 0x80, a code and a good
// checksum. A stray byte with bit 7 set where the function stands is not one.
bool CKIVO_COMM::IsExceptionFrame(const Request& q, bool ascii) const {
    int st = 0, fn = 0, code = 0;
    if (ascii) {
        // Eleven characters are ':' with station, function, code and LRC at two each, then CR and
        // LF.
        if (RxCount < 11 || RxBuf[0] != ':') return false;
        st = HexByte(RxBuf + 1);
        fn = HexByte(RxBuf + 3);
        code = HexByte(RxBuf + 5);
        const int lrc = HexByte(RxBuf + 7);
        if (st < 0 || fn < 0 || code < 0 || lrc < 0) return false;
        const std::uint8_t bytes[] = {std::uint8_t(st), std::uint8_t(fn), std::uint8_t(code)};
        if (lrc != Lrc(bytes, 3)) return false;
    } else {
        // Station, function, code and two CRC bytes.
        if (RxCount < 5) return false;
        st = RxBuf[0];
        fn = RxBuf[1];
        const std::uint16_t crc = Crc16(RxBuf, 3);
        if (RxBuf[3] != (crc & 0xFF) || RxBuf[4] != (crc >> 8)) return false;
    }
    // Station 255 asks whichever drive is connected, so an answer from any station is accepted for
    // it. For function 3 the matching exception function is 0x83.
    return (st == q.station || q.station == 255) && fn == (q.modbusFn | 0x80);
}

// ---- one request ----

bool CKIVO_COMM::Transact(const Request& q, const std::uint8_t* pdu, std::size_t pduLen, bool ascii, bool waitAnswer) {
    // The payload in pdu begins with the station byte and carries no checksum; framing adds the
    // rest. On true with waitAnswer set, RxBuf holds a complete, checked answer to this request,
    // ready for AnswerWord.
    SetCode(q.function);
    // A register read has 6 payload bytes: 1 + 12 + 4 = 17 characters in ASCII, 6 + 2 = 8 bytes in
    // RTU.
    const std::size_t frameLen = ascii ? 1 + 2 * pduLen + 4 : pduLen + 2;
    // Both lengths are tested before any byte is written, since TxBuf and RxBuf hold kBufferSize
    // bytes and nothing further down checks again.
    if (frameLen > kBufferSize || q.awaited > kBufferSize) return RefuseCount(q.function, "");
    if (ascii) {
        std::size_t n = 0;
        TxBuf[n++] = ':';
        for (std::size_t i = 0; i < pduLen; ++i) {
            TxBuf[n++] = kHex[pdu[i] >> 4];
            TxBuf[n++] = kHex[pdu[i] & 15];
        }
        // The LRC covers the binary bytes, not the characters that spell them.
        const std::uint8_t lrc = Lrc(pdu, pduLen);
        TxBuf[n++] = kHex[lrc >> 4];
        TxBuf[n++] = kHex[lrc & 15];
        TxBuf[n++] = '\r';
        TxBuf[n++] = '\n';
    } else {
        std::memcpy(TxBuf, pdu, pduLen);
        const std::uint16_t crc = Crc16(pdu, pduLen);
        TxBuf[pduLen] = static_cast<std::uint8_t>(crc & 0xFF);
        TxBuf[pduLen + 1] = static_cast<std::uint8_t>(crc >> 8);
    }
    TxCount = static_cast<std::uint32_t>(frameLen);

    // Whatever came after the last answer (a late or trailing frame) is not
    // the answer to this request; after a failed one the line must be quiet first.
    WaitQuietLine();
    // The longest time this request can wait for its answer. ArmGuard needs it on failure, so it
    // is set before the first step that can fail on the port.
    m_answerWaitMs = static_cast<std::uint32_t>(q.readCalls) * Port.GetTimeouts().ReadTotalTimeoutConstant;
    if (Port.IsOpen()) Port.Purge(true, false);
    std::size_t written = 0;
    if (!Port.Write(TxBuf, frameLen, written) || written < frameLen) return Fail(CAUSE_WRITE, q.writeFailMessage);
    // True means here that the frame was handed to the port. An answer that still arrives is
    // cleared away before the next request is sent.
    if (!waitAnswer) {
        RxCount = 0;
        return true;
    }

    // The answer, by length. The header (station and function) is read
    // first so that a short exception answer ends the read as soon as it is in.
    RxCount = 0;
    // Leftovers of an earlier, longer answer must not be taken for header bytes of this one.
    std::memset(RxBuf, 0, sizeof RxBuf);
    const std::size_t head = ascii ? 5 : 2;
    const std::size_t exceptionLen = ascii ? 11 : 5;
    std::size_t want = q.awaited;
    // The description read skips the header stage, because its function byte would look like an
    // exception.
    bool headSeen = q.cfg;
    std::uint8_t noise[kBufferSize];  // ASCII: what came before any ':', for the failure text
    std::size_t noiseLen = 0;
    for (int calls = 0; RxCount < want && calls < q.readCalls; ++calls) {
        std::size_t ask = want - RxCount;
        // An RTU read of 2 registers awaits 9 bytes. The first call asks for 2 and the next for 7;
        // if the function byte turns out to be 0x83, only 3 more are asked for, and the drive's
        // refusal shows without waiting for a time limit.
        if (!headSeen) ask = std::min(ask, head - RxCount);
        std::size_t got = 0;
        const bool ok = Port.Read(RxBuf + RxCount, ask, got);
        std::size_t end = RxCount + got;
        if (ascii && got > 0) {
            // An answer starts at its ':' (no other character of a frame is one).
            std::size_t start = end;
            // Looks backwards through the new bytes only, so the last ':' wins and a frame broken
            // off before it is dropped.
            for (std::size_t i = end; i-- > RxCount;)
                if (RxBuf[i] == ':') {
                    start = i;
                    break;
                }
            if (start < end && start > 0) {
                // The frame moves to the front, where the checks expect it. Its header must be
                // judged anew, and the full length is restored in case the dropped bytes had
                // looked like an exception.
                std::memmove(RxBuf, RxBuf + start, end - start);
                end -= start;
                headSeen = q.cfg;
                want = q.awaited;
            } else if (start == end && RxCount == 0) {
                // Without a ':' so far, the characters are set aside and the buffer starts empty
                // again, so noise does not use up the awaited length.
                const std::size_t n = std::min(got, sizeof noise - noiseLen);
                std::memcpy(noise + noiseLen, RxBuf, n);
                noiseLen += n;
                end = 0;
            }
        }
        // Updated before the failure test, so that bytes which came with a failing read still
        // appear in its text.
        RxCount = static_cast<std::uint32_t>(end);
        if (!ok) return Fail(CAUSE_READ, q.readFailMessage);
        if (!headSeen && RxCount >= head) {
            headSeen = true;
            // In ASCII, character 3 is the upper digit of the function, so "83" gives 8 and counts
            // as an exception. A character that is not hex gives -1 and does not.
            const bool exception = ascii ? HexVal(RxBuf[3]) >= 8 : (RxBuf[1] & 0x80) != 0;
            if (exception) want = exceptionLen;
        }
        // Only a whole, intact exception frame ends the read early.
        if (want == exceptionLen && RxCount >= want && !IsExceptionFrame(q, ascii)) want = q.awaited;
    }
    // Puts the noise back, so the failure reads as an answer without ':' instead of no answer, and
    // the text shows what came.
    if (ascii && RxCount == 0 && noiseLen > 0) {
        std::memcpy(RxBuf, noise, noiseLen);
        RxCount = static_cast<std::uint32_t>(noiseLen);
    }

    // The checks, in order; the first that fails names the cause.
    if (q.cfg && RxCount < want) return Fail(CAUSE_INCOMPLETE, "");
    if (RxCount == 0) return Fail(CAUSE_NO_ANSWER, "");
    if (ascii && RxBuf[0] != ':') return Fail(CAUSE_ASCII_START, "");
    if (RxCount < head) return Fail(CAUSE_INCOMPLETE, "");
    const int st = ascii ? HexByte(RxBuf + 1) : RxBuf[0];
    const int fn = ascii ? HexByte(RxBuf + 3) : RxBuf[1];
    // 0xF0 has bit 7 set by itself: the description read has no exception form.
    const int fnPlain = q.cfg ? fn : (fn & 0x7F);
    if (st < 0 || fn < 0 || (st != q.station && q.station != 255) || fnPlain != q.modbusFn)
        return Fail(CAUSE_FOREIGN_ANSWER, "");
    if (!q.cfg && (fn & 0x80)) {
        // Only a whole, intact exception frame names an exception code.
        if (RxCount < exceptionLen) return Fail(CAUSE_INCOMPLETE, "");
        int code = 0;
        if (ascii) {
            code = HexByte(RxBuf + 5);
            const int lrc = HexByte(RxBuf + 7);
            const std::uint8_t bytes[] = {std::uint8_t(st), std::uint8_t(fn), std::uint8_t(code)};
            // fn still has bit 7 set here, as it must, because the drive's checksum covers the
            // byte as it was sent.
            if (code < 0 || lrc < 0 || lrc != Lrc(bytes, 3)) return Fail(CAUSE_LRC, "");
        } else {
            code = RxBuf[2];
            const std::uint16_t crc = Crc16(RxBuf, 3);
            if (RxBuf[3] != (crc & 0xFF) || RxBuf[4] != (crc >> 8)) return Fail(CAUSE_CRC, "");
        }
        // Stored before Fail, whose texts are built from it.
        ModbusExcCode = code;
        return Fail(CAUSE_EXCEPTION, q.exceptionMessage ? ModbusErrText() : "");
    }
    // A negative byteCount skips this test; the write echoes have no such field.
    if (q.byteCount >= 0) {
        // Up to the byte count, an answer takes ':' and three bytes: 7 characters in ASCII, 3
        // bytes in RTU.
        if (RxCount < (ascii ? 7u : 3u)) return Fail(CAUSE_INCOMPLETE, "");
        const int bc = ascii ? HexByte(RxBuf + 5) : RxBuf[2];
        if (bc != q.byteCount) return Fail(CAUSE_BYTE_COUNT, "");
    }
    // Never check (or take) bytes that have not come.
    if (RxCount < want) return Fail(CAUSE_INCOMPLETE, "");
    if (ascii) {
        std::uint8_t bytes[kBufferSize / 2];
        // Leaves out ':', the two LRC characters, CR and LF. One register read back is 15
        // characters: (15 - 5) / 2 = 5 bytes, namely station, function, count and two of data.
        const std::size_t pairs = (want - 5) / 2;
        for (std::size_t i = 0; i < pairs; ++i) {
            const int v = HexByte(RxBuf + 1 + 2 * i);
            if (v < 0) return Fail(CAUSE_LRC, "");
            bytes[i] = static_cast<std::uint8_t>(v);
        }
        const std::uint8_t lrc = Lrc(bytes, pairs);
        if (RxBuf[want - 4] != kHex[lrc >> 4] || RxBuf[want - 3] != kHex[lrc & 15]) return Fail(CAUSE_LRC, "");
    } else {
        // The CRC covers everything before its own two bytes and arrives low byte first.
        const std::size_t span = want - 2;
        const std::uint16_t crc = Crc16(RxBuf, span);
        if (RxBuf[span] != (crc & 0xFF) || RxBuf[span + 1] != (crc >> 8)) return Fail(CAUSE_CRC, "");
    }
    // Payload bytes 2 to 5 hold the register and then the value or count. This also fits function
    // 16, whose echo repeats just the beginning of the longer request.
    if (q.echo) {
        // The echo of a write names the request's register and its value or count.
        for (std::size_t i = 2; i < 6; ++i) {
            // Byte i stands at characters 1 + 2 * i and the one after, so the register's high byte
            // is read from characters 5 and 6.
            const int b = ascii ? HexByte(RxBuf + 1 + 2 * i) : RxBuf[i];
            if (b != pdu[i]) return Fail(CAUSE_FOREIGN_ANSWER, "");
        }
    }
    return true;
}

// Call it only after Transact has returned true: it tests nothing itself and relies on length and
// hex digits having been checked there.
std::uint16_t CKIVO_COMM::AnswerWord(bool ascii, int index) const {
    if (ascii) {
        // Data begins after ':' and three bytes, at character 7, and a word takes 4 characters.
        // Word 1 is thus at 11 in ASCII and at byte 5 in RTU, high byte first in both.
        const std::uint8_t* p = RxBuf + 7 + 4 * index;
        return static_cast<std::uint16_t>(HexByte(p) << 8 | HexByte(p + 2));
    }
    return static_cast<std::uint16_t>(RxBuf[3 + 2 * index] << 8 | RxBuf[4 + 2 * index]);
}

// One request of either framing. `rtuLength` is the answer's length in RTU
// bytes; the ASCII answer carries every byte but the CRC as two characters,
// an LRC, the start character and CR LF: 2 * rtuLength + 1 characters.
CKIVO_COMM::Request CKIVO_COMM::NewRequest(bool ascii, int fnAscii, int fnRtu, std::uint8_t station,
                                           std::uint8_t modbusFn, std::size_t rtuLength) const {
    Request q;
    q.function = ascii ? fnAscii : fnRtu;
    q.station = station;
    q.modbusFn = modbusFn;
    q.awaited = ascii ? 2 * rtuLength + 1 : rtuLength;
    // ReadAttempts counts the calls after the first.
    q.readCalls = ReadAttempts + 1;
    return q;
}

// ---- function 3 ----

bool CKIVO_COMM::ReadWords(bool ascii, std::uint8_t station, std::uint16_t address, std::uint16_t count,
                           std::uint16_t* buf) {
    // The limits differ because an ASCII answer needs about twice the buffer space for the same
    // registers.
    if (count > (ascii ? kMaxReadAscii : kMaxReadRtu))
        return RefuseCount(ascii ? FN_READ_N_ASCII : FN_READ_N_RTU, GetMsg("COMM", 4, "Read Exceeds MAX Data no. !"));
    // Station, function, byte count and CRC add 5 bytes to the data: 2 registers make 9 bytes in
    // RTU and 19 characters in ASCII.
    Request q = NewRequest(ascii, FN_READ_N_ASCII, FN_READ_N_RTU, station, 0x03, 2u * count + 5);
    q.byteCount = 2 * count;
    if (!ascii) q.writeFailMessage = GetMsg("COMM", 5, " Comm port Sending Failed !");
    const std::uint8_t pdu[] = {station,
                                0x03,
                                std::uint8_t(address >> 8),
                                std::uint8_t(address),
                                std::uint8_t(count >> 8),
                                std::uint8_t(count)};
    if (!Transact(q, pdu, sizeof pdu, ascii, true)) return false;
    // buf is written only once the whole answer has passed, so a failed read leaves the caller's
    // data unchanged.
    for (int i = 0; i < count; ++i) buf[i] = AnswerWord(ascii, i);
    return true;
}

bool CKIVO_COMM::Read_N_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) {
    return ReadWords(true, station, address, count, buf);
}

bool CKIVO_COMM::Read_N_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) {
    return ReadWords(false, station, address, count, buf);
}

// ---- function 6 ----

bool CKIVO_COMM::WriteWord(bool ascii, std::uint8_t station, std::uint16_t address, std::uint16_t value,
                           bool waitAnswer) {
    // The echo is as long as the request: station, function, register, value and CRC make 8 bytes.
    Request q = NewRequest(ascii, FN_WRITE_1_ASCII, FN_WRITE_1_RTU, station, 0x06, 8);
    q.exceptionMessage = !ascii;
    q.echo = true;
    const std::uint8_t pdu[] = {station,
                                0x06,
                                std::uint8_t(address >> 8),
                                std::uint8_t(address),
                                std::uint8_t(value >> 8),
                                std::uint8_t(value)};
    return Transact(q, pdu, sizeof pdu, ascii, waitAnswer);
}

bool CKIVO_COMM::Write_1_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t value) {
    return WriteWord(true, station, address, value, true);
}

bool CKIVO_COMM::Write_1_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t value, bool waitAnswer) {
    return WriteWord(false, station, address, value, waitAnswer);
}

bool CKIVO_COMM::Send_Write_1(std::uint8_t station, std::uint16_t address, std::uint16_t value) {
    return Write_1_RTU(station, address, value, false);
}

// ---- function 16 ----

bool CKIVO_COMM::WriteWords(bool ascii, std::uint8_t station, std::uint16_t address, std::uint16_t count,
                            const std::uint16_t* values) {
    // Must stand before pdu is filled, since that array has room for the larger of the two limits
    // and no more.
    if (count > (ascii ? kMaxWriteAscii : kMaxWriteRtu))
        return RefuseCount(ascii ? FN_WRITE_N_ASCII : FN_WRITE_N_RTU,
                           GetMsg("COMM", 18, "Write Exceeds MAX Data no. !"));
    Request q = NewRequest(ascii, FN_WRITE_N_ASCII, FN_WRITE_N_RTU, station, 0x10, 8);
    q.echo = true;
    if (!ascii) {
        q.exceptionMessage = true;
        q.readFailMessage = GetMsg("COMM", 6, "Comm port read Error !");
    }
    std::uint8_t pdu[7 + 2 * std::max(kMaxWriteAscii, kMaxWriteRtu)] = {station,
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
    // Only the used part is sent: 2 registers make 7 + 4 = 11 payload bytes, or 27 characters once
    // framed in ASCII.
    return Transact(q, pdu, 7u + 2u * count, ascii, true);
}

bool CKIVO_COMM::Write_N_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                               const std::uint16_t* values) {
    return WriteWords(true, station, address, count, values);
}

bool CKIVO_COMM::Write_N_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                             const std::uint16_t* values) {
    return WriteWords(false, station, address, count, values);
}

// ---- function 0x67 ----

bool CKIVO_COMM::ReadIdentity(bool ascii, std::uint8_t station, DeviceID* out) {
    static constexpr std::uint8_t kIdFields[] = {0x00, 0x12, 0x00, 0x03};
    // Three words of data with station, function, byte count and CRC: 3 + 6 + 2 = 11 bytes.
    Request q = NewRequest(ascii, FN_READ_DEVICEID_ASCII, FN_READ_DEVICEID_RTU, station, 0x67, 11);
    q.byteCount = 6;
    const std::uint8_t pdu[] = {station, 0x67, kIdFields[0], kIdFields[1], kIdFields[2], kIdFields[3]};
    if (!Transact(q, pdu, sizeof pdu, ascii, true)) return false;
    // Fills three fields and leaves the firmware and the extra word alone; GetDeviceCode supplies
    // those by register reads.
    out->family = static_cast<std::int16_t>(AnswerWord(ascii, 0));
    out->series = static_cast<std::int16_t>(AnswerWord(ascii, 1));
    out->subtype = static_cast<std::int16_t>(AnswerWord(ascii, 2));
    return true;
}

bool CKIVO_COMM::Read_DeviceID_ASCII(std::uint8_t station, DeviceID* out) { return ReadIdentity(true, station, out); }

bool CKIVO_COMM::Read_DeviceID_RTU(std::uint8_t station, DeviceID* out) { return ReadIdentity(false, station, out); }

// ---- function 0xF0 ----

bool CKIVO_COMM::ReadDescription(bool ascii, std::uint8_t station, std::uint16_t address, std::uint16_t count,
                                 std::uint16_t* buf) {
    // count limits only what is copied. The request itself always asks for 16 words, so the answer
    // is 3 + 32 + 2 = 37 bytes even when fewer are wanted.
    if (count > kMaxCfg)
        return RefuseCount(ascii ? FN_READ_CFG_ASCII : FN_READ_CFG_RTU,
                           GetMsg("COMM", 14, "Read CFG Exceeds MAX no. !"));
    Request q = NewRequest(ascii, FN_READ_CFG_ASCII, FN_READ_CFG_RTU, station, 0xF0, 37);
    // Replaces the usual number of read calls; at 9600 baud this allows up to 21 * 120 = 2520 ms
    // for the answer.
    q.readCalls = 21;
    q.cfg = true;
    q.byteCount = 32;
    const std::uint8_t pdu[] = {station, 0xF0, std::uint8_t(address >> 8), std::uint8_t(address), 0x00, 0x10};
    if (!Transact(q, pdu, sizeof pdu, ascii, true)) return false;
    for (int i = 0; i < count; ++i) buf[i] = AnswerWord(ascii, i);
    return true;
}

bool CKIVO_COMM::Read_CFG_ASCII(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) {
    return ReadDescription(true, station, address, count, buf);
}

bool CKIVO_COMM::Read_CFG_RTU(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) {
    return ReadDescription(false, station, address, count, buf);
}

// ---- retried forms (no re-open) ----

bool CKIVO_COMM::Read_DeviceID_Auto(std::uint8_t station, DeviceID* out) { return RetryDeviceID(station, out); }

bool CKIVO_COMM::Read_CFG_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) {
    return RetryCFG(station, address, count, buf);
}

// Does not reopen after each silent try, unlike Read_N. Reopening uses the stored port, rate and
// format, which are not yet the ones being tried while Auto_Detect is searching.
bool CKIVO_COMM::Read_N_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count, std::uint16_t* buf) {
    return RetryRead_N(station, address, count, buf, false);
}

bool CKIVO_COMM::Write_1_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t value) {
    return RetryWrite_1(station, address, value);
}

bool CKIVO_COMM::Write_N_Auto(std::uint8_t station, std::uint16_t address, std::uint16_t count,
                              const std::uint16_t* values) {
    return RetryWrite_N(station, address, count, values);
}

// ---- scope blocks ----

int CKIVO_COMM::Read_Scope(std::uint8_t* buf, int size) {
    // Takes raw bytes with no frame or checksum. A short block also returns 1: the result says
    // that something came, not that the block is complete.
    SetCode(FN_READ_SCOPE);
    RxCount = 0;
    std::string message;
    if (size < 0 || buf == nullptr) {
        message = "Read_Scope(): no buffer";
    } else {
        // The read may go beyond size, so buf must have room for size + kScopeSlack bytes.
        const std::size_t wanted = static_cast<std::size_t>(size) + kScopeSlack;
        std::size_t got = 0;
        bool failed = false;
        for (int calls = 0; got < wanted && calls < ReadAttempts + 1; ++calls) {
            std::size_t n = 0;
            const bool ok = Port.Read(buf + got, wanted - got, n);
            got += n;
            if (!ok) {
                failed = true;
                break;
            }
        }
        if (failed) {
            // Taken before the purge, which may replace the port's last error with its own.
            const int err = ErrnoOf(Port.LastError());
            std::string detail = " \n1st=> GetLastError()=" + std::to_string(err) + ":" + std::strerror(err);
            if (Port.Purge(true, true)) {
                detail += "\n2nd=> PurgeComm() OK";
            } else {
                const int perr = ErrnoOf(Port.LastError());
                detail += " \n2nd=> GetLastError()=" + std::to_string(perr) + ":" + std::strerror(perr);
            }
            // Adding works because SetCode at the top left the cause digits at 0: 1213000 becomes
            // 1213006.
            ErrCode += CAUSE_READ;
            message = GetMsg("COMM", 13, "Comm port read Scope Data Error!") +
                      (Port.IsOpen() ? " hCom not Null, \n" : " hCom is Null, \n") + detail;
        } else if (got == 0) {
            ErrCode += CAUSE_NO_ANSWER;
            message = GetMsg("COMM", 7, "Comm port no response !");
        } else {
            return 1;
        }
    }
    gLastError = ErrCodeText() + ":\n" + message;
    gLastCommError = ErrFuncText() + "\n" + message;
    if (Port.IsOpen()) Port.Purge(true, true);
    return 0;
}

// ---- automatic detection ----

bool CKIVO_COMM::Auto_Detect(AUTODETECT_INF_CLASS* job) {
    // Tries the current settings, then each port with every listed rate and format. On success the
    // settings found are left in the members and the port is closed, so the caller has to open it.
    SetCode(FN_AUTO_DETECT);
    if (OpenFlag) CloseCom();
    std::uint16_t word = 0;

    // The current settings first.
    if (InitCom(PortIndex, BaudIndex, ProtocolIndex) &&
        Read_N_Auto(static_cast<std::uint8_t>(Station), REG_P3_00, 1, &word)) {
        // P3-00 holds the drive's own station number, so a drive that answered station 255 can be
        // addressed directly from now on.
        Station = word;
        CloseCom();
        ReadAttempts = 3;
        return true;
    }

    std::vector<int> ports;
    if (job) {
        // Without a job no port is searched, and only the current settings are tried. The list
        // holds COM numbers from 1, while fixedPort is already an index.
        if (job->useFixedPort)
            ports.push_back(job->fixedPort);
        else
            for (int com : job->portList) ports.push_back(com - 1);
    }
    const auto jobStation = static_cast<std::uint8_t>(job ? job->station : 0);

    for (const int port : ports) {
        bool portUsable = true;
        // Six rates with nine formats make 54 combinations for a port. Rates above index 5 and
        // format 9 are not searched.
        for (int baud = 0; baud <= 5 && portUsable; ++baud) {
            for (int proto = 0; proto <= 8; ++proto) {
                if (job)
                    PostMessage(job->owner, static_cast<std::uint32_t>(job->msgId), BG_DETECT_TRYING,
                                DetectProgressParam(port, baud, proto));
                if (OpenFlag) CloseCom();
                // Tested once for each combination, so a stop takes effect after the current one.
                // The flag is not cleared here; left set from an earlier run, it would end the
                // search at the first combination.
                if (StopAutoDetect) {
                    gLastError = GetMsg("COMM", 17, "Stop Auto Detect");
                    return false;
                }
                bool ready = false;
                for (int attempt = 0; attempt < 5; ++attempt) {
                    // On a port just closed this fails by design, and InitCom further down opens
                    // it; the next round then succeeds. A port that cannot be opened ends the
                    // attempts at once.
                    if (SetupCom(baud, proto)) {
                        ready = true;
                        break;
                    }
                    DelayMs(10);
                    CloseCom();
                    if (!InitCom(port, baud, proto)) break;
                }
                if (!ready) {
                    portUsable = false;  // on with the next port
                    break;
                }
                DelayMs(10);
                ReadAttempts = 3;
                // Station 255 goes first because it needs no knowledge of the drive's number; the
                // job's station follows for a drive that does not answer to it.
                if (Read_N_Auto(255, REG_P3_00, 1, &word) || Read_N_Auto(jobStation, REG_P3_00, 1, &word)) {
                    // The members change only on a hit, so a search that fails or is stopped
                    // leaves the previous settings in place.
                    PortIndex = port;
                    Station = word;
                    BaudIndex = baud;
                    ProtocolIndex = proto;
                    CloseCom();
                    ReadAttempts = 3;
                    return true;
                }
                DelayMs(50);
            }
        }
    }

    const std::string previous = gLastError;
    gLastError = ErrCodeText() + ":\n" + GetMsg("COMM", 3, "Auto Detection Baud/Protocol Failed !") + "\n\n" + previous;
    CloseCom();
    return false;
}

// ---- texts and accessors ----

namespace {
std::string BufferText(bool rtu, const std::uint8_t* buf, std::uint32_t count) {
    // Keeps the loop inside the buffers whatever the count says.
    const std::uint32_t n = std::min<std::uint32_t>(count, BASE_COMM::kBufferSize);
    std::string s;
    for (std::uint32_t i = 0; i < n; ++i) {
        // RTU bytes appear as hex pairs such as "01 03 ", while ASCII frames are shown as sent,
        // with CR and LF made visible so that the text stays on one line.
        if (rtu) {
            s += kHex[buf[i] >> 4];
            s += kHex[buf[i] & 15];
            s += ' ';
        } else if (buf[i] == '\r') {
            s += "\\CR";
        } else if (buf[i] == '\n') {
            s += "\\LF";
        } else {
            s += static_cast<char>(buf[i]);
        }
    }
    return s;
}
}  // namespace

std::string CKIVO_COMM::GetTxText() { return BufferText(RtuFlag, TxBuf, TxCount); }

std::string CKIVO_COMM::GetRxText() { return BufferText(RtuFlag, RxBuf, RxCount); }

void CKIVO_COMM::ClearBuffers() {
    std::memset(TxBuf, 0, sizeof TxBuf);
    std::memset(RxBuf, 0, sizeof RxBuf);
    TxCount = 0;
    RxCount = 0;
}

// The code of the last intact exception answer. Later successes do not reset it, so it counts only
// while the error cause is CAUSE_EXCEPTION.
std::int16_t CKIVO_COMM::GetExceptionCode() { return static_cast<std::int16_t>(ModbusExcCode); }

// Limits of 0 and 1 act alike, because Retry makes its first try before it looks at the limit.
void CKIVO_COMM::SetRetry(int tries) { RetryLimit = tries; }

// The record of the latest SetupCom, whether or not the port accepted it.
DCB* CKIVO_COMM::GetDCB(DCB* out) {
    if (out) *out = Dcb;
    return out;
}

// Hands out the counters themselves and not a copy, so whatever a caller writes there changes
// them.
std::int32_t* CKIVO_COMM::GetErrCounters() { return ErrCounters; }

std::int32_t* CKIVO_COMM::GetStatCounters() { return StatCounters; }

}  // namespace kivo
