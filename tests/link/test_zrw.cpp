// The streaming link: packet hunting and checks, the sample packet types
// into the channel queues, the gap patch, the events, and the requests
// through the reader (crafted answers on a raw pty, and the simulated drive
// in its streaming mode).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "DriveSim.h"
#include "ZrwTestKit.h"
#include "link/Comm_zrw.h"
#include "shell/IniSettings.h"

using namespace kivo;
using namespace kivo::test;
using Clock = std::chrono::steady_clock;

namespace {

// A packet of a type the link only counts: the marker of "taken".
const Bytes kMarker = StreamPacket(0x33, Hex("AB CD"));

// The values cycle from 0x10 to 0x6F, so no byte can open a packet and n bytes of noise must raise
// the skipped counter by exactly n.
Bytes Noise(int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) b += static_cast<char>(0x10 + i % 0x60);  // never 0xFE
    return b;
}

// The bytes come in by value, so a shared constant such as kMarker stays intact. The index is not
// checked and must lie inside the bytes; for a whole packet it counts from the start byte: 0
// start, 1 length, 2 type, then payload and the two checks.
Bytes WithByte(Bytes b, std::size_t at, unsigned char v) {
    b[at] = static_cast<char>(v);
    return b;
}

}  // namespace

// Pins the two check values for one known input first, then requires the packet builder and the
// receiving check to agree with them. The length byte 05 counts the type, two payload bytes and
// two checks, but not the start byte or itself.
TEST(ZrwPacket, ChecksOverTheTypeAndPayload) {
    const std::uint8_t bytes[] = {0x01, 0x02, 0x03};
    std::uint8_t c1 = 0, c2 = 0;
    CZRW_COMM::StreamChecks(bytes, 3, c1, c2);
    EXPECT_EQ(c1, 0x1E);
    EXPECT_EQ(c2, 0x06);
    const Bytes p = StreamPacket(0x01, Hex("02 03"));
    EXPECT_EQ(p, Hex("FE 05 01 02 03 1E 06"));
    // CheckFrame wants the part that the length byte counts, so the start and length bytes are
    // stepped over.
    const auto* body = reinterpret_cast<const std::uint8_t*>(p.data()) + 2;
    EXPECT_TRUE(CZRW_COMM::CheckFrame(body, 5));
    // Index 5 holds check 1, 0x1E here, so 0x1F is off by one bit. The changed copy is a temporary
    // that lives until the end of this statement, long enough for the call.
    EXPECT_FALSE(CZRW_COMM::CheckFrame(reinterpret_cast<const std::uint8_t*>(WithByte(p, 5, 0x1F).data()) + 2, 5));
    EXPECT_FALSE(CZRW_COMM::CheckFrame(body, 2));  // shorter than type and checks
}

// Adds nothing to the fixture; it gives the tests with a hand-driven pty their own suite name,
// apart from those with the simulated drive.
class ZrwRawTest : public ZrwTest {};

// Damaged input goes in front of a good marker packet, and the marker must still be taken. The
// three fault counters are compared exactly, so a byte or packet booked under the wrong heading
// fails as well.
TEST_F(ZrwRawTest, HuntingForPackets) {
    struct Case {
        const char* name;
        Bytes bytes;
        int taken, skipped, badLength, checkFailed;
    };
    // Type, 97 payload bytes and two checks make 100, the largest length accepted; the 0x65 case
    // below is 101 and is refused.
    const Bytes bigPayload(97, '\x22');
    // The skipped column holds bytes met while looking for a start. A start dropped for its length
    // goes to badLength instead: FE 65 gives 0 skipped and 1 bad length. A length of 2 is not a
    // bad length: its two bytes are read as a packet that is too short to pass the checks. After a
    // length of 0xFE the hunt goes on from that same byte, or the marker behind it would be lost.
    const Case cases[] = {
        {"noise before the start", Hex("00 11 22") + kMarker, 1, 3, 0, 0},
        {"length 0xFE is the next start", Hex("FE") + kMarker, 1, 0, 1, 0},
        {"two of them", Hex("FE FE") + kMarker, 1, 0, 2, 0},
        {"length 101 skipped with its start", Hex("FE 65") + kMarker, 1, 0, 1, 0},
        {"length 253", Hex("FE FD") + kMarker, 1, 0, 1, 0},
        {"length 255", Hex("FE FF") + kMarker, 1, 0, 1, 0},
        {"length 100 is a packet", StreamPacket(0x33, bigPayload) + kMarker, 2, 0, 0, 0},
        {"length below 3", Hex("FE 02 00 00") + kMarker, 1, 0, 0, 1},
        {"wrong check 1", WithByte(kMarker, 5, 0x00) + kMarker, 1, 0, 0, 1},
        {"wrong check 2", WithByte(kMarker, 6, 0x00) + kMarker, 1, 0, 0, 1},
        {"wrong payload byte", WithByte(kMarker, 3, 0xAC) + kMarker, 1, 0, 0, 1},
        // 110 bytes of noise put the start byte where the receive area is
        // compacted: the packet behind the noise is still taken.
        {"long noise", Noise(110) + kMarker + kMarker, 2, 110, 0, 0},
        {"noise across several compactions", Noise(300) + kMarker, 1, 300, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pty and link for each case let the counters be compared as absolute numbers. The
        // link is declared second and so is destroyed first, while its device still exists.
        RawDrive drive;
        CZRW_COMM link;
        Open(link, drive.Path());
        drive.Send(c.bytes);
        // Waiting for "at least" and comparing for equality after the pause catches a packet taken
        // twice or one made out of the damaged bytes.
        EXPECT_TRUE(WaitFor([&] { return link.StatCounter(ZRW_ST_OTHER) >= c.taken; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // nothing more comes
        EXPECT_EQ(link.StatCounter(ZRW_ST_OTHER), c.taken);
        EXPECT_EQ(link.PacketCount(), c.taken);
        EXPECT_EQ(link.LinkCounter(ZRW_LC_SKIPPED), c.skipped);
        EXPECT_EQ(link.LinkCounter(ZRW_LC_BAD_LENGTH), c.badLength);
        EXPECT_EQ(link.LinkCounter(ZRW_LC_CHECK_FAILED), c.checkFailed);
    }
}

// Takes the sample packet types one after another over the same link, with the queues cleared in
// between so that each count starts from 0. Changes to the unpack record are made between
// StopScopeStream and the next start of the stream.
TEST_F(ZrwRawTest, SamplePacketTypesFillTheFourQueues) {
    RawDrive drive;
    CZRW_COMM link;
    Open(link, drive.Path());
    StartStream(link);

    // Type 9: 8 rows of four 16-bit channels.
    drive.Send(StreamPacket(9, BlocksPayload([](int i) {
                                // The negative fourth channel checks the sign: -1 travels as FF FF
                                // and must come back as -1, not 65535.
                                return std::vector<int>{100 + i, 200 + i, 300 + i, -1 - i};
                            })));
    // The fourth queue serves as the signal for the whole packet, so the checks on the other three
    // rely on those being filled no later than this one.
    ASSERT_TRUE(WaitFor([&] { return queues[3].Count() == 8; }));
    EXPECT_EQ(Values(0), (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107}));
    EXPECT_EQ(Values(1), (std::vector<int>{200, 201, 202, 203, 204, 205, 206, 207}));
    EXPECT_EQ(Values(2), (std::vector<int>{300, 301, 302, 303, 304, 305, 306, 307}));
    std::vector<int> flags;
    EXPECT_EQ(Values(3, &flags), (std::vector<int>{-1, -2, -3, -4, -5, -6, -7, -8}));
    // Flag 1 marks a sample that really came over the line; rows filled in by the gap patch carry
    // 0.
    EXPECT_EQ(flags, std::vector<int>(8, 1));

    // Type 10: 16 rows of channels 1 and 3; channels 2 and 4 get 0.
    for (auto& q : queues) q.Clear();
    // 16 rows of 4 bytes: row i has channel 1 at byte 4i and channel 3 at 4i + 2, so row 15 ends
    // at byte 63.
    Bytes pairs(64, '\0');
    for (int i = 0; i < 16; ++i) {
        PutLe16(pairs, 4 * static_cast<std::size_t>(i), 10 + i);
        PutLe16(pairs, 4 * static_cast<std::size_t>(i) + 2, -30 - i);
    }
    drive.Send(StreamPacket(10, pairs));
    ASSERT_TRUE(WaitFor([&] { return queues[3].Count() == 16; }));
    const std::vector<int> ch1 = Values(0), ch2 = Values(1), ch3 = Values(2);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(ch1[static_cast<std::size_t>(i)], 10 + i);
        EXPECT_EQ(ch3[static_cast<std::size_t>(i)], -30 - i);
    }
    EXPECT_EQ(ch2, std::vector<int>(16, 0));

    // Type 16: each packet gives the row of the one before it; the first
    // comes from the unpack buffer as cleared at the stream's start.
    link.StopScopeStream();  // the unpack record changes only between streams
    for (auto& q : queues) q.Clear();
    // Type 16 hands out what the unpack buffer held before the packet, so without clearing it the
    // first row would show leftovers of the type 10 packet instead of zeros.
    ClearStreamPacket();
    link.SetScopeBuffers(&queues[0], &queues[1], &queues[2], &queues[3]);
    // The channels do not lie in order: bytes 0, 4, 2 and 6 belong to channels 1, 2, 3 and 4. Four
    // different values make a swap of channels 2 and 3 visible. The ninth byte stays 0.
    Bytes row(9, '\0');
    PutLe16(row, 0, 11);
    PutLe16(row, 4, 22);
    PutLe16(row, 2, 33);
    PutLe16(row, 6, 44);
    drive.Send(StreamPacket(16, row));
    // Pushes out the row 11, 22, 33, 44 of the packet before. Its own zeros stay in the unpack
    // buffer, which is why two packets give the rows 0 and 11 and not three rows.
    drive.Send(StreamPacket(16, Bytes(9, '\0')));
    ASSERT_TRUE(WaitFor([&] { return queues[3].Count() == 2; }));
    EXPECT_EQ(Values(0), (std::vector<int>{0, 11}));
    EXPECT_EQ(Values(1), (std::vector<int>{0, 22}));
    EXPECT_EQ(Values(2), (std::vector<int>{0, 33}));
    EXPECT_EQ(Values(3), (std::vector<int>{0, 44}));
    EXPECT_EQ(link.StatCounter(ZRW_ST_ROW16), 2);
    EXPECT_EQ(CountOf(TakeAll(scopeQ), ZRW_SCOPE_ROW16, 16), 2);

    // 32-bit decoders for channels 1 and 2 (bytes 0-3 and 4-7 of a block).
    for (auto& q : queues) q.Clear();
    link.StopScopeStream();
    // The values must not fit 16 bits, or the old decoders would pass too: read as 16 bits, 70007
    // would come out as 4471 and -70007 as -4471.
    gStreamUnpack.decode[0] = DecodeStream32;
    gStreamUnpack.decode[1] = DecodeStream32;
    StartStream(link);
    Bytes wide(64, '\0');
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t a = 70000u + static_cast<std::uint32_t>(i);
        // The conversion to unsigned wraps modulo 2^32, which gives the two's complement bytes to
        // be sent.
        const std::uint32_t b = static_cast<std::uint32_t>(-70000 - i);
        for (int k = 0; k < 4; ++k) {
            // Low byte first: 70000 is 0x00011170 and goes out as 70 11 01 00.
            wide[8 * static_cast<std::size_t>(i) + static_cast<std::size_t>(k)] = static_cast<char>(a >> (8 * k));
            wide[8 * static_cast<std::size_t>(i) + 4 + static_cast<std::size_t>(k)] = static_cast<char>(b >> (8 * k));
        }
    }
    drive.Send(StreamPacket(9, wide));
    ASSERT_TRUE(WaitFor([&] { return queues[3].Count() == 8; }));
    EXPECT_EQ(Values(0)[7], 70007);
    EXPECT_EQ(Values(1)[7], -70007);

    // Type 17 is only counted.
    drive.Send(StreamPacket(17, Bytes(10, '\x01')));
    ASSERT_TRUE(WaitFor([&] { return link.StatCounter(ZRW_ST_STATUS) == 1; }));
    // Still the 8 rows of the packet before: the status packet must not add samples.
    EXPECT_EQ(queues[0].Count(), 8);
}

// Goes through the reasons for refusing a sample packet and checks that none of its rows are
// stored. A good packet at the end shows that the link still works after all of them.
TEST_F(ZrwRawTest, SamplePacketsThatCannotBeStoredLeaveTheQueuesAlone) {
    RawDrive drive;
    CZRW_COMM link;
    Open(link, drive.Path());
    // The queues get their room without StartStream, so the stream is still off and the empty
    // queues cannot be blamed on a missing size.
    for (auto& q : queues) ASSERT_TRUE(q.SetSize(64));
    const Bytes good = StreamPacket(9, BlocksPayload([](int i) { return std::vector<int>{i, i, i, i}; }));

    // Streaming off: nothing stored, the main window hears of it.
    drive.Send(good + StreamPacket(17, Bytes(10, '\0')));
    // A packet counts as received even when its samples are not wanted.
    ASSERT_TRUE(WaitFor([&] { return link.PacketCount() == 2; }));
    auto events = TakeAll(mainQ);
    EXPECT_EQ(CountOf(events, ZRW_COMM_STREAM_OFF, 9), 1);
    EXPECT_EQ(CountOf(events, ZRW_COMM_STREAM_OFF, 17), 1);

    // A queue missing: the packet is refused whole, channel 1 included.
    link.SetScopeBuffers(&queues[0], nullptr, &queues[2], &queues[3]);
    drive.Send(good);
    // TakeAll empties the window's queue at each poll, so events seen in one poll are gone in the
    // next. That works here because a single event is awaited; two events could be split between
    // polls and the count never reach 2.
    ASSERT_TRUE(WaitFor([&] { return CountOf(TakeAll(mainQ), ZRW_COMM_READER, 14) == 1; }));
    // All four queues have to be checked before the first sample is stored. Filling channel 1 and
    // then stopping at the missing channel 2 would leave the channels with different row counts.
    EXPECT_EQ(queues[0].Count(), 0);

    // A decoder position outside the unpack buffer.
    link.StopScopeStream();
    // The position is changed while the stream is stopped, and SetScopeBuffers then starts it with
    // the bad value in place; the refusal must again cover the whole packet.
    gStreamUnpack.pos[2] = 17;
    link.SetScopeBuffers(&queues[0], &queues[1], &queues[2], &queues[3]);
    drive.Send(good);
    ASSERT_TRUE(WaitFor([&] { return CountOf(TakeAll(mainQ), ZRW_COMM_READER, 14) == 1; }));
    EXPECT_EQ(queues[0].Count(), 0);
    link.StopScopeStream();
    // The right position has to be back before the stream starts again, or the good packet at the
    // end would be refused too.
    gStreamUnpack.pos[2] = 3;
    link.SetScopeBuffers(&queues[0], &queues[1], &queues[2], &queues[3]);

    // A sample packet whose payload does not fit its type, checks right.
    drive.Send(StreamPacket(9, Bytes(63, '\x05')) + StreamPacket(16, Bytes(8, '\x05')));
    ASSERT_TRUE(WaitFor([&] { return link.LinkCounter(ZRW_LC_BAD_LENGTH) == 2; }));
    drive.Send(good);
    ASSERT_TRUE(WaitFor([&] { return queues[3].Count() == 8; }));
    EXPECT_EQ(Values(0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// A Modbus answer in the middle of a capture stands for one lost sample packet, 8 rows. They can
// be filled in only when the next sample packet arrives, because interpolation needs the value on
// both sides of the gap.
TEST_F(ZrwRawTest, GapPatchAtAModbusAnswerDuringACapture) {
    struct Case {
        const char* name;
        int mode, value, last, first;
        bool before, newStream;    // a type 9 packet before the answer; a new stream after it
        std::vector<int> patched;  // what lies between the two packets' rows
    };
    // In mode 1 the step is (first - last) / 9, as 8 missing rows leave 9 intervals. From 0 to 90
    // it is 10 and gives 10 to 80; from 90 to 0 it is -10 and gives 80 to 10; from 0 to 8 the
    // integer division gives 0, so all 8 rows repeat the last value. Mode 0 writes the fixed value
    // and mode 2 adds no rows.
    const Case cases[] = {
        {"interpolated", 1, 0, 0, 90, true, false, {10, 20, 30, 40, 50, 60, 70, 80}},
        {"step truncated to 0", 1, 0, 0, 8, true, false, std::vector<int>(8, 0)},
        {"falling", 1, 0, 90, 0, true, false, {80, 70, 60, 50, 40, 30, 20, 10}},
        {"fixed value", 0, 5, 0, 90, true, false, std::vector<int>(8, 5)},
        {"other mode", 2, 5, 0, 90, true, false, {}},
        {"no packet before the gap", 1, 0, 0, 90, false, false, {}},
        {"a new stream drops the pending gap", 1, 0, 0, 90, true, true, {}},
    };
    // The echo of a single register write, though no request is pending: the answer's arrival
    // alone opens the gap.
    const Bytes reply = StreamPacket(0, RtuFrame(Hex("01 06 01 01 00 05")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawDrive drive;
        CZRW_COMM link;
        Open(link, drive.Path());
        StartStream(link);
        link.SetPatch(true, c.mode, c.value);
        // The patch applies while a capture runs, so this is set before the first packet and taken
        // back at the end of the case.
        gScopeRunning = 1;
        int expected = 0;
        if (c.before) {
            drive.Send(StreamPacket(9, BlocksPayload([&](int) { return std::vector<int>(4, c.last); })));
            expected += 8;
            ASSERT_TRUE(WaitFor([&] { return queues[3].Count() == expected; }));
        }
        drive.Send(reply);
        // The answer must have been handled before the next step. If the stream were restarted
        // earlier, the gap would open after the restart and be patched after all.
        ASSERT_TRUE(WaitFor([&] { return CountOf(TakeAll(scopeQ), ZRW_SCOPE_REPLY, 1) == 1; }));
        if (c.newStream) link.SetScopeBuffers(&queues[0], &queues[1], &queues[2], &queues[3]);
        drive.Send(StreamPacket(9, BlocksPayload([&](int) { return std::vector<int>(4, c.first); })));
        expected += 8 + static_cast<int>(c.patched.size());
        // Counts are totals since the case began: 8 rows before, 8 patched and 8 after make 24 in
        // the interpolated case. The short pause lets surplus rows arrive, which the size check in
        // the loop then reports.
        ASSERT_TRUE(WaitFor([&] { return queues[3].Count() == expected; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int k = 0; k < 4; ++k) {
            std::vector<int> flags;
            const std::vector<int> v = Values(k, &flags);
            ASSERT_EQ(static_cast<int>(v.size()), expected);
            // Index of the first patched row: behind the 8 rows of the first packet, or 0 when
            // there was none. With the first packet sent and 8 patched rows, indexes 8 to 15 must
            // have flag 0 and all others flag 1.
            const std::size_t at = c.before ? 8 : 0;
            const std::vector<int> mid(v.begin() + static_cast<long>(at),
                                       v.begin() + static_cast<long>(at + c.patched.size()));
            EXPECT_EQ(mid, c.patched);
            for (std::size_t i = 0; i < v.size(); ++i)
                EXPECT_EQ(flags[i], i >= at && i < at + c.patched.size() ? 0 : 1) << i;
        }
        gScopeRunning = 0;
    }
}

// 320 rows are 40 packets of 8. After 119 packets there are 952 rows, so the marks at 320 and 640
// are passed and two events are due; the 120th packet reaches 960 and brings the third.
TEST_F(ZrwRawTest, NewRowsEventEveryNotifyCountRows) {
    RawDrive drive;
    CZRW_COMM link;
    Open(link, drive.Path());
    // Room for 2048 rows, since the test counts all 960 without reading any of them out.
    StartStream(link, 2048);
    link.SetNotifyCount(320);
    const Bytes packet = StreamPacket(9, BlocksPayload([](int i) { return std::vector<int>(4, i); }));
    Bytes burst;
    for (int i = 0; i < 119; ++i) burst += packet;
    drive.Send(burst);
    ASSERT_TRUE(WaitFor([&] { return queues[3].Count() == 119 * 8; }));
    std::vector<MSG> ev = TakeAll(scopeQ);
    EXPECT_EQ(CountOf(ev, ZRW_SCOPE_ROWS, 320), 2);
    // The total is compared as well, so an event of another kind or with another row count fails
    // here.
    EXPECT_EQ(ev.size(), 2u);
    drive.Send(packet);  // the 120th
    ASSERT_TRUE(WaitFor([&] { return scopeQ.Size() == 1; }));
    EXPECT_EQ(CountOf(TakeAll(scopeQ), ZRW_SCOPE_ROWS, 320), 1);
}

// Nothing is ever sent, so the event must come from the link's own clock. The lower limit of 2900
// ms leaves 100 ms for a period that began a little before the time was taken; the 5000 ms are the
// upper limit.
TEST_F(ZrwRawTest, NoDataForThreeSecondsDuringACapture) {
    RawDrive drive;
    CZRW_COMM link;
    Open(link, drive.Path());
    StartStream(link);
    gScopeRunning = 1;
    const auto t0 = Clock::now();
    MSG m;
    ASSERT_TRUE(scopeQ.Wait(m, 5000));
    const auto t1 = Clock::now();
    EXPECT_EQ(m.wParam, ZRW_SCOPE_NO_DATA);
    EXPECT_GE(t1 - t0, std::chrono::milliseconds(2900));
    ASSERT_TRUE(scopeQ.Wait(m, 5000));  // and again while nothing comes
    EXPECT_EQ(m.wParam, ZRW_SCOPE_NO_DATA);
    // Measured from the first event: the period starts again after each report, and the event must
    // not be repeated at once.
    EXPECT_GE(Clock::now() - t1, std::chrono::milliseconds(2900));
    gScopeRunning = 0;
}

// The request and its answer are played step by step, so each damaged answer reaches a read that
// is really waiting for it. Each kind of damage has to give its own error code.
TEST_F(ZrwRawTest, CraftedAnswersToAReadOfTwoRegisters) {
    struct Case {
        const char* name;
        Bytes answer;  // the Modbus frame inside the type-0 packet
        int code;      // 0: success
        int exception;
    };
    // The good answer is 9 bytes: station, function, byte count 4, two registers and the CRC. The
    // exception answer has 0x80 added to the function, 83 for 03. The last case is well formed but
    // for function 4, so it is dropped and the read ends like one that got no answer.
    const Case cases[] = {
        {"nine bytes", RtuFrame(Hex("01 03 04 00 0A FF FE")), 0, 0},
        {"exception", RtuFrame(Hex("01 83 02")), 2212009, 2},
        {"seven bytes", RtuFrame(Hex("01 03 02 00 0A")), 2212017, 0},
        {"byte count", RtuFrame(Hex("01 03 06 00 0A FF FE")), 2212010, 0},
        {"CRC", WithByte(RtuFrame(Hex("01 03 04 00 0A FF FE")), 7, 0x00), 2212012, 0},
        {"another function: not the answer", RtuFrame(Hex("01 04 04 00 0A FF FE")), 2212016, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawDrive drive;
        CZRW_COMM link;
        Open(link, drive.Path());
        std::uint16_t words[2] = {0, 0};
        // The read blocks until its answer comes, so it runs on its own thread while this one
        // plays the drive.
        auto result = std::async(std::launch::async, [&] { return link.Read_N_RTU(1, 0x0102, 2, words); });
        // The request goes out as a plain RTU frame.
        EXPECT_EQ(drive.Receive(8), RtuFrame(Hex("01 03 01 02 00 02")));
        drive.Send(StreamPacket(0, c.answer));
        // After get() the other thread is done, so the words and error texts can be read here.
        const bool ok = result.get();
        EXPECT_EQ(ok, c.code == 0) << gLastError.get();
        if (c.code == 0) {
            EXPECT_EQ(words[0], 10);
            EXPECT_EQ(words[1], 0xFFFE);
            EXPECT_EQ(link.GetRxText(), HexText(c.answer));
            continue;
        }
        EXPECT_EQ(link.ErrCode, c.code);
        if (c.exception) {
            EXPECT_EQ(link.GetExceptionCode(), c.exception);
        }
        if (c.code == 2212017) {
            EXPECT_NE(gLastCommError.get().find("Read Data Length Error !"), std::string::npos);
        }
        if (c.code == 2212016) {
            EXPECT_EQ(link.DroppedReplies(), 1u);
        }
        // rfind with position 0 tests for a prefix; 258 is register 0x0102 in decimal.
        EXPECT_EQ(gLastError.get().rfind("WW addr=258= P1-01.0  :  CERR#", 0), 0u) << gLastError.get();
    }
}

// Removing the device under an open link must close it, tell both windows and make later requests
// fail without going out.
TEST_F(ZrwRawTest, AGivenUpLinkRefusesRequestsAtOnce) {
    CZRW_COMM link;
    {
        RawDrive drive;
        Open(link, drive.Path());
        link.SetNotify(scopeQ.Handle(), MSG_SCOPE_EVENT);
    }  // the device goes away: the reader's read fails and it gives the link up
    ASSERT_TRUE(WaitFor([&] { return !link.IsOpen(); }));
    // Both main window events are awaited together because TakeAll then removes everything. The
    // scope window's event has no wait of its own and must be posted no later than the second of
    // these.
    ASSERT_TRUE(WaitFor([&] { return mainQ.Size() >= 2; }));
    const auto ev = TakeAll(mainQ);
    EXPECT_EQ(CountOf(ev, ZRW_COMM_PORT, 12), 1);
    EXPECT_EQ(CountOf(ev, ZRW_COMM_READER, 1), 1);
    EXPECT_EQ(CountOf(TakeAll(scopeQ), ZRW_SCOPE_LINK_LOST, 0), 1);
    EXPECT_TRUE(link.IsComFailed());
    EXPECT_NE(gLastError.get().find("ReadFile() Failed"), std::string::npos);

    std::uint16_t w = 0;
    EXPECT_FALSE(link.Read_N_RTU(1, 0, 1, &w));
    // The wait code holds the cause and ErrCode the failure of the read itself. The text carries
    // the wait code and the complete request with its CRC, although it was never sent.
    EXPECT_EQ(link.WaitErrCode(), 2121083);
    EXPECT_EQ(link.ErrCode, 2212015);
    EXPECT_NE(gLastError.get().find(" \n2121083\n CMD : 01 03 00 00 00 01 84 0A "), std::string::npos)
        << gLastError.get();
}

// The counter is set by hand to both sides of the limit: at 4 the port is not even tried, at 3 it
// still is. A refused try also counts, hence 5.
TEST_F(ZrwRawTest, TheFailedConnectCounterLocksTheLinkOut) {
    RawDrive drive;
    MapCom(kCom, drive.Path());
    CZRW_COMM link;
    SetHWErrorNo(4);
    // InitCom takes the port number counted from 0: kCom - 1 is the mapped port and kCom the one
    // behind it, which does not exist.
    EXPECT_FALSE(link.InitCom(kCom - 1, kZrwBaud921600, kZrwRtu8N2));
    EXPECT_EQ(link.ErrCode, 2100061);
    EXPECT_NE(gLastError.get().find("Maybe it can resolve this problem to unplug USB and plug it again!"),
              std::string::npos);
    EXPECT_EQ(GetHWErrorNo(), 5);
    EXPECT_TRUE(link.IsComFailed());
    EXPECT_FALSE(link.IsOpen());

    SetHWErrorNo(3);                                               // three failures in a row still let it try
    EXPECT_FALSE(link.InitCom(kCom, kZrwBaud921600, kZrwRtu8N2));  // COM8: no such device
    EXPECT_EQ(link.ErrCode, 2100062);
    EXPECT_NE(gLastError.get().find("Please check if you select the right COM port!"), std::string::npos);
    EXPECT_EQ(GetHWErrorNo(), 4);
    // The failed try has raised the counter to 4, which would lock out the next one, so it is set
    // back to 3. A successful open then clears it to 0.
    SetHWErrorNo(3);
    ASSERT_TRUE(link.InitCom(kCom - 1, kZrwBaud921600, kZrwRtu8N2)) << gLastError.get();
    EXPECT_EQ(GetHWErrorNo(), 0);
    EXPECT_FALSE(link.IsComFailed());
    EXPECT_EQ(link.LinkKind, 2);
    EXPECT_EQ(link.AnswerWaitMs(), 300u);
    EXPECT_EQ(link.SendWaitMs(), 1600u);

    // Opening an open link is refused and leaves it working.
    EXPECT_FALSE(link.InitCom(kCom - 1, kZrwBaud921600, kZrwRtu8N2));
    EXPECT_EQ(link.ErrCode, 2100065);
    EXPECT_FALSE(link.IsComFailed());
    EXPECT_TRUE(link.IsOpen());
}

// ---- against the simulated drive in its streaming mode ----

namespace {

// The line settings have to agree with the 921600 baud and 8N2 the link is opened with, and
// station 1 is the one the RTU calls below address.
sim::SimConfig ZrwConfig() {
    sim::SimConfig c;
    c.station = 1;
    c.framing = sim::Framing::RTU;
    c.baud = 921600;
    c.dataBits = 8;
    c.parity = 'N';
    c.stopBits = 2;
    c.series = 4;
    c.zrw = true;
    return c;
}

}  // namespace

// The drive is a member and the links are locals of the test bodies, so a link is gone before its
// drive. If the drive cannot start, the fatal failure in SetUp keeps the test body from running.
class ZrwSimTest : public ZrwTest {
protected:
    void SetUp() override {
        ZrwTest::SetUp();
        ASSERT_TRUE(drive.Start());
    }
    sim::CDriveSim drive{ZrwConfig()};
};

TEST_F(ZrwSimTest, RegisterOperationsThroughTheStream) {
    // Register 0x0500 + k holds k, so a value read back shows which register it came from.
    for (std::uint16_t a = 0x0500; a < 0x0540; ++a) drive.SetReg(a, static_cast<std::uint16_t>(a - 0x0500));
    CZRW_COMM link;
    Open(link, drive.PtyPath());
    link.SetRetry(3);
    ASSERT_TRUE(link.Write_1(0x0501, 1234)) << gLastError.get();
    const std::uint16_t two[2] = {0x1111, 0x2222};
    ASSERT_TRUE(link.Write_N(0x0504, 2, two)) << gLastError.get();
    std::uint16_t got[4] = {};
    ASSERT_TRUE(link.Read_N(0x0501, 1, got)) << gLastError.get();
    EXPECT_EQ(got[0], 1234);
    ASSERT_TRUE(link.Read_N(0x0504, 2, got)) << gLastError.get();
    EXPECT_EQ(got[0], 0x1111);
    EXPECT_EQ(got[1], 0x2222);
    std::uint16_t cfg[16] = {};
    ASSERT_TRUE(link.Read_CFG(0x0122, 3, cfg)) << gLastError.get();  // P1-34: its maximum 65500
    EXPECT_EQ(cfg[1], 65500);
    DeviceID id;
    id.Clear();
    ASSERT_TRUE(link.GetDeviceCode(&id)) << gLastError.get();
    EXPECT_EQ(id.DeviceTypeCode(), DEV_R7);
    EXPECT_EQ(id.firmware, 1003);
    // Each answer the drive sent arrived as one reply packet, and none was left without its
    // request.
    EXPECT_EQ(link.StatCounter(ZRW_ST_REPLY), static_cast<std::int32_t>(drive.Answers()));
    EXPECT_EQ(link.DroppedReplies(), 0u);

    // A refused write: the exception answer and its text.
    drive.SetFault(sim::Fault::Exception, 1, 8);
    EXPECT_FALSE(link.Write_1_RTU(1, 0x0501, 7, true));
    EXPECT_EQ(link.ErrCode, 2312009);
    EXPECT_EQ(link.GetExceptionCode(), 8);
    EXPECT_NE(gLastCommError.get().find("Password Err !"), std::string::npos);
    // Counts whose frames cannot fit a packet are refused before sending.
    std::uint16_t many[50] = {};
    // A packet holds at most 100 counted bytes, which leaves 97 for the Modbus frame. A read of 46
    // registers is answered with 5 + 92 = 97 bytes and just fits; 47 would need 99. A write of 46
    // registers is a frame of 9 + 92 = 101 bytes.
    EXPECT_FALSE(link.Read_N_RTU(1, 0, 47, many));
    EXPECT_EQ(link.ErrCode, 2212000);
    EXPECT_FALSE(link.Write_N_RTU(1, 0, 46, many));
    EXPECT_EQ(link.ErrCode, 2314000);
    ASSERT_TRUE(link.Read_N_RTU(1, 0x0500, 46, many)) << gLastError.get();
    EXPECT_EQ(many[45], 45);
}

// The answer to a read names no register, so a late one looks just like the answer to the next
// read of the same length. Different values in the two registers show whose answer was taken.
TEST_F(ZrwSimTest, ALateAnswerIsNeverTakenForTheNextRequest) {
    CZRW_COMM link;
    Open(link, drive.PtyPath());
    drive.SetReg(0x0200, 0xAAAA);
    drive.SetReg(0x0201, 0xBBBB);
    drive.SetReg(0x0202, 0);
    drive.SetReg(0x0203, 0);
    // The first answer comes 450 ms late, after its 300 ms wait.
    drive.SetFault(sim::Fault::Slow, 1, 0, 450);
    std::uint16_t w = 0;
    EXPECT_FALSE(link.Read_N_RTU(1, 0x0200, 1, &w));
    EXPECT_EQ(link.ErrCode, 2212016);
    EXPECT_EQ(link.WaitErrCode(), 2121072);
    // The next read of the same shape gets its own register.
    ASSERT_TRUE(link.Read_N_RTU(1, 0x0201, 1, &w)) << gLastError.get();
    EXPECT_EQ(w, 0xBBBB);
    EXPECT_EQ(link.DroppedReplies(), 1u);
    // Each read asks for another register than the one before, so if answers ever ran one behind
    // the requests, the wrong value would show at once.
    for (std::uint16_t a : {0x0200, 0x0201, 0x0200}) {
        ASSERT_TRUE(link.Read_N_RTU(1, a, 1, &w)) << gLastError.get();
        EXPECT_EQ(w, a == 0x0200 ? 0xAAAA : 0xBBBB);
    }

    // A write sent without waiting: its echo is not the next write's answer.
    ASSERT_TRUE(link.Send_Write_1(1, 0x0202, 5));
    ASSERT_TRUE(link.Write_1_RTU(1, 0x0203, 6, true)) << gLastError.get();
    std::uint16_t two[2] = {};
    ASSERT_TRUE(link.Read_N_RTU(1, 0x0202, 2, two)) << gLastError.get();
    EXPECT_EQ(two[0], 5);
    EXPECT_EQ(two[1], 6);
    EXPECT_EQ(link.DroppedReplies(), 2u);
    EXPECT_EQ(drive.Reg(0x0202), 5);
    EXPECT_EQ(drive.Reg(0x0203), 6);
}

// A well-formed echo is not enough: station, register and count must be those of the request.
// Single and multiple writes are both tried with the three faults.
TEST_F(ZrwSimTest, AWriteEchoThatIsNotTheRequestsFailsTheWrite) {
    CZRW_COMM link;
    Open(link, drive.PtyPath());
    drive.SetReg(0x0300, 0x1234);
    const std::uint16_t two[2] = {7, 8};
    struct {
        sim::Fault fault;
        bool multiple;
    } const cases[] = {
        {sim::Fault::EchoOtherRegister, false}, {sim::Fault::EchoOtherCount, false}, {sim::Fault::WrongStation, false},
        {sim::Fault::EchoOtherRegister, true},  {sim::Fault::EchoOtherCount, true},  {sim::Fault::WrongStation, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.fault)) + (c.multiple ? " Write_N" : " Write_1"));
        // The fault holds for one answer, so the read that follows is answered properly and shows
        // that the bad echo left nothing behind to disturb it.
        drive.SetFault(c.fault, 1);
        EXPECT_FALSE(c.multiple ? link.Write_N_RTU(1, 0x0304, 2, two) : link.Write_1_RTU(1, 0x0304, 7, true));
        std::uint16_t w = 0;
        ASSERT_TRUE(link.Read_N_RTU(1, 0x0300, 1, &w)) << gLastError.get();
        EXPECT_EQ(w, 0x1234);
    }
}

// A request that went out and got no answer says so: its text names the
// time-out, not a failed send, and shows no earlier answer as its own.
TEST_F(ZrwSimTest, AnUnansweredRequestSaysItTimedOutAndShowsNoEarlierAnswer) {
    CZRW_COMM link;
    Open(link, drive.PtyPath());
    drive.SetReg(0x0300, 0x1234);
    std::uint16_t w = 0;
    ASSERT_TRUE(link.Read_N_RTU(1, 0x0300, 1, &w)) << gLastError.get();
    // The earlier answer must be there first, or the empty text at the end would prove nothing.
    ASSERT_FALSE(link.GetRxText().empty());
    drive.SetFault(sim::Fault::NoReply, 1);
    EXPECT_FALSE(link.Read_N_RTU(1, 0x0300, 1, &w));
    EXPECT_EQ(link.WaitErrCode(), 2121072);
    const std::string text = gLastError.get();
    EXPECT_EQ(text.find("WriteFile"), std::string::npos) << text;
    EXPECT_NE(text.find("Communiation Tiomout!"), std::string::npos) << text;
    EXPECT_EQ(link.GetRxText(), "") << text;
}

TEST_F(ZrwSimTest, ReadNAutoOpensThePortAgainAfterAFailedTry) {
    CZRW_COMM link;
    Open(link, drive.PtyPath());
    link.SetRetry(3);
    drive.SetReg(0x0300, 1);
    drive.SetFault(sim::Fault::NoReply, 1);
    std::uint16_t w = 0;
    ASSERT_TRUE(link.Read_N(0x0300, 1, &w)) << gLastError.get();
    EXPECT_EQ(w, 1);
    // The successful try is counted too: one without an answer and one that worked make 2, within
    // the 3 allowed.
    EXPECT_EQ(link.RetryCount, 2);
    // The reader stopped for the re-open and runs again.
    EXPECT_TRUE(WaitFor([&] { return CountOf(TakeAll(mainQ), ZRW_COMM_READER, 1) == 1; }));
    EXPECT_TRUE(link.IsOpen());
    // The successful re-open leaves the failed connect counter at 0, so retries of this kind do
    // not add up to a lock-out.
    EXPECT_EQ(GetHWErrorNo(), 0);
}

// Sets off the faults one at a time in a running stream, then checks both the counters and the
// sample sequence: only the packet with the bad check and the two left out by the gap may be
// missing.
TEST_F(ZrwSimTest, StreamFaultsCostOnlyTheFaultyPackets) {
    CZRW_COMM link;
    Open(link, drive.PtyPath());
    StartStream(link, 1 << 16);
    sim::StreamPattern pattern;
    ASSERT_TRUE(drive.StartStream(sim::StreamKind::Blocks, 4, 8000, pattern));
    ASSERT_TRUE(WaitFor([&] { return queues[0].Count() >= 800; }));
    drive.SetStreamFault(sim::StreamFault::BadChecksum, 1);
    // Waiting until the drive has carried out a fault keeps the next setting from replacing it;
    // the count is a running total, with the gap adding 2.
    ASSERT_TRUE(WaitFor([&] { return drive.Stream().faults == 1; }));
    drive.SetStreamFault(sim::StreamFault::LengthOutOfRange, 1, 0xC8);
    ASSERT_TRUE(WaitFor([&] { return drive.Stream().faults == 2; }));
    drive.SetStreamFault(sim::StreamFault::Noise, 1, 5);
    ASSERT_TRUE(WaitFor([&] { return drive.Stream().faults == 3; }));
    drive.SetStreamFault(sim::StreamFault::Gap, 2);
    ASSERT_TRUE(WaitFor([&] { return drive.Stream().faults == 5; }));
    // Lets rows arrive behind the gap, as the jump in the sequence shows only at the first row
    // after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    drive.StopStream();
    // Taken after the stream has stopped, so the row count is final.
    const sim::StreamStats st = drive.Stream();
    // Only the packet with the bad check is missing against the drive's own count, hence 8. The
    // packets of the gap are not in that count, and the bad length and the noise cost no rows.
    ASSERT_TRUE(WaitFor([&] { return queues[0].Count() == static_cast<int>(st.rows) - 8; }))
        << queues[0].Count() << " of " << st.rows;
    EXPECT_EQ(link.LinkCounter(ZRW_LC_CHECK_FAILED), 1);
    EXPECT_EQ(link.LinkCounter(ZRW_LC_BAD_LENGTH), 1);
    EXPECT_EQ(link.LinkCounter(ZRW_LC_SKIPPED), 5);
    EXPECT_EQ(st.writeDrops, 0u);
    // In order; where a packet was lost the rows jump by its 8.
    const std::vector<int> v = Values(0);
    int jumps = 0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        // The difference is cut to 16 bits because the samples wrap: from 32767 to -32768 it is
        // -65535, which becomes 1 and is no jump.
        const int d = static_cast<std::int16_t>(v[i] - v[i - 1]);
        if (d == 1) continue;
        // One lost packet gives a step of 9 and two in a row a step of 17; (d - 1) / 8 turns that
        // back into 1 or 2 packets.
        EXPECT_TRUE(d == 9 || d == 17) << "at " << i << ": " << d;
        jumps += (d - 1) / 8;
    }
    EXPECT_EQ(jumps, 3);  // the bad packet and the two of the gap
}
