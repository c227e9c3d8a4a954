// The simulated drive's line: rate and format the master set on the pty, wire
// timing, and the kivo-drivesim program.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>

#include "DriveSim.h"
#include "SimLine.h"
#include "SimProgram.h"
#include "TestPort.h"

// The tests drive the simulated serial drive from the master's end of its pty, first as an object
// in the test process and then as a separately spawned program. In process, SetConfig moves the
// drive's rate and SetLine the master's, so a test can put the two out of step and back. The
// program prints its pty path as its first output line, so that line has to be read before a port
// can open. It ends by SIGTERM, and its exit code tells a served run (0) from refused options (2).
extern char** environ;

using kivo::sim::CDriveSim;
using kivo::sim::Framing;
using kivo::sim::SimConfig;
using kivo::test::Ascii;
using kivo::test::Bytes;
using kivo::test::Rtu;
using kivo::test::TestPort;

namespace {

// Station 1, function 3, one register from address 0. With the two CRC bytes it is 8 bytes long.
const Bytes kRequest = Rtu({1, 3, 0x00, 0x00, 0x00, 0x01});
// The register value 0x03EB is 1003, the firmware number the tests using this answer must
// configure.
const Bytes kAnswer = Rtu({1, 3, 2, 0x03, 0xEB});

TEST(DriveSimLine, AnswersOnlyAtItsOwnBaudRate) {
    CDriveSim sim({.baud = 38400, .series = 4, .firmware = 1003});
    ASSERT_TRUE(sim.Start());
    TestPort port(sim.PtyPath(), 19200);
    port.Send(kRequest);
    EXPECT_TRUE(port.Silent()) << "19200 against 38400";
    // Silence alone could also mean a lost answer; the zero count shows that the drive took no
    // request at all.
    EXPECT_EQ(sim.Requests(), 0u);

    port.SetLine(38400);
    EXPECT_EQ(port.Ask(kRequest, kAnswer.size()), kAnswer);

    // Starting from the running configuration keeps series and firmware, so the same answer is
    // still expected after the move.
    SimConfig c = sim.Config();
    c.baud = 57600;
    sim.SetConfig(c);
    port.Send(kRequest);
    EXPECT_TRUE(port.Silent()) << "the drive moved to 57600";
    port.SetLine(57600);
    EXPECT_EQ(port.Ask(kRequest, kAnswer.size()), kAnswer);
}

TEST(DriveSimLine, FormatThePtyDropsDoesNotSilenceTheDrive) {
    // A pty forgets parity and data bits; the drive cannot tell them, so only the
    // rate decides. 7E1 ASCII set by the master against an 8N1 ASCII drive:
    CDriveSim sim({.framing = Framing::ASCII, .baud = 9600, .series = 4, .firmware = 1003});
    ASSERT_TRUE(sim.Start());
    TestPort port(sim.PtyPath(), 9600, "7E1");
    // 15 characters: the colon, five bytes as ten hex digits, two digits of LRC, then CR and LF.
    EXPECT_EQ(port.Ask(Ascii("010300000001"), 15), Ascii("010302"
                                                         "03EB"));
}

TEST(DriveSimLine, WireTimingHoldsTheLine) {
    // 9600 8N1: 10 bits a character, about 1.04 ms; an 8-byte request, the
    // 3.5-character silence after it and a 7-byte answer take at least 18.5
    // character times.
    CDriveSim sim({.baud = 9600, .series = 4, .firmware = 1003, .wireTiming = true});
    ASSERT_TRUE(sim.Start());
    TestPort port(sim.PtyPath(), 9600);
    const auto t0 = std::chrono::steady_clock::now();
    const Bytes a = port.Ask(kRequest, kAnswer.size(), 1000);
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(a, kAnswer);
    // Only a lower bound is checked, since a loaded machine can make the exchange longer but not
    // shorter. 18.5 x 1.04 ms less 5 percent is about 18.3 ms.
    EXPECT_GE(ms, 18.5 * 1.04 * 0.95);
}

TEST(DriveSimLine, AnswerSilenceIsThreeAndAHalfCharactersAndOnlyTheFrameGapHasAFloor) {
    using std::chrono::microseconds;
    struct Case {
        kivo::sim::LineFormat f;
        long long silenceUs, gapUs;
    };
    for (const Case& c : {Case{{9600, 8, 'N', 1}, 3645, 3645},     // 10 bits: 1041.6 us a character
                          Case{{115200, 8, 'E', 1}, 334, 2000},    // 11 bits: 95.5 us
                          Case{{460800, 8, 'N', 2}, 83, 2000}}) {  // 11 bits: 23.9 us
        SCOPED_TRACE(c.f.baud);
        // The cast cuts off fractions: 3.5 x 1041.67 us is 3645.8 and counts as 3645.
        EXPECT_EQ(std::chrono::duration_cast<microseconds>(kivo::sim::RtuSilence(c.f)).count(), c.silenceUs);
        EXPECT_EQ(std::chrono::duration_cast<microseconds>(kivo::sim::RtuFrameGap(c.f)).count(), c.gapUs);
    }
}

// Owns the child process and the read end of its output. A positive pid_ means a child that still
// has to be waited for.
class Program {
public:
    explicit Program(std::vector<std::string> args) {
        pid_ = kivo::sim::SpawnSimProgram(KIVO_DRIVESIM_EXE, std::move(args), &stdout_);
    }
    ~Program() {
        if (pid_ > 0) {
            // Reached with a live child when a failed ASSERT leaves the test early; the wait then
            // keeps it from staying behind as a zombie.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_) fclose(stdout_);
    }
    // Blocks until a line or the end of output arrives. An empty result covers both an empty line
    // and a program that ended without printing.
    std::string Line() {
        char buf[256] = {};
        if (!stdout_ || !fgets(buf, sizeof buf, stdout_)) return {};
        std::string s = buf;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    // Call it once, on a started child: with pid_ at -1, kill would signal every process the user
    // may signal. A child killed by the signal itself gives -1, so 0 proves an orderly exit.
    int Terminate() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    FILE* stdout_ = nullptr;
};

TEST(DriveSimProgram, ServesOnThePrintedPtyUntilTerminated) {
    Program prog({"--station", "5", "--ascii", "--baud", "19200", "--format", "7E1", "--series", "2", "--subtype", "1",
                  "--firmware", "321"});
    ASSERT_TRUE(prog.started());
    const std::string path = prog.Line();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

    TestPort port(path, 19200, "7E1");
    EXPECT_EQ(port.Ask(Ascii("050300000001"), 15), Ascii("050302"
                                                         "0141"));
    // 23 characters: the colon, nine bytes as 18 digits, the LRC and CR LF. The second and third
    // words repeat the series and subtype options.
    EXPECT_EQ(port.Ask(Ascii("056700120003"), 23), Ascii("056706"
                                                         "0003"
                                                         "0002"
                                                         "0001"));
    EXPECT_EQ(prog.Terminate(), 0);
}

TEST(DriveSimProgram, StreamsOnTheStreamingLink) {
    Program prog({"--zrw", "--stream", "9:1000:2"});
    ASSERT_TRUE(prog.started());
    const std::string path = prog.Line();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    TestPort port(path);
    // Under load a second packet can already wait behind the first.
    const Bytes b = port.Receive(69, 1000);
    ASSERT_GE(b.size(), 69u);
    EXPECT_EQ(b[0], 0xFE);
    // The length counts the type byte, 64 payload bytes and two checks; with the start and length
    // bytes the packet is 69 long.
    EXPECT_EQ(b[1], 67);
    EXPECT_EQ(b[2], 9);
    EXPECT_EQ(prog.Terminate(), 0);

    Program noLink({"--stream", "9:1000"});  // sample packets need the streaming link
    ASSERT_TRUE(noLink.started());
    noLink.Line();
    EXPECT_EQ(noLink.Terminate(), 2);
    Program tooFast({"--zrw", "--stream", "9:20000"});
    ASSERT_TRUE(tooFast.started());
    EXPECT_EQ(tooFast.Line(), "");
    // A child that has exited but was not waited for keeps its pid, so the signal changes nothing
    // and waitpid still returns its own code 2.
    EXPECT_EQ(tooFast.Terminate(), 2);
}

TEST(DriveSimProgram, LogsWritesWhenAsked) {
    Program prog({"--log-writes"});
    ASSERT_TRUE(prog.started());
    const std::string path = prog.Line();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    TestPort port(path);
    const Bytes echo = Rtu({1, 6, 0x02, 0x00, 0x00, 0x78});  // P2-00 := 120
    EXPECT_EQ(port.Ask(echo, echo.size()), echo);
    // The log shares standard output with the pty path, so this is the second line.
    EXPECT_EQ(prog.Line(), "write 1: 0x0200 = 0x0078");
    EXPECT_EQ(prog.Terminate(), 0);
}

TEST(DriveSimProgram, RefusesBadOptions) {
    Program prog({"--format", "9Q3"});
    ASSERT_TRUE(prog.started());
    EXPECT_EQ(prog.Line(), "");
    EXPECT_EQ(prog.Terminate(), 2);
}

}  // namespace
