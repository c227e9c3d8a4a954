// The port list and the USB bridge checks.
//
// The ports are the serial devices present on this machine (ports layer,
// sysfs); each gets its COM number from [Ports] of KIVO_SOFT.ini
// (CComPortMap), keyed by its stable path, so a device keeps its number
// from run to run and across re-plugging. A port's friendly name is its USB
// product string (or a generic description) followed by " (COM<n>)".
//
// The drives of the newer series hang on a CP210x USB-to-UART bridge
// (vendor 0x10C4, product 0xEA60 by default), served by the kernel's
// cp210x driver. The CP210x_... functions answer what the bridge vendor's
// library answers (device count, vendor and product id, product string)
// from the same sysfs records.
//
// Everything here is meant for the user-interface thread (the settings
// dialog and its hidden driver page), as is gDeviceList.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ports/Ports.h"

namespace kivo {

// One present port of the "Ports" class.
struct ST_DEVICE {
    std::int32_t port = 0;      // COM number: the decimal number between "(COM" and the next ")" of name
    std::int32_t reserved = 0;  // not used
    std::string name;           // friendly name, at most ST_DEVICE_NAME_MAX bytes
    std::string location;       // USB bus location ("1-1.2"), empty when the port has none
};
inline constexpr std::size_t ST_DEVICE_NAME_MAX = 255;
inline constexpr std::size_t ST_DEVICE_LOCATION_MAX = 511;

// The ports last listed by the settings dialog (device list or port list);
// the dialog's list entries correspond to it by index.
extern std::vector<ST_DEVICE> gDeviceList;

// Where the port list looks; the system's own roots unless a test sets others.
void SetPortsRoot(const PORTS_ROOT& roots);
PORTS_ROOT GetPortsRoot();

// ---- one device of a class ----

inline constexpr int PORTINFO_FOUND = 0;
inline constexpr int PORTINFO_NO_DEVICE = -1;  // no device at this index
inline constexpr int PORTINFO_NO_CLASS = -2;   // the class name matches no device class
inline constexpr int PORTINFO_NO_NAME = -4;    // the device has neither a friendly name nor a description

// Fills name, location and port of the memberIndex-th present device of
// the class (only "Ports", in any case, is known). The device gets a COM
// number when it has none yet; without an open settings store the name
// carries no "(COM<n>)" and port is 0. Callers count memberIndex up from 0
// until the result is not 0.
int GetPortDeviceInfo(int memberIndex, const std::string& className, ST_DEVICE* out);

// Friendly name of a present port with COM number n (0: none):
// "CP2102 USB to UART Bridge Controller (COM5)". Ports without a product
// string are "USB Serial Device" on USB and "Communications Port" otherwise.
std::string PortFriendlyName(const SERIAL_PORT_INFO& port, int comNumber);

// ---- which ports are listed ----

// A bridge for the device list: "(COM" together with "CP210" or "R7", or
// "USB" anywhere (case matters).
bool IsBridgeDeviceName(const std::string& name);
// A port for the port list: "(COM" or "USB" anywhere.
bool IsPortDeviceName(const std::string& name);
// The decimal number between "(COM" and the next ")"; 0 when the name has
// no such number (no "(COM", no ")", anything but digits, too large).
int ParseComNumber(const std::string& name);

enum class PortFilter { Bridges, AllPorts };
// The "Ports" scan: every device from index 0 until a result other than 0,
// keeping those the filter takes, in order, with their port parsed. The
// names of the others go to *rejected. A class failure shows "Incorrect
// name of Class GPIB".
std::vector<ST_DEVICE> ScanPortDevices(PortFilter filter, std::vector<std::string>* rejected = nullptr);

// Entry of the dialog's device list: "[COM" + port + "] : " + location.
std::string DevListEntryText(const ST_DEVICE& device);
// Entry of the dialog's port list: "COM" + port.
std::string PortListEntryText(const ST_DEVICE& device);

// For TSetting_F::UpdateDevList: rebuilds gDeviceList from the bridges
// present and returns the device-list entries, one per gDeviceList entry.
// An empty result is the dialog's "No devices found!" ("Setting_F" 18).
std::vector<std::string> UpdateBridgeDeviceList();
// For TSetting_F::cbxPortDropDown: the port-list entries ("COM5") of every
// present port, in scan order, and the ports themselves in *devices when
// given. gDeviceList is left alone: the device list of the dialog still
// reads it by index while the port list is shown.
std::vector<std::string> UpdatePortDeviceList(std::vector<ST_DEVICE>* devices = nullptr);
// The choices of "Show All Port": "COM1" to "COM254".
inline constexpr int kMaxComPort = 254;
std::vector<std::string> AllComPortNames();

// ---- a port that does not open ----

// The line that says which port did not open, for the connection objects'
// failure texts: "Com port open Failed ! COM5 (/dev/pts/3): [2]No such file
// or directory" names the COM number (port index + 1), the device it is
// mapped to and the system's cause; an empty `path` means [Ports] of
// KIVO_SOFT.ini maps the COM number to no device; a negative port index
// means no port was chosen.
std::string PortOpenFailureText(int portIndex, const std::string& path, int err);
// "Maybe the following information can help you to clear up this problem :"
// (COMM 60), the line before a failure's check list, with its colon bound to
// the word before it so that a message box never wraps it onto a line of
// its own.
std::string CheckListIntroText();

// ---- the diagnostic survey ----

// Writes the system's serial-port map (each present device and its COM
// number), whether each of them opens, the ports the device list does not
// take and the bridges it takes to the program log. A port is only opened
// and closed again, never set up. gDeviceList is not changed. False when the
// survey stopped on an exception.
bool ScanComPorts();

// ---- the bridge vendor's device functions ----

inline constexpr std::uint16_t kBridgeVendorId = 0x10C4;
inline constexpr std::uint16_t kBridgeProductId = 0xEA60;
inline constexpr const char* kBridgeDriver = "cp210x";

using CP210x_STATUS = int;
using CP210x_HANDLE = std::uint32_t;  // 0 is never a valid handle
inline constexpr CP210x_STATUS CP210x_SUCCESS = 0x00;
inline constexpr CP210x_STATUS CP210x_INVALID_HANDLE = 0x01;
inline constexpr CP210x_STATUS CP210x_INVALID_PARAMETER = 0x02;
inline constexpr CP210x_STATUS CP210x_DEVICE_IO_FAILED = 0x03;
inline constexpr CP210x_STATUS CP210x_DEVICE_NOT_FOUND = 0xFF;
// Options of CP210x_GetProductString.
inline constexpr int CP210x_RETURN_SERIAL_NUMBER = 0;
inline constexpr int CP210x_RETURN_DESCRIPTION = 1;  // the product string
inline constexpr int CP210x_RETURN_FULL_PATH = 2;    // the device path

// Number of present ports served by the cp210x driver. Fails (count 0)
// when the device tree cannot be read.
CP210x_STATUS CP210x_GetNumDevices(std::uint32_t* count);
CP210x_STATUS CP210x_GetProductString(std::uint32_t deviceIndex, std::string* out, int option);
// A handle to the deviceIndex-th bridge; it holds the ids read at this
// moment (no port is opened). Close it with CP210x_Close.
CP210x_STATUS CP210x_Open(std::uint32_t deviceIndex, CP210x_HANDLE* handle);
CP210x_STATUS CP210x_Close(CP210x_HANDLE handle);
CP210x_STATUS CP210x_GetDeviceVid(CP210x_HANDLE handle, std::uint16_t* vid);
CP210x_STATUS CP210x_GetDevicePid(CP210x_HANDLE handle, std::uint16_t* pid);

// For the "Read USB INF" button: appends to `memo` the device count and
// the vendor and product id of every bridge in unsigned decimal (the
// default ids show 4292 and 60000); a failing count is written as
// "CheckUSBDevice()::Read Device Failed!". The ids last read go to
// *lastVid and *lastPid when given. Every device opened is closed again.
bool CheckUSBDevice(std::vector<std::string>& memo, std::uint16_t* lastVid = nullptr, std::uint16_t* lastPid = nullptr);

// ---- the bridge driver ----

struct USB_DRIVER_STATE {
    bool present = false;  // the kernel has the driver (loaded, built in, or a module that loads on demand)
    std::string version;   // the version the driver states, empty when none
};
USB_DRIVER_STATE GetUSBDriverState();

// Splits a version text at "." into at most five numbers (each trimmed,
// decimal; missing numbers are 0). False for an empty text; throws
// KivoError for a piece that is not a number.
bool ParseDriverVersion(const std::string& text, std::array<int, 5>& numbers);
// Old means: no driver, or a stated version lower than 6.3.0.0.0 (number by
// number from the left). The kernel's own driver states no version and is
// current. Throws KivoError for an unreadable version text.
bool IsUSBDriverOld(const USB_DRIVER_STATE& state);

enum class AskButtons { YesNo, OkCancel };
// Asks the user in a message box with an empty caption; true for Yes or OK.
using AskUserFn = std::function<bool(const std::string& text, AskButtons buttons)>;

// For TSetting_F::CheckUSBDriver: when the driver is old or missing, asks
// whether to install it and starts the installer as the user decides (an
// empty `ask` answers No to everything). True when the check ran through;
// false, with "Check USB Driver installaion failed! ..." shown, on a failure.
bool CheckUSBDriver(const AskUserFn& ask);

// The driver installer beside the program, started without waiting.
inline constexpr const char* kUsbDriverInstaller = "USBDRIVERV6.3.exe";
// False, with "Install USB driver failed!, ner:" and the reason shown, when
// it cannot be started (on this system there is none beside the program).
bool StartUSBDriverInstaller();

}  // namespace kivo
