#include "platform/ports/Ports.h"
#include "platform/text/TextUtil.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/utsname.h>
#include <tuple>

namespace kivo {
namespace {

namespace fs = std::filesystem;

// Whole content of a small sysfs attribute; false when it cannot be read.
bool ReadAttr(const fs::path& file, std::string& out) {
    std::ifstream f(file, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), {});
    if (f.bad()) return false;
    return true;
}

std::string ReadTrimmed(const fs::path& file) {
    std::string s;
    return ReadAttr(file, s) ? Trim(s) : std::string();
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

fs::path Canonical(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    return ec ? fs::path() : c;
}

// A USB id as sysfs writes it: four hex digits.
bool ParseUsbId(const std::string& text, std::uint16_t& out) {
    if (text.empty() || text.size() > 4) return false;
    unsigned v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * 16 + static_cast<unsigned>(d);
    }
    out = static_cast<std::uint16_t>(v);
    return true;
}

// Whether `p` lies at or below `root` (both canonical).
bool IsUnder(const fs::path& p, const fs::path& root) {
    auto r = root.begin();
    auto q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *q != *r) return false;
    return true;
}

// The module a driver belongs to: its "module" link, else the driver's name
// with '-' written '_' as the kernel names modules.
std::string ModuleOfDriver(const fs::path& driverDir, const std::string& driver) {
    if (!driverDir.empty()) {
        const fs::path m = Canonical(driverDir / "module");
        if (!m.empty()) return m.filename().string();
    }
    std::string name = driver;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// Driver of the device at `dev`. The serial-base bus of newer kernels puts
// a generic "port" (and "ctrl") device between the tty and the hardware;
// the driver that counts is the one of the hardware above it.
void FindDriver(fs::path dev, const fs::path& devicesRoot, std::string& name, fs::path& driverDir) {
    while (!dev.empty() && IsUnder(dev, devicesRoot)) {
        const fs::path drv = Canonical(dev / "driver");
        if (drv.empty()) return;
        const fs::path bus = drv.parent_path().parent_path();  // <sys>/bus/<bus>
        if (bus.filename() != "serial-base") {
            name = drv.filename().string();
            driverDir = drv;
            return;
        }
        dev = dev.parent_path();
    }
}

// The USB device (the folder with idVendor and idProduct) at or above `dev`.
fs::path FindUsbDevice(fs::path dev, const fs::path& devicesRoot) {
    while (!dev.empty() && dev != devicesRoot && IsUnder(dev, devicesRoot)) {
        if (Exists(dev / "idVendor") && Exists(dev / "idProduct")) return dev;
        dev = dev.parent_path();
    }
    return {};
}

// Name of the device node from the tty's uevent (DEVNAME=...), else the
// tty's name with '!' standing for '/', as sysfs writes it.
std::string DeviceNodeName(const fs::path& ttyDir, const std::string& ttyName) {
    std::string uevent;
    if (ReadAttr(ttyDir / "uevent", uevent)) {
        std::size_t pos = 0;
        while (pos < uevent.size()) {
            std::size_t end = uevent.find('\n', pos);
            if (end == std::string::npos) end = uevent.size();
            const std::string line = uevent.substr(pos, end - pos);
            if (line.rfind("DEVNAME=", 0) == 0 && line.size() > 8) return Trim(line.substr(8));
            pos = end + 1;
        }
    }
    std::string name = ttyName;
    std::replace(name.begin(), name.end(), '!', '/');
    return name;
}

// Links of devRoot/serial/by-id by the canonical device they lead to; the
// first link in name order wins where two lead to the same device.
std::map<fs::path, std::string> IdLinks(const std::string& devRoot) {
    std::map<fs::path, std::string> out;
    std::error_code ec;
    std::vector<fs::path> links;
    for (fs::directory_iterator it(fs::path(devRoot) / "serial" / "by-id", ec), end; !ec && it != end; it.increment(ec))
        links.push_back(it->path());
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
        const fs::path target = Canonical(link);
        if (!target.empty()) out.emplace(target, link.string());
    }
    return out;
}

// Natural order of tty names: the letters, then the trailing number.
std::tuple<std::string, long long, std::string> SortKey(const std::string& name) {
    std::size_t d = name.size();
    while (d > 0 && name[d - 1] >= '0' && name[d - 1] <= '9') --d;
    long long n = -1;
    if (d < name.size() && name.size() - d <= 18) n = std::atoll(name.c_str() + d);
    return {name.substr(0, d), n, name};
}

bool ModuleFileMatches(const std::string& pathText, const std::string& module) {
    std::string base = fs::path(Trim(pathText)).filename().string();
    const auto ko = base.find(".ko");
    if (ko == std::string::npos) return false;
    base.resize(ko);
    std::replace(base.begin(), base.end(), '-', '_');
    return base == module;
}

bool ListedIn(const fs::path& file, const std::string& module, bool depFormat) {
    std::ifstream f(file);
    std::string line;
    while (std::getline(f, line)) {
        if (depFormat) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            line.resize(colon);
        }
        if (ModuleFileMatches(line, module)) return true;
    }
    return false;
}

std::string RunningModulesDir() {
    utsname u{};
    if (::uname(&u) != 0) return {};
    return std::string("/lib/modules/") + u.release;
}

}  // namespace

std::vector<SERIAL_PORT_INFO> EnumSerialPorts(const PORTS_ROOT& roots, bool* ok) {
    std::vector<SERIAL_PORT_INFO> out;
    const fs::path sys = Canonical(roots.sysRoot);
    const fs::path classTty = sys.empty() ? fs::path() : Canonical(sys / "class" / "tty");
    const fs::path devicesRoot = sys.empty() ? fs::path() : Canonical(sys / "devices");
    std::error_code ec;
    fs::directory_iterator it;
    if (!classTty.empty()) it = fs::directory_iterator(classTty, ec);
    if (classTty.empty() || ec) {
        if (ok) *ok = false;
        return out;
    }
    if (ok) *ok = true;

    std::map<fs::path, std::string> idLinks;
    bool idLinksRead = false;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string ttyName = it->path().filename().string();
        const fs::path ttyDir = Canonical(it->path());
        if (ttyDir.empty()) continue;
        const fs::path dev = Canonical(ttyDir / "device");
        if (dev.empty()) continue;  // virtual terminal, ptmx, console
        std::string type;
        if (ReadAttr(ttyDir / "type", type)) {
            type = Trim(type);
            if (type == "0") continue;  // PORT_UNKNOWN: no UART behind this port
        }

        SERIAL_PORT_INFO p;
        p.ttyName = ttyName;
        p.devicePath = (fs::path(roots.devRoot) / DeviceNodeName(ttyDir, ttyName)).string();

        fs::path driverDir;
        if (!devicesRoot.empty()) FindDriver(dev, devicesRoot, p.driver, driverDir);
        if (!p.driver.empty()) {
            const std::string module = ModuleOfDriver(driverDir, p.driver);
            p.driverVersion = ReadTrimmed(sys / "module" / module / "version");
        }

        const fs::path usb = devicesRoot.empty() ? fs::path() : FindUsbDevice(dev, devicesRoot);
        if (!usb.empty() && ParseUsbId(ReadTrimmed(usb / "idVendor"), p.vendorId) &&
            ParseUsbId(ReadTrimmed(usb / "idProduct"), p.productId)) {
            p.usb = true;
            p.manufacturer = ReadTrimmed(usb / "manufacturer");
            p.product = ReadTrimmed(usb / "product");
            p.serial = ReadTrimmed(usb / "serial");
            p.usbPath = usb.filename().string();
        } else {
            p.vendorId = p.productId = 0;
        }

        if (!idLinksRead) {
            idLinks = IdLinks(roots.devRoot);
            idLinksRead = true;
        }
        if (!idLinks.empty()) {
            const fs::path node = Canonical(p.devicePath);
            if (!node.empty())
                if (const auto f = idLinks.find(node); f != idLinks.end()) p.idPath = f->second;
        }
        out.push_back(std::move(p));
    }
    std::sort(out.begin(), out.end(), [](const SERIAL_PORT_INFO& a, const SERIAL_PORT_INFO& b) {
        return SortKey(a.ttyName) < SortKey(b.ttyName);
    });
    return out;
}

std::string ReadDriverVersion(const std::string& driver, const std::string& sysRoot) {
    if (driver.empty()) return {};
    const fs::path moduleRoot = fs::path(sysRoot) / "module";
    std::string version = ReadTrimmed(moduleRoot / ModuleOfDriver({}, driver) / "version");
    if (version.empty()) version = ReadTrimmed(moduleRoot / driver / "version");
    return version;
}

KERNEL_DRIVER_INFO GetKernelDriverInfo(const std::string& driver, const PORTS_ROOT& roots) {
    KERNEL_DRIVER_INFO info;
    if (driver.empty()) return info;
    const fs::path sys(roots.sysRoot);
    std::string module = ModuleOfDriver({}, driver);

    std::error_code ec;
    for (fs::directory_iterator it(sys / "bus", ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path drv = it->path() / "drivers" / driver;
        if (Exists(drv)) {
            info.registered = true;
            module = ModuleOfDriver(Canonical(drv), driver);
            break;
        }
    }
    if (!info.registered && Exists(sys / "module" / module / "initstate")) info.registered = true;
    info.version = ReadTrimmed(sys / "module" / module / "version");
    if (info.version.empty()) info.version = ReadDriverVersion(driver, roots.sysRoot);

    info.available = info.registered;
    if (!info.available) {
        const fs::path dir = roots.modulesDir.empty() ? fs::path(RunningModulesDir()) : fs::path(roots.modulesDir);
        if (!dir.empty())
            info.available =
                ListedIn(dir / "modules.builtin", module, false) || ListedIn(dir / "modules.dep", module, true);
    }
    return info;
}

}  // namespace kivo
