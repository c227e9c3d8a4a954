// CKIVO_COMM against a scripted peer on a pseudo-terminal: the requests
// byte for byte, the awaited answer lengths, the answer checks and their
// causes, the texts of a failure, the port set-up and the counts refused.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "PtyPeer.h"
#include "link/Comm_kivo.h"
#include "platform/msg/Messages.h"
#include "shell/Globals.h"

using namespace kivo;
using namespace kivo::test;
using Clock = std::chrono::steady_clock;

namespace {

// MapCom and portList take this number itself, while InitCom and PortIndex count from zero, hence
// the kCom - 1 at each opening of this port.
constexpr int kCom = 7;    // the peer's COM number
// Protocol indexes above 5 are RTU. The tests below pick the call form with that same comparison.
constexpr int kAscii = 4;  // ASCII 8E1
constexpr int kRtu = 7;    // RTU 8E1
constexpr int kBaud115200 = 5;

// Each test starts with a peer already mapped to COM7 and a link that is still closed. The test
// opens it in the framing it needs, or builds its own pair where several cases must not share
// state.
class Frames : public LinkTest {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a port without
    // a peer.
    void SetUp() override {
        LinkTest::SetUp();
        ASSERT_FALSE(peer.Path().empty());
        MapCom(kCom, peer.Path());
    }
    // The ASSERT leaves only this helper. The calling test goes on after a failed opening and then
    // reports follow-up failures as well.
    void OpenWith(int protocol, int baud = kBaud115200) {
        ASSERT_TRUE(comm.InitCom(kCom - 1, baud, protocol)) << gLastError.get();
    }
    int Cause() const { return comm.ErrCode % 1000; }

    // Declared before comm and therefore destroyed after it: the peer's end of the line outlives
    // the link.
    PtyPeer peer;
    CKIVO_COMM comm;
};

// ---- requests and awaited lengths ----

struct FrameCase {
    const char* name;
    int protocol;
    // Runs one operation and puts what it delivered into the vector as words, so that reads,
    // identifications and writes are all compared in the same way. The write cases leave the
    // vector empty.
    std::function<bool(CKIVO_COMM&, std::vector<std::uint16_t>&)> call;
    Bytes request;
    Bytes reply;
    // The full answer length, framing included. Reading n registers takes 3 + 2n + 2 bytes in RTU,
    // so 7 for one register and 25 for ten. In ASCII each byte becomes two digits between ':' and
    // CR LF, so two registers take 1 + 2 * 8 + 2 = 19 characters.
    std::size_t awaited;
    std::vector<std::uint16_t> data;
};

// Multiples of step, starting at step itself: Words(16, 0x0111) gives 0x0111, 0x0222 up to 0x1110.
// All words of a list differ, so one that lands in the wrong place shows up.
std::vector<std::uint16_t> Words(int n, std::uint16_t step) {
    std::vector<std::uint16_t> w;
    for (int i = 0; i < n; ++i) w.push_back(static_cast<std::uint16_t>((i + 1) * step));
    return w;
}

// High byte first, the order on the wire: 0x1234 becomes 12 34.
Bytes WordBytes(const std::vector<std::uint16_t>& w) {
    Bytes b;
    for (auto v : w) b += {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
    return b;
}

TEST_F(Frames, RequestsAreSentByteForByteAndAnswersReadToTheirLength) {
    // Captured by reference in both Write_N cases. Its second word has the top bit set in both
    // bytes, so a sign extension on the way into the frame would show.
    const std::uint16_t two[] = {0x0001, 0xABCD};
    const auto ten = Words(10, 0x0101);
    const auto sixteen = Words(16, 0x0111);
    const std::vector<FrameCase> cases = {
        {"Read_N_ASCII",
         kAscii,
         [](CKIVO_COMM& c, auto& out) {
             // The call writes through a bare pointer, so the vector must have its size
             // beforehand.
             out.resize(2);
             return c.Read_N_ASCII(1, 0x0100, 2, out.data());
         },
         ":010301000002F9\r\n",
         AsciiFrame(Hex("01 03 04 12 34 56 78")),
         19,
         {0x1234, 0x5678}},
        {"Write_1_ASCII",
         kAscii,
         [](CKIVO_COMM& c, auto&) { return c.Write_1_ASCII(1, 0x0200, 0x1234); },
         ":010602001234B1\r\n",
         ":010602001234B1\r\n",
         17,
         {}},
        {"Write_N_ASCII",
         kAscii,
         [&](CKIVO_COMM& c, auto&) { return c.Write_N_ASCII(1, 0x0300, 2, two); },
         ":011003000002040001ABCD6D\r\n",
         AsciiFrame(Hex("01 10 03 00 00 02")),
         17,
         {}},
        {"Read_DeviceID_ASCII",
         kAscii,
         [](CKIVO_COMM& c, auto& out) {
             DeviceID d;
             const bool ok = c.Read_DeviceID_ASCII(1, &d);
             out = {std::uint16_t(d.family), std::uint16_t(d.series), std::uint16_t(d.subtype)};
             return ok;
         },
         ":01670012000383\r\n",
         AsciiFrame(Hex("01 67 06 00 03 00 04 00 01")),
         23,
         {3, 4, 1}},
        {"Read_CFG_ASCII",
         kAscii,
         [](CKIVO_COMM& c, auto& out) {
             // The request asks for 0x0010 words although the caller wants three, and the answer
             // carries all sixteen. The fourth element is a guard: it must still be 0xEEEE, which
             // shows that no more than the wanted count is copied.
             out.assign(4, 0xEEEE);
             return c.Read_CFG_ASCII(1, 0x0105, 3, out.data());
         },
         ":01F001050010F9\r\n",
         AsciiFrame(Hex("01 F0 20") + WordBytes(sixteen)),
         75,
         {0x0111, 0x0222, 0x0333, 0xEEEE}},
        {"Read_N_RTU",
         kRtu,
         [](CKIVO_COMM& c, auto& out) {
             out.resize(1);
             return c.Read_N_RTU(1, 0x0000, 1, out.data());
         },
         Hex("01 03 00 00 00 01 84 0A"),
         RtuFrame(Hex("01 03 02 00 2A")),
         7,
         {42}},
        {"Read_N_RTU of 10", kRtu,
         [](CKIVO_COMM& c, auto& out) {
             // Ten is the most this call accepts; the test of refused counts shows eleven being
             // turned down.
             out.resize(10);
             return c.Read_N_RTU(1, 0x000A, 10, out.data());
         },
         Hex("01 03 00 0A 00 0A E5 CF"), RtuFrame(Hex("01 03 14") + WordBytes(ten)), 25, ten},
        {"Write_1_RTU",
         kRtu,
         [](CKIVO_COMM& c, auto&) { return c.Write_1_RTU(2, 0x0210, 0x5AA5, true); },
         Hex("02 06 02 10 5A A5 73 5F"),
         Hex("02 06 02 10 5A A5 73 5F"),
         8,
         {}},
        {"Write_N_RTU",
         kRtu,
         [&](CKIVO_COMM& c, auto&) { return c.Write_N_RTU(1, 0x0300, 2, two); },
         Hex("01 10 03 00 00 02 04 00 01 AB CD 08 3A"),
         RtuFrame(Hex("01 10 03 00 00 02")),
         8,
         {}},
        {"Read_DeviceID_RTU",
         kRtu,
         [](CKIVO_COMM& c, auto& out) {
             DeviceID d;
             // A mark that has to survive: the answer holds family, series and subtype, and the
             // read must leave the firmware field as it was.
             d.firmware = 99;
             const bool ok = c.Read_DeviceID_RTU(5, &d);
             out = {std::uint16_t(d.family), std::uint16_t(d.series), std::uint16_t(d.subtype),
                    std::uint16_t(d.firmware)};
             return ok;
         },
         Hex("05 67 00 12 00 03 D5 82"),
         RtuFrame(Hex("05 67 06 00 03 00 08 00 00")),
         11,
         {3, 8, 0, 99}},
        {"Read_CFG_RTU",
         kRtu,
         [](CKIVO_COMM& c, auto& out) {
             out.assign(4, 0xEEEE);
             return c.Read_CFG_RTU(1, 0x0105, 3, out.data());
         },
         Hex("01 F0 01 05 00 10 51 EE"),
         RtuFrame(Hex("01 F0 20") + WordBytes(sixteen)),
         37,
         {0x0111, 0x0222, 0x0333, 0xEEEE}},
    };
    // The test's reply encoders agree with the fixed frames.
    ASSERT_EQ(RtuFrame(Hex("01 03 00 00 00 01")), Hex("01 03 00 00 00 01 84 0A"));
    // The bytes add up to 07, and the LRC is its two's complement, F9.
    ASSERT_EQ(AsciiFrame(Hex("01 03 01 00 00 02")), ":010301000002F9\r\n");

    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer and a new link for each case, with COM7 mapped over to this peer. The list of
        // requests therefore holds this case's traffic alone.
        PtyPeer p;
        MapCom(kCom, p.Path());
        CKIVO_COMM m;
        ASSERT_TRUE(m.InitCom(kCom - 1, kBaud115200, c.protocol)) << gLastError.get();
        p.ReplyAlways(c.reply);
        std::vector<std::uint16_t> out;
        EXPECT_TRUE(c.call(m, out)) << gLastError.get();
        // Comparing the whole list also proves that the request went out once, without a repeat.
        EXPECT_EQ(p.Requests(), std::vector<Bytes>{c.request});
        EXPECT_EQ(Str(m.TxBuf, m.TxCount), c.request);
        EXPECT_EQ(m.RxCount, c.awaited);
        EXPECT_EQ(out, c.data);
    }
}

// The answer, if one comes, is left on the line for the caller to collect. The scope test relies
// on this when it follows the call with Read_Scope.
TEST_F(Frames, SendWrite1SendsTheRtuFrameInAnyFramingAndWaitsForNothing) {
    OpenWith(kAscii);
    ASSERT_TRUE(comm.Send_Write_1(1, 0x0000, 0x0001));
    EXPECT_EQ(Str(comm.TxBuf, comm.TxCount), RtuFrame(Hex("01 06 00 00 00 01")));
    EXPECT_EQ(comm.RxCount, 0u);
}

// ---- answer checks ----

struct CauseCase {
    const char* name;
    int protocol;
    std::vector<Bytes> replies;  // one per request, the last repeats
    // Expected in the last three digits of ErrCode.
    int cause;
};

TEST_F(Frames, EachBrokenAnswerFailsWithItsCause) {
    const Bytes rtuGood = RtuFrame(Hex("01 03 02 00 2A"));
    const Bytes asciiGood = AsciiFrame(Hex("01 03 02 00 2A"));
    Bytes rtuBadCrc = rtuGood;
    // One changed bit in the CRC leaves length and content intact, so the checksum is the only
    // thing wrong.
    rtuBadCrc.back() ^= 0x01;
    Bytes asciiBadLrc = asciiGood;
    // The third character from the end is the last LRC digit, just before CR LF. It is swapped for
    // another valid digit, so the frame still decodes and fails on its sum alone.
    asciiBadLrc[asciiBadLrc.size() - 3] = asciiBadLrc[asciiBadLrc.size() - 3] == '0' ? '1' : '0';
    Bytes asciiNoColon = asciiGood;
    asciiNoColon[0] = 'X';
    // The wrong station, function and byte count cases get a valid checksum from the frame
    // helpers, so that only the named field is off. The exception with a bad CRC must report the
    // CRC: an exception code is not to be believed before its checksum holds.
    const std::vector<CauseCase> cases = {
        {"RTU no answer", kRtu, {""}, CAUSE_NO_ANSWER},
        {"RTU exception", kRtu, {Hex("01 83 02 C0 F1")}, CAUSE_EXCEPTION},
        {"RTU exception with a bad CRC", kRtu, {Hex("01 83 02 C0 F0")}, CAUSE_CRC},
        {"RTU exception cut short", kRtu, {Hex("01 83")}, CAUSE_INCOMPLETE},
        {"RTU byte count", kRtu, {RtuFrame(Hex("01 03 04 00 2A 00 2B"))}, CAUSE_BYTE_COUNT},
        {"RTU odd byte count", kRtu, {RtuFrame(Hex("01 03 03 00 2A 00"))}, CAUSE_BYTE_COUNT},
        {"RTU CRC", kRtu, {rtuBadCrc}, CAUSE_CRC},
        // The same answer again, cut before its CRC: the CRC of the answer
        // before must not make it good.
        {"RTU short after good", kRtu, {rtuGood, rtuGood.substr(0, 5)}, CAUSE_INCOMPLETE},
        {"RTU other station", kRtu, {RtuFrame(Hex("02 03 02 00 2A"))}, CAUSE_FOREIGN_ANSWER},
        {"RTU other function", kRtu, {RtuFrame(Hex("01 04 02 00 2A"))}, CAUSE_FOREIGN_ANSWER},
        {"ASCII no answer", kAscii, {""}, CAUSE_NO_ANSWER},
        {"ASCII start", kAscii, {asciiNoColon}, CAUSE_ASCII_START},
        {"ASCII exception", kAscii, {AsciiFrame(Hex("01 83 02"))}, CAUSE_EXCEPTION},
        {"ASCII byte count", kAscii, {AsciiFrame(Hex("01 03 04 00 2A 00 2B"))}, CAUSE_BYTE_COUNT},
        {"ASCII LRC", kAscii, {asciiBadLrc}, CAUSE_LRC},
        {"ASCII other station", kAscii, {AsciiFrame(Hex("03 03 02 00 2A"))}, CAUSE_FOREIGN_ANSWER},
        {"ASCII short", kAscii, {asciiGood.substr(0, 9)}, CAUSE_INCOMPLETE},
    };
    for (const CauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPeer p;
        MapCom(kCom, p.Path());
        CKIVO_COMM m;
        ASSERT_TRUE(m.InitCom(kCom - 1, kBaud115200, c.protocol)) << gLastError.get();
        std::size_t n = 0;
        // Request number n gets reply number n, and the last reply is repeated after that. Every
        // case needs at least one reply, because size() - 1 would wrap around on an empty list.
        p.Serve([&, replies = c.replies](const Bytes&) { return replies[std::min(n++, replies.size() - 1)]; });
        std::uint16_t w = 0;
        const bool rtu = c.protocol > 5;
        // All replies but the last are good ones and must be read successfully first. With a
        // single reply the loop does not run.
        for (std::size_t i = 0; i + 1 < c.replies.size(); ++i)
            ASSERT_TRUE(rtu ? m.Read_N_RTU(1, 0, 1, &w) : m.Read_N_ASCII(1, 0, 1, &w));
        // Set after the good reads, which have stored 0x002A here. Without the reset, a value left
        // by them could not be told from one taken out of the broken answer.
        w = 0xEEEE;
        const auto t0 = Clock::now();
        EXPECT_FALSE(rtu ? m.Read_N_RTU(1, 0, 1, &w) : m.Read_N_ASCII(1, 0, 1, &w));
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
        EXPECT_EQ(w, 0xEEEE) << "nothing taken from a failed answer";
        // The code is built from 1, a three-digit operation number and a three-digit cause. An
        // exception to the RTU read gives 1212009, shown in texts as CERR#1.212.009.
        EXPECT_EQ(m.ErrCode, 1000000 + (rtu ? 212 : 211) * 1000 + c.cause);
        // rfind with position 0 can match only at the start, so this tests the beginning of the
        // text and leaves the rest open.
        EXPECT_EQ(gLastError.get().rfind(m.ErrCodeText() + ":Error Code=" + std::to_string(c.cause), 0), 0u)
            << gLastError.get();
    }
}

TEST_F(Frames, ExceptionAnswerKeepsItsCodeAndNamesIt) {
    OpenWith(kRtu);
    // 0x83 is function 3 with its top bit set, the mark of an exception, and the 02 after it is
    // the code.
    peer.ReplyAlways(Hex("01 83 02 C0 F1"));
    std::uint16_t w = 0;
    ASSERT_FALSE(comm.Read_N_RTU(1, 0x0999, 1, &w));
    EXPECT_EQ(comm.GetExceptionCode(), 2);
    EXPECT_EQ(gLastError.get(),
              "CERR#1.212.009:Error Code=9 :\n[0x02]: Parameter Error: Read/Write unexisted parameter");

    // The write forms also put the exception text into the detail.
    peer.ReplyAlways(RtuFrame(Hex("01 86 28")));
    ASSERT_FALSE(comm.Write_1_RTU(1, 0x0100, 5, true));
    EXPECT_EQ(comm.GetExceptionCode(), 0x28);
    EXPECT_NE(gLastCommError.get().find("\n[0x28]: Password Err ! Parameter is write Protected !"), std::string::npos);
}

TEST_F(Frames, FailureDetailShowsRequestAndAnswer) {
    OpenWith(kRtu);
    peer.ReplyAlways("");
    std::uint16_t w = 0;
    ASSERT_FALSE(comm.Read_N_RTU(1, 0, 1, &w));
    // With no answer the IN line is still there, but empty. The whole text is compared, spaces and
    // line breaks included.
    EXPECT_EQ(gLastCommError.get(),
              "CERR#1.212.007Read_N_RTU() Failed!:Error Code=7\n CMD : 01 03 00 00 00 01 84 0A \n    IN  : \n");

    CKIVO_COMM a;
    PtyPeer p;
    MapCom(kCom + 1, p.Path());
    // The zero-based index kCom is COM8, so this link opens beside the fixture's, which still
    // holds COM7.
    ASSERT_TRUE(a.InitCom(kCom, kBaud115200, kAscii));
    // Cut short but with its line end, to show that CR and LF are spelled out in the text of the
    // answer too.
    p.ReplyAlways(":0103\r\n");
    ASSERT_FALSE(a.Read_N_ASCII(1, 0x0100, 2, &w));
    EXPECT_EQ(a.GetTxText(), ":010301000002F9\\CR\\LF");
    EXPECT_EQ(a.GetRxText(), ":0103\\CR\\LF");
}

TEST_F(Frames, CountsThatDoNotFitAreRefusedBeforeSending) {
    OpenWith(kRtu);
    peer.ReplyAlways("");
    std::uint16_t w[64] = {};
    struct Case {
        const char* name;
        std::function<bool()> call;
        // Ends in 000: the call is refused before anything is sent, so there is no cause from the
        // line.
        int code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"Read_N_RTU 11", [&] { return comm.Read_N_RTU(1, 0, 11, w); }, 1212000, "Read Exceeds MAX Data no. !"},
        {"Read_N_ASCII 23", [&] { return comm.Read_N_ASCII(1, 0, 23, w); }, 1211000, "Read Exceeds MAX Data no. !"},
        {"Read_CFG_RTU 17", [&] { return comm.Read_CFG_RTU(1, 0, 17, w); }, 1217000, "Read CFG Exceeds MAX no. !"},
        {"Read_CFG_ASCII 17", [&] { return comm.Read_CFG_ASCII(1, 0, 17, w); }, 1216000, "Read CFG Exceeds MAX no. !"},
        {"Write_N_ASCII 21", [&] { return comm.Write_N_ASCII(1, 0, 21, w); }, 1313000, "Write Exceeds MAX Data no. !"},
        {"Write_N_RTU 46", [&] { return comm.Write_N_RTU(1, 0, 46, w); }, 1314000, "Write Exceeds MAX Data no. !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(comm.ErrCode, c.code);
        EXPECT_EQ(gLastError.get(), comm.ErrCodeText() + ":Error Code=0");
        EXPECT_NE(gLastCommError.get().find(c.text), std::string::npos) << gLastCommError.get();
    }
    // Gives a request sent by mistake time to reach the peer. Checked at once, the list could be
    // empty merely because the bytes were still on their way.
    Clock::time_point until = Clock::now() + std::chrono::milliseconds(50);
    while (Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(peer.Requests().empty());

    // The largest count that fits goes out.
    CKIVO_COMM a;
    PtyPeer p;
    MapCom(kCom + 1, p.Path());
    ASSERT_TRUE(a.InitCom(kCom, kBaud115200, kAscii));
    p.ReplyAlways(AsciiFrame(Hex("01 10 00 00 00 14")));
    EXPECT_TRUE(a.Write_N_ASCII(1, 0, 20, w)) << gLastError.get();
    // Station, function, address, count and byte count make 7 bytes, the data 40 and the LRC 1. As
    // digits that is 96 characters, plus ':' and CR LF.
    EXPECT_EQ(a.TxCount, 99u);
}

// ---- port ----

TEST_F(Frames, SetUpFollowsTheBaudAndProtocolTables) {
    struct Case {
        int baud, protocol;
        std::uint32_t bps;
        std::uint8_t bits, parity, stop;
        bool rtu;
        // Not fixed by the line rate alone: 115200 baud has 15 ms at index 5 but 148 ms at index
        // 201.
        std::uint32_t readMs;
    };
    for (const Case c :
         {Case{0, 0, 4800, 7, NOPARITY, TWOSTOPBITS, false, 170},
          Case{1, 1, 9600, 7, EVENPARITY, ONESTOPBIT, false, 120},
          Case{3, 7, 38400, 8, EVENPARITY, ONESTOPBIT, true, 50},
          Case{5, 8, 115200, 8, ODDPARITY, ONESTOPBIT, true, 15}, Case{5, 9, 115200, 8, NOPARITY, ONESTOPBIT, true, 15},
          Case{201, 10, 115200, 7, NOPARITY, TWOSTOPBITS, true, 148},
          Case{401, 6, 9600, 8, NOPARITY, TWOSTOPBITS, true, 35}}) {
        SCOPED_TRACE(std::to_string(c.baud) + "/" + std::to_string(c.protocol));
        // A new link for each row, since InitCom refuses a link that is already open.
        CKIVO_COMM m;
        ASSERT_TRUE(m.InitCom(kCom - 1, c.baud, c.protocol)) << gLastError.get();
        DCB d;
        m.GetDCB(&d);
        EXPECT_EQ(d.BaudRate, c.bps);
        EXPECT_EQ(d.ByteSize, c.bits);
        EXPECT_EQ(d.Parity, c.parity);
        EXPECT_EQ(d.fParity, c.parity == NOPARITY ? 0 : 1);
        EXPECT_EQ(d.StopBits, c.stop);
        EXPECT_EQ(m.RtuFlag, c.rtu);
        EXPECT_EQ(m.Timeouts.ReadTotalTimeoutConstant, c.readMs);
        // This and the write time-out are the same in every row, whatever the rate or framing.
        EXPECT_EQ(m.Timeouts.ReadIntervalTimeout, 13u);
        EXPECT_EQ(m.Timeouts.WriteTotalTimeoutConstant, 800u);
        EXPECT_EQ(m.ReadAttempts, 3);
    }
}

TEST_F(Frames, OpenFailuresExplainThemselves) {
    CKIVO_COMM m;
    // The index is zero-based, so 41 is the COM42 of the message.
    EXPECT_FALSE(m.InitCom(41, 5, 7));  // COM42 has no device
    EXPECT_EQ(m.ErrCode, 1100001);
    EXPECT_EQ(gLastError.get(),
              "Com port open Failed ! COM42: no device is assigned to it in [Ports] of KIVO_SOFT.ini (COM42=<device>). "
              "\n\nMaybe the following information can help you to clear up this problem\u00A0: \nPlease check if you "
              "select the right COM port!");
    EXPECT_FALSE(m.IsOpen());

    // An ordinary file: the port does have a device assigned, so the failure comes later than for
    // COM42 and brings the other text, with the path and the list of hints.
    dir.write("notatty", "x");
    MapCom(43, dir.file("notatty"));
    EXPECT_FALSE(m.InitCom(42, 5, 7));
    // Compared up to the opening bracket only; what stands inside it is not checked.
    EXPECT_EQ(gLastError.get().rfind("Com port open Failed ! COM43 (" + dir.file("notatty") + "): [", 0), 0u)
        << gLastError.get();
    EXPECT_NE(gLastError.get().find(" \n1. Please check if the device is power on! \n2. Please check if the COM "
                                    "is occupied! \n3. Unplug USB and plug it again! "),
              std::string::npos)
        << gLastError.get();

    OpenWith(kRtu);
    // The refused second opening must leave the first one working, which the IsOpen check after it
    // confirms.
    EXPECT_FALSE(comm.InitCom(kCom - 1, 5, 7));
    EXPECT_NE(gLastError.get().find("\nCom port already opened !"), std::string::npos);
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_TRUE(comm.CloseCom());
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_FALSE(comm.SetupCom(5, 7)) << "no set-up on a closed port";
}

TEST_F(Frames, ReadScopeTakesWhatComesAndReportsSilence) {
    OpenWith(kRtu);
    Bytes block;
    // The values run from 0 to 255 and start again, ending at 43, so every byte value passes
    // through the line at least once.
    for (int i = 0; i < 300; ++i) block.push_back(static_cast<char>(i));
    peer.ReplyAlways(block);
    // Read_Scope may store more than the count it is given: asked for 100 here, it delivers all
    // 300. The slack must cover that surplus, at least 200 bytes in this test.
    std::vector<std::uint8_t> buf(100 + CKIVO_COMM::kScopeSlack);
    // Makes the peer send its block and leaves it unread for Read_Scope.
    ASSERT_TRUE(comm.Send_Write_1(1, 0x0500, 1));
    EXPECT_EQ(comm.Read_Scope(buf.data(), 100), 1);
    EXPECT_EQ(Str(buf.data(), block.size()), block);

    peer.ReplyAlways("");
    // No request precedes this read and the block before was taken whole, so the line is silent.
    // The result is then 0, with the no-answer cause 7 in the text.
    EXPECT_EQ(comm.Read_Scope(buf.data(), 100), 0);
    EXPECT_EQ(gLastError.get(), "CERR#1.213.007:\nComm port no response !");
}

// ---- detection without a drive ----

TEST_F(Frames, DetectionWithNothingToScanFailsWithoutProbing) {
    CMsgQueue q;
    // The port list stays empty, so only the link's current settings could be tried.
    AUTODETECT_INF_CLASS job;
    job.msgId = static_cast<std::int32_t>(MSG_BG_THREAD);
    job.owner = q.Handle();
    comm.PortIndex = 40;  // current settings: a port without a device
    EXPECT_FALSE(comm.Auto_Detect(&job));
    EXPECT_EQ(
        gLastError.get().rfind("CERR#1.100.001:\nAuto Detection Baud/Protocol Failed !\n\nCom port open Failed !", 0),
        0u)
        << gLastError.get();
    // Failing to open the current port posts no progress message.
    EXPECT_EQ(q.Size(), 0u);
    EXPECT_FALSE(comm.IsOpen());
}

TEST_F(Frames, DetectionStopsBeforeItsNextCombination) {
    CMsgQueue q;
    AUTODETECT_INF_CLASS job;
    job.msgId = static_cast<std::int32_t>(MSG_BG_THREAD);
    job.owner = q.Handle();
    // Holds COM numbers, whereas the progress message reports the zero-based index.
    job.portList = {kCom};
    // A port without a device, so the settings last used cannot succeed and the scan of the list
    // begins.
    comm.PortIndex = 40;
    // Set before the call, so Auto_Detect must not clear it on entry; otherwise the scan would run
    // on.
    comm.StopAutoDetect = true;
    EXPECT_FALSE(comm.Auto_Detect(&job));
    EXPECT_EQ(gLastError.get(), "Stop Auto Detect");
    MSG m;
    // The first combination is announced before the stop takes effect. Exactly one message is
    // expected, and the queue must be empty after it.
    ASSERT_TRUE(q.TryGet(m));
    EXPECT_EQ(m.wParam, BG_DETECT_TRYING);
    // Port index, baud index and protocol index each have their own byte, so this is 0x60000.
    EXPECT_EQ(m.lParam, DetectProgressParam(kCom - 1, 0, 0));
    EXPECT_EQ(q.Size(), 0u);
    EXPECT_FALSE(comm.IsOpen());
}

}  // namespace
