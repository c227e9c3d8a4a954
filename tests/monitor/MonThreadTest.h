// The polling thread against the simulated drive: a drive on a pty, the
// thread and a message queue that plays the window.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "DriveSim.h"
#include "StretchedComm.h"
#include "link/ComLock.h"
#include "link/Comm_kivo.h"
#include "link/PtyPeer.h"
#include "monitor/MonItems.h"
#include "monitor/MonThread.h"
#include "params/Para_ds.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"

namespace kivo::test {

using Clock = std::chrono::steady_clock;
// Counted from 1, as MapCom takes it here; PortIndex counts from 0, so StartDrive gives it 12 - 1
// = 11.
inline constexpr int kMonCom = 12;

struct Ev {
    int kind, index;
    std::intptr_t l;
};

class MonThreadTest : public LinkTest {
protected:
    // The two unlock words must equal those StartDrive puts into the drive's configuration, 0x2B3C
    // and 0x4D5E; change them in both places.
    void SetUp() override {
        LinkTest::SetUp();
        CreateComMutex(dir.file("locks"));
        IniSettings()->WriteString("DriveAccess", kUnlockWord1Key, "0x2B3C");
        IniSettings()->WriteString("DriveAccess", kUnlockWord2Key, "0x4D5E");
        thread = std::make_unique<TMonThread>();
        thread->TargetWnd = window.Handle();
    }
    void TearDown() override {
        // The thread is parked and destroyed before the port closes, since it may still be polling
        // through it. A fresh BASE_COMM then replaces the closed port, so the next test does not
        // inherit it.
        Stop();
        thread.reset();
        if (auto c = GetComm()) c->CloseCom();
        gComm.store(std::make_shared<BASE_COMM>());
        gOnLine = false;
        LinkTest::TearDown();
    }
    // The identity returned is filled in from the configuration, not read over the link. The port
    // is open before gComm and gOnLine announce it.
    DeviceID StartDrive(int series, int subtype, int firmware = 1003) {
        sim::SimConfig c;
        c.stopBits = 2;
        c.series = static_cast<std::int16_t>(series);
        c.subtype = static_cast<std::int16_t>(subtype);
        c.firmware = firmware;
        c.unlockWord1 = 0x2B3C;
        c.unlockWord2 = 0x4D5E;
        drive = std::make_unique<sim::CDriveSim>(c);
        EXPECT_TRUE(drive->Start());
        MapCom(kMonCom, drive->PtyPath());
        auto comm = std::make_shared<kivo::test::CStretchedComm>();
        comm->PortIndex = kMonCom - 1;
        comm->BaudIndex = 5;
        comm->ProtocolIndex = 6;
        comm->Station = 1;
        EXPECT_TRUE(comm->OpenCom()) << gLastError.get();
        gComm.store(comm);
        gOnLine = true;
        DeviceID d;
        d.family = 3;
        d.series = c.series;
        d.subtype = c.subtype;
        d.firmware = firmware;
        return d;
    }
    // Binding and setting the state come before Resume, so that the woken thread already finds its
    // items.
    void Run(const DeviceID& d, CMonItemSel* items, int count) {
        thread->Bind(items, count, d);
        thread->State = MON_THREAD_RUN;
        thread->Resume();
    }
    // The state is set before Resume, because a parked thread has to wake up to see the stop. Does
    // nothing once the thread is gone.
    void Stop() {
        if (!thread) return;
        thread->State = MON_THREAD_STOP;
        thread->Resume();
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!thread->Suspended() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Events until `n` of them are in or the time is up; the time given is
    // the least waited, however loaded the machine.
    std::vector<Ev> Collect(std::size_t n, int ms) {
        std::vector<Ev> got;
        // Any ms below 30000 is raised to it. Asking for more events than will arrive therefore
        // costs the full 30 seconds, while the n-th event ends the wait at once.
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 30000));
        MSG m;
        while (got.size() < n && Clock::now() < deadline)
            if (window.Wait(m, 20)) {
                EXPECT_EQ(m.message, MSG_MON_THREAD);
                got.push_back({MonKind(m.wParam), MonIndex(m.wParam), m.lParam});
            }
        return got;
    }

    CMsgQueue window;
    std::unique_ptr<sim::CDriveSim> drive;
    std::unique_ptr<TMonThread> thread;
};

// The rows of a small table of its own.
struct Rows {
    // The pairs are (third, first) constructor argument, and the position becomes the second:
    // {{40, true}, {7, false}} builds (true, 0, 40) and (false, 1, 7).
    explicit Rows(const std::vector<std::pair<int, bool>>& r) {
        for (std::size_t i = 0; i < r.size(); ++i)
            v.emplace_back(r[i].second, static_cast<std::int16_t>(i), r[i].first);
        n = static_cast<int>(v.size());
    }
    // Points into v, so i must be below n; item(0) with n is the array form that Run takes.
    CMonItemSel* item(int i) { return &v[i]; }
    std::vector<CMonItemSel> v;
    int n = 0;
};

}  // namespace kivo::test
