// The serial port on a real pseudo-terminal pair: the port under test opens
// the slave side by its path, the test plays the device on the master side.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/serial/SerialPort.h"

using namespace kivo;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The steady clock is not moved by changes of the system time. Parts of a millisecond are cut off,
// so 199.9 ms counts as 199 and fails a lower bound of 200.
long long MsSince(Clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// Each test gets a new pair: m_master is the device's end and m_port the object under test, opened
// on the slave's path. A failed assertion in SetUp skips the test body, but TearDown still runs,
// so it must cope with a port that never opened.
class SerialPty : public ::testing::Test {
protected:
    void SetUp() override {
        // This descriptor stays open until m_port has opened the path itself, so the slave side is
        // never without a user in between.
        int slave = -1;
        ASSERT_EQ(openpty(&m_master, &slave, nullptr, nullptr, nullptr), 0) << std::strerror(errno);
        char name[128] = {};
        ASSERT_EQ(ptsname_r(m_master, name, sizeof name), 0);
        m_slavePath = name;
        // The slave starts in cooked mode with echo: Open must make it raw.
        ASSERT_TRUE(m_port.Open(m_slavePath)) << m_port.LastError();
        ::close(slave);
    }
    void TearDown() override {
        m_port.Close();
        CloseMaster();
    }
    // Closing the master hangs up the line, which the port sees as its device vanishing. The -1
    // makes a second call harmless, and the time-out test reads it as the sign that its watchdog
    // fired.
    void CloseMaster() {
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
    }

    // One write may take only part of the bytes, so the loop goes on from the offset reached. The
    // assertion leaves only this helper, not the calling test.
    void DeviceSends(const std::string& bytes) {
        std::size_t off = 0;
        while (off < bytes.size()) {
            const ssize_t r = ::write(m_master, bytes.data() + off, bytes.size() - off);
            ASSERT_GT(r, 0) << std::strerror(errno);
            off += static_cast<std::size_t>(r);
        }
    }
    // What the device side receives within `ms`.
    std::string DeviceReceives(int ms, std::size_t expect = 1 << 20) {
        std::string out;
        // A single deadline for the whole call: each poll gets only the time still left, so bytes
        // trickling in cannot extend it. With the default of 1048576 bytes the call normally runs
        // its full time, which is what a check for silence needs.
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (out.size() < expect) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) break;
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char buf[4096];
            const ssize_t r = ::read(m_master, buf, sizeof buf);
            if (r <= 0) break;
            out.append(buf, static_cast<std::size_t>(r));
        }
        return out;
    }
    // Returns just the bytes that arrived, also when the read failed or timed out; the success
    // flag goes to ok if the caller wants it.
    std::string PortReads(std::size_t n, bool* ok = nullptr) {
        std::vector<std::uint8_t> buf(n);
        std::size_t got = 0;
        const bool r = m_port.Read(buf.data(), n, got);
        if (ok) *ok = r;
        return std::string(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got));
    }
    // A write that timed out can return true with only part of the data taken, so the count is
    // checked as well.
    bool PortWrites(const std::string& s) {
        std::size_t written = 0;
        const bool ok = m_port.Write(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), written);
        return ok && written == s.size();
    }

    int m_master = -1;
    std::string m_slavePath;
    CSerialPort m_port;
};

}  // namespace

TEST_F(SerialPty, RawBytesPassBothWaysUnchangedWithoutEcho) {
    EXPECT_TRUE(m_port.IsPseudoTerminal());
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    // The frame has 11 bytes plus all 256 values, 267 in total, including a NUL that std::string
    // carries by length. A terminal in cooked mode would turn CR into LF, make ^C a signal and
    // swallow XON/XOFF.
    const std::string frame = "\r\n:01\r\x03\x11\x13\x7f\n" + all;  // CR, LF, ^C, XON/XOFF, DEL, every byte

    COMMTIMEOUTS to;
    to.ReadTotalTimeoutConstant = 5000;
    m_port.SetTimeouts(to);

    DeviceSends(frame);
    EXPECT_EQ(PortReads(frame.size()), frame);
    // An echo would show up at the master, so silence for 100 ms is the proof.
    EXPECT_EQ(DeviceReceives(100), "") << "the port echoed what it received";

    ASSERT_TRUE(PortWrites(frame));
    EXPECT_EQ(DeviceReceives(5000, frame.size()), frame);
}

TEST_F(SerialPty, SetUpIsAcceptedOnAPtyAndKeepsRawMode) {
    struct Case {
        int baud, bits;
        char parity;
        int stop;
    };
    // 19200 8E1 comes twice in a row on purpose of the check: applying settings that are already
    // in force must succeed too.
    for (const Case& c : {Case{9600, 8, 'N', 1}, Case{19200, 8, 'E', 1}, Case{19200, 8, 'E', 1}, Case{38400, 7, 'O', 2},
                          Case{115200, 8, 'O', 1}, Case{57600, 7, 'E', 1}, Case{9600, 8, 'N', 2}}) {
        EXPECT_TRUE(m_port.SetUp(c.baud, c.bits, c.parity, c.stop))
            << c.baud << " " << c.bits << c.parity << c.stop << ": " << m_port.LastError();
    }
    COMMTIMEOUTS to;
    to.ReadTotalTimeoutConstant = 5000;
    m_port.SetTimeouts(to);
    // Sent after the last SetUp, these bytes would show a return to cooked mode: CR arriving as
    // LF, or LF leaving as CR LF.
    DeviceSends("a\rb\n");
    EXPECT_EQ(PortReads(4), "a\rb\n");
    ASSERT_TRUE(PortWrites("c\n"));
    EXPECT_EQ(DeviceReceives(5000, 2), "c\n");
}

TEST_F(SerialPty, SetUpRefusesSettingsNoPortHas) {
    struct Case {
        int baud, bits;
        char parity;
        int stop;
    };
    // Each case spoils one value of a setting that is otherwise valid, so a refusal can only come
    // from that value.
    for (const Case& c : {Case{12345, 8, 'N', 1}, Case{0, 8, 'N', 1}, Case{9600, 9, 'N', 1}, Case{9600, 4, 'N', 1},
                          Case{9600, 8, 'X', 1}, Case{9600, 8, 'N', 0}, Case{9600, 8, 'N', 3}}) {
        EXPECT_FALSE(m_port.SetUp(c.baud, c.bits, c.parity, c.stop)) << c.baud << " " << c.bits << c.parity << c.stop;
        EXPECT_NE(m_port.LastError().find("errno"), std::string::npos) << m_port.LastError();
    }
}

// Read time-outs with the Windows meaning. Times are measured from just before
// the device starts sending; lower bounds are exact, upper bounds generous.
TEST_F(SerialPty, ReadTimeoutsFollowCommTimeouts) {
    struct Send {
        int atMs;
        std::string bytes;
    };
    struct Case {
        const char* name;
        // The order is read interval, read multiplier, read constant, then the two write values.
        // The total for a read is multiplier times bytes asked plus constant: {0, 20, 100} with 5
        // bytes gives 20 * 5 + 100 = 200 ms.
        COMMTIMEOUTS to;
        std::size_t ask;
        std::vector<Send> sends;  // atMs < 0: sent before the read starts
        std::string expect;
        long long minMs, maxMs;
    };
    // The least times follow from the sends. With an interval of 250 ms and bytes at 0, 80 and 160
    // ms, the last byte restarts the wait and the read ends no earlier than 160 + 250 = 410 ms.
    // With an interval of 100 ms and the first byte at 200 ms, it ends no earlier than 300 ms.
    const Case cases[] = {
        {"interval ends the read after a gap", {100, 0, 0, 0, 0}, 10, {{0, "abc"}}, "abc", 100, 5000},
        {"interval starts only at the first byte", {100, 0, 0, 0, 0}, 10, {{200, "abc"}}, "abc", 300, 5000},
        {"each byte restarts the interval", {250, 0, 0, 0, 0}, 10, {{0, "a"}, {80, "b"}, {160, "c"}}, "abc", 410, 5000},
        {"total time-out with nothing coming", {0, 20, 100, 0, 0}, 5, {}, "", 200, 5000},
        {"total time-out with part of the bytes", {0, 20, 100, 0, 0}, 5, {{0, "ab"}}, "ab", 200, 5000},
        {"total time-out caps a long interval", {3000, 0, 200, 0, 0}, 5, {{0, "ab"}}, "ab", 200, 2500},
        {"a complete read does not wait", {100, 10, 5000, 0, 0}, 4, {{0, "abcd"}}, "abcd", 0, 4000},
        {"no time-outs waits for every byte", {0, 0, 0, 0, 0}, 6, {{0, "abc"}, {150, "def"}}, "abcdef", 150, 5000},
        {"MAXDWORD interval alone returns at once", {MAXDWORD, 0, 0, 0, 0}, 10, {}, "", 0, 2000},
        {"MAXDWORD interval alone takes what is there", {MAXDWORD, 0, 0, 0, 0}, 10, {{-1, "xyz"}}, "xyz", 0, 2000},
        {"MAXDWORD/MAXDWORD returns with the first bytes",
         {MAXDWORD, MAXDWORD, 4000, 0, 0},
         10,
         {{100, "xy"}},
         "xy",
         100,
         3500},
        {"MAXDWORD/MAXDWORD waits its constant for nothing", {MAXDWORD, MAXDWORD, 150, 0, 0}, 10, {}, "", 150, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one port, so bytes left from the case before must not count for this
        // one.
        ASSERT_TRUE(m_port.Purge(true, true));
        m_port.SetTimeouts(c.to);
        bool early = false;
        for (const Send& s : c.sends)
            if (s.atMs < 0) {
                DeviceSends(s.bytes);
                early = true;
            }
        if (early) std::this_thread::sleep_for(50ms);  // let the bytes reach the port
        // Taken before the thread exists, so no byte can be sent earlier than its atMs and the
        // lower bounds hold exactly.
        const auto t0 = Clock::now();
        std::atomic<bool> readDone{false};
        // The thread uses the loop's variables by reference, so it has to be joined before the
        // round ends.
        std::thread device([&] {
            for (const Send& s : c.sends) {
                if (s.atMs < 0) continue;
                // Waiting for points in time counted from t0 keeps delays from adding up over
                // several sends.
                std::this_thread::sleep_until(t0 + std::chrono::milliseconds(s.atMs));
                DeviceSends(s.bytes);
            }
            // Watchdog: a read that ignores its time-outs is ended by a hang-up
            // instead of blocking the test run.
            while (!readDone.load() && Clock::now() - t0 < 10s) std::this_thread::sleep_for(1ms);
            if (!readDone.load()) CloseMaster();
        });
        bool ok = false;
        const std::string got = PortReads(c.ask, &ok);
        const long long ms = MsSince(t0);
        // Set after the time is taken and before the join: otherwise the thread would keep waiting
        // until its 10 seconds are up and then hang up the line.
        readDone = true;
        device.join();
        // The join above makes this read of m_master safe from a race. After a hang-up the
        // remaining cases would have no device, so the test stops here.
        ASSERT_GE(m_master, 0) << "the read did not end by itself";
        EXPECT_TRUE(ok) << m_port.LastError();
        EXPECT_EQ(got, c.expect);
        EXPECT_GE(ms, c.minMs);
        EXPECT_LE(ms, c.maxMs);
    }
}

TEST_F(SerialPty, WriteTimeoutWhenTheDeviceDoesNotTakeBytes) {
    COMMTIMEOUTS to;
    to.WriteTotalTimeoutConstant = 200;
    m_port.SetTimeouts(to);
    // 4 << 20 is 4194304 bytes, and nobody reads the master, so the write must stall once the
    // buffers are full.
    const std::vector<std::uint8_t> big(4 << 20, 0x55);  // far more than a pty buffers
    std::size_t written = 0;
    const auto t0 = Clock::now();
    // A time-out is not an error: Write returns true and reports in written how much was taken,
    // here more than nothing and less than all.
    EXPECT_TRUE(m_port.Write(big.data(), big.size(), written)) << m_port.LastError();
    EXPECT_GE(MsSince(t0), 200);
    EXPECT_LE(MsSince(t0), 5000);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, big.size());
}

TEST_F(SerialPty, PurgeDropsReceivedBytes) {
    DeviceSends("stale reply");
    std::this_thread::sleep_for(50ms);
    // "stale reply" has 11 characters.
    EXPECT_EQ(m_port.BytesAvailable(), 11);
    ASSERT_TRUE(m_port.Purge(true, false)) << m_port.LastError();
    EXPECT_EQ(m_port.BytesAvailable(), 0);
    // With this setting a read returns at once with what is there, so an empty result means an
    // empty buffer and not an expired wait.
    m_port.SetTimeouts({MAXDWORD, 0, 0, 0, 0});
    EXPECT_EQ(PortReads(20), "");
    // The purge drops only what had arrived by then; later bytes must come through.
    DeviceSends("fresh");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(PortReads(20), "fresh");
}

// A pty has no modem lines: the calls report that instead of failing hard.
TEST_F(SerialPty, ModemLinesAbsentOnPtyAreReportedAsFalse) {
    // All start at true, so the check below shows that the failing call cleared them.
    bool cts = true, dsr = true, ri = true, dcd = true;
    if (m_port.GetModemStatus(cts, dsr, ri, dcd)) GTEST_SKIP() << "this kernel gives ptys modem lines";
    EXPECT_FALSE(cts || dsr || ri || dcd);
    EXPECT_NE(m_port.LastError().find("errno"), std::string::npos) << m_port.LastError();
    m_port.SetDTR(true);  // whatever they return, the port stays usable
    m_port.SetRTS(false);
    // A total of 2 seconds, so that the read fails rather than hangs if the port did not stay
    // usable.
    m_port.SetTimeouts({0, 0, 2000, 0, 0});
    DeviceSends("ok");
    EXPECT_EQ(PortReads(2), "ok");
}

// The device vanishes while a read waits without any time-out: the read must
// end with an error instead of waiting for ever.
TEST_F(SerialPty, ReadEndsWithAnErrorWhenTheOtherSideCloses) {
    // With all values zero no time limit applies, so only the hang-up can end this read.
    m_port.SetTimeouts({0, 0, 0, 0, 0});
    std::thread device([&] {
        std::this_thread::sleep_for(100ms);
        CloseMaster();
    });
    bool ok = true;
    const auto t0 = Clock::now();
    PortReads(10, &ok);
    // The thread must be joined before it is destroyed, as destroying a joinable thread terminates
    // the program.
    device.join();
    EXPECT_FALSE(ok);
    EXPECT_LE(MsSince(t0), 5000);
    EXPECT_FALSE(m_port.LastError().empty());

    // And later calls fail at once too.
    EXPECT_EQ(PortReads(10, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(PortWrites("x"));
}

TEST_F(SerialPty, BytesSentBeforeTheHangUpAreStillRead) {
    DeviceSends("last");
    std::this_thread::sleep_for(50ms);
    CloseMaster();
    m_port.SetTimeouts({0, 0, 0, 0, 0});
    // Ten bytes are asked for but only four were sent, so the read can never complete and must
    // report an error even if it delivers those four.
    std::vector<std::uint8_t> buf(10);
    std::size_t got = 0;
    // Either the bytes and then an error, or an error at once: never a hang
    // and never bytes that were not sent.
    const bool ok = m_port.Read(buf.data(), buf.size(), got);
    EXPECT_FALSE(ok);
    EXPECT_LE(got, 4u);
    // Compares with the beginning of "last" of the same length: got = 2 would require "la", and
    // got = 0 passes with two empty strings.
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got)),
              std::string("last").substr(0, got));
}

TEST_F(SerialPty, MovedPortKeepsTheDeviceAndCloseEndsIt) {
    // The move hands over the open device and leaves m_port closed. TearDown still calls Close on
    // m_port afterwards, so closing a moved-from port has to be harmless.
    CSerialPort moved(std::move(m_port));
    EXPECT_FALSE(m_port.IsOpen());
    ASSERT_TRUE(moved.IsOpen());
    EXPECT_EQ(moved.DevicePath(), m_slavePath);
    moved.SetTimeouts({0, 0, 2000, 0, 0});
    DeviceSends("hi");
    std::uint8_t buf[2];
    std::size_t got = 0;
    EXPECT_TRUE(moved.Read(buf, 2, got));
    EXPECT_EQ(got, 2u);

    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
    // After Close each call must fail by itself, since the system may give the old descriptor
    // number to another file.
    EXPECT_FALSE(moved.Read(buf, 2, got));
    std::size_t written = 0;
    EXPECT_FALSE(moved.Write(buf, 2, written));
    EXPECT_FALSE(moved.SetUp(9600, 8, 'N', 1));
}

TEST(SerialPort, OpenFailsWithTheReasonForMissingOrNonSerialDevices) {
    struct Case {
        const char* path;
        const char* inError;
    };
    // The first path does not exist, which is errno 2 (ENOENT). /dev/null can be opened but is no
    // terminal, so Open has to notice that after opening, and its message must name the path.
    for (const Case& c : {Case{"/dev/ttyKIVO_none", "errno 2"}, Case{"/dev/null", "/dev/null"}, Case{"", "errno"}}) {
        // A new port for each case, so LastError() cannot hold the reason of the one before.
        CSerialPort port;
        EXPECT_FALSE(port.Open(c.path)) << c.path;
        EXPECT_FALSE(port.IsOpen());
        EXPECT_NE(port.LastError().find(c.inError), std::string::npos) << port.LastError();
    }
}
