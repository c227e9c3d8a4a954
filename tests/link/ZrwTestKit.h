// Helpers of the streaming-link tests: stream packets built on the test
// side, a raw drive on a pty that the test plays byte by byte, and a fixture
// with the main window's and the scope window's message queues.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "PtyPeer.h"
#include "link/Comm_zrw.h"
#include "link/Scope_ds.h"
#include "platform/msg/Messages.h"
#include "shell/Globals.h"
#include "shell/MainState.h"

namespace kivo::test {

constexpr int kZrwBaud921600 = 401;
constexpr int kZrwRtu8N2 = 6;

// [0xFE][L][type][payload][check 1][check 2]
inline Bytes StreamPacket(std::uint8_t type, const Bytes& payload) {
    Bytes body(1, static_cast<char>(type));
    body += payload;
    unsigned c1 = 0xFF, c2 = 0;
    for (unsigned char b : body) {
        c1 = ((c1 ^ b) & 0xFF) >> 1;
        c2 = (c2 + b) & 0xFF;
    }
    body += static_cast<char>(c1);
    body += static_cast<char>(c2);
    return Bytes(1, '\xFE') + static_cast<char>(body.size()) + body;
}

inline void PutLe16(Bytes& b, std::size_t at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// A type 9 payload: 8 blocks, block i carries row(i) = {ch1, ch2, ch3, ch4}.
inline Bytes BlocksPayload(const std::function<std::vector<int>(int)>& row) {
    Bytes p(64, '\0');
    for (int i = 0; i < 8; ++i) {
        const std::vector<int> r = row(i);
        PutLe16(p, 8 * i + 0, r[0]);
        PutLe16(p, 8 * i + 4, r[1]);
        PutLe16(p, 8 * i + 2, r[2]);
        PutLe16(p, 8 * i + 6, r[3]);
    }
    return p;
}

// "%02X " per byte, as the link shows its frames.
inline std::string HexText(const Bytes& b) {
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : b) {
        s += hex[c >> 4];
        s += hex[c & 15];
        s += ' ';
    }
    return s;
}

inline bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::vector<MSG> TakeAll(CMsgQueue& q) {
    std::vector<MSG> out;
    MSG m;
    while (q.TryGet(m)) out.push_back(m);
    return out;
}

inline int CountOf(const std::vector<MSG>& msgs, std::intptr_t w, std::intptr_t l) {
    int n = 0;
    for (const MSG& m : msgs)
        if (m.wParam == w && m.lParam == l) ++n;
    return n;
}

// The drive's side of a pty, played by the test.
class RawDrive {
public:
    RawDrive() {
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&m_master, &m_slave, nullptr, &raw, nullptr) != 0) return;
        char name[128] = {};
        if (ptsname_r(m_master, name, sizeof name) == 0) m_path = name;
    }
    ~RawDrive() {
        Close();
        if (m_slave >= 0) ::close(m_slave);
    }
    RawDrive(const RawDrive&) = delete;
    RawDrive& operator=(const RawDrive&) = delete;

    const std::string& Path() const { return m_path; }
    void Send(const Bytes& b) {
        std::size_t off = 0;
        while (off < b.size()) {
            const ssize_t w = ::write(m_master, b.data() + off, b.size() - off);
            if (w <= 0) return;
            off += static_cast<std::size_t>(w);
        }
    }
    // Reads what the master writes until `n` bytes came or `ms` passed.
    Bytes Receive(std::size_t n, int ms = 2000) {
        Bytes got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (got.size() < n && std::chrono::steady_clock::now() < until) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
                char buf[256];
                const ssize_t r = ::read(m_master, buf, std::min(sizeof buf, n - got.size()));
                if (r > 0) got.append(buf, static_cast<std::size_t>(r));
            }
        }
        return got;
    }
    // The device goes away: the master's reads end with an error.
    void Close() {
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
        if (m_slave >= 0) ::close(m_slave);
        m_slave = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

// Text stores, the two windows' queues, and the shared stream state put back.
class ZrwTest : public LinkTest {
protected:
    static constexpr int kCom = 7;

    void SetUp() override {
        LinkTest::SetUp();
        gMainNotifyHandle = mainQ.Handle();
        gScopeRunning = 0;
        gStreamUnpack = STREAM_UNPACK{};
    }
    void TearDown() override {
        gScopeRunning = 0;
        gMainNotifyHandle = 0;
        gStreamUnpack = STREAM_UNPACK{};
        LinkTest::TearDown();
    }
    // Opens `c` on the device at `path` as COM7, 921600 8N2 RTU.
    void Open(CZRW_COMM& c, const std::string& path) {
        MapCom(kCom, path);
        c.PortIndex = kCom - 1;
        c.BaudIndex = kZrwBaud921600;
        c.ProtocolIndex = kZrwRtu8N2;
        c.Station = 1;
        ASSERT_TRUE(c.OpenCom()) << gLastError.get();
    }
    // Four queues of `capacity` registered as the stream's targets.
    void StartStream(CZRW_COMM& c, int capacity = 1024) {
        for (auto& q : queues) ASSERT_TRUE(q.SetSize(capacity));
        c.SetNotify(scopeQ.Handle(), MSG_SCOPE_EVENT);
        ClearStreamPacket();
        c.SetScopeBuffers(&queues[0], &queues[1], &queues[2], &queues[3]);
        c.ClearErrCounters();
    }
    // The values of channel k from the oldest on.
    std::vector<int> Values(int k, std::vector<int>* flags = nullptr) {
        CQueue_Short& q = queues[k];
        std::vector<int> v;
        const int n = q.Count();
        if (n == 0) return v;
        q.SeekFromOldest(0);
        for (int i = 0; i < n; ++i) {
            std::uint8_t f = 0;
            v.push_back(q.OUT_WithFlag(&f));
            if (flags) flags->push_back(f);
        }
        return v;
    }

    CMsgQueue mainQ;
    CMsgQueue scopeQ;
    CQueue_Short queues[4];
};

}  // namespace kivo::test
