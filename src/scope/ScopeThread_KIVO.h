// The sampling thread of the older drive families' scope.
#pragma once

#include <string>

#include "platform/thread/WorkerThread.h"

namespace kivo {

class CScpRThread : public CWorkerThread {
public:
    ~CScpRThread() override {
        Terminate();
        WaitFor();
    }

    // A text dump of the thread's set-up, for the debug pages.
    void DumpSetting(std::string& out) const {
        out = "CScpRThread: Cmd=" + std::to_string(Command.load()) +
              ", Suspended=" + std::to_string(Suspended() ? 1 : 0) + ", Period=" + std::to_string(kPollMs) +
              "ms, Channels=0";
    }
    static constexpr int kPollMs = 400;

protected:
    void Execute() override {
        while (!Terminated()) SuspendSelf();
    }
};

}  // namespace kivo
