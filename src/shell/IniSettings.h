// Accessors of KIVO_SOFT.ini, the settings store. Every writer saves the
// file at once, so the file on disk always matches memory. Integer values
// are decimal or "0x" hexadecimal; an empty or non-numeric value gives the
// reader's default.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace kivo {

extern std::atomic<int> gBroadCast;  // settings dialog: assign the station (0/1)
extern std::atomic<int> gDevIdx;     // device-type index of the settings dialog

int ReadLangSW();
bool SaveLangSW(int language);
int ReadDevIdx();

// The connection settings kept per device type in section "Dev" + n.
struct COM_SETTING {
    int port = 1;  // COM port index, 0 = COM1
    int station = 1;
    int baud = 3;      // baud-rate index
    int protocol = 6;  // framing index
};
// At the settings dialog's creation the defaults are port 1, station 1,
// baud 3, framing 6; on a device-type change they are port 0, baud 0,
// framing 0 and station 0 for KIVO-R to KIVO-T (n <= 3), 127 otherwise.
COM_SETTING ReadComSetting(int devIdx, bool atCreation);
bool SaveComSetting(int devIdx, const COM_SETTING& setting);

int ReadBroadCast();  // any non-zero value reads as 1
bool SaveBroadCastDevIdx();
int ReadS20M2();
int ReadScopeShakingMode();

// 0 writes 0; -1 adds one to the stored count; any other value is written.
bool SetHWErrorNo(int value);
int GetHWErrorNo();

// [Global] First: returns true (and writes First=1) when the settings
// dialog is created for the first time, so it opens on its language page.
bool TakeFirstRun();
// Adds one to [RWERR] OpenToday.
bool AddOpenToday();

// Section "T7_KIVO" or "T7J_KIVO": the settings of the communication-mode switch.
struct T7_COMM_SETTING {
    int port = 6;
    int baud = 3;
    int protocol = 6;
};
T7_COMM_SETTING ReadT7CommSetting(const std::string& section);
bool SaveT7CommSetting(const std::string& section, const T7_COMM_SETTING& s, int station);
bool SaveT7CommPort(const std::string& section, int port, int station);

// Access words that a drive keeps to itself (the word that opens its hidden
// registers, unlock words). They are settings of section "DriveAccess" with
// no built-in value: false, with the reason in gLastError, when not set.
bool ReadDriveAccessWord(const std::string& key, std::uint16_t& out);
// The P2-08 command pair that stores the R7's data array (cam table,
// capture and compare values) in its EEPROM: word 1, then word 2.
inline constexpr const char* kEepromBurnWord1Key = "EepromBurnWord1";
inline constexpr const char* kEepromBurnWord2Key = "EepromBurnWord2";

// [Comm] QuietGuard: after a failed answer (a time-out, a broken or foreign
// answer) the Modbus master sends nothing until the line has been quiet for
// this share, in percent, of the failed request's answer time-out. 100 (the
// default) still catches an answer that comes as late again; 0 turns the
// guard off; at most 1000.
inline constexpr int kQuietGuardDefault = 100;
int ReadQuietGuard();

// [MainWindow] Left, Top, Width, Height, Maximized, MsgPaneHeight: where the main window
// was when the program last ended. `stored` is false while the file holds no
// usable place (no keys, or a size of 0).
struct WINDOW_PLACE {
    int left = 0, top = 0, width = 0, height = 0;
    bool maximized = true;
    bool stored = false;
    int messagePaneHeight = 150;  // [MainWindow] MsgPaneHeight: the message pane below the window area
};
WINDOW_PLACE ReadMainWindowPlace();
bool SaveMainWindowPlace(const WINDOW_PLACE& place);

// "All Back to Default Setting": every key whose name holds "def" gives its
// value to the key named by the text before the separator in front of
// "def" (Port_def -> Port), in the same section; the file is saved once.
bool ResetSettingsToDefaults();

}  // namespace kivo
