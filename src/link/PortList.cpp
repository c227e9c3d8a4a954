#include "link/PortList.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>
#include <utility>

#include "platform/process/Process.h"
#include "platform/serial/ComPortMap.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"

namespace kivo {

std::vector<ST_DEVICE> gDeviceList;

namespace {

std::mutex gRootMutex;
PORTS_ROOT gRoot;

constexpr const char* kForm = "Setting_F";
constexpr const char* kRule = "=====================";

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// At most `max` bytes, never cutting a UTF-8 character in two.
std::string Clip(std::string s, std::size_t max) {
    if (s.size() <= max) return s;
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
    return s;
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The COM number of a present port: the one [Ports] gives its stable path,
// or a new one. 0 without a settings store.
int ComNumberOf(const SERIAL_PORT_INFO& port) {
    const IniStore ini = IniSettings();
    if (!ini) return 0;
    return CComPortMap(*ini).Assign(port.StablePath());
}

std::vector<SERIAL_PORT_INFO> Bridges(bool* ok) {
    std::vector<SERIAL_PORT_INFO> out;
    for (SERIAL_PORT_INFO& p : EnumSerialPorts(GetPortsRoot(), ok))
        if (p.usb && p.driver == kBridgeDriver) out.push_back(std::move(p));
    return out;
}

// Opens a port for reading and writing and closes it again; the errno of a
// failure, 0 when it opened. Nothing of the port's set-up is touched.
int ProbeOpen(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = ::isatty(fd) ? 0 : ENOTTY;
    ::close(fd);
    return err;
}

// Handles of CP210x_Open: the ids read when the device was opened.
struct BridgeHandle {
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
};
std::mutex gHandleMutex;
std::map<CP210x_HANDLE, BridgeHandle> gHandles;
CP210x_HANDLE gNextHandle = 1;

std::string FormMsg(int id, const char* def) { return GetFormMsg(kForm, id, def); }

}  // namespace

void SetPortsRoot(const PORTS_ROOT& roots) {
    std::lock_guard lock(gRootMutex);
    gRoot = roots;
}

PORTS_ROOT GetPortsRoot() {
    std::lock_guard lock(gRootMutex);
    return gRoot;
}

// ---- one device of a class ----

std::string PortFriendlyName(const SERIAL_PORT_INFO& port, int comNumber) {
    std::string name = port.product;
    if (name.empty()) name = port.usb ? "USB Serial Device" : "Communications Port";
    const std::string suffix = comNumber > 0 ? " (COM" + std::to_string(comNumber) + ")" : std::string();
    return Clip(name, ST_DEVICE_NAME_MAX - suffix.size()) + suffix;
}

int GetPortDeviceInfo(int memberIndex, const std::string& className, ST_DEVICE* out) {
    if (!out) return PORTINFO_NO_DEVICE;
    if (!SameTextIgnoringCase(className, "Ports")) {
        out->name.clear();
        return PORTINFO_NO_CLASS;
    }
    const std::vector<SERIAL_PORT_INFO> ports = EnumSerialPorts(GetPortsRoot());
    if (memberIndex < 0 || static_cast<std::size_t>(memberIndex) >= ports.size()) return PORTINFO_NO_DEVICE;
    const SERIAL_PORT_INFO& p = ports[static_cast<std::size_t>(memberIndex)];
    const int com = ComNumberOf(p);
    out->location = Clip(p.usbPath, ST_DEVICE_LOCATION_MAX);
    out->name = PortFriendlyName(p, com);
    out->port = com;
    if (out->name.empty()) return PORTINFO_NO_NAME;
    return PORTINFO_FOUND;
}

// ---- which ports are listed ----

bool IsBridgeDeviceName(const std::string& name) {
    return (Contains(name, "(COM") && (Contains(name, "CP210") || Contains(name, "R7"))) || Contains(name, "USB");
}

bool IsPortDeviceName(const std::string& name) { return Contains(name, "(COM") || Contains(name, "USB"); }

int ParseComNumber(const std::string& name) {
    const auto start = name.find("(COM");
    if (start == std::string::npos) return 0;
    const auto from = start + 4;
    const auto close = name.find(')', from);
    if (close == std::string::npos || close == from || close - from > 9) return 0;
    int n = 0;
    for (std::size_t i = from; i < close; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

std::vector<ST_DEVICE> ScanPortDevices(PortFilter filter, std::vector<std::string>* rejected) {
    std::vector<ST_DEVICE> out;
    for (int index = 0;; ++index) {
        ST_DEVICE d;
        const int rc = GetPortDeviceInfo(index, "Ports", &d);
        if (rc == PORTINFO_NO_CLASS) ShowMsg("Incorrect name of Class GPIB");
        if (rc != PORTINFO_FOUND) break;
        const bool taken = filter == PortFilter::Bridges ? IsBridgeDeviceName(d.name) : IsPortDeviceName(d.name);
        if (!taken) {
            if (rejected) rejected->push_back(d.name);
            continue;
        }
        d.port = ParseComNumber(d.name);
        out.push_back(std::move(d));
    }
    return out;
}

std::string DevListEntryText(const ST_DEVICE& device) {
    return "[COM" + std::to_string(device.port) + "] : " + device.location;
}

std::string PortListEntryText(const ST_DEVICE& device) { return "COM" + std::to_string(device.port); }

std::vector<std::string> UpdateBridgeDeviceList() {
    gDeviceList = ScanPortDevices(PortFilter::Bridges);
    std::vector<std::string> entries;
    for (const ST_DEVICE& d : gDeviceList) entries.push_back(DevListEntryText(d));
    return entries;
}

std::vector<std::string> UpdatePortDeviceList(std::vector<ST_DEVICE>* devices) {
    std::vector<ST_DEVICE> ports = ScanPortDevices(PortFilter::AllPorts);
    std::vector<std::string> entries;
    for (const ST_DEVICE& d : ports) entries.push_back(PortListEntryText(d));
    if (devices) *devices = std::move(ports);
    return entries;
}

std::vector<std::string> AllComPortNames() {
    std::vector<std::string> out;
    for (int n = 1; n <= kMaxComPort; ++n) out.push_back("COM" + std::to_string(n));
    return out;
}

// ---- a port that does not open ----

std::string PortOpenFailureText(int portIndex, const std::string& path, int err) {
    const std::string head = GetMsg("COMM", 0, "Com port open Failed !");
    if (portIndex < 0) return head + " " + GetMsg("COMM", 68, "No COM port is chosen.");
    const std::string com = "COM" + std::to_string(portIndex + 1);
    if (path.empty())
        return head + " " + com + ": " + GetMsg("COMM", 67, "no device is assigned to it in [Ports] of KIVO_SOFT.ini") +
               " (" + com + "=<device>).";
    return head + " " + com + " (" + path + "): [" + std::to_string(err) + "]" + std::strerror(err);
}

std::string CheckListIntroText() {
    std::string text = GetMsg("COMM", 60, "Maybe the following information can help you to clear up this problem : ");
    for (std::size_t at = text.find(" :"); at != std::string::npos; at = text.find(" :", at))
        text.replace(at, 1, "\u00A0");
    return text;
}

// ---- the diagnostic survey ----

bool ScanComPorts() {
    try {
        // The serial-port map: every present device and its COM number.
        struct MapValue {
            std::string name;  // the device
            std::string data;  // "COM<n>"
            std::string open;  // the path COM<n> opens
        };
        std::vector<MapValue> map;
        for (const SERIAL_PORT_INFO& p : EnumSerialPorts(GetPortsRoot())) {
            const int com = ComNumberOf(p);
            map.push_back({p.devicePath, com > 0 ? "COM" + std::to_string(com) : std::string(), p.StablePath()});
        }
        Log(kRule);
        for (const MapValue& v : map) Log("Find COM :" + v.name);
        Log(kRule);
        for (const MapValue& v : map) {
            Log("Search " + v.name + ":" + v.data);
            const int err = ProbeOpen(v.open);
            Log(err ? " ==> Open Failed! nGetLastErr=" + std::to_string(err) : std::string(" ==> Open OK!"));
        }

        Log(kRule);
        std::vector<std::string> rejected;
        const std::vector<ST_DEVICE> taken = ScanPortDevices(PortFilter::Bridges, &rejected);
        for (const std::string& name : rejected) Log("Not ==>" + name);

        Log(kRule);
        if (taken.empty()) Log(FormMsg(18, "No devices found!"));
        for (const ST_DEVICE& d : taken) Log(DevListEntryText(d));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- the bridge vendor's device functions ----

CP210x_STATUS CP210x_GetNumDevices(std::uint32_t* count) {
    if (!count) return CP210x_INVALID_PARAMETER;
    bool ok = false;
    const std::size_t n = Bridges(&ok).size();
    *count = ok ? static_cast<std::uint32_t>(n) : 0;
    return ok ? CP210x_SUCCESS : CP210x_DEVICE_IO_FAILED;
}

CP210x_STATUS CP210x_GetProductString(std::uint32_t deviceIndex, std::string* out, int option) {
    if (!out) return CP210x_INVALID_PARAMETER;
    const std::vector<SERIAL_PORT_INFO> bridges = Bridges(nullptr);
    if (deviceIndex >= bridges.size()) return CP210x_DEVICE_NOT_FOUND;
    const SERIAL_PORT_INFO& p = bridges[deviceIndex];
    switch (option) {
    case CP210x_RETURN_SERIAL_NUMBER: *out = p.serial; break;
    case CP210x_RETURN_DESCRIPTION: *out = p.product; break;
    case CP210x_RETURN_FULL_PATH: *out = p.devicePath; break;
    default: return CP210x_INVALID_PARAMETER;
    }
    return CP210x_SUCCESS;
}

CP210x_STATUS CP210x_Open(std::uint32_t deviceIndex, CP210x_HANDLE* handle) {
    if (!handle) return CP210x_INVALID_PARAMETER;
    *handle = 0;
    const std::vector<SERIAL_PORT_INFO> bridges = Bridges(nullptr);
    if (deviceIndex >= bridges.size()) return CP210x_DEVICE_NOT_FOUND;
    std::lock_guard lock(gHandleMutex);
    CP210x_HANDLE h = gNextHandle++;
    if (h == 0) h = gNextHandle++;  // after a wrap
    gHandles[h] = {bridges[deviceIndex].vendorId, bridges[deviceIndex].productId};
    *handle = h;
    return CP210x_SUCCESS;
}

CP210x_STATUS CP210x_Close(CP210x_HANDLE handle) {
    std::lock_guard lock(gHandleMutex);
    return gHandles.erase(handle) ? CP210x_SUCCESS : CP210x_INVALID_HANDLE;
}

CP210x_STATUS CP210x_GetDeviceVid(CP210x_HANDLE handle, std::uint16_t* vid) {
    if (!vid) return CP210x_INVALID_PARAMETER;
    std::lock_guard lock(gHandleMutex);
    const auto it = gHandles.find(handle);
    if (it == gHandles.end()) return CP210x_INVALID_HANDLE;
    *vid = it->second.vid;
    return CP210x_SUCCESS;
}

CP210x_STATUS CP210x_GetDevicePid(CP210x_HANDLE handle, std::uint16_t* pid) {
    if (!pid) return CP210x_INVALID_PARAMETER;
    std::lock_guard lock(gHandleMutex);
    const auto it = gHandles.find(handle);
    if (it == gHandles.end()) return CP210x_INVALID_HANDLE;
    *pid = it->second.pid;
    return CP210x_SUCCESS;
}

bool CheckUSBDevice(std::vector<std::string>& memo, std::uint16_t* lastVid, std::uint16_t* lastPid) {
    try {
        std::uint16_t vid = 0, pid = 0;
        std::uint32_t count = 0;
        const CP210x_STATUS st = CP210x_GetNumDevices(&count);
        memo.push_back("-------------------");
        memo.push_back("Total device number=" + std::to_string(count));
        if (st != CP210x_SUCCESS) {
            memo.push_back("-------------------");
            memo.push_back("CheckUSBDevice()::Read Device Failed!");
            return true;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string product;
            CP210x_GetProductString(i, &product, CP210x_RETURN_FULL_PATH);
            vid = pid = 0;
            CP210x_HANDLE h = 0;
            if (CP210x_Open(i, &h) == CP210x_SUCCESS) {
                if (CP210x_GetDeviceVid(h, &vid) != CP210x_SUCCESS) vid = 0;
                if (CP210x_GetDevicePid(h, &pid) != CP210x_SUCCESS) pid = 0;
                CP210x_Close(h);
            }
            memo.push_back("-------------------");
            memo.push_back("Dev " + std::to_string(i) + " : VID=" + std::to_string(vid));
            memo.push_back("Dev " + std::to_string(i) + " : PID=" + std::to_string(pid));
        }
        if (lastVid) *lastVid = vid;
        if (lastPid) *lastPid = pid;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- the bridge driver ----

USB_DRIVER_STATE GetUSBDriverState() {
    const KERNEL_DRIVER_INFO info = GetKernelDriverInfo(kBridgeDriver, GetPortsRoot());
    USB_DRIVER_STATE s;
    s.present = info.available;
    s.version = info.version;
    return s;
}

bool ParseDriverVersion(const std::string& text, std::array<int, 5>& numbers) {
    numbers.fill(0);
    auto trim = [](const std::string& s) {
        const auto b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos) return std::string();
        return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
    };
    if (trim(text).empty()) return false;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::size_t dot = text.find('.', pos);
        const std::string piece = trim(text.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos));
        bool digits = !piece.empty() && piece.size() <= 9;
        for (char c : piece) digits = digits && c >= '0' && c <= '9';
        if (!digits) throw KivoError("'" + piece + "' is not a valid integer value");
        numbers[i] = std::stoi(piece);
        if (dot == std::string::npos) break;
        pos = dot + 1;
    }
    return true;
}

bool IsUSBDriverOld(const USB_DRIVER_STATE& state) {
    std::array<int, 5> v{};
    if (!ParseDriverVersion(state.version, v)) return !state.present;
    static constexpr std::array<int, 5> kCurrent = {6, 3, 0, 0, 0};
    return v < kCurrent;  // number by number from the left
}

bool StartUSBDriverInstaller() {
    std::string error;
    if (StartProgram(kUsbDriverInstaller, {}, &error)) return true;
    ShowMsg(FormMsg(46, "Install USB driver failed!") + ", ner:" + error);
    return false;
}

bool CheckUSBDriver(const AskUserFn& ask) {
    const auto askUser = [&](const std::string& text, AskButtons buttons) { return ask && ask(text, buttons); };
    std::string built;
    try {
        const USB_DRIVER_STATE state = GetUSBDriverState();
        built = "DriverVersion=" + state.version;
        if (!IsUSBDriverOld(state)) return true;

        built = FormMsg(35, "You have not yet installed USB driver for communication  cable,") + "\n" +
                FormMsg(36, "or the USB driver is old version!") + "\n" +
                FormMsg(37, "It's recommended  to install USB driver of V6.3 in you system!") + "\n\n" +
                FormMsg(38, "Do you want to install / update the USB driver?");
        if (askUser(built, AskButtons::YesNo)) {
            built = FormMsg(39,
                            "The system may ask you to reboot your computer to make sure your system can run "
                            "normally after being installed successfully,") +
                    "\n" + FormMsg(40, "it's recommended  to save all your documents or programs immediately!");
            if (askUser(built, AskButtons::OkCancel))
                StartUSBDriverInstaller();
            else
                ShowMsg(FormMsg(44, "Installation of USB driver is cancelled!") + "\n" +
                        FormMsg(45, "If you want to install USB driver again, please re-open KIVO_Soft."));
        } else {
            built = FormMsg(41, "Warning!") + "\n" +
                    FormMsg(42,
                            "If you don't install / update USB driver, it would lead to communication error or "
                            "program abnormal! ") +
                    "\n\n" + FormMsg(43, "Do you want to install USB driver again?");
            if (askUser(built, AskButtons::YesNo)) StartUSBDriverInstaller();
        }
        return true;
    } catch (const std::exception& e) {
        ShowMsg("Check USB Driver installaion failed! \n" + built + "\n" + e.what());
        return false;
    }
}

}  // namespace kivo
