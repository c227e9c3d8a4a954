#include "link/ThdBackground.h"

#include <exception>
#include <string>

#include "shell/Globals.h"

namespace kivo {

TAppBackgroundThread::~TAppBackgroundThread() {
    Terminate();
    {
        // A job that registers its object after this point sees Terminated().
        std::lock_guard lock(m_jobMutex);
        if (m_jobComm) m_jobComm->StopAutoDetect = true;
    }
    WaitFor();
    {
        // A job started but never run lets go of its record too.
        std::lock_guard lock(m_jobMutex);
        m_jobInUse = nullptr;
    }
    m_jobDone.notify_all();
}

bool TAppBackgroundThread::StartAutoDetect(AUTODETECT_INF_CLASS* job) {
    std::lock_guard lock(m_jobMutex);
    if (Busy() || m_jobInUse) return false;
    jobInfo = job;
    int idle = CMD_IDLE;
    if (!Command.compare_exchange_strong(idle, CMD_AUTO_DETECT)) return false;
    m_jobInUse = job;
    m_cancel = false;
    Resume();
    return true;
}

bool TAppBackgroundThread::UsesJob(const AUTODETECT_INF_CLASS* job) {
    std::lock_guard lock(m_jobMutex);
    return job && m_jobInUse == job;
}

void TAppBackgroundThread::CancelJob(const AUTODETECT_INF_CLASS* job) {
    std::unique_lock lock(m_jobMutex);
    if (!job || m_jobInUse != job) return;
    m_cancel = true;
    if (m_jobComm) m_jobComm->StopAutoDetect = true;
    // The detection looks at the stop flag before each combination, so the
    // wait lasts at most one combination.
    m_jobDone.wait(lock, [&] { return m_jobInUse != job; });
}

void TAppBackgroundThread::RequestStop() {
    std::shared_ptr<BASE_COMM> comm;
    {
        std::lock_guard lock(m_jobMutex);
        comm = m_jobComm;
    }
    if (!comm) comm = GetComm();
    if (comm) comm->StopAutoDetect = true;
}

void TAppBackgroundThread::Execute() {
    while (!Terminated()) {
        int command = Command.load();
        if (command == CMD_AUTO_DETECT) {
            AutoDetectJob();
            command = CMD_DONE;
            Command.compare_exchange_strong(command, CMD_IDLE);
            continue;
        }
        // Idle or an unknown command. A job started meanwhile stays in the
        // command field, and its Resume makes the suspend return at once.
        if (command != CMD_IDLE) Command.compare_exchange_strong(command, CMD_IDLE);
        SuspendSelf();
    }
}

void TAppBackgroundThread::AutoDetectJob() {
    AUTODETECT_INF_CLASS* const job = jobInfo.load();
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    {
        std::lock_guard lock(m_jobMutex);
        m_jobComm = comm;
        if (comm && (Terminated() || m_cancel)) comm->StopAutoDetect = true;
    }

    bool found = false;
    try {
        if (!comm) throw KivoError("no connection object");
        found = comm->Auto_Detect(job);
    } catch (const std::exception& e) {
        found = false;
        gLastError = BASE_COMM::FunctionText(FN_AUTO_DETECT) + "\n" + e.what();
    } catch (...) {
        found = false;
        gLastError = BASE_COMM::FunctionText(FN_AUTO_DETECT);
    }
    // Closed before the result goes out: the dialog opens the port itself
    // when it handles 1000, and must not find it closed under its feet.
    if (comm) {
        try {
            comm->CloseCom();
        } catch (...) {}
    }
    {
        std::lock_guard lock(m_jobMutex);
        m_jobComm.reset();
    }

    Command = CMD_DONE;
    if (job)
        PostMessage(job->owner, static_cast<std::uint32_t>(job->msgId), found ? BG_DETECT_FOUND : BG_DETECT_FAILED, 0);
    // The record is not touched after this point.
    {
        std::lock_guard lock(m_jobMutex);
        m_jobInUse = nullptr;
        m_cancel = false;
    }
    m_jobDone.notify_all();
}

}  // namespace kivo
