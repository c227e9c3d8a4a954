// The serial line of the simulated drive: its format, the drive's baud and
// protocol index tables (P3-01, P3-02), wire times, and what the master set on
// the pseudo-terminal.
#pragma once

#include <chrono>
#include <optional>

namespace kivo::sim {

struct LineFormat {
    int baud = 115200;
    int dataBits = 8;
    char parity = 'N';  // 'N', 'E' or 'O'
    int stopBits = 1;
};

// Bits on the wire for one character: start, data, parity, stop.
int BitsPerChar(const LineFormat& f);
// Time one character takes on the wire.
std::chrono::nanoseconds CharTime(const LineFormat& f);
// Time `bytes` characters take on the wire.
std::chrono::nanoseconds WireTime(const LineFormat& f, std::size_t bytes);
// RTU silence that ends a frame on the line: 3.5 character times. A drive
// answers once it has passed after the request's last character.
std::chrono::nanoseconds RtuSilence(const LineFormat& f);
// The gap after which bytes of no known length are taken as a whole frame: the
// silence, at least 2 ms (a pty may split a frame over reads with gaps a real
// line would not have).
std::chrono::nanoseconds RtuFrameGap(const LineFormat& f);

// The drive's baud index (0 4800 ... 5 115200, 6 230400, 7 460800).
std::optional<int> BaudFromIndex(int index);
std::optional<int> IndexFromBaud(int baud);

// The drive's protocol index: 0-5 ASCII 7N2 7E1 7O1 8N2 8E1 8O1, 6-9 RTU 8N2 8E1 8O1 8N1.
struct ProtocolFormat {
    bool rtu = true;
    int dataBits = 8;
    char parity = 'N';
    int stopBits = 1;
};
std::optional<ProtocolFormat> ProtocolFromIndex(int index);
std::optional<int> IndexFromProtocol(const ProtocolFormat& p);

// What the master set on the slave side of the pty.
struct LineSeen {
    int baud = 0;  // 0 when the speed is not one we know
    int dataBits = 8;
    char parity = 'N';  // 'N' also when the pty does not keep parity
    int stopBits = 1;
};
std::optional<LineSeen> ReadLine(int ttyFd);

// Which settings a pty keeps (Linux forces 8 data bits and no parity on a pty).
struct PtyKeeps {
    bool dataBits = false;
    bool parity = false;
};
PtyKeeps ProbePty(int slaveFd);

// Puts the tty into raw mode with the given format (what a freshly opened drive
// port looks like to a master that changes only what it needs).
bool SetRawLine(int ttyFd, const LineFormat& f);

// Whether a master with `seen` can talk to a drive listening with `own`. Baud rate
// must match; data bits only when the pty keeps them; parity too when the pty keeps
// it, else only when it reports one (a pty that reports none may just have dropped
// it). Stop bits never
// matter: a UART receiver samples only the first stop bit.
bool LineMatches(const LineSeen& seen, const LineFormat& own, const PtyKeeps& keeps);

}  // namespace kivo::sim
