// The parameter worker: one thread for every parameter job of the windows.
// Job 31 ends the thread.
#pragma once

#include "platform/thread/WorkerThread.h"

namespace kivo {

class CParaThread : public CWorkerThread {
public:
    static constexpr int JOB_END = 31;
    ~CParaThread() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override {
        while (!Terminated()) {
            if (Command.load() == JOB_END) break;
            Command = 0;
            SuspendSelf();
        }
    }
};

}  // namespace kivo
