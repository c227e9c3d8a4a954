// The alarm viewer's rules and drive exchanges: the series list, the section
// of AlarmInf.ini that holds an alarm's texts, the current alarm, the alarm
// history and the reset. No window code.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/DeviceID.h"

namespace kivo {

class CMemIniFile;

// The series list of the code search: entry names and the identity each
// entry stands for (the firmware is left as it was).
inline constexpr int kAlarmSeriesCount = 7;
extern const char* const kAlarmSeriesNames[kAlarmSeriesCount];
// Family, series and subtype of entry `entry` (all 0 for no entry); the extra
// word is cleared, the firmware kept.
void SetAlarmSeriesIdentity(int entry, DeviceID& dev);
// Entries 4, 5 and 6 (R7, T7, T7J) take their codes in hexadecimal.
bool AlarmSeriesHex(int entry);

// The entry that stands for the drive after a current-alarm read (T7 and T7J
// have their own entries) and after a history read (the 32-bit families all
// use entry 4); -1 for none.
int AlarmEntryForCurrent(const DeviceID& dev);
int AlarmEntryForHistory(const DeviceID& dev);

// The section prefix of AlarmInf.ini. The current alarm of an R+ drive takes
// "RP_ALE" for codes 4, 24 and 25 and of an RT drive "RT_ALE" for code 4; the
// history uses "R_ALE" for the whole R family. Empty for an unknown drive.
std::string AlarmCurrentPrefix(const DeviceID& dev, const std::string& codeText);
std::string AlarmHistoryPrefix(const DeviceID& dev);

// Series 4, 5, 6 and 8 keep two registers per value.
bool AlarmWideRegisters(const DeviceID& dev);
// The current alarm's register: 0x0002 on R7 and T7, 0x0001 on all others.
std::uint16_t AlarmCodeRegister(const DeviceID& dev);
// The code as the alarm page shows it: "0x%02X" on R7 and T7, else decimal.
std::string FormatCurrentAlarmCode(const DeviceID& dev, std::int16_t code);
// The code as the history shows it: "0x%X" of the sign-extended code on the
// 32-bit families, else decimal.
std::string FormatHistoryAlarmCode(const DeviceID& dev, std::int16_t code);

// The texts of one alarm (empty where the file has none).
struct ALARM_TEXTS {
    std::string name, content;
    // Causes "A" to "E": reason, check, remedy.
    std::array<std::array<std::string, 3>, 5> causes;
};
ALARM_TEXTS ReadAlarmTexts(const CMemIniFile& file, const std::string& section, int language);

// The alarm picture to show for `codeText` on `dev` (only the T family and
// codes above 0): the program folder's "icons/A<code>.jpg"; empty for none.
std::string AlarmPicturePath(const DeviceID& dev, const std::string& codeText);

// What the code search does with the typed text.
enum class AlarmSearch {
    Show,      // show the texts of `code` with the identity set
    Nothing,   // no entry or an empty text: the page stays as it was
    NoNumber,  // the text is not a number: logged, nothing shown
};
// Sets `dev` from `entry` and parses `text` (hexadecimal for the 32-bit
// entries, decimal otherwise). `error` gets the conversion message.
AlarmSearch ParseAlarmSearch(int entry, const std::string& text, DeviceID& dev, int& code, std::string& error);

// Drive exchanges under the COM-port lock (owner COMLOCK_ALARM). Each
// identifies the drive into `dev` first. False with the text to show in
// `error`; the lock is released on every path.
bool ReadCurrentAlarmCode(DeviceID& dev, std::int16_t& code, std::string& error);
struct ALARM_HISTORY_ENTRY {
    bool read = false;  // false: the read failed, the row keeps what it showed
    std::int16_t code = 0;
};
bool ReadAlarmHistoryCodes(DeviceID& dev, std::array<ALARM_HISTORY_ENTRY, 5>& out, std::string& error);
// Resets the current alarm: 0 to 0x0002 on the 32-bit families; the 16-bit
// families are reset at the drive and get no write.
bool ResetDriveAlarm(DeviceID& dev, std::string& error);

}  // namespace kivo
