// The language texts and the settings store.
//
// Five INI stores live from the main window's construction to its
// destruction: the caption, message, system-message and log files of the
// current language set and KIVO_SOFT.ini. Every look-up works on memory and
// falls back to the caller's built-in English text. A language change swaps
// in freshly read stores; a thread that is in the middle of a look-up keeps
// using the store it started with.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/DeviceID.h"
#include "platform/ini/MemIniFile.h"

namespace kivo {

using IniStore = std::shared_ptr<CMemIniFile>;

// The current stores (empty pointer before Init_INI_File and after Free_INI_File).
IniStore IniCaption();
IniStore IniMessage();
IniStore IniSettings();
IniStore IniSysMessage();
IniStore IniLog();

// File set of a language: 2..5 for languages 2..5, 1 for every other index.
int LanguageFileSet(int language);
// Font character set the caption loader gives components for a language.
int LanguageCharset(int language);
// Code page (iconv name) of the older 8-bit files of a file set.
const char* FileSetCodePage(int fileSet);

// Opens the five stores with file set 1. False, with the failure shown,
// when one of the caption, message, settings or system-message files exists
// but cannot be read (a missing file is no error).
bool Init_INI_File();
// Frees the stores without saving.
void Free_INI_File();
// Frees the stores and opens the set of the current language (gLanguage).
// The settings file is read again from disk.
bool Reload_INI_File();
// Replaces the caption store by the file set 1 caption file beside the
// program (Caption_1.ini); false when it exists but cannot be read.
bool Reload_Caption_File();

// Look-ups; the key is id "." language.
std::string GetMsg(const std::string& section, int id, const std::string& def);
std::string GetFormMsg(const std::string& formName, int id, const std::string& def);
std::string GetSysMsg(const std::string& section, int id, const std::string& def);
std::string GetGlobalSysMsg(int id, const std::string& def);
std::string GetCaptionMsg(const std::string& section, int id, const std::string& def);
// Key "Cap." language when the name is "Cap", else name ".Cap." language.
std::string GetCaption(const std::string& section, const std::string& name, const std::string& def);

std::string GetMotorPowerName(int index);
std::string GetMotorInertiaName(int index);
std::string GetMotorName(int powerIndex, int inertiaIndex);

// Description of parameter P<group>-<index> for the drive model of `dev`.
std::string GetParaText(int group, int index, const std::string& def, DeviceID dev);
// Code (column 5) or unit (column 8) text of an R7-type parameter.
std::string GetParaDefText(int column, int group, int index);

// Writes a text into a panel of the main window's status bar (0-based):
// 1 caption of the window last translated, 2 worker-event texts of the
// parameter windows, 3 on/off line, 4 model name. The main window installs
// the handler; without one the call does nothing.
void SetStatusText(int panel, const std::string& text);
void SetStatusTextHandler(std::function<void(int, const std::string&)> handler);

}  // namespace kivo
