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
}

bool TAppBackgroundThread::StartAutoDetect(AUTODETECT_INF_CLASS* job) {
    if (Busy()) return false;
    jobInfo = job;
    int idle = CMD_IDLE;
    if (!Command.compare_exchange_strong(idle, CMD_AUTO_DETECT)) return false;
    Resume();
    return true;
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
        if (comm && Terminated()) comm->StopAutoDetect = true;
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
}

}  // namespace kivo
