#include "monitor/DIO_ds.h"

#include <cerrno>
#include <cstdlib>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "monitor/MonThread.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

class DioLock {
public:
    bool Take(std::string& error) {
        held_ = LockCom(COMLOCK_DIO);
        if (!held_) error = gLastError.get();
        return held_;
    }
    ~DioLock() {
        if (held_) UnlockCom();
    }

private:
    bool held_ = false;
};

bool Write(std::uint16_t reg, std::uint16_t value, std::string& error) {
    if (GetComm()->Write_1(reg, value)) return true;
    error = gLastError.get();
    return false;
}

bool Read(std::uint16_t reg, std::uint16_t count, std::uint16_t* out, std::string& error) {
    if (GetComm()->Read_N(reg, count, out)) return true;
    error = gLastError.get();
    return false;
}

}  // namespace

bool DioWide(const DeviceID& d) { return d.series == 4 || d.series == 5 || d.series == 6 || d.series == 8; }

DIO_FAMILY DioFamily(const DeviceID& d) {
    switch (d.DeviceTypeCode()) {
    case DEV_R:
        if (d.subtype == 2) return {8, 5, "R_DI_Function_Widing", "R_DO_Function_Widing"};
        return {8, 5, "R_DI_Function", "R_DO_Function"};
    case DEV_T: return {6, 3, "T_DI_Function", "T_DO_Function"};
    case DEV_R7:
    case DEV_R7S: return {14, 5, "R7_DI_Function", "R7_DO_Function"};
    case DEV_T7: return {9, 6, "T7_DI_Function", "T7_DO_Function"};
    default: return {};
    }
}

DIO_REGS DioRegisters(const DeviceID& d) {
    if (DioWide(d)) return {0x0102, 0x016E, 0x0210, 0x023C, 0x030C, 0x040A, 0x040C, 0x040E, 0x0412};
    return {0x0101, 0x0137, 0x0208, 0x021E, 0x0306, 0x0405, 0x0406, 0x0407, 0x0409};
}

std::uint16_t DiFunctionRegister(const DeviceID& d, int n) {
    if (!DioWide(d)) return static_cast<std::uint16_t>(0x020A + n - 1);
    if (n <= 8) return static_cast<std::uint16_t>(0x0214 + 2 * (n - 1));
    return static_cast<std::uint16_t>(0x0248 + 2 * (n - 9));
}

std::uint16_t DoFunctionRegister(const DeviceID& d, int n) {
    if (!DioWide(d)) return static_cast<std::uint16_t>(0x0212 + n - 1);
    if (n == 6) return 0x024A;
    return static_cast<std::uint16_t>(0x0224 + 2 * (n - 1));
}

std::uint16_t EncodeDioFunction(bool wide, int code, bool contactA) {
    if (wide) return static_cast<std::uint16_t>((code % 256) + (contactA ? 256 : 0));
    return static_cast<std::uint16_t>((code % 100) + (contactA ? 100 : 0));
}

void DecodeDioFunction(bool wide, std::uint16_t value, int& code, bool& contactA) {
    if (wide) {
        code = value & 0xFF;
        contactA = value > 255;
    } else {
        code = value % 100;
        contactA = value / 100 != 0;
    }
}

std::string DioFunctionText(const std::string& section, bool wide, std::uint16_t value) {
    int code = 0;
    bool a = false;
    DecodeDioFunction(wide, value, code, a);
    // The built-in text already names the contact; a text of the file gets
    // " (B)" for a contact B.
    const std::string builtIn = std::to_string(code) + (a ? "(A)" : "(B)");
    std::string text = GetSysMsg(section, code, builtIn);
    if (!a && text != builtIn) text += " (B)";
    return text;
}

int DioEntryCode(const std::string& entry) {
    const auto open = entry.find('[');
    const auto close = entry.find(']');
    if (open == std::string::npos || close == std::string::npos || close <= open + 1) return -1;
    const std::string digits = entry.substr(open + 1, close - open - 1);
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(digits.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < 0 || v > 0xFFFF) return -1;
    return static_cast<int>(v);
}

std::string ControlModeText(const DeviceID& d, std::uint16_t p1_01) {
    static const char* const kR7[16] = {
        "Pt Mode",   "Pr Mode",   "S  Mode",  "T  Mode",      "Sz Mode", "Tz Mode",    "Pt/S Mode",    "Pt/T Mode",
        "Pr/S Mode", "Pr/T Mode", "S/T Mode", "CANopen Mode", "",        "Pt/Pr Mode", "Pt/Pr/S Mode", "Pt/Pr/T Mode"};
    static const char* const kT[11] = {"P Mode",   "",         "S  Mode", "T  Mode", "Sz Mode", "Tz Mode",
                                       "P/S Mode", "P/T Mode", "",        "",        "S/T Mode"};
    const auto type = d.DeviceTypeCode();
    if (type == DEV_R7 || type == DEV_T7) {
        const int v = p1_01 & 0xFF;
        return v < 16 ? kR7[v] : "";
    }
    const int v = p1_01 % 100;
    if (type == DEV_T) return v < 11 ? kT[v] : "";
    return v < 11 ? kR7[v] : "";
}

bool DioIdentify(DeviceID& dev, std::string& error, bool* lockRefused) {
    DioLock lock;
    if (lockRefused) *lockRefused = false;
    if (!lock.Take(error)) {
        if (lockRefused) *lockRefused = true;
        return false;
    }
    DeviceID fresh;
    if (!GetComm()->GetDeviceCode(&fresh)) {
        error = gLastError.get();
        return false;
    }
    dev = fresh;
    return true;
}

bool DioReadFunctions(DeviceID& dev, std::array<std::uint16_t, kDioMaxDI>& di,
                      std::array<std::uint16_t, kDioMaxDO>& dos, std::string& error) {
    DioLock lock;
    if (!lock.Take(error)) return false;
    std::uint16_t fw = 0;
    if (!Read(0x0000, 1, &fw, error)) return false;
    dev.firmware = static_cast<std::int16_t>(fw);
    const DIO_FAMILY f = DioFamily(dev);
    if (DioWide(dev)) {
        std::uint16_t w[10] = {};
        for (int block = 0; block < 2; ++block) {
            if (!Read(static_cast<std::uint16_t>(0x0214 + 8 * block), 8, w, error)) return false;
            for (int i = 0; i < 4; ++i) di[4 * block + i] = w[2 * i];
        }
        if (!Read(0x0248, 6, w, error)) return false;
        if (dev.DeviceTypeCode() == DEV_T7) {
            di[8] = w[0];
            dos[5] = w[2];
        } else {
            for (int i = 0; i < 3; ++i) di[8 + i] = w[2 * i];
            if (!Read(0x024E, 6, w, error)) return false;
            for (int i = 0; i < 3; ++i) di[11 + i] = w[2 * i];
        }
        if (!Read(0x0224, 10, w, error)) return false;
        for (int i = 0; i < 5; ++i) dos[i] = w[2 * i];
    } else if (f.di > 0) {
        std::uint16_t w[kDioMaxDI] = {};
        if (!Read(0x020A, static_cast<std::uint16_t>(f.di), w, error)) return false;
        for (int i = 0; i < f.di; ++i) di[i] = w[i];
        if (!Read(0x0212, static_cast<std::uint16_t>(f.dos), w, error)) return false;
        for (int i = 0; i < f.dos; ++i) dos[i] = w[i];
    }
    return true;
}

bool DioReadState(const DeviceID& dev, DIO_STATE& out, std::string& error) {
    DioLock lock;
    if (!lock.Take(error)) return false;
    const DIO_REGS r = DioRegisters(dev);
    DIO_STATE s;
    std::uint16_t w[4] = {};
    if (!Read(r.p1_01, 1, &s.p1_01, error)) return false;
    if (DioWide(dev)) {
        if (!Read(r.p4_06, 4, w, error)) return false;
        s.p4_06 = w[0];
        s.p4_07 = w[2];
    } else {
        if (!Read(r.p4_06, 2, w, error)) return false;
        s.p4_06 = w[0];
        s.p4_07 = w[1];
    }
    if (!Read(r.p4_09, 1, &s.p4_09, error) || !Read(r.p3_06, 1, &s.p3_06, error)) return false;
    out = s;
    return true;
}

DIO_POLL DioPoll(const DeviceID& known, bool functionsDue) {
    DIO_POLL r;
    auto failed = [&r] {
        // The failed request's cause, taken before the check of the port.
        const auto comm = GetComm();
        r.silent = comm && LinkNoAnswer(*comm);
        // The lock refuses a link that has lost its port.
        r.portGone = LinkLossSaid();
        DioLock lock;
        std::string ignored;
        if (comm && !r.portGone && lock.Take(ignored)) {
            const std::string reason = gLastError.get();
            r.portGone = LinkPortGone(*comm);
            gLastError = reason;
        }
        if (r.portGone) r.silent = false;
        return r;
    };
    if (!DioIdentify(r.fresh, r.error, &r.lockRefused)) return r.lockRefused ? r : failed();
    r.identified = true;
    const auto type = r.fresh.DeviceTypeCode();
    if (type == DEV_KEYPAD_A || type == DEV_KEYPAD_B) return r.ok = true, r;
    if (r.fresh.series != known.series || r.fresh.subtype != known.subtype || functionsDue) {
        if (!DioReadFunctions(r.fresh, r.di, r.dos, r.error)) return failed();
        r.functionsRead = true;
    } else {
        r.fresh = known;  // the firmware word comes with the functions
    }
    if (!DioReadState(r.fresh, r.state, r.error)) return failed();
    r.ok = true;
    return r;
}

bool DioOutputOn(const DeviceID& dev, const DIO_STATE& s, int n) {
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << (n - 1));
    if (!DioWide(dev) && s.p4_06 != 0) return (s.p4_06 & bit) != 0;
    return (s.p4_09 & bit) != 0;
}

bool DioWriteSoftwareControl(const DeviceID& dev, std::uint16_t p4_07, std::uint16_t p3_06, std::string& error) {
    DioLock lock;
    if (!lock.Take(error)) return false;
    const DIO_REGS r = DioRegisters(dev);
    return Write(r.p2_08, kDioMaskCommand, error) && Write(r.p4_07, p4_07, error) && Write(r.p3_06, p3_06, error);
}

bool DioWriteSoftwareStates(const DeviceID& dev, std::uint16_t p4_07, std::string& error) {
    DioLock lock;
    if (!lock.Take(error)) return false;
    if (Write(DioRegisters(dev).p4_07, p4_07, error)) return true;
    error = "DI write error";
    return false;
}

bool DioWriteForcedOutputs(const DeviceID& dev, std::uint16_t p4_06, std::string& error) {
    DioLock lock;
    return lock.Take(error) && Write(DioRegisters(dev).p4_06, p4_06, error);
}

bool DioForcedOutputMode(const DeviceID& dev, bool on, std::string& error) {
    if (!DioWide(dev)) return true;
    DioLock lock;
    return lock.Take(error) && Write(DioRegisters(dev).p2_08, on ? kDoForceModeOn : kDoForceModeOff, error);
}

bool DioCheckJogSpeed(const DeviceID& dev, const std::string& text, int& speed, std::string& error) {
    std::uint16_t max = 0;
    {
        DioLock lock;
        if (!lock.Take(error) || !Read(DioRegisters(dev).p1_55, 1, &max, error)) return false;
    }
    const std::string t = Trim(text);
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || errno != 0 || *end != '\0') {
        error = text + GetFormMsg("DIO_F", 50, " is Not a Correct Speed !");
        return false;
    }
    if (v < 1 || v > max) {
        error = GetFormMsg("DIO_F", 49, "Jog speed out of range!");
        return false;
    }
    speed = static_cast<int>(v);
    return true;
}

bool DioJogStart(const DeviceID& dev, int speed, bool firstDirection, bool invert, bool& servoOff, std::string& error) {
    servoOff = false;
    DioLock lock;
    if (!lock.Take(error)) return false;
    const auto comm = GetComm();
    const std::uint16_t reg = DioRegisters(dev).p4_05;
    const std::uint16_t dir = firstDirection != invert ? kJogDirection1 : kJogDirection2;
    if (comm->Write_1(reg, static_cast<std::uint16_t>(speed)) && comm->Write_1(reg, dir)) return true;
    servoOff = comm->GetExceptionCode() == kJogRefusedException;
    error = servoOff ? GetFormMsg("DIO_F", 56, "You have enable Servo On to run JOG!") : gLastError.get();
    return false;
}

bool DioJogStop(const DeviceID& dev, std::string& error) {
    DioLock lock;
    return lock.Take(error) && Write(DioRegisters(dev).p4_05, DioWide(dev) ? 0 : 5000, error);
}

bool DioForceServo(const DeviceID& dev, bool on, std::uint16_t& saved, std::string& error) {
    DioLock lock;
    if (!lock.Take(error)) return false;
    const std::uint16_t reg = DioRegisters(dev).p2_30;
    const bool wide = DioWide(dev);
    if (on) {
        if (wide) {
            std::uint16_t w[2] = {};
            if (!Read(reg, 2, w, error)) return false;
            saved = w[0];
        }
        return Write(reg, 1, error);
    }
    if (!Write(reg, 0, error)) return false;
    if (wide && saved != 1 && !Write(reg, saved, error)) {
        error = "Restore P2-30 failed!" + error;
        return false;
    }
    return true;
}

bool DioWriteFunction(std::uint16_t reg, std::uint16_t value, std::string& error) {
    DioLock lock;
    return lock.Take(error) && Write(reg, value, error);
}

bool DioRelease(const DeviceID& dev, bool keepDI, std::string& error) {
    DioLock lock;
    if (!lock.Take(error)) return false;
    const DIO_REGS r = DioRegisters(dev);
    bool ok = true;
    if (!keepDI) ok = Write(r.p4_07, 0, error) && Write(r.p3_06, 0, error);
    if (DioWide(dev)) ok = Write(r.p2_08, kDoForceModeOff, error) && ok;
    return ok;
}

}  // namespace kivo
