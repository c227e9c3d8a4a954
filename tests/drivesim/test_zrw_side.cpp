// The simulated drive's streaming link, as a master sees it byte by byte:
// answers in type-0 stream packets, sample packets in their layout and at
// their rate, an answer taking a packet's slot, and the stream faults. The
// packet checks are written here from the link's definition.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DriveSim.h"
#include "TestPort.h"

using kivo::test::Bytes;
using kivo::test::Hex;
using kivo::test::Rtu;
using kivo::test::TestPort;
using namespace kivo::sim;

namespace {

// Check 1 starts at 0xFF, then (check 1 XOR b) >> 1 per byte; check 2 is the
// 8-bit sum; both over the type byte and the payload.
void Checks(const std::uint8_t* p, std::size_t n, std::uint8_t& c1, std::uint8_t& c2) {
    unsigned x = 0xFF, s = 0;
    for (std::size_t i = 0; i < n; ++i) {
        x = ((x ^ p[i]) & 0xFF) >> 1;
        s = (s + p[i]) & 0xFF;
    }
    c1 = static_cast<std::uint8_t>(x);
    c2 = static_cast<std::uint8_t>(s);
}

struct Packet {
    std::uint8_t type = 0;
    Bytes payload;
    bool checksOk = false;
};

// Splits what came into packets; bytes outside packets are counted as noise,
// a start byte with a length over 100 as a bad header.
struct Split {
    std::vector<Packet> packets;
    int noise = 0;
    int badHeaders = 0;
};

Split SplitStream(const Bytes& b) {
    Split out;
    std::size_t i = 0;
    while (i < b.size()) {
        if (b[i] != 0xFE) {
            ++out.noise;
            ++i;
            continue;
        }
        if (i + 1 >= b.size()) break;
        const std::size_t len = b[i + 1];
        if (len > 100) {
            ++out.badHeaders;
            i += 2;
            continue;
        }
        if (len < 3 || i + 2 + len > b.size()) break;
        Packet p;
        const std::uint8_t* body = b.data() + i + 2;
        p.type = body[0];
        p.payload.assign(body + 1, body + len - 2);
        std::uint8_t c1 = 0, c2 = 0;
        Checks(body, len - 2, c1, c2);
        p.checksOk = body[len - 2] == c1 && body[len - 1] == c2;
        out.packets.push_back(p);
        i += 2 + len;
    }
    return out;
}

int Le16(const Bytes& b, std::size_t at) { return static_cast<std::int16_t>(b[at] | b[at + 1] << 8); }

// Rows between two packets of the ramp, from their first channel-1 values
// (1 + 10 * row, as 16-bit words): taken modulo 2^16, so a stream that ran
// long on a loaded machine and wrapped its words still counts right.
int RowsBetween(int earlier, int later) { return static_cast<std::uint16_t>(later - earlier) / 10; }

SimConfig Zrw() {
    SimConfig c;
    c.series = 4;
    c.firmware = 1003;
    c.zrw = true;
    return c;
}

StreamPattern Ramp() {
    StreamPattern p;
    for (int k = 0; k < 4; ++k) {
        p.start[k] = k + 1;
        p.step[k] = 10 * (k + 1);
    }
    return p;
}

}  // namespace

TEST(DriveSimZrw, TheChecksOfTheDefinition) {
    const std::uint8_t b[] = {1, 2, 3};
    std::uint8_t c1 = 0, c2 = 0;
    Checks(b, 3, c1, c2);
    EXPECT_EQ(c1, 0x1E);
    EXPECT_EQ(c2, 0x06);
}

TEST(DriveSimZrw, AnswersTravelInTypeZeroPackets) {
    CDriveSim sim(Zrw());
    ASSERT_TRUE(sim.Start());
    TestPort port(sim.PtyPath());
    const Bytes answer = Rtu({1, 3, 2, 0x03, 0xEB});  // P0-00 = 1003
    const Bytes got = port.Ask(Rtu({1, 3, 0, 0, 0, 1}), 2 + 1 + answer.size() + 2);
    ASSERT_EQ(got.size(), 12u) << Hex(got);
    EXPECT_EQ(got[0], 0xFE);
    EXPECT_EQ(got[1], 10);  // type, 7 answer bytes, two checks
    const Split s = SplitStream(got);
    ASSERT_EQ(s.packets.size(), 1u);
    EXPECT_EQ(s.packets[0].type, 0);
    EXPECT_EQ(s.packets[0].payload, answer);
    EXPECT_TRUE(s.packets[0].checksOk);
}

TEST(DriveSimZrw, SamplePacketsInTheirLayout) {
    struct Case {
        StreamKind kind;
        std::size_t payload;
        int rows;
    };
    for (const Case& c : {Case{StreamKind::Blocks, 64, 8}, Case{StreamKind::Pairs, 64, 16}, Case{StreamKind::Row, 9, 1},
                          Case{StreamKind::Status, 10, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        CDriveSim sim(Zrw());
        ASSERT_TRUE(sim.Start());
        TestPort port(sim.PtyPath());
        ASSERT_TRUE(sim.StartStream(c.kind, 4, 2000, Ramp()));
        const Bytes got = port.Receive(3 * (c.payload + 5), 1000);
        sim.StopStream();
        const Split s = SplitStream(got);
        ASSERT_GE(s.packets.size(), 2u);
        EXPECT_EQ(s.noise, 0);
        for (const Packet& p : s.packets) {
            EXPECT_EQ(p.type, static_cast<int>(c.kind));
            EXPECT_EQ(p.payload.size(), c.payload);
            EXPECT_TRUE(p.checksOk);
        }
        const Bytes& first = s.packets[0].payload;
        const Bytes& second = s.packets[1].payload;
        const StreamPattern r = Ramp();
        switch (c.kind) {
        case StreamKind::Blocks:  // ch1 @0, ch3 @2, ch2 @4, ch4 @6 per 8-byte block
            EXPECT_EQ(Le16(first, 0), r.Value(0, 0));
            EXPECT_EQ(Le16(first, 2), r.Value(2, 0));
            EXPECT_EQ(Le16(first, 4), r.Value(1, 0));
            EXPECT_EQ(Le16(first, 6), r.Value(3, 0));
            EXPECT_EQ(Le16(first, 56 + 6), r.Value(3, 7));
            EXPECT_EQ(Le16(second, 0), r.Value(0, 8));
            break;
        case StreamKind::Pairs:  // ch1 @0, ch3 @2 per 4-byte block
            EXPECT_EQ(Le16(first, 0), r.Value(0, 0));
            EXPECT_EQ(Le16(first, 2), r.Value(2, 0));
            EXPECT_EQ(Le16(first, 60), r.Value(0, 15));
            EXPECT_EQ(Le16(second, 0), r.Value(0, 16));
            break;
        case StreamKind::Row:
            EXPECT_EQ(Le16(first, 4), r.Value(1, 0));
            EXPECT_EQ(Le16(second, 6), r.Value(3, 1));
            break;
        case StreamKind::Status:
            EXPECT_EQ(second[0], 1);  // the row count
            break;
        }
        EXPECT_EQ(sim.Stream().rows, sim.Stream().packets * static_cast<std::uint64_t>(c.rows));
    }
}

// The stream counts a packet (or a slot's answer, or a fault) before it
// writes it, and a stop ends a write still waiting for the line: once two
// more packets are counted, the one that was due and one good packet after it
// are on the line.
void WaitForPacketsAfter(const CDriveSim& sim, std::chrono::steady_clock::time_point by) {
    const std::uint64_t seen = sim.Stream().packets;
    while (sim.Stream().packets < seen + 2 && std::chrono::steady_clock::now() < by)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(DriveSimZrw, AnAnswerTakesThePlaceOfOnePacket) {
    CDriveSim sim(Zrw());
    ASSERT_TRUE(sim.Start());
    TestPort port(sim.PtyPath());
    ASSERT_TRUE(sim.StartStream(StreamKind::Blocks, 4, 4000, Ramp()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    port.Send(Rtu({1, 3, 0, 0, 0, 1}));
    // The answer has gone out in a slot of the running stream, and a packet after it.
    const auto by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sim.Stream().answerSlots == 0 && std::chrono::steady_clock::now() < by)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    WaitForPacketsAfter(sim, by);
    sim.StopStream();
    const Split s = SplitStream(port.ReceiveAll(40, 500));
    int answers = 0;
    std::optional<int> previous;
    bool slotTaken = false;
    for (const Packet& p : s.packets) {
        if (p.type == 0) {
            ++answers;
            slotTaken = true;
            EXPECT_EQ(p.payload, Rtu({1, 3, 2, 0x03, 0xEB}));
            continue;
        }
        const int v = Le16(p.payload, 0);  // channel 1 is 1 + 10 * row
        if (previous) {
            EXPECT_EQ(RowsBetween(*previous, v), slotTaken ? 16 : 8) << "value " << v;
        }
        slotTaken = false;
        previous = v;
    }
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(sim.Stream().answerSlots, 1u);
    EXPECT_EQ(sim.Stream().skippedRows, 8u);
}

TEST(DriveSimZrw, StreamFaultsOnDemand) {
    struct Case {
        StreamFault fault;
        int arg;
        int badChecks, badHeaders, noise, missingRows;
    };
    for (const Case& c :
         {Case{StreamFault::BadChecksum, 0, 1, 0, 0, 0}, Case{StreamFault::LengthOutOfRange, 0xC8, 0, 1, 0, 0},
          Case{StreamFault::LengthOutOfRange, 0xFF, 0, 1, 0, 0}, Case{StreamFault::Noise, 5, 0, 0, 5, 0},
          Case{StreamFault::Gap, 0, 0, 0, 0, 8}}) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        CDriveSim sim(Zrw());
        ASSERT_TRUE(sim.Start());
        TestPort port(sim.PtyPath());
        ASSERT_TRUE(sim.StartStream(StreamKind::Blocks, 4, 4000, Ramp()));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sim.SetStreamFault(c.fault, 1, c.arg);
        // The faulty packet has gone out, and a good one after it.
        const auto by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (sim.Stream().faults == 0 && std::chrono::steady_clock::now() < by)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        WaitForPacketsAfter(sim, by);
        sim.StopStream();
        const Split s = SplitStream(port.ReceiveAll(40, 500));
        int bad = 0, missing = 0;
        std::optional<int> previous;  // the last packet's first value
        std::string steps;            // the packets' row steps other than 8, for a failure's message
        for (const Packet& p : s.packets) {
            if (!p.checksOk) {
                ++bad;
                if (previous) *previous += 80;  // the bad packet's 8 rows
                continue;
            }
            const int v = Le16(p.payload, 0);
            if (previous && RowsBetween(*previous, v) != 8)
                steps += " " + std::to_string(*previous) + "->" + std::to_string(v) + " (packet type " +
                         std::to_string(p.type) + ")";
            if (previous) missing += RowsBetween(*previous, v) - 8;
            previous = v;
        }
        EXPECT_EQ(bad, c.badChecks);
        EXPECT_EQ(s.badHeaders, c.badHeaders);
        EXPECT_EQ(s.noise, c.noise);
        EXPECT_EQ(missing, c.missingRows) << s.packets.size() << " packets; steps:" << steps;
        EXPECT_EQ(sim.Stream().faults, 1u);
    }
}

TEST(DriveSimZrw, RefusesStreamsItCannotSend) {
    CDriveSim plain(SimConfig{.series = 4});
    ASSERT_TRUE(plain.Start());
    EXPECT_FALSE(plain.StartStream(StreamKind::Blocks, 4, 1000));  // not the streaming link
    CDriveSim sim(Zrw());
    ASSERT_TRUE(sim.Start());
    EXPECT_FALSE(sim.StartStream(StreamKind::Blocks, 4, 0));
    EXPECT_FALSE(sim.StartStream(StreamKind::Blocks, 4, kMaxStreamRateHz * 1.01));
    EXPECT_FALSE(sim.StartStream(StreamKind::Blocks, 5, 1000));
    EXPECT_TRUE(sim.StartStream(StreamKind::Blocks, 4, kMaxStreamRateHz));
    EXPECT_TRUE(sim.Streaming());
    sim.StopStream();
    EXPECT_FALSE(sim.Streaming());
}
