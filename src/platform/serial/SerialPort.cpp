/*
 * Drives a serial device through termios and gives reads and writes the time-out rules of Win32.
 * Open prepares a raw, non-blocking descriptor, SetUp then sets speed and framing, and Read and
 * Write alternate between the system call and poll() until the bytes are moved or the time is up.
 * Failures go through Fail, which stores the text for LastError. A time-out is not a failure: the
 * call returns true with a short count.
 */
#include "platform/serial/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace kivo {
namespace {

using Clock = std::chrono::steady_clock;

// Takes exact rates from the table only: 9600 gives B9600, while 9601 gives false and leaves `out`
// untouched. There is no rounding to a near rate.
bool BaudToSpeed(int baud, speed_t& out) {
    struct Rate {
        int baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
        {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
        {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
        {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
        {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
    };
    for (const Rate& r : kRates) {
        if (r.baud == baud) {
            out = r.speed;
            return true;
        }
    }
    return false;
}

// Unix98 and BSD pseudo-terminal masters and slaves, and the ptmx clone.
bool DetectPseudoTerminal(int fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
        const unsigned maj = major(st.st_rdev);
        const unsigned min = minor(st.st_rdev);
        if (maj == 2 || maj == 3 || (maj >= 128 && maj <= 143) || (maj == 5 && min == 2)) return true;
    }
#ifdef TIOCGPTN
    unsigned int ptn = 0;
    if (ioctl(fd, TIOCGPTN, &ptn) == 0) return true;  // a master
#endif
    return false;
}

// The c_cflag bits that SetUp owns. The mask serves both to clear the old framing and to compare
// what the device took, so a bit that SetUp can set must be in it.
constexpr tcflag_t kFrameBits = CSIZE | PARENB | PARODD | CSTOPB
#ifdef CMSPAR
                                | CMSPAR
#endif
    ;

// Remaining time until `deadline` as poll() milliseconds, rounded up.
int MsUntil(Clock::time_point deadline, Clock::time_point now) {
    if (deadline <= now) return 0;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
    // With 1200 us left this gives (1200 + 999) / 1000 = 2. Rounding down would turn the last part
    // of a millisecond into 0, which the callers take as the time-out, and end the wait early.
    const long long ms = (us + 999) / 1000;
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

}  // namespace

CSerialPort::~CSerialPort() { Close(); }

// The source is left with descriptor -1, so its destructor closes nothing and the port has one
// owner.
CSerialPort::CSerialPort(CSerialPort&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_isPty(std::exchange(other.m_isPty, false)),
      m_path(std::move(other.m_path)),
      m_timeouts(other.m_timeouts),
      m_error(std::move(other.m_error)) {}

CSerialPort& CSerialPort::operator=(CSerialPort&& other) noexcept {
    if (this != &other) {
        // Our own descriptor has to go before it is overwritten, or it would stay open with nobody
        // to close it. The self-check above keeps a port from closing itself here.
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_isPty = std::exchange(other.m_isPty, false);
        m_path = std::move(other.m_path);
        m_timeouts = other.m_timeouts;
        m_error = std::move(other.m_error);
    }
    return *this;
}

// Returns false in every case so that callers can write "return Fail(...)". The error number is
// passed in because later calls may change errno. A missing device gives "open /dev/ttyS9: No such
// file or directory (errno 2)".
bool CSerialPort::Fail(const std::string& what, int err) {
    m_error = what;
    if (!m_path.empty()) m_error += " " + m_path;
    m_error += ": " + std::error_code(err, std::generic_category()).message() + " (errno " + std::to_string(err) + ")";
    return false;
}

bool CSerialPort::Open(const std::string& devicePath) {
    Close();
    m_path = devicePath;
    m_error.clear();
    // O_NOCTTY keeps the port from becoming our controlling terminal. O_NONBLOCK keeps open() from
    // waiting for a carrier, and it stays on afterwards because Read and Write do their waiting in
    // poll(). O_CLOEXEC keeps the port out of programs we start.
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail("open", errno);
    if (!isatty(fd)) {
        // Saved first, since close() may overwrite errno; the other error paths below do the same.
        const int err = errno;
        ::close(fd);
        return Fail("open (not a serial device)", err);
    }
#ifdef TIOCEXCL
    ioctl(fd, TIOCEXCL);  // not every driver has it; a failure is harmless
#endif
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        const int err = errno;
        ::close(fd);
        return Fail("tcgetattr", err);
    }
    cfmakeraw(&t);
    // Flow control bits are removed by hand as well, so that the bytes XON and XOFF pass as data
    // in both directions. CLOCAL makes the driver ignore the carrier line, and CREAD turns the
    // receiver on.
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~CRTSCTS;
    // VMIN 1 with O_NONBLOCK: an empty read gives EAGAIN, so that 0 from
    // read() means end of file (hang-up). With VMIN 0 an empty read gives 0.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        const int err = errno;
        ::close(fd);
        return Fail("tcsetattr (raw mode)", err);
    }
    // Stored only after every step has succeeded: a failed Open leaves the port closed, though
    // m_path already names the device for the error text.
    m_fd = fd;
    m_isPty = DetectPseudoTerminal(fd);
    return true;
}

void CSerialPort::Close() {
    if (m_fd < 0) return;
#ifdef TIOCNXCL
    // Exclusive use is a state of the terminal, not of this descriptor, so it is lifted while we
    // still have a descriptor to do it with.
    ioctl(m_fd, TIOCNXCL);
#endif
    ::close(m_fd);
    m_fd = -1;
    m_isPty = false;
}

// All four arguments are checked before the device is touched, so a wrong one leaves the line as
// it was. For 7 data bits, 'E' and 1 stop bit, frame becomes CS7 | PARENB.
bool CSerialPort::SetUp(int baud, int dataBits, char parity, int stopBits) {
    if (m_fd < 0) return Fail("set-up", EBADF);
    speed_t speed = 0;
    if (!BaudToSpeed(baud, speed)) return Fail("set-up (baud rate " + std::to_string(baud) + ")", EINVAL);
    tcflag_t frame = 0;
    switch (dataBits) {
    case 5: frame |= CS5; break;
    case 6: frame |= CS6; break;
    case 7: frame |= CS7; break;
    case 8: frame |= CS8; break;
    default: return Fail("set-up (data bits " + std::to_string(dataBits) + ")", EINVAL);
    }
    switch (parity) {
    case 'N':
    case 'n': break;
    case 'E':
    case 'e': frame |= PARENB; break;
    case 'O':
    case 'o': frame |= PARENB | PARODD; break;
#ifdef CMSPAR
    // CMSPAR makes the parity bit constant: with PARODD it is 1 (mark), without it 0 (space).
    case 'M':
    case 'm': frame |= PARENB | PARODD | CMSPAR; break;
    case 'S':
    case 's': frame |= PARENB | CMSPAR; break;
#endif
    default: return Fail(std::string("set-up (parity '") + parity + "')", EINVAL);
    }
    switch (stopBits) {
    case 1: break;
    case 2: frame |= CSTOPB; break;
    default: return Fail("set-up (stop bits " + std::to_string(stopBits) + ")", EINVAL);
    }

    termios old{};
    if (tcgetattr(m_fd, &old) != 0) return Fail("tcgetattr", errno);
    // Starting from the current settings keeps the raw mode that Open made; only framing and speed
    // are replaced.
    termios t = old;
    t.c_cflag = (t.c_cflag & ~kFrameBits) | frame | CLOCAL | CREAD;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(m_fd, TCSANOW, &t) != 0) {
        const int err = errno;
        if (!m_isPty || err != EINVAL) return Fail("tcsetattr", err);
        // A pty has no line, and the C library may refuse to set the parity
        // it already has: keep its framing bits, then its settings as they are.
        t.c_cflag = (t.c_cflag & ~kFrameBits) | (old.c_cflag & kFrameBits);
        // The first try still carries the new speed, the second puts back exactly what was there.
        // Either one counts as success, so true on a pseudo-terminal does not mean that the
        // framing was taken.
        if (tcsetattr(m_fd, TCSANOW, &t) != 0 && tcsetattr(m_fd, TCSANOW, &old) != 0) return Fail("tcsetattr", errno);
        return true;
    }
    // A pseudo-terminal may keep other framing bits than those asked for, so the comparison below
    // is for real lines only.
    if (m_isPty) return true;
    // tcsetattr succeeds when any part was taken: check that all was.
    termios now{};
    if (tcgetattr(m_fd, &now) != 0) return Fail("tcgetattr", errno);
    if ((now.c_cflag & kFrameBits) != frame || cfgetospeed(&now) != speed)
        return Fail("set-up (" + std::to_string(baud) + " " + std::to_string(dataBits) + parity +
                        std::to_string(stopBits) + " not accepted by the device)",
                    EINVAL);
    return true;
}

bool CSerialPort::Purge(bool rx, bool tx) {
    if (m_fd < 0) return Fail("purge", EBADF);
    if (!rx && !tx) return true;
    const int which = rx && tx ? TCIOFLUSH : (rx ? TCIFLUSH : TCOFLUSH);
    if (tcflush(m_fd, which) != 0) return Fail("purge", errno);
    return true;
}

bool CSerialPort::Read(std::uint8_t* buf, std::size_t n, std::size_t& got) {
    got = 0;
    if (m_fd < 0) return Fail("read", EBADF);
    if (n == 0) return true;

    const COMMTIMEOUTS& to = m_timeouts;
    bool immediate = false;    // take what is there and return
    bool returnOnAny = false;  // return as soon as something has come
    std::optional<Clock::duration> total;
    std::optional<Clock::duration> interval;
    auto ms = [](std::uint64_t v) { return std::chrono::milliseconds(static_cast<std::int64_t>(v)); };
    // The Win32 time-outs are reduced to two flags and two optional spans. MAXDWORD as interval is
    // a switch here, not a length: it selects one of the modes that return early.
    if (to.ReadIntervalTimeout == MAXDWORD) {
        if (to.ReadTotalTimeoutMultiplier == 0 && to.ReadTotalTimeoutConstant == 0) {
            immediate = true;
        } else {
            returnOnAny = true;
            // A multiplier of MAXDWORD is a marker too and is not multiplied: with constant 500
            // the read waits at most 500 ms for the first bytes.
            total = to.ReadTotalTimeoutMultiplier == MAXDWORD
                        ? ms(to.ReadTotalTimeoutConstant)
                        : ms(std::uint64_t(to.ReadTotalTimeoutMultiplier) * n + to.ReadTotalTimeoutConstant);
        }
    } else {
        if (to.ReadIntervalTimeout != 0) interval = ms(to.ReadIntervalTimeout);
        // Multiplier 10, constant 50 and 100 bytes asked give 10 * 100 + 50 = 1050 ms. The 64-bit
        // type keeps large 32-bit settings from wrapping.
        if (to.ReadTotalTimeoutMultiplier != 0 || to.ReadTotalTimeoutConstant != 0)
            total = ms(std::uint64_t(to.ReadTotalTimeoutMultiplier) * n + to.ReadTotalTimeoutConstant);
    }

    const Clock::time_point start = Clock::now();
    Clock::time_point lastByte = start;
    bool hungUp = false;
    for (;;) {
        // Reading comes before any look at the clock, so bytes that have already arrived are
        // delivered even when the time allowed is over.
        const ssize_t r = ::read(m_fd, buf + got, n - got);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            lastByte = Clock::now();
            if (got == n) return true;
            continue;  // drain what is already there
        }
        if (r == 0) return Fail("read (device closed or hung up)", EIO);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return Fail("read", errno);
        // poll() reported the hang-up without data and this further read found nothing either.
        // Without this exit the loop would spin, as poll() returns at once on a line that is hung
        // up.
        if (hungUp) return Fail("read (device closed or hung up)", EIO);

        // Nothing there now: see how long we may still wait.
        if (immediate || (returnOnAny && got > 0)) return true;
        const Clock::time_point now = Clock::now();
        // -1 means no limit, both here and to poll().
        int waitMs = -1;
        if (total) waitMs = MsUntil(start + *total, now);
        // The gap counts only from the first byte on. A silent line is therefore bounded by the
        // total alone, or not at all when no total is set.
        if (interval && got > 0) {
            const int w = MsUntil(lastByte + *interval, now);
            // The nearer limit wins: 300 ms of total and 20 ms of gap left give a wait of 20 ms.
            waitMs = waitMs < 0 ? w : std::min(waitMs, w);
        }
        if (waitMs == 0) return true;  // time-out

        pollfd p{m_fd, POLLIN, 0};
        // When the wait runs out the loop goes round once more, so a byte that came at the last
        // moment is still read before the time-out is seen.
        const int pr = ::poll(&p, 1, waitMs);
        if (pr < 0) {
            if (errno == EINTR) continue;
            return Fail("poll", errno);
        }
        if (pr > 0) {
            if (p.revents & POLLNVAL) return Fail("read", EBADF);
            // Let read() report the error, or what is left before the hang-up.
            if ((p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN)) hungUp = true;
        }
    }
}

bool CSerialPort::Write(const std::uint8_t* buf, std::size_t n, std::size_t& written) {
    written = 0;
    if (m_fd < 0) return Fail("write", EBADF);
    std::optional<Clock::time_point> deadline;
    const COMMTIMEOUTS& to = m_timeouts;
    // One deadline is fixed for the whole write and is not moved by partial progress. Multiplier
    // 2, constant 50 and 100 bytes give 250 ms; with both at 0 there is no limit.
    if (to.WriteTotalTimeoutMultiplier != 0 || to.WriteTotalTimeoutConstant != 0)
        deadline =
            Clock::now() + std::chrono::milliseconds(static_cast<std::int64_t>(
                               std::uint64_t(to.WriteTotalTimeoutMultiplier) * n + to.WriteTotalTimeoutConstant));
    while (written < n) {
        const ssize_t r = ::write(m_fd, buf + written, n - written);
        if (r > 0) {
            written += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Fail("write", errno);
        // Reached when the driver's buffer is full. What was accepted before stays counted in
        // `written`, so a caller can go on from there.
        const int waitMs = deadline ? MsUntil(*deadline, Clock::now()) : -1;
        if (waitMs == 0) return true;  // time-out
        pollfd p{m_fd, POLLOUT, 0};
        const int pr = ::poll(&p, 1, waitMs);
        if (pr < 0) {
            if (errno == EINTR) continue;
            return Fail("poll", errno);
        }
        if (pr > 0 && (p.revents & POLLNVAL)) return Fail("write", EBADF);
        if (pr > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLOUT))
            return Fail("write (device closed or hung up)", EIO);
    }
    // All bytes are now with the driver, which may still be sending them.
    return true;
}

int CSerialPort::BytesAvailable() {
    if (m_fd < 0) {
        Fail("FIONREAD", EBADF);
        return -1;
    }
    int n = 0;
    if (ioctl(m_fd, FIONREAD, &n) != 0) {
        Fail("FIONREAD", errno);
        return -1;
    }
    return n;
}

// TIOCMBIS and TIOCMBIC set or clear only the lines named in `bits`, so changing DTR leaves RTS
// alone and the other way round.
bool CSerialPort::ModemBits(int bits, bool on) {
    if (m_fd < 0) return Fail("modem lines", EBADF);
    if (ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) return Fail("modem lines", errno);
    return true;
}

bool CSerialPort::SetDTR(bool on) { return ModemBits(TIOCM_DTR, on); }

bool CSerialPort::SetRTS(bool on) { return ModemBits(TIOCM_RTS, on); }

bool CSerialPort::GetModemStatus(bool& cts, bool& dsr, bool& ri, bool& dcd) {
    // Cleared first, so that a failed call leaves four defined values.
    cts = dsr = ri = dcd = false;
    if (m_fd < 0) return Fail("modem status", EBADF);
    int bits = 0;
    if (ioctl(m_fd, TIOCMGET, &bits) != 0) return Fail("modem status", errno);
    cts = (bits & TIOCM_CTS) != 0;
    dsr = (bits & TIOCM_DSR) != 0;
    ri = (bits & TIOCM_RI) != 0;
    dcd = (bits & TIOCM_CD) != 0;
    return true;
}

}  // namespace kivo
