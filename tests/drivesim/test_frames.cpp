// Hand-built RTU and ASCII frames against the simulated drive: exact answers,
// exception answers, the register map of each family, stations and framing.
#include <gtest/gtest.h>

#include <thread>

#include "DriveSim.h"
#include "TestPort.h"

using kivo::sim::CDriveSim;
using kivo::sim::Framing;
using kivo::sim::SimConfig;
using kivo::test::Ascii;
using kivo::test::Bytes;
using kivo::test::Hex;
using kivo::test::Rtu;
using kivo::test::TestPort;

namespace {

// Address and count go out high byte first, and the casts keep the low 8 bits of each part:
// Read(1, 0x0300, 1) gives 01 03 03 00 00 01 and the CRC. A good answer has 5 + 2 * count bytes,
// an exception 5.
Bytes Read(int st, int addr, int count) {
    return Rtu({static_cast<std::uint8_t>(st), 3, static_cast<std::uint8_t>(addr >> 8), static_cast<std::uint8_t>(addr),
                static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)});
}

// A drive answers function 6 by repeating the request, so the tests also use this frame as the
// expected answer.
Bytes Write1(int st, int addr, int value) {
    return Rtu({static_cast<std::uint8_t>(st), 6, static_cast<std::uint8_t>(addr >> 8), static_cast<std::uint8_t>(addr),
                static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

// The number holds the group in its high byte: 0x0300 asks for P3-00. The last word asks for 16
// words, so a good answer has 3 + 32 + 2 = 37 bytes.
Bytes Describe(int st, int number) {
    return Rtu({static_cast<std::uint8_t>(st), 0xF0, static_cast<std::uint8_t>(number >> 8),
                static_cast<std::uint8_t>(number), 0x00, 0x10});
}

// Asks for 3 words, so the answer has 3 + 6 + 2 = 11 bytes, or 5 when the drive refuses.
Bytes Identify(int st) { return Rtu({static_cast<std::uint8_t>(st), 0x67, 0x00, 0x12, 0x00, 0x03}); }

// Word i of a function 3 / 0x67 / 0xF0 answer.
int Word(const Bytes& answer, int i) { return answer[3 + 2 * i] << 8 | answer[4 + 2 * i]; }

// Starts a drive and opens its pty at the configured rate. GoogleTest's ASSERT macros cannot be
// used in a constructor, so the result is kept in started, and each test asserts it before talking
// to the drive.
struct SimOnPty {
    explicit SimOnPty(SimConfig cfg) : sim(cfg) {
        started = sim.Start();
        port = std::make_unique<TestPort>(sim.PtyPath(), cfg.baud);
    }
    // Declared before port, so the port is closed before the drive is destroyed.
    CDriveSim sim;
    bool started = false;
    std::unique_ptr<TestPort> port;
};

TEST(DriveSimChecksums, TestHelpersMatchTheKnownFrames) {
    // The frames of the drive link's own description: the test's checksums are right.
    EXPECT_EQ(Rtu({0x01, 0x03, 0x00, 0x00, 0x00, 0x01}), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
    // The bytes 01 03 01 00 00 02 add up to 7, and 0x100 - 7 is 0xF9.
    EXPECT_EQ(Ascii("010301000002"), ":010301000002F9\r\n");
}

TEST(DriveSimRtu, AnswersFunctionsThreeSixSixteenExactly) {
    SimOnPty s({.series = 4, .firmware = 1003});
    ASSERT_TRUE(s.started && s.port->ok());
    TestPort& p = *s.port;

    // The request is spelled out with its CRC, so this exchange does not rely on Rtu to build it.
    // Ask returns as soon as the 7 bytes are there.
    EXPECT_EQ(p.Ask(Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}, 7), Rtu({1, 3, 2, 0x03, 0xEB}));

    const Bytes w = Write1(1, 0x0200, 0x0064);
    EXPECT_EQ(p.Ask(w, 8), w);  // the echo
    EXPECT_EQ(s.sim.Reg(0x0200), 0x0064);

    // In this family a parameter takes two addresses, so P1-44 is at 0x0100 + 2 * 44 = 0x0158. Its
    // low word goes first: 0x0020, then 0x0000. The answer repeats the start and the count but not
    // the data.
    const Bytes w16 = Rtu({1, 0x10, 0x01, 0x58, 0x00, 0x02, 0x04, 0x00, 0x20, 0x00, 0x00});  // P1-44 := 32
    EXPECT_EQ(p.Ask(w16, 8), Rtu({1, 0x10, 0x01, 0x58, 0x00, 0x02}));
    EXPECT_EQ(s.sim.Reg(0x0158), 0x0020);
}

TEST(DriveSimRtu, DefinitionAnswerIsAlwaysSixteenWords) {
    SimOnPty s({.series = 4});
    ASSERT_TRUE(s.started);
    // A count of 3 in the request still gets the whole block.
    const Bytes a = s.port->Ask(Rtu({1, 0xF0, 0x02, 0x00, 0x00, 0x03}), 37);
    // Word indexes without a bounds check, so the length has to be asserted before the words are
    // read.
    ASSERT_EQ(a.size(), 37u) << Hex(a);
    EXPECT_TRUE(kivo::test::CrcOk(a));
    EXPECT_EQ(a[2], 32);
    // The definition's 32-bit values have their high word first, unlike the parameter values read
    // with function 3, which have the low word first.
    EXPECT_EQ(Word(a, 0) << 16 | Word(a, 1), 2047);  // P2-00: maximum
    EXPECT_EQ(Word(a, 4) << 16 | Word(a, 5), 35);    // default
    EXPECT_EQ(Word(a, 15), 35);                      // current value
}

// The function is the one sent. The answer carries it with 0x80 added, followed by the code.
struct ExceptionCase {
    const char* what;
    Bytes request;
    std::uint8_t function;
    std::uint8_t code;
};

TEST(DriveSimRtu, ExceptionAnswers) {
    SimOnPty s({.series = 4});
    ASSERT_TRUE(s.started);
    // In this family P0-46 is at 2 * 46 = 0x005C and takes 0x005C and 0x005D. A read of 3 words
    // from there reaches 0x005E, where no parameter is, and is refused as a whole. In the byte
    // count case, 2 words need 4 bytes but the frame announces 2.
    const ExceptionCase cases[] = {
        {"unknown function", Rtu({1, 0x2B, 0x0E, 0x01, 0x00}), 0x2B, 1},
        {"register of no group", Read(1, 0x0E00, 1), 3, 2},
        {"register past the group's last parameter", Read(1, 0x005E, 1), 3, 2},   // P0-47 of 47
        {"read runs past the group's last parameter", Read(1, 0x005C, 3), 3, 2},  // P0-46, then nothing
        {"count 0", Read(1, 0x0000, 0), 3, 5},
        {"count above the limit", Read(1, 0x0000, 65), 3, 4},
        {"read-only parameter", Write1(1, 0x0000, 5), 6, 6},
        {"value out of range", Write1(1, 0x0200, 5000), 6, 3},
        {"byte count does not fit the count", Rtu({1, 0x10, 0x02, 0x00, 0x00, 0x02, 0x02, 0x00, 0x01}), 0x10, 3},
        {"unknown parameter definition", Describe(1, 0x0133), 0xF0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An exception answer has 5 bytes: station, function with 0x80 set, code and CRC. For
        // function 3 the second byte is 0x83.
        EXPECT_EQ(s.port->Ask(c.request, 5), Rtu({1, static_cast<std::uint8_t>(c.function | 0x80), c.code}));
    }
    // 35 is the default of P2-00. Both the value 5000, above its maximum of 2047, and the write
    // with the wrong byte count were aimed at this register.
    EXPECT_EQ(s.sim.Reg(0x0200), 35) << "a refused write changes nothing";
}

// R and T give each parameter one address, so P2-08 is at 0x0208. R7 and T7 give it two, which
// puts it at 0x0200 + 2 * 8 = 0x0210.
struct FamilyCase {
    const char* name;
    std::int16_t series;
    std::uint16_t status;  // the servo status register
    std::uint16_t p208;    // P2-08
    std::uint16_t p308;    // P3-08
    // Selects how the definition packs its code text: two characters to a word when true, one when
    // false.
    bool newLayout;
};

TEST(DriveSimRtu, RegisterMapOfEachFamily) {
    const FamilyCase cases[] = {
        {"R", 1, 0x0011, 0x0208, 0x0308, false},
        {"T", 2, 0x0009, 0x0208, 0x0308, false},
        {"R7", 4, 0x005C, 0x0210, 0x0310, true},
        {"T7", 5, 0x005C, 0x0210, 0x0310, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Station 9 and firmware 2001 are set on purpose to differ from the values in the other
        // tests, so the answers below show that the configuration is used.
        SimOnPty s({.station = 9, .series = c.series, .subtype = 1, .firmware = 2001});
        ASSERT_TRUE(s.started);
        TestPort& p = *s.port;

        const Bytes id = p.Ask(Identify(9), 11);
        ASSERT_EQ(id.size(), 11u) << Hex(id);
        EXPECT_EQ(Word(id, 0), 3);
        // Word 1 is the series and word 2 the subtype, both as configured.
        EXPECT_EQ(Word(id, 1), c.series);
        EXPECT_EQ(Word(id, 2), 1);

        EXPECT_EQ(Word(p.Ask(Read(9, 0x0000, 1), 7), 0), 2001);
        EXPECT_EQ(Word(p.Ask(Read(9, 0x0300, 1), 7), 0), 9) << "P3-00 holds the station";

        // The status is set inside the simulation and read back over the line, which shows that
        // the address belongs to this family's map.
        s.sim.SetReg(c.status, 0x0002);
        EXPECT_EQ(Word(p.Ask(Read(9, c.status, 1), 7), 0), 2) << "servo status";
        EXPECT_EQ(p.Ask(Write1(9, c.p208, 0x0001), 8), Write1(9, c.p208, 0x0001));
        // The length alone tells the outcome: 7 bytes for a value, 5 for an exception.
        EXPECT_EQ(p.Ask(Read(9, c.p308, 1), 7).size(), 7u) << "P3-08";

        // Definition of P3-00: the code text "STADR" in the family's layout.
        const Bytes d = p.Ask(Describe(9, 0x0300), 37);
        ASSERT_EQ(d.size(), 37u) << Hex(d);
        if (c.newLayout) {
            // 'S' is in the high byte and 'T' in the low one, so the word is 0x5354. In the older
            // layout below each letter has a word of its own, starting at word 5.
            EXPECT_EQ(Word(d, 8), 'S' << 8 | 'T');
            EXPECT_EQ(Word(d, 15), 9);
        } else {
            EXPECT_EQ(Word(d, 5), 'S');
            EXPECT_EQ(Word(d, 6), 'T');
            EXPECT_EQ(Word(d, 0), c.series == 1 ? 127 : 254) << "maximum station";
            EXPECT_EQ(Word(d, 15), 9);
        }
    }
}

TEST(DriveSimRtu, R7sExtraWordBehindTheAccessWord) {
    SimOnPty s({.series = 8, .extra = 0x0001});
    ASSERT_TRUE(s.started);
    TestPort& p = *s.port;
    EXPECT_EQ(p.Ask(Read(1, 0xFD00, 1), 5), Rtu({1, 0x83, 2})) << "hidden until P2-08 is written";
    p.Ask(Write1(1, 0x0210, 0x1234), 8);
    EXPECT_EQ(p.Ask(Read(1, 0xFD00, 1), 7), Rtu({1, 3, 2, 0x00, 0x01}));
    p.Ask(Write1(1, 0x0210, 0), 8);
    EXPECT_EQ(p.Ask(Read(1, 0xFD00, 1), 5), Rtu({1, 0x83, 2})) << "closed again";

    // A copy of the running configuration is changed and handed back, so the other settings stay
    // as they are. P2-08 was set to 0 before this, so the earlier opening cannot hide a failure.
    SimConfig c = s.sim.Config();
    c.accessWord = 0x5AA5;
    s.sim.SetConfig(c);
    p.Ask(Write1(1, 0x0210, 0x1234), 8);
    EXPECT_EQ(p.Ask(Read(1, 0xFD00, 1), 5), Rtu({1, 0x83, 2})) << "a wrong access word";
    p.Ask(Write1(1, 0x0210, 0x5AA5), 8);
    // The new access word works without a restart of the drive.
    EXPECT_EQ(p.Ask(Read(1, 0xFD00, 1), 7), Rtu({1, 3, 2, 0x00, 0x01}));
}

// The hidden groups of the 16-bit families follow their visible groups: H1 at
// block visible (R 0x07, T 0x06), H2 after it, for values, writes and
// definitions alike, and only while P2-08 holds the access word.
TEST(DriveSimRtu, SixteenBitHiddenGroupsFollowTheVisibleOnesBehindTheAccessWord) {
    for (const auto& [series, h1] : {std::pair{1, 0x0700}, std::pair{2, 0x0600}}) {
        SCOPED_TRACE(series);
        SimOnPty s({.series = static_cast<std::int16_t>(series)});
        ASSERT_TRUE(s.started);
        TestPort& p = *s.port;
        // The hidden groups take two consecutive blocks: 0x0700 and 0x0800 on R, 0x0600 and 0x0700
        // on T.
        const auto h2 = static_cast<std::uint16_t>(h1 + 0x100);
        EXPECT_EQ(p.Ask(Read(1, h1, 1), 5), Rtu({1, 0x83, 2})) << "hidden until P2-08 is written";
        // 0xF0 already has the 0x80 bit, so the function byte is the same in a refusal as in a
        // good answer. The length, 5 instead of 37, and the third byte, code 2 instead of byte
        // count 32, tell them apart.
        EXPECT_EQ(p.Ask(Describe(1, h1), 5), Rtu({1, 0xF0 | 0x80, 2}));
        p.Ask(Write1(1, 0x0208, 0x1234), 8);
        EXPECT_EQ(p.Ask(Read(1, h1, 1), 7), Rtu({1, 3, 2, 0x00, 10})) << "H1-00 at its default";
        EXPECT_EQ(p.Ask(Read(1, h2, 1), 7), Rtu({1, 3, 2, 0x12, 0x34})) << "H2-00 at its default";
        // 0xFFF0 is -16 as a signed 16-bit value, which lies above the minimum of -500 checked
        // below.
        EXPECT_EQ(p.Ask(Write1(1, static_cast<std::uint16_t>(h1 + 4), 0xFFF0), 8).size(), 8u);
        EXPECT_EQ(s.sim.Reg(static_cast<std::uint16_t>(h1 + 4)), 0xFFF0);
        const Bytes d = p.Ask(Describe(1, static_cast<std::uint16_t>(h1 + 4)), 37);
        ASSERT_EQ(d.size(), 37u) << Hex(d);
        // Word returns the raw 16 bits as a positive number, so -500 has to be converted to 65036
        // (0xFE0C) before the comparison.
        EXPECT_EQ(Word(d, 1), static_cast<std::uint16_t>(-500)) << "H1-04's minimum";
        EXPECT_EQ(Word(d, 15), 0xFFF0);
        EXPECT_EQ(p.Ask(Read(1, 0xFF00, 1), 5), Rtu({1, 0x83, 2})) << "nothing in the 0xFF00 block";
        // The same address is H1-01 on R but H2-01 on T, as the blocks start one group lower
        // there. The expected word is 0x0207 on R and 0x0206 on T: the number of hidden groups,
        // then the block of the first one.
        EXPECT_EQ(p.Ask(Read(1, 0x0701, 1), 7), Rtu({1, 3, 2, 0x02, static_cast<std::uint8_t>(h1 >> 8)}))
            << "2 hidden groups after the visible ones";
        p.Ask(Write1(1, 0x0208, 0), 8);
        EXPECT_EQ(p.Ask(Read(1, h2, 1), 5), Rtu({1, 0x83, 2})) << "closed again";
    }
}

TEST(DriveSimRtu, OldFirmwareRefusesIdentification) {
    SimOnPty s({.series = 1, .identifies = false});
    ASSERT_TRUE(s.started);
    // 0xE7 is 0x67 with 0x80 set, and code 1 stands for an unknown function, as in the exception
    // table above.
    EXPECT_EQ(s.port->Ask(Identify(1), 5), Rtu({1, 0xE7, 1}));
    EXPECT_EQ(s.port->Ask(Read(1, 0, 1), 7).size(), 7u) << "but answers P0-00";
}

TEST(DriveSimRtu, StationsBroadcastAndAnyStation) {
    SimOnPty s({.station = 5, .series = 4});
    ASSERT_TRUE(s.started);
    TestPort& p = *s.port;

    p.Send(Read(6, 0, 1));
    EXPECT_TRUE(p.Silent()) << "another station";
    // A request for another station is not even counted, so the answer count at the end is not
    // disturbed by it either.
    EXPECT_EQ(s.sim.Requests(), 0u);

    // The answer carries 255, the station asked for, while the data word gives the drive's real
    // station, 5.
    EXPECT_EQ(p.Ask(Read(255, 0x0300, 1), 7), Rtu({255, 3, 2, 0, 5})) << "255 reaches any drive";

    p.Send(Write1(0, 0x0200, 77));
    // The 60 ms of listening also give the drive time to carry out the write before the register
    // is looked at.
    EXPECT_TRUE(p.Silent()) << "broadcast write: carried out, not answered";
    EXPECT_EQ(s.sim.Reg(0x0200), 77);
    p.Send(Read(0, 0x0200, 1));
    EXPECT_TRUE(p.Silent()) << "broadcast read";
    // Of the requests above, the one sent to station 255 is the one that was answered.
    EXPECT_EQ(s.sim.Answers(), 1u);
}

TEST(DriveSimRtu, PartialFrameIsDroppedAfterSilence) {
    SimOnPty s({.series = 4});
    ASSERT_TRUE(s.started);
    TestPort& p = *s.port;
    const Bytes req = Read(1, 0, 1);

    // RTU frames have no start mark: a silence ends them. The 30 ms pause therefore ends a frame
    // after 4 of its 8 bytes, and neither half passes as a request.
    p.Send(Bytes(req.begin(), req.begin() + 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    p.Send(Bytes(req.begin() + 4, req.end()));
    EXPECT_TRUE(p.Silent()) << "two halves with a silence between them are two broken frames";

    // Without a pause the stray byte becomes the first byte of the frame, so the good request
    // behind it is not recognised.
    Bytes noisy{0x55};
    noisy.insert(noisy.end(), req.begin(), req.end());
    p.Send(noisy);
    EXPECT_TRUE(p.Silent()) << "a request run together with noise";

    EXPECT_EQ(p.Ask(req, 7).size(), 7u) << "the next clean request is answered";
}

TEST(DriveSimRtu, SixteenBitFamilyFollowsNewStationBaudAndFormat) {
    SimOnPty s({.station = 1, .series = 2});
    ASSERT_TRUE(s.started);
    TestPort& p = *s.port;

    // The new setting takes effect after the answer: each of the three writes below is still
    // confirmed at the old station, rate or framing, and the next request has to use the new one.
    EXPECT_EQ(p.Ask(Write1(1, 0x0300, 7), 8), Write1(1, 0x0300, 7)) << "answered at the old station";
    p.Send(Read(1, 0, 1));
    EXPECT_TRUE(p.Silent());
    EXPECT_EQ(p.Ask(Read(7, 0, 1), 7).size(), 7u);

    EXPECT_EQ(p.Ask(Write1(7, 0x0301, 1), 8), Write1(7, 0x0301, 1)) << "baud index 1: 9600";
    p.Send(Read(7, 0, 1));
    EXPECT_TRUE(p.Silent());
    // The master's port has to follow the drive to 9600, or the requests below would stay
    // unanswered.
    p.SetLine(9600);
    EXPECT_EQ(p.Ask(Read(7, 0, 1), 7).size(), 7u);

    EXPECT_EQ(p.Ask(Write1(7, 0x0302, 3), 8), Write1(7, 0x0302, 3)) << "protocol index 3: ASCII 8N2";
    EXPECT_EQ(p.Ask(Ascii("07030000"
                          "0001"),
                    15),
              Ascii("070302"
                    "03EB"));
    // The configuration read back shows the settings written over the line, not those the drive
    // was started with.
    const SimConfig c = s.sim.Config();
    EXPECT_EQ(c.station, 7);
    EXPECT_EQ(c.baud, 9600);
    EXPECT_EQ(c.framing, Framing::ASCII);
    EXPECT_EQ(c.stopBits, 2);
}

TEST(DriveSimRtu, ThirtyTwoBitFamilyKeepsItsStationUntilRestart) {
    SimOnPty s({.station = 1, .series = 4});
    ASSERT_TRUE(s.started);
    TestPort& p = *s.port;
    // Unlike the 16-bit family above, the new station is stored in P3-00 but not used yet, so
    // station 1 still answers and reports 7.
    EXPECT_EQ(p.Ask(Write1(1, 0x0300, 7), 8), Write1(1, 0x0300, 7));
    EXPECT_EQ(p.Ask(Read(1, 0x0300, 1), 7), Rtu({1, 3, 2, 0, 7})) << "stored, still station 1";
}

// ASCII framing: every frame built here with its LRC from the definition.
class DriveSimAscii : public ::testing::Test {
protected:
    // s is already built when SetUp runs, so a drive that did not start ends the test here, before
    // its body.
    void SetUp() override { ASSERT_TRUE(s.started && s.port->ok()); }
    SimOnPty s{SimConfig{.station = 1,
                         .framing = Framing::ASCII,
                         .baud = 9600,
                         .dataBits = 7,
                         .parity = 'E',
                         .series = 4,
                         .firmware = 1003}};
};

TEST_F(DriveSimAscii, AnswersTheFunctions) {
    TestPort& p = *s.port;
    // P1-00 (two words, low word first) holds its default 2.
    EXPECT_EQ(p.Ask(Ascii("010301000002"), 19), Ascii("010304"
                                                      "0002"
                                                      "0000"));
    EXPECT_EQ(p.Ask(Ascii("010300000001"), 15), Ascii("010302"
                                                      "03EB"));
    // An ASCII frame has 1 + 2n + 2 + 2 characters for n bytes before the LRC. The 6 bytes of this
    // echo make 17, the 35 of a definition 75, the 3 of an exception 11.
    EXPECT_EQ(p.Ask(Ascii("010602000064"), 17), Ascii("010602000064"));
    EXPECT_EQ(p.Ask(Ascii("0110015800020400200000"), 17), Ascii("011001580002"));
    EXPECT_EQ(s.sim.Reg(0x0158), 0x0020);
    // The three words are 3, the series 4 and the subtype 0.
    EXPECT_EQ(p.Ask(Ascii("016700120003"), 23), Ascii("016706"
                                                      "0003"
                                                      "0004"
                                                      "0000"));
    const std::string def = p.Ask(Ascii("01F005130010"), 75);
    ASSERT_EQ(def.size(), 75u) << def;
    // 0x20 is the byte count: 16 words are 32 bytes.
    EXPECT_EQ(def.substr(0, 7), ":01F020");
    EXPECT_EQ(def.substr(def.size() - 2), "\r\n");
    EXPECT_EQ(p.Ask(Ascii("01030E000001"), 11), Ascii("018302")) << "exception";
}

TEST_F(DriveSimAscii, BrokenFramesGetNoAnswer) {
    TestPort& p = *s.port;
    std::string bad = Ascii("010300000001");
    // Characters 1 to 12 are the data, so 13 is the first LRC digit. The LRC here is FB, and the
    // line turns it into 0B.
    bad[13] = bad[13] == '0' ? '1' : '0';  // LRC
    p.Send(bad);
    EXPECT_TRUE(p.Silent()) << "LRC mismatch";
    p.Send(std::string(":0103000000"));
    EXPECT_TRUE(p.Silent()) << "no CR LF yet";
    // A new ':' starts over: the broken start above is dropped.
    EXPECT_EQ(p.Ask(Ascii("010300000001"), 15), Ascii("010302"
                                                      "03EB"));
    p.Send(Ascii("020300000001"));
    EXPECT_TRUE(p.Silent()) << "another station";
}

}  // namespace
