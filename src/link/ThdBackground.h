// The background connection thread of the settings dialog (job 101:
// automatic detection).
#pragma once

#include "platform/thread/WorkerThread.h"

namespace kivo {

class TAppBackgroundThread : public CWorkerThread {
public:
    ~TAppBackgroundThread() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override {
        while (!Terminated()) {
            Command = 0;
            SuspendSelf();
        }
    }
};

}  // namespace kivo
