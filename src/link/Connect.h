// Connecting to a drive and identifying it: the replacement of the
// connection object, the two connect routes and the OK of the settings
// dialog, the two drive tests of its automatic detection, and the
// identification service of the tool windows and the parameter worker.
//
// The settings dialog (TSetting_F) fills a CONNECT_INPUT from its controls,
// calls the route on its CConnector and shows what the CONNECT_OUTPUT asks
// for; the routes write the status bar themselves (SetStatusText). Every
// route runs in the caller's thread and leaves its failure text in
// gLastError.
//
// Routes chosen by OK (ApplySetting) while on-line:
//   KIVO-R7 with connector CN4                    -> USB route (Connect)
//   KIVO-T7, KIVO-T7J with "P3-05=1"              -> P3-05 := 1 over Modbus, then the USB route
//   every other model and connector               -> Modbus route (ConnectModbus)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/DeviceID.h"

namespace kivo {

// Models of the dialog's device-type list (cbDevType index = gDevIdx).
enum ConnectModel : int {
    MODEL_NONE = -1,
    MODEL_R = 0,
    MODEL_R_PLUS = 1,
    MODEL_RT = 2,
    MODEL_T = 3,
    MODEL_R7 = 4,
    MODEL_T7 = 5,
    MODEL_T7J = 6,
};

// Connection object types of NewComType.
inline constexpr int COM_TYPE_KIVO = 1;  // CKIVO_COMM: Modbus ASCII/RTU
inline constexpr int COM_TYPE_ZRW = 2;   // CZRW_COMM: the USB route

// What the routes read from the settings dialog.
struct CONNECT_INPUT {
    int model = MODEL_NONE;      // cbDevType index, -1 when none
    bool online = false;         // rbOnLine checked (else rbOffLine)
    std::string stationText;     // cbxStation text (trimmed by the routes)
    int portIndex = 0;           // cbxPort index (COM number - 1)
    int baudIndex = 0;           // cbxBaud index
    int protocolIndex = 0;       // cbxProtocol index
    bool manualSetting = false;  // cbUserSetUSB "Manual Setting"
    bool assignStation = false;  // cbAssignStat "Assign Sataion"
    bool assignPort = true;      // cbAssignPort "Assign Port"
    bool connectorCN4 = true;    // rbCN4 (R7); false: rbCN3
    int t7ComType = 1;           // rgT7ComType item: 0 "P3-05=0", 1 "P3-05=1"
    int devListCom = 0;          // COM number of cbDevList's selected entry, 0 when none is selected
    int language = 0;            // rdgpLang index
};

// What the routes ask the dialog and the main window to show. Fields left
// empty change nothing.
struct CONNECT_OUTPUT {
    bool checkOffLine = false;                               // check rbOffLine
    bool closeDialog = false;                                // close the settings dialog (OK succeeded)
    std::optional<std::string> stationText;                  // new cbxStation text
    std::optional<int> portListIndex;                        // new cbxPort index
    std::optional<std::vector<std::string>> devListEntries;  // cbDevList refilled with these entries
    std::optional<int> devListIndex;                         // new cbDevList index; -1: no selection
    bool devListChanged = false;                             // run cbDevListChange after the selection above
    std::optional<std::string> selDevInfText;                // new stSelDevInf text
    bool selDevInfRed = false;                               // ... in red (else black)
    std::optional<std::string> mainCaption;                  // the main window's caption
    std::optional<bool> onOffPicture;                        // imgOnOff: true OnOffPicturePath(true), false (false)
};

// Calls into other windows that a route makes at a fixed point of its steps.
struct CONNECT_HOOKS {
    // Going off-line: unchecks the tuning window's control-panel check box
    // when that window is open and the box is checked.
    std::function<void()> releaseTuningPanel;
    // The Modbus route's language refresh of the program: captions of the
    // main window and its tool-bar hints, then every shown form.
    std::function<void()> applyLanguage;
    // Refreshes the USB device list (TSetting_F::UpdateDevList): rebuilds
    // gDeviceList and returns the dialog's entries. Empty: UpdateBridgeDeviceList.
    std::function<std::vector<std::string>()> updateDevList;
};

// Replaces gComm by a new connection object of `type` (COM_TYPE_KIVO or
// COM_TYPE_ZRW) with the retry limit 1; the caller sets its port, station,
// baud and protocol indexes. Any other type: false, gComm unchanged. The
// old object is closed and let go while the calling thread holds the
// COM-port lock, so no other thread is inside a transaction on it; when the
// lock cannot be had, false and gComm unchanged. When the new object cannot
// be made, gComm becomes a plain BASE_COMM and the result is false.
bool NewComType(int type);

class BASE_COMM;
// Tests: makes NewComType create its objects with `factory` (empty: the
// protocol classes). A factory may throw or return null to play a failure.
void SetComFactoryForTest(std::function<std::shared_ptr<BASE_COMM>(int type)> factory);

// Identification of the connected drive for tool windows (mode 0: the
// caller holds the COM-port lock) and the parameter worker (mode 2: taken
// here with owner COMLOCK_DEVICE_INFO). True, with *out filled (firmware
// from P0-00; R7S: extra word from 0xFD00, else 0), only when the drive
// identified itself; false with the reason in gLastError otherwise (the
// link failed, the lock was refused, nothing answered), *out unchanged.
// Any thread may call it.
bool GetDeviceInfo(int mode, DeviceID* out);
// When an identification finds no drive, GetDeviceInfo asks the settings
// dialog to clear the selection of cbDevByUser through this handler. The
// dialog installs it and must pass the request on to its own thread
// (GetDeviceInfo also runs in the parameter worker).
void SetDevByUserClearHandler(std::function<void()> handler);

// The identity a model of the device-type list stands for off-line:
// family 3 and the model's series and subtype; all 0 for no model.
DeviceID ModelDeviceID(int model);
// The on/off picture file in the program folder: "icons/ON.bmp" or "icons/OFF.bmp".
std::string OnOffPicturePath(bool online);

class CConnector {
public:
    CONNECT_HOOKS Hooks;

    // OK of the settings dialog; also the on/off picture while off-line.
    // True when the choice was applied (out.closeDialog is set); false with
    // the text to show in gLastError.
    bool ApplySetting(const CONNECT_INPUT& in, CONNECT_OUTPUT& out);
    // The USB route (CZRW_COMM); goes on-line when in.online, off-line
    // otherwise. 1 done, 0 failed (text in gLastError). F3, F4, the on/off
    // picture while on-line and MSG_GO_OFFLINE call it directly.
    int Connect(const CONNECT_INPUT& in, CONNECT_OUTPUT& out);
    // The Modbus route (CKIVO_COMM); true or false (text in gLastError).
    bool ConnectModbus(const CONNECT_INPUT& in, CONNECT_OUTPUT& out);
    // USB connection test of the automatic detection over every entry of
    // gDeviceList; modelCode 4 for R7, 5 for T7 and T7J. 1 a drive
    // answered (its port and station are in gComm), 0 none, -1 error.
    int Test_Connect_ZWR(CONNECT_OUTPUT& out, int modelCode);
    // T7 and T7J: puts the drive's RS-232 port into the program's own
    // protocol (P3-05 := 1) over Modbus. 1 P3-05 was already 1, 2 it was set
    // (both leave the port open), 0 no answer (the tried port and station
    // are stored in [T7_KIVO] or [T7J_KIVO]), -1 error.
    int T7_KIVO_P305(const CONNECT_INPUT& in);
    // Asks another program to release the drive before a connection.
    static void NotifyGoOffline();

private:
    // Off-line: the tuning panel released, the port closed.
    void GoOffLine(BASE_COMM& comm);
    void ReleaseTuningPanel();
    std::vector<std::string> UpdateDevList();
};

// Texts of the routes that callers and tests compare with.
std::string TooManyFailuresText();  // the replug warning of the USB routes

}  // namespace kivo
