// Faults of the simulated drive, as a master sees them byte by byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>
#include <functional>

#include "DriveSim.h"
#include "TestPort.h"

using kivo::sim::CDriveSim;
using kivo::sim::Fault;
using kivo::sim::Framing;
using kivo::sim::SimConfig;
using kivo::test::Ascii;
using kivo::test::Bytes;
using kivo::test::CrcOk;
using kivo::test::Hex;
using kivo::test::Rtu;
using kivo::test::TestPort;

namespace {

// Rtu appends the CRC, which makes the 8-byte frame 01 03 00 00 00 01 84 0A: station 1, function
// 3, register 0, one word.
const Bytes kRequest = Rtu({1, 3, 0x00, 0x00, 0x00, 0x01});  // P0-00
// Station, function, byte count 2, the data word and the CRC make 7 bytes. 0x03EB is 3 * 256 + 235
// = 1003, the firmware given to sim_ below, so the two must change together.
const Bytes kAnswer = Rtu({1, 3, 2, 0x03, 0xEB});            // 1003

// GoogleTest builds a new fixture for each test, so a pending fault, the request counters and
// written registers do not carry over from one test to the next.
class DriveSimFaults : public ::testing::Test {
protected:
    // The drive has to be started before its pty path can be opened. A failed ASSERT here keeps
    // the test body from running, so the tests use port_ without checking it.
    void SetUp() override {
        ASSERT_TRUE(sim_.Start());
        port_ = std::make_unique<TestPort>(sim_.PtyPath());
        ASSERT_TRUE(port_->ok());
    }
    // Reads until the line is quiet for 40 ms instead of waiting for a fixed length, because a
    // fault may shorten or lengthen the answer. When no answer comes it returns empty after 300
    // ms. Draining first keeps late bytes of an earlier answer out of this one.
    Bytes AskAll(const Bytes& req) {
        port_->Drain();
        port_->Send(req);
        return port_->ReceiveAll(40, 300);
    }
    // Declared before port_ and so destroyed after it: the master's end closes while the drive
    // still exists.
    CDriveSim sim_{SimConfig{.series = 4, .firmware = 1003}};
    std::unique_ptr<TestPort> port_;
};

// The check receives the raw bytes of the faulted answer. An ASSERT inside it returns from the
// lambda alone, so the loop still goes on to the next case.
struct FaultCase {
    Fault fault;
    const char* name;
    std::function<void(const Bytes&)> check;
};

TEST_F(DriveSimFaults, EachFaultShowsOnTheLine) {
    const FaultCase cases[] = {
        {Fault::None, "none", [](const Bytes& a) { EXPECT_EQ(a, kAnswer); }},
        {Fault::NoReply, "no reply", [](const Bytes& a) { EXPECT_TRUE(a.empty()); }},
        {Fault::BadChecksum, "bad checksum",
         [](const Bytes& a) {
             // The size is asserted first because the iterator arithmetic on the next line needs
             // at least two bytes.
             ASSERT_EQ(a.size(), kAnswer.size());
             EXPECT_EQ(Bytes(a.begin(), a.end() - 2), Bytes(kAnswer.begin(), kAnswer.end() - 2));
             EXPECT_FALSE(CrcOk(a));
         }},
        {Fault::Exception, "exception",
         [](const Bytes& a) {
             // 0x83 is function 3 with the top bit set; 7 is the code passed as the third argument
             // of SetFault in the loop below.
             EXPECT_EQ(a, Rtu({1, 0x83, 0x07}));
         }},
        {Fault::ShortReply, "short reply",
         [](const Bytes& a) {
             ASSERT_FALSE(a.empty());
             ASSERT_LT(a.size(), kAnswer.size());
             // What did arrive must be an unchanged beginning of the good answer. How many bytes
             // are cut off is left open.
             EXPECT_EQ(a, Bytes(kAnswer.begin(), kAnswer.begin() + static_cast<std::ptrdiff_t>(a.size())));
         }},
        {Fault::GarbageBefore, "garbage before",
         [](const Bytes& a) {
             ASSERT_GT(a.size(), kAnswer.size());
             // The length of the garbage is left open, so the good answer is looked for in the
             // last 7 bytes.
             EXPECT_EQ(Bytes(a.end() - static_cast<std::ptrdiff_t>(kAnswer.size()), a.end()), kAnswer);
         }},
        {Fault::GarbageAfter, "garbage after",
         [](const Bytes& a) {
             ASSERT_GT(a.size(), kAnswer.size());
             EXPECT_EQ(Bytes(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(kAnswer.size())), kAnswer);
         }},
        {Fault::WrongStation, "wrong station",
         [](const Bytes& a) {
             ASSERT_EQ(a.size(), kAnswer.size());
             EXPECT_NE(a[0], 1);
             EXPECT_EQ(Bytes(a.begin() + 1, a.end() - 2), Bytes(kAnswer.begin() + 1, kAnswer.end() - 2));
             // The CRC matches the changed station byte, so a master can detect this fault by
             // comparing the station but not by the checksum.
             EXPECT_TRUE(CrcOk(a));
         }},
        {Fault::WrongFunction, "wrong function",
         [](const Bytes& a) {
             ASSERT_EQ(a.size(), kAnswer.size());
             EXPECT_NE(a[1], 3);
             EXPECT_EQ(a[0], 1);
             EXPECT_TRUE(CrcOk(a));
         }},
        {Fault::StrayByte, "stray byte",
         [](const Bytes& a) {
             Bytes expected = kAnswer;
             // The byte goes in after the CRC was computed, giving 8 bytes that start 01 83 03 and
             // end with the CRC of the undisturbed answer.
             expected.insert(expected.begin() + 1, 0x83);
             EXPECT_EQ(a, expected);
         }},
        // The echo faults touch only the answers of writes.
        {Fault::EchoOtherRegister, "echo of another register", [](const Bytes& a) { EXPECT_EQ(a, kAnswer); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One request is hit. The 7 matters to the exception case, which expects it as its code.
        sim_.SetFault(c.fault, 1, 7);
        const Bytes a = AskAll(kRequest);
        c.check(a);
        // A second, identical request shows that the fault has used up its count of 1 and left
        // nothing behind on the line.
        EXPECT_EQ(AskAll(kRequest), kAnswer) << "only one request is hit: " << Hex(a);
    }
}

TEST_F(DriveSimFaults, CountAndUntilCleared) {
    sim_.SetFault(Fault::NoReply, 2);
    EXPECT_TRUE(AskAll(kRequest).empty());
    EXPECT_TRUE(AskAll(kRequest).empty());
    EXPECT_EQ(AskAll(kRequest), kAnswer);

    sim_.SetFault(Fault::NoReply);  // until cleared
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(AskAll(kRequest).empty());
    sim_.SetFault(Fault::None);
    EXPECT_EQ(AskAll(kRequest), kAnswer);
    // Silenced requests count as requests but not as answers: 2 silent, 1 answered, 3 silent, 1
    // answered make 7 requests and 2 answers.
    EXPECT_EQ(sim_.Requests(), 7u);
    EXPECT_EQ(sim_.Answers(), 2u);
}

TEST_F(DriveSimFaults, FailAfterSilencesOneReadCountedFromNow) {
    AskAll(kRequest);  // reads before the switch do not count
    // With 3, the third read from here on is silenced: the reads below are answered, answered,
    // silent, answered, and the write between the first two does not move the count.
    sim_.FailReadAfter(3);
    EXPECT_EQ(AskAll(kRequest), kAnswer);
    EXPECT_EQ(AskAll(Rtu({1, 6, 0x02, 0x00, 0x00, 0x50})).empty(), false);  // a write is no read
    EXPECT_EQ(AskAll(kRequest), kAnswer);
    EXPECT_TRUE(AskAll(kRequest).empty());
    EXPECT_EQ(AskAll(kRequest), kAnswer);  // once
    sim_.FailReadAfter(1);
    // 0 cancels the pending failure; with the 1 still in force, the next read would get no answer.
    sim_.FailReadAfter(0);
    EXPECT_EQ(AskAll(kRequest), kAnswer);
}

TEST_F(DriveSimFaults, LostAnswerStillCarriesOutTheWrite) {
    // To the master a lost answer looks like a lost request, yet the register has changed. An
    // exception answer means the opposite, which the second half checks with the different value
    // 0x60.
    sim_.SetFault(Fault::NoReply, 1);
    EXPECT_TRUE(AskAll(Rtu({1, 6, 0x02, 0x00, 0x00, 0x50})).empty());
    EXPECT_EQ(sim_.Reg(0x0200), 0x50);
    sim_.SetFault(Fault::Exception, 1, 2);
    EXPECT_EQ(AskAll(Rtu({1, 6, 0x02, 0x00, 0x00, 0x60})), Rtu({1, 0x86, 2}));
    EXPECT_EQ(sim_.Reg(0x0200), 0x50) << "a refused write is not carried out";
}

// The echo differs from the request in one word, here in its lowest bit: register 0x0200 comes
// back as 0x0201, value 0x0050 as 0x0051, count 0x0001 as 0x0000. Its CRC is valid, so a master
// has to compare the echo itself.
TEST_F(DriveSimFaults, WriteEchoNamesAnotherRegisterOrCount) {
    struct {
        Fault fault;
        Bytes request, echo;
    } const cases[] = {
        {Fault::EchoOtherRegister, Rtu({1, 6, 0x02, 0x00, 0x00, 0x50}), Rtu({1, 6, 0x02, 0x01, 0x00, 0x50})},
        {Fault::EchoOtherCount, Rtu({1, 6, 0x02, 0x00, 0x00, 0x50}), Rtu({1, 6, 0x02, 0x00, 0x00, 0x51})},
        {Fault::EchoOtherRegister, Rtu({1, 0x10, 0x02, 0x00, 0x00, 0x01, 2, 0x00, 0x06}),
         Rtu({1, 0x10, 0x02, 0x01, 0x00, 0x01})},
        {Fault::EchoOtherCount, Rtu({1, 0x10, 0x02, 0x00, 0x00, 0x01, 2, 0x00, 0x07}),
         Rtu({1, 0x10, 0x02, 0x00, 0x00, 0x00})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.request));
        sim_.SetFault(c.fault, 1);
        EXPECT_EQ(AskAll(c.request), c.echo);
    }
    // The cases write 0x50, 0x50, 6 and 7 in turn, so 7 shows that the last write took effect
    // despite its wrong echo.
    EXPECT_EQ(sim_.Reg(0x0200), 0x07) << "the write itself is carried out";
}

TEST_F(DriveSimFaults, BrokenAnswerSendsItsTailLate) {
    sim_.SetFault(Fault::LateTail, 1, 0, 150);
    port_->Drain();
    port_->Send(kRequest);
    // The 40 ms of quiet must stay well below the 150 ms delay, or head and tail would be read as
    // one answer. The second call then waits up to 300 ms for the tail's first byte.
    const Bytes head = port_->ReceiveAll(40, 300);
    ASSERT_EQ(head, Bytes(kAnswer.begin(), kAnswer.begin() + 3));
    const Bytes tail = port_->ReceiveAll(40, 300);
    EXPECT_EQ(tail, Bytes(kAnswer.begin() + 3, kAnswer.end()));
}

TEST_F(DriveSimFaults, SlowAnswerComesLate) {
    sim_.SetFault(Fault::Slow, 1, 0, 120);
    port_->Send(kRequest);
    // The 60 ms wait ends halfway through the 120 ms delay. The next call must not drain, as it
    // collects the answer to this same request.
    EXPECT_TRUE(port_->Receive(1, 60).empty()) << "not within the first 60 ms";
    EXPECT_EQ(port_->Receive(kAnswer.size(), 1000), kAnswer);
}

TEST_F(DriveSimFaults, VanishedPortFailsTheMaster) {
    sim_.SetFault(Fault::Vanish, 1);
    port_->Send(kRequest);
    EXPECT_TRUE(port_->Receive(1, 300).empty());
    std::uint8_t b = 0;
    const ssize_t n = read(port_->fd(), &b, 1);
    EXPECT_LE(n, 0) << "no more data: end of file or an error";
    // Cleared so that the EIO checked below can come from nowhere but this write.
    errno = 0;
    EXPECT_EQ(write(port_->fd(), kRequest.data(), kRequest.size()), -1);
    EXPECT_EQ(errno, EIO);

    // Started again, the drive is back on a new pty.
    ASSERT_TRUE(sim_.Start());
    // The path is asked for again after Start because the restarted drive has a new pty; port_
    // still holds the old one.
    TestPort again(sim_.PtyPath());
    EXPECT_EQ(again.Ask(kRequest, kAnswer.size()), kAnswer);
}

// A master that holds the vanished drive's pty, closes it and opens its path
// again meets no drive, not another pty that took the number meanwhile: the
// vanished pty keeps its number locked while the simulated drive lives.
TEST_F(DriveSimFaults, AVanishedPtysNumberGoesToNoOtherPty) {
    // Kept as a copy, to be compared and opened after the drive has vanished.
    const std::string path = sim_.PtyPath();
    sim_.SetFault(Fault::Vanish, 1);
    port_->Send(kRequest);
    EXPECT_TRUE(port_->Receive(1, 300).empty());
    port_.reset();  // the master lets go of the slave: on a plain close the number would be free now
    // The kernel gives each new pty the lowest free number: 64 of them take
    // every free number up to a freed one.
    std::vector<int> others;
    // The masters stay open in the list. Closed at once, each would give its number back and the
    // loop would test the same one 64 times. If the system runs out of ptys, the loop ends early
    // with those it got.
    for (int i = 0; i < 64; ++i) {
        const int m = posix_openpt(O_RDWR | O_NOCTTY);
        if (m < 0) break;
        others.push_back(m);
        char name[128] = {};
        ASSERT_EQ(ptsname_r(m, name, sizeof name), 0);
        EXPECT_NE(path, name) << "another pty took the vanished drive's number";
    }
    for (int m : others) close(m);
    errno = 0;
    // The other ptys are closed by now, so this open tests the vanished number alone; a locked pty
    // refuses it.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_LT(fd, 0) << path << " opened again";
    if (fd >= 0) close(fd);
}

TEST(DriveSimAsciiFaults, ChecksumAndShortReply) {
    CDriveSim sim({.framing = Framing::ASCII, .series = 4, .firmware = 1003});
    ASSERT_TRUE(sim.Start());
    TestPort port(sim.PtyPath());
    const std::string good = Ascii(
        "010302"
        "03EB");

    sim.SetFault(Fault::BadChecksum, 1);
    const std::string bad = port.Ask(Ascii("010300000001"), good.size());
    ASSERT_EQ(bad.size(), good.size()) << bad;
    // The 15 characters are ':' at 0, ten hex digits at 1 to 10, the LRC at 11 and 12, and CR LF
    // at 13. The bytes 01 03 02 03 EB add up to 0xF4, so the good LRC is 0C.
    EXPECT_EQ(bad.substr(0, 11), good.substr(0, 11));
    EXPECT_NE(bad.substr(11, 2), good.substr(11, 2)) << "the LRC";
    EXPECT_EQ(bad.substr(13), "\r\n");

    sim.SetFault(Fault::ShortReply, 1);
    port.Drain();
    port.Send(Ascii("010300000001"));
    const std::string part = kivo::test::Text(port.ReceiveAll());
    ASSERT_FALSE(part.empty());
    EXPECT_LT(part.size(), good.size());
    EXPECT_EQ(part, good.substr(0, part.size()));

    sim.SetFault(Fault::GarbageBefore, 1);
    // Leaves room for 8 characters of garbage. With fewer, Receive returns what it has after 200
    // ms, and the good answer is still at the end.
    const std::string noisy = port.Ask(Ascii("010300000001"), good.size() + 8, 200);
    EXPECT_NE(noisy[0], ':');
    EXPECT_EQ(noisy.substr(noisy.size() - good.size()), good);
}

}  // namespace
