// The frequency-response measurement of an R7 or T7 on the drive's side: the
// checks before a run, the preparation (the drive's mode and loop settings
// saved, the hidden sweep registers opened, the drive's identity read), the
// start of the sweep with its stream into the four channel queues, the end
// of the capture, the emergency stop and the restore of the drive, the gain
// read and the analysis of a capture. No Qt: the windows call these and show
// their texts.
//
// Drive words that a drive keeps to itself are [DriveAccess] settings with
// no built-in value: the hidden-register unlock pair (UnlockWord1/2), the T7
// second pair (T7UnlockWord1/2), the R7 mode command (R7ModeCommand) and the
// bar-code command (BarCodeCommand). A run is refused while one is unset.
//
// Every drive access here runs under the COM-port lock (owner
// COMLOCK_SYS_ANALYSIS), so no other window's transaction comes between the
// steps of one operation.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "link/DeviceID.h"
#include "platform/msg/Messages.h"
#include "tuning/Bode_ds.h"

namespace kivo {

class CQueue_Short;
class CSCP_CHITEM_II;

inline constexpr const char* kT7UnlockWord1Key = "T7UnlockWord1";
inline constexpr const char* kT7UnlockWord2Key = "T7UnlockWord2";
inline constexpr const char* kR7ModeCommandKey = "R7ModeCommand";
inline constexpr const char* kBarCodeCommandKey = "BarCodeCommand";

// 1 while the dialog has nothing to undo on the drive.
extern std::atomic<int> gAnalysisIdle;
// Status events seen during captures.
extern std::atomic<int> gStatusPacketCount;

struct SYSDIST_WORDS {
    std::uint16_t unlock1 = 0, unlock2 = 0;      // opens the hidden registers
    std::uint16_t t7Unlock1 = 0, t7Unlock2 = 0;  // T7 only
    std::uint16_t r7Mode = 0, barCode = 0;
};
// False, with the reason in gLastError, when one of them is not set.
bool ReadSysDistWords(SYSDIST_WORDS& w);

// The Run checks on the drive (under the lock): R7 from firmware 1038, T7
// from 1009. False with the text to show in `error`.
bool SysDistCheckDrive(DeviceID& dev, std::string& error);

// Points and the queue room of a measurement.
inline constexpr std::int32_t kSysDistQueueSize = 6400000;
inline constexpr int kSysDistNotifyCount = 320;

class CSysDist {
public:
    CSysDist(BODE_DS& a, const std::array<CSCP_CHITEM_II*, 4>& items) : m_a(a), m_items(items) {}

    SYSDIST_WORDS words;
    // True once the preparation has changed the drive (a restore is due).
    bool touched = false;
    // The sweep streams (from its start until EndCapture or EmergencyStop).
    bool streaming = false;
    // The settings the analysis changes, both words each, as the preparation
    // and the start found them; the restore writes back what was saved.
    bool p247Saved = false;
    std::array<std::uint16_t, 2> p247{};
    // P1-01 is read always; P2-30 and P5-01 as far as the drive answers for
    // them (else the restore writes its fixed values 0 and 1).
    bool p101Saved = false, p230Saved = false, p501Saved = false;
    std::array<std::uint16_t, 2> p101{}, p230{}, p501{};
    // P5-01 was written (R7): the restore gives it its value back.
    bool p501Changed = false;
    // The channel selection (registers 8 to 15) and the sweep settings
    // (H2-29 to H2-34), saved by the start before it writes them (when the
    // drive answers for them).
    bool channelsSaved = false, sweepSaved = false;
    std::array<std::uint16_t, 8> channels{};
    std::array<std::uint16_t, 12> sweep{};

    // The settings words; false (gLastError) when one is unset.
    bool ReadWords();
    // The preparation; `nextStep` 1 (servo off: the servo-on page) or 2.
    // False with the text in gLastError.
    bool PrepareAnalysis(int& nextStep);
    // P2-30 := 1.
    bool ServoOn();
    // Arms the channels and the stream (to `notify`) and starts the sweep.
    // False with the text in gLastError.
    bool StartAnalysis(HWND notify);
    // The capture is complete: the stream stops and lets go of the queues,
    // the drive's sweep ends. The failure texts (empty: none).
    std::string EndCapture();
    // The emergency stop, then RestoreDrive; the failure texts.
    std::string EmergencyStop();
    // The drive's settings back as the preparation found them; the failure
    // texts in `collected`. False (gLastError) when the lock is not had.
    bool RestoreDrive(std::string& collected);

private:
    BODE_DS& m_a;
    std::array<CSCP_CHITEM_II*, 4> m_items;
    std::uint16_t m_p308 = 0;  // P3-08 without its stream digit
};

// Stops a running capture's stream and detaches the queues from the link.
void SysDistDetachStream();

// The 14 gain parameters into set.nGainPar (under the lock). Returns how
// many were read; fewer than 14 with the text in `error`.
int ReadSysDistGains(BODE_DS& set, std::string& error);

// The analysis of a capture: n points of the two queues into the A line,
// its sampling rate, spectra, response, band and resonances. False with
// "CaleFFT() Failed! :\n" + the reason in gLastError; the line's ready flag
// is then clear.
bool SysDistAnalyse(BODE_DS& a, CQueue_Short& ch1, CQueue_Short& ch2, std::int32_t n);

}  // namespace kivo
