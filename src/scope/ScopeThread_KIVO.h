// The sampling thread of the older drive families' scope.
#pragma once

#include "platform/thread/WorkerThread.h"

namespace kivo {

class CScpRThread : public CWorkerThread {
public:
    ~CScpRThread() override {
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override {
        while (!Terminated()) SuspendSelf();
    }
};

}  // namespace kivo
