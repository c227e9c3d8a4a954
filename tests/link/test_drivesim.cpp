// The master against the simulated drive: automatic detection, the fault
// matrix, retries with re-opening, identification and the refused counts.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "DriveSim.h"
#include "PtyPeer.h"
#include "StretchedComm.h"
#include "link/Comm_kivo.h"
#include "platform/msg/Messages.h"
#include "shell/Globals.h"

using namespace kivo;
using namespace kivo::test;
using kivo::sim::CDriveSim;
using kivo::sim::Fault;
using kivo::sim::Framing;
using kivo::sim::SimConfig;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kCom = 6;
constexpr int kBaud115200 = 5;

SimConfig Config(int station, Framing framing, int baud, int dataBits, char parity, int stopBits, int series = 4) {
    SimConfig c;
    c.station = station;
    c.framing = framing;
    c.baud = baud;
    c.dataBits = dataBits;
    c.parity = parity;
    c.stopBits = stopBits;
    c.family = 3;
    c.series = series;
    c.subtype = 0;
    c.firmware = 1003;
    c.extra = 0x4321;
    c.wireTiming = true;
    return c;
}

class DriveSimTest : public LinkTest {
protected:
    // A drive at 115200 8E1, station 1, in the framing of `protocol`.
    std::unique_ptr<CDriveSim> StartSim(int protocol, int series = 4) {
        auto s = std::make_unique<CDriveSim>(
            Config(1, protocol > 5 ? Framing::RTU : Framing::ASCII, 115200, 8, 'E', 1, series));
        EXPECT_TRUE(s->Start());
        MapCom(kCom, s->PtyPath());
        return s;
    }
    void OpenWith(CKIVO_COMM& c, int protocol) {
        c.PortIndex = kCom - 1;
        c.BaudIndex = kBaud115200;
        c.ProtocolIndex = protocol;
        c.Station = 1;
        ASSERT_TRUE(c.OpenCom()) << gLastError.get();
    }
};

TEST_F(DriveSimTest, AutoDetectFindsTheDriveOnAnotherPortAt38400Rtu8E1Station5) {
    CDriveSim s(Config(5, Framing::RTU, 38400, 8, 'E', 1));
    ASSERT_TRUE(s.Start());
    s.SetReg(REG_P3_00, 5);
    MapCom(kCom, s.PtyPath());

    CMsgQueue q;
    AUTODETECT_INF_CLASS job;
    job.msgId = static_cast<std::int32_t>(MSG_BG_THREAD);
    job.owner = q.Handle();
    job.station = 5;
    job.portList = {3, kCom};  // COM3 has no device
    CKIVO_COMM c;
    c.PortIndex = 8;  // the settings last used: COM9, nothing there
    c.BaudIndex = 1;
    c.ProtocolIndex = 0;
    c.Station = 1;
    const auto t0 = Clock::now();
    ASSERT_TRUE(c.Auto_Detect(&job)) << gLastError.get();
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(120));
    EXPECT_EQ(c.PortIndex, kCom - 1);
    EXPECT_EQ(c.BaudIndex, 3);
    // A pty carries no parity, and the simulated line does not hold the
    // stop bits against the master's: the first RTU framing at 38400 answers.
    EXPECT_GE(c.ProtocolIndex, 6);
    EXPECT_LE(c.ProtocolIndex, 7);
    EXPECT_EQ(c.Station, 5);
    EXPECT_FALSE(c.IsOpen());

    std::vector<std::intptr_t> posted;
    MSG m;
    while (q.TryGet(m)) {
        EXPECT_EQ(m.message, MSG_BG_THREAD);
        EXPECT_EQ(m.wParam, BG_DETECT_TRYING);
        posted.push_back(m.lParam);
    }
    // COM3 is given up at its first combination; on COM6 every combination
    // up to the one found, baud rate by baud rate, framing by framing.
    ASSERT_EQ(posted.size(), 1u + 3 * 9 + static_cast<std::size_t>(c.ProtocolIndex) + 1);
    EXPECT_EQ(posted.front(), DetectProgressParam(2, 0, 0));
    EXPECT_EQ(posted[1], DetectProgressParam(kCom - 1, 0, 0));
    EXPECT_EQ(posted[10], DetectProgressParam(kCom - 1, 1, 0));
    EXPECT_EQ(posted.back(), 0x50300 + c.ProtocolIndex);
}

TEST_F(DriveSimTest, IdentifiesAnR7SWithItsFirmwareAndExtraWord) {
    for (const int protocol : {4, 7}) {
        // The access word is a setting on the PC and known to the drive.
        IniSettings()->WriteString("DriveAccess", "HiddenWord", "0x3C69");
        auto s = StartSim(protocol, 8);
        SimConfig cfg = s->Config();
        cfg.accessWord = 0x3C69;
        s->SetConfig(cfg);
        CStretchedComm c;
        OpenWith(c, protocol);
        ASSERT_TRUE(c.UpdateDeviceCode()) << gLastError.get();
        EXPECT_EQ(c.Device.DeviceTypeCode(), DEV_R7S);
        EXPECT_EQ(c.Device.firmware, 1003);
        EXPECT_EQ(c.Device.extra, 0x4321);
    }
}

// ---- faults ----

struct Op {
    const char* name;
    int function;  // of the RTU form; the ASCII form is one less
    std::function<bool(CKIVO_COMM&, bool rtu)> call;
    std::function<bool(CKIVO_COMM&, CDriveSim&)> dataGood;  // after a success
};

struct FaultCase {
    const char* name;
    Fault fault;
    std::set<int> asciiCauses, rtuCauses;  // empty: the operation succeeds
    std::set<int> cfgCauses;               // for the description read, when it differs
};

std::uint16_t gRead[16];
const std::uint16_t kValues[2] = {0x0A0B, 0x0C0D};

const std::vector<Op>& Ops() {
    static const std::vector<Op> ops = {
        {"Read_N", FN_READ_N_RTU,
         [](CKIVO_COMM& c, bool rtu) {
             std::fill(std::begin(gRead), std::end(gRead), 0xEEEE);
             return rtu ? c.Read_N_RTU(1, 0x0100, 2, gRead) : c.Read_N_ASCII(1, 0x0100, 2, gRead);
         },
         [](CKIVO_COMM&, CDriveSim& s) { return gRead[0] == s.Reg(0x0100) && gRead[1] == s.Reg(0x0101); }},
        {"Write_1", FN_WRITE_1_RTU,
         [](CKIVO_COMM& c, bool rtu) {
             return rtu ? c.Write_1_RTU(1, 0x0106, kValues[0], true) : c.Write_1_ASCII(1, 0x0106, kValues[0]);
         },
         [](CKIVO_COMM&, CDriveSim& s) { return s.Reg(0x0106) == kValues[0]; }},
        {"Write_N", FN_WRITE_N_RTU,
         [](CKIVO_COMM& c, bool rtu) {
             return rtu ? c.Write_N_RTU(1, 0x0104, 2, kValues) : c.Write_N_ASCII(1, 0x0104, 2, kValues);
         },
         [](CKIVO_COMM&, CDriveSim& s) { return s.Reg(0x0104) == kValues[0] && s.Reg(0x0105) == kValues[1]; }},
        {"Read_DeviceID", FN_READ_DEVICEID_RTU,
         [](CKIVO_COMM& c, bool rtu) {
             c.Device.Clear();
             return rtu ? c.Read_DeviceID_RTU(1, &c.Device) : c.Read_DeviceID_ASCII(1, &c.Device);
         },
         [](CKIVO_COMM& c, CDriveSim&) { return c.Device.DeviceTypeCode() == DEV_R7; }},
        {"Read_CFG", FN_READ_CFG_RTU,
         [](CKIVO_COMM& c, bool rtu) {
             std::fill(std::begin(gRead), std::end(gRead), 0xEEEE);
             return rtu ? c.Read_CFG_RTU(1, 0x0100, 16, gRead) : c.Read_CFG_ASCII(1, 0x0100, 16, gRead);
         },
         [](CKIVO_COMM&, CDriveSim&) { return gRead[15] != 0xEEEE; }},
    };
    return ops;
}

TEST_F(DriveSimTest, EveryFaultEndsEveryOperationInTimeWithItsCause) {
    const std::vector<FaultCase> faults = {
        // The description read tests completeness before anything else.
        {"NoReply", Fault::NoReply, {7}, {7}, {13}},
        {"BadChecksum", Fault::BadChecksum, {11}, {12}, {}},
        // 0xF0 has no exception form: the short frame stays incomplete.
        {"Exception", Fault::Exception, {9}, {9}, {13}},
        {"ShortReply", Fault::ShortReply, {13}, {13}, {}},
        // An ASCII answer starts at its ':'.
        {"GarbageBefore", Fault::GarbageBefore, {}, {10, 12, 13, 14}, {}},
        {"GarbageAfter", Fault::GarbageAfter, {}, {}, {}},
        {"Slow", Fault::Slow, {7}, {7}, {13}},
        {"Vanish", Fault::Vanish, {5, 6}, {5, 6}, {}},
        {"WrongStation", Fault::WrongStation, {14}, {14}, {}},
        {"WrongFunction", Fault::WrongFunction, {14}, {14}, {}},
    };
    constexpr int kSlowMs = 400;  // longer than the read budget at 115200 (4 x 15 ms)
    for (const FaultCase& f : faults) {
        for (const int protocol : {4, 7}) {
            const bool rtu = protocol > 5;
            for (const Op& op : Ops()) {
                SCOPED_TRACE(std::string(f.name) + " " + op.name + (rtu ? " RTU" : " ASCII"));
                auto s = StartSim(protocol);
                for (std::uint16_t a = 0x0100; a < 0x0110; ++a) s->SetReg(a, static_cast<std::uint16_t>(a * 3));
                std::set<int> causes = rtu ? f.rtuCauses : f.asciiCauses;
                if (op.function == FN_READ_CFG_RTU && !f.cfgCauses.empty()) causes = f.cfgCauses;
                // A failure that waits out the read (no answer, an answer
                // that stays short) is timed against the link's own budget;
                // an answer that comes, to be taken or judged, is waited for
                // longer, for a drive kept off the processor.
                const bool waitsOut = causes.count(CAUSE_NO_ANSWER) || causes.count(CAUSE_INCOMPLETE);
                CStretchedComm c(waitsOut ? 1 : kBusyMachineStretch);
                OpenWith(c, protocol);
                s->SetFault(f.fault, 1000, 2, kSlowMs);
                const auto t0 = Clock::now();
                const bool ok = op.call(c, rtu);
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
                EXPECT_LT(ms, 2000);
                if (causes.empty()) {
                    EXPECT_TRUE(ok) << gLastError.get();
                    if (ok) {
                        EXPECT_TRUE(op.dataGood(c, *s)) << "wrong data taken as good";
                    }
                } else {
                    EXPECT_FALSE(ok) << "a broken answer was taken as good";
                    const int cause = c.ErrCode % 1000;
                    EXPECT_EQ(c.ErrCode / 1000, 1000 + op.function - (rtu ? 0 : 1));
                    EXPECT_TRUE(causes.count(cause)) << "cause " << cause << ": " << gLastError.get();
                    EXPECT_EQ(gLastError.get().rfind(c.ErrCodeText() + ":Error Code=" + std::to_string(cause), 0), 0u)
                        << gLastError.get();
                    if (cause == CAUSE_EXCEPTION) {
                        EXPECT_NE(gLastError.get().find(":\n[0x02]: Parameter Error"), std::string::npos);
                    }
                }
                if (f.fault == Fault::Slow) std::this_thread::sleep_for(std::chrono::milliseconds(kSlowMs + 100));
            }
        }
    }
}

// A late or broken answer, or a write echo that is not the request's, fails
// its own request and leaves nothing behind that the next one could take
// for its answer. The drive holds the line at 9600 baud.
TEST_F(DriveSimTest, ALateOrBrokenAnswerIsNeverTakenForTheNextOne) {
    enum class Req { Read, Write1, WriteN };
    struct Case {
        const char* name;
        Req req;
        Fault fault;
        int delayMs;
        bool asciiOk, rtuOk;  // whether the request that meets the fault succeeds
    };
    // The read waits 4 x 120 ms at 9600: 700 ms late is within that time-out again.
    const Case cases[] = {
        {"late answer", Req::Read, Fault::Slow, 700, false, false},
        {"late write echo", Req::Write1, Fault::Slow, 700, false, false},
        {"broken answer, its tail late", Req::Read, Fault::LateTail, 700, false, false},
        {"stray byte with bit 7 after the station", Req::Read, Fault::StrayByte, 0, false, false},
        {"noise before the answer", Req::Read, Fault::GarbageBefore, 0, true, false},
        {"echo of function 6 names another register", Req::Write1, Fault::EchoOtherRegister, 0, false, false},
        {"echo of function 6 names another value", Req::Write1, Fault::EchoOtherCount, 0, false, false},
        {"echo of function 16 names another register", Req::WriteN, Fault::EchoOtherRegister, 0, false, false},
        {"echo of function 16 names another count", Req::WriteN, Fault::EchoOtherCount, 0, false, false},
    };
    const std::uint16_t values[2] = {0x0A0B, 0x0C0D};
    for (const int protocol : {4, 7}) {
        const bool rtu = protocol > 5;
        CDriveSim s(Config(1, rtu ? Framing::RTU : Framing::ASCII, 9600, 8, 'E', 1));
        ASSERT_TRUE(s.Start());
        MapCom(kCom, s.PtyPath());
        CKIVO_COMM c;
        c.PortIndex = kCom - 1;
        c.BaudIndex = 1;  // 9600
        c.ProtocolIndex = protocol;
        ASSERT_TRUE(c.OpenCom()) << gLastError.get();
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (rtu ? " RTU" : " ASCII"));
            // Same length, other values: a late answer of the first read would fit the second.
            for (std::uint16_t a = 0; a < 4; ++a) {
                s.SetReg(static_cast<std::uint16_t>(0x0100 + a), static_cast<std::uint16_t>(0x1100 + a));
                s.SetReg(static_cast<std::uint16_t>(0x0200 + a), static_cast<std::uint16_t>(0x8280 + a));
            }
            s.SetFault(k.fault, 1, 2, k.delayMs);
            std::uint16_t w[2] = {};
            bool ok = false;
            switch (k.req) {
            case Req::Read: ok = rtu ? c.Read_N_RTU(1, 0x0100, 2, w) : c.Read_N_ASCII(1, 0x0100, 2, w); break;
            case Req::Write1:
                ok = rtu ? c.Write_1_RTU(1, 0x0102, values[0], true) : c.Write_1_ASCII(1, 0x0102, values[0]);
                break;
            case Req::WriteN:
                ok = rtu ? c.Write_N_RTU(1, 0x0102, 2, values) : c.Write_N_ASCII(1, 0x0102, 2, values);
                break;
            }
            EXPECT_EQ(ok, rtu ? k.rtuOk : k.asciiOk) << gLastError.get();
            if (ok && k.req == Req::Read) {
                EXPECT_EQ(w[0], 0x1100);
                EXPECT_EQ(w[1], 0x1101);
            }
            if (!ok && k.req != Req::Read) {
                EXPECT_EQ(c.ErrCode % 1000, k.fault == Fault::Slow ? CAUSE_NO_ANSWER : CAUSE_FOREIGN_ANSWER)
                    << gLastError.get();
            }
            // The next requests are answered with their own data.
            for (int next = 0; next < 2; ++next) {
                std::fill(std::begin(w), std::end(w), 0);
                const bool good = rtu ? c.Read_N_RTU(1, 0x0200, 2, w) : c.Read_N_ASCII(1, 0x0200, 2, w);
                EXPECT_TRUE(good) << "next " << next << ": " << gLastError.get();
                if (good) {
                    EXPECT_EQ(w[0], 0x8280) << "next " << next;
                    EXPECT_EQ(w[1], 0x8281) << "next " << next;
                }
            }
        }
    }
}

TEST_F(DriveSimTest, ReadNRetriesThroughAClosedAndReopenedPort) {
    for (const int protocol : {4, 7}) {
        auto s = StartSim(protocol);
        s->SetReg(0x0200, 0x5151);
        CStretchedComm c;
        OpenWith(c, protocol);
        c.SetRetry(3);
        s->SetFault(Fault::NoReply, 2, 0, 0);
        std::uint16_t w = 0;
        ASSERT_TRUE(c.Read_N(0x0200, 1, &w)) << gLastError.get();
        EXPECT_EQ(w, 0x5151);
        EXPECT_EQ(c.RetryCount, 3);
        EXPECT_EQ(s->Requests(), 3u);
        EXPECT_TRUE(c.IsOpen());

        // Every try fails: the last failure's texts remain, the port is open again.
        s->SetFault(Fault::BadChecksum, 1000, 0, 0);
        EXPECT_FALSE(c.Read_N(0x0200, 1, &w));
        EXPECT_EQ(c.ErrCode % 1000, protocol > 5 ? CAUSE_CRC : CAUSE_LRC);
        EXPECT_EQ(gLastError.get().rfind(c.ErrCodeText(), 0), 0u);
        EXPECT_TRUE(c.IsOpen());
    }
}

// A write to a port that went away tells the main window once, as a read
// does, so the program goes off-line; later writes say nothing more.
TEST_F(DriveSimTest, AWriteToAVanishedPortIsSaidToTheMainWindowOnce) {
    for (const int protocol : {4, 7}) {
        SCOPED_TRACE(protocol);
        auto s = StartSim(protocol);
        CStretchedComm c;
        OpenWith(c, protocol);
        CMsgQueue mainQ;
        gMainNotifyHandle = mainQ.Handle();
        gOnLine = true;
        ASSERT_TRUE(c.Write_1(0x0200, 1)) << gLastError.get();
        s->SetFault(Fault::Vanish, 1, 0, 0);
        EXPECT_FALSE(c.Write_1(0x0200, 2));
        EXPECT_FALSE(c.Write_N(0x0200, 1, std::vector<std::uint16_t>{3}.data()));
        int lost = 0;
        for (MSG m; mainQ.TryGet(m);)
            if (m.message == MSG_COMM_EVENT && m.lParam == 12) ++lost;
        EXPECT_EQ(lost, 1);
        EXPECT_TRUE(c.PortLossSaid());
        gOnLine = false;
        gMainNotifyHandle = 0;
    }
}

TEST_F(DriveSimTest, ReadNIntOfMoreThanFourSendsNothing) {
    auto s = StartSim(7);
    for (std::uint16_t a = 0; a < 8; ++a) s->SetReg(static_cast<std::uint16_t>(0x0300 + a), a);
    s->SetReg(0x0300, 0x1234);
    s->SetReg(0x0301, 0x0001);
    CStretchedComm c;
    OpenWith(c, 7);
    std::int32_t v[5] = {};
    EXPECT_FALSE(c.Read_N_INT(0x0300, 5, v));
    EXPECT_EQ(gLastError.get(), "Max size of Read_N_INT() is 4!");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(s->Requests() == 0);
    ASSERT_TRUE(c.Read_N_INT(0x0300, 4, v)) << gLastError.get();
    EXPECT_EQ(v[0], 0x11234);
    EXPECT_EQ(v[3], 0x00070006);
    EXPECT_EQ(s->Requests(), 1u);
}

}  // namespace
