// Worker thread base: created suspended, driven by a command field, resumed
// by the window that wants a job done, suspends itself when idle.
//
//   class CMyThread : public kivo::CWorkerThread {
//       ~CMyThread() override { Terminate(); WaitFor(); }
//       void Execute() override {
//           while (!Terminated()) {
//               switch (Command.load()) { ... }
//               Command = 0;
//               SuspendSelf();
//           }
//       }
//   };
//
// The OS thread is started by the first Resume(), so Execute() never runs
// before the derived object is complete. A derived class whose Execute()
// uses its own members must stop the thread in its own destructor (as
// above): the base destructor also stops it, but only after the derived
// part is gone.
//
// Wake-ups are not lost: a Resume() that arrives while the thread is still
// busy makes its next SuspendSelf() return at once, so the loop re-reads
// Command. Several such Resume() calls count as one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace kivo {

class CWorkerThread {
public:
    CWorkerThread() = default;
    virtual ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Written by the windows, read by Execute().
    std::atomic<int> Command{0};

    // Starts the thread on the first call; later calls wake a suspended
    // thread or, when it is running, leave a wake-up for its next
    // SuspendSelf().
    void Resume();
    // Asks the thread to end: sets Terminated() and wakes it if suspended.
    // Execute() is expected to check Terminated() and return.
    void Terminate();
    // Waits until the thread has ended. Returns at once if it was never
    // started; does nothing when called from the thread itself.
    void WaitFor();

    bool Terminated() const { return m_terminated.load(); }
    // True before the first Resume() and while the thread waits in
    // SuspendSelf().
    bool Suspended() const;
    // True once Execute() has returned.
    bool Finished() const { return m_finished.load(); }
    // Text of an exception that escaped Execute(), empty otherwise.
    std::string FatalError() const;

protected:
    virtual void Execute() = 0;
    // Called from Execute(): waits for the next Resume() or Terminate().
    // Returns at once when a Resume() came in since the last wake-up or the
    // thread is terminated.
    void SuspendSelf();

private:
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_started = false;
    bool m_suspended = false;  // waiting in SuspendSelf
    bool m_wakePending = false;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    std::string m_fatal;
    std::thread m_thread;
    std::mutex m_joinMutex;
};

}  // namespace kivo
