// What the capture thread and the FFT analyser use of the gain tuning and
// jog window: its servo switch, its two-position test motion, its monitor
// timer and its control panel, as hooks that the window registers while it
// exists. Without hooks the window is closed and the actions do nothing.
//
// The hooks are called in the user-interface thread only: a worker goes
// through the Sync* actions below, which run them there and wait (never
// endlessly: the worker's cancel test and a time-out end the wait).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace kivo {

struct GAIN_WINDOW_HOOKS {
    std::function<bool(bool)> SetServoOn;       // TGain_Jog_F::SetServoOn
    std::function<void(bool)> ShowServoState;   // TGain_Jog_F::ShowServoState
    std::function<void()> bbPrStartClick;       // start or stop the test motion (no sender)
    std::function<void(bool)> SetMonitorTimer;  // tmrMonitor enabled or not
    std::function<bool()> ControlPanelEnabled;  // cbxEnabelPanel ticked
};

// The gain window registers its hooks when it is created and unregisters
// them when it closes (both in the user-interface thread).
void RegisterGainHooks(GAIN_WINDOW_HOOKS hooks);
void UnregisterGainHooks();
bool GainWindowOpen();
// A copy of the hooks (all empty while the window is closed).
GAIN_WINDOW_HOOKS GainHooks();
// The control panel of auto gain tuning is on (the window is open and its
// box ticked).
bool GainControlPanelOn();

extern std::atomic<std::uint8_t> gFftPassive;     // 1 passive mode of the FFT analyser (initially), 0 active
extern std::atomic<std::uint8_t> gPrTestRunning;  // the two-position test motion runs
extern std::atomic<std::uint8_t> gPrPos1Taught;   // test position 1 taught
extern std::atomic<std::uint8_t> gPrPos2Taught;   // test position 2 taught
extern std::atomic<int> gScopeCaptureTimeoutMs;   // motion time of a triggered capture (ms)
extern std::atomic<int> gScopeArmDelayMs;         // delay after starting the test motion (ms)

// Longest wait of a worker for one action in the user-interface thread.
inline constexpr int kGainCallTimeoutMs = 5000;

// The actions of a worker. `cancel` (may be empty) ends a wait for the
// user-interface thread early. Each does nothing while the window is closed.
void SyncServoOn(const std::function<bool()>& cancel);
void SyncServoOff(const std::function<bool()>& cancel);
// Calls bbPrStartClick; true when the call was made.
bool SyncTogglePrTest(const std::function<bool()>& cancel);
void SyncStopGainMonitor(const std::function<bool()>& cancel);
void SyncStartGainMonitor(const std::function<bool()>& cancel);

}  // namespace kivo
