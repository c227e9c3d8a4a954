// A fake sysfs (and /dev) tree in a temporary folder, laid out as the
// kernel lays out serial devices: class/tty links into devices/, the USB
// device above a usb-serial or cdc_acm port, driver links into bus/, the
// module folders.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"
#include "platform/ports/Ports.h"

namespace kivo::test {

class FakeSysfs {
public:
    // The tree's sys folder is `sysName` in `dir`; /dev and the kernel
    // module folder are shared by every tree of `dir`, as they would be
    // by two looks at one machine.
    explicit FakeSysfs(const TempDir& dir, const std::string& sysName = "sys")
        : m_sys(std::filesystem::path(dir.str()) / sysName),
          m_dev(std::filesystem::path(dir.str()) / "dev"),
          m_modules(std::filesystem::path(dir.str()) / "modules") {
        std::filesystem::create_directories(m_sys / "class" / "tty");
        std::filesystem::create_directories(m_sys / "devices");
        std::filesystem::create_directories(m_sys / "module");
        std::filesystem::create_directories(m_dev);
        std::filesystem::create_directories(m_modules);
        // The root hub has ids too: the nearest USB device above a port counts.
        UsbDevice("usb1", 0x1d6b, 0x0002, "Linux Foundation", "xHCI Host Controller", "");
    }

    PORTS_ROOT Roots() const { return {m_sys.string(), m_dev.string(), m_modules.string()}; }
    std::filesystem::path Sys() const { return m_sys; }
    std::filesystem::path Dev() const { return m_dev; }

    // A port of a usb-serial driver (cp210x, ftdi_sio, pl2303) on the USB
    // device at bus location `usbPath` ("1-1.2").
    void AddUsbSerial(const std::string& tty, const std::string& usbPath, unsigned vid, unsigned pid,
                      const std::string& manufacturer, const std::string& product, const std::string& serial,
                      const std::string& driver) {
        const auto usb = UsbDevice(usbPath, vid, pid, manufacturer, product, serial);
        const auto intf = usb / (usbPath + ":1.0");
        Driver(intf, "usb", driver);
        const auto port = intf / tty;
        Driver(port, "usb-serial", driver);
        TtyUnder(port, tty);
    }

    // A cdc_acm port: the tty hangs on the USB interface itself.
    void AddAcm(const std::string& tty, const std::string& usbPath, unsigned vid, unsigned pid,
                const std::string& manufacturer, const std::string& product, const std::string& serial) {
        const auto usb = UsbDevice(usbPath, vid, pid, manufacturer, product, serial);
        const auto intf = usb / (usbPath + ":1.0");
        Driver(intf, "usb", "cdc_acm");
        TtyUnder(intf, tty);
    }

    // A UART of the older layout: the tty on a pnp device with driver
    // "serial"; type 0 is a placeholder without hardware.
    void AddPnpSerial(const std::string& tty, const std::string& pnpName, int type) {
        const auto pnp = m_sys / "devices" / "pnp0" / pnpName;
        Driver(pnp, "pnp", "serial");
        Write(TtyUnder(pnp, tty) / "type", std::to_string(type) + "\n");
    }

    // A placeholder of the 8250 driver on its platform device (type 0).
    void AddPlaceholder(const std::string& tty) {
        const auto plat = m_sys / "devices" / "platform" / "serial8250";
        Driver(plat, "platform", "serial8250");
        Write(TtyUnder(plat, tty) / "type", "0\n");
    }

    // A UART of the newer layout: port and ctrl devices of the serial-base
    // bus between the tty and the pnp device.
    void AddSerialBase(const std::string& tty, const std::string& pnpName, int type) {
        const auto pnp = m_sys / "devices" / "pnp0" / pnpName;
        Driver(pnp, "pnp", "serial");
        const auto ctrl = pnp / (pnpName + ":0");
        Driver(ctrl, "serial-base", "ctrl");
        const auto port = ctrl / (pnpName + ":0.0");
        Driver(port, "serial-base", "port");
        Write(TtyUnder(port, tty) / "type", std::to_string(type) + "\n");
    }

    // A virtual terminal: no device link.
    void AddVirtual(const std::string& tty) {
        const auto dir = m_sys / "devices" / "virtual" / "tty" / tty;
        std::filesystem::create_directories(dir);
        Write(dir / "uevent", "MAJOR=4\nMINOR=0\nDEVNAME=" + tty + "\n");
        std::filesystem::create_directory_symlink(dir, m_sys / "class" / "tty" / tty);
    }

    // The mixed set most tests use: a CP210x bridge, an FTDI adapter, a
    // pl2303 without product string, the drive's own cdc_acm port, a real
    // UART, a placeholder UART and a virtual terminal.
    void AddStandardSet() {
        AddUsbSerial("ttyUSB0", "1-1.2", 0x10c4, 0xea60, "Silicon Labs", "CP2102 USB to UART Bridge Controller", "0001",
                     "cp210x");
        AddUsbSerial("ttyUSB1", "1-1.3", 0x0403, 0x6001, "FTDI", "FT232R USB UART", "A50285BI", "ftdi_sio");
        AddUsbSerial("ttyUSB10", "1-4", 0x067b, 0x2303, "", "", "", "pl2303");
        AddAcm("ttyACM0", "1-2", 0x1209, 0x0007, "KIVO", "KIVO R7 Servo", "R7-0042");
        AddPnpSerial("ttyS0", "00:01", 4);
        AddPlaceholder("ttyS1");
        AddVirtual("tty0");
    }

    void SetModuleVersion(const std::string& module, const std::string& version) {
        std::filesystem::create_directories(m_sys / "module" / module);
        Write(m_sys / "module" / module / "version", version + "\n");
    }
    void AddModulesDep(const std::string& line) { Append(m_modules / "modules.dep", line + "\n"); }
    void AddModulesBuiltin(const std::string& line) { Append(m_modules / "modules.builtin", line + "\n"); }

    // The device node of a tty in the fake /dev: a link to `target` (a
    // pseudo-terminal, say) or an empty file.
    void AddDevNode(const std::string& tty, const std::string& target = "") {
        std::error_code ec;
        std::filesystem::remove(m_dev / tty, ec);
        if (target.empty())
            Write(m_dev / tty, "");
        else
            std::filesystem::create_symlink(target, m_dev / tty);
    }
    // A udev link of serial/by-id leading to the device node of `tty`.
    void AddIdLink(const std::string& name, const std::string& tty) {
        std::filesystem::create_directories(m_dev / "serial" / "by-id");
        std::filesystem::create_symlink("../../" + tty, m_dev / "serial" / "by-id" / name);
    }
    void RemoveIdLinks() { std::filesystem::remove_all(m_dev / "serial"); }
    std::string IdLink(const std::string& name) const { return (m_dev / "serial" / "by-id" / name).string(); }

    static void Write(const std::filesystem::path& p, const std::string& text) {
        std::ofstream f(p, std::ios::binary);
        f << text;
    }

private:
    static void Append(const std::filesystem::path& p, const std::string& text) {
        std::ofstream f(p, std::ios::binary | std::ios::app);
        f << text;
    }

    static std::string Hex4(unsigned v) {
        static const char* digits = "0123456789abcdef";
        std::string s(4, '0');
        for (int i = 3; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = digits[v & 15];
        return s;
    }

    std::filesystem::path UsbDevice(const std::string& usbPath, unsigned vid, unsigned pid,
                                    const std::string& manufacturer, const std::string& product,
                                    const std::string& serial) {
        auto dir = m_sys / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1";
        if (usbPath != "usb1") {
            // "1-1.2" sits under its hub "1-1"; "1-1" under the root hub.
            const auto dot = usbPath.rfind('.');
            if (dot != std::string::npos) dir /= usbPath.substr(0, dot);
            dir /= usbPath;
        }
        std::filesystem::create_directories(dir);
        Write(dir / "idVendor", Hex4(vid) + "\n");
        Write(dir / "idProduct", Hex4(pid) + "\n");
        if (!manufacturer.empty()) Write(dir / "manufacturer", manufacturer + "\n");
        if (!product.empty()) Write(dir / "product", product + "\n");
        if (!serial.empty()) Write(dir / "serial", serial + "\n");
        return dir;
    }

    void Driver(const std::filesystem::path& device, const std::string& bus, const std::string& driver) {
        std::filesystem::create_directories(device);
        const auto drv = m_sys / "bus" / bus / "drivers" / driver;
        std::filesystem::create_directories(drv);
        if (bus != "serial-base" && bus != "platform" && bus != "pnp" && !std::filesystem::exists(drv / "module")) {
            std::filesystem::create_directories(m_sys / "module" / driver);
            std::filesystem::create_directory_symlink(m_sys / "module" / driver, drv / "module");
        }
        std::error_code ec;
        std::filesystem::remove(device / "driver", ec);
        std::filesystem::create_directory_symlink(drv, device / "driver");
    }

    // devices/.../<parent>/tty/<tty> with its device link and class/tty link.
    std::filesystem::path TtyUnder(const std::filesystem::path& parent, const std::string& tty) {
        const auto dir = parent / "tty" / tty;
        std::filesystem::create_directories(dir);
        Write(dir / "uevent", "MAJOR=188\nMINOR=0\nDEVNAME=" + tty + "\n");
        std::filesystem::create_directory_symlink("../..", dir / "device");
        std::filesystem::create_directory_symlink(dir, m_sys / "class" / "tty" / tty);
        return dir;
    }

    std::filesystem::path m_sys, m_dev, m_modules;
};

}  // namespace kivo::test
