/*
 * Runs Execute() on one std::thread and parks or wakes it through m_mutex and m_cv. Run() catches
 * what Execute() throws and keeps its text for FatalError().
 */
#include "platform/thread/WorkerThread.h"

#include <exception>
#include <utility>

namespace kivo {

CWorkerThread::~CWorkerThread() {
    Terminate();
    WaitFor();
}

void CWorkerThread::Resume() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started) {
        m_started = true;
        m_thread = std::thread([this] { Run(); });
        return;
    }
    if (m_suspended) {
        m_suspended = false;
        m_cv.notify_all();
    } else {
        m_wakePending = true;
    }
}

void CWorkerThread::Terminate() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the mutex, the flag can't change between the predicate check and the wait in
    // SuspendSelf(), which would lose the notify.
    m_terminated = true;
    m_suspended = false;
    m_cv.notify_all();
}

void CWorkerThread::WaitFor() {
    // This separate mutex is held through the join, because Run() needs m_mutex before it can end.
    // A second caller waits here, then finds the thread no longer joinable.
    std::lock_guard<std::mutex> join(m_joinMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_started) return;
    }
    // Once started, m_thread is only touched here, under m_joinMutex.
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id()) return;
    m_thread.join();
}

bool CWorkerThread::Suspended() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_started || m_suspended;
}

std::string CWorkerThread::FatalError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fatal;
}

void CWorkerThread::SuspendSelf() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_terminated) return;
    if (m_wakePending) {
        m_wakePending = false;
        return;
    }
    m_suspended = true;
    m_cv.wait(lock, [this] { return !m_suspended || m_terminated.load(); });
    m_suspended = false;
}

void CWorkerThread::Run() {
    std::string fatal;
    try {
        Execute();
    } catch (const std::exception& e) {
        fatal = e.what();
        if (fatal.empty()) fatal = "exception";
    } catch (...) {
        fatal = "unknown exception";
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fatal = std::move(fatal);
        m_suspended = false;
    }
    // Set last, so whoever sees Finished() true finds m_fatal already stored.
    m_finished = true;
}

}  // namespace kivo
