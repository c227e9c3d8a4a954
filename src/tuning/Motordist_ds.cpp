#include "tuning/Motordist_ds.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Connect.h"
#include "params/Para_ds.h"
#include "platform/file/SafeFile.h"
#include "platform/ini/MemIniFile.h"
#include "platform/text/TextUtil.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

constexpr const char* kStepForm = "MotorDistinguish_Step_F";
constexpr const char* kReadFailed = "Read All Parameters from Drive failed! : \n";
constexpr const char* kWriteFailed = "Write All Parameters to Drive failed! : \n";
constexpr std::int64_t k2p31 = 2147483648LL;

struct LIMITS {
    std::int64_t rotMin, rotMax, linMin, linMax, def;
};
// PM-00 .. PM-25, H1-20, H1-33, P1-55.
constexpr LIMITS kLimits[kMotorEntries] = {
    {0, 1, 0, 1, 0},
    {0, 17, 0, 17, 0},
    {0, k2p31, 0, k2p31, 2500},
    {4, 2048, 4, 2048, 2048},
    {0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0},
    {0, 17, 0, 17, 0},
    {0, 3600, 0, 3600, 0},
    {0, 1, 0, 1, 0},
    {0, 3600, 0, 3600, 0},
    {2, 20, 2, 32767, 2},
    {10, 3000, 10, 3000, 3000},
    {10, 5000, 10, 15999, 5000},
    {0, 26880, 0, 1000000, 0},
    {0, 4750, 0, 4750, 30},
    {0, 15000, 0, 15000, 100},
    {0, k2p31, 0, k2p31, 0},
    {0, 15999, 0, 63999, 0},
    {0, 0, 0, 0, 0},
    {0, 2499, 0, 65189, 0},
    {0, 2499, 0, 65189, 0},
    {0, 1209, 0, 11824, 0},
    {0, 1023000, 0, 16383000, 0},
    {0, 511, 0, 32767, 0},
    {0, 1023000, 0, 16383000, 0},
    {0, 511, 0, 32767, 0},
    {0, 0, 0, 0, 1},
    {0, 0, 0, 0, -1},
    {0, 511, 0, 32767, 155},
};

// The entries each half of the drive write sends, in its order.
std::vector<int> BaseEntries(const MOTOR_PARA_CLASS& s) {
    std::vector<int> e{0, 1, 2};
    if ((s.value[1] & 0xF) != 0) e.push_back(3);
    e.insert(e.end(), {12, 13, 14, 15});
    if (s.value[0] == 0) e.insert(e.end(), {11, 16});
    if (s.value[0] == 1) e.push_back(10);
    return e;
}
std::vector<int> RestEntries(const MOTOR_PARA_CLASS& s) {
    std::vector<int> e;
    if (s.value[0] == 0) e.push_back(9);
    e.insert(e.end(), {10, 17, 19, 20, 21, 22, 23, 24, 25, 6, 7, kMotorP155});
    return e;
}

std::string ConnectFailedText() {
    return GetGlobalSysMsg(103, "Connecting Device Failed!") + "\n\n" + gLastError.get();
}

// One drive operation: the COM-port lock (owner COMLOCK_MOTOR_PARAM), the
// identification, the refusal of a 16-bit drive, the unlock pair when asked
// for, then `body`. Every failure is `prefix` + its reason; the lock is
// released on every path.
bool DriveSession(const char* prefix, bool unlock, const std::function<bool(BASE_COMM&)>& body) {
    std::uint16_t w1 = 0, w2 = 0;
    if (unlock && (!ReadDriveAccessWord(kUnlockWord1Key, w1) || !ReadDriveAccessWord(kUnlockWord2Key, w2))) {
        gLastError = prefix + gLastError.get();
        return false;
    }
    if (!LockCom(COMLOCK_MOTOR_PARAM)) {
        gLastError = prefix + gLastError.get();
        return false;
    }
    std::string failure;
    DeviceID d;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    if (!GetDeviceInfo(2, &d)) {
        failure = ConnectFailedText();
    } else if (d.family == 3 && (d.series == 1 || d.series == 2)) {
        failure = GetFormMsg(kStepForm, 20,
                             "The motor parameters are registers of the 32-bit drives (R7, T7) only; "
                             "an R or T drive keeps other data there. Nothing was read or written.");
    } else if (unlock && !(comm->Write_1(REG_P2_08, w1) && comm->Write_1(REG_P2_08, w2))) {
        failure = gLastError.get();
    } else if (!body(*comm)) {
        failure = gLastError.get();
    }
    UnlockCom();
    if (!failure.empty()) {
        gLastError = prefix + failure;
        return false;
    }
    return true;
}

bool WritePair(BASE_COMM& c, std::uint16_t reg, std::int64_t v) {
    const std::uint16_t w[2] = {static_cast<std::uint16_t>(v & 0xFFFF), static_cast<std::uint16_t>((v >> 16) & 0xFFFF)};
    return c.Write_N(reg, 2, w);
}

bool ReadPair(BASE_COMM& c, std::uint16_t reg, std::int64_t& out) {
    std::uint16_t w[2] = {0, 0};
    if (!c.Read_N(reg, 2, w)) return false;
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(w[1]) << 16 | w[0]);
    return true;
}

// The first entry of `entries` outside its limits: false with its text.
bool CheckEntries(const MOTOR_PARA_CLASS& s, const std::vector<int>& entries) {
    for (int i : entries) {
        const std::string e = s.RangeError(i);
        if (!e.empty()) {
            gLastError = kWriteFailed + e;
            return false;
        }
    }
    return true;
}

bool WriteEntries(const MOTOR_PARA_CLASS& s, const std::vector<int>& entries) {
    if (!CheckEntries(s, entries)) return false;
    return DriveSession(kWriteFailed, true, [&](BASE_COMM& c) {
        for (int i : entries)
            if (!WritePair(c, MotorRegister(i), s.value[static_cast<std::size_t>(i)])) return false;
        return true;
    });
}

// A whole 32-bit number, trimmed.
std::optional<std::int32_t> Whole32(const std::string& text) {
    const std::optional<std::int64_t> v = DecimalInteger(Trim(text));
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

}  // namespace

std::uint16_t MotorRegister(int index) {
    if (index >= 0 && index < 26) return static_cast<std::uint16_t>(0xFD00 + 2 * index);
    if (index == kMotorH120) return 0xFF28;
    if (index == kMotorH133) return 0xFF42;
    if (index == kMotorP155) return 0x016E;
    return 0;
}

MOTOR_PARA_CLASS::MOTOR_PARA_CLASS() {
    for (std::size_t i = 0; i < kMotorEntries; ++i) {
        minRotary[i] = kLimits[i].rotMin;
        maxRotary[i] = kLimits[i].rotMax;
        minLinear[i] = kLimits[i].linMin;
        maxLinear[i] = kLimits[i].linMax;
    }
    device.Clear();
}

bool MOTOR_PARA_CLASS::Clear() {
    for (std::size_t i = 0; i < kMotorEntries; ++i) value[i] = kLimits[i].def;
    valid = false;
    return true;
}

std::string MOTOR_PARA_CLASS::GetParName(int index) {
    if (index >= 0 && index < 26) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "PM-%02d", index);
        return buf;
    }
    if (index == kMotorH120) return "H1-20";
    if (index == kMotorH133) return "H1-33";
    if (index == kMotorP155) return "P1-55";
    return "";
}

std::string MOTOR_PARA_CLASS::RangeError(int index) const {
    if (index < 0 || index >= kMotorEntries) return "";
    const std::int64_t v = value[static_cast<std::size_t>(index)];
    if (v >= Min(index) && v <= Max(index)) return "";
    return GetParName(index) + GetCaptionMsg(kStepForm, 11, " is out of range!");
}

bool MOTOR_PARA_CLASS::SetValue(int index, const std::string& text) {
    if (index < 0 || index >= kMotorEntries) {
        gLastError = "No motor parameter " + std::to_string(index) + "!";
        return false;
    }
    const std::optional<std::int32_t> v = Whole32(text);
    if (!v) {
        gLastError = NotIntegerMsg(Trim(text));
        return false;
    }
    if (*v > Max(index) || *v < Min(index)) {
        gLastError = GetParName(index) + GetCaptionMsg(kStepForm, 11, " is out of range!");
        return false;
    }
    value[static_cast<std::size_t>(index)] = *v;
    return true;
}

bool MOTOR_PARA_CLASS::ReadFromDrive() {
    MOTOR_PARA_CLASS scratch = *this;
    const bool ok = DriveSession(kReadFailed, true, [&](BASE_COMM& c) {
        for (int i = 0; i < kMotorEntries; ++i)
            if (!ReadPair(c, MotorRegister(i), scratch.value[static_cast<std::size_t>(i)])) return false;
        return true;
    });
    if (!ok) return false;  // the set and its flag stay as they were
    scratch.maxRotary[14] = scratch.maxLinear[14] = scratch.value[kMotorH120];
    scratch.maxRotary[15] = scratch.maxLinear[15] = scratch.value[kMotorH133];
    scratch.valid = true;
    *this = scratch;
    return true;
}

bool MOTOR_PARA_CLASS::WriteBasePars() { return WriteEntries(*this, BaseEntries(*this)); }

bool MOTOR_PARA_CLASS::WriteRestPars() { return WriteEntries(*this, RestEntries(*this)); }

bool MOTOR_PARA_CLASS::WriteToDrive() {
    // Every value is checked before the first write: a set with one value
    // out of range leaves the drive untouched.
    std::vector<int> all = BaseEntries(*this);
    const std::vector<int> rest = RestEntries(*this);
    all.insert(all.end(), rest.begin(), rest.end());
    if (!CheckEntries(*this, all)) return false;
    std::string failures;
    if (!WriteBasePars()) failures += gLastError.get();
    if (!WriteRestPars()) failures += gLastError.get();
    if (failures.empty()) return true;
    gLastError = kWriteFailed + failures;
    return false;
}

bool MOTOR_PARA_CLASS::StartIdentify() {
    std::uint16_t open = 0;
    if (!ReadDriveAccessWord(kP501OpenWordKey, open)) {
        gLastError = kWriteFailed + gLastError.get();
        return false;
    }
    return DriveSession(kWriteFailed, false, [&](BASE_COMM& c) {
        if (!c.Write_1(REG_P2_08, open)) return false;
        for (std::uint16_t v : {0, 13, 0, 1})
            if (!c.Write_1(kRegP5_01, v)) return false;
        return true;
    });
}

bool MOTOR_PARA_CLASS::SaveMtsFile(const std::string& fileName) const {
    CMemIniFile ini;
    ini.WriteInteger("Header", "FileCode", kMtsFileCode);
    ini.WriteInteger("Header", "FileVer", kMtsFileVer);
    ini.WriteInteger("DEVIN", "DEV0", device.family);
    ini.WriteInteger("DEVIN", "DEV1", device.series);
    ini.WriteInteger("DEVIN", "DEV2", device.subtype);
    for (int i = 0; i < 26; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "PM%02d", i);
        ini.WriteString("PARS", key, std::to_string(value[static_cast<std::size_t>(i)]));
    }
    ini.WriteString("PARS", "H120", std::to_string(value[kMotorH120]));
    ini.WriteString("PARS", "H133", std::to_string(value[kMotorH133]));
    const std::string text = ini.GetText();
    SAFE_WRITE_ERROR err;
    if (!WriteFileReplacing(fileName, text.data(), text.size(), &err)) {
        gLastError = std::string(std::strerror(err.error)) + "\nForm:" + fileName;
        return false;
    }
    return true;
}

bool MOTOR_PARA_CLASS::OpenMtsFile(const std::string& fileName) {
    CMemIniFile ini;
    if (!ini.Open(fileName)) {
        gLastError = std::string(std::strerror(ini.OpenError())) + "\nForm:" + fileName;
        return false;
    }
    long long code = 0;
    if (!CMemIniFile::ParseInt(ini.ReadString("Header", "FileCode", "0"), code) || code != kMtsFileCode) {
        gLastError = "Don't support this type of file format!";
        return false;
    }
    // The set changes only when the whole file reads. A value the drive
    // write sends must be in the file (a file without it is damaged); the
    // others (the drive's current ratings the editor only shows, the entries
    // nobody edits) may be missing and take their defaults.
    MOTOR_PARA_CLASS scratch = *this;
    const std::vector<int> written = [] {
        MOTOR_PARA_CLASS any;
        std::vector<int> e;
        for (int pm00 = 0; pm00 < 2; ++pm00) {
            any.value[0] = pm00;
            any.value[1] = 1;  // PM-03 goes with a sin/cos encoder
            for (const std::vector<int>& half : {BaseEntries(any), RestEntries(any)})
                for (int i : half)
                    if (i < 26 && std::find(e.begin(), e.end(), i) == e.end()) e.push_back(i);
        }
        return e;
    }();
    std::string missing;  // the first value the write sends that the file lacks
    auto read = [&](const char* section, const std::string& key, std::int64_t lo, std::int64_t hi, std::int64_t& out,
                    bool required, std::int64_t def) {
        if (!ini.ValueExists(section, key)) {
            if (required && missing.empty()) missing = "[" + std::string(section) + "] " + key;
            out = def;
            return true;
        }
        const std::string text = ini.ReadString(section, key, "");
        const std::optional<std::int64_t> v = DecimalInteger(Trim(text));
        if (!v || *v < lo || *v > hi) {
            gLastError = "Data is not correct! [" + std::string(section) + "] " + key + "=" + text +
                         " is no whole number of its size.\nThe file was not opened.";
            return false;
        }
        out = *v;
        return true;
    };
    std::int64_t dev[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        if (!read("DEVIN", "DEV" + std::to_string(i), INT16_MIN, INT16_MAX, dev[i], false, 0)) return false;
    for (int i = 0; i < 28; ++i) {
        char key[8];
        if (i < 26)
            std::snprintf(key, sizeof key, "PM%02d", i);
        else
            std::snprintf(key, sizeof key, "%s", i == kMotorH120 ? "H120" : "H133");
        const bool required = std::find(written.begin(), written.end(), i) != written.end();
        if (!read("PARS", key, INT32_MIN, INT32_MAX, scratch.value[static_cast<std::size_t>(i)], required,
                  kLimits[i].def))
            return false;
    }
    if (!missing.empty()) {
        gLastError = "Data is not correct! " + missing + " is missing: the file is damaged.\nThe file was not opened.";
        return false;
    }
    scratch.device.family = static_cast<std::int16_t>(dev[0]);
    scratch.device.series = static_cast<std::int16_t>(dev[1]);
    scratch.device.subtype = static_cast<std::int16_t>(dev[2]);
    scratch.valid = true;
    *this = scratch;
    return true;
}

int MotorTypeOf(bool linear, int encoderX) { return (encoderX != 0 ? 1 : 0) + (linear ? 2 : 0); }

std::optional<double> MotorResolution(int c, double pm02, double pm03) {
    double q = 0;
    switch (c) {
    case 0: q = 4 * pm02; break;
    case 1: q = pm02 * pm03; break;
    case 2: q = 0.25 * pm02; break;
    case 3:
        if (pm03 == 0) return std::nullopt;
        q = pm02 / pm03;
        break;
    default: return std::nullopt;
    }
    if (!std::isfinite(q)) return std::nullopt;
    return q;
}

MOTOR_SPEED_LIMIT MotorSpeedLimit(int c, double pm02, double pm03, std::int64_t pm12) {
    MOTOR_SPEED_LIMIT r;
    double q = 0, l = 0;
    switch (c) {
    case 0:
        q = 4 * pm02;
        if (q == 0) return r;
        l = 300000000.0 / q;
        r.unit = "rpm";
        break;
    case 1:
        q = pm02 * pm03;
        if (q == 0) return r;
        l = 5000000.0 / q;
        r.unit = " (0.001m/s)";
        break;
    case 2:
        q = 0.25 * pm02;
        l = 0.000002 * q;
        r.unit = "rpm";
        break;
    case 3:
        if (pm03 == 0) return r;
        q = pm02 / pm03;
        l = 0.0002 * q;
        r.unit = " (0.001m/s)";
        break;
    default: return r;
    }
    if (!std::isfinite(q) || !std::isfinite(l)) return r;
    if (l > static_cast<double>(pm12)) l = static_cast<double>(pm12);
    r.ok = true;
    r.resolution = q;
    r.limit = static_cast<std::int64_t>(std::trunc(l));
    return r;
}

MOTOR_SPEED_LIMIT MotorEditorSpeedLimit(int c, std::int64_t pm02, std::int64_t pm12) {
    MOTOR_SPEED_LIMIT r;
    std::int64_t l = 0;
    switch (c) {
    case 0:
        if (pm02 == 0) return r;
        l = 300000000 / pm02;
        r.unit = "rpm";
        break;
    case 1:
        if (pm02 == 0) return r;
        l = 5000000 / pm02;
        r.unit = " (0.001m/s)";
        break;
    case 2:
        l = pm02 / 500000;
        r.unit = "rpm";
        break;
    case 3:
        l = pm02 / 5000;
        r.unit = " (0.001m/s)";
        break;
    default: return r;
    }
    r.ok = true;
    r.limit = std::min(l, pm12);
    return r;
}

MOTOR_SPEED_LIMIT ApplyEditorSpeedLimit(MOTOR_PARA_CLASS& set, int c) {
    const MOTOR_SPEED_LIMIT l = MotorEditorSpeedLimit(c, set.value[2], set.value[12]);
    // No limit: an empty range (a minimum above the maximum).
    const std::int64_t lo = 10, hi = l.ok ? l.limit : lo - 1;
    set.minRotary[kMotorP155] = set.minLinear[kMotorP155] = lo;
    set.maxRotary[kMotorP155] = set.maxLinear[kMotorP155] = hi;
    return l;
}

void ResetSpeedLimitRange(MOTOR_PARA_CLASS& set) {
    const LIMITS& t = kLimits[kMotorP155];
    set.minRotary[kMotorP155] = t.rotMin;
    set.maxRotary[kMotorP155] = t.rotMax;
    set.minLinear[kMotorP155] = t.linMin;
    set.maxLinear[kMotorP155] = t.linMax;
}

std::string FormatResolution(double q) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%0.5f", q);
    return buf;
}

}  // namespace kivo
