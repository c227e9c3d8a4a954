// The parameter worker against the simulated drive: a drive on a pty, the
// worker, and a message queue that plays the window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "DriveSim.h"
#include "StretchedComm.h"
#include "link/ComLock.h"
#include "link/Comm_kivo.h"
#include "link/PtyPeer.h"
#include "params/ParaThread.h"
#include "shell/IniSettings.h"

namespace kivo::test {

using Clock = std::chrono::steady_clock;

inline constexpr int kParaCom = 9;
// The drive's unlock words, in the settings and in the simulated drive.
inline constexpr std::uint16_t kWord1 = 0x1A2B, kWord2 = 0x3C4D;

// One MSG_PARA_THREAD event.
struct Ev {
    std::intptr_t w, l;
    bool operator==(const Ev&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Ev& e) {
    return o << "(" << e.w << ", 0x" << std::hex << e.l << std::dec << ")";
}

class ParaJobTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        CreateComMutex(dir.file("locks"));
        IniSettings()->WriteString("DriveAccess", kUnlockWord1Key, "0x1A2B");
        IniSettings()->WriteString("DriveAccess", kUnlockWord2Key, "0x3C4D");
        gAxisCount = 1;
        gValueSlot = 0;
        gShowHidden = 0;
        window = std::make_unique<CMsgQueue>();
        thread = std::make_unique<CParaThread>();
    }
    void TearDown() override {
        if (thread) EndThread();
        if (auto c = GetComm()) c->CloseCom();
        gComm.store(std::make_shared<BASE_COMM>());
        gOnLine = false;
        gShowHidden = 0;
        gAxisCount = 1;
        LinkTest::TearDown();
    }
    void EndThread() {
        thread->Command = CParaThread::JOB_END;
        thread->Resume();
        thread->Terminate();
        thread->WaitFor();
        thread.reset();
    }

    // A drive of `series` at 115200 RTU (or ASCII), with the unlock sequence, on-line.
    // `tune` may change the drive's settings before it starts (a keypad in its place).
    void StartDrive(int series, sim::Framing framing = sim::Framing::RTU, std::int32_t firmware = 1003,
                    const std::function<void(sim::SimConfig&)>& tune = {}) {
        sim::SimConfig c;
        c.station = 1;
        c.framing = framing;
        c.baud = 115200;
        c.series = static_cast<std::int16_t>(series);
        c.firmware = firmware;
        c.unlockWord1 = kWord1;
        c.unlockWord2 = kWord2;
        if (tune) tune(c);
        drive = std::make_unique<sim::CDriveSim>(c);
        ASSERT_TRUE(drive->Start());
        MapCom(kParaCom, drive->PtyPath());
        auto comm = std::make_shared<kivo::test::CStretchedComm>();
        comm->PortIndex = kParaCom - 1;
        comm->BaudIndex = 5;
        comm->ProtocolIndex = framing == sim::Framing::RTU ? 6 : 3;  // RTU 8N2, ASCII 8N2
        comm->Station = 1;
        ASSERT_TRUE(comm->OpenCom()) << gLastError.get();
        gComm.store(comm);
        gOnLine = true;
    }

    // Gives `job` on `target` and plays the window until (201, 0): an event
    // for which `waits` is true is acknowledged unless onItem (called first)
    // returns false. The events between (202, job) and (201, 0).
    std::vector<Ev> RunJob(int job, PARA_CLASS* target, const std::function<bool(std::intptr_t)>& waits,
                           const std::function<bool(const Ev&)>& onItem, int seconds) {
        WaitIdle();
        thread->TargetWnd = window->Handle();
        thread->CallerKind = 1;
        thread->PrimarySet = target;
        thread->Command = job;
        thread->Resume();
        std::vector<Ev> got;
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        MSG m;
        while (Clock::now() < deadline) {
            if (!window->Wait(m, 100)) continue;
            EXPECT_EQ(m.message, MSG_PARA_THREAD);
            const Ev e{m.wParam, m.lParam};
            if (e.w == PEV_JOB_START) {
                EXPECT_EQ(e.l, job);
                continue;
            }
            if (e.w == PEV_JOB_END) return got;
            got.push_back(e);
            if (waits(e.w) && (!onItem || onItem(e))) gUiAck = 1;
        }
        ADD_FAILURE() << "no (201, 0) within " << seconds << " s";
        return got;
    }
    void WaitIdle() {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (thread->Command.load() != 0 && !thread->Suspended() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (!thread->Suspended() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::unique_ptr<sim::CDriveSim> drive;
    std::unique_ptr<PARA_CLASS> set;
    std::unique_ptr<CMsgQueue> window;
    std::unique_ptr<CParaThread> thread;
};

}  // namespace kivo::test
