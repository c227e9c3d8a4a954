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

#include "scope/ScopeThreadTest.h"
#include "scope/ui/ScopeALL.h"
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

    std::unique_ptr<MainWindowStandIn> main;
    QPointer<TScopeALL_F> w;
    std::vector<std::string> shown;
};

TEST_F(ScopeLostTTest, APortThatVanishesDuringARunEndsItWithOneBoxAndTheWindowServed) {
    w->bbRunClick();
    ASSERT_EQ(gScopeRunning.load(), 1) << (shown.empty() ? "" : shown.back());
    ASSERT_TRUE(Pump([&] { return w->Que[0].Count() > 0; })) << gLastError.get();
    Heartbeat heart;
    drive->Stop();
    EXPECT_TRUE(Pump([&] { return gScopeRunning.load() == 0 && thread->Suspended(); }));
    EXPECT_EQ(w->bbRun->text(), "Run");
    EXPECT_TRUE(heart.Keeps());
    EXPECT_EQ(main->said.load(), 1);
    EXPECT_FALSE(gOnLine.load());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Unable to access device!", 0), 0u) << shown[0];
    // The capture's own failure is in the message page.
    EXPECT_NE(w->Memo1->toPlainText().toStdString().find("Com Port Open Failed !"), std::string::npos)
        << w->Memo1->toPlainText().toStdString();
}

// One Run click on a port that has gone: the main window's box, no second one.
TEST_F(ScopeLostTTest, RunOnAVanishedPortShowsOneBox) {
    drive->SetFault(sim::Fault::Vanish);
    w->bbRunClick();
    EXPECT_TRUE(Pump([&] { return main->said.load() >= 1 && gScopeRunning.load() == 0 && thread->Suspended(); }));
    Heartbeat heart;
    EXPECT_TRUE(heart.Keeps());
    EXPECT_EQ(main->said.load(), 1);
    ASSERT_EQ(shown.size(), 1u) << shown.back();
    EXPECT_EQ(shown[0].rfind("Unable to access device!", 0), 0u) << shown[0];
    EXPECT_EQ(w->bbRun->text(), "Run");
}

}  // namespace
}  // namespace kivo
