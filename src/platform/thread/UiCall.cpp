/*
 * Passes a job from a worker to the registered executor and blocks until the job has run or is
 * given up before its start. The registry keeps the executor and its thread id under one mutex,
 * while each call has a CallState of its own. Under that state's mutex either the job sets started
 * or the waiter sets abandoned, so a job is never both given up and run.
 */
#include "platform/thread/UiCall.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace kivo {

namespace {

struct Registry {
    std::mutex m;
    UiExecutor executor;
    std::thread::id uiThread;
};

Registry& Reg() {
    static Registry r;
    return r;
}

// What a waiting worker and the job in the user-interface thread share.
struct CallState {
    std::mutex m;
    std::condition_variable cv;
    bool started = false;
    bool done = false;
    bool abandoned = false;
};

}  // namespace

void SetUiExecutor(UiExecutor executor) {
    Registry& r = Reg();
    std::lock_guard lock(r.m);
    r.executor = std::move(executor);
    r.uiThread = r.executor ? std::this_thread::get_id() : std::thread::id();
}

bool HasUiExecutor() {
    Registry& r = Reg();
    std::lock_guard lock(r.m);
    return static_cast<bool>(r.executor);
}

UiCallResult RunInUiThreadAndWait(const std::function<void()>& job, const std::function<bool()>& cancel,
                                  int timeoutMs) {
    UiExecutor executor;
    {
        Registry& r = Reg();
        std::lock_guard lock(r.m);
        if (!r.executor) return UiCallResult::NoExecutor;
        if (r.uiThread == std::this_thread::get_id()) {
            if (job) job();
            return UiCallResult::Done;
        }
        // A copy lets the executor be called without the registry lock held.
        executor = r.executor;
    }
    // Shared ownership keeps the state valid for a queued job that comes up after the waiter has
    // returned.
    auto state = std::make_shared<CallState>();
    executor([state, job] {
        {
            std::lock_guard lock(state->m);
            if (state->abandoned) return;
            state->started = true;
        }
        try {
            if (job) job();
        } catch (...) {}
        std::lock_guard lock(state->m);
        state->done = true;
        state->cv.notify_all();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::unique_lock lock(state->m);
    for (;;) {
        if (state->done) return UiCallResult::Done;
        if (!state->started) {
            if (cancel) {
                lock.unlock();
                const bool stop = cancel();
                lock.lock();
                // The job may have started while cancel() ran unlocked, so started is read again;
                // a started job is waited for despite the cancel.
                if (stop && !state->started) {
                    state->abandoned = true;
                    return UiCallResult::Cancelled;
                }
            }
            if (std::chrono::steady_clock::now() >= deadline && !state->started) {
                state->abandoned = true;
                return UiCallResult::TimedOut;
            }
            state->cv.wait_for(lock, std::chrono::milliseconds(10));
        } else {
            state->cv.wait(lock, [&] { return state->done; });
        }
    }
}

}  // namespace kivo
