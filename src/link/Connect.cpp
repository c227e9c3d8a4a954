#include "link/Connect.h"

#include <cerrno>
#include <charconv>
#include <exception>
#include <memory>
#include <mutex>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Comm_kivo.h"
#include "link/Comm_zrw.h"
#include "link/PortList.h"
#include "params/Datatype.h"
#include "platform/process/ProgramDir.h"
#include "platform/serial/ComPortMap.h"
#include "platform/sync/Tick.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "platform/text/TextUtil.h"

#include <sys/stat.h>

namespace kivo {

namespace {

constexpr std::uint16_t REG_P3_05 = 0x030A;  // T7 communication mode
constexpr std::uint16_t REG_P3_08 = 0x0310;  // cleared by the USB route

constexpr int kUsbTries = 6;
constexpr int kIdentifyTries = 6;
constexpr int kTooManyUsbFailures = 3;

std::mutex gDevByUserMutex;
std::function<void()> gDevByUserClear;

std::function<std::shared_ptr<BASE_COMM>(int)> gComFactory;

std::string SettingText(int id, const std::string& def) { return GetFormMsg("Setting_F", id, def); }
std::string CommText(int id, const std::string& def) { return GetMsg("COMM", id, def); }

bool IsT7Family(int model) { return model == MODEL_T7 || model == MODEL_T7J; }
bool IsNewSeries(int model) { return model == MODEL_R7 || IsT7Family(model); }
std::string T7Section(int model) { return model == MODEL_T7J ? "T7J_KIVO" : "T7_KIVO"; }

// The integer of a trimmed station text; text 6 when it is none.
int StationOf(const std::string& text) {
    const std::string t = Trim(text);
    int v = 0;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (!t.empty() && *first == '+') ++first;
    const auto [p, ec] = std::from_chars(first, last, v);
    if (t.empty() || first == last || ec != std::errc() || p != last)
        throw KivoError(SettingText(6, "Station number must be an interger"));
    return v;
}

// Station of the USB route: 1..127 or the broadcast station 255.
int UsbStationOf(const std::string& text) {
    const int st = StationOf(text);
    if ((st < 1 || st > 127) && st != 255)
        throw KivoError(SettingText(1, "Station no. must be within range") + "(1~127)" + "\n\n" +
                        SettingText(32, "Or press \"Auto Detect\" again!"));
    return st;
}

// A port chosen by the user that cannot be there: its COM number maps to no
// device, or the device is gone. Said before the connection object is
// replaced, which waits for the port lock: a worker or another copy of the
// program holding the lock for a while must not hide the real cause.
void CheckPortPresent(int portIndex) {
    if (portIndex < 0) throw KivoError(PortOpenFailureText(portIndex, std::string(), ENOENT));
    std::string path;
    if (const IniStore ini = IniSettings()) path = CComPortMap(*ini).DevicePath(portIndex + 1);
    struct stat st {};
    if (!path.empty() && stat(path.c_str(), &st) == 0) return;
    const int err = path.empty() ? ENOENT : errno;
    std::string text = PortOpenFailureText(portIndex, path, err) + " \n\n" + CheckListIntroText() + "\n";
    text += GetMsg("COMM", 65, "Please check if you select the right COM port!");
    throw KivoError(text);
}

void MakeComType(int type) {
    if (!NewComType(type)) throw KivoError(gLastError.get());
}

// The plain object that stands in when no protocol object can be made.
std::shared_ptr<BASE_COMM> MakePlain() noexcept {
    try {
        return std::make_shared<BASE_COMM>();
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<BASE_COMM> MakeComm(int type) {
    if (gComFactory) return gComFactory(type);
    if (type == COM_TYPE_KIVO) return std::make_shared<CKIVO_COMM>();
    return std::make_shared<CZRW_COMM>();
}

const char* OnOffText(bool online) { return online ? "ON Line" : "OFF Line"; }

}  // namespace

// ---------------------------------------------------------------- texts

std::string TooManyFailuresText() {
    return GetGlobalSysMsg(110, "Warning!!") + " \n\n" +
           GetGlobalSysMsg(106, "Connecting to device failed too many times!") + " \n" +
           GetGlobalSysMsg(107, "You must pull off USB and plug it again!") + " \n" +
           GetGlobalSysMsg(108, "After replugging USB and press \"OK\" button, and then reconnect to device again!") +
           " \n" + GetGlobalSysMsg(109, "Otherwise it would couse software serious error!");
}

DeviceID ModelDeviceID(int model) {
    DeviceID d;
    static constexpr std::int16_t kSeries[] = {1, 1, 1, 2, 4, 5, 5};
    static constexpr std::int16_t kSubtype[] = {0, 1, 4, 0, 0, 0, 1};
    if (model < MODEL_R || model > MODEL_T7J) return d;
    d.family = 3;
    d.series = kSeries[model];
    d.subtype = kSubtype[model];
    return d;
}

std::string OnOffPicturePath(bool online) { return ProgramFile(online ? "icons/ON.bmp" : "icons/OFF.bmp"); }

// ---------------------------------------------------------------- connection object

void SetComFactoryForTest(std::function<std::shared_ptr<BASE_COMM>(int)> factory) { gComFactory = std::move(factory); }

bool NewComType(int type) {
    if (type != COM_TYPE_KIVO && type != COM_TYPE_ZRW) {
        gLastError = "New Com Failed! Com Type=" + std::to_string(type) + " \nThere is no connection type " +
                     std::to_string(type) + ".";
        return false;
    }
    // No worker may be inside a transaction while its object is replaced.
    CComObjectSwap hold(COMLOCK_SETTING_FORM);
    if (!hold.Locked()) return false;

    std::shared_ptr<BASE_COMM> old = gComm.load();
    if (old) {
        try {
            old->CloseCom();
        } catch (const std::exception& e) {
            gLastError = std::string("delete Com Obj Failed! :") + e.what();
            Log(gLastError.get());
        }
    }
    std::shared_ptr<BASE_COMM> made;
    std::string failure;
    try {
        made = MakeComm(type);
        if (!made) failure = "no object was made";
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (made) {
        gComm.store(made);
        return true;  // the old object goes with its last user
    }
    // The rest of the program needs a usable object in gComm: a plain one,
    // which refuses every operation, until the next connection attempt.
    if (std::shared_ptr<BASE_COMM> plain = MakePlain()) gComm.store(plain);
    gLastError = "New Com Failed! Com Type=" + std::to_string(type) + " \n" + failure;
    return false;
}

// ---------------------------------------------------------------- identification

void SetDevByUserClearHandler(std::function<void()> handler) {
    std::lock_guard lock(gDevByUserMutex);
    gDevByUserClear = std::move(handler);
}

namespace {

std::string LinkFailedText() {
    return GetGlobalSysMsg(103, "Connecting Device Failed!") + " \n" +
           GetMsg("CKIVO_COMM", 28, "Maybe it can resolve this problem to unplug USB and plug it again!");
}

void ClearDevByUser() {
    std::function<void()> h;
    {
        std::lock_guard lock(gDevByUserMutex);
        h = gDevByUserClear;
    }
    if (h) h();
}

}  // namespace

bool GetDeviceInfo(int mode, DeviceID* out) {
    if (GetComm()->IsComFailed()) {
        gLastError = LinkFailedText();
        return false;
    }
    const bool locking = mode == 2;
    if (locking && !LockCom(COMLOCK_DEVICE_INFO)) return false;
    struct Release {
        bool locked;
        ~Release() {
            if (locked) UnlockCom();
        }
    } release{locking};

    // Taken after the lock: the object cannot be replaced while it is held.
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    DeviceID dev;
    bool identified = false;
    for (int i = 0; i < kIdentifyTries && !identified; ++i) {
        if (i > 0) Sleep(50);
        if (comm->IsComFailed()) {
            gLastError = LinkFailedText();
            return false;
        }
        DeviceID tried;
        if (comm->GetDeviceCode(&tried)) {
            std::uint16_t word = 0;
            if (comm->Read_N(REG_P0_00, 1, &word)) tried.firmware = static_cast<std::int16_t>(word);
            dev = tried;
            identified = true;
        } else if (comm->IsComFailed()) {
            gLastError = LinkFailedText();
            return false;
        }
    }
    if (!identified) {
        // Nothing answered: no identity is made up for the caller.
        ClearDevByUser();
        gLastError = CommText(51, "Read Device Information Error!") + " \n" + gLastError.get();
        return false;
    }
    dev.extra = 0;
    if (dev.DeviceTypeCode() == DEV_R7S) {
        std::uint16_t access = 0;
        std::uint16_t word = 0;
        if (ReadDriveAccessWord(kHiddenAccessKey, access) && comm->Write_1(REG_P2_08, access) &&
            comm->Read_N(REG_H1_00, 1, &word))
            dev.extra = word;
    }
    *out = dev;
    return true;
}

// ---------------------------------------------------------------- routes

void CConnector::NotifyGoOffline() {
    // Elsewhere a program of the drive's maker may hold the drive and is
    // asked through its window "Pondo_Notify" to let go of it. No such
    // program runs on this system and there is no foreign window to reach:
    // nothing to do, and nothing to wait for.
}

void CConnector::ReleaseTuningPanel() {
    if (Hooks.releaseTuningPanel) Hooks.releaseTuningPanel();
}

void CConnector::GoOffLine(BASE_COMM& comm) {
    gOnLine = false;
    ReleaseTuningPanel();
    Sleep(20);
    comm.CloseCom();
}

std::vector<std::string> CConnector::UpdateDevList() {
    return Hooks.updateDevList ? Hooks.updateDevList() : UpdateBridgeDeviceList();
}

bool CConnector::ApplySetting(const CONNECT_INPUT& in, CONNECT_OUTPUT& out) {
    gLanguage = in.language;
    SaveLangSW(in.language);
    bool ok = false;
    try {
        if (in.online) {
            NotifyGoOffline();
            const bool usbT7 = IsT7Family(in.model) && in.t7ComType == 1;
            if (usbT7) {
                if (in.devListCom <= 0)
                    throw KivoError(SettingText(31, "Please select one COM port in the \"Auto Detect\" area!"));
                // The USB route that follows takes no other station: nothing
                // goes to the drive with one it would refuse.
                const int station = UsbStationOf(in.stationText);
                if (NewComType(COM_TYPE_KIVO)) {
                    const std::shared_ptr<BASE_COMM> comm = GetComm();
                    const T7_COMM_SETTING t7 = ReadT7CommSetting(T7Section(in.model));
                    comm->PortIndex = in.portIndex;
                    comm->Station = station;
                    comm->BaudIndex = t7.baud;
                    comm->ProtocolIndex = t7.protocol;
                    if (comm->OpenCom()) {
                        comm->Write_1(REG_P3_05, 1);
                        comm->CloseCom();
                    }
                }
            }
            if ((in.model == MODEL_R7 && in.connectorCN4) || usbT7)
                ok = Connect(in, out) == 1;
            else
                ok = ConnectModbus(in, out);
            GetComm()->SetRetry(3);
        } else {
            const DeviceID chosen = ModelDeviceID(in.model);
            if (chosen.series != gDevice.series || chosen.subtype != gDevice.subtype) gDevice = chosen;
            gDevice.firmware = 0;
            gOnLine = false;
            const std::shared_ptr<BASE_COMM> comm = GetComm();
            comm->CloseCom();
            // Nothing is tried off-line: what is stored below is what the
            // dialog shows. A list without a choice, or a station that is no
            // number, keeps the link's own value.
            if (in.portIndex >= 0) comm->PortIndex = in.portIndex;
            if (in.baudIndex >= 0) comm->BaudIndex = in.baudIndex;
            if (in.protocolIndex >= 0) comm->ProtocolIndex = in.protocolIndex;
            try {
                comm->Station = StationOf(in.stationText);
            } catch (const KivoError&) {
            }
            ok = true;
        }
    } catch (const std::exception& e) {
        gLastError = e.what();
        ok = false;
    }
    SetStatusText(3, OnOffText(gOnLine));
    // The picture follows the link also when the connection failed.
    out.onOffPicture = gOnLine.load();
    if (!ok) {
        const std::shared_ptr<BASE_COMM> comm = GetComm();
        if (IsNewSeries(in.model) && comm->Station > 127) comm->Station = 127;
        return false;
    }
    out.closeDialog = true;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    COM_SETTING c;
    c.port = comm->PortIndex;
    c.station = comm->Station;
    c.baud = comm->BaudIndex;
    c.protocol = comm->ProtocolIndex;
    SaveComSetting(gDevIdx, c);
    SetStatusText(4, GetDeviceName(gDevice));
    return true;
}

int CConnector::Connect(const CONNECT_INPUT& in, CONNECT_OUTPUT& out) {
    // The failure text quotes the link's detail: this attempt's only.
    gLastCommError.clear();
    try {
        gOnLine = false;
        if (in.online && in.manualSetting) {
            UsbStationOf(in.stationText);
            CheckPortPresent(in.portIndex);
        }
        MakeComType(COM_TYPE_ZRW);
        const std::shared_ptr<BASE_COMM> comm = GetComm();
        if (in.online) {
            const int typed = UsbStationOf(in.stationText);
            const bool t7 = IsT7Family(in.model);
            if (in.manualSetting) {
                comm->PortIndex = in.portIndex;
                comm->BaudIndex = t7 ? 7 : in.model == MODEL_R7 ? 401 : in.baudIndex;
                comm->ProtocolIndex = IsNewSeries(in.model) ? 6 : in.protocolIndex;
                comm->Station = typed;
            } else {
                if (in.devListCom <= 0)
                    throw KivoError(SettingText(18, "No devices found!") + " \n" +
                                    SettingText(31, "Please select one COM port in the \"Auto Detect\" area!") + " \n" +
                                    SettingText(32, "Or press \"Auto Detect\" again!"));
                comm->PortIndex = in.devListCom - 1;
                comm->BaudIndex = t7 ? 7 : 401;
                comm->ProtocolIndex = 6;
                comm->Station = in.assignStation ? typed : 255;
            }

            Sleep(5);
            int failure = 0;  // 1 no identification, 2 P3-00 not read, 3 port not opened
            bool connected = false;
            DeviceID dev;
            for (int i = 0; i < kUsbTries;) {
                Log("Connect COM try:" + std::to_string(i));
                comm->CloseCom();
                Sleep(5);
                if (comm->OpenCom()) {
                    Sleep(20);
                    if (comm->IsComFailed()) break;
                    Sleep(20);
                    std::uint16_t words[2] = {};
                    if (comm->Read_N(REG_P3_00, 2, words)) {
                        comm->Station = static_cast<std::int16_t>(words[0]);
                        Sleep(50);
                        std::uint16_t p308[2] = {};
                        const bool p308Read = comm->Read_N(REG_P3_08, 2, p308);
                        if (p308Read && p308[0] != 0) {
                            const std::uint16_t zero[2] = {0, 0};
                            comm->Write_N(REG_P3_08, 2, zero);
                        }
                        // A P3-08 answer that missed its time may still come,
                        // and would pass for the device code's: this try ends,
                        // and the next one opens the port afresh.
                        const int p308Cause = comm->ErrCode % 1000;
                        const bool lateAnswer = !p308Read && (p308Cause == CAUSE_NO_ANSWER ||
                                                              p308Cause == CAUSE_INCOMPLETE);
                        DeviceID tried;
                        if (!lateAnswer && comm->GetDeviceCode(&tried)) {
                            dev = tried;
                            connected = true;
                            break;
                        }
                        failure = 1;
                        if (comm->IsComFailed()) break;
                    } else {
                        failure = 2;
                    }
                } else {
                    failure = 3;
                    if (GetHWErrorNo() >= kTooManyUsbFailures) {
                        SetHWErrorNo(0);
                        gLastError = TooManyFailuresText() + " \n" + SettingText(32, "Or press \"Auto Detect\" again!");
                        out.checkOffLine = true;
                        SetStatusText(3, OnOffText(false));
                        out.onOffPicture = false;
                        return 0;
                    }
                }
                ++i;
                if (comm->IsComFailed()) break;
                Sleep(50);
            }
            if (!connected) {
                std::string text;
                if (failure == 1) text = CommText(51, "Read Device Information Error!") + " \n\n";
                if (failure == 2) text = CommText(52, "The received data is not correct!") + " \n\n";
                if (failure == 3) text = CommText(53, "Create COM port connection failed!") + " \n\n";
                text += CheckListIntroText() + " \n1. " + CommText(61, "Please check if the device is power on!") +
                        " \n2. " + CommText(62, "Please check if the COM is occupied!") + " \n3. " +
                        CommText(63, "Unplug USB and plug it again! ") + " \n4. " +
                        CommText(64, "Please check if the connectin of communication cable is correct!") +
                        " \n\n\n asDegErrTxt=" + gLastCommError.get();
                throw KivoError(text);
            }
            gDevice = dev;
            gOnLine = true;
        } else {
            GoOffLine(*comm);
        }
        out.mainCaption = "Norva KIVO-Soft - " + GetDeviceName(gDevice);
        SetStatusText(3, OnOffText(gOnLine));
        out.onOffPicture = gOnLine.load();
        return 1;
    } catch (const std::exception& e) {
        GetComm()->CloseCom();
        if (!gOnLine) out.checkOffLine = true;
        SetStatusText(3, OnOffText(gOnLine));
        out.onOffPicture = gOnLine.load();
        gLastError = SettingText(29, "Connect Device via USB failed!") + " \n" + e.what();
        return 0;
    }
}

bool CConnector::ConnectModbus(const CONNECT_INPUT& in, CONNECT_OUTPUT& out) {
    (void)out;
    // The failure text carries the cause a step of this route left in
    // gLastError, never an older one.
    gLastError.clear();
    gLastCommError.clear();
    try {
        gOnLine = false;
        gLanguage = in.language;
        SaveLangSW(in.language);
        if (in.online) {
            StationOf(in.stationText);  // a station that is no number says so first
            CheckPortPresent(in.portIndex);
        }
        MakeComType(COM_TYPE_KIVO);
        const std::shared_ptr<BASE_COMM> comm = GetComm();
        if (in.online) {
            const int station = StationOf(in.stationText);
            if (station < 1 || station > 254)
                throw KivoError(SettingText(1, "Station no. must be within range!") + "(1~254)");
            comm->PortIndex = in.portIndex;
            comm->Station = station;
            comm->BaudIndex = in.baudIndex;
            comm->ProtocolIndex = in.protocolIndex;
            comm->CloseCom();
            Sleep(5);
            if (!comm->OpenCom()) throw KivoError(GetGlobalSysMsg(102, "Can't connect Device!"));
            DeviceID dev;
            if (!comm->GetDeviceCode(&dev))
                throw KivoError(
                    CommText(51, "Read Device Information Error!") + " \n" +
                    CommText(66, "Please check if you select the Station, Protocol and Baud Rate correctly!") +
                    "\n\n\n" + gLastError.get());
            gDevice = dev;
            gOnLine = true;
        } else {
            GoOffLine(*comm);
        }
        if (Hooks.applyLanguage) Hooks.applyLanguage();
        gLanguageApplied = gLanguage.load();
        return true;
    } catch (const std::exception& e) {
        const std::string former = gLastError.get();
        gOnLine = false;
        GetComm()->CloseCom();
        // A step that quotes the cause in its own text already names it.
        const std::string what = e.what();
        const bool quoted = former.empty() || what.find(former) != std::string::npos;
        gLastError = "Setting_F Error:\n" + what + (quoted ? "" : "\n" + former);
        return false;
    }
}

int CConnector::Test_Connect_ZWR(CONNECT_OUTPUT& out, int modelCode) {
    try {
        if (GetHWErrorNo() >= kTooManyUsbFailures) {
            SetHWErrorNo(0);
            throw KivoError(TooManyFailuresText());
        }
        out.devListEntries = UpdateDevList();
        out.devListIndex = -1;
        MakeComType(COM_TYPE_ZRW);
        const std::shared_ptr<BASE_COMM> comm = GetComm();
        comm->BaudIndex = modelCode == 5 ? 7 : 401;
        comm->ProtocolIndex = 6;
        comm->Station = 255;
        out.selDevInfRed = false;
        int result = 0;
        const std::vector<ST_DEVICE> devices = gDeviceList;
        for (std::size_t i = 0; i < devices.size() && result == 0; ++i) {
            out.portListIndex = devices[i].port - 1;
            comm->PortIndex = devices[i].port - 1;
            comm->CloseCom();
            Sleep(10);
            for (int attempt = 0; attempt < 3; ++attempt) {
                if (!(comm->IsOpen() || comm->OpenCom() || GetHWErrorNo() < kTooManyUsbFailures)) {
                    gLastError = TooManyFailuresText();
                    SetHWErrorNo(0);
                    throw KivoError(TooManyFailuresText());
                }
                Sleep(10);
                std::uint16_t word = 0;
                if (comm->Read_N(REG_P3_00, 1, &word)) {
                    result = 1;
                    comm->Station = word;
                    out.stationText = std::to_string(word);
                    out.devListIndex = static_cast<int>(i);
                    out.devListChanged = true;
                    break;
                }
            }
        }
        comm->CloseCom();
        if (result == 0) {
            out.selDevInfText = SettingText(18, "No devices found!");
            out.selDevInfRed = true;
            out.devListIndex = -1;
        }
        return result;
    } catch (const std::exception& e) {
        gLastError = std::string("#C102.002 \n") + e.what();
        gLastCommError = std::string("TSetting_F::Test_Connect_ZWR() Failed: \n") + e.what();
        return -1;
    }
}

int CConnector::T7_KIVO_P305(const CONNECT_INPUT& in) {
    try {
        MakeComType(COM_TYPE_KIVO);
        const std::shared_ptr<BASE_COMM> comm = GetComm();
        const std::string section = T7Section(in.model);
        const T7_COMM_SETTING t7 = ReadT7CommSetting(section);
        comm->PortIndex = in.assignPort ? in.portIndex : t7.port;
        comm->BaudIndex = t7.baud;
        comm->ProtocolIndex = t7.protocol;
        comm->Station = in.assignStation ? StationOf(in.stationText) : 255;
        comm->CloseCom();
        Sleep(10);
        if (comm->OpenCom()) {
            for (int i = 0; i < 3; ++i) {
                Sleep(10);
                std::uint16_t word = 0;
                if (!comm->Read_N(REG_P3_00, 1, &word)) continue;
                comm->Station = word;
                std::uint16_t mode[2] = {};
                if (comm->Read_N(REG_P3_05, 2, mode) && mode[0] == 1) return 1;
                const std::uint16_t one[2] = {1, 0};
                if (comm->Write_N(REG_P3_05, 2, one)) return 2;
            }
        }
        SaveT7CommPort(section, comm->PortIndex, comm->Station);
        comm->CloseCom();
        return 0;
    } catch (const std::exception& e) {
        GetComm()->CloseCom();
        gLastError = std::string("TSetting_F::T7_KIVO_P305() Failed: \n") + e.what();
        return -1;
    }
}

}  // namespace kivo
