/*
 * Owns the five INI stores and answers text look-ups from them. Init_INI_File opens file set 1,
 * and Reload_INI_File then follows gLanguage, which must be set before the call. A look-up copies
 * the store pointer, builds a key that usually ends in the language number, and returns the
 * caller's default when there is no store. The parameter functions first choose a section or build
 * a path name, then use the same look-ups. Status bar texts go through a handler that the main
 * window installs.
 */
#include "shell/Texts.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/process/ProgramDir.h"
#include "shell/Globals.h"
#include "shell/Routines.h"

namespace kivo {

namespace {

struct Stores {
    // Each pointer is swapped atomically, but the five do not change as one unit: during a reload
    // a thread can see the new caption store while the log pointer is still empty.
    std::atomic<IniStore> caption, message, settings, sysMessage, log;
};
Stores gStores;
int gOpenErrno = 0;  // errno of the first store that failed to open

std::mutex gStatusMutex;
std::function<void(int, const std::string&)> gStatusHandler;

// Id 7 in language 2 gives "7.2".
std::string Key(int id) { return std::to_string(id) + "." + std::to_string(gLanguage.load()); }

// Opens one store; `failedErrno` keeps the first failure.
IniStore OpenStore(const std::string& name, int fileSet, int& failedErrno) {
    auto store = std::make_shared<CMemIniFile>();
    // The store is returned even when opening fails, so the pointer is not empty afterwards; the
    // failure travels through failedErrno alone.
    if (!store->Open(ProgramFile(name), FileSetCodePage(fileSet)) && failedErrno == 0) failedErrno = store->OpenError();
    return store;
}

bool OpenSet(int n) {
    const std::string d = std::to_string(n);
    int failed = 0;
    gStores.caption = OpenStore("Caption_" + d + ".ini", n, failed);
    gStores.message = OpenStore("Message_" + d + ".ini", n, failed);
    // The name carries no set number: every file set shares this file, and only the code page
    // passed for it differs.
    gStores.settings = OpenStore("KIVO_SOFT.ini", n, failed);
    gStores.sysMessage = OpenStore("SysMessage_" + d + ".ini", n, failed);
    int logFailed = 0;  // the log store is not tested
    gStores.log = OpenStore("LOG_" + d + ".ini", n, logFailed);
    gOpenErrno = failed;
    return failed == 0;
}

std::string Lookup(const IniStore& store, const std::string& section, const std::string& key, const std::string& def) {
    return store ? store->ReadString(section, key, def) : def;
}

// Look-ups that keep errors to themselves: gLastError gets the text.
std::string GuardedLookup(const IniStore& store, const std::string& section, int id, const std::string& def) {
    // An exception ends in the default text here. GetSysMsg, GetCaptionMsg, GetCaption and the
    // parameter texts call Lookup directly and let it through to their caller.
    try {
        return Lookup(store, section, Key(id), def);
    } catch (const std::exception& e) {
        gLastError = e.what();
        return def;
    }
}

// Number of the position path of an R7 path word, or -1 for a normal parameter.
int PathNumber(int group, int index) {
    // Two words make one path: P6-02 and P6-03 give 1, P6-99 gives 49, and group 7 goes on with
    // P7-00 as 50. P6-00 and P6-01 are normal parameters.
    if (group == 6 && index >= 2) return index / 2;
    if (group == 7) return index / 2 + 50;
    return -1;
}

}  // namespace

IniStore IniCaption() { return gStores.caption.load(); }
IniStore IniMessage() { return gStores.message.load(); }
IniStore IniSettings() { return gStores.settings.load(); }
IniStore IniSysMessage() { return gStores.sysMessage.load(); }
IniStore IniLog() { return gStores.log.load(); }

int LanguageFileSet(int language) { return language >= 2 && language <= 5 ? language : 1; }

// Chosen by language, not by file set: languages 0 and 1 share file set 1 but get different
// values.
int LanguageCharset(int language) {
    switch (language) {
    case 0: return 0;
    case 1: return 136;
    case 2: return 134;
    case 3: return 162;
    case 4: return 130;
    case 5: return 222;
    default: return 1;
    }
}

// File set 1 is served by the default branch.
const char* FileSetCodePage(int fileSet) {
    switch (fileSet) {
    case 2: return "GBK";
    case 3: return "WINDOWS-1254";
    case 4: return "CP949";
    case 5: return "CP874";
    default: return "BIG5";
    }
}

bool Init_INI_File() {
    // Set 1 is opened whatever gLanguage holds.
    if (OpenSet(1)) return true;
    const int err = gOpenErrno;
    ShowMsg("@0-1-0\nInit_INI_File() fail!\nGetLastError()=" + std::to_string(err) + ":" + std::strerror(err));
    return false;
}

void Free_INI_File() {
    gStores.caption = IniStore();
    gStores.message = IniStore();
    gStores.settings = IniStore();
    gStores.sysMessage = IniStore();
    gStores.log = IniStore();
}

bool Reload_INI_File() {
    // Until OpenSet has filled the pointers again, look-ups in other threads return their default
    // texts. Changes not saved before this point are lost, so a writer has to save first.
    Free_INI_File();
    return OpenSet(LanguageFileSet(gLanguage.load()));
}

bool Reload_Caption_File() {
    int failed = 0;
    // The old caption store stays in use until the new one has been read; the other four stores
    // are not touched.
    gStores.caption = OpenStore("Caption_1.ini", 1, failed);
    return failed == 0;
}

std::string GetMsg(const std::string& section, int id, const std::string& def) {
    return GuardedLookup(IniMessage(), section, id, def);
}

std::string GetFormMsg(const std::string& formName, int id, const std::string& def) {
    return GuardedLookup(IniMessage(), formName, id, def);
}

std::string GetSysMsg(const std::string& section, int id, const std::string& def) {
    return Lookup(IniSysMessage(), section, Key(id), def);
}

std::string GetGlobalSysMsg(int id, const std::string& def) {
    return GuardedLookup(IniSysMessage(), "Global value", id, def);
}

std::string GetCaptionMsg(const std::string& section, int id, const std::string& def) {
    return Lookup(IniCaption(), section, Key(id), def);
}

std::string GetCaption(const std::string& section, const std::string& name, const std::string& def) {
    const std::string lang = std::to_string(gLanguage.load());
    // In language 1 the name "Cap" gives "Cap.1" and "Button1" gives "Button1.Cap.1".
    const std::string key = name == "Cap" ? "Cap." + lang : name + ".Cap." + lang;
    return Lookup(IniCaption(), section, key, def);
}

std::string GetMotorPowerName(int index) {
    // Indexes 7 to 11 are in range but blank, so they give a space and not the unknown text.
    static const char* const kPower[13] = {
        "100 W", "200 W (60mm)", "400 W", "750 W", "1 KW", "2 KW", "3 KW", " ", " ", " ", " ", " ", "400W (80mm) "};
    return index >= 0 && index <= 12 ? kPower[index] : " Unknown Watt Model";
}

std::string GetMotorInertiaName(int index) {
    static const char* const kInertia[3] = {" ", " L", " M"};
    return index >= 0 && index <= 2 ? kInertia[index] : " Unknown Inertia";
}

// The inertia texts bring their own leading space: indexes 1 and 1 give "200 W (60mm) L".
std::string GetMotorName(int powerIndex, int inertiaIndex) {
    return GetMotorPowerName(powerIndex) + GetMotorInertiaName(inertiaIndex);
}

std::string GetParaText(int group, int index, const std::string& def, DeviceID dev) {
    const int lang = gLanguage.load();
    char key[48];
    // Group 10 is written as PM: index 5 in language 1 gives "PM-05.1", while group 2, index 8
    // gives "P2-08.1".
    if (group == 10)
        std::snprintf(key, sizeof key, "PM-%02d.%d", index, lang);
    else
        std::snprintf(key, sizeof key, "P%d-%02d.%d", group, index, lang);

    const char* section = nullptr;
    switch (dev.DeviceTypeCode()) {
    case DEV_R: section = dev.subtype == 2 ? "R_PARA_WIDING" : "R_PARA"; break;
    case DEV_T: section = "T_PARA"; break;
    case DEV_R7: {
        int path = PathNumber(group, index);
        // Path words get a built text and skip the section look-up: P6-05 becomes "PATH#2" plus
        // message 223, the one for odd indexes.
        if (path >= 0) return "PATH#" + std::to_string(path) + GetMsg("ParaList_F", index % 2 == 0 ? 222 : 223, "");
        section = "R7_PARA";
        break;
    }
    case DEV_T7: section = "T7_PARA"; break;
    case DEV_R7S: section = dev.extra != 0 ? "R7S_L_PARA" : "R7S_R_PARA"; break;
    // An unlisted device type gives an empty text, not def.
    default: return "";
    }
    return Lookup(IniSysMessage(), section, key, def);
}

std::string GetParaDefText(int column, int group, int index) {
    if (column != 5 && column != 8) return " ";
    char key[32];
    // This key has no language suffix, unlike the one in GetParaText.
    std::snprintf(key, sizeof key, "P%d-%02d", group, index);
    const int path = PathNumber(group, index);
    const bool even = index % 2 == 0;
    if (column == 5) {
        if (path >= 0)
            return "PATH#" + std::to_string(path) + "  " +
                   (even ? GetMsg("ParaList_F", 222, "Definition") : GetMsg("ParaList_F", 223, "Data"));
        return Lookup(IniSysMessage(), "R7-CODE", key, " ");
    }
    // The unit of a path word is built too: P6-04 gives "PDEF2", P6-05 "PDAT2".
    if (path >= 0) return (even ? "PDEF" : "PDAT") + std::to_string(path);
    return Lookup(IniSysMessage(), "R7-UNIT", key, " ");
}

void SetStatusTextHandler(std::function<void(int, const std::string&)> handler) {
    std::lock_guard lock(gStatusMutex);
    gStatusHandler = std::move(handler);
}

void SetStatusText(int panel, const std::string& text) {
    std::function<void(int, const std::string&)> h;
    {
        std::lock_guard lock(gStatusMutex);
        // Copied under the lock and called outside it, so the handler may call SetStatusText
        // itself.
        h = gStatusHandler;
    }
    if (h) h(panel, text);
}

}  // namespace kivo
