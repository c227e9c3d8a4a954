// The background connection thread of the settings dialog. Job 101 runs the
// automatic detection of port, baud rate, framing and station outside the
// user-interface thread and reports to the job's owner window with
// MSG_BG_THREAD posts:
//   1000  a drive was found; gComm holds its port, baud, protocol and station
//   1001  (posted by Auto_Detect) one combination is tried now
//   1002  nothing was found or the detection was stopped; reason in gLastError
// The port is closed before 1000 or 1002 is posted, so the dialog may open it
// at once when it handles the result.
//
// Command: 0 idle, 101 detection (set by the dialog, then Resume), 100 job
// finished (turned into 0 by the loop, which then suspends). The thread takes
// no COM-port lock: while a detection runs the dialog keeps every other user
// away from the link. The loop ends only on Terminate (the destructor).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "link/Comm_base.h"
#include "platform/thread/WorkerThread.h"

namespace kivo {

class TAppBackgroundThread : public CWorkerThread {
public:
    static constexpr int CMD_IDLE = 0;
    static constexpr int CMD_DONE = 100;
    static constexpr int CMD_AUTO_DETECT = 101;

    TAppBackgroundThread() = default;  // suspended until the first Resume
    // Stops a running detection, ends the loop and waits for it.
    ~TAppBackgroundThread() override;

    // Shown by the debug page; the thread never changes it.
    std::atomic<std::int32_t> status{0};
    // The job record of the running (or last) job. The dialog sets it before
    // it writes the command and leaves it alone while the command is not 0.
    std::atomic<AUTODETECT_INF_CLASS*> jobInfo{nullptr};

    // Any command but 0 means busy.
    bool Busy() const { return Command.load() != CMD_IDLE; }
    // Starts job 101 when idle: jobInfo := job, command := 101, Resume.
    // False (and nothing changed) when the thread is busy.
    bool StartAutoDetect(AUTODETECT_INF_CLASS* job);
    // Sets the stop flag of the connection object that the running detection
    // uses (of gComm when none runs); the detection ends before its next
    // combination and reports 1002.
    void RequestStop();
    // Stops the job that uses `job` (when one was started with it) and waits
    // until the worker no longer touches the record: its last post is out.
    // The owner of a job record calls it before the record goes away.
    void CancelJob(const AUTODETECT_INF_CLASS* job);
    // Whether a job started with `job` has not yet let go of it.
    bool UsesJob(const AUTODETECT_INF_CLASS* job);

protected:
    void Execute() override;
    // Job 101.
    void AutoDetectJob();

private:
    std::mutex m_jobMutex;
    std::condition_variable m_jobDone;
    std::shared_ptr<BASE_COMM> m_jobComm;              // the object of the running job
    const AUTODETECT_INF_CLASS* m_jobInUse = nullptr;  // the record of the job started and not yet let go of
    bool m_cancel = false;                             // the started job is to stop at once
};

}  // namespace kivo
