// The serial devices present on this machine, read from sysfs.
//
// Every entry of /sys/class/tty that stands for real hardware is one port:
// a tty without a "device" link (virtual consoles, ptmx) is none, and neither
// is a serial_core port whose "type" is 0 (PORT_UNKNOWN: the placeholders
// that the 8250 driver registers whether or not a UART is fitted). For a port
// on USB the USB device above it gives vendor and product id, manufacturer,
// product string, serial number and the bus location ("1-1.2"). The kernel
// driver of the port and its module's version come from the same tree.
//
// The roots are parameters so that tests can run against a fake tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

// Where the port layer looks. The defaults are the running system's.
struct PORTS_ROOT {
    std::string sysRoot = "/sys";
    std::string devRoot = "/dev";
    // Module folder of the running kernel (holds modules.dep and
    // modules.builtin); empty: /lib/modules/<release of the running kernel>.
    std::string modulesDir;
};

// One present serial device.
struct SERIAL_PORT_INFO {
    std::string ttyName;     // "ttyUSB0"
    std::string devicePath;  // devRoot + "/" + the device node's name: "/dev/ttyUSB0"
    // A link of devRoot/serial/by-id that leads to this very device (udev
    // names it after vendor, product, serial and interface, so it survives
    // re-plugging in another order); empty when there is none.
    std::string idPath;
    bool usb = false;
    std::uint16_t vendorId = 0;   // USB idVendor, 0 when not on USB
    std::uint16_t productId = 0;  // USB idProduct
    std::string manufacturer;
    std::string product;  // USB product string
    std::string serial;
    std::string usbPath;        // bus location of the USB device: "1-1.2"
    std::string driver;         // kernel driver: cp210x, ftdi_sio, pl2303, cdc_acm, serial
    std::string driverVersion;  // version of the driver's module, empty when it states none

    // The path to open and to key the port by: idPath when there is one,
    // else devicePath.
    const std::string& StablePath() const { return idPath.empty() ? devicePath : idPath; }
};

// The present serial devices in natural order of their tty names (ttyACM0,
// ttyS0, ttyS1, ttyUSB0, ttyUSB2, ttyUSB10). An unreadable or missing
// class/tty folder gives an empty list and, when `ok` is given, *ok = false.
std::vector<SERIAL_PORT_INFO> EnumSerialPorts(const PORTS_ROOT& roots = {}, bool* ok = nullptr);

// What the system knows of a kernel driver.
struct KERNEL_DRIVER_INFO {
    bool registered = false;  // the driver is in the kernel now (loaded module or built in)
    bool available = false;   // registered, or a module of the running kernel that loads on demand
    std::string version;      // the module's "version", empty when it states none
};
KERNEL_DRIVER_INFO GetKernelDriverInfo(const std::string& driver, const PORTS_ROOT& roots = {});

// sysRoot/module/<module of driver>/version, trimmed; empty when absent.
std::string ReadDriverVersion(const std::string& driver, const std::string& sysRoot = "/sys");

}  // namespace kivo
