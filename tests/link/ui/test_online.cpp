// Going on-line and off-line as the user does: the main window, the settings
// dialog and a simulated drive on the USB route.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <thread>
#include <cstdlib>
#include <memory>

#include "DriveSim.h"
#include "link/PtyPeer.h"
#include "link/ComLock.h"
#include "link/PortList.h"
#include "link/ThdBackground.h"
#include "link/ui/Setting.h"
#include "shell/ui/MAIN.h"
#include "shell/MainState.h"
#include "shell/Routines.h"

using namespace kivo;
using namespace kivo::test;
using kivo::sim::CDriveSim;
using kivo::sim::Framing;
using kivo::sim::SimConfig;

namespace {

constexpr int kCom = 7;

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

class OnLine : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
        gOnLine = false;
        gDevice.Clear();
        TSetting_F::askUser = [](const std::string&, bool) { return false; };
        main = std::make_unique<TMain_F>();
        setting = std::make_unique<TSetting_F>(main.get(), main->gBgThread.get());
        ConnectMainWindow(*main, *setting);
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    void TearDown() override {
        SetShowMsgHandler(nullptr);
        if (auto c = GetComm()) c->CloseCom();
        setting.reset();
        main.reset();
        gComm = std::make_shared<BASE_COMM>();
        unsetenv("KIVO_LOCK_DIR");
        LinkTest::TearDown();
    }
    // An R7 on the USB route, chosen by hand in the dialog.
    std::unique_ptr<CDriveSim> R7OnUsb() {
        SimConfig c;
        c.station = 1;
        c.framing = Framing::RTU;
        c.baud = 921600;
        c.series = 4;
        c.firmware = 1003;
        c.zrw = true;
        auto s = std::make_unique<CDriveSim>(c);
        EXPECT_TRUE(s->Start());
        MapCom(kCom, s->PtyPath());
        setting->cbDevType->setCurrentIndex(4);
        setting->cbDevTypeChange();
        setting->cbUserSetUSB->setChecked(true);
        setting->cbUserSetUSBClick();
        setting->cbxPort->setCurrentIndex(kCom - 1);
        setting->cbxStation->setEditText("1");
        return s;
    }
    // A T on the Modbus route at 38400, 8N2 RTU, chosen in the dialog.
    std::unique_ptr<CDriveSim> TOnModbus() {
        SimConfig c;
        c.station = 1;
        c.baud = 38400;
        c.series = 2;
        auto s = std::make_unique<CDriveSim>(c);
        EXPECT_TRUE(s->Start());
        MapCom(kCom, s->PtyPath());
        setting->cbDevType->setCurrentIndex(3);
        setting->cbDevTypeChange();
        setting->cbxPort->setCurrentIndex(kCom - 1);
        setting->cbxStation->setEditText("1");
        setting->cbxBaud->setCurrentIndex(3);
        setting->cbxProtocol->setCurrentIndex(6);
        return s;
    }
    std::unique_ptr<TMain_F> main;
    std::unique_ptr<TSetting_F> setting;
    std::vector<std::string> shown;
};

TEST_F(OnLine, F3AndF4GoOnLineAndOffLineOverUsb) {
    auto sim = R7OnUsb();
    ASSERT_EQ(main->connectRoute(true), 1) << gLastError.get();  // F3
    EXPECT_TRUE(gOnLine);
    EXPECT_EQ(gDevice.DeviceTypeCode(), DEV_R7);
    EXPECT_EQ(gDevice.firmware, 1003);
    EXPECT_EQ(main->windowTitle(), "Norva KIVO-Soft - KIVO-R7 Servo");
    EXPECT_EQ(main->statusPanel(3)->text(), "ON Line");
    ASSERT_EQ(main->connectRoute(false), 1);  // F4
    EXPECT_FALSE(gOnLine);
    EXPECT_EQ(main->statusPanel(3)->text(), "OFF Line");
    EXPECT_TRUE(shown.empty()) << shown[0];
}

TEST_F(OnLine, UnpluggingTheDriveTakesTheProgramOffLine) {
    auto sim = R7OnUsb();
    ASSERT_EQ(main->connectRoute(true), 1) << gLastError.get();
    ASSERT_TRUE(gOnLine);
    sim->Stop();  // the cable is pulled
    QElapsedTimer t;
    t.start();
    while (gOnLine && t.elapsed() < 15000) Pump(50);
    EXPECT_FALSE(gOnLine);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().rfind("Unable to access device!  Switch to off-line!", 0), 0u) << shown.back();
    EXPECT_TRUE(setting->rbOffLine->isChecked());
    EXPECT_EQ(main->statusPanel(3)->text(), "OFF Line");
}

TEST_F(OnLine, APortLostOnTheModbusRouteTakesTheProgramOffLine) {
    auto sim = TOnModbus();
    setting->rbOnLine->setChecked(true);
    ASSERT_TRUE(setting->ApplySetting()) << gLastError.get();
    ASSERT_TRUE(gOnLine);
    ASSERT_EQ(main->statusPanel(3)->text(), "ON Line");
    sim->Stop();  // the cable's bridge is pulled: the port cannot be opened again
    shown.clear();
    std::uint16_t w[2] = {};
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(GetComm()->Read_N(0x0000, 2, w));  // as a worker reads
    QElapsedTimer t;
    t.start();
    while (gOnLine && t.elapsed() < 15000) Pump(50);
    Pump(100);
    EXPECT_FALSE(gOnLine);
    EXPECT_EQ(main->statusPanel(3)->text(), "OFF Line");
    ASSERT_EQ(shown.size(), 1u) << shown.back();  // said once, however many reads failed
    EXPECT_EQ(shown[0].rfind("Unable to access device!  Switch to off-line!", 0), 0u) << shown[0];
}

TEST_F(OnLine, OkTakesTheUsbRouteForAnR7OnCN4) {
    auto sim = R7OnUsb();
    setting->cbUserSetUSB->setChecked(false);
    setting->cbUserSetUSBClick();
    setting->rbCN4->setChecked(true);
    // The bridge the port scan found, as the device list shows it.
    gDeviceList = {ST_DEVICE{kCom, 0, "CP2102 USB to UART Bridge Controller (COM7)", "1-1.2"}};
    setting->cbDevList->clear();
    setting->cbDevList->addItem("[COM7] : 1-1.2");
    setting->cbDevList->setCurrentIndex(0);
    setting->rbOnLine->setChecked(true);
    ASSERT_TRUE(setting->ApplySetting()) << gLastError.get();
    EXPECT_TRUE(gOnLine);
    EXPECT_EQ(GetComm()->PortIndex, kCom - 1);
    EXPECT_EQ(GetComm()->BaudIndex, 401);
    EXPECT_EQ(GetComm()->RetryLimit, 3);
    EXPECT_EQ(main->windowTitle(), "Norva KIVO-Soft - KIVO-R7 Servo");
    gDeviceList.clear();
}

// A detection against a port where nothing answers, left by Esc, then the
// program ends: the detection stops before the dialog goes, nothing reads its
// job record afterwards, and the port lock is free.
TEST_F(OnLine, EscDuringADetectionStopsItBeforeTheProgramEnds) {
    PtyPeer silent;  // nobody answers on it
    MapCom(kCom, silent.Path());
    setting->show();
    setting->cbDevType->setCurrentIndex(3);  // KIVO-T
    setting->cbDevTypeChange();
    setting->cbAssignPort->setChecked(true);
    setting->cbxPort->setCurrentIndex(kCom - 1);
    setting->cbxStation->setEditText("1");
    setting->bbAutoDetcClick();
    ASSERT_TRUE(main->gBgThread->Busy());
    Pump(300);  // a few combinations tried
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(setting.get(), &esc);
    EXPECT_FALSE(setting->isVisible());
    EXPECT_FALSE(main->gBgThread->UsesJob(&setting->inf)) << "the detection must be over when the dialog is gone";
    // The thread itself goes idle a moment later.
    QElapsedTimer idle;
    idle.start();
    while (main->gBgThread->Busy() && idle.elapsed() < 10000) Pump(10);
    EXPECT_FALSE(main->gBgThread->Busy());
    EXPECT_EQ(setting->bbAutoDetc->text(), "Start Auto Detect");
    EXPECT_TRUE(setting->bbOK->isEnabled());
    Pump(100);
    EXPECT_TRUE(shown.empty()) << shown[0];  // no late result of a closed dialog

    // The program ends: the dialog first, the main window and its worker after.
    setting.reset();
    Pump(300);
    main.reset();
    EXPECT_EQ(gComLockOwner.load(), 0);
    bool freeLock = false;
    std::thread([&] { freeLock = CComObjectSwap(COMLOCK_SETTING_FORM, 200).Locked(); }).join();
    EXPECT_TRUE(freeLock);
}

}  // namespace

namespace {

// On-line, the user picks another port that maps to a device no longer
// there, then OK while a worker holds the port lock: the first OK says why
// that port does not open, on both routes, not what the lock was doing.
TEST_F(OnLine, ChangingThePortWhileOnLineNamesTheCause) {
    for (const bool usb : {false, true}) {
        SCOPED_TRACE(usb ? "R7 on USB" : "T on Modbus");
        std::unique_ptr<CDriveSim> sim = usb ? R7OnUsb() : TOnModbus();
        setting->rbOnLine->setChecked(true);
        ASSERT_TRUE(setting->ApplySetting()) << gLastError.get();
        ASSERT_TRUE(gOnLine);
        MapCom(kCom + 1, "/dev/ttyUSB97");
        setting->FormActivate();  // the dialog opened again
        setting->cbxPort->setCurrentIndex(kCom);

        std::atomic<bool> held{false}, done{false};
        std::thread worker([&] {
            CComObjectSwap hold(COMLOCK_SCOPE);
            held = hold.Locked();
            while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        shown.clear();
        setting->bbOKClick();
        done = true;
        worker.join();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("COM8 (/dev/ttyUSB97): [2]No such file or directory"), std::string::npos)
            << shown[0];
        EXPECT_EQ(shown[0].find("com port control"), std::string::npos) << shown[0];
        EXPECT_FALSE(gOnLine);
    }
}

}  // namespace
