// The scope window when its drive goes away or falls silent: the window's
// event loop keeps running, the loss is said once (by the main window,
// which goes off-line) and the capture ends; a Stop never waits for the
// drive on the window's thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DriveSim.h"
#include "SimProgram.h"
#include "SimZrwScope.h"
#include "link/ZrwTestKit.h"
#include "scope/ScopeThreadTest.h"
#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeRType.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/Routines.h"

namespace kivo {
namespace {

using test::Clock;

// Plays the main window's part in a loss: the link's post of a port that is
// gone takes the program off-line with one box.
class MainWindowStandIn {
public:
    MainWindowStandIn() {
        m_handle = RegisterMsgTarget([this](const MSG& m) {
            if (m.message != MSG_COMM_EVENT || m.wParam != ZRW_COMM_PORT || m.lParam < 11) return;
            ++said;
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    if (!gOnLine) return;
                    gOnLine = false;
                    ShowMsg("Unable to access device!  Switch to off-line!\n\n" + gLastError.get());
                },
                Qt::QueuedConnection);
        });
        gMainNotifyHandle = m_handle;
    }
    ~MainWindowStandIn() {
        if (gMainNotifyHandle.load() == m_handle) gMainNotifyHandle = 0;
        UnregisterMsgTarget(m_handle);
    }
    std::atomic<int> said{0};

private:
    HWND m_handle = 0;
};

// Pumps the window's event loop until `done` or the (generous) deadline.
bool Pump(const std::function<bool()>& done, int ms = 30000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > end) return false;
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A timer of the window's thread: how often it fired shows that the
// window's event loop runs.
struct Heartbeat {
    Heartbeat() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++beats; });
        timer.start();
    }
    // The loop keeps running: `n` more beats come.
    bool Keeps(int n = 20) {
        const int from = beats;
        return Pump([&] { return beats >= from + n; });
    }
    QTimer timer;
    int beats = 0;
};

// The process's resident memory in MB.
double ResidentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A T drive (the polled capture thread's stream) behind the scope window.
class ScopeLostTTest : public test::ScopeThreadTest {
protected:
    void SetUp() override {
        ScopeThreadTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        main = std::make_unique<MainWindowStandIn>();
        StartDrive(2, 0);
        gDevice.Clear();
        gDevice.family = 3;
        gDevice.series = 2;
        w = new TScopeALL_F(thread.get(), nullptr);
        w->show();
        QApplication::processEvents();
        ASSERT_FALSE(w->Failed());
    }
    void TearDown() override {
        if (w && gScopeRunning.load() == 1) {
            w->bbRunClick();
            Pump([&] { return gScopeRunning.load() == 0 && thread->Suspended(); });
        }
        delete w.data();
        main.reset();
        gDevice.Clear();
        SetShowMsgHandler(nullptr);
        ScopeThreadTest::TearDown();
    }

    // The drive's port goes away for good (its COM number names no device
    // any more, so no pty that takes its number later can be reached).
    // `ended`: the simulated drive ends, else its pty closes at the next request.
    void Vanish(bool ended = false) {
        MapCom(test::kScopeCom, dir.file("vanished"));
        if (ended)
            drive->Stop();
        else
            drive->SetFault(sim::Fault::Vanish);
    }

    std::unique_ptr<MainWindowStandIn> main;
    QPointer<TScopeALL_F> w;
    std::vector<std::string> shown;
};

TEST_F(ScopeLostTTest, APortThatVanishesDuringARunEndsItWithOneBoxAndTheWindowServed) {
    w->bbRunClick();
    ASSERT_EQ(gScopeRunning.load(), 1) << (shown.empty() ? "" : shown.back());
    ASSERT_TRUE(Pump([&] { return w->Que[0].Count() > 0; })) << gLastError.get();
    Heartbeat heart;
    const double before = ResidentMb();
    Vanish(true);
    EXPECT_TRUE(Pump([&] { return gScopeRunning.load() == 0 && thread->Suspended(); }));
    EXPECT_EQ(w->bbRun->text(), "Run");
    EXPECT_TRUE(heart.Keeps());
    // No flood of events piled up in the window's queue (it grew by about
    // 40 MB a second when each failed read was posted at once).
    EXPECT_LT(ResidentMb() - before, 64.0);
    EXPECT_EQ(main->said.load(), 1);
    EXPECT_FALSE(gOnLine.load());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Unable to access device!", 0), 0u) << shown[0];
    // The capture's own failure is in the message page.
    EXPECT_NE(w->Memo1->toPlainText().toStdString().find("Com Port Open Failed !"), std::string::npos)
        << w->Memo1->toPlainText().toStdString();
}

// After a request on a port that has gone: the main window's box and no
// second one, once the window's event loop has taken everything posted.
void ExpectOnlyTheMainWindowsBox(const MainWindowStandIn& main, const std::vector<std::string>& shown) {
    EXPECT_TRUE(Pump([&] { return main.said.load() >= 1 && gScopeRunning.load() == 0; }));
    Heartbeat heart;
    EXPECT_TRUE(heart.Keeps());
    ASSERT_EQ(shown.size(), 1u) << shown.back();
    EXPECT_EQ(shown[0].rfind("Unable to access device!", 0), 0u) << shown[0];
}

// One Run click on a port that has gone, and the FFT analyser's firmware
// check when it is shown.
TEST_F(ScopeLostTTest, RunOrTheAnalyserOnAVanishedPortShowsOneBox) {
    Vanish();
    w->bbRunClick();
    ExpectOnlyTheMainWindowsBox(*main, shown);
    EXPECT_TRUE(Pump([&] { return thread->Suspended(); }));
    EXPECT_EQ(w->bbRun->text(), "Run");
    delete w.data();

    shown.clear();
    drive.reset();
    StartDrive(1, 0, 1010);
    main->said = 0;
    Vanish();
    TScopeRType_F analyser;
    analyser.FormActivate();
    ExpectOnlyTheMainWindowsBox(*main, shown);
    EXPECT_NE(analyser.reMsg->toPlainText().toStdString(), "");
}

// ---- the streaming link (R7) ----

// The simulated drive as a program of its own, which can be stopped
// (SIGSTOP) and let go on; it prints each register a write changes.
class DriveProgram {
public:
    explicit DriveProgram(std::vector<std::string> args) {
        m_pid = sim::SpawnSimProgram(KIVO_DRIVESIM_EXE, std::move(args), &m_out);
        char line[256] = {};
        if (m_out && fgets(line, sizeof line, m_out)) {
            m_path = line;
            if (!m_path.empty() && m_path.back() == '\n') m_path.pop_back();
        }
        m_reader = std::thread([this] {
            char buf[256];
            while (m_out && fgets(buf, sizeof buf, m_out)) {
                std::lock_guard<std::mutex> hold(m_m);
                m_lines.emplace_back(buf);
            }
        });
    }
    ~DriveProgram() {
        if (m_pid > 0) {
            kill(m_pid, SIGCONT);
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_reader.joinable()) m_reader.join();
        if (m_out) fclose(m_out);
    }
    const std::string& Path() const { return m_path; }
    void Pause() { kill(m_pid, SIGSTOP); }
    void Go() { kill(m_pid, SIGCONT); }
    // The words written to `addr` so far, in order.
    std::vector<unsigned> Written(unsigned addr) const {
        std::vector<unsigned> out;
        std::lock_guard<std::mutex> hold(m_m);
        for (const std::string& l : m_lines) {
            unsigned long long order = 0;
            unsigned a = 0, v = 0;
            if (std::sscanf(l.c_str(), "write %llu: 0x%X = 0x%X", &order, &a, &v) == 3 && a == addr) out.push_back(v);
        }
        return out;
    }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
    std::string m_path;
    std::thread m_reader;
    mutable std::mutex m_m;
    std::vector<std::string> m_lines;
};

// An R7 at 921600 on the streaming link behind the scope window, with the
// capture thread the window hands its stream-off to.
class ScopeLostR7Test : public test::ZrwTest {
protected:
    void SetUp() override {
        ZrwTest::SetUp();
        CreateComMutex(dir.file("locks"));
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        main = std::make_unique<MainWindowStandIn>();
        thread = std::make_unique<CScpRThread>();
    }
    void TearDown() override {
        if (w && gScopeRunning.load() == 1) w->bbRunClick();
        delete w.data();
        if (thread) {
            thread->nState = SCPT_IDLE;
            thread.reset();
        }
        if (link) link->CloseCom();
        gComm.store(std::make_shared<BASE_COMM>());
        link.reset();
        drive.reset();
        program.reset();
        main.reset();
        gOnLine = false;
        gDevice.Clear();
        SetShowMsgHandler(nullptr);
        ZrwTest::TearDown();
    }
    // The drive in this process (`inProcess`) or as a program of its own.
    void StartDrive(bool inProcess) {
        std::string path;
        if (inProcess) {
            sim::SimConfig c;
            c.station = 1;
            c.framing = sim::Framing::RTU;
            c.baud = 921600;
            c.stopBits = 2;
            c.series = 4;
            c.firmware = 1020;
            c.zrw = true;
            drive = std::make_unique<sim::CDriveSim>(c);
            ASSERT_TRUE(drive->Start());
            sim::MapZrwScopeRegisters(*drive);
            drive->SetReg(SCP_REG_P3_08, 0x0140);
            path = drive->PtyPath();
        } else {
            program = std::make_unique<DriveProgram>(std::vector<std::string>{
                "--zrw", "--series", "4", "--firmware", "1020", "--station", "1", "--rtu", "--baud", "921600",
                "--format", "8N2", "--log-writes"});
            ASSERT_EQ(program->Path().rfind("/dev/pts/", 0), 0u) << program->Path();
            path = program->Path();
        }
        link = std::make_shared<CZRW_COMM>();
        Open(*link, path);
        gComm.store(link);
        gOnLine = true;
        gDevice.Clear();
        gDevice.family = 3;
        gDevice.series = 4;
        gDevice.firmware = 1020;
        w = new TScopeALL_F(thread.get(), nullptr);
        w->show();
        QApplication::processEvents();
        ASSERT_FALSE(w->Failed());
    }
    void RunUntilSamples() {
        w->bbRunClick();
        ASSERT_EQ(gScopeRunning.load(), 1) << (shown.empty() ? "" : shown.back());
        ASSERT_TRUE(Pump([&] { return w->Que[0].Count() > 0; }));
    }
    // Stop, and what the window shows the moment the click returns.
    void StopAndExpectIdleAtOnce() {
        w->bbRunClick();
        EXPECT_EQ(gScopeRunning.load(), 0);
        EXPECT_EQ(w->bbRun->text(), "Run");
    }
    std::string StatusText() const { return w->stPanel1->FullText().toStdString(); }

    std::unique_ptr<sim::CDriveSim> drive;
    std::unique_ptr<DriveProgram> program;
    std::unique_ptr<MainWindowStandIn> main;
    std::shared_ptr<CZRW_COMM> link;
    std::unique_ptr<CScpRThread> thread;
    QPointer<TScopeALL_F> w;
    std::vector<std::string> shown;
};

// The port lock held elsewhere: Stop ends the capture in the window at once
// and its stream-off reaches the drive once the lock is free.
TEST_F(ScopeLostR7Test, AStopWhileThePortIsHeldElsewhereGoesOutOnceItIsFree) {
    StartDrive(true);
    RunUntilSamples();
    std::atomic<int> holding{0};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        holding = LockCom(COMLOCK_MAIN_FORM) ? 1 : -1;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (holding == 1) UnlockCom();
    });
    ASSERT_TRUE(test::WaitFor([&] { return holding.load() != 0; }));
    ASSERT_EQ(holding.load(), 1);
    drive->ClearWriteLog();
    Heartbeat heart;
    StopAndExpectIdleAtOnce();
    EXPECT_TRUE(heart.Keeps());
    EXPECT_TRUE(Pump([&] { return StatusText().find("The port is in use") != std::string::npos; }, 60000))
        << StatusText();
    EXPECT_TRUE(drive->Streaming());  // nothing went to the drive while the lock was held
    release = true;
    holder.join();
    EXPECT_TRUE(Pump([&] { return !drive->Streaming(); }));
    std::vector<std::uint16_t> p308;
    for (const sim::SimWrite& x : drive->WriteLog())
        if (x.addr == SCP_REG_P3_08) p308.push_back(x.value);
    EXPECT_EQ(p308, (std::vector<std::uint16_t>{0x0140}));
    EXPECT_TRUE(Pump([&] { return StatusText().empty(); })) << StatusText();
    EXPECT_TRUE(shown.empty()) << shown.front();
}

TEST_F(ScopeLostR7Test, RunOnAVanishedPortShowsOneBox) {
    StartDrive(true);
    MapCom(kCom, dir.file("vanished"));  // no pty that takes its number later can be reached
    drive->SetFault(sim::Fault::Vanish);
    w->bbRunClick();
    ExpectOnlyTheMainWindowsBox(*main, shown);
    EXPECT_EQ(w->bbRun->text(), "Run");
}

// A drive that stops (SIGSTOP) while it streams: the window says that no
// data comes, Stop ends the capture in the window at once, the window says
// the drive does not answer, and the drive gets its stream-off when it goes
// on.
TEST_F(ScopeLostR7Test, AStopToAStoppedDriveLeavesTheWindowServedAndReachesItWhenItGoesOn) {
    StartDrive(false);
    RunUntilSamples();
    const std::vector<unsigned> atRun = program->Written(SCP_REG_P3_08);
    ASSERT_EQ(atRun.size(), 1u);
    program->Pause();
    Heartbeat heart;
    // While it runs, the window names the drive as silent once no data came for a while.
    EXPECT_TRUE(Pump([&] { return StatusText().find("No data from the drive") != std::string::npos; }))
        << StatusText();
    StopAndExpectIdleAtOnce();
    EXPECT_TRUE(heart.Keeps());
    EXPECT_TRUE(Pump([&] { return StatusText().find("does not answer") != std::string::npos; })) << StatusText();
    EXPECT_TRUE(heart.Keeps());
    program->Go();
    // The value P3-08 had before Run (the rate code 2 taken off again).
    EXPECT_TRUE(Pump([&] {
        const auto p308 = program->Written(SCP_REG_P3_08);
        return p308.size() >= 2 && p308.back() == atRun[0] - 2;
    }));
    EXPECT_TRUE(Pump([&] { return StatusText().empty() && thread->Suspended(); })) << StatusText();
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_TRUE(gOnLine.load());
}

}  // namespace
}  // namespace kivo
