// The background connection thread end to end: detection against the
// simulated drive on a pty, the result posts with the port already closed,
// stopping, failure, and the command field's life cycle.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "DriveSim.h"
#include "PtyPeer.h"
#include "link/Comm_kivo.h"
#include "link/ThdBackground.h"
#include "platform/msg/Messages.h"
#include "shell/Globals.h"

using namespace kivo;
using namespace kivo::test;
using kivo::sim::CDriveSim;
using kivo::sim::Framing;
using kivo::sim::SimConfig;
using namespace std::chrono_literals;

namespace {

constexpr int kCom = 6;
constexpr int kNoDevicePort = 40;  // COM41: nothing there

// What reached the dialog, and whether the port was open at the moment of
// each post (the target is called in the posting thread).
class PostLog {
public:
    struct Post {
        MSG msg;
        bool portOpen;
    };
    explicit PostLog(std::function<bool()> portOpen) : m_portOpen(std::move(portOpen)) {
        m_hwnd = RegisterMsgTarget([this](const MSG& m) {
            std::lock_guard lock(m_mutex);
            m_posts.push_back({m, m_portOpen()});
            m_cv.notify_all();
        });
    }
    ~PostLog() { UnregisterMsgTarget(m_hwnd); }
    HWND Handle() const { return m_hwnd; }

    // Waits for a post with this wParam; false on time-out.
    bool WaitFor(std::intptr_t wParam, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, limit, [&] {
            for (const auto& p : m_posts)
                if (p.msg.wParam == wParam) return true;
            return false;
        });
    }
    std::vector<Post> Posts() {
        std::lock_guard lock(m_mutex);
        return m_posts;
    }

private:
    std::function<bool()> m_portOpen;
    HWND m_hwnd = 0;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Post> m_posts;
};

// A connection object whose detection the test scripts.
class ScriptedComm : public BASE_COMM {
public:
    std::function<bool(AUTODETECT_INF_CLASS*)> detect;
    int detections = 0;
    bool Auto_Detect(AUTODETECT_INF_CLASS* job) override {
        ++detections;
        OpenFlag = true;  // as a detection leaves a port it gave up on mid-way
        return detect ? detect(job) : false;
    }
    bool CloseCom() override {
        OpenFlag = false;
        return true;
    }
    bool IsOpen() override { return OpenFlag; }
};

class BackgroundThread : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        job.msgId = static_cast<std::int32_t>(MSG_BG_THREAD);
    }
    void TearDown() override {
        bg.reset();
        gComm = std::make_shared<BASE_COMM>();
        LinkTest::TearDown();
    }
    template <class Comm>
    std::shared_ptr<Comm> Install() {
        auto c = std::make_shared<Comm>();
        gComm = c;
        return c;
    }
    // A Modbus connection object whose current settings find nothing.
    std::shared_ptr<CKIVO_COMM> InstallKivo() {
        auto c = Install<CKIVO_COMM>();
        c->PortIndex = kNoDevicePort;
        c->BaudIndex = 1;
        c->ProtocolIndex = 0;
        c->Station = 1;
        return c;
    }
    std::unique_ptr<PostLog> LogFor(const std::shared_ptr<BASE_COMM>& c) {
        auto log = std::make_unique<PostLog>([c] { return c->IsOpen(); });
        job.owner = log->Handle();
        return log;
    }
    // The loop has turned the command back into 0 and suspended itself.
    bool WaitIdle(std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (bg->Command.load() == 0 && bg->Suspended()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    static std::vector<std::intptr_t> WParams(const std::vector<PostLog::Post>& posts) {
        std::vector<std::intptr_t> w;
        for (const auto& p : posts) w.push_back(p.msg.wParam);
        return w;
    }

    AUTODETECT_INF_CLASS job;
    std::unique_ptr<TAppBackgroundThread> bg = std::make_unique<TAppBackgroundThread>();
};

TEST_F(BackgroundThread, FindsTheDriveOnTheSecondPortAndPostsFoundWithThePortClosed) {
    SimConfig cfg;
    cfg.station = 5;
    cfg.framing = Framing::ASCII;
    cfg.baud = 4800;
    cfg.dataBits = 7;
    cfg.parity = 'N';
    cfg.stopBits = 2;
    CDriveSim sim(cfg);
    ASSERT_TRUE(sim.Start());
    sim.SetReg(REG_P3_00, 5);
    MapCom(kCom, sim.PtyPath());

    auto comm = InstallKivo();
    auto log = LogFor(comm);
    job.station = 5;
    job.portList = {3, kCom};  // COM3 has no device
    ASSERT_TRUE(bg->StartAutoDetect(&job));
    ASSERT_TRUE(log->WaitFor(BG_DETECT_FOUND, 60s)) << gLastError.get();
    ASSERT_TRUE(WaitIdle());

    const auto posts = log->Posts();
    ASSERT_EQ(WParams(posts), (std::vector<std::intptr_t>{BG_DETECT_TRYING, BG_DETECT_TRYING, BG_DETECT_FOUND}));
    EXPECT_EQ(posts[0].msg.lParam, DetectProgressParam(2, 0, 0));
    EXPECT_EQ(posts[1].msg.lParam, DetectProgressParam(kCom - 1, 0, 0));
    EXPECT_EQ(posts[2].msg.lParam, 0);
    for (const auto& p : posts) {
        EXPECT_EQ(p.msg.message, MSG_BG_THREAD);
        EXPECT_EQ(p.msg.hwnd, log->Handle());
    }
    EXPECT_FALSE(posts[2].portOpen) << "the result must go out after the port is closed";
    EXPECT_EQ(comm->PortIndex, kCom - 1);
    EXPECT_EQ(comm->BaudIndex, 0);
    EXPECT_EQ(comm->ProtocolIndex, 0);
    EXPECT_EQ(comm->Station, 5);
    EXPECT_EQ(bg->jobInfo.load(), &job);
    EXPECT_EQ(bg->status.load(), 0);

    // The dialog's reaction: open with the found settings and talk.
    ASSERT_TRUE(comm->InitCom(comm->PortIndex, comm->BaudIndex, comm->ProtocolIndex)) << gLastError.get();
    std::uint16_t word = 0;
    EXPECT_TRUE(comm->Read_N_Auto(5, REG_P3_00, 1, &word)) << gLastError.get();
    EXPECT_EQ(word, 5);
    comm->CloseCom();

    // A second job on the same thread: the current settings answer at once.
    auto log2 = LogFor(comm);
    ASSERT_TRUE(bg->StartAutoDetect(&job));
    ASSERT_TRUE(log2->WaitFor(BG_DETECT_FOUND, 10s)) << gLastError.get();
    EXPECT_EQ(WParams(log2->Posts()), (std::vector<std::intptr_t>{BG_DETECT_FOUND}));
    EXPECT_TRUE(WaitIdle());
    EXPECT_FALSE(comm->IsOpen());
}

TEST_F(BackgroundThread, StopMidWayPostsFailureAndTheThreadGoesIdle) {
    PtyPeer silent;  // a device that never answers
    silent.ReplyAlways("");
    MapCom(kCom, silent.Path());
    auto comm = InstallKivo();
    auto log = LogFor(comm);
    job.portList = {kCom};
    ASSERT_TRUE(bg->StartAutoDetect(&job));
    ASSERT_TRUE(log->WaitFor(BG_DETECT_TRYING, 10s));
    EXPECT_TRUE(bg->Busy());
    EXPECT_FALSE(bg->StartAutoDetect(&job)) << "a second job must not start while one runs";

    bg->RequestStop();  // the dialog's second click
    ASSERT_TRUE(log->WaitFor(BG_DETECT_FAILED, 10s));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(gLastError.get(), "Stop Auto Detect");
    const auto posts = log->Posts();
    ASSERT_GE(posts.size(), 2u);
    EXPECT_LT(posts.size(), 10u) << "the scan went on after the stop";
    EXPECT_EQ(posts.back().msg.wParam, BG_DETECT_FAILED);
    EXPECT_FALSE(posts.back().portOpen);
    EXPECT_FALSE(comm->IsOpen());
}

TEST_F(BackgroundThread, NothingFoundPostsFailureWithTheReason) {
    auto comm = InstallKivo();
    auto log = LogFor(comm);
    job.useFixedPort = true;
    job.fixedPort = kNoDevicePort + 1;  // COM42: nothing there either
    ASSERT_TRUE(bg->StartAutoDetect(&job));
    ASSERT_TRUE(log->WaitFor(BG_DETECT_FAILED, 10s));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(WParams(log->Posts()), (std::vector<std::intptr_t>{BG_DETECT_TRYING, BG_DETECT_FAILED}));
    EXPECT_EQ(log->Posts()[0].msg.lParam, DetectProgressParam(kNoDevicePort + 1, 0, 0));
    EXPECT_EQ(gLastError.get().rfind("CERR#1.100.001:\nAuto Detection Baud/Protocol Failed !", 0), 0u)
        << gLastError.get();
    EXPECT_FALSE(comm->IsOpen());
}

TEST_F(BackgroundThread, ResultsArePostedAfterThePortIsClosedAndAThrowingJobStillReports) {
    struct Case {
        const char* name;
        std::function<bool(AUTODETECT_INF_CLASS*)> detect;
        std::intptr_t result;
        const char* error;  // expected start of gLastError, or nullptr
    };
    const Case cases[] = {
        {"found, port left open", [](AUTODETECT_INF_CLASS*) { return true; }, BG_DETECT_FOUND, nullptr},
        {"failed, port left open", [](AUTODETECT_INF_CLASS*) { return false; }, BG_DETECT_FAILED, nullptr},
        {"throws", [](AUTODETECT_INF_CLASS*) -> bool { throw std::runtime_error("line vanished"); }, BG_DETECT_FAILED,
         "Auto_Detect() Failed!\nline vanished"},
        {"throws a non-exception", [](AUTODETECT_INF_CLASS*) -> bool { throw 42; }, BG_DETECT_FAILED,
         "Auto_Detect() Failed!"},
    };
    auto comm = Install<ScriptedComm>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gLastError.clear();
        comm->detect = c.detect;
        auto log = LogFor(comm);
        ASSERT_TRUE(bg->StartAutoDetect(&job));
        ASSERT_TRUE(log->WaitFor(c.result, 5s));
        ASSERT_TRUE(WaitIdle()) << "the thread must survive the job";
        const auto posts = log->Posts();
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].msg.message, MSG_BG_THREAD);
        EXPECT_FALSE(posts[0].portOpen);
        if (c.error) {
            EXPECT_EQ(gLastError.get(), c.error);
        }
    }
    EXPECT_EQ(comm->detections, 4);
}

TEST_F(BackgroundThread, AResumeWithoutTheDetectionCommandPostsNothing) {
    auto comm = Install<ScriptedComm>();
    comm->detect = [](AUTODETECT_INF_CLASS*) { return true; };
    auto log = LogFor(comm);
    bg->jobInfo = &job;
    for (const int command : {0, 7, 100, -1}) {
        SCOPED_TRACE(command);
        bg->Command = command;
        bg->Resume();
        ASSERT_TRUE(WaitIdle());
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(log->Posts().empty());
    EXPECT_EQ(comm->detections, 0);
}

TEST_F(BackgroundThread, DestroyingTheThreadStopsARunningDetection) {
    PtyPeer silent;
    silent.ReplyAlways("");
    MapCom(kCom, silent.Path());
    auto comm = InstallKivo();
    auto log = LogFor(comm);
    job.portList = {kCom};
    ASSERT_TRUE(bg->StartAutoDetect(&job));
    ASSERT_TRUE(log->WaitFor(BG_DETECT_TRYING, 10s));

    const auto t0 = std::chrono::steady_clock::now();
    bg.reset();  // the main window goes away with a detection running
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    EXPECT_TRUE(log->WaitFor(BG_DETECT_FAILED, 0ms));
    EXPECT_FALSE(comm->IsOpen());
}

}  // namespace
