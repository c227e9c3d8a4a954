/*
 * Keeps the gain window's hooks and a registered flag behind one mutex and carries a worker's
 * actions into the user-interface thread. The Sync* actions only pick the hooks to call;
 * RunWithHooks does the waiting and the checks. Hooks are copied out under the mutex and called
 * after it is released, so a hook may itself register, unregister or query without locking itself
 * out.
 */
#include "scope/GainHooks.h"

#include <mutex>

#include "platform/thread/UiCall.h"

namespace kivo {

std::atomic<std::uint8_t> gFftPassive{1};
std::atomic<std::uint8_t> gPrTestRunning{0};
std::atomic<std::uint8_t> gPrPos1Taught{0};
std::atomic<std::uint8_t> gPrPos2Taught{0};
std::atomic<int> gScopeCaptureTimeoutMs{300};
std::atomic<int> gScopeArmDelayMs{0};

namespace {

// Built on the first call, so registration works even from another file's static initialiser.
std::mutex& HooksMutex() {
    static std::mutex m;
    return m;
}
GAIN_WINDOW_HOOKS& Hooks() {
    static GAIN_WINDOW_HOOKS h;
    return h;
}
bool& Registered() {
    static bool r = false;
    return r;
}

// Runs `action` with the hooks in the user-interface thread, if the window
// is open by then.
bool RunWithHooks(const std::function<void(const GAIN_WINDOW_HOOKS&)>& action, const std::function<bool()>& cancel) {
    if (!GainWindowOpen()) return false;
    bool ran = false;
    const UiCallResult r = RunInUiThreadAndWait(
        [&] {
            // The window can close while the call waits for its turn, so the test is repeated
            // here; `ran` then stays false and the result is false although the call itself ended
            // as Done.
            if (!GainWindowOpen()) return;
            action(GainHooks());
            ran = true;
        },
        cancel, kGainCallTimeoutMs);
    return r == UiCallResult::Done && ran;
}

}  // namespace

void RegisterGainHooks(GAIN_WINDOW_HOOKS hooks) {
    std::lock_guard lock(HooksMutex());
    Hooks() = std::move(hooks);
    Registered() = true;
}

void UnregisterGainHooks() {
    std::lock_guard lock(HooksMutex());
    Hooks() = GAIN_WINDOW_HOOKS{};
    Registered() = false;
}

bool GainWindowOpen() {
    std::lock_guard lock(HooksMutex());
    return Registered();
}

GAIN_WINDOW_HOOKS GainHooks() {
    std::lock_guard lock(HooksMutex());
    return Hooks();
}

bool GainControlPanelOn() {
    const GAIN_WINDOW_HOOKS h = GainHooks();
    // A registered window may still have left this hook empty, and calling an empty std::function
    // throws. The hook runs directly in the caller's thread.
    return GainWindowOpen() && h.ControlPanelEnabled && h.ControlPanelEnabled();
}

void SyncServoOn(const std::function<bool()>& cancel) {
    RunWithHooks(
        [](const GAIN_WINDOW_HOOKS& h) {
            if (h.SetServoOn) h.SetServoOn(true);
            if (h.ShowServoState) h.ShowServoState(true);
        },
        cancel);
}

void SyncServoOff(const std::function<bool()>& cancel) {
    RunWithHooks(
        [](const GAIN_WINDOW_HOOKS& h) {
            if (h.SetServoOn) h.SetServoOn(false);
            if (h.ShowServoState) h.ShowServoState(false);
        },
        cancel);
}

bool SyncTogglePrTest(const std::function<bool()>& cancel) {
    return RunWithHooks(
        [](const GAIN_WINDOW_HOOKS& h) {
            if (h.bbPrStartClick) h.bbPrStartClick();
        },
        cancel);
}

void SyncStopGainMonitor(const std::function<bool()>& cancel) {
    RunWithHooks(
        [](const GAIN_WINDOW_HOOKS& h) {
            if (h.SetMonitorTimer) h.SetMonitorTimer(false);
        },
        cancel);
}

void SyncStartGainMonitor(const std::function<bool()>& cancel) {
    RunWithHooks(
        [](const GAIN_WINDOW_HOOKS& h) {
            if (h.SetMonitorTimer) h.SetMonitorTimer(true);
        },
        cancel);
}

}  // namespace kivo
