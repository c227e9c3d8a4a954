/*
 * Converts between line formats, the drive's index numbers, wire times and termios settings.
 * ReadLine takes what the master set on the terminal, ProbePty finds out which of those settings
 * the terminal really keeps, and LineMatches needs both to decide whether the two sides understand
 * each other. The timing functions all build on CharTime.
 */
#include "SimLine.h"

#include <termios.h>

#include <algorithm>
#include <array>
#include <utility>

namespace kivo::sim {

// 8N1 gives 10 bits, 8E1 gives 11.
int BitsPerChar(const LineFormat& f) { return 1 + f.dataBits + (f.parity == 'N' ? 0 : 1) + f.stopBits; }

std::chrono::nanoseconds CharTime(const LineFormat& f) {
    // A baud rate that is not positive counts as 9600, which also prevents a division by zero.
    // 115200 8N1 gives 86805 ns per character.
    const int baud = f.baud > 0 ? f.baud : 9600;
    return std::chrono::nanoseconds(static_cast<long long>(BitsPerChar(f)) * 1'000'000'000LL / baud);
}

std::chrono::nanoseconds WireTime(const LineFormat& f, std::size_t bytes) {
    return CharTime(f) * static_cast<long long>(bytes);
}

// Multiplying by 7 before halving keeps 3.5 in whole numbers.
std::chrono::nanoseconds RtuSilence(const LineFormat& f) { return CharTime(f) * 7 / 2; }

std::chrono::nanoseconds RtuFrameGap(const LineFormat& f) {
    // At 115200 8N1 the silence is only about 0.3 ms, so the 2 ms apply; at 9600 8N1 it is about
    // 3.6 ms and stands.
    return std::max<std::chrono::nanoseconds>(RtuSilence(f), std::chrono::milliseconds(2));
}

namespace {
constexpr std::array<int, 8> kBauds = {4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800};

// The position in the table is the protocol index, so the order must not change. The same holds
// for kBauds.
constexpr std::array<ProtocolFormat, 10> kProtocols = {{
    {false, 7, 'N', 2},
    {false, 7, 'E', 1},
    {false, 7, 'O', 1},
    {false, 8, 'N', 2},
    {false, 8, 'E', 1},
    {false, 8, 'O', 1},
    {true, 8, 'N', 2},
    {true, 8, 'E', 1},
    {true, 8, 'O', 1},
    {true, 8, 'N', 1},
}};

constexpr std::array<std::pair<speed_t, int>, 14> kSpeeds = {{
    {B1200, 1200},
    {B2400, 2400},
    {B4800, 4800},
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
    {B230400, 230400},
    {B460800, 460800},
    {B500000, 500000},
    {B576000, 576000},
    {B921600, 921600},
    {B1000000, 1000000},
}};

int BaudOf(speed_t s) {
    for (const auto& [code, baud] : kSpeeds)
        if (code == s) return baud;
    return 0;
}

speed_t SpeedOf(int baud) {
    for (const auto& [code, b] : kSpeeds)
        if (b == baud) return code;
    // A rate without a termios code falls back to 9600, whereas BaudOf reports an unknown code as
    // 0.
    return B9600;
}
}  // namespace

std::optional<int> BaudFromIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kBauds.size())) return std::nullopt;
    return kBauds[static_cast<std::size_t>(index)];
}

std::optional<int> IndexFromBaud(int baud) {
    for (std::size_t i = 0; i < kBauds.size(); ++i)
        if (kBauds[i] == baud) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<ProtocolFormat> ProtocolFromIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kProtocols.size())) return std::nullopt;
    return kProtocols[static_cast<std::size_t>(index)];
}

std::optional<int> IndexFromProtocol(const ProtocolFormat& p) {
    for (std::size_t i = 0; i < kProtocols.size(); ++i) {
        const auto& k = kProtocols[i];
        if (k.rtu == p.rtu && k.dataBits == p.dataBits && k.parity == p.parity && k.stopBits == p.stopBits)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

std::optional<LineSeen> ReadLine(int ttyFd) {
    termios t{};
    if (tcgetattr(ttyFd, &t) != 0) return std::nullopt;
    LineSeen s;
    speed_t sp = cfgetispeed(&t);
    if (sp == B0) sp = cfgetospeed(&t);  // input speed 0: same as output
    s.baud = BaudOf(sp);
    switch (t.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
    }
    s.parity = (t.c_cflag & PARENB) == 0 ? 'N' : ((t.c_cflag & PARODD) != 0 ? 'O' : 'E');
    s.stopBits = (t.c_cflag & CSTOPB) != 0 ? 2 : 1;
    return s;
}

bool SetRawLine(int ttyFd, const LineFormat& f) {
    termios t{};
    if (tcgetattr(ttyFd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // CSIZE is a field of several bits, so the old size must be cleared before CS7 or CS8 is set.
    // Any dataBits other than 7 gives 8.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= f.dataBits == 7 ? CS7 : CS8;
    if (f.parity != 'N') t.c_cflag |= PARENB | (f.parity == 'O' ? PARODD : 0);
    if (f.stopBits == 2) t.c_cflag |= CSTOPB;
    // With both at 0 a read returns at once, with whatever has arrived.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, SpeedOf(f.baud));
    cfsetospeed(&t, SpeedOf(f.baud));
    // A pty may refuse or drop the parity; the speed is what matters here.
    if (tcsetattr(ttyFd, TCSANOW, &t) == 0) return true;
    t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
    return tcsetattr(ttyFd, TCSANOW, &t) == 0;
}

PtyKeeps ProbePty(int slaveFd) {
    PtyKeeps k;
    termios saved{};
    // On failure both flags stay false, and LineMatches then ignores the data bits and accepts a
    // master that shows no parity.
    if (tcgetattr(slaveFd, &saved) != 0) return k;
    termios t = saved;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
    t.c_cflag |= CS7 | PARENB;
    // tcsetattr reports success when even one of the changes was made, so only reading the
    // settings back shows what was kept.
    if (tcsetattr(slaveFd, TCSANOW, &t) == 0) {
        termios back{};
        if (tcgetattr(slaveFd, &back) == 0) {
            k.dataBits = (back.c_cflag & CSIZE) == CS7;
            k.parity = (back.c_cflag & PARENB) != 0;
        }
    }
    // The probe changes the live settings of the terminal, so they are put back whether or not it
    // worked.
    tcsetattr(slaveFd, TCSANOW, &saved);
    return k;
}

bool LineMatches(const LineSeen& seen, const LineFormat& own, const PtyKeeps& keeps) {
    if (seen.baud != own.baud) return false;
    if (keeps.dataBits && seen.dataBits != own.dataBits) return false;
    // With own parity E on a pty that does not keep parity, a seen N passes but a seen O is
    // refused.
    if (keeps.parity ? seen.parity != own.parity : (seen.parity != 'N' && seen.parity != own.parity)) return false;
    return true;
}

}  // namespace kivo::sim
