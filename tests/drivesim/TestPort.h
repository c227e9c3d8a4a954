// The master's end of a simulated drive's pty at the byte level, and Modbus
// checksums written here from the serial line definition (not taken from the
// simulation's code).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kivo::test {

using Bytes = std::vector<std::uint8_t>;

// Modbus CRC-16: start 0xFFFF; per byte XOR into the low byte, then eight right
// shifts, XOR 0xA001 whenever a 1 is shifted out.
inline std::uint16_t ModbusCrc(const std::uint8_t* p, std::size_t n) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// pdu followed by its CRC, low byte first.
inline Bytes Rtu(Bytes pdu) {
    const std::uint16_t crc = ModbusCrc(pdu.data(), pdu.size());
    pdu.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    pdu.push_back(static_cast<std::uint8_t>(crc >> 8));
    return pdu;
}

inline bool CrcOk(const Bytes& frame) {
    if (frame.size() < 3) return false;
    const std::uint16_t crc = ModbusCrc(frame.data(), frame.size() - 2);
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

// LRC of the bytes that the hex text encodes: two's complement of their 8-bit sum.
inline std::string LrcOfHex(const std::string& hex) {
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        sum += static_cast<unsigned>(std::stoul(hex.substr(i, 2), nullptr, 16));
    char out[3];
    std::snprintf(out, sizeof out, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return out;
}

// ":" + hex + LRC + CR LF.
inline std::string Ascii(const std::string& hex) { return ":" + hex + LrcOfHex(hex) + "\r\n"; }

inline std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

inline std::string Hex(const Bytes& b) {
    std::string s;
    char x[4];
    for (auto v : b) {
        std::snprintf(x, sizeof x, "%02X ", v);
        s += x;
    }
    return s;
}

inline speed_t SpeedCode(int baud) {
    switch (baud) {
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 230400: return B230400;
    default: return B115200;
    }
}

class TestPort {
public:
    explicit TestPort(const std::string& path, int baud = 115200, const char* format = "8N1") {
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0) SetLine(baud, format);
    }
    ~TestPort() {
        if (fd_ >= 0) close(fd_);
    }
    TestPort(const TestPort&) = delete;
    TestPort& operator=(const TestPort&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Raw mode at the rate and format (for example "8N1", "7E1"). A pty may drop
    // the parity; that is tolerated.
    bool SetLine(int baud, const char* format = "8N1") {
        termios t{};
        if (tcgetattr(fd_, &t) != 0) return false;
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
        t.c_cflag |= format[0] == '7' ? CS7 : CS8;
        if (format[1] == 'E') t.c_cflag |= PARENB;
        if (format[1] == 'O') t.c_cflag |= PARENB | PARODD;
        if (format[2] == '2') t.c_cflag |= CSTOPB;
        cfsetispeed(&t, SpeedCode(baud));
        cfsetospeed(&t, SpeedCode(baud));
        if (tcsetattr(fd_, TCSANOW, &t) == 0) return true;
        t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
        return tcsetattr(fd_, TCSANOW, &t) == 0;
    }

    bool Send(const Bytes& b) { return write(fd_, b.data(), b.size()) == static_cast<ssize_t>(b.size()); }
    bool Send(const std::string& s) { return Send(Bytes(s.begin(), s.end())); }

    // Bytes until `want` have arrived or maxMs have passed.
    Bytes Receive(std::size_t want, int maxMs = 500) {
        Bytes out;
        const auto end = Clock::now() + std::chrono::milliseconds(maxMs);
        while (out.size() < want && Wait(end))
            if (ReadSome(out) <= 0) break;  // the port is gone
        return out;
    }

    // Everything until the line has been quiet for quietMs after the last byte
    // (or nothing came within maxMs).
    Bytes ReceiveAll(int quietMs = 40, int maxMs = 500) {
        Bytes out;
        const auto hardEnd = Clock::now() + std::chrono::milliseconds(maxMs + 2000);
        auto end = Clock::now() + std::chrono::milliseconds(maxMs);
        while (Wait(std::min(end, hardEnd))) {
            if (ReadSome(out) <= 0) break;  // the port is gone
            end = Clock::now() + std::chrono::milliseconds(quietMs);
        }
        return out;
    }

    // Nothing arrives within ms.
    bool Silent(int ms = 60) { return ReceiveAll(ms, ms).empty(); }

    // Send and wait for `want` bytes.
    Bytes Ask(const Bytes& req, std::size_t want, int maxMs = 500) {
        Drain();
        Send(req);
        return Receive(want, maxMs);
    }
    std::string Ask(const std::string& req, std::size_t want, int maxMs = 500) {
        return Text(Ask(Bytes(req.begin(), req.end()), want, maxMs));
    }

    void Drain() { tcflush(fd_, TCIOFLUSH); }

private:
    using Clock = std::chrono::steady_clock;

    bool Wait(Clock::time_point end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, static_cast<int>(left)) > 0 && (p.revents & POLLIN) != 0;
    }
    ssize_t ReadSome(Bytes& out) {
        std::uint8_t buf[256];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0) out.insert(out.end(), buf, buf + n);
        return n;
    }

    int fd_ = -1;
};

}  // namespace kivo::test
