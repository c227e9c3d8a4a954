// Helpers of the drive-link tests: a scripted Modbus peer on a
// pseudo-terminal, reply encoders, and a fixture that opens the text stores
// and gives the peer a COM number.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "shell/TextsFixture.h"
#include "shell/Texts.h"

namespace kivo::test {

using Bytes = std::string;  // raw bytes of a frame

inline Bytes Hex(const std::string& spaced) {  // "01 03 0A" -> bytes
    Bytes out;
    for (std::size_t i = 0; i + 1 < spaced.size();) {
        if (spaced[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(spaced.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Reply encoders of the test side (checked against the fixed frames of
// test_frames.cpp).
inline Bytes RtuFrame(const Bytes& pdu) {
    std::uint16_t crc = 0xFFFF;
    for (unsigned char c : pdu) {
        crc ^= c;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : (crc >> 1);
    }
    return pdu + static_cast<char>(crc & 0xFF) + static_cast<char>(crc >> 8);
}

inline Bytes AsciiFrame(const Bytes& pdu) {
    static const char* hex = "0123456789ABCDEF";
    std::string s = ":";
    unsigned sum = 0;
    for (unsigned char c : pdu) {
        s += hex[c >> 4];
        s += hex[c & 15];
        sum += c;
    }
    const unsigned lrc = (0x100 - (sum & 0xFF)) & 0xFF;
    s += hex[lrc >> 4];
    s += hex[lrc & 15];
    return s + "\r\n";
}

// A drive played by the test on the master side of a pty pair. Each
// request is handed to the handler; what it returns is sent back (nothing
// for an empty text).
class PtyPeer {
public:
    using Handler = std::function<Bytes(const Bytes& request)>;

    PtyPeer() {
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&m_master, &m_slave, nullptr, &raw, nullptr) != 0) return;
        char name[128] = {};
        if (ptsname_r(m_master, name, sizeof name) == 0) m_path = name;
    }
    ~PtyPeer() {
        Stop();
        if (m_master >= 0) ::close(m_master);
        if (m_slave >= 0) ::close(m_slave);
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& Path() const { return m_path; }

    void Serve(Handler handler) {
        Stop();
        m_handler = std::move(handler);
        m_stop = false;
        m_thread = std::thread([this] { Loop(); });
    }
    // Answers every request with `reply`.
    void ReplyAlways(const Bytes& reply) {
        Serve([reply](const Bytes&) { return reply; });
    }
    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    std::vector<Bytes> Requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // The line settings the master has put on the pty.
    termios Line() const {
        termios t{};
        tcgetattr(m_slave, &t);
        return t;
    }

private:
    // Length of a complete request, 0 while unknown.
    static std::size_t RequestLength(const Bytes& b) {
        if (b.empty()) return 0;
        if (b[0] == ':') {
            const auto lf = b.find('\n');
            return lf == Bytes::npos ? 0 : lf + 1;
        }
        if (b.size() < 2) return 0;
        if (static_cast<unsigned char>(b[1]) == 0x10) return b.size() < 7 ? 0 : 9 + static_cast<unsigned char>(b[6]);
        return 8;
    }

    void Loop() {
        Bytes pending;
        auto last = std::chrono::steady_clock::now();
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
                char buf[256];
                const ssize_t r = ::read(m_master, buf, sizeof buf);
                if (r > 0) {
                    pending.append(buf, static_cast<std::size_t>(r));
                    last = std::chrono::steady_clock::now();
                }
            }
            std::size_t n = RequestLength(pending);
            if (n == 0 && !pending.empty() && std::chrono::steady_clock::now() - last > std::chrono::milliseconds(30))
                n = pending.size();  // unknown frame: take what came
            if (n == 0 || n > pending.size()) continue;
            const Bytes req = pending.substr(0, n);
            pending.erase(0, n);
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(req);
            }
            const Bytes reply = m_handler ? m_handler(req) : Bytes();
            std::size_t off = 0;
            while (off < reply.size()) {
                const ssize_t w = ::write(m_master, reply.data() + off, reply.size() - off);
                if (w <= 0) break;
                off += static_cast<std::size_t>(w);
            }
        }
    }

    int m_master = -1;
    int m_slave = -1;  // kept open so the master never sees a hang-up
    std::string m_path;
    Handler m_handler;
    std::atomic<bool> m_stop{true};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Bytes> m_requests;
};

// Text stores from an empty program folder (built-in texts), and a COM
// number for a device path.
class LinkTest : public TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        Open();
    }
    static void MapCom(int com, const std::string& path) {
        IniSettings()->WriteString("Ports", "COM" + std::to_string(com), path);
    }
};

inline std::string Str(const std::uint8_t* p, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace kivo::test
