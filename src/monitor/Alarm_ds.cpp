#include "monitor/Alarm_ds.h"

#include <cstdio>
#include <cstdlib>
#include <cerrno>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Connect.h"
#include "platform/ini/MemIniFile.h"
#include "platform/process/ProgramDir.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

const char* const kAlarmSeriesNames[kAlarmSeriesCount] = {"KIVO-R",  "KIVO-R+", "KIVO-RT", "KIVO-T",
                                                          "KIVO-R7", "KIVO-T7", "KIVO-T7J"};

namespace {

struct SeriesIdentity {
    std::int16_t series, subtype;
};
constexpr SeriesIdentity kSeriesIdentity[kAlarmSeriesCount] = {{1, 0}, {1, 1}, {1, 4}, {2, 0}, {4, 0}, {4, 0}, {4, 0}};

bool IsR7Family(const DeviceID& d) {
    if (d.series == 4) return d.subtype == 0 || d.subtype == 3 || d.subtype == 6 || d.subtype == 7 || d.subtype == 9;
    if (d.series == 5) return d.subtype == 0 || d.subtype == 1;
    return false;
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string IdentifyFailedText() {
    return GetGlobalSysMsg(103, "Connecting Device Failed!") + "\n\n" + gLastError.get();
}

// Holds the COM-port lock for one exchange; released on every path.
class AlarmLock {
public:
    bool Take() {
        held_ = LockCom(COMLOCK_ALARM);
        return held_;
    }
    ~AlarmLock() {
        if (held_) UnlockCom();
    }
    void Release() {
        if (held_) UnlockCom();
        held_ = false;
    }

private:
    bool held_ = false;
};

}  // namespace

void SetAlarmSeriesIdentity(int entry, DeviceID& dev) {
    if (entry >= 0 && entry < kAlarmSeriesCount) {
        dev.family = 3;
        dev.series = kSeriesIdentity[entry].series;
        dev.subtype = kSeriesIdentity[entry].subtype;
    } else {
        dev.family = dev.series = dev.subtype = 0;
    }
    dev.extra = 0;
}

bool AlarmSeriesHex(int entry) { return entry >= 4 && entry <= 6; }

int AlarmEntryForCurrent(const DeviceID& d) {
    if (d.series == 5 && d.subtype == 0) return 5;
    if (d.series == 5 && d.subtype == 1) return 6;
    return AlarmEntryForHistory(d);
}

int AlarmEntryForHistory(const DeviceID& d) {
    if (d.series == 1 && d.subtype == 0) return 0;
    if (d.series == 1 && d.subtype == 1) return 1;
    if (d.series == 1 && d.subtype == 4) return 2;
    if (d.series == 2 && d.subtype == 0) return 3;
    if (IsR7Family(d)) return 4;
    return -1;
}

std::string AlarmCurrentPrefix(const DeviceID& d, const std::string& code) {
    if (d.series == 1 && d.subtype == 1) return code == "4" || code == "24" || code == "25" ? "RP_ALE" : "R_ALE";
    if (d.series == 1 && d.subtype == 4) return code == "4" ? "RT_ALE" : "R_ALE";
    return AlarmHistoryPrefix(d);
}

std::string AlarmHistoryPrefix(const DeviceID& d) {
    if (d.series == 1 && (d.subtype == 0 || d.subtype == 1 || d.subtype == 4)) return "R_ALE";
    if (d.series == 2 && d.subtype == 0) return "T_ALE";
    if (IsR7Family(d)) return "R7_ALE";
    return {};
}

bool AlarmWideRegisters(const DeviceID& d) { return d.series == 4 || d.series == 5 || d.series == 6 || d.series == 8; }

std::uint16_t AlarmCodeRegister(const DeviceID& d) {
    const auto type = d.DeviceTypeCode();
    return type == DEV_R7 || type == DEV_T7 ? 0x0002 : 0x0001;
}

std::string FormatCurrentAlarmCode(const DeviceID& d, std::int16_t code) {
    char buf[24];
    const auto type = d.DeviceTypeCode();
    if (type == DEV_R7 || type == DEV_T7)
        std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(static_cast<int>(code)));
    else
        std::snprintf(buf, sizeof buf, "%d", code);
    return buf;
}

std::string FormatHistoryAlarmCode(const DeviceID& d, std::int16_t code) {
    char buf[24];
    if (AlarmWideRegisters(d))
        std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(static_cast<int>(code)));
    else
        std::snprintf(buf, sizeof buf, "%d", code);
    return buf;
}

ALARM_TEXTS ReadAlarmTexts(const CMemIniFile& file, const std::string& section, int language) {
    const std::string l = std::to_string(language);
    ALARM_TEXTS t;
    t.name = file.ReadString(section, "Name" + l, "");
    t.content = file.ReadString(section, "Content" + l, "");
    for (int i = 0; i < 5; ++i) {
        const std::string x(1, static_cast<char>('A' + i));
        t.causes[i][0] = file.ReadString(section, "Reason" + x + l, "");
        t.causes[i][1] = file.ReadString(section, "Check" + x + l, "");
        t.causes[i][2] = file.ReadString(section, "Handle" + x + l, "");
    }
    return t;
}

std::string AlarmPicturePath(const DeviceID& d, const std::string& codeText) {
    if (d.DeviceTypeCode() != DEV_T) return {};
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(codeText.c_str(), &end, 10);
    if (errno != 0 || end == codeText.c_str() || *end != '\0' || v <= 0) return {};
    return ProgramFile("icons/A" + std::to_string(v) + ".jpg");
}

AlarmSearch ParseAlarmSearch(int entry, const std::string& text, DeviceID& dev, int& code, std::string& error) {
    const std::string t = Trim(text);
    if (AlarmSeriesHex(entry)) SetAlarmSeriesIdentity(entry, dev);
    if (entry < 0 || entry >= kAlarmSeriesCount || t.empty()) return AlarmSearch::Nothing;
    const bool hex = AlarmSeriesHex(entry);
    if (!hex) SetAlarmSeriesIdentity(entry, dev);
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, hex ? 16 : 10);
    // The text is typed after a fixed "0x": another "x" makes no number
    // (strtol would take its own prefix in base 16).
    const bool prefix = hex && t.find_first_of("xX") != std::string::npos;
    if (errno != 0 || end == t.c_str() || *end != '\0' || prefix || v < INT32_MIN || v > INT32_MAX) {
        error = "'" + (hex ? "0x" + t : t) + "' is not a valid " + (hex ? "hexadecimal" : "integer") + " value";
        return AlarmSearch::NoNumber;
    }
    code = static_cast<int>(v);
    return AlarmSearch::Show;
}

bool ReadCurrentAlarmCode(DeviceID& dev, std::int16_t& code, std::string& error) {
    AlarmLock lock;
    if (!lock.Take()) {
        error = gLastError.get();
        return false;
    }
    if (!GetDeviceInfo(0, &dev)) {
        error = IdentifyFailedText();
        return false;
    }
    std::uint16_t word = 0;
    if (!GetComm()->Read_N(AlarmCodeRegister(dev), 1, &word)) {
        error = gLastError.get();
        return false;
    }
    code = static_cast<std::int16_t>(word);
    return true;
}

bool ReadAlarmHistoryCodes(DeviceID& dev, std::array<ALARM_HISTORY_ENTRY, 5>& out, std::string& error) {
    for (auto& e : out) e = {};
    AlarmLock lock;
    if (!lock.Take()) {
        error = gLastError.get();
        return false;
    }
    if (!GetDeviceInfo(0, &dev)) {
        error = IdentifyFailedText();
        return false;
    }
    const bool wide = AlarmWideRegisters(dev);
    const auto comm = GetComm();
    for (int i = 0; i < 5; ++i) {
        std::uint16_t words[2] = {0, 0};
        const auto addr = static_cast<std::uint16_t>(0x0400 + (wide ? 2 * i : i));
        if (!comm->Read_N(addr, 2, words)) continue;
        out[i].read = true;
        out[i].code = static_cast<std::int16_t>(words[0]);
    }
    return true;
}

bool ResetDriveAlarm(DeviceID& dev, std::string& error) {
    AlarmLock lock;
    if (!lock.Take()) {
        error = gLastError.get();
        return false;
    }
    if (!GetDeviceInfo(2, &dev)) {
        error = IdentifyFailedText();
        return false;
    }
    if (AlarmWideRegisters(dev) && !GetComm()->Write_1(0x0002, 0)) {
        error = GetFormMsg("Alarm_f", 33, "Alarm reset failed!") + "\n" + gLastError.get();
        return false;
    }
    return true;
}

}  // namespace kivo
