#include "DriveSim.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "SimFrames.h"
#include "SimLine.h"
#include "SimRegisters.h"
#include "SimCam.h"
#include "SimCapture.h"
#include "SimPr.h"
#include "SimKeypad.h"
#include "SimDio.h"
#include "SimEncoder.h"
#include "SimMonitor.h"
#include "SimTools.h"
#include "SimMotor.h"
#include "SimScope.h"
#include "SimMotorSignals.h"
#include "SimZrwScope.h"
#include "SimSysDist.h"

namespace kivo::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxRtuHeld = 300;    // bytes held while waiting for a frame's end
constexpr std::size_t kMaxAsciiHeld = 600;  // characters of one ASCII frame
constexpr int kIdlePollMs = 200;

LineFormat FormatOf(const SimConfig& c) { return {c.baud, c.dataBits, c.parity, c.stopBits}; }

std::uint16_t U16(const Bytes& b, std::size_t i) { return static_cast<std::uint16_t>(b[i] << 8 | b[i + 1]); }

void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// Requests of the known functions have a fixed shape; a frame that does not fit
// it is taken for a damaged one and ignored.
bool WellFormed(const Bytes& pdu) {
    if (pdu.size() < 2) return false;
    switch (pdu[1]) {
    case kFnReadHolding:
    case kFnWriteSingle:
    case kFnIdentify:
    case kFnDescribe: return pdu.size() == 6;
    case kFnWriteMultiple: return pdu.size() >= 7 && pdu.size() == 7u + pdu[6];
    default: return true;
    }
}

void PutLe16(std::uint8_t* p, std::int32_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void PutLe32(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// One 8-byte sample block of row n: ch1 @0, ch3 @2, ch2 @4, ch4 @6, or the two
// 32-bit channels 1 @0 and 2 @4.
void PutBlock(std::uint8_t* b, const StreamPattern& p, int channels, std::uint64_t row) {
    auto v = [&](int k) { return k < channels ? p.Value(k, row) : 0; };
    if (p.wide || p.wideCh[0]) {
        PutLe32(b, v(0));
    } else {
        PutLe16(b, v(0));
        PutLe16(b + 2, v(2));
    }
    if (p.wide || p.wideCh[1]) {
        PutLe32(b + 4, v(1));
    } else {
        PutLe16(b + 4, v(1));
        PutLe16(b + 6, v(3));
    }
}

// The payload of a sample packet that starts at row n.
Bytes SamplePayload(StreamKind kind, const StreamPattern& p, int channels, std::uint64_t row) {
    Bytes out;
    switch (kind) {
    case StreamKind::Blocks:
        out.resize(64);
        for (int b = 0; b < 8; ++b) PutBlock(out.data() + 8 * b, p, channels, row + static_cast<std::uint64_t>(b));
        break;
    case StreamKind::Pairs:
        out.resize(64);
        for (int b = 0; b < 16; ++b) {
            const std::uint64_t r = row + static_cast<std::uint64_t>(b);
            PutLe16(out.data() + 4 * b, channels > 0 ? p.Value(0, r) : 0);
            PutLe16(out.data() + 4 * b + 2, channels > 2 ? p.Value(2, r) : 0);
        }
        break;
    case StreamKind::Row:
        out.resize(9);
        PutBlock(out.data(), p, channels, row);
        out[8] = static_cast<std::uint8_t>(row & 0xFF);
        break;
    case StreamKind::Status:
        out.resize(10);
        for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(row >> (8 * i));
        break;
    }
    return out;
}

}  // namespace

std::int32_t StreamPattern::Value(int k, std::uint64_t row) const {
    const std::int64_t v = signal[k] ? signal[k](row)
                                     : static_cast<std::int64_t>(start[k]) +
                                           static_cast<std::int64_t>(step[k]) * static_cast<std::int64_t>(row);
    if (k < 2 && (wide || wideCh[k])) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

int RowsPerPacket(StreamKind kind) {
    switch (kind) {
    case StreamKind::Blocks: return 8;
    case StreamKind::Pairs: return 16;
    default: return 1;
    }
}

struct CDriveSim::Impl {
    // Shared with the caller's threads, under m.
    mutable std::mutex m;
    SimConfig cfg;
    CRegisterMap regs;
    std::function<void(const SimWrite&)> writeObserver;
    std::uint64_t gen = 0;  // changes with every new configuration
    Fault fault = Fault::None;
    int faultCount = 0;
    int faultCode = 2;
    int faultDelayMs = 0;
    // SetFaultAfterWrites: the fault that starts once the write log holds `faultAtLog` entries (0: none).
    std::size_t faultAtLog = 0;
    Fault faultPending = Fault::None;
    int faultPendingCode = 2;
    // SetFaultFromRead: the fault that starts at the first read of faultReadAddr.
    Fault faultAtRead = Fault::None;
    std::uint16_t faultReadAddr = 0;
    int faultAtReadCount = -1;
    std::string path;
    int wakeW = -1;
    std::atomic<std::uint64_t> requests{0};
    std::atomic<std::uint64_t> answers{0};

    // The scope of the 16-bit drives (under m) and the thread that sends its
    // stream; the line the drive had before its stream started.
    CSimScope scope;
    CSimMonitor monitor;      // under m
    CSimCam cam;              // under m
    CSimCapture capture;      // under m
    CSimPr pr;                // under m
    CSimTools tools;          // under m
    CSimMotor motor;          // under m
    CSimKeypad keypad;        // under m
    CSimEncoder encoder;      // under m
    CSimDio dio;              // under m
    ScopeEffect scopeEffect;  // of the request being handled (server thread)
    std::thread scopeThread;
    // The motor's streamed signals (under m; the signals lock their own state).
    CSimMotorSignals motorSignals;

    // Registers that keep their value whatever is written (under m).
    std::map<std::uint16_t, std::uint16_t> pinned;
    bool scopeThreadRunning = false;  // under m
    std::atomic<bool> scopeStop{false};
    bool lineSaved = false;
    SimConfig savedLine;

    // Owned by Start/Stop, and by the server thread while it runs.
    int master = -1;
    int slave = -1;  // our own fd on the slave side: the master's line settings, and the
                     // pty stays alive when the master closes its end
    int wakeR = -1;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> vanished{false};  // set by the server thread before it ends
    std::atomic<bool> held{false};      // stopped as by SIGSTOP (SetHeld)
    PtyKeeps keeps;

    // The stream (under m), and its thread.
    bool streamOn = false;
    StreamKind streamKind = StreamKind::Blocks;
    int streamChannels = 4;
    double streamRate = 0;
    StreamPattern streamPattern;
    std::deque<Bytes> slotAnswers;  // answers waiting for the next packet slot
    StreamFault streamFault = StreamFault::None;
    int streamFaultCount = 0;
    int streamFaultArg = 0;
    StreamStats streamStats;
    std::thread streamThread;
    std::atomic<bool> streamStop{false};
    // One writer at a time on the master side (the server and the stream thread);
    // Vanish closes it under this lock too.
    std::mutex wm;

    // The locked masters that keep the numbers of closed ptys from other
    // processes (under m); closed with the simulated drive.
    std::vector<int> heldPty;

    // Server thread only.
    Bytes rx;
    Clock::time_point rxWireEnd{};
    std::uint64_t seenGen = 0;

    bool Open();
    void CloseAll();
    void Wake();
    void DrainWake();
    bool WaitUntil(Clock::time_point t);
    void Run();
    void ReadInput(const SimConfig& c);
    void FeedAscii(std::uint8_t b, const SimConfig& c);
    void TryRtuFrames(const SimConfig& c);
    void EndRtuFrame(const SimConfig& c);
    void Handle(const Bytes& pdu, const SimConfig& c);
    Bytes Execute(const Bytes& pdu, LineChange& change);  // under m
    // The tools' write hook (under m): true when it took the write; a forced
    // servo on or off reaches the status words.
    bool ToolsWrite(std::uint16_t addr, const std::vector<std::uint16_t>& values, std::uint8_t& code);
    Bytes ExecuteKeypad(const Bytes& pdu);  // under m: the keypad in place of the drive
    void Send(Bytes pdu, Fault f, int delayMs, const SimConfig& c);
    bool PutOnLine(const Bytes& wire, const SimConfig& c);  // at the wire's pace with wireTiming
    bool WriteAll(const std::uint8_t* p, std::size_t n);    // caller holds wm
    void Vanish();
    void StreamLoop();
    bool BeginStream(StreamKind kind, int channels, double rateHz, const StreamPattern& pattern);
    void EndStream();
    ZrwScopeOrder zrwOrder;  // of the request being handled (server thread)
    bool ScopeOpen() const;  // under m
    void ScopeAfterAnswer();
    void ScopeLoop();
    void EndScopeStream();
    void RestoreLine();  // under m
};

namespace {

// Pty numbers are shared by every process on the machine, and the kernel
// hands a freed number to the next pty opened anywhere. A master that goes on
// reopening the path of a drive that vanished or stopped would then reach
// another process's simulated drive (tests run many side by side). The
// freed number is taken back at once and left locked, so that its slave
// cannot be opened: the master it gives back is held until the simulated
// drive is destroyed (-1 when another pty took the number first).
int HoldFreedPty(const std::string& path) {
    if (path.empty()) return -1;
    int kept = -1;
    std::vector<int> lower;  // free numbers below it, opened on the way
    for (int i = 0; i < 64 && kept < 0; ++i) {
        const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) break;
        char name[128] = {};
        if (ptsname_r(fd, name, sizeof name) == 0 && path == name)
            kept = fd;
        else
            lower.push_back(fd);
    }
    for (int fd : lower) close(fd);
    return kept;
}

// The line is taken away from every holder of the slave while the pty keeps
// its number: the pty is locked (its slave cannot be opened again) and hung
// up (a holder's reads see the line's end, its writes fail, as on a device
// that went away), and the master stays open until the simulated drive is
// destroyed. A master that closed the slave and frees the number would
// otherwise let the next pty opened anywhere take it. False where the
// hang-up is refused (it needs root): the caller closes the pty instead.
bool HangUpAndHold(int master, int slave) {
    int lock = 1;
    if (master < 0 || slave < 0 || ioctl(master, TIOCSPTLCK, &lock) != 0) return false;
    if (ioctl(slave, TIOCVHANGUP) != 0) {
        lock = 0;
        ioctl(master, TIOCSPTLCK, &lock);
        return false;
    }
    return true;
}

}  // namespace

bool CDriveSim::Impl::Open() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    char name[128] = {};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        CloseAll();
        return false;
    }
    slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    int wake[2] = {-1, -1};
    if (slave < 0 || pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        CloseAll();
        return false;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    keeps = ProbePty(slave);
    SimConfig c;
    {
        std::lock_guard<std::mutex> lock(m);
        c = cfg;
        path = name;
        wakeR = wake[0];
        wakeW = wake[1];
    }
    SetRawLine(slave, FormatOf(c));
    return true;
}

void CDriveSim::Impl::CloseAll() {
    const bool wasOpen = master >= 0;
    const bool kept = HangUpAndHold(master, slave);
    if (master >= 0 && !kept) close(master);
    if (slave >= 0) close(slave);
    const int held = kept ? master : -1;
    master = slave = -1;
    std::lock_guard<std::mutex> lock(m);
    if (wasOpen) heldPty.push_back(kept ? held : HoldFreedPty(path));
    if (wakeR >= 0) close(wakeR);
    if (wakeW >= 0) close(wakeW);
    wakeR = wakeW = -1;
}

void CDriveSim::Impl::Wake() {
    // Under m (the caller holds it).
    if (wakeW >= 0) {
        const char b = 1;
        [[maybe_unused]] ssize_t n = write(wakeW, &b, 1);
    }
}

void CDriveSim::Impl::DrainWake() {
    char buf[64];
    for (int i = 0; i < 16 && read(wakeR, buf, sizeof buf) > 0; ++i) {}
}

// Waits until t or Stop; false when stopped.
bool CDriveSim::Impl::WaitUntil(Clock::time_point t) {
    for (;;) {
        if (stop) return false;
        const auto now = Clock::now();
        if (now >= t) return true;
        const auto left = t - now;
        if (left < std::chrono::milliseconds(1)) {
            std::this_thread::sleep_for(left);
            continue;
        }
        pollfd p{wakeR, POLLIN, 0};
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        if (poll(&p, 1, static_cast<int>(std::min<long long>(ms, kIdlePollMs))) > 0) DrainWake();
    }
}

void CDriveSim::Impl::Run() {
    // The line's waits are a few hundred microseconds: the kernel's default
    // 50 us of slack on each would add up to most of a character per frame.
    prctl(PR_SET_TIMERSLACK, 1UL);
    {
        std::lock_guard<std::mutex> lock(m);
        seenGen = gen;
    }
    rx.clear();
    while (!stop && !vanished) {
        if (held) {  // a stopped process: what the master sends waits in the pty
            WaitUntil(Clock::now() + std::chrono::milliseconds(5));
            continue;
        }
        SimConfig c;
        {
            std::lock_guard<std::mutex> lock(m);
            c = cfg;
            if (gen != seenGen) {
                seenGen = gen;
                rx.clear();
            }
        }
        // Idle, or up to the end of a held RTU frame, to the nanosecond.
        std::chrono::nanoseconds wait = std::chrono::milliseconds(kIdlePollMs);
        if (c.framing == Framing::RTU && !rx.empty())
            wait = std::clamp<std::chrono::nanoseconds>(rxWireEnd + RtuFrameGap(FormatOf(c)) - Clock::now(),
                                                        std::chrono::nanoseconds(0), wait);
        const timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000),
                               static_cast<long>(wait.count() % 1'000'000'000)};
        pollfd fds[2] = {{master, POLLIN, 0}, {wakeR, POLLIN, 0}};
        const int r = ppoll(fds, 2, &timeout, nullptr);
        if (r < 0 && errno != EINTR) break;
        if (r > 0 && (fds[1].revents & POLLIN) != 0) {
            // A new configuration: take it before reading what came with it.
            DrainWake();
            std::lock_guard<std::mutex> lock(m);
            c = cfg;
            if (gen != seenGen) {
                seenGen = gen;
                rx.clear();
            }
        }
        if (stop) break;
        if (r > 0 && (fds[0].revents & POLLIN) != 0) {
            ReadInput(c);
        } else if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR)) != 0) {
            // Nobody on the other side; we hold the slave open, so this is brief.
            WaitUntil(Clock::now() + std::chrono::milliseconds(5));
        }
        if (vanished || stop) break;
        if (c.framing == Framing::RTU && !rx.empty() && Clock::now() >= rxWireEnd + RtuFrameGap(FormatOf(c)))
            EndRtuFrame(c);
    }
}

void CDriveSim::Impl::ReadInput(const SimConfig& c) {
    std::uint8_t buf[512];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return;
    const auto now = Clock::now();
    const LineFormat fmt = FormatOf(c);
    const auto seen = ReadLine(slave);
    if (!seen || !LineMatches(*seen, fmt, keeps)) {
        rx.clear();  // sent at another rate or format: the drive's UART sees noise
        return;
    }
    rxWireEnd = c.wireTiming ? std::max(rxWireEnd, now) + WireTime(fmt, static_cast<std::size_t>(n)) : now;
    if (c.framing == Framing::ASCII) {
        for (ssize_t i = 0; i < n && !vanished && !stop; ++i) FeedAscii(buf[i], c);
        return;
    }
    rx.insert(rx.end(), buf, buf + n);
    if (rx.size() > kMaxRtuHeld) {
        rx.clear();  // no silence in sight: endless noise
        return;
    }
    TryRtuFrames(c);
}

void CDriveSim::Impl::FeedAscii(std::uint8_t b, const SimConfig& c) {
    if (b == ':') {  // a frame starts; whatever came before is dropped
        rx.assign(1, b);
        return;
    }
    if (rx.empty()) return;  // noise between frames
    rx.push_back(b);
    if (rx.size() > kMaxAsciiHeld) {
        rx.clear();
        return;
    }
    if (b == '\n' && rx.size() >= 3 && rx[rx.size() - 2] == '\r') {
        const std::string_view body(reinterpret_cast<const char*>(rx.data()) + 1, rx.size() - 3);
        const auto pdu = AsciiDecode(body);
        rx.clear();
        if (pdu) Handle(*pdu, c);
    }
}

// A request that is complete by its function's length and CRC is served at once;
// anything else waits for the line's silence.
void CDriveSim::Impl::TryRtuFrames(const SimConfig& c) {
    for (int guard = 0; guard < 64 && !rx.empty() && !vanished && !stop; ++guard) {
        const int len = RtuRequestLength(rx.data(), rx.size());
        if (len <= 2 || rx.size() < static_cast<std::size_t>(len)) return;
        const auto n = static_cast<std::size_t>(len);
        const std::uint16_t crc = Crc16(rx.data(), n - 2);
        if (rx[n - 2] != (crc & 0xFF) || rx[n - 1] != (crc >> 8)) return;
        const Bytes pdu(rx.begin(), rx.begin() + static_cast<std::ptrdiff_t>(n - 2));
        rx.erase(rx.begin(), rx.begin() + static_cast<std::ptrdiff_t>(n));
        Handle(pdu, c);
    }
}

// The line fell silent: what was received is one frame, or it is dropped.
void CDriveSim::Impl::EndRtuFrame(const SimConfig& c) {
    Bytes frame;
    frame.swap(rx);
    if (frame.size() < 4) return;
    const std::size_t n = frame.size();
    const std::uint16_t crc = Crc16(frame.data(), n - 2);
    if (frame[n - 2] != (crc & 0xFF) || frame[n - 1] != (crc >> 8)) return;
    frame.resize(n - 2);
    Handle(frame, c);
}

void CDriveSim::Impl::Handle(const Bytes& pdu, const SimConfig& c) {
    if (!WellFormed(pdu)) return;
    const std::uint8_t st = pdu[0];
    const std::uint8_t fn = pdu[1];
    motor.Tick(regs);
    const bool broadcast = st == 0;
    const bool mine = st == c.station || (st == 255 && c.answers255);
    if (!mine && !broadcast) return;
    if (broadcast && fn != kFnWriteSingle && fn != kFnWriteMultiple) return;  // nothing to do, no answer

    if (c.wireTiming) {
        // The request is not all here before its last character has crossed the
        // wire, and an RTU drive answers after the silence that ends it.
        auto t = rxWireEnd;
        if (c.framing == Framing::RTU) t += RtuSilence(FormatOf(c));
        if (!WaitUntil(t)) return;
    }

    Bytes answer;
    LineChange change;
    scopeEffect = ScopeEffect{};
    Fault f = Fault::None;
    int delayMs = 0;
    {
        std::lock_guard<std::mutex> lock(m);
        ++requests;
        const std::size_t logged = regs.WriteLog().size();
        if (broadcast) {
            Execute(pdu, change);
        } else {
            if (faultAtRead != Fault::None && fn == kFnReadHolding && U16(pdu, 2) <= faultReadAddr &&
                faultReadAddr < U16(pdu, 2) + U16(pdu, 4)) {
                fault = faultAtRead;
                faultCount = faultAtReadCount;
                faultDelayMs = 0;
                faultAtRead = Fault::None;
            }
            if (fault != Fault::None && faultCount != 0) {
                f = fault;
                delayMs = faultDelayMs;
                if (faultCount > 0 && --faultCount == 0) fault = Fault::None;
            }
            if (f == Fault::None && fn == kFnReadHolding && cam.CountRead()) f = Fault::NoReply;
            if (f == Fault::Exception)
                answer = {st, static_cast<std::uint8_t>(fn | 0x80), static_cast<std::uint8_t>(faultCode)};
            else if (f != Fault::Vanish)
                answer = Execute(pdu, change);
        }
        for (const auto& [addr, value] : pinned) regs.Set(addr, value);
        if (faultAtLog != 0 && regs.WriteLog().size() >= faultAtLog) {
            fault = faultPending;
            faultCount = -1;
            faultCode = faultPendingCode;
            faultDelayMs = 0;
            faultAtLog = 0;
        }
        if (writeObserver)
            for (std::size_t i = logged; i < regs.WriteLog().size(); ++i) writeObserver(regs.WriteLog()[i]);
        if (c.zrw && regs.WriteLog().size() > logged) {
            const std::vector<SimWrite> fresh(regs.WriteLog().begin() + static_cast<std::ptrdiff_t>(logged),
                                              regs.WriteLog().end());
            const auto reg = [this](std::uint16_t a) { return regs.Get(a); };
            motorSignals.AfterWrites(fresh, cfg.motor);
            zrwOrder = ZrwScopeAfterWrites(fresh, cfg, reg);
            if (zrwOrder.what == ZrwScopeOrder::Start) motorSignals.Attach(zrwOrder, cfg.motor, reg);
            SysDistAfterWrites(fresh, cfg, regs, zrwOrder);
        }
    }
    if (f == Fault::Vanish) {
        Vanish();
        return;
    }
    if (!broadcast) Send(std::move(answer), f, delayMs, c);
    ScopeAfterAnswer();
    if (zrwOrder.what == ZrwScopeOrder::Start)
        BeginStream(zrwOrder.kind, zrwOrder.channels, zrwOrder.rateHz, zrwOrder.pattern);
    else if (zrwOrder.what == ZrwScopeOrder::Stop)
        EndStream();
    zrwOrder = ZrwScopeOrder{};
    if (change.Any()) {
        std::lock_guard<std::mutex> lock(m);
        if (change.station) cfg.station = *change.station;
        if (change.baud) cfg.baud = *change.baud;
        if (change.protocol) {
            cfg.framing = change.protocol->rtu ? Framing::RTU : Framing::ASCII;
            cfg.dataBits = change.protocol->dataBits;
            cfg.parity = change.protocol->parity;
            cfg.stopBits = change.protocol->stopBits;
        }
        regs.Reflect(cfg);
        ++gen;
    }
}

Bytes CDriveSim::Impl::ExecuteKeypad(const Bytes& pdu) {
    const std::uint8_t st = pdu[0];
    const std::uint8_t fn = pdu[1];
    auto exception = [&](std::uint8_t code) { return Bytes{st, static_cast<std::uint8_t>(fn | 0x80), code}; };
    switch (fn) {
    case kFnReadHolding: {
        const std::uint16_t count = U16(pdu, 4);
        if (count == 0) return exception(kExZeroCount);
        if (count > kMaxWords) return exception(kExTooMany);
        std::vector<std::uint16_t> words;
        if (const std::uint8_t code = keypad.Read(U16(pdu, 2), count, words)) return exception(code);
        Bytes out{st, fn, static_cast<std::uint8_t>(2 * count)};
        for (std::uint16_t w : words) Put16(out, w);
        return out;
    }
    case kFnWriteSingle: {
        if (const std::uint8_t code = keypad.Write(U16(pdu, 2), {U16(pdu, 4)})) return exception(code);
        regs.LogWrite(U16(pdu, 2), U16(pdu, 4));
        return pdu;
    }
    case kFnWriteMultiple: {
        const std::uint16_t addr = U16(pdu, 2);
        const std::uint16_t count = U16(pdu, 4);
        if (count == 0) return exception(kExZeroCount);
        if (count > kMaxWords) return exception(kExTooMany);
        if (pdu[6] != 2 * count) return exception(kExIllegalValue);
        std::vector<std::uint16_t> values;
        for (std::size_t i = 0; i < count; ++i) values.push_back(U16(pdu, 7 + 2 * i));
        if (const std::uint8_t code = keypad.Write(addr, values)) return exception(code);
        for (std::size_t i = 0; i < count; ++i) regs.LogWrite(static_cast<std::uint16_t>(addr + i), values[i]);
        return Bytes(pdu.begin(), pdu.begin() + 6);
    }
    case kFnIdentify: {
        Bytes out{st, fn, 6};
        Put16(out, static_cast<std::uint16_t>(keypad.Type() >> 16));
        Put16(out, static_cast<std::uint16_t>(keypad.Type() & 0xFFFF));
        Put16(out, 0);
        return out;
    }
    default: return exception(kExIllegalFunction);
    }
}

Bytes CDriveSim::Impl::Execute(const Bytes& pdu, LineChange& change) {
    const std::uint8_t st = pdu[0];
    const std::uint8_t fn = pdu[1];
    auto exception = [&](std::uint8_t code) { return Bytes{st, static_cast<std::uint8_t>(fn | 0x80), code}; };
    capture.Poll(regs, cam.Array());
    pr.Poll(regs);
    if (keypad.On()) return ExecuteKeypad(pdu);
    switch (fn) {
    case kFnReadHolding: {
        const std::uint16_t addr = U16(pdu, 2);
        const std::uint16_t count = U16(pdu, 4);
        if (count == 0) return exception(kExZeroCount);
        if (count > kMaxWords) return exception(kExTooMany);
        std::vector<std::uint16_t> words;
        std::uint8_t scopeCode = 0;
        if (encoder.Read(addr, count, regs, words, scopeCode)) {
            if (scopeCode) return exception(scopeCode);
        } else if (dio.Read(addr, count, regs, words, scopeCode)) {
            if (scopeCode) return exception(scopeCode);
        } else if (motor.Read(addr, count, regs, words, scopeCode)) {
            if (scopeCode) return exception(scopeCode);
        } else if (tools.Read(addr, count, words, scopeCode)) {
            if (scopeCode) return exception(scopeCode);
        } else if (monitor.Read(addr, count, ScopeOpen(), regs, words, scopeCode)) {
            if (scopeCode) return exception(scopeCode);
        } else if (cam.Read(regs, addr, count, words, scopeCode)) {
            if (scopeCode) return exception(scopeCode);
        } else if (scope.Read(addr, count, ScopeOpen(), words, scopeCode, scopeEffect)) {
            if (scopeEffect.noReply) return {};
            if (scopeCode) return exception(scopeCode);
        } else if (const std::uint8_t code = regs.Read(addr, count, words)) {
            return exception(code);
        }
        Bytes out{st, fn, static_cast<std::uint8_t>(2 * count)};
        for (std::uint16_t w : words) Put16(out, w);
        return out;
    }
    case kFnWriteSingle: {
        std::uint8_t scopeCode = 0;
        if (encoder.Write(U16(pdu, 2), {U16(pdu, 4)}, regs, scopeCode)) {
            if (scopeCode) return exception(scopeCode);
            regs.LogWrite(U16(pdu, 2), U16(pdu, 4));
            return pdu;
        }
        if (motor.Write(U16(pdu, 2), {U16(pdu, 4)}, regs, scopeCode)) return scopeCode ? exception(scopeCode) : pdu;
        if (ToolsWrite(U16(pdu, 2), {U16(pdu, 4)}, scopeCode)) {
            if (scopeCode) return exception(scopeCode);
            return pdu;
        }
        if (monitor.Write(U16(pdu, 2), U16(pdu, 4), ScopeOpen(), scopeCode)) {
            if (scopeCode) return exception(scopeCode);
            regs.LogWrite(U16(pdu, 2), U16(pdu, 4));
            return pdu;
        }
        if (scope.Write(U16(pdu, 2), U16(pdu, 4), ScopeOpen(), scopeCode, scopeEffect)) {
            if (scopeCode) return exception(scopeCode);
            regs.LogWrite(U16(pdu, 2), U16(pdu, 4));
            if (scopeEffect.noReply) return {};
            return pdu;
        }
        if (cam.Write(regs, U16(pdu, 2), {U16(pdu, 4)}, scopeCode)) {
            if (scopeCode) return exception(scopeCode);
            return pdu;
        }
        if (const std::uint8_t code = dio.Check(U16(pdu, 2), {U16(pdu, 4)}, regs)) return exception(code);
        if (const std::uint8_t code = regs.Write(U16(pdu, 2), {U16(pdu, 4)}, change)) return exception(code);
        cam.AfterWrite(regs, U16(pdu, 2), 1);
        capture.AfterWrite(regs, U16(pdu, 2), 1);
        pr.AfterWrite(regs, U16(pdu, 2), 1);
        dio.AfterWrite(U16(pdu, 2), 1, regs);
        return pdu;  // the echo
    }
    case kFnWriteMultiple: {
        const std::uint16_t addr = U16(pdu, 2);
        const std::uint16_t count = U16(pdu, 4);
        if (count == 0) return exception(kExZeroCount);
        if (count > kMaxWords) return exception(kExTooMany);
        if (pdu[6] != 2 * count) return exception(kExIllegalValue);
        std::vector<std::uint16_t> values;
        for (std::size_t i = 0; i < count; ++i) values.push_back(U16(pdu, 7 + 2 * i));
        std::uint8_t scopeCode = 0;
        if (encoder.Write(addr, values, regs, scopeCode)) {
            if (scopeCode) return exception(scopeCode);
            for (std::size_t i = 0; i < values.size(); ++i)
                regs.LogWrite(static_cast<std::uint16_t>(addr + i), values[i]);
            return Bytes(pdu.begin(), pdu.begin() + 6);
        }
        if (motor.Write(addr, values, regs, scopeCode))
            return scopeCode ? exception(scopeCode) : Bytes(pdu.begin(), pdu.begin() + 6);
        if (ToolsWrite(addr, values, scopeCode)) {
            if (scopeCode) return exception(scopeCode);
            return Bytes(pdu.begin(), pdu.begin() + 6);
        }
        if (count == 1 && monitor.Write(addr, values[0], ScopeOpen(), scopeCode)) {
            if (scopeCode) return exception(scopeCode);
            regs.LogWrite(addr, values[0]);
            return Bytes(pdu.begin(), pdu.begin() + 6);
        }
        if (count == 1 && scope.Write(addr, values[0], ScopeOpen(), scopeCode, scopeEffect)) {
            if (scopeCode) return exception(scopeCode);
            regs.LogWrite(addr, values[0]);
            if (scopeEffect.noReply) return {};
            return Bytes(pdu.begin(), pdu.begin() + 6);
        }
        if (cam.Write(regs, addr, values, scopeCode)) {
            if (scopeCode) return exception(scopeCode);
            return Bytes(pdu.begin(), pdu.begin() + 6);
        }
        if (const std::uint8_t code = dio.Check(addr, values, regs)) return exception(code);
        if (const std::uint8_t code = regs.Write(addr, values, change)) return exception(code);
        cam.AfterWrite(regs, addr, values.size());
        capture.AfterWrite(regs, addr, values.size());
        pr.AfterWrite(regs, addr, values.size());
        dio.AfterWrite(addr, values.size(), regs);
        return Bytes(pdu.begin(), pdu.begin() + 6);
    }
    case kFnIdentify: {
        if (!cfg.identifies) return exception(kExIllegalFunction);
        Bytes out{st, fn, 6};
        Put16(out, static_cast<std::uint16_t>(cfg.family));
        Put16(out, static_cast<std::uint16_t>(cfg.series));
        Put16(out, static_cast<std::uint16_t>(cfg.subtype));
        return out;
    }
    case kFnDescribe: {
        // Always the whole 16-word block, whatever count was asked for.
        std::array<std::uint16_t, 16> block{};
        std::uint8_t motorCode = 0;
        if (motor.Describe(U16(pdu, 2), regs, block, motorCode)) {
            if (motorCode) return exception(motorCode);
        } else if (const std::uint8_t code = regs.Describe(U16(pdu, 2), block)) {
            return exception(code);
        }
        cam.AfterDescribe(U16(pdu, 2), block);
        Bytes out{st, fn, 32};
        for (std::uint16_t w : block) Put16(out, w);
        return out;
    }
    default: return exception(kExIllegalFunction);
    }
}

bool CDriveSim::Impl::ToolsWrite(std::uint16_t addr, const std::vector<std::uint16_t>& values, std::uint8_t& code) {
    int servo = -1;
    const bool taken = tools.Write(addr, values, regs.ParamAccessOpen(), code, servo);
    if (servo >= 0) regs.SetServoOn(servo == 1);
    if (taken && code == 0)
        for (std::size_t i = 0; i < values.size(); ++i) regs.LogWrite(static_cast<std::uint16_t>(addr + i), values[i]);
    return taken;
}

void CDriveSim::Impl::Send(Bytes pdu, Fault f, int delayMs, const SimConfig& c) {
    if (f == Fault::NoReply || pdu.size() < 2) return;
    if (f == Fault::WrongStation) pdu[0] = pdu[0] >= 254 ? 1 : static_cast<std::uint8_t>(pdu[0] + 1);
    if (f == Fault::WrongFunction) pdu[1] ^= 0x01;
    const bool echo = pdu.size() == 6 && (pdu[1] == kFnWriteSingle || pdu[1] == kFnWriteMultiple);
    if (f == Fault::EchoOtherRegister && echo && ++pdu[3] == 0) ++pdu[2];
    if (f == Fault::EchoOtherCount && echo) pdu[5] ^= 0x01;

    Bytes wire;
    if (c.framing == Framing::RTU) {
        wire = RtuFrame(pdu);
        if (f == Fault::BadChecksum) {
            wire[wire.size() - 2] ^= 0xFF;
            wire[wire.size() - 1] ^= 0xFF;
        }
    } else {
        std::string text = AsciiFrame(pdu);
        if (f == Fault::BadChecksum) {
            // The LRC is the two characters before CR LF: put LRC + 1 there.
            const std::uint8_t bad = static_cast<std::uint8_t>(Lrc(pdu.data(), pdu.size()) + 1);
            static const char kHex[] = "0123456789ABCDEF";
            text[text.size() - 4] = kHex[bad >> 4];
            text[text.size() - 3] = kHex[bad & 0x0F];
        }
        wire.assign(text.begin(), text.end());
    }
    if (f == Fault::StrayByte) {
        const std::size_t at = c.framing == Framing::RTU ? 1 : 3;  // after the station
        wire.insert(wire.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(pdu[1] | 0x80));
    }
    if (c.zrw) wire = StreamPacket(0, wire);  // every answer travels in a type-0 packet
    if (f == Fault::ShortReply) wire.resize(std::max<std::size_t>(1, wire.size() / 2));
    const Bytes garbage = c.framing == Framing::RTU ? Bytes{0xFF, 0x00, 0x5A} : Bytes{'#', '?', 0x7F};
    if (f == Fault::GarbageBefore) wire.insert(wire.begin(), garbage.begin(), garbage.end());
    if (f == Fault::GarbageAfter) wire.insert(wire.end(), garbage.begin(), garbage.end());
    if (f == Fault::Slow && !WaitUntil(Clock::now() + std::chrono::milliseconds(delayMs))) return;

    if (c.zrw) {
        std::lock_guard<std::mutex> lock(m);
        if (streamOn) {  // it takes the next packet slot
            slotAnswers.push_back(std::move(wire));
            ++answers;
            return;
        }
    }
    if (f == Fault::LateTail) {
        // The line breaks off in the middle of the answer; the rest follows late.
        const std::size_t half = std::max<std::size_t>(1, wire.size() / 2);
        if (!PutOnLine(Bytes(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(half)), c)) return;
        if (!WaitUntil(Clock::now() + std::chrono::milliseconds(delayMs))) return;
        wire.erase(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(half));
    }
    // Counted before it goes out: a master that has read the answer must see it counted.
    ++answers;
    if (!PutOnLine(wire, c)) --answers;
}

bool CDriveSim::Impl::PutOnLine(const Bytes& wire, const SimConfig& c) {
    std::lock_guard<std::mutex> writeLock(wm);
    if (!c.wireTiming) return WriteAll(wire.data(), wire.size());
    // Hold the line: a character is handed over once it has crossed the wire.
    const auto ct = CharTime(FormatOf(c));
    const auto t0 = Clock::now();
    std::size_t sent = 0;
    for (std::size_t guard = 0; sent < wire.size() && guard < 4 * wire.size() + 1000; ++guard) {
        const auto now = Clock::now();
        const auto done = static_cast<std::size_t>((now - t0) / ct);
        const std::size_t due = std::min(wire.size(), done);
        if (due > sent) {
            if (!WriteAll(wire.data() + sent, due - sent)) return false;
            sent = due;
            continue;
        }
        // Characters go over in steps of at least half a millisecond, the last
        // of them when it has crossed the wire, not later.
        const Clock::time_point next = t0 + ct * static_cast<long long>(sent + 1);
        const Clock::time_point last = t0 + ct * static_cast<long long>(wire.size());
        if (!WaitUntil(std::min(last, std::max<Clock::time_point>(next, now + std::chrono::microseconds(500)))))
            return false;
    }
    return sent > 0;
}

bool CDriveSim::Impl::WriteAll(const std::uint8_t* p, std::size_t n) {
    if (master < 0) return false;
    std::size_t done = 0;
    for (int tries = 0; done < n && tries < 50; ++tries) {
        const ssize_t w = write(master, p + done, n - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd pf{master, POLLOUT, 0};
        poll(&pf, 1, 20);  // the master is not reading: give it a moment
        if (stop) return false;
    }
    return done == n;
}

void CDriveSim::Impl::Vanish() {
    vanished = true;  // first: a master that sees the port go may call Start at once
    std::lock_guard<std::mutex> writeLock(wm);
    const bool wasOpen = master >= 0;
    const bool kept = HangUpAndHold(master, slave);
    if (master >= 0 && !kept) close(master);
    if (slave >= 0) close(slave);
    const int held = kept ? master : -1;
    master = slave = -1;
    if (!wasOpen) return;
    std::lock_guard<std::mutex> lock(m);
    heldPty.push_back(kept ? held : HoldFreedPty(path));
}

// Sends one packet per slot at the stream's rate; a waiting Modbus answer takes
// the slot instead (the slot's rows are lost, as on the drive).
void CDriveSim::Impl::StreamLoop() {
    auto t0 = Clock::now();
    auto lineFree = t0;
    std::uint64_t slot = 0;
    std::uint64_t row = 0;
    while (!streamStop && !stop && !vanished) {
        if (held) {  // no packet while stopped; the slots go on from the release
            const auto from = Clock::now();
            while (held && !streamStop && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            t0 += Clock::now() - from;
            lineFree = std::max(lineFree, Clock::now());
            continue;
        }
        Bytes out;
        bool wireTiming = false;
        LineFormat fmt;
        double period = 0;
        {
            std::lock_guard<std::mutex> lock(m);
            wireTiming = cfg.wireTiming;
            fmt = FormatOf(cfg);
            const int rpp = RowsPerPacket(streamKind);
            period = rpp / streamRate;
            if (!slotAnswers.empty()) {
                out = std::move(slotAnswers.front());
                slotAnswers.pop_front();
                ++streamStats.answerSlots;
                streamStats.skippedRows += static_cast<std::uint64_t>(rpp);
            } else {
                StreamFault f = StreamFault::None;
                if (streamFault != StreamFault::None && streamFaultCount > 0) {
                    f = streamFault;
                    if (--streamFaultCount == 0) streamFault = StreamFault::None;
                    ++streamStats.faults;
                }
                if (f == StreamFault::Gap || f == StreamFault::Reply) {
                    streamStats.skippedRows += static_cast<std::uint64_t>(rpp);
                    if (f == StreamFault::Reply) out = StreamPacket(0, {1, 0x03, 0x02, 0x00, 0x00, 0xB8, 0x44});
                } else {
                    out = StreamPacket(static_cast<std::uint8_t>(streamKind),
                                       SamplePayload(streamKind, streamPattern, streamChannels, row));
                    if (f == StreamFault::BadChecksum) out.back() ^= 0x5A;
                    if (f == StreamFault::LengthOutOfRange) {
                        const int len = streamFaultArg > static_cast<int>(kStreamMaxLength) && streamFaultArg <= 255
                                            ? streamFaultArg
                                            : 0xC8;
                        out.insert(out.begin(), {kStreamStart, static_cast<std::uint8_t>(len)});
                    }
                    if (f == StreamFault::Noise) {
                        Bytes noise;
                        for (int i = 0; i < std::max(1, streamFaultArg); ++i)
                            noise.push_back(static_cast<std::uint8_t>(0x11 + 0x25 * i) == kStreamStart
                                                ? 0x00
                                                : static_cast<std::uint8_t>(0x11 + 0x25 * i));
                        out.insert(out.begin(), noise.begin(), noise.end());
                    }
                    streamStats.rows += static_cast<std::uint64_t>(rpp);
                    ++streamStats.packets;
                }
            }
            row += static_cast<std::uint64_t>(rpp);
        }
        if (!out.empty()) {
            if (wireTiming) {
                // The line carries one packet after the other at the baud rate.
                const auto now = Clock::now();
                if (lineFree > now && !WaitUntil(lineFree)) break;
                lineFree = std::max(lineFree, Clock::now()) + WireTime(fmt, out.size());
            }
            bool ok = false;
            {
                std::lock_guard<std::mutex> writeLock(wm);
                ok = WriteAll(out.data(), out.size());
            }
            if (!ok) {
                std::lock_guard<std::mutex> lock(m);
                ++streamStats.writeDrops;
            }
        }
        ++slot;
        const auto next = t0 + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(period * static_cast<double>(slot)));
        while (!streamStop && !stop && Clock::now() < next)
            std::this_thread::sleep_until(std::min(next, Clock::now() + std::chrono::milliseconds(20)));
    }
}

// Stops the stream thread; answers still waiting for a slot go out at once.
void CDriveSim::Impl::EndStream() {
    streamStop = true;
    if (streamThread.joinable()) streamThread.join();
    std::deque<Bytes> left;
    {
        std::lock_guard<std::mutex> lock(m);
        streamOn = false;
        left.swap(slotAnswers);
    }
    std::lock_guard<std::mutex> writeLock(wm);
    for (const Bytes& a : left) WriteAll(a.data(), a.size());
}

bool CDriveSim::Impl::ScopeOpen() const {
    return (cfg.unlockWord1 == 0 && cfg.unlockWord2 == 0) || regs.ParamAccessOpen();
}

// The line of a scope stream takes effect once the answer is out; a stopped
// stream gives the drive its own line back.
void CDriveSim::Impl::ScopeAfterAnswer() {
    const ScopeEffect e = scopeEffect;
    if (e.stopStream) {
        std::lock_guard<std::mutex> lock(m);
        RestoreLine();
        return;
    }
    if (!e.startStream) return;
    bool spawn = false;
    {
        std::lock_guard<std::mutex> lock(m);
        if (!lineSaved) {
            savedLine = cfg;
            lineSaved = true;
        }
        cfg.baud = e.streamLine.baud;
        cfg.framing = Framing::RTU;
        cfg.dataBits = e.streamLine.dataBits;
        cfg.parity = e.streamLine.parity;
        cfg.stopBits = e.streamLine.stopBits;
        ++gen;
        if (!scopeThreadRunning) {
            scopeThreadRunning = true;
            spawn = true;
        }
    }
    if (spawn) {
        if (scopeThread.joinable()) scopeThread.join();
        scopeStop = false;
        scopeThread = std::thread([this] { ScopeLoop(); });
    }
}

void CDriveSim::Impl::RestoreLine() {
    if (!lineSaved) return;
    cfg.baud = savedLine.baud;
    cfg.framing = savedLine.framing;
    cfg.dataBits = savedLine.dataBits;
    cfg.parity = savedLine.parity;
    cfg.stopBits = savedLine.stopBits;
    lineSaved = false;
    ++gen;
    Wake();
}

// Sends the scope's blocks back to back at the pace of the stream's line.
void CDriveSim::Impl::ScopeLoop() {
    auto next = Clock::now();
    while (!scopeStop && !stop && !vanished) {
        Bytes out;
        LineFormat fmt;
        {
            std::lock_guard<std::mutex> lock(m);
            if (scope.KeepAliveLapsed()) RestoreLine();
            if (!scope.Streaming()) {
                scopeThreadRunning = false;
                return;
            }
            out = scope.NextStreamBytes();
            fmt = scope.StreamLine();
        }
        {
            // The line does not wait for the master: what its buffer cannot
            // take now is lost, as on a UART whose receiver is not reading.
            std::lock_guard<std::mutex> writeLock(wm);
            if (master >= 0) [[maybe_unused]]
                const ssize_t n = write(master, out.data(), out.size());
        }
        next += WireTime(fmt, out.size());
        const auto now = Clock::now();
        if (next < now - std::chrono::milliseconds(50)) next = now;  // the pty held us up: no burst to catch up
        while (!scopeStop && !stop && Clock::now() < next)
            std::this_thread::sleep_until(std::min(next, Clock::now() + std::chrono::milliseconds(20)));
    }
    std::lock_guard<std::mutex> lock(m);
    scopeThreadRunning = false;
}

void CDriveSim::Impl::EndScopeStream() {
    scopeStop = true;
    if (scopeThread.joinable()) scopeThread.join();
    std::lock_guard<std::mutex> lock(m);
    scope.StopStream();
    scopeThreadRunning = false;
    RestoreLine();
}

CDriveSim::CDriveSim(SimConfig cfg) : d_(std::make_unique<Impl>()) {
    d_->cfg = cfg;
    d_->regs.Build(cfg.series, cfg.firmware, cfg.wizardParams);
    d_->regs.Reflect(cfg);
    d_->cam.Reset(d_->regs, cfg);
    d_->capture.Reset(cfg);
    d_->pr.Reset(cfg);
    d_->scope.Reset(cfg.series, cfg.subtype);
    d_->monitor.Reset(cfg.series, cfg.firmware, d_->regs);
    d_->tools.Reset(cfg, d_->regs, true);
    d_->motor.Reset(cfg.motor, cfg.series, d_->regs);
    d_->keypad.Reset(cfg.keypad, cfg.keypadBlocks);
    d_->encoder.Reset(cfg);
    d_->dio.Reset(cfg.series, cfg.dio, cfg.zeroGuard, d_->regs);
}

CDriveSim::~CDriveSim() {
    Stop();
    std::lock_guard<std::mutex> lock(d_->m);
    for (int fd : d_->heldPty)
        if (fd >= 0) close(fd);
}

bool CDriveSim::Start() {
    if (d_->thread.joinable()) {
        if (!d_->vanished) return true;
        d_->thread.join();  // it ends by itself once the port has vanished
        d_->EndStream();
        d_->EndScopeStream();
        d_->CloseAll();
    }
    if (!d_->Open()) return false;
    d_->stop = false;
    d_->vanished = false;
    d_->thread = std::thread([this] { d_->Run(); });
    return true;
}

void CDriveSim::Stop() {
    d_->EndStream();
    d_->stop = true;
    {
        std::lock_guard<std::mutex> lock(d_->m);
        d_->Wake();
    }
    if (d_->thread.joinable()) d_->thread.join();
    d_->EndScopeStream();  // the server thread, which starts it, has ended
    d_->CloseAll();
}

std::string CDriveSim::PtyPath() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->path;
}

void CDriveSim::SetConfig(const SimConfig& cfg) {
    std::lock_guard<std::mutex> lock(d_->m);
    const bool rebuilt =
        cfg.series != d_->cfg.series || cfg.wizardParams != d_->cfg.wizardParams ||
        CRegisterMap::TableOf(cfg.series, cfg.firmware) != CRegisterMap::TableOf(d_->cfg.series, d_->cfg.firmware);
    if (rebuilt) d_->regs.Build(cfg.series, cfg.firmware, cfg.wizardParams);
    d_->tools.Reset(cfg, d_->regs, rebuilt);
    if (rebuilt || cfg.motor.on != d_->cfg.motor.on)
        d_->motor.Reset(cfg.motor, cfg.series, d_->regs);
    else
        d_->motor.Configure(cfg.motor);
    if (cfg.series != d_->cfg.series || cfg.subtype != d_->cfg.subtype) d_->scope.Reset(cfg.series, cfg.subtype);
    if (rebuilt || cfg.series != d_->cfg.series || cfg.firmware != d_->cfg.firmware)
        d_->monitor.Reset(cfg.series, cfg.firmware, d_->regs);
    if (cfg.keypad != d_->cfg.keypad || cfg.keypadBlocks != d_->cfg.keypadBlocks)
        d_->keypad.Reset(cfg.keypad, cfg.keypadBlocks);
    if (cfg.series != d_->cfg.series)
        d_->encoder.Reset(cfg);
    else
        d_->encoder.Configure(cfg);
    if (rebuilt || cfg.dio != d_->cfg.dio || cfg.zeroGuard != d_->cfg.zeroGuard)
        d_->dio.Reset(cfg.series, cfg.dio, cfg.zeroGuard, d_->regs);
    d_->cfg = cfg;
    d_->regs.Reflect(cfg);
    if (rebuilt)
        d_->cam.Reset(d_->regs, cfg);
    else
        d_->cam.Configure(d_->regs, cfg);
    d_->capture.Reset(cfg);
    d_->pr.Reset(cfg);
    ++d_->gen;
    d_->Wake();
}

SimToolsState CDriveSim::ToolsState() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->tools.State();
}

void CDriveSim::RefuseCommandWord(std::uint16_t word) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->tools.RefuseCommandWord(word);
}

SimConfig CDriveSim::Config() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->cfg;
}

void CDriveSim::FailReadAfter(int n) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->cam.FailReadAfter(n);
}

void CDriveSim::SetHeld(bool held) {
    d_->held = held;
    std::lock_guard<std::mutex> lock(d_->m);
    d_->Wake();
}

void CDriveSim::SetFault(Fault f, int count, int exceptionCode, int delayMs) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->fault = count == 0 ? Fault::None : f;
    d_->faultCount = f == Fault::None ? 0 : count;
    d_->faultCode = exceptionCode;
    d_->faultDelayMs = delayMs;
}

void CDriveSim::SetFaultFromRead(std::uint16_t addr, Fault f, int count) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->faultAtRead = count == 0 ? Fault::None : f;
    d_->faultReadAddr = addr;
    d_->faultAtReadCount = count;
}

void CDriveSim::SetFaultAfterWrites(std::size_t writes, Fault f, int exceptionCode) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->faultAtLog = d_->regs.WriteLog().size() + std::max<std::size_t>(writes, 1);
    d_->faultPending = f;
    d_->faultPendingCode = exceptionCode;
}

std::uint16_t CDriveSim::Reg(std::uint16_t addr) const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->regs.Get(addr);
}

void CDriveSim::SetReg(std::uint16_t addr, std::uint16_t value) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->regs.Set(addr, value);
}

std::vector<SimWrite> CDriveSim::WriteLog() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->regs.WriteLog();
}

void CDriveSim::ClearWriteLog() {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->regs.ClearWriteLog();
}

void CDriveSim::SetWriteObserver(std::function<void(const SimWrite&)> observer) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->writeObserver = std::move(observer);
}

void CDriveSim::SetRegFault(std::uint16_t addr, std::uint8_t code) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->regs.SetWriteFault(addr, code);
    d_->keypad.SetWriteFault(addr, code);
}

std::uint16_t CDriveSim::KeypadReg(int block, std::uint16_t reg) const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->keypad.Get(block, reg);
}

void CDriveSim::SetKeypadReg(int block, std::uint16_t reg, std::uint16_t value) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->keypad.Set(block, reg, value);
}

std::vector<std::int32_t> CDriveSim::DataArray() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->cam.Array();
}

void CDriveSim::SetDataArray(const std::vector<std::int32_t>& values) {
    std::lock_guard<std::mutex> lock(d_->m);
    auto& a = d_->cam.Array();
    for (std::size_t i = 0; i < values.size() && i < a.size(); ++i) a[i] = values[i];
}

std::vector<std::int32_t> CDriveSim::BurnedArray() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->cam.Burned();
}

int CDriveSim::Burns() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->cam.Burns();
}

void CDriveSim::PinReg(std::uint16_t addr, std::uint16_t value) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->pinned[addr] = value;
    d_->regs.Set(addr, value);
}

bool CDriveSim::SetRegIf(std::uint16_t addr, std::uint16_t expected, std::uint16_t value) {
    std::lock_guard<std::mutex> lock(d_->m);
    if (d_->regs.Get(addr) != expected) return false;
    d_->regs.Set(addr, value);
    return true;
}

void CDriveSim::UnpinReg(std::uint16_t addr) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->pinned.erase(addr);
}

void CDriveSim::SetMonValue(int code, std::int32_t value) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->monitor.SetValue(code, value);
}

void CDriveSim::SetReadFault(std::uint16_t addr, std::uint8_t code) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->regs.SetReadFault(addr, code);
}

void CDriveSim::SetAlarm(std::uint16_t code) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->regs.SetAlarm(code);
}

void CDriveSim::SetServoOn(bool on) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->regs.SetServoOn(on);
    d_->dio.SetServoOn(on);
}

void CDriveSim::SetHardwareInputs(std::uint16_t bits) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->dio.SetHardwareInputs(bits);
}

void CDriveSim::SetDriveOutputs(std::uint16_t bits) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->dio.SetDriveOutputs(bits);
}

std::vector<EncoderCommand> CDriveSim::EncoderCommands() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->encoder.Commands();
}

std::uint16_t CDriveSim::EncoderEeprom(int index) const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->encoder.Eeprom(index);
}

void CDriveSim::SetEncoderEeprom(int index, std::uint16_t value) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->encoder.SetEeprom(index, value);
}

bool CDriveSim::StartStream(StreamKind kind, int channels, double rateHz, const StreamPattern& pattern) {
    return d_->BeginStream(kind, channels, rateHz, pattern);
}

bool CDriveSim::Impl::BeginStream(StreamKind kind, int channels, double rateHz, const StreamPattern& pattern) {
    if (!(rateHz > 0 && rateHz <= kMaxStreamRateHz) || channels < 1 || channels > 4) return false;
    EndStream();
    {
        std::lock_guard<std::mutex> lock(m);
        if (!cfg.zrw || master < 0) return false;
        streamOn = true;
        streamKind = kind;
        streamChannels = channels;
        streamRate = rateHz;
        streamPattern = pattern;
        streamStats = StreamStats{};
    }
    streamStop = false;
    streamThread = std::thread([this] { StreamLoop(); });
    return true;
}

void CDriveSim::StopStream() { d_->EndStream(); }

bool CDriveSim::Streaming() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->streamOn;
}

void CDriveSim::SetStreamFault(StreamFault f, int count, int arg) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->streamFault = count <= 0 ? StreamFault::None : f;
    d_->streamFaultCount = f == StreamFault::None ? 0 : count;
    d_->streamFaultArg = arg;
}

StreamStats CDriveSim::Stream() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->streamStats;
}

bool CDriveSim::ParamAccessOpen() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->regs.ParamAccessOpen();
}

std::vector<std::uint16_t> CDriveSim::CommandWords() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->regs.CommandWords();
}

std::vector<CDriveSim::Definition> CDriveSim::Definitions() const {
    std::lock_guard<std::mutex> lock(d_->m);
    std::vector<Definition> out;
    for (int g = 0; g < d_->regs.VisibleGroups(); ++g)
        for (int i = 0; i < d_->regs.GroupParamCount(g); ++i) {
            Definition def{g, i, {}};
            if (d_->regs.Describe(static_cast<std::uint16_t>(g << 8 | i), def.block) == 0) out.push_back(def);
        }
    return out;
}

int CDriveSim::VisibleGroups() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->regs.VisibleGroups();
}

bool CDriveSim::MotorIdentRunning() const {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->motor.Tick(d_->regs);
    return d_->motor.Running();
}

void CDriveSim::SetMotorZ(std::int32_t z) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->motor.SetZPosition(z);
}

std::uint64_t CDriveSim::Requests() const { return d_->requests; }
std::uint64_t CDriveSim::Answers() const { return d_->answers; }

void CDriveSim::SetScopeFault(ScopeFault f, int count, int channel) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->scope.SetFault(f, count, channel);
}

void CDriveSim::ScriptScopeCounts(int channel, const std::vector<int>& counts) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->scope.ScriptCounts(channel, counts);
}

bool CDriveSim::ScopeStreaming() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->scope.Streaming();
}

std::uint64_t CDriveSim::ScopeBlocksSent() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->scope.BlocksSent();
}

}  // namespace kivo::sim
