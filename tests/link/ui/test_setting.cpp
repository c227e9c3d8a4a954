// The settings dialog under the offscreen platform, against the simulated
// drive where it talks to one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <map>
#include <memory>

#include "DriveSim.h"
#include "StretchedComm.h"
#include "link/PtyPeer.h"
#include "link/PortList.h"
#include "platform/FakeSysfs.h"
#include "link/Comm_kivo.h"
#include "link/ui/Setting.h"
#include "shell/ui/Controls.h"
#include "link/ThdBackground.h"
#include <QElapsedTimer>
#include <map>
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/ui/MAIN.h"
#include "shell/Routines.h"

using namespace kivo;
using namespace kivo::test;
using kivo::sim::CDriveSim;
using kivo::sim::Framing;
using kivo::sim::SimConfig;

namespace {

constexpr int kCom = 4;

class SettingDialog : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        gComm = std::make_shared<BASE_COMM>();
        gOnLine = false;
        gDevice.Clear();
        gScopeRunning = 0;
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        TSetting_F::askUser = [this](const std::string& t, bool) {
            asked.push_back(t);
            return false;
        };
    }
    void TearDown() override {
        SetShowMsgHandler(nullptr);
        if (auto c = GetComm()) c->CloseCom();
        gComm = std::make_shared<BASE_COMM>();
        LinkTest::TearDown();
    }
    // A drive of `series` at 115200, RTU 8N2, station 1, and gComm connected to it.
    std::unique_ptr<CDriveSim> Drive(int series) {
        SimConfig c;
        c.station = 1;
        c.framing = Framing::RTU;
        c.baud = 115200;
        c.series = static_cast<std::int16_t>(series);
        auto s = std::make_unique<CDriveSim>(c);
        EXPECT_TRUE(s->Start());
        MapCom(kCom, s->PtyPath());
        auto comm = std::make_shared<kivo::test::CStretchedComm>();
        comm->PortIndex = kCom - 1;
        comm->BaudIndex = 5;
        comm->ProtocolIndex = 6;
        comm->Station = 1;
        gComm = comm;
        return s;
    }
    std::vector<std::string> shown;
    std::vector<std::string> asked;
};

TEST_F(SettingDialog, FirstRunOpensOnTheLanguagePage) {
    TSetting_F first;
    EXPECT_EQ(first.PageControl1->currentWidget(), first.TabSheet_Lang);
    EXPECT_EQ(IniSettings()->ReadInteger("Global", "First", 0), 1);
    Open(0);  // read again from disk: it was saved
    EXPECT_EQ(IniSettings()->ReadInteger("Global", "First", 0), 1);
    TSetting_F second;
    EXPECT_EQ(second.PageControl1->currentWidget(), second.TabSheet_USB);
    EXPECT_EQ(second.cbDevType->count(), 7);
    EXPECT_EQ(second.cbDevType->itemText(6), "KIVO-T7J");
}

TEST_F(SettingDialog, ConstructionTakesTheStoredConnection) {
    IniSettings()->WriteString("Global", "DevIdx", "4");  // no section Dev4
    TSetting_F d;
    auto comm = GetComm();
    EXPECT_EQ(comm->PortIndex, 1);
    EXPECT_EQ(comm->Station, 1);
    EXPECT_EQ(comm->BaudIndex, 3);
    EXPECT_EQ(comm->ProtocolIndex, 6);
    EXPECT_EQ(gDevIdx, 4);
}

TEST_F(SettingDialog, DetectionProgressAndButtons) {
    TSetting_F d;
    d.pbAuto->setRange(0, 54);
    d.OnBgThreadMessage(1001, 3 * 0x10000 + 2 * 0x100 + 6);
    EXPECT_EQ(d.cbxPort->currentText().toStdString(), "COM4");
    EXPECT_EQ(d.cbxBaud->currentIndex(), 2);
    EXPECT_EQ(d.cbxProtocol->currentIndex(), 6);
    EXPECT_EQ(d.pbAuto->value(), 1);
    d.SetDetectButtons(false);
    EXPECT_EQ(d.bbAutoDetc->text(), "Stop Auto Detect");
    EXPECT_FALSE(d.bbOK->isEnabled());
    gLastError = "nothing found";
    d.OnBgThreadMessage(1002, 0);
    EXPECT_EQ(d.bbAutoDetc->text(), "Start Auto Detect");
    EXPECT_TRUE(d.bbOK->isEnabled());
    EXPECT_EQ(shown, std::vector<std::string>{"nothing found"});
}

TEST_F(SettingDialog, WriteToDriveOnAT) {
    TSetting_F d;  // takes the stored connection into gComm; the drive's comes next
    auto sim = Drive(2);
    d.cbDevType->setCurrentIndex(3);  // KIVO-T
    d.cbxStation->setEditText("9");
    d.cbxBaud->setCurrentIndex(4);
    d.cbxProtocol->setCurrentIndex(7);
    d.bbWriteComClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Set Com Port Satation, Baud Rate, Protocol Successfully!");
    // Each write went out at the settings in force before it.
    EXPECT_EQ(sim->Reg(0x0300), 9);
    EXPECT_EQ(sim->Reg(0x0301), 4);
    EXPECT_EQ(sim->Reg(0x0302), 7);
    auto comm = GetComm();
    EXPECT_EQ(comm->Station, 9);
    EXPECT_EQ(comm->BaudIndex, 4);
    EXPECT_EQ(comm->ProtocolIndex, 7);
}

TEST_F(SettingDialog, WriteToDriveOnAnR7WritesTheStationOnly) {
    TSetting_F d;
    auto sim = Drive(4);
    const std::uint16_t baudBefore = sim->Reg(0x0302);
    d.cbDevType->setCurrentIndex(4);
    d.cbxStation->setEditText("200");  // no range check on the R7: the drive decides
    d.bbWriteComClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(
        shown[0].rfind("Set Com Port Satation, Baud Rate, Protocol Successfully!\n\nStation has been changed!", 0), 0u)
        << shown[0];
    EXPECT_EQ(sim->Reg(0x0300), 200);
    EXPECT_EQ(sim->Reg(0x0302), baudBefore);
}

TEST_F(SettingDialog, WriteToDriveRefusals) {
    TSetting_F d;
    d.cbDevType->setCurrentIndex(0);
    d.cbxStation->setEditText("200");
    d.bbWriteComClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Write Error!\nStation no. must be within range)(1~127)");
    gScopeRunning = 1;
    d.bbWriteComClick();
    EXPECT_EQ(shown.back(), "Scope is Running!");
    gScopeRunning = 0;
}

TEST_F(SettingDialog, CloseAndCancelGiveAnIdentityWhenNoneWasRead) {
    {
        TSetting_F d;
        d.cbDevType->setCurrentIndex(2);  // KIVO-RT
        d.FormClose();
        EXPECT_EQ(gDevice.family, 3);
        EXPECT_EQ(gDevice.series, 1);
        EXPECT_EQ(gDevice.subtype, 4);
    }
    gDevice.Clear();
    TSetting_F d;
    d.bbCancelClick();
    EXPECT_EQ(gDevice.DeviceTypeCode(), DEV_R7);
}

TEST_F(SettingDialog, ModelLayout) {
    TSetting_F d;
    d.cbDevType->setCurrentIndex(3);
    d.cbDevTypeChange();
    EXPECT_FALSE(d.cbxBaud->isHidden());
    EXPECT_TRUE(d.cbUserSetUSB->isHidden());
    EXPECT_EQ(gDevIdx, 3);
    d.cbDevType->setCurrentIndex(4);
    d.cbDevTypeChange();
    EXPECT_TRUE(d.cbxBaud->isHidden());
    EXPECT_FALSE(d.cbUserSetUSB->isHidden());
    EXPECT_FALSE(d.cbAssignPort->isEnabled());
    EXPECT_EQ(d.cbxStation->currentText(), "127");
}

TEST_F(SettingDialog, OkGoesOnLineByTheModbusRoute) {
    TSetting_F d;
    auto sim = Drive(2);  // a KIVO-T at 115200, RTU 8N2, station 1
    CONNECT_OUTPUT seen;
    d.onMainWindowOutput = [&](const CONNECT_OUTPUT& out) { seen = out; };
    d.cbDevType->setCurrentIndex(3);
    d.cbDevTypeChange();  // as a choice in the list does
    d.rbOnLine->setChecked(true);
    d.cbxPort->setCurrentIndex(kCom - 1);
    d.cbxStation->setEditText("1");
    d.cbxBaud->setCurrentIndex(5);
    d.cbxProtocol->setCurrentIndex(6);
    ASSERT_TRUE(d.ApplySetting()) << gLastError.get();
    EXPECT_TRUE(gOnLine);
    EXPECT_EQ(gDevice.DeviceTypeCode(), DEV_T);
    EXPECT_EQ(GetComm()->RetryLimit, 3);
    ASSERT_TRUE(seen.onOffPicture.has_value());
    EXPECT_TRUE(*seen.onOffPicture);
    // The connection settings are kept for the model.
    EXPECT_EQ(ReadComSetting(3, true).baud, 5);

    // Off-line again: the port is closed and the model's identity stays.
    d.rbOffLine->setChecked(true);
    ASSERT_TRUE(d.ApplySetting());
    EXPECT_FALSE(gOnLine);
    EXPECT_FALSE(GetComm()->IsOpen());
}

TEST_F(SettingDialog, OkWithASilentDriveFailsClearly) {
    TSetting_F d;
    auto sim = Drive(2);
    sim->SetFault(kivo::sim::Fault::NoReply);
    d.cbDevType->setCurrentIndex(3);
    d.rbOnLine->setChecked(true);
    d.cbxPort->setCurrentIndex(kCom - 1);
    d.cbxStation->setEditText("1");
    d.cbxBaud->setCurrentIndex(5);
    d.cbxProtocol->setCurrentIndex(6);
    EXPECT_FALSE(d.ApplySetting());
    EXPECT_FALSE(gOnLine);
    EXPECT_NE(gLastError.get().find("Read Device Information Error!"), std::string::npos) << gLastError.get();
}

TEST_F(SettingDialog, AutoDetectFindsTheDriveInTheBackground) {
    TAppBackgroundThread worker;
    TSetting_F d(nullptr, &worker);
    SimConfig c;
    c.station = 1;
    c.framing = Framing::RTU;
    c.baud = 38400;
    c.series = 2;
    CDriveSim sim(c);
    ASSERT_TRUE(sim.Start());
    MapCom(kCom, sim.PtyPath());
    d.cbDevType->setCurrentIndex(3);
    d.cbDevTypeChange();
    d.cbAssignPort->setChecked(true);
    d.cbxPort->setCurrentIndex(kCom - 1);
    d.cbxStation->setEditText("1");
    d.bbAutoDetcClick();
    EXPECT_EQ(d.bbAutoDetc->text(), "Stop Auto Detect");
    QElapsedTimer t;
    t.start();
    while (shown.empty() && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Auto Detection Success !");
    EXPECT_EQ(d.cbxPort->currentText().toStdString(), "COM4");
    EXPECT_EQ(d.cbxBaud->currentIndex(), 3);
    EXPECT_EQ(d.cbxProtocol->currentIndex(), 6);
    EXPECT_EQ(d.cbxStation->currentText(), "1");
    EXPECT_EQ(d.bbAutoDetc->text(), "Start Auto Detect");
    EXPECT_TRUE(d.rbOnLine->isChecked());

    // The result's message box hands the activation back when it closes:
    // what was found stays, and OK goes on-line with it.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&d, &activate);
    EXPECT_EQ(d.cbxPort->currentText().toStdString(), "COM4");
    EXPECT_EQ(d.cbxBaud->currentIndex(), 3);
    ASSERT_TRUE(d.rbOnLine->isChecked());
    std::map<int, std::string> status;
    SetStatusTextHandler([&](int panel, const std::string& text) { status[panel] = text; });
    ASSERT_TRUE(d.ApplySetting()) << gLastError.get();
    EXPECT_TRUE(gOnLine);
    EXPECT_EQ(gDevice.DeviceTypeCode(), DEV_T);
    // Closing names the drive that was found.
    d.FormClose();
    SetStatusTextHandler(nullptr);
    EXPECT_EQ(status[3], "ON Line");
    EXPECT_EQ(status[4], "KIVO-T Servo");
}

// "Manual Setting" disables Auto Detect; a model without that choice
// unchecks it, and Auto Detect is usable again, also after the dialog is
// opened once more.
TEST_F(SettingDialog, AutoDetectComesBackWhenTheModelDropsManualSetting) {
    TSetting_F d;
    d.cbDevType->setCurrentIndex(5);  // KIVO-T7
    d.cbDevTypeChange();
    d.cbUserSetUSB->click();
    ASSERT_TRUE(d.cbUserSetUSB->isChecked());
    EXPECT_FALSE(d.bbAutoDetc->isEnabled());
    EXPECT_FALSE(d.gbManulSet->isHidden());
    d.cbDevType->setCurrentIndex(3);  // KIVO-T
    d.cbDevTypeChange();
    EXPECT_FALSE(d.cbUserSetUSB->isChecked());
    EXPECT_TRUE(d.bbAutoDetc->isEnabled());
    EXPECT_FALSE(d.cbAssignPort->isHidden());
    EXPECT_TRUE(d.rgT7ComType->isHidden());
    d.FormActivate();
    EXPECT_TRUE(d.bbAutoDetc->isEnabled());
}

TEST_F(SettingDialog, AutoDetectNeedsAModel) {
    TSetting_F d;
    d.cbDevType->setCurrentIndex(-1);
    d.bbAutoDetcClick();
    EXPECT_EQ(shown, std::vector<std::string>{"Please select one device type before auto-detect!"});
}

TEST_F(SettingDialog, DirectConnectionFromThePropertiesPage) {
    TSetting_F d;
    auto sim = Drive(4);
    d.ComboBox1->setCurrentIndex(kCom - 1);
    d.ComboBox2->setEditText("1");
    d.ComboBox3->setCurrentIndex(5);  // "[5] : 115200"
    d.ComboBox4->setCurrentIndex(6);
    d.cbForceDev->setChecked(true);
    d.Edit2->setText("5");
    d.BitBtn4Click();
    EXPECT_TRUE(gOnLine);
    EXPECT_EQ(gDevice.DeviceTypeCode(), DEV_T7);  // forced over what the drive said
    EXPECT_EQ(GetComm()->RetryLimit, 1);
    EXPECT_TRUE(shown.empty());
}

// The port list shows the ports present when "Show All Port" is unchecked;
// whichever list is shown, the port taken is the one the entry names, and the
// port list leaves the USB device list alone.
TEST_F(SettingDialog, ThePortChosenIsThePortNamedInBothListModes) {
    TempDir tree;
    FakeSysfs fs{tree};
    SetPortsRoot(fs.Roots());
    // COM1 and COM2 are taken by devices gone since: the ports present get
    // higher numbers, so list positions and port numbers differ.
    MapCom(1, "/dev/kivo-gone-1");
    MapCom(2, "/dev/kivo-gone-2");
    SimConfig c;
    c.series = 2;
    CDriveSim sim(c);  // a KIVO-T at 115200, RTU, station 1
    ASSERT_TRUE(sim.Start());
    fs.AddPnpSerial("ttyS0", "00:01", 4);
    fs.AddDevNode("ttyS0");
    fs.AddUsbSerial("ttyUSB0", "1-1.2", 0x10c4, 0xea60, "Silicon Labs", "CP2102 USB to UART Bridge Controller", "0001",
                    "cp210x");
    fs.AddDevNode("ttyUSB0", sim.PtyPath());

    TSetting_F d;
    d.cbDevType->setCurrentIndex(3);
    d.cbDevTypeChange();
    d.UpdateDevList();  // the USB device list: the bridge
    ASSERT_EQ(d.cbDevList->count(), 1);
    EXPECT_EQ(d.cbDevList->itemText(0), "[COM4] : 1-1.2");

    d.cbShowAllPort->setChecked(false);
    d.cbShowAllPortClick();
    ASSERT_EQ(d.cbxPort->count(), 2);
    EXPECT_EQ(d.cbxPort->itemText(0), "COM3");
    d.cbxPort->setCurrentIndex(d.cbxPort->findText("COM4"));
    EXPECT_EQ(d.Input().portIndex, 3);
    // Dropping the port list down scans again and keeps the choice ...
    d.cbxPort->showPopup();
    d.cbxPort->hidePopup();
    EXPECT_EQ(d.cbxPort->currentText().toStdString(), "COM4");
    // ... and the device list still reads its own entries.
    EXPECT_EQ(d.Input().devListCom, 4);

    // Toggling the box keeps the port named.
    d.cbShowAllPort->setChecked(true);
    d.cbShowAllPortClick();
    EXPECT_EQ(d.cbxPort->count(), 254);
    EXPECT_EQ(d.cbxPort->currentText().toStdString(), "COM4");
    d.cbShowAllPort->setChecked(false);
    d.cbShowAllPortClick();
    EXPECT_EQ(d.cbxPort->currentText().toStdString(), "COM4");

    // A detection's progress and a stored port select by number too.
    d.OnBgThreadMessage(1001, 2 * 0x10000 + 5 * 0x100 + 6);
    EXPECT_EQ(d.cbxPort->currentText().toStdString(), "COM3");
    d.cbxPort->setCurrentIndex(d.cbxPort->findText("COM4"));

    // OK goes on-line on COM4, where the drive is.
    d.rbOnLine->setChecked(true);
    d.cbxStation->setEditText("1");
    d.cbxBaud->setCurrentIndex(5);
    d.cbxProtocol->setCurrentIndex(6);
    ASSERT_TRUE(d.ApplySetting()) << gLastError.get();
    EXPECT_EQ(GetComm()->PortIndex, 3);
    EXPECT_EQ(gDevice.DeviceTypeCode(), DEV_T);
    SetPortsRoot({});
    gDeviceList.clear();
}

// A failure names what failed and carries this failure's cause only: a port
// that does not open names its COM number and the device it maps to, on
// both routes; a station that is no number says so, and nothing older.
TEST_F(SettingDialog, FailureTextsNameWhatFailedAndNothingStale) {
    const std::string stale = "Read Failed! Read parameters from Drive failed! : Open_Config_from_CFI() Failed!";
    struct Case {
        const char* what;
        int model;  // 3 KIVO-T: Modbus route; 4 KIVO-R7 on CN4: USB route
        const char* mapTo;
        const char* station;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"Modbus, letters in Station", 3, nullptr, "ab", {"Station number must be an interger"}},
        {"USB, letters in Station", 4, nullptr, "ab", {"Station number must be an interger"}},
        {"Modbus, COM9 not mapped", 3, nullptr, "1", {"COM9", "[Ports]"}},
        {"USB, COM9 not mapped", 4, nullptr, "1", {"COM9", "[Ports]"}},
        {"Modbus, COM9 gone", 3, "/dev/pts/9999", "1", {"COM9", "/dev/pts/9999", "No such file or directory"}},
        {"USB, COM9 gone", 4, "/dev/ttyUSB97", "1", {"COM9", "/dev/ttyUSB97", "No such file or directory"}},
    };  // in this order: a mapping stays for the cases after it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mapTo) MapCom(9, c.mapTo);
        SetHWErrorNo(0);
        TSetting_F d;
        d.cbDevType->setCurrentIndex(c.model);
        d.cbDevTypeChange();
        if (c.model == 4) {
            d.cbUserSetUSB->setChecked(true);
            d.cbUserSetUSBClick();
        }
        d.rbOnLine->setChecked(true);
        d.SelectPort(8);
        d.cbxStation->setEditText(c.station);
        gLastError = stale;
        gLastCommError = stale;
        shown.clear();
        d.bbOKClick();
        ASSERT_EQ(shown.size(), 1u);
        const std::string& text = shown[0];
        for (const std::string& part : c.says)
            EXPECT_NE(text.find(part), std::string::npos) << part << " in:\n" << text;
        EXPECT_EQ(text.find("Open_Config_from_CFI"), std::string::npos) << text;
        // A message box wraps at blanks: no colon may stand after one.
        EXPECT_EQ(text.find(" :"), std::string::npos) << text;
        std::size_t from = 0;
        while (from <= text.size()) {
            const std::size_t end = std::min(text.find('\n', from), text.size());
            const QString line = QString::fromStdString(text.substr(from, end - from)).trimmed();
            EXPECT_NE(line, ":") << "a line of its own in:\n" << text;
            from = end + 1;
        }
    }
}

TEST_F(SettingDialog, ConnectorPicturesChooseTheirConnector) {
    TSetting_F d;
    d.cbDevType->setCurrentIndex(4);  // KIVO-R7, connector choice shown by "Manual Setting"
    d.cbDevTypeChange();
    d.cbUserSetUSB->setChecked(true);
    d.cbUserSetUSBClick();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(d.imgCN3, &press);
    EXPECT_TRUE(d.rbCN3->isChecked());
    EXPECT_FALSE(d.cbxBaud->isHidden()) << "CN3 is the Modbus route: baud and framing are chosen";
    EXPECT_EQ(d.stInf->text().toStdString(), "Scope can't run on-line monitor function if you select CN3 connector!");
    QApplication::sendEvent(d.imgCN4, &press);
    EXPECT_TRUE(d.rbCN4->isChecked());
    EXPECT_TRUE(d.cbxBaud->isHidden());
    EXPECT_TRUE(d.stInf->text().isEmpty());
}

TEST_F(SettingDialog, DriverPageButtons) {
    TempDir tree;
    FakeSysfs fs{tree};  // a machine without the bridge's driver
    SetPortsRoot(fs.Roots());
    TSetting_F d;
    asked.clear();
    d.bbYes->click();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].rfind("You have not yet installed USB driver", 0), 0u) << asked[0];
    d.Action1Execute();
    d.PageControl1->setCurrentWidget(d.tsInstUSBDriver);
    shown.clear();
    d.bbNo->click();
    EXPECT_EQ(shown, std::vector<std::string>{"USB Driver is not installed, it's unable to connect to Servo!"});
    EXPECT_EQ(d.PageControl1->currentWidget(), d.TabSheet_USB);
    SetPortsRoot({});
}

// A KIVO-T7 found by Auto Detect as the user starts it: "Assign Port"
// unchecked, the drive at a line other than the T7 settings stored, on a
// bridge the port scan lists (and numbers COM1), or on a port that is no
// bridge (the simulated drive's pty) chosen in the port list.
TEST_F(SettingDialog, AutoDetectFindsAT7) {
    for (const bool onBridge : {true, false}) {
        SCOPED_TRACE(onBridge ? "on its bridge" : "on the port chosen");
        TempDir tree;
        FakeSysfs fs{tree};
        SetPortsRoot(fs.Roots());
        SimConfig c;
        c.station = 127;
        c.framing = Framing::RTU;
        c.baud = 4800;
        c.series = 5;
        CDriveSim sim(c);
        ASSERT_TRUE(sim.Start());
        if (onBridge) {
            fs.AddUsbSerial("ttyUSB0", "1-1.2", 0x10c4, 0xea60, "Silicon Labs", "CP2102 USB to UART Bridge Controller",
                            "0001", "cp210x");
            fs.AddDevNode("ttyUSB0", sim.PtyPath());
        } else {
            MapCom(5, sim.PtyPath());
        }

        TAppBackgroundThread worker;
        TSetting_F d(nullptr, &worker);
        d.show();
        d.cbDevType->setCurrentIndex(5);
        d.cbDevTypeChange();
        d.rbOnLine->setChecked(true);
        d.rbOnLineClick();
        ASSERT_EQ(d.cbDevList->count(), onBridge ? 1 : 0);
        EXPECT_FALSE(d.cbAssignPort->isChecked());
        if (!onBridge) d.SelectPort(4);
        shown.clear();
        d.bbAutoDetcClick();
        QElapsedTimer t;
        t.start();
        while (shown.empty() && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], "Auto Detection Success !");
        EXPECT_EQ(d.cbxBaud->currentIndex(), 0);
        EXPECT_EQ(d.cbxProtocol->currentIndex(), 6);
        EXPECT_EQ(d.cbxStation->currentText().toStdString(), "127");
        // The panel names what was found.
        EXPECT_EQ(d.stSelDevInf->text().toStdString(),
                  onBridge ? "CP2102 USB to UART Bridge Controller (COM1)" : "COM5");
        EXPECT_EQ(d.cbDevList->currentIndex(), onBridge ? 0 : -1);
        EXPECT_EQ(sim.Reg(0x030A), 1) << "P3-05 := 1: the program's own protocol";
        EXPECT_EQ(IniSettings()->ReadInteger("T7_KIVO", "Baud", -1), 0);
        EXPECT_EQ(IniSettings()->ReadInteger("T7_KIVO", "Port", -1), onBridge ? 0 : 4);
        // The bar stays, at its end, beside what its position text says.
        EXPECT_FALSE(d.pbAuto->isHidden());
        EXPECT_EQ(d.pbAuto->value(), d.pbAuto->maximum());
        EXPECT_EQ(d.stPos->isHidden(), d.pbAuto->isHidden());

        // OK goes on-line with what was found: the drive now speaks the
        // program's own protocol on that port.
        SimConfig zrw = sim.Config();
        zrw.zrw = true;
        zrw.baud = 460800;
        sim.SetConfig(zrw);
        d.rbOnLine->setChecked(true);
        shown.clear();
        d.bbOKClick();
        EXPECT_TRUE(shown.empty()) << shown[0];
        EXPECT_TRUE(gOnLine);
        EXPECT_EQ(GetComm()->PortIndex, onBridge ? 0 : 4);
        EXPECT_EQ(GetComm()->Station, 127);
        EXPECT_EQ(gDevice.DeviceTypeCode(), DEV_T7);
        GetComm()->CloseCom();
        gOnLine = false;
        SetPortsRoot({});
        gDeviceList.clear();
    }
}

// The language stored by an earlier run is the one every window shows from
// the start: its file set is read when the dialog is joined to the main
// window, and OK keeps it, also for a language the group has no item for.
TEST_F(SettingDialog, TheStoredLanguageIsShownFromTheStart) {
    setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
    for (int lang : {2, 4}) {
        SCOPED_TRACE(lang);
        const std::string n = std::to_string(lang);
        dir.write("Caption_" + n + ".ini",
                  "[Main_F]\nCap." + n + "=Main " + n + "\n[Setting_F]\nCap." + n + "=Setting " + n + "\n");
        dir.write("KIVO_SOFT.ini", "[Global]\nFirst=1\nLangSW=" + n + "\n[Dev0]\nPort=5\nSta=9\n");
        gLanguage = 0;
        TMain_F main;
        TSetting_F setting(&main, main.gBgThread.get());
        ConnectMainWindow(main, setting);
        EXPECT_EQ(main.windowTitle().toStdString(), "Main " + n);
        EXPECT_EQ(GetComm()->PortIndex, 5);  // the stored connection, not a fresh object's
        EXPECT_EQ(GetComm()->Station, 9);
        setting.show();
        EXPECT_EQ(setting.windowTitle().toStdString(), "Setting " + n);
        EXPECT_EQ(setting.rdgpLang->itemIndex(), lang < setting.rdgpLang->count() ? lang : -1);
        setting.rbOffLine->setChecked(true);
        setting.bbOK->click();
        EXPECT_EQ(ReadLangSW(), lang);
        EXPECT_EQ(gLanguage.load(), lang);
        EXPECT_EQ(main.windowTitle().toStdString(), "Main " + n);
    }
    unsetenv("KIVO_LOCK_DIR");
}

// OK off-line stores the connection the dialog shows: keys it could not
// read show as the model change reads them, and are stored so; a choice
// made in the lists is stored as made.
TEST_F(SettingDialog, OkOffLineStoresWhatTheDialogShows) {
    IniSettings()->WriteString("Global", "DevIdx", "3");
    for (const auto& [key, value] : std::map<std::string, std::string>{
             {"Port", "COMX"}, {"Sta", "30"}, {"Baud", "xyz"}, {"Protocol", "abc"}})
        IniSettings()->WriteString("Dev3", key, value);
    TSetting_F d;
    d.show();
    ASSERT_EQ(d.ModelIndex(), 3);
    auto stored = [](const char* key) { return IniSettings()->ReadInteger("Dev3", key, -999); };
    auto okOffLine = [&] {
        d.rbOffLine->setChecked(true);
        d.bbOK->click();
        EXPECT_TRUE(shown.empty()) << shown.front();
    };
    EXPECT_EQ(d.cbxPort->currentText(), "COM1");
    EXPECT_EQ(d.cbxStation->currentText(), "30");
    EXPECT_EQ(d.cbxBaud->currentIndex(), 0);
    EXPECT_EQ(d.cbxProtocol->currentText(), "0 : 7,N,2  ( ASCII )");
    okOffLine();
    EXPECT_EQ(stored("Port"), 0);
    EXPECT_EQ(stored("Sta"), 30);
    EXPECT_EQ(stored("Baud"), 0);
    EXPECT_EQ(stored("Protocol"), 0);

    d.show();
    d.SelectPort(kCom - 1);
    d.cbxStation->setEditText("7");
    d.cbxBaud->setCurrentIndex(2);
    d.cbxProtocol->setCurrentIndex(7);
    okOffLine();
    EXPECT_EQ(stored("Port"), kCom - 1);
    EXPECT_EQ(stored("Sta"), 7);
    EXPECT_EQ(stored("Baud"), 2);
    EXPECT_EQ(stored("Protocol"), 7);

    // A station that is no number keeps the link's own.
    d.show();
    d.cbxStation->setEditText("x");
    okOffLine();
    EXPECT_EQ(stored("Sta"), 7);
}

// Boxes that the model change sets in code arrange the dialog as a click
// on them does: the station and port controls go with "Assign Sataion" and
// "Assign Port", and an R7 put back on CN4 shows its USB device list.
TEST_F(SettingDialog, BoxesSetByTheModelChangeArrangeTheDialog) {
    TSetting_F d;
    d.show();
    auto inAuto = [&](QWidget* w) { return d.gbAutoDete->isAncestorOf(w); };
    auto inManual = [&](QWidget* w) { return d.gbManulSet->isAncestorOf(w); };
    auto model = [&](int i) {
        d.cbDevType->setCurrentIndex(i);
        d.cbDevTypeChange();
    };
    model(0);  // KIVO-R
    EXPECT_TRUE(d.cbAssignStat->isChecked());
    EXPECT_FALSE(d.cbAssignStat->isEnabled());
    EXPECT_TRUE(inAuto(d.lbStation) && inAuto(d.cbxStation));
    EXPECT_TRUE(d.cbAssignPort->isChecked());
    EXPECT_TRUE(inAuto(d.lbPort) && inAuto(d.cbxPort) && inAuto(d.cbShowAllPort));
    model(5);  // KIVO-T7 clears both
    EXPECT_FALSE(d.cbAssignPort->isChecked());
    EXPECT_FALSE(d.cbAssignStat->isChecked());
    EXPECT_TRUE(inManual(d.lbPort) && inManual(d.cbxPort) && inManual(d.cbShowAllPort));
    EXPECT_TRUE(inManual(d.lbStation) && inManual(d.cbxStation));
    model(3);  // KIVO-T: the port stays where "Assign Port" left it
    EXPECT_TRUE(inManual(d.cbxPort));
    d.cbAssignPort->click();
    EXPECT_TRUE(inAuto(d.cbxPort));

    model(4);  // KIVO-R7, by hand on CN3, then back to the automatic choice
    d.cbUserSetUSB->setChecked(true);
    d.cbDevTypeChange();
    d.rbCN3->click();
    ASSERT_TRUE(d.cbDevList->isHidden());
    d.cbUserSetUSB->setChecked(false);
    d.cbDevTypeChange();
    EXPECT_TRUE(d.rbCN4->isChecked());
    EXPECT_FALSE(d.cbDevList->isHidden());
    EXPECT_FALSE(d.stSelDevInf->isHidden());
    EXPECT_TRUE(d.pbAuto->isHidden());
    EXPECT_TRUE(d.cbxBaud->isHidden());
    EXPECT_TRUE(d.stInf->text().isEmpty());
}

}  // namespace
