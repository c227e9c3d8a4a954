/*
 * Gives typed access to the settings store: readers fetch integers with a default, writers put
 * integers into memory and save at once. SaveStore turns an empty store pointer or a failed save
 * into false plus a text in gLastError. WriteInts and ReadComSetting hold one store pointer for
 * the whole job, so a reload in another thread cannot split their work over two stores. Before
 * Init_INI_File opens the stores, the integer readers return their defaults and the writers fail.
 */
#include "shell/IniSettings.h"

#include <algorithm>

#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

std::atomic<int> gBroadCast{0};
std::atomic<int> gDevIdx{0};

namespace {

int ReadInt(const char* section, const std::string& key, int def) {
    // The local pointer keeps the store alive if another thread frees or reloads the stores during
    // the read.
    IniStore s = IniSettings();
    return s ? s->ReadInteger(section, key, def) : def;
}

bool SaveStore(const IniStore& s) {
    if (!s) {
        gLastError = "KIVO_SOFT.ini is not open";
        return false;
    }
    std::string err;
    if (!s->Save(&err)) {
        gLastError = err;
        return false;
    }
    return true;
}

// Writes integer keys of one section and saves.
bool WriteInts(const std::string& section, std::initializer_list<std::pair<const char*, int>> values) {
    IniStore s = IniSettings();
    // SaveStore gets the empty pointer just to record the reason in gLastError and return false.
    if (!s) return SaveStore(s);
    for (const auto& [key, value] : values) s->WriteInteger(section, key, value);
    return SaveStore(s);
}

std::string DevSection(int n) { return "Dev" + std::to_string(n); }

}  // namespace

WINDOW_PLACE ReadMainWindowPlace() {
    WINDOW_PLACE p;
    p.left = ReadInt("MainWindow", "Left", 0);
    p.top = ReadInt("MainWindow", "Top", 0);
    p.width = ReadInt("MainWindow", "Width", 0);
    p.height = ReadInt("MainWindow", "Height", 0);
    p.maximized = ReadInt("MainWindow", "Maximized", 1) != 0;
    // Only the size decides: 0 is also what absent keys give, while a Left or Top of 0 is a valid
    // position.
    p.stored = p.width > 0 && p.height > 0;
    // The pane never comes back lower than 60: a stored 20 gives 60, an absent key 150.
    p.messagePaneHeight = std::max(60, ReadInt("MainWindow", "MsgPaneHeight", 150));
    return p;
}

bool SaveMainWindowPlace(const WINDOW_PLACE& p) {
    return WriteInts("MainWindow", {{"Left", p.left},
                                    {"Top", p.top},
                                    {"Width", p.width},
                                    {"Height", p.height},
                                    {"Maximized", p.maximized ? 1 : 0},
                                    {"MsgPaneHeight", p.messagePaneHeight}});
}

int ReadLangSW() { return ReadInt("Global", "LangSW", 0); }
bool SaveLangSW(int language) { return WriteInts("Global", {{"LangSW", language}}); }
int ReadDevIdx() { return ReadInt("Global", "DevIdx", 0); }

COM_SETTING ReadComSetting(int devIdx, bool atCreation) {
    const std::string sec = DevSection(devIdx);
    // d carries the fallbacks: the member initializers of COM_SETTING at creation, the values set
    // below after a device-type change. Type 3 then falls back to station 0, type 4 to 127. Each
    // stored key still wins over its own fallback.
    COM_SETTING d;
    if (!atCreation) {
        d.port = 0;
        d.station = devIdx <= 3 ? 0 : 127;
        d.baud = 0;
        d.protocol = 0;
    }
    IniStore s = IniSettings();
    if (!s) return d;
    COM_SETTING r;
    r.port = s->ReadInteger(sec, "Port", d.port);
    r.station = s->ReadInteger(sec, "Sta", d.station);
    r.baud = s->ReadInteger(sec, "Baud", d.baud);
    r.protocol = s->ReadInteger(sec, "Protocol", d.protocol);
    return r;
}

bool SaveComSetting(int devIdx, const COM_SETTING& c) {
    return WriteInts(DevSection(devIdx),
                     {{"Port", c.port}, {"Sta", c.station}, {"Baud", c.baud}, {"Protocol", c.protocol}});
}

int ReadBroadCast() { return ReadInt("Comm", "BroadCast", 0) != 0 ? 1 : 0; }

// The values come from the shared atomics, so gBroadCast and gDevIdx must be set before the call.
// They belong to two sections, and one save covers both; two WriteInts calls would save the file
// twice.
bool SaveBroadCastDevIdx() {
    IniStore s = IniSettings();
    if (!s) return SaveStore(s);
    s->WriteInteger("Comm", "BroadCast", gBroadCast.load() != 0 ? 1 : 0);
    s->WriteInteger("Global", "DevIdx", gDevIdx.load());
    return SaveStore(s);
}

int ReadS20M2() { return ReadInt("SCOPE", "S20M2", 1); }
int ReadScopeShakingMode() { return ReadInt("SCOPE", "ScopeShakingMode", 1); }

int ReadQuietGuard() {
    const int v = ReadInt("Comm", "QuietGuard", kQuietGuardDefault);
    // A negative value counts as not set: -5 gives 100, while 0 stays 0 and 1500 is cut to 1000.
    return v < 0 ? kQuietGuardDefault : std::min(v, 1000);
}

bool SetHWErrorNo(int value) {
    // -1 is a command, not a value to store: a count of 4 becomes 5, an absent key becomes 1.
    if (value == -1) value = GetHWErrorNo() + 1;
    return WriteInts("Comm", {{"HWErrorNo", value}});
}

int GetHWErrorNo() { return ReadInt("Comm", "HWErrorNo", 0); }

bool TakeFirstRun() {
    // Any value other than 1 counts as a first run, an absent key included.
    if (ReadInt("Global", "First", 0) == 1) return false;
    WriteInts("Global", {{"First", 1}});
    return true;
}

bool AddOpenToday() { return WriteInts("RWERR", {{"OpenToday", ReadInt("RWERR", "OpenToday", 0) + 1}}); }

T7_COMM_SETTING ReadT7CommSetting(const std::string& section) {
    T7_COMM_SETTING r;
    r.port = ReadInt(section.c_str(), "Port", 6);
    r.baud = ReadInt(section.c_str(), "Baud", 3);
    r.protocol = ReadInt(section.c_str(), "Ptrl", 6);
    return r;
}

// The station is stored beside the three settings, but ReadT7CommSetting does not return it.
bool SaveT7CommSetting(const std::string& section, const T7_COMM_SETTING& t, int station) {
    return WriteInts(section, {{"Port", t.port}, {"Baud", t.baud}, {"Ptrl", t.protocol}, {"Sta", station}});
}

// Leaves Baud and Ptrl of the section as they are stored.
bool SaveT7CommPort(const std::string& section, int port, int station) {
    return WriteInts(section, {{"Port", port}, {"Sta", station}});
}

bool ReadDriveAccessWord(const std::string& key, std::uint16_t& out) {
    IniStore s = IniSettings();
    long long v = 0;
    // The range is tested on the wide value, before the cast: 65536 would otherwise shrink to 0
    // and pass for a real word. On failure out keeps its old value.
    if (!s || !CMemIniFile::ParseInt(s->ReadString("DriveAccess", key, ""), v) || v < 0 || v > 0xFFFF) {
        gLastError = "The drive access word \"" + key + "\" is not set ([DriveAccess] " + key + " in KIVO_SOFT.ini).";
        return false;
    }
    out = static_cast<std::uint16_t>(v);
    return true;
}

bool ResetSettingsToDefaults() {
    IniStore s = IniSettings();
    if (!s) return SaveStore(s);
    for (const std::string& section : s->ReadSections()) {
        for (const auto& [key, value] : s->ReadSectionValues(section)) {
            // In "Port_def" the match is at 5, so substr(0, 4) gives "Port". A match below 2
            // leaves no room for both a name and a separator.
            size_t pos = key.find("def");
            // The base name is the text before the separator in front of "def".
            if (pos == std::string::npos || pos < 2) continue;
            // This changes memory only; the save after the loops writes all sections together.
            s->WriteString(section, key.substr(0, pos - 1), value);
        }
    }
    return SaveStore(s);
}

}  // namespace kivo
