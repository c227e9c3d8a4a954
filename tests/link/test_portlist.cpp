// The port list over fake sysfs trees: the "Ports" records and their COM
// numbers, the device and port lists, the survey's log, the bridge
// functions and the driver check.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/FakeSysfs.h"
#include "link/PortList.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/TextsFixture.h"

using namespace kivo;
using namespace kivo::test;

namespace {

using Lines = std::vector<std::string>;

// Points the port functions at a fake device tree and collects what they report: lines for the log
// memo go to log, message boxes to shown. Tests may therefore compare whole texts without any
// window or hardware.
class PortList : public TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        Open();
        SetPortsRoot(fs.Roots());
        SetPaneHandler(ShellPane::LogMemo, [this](const std::string& t) {
            log.push_back(t);
            return true;
        });
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        gDeviceList.clear();
    }
    // The handlers capture this fixture and the roots lead into its temporary tree, so both are
    // reset before the members go away. The device list is global and would otherwise leak into
    // the next test.
    void TearDown() override {
        SetPortsRoot({});
        SetPaneHandler(ShellPane::LogMemo, nullptr);
        SetShowMsgHandler(nullptr);
        gDeviceList.clear();
        TextsTest::TearDown();
    }
    // Full path of a node in the fake device directory, the form in which the log and the settings
    // name a port.
    std::string Dev(const std::string& tty) const { return (fs.Dev() / tty).string(); }

    // Has to stay above fs, which is built from it: members are initialised in the order of their
    // declaration.
    TempDir tree;
    FakeSysfs fs{tree};
    Lines log, shown;
};

// A pseudo-terminal whose slave stands in for a real port.
class Pty {
public:
    // If any step fails the slave name stays empty, which a test has to check. ptsname returns a
    // static buffer, so the name is copied at once.
    Pty() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0) m_slave = ::ptsname(m_master);
    }
    // Closing the master hangs up the slave, so the object must outlive every use of the slave's
    // path.
    ~Pty() {
        if (m_master >= 0) ::close(m_master);
    }
    const std::string& Slave() const { return m_slave; }

private:
    int m_master = -1;
    std::string m_slave;
};

}  // namespace

TEST_F(PortList, PortsRecordsGetNamesLocationsAndComNumbers) {
    fs.AddStandardSet();
    struct Row {
        const char* name;
        const char* location;
        int port;
    };
    const Row rows[] = {
        {"KIVO R7 Servo (COM1)", "1-2", 1},     // ttyACM0
        {"Communications Port (COM2)", "", 2},  // ttyS0; the placeholder ttyS1 is none
        {"CP2102 USB to UART Bridge Controller (COM3)", "1-1.2", 3},
        {"FT232R USB UART (COM4)", "1-1.3", 4},
        {"USB Serial Device (COM5)", "1-4", 5},  // no product string
    };
    // The rows are in the order of the port index. Odd indexes ask for "ports" and even ones for
    // "Ports", which shows that the class name is compared without regard to case.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ST_DEVICE d;
        ASSERT_EQ(GetPortDeviceInfo(i, i % 2 ? "ports" : "Ports", &d), PORTINFO_FOUND);
        EXPECT_EQ(d.name, rows[i].name);
        EXPECT_EQ(d.location, rows[i].location);
        EXPECT_EQ(d.port, rows[i].port);
    }
    ST_DEVICE d;
    // Five ports have the indexes 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(GetPortDeviceInfo(5, "Ports", &d), PORTINFO_NO_DEVICE);
    EXPECT_EQ(GetPortDeviceInfo(-1, "Ports", &d), PORTINFO_NO_DEVICE);
    // A name left from an earlier call shows that a failed query clears the record instead of
    // leaving stale data in it.
    d.name = "old";
    EXPECT_EQ(GetPortDeviceInfo(0, "Modem", &d), PORTINFO_NO_CLASS);
    EXPECT_EQ(d.name, "");
    EXPECT_EQ(GetPortDeviceInfo(0, "Ports", nullptr), PORTINFO_NO_DEVICE);

    // The numbers are in [Ports] of the settings file.
    CMemIniFile saved(dir.file("KIVO_SOFT.ini"));
    // The key is the COM name and the value the device path. No id link exists in this tree, so
    // the plain node is what gets stored.
    EXPECT_EQ(saved.ReadString("Ports", "COM3", ""), Dev("ttyUSB0"));
    EXPECT_EQ(saved.ReadString("Ports", "COM2", ""), Dev("ttyS0"));
}

TEST_F(PortList, LongProductStringsAreCutWithoutBreakingACharacter) {
    std::string product;
    // 150 characters of two bytes make 300 bytes, and every character boundary lies at an even
    // offset.
    for (int i = 0; i < 150; ++i) product += "\xC3\xA9";  // "é", two bytes each
    fs.AddUsbSerial("ttyUSB0", "1-1", 0x10c4, 0xea60, "", product, "", "cp210x");
    ST_DEVICE d;
    ASSERT_EQ(GetPortDeviceInfo(0, "Ports", &d), PORTINFO_FOUND);
    EXPECT_LE(d.name.size(), ST_DEVICE_NAME_MAX);
    const std::string suffix = " (COM1)";
    // Guards the subtractions below, which are unsigned and would wrap round for a shorter name.
    ASSERT_GT(d.name.size(), suffix.size());
    EXPECT_EQ(d.name.substr(d.name.size() - suffix.size()), suffix);
    // Before the 7 bytes of the suffix only two-byte characters may stand, so an odd length would
    // mean half a character at the end.
    EXPECT_EQ((d.name.size() - suffix.size()) % 2, 0u) << "a two-byte character was cut";
    // The cut has to come out of the product string, because a shortened suffix would lose the COM
    // number.
    EXPECT_EQ(ParseComNumber(d.name), 1);
}

TEST_F(PortList, WithoutSettingsStoreNamesCarryNoComNumber) {
    fs.AddStandardSet();
    // With the settings store gone there is nowhere to keep a number, so the port is still found
    // but gets number 0 and no suffix.
    Free_INI_File();
    ST_DEVICE d;
    ASSERT_EQ(GetPortDeviceInfo(2, "Ports", &d), PORTINFO_FOUND);
    EXPECT_EQ(d.name, "CP2102 USB to UART Bridge Controller");
    EXPECT_EQ(d.port, 0);
}

TEST(PortListNames, BridgeAndPortFiltersAndComNumber) {
    struct Row {
        const char* name;
        bool bridge, port;
        int com;
    };
    // In these rows "(COM" is enough for a port, even without a valid number, while "USB" alone
    // makes a name both bridge and port. "CP210" counts as a bridge only together with "(COM", as
    // the two "CP2102 bridge" rows show.
    const Row rows[] = {
        {"Silicon Labs CP210x USB to UART Bridge (COM5)", true, true, 5},
        {"CP2102 bridge (COM5)", true, true, 5},  // "CP210" with "(COM"
        {"KIVO R7 Servo (COM12)", true, true, 12},
        {"Communications Port (COM1)", false, true, 1},
        {"USB Serial Port", true, true, 0},  // "USB" without "(COM": both lists, no number
        {"CP2102 bridge", false, false, 0},
        {"R7 drive", false, false, 0},
        {"usb serial (COM3)", false, true, 3},  // case matters
        {"Port (COM)", false, true, 0},
        {"Port (COM7", false, true, 0},
        {"Port (COMx)", false, true, 0},
        {"Port (COM 7)", false, true, 0},
        {"Port (COM99999999999)", false, true, 0},
        {"", false, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(IsBridgeDeviceName(r.name), r.bridge);
        EXPECT_EQ(IsPortDeviceName(r.name), r.port);
        // Zero stands for no number: a missing bracket, no digits, a letter, a blank or a value
        // too large for an int all end there instead of raising an error.
        EXPECT_EQ(ParseComNumber(r.name), r.com);
    }
}

TEST_F(PortList, DeviceListTakesBridgesAndPortListTakesEveryPort) {
    fs.AddStandardSet();
    // The on-board port COM2 is left out, so the position in this list is not the COM number minus
    // one.
    EXPECT_EQ(UpdateBridgeDeviceList(), (Lines{"[COM1] : 1-2", "[COM3] : 1-1.2", "[COM4] : 1-1.3", "[COM5] : 1-4"}));
    // The call also fills the global list with the same four records, in the same order as the
    // returned lines.
    ASSERT_EQ(gDeviceList.size(), 4u);
    EXPECT_EQ(gDeviceList[1].name, "CP2102 USB to UART Bridge Controller (COM3)");
    EXPECT_EQ(gDeviceList[1].port, 3);

    std::vector<ST_DEVICE> ports;
    // The records go to the vector passed in; the global list is not replaced by this call.
    EXPECT_EQ(UpdatePortDeviceList(&ports), (Lines{"COM1", "COM2", "COM3", "COM4", "COM5"}));
    ASSERT_EQ(ports.size(), 5u);
    EXPECT_EQ(ports[1].name, "Communications Port (COM2)");
    EXPECT_EQ(gDeviceList.size(), 4u) << "the device list still holds the bridges";
    EXPECT_TRUE(shown.empty());

    // A fixed choice of COM1 to COM254, although the tree holds only five ports.
    const Lines all = AllComPortNames();
    ASSERT_EQ(all.size(), 254u);
    EXPECT_EQ(all.front(), "COM1");
    EXPECT_EQ(all.back(), "COM254");
}

TEST_F(PortList, ComNumbersFollowTheDeviceAcrossRunsAndReplugging) {
    fs.AddStandardSet();
    // The id links below point at these two nodes, so the nodes are made first.
    for (const char* tty : {"ttyUSB0", "ttyUSB1"}) fs.AddDevNode(tty);
    // An id link carries the serial number of the adapter, so it still names the same adapter
    // after the kernel has given it another tty name.
    const std::string cpLink = "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0";
    const std::string ftdiLink = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    fs.AddIdLink(cpLink, "ttyUSB0");
    fs.AddIdLink(ftdiLink, "ttyUSB1");
    EXPECT_EQ(UpdatePortDeviceList(), (Lines{"COM1", "COM2", "COM3", "COM4", "COM5"}));
    const Lines first = UpdateBridgeDeviceList();
    EXPECT_EQ(UpdateBridgeDeviceList(), first) << "a second scan gives the same numbers";

    // Next run: the settings come from the file again; the two adapters
    // were plugged back in the other order, the drive's own port is gone
    // and a new bridge came.
    Open();
    // A second sysfs tree within the same temporary directory plays the machine after the
    // replugging, while the settings file keeps the numbers of the first run.
    FakeSysfs later(tree, "sys2");
    // The adapter with serial 0001 was ttyUSB0 before; its number must follow the link and not the
    // tty name.
    later.AddUsbSerial("ttyUSB1", "1-1.2", 0x10c4, 0xea60, "Silicon Labs", "CP2102 USB to UART Bridge Controller",
                       "0001", "cp210x");
    later.AddUsbSerial("ttyUSB0", "1-1.3", 0x0403, 0x6001, "FTDI", "FT232R USB UART", "A50285BI", "ftdi_sio");
    // No product or serial string and no id link, so only the path ttyUSB10 ties this port to its
    // stored COM5.
    later.AddUsbSerial("ttyUSB10", "1-4", 0x067b, 0x2303, "", "", "", "pl2303");
    // Not in the settings yet. COM1 to COM5 all have an entry there, with COM1 held by the absent
    // drive, so the first free number is 6.
    later.AddUsbSerial("ttyUSB2", "1-5", 0x10c4, 0xea60, "Silicon Labs", "CP2104 USB to UART Bridge Controller", "0002",
                       "cp210x");
    later.AddPnpSerial("ttyS0", "00:01", 4);
    // The old links have to go before the same two names are made again with their targets
    // swapped.
    later.RemoveIdLinks();
    later.AddIdLink(cpLink, "ttyUSB1");
    later.AddIdLink(ftdiLink, "ttyUSB0");
    SetPortsRoot(later.Roots());

    std::vector<ST_DEVICE> ports;
    UpdatePortDeviceList(&ports);
    // Pairs in a vector check the order too. It goes by the number in the tty name: ttyUSB2 comes
    // before ttyUSB10, where a plain text sort would put it after.
    std::vector<std::pair<std::string, int>> got;
    for (const ST_DEVICE& d : ports) got.emplace_back(d.name, d.port);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                       {"Communications Port (COM2)", 2},
                       {"FT232R USB UART (COM4)", 4},                       // now ttyUSB0
                       {"CP2102 USB to UART Bridge Controller (COM3)", 3},  // now ttyUSB1
                       {"CP2104 USB to UART Bridge Controller (COM6)", 6},  // COM1 stays the absent drive's
                       {"USB Serial Device (COM5)", 5},                     // ttyUSB10, by its path
                   }));
    CMemIniFile saved(dir.file("KIVO_SOFT.ini"));
    // What is stored is the link itself and not its target, which is why the entry stays right
    // when the adapter moves to another tty.
    EXPECT_EQ(saved.ReadString("Ports", "COM3", ""), fs.IdLink(cpLink));
    EXPECT_EQ(saved.ReadString("Ports", "COM1", ""), Dev("ttyACM0"));
}

TEST_F(PortList, SurveyLogsTheSerialMapOpenResultsAndBridges) {
    fs.AddStandardSet();
    // The one real terminal in this test. It must stay open over the whole scan, since its slave
    // answers for ttyUSB0.
    Pty pty;
    ASSERT_FALSE(pty.Slave().empty());
    // Makes the fake ttyUSB0 lead to the slave, so opening it succeeds and terminal calls on it
    // work.
    fs.AddDevNode("ttyUSB0", pty.Slave());
    fs.AddDevNode("ttyS0");  // a plain file: opens, but is no terminal
    // Terminal settings as they are before the scan, to be compared with those found afterwards.
    termios before{};
    {
        const int fd = ::open(pty.Slave().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(tcgetattr(fd, &before), 0);
        ::close(fd);
    }
    // A record that no scan could produce shows that the survey, which also lists the bridges,
    // leaves the global list as it found it.
    gDeviceList = {ST_DEVICE{9, 0, "kept", ""}};

    ASSERT_TRUE(ScanComPorts());
    const std::string rule = "=====================";
    // Four parts between rules: the serial map, the result of opening each port, the ports that
    // are no bridges, and the bridges. Error 2 is ENOENT, as those nodes were never made; 25 is
    // ENOTTY, from terminal calls on the plain file ttyS0.
    const Lines expected = {
        rule,
        "Find COM :" + Dev("ttyACM0"),
        "Find COM :" + Dev("ttyS0"),
        "Find COM :" + Dev("ttyUSB0"),
        "Find COM :" + Dev("ttyUSB1"),
        "Find COM :" + Dev("ttyUSB10"),
        rule,
        "Search " + Dev("ttyACM0") + ":COM1",
        " ==> Open Failed! nGetLastErr=2",
        "Search " + Dev("ttyS0") + ":COM2",
        " ==> Open Failed! nGetLastErr=25",
        "Search " + Dev("ttyUSB0") + ":COM3",
        " ==> Open OK!",
        "Search " + Dev("ttyUSB1") + ":COM4",
        " ==> Open Failed! nGetLastErr=2",
        "Search " + Dev("ttyUSB10") + ":COM5",
        " ==> Open Failed! nGetLastErr=2",
        rule,
        "Not ==>Communications Port (COM2)",
        rule,
        "[COM1] : 1-2",
        "[COM3] : 1-1.2",
        "[COM4] : 1-1.3",
        "[COM5] : 1-4",
    };
    EXPECT_EQ(log, expected);
    ASSERT_EQ(gDeviceList.size(), 1u);
    EXPECT_EQ(gDeviceList[0].name, "kept");

    termios after{};
    const int fd = ::open(pty.Slave().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(tcgetattr(fd, &after), 0);
    ::close(fd);
    // Opening a port for the survey must not switch it to raw mode or change its echo, because
    // another program may be using it.
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "the survey must not set the port up";
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(PortList, SurveyWithoutBridgesSaysSo) {
    fs.AddPnpSerial("ttyS0", "00:01", 4);
    ASSERT_TRUE(ScanComPorts());
    // Keeps the index size() - 3 below within the log.
    ASSERT_GE(log.size(), 4u);
    // The log ends with this line, a rule and the closing message, so it is third from the end.
    EXPECT_EQ(log[log.size() - 3], "Not ==>Communications Port (COM1)");
    EXPECT_EQ(log.back(), "No devices found!");
}

TEST_F(PortList, BridgeFunctionsCountOnlyCp210xPorts) {
    fs.AddStandardSet();
    // A second port with the cp210x driver but another product id. The FTDI adapter, the drive and
    // the other ports in the tree do not count, which leaves two devices.
    fs.AddUsbSerial("ttyUSB2", "1-3", 0x10c4, 0xea70, "Silicon Labs", "CP2105 Dual USB to UART Bridge Controller",
                    "0099", "cp210x");
    // A value other than the expected one shows that the call really writes the count.
    std::uint32_t count = 7;
    ASSERT_EQ(CP210x_GetNumDevices(&count), CP210x_SUCCESS);
    EXPECT_EQ(count, 2u);

    std::string s;
    // Devices are addressed by an index among the cp210x ports alone, so ttyUSB2 is number 1 here.
    EXPECT_EQ(CP210x_GetProductString(0, &s, CP210x_RETURN_DESCRIPTION), CP210x_SUCCESS);
    EXPECT_EQ(s, "CP2102 USB to UART Bridge Controller");
    EXPECT_EQ(CP210x_GetProductString(1, &s, CP210x_RETURN_SERIAL_NUMBER), CP210x_SUCCESS);
    EXPECT_EQ(s, "0099");
    EXPECT_EQ(CP210x_GetProductString(1, &s, CP210x_RETURN_FULL_PATH), CP210x_SUCCESS);
    EXPECT_EQ(s, Dev("ttyUSB2"));
    // Valid indexes end at count - 1. The next line has a valid index but an unknown kind of
    // string, which gives a different error.
    EXPECT_EQ(CP210x_GetProductString(2, &s, CP210x_RETURN_DESCRIPTION), CP210x_DEVICE_NOT_FOUND);
    EXPECT_EQ(CP210x_GetProductString(0, &s, 9), CP210x_INVALID_PARAMETER);

    CP210x_HANDLE h = 0;
    ASSERT_EQ(CP210x_Open(0, &h), CP210x_SUCCESS);
    // Handles in use are never 0, so 0 can stand for no device; the failed open below writes it
    // over the 5.
    EXPECT_NE(h, 0u);
    std::uint16_t vid = 0, pid = 0;
    EXPECT_EQ(CP210x_GetDeviceVid(h, &vid), CP210x_SUCCESS);
    EXPECT_EQ(CP210x_GetDevicePid(h, &pid), CP210x_SUCCESS);
    EXPECT_EQ(vid, kBridgeVendorId);
    EXPECT_EQ(pid, kBridgeProductId);
    EXPECT_EQ(CP210x_Close(h), CP210x_SUCCESS);
    // Closing ends the handle for good: a second close and a query of its ids are both refused.
    EXPECT_EQ(CP210x_Close(h), CP210x_INVALID_HANDLE);
    EXPECT_EQ(CP210x_GetDeviceVid(h, &vid), CP210x_INVALID_HANDLE);
    EXPECT_EQ(CP210x_GetDevicePid(0, &pid), CP210x_INVALID_HANDLE);
    CP210x_HANDLE none = 5;
    EXPECT_EQ(CP210x_Open(2, &none), CP210x_DEVICE_NOT_FOUND);
    EXPECT_EQ(none, 0u);

    Lines memo;
    std::uint16_t lastVid = 0, lastPid = 0;
    ASSERT_TRUE(CheckUSBDevice(memo, &lastVid, &lastPid));
    // The ids are printed in decimal: 0x10C4 is 4292, 0xEA60 is 60000 and 0xEA70 is 60016.
    EXPECT_EQ(memo, (Lines{"-------------------", "Total device number=2", "-------------------", "Dev 0 : VID=4292",
                           "Dev 0 : PID=60000", "-------------------", "Dev 1 : VID=4292", "Dev 1 : PID=60016"}));
    // Both results hold the ids of the device visited last, here Dev 1.
    EXPECT_EQ(lastVid, 4292);
    EXPECT_EQ(lastPid, 60016);
}

TEST_F(PortList, BridgeListingReportsAnUnreadableTree) {
    // The sysfs root does not exist, so reading the tree fails, which is different from finding no
    // devices.
    SetPortsRoot({dir.file("no_sys"), "/dev", ""});
    std::uint32_t count = 3;
    EXPECT_NE(CP210x_GetNumDevices(&count), CP210x_SUCCESS);
    // A failed call still sets the count, so the old 3 cannot be taken for a result.
    EXPECT_EQ(count, 0u);
    Lines memo;
    // The return value is true even here; the failure shows only in the memo text.
    ASSERT_TRUE(CheckUSBDevice(memo));
    EXPECT_EQ(memo, (Lines{"-------------------", "Total device number=0", "-------------------",
                           "CheckUSBDevice()::Read Device Failed!"}));
}

TEST(PortListDriver, VersionRule) {
    struct Row {
        const char* version;
        bool present;
        bool old;
    };
    // Versions are compared number by number with 6.3, and parts left out count as 0. So 6.10 is
    // newer, because 10 > 3, while a bare 6 means 6.0 and is old.
    const Row rows[] = {
        {"6.3", true, false},
        {"6.3.0.0", true, false},
        {"6.10", true, false},
        {"7.0", true, false},
        {"10", true, false},
        {" 6 . 3 ", true, false},
        {"6.3.0.0.0.0.9", true, false},  // more than five numbers: the first five count
        {"6.2.9.9.9.99", true, true},
        {"6.2.9", true, true},
        {"5.40", true, true},
        {"6", true, true},
        {"", false, true},  // no driver at all
        {"", true, false},  // the kernel's own driver, which states no version
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.version);
        // The two rows with an empty version differ only in present: a missing driver counts as
        // old, a driver without a version as current.
        EXPECT_EQ(IsUSBDriverOld({r.present, r.version}), r.old);
    }
    std::array<int, 5> v{};
    ASSERT_TRUE(ParseDriverVersion("6.10", v));
    EXPECT_EQ(v, (std::array<int, 5>{6, 10, 0, 0, 0}));
    // Blank text is no version and gives false, while text that is there but malformed throws, as
    // the next loop shows.
    EXPECT_FALSE(ParseDriverVersion("  ", v));
    // A letter, an empty part in the middle, a prefix, an empty part at the end, a number beyond
    // int and a sign are each refused.
    for (const char* bad : {"6.x", "6..3", "v6.3", "6.3.", "99999999999.1", "-6.3"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseDriverVersion(bad, v), KivoError);
    }
}

TEST_F(PortList, DriverCheckAsksAndStartsTheInstallerAsTheUserDecides) {
    fs.AddPnpSerial("ttyS0", "00:01", 4);  // no cp210x in this kernel
    // The texts are compared exactly, so the double blanks and the line breaks belong to what is
    // expected.
    const std::string q1 =
        "You have not yet installed USB driver for communication  cable,\nor the USB driver is old version!\n"
        "It's recommended  to install USB driver of V6.3 in you system!\n\n"
        "Do you want to install / update the USB driver?";
    const std::string q2 =
        "The system may ask you to reboot your computer to make sure your system can run normally after being "
        "installed successfully,\nit's recommended  to save all your documents or programs immediately!";
    const std::string q3 =
        "Warning!\nIf you don't install / update USB driver, it would lead to communication error or program "
        "abnormal! \n\nDo you want to install USB driver again?";
    const std::string cancelled =
        "Installation of USB driver is cancelled!\nIf you want to install USB driver again, please re-open "
        "KIVO_Soft.";
    // No installer was put into the directory, so every path that reaches the start ends in this
    // message. Only its beginning is compared, because the reason after it varies.
    const std::string failed = "Install USB driver failed!, ner:";

    struct Case {
        std::vector<bool> answers;
        Lines asked;
        std::vector<AskButtons> buttons;
        const std::string* shownPrefix;  // null: nothing shown
    };
    // Yes to the first question leads to the reboot notice, where OK starts the installer and
    // Cancel reports the cancelling. No leads to the warning, where Yes starts the installer
    // directly and a second No ends without a message.
    const Case cases[] = {
        {{true, true}, {q1, q2}, {AskButtons::YesNo, AskButtons::OkCancel}, &failed},
        {{true, false}, {q1, q2}, {AskButtons::YesNo, AskButtons::OkCancel}, &cancelled},
        {{false, true}, {q1, q3}, {AskButtons::YesNo, AskButtons::YesNo}, &failed},
        {{false, false}, {q1, q3}, {AskButtons::YesNo, AskButtons::YesNo}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.answers));
        // The fixture collects messages over the whole test, so each case has to start with none.
        shown.clear();
        Lines asked;
        std::vector<AskButtons> buttons;
        std::size_t next = 0;
        const bool ran = CheckUSBDriver([&](const std::string& text, AskButtons b) {
            asked.push_back(text);
            buttons.push_back(b);
            // A question beyond the scripted answers gets false instead of reading past the
            // vector, and the comparison of asked then reports it.
            return next < c.answers.size() && c.answers[next++];
        });
        // True means that the check itself was carried out. A cancelled or failed installation
        // does not change that; an unreadable version does.
        EXPECT_TRUE(ran);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(buttons, c.buttons);
        if (!c.shownPrefix) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            // rfind with position 0 can match only at the start, so this tests the prefix.
            EXPECT_EQ(shown[0].rfind(*c.shownPrefix, 0), 0u) << shown[0];
            // Compares addresses, not texts: the case table points at the very string named
            // failed.
            if (c.shownPrefix == &failed) {
                EXPECT_GT(shown[0].size(), failed.size()) << "the reason follows";
            }
        }
    }
    shown.clear();
    EXPECT_TRUE(CheckUSBDriver(nullptr)) << "no one to ask: nothing is installed";
    EXPECT_TRUE(shown.empty());
}

TEST_F(PortList, DriverCheckLeavesACurrentDriverAlone) {
    fs.AddStandardSet();  // cp210x bound, states no version
    int asked = 0;
    const auto ask = [&](const std::string&, AskButtons) {
        ++asked;
        return true;
    };
    EXPECT_TRUE(CheckUSBDriver(ask));
    fs.SetModuleVersion("cp210x", "6.3.0.0");
    EXPECT_TRUE(CheckUSBDriver(ask));
    // Neither a driver without a version nor one at exactly 6.3 leads to a question.
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(shown.empty());

    fs.SetModuleVersion("cp210x", "6.2.9");
    EXPECT_TRUE(CheckUSBDriver([&](const std::string&, AskButtons) {
        ++asked;
        return false;
    }));
    // The answer is No each time: once to the first question and once to the warning that follows,
    // so the counter goes from 0 to 2.
    EXPECT_EQ(asked, 2) << "an old version is asked about";
}

TEST_F(PortList, DriverCheckReportsAnUnreadableVersion) {
    fs.AddStandardSet();
    fs.SetModuleVersion("cp210x", "6.x");
    int asked = 0;
    // The answer would be Yes, so a wrongly asked question would go on to the installer; the count
    // below must stay 0.
    EXPECT_FALSE(CheckUSBDriver([&](const std::string&, AskButtons) {
        ++asked;
        return true;
    }));
    EXPECT_EQ(asked, 0);
    // The message quotes the version as it was read and then names the part that is no number.
    EXPECT_EQ(shown,
              (Lines{"Check USB Driver installaion failed! \nDriverVersion=6.x\n'x' is not a valid integer value"}));
}

TEST_F(PortList, InstallerBesideTheProgramIsStarted) {
    // The script leaves this file behind, which is the proof that it really ran and was not merely
    // found.
    const std::string marker = dir.file("installer_ran");
    dir.write(kUsbDriverInstaller, "#!/bin/sh\necho started > \"" + marker + "\"\n");
    // A newly written file has no execute permission, and without it the script could not be
    // started.
    std::filesystem::permissions(dir.file(kUsbDriverInstaller), std::filesystem::perms::owner_all);
    EXPECT_TRUE(CheckUSBDriver([](const std::string&, AskButtons) { return true; }));
    EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0]);
    // The installer runs as a process of its own, so the marker may appear after the call has
    // returned. The wait is at most 500 * 10 ms, about 5 s.
    for (int i = 0; i < 500 && !dir.exists("installer_ran"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(dir.exists("installer_ran"));
}
