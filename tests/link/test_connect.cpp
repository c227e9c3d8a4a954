// Connecting and identification against the simulated drive: the OK of the
// settings dialog, the Modbus and USB routes, the T7 protocol switch, the
// USB connection test, the identification service and the replacement of
// the connection object.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DriveSim.h"
#include "PtyPeer.h"
#include "link/ComLock.h"
#include "link/Comm_kivo.h"
#include "link/Comm_zrw.h"
#include "link/Connect.h"
#include "link/PortList.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"

using namespace kivo;
using namespace kivo::test;
using kivo::sim::CDriveSim;
using kivo::sim::Fault;
using kivo::sim::Framing;
using kivo::sim::SimConfig;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kCom = 5;     // the drive's Modbus port (RS-232)
constexpr int kUsbCom = 7;  // the drive's USB port
constexpr int kBaud115200 = 5;
constexpr int kRtu8N2 = 6;
constexpr std::uint16_t kP3_05 = 0x030A;
constexpr std::uint16_t kP3_08 = 0x0310;

long long MsSince(Clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

class Connecting : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        CreateComMutex(dir.file("locks"));
        gComm.store(std::make_shared<BASE_COMM>());
        gOnLine = false;
        gDevice.Clear();
        gDevIdx = 0;
        SetStatusTextHandler([this](int panel, const std::string& t) { status[panel] = t; });
        SetPaneHandler(ShellPane::LogMemo, [this](const std::string& t) {
            log.push_back(t);
            return true;
        });
    }
    void TearDown() override {
        while (ComLockedByThisThread()) UnlockCom();
        GetComm()->CloseCom();
        gComm.store(std::make_shared<BASE_COMM>());
        SetComFactoryForTest(nullptr);
        SetDevByUserClearHandler(nullptr);
        SetStatusTextHandler(nullptr);
        SetPaneHandler(ShellPane::LogMemo, nullptr);
        gOnLine = false;
        gDevice.Clear();
        gDevIdx = 0;
        LinkTest::TearDown();
    }

    // A drive on the Modbus port: RTU at 115200, station 1.
    std::unique_ptr<CDriveSim> ModbusDrive(std::int16_t series, std::int16_t subtype = 0, int com = kCom) {
        SimConfig c;
        c.station = 1;
        c.framing = Framing::RTU;
        c.baud = 115200;
        c.series = series;
        c.subtype = subtype;
        c.firmware = 1003;
        auto s = std::make_unique<CDriveSim>(c);
        EXPECT_TRUE(s->Start());
        MapCom(com, s->PtyPath());
        return s;
    }
    // A drive on its USB port (stream packets) at the rate of the USB
    // route: 921600 (baud index 401) for the R7, 460800 (7) for the T7.
    std::unique_ptr<CDriveSim> UsbDrive(std::int16_t series, int station = 3, int com = kUsbCom) {
        SimConfig c;
        c.station = station;
        c.framing = Framing::RTU;
        c.baud = series == 5 ? 460800 : 921600;
        c.series = series;
        c.firmware = 1005;
        c.zrw = true;
        auto s = std::make_unique<CDriveSim>(c);
        EXPECT_TRUE(s->Start());
        s->SetReg(REG_P3_00, static_cast<std::uint16_t>(station));
        MapCom(com, s->PtyPath());
        return s;
    }
    // The dialog's controls for an on-line OK on the Modbus port.
    static CONNECT_INPUT Input(int model, bool online = true, const std::string& station = "1") {
        CONNECT_INPUT in;
        in.model = model;
        in.online = online;
        in.stationText = station;
        in.portIndex = kCom - 1;
        in.baudIndex = kBaud115200;
        in.protocolIndex = kRtu8N2;
        return in;
    }
    static int ReadIni(const std::string& section, const std::string& key) {
        return IniSettings()->ReadInteger(section, key, -999);
    }
    // gComm made a Modbus object connected to the drive on kCom, on-line.
    void OnLineWithModbus() {
        ASSERT_TRUE(NewComType(COM_TYPE_KIVO));
        auto c = GetComm();
        c->PortIndex = kCom - 1;
        c->Station = 1;
        c->BaudIndex = kBaud115200;
        c->ProtocolIndex = kRtu8N2;
        ASSERT_TRUE(c->OpenCom()) << gLastError.get();
        gOnLine = true;
    }

    CConnector conn;
    CONNECT_OUTPUT out;
    std::map<int, std::string> status;
    std::vector<std::string> log;
};

// ---------------------------------------------------------------- OK, Modbus route

TEST_F(Connecting, OkOnLineTakesTheModbusRouteForEveryCaseButCn4AndP305Is1) {
    struct Case {
        int model;
        std::int16_t series, subtype;
        bool cn4;
        int t7ComType;
    };
    for (const Case k : {Case{MODEL_R7, 4, 0, false, 1}, Case{MODEL_T7, 5, 0, true, 0}, Case{MODEL_T, 2, 0, true, 1},
                         Case{MODEL_RT, 1, 4, true, 1}}) {
        SCOPED_TRACE(k.model);
        auto drive = ModbusDrive(k.series, k.subtype);
        gDevIdx = k.model;
        CONNECT_INPUT in = Input(k.model);
        in.connectorCN4 = k.cn4;
        in.t7ComType = k.t7ComType;
        in.language = 0;
        out = {};
        bool languageApplied = false;
        conn.Hooks.applyLanguage = [&] { languageApplied = true; };

        ASSERT_TRUE(conn.ApplySetting(in, out)) << gLastError.get();
        auto comm = GetComm();
        EXPECT_NE(dynamic_cast<CKIVO_COMM*>(comm.get()), nullptr);
        EXPECT_TRUE(gOnLine);
        EXPECT_TRUE(comm->IsOpen());
        EXPECT_EQ(gDevice.family, 3);
        EXPECT_EQ(gDevice.series, k.series);
        EXPECT_EQ(gDevice.subtype, k.subtype);
        EXPECT_EQ(gDevice.firmware, 1003);
        EXPECT_EQ(comm->RetryLimit, 3);
        EXPECT_TRUE(languageApplied);
        EXPECT_TRUE(out.closeDialog);
        EXPECT_EQ(out.onOffPicture, true);
        EXPECT_EQ(status[3], "ON Line");
        const std::string sec = "Dev" + std::to_string(k.model);
        EXPECT_EQ(ReadIni(sec, "Port"), kCom - 1);
        EXPECT_EQ(ReadIni(sec, "Sta"), 1);
        EXPECT_EQ(ReadIni(sec, "Baud"), kBaud115200);
        EXPECT_EQ(ReadIni(sec, "Protocol"), kRtu8N2);
        EXPECT_EQ(ReadIni("Global", "LangSW"), 0);
        comm->CloseCom();
    }
    EXPECT_EQ(status[4], "KIVO-RT Servo");
}

TEST_F(Connecting, OkOffLineTakesTheChosenModelAndClosesThePort) {
    auto drive = ModbusDrive(4);
    OnLineWithModbus();
    gDevice = DeviceID{3, 4, 0, 1003, 0, 0};
    gDevIdx = MODEL_T7J;

    ASSERT_TRUE(conn.ApplySetting(Input(MODEL_T7J, false), out));
    EXPECT_EQ(gDevice.family, 3);
    EXPECT_EQ(gDevice.series, 5);
    EXPECT_EQ(gDevice.subtype, 1);
    EXPECT_EQ(gDevice.firmware, 0);
    EXPECT_FALSE(gOnLine);
    EXPECT_FALSE(GetComm()->IsOpen());
    EXPECT_EQ(ReadIni("Dev6", "Port"), kCom - 1);
    EXPECT_EQ(ReadIni("Dev6", "Baud"), kBaud115200);
    EXPECT_EQ(status[3], "OFF Line");
    EXPECT_EQ(status[4], "KIVO-T7J Servo");
    EXPECT_TRUE(out.closeDialog);
    EXPECT_EQ(out.onOffPicture, false);

    // The same model keeps the identity it had, but not its firmware version.
    gDevice = DeviceID{3, 5, 1, 1004, 0, 0};
    ASSERT_TRUE(conn.ApplySetting(Input(MODEL_T7J, false), out));
    EXPECT_EQ(gDevice.series, 5);
    EXPECT_EQ(gDevice.firmware, 0);
}

TEST_F(Connecting, OkWithP305Is1AndNoUsbDeviceSendsNothing) {
    auto drive = ModbusDrive(5);
    const auto before = GetComm();
    CONNECT_INPUT in = Input(MODEL_T7);
    in.t7ComType = 1;
    in.devListCom = 0;

    EXPECT_FALSE(conn.ApplySetting(in, out));
    EXPECT_EQ(gLastError.get(), "Please select one COM port in the \"Auto Detect\" area!");
    EXPECT_FALSE(out.closeDialog);
    EXPECT_EQ(GetComm(), before);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(drive->Requests(), 0u);
}

TEST_F(Connecting, ModbusRouteRefusesBadStationsBeforeTouchingTheDrive) {
    auto drive = ModbusDrive(4);
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case k :
         {Case{"255", "Station no. must be within range!(1~254)"},
          Case{"0", "Station no. must be within range!(1~254)"}, Case{"12x", "Station number must be an interger"},
          Case{"  ", "Station number must be an interger"}}) {
        SCOPED_TRACE(k.text);
        EXPECT_FALSE(conn.ConnectModbus(Input(MODEL_R7, true, k.text), out));
        // The cause only: nothing an earlier failure left in gLastError.
        EXPECT_EQ(gLastError.get(), std::string("Setting_F Error:\n") + k.error);
        EXPECT_FALSE(gOnLine);
    }
    EXPECT_TRUE(conn.ConnectModbus(Input(MODEL_R7, true, " 1 "), out)) << gLastError.get();
    EXPECT_TRUE(gOnLine);
}

TEST_F(Connecting, NothingAnsweringFailsClearlyAndMakesNoIdentityUp) {
    auto drive = ModbusDrive(4);
    drive->SetFault(Fault::NoReply);
    gDevice = DeviceID{3, 5, 0, 1002, 0, 0};
    gDevIdx = MODEL_R7;
    CONNECT_INPUT in = Input(MODEL_R7, true, "120");
    in.connectorCN4 = false;

    EXPECT_FALSE(conn.ApplySetting(in, out));
    const std::string e = gLastError.get();
    EXPECT_EQ(e.rfind("Setting_F Error:\nRead Device Information Error! \n"
                      "Please check if you select the Station, Protocol and Baud Rate correctly!\n\n\n",
                      0),
              0u)
        << e;
    // The link's cause is named once.
    const std::size_t cause = e.find("CERR#");
    ASSERT_NE(cause, std::string::npos) << e;
    EXPECT_EQ(e.find("CERR#", cause + 1), std::string::npos) << e;
    EXPECT_FALSE(gOnLine);
    EXPECT_FALSE(GetComm()->IsOpen());
    EXPECT_EQ(gDevice.series, 5);  // not the R identity of a silent drive
    EXPECT_EQ(gDevice.firmware, 1002);
    EXPECT_EQ(status[3], "OFF Line");
    EXPECT_FALSE(out.closeDialog);
    EXPECT_EQ(IniSettings()->ReadString("Dev4", "Port", "none"), "none");

    // The identification service reports the silent drive as a failure too.
    OnLineWithModbus();
    bool cleared = false;
    SetDevByUserClearHandler([&] { cleared = true; });
    DeviceID got{3, 8, 2, 7, 0, 9};
    EXPECT_FALSE(GetDeviceInfo(2, &got));
    EXPECT_NE(gLastError.get().find("Read Device Information Error!"), std::string::npos);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(got.series, 8);
    EXPECT_EQ(got.extra, 9);
    EXPECT_FALSE(ComLockedByThisThread());
}

TEST_F(Connecting, FailedOkLowersTheStationOfTheNewSeriesTo127) {
    auto drive = ModbusDrive(4);
    drive->SetFault(Fault::NoReply);
    CONNECT_INPUT in = Input(MODEL_R7, true, "200");
    in.connectorCN4 = false;
    EXPECT_FALSE(conn.ApplySetting(in, out));
    EXPECT_EQ(GetComm()->Station, 127);

    in.model = MODEL_T;
    EXPECT_FALSE(conn.ApplySetting(in, out));
    EXPECT_EQ(GetComm()->Station, 200);
}

// ---------------------------------------------------------------- the connection object

TEST_F(Connecting, NewComTypeOfAnUnknownTypeLeavesTheObject) {
    const auto before = GetComm();
    EXPECT_FALSE(NewComType(3));
    EXPECT_FALSE(NewComType(0));
    EXPECT_EQ(GetComm(), before);
}

TEST_F(Connecting, NewComTypeFallsBackOnAPlainObjectWhenCreationFails) {
    auto drive = ModbusDrive(4);
    OnLineWithModbus();
    const auto old = GetComm();
    SetComFactoryForTest([](int) -> std::shared_ptr<BASE_COMM> { throw std::runtime_error("no thread left"); });

    EXPECT_FALSE(NewComType(COM_TYPE_ZRW));
    EXPECT_EQ(gLastError.get(), "New Com Failed! Com Type=2 \nno thread left");
    const auto now = GetComm();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, old);
    EXPECT_EQ(dynamic_cast<CKIVO_COMM*>(now.get()), nullptr);
    EXPECT_FALSE(old->IsOpen());
    EXPECT_FALSE(now->OpenCom());  // the plain object refuses everything

    SetComFactoryForTest([](int) { return std::shared_ptr<BASE_COMM>(); });
    EXPECT_FALSE(NewComType(COM_TYPE_KIVO));
    EXPECT_NE(GetComm(), nullptr);
}

TEST_F(Connecting, NewComTypeWaitsForTheTransactionInProgress) {
    auto drive = ModbusDrive(4);
    OnLineWithModbus();
    const auto old = GetComm();
    std::atomic<bool> held{false};
    std::atomic<bool> openToTheEnd{false};
    std::thread worker([&] {
        const bool locked = LockCom(COMLOCK_PARA_THREAD);
        held = true;
        if (!locked) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::uint16_t w = 0;
        openToTheEnd = old->IsOpen() && old->Read_N(REG_P0_00, 1, &w);
        UnlockCom();
    });
    while (!held) std::this_thread::yield();
    const auto t0 = Clock::now();
    EXPECT_TRUE(NewComType(COM_TYPE_KIVO));
    EXPECT_GE(MsSince(t0), 200);
    worker.join();
    EXPECT_TRUE(openToTheEnd);
    EXPECT_NE(GetComm(), old);
    EXPECT_FALSE(old->IsOpen());
    EXPECT_EQ(GetComm()->RetryLimit, 1);
}

// ---------------------------------------------------------------- identification

TEST_F(Connecting, GetDeviceInfoWaitsNoLongerThanTheLockAndSendsNothing) {
    auto drive = ModbusDrive(4);
    OnLineWithModbus();
    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    std::thread holder([&] {
        const bool locked = LockCom(COMLOCK_SCOPE);
        held = true;
        if (!locked) return;
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        UnlockCom();
    });
    while (!held) std::this_thread::yield();
    const auto requests = drive->Requests();
    DeviceID got;
    const auto t0 = Clock::now();
    EXPECT_FALSE(GetDeviceInfo(2, &got));
    const auto waited = MsSince(t0);
    done = true;
    holder.join();
    EXPECT_GE(waited, 4900);
    EXPECT_LT(waited, 7000);
    EXPECT_EQ(gLastError.get().rfind("Can't get com port control!", 0), 0u) << gLastError.get();
    EXPECT_EQ(drive->Requests(), requests);
    EXPECT_EQ(got.family, 0);
}

TEST_F(Connecting, GetDeviceInfoReadsTheExtraWordOfAnR7SOnly) {
    IniSettings()->WriteString("DriveAccess", kHiddenAccessKey, "0x5A5A");
    SimConfig c;
    c.station = 1;
    c.framing = Framing::RTU;
    c.baud = 115200;
    c.series = 8;
    c.firmware = 1010;
    c.extra = 0x1234;
    c.accessWord = 0x5A5A;
    CDriveSim r7s(c);
    ASSERT_TRUE(r7s.Start());
    MapCom(kCom, r7s.PtyPath());
    OnLineWithModbus();

    DeviceID got;
    ASSERT_TRUE(GetDeviceInfo(2, &got)) << gLastError.get();
    EXPECT_EQ(got.DeviceTypeCode(), DEV_R7S);
    EXPECT_EQ(got.firmware, 1010);
    EXPECT_EQ(got.extra, 0x1234);
    EXPECT_FALSE(ComLockedByThisThread());
    EXPECT_EQ(gComLockOwner.load(), 0);

    // Mode 0: the caller holds the lock already.
    r7s.SetConfig([&] {
        SimConfig r7 = c;
        r7.series = 4;
        return r7;
    }());
    ASSERT_TRUE(LockCom(COMLOCK_SCOPE));
    ASSERT_TRUE(GetDeviceInfo(0, &got)) << gLastError.get();
    EXPECT_TRUE(ComLockedByThisThread());
    UnlockCom();
    EXPECT_EQ(got.DeviceTypeCode(), DEV_R7);
    EXPECT_EQ(got.extra, 0);
}

// ---------------------------------------------------------------- T7 protocol switch

TEST_F(Connecting, T7SwitchSetsP305AndStoresTheTriedPortWhenNothingAnswers) {
    auto drive = ModbusDrive(5, 1);
    IniSettings()->WriteInteger("T7J_KIVO", "Port", kCom - 1);
    IniSettings()->WriteInteger("T7J_KIVO", "Baud", kBaud115200);
    IniSettings()->WriteInteger("T7J_KIVO", "Ptrl", kRtu8N2);
    CONNECT_INPUT in = Input(MODEL_T7J, true, "9");
    in.assignPort = false;  // the port of [T7J_KIVO]
    in.portIndex = 0;
    in.assignStation = false;

    EXPECT_EQ(conn.T7_KIVO_P305(in), 2);
    EXPECT_EQ(drive->Reg(kP3_05), 1);
    EXPECT_TRUE(GetComm()->IsOpen());
    EXPECT_EQ(GetComm()->Station, 1);  // taken from P3-00

    EXPECT_EQ(conn.T7_KIVO_P305(in), 1);
    EXPECT_TRUE(GetComm()->IsOpen());

    drive->SetFault(Fault::NoReply);
    in.assignStation = true;
    EXPECT_EQ(conn.T7_KIVO_P305(in), 0);
    EXPECT_FALSE(GetComm()->IsOpen());
    EXPECT_EQ(ReadIni("T7J_KIVO", "Port"), kCom - 1);
    EXPECT_EQ(ReadIni("T7J_KIVO", "Sta"), 9);
    EXPECT_EQ(ReadIni("T7_KIVO", "Sta"), -999);

    in.stationText = "x";
    EXPECT_EQ(conn.T7_KIVO_P305(in), -1);
    EXPECT_EQ(gLastError.get(), "TSetting_F::T7_KIVO_P305() Failed: \nStation number must be an interger");
}

// ---------------------------------------------------------------- USB route

TEST_F(Connecting, UsbRouteConnectsAnR7OnCn4) {
    auto drive = UsbDrive(4, 3);
    gDevIdx = MODEL_R7;
    CONNECT_INPUT in = Input(MODEL_R7, true, "127");
    in.connectorCN4 = true;
    in.devListCom = kUsbCom;

    ASSERT_TRUE(conn.ApplySetting(in, out)) << gLastError.get();
    auto comm = GetComm();
    EXPECT_NE(dynamic_cast<CZRW_COMM*>(comm.get()), nullptr);
    EXPECT_TRUE(gOnLine);
    EXPECT_EQ(gDevice.DeviceTypeCode(), DEV_R7);
    EXPECT_EQ(gDevice.firmware, 1005);
    EXPECT_EQ(comm->Station, 3);  // P3-00 of the drive that answered station 255
    EXPECT_EQ(comm->RetryLimit, 3);
    EXPECT_EQ(out.mainCaption, "Norva KIVO-Soft - KIVO-R7 Servo");
    EXPECT_EQ(out.onOffPicture, true);
    EXPECT_FALSE(out.checkOffLine);
    EXPECT_EQ(ReadIni("Dev4", "Port"), kUsbCom - 1);
    EXPECT_EQ(ReadIni("Dev4", "Baud"), 401);
    EXPECT_EQ(ReadIni("Dev4", "Protocol"), 6);
    EXPECT_EQ(ReadIni("Dev4", "Sta"), 3);
    EXPECT_EQ(log, std::vector<std::string>{"Connect COM try:0"});

    // Off-line through the same route: the port closes, the caption stays.
    bool released = false;
    conn.Hooks.releaseTuningPanel = [&] { released = true; };
    out = {};
    in.online = false;
    EXPECT_EQ(conn.Connect(in, out), 1);
    EXPECT_TRUE(released);
    EXPECT_FALSE(gOnLine);
    EXPECT_FALSE(GetComm()->IsOpen());
    EXPECT_EQ(out.mainCaption, "Norva KIVO-Soft - KIVO-R7 Servo");
    EXPECT_EQ(status[3], "OFF Line");
}

TEST_F(Connecting, UsbRouteTakesStations1To127And255Only) {
    auto drive = UsbDrive(4, 127);
    struct Case {
        const char* text;
        int result;
    };
    for (const Case k : {Case{"200", 0}, Case{"0", 0}, Case{"128", 0}, Case{"255", 1}, Case{"127", 1}}) {
        SCOPED_TRACE(k.text);
        CONNECT_INPUT in = Input(MODEL_R7, true, k.text);
        in.manualSetting = true;  // the typed station goes to the drive
        in.portIndex = kUsbCom - 1;
        out = {};
        EXPECT_EQ(conn.Connect(in, out), k.result) << gLastError.get();
        if (k.result == 0) {
            EXPECT_EQ(gLastError.get(),
                      "Connect Device via USB failed! \nStation no. must be within range(1~127)\n\n"
                      "Or press \"Auto Detect\" again!");
            EXPECT_TRUE(out.checkOffLine);
            EXPECT_EQ(status[3], "OFF Line");
        }
        EXPECT_EQ(gOnLine.load(), k.result == 1);
    }
}

TEST_F(Connecting, UsbRouteGivesUpAfterSixTriesWhenP300IsNotAnswered) {
    auto drive = UsbDrive(4, 3);
    drive->SetFault(Fault::NoReply);
    CONNECT_INPUT in = Input(MODEL_R7);
    in.devListCom = kUsbCom;

    EXPECT_EQ(conn.Connect(in, out), 0);
    const std::vector<std::string> tries = {"Connect COM try:0", "Connect COM try:1", "Connect COM try:2",
                                            "Connect COM try:3", "Connect COM try:4", "Connect COM try:5"};
    EXPECT_EQ(log, tries);
    const std::string e = gLastError.get();
    EXPECT_EQ(e.rfind("Connect Device via USB failed! \nThe received data is not correct! \n\n"
                      "Maybe the following information can help you to clear up this problem\u00A0:  \n1. ",
                      0),
              0u)
        << e;
    const std::string tail = " \n\n\n asDegErrTxt=" + gLastCommError.get();
    ASSERT_GE(e.size(), tail.size());
    EXPECT_EQ(e.substr(e.size() - tail.size()), tail);
    EXPECT_FALSE(gOnLine);
    EXPECT_FALSE(GetComm()->IsOpen());
    EXPECT_TRUE(out.checkOffLine);
}

TEST_F(Connecting, UsbRouteWithoutAUsbDeviceNamesTheAutoDetectArea) {
    CONNECT_INPUT in = Input(MODEL_T7);
    in.devListCom = 0;
    EXPECT_EQ(conn.Connect(in, out), 0);
    EXPECT_EQ(gLastError.get(),
              "Connect Device via USB failed! \nNo devices found! \n"
              "Please select one COM port in the \"Auto Detect\" area! \nOr press \"Auto Detect\" again!");
}

TEST_F(Connecting, UsbRouteClearsP308OnlyWhenItIsSet) {
    std::uint64_t requests[2] = {};
    for (int set = 0; set < 2; ++set) {
        auto drive = UsbDrive(4, 3);
        drive->SetReg(kP3_08, static_cast<std::uint16_t>(set));
        CONNECT_INPUT in = Input(MODEL_R7);
        in.devListCom = kUsbCom;
        ASSERT_EQ(conn.Connect(in, out), 1) << gLastError.get();
        EXPECT_EQ(drive->Reg(kP3_08), 0);
        GetComm()->CloseCom();
        requests[set] = drive->Requests();
    }
    EXPECT_EQ(requests[1], requests[0] + 1);  // the one write of P3-08
}

TEST_F(Connecting, UsbRouteWarnsAtTheThirdFailedOpening) {
    SetHWErrorNo(2);  // two failed openings in earlier runs
    CONNECT_INPUT in = Input(MODEL_R7);
    in.devListCom = 9;  // no device has COM9
    EXPECT_EQ(conn.Connect(in, out), 0);
    EXPECT_EQ(gLastError.get(), TooManyFailuresText() + " \nOr press \"Auto Detect\" again!");
    EXPECT_EQ(GetHWErrorNo(), 0);
    EXPECT_FALSE(gOnLine);
    EXPECT_TRUE(out.checkOffLine);
}

TEST_F(Connecting, OkWithP305Is1SwitchesTheDriveThenConnectsOverUsb) {
    auto rs232 = ModbusDrive(5);
    auto usb = UsbDrive(5, 1);
    IniSettings()->WriteInteger("T7_KIVO", "Baud", kBaud115200);
    IniSettings()->WriteInteger("T7_KIVO", "Ptrl", kRtu8N2);
    gDevIdx = MODEL_T7;
    CONNECT_INPUT in = Input(MODEL_T7);
    in.t7ComType = 1;
    in.devListCom = kUsbCom;

    ASSERT_TRUE(conn.ApplySetting(in, out)) << gLastError.get();
    EXPECT_EQ(rs232->Reg(kP3_05), 1);
    EXPECT_NE(dynamic_cast<CZRW_COMM*>(GetComm().get()), nullptr);
    EXPECT_EQ(GetComm()->BaudIndex, 7);
    EXPECT_EQ(gDevice.DeviceTypeCode(), DEV_T7);
    EXPECT_TRUE(gOnLine);
    EXPECT_EQ(ReadIni("Dev5", "Baud"), 7);
}

// ---------------------------------------------------------------- USB connection test

TEST_F(Connecting, UsbTestFindsTheDriveBehindASilentPort) {
    PtyPeer silent;  // opens, never answers
    MapCom(kCom, silent.Path());
    auto drive = UsbDrive(4, 12);
    conn.Hooks.updateDevList = [] {
        gDeviceList = {ST_DEVICE{kCom, 0, "CP2102 (COM5)", "1-1"}, ST_DEVICE{kUsbCom, 0, "CP2102 (COM7)", "1-2"}};
        return std::vector<std::string>{"[COM5] : 1-1", "[COM7] : 1-2"};
    };

    EXPECT_EQ(conn.Test_Connect_ZWR(out, 4), 1) << gLastError.get();
    EXPECT_EQ(out.devListEntries->size(), 2u);
    EXPECT_EQ(out.devListIndex, 1);
    EXPECT_TRUE(out.devListChanged);
    EXPECT_EQ(out.portListIndex, kUsbCom - 1);
    EXPECT_EQ(out.stationText, "12");
    EXPECT_EQ(GetComm()->Station, 12);
    EXPECT_EQ(GetComm()->PortIndex, kUsbCom - 1);
    EXPECT_EQ(GetComm()->BaudIndex, 401);
    EXPECT_FALSE(out.selDevInfText.has_value());

    drive->SetFault(Fault::NoReply);
    out = {};
    EXPECT_EQ(conn.Test_Connect_ZWR(out, 4), 0);
    EXPECT_EQ(out.selDevInfText, "No devices found!");
    EXPECT_TRUE(out.selDevInfRed);
    EXPECT_EQ(out.devListIndex, -1);
    EXPECT_FALSE(GetComm()->IsOpen());

    SetHWErrorNo(3);
    EXPECT_EQ(conn.Test_Connect_ZWR(out, 5), -1);
    EXPECT_EQ(gLastError.get(), "#C102.002 \n" + TooManyFailuresText());
    EXPECT_EQ(gLastCommError.get(), "TSetting_F::Test_Connect_ZWR() Failed: \n" + TooManyFailuresText());
    EXPECT_EQ(GetHWErrorNo(), 0);
}

}  // namespace
