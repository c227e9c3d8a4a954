// The capture thread against the simulated drive: a drive on a pty, the
// thread, three channel queues and a message queue that plays the window,
// and a plain user-interface thread for the gain-window hooks.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "DriveSim.h"
#include "StretchedComm.h"
#include "link/ComLock.h"
#include "link/Comm_kivo.h"
#include "link/PtyPeer.h"
#include "link/Scope_ds.h"
#include "params/Para_ds.h"
#include "platform/thread/UiCall.h"
#include "scope/GainHooks.h"
#include "scope/ScopeThread_KIVO.h"
#include "scope/ScopeTypes.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"

namespace kivo::test {

using Clock = std::chrono::steady_clock;

inline constexpr int kScopeCom = 11;
inline constexpr std::uint16_t kScopeWord1 = 0x2B3C, kScopeWord2 = 0x4D5E;

struct ScopeEv {
    std::intptr_t w, l;
    bool operator==(const ScopeEv&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const ScopeEv& e) { return o << "(" << e.w << ", " << e.l << ")"; }

// A user-interface thread of its own: runs the jobs posted to it in order.
class PlainUiThread {
public:
    PlainUiThread() {
        m_thread = std::thread([this] {
            SetUiExecutor([this](std::function<void()> job) {
                std::lock_guard lock(m_m);
                m_jobs.push_back(std::move(job));
                m_cv.notify_all();
            });
            {
                std::lock_guard lock(m_m);
                m_ready = true;
                m_cv.notify_all();
            }
            std::unique_lock lock(m_m);
            while (!m_stop) {
                m_cv.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
                while (!m_jobs.empty()) {
                    auto job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                    lock.unlock();
                    job();
                    lock.lock();
                }
            }
        });
        std::unique_lock lock(m_m);
        m_cv.wait(lock, [&] { return m_ready; });
    }
    ~PlainUiThread() {
        SetUiExecutor(nullptr);
        {
            std::lock_guard lock(m_m);
            m_stop = true;
            m_cv.notify_all();
        }
        m_thread.join();
    }

private:
    std::mutex m_m;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_jobs;
    bool m_ready = false, m_stop = false;
    std::thread m_thread;
};

// The user's port settings: the drive's line and the master's indices.
struct UserLine {
    sim::Framing framing = sim::Framing::RTU;
    int baud = 115200, dataBits = 8;
    char parity = 'N';
    int stopBits = 2;
    int baudIndex = 5, protocolIndex = 6;
};

class ScopeThreadTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        CreateComMutex(dir.file("locks"));
        SetWords(true);
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(queue[k].SetSize(40000));
            item[k].queue = &queue[k];
        }
        window = std::make_unique<CMsgQueue>();
        thread = std::make_unique<CScpRThread>();
    }
    void TearDown() override {
        if (thread) {
            thread->nState = SCPT_IDLE;
            thread->bStopReq = 1;
            thread.reset();
        }
        UnregisterGainHooks();
        if (auto c = GetComm()) c->CloseCom();
        gComm.store(std::make_shared<BASE_COMM>());
        gOnLine = false;
        gScopeRunning = 0;
        LinkTest::TearDown();
    }
    void SetWords(bool set) {
        if (set) {
            IniSettings()->WriteString("DriveAccess", kUnlockWord1Key, "0x2B3C");
            IniSettings()->WriteString("DriveAccess", kUnlockWord2Key, "0x4D5E");
        } else {
            IniSettings()->DeleteKey("DriveAccess", kUnlockWord1Key);
            IniSettings()->DeleteKey("DriveAccess", kUnlockWord2Key);
        }
    }

    // A drive of `series` at `line` (115200 RTU 8N2) with the unlock sequence, on-line.
    void StartDrive(int series, int subtype, int firmware = 1003, const UserLine& line = {}) {
        sim::SimConfig c;
        c.station = 1;
        c.framing = line.framing;
        c.baud = line.baud;
        c.dataBits = line.dataBits;
        c.parity = line.parity;
        c.stopBits = line.stopBits;
        c.series = static_cast<std::int16_t>(series);
        c.subtype = static_cast<std::int16_t>(subtype);
        c.firmware = firmware;
        c.unlockWord1 = kScopeWord1;
        c.unlockWord2 = kScopeWord2;
        drive = std::make_unique<sim::CDriveSim>(c);
        ASSERT_TRUE(drive->Start());
        MapCom(kScopeCom, drive->PtyPath());
        auto comm = std::make_shared<test::CStretchedComm>(linkStretch);
        comm->PortIndex = kScopeCom - 1;
        comm->BaudIndex = line.baudIndex;
        comm->ProtocolIndex = line.protocolIndex;
        comm->Station = 1;
        ASSERT_TRUE(comm->OpenCom()) << gLastError.get();
        gComm.store(comm);
        gOnLine = true;
    }

    void Use(int k, std::int32_t code) {
        item[k].bUsed = 1;
        item[k].nIdx = code;
    }
    void Start(int state) {
        thread->hNotifyWnd = window->Handle();
        thread->nNotifyMsg = MSG_SCOPE_EVENT;
        thread->CH1 = &item[0];
        thread->CH2 = &item[1];
        thread->CH3 = &item[2];
        thread->nState = state;
        thread->Resume();
    }
    // Collects events until `until` returns true for one (included) or the
    // time is up.
    std::vector<ScopeEv> Collect(const std::function<bool(const ScopeEv&)>& until, int ms) {
        std::vector<ScopeEv> got;
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        MSG m;
        while (Clock::now() < deadline) {
            if (!window->Wait(m, 20)) continue;
            EXPECT_EQ(m.message, MSG_SCOPE_EVENT);
            got.push_back({m.wParam, m.lParam});
            if (until(got.back())) return got;
        }
        return got;
    }
    std::vector<ScopeEv> CollectUntil(ScopeEv e, int ms) {
        auto got = Collect([&](const ScopeEv& x) { return x == e; }, ms);
        EXPECT_FALSE(got.empty() || !(got.back() == e)) << "no " << e << " within " << ms << " ms";
        return got;
    }
    // Stops a continuous capture and waits for the thread to go idle.
    std::vector<ScopeEv> StopCapture() {
        thread->nState = SCPT_IDLE;
        return CollectUntil({SCEV_IDLE, 0}, 60000);
    }
    static bool Has(const std::vector<ScopeEv>& v, ScopeEv e) { return std::find(v.begin(), v.end(), e) != v.end(); }
    // The drive's write log as (register, word).
    using RegWord = std::pair<std::uint16_t, std::uint16_t>;
    std::vector<RegWord> Writes() const {
        std::vector<RegWord> out;
        for (const sim::SimWrite& w : drive->WriteLog()) out.emplace_back(w.addr, w.value);
        return out;
    }
    static bool HasWrite(const std::vector<RegWord>& v, std::uint16_t a, std::uint16_t val) {
        return std::find(v.begin(), v.end(), RegWord{a, val}) != v.end();
    }

    // The link's read time-outs times this (1: the link's own), for tests
    // about what the drive answers rather than when.
    std::uint32_t linkStretch = 1;
    std::unique_ptr<sim::CDriveSim> drive;
    std::array<CQueue_Short, 3> queue;
    std::array<CSCP_CHITEM_II, 3> item;
    std::unique_ptr<CMsgQueue> window;
    std::unique_ptr<CScpRThread> thread;
};

}  // namespace kivo::test
