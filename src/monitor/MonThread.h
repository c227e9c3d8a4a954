// The status monitor's polling thread: states 0 stop, 1 run, 2 monitor.
#pragma once

#include "platform/thread/WorkerThread.h"

namespace kivo {

class TMonThread : public CWorkerThread {
public:
    ~TMonThread() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override {
        while (!Terminated()) SuspendSelf();
    }
};

}  // namespace kivo
