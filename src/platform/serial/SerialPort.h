// Serial port on termios, with the operations and time-out meaning of the
// Win32 serial API the suite was written against.
//
// The port is opened non-blocking and in raw mode (8 bits pass unchanged, no
// echo, no CR/LF translation, no flow control, modem control lines ignored);
// Read and Write wait with poll() according to the COMMTIMEOUTS set.
//
// Pseudo-terminals are accepted as ports: they ignore baud rate, data bits
// and parity and have no modem lines. SetUp() succeeds on them even where
// the C library refuses a parity setting; the modem-line calls return false.
//
// One thread at a time should use a port (as with a Win32 handle without
// overlapped I/O); LastError() belongs to the call that just failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kivo {

inline constexpr std::uint32_t MAXDWORD = 0xFFFFFFFFu;

// Same fields and meaning as on Windows (all in milliseconds):
//  - ReadIntervalTimeout: longest gap allowed between two bytes once the
//    first byte has come; 0 = not used.
//  - ReadTotalTimeoutMultiplier * bytes asked + ReadTotalTimeoutConstant:
//    time allowed for the whole read; both 0 = not used.
//  - ReadIntervalTimeout MAXDWORD with multiplier and constant 0: return at
//    once with what has already arrived.
//  - ReadIntervalTimeout MAXDWORD and multiplier MAXDWORD, constant c:
//    return at once if anything has arrived, else wait up to c ms and return
//    with the first bytes that come.
//  - WriteTotalTimeoutMultiplier * bytes + WriteTotalTimeoutConstant: time
//    allowed for a write; both 0 = not used.
// With nothing used, Read waits until all bytes asked for have come.
struct COMMTIMEOUTS {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

class CSerialPort {
public:
    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;
    CSerialPort(CSerialPort&& other) noexcept;
    CSerialPort& operator=(CSerialPort&& other) noexcept;

    // Opens the device for exclusive use and puts it in raw mode. A port
    // already open is closed first.
    bool Open(const std::string& devicePath);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    bool IsPseudoTerminal() const { return m_isPty; }
    const std::string& DevicePath() const { return m_path; }
    int Handle() const { return m_fd; }

    // Line settings: baud rate (a standard rate), data bits 5..8, parity
    // 'N', 'E', 'O' (also 'M' mark and 'S' space), stop bits 1 or 2.
    bool SetUp(int baud, int dataBits, char parity, int stopBits);
    void SetTimeouts(const COMMTIMEOUTS& timeouts) { m_timeouts = timeouts; }
    const COMMTIMEOUTS& GetTimeouts() const { return m_timeouts; }
    // Discards what has been received and not read (rx) and what has been
    // written and not sent (tx).
    bool Purge(bool rx, bool tx);

    // Reads up to n bytes within the time-outs. True with got < n on
    // time-out; false (got holds what came before) on an I/O error or when
    // the device has gone or the other end has hung up.
    bool Read(std::uint8_t* buf, std::size_t n, std::size_t& got);
    // Writes n bytes within the write time-out. True with written < n on
    // time-out, false on an error.
    bool Write(const std::uint8_t* buf, std::size_t n, std::size_t& written);
    // Bytes received and not yet read, -1 on error.
    int BytesAvailable();

    // Modem lines; false where the device has none (pseudo-terminals).
    bool SetDTR(bool on);
    bool SetRTS(bool on);
    bool GetModemStatus(bool& cts, bool& dsr, bool& ri, bool& dcd);

    // "<what> <device>: <strerror> (errno <n>)" of the last failure.
    const std::string& LastError() const { return m_error; }

private:
    bool Fail(const std::string& what, int err);
    bool ModemBits(int bits, bool on);

    int m_fd = -1;
    bool m_isPty = false;
    std::string m_path;
    COMMTIMEOUTS m_timeouts;
    std::string m_error;
};

}  // namespace kivo
