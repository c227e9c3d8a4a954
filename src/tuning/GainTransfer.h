// Moving the loop gains and notch values between the drive and the gain
// window's two columns (read, download with read-back and verification), and
// the T drive's own auto tuning (settings, start, stop, the completion watch).
// No Qt; questions to the user come in as callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/DeviceID.h"
#include "tuning/Gain_Compute.h"

namespace kivo {

// Series 4, 5, 6 and 8 keep their parameters in two words.
bool IsWideDevice(const DeviceID& dev);
std::uint16_t GainReg(const DeviceID& dev, int group, int index);

// Read Parameter: identifies the drive into `drive` and reads the gains
// (and on the 32-bit families the notch values, P2-49 and P2-47) into
// `values`. `read` gets a bit per slot read. Takes and always releases
// the COM-port lock (owner COMLOCK_GAIN_JOG).
bool ReadGainParams(DeviceID& drive, GAIN_VALUES& values, std::uint32_t& read);
// The "In Drive" text of P1-37 for a machine type ("----" where it has none).
std::string P137Text(int machineType, std::int16_t value);

// What the download takes from the window.
struct GAIN_DOWNLOAD {
    DeviceID target;
    int machineType = MAC_NONE;
    bool tick[16] = {};  // CheckBox1 .. CheckBox15 at 1..15
    std::string p137, p200, p202, p204, p206, p225, p226;
    int p249 = 0;  // entry of the P2-49 list, -1 none chosen
    std::string p223, p224, p243, p244, p245, p246;
    int p247 = 0;                      // entry of the P2-47 list, -1 none chosen
    std::function<bool()> confirm;     // "Download to Drive?"; false: nothing written
    std::function<bool()> manualMode;  // the drive is in an automatic gain mode: true to switch it to manual
};

// Gain download. Every ticked entry is checked (an integer that fits its
// 16-bit slot; where P2-49 is written, an entry of its list) before anything
// is written; then the writes with read-back into `drive` (`read` gets a bit
// per slot read back) and the verification.
// True also when the user declined (`declined` set). False with the text to
// show in gLastError.
bool DownloadGains(const GAIN_DOWNLOAD& in, GAIN_VALUES& calc, GAIN_VALUES& drive, std::uint32_t& read, bool& declined);
// Notch download (P2-23, P2-24; on the 32-bit families P2-47 first, then
// P2-43 .. P2-46 while the drive's P2-47 is 0). The ticked entries are
// checked as in the gain download before the drive is touched.
bool DownloadNotch(const GAIN_DOWNLOAD& in, GAIN_VALUES& calc, GAIN_VALUES& drive, std::uint32_t& read);
// P2-30 := value on the target's family (the control panel's hold on it).
bool WriteP230(const DeviceID& target, std::int16_t value);

// ---------------------------------------------------------------- auto tuning (T)

// [DriveAccess] key of the word P2-08 takes before a P2-47 write that arms a run.
inline constexpr const char* kAutoTuneCommandKey = "AutoTuneCommand";

struct TUNE_PAGE {
    int p231 = 0, p232 = 0, p247 = 0;
    int turn = 0, freq10 = 0, time = 0;
};
// The page's values from the drive (lock owner COMLOCK_GAIN).
bool ReadTunePage(TUNE_PAGE& out);
bool ReadTuneBandwidth(int& p231, int& p232);

struct TUNE_SETTINGS {
    int turn = 0, freq = 0, time = 0;  // freq in 0.1 Hz
};
bool ParseTuneSettings(const std::string& turn, const std::string& freq, const std::string& time, TUNE_SETTINGS& out);

struct TUNE_BANDWIDTH {
    bool assign = false;  // "Assign Band-Width using P2-31"
    int x = 0;            // 1 or 2 (P2-32 X), 0 none chosen
    int p231 = 0;         // entry of the P2-31 list, -1 none chosen
};

// An assigned bandwidth with no P2-31 entry chosen is refused before the
// drive is touched; with the drive's bandwidth and no entry P2-31 is left.
bool TuneWriteNow(const TUNE_SETTINGS& s, const TUNE_BANDWIDTH& bw);
// Arms a run. `ready` asks "Motor will Run,Are you Ready ?" (false: `declined`,
// nothing written). `tuneMode` gets the P2-47 value written (1 or 11).
bool TuneStart(const std::string& turn, const std::string& freq, const std::string& time, const TUNE_BANDWIDTH& bw,
               const std::function<bool()>& ready, int& tuneMode, TUNE_SETTINGS& settings, bool& declined);
// Ends a run: P2-47 := tuneMode with the units digit cleared.
bool TuneStop(int& tuneMode);

enum TUNE_TICK : int { TT_BUSY = 0, TT_DONE = 1, TT_LOCK_FAILED = 2, TT_TIMEOUT = 3 };
// One poll of the watch; `timeout` and `left` go down by `intervalMs` on a
// busy tick. A time-out writes P2-47 := 0.
TUNE_TICK TuneTick(int& timeout, int& left, int intervalMs);

}  // namespace kivo
