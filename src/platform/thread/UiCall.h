// "Run in the user-interface thread and wait".
//
// A worker that must act on a window (switch the servo through the gain
// window, stop its timer) hands the action to the user-interface thread and
// waits until it has run. The main window registers the executor that puts
// a job into its event loop; tests register a plain one.
//
// The wait is never endless: it ends when the job has run, when the
// caller's cancel test says so, or at the time-out. A job given up before it
// started is never run afterwards; a job that has started is waited for
// (jobs are short: they set a control or write one register).
//
// Called from the user-interface thread itself (the thread that registered
// the executor), the job runs at once.
#pragma once

#include <functional>

namespace kivo {

// Puts a job into the user-interface thread's queue; must not run it inline.
using UiExecutor = std::function<void(std::function<void()>)>;

// Registers the executor; the calling thread is taken as the user-interface
// thread. An empty executor unregisters.
void SetUiExecutor(UiExecutor executor);
bool HasUiExecutor();

enum class UiCallResult { Done, NoExecutor, Cancelled, TimedOut };

// Runs `job` in the user-interface thread and waits for it. `cancel` (may be
// empty) is asked about every 10 ms while the job has not started.
UiCallResult RunInUiThreadAndWait(const std::function<void()>& job, const std::function<bool()>& cancel, int timeoutMs);

}  // namespace kivo
