// The ports layer against fake sysfs trees: which ttys are ports, the USB
// records, drivers and their versions, the by-id links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSysfs.h"
#include "TempDir.h"
#include "platform/ports/Ports.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// Returns a pointer into the caller's vector, so it holds only while that vector lives and is not
// changed. An unknown name gives nullptr, which is why the tests assert on the result before they
// read through it.
const SERIAL_PORT_INFO* Find(const std::vector<SERIAL_PORT_INFO>& ports, const std::string& tty) {
    for (const auto& p : ports)
        if (p.ttyName == tty) return &p;
    return nullptr;
}

}  // namespace

TEST(Ports, ListsRealPortsInNaturalOrderWithTheirRecords) {
    TempDir dir;
    FakeSysfs fs(dir);
    fs.AddStandardSet();
    // The last argument is what separates the two UARTs: ttyS4 with 4 is expected in the list,
    // ttyS5 with 0 must be left out.
    fs.AddSerialBase("ttyS4", "00:02", 4);  // newer kernels' layout
    fs.AddSerialBase("ttyS5", "00:03", 0);  // its placeholder
    // Only this module states a version, so of all the rows below just ttyUSB1, which it drives,
    // expects one.
    fs.SetModuleVersion("ftdi_sio", "1.6.0");

    // Starts at false so that the assertion proves the call itself set it.
    bool ok = false;
    const auto ports = EnumSerialPorts(fs.Roots(), &ok);
    ASSERT_TRUE(ok);
    std::vector<std::string> names;
    for (const auto& p : ports) names.push_back(p.ttyName);
    // Comparing the whole vector checks the order, the missing entries and the absence of extra
    // ones in one step.
    EXPECT_EQ(names, (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyS4", "ttyUSB0", "ttyUSB1", "ttyUSB10"}))
        << "no virtual terminal, no placeholder UART";

    struct Row {
        const char* tty;
        bool usb;
        unsigned vid, pid;
        const char *manufacturer, *product, *serial, *usbPath, *driver, *version;
    };
    // A device without USB strings, such as ttyUSB10, expects empty fields but still has its ids
    // and its usbPath. The on-board ports expect zero ids and an empty usbPath.
    const Row rows[] = {
        {"ttyUSB0", true, 0x10c4, 0xea60, "Silicon Labs", "CP2102 USB to UART Bridge Controller", "0001", "1-1.2",
         "cp210x", ""},
        {"ttyUSB1", true, 0x0403, 0x6001, "FTDI", "FT232R USB UART", "A50285BI", "1-1.3", "ftdi_sio", "1.6.0"},
        {"ttyUSB10", true, 0x067b, 0x2303, "", "", "", "1-4", "pl2303", ""},
        {"ttyACM0", true, 0x1209, 0x0007, "KIVO", "KIVO R7 Servo", "R7-0042", "1-2", "cdc_acm", ""},
        {"ttyS0", false, 0, 0, "", "", "", "", "serial", ""},
        {"ttyS4", false, 0, 0, "", "", "", "", "serial", ""},  // the hardware's driver, not serial-base's "port"
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tty);
        const SERIAL_PORT_INFO* p = Find(ports, r.tty);
        // An assertion, not an expectation, because the lines below dereference p.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->devicePath, (fs.Dev() / r.tty).string());
        EXPECT_EQ(p->usb, r.usb);
        EXPECT_EQ(p->vendorId, r.vid);
        EXPECT_EQ(p->productId, r.pid);
        EXPECT_EQ(p->manufacturer, r.manufacturer);
        EXPECT_EQ(p->product, r.product);
        EXPECT_EQ(p->serial, r.serial);
        EXPECT_EQ(p->usbPath, r.usbPath);
        EXPECT_EQ(p->driver, r.driver);
        EXPECT_EQ(p->driverVersion, r.version);
        // No by-id link is expected for any of these ports, so StablePath() has to fall back to
        // the device path.
        EXPECT_EQ(p->idPath, "");
        EXPECT_EQ(p->StablePath(), p->devicePath);
    }
}

// The node's path is built from DEVNAME, not from the name of the class entry. Here the entry is
// ttyS0, but DEVNAME=tts/0 must give tts/0 below the dev root, with the slash taken as a
// subfolder.
TEST(Ports, DeviceNodeComesFromTheUeventName) {
    TempDir dir;
    FakeSysfs fs(dir);
    fs.AddPnpSerial("ttyS0", "00:01", 4);
    FakeSysfs::Write(fs.Sys() / "class" / "tty" / "ttyS0" / "uevent", "MAJOR=4\nMINOR=64\nDEVNAME=tts/0\n");
    const auto ports = EnumSerialPorts(fs.Roots());
    // Guards the index below: reading ports[0] of an empty vector is undefined.
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].devicePath, (fs.Dev() / "tts" / "0").string());
}

TEST(Ports, IdLinksBelongOnlyToTheDeviceTheyLeadTo) {
    TempDir dir;
    FakeSysfs fs(dir);
    fs.AddStandardSet();
    // Both nodes exist but only ttyUSB0 gets a link, so ttyUSB1 shows that a link is matched by
    // its target and not handed to the next port.
    fs.AddDevNode("ttyUSB0");
    fs.AddDevNode("ttyUSB1");
    fs.AddIdLink("usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0", "ttyUSB0");
    fs.AddIdLink("usb-gone-if00-port0", "ttyUSB7");  // dangling: its device left
    const auto ports = EnumSerialPorts(fs.Roots());

    const SERIAL_PORT_INFO* cp = Find(ports, "ttyUSB0");
    ASSERT_NE(cp, nullptr);
    // The link itself is reported, not the node it resolves to, and StablePath() prefers it over
    // the device path.
    EXPECT_EQ(cp->idPath, fs.IdLink("usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0"));
    EXPECT_EQ(cp->StablePath(), cp->idPath);
    const SERIAL_PORT_INFO* ftdi = Find(ports, "ttyUSB1");
    ASSERT_NE(ftdi, nullptr);
    EXPECT_EQ(ftdi->idPath, "");
    EXPECT_EQ(ftdi->StablePath(), ftdi->devicePath);
}

// An empty list alone is ambiguous, so the flag must tell a tree that cannot be read from one that
// holds no ports. Before each call the flag is set to the opposite of what is expected, so a call
// that leaves it untouched fails.
TEST(Ports, MissingTreeIsReportedAndEmptyTreeIsNot) {
    TempDir dir;
    bool ok = true;
    EXPECT_TRUE(EnumSerialPorts({dir.file("nothing"), "/dev", ""}, &ok).empty());
    EXPECT_FALSE(ok);

    FakeSysfs fs(dir);
    // A virtual terminal is the only entry: the listing works and filters it out, which counts as
    // success.
    fs.AddVirtual("tty0");
    ok = false;
    EXPECT_TRUE(EnumSerialPorts(fs.Roots(), &ok).empty());
    EXPECT_TRUE(ok);
}

// Registered means the driver is loaded now; available also covers one that could be loaded or is
// built in. A driver can thus be available without being registered, as ch341 is.
TEST(Ports, KernelDriverInfo) {
    TempDir dir;
    FakeSysfs fs(dir);
    fs.AddStandardSet();
    fs.SetModuleVersion("cp210x", "6.7.6");
    // In modules.dep the path before the colon is the module and those after it are what it needs.
    // Only the first may count, so usbserial stays unavailable although both lines name it. The
    // .ko.xz ending checks that a compressed module is recognised as well.
    fs.AddModulesDep("kernel/drivers/usb/serial/ch341.ko.xz: kernel/drivers/usb/serial/usbserial.ko.xz");
    fs.AddModulesDep("kernel/drivers/usb/serial/usb-serial-simple.ko: kernel/drivers/usb/serial/usbserial.ko");
    fs.AddModulesBuiltin("kernel/drivers/usb/serial/mos7840.ko");

    struct Row {
        const char* driver;
        bool registered, available;
        const char* version;
    };
    const Row rows[] = {
        {"cp210x", true, true, "6.7.6"},         // bound to a device, states a version
        {"ftdi_sio", true, true, ""},            // loaded, states none
        {"ch341", false, true, ""},              // a module that loads on demand
        {"usb-serial-simple", false, true, ""},  // module files spell '-' or '_'
        {"mos7840", false, true, ""},            // built in
        {"usbserial", false, false, ""},         // only named as another module's dependency
        {"no_such_driver", false, false, ""},
        {"", false, false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.driver);
        const KERNEL_DRIVER_INFO info = GetKernelDriverInfo(r.driver, fs.Roots());
        EXPECT_EQ(info.registered, r.registered);
        EXPECT_EQ(info.available, r.available);
        EXPECT_EQ(info.version, r.version);
    }
    // The direct reader takes only the sys folder and must agree with the version in the full
    // record; a driver that is not loaded gives an empty string.
    EXPECT_EQ(ReadDriverVersion("cp210x", fs.Sys().string()), "6.7.6");
    EXPECT_EQ(ReadDriverVersion("ch341", fs.Sys().string()), "");
}
