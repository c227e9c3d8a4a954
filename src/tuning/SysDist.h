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
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

// One write of the drive's put-back: one word (Write_1) or a block of
// words (Write_N).
struct SYSDIST_STEP {
    std::uint16_t reg = 0;
    std::vector<std::uint16_t> words;
    std::string head;       // before the link's text when the drive refuses it
    int tries = 1;          // tries when the drive refuses it
    bool detach = false;    // after it the drive streams no more: the link lets go of the queues
    bool logOnly = false;   // a refusal is logged, not reported
};

// The put-back of the drive after a measurement, on a thread of its own, so
// that no window waits for the COM-port lock or for the drive. The steps go
// out in order under the lock (owner COMLOCK_SYS_ANALYSIS). A step the drive
// refuses (an exception answer) is reported at the end. A step it does not
// answer makes the drive silent: the lock is let go, the drive is asked
// about twice a second whether it answers again, and once it does, that
// step (it may have been carried out unanswered) and every later one go out
// again, after the unlock pair. The put-back ends when every step went out,
// or, with the steps left unsent, when the port is closed or replaced or
// the program goes off-line.
class CSysDistRestore {
public:
    enum class State { Running, Silent, Done };

    // `after`: the put-back before this one, which ends first (may be null).
    CSysDistRestore(std::vector<SYSDIST_STEP> plan, std::vector<SYSDIST_STEP> unlock, const void* queue,
                    std::shared_ptr<CSysDistRestore> after)
        : m_plan(std::move(plan)), m_unlock(std::move(unlock)), m_queue(queue), m_after(std::move(after)) {}

    State GetState() const { return m_state.load(); }
    // Once Done: what the drive refused ("" when every step reached it).
    std::string Failures() const;
    // Once Done: steps were left unsent because the link went.
    bool Lost() const { return m_lost.load(); }
    // Ends the wait for a silent drive (the program ends).
    void Cancel() { m_cancel = true; }

    void Run();

private:
    bool Pause(int ms) const;
    std::vector<SYSDIST_STEP> m_plan, m_unlock;
    const void* m_queue;  // the window's first channel queue: detached only while the link still holds it
    std::shared_ptr<CSysDistRestore> m_after;
    std::atomic<State> m_state{State::Running};
    std::atomic<bool> m_lost{false}, m_cancel{false};
    mutable std::mutex m_mutex;
    std::string m_failures;  // under m_mutex
};

// Starts `plan` on a thread of its own, after every put-back started before
// it. `queue` is the first channel queue of the stream.
std::shared_ptr<CSysDistRestore> StartSysDistRestore(std::vector<SYSDIST_STEP> plan,
                                                     std::vector<SYSDIST_STEP> unlock, const void* queue);
// True while a put-back has steps left to send: a new run waits for it.
bool SysDistRestorePending();

class CSysDist {
public:
    CSysDist(BODE_DS& a, const std::array<CSCP_CHITEM_II*, 4>& items) : m_a(a), m_items(items) {}

    SYSDIST_WORDS words;
    // True once the preparation has changed the drive (a restore is due).
    bool touched = false;
    // The sweep streams (from its start until the end or the emergency stop plan).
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
    // The put-back plans for CSysDistRestore: the end of the capture, the
    // emergency stop (the servo off, the sweep and the stream ended), and
    // the restore of the settings (after it nothing is left to undo here),
    // and the unlock pair that goes before a plan resumed.
    std::vector<SYSDIST_STEP> EndCapturePlan();
    std::vector<SYSDIST_STEP> EmergencyStopPlan();
    std::vector<SYSDIST_STEP> RestorePlan();
    std::vector<SYSDIST_STEP> UnlockPlan() const;

private:
    BODE_DS& m_a;
    std::array<CSCP_CHITEM_II*, 4> m_items;
    std::uint16_t m_p308 = 0;  // P3-08 without its stream digit
};

// Stops a running capture's stream and detaches the queues from the link.
void SysDistDetachStream();
// The same, unless the link holds another stream's queues than the one
// whose first queue is `queue`.
void DetachStreamOf(const void* queue);

// The 14 gain parameters into set.nGainPar (under the lock). Returns how
// many were read; fewer than 14 with the text in `error`.
int ReadSysDistGains(BODE_DS& set, std::string& error);

// The analysis of a capture: n points of the two queues into the A line,
// its sampling rate, spectra, response, band and resonances. False with
// "CaleFFT() Failed! :\n" + the reason in gLastError; the line's ready flag
// is then clear.
bool SysDistAnalyse(BODE_DS& a, CQueue_Short& ch1, CQueue_Short& ch2, std::int32_t n);

}  // namespace kivo
