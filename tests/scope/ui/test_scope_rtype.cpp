// The FFT analyser against a simulated R on a pty: records of one and two
// channels with the drive's tones, the trigger entry, stopping its own
// capture, refusing while the scope window's capture runs, the firmware
// check, the gain window in active mode, the zoom and the data file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "SimScope.h"
#include "platform/ini/MemIniFile.h"
#include "scope/ScopeThreadTest.h"
#include "scope/ui/ScopeRType.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/DevFlags.h"
#include "shell/Routines.h"

namespace kivo {
namespace {

using test::Clock;

// The fixture gives a test a fresh form in passive mode, tied to the base class's capture thread
// and to a simulated drive that reports firmware 1010. Messages the form would show are collected
// in `shown` rather than opened as dialogs, so a test can count them and compare their text.
class ScopeRTypeTest : public test::ScopeThreadTest {
protected:
    void SetUp() override {
        ScopeThreadTest::SetUp();
        // The thread is handed over as a bare pointer and stays owned by the base class. This
        // comes before the form is built.
        SetScopeThread(thread.get());
        // Jobs handed to the UI executor are queued on the application object, so they run only
        // while a test pumps events. A test that slept without `Spin` or `WaitForEnd` would not
        // see their effects.
        SetUiExecutor(
            [](std::function<void()> job) { QMetaObject::invokeMethod(qApp, std::move(job), Qt::QueuedConnection); });
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        gFftPassive = 1;
        gScopeCaptureTimeoutMs = 300;
        gScopeArmDelayMs = 0;
        StartDrive(1, 0, 1010);
        w = std::make_unique<TScopeRType_F>();
        // Writes made to the drive up to here are dropped, so the log starts empty for the test
        // body.
        drive->ClearWriteLog();
    }
    // The form goes first, while the thread, the drive and the handlers it may use still exist.
    // The globals are then put back, because they outlive the fixture and would carry a mode or a
    // running PR test into the next test. `shown` is not cleared here.
    void TearDown() override {
        w.reset();
        SetUiExecutor(nullptr);
        SetShowMsgHandler(nullptr);
        UnregisterGainHooks();
        gFftPassive = 1;
        gFftSupport = 0;
        gPrPos1Taught = gPrPos2Taught = 0;
        gPrTestRunning = 0;
        ScopeThreadTest::TearDown();
    }
    static void Spin(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Runs the event loop until the capture has ended (event 9 and the thread idle).
    bool WaitForEnd(int ms = 40000) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            QApplication::processEvents();
            if (w->bbStartFFT->text() == "Start" && thread->Suspended()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // A row is an index into the channel lists. A negative row unticks the channel, and index -1
    // leaves its list without a selection.
    void Advanced(int row1, int row2) {
        w->ShowExtensionItems(true);
        w->ckAdvanceMode->setChecked(true);
        w->ckCh1->setChecked(row1 >= 0);
        w->ckCh2->setChecked(row2 >= 0);
        w->cbxCh1->setCurrentIndex(row1);
        w->cbxCh2->setCurrentIndex(row2);
    }
    static int Peak(const std::array<float, kFftShown>& mag) {
        return static_cast<int>(std::max_element(mag.begin() + 1, mag.end()) - mag.begin());
    }

    std::unique_ptr<TScopeRType_F> w;
    std::vector<std::string> shown;
};

TEST_F(ScopeRTypeTest, PassiveRecordsShowTheTonesLineAndTheRisingLevelIsMadePositive) {
    EXPECT_TRUE(gOpenSettingsAtStart.load());
    w->FormActivate();
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(w->nFirmware, 1010);
    EXPECT_EQ(w->rdogpTrig->ItemIndex(), 1);  // passive: rising
    w->rdogpVar->SetItemIndex(0);             // "Speed"
    w->rdogpVarClick();
    w->rdogpDomain->SetItemIndex(1);
    w->rdogpDomainClick();
    // The entry is normalised at the start: the sign is dropped and the fraction is cut, not
    // rounded, so -35.7 becomes 35 both in the box and in the thread's trigger level.
    w->edRPM_R->setText("-35.7");
    w->bbStartFFTClick();
    EXPECT_EQ(w->edRPM_R->text(), "35");
    EXPECT_EQ(thread->nTrgLevel, 35);
    EXPECT_EQ(thread->nUserFormID, 0x209);
    EXPECT_EQ(thread->nCatchPoins, 900);
    EXPECT_EQ(w->bbStartFFT->text(), "Stop");
    EXPECT_FALSE(w->rdogpDomain->isEnabled());
    // No close while the thread records.
    EXPECT_FALSE(w->CanClose());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Can't Close window while FFT process running !");
    ASSERT_TRUE(WaitForEnd()) << gLastError.get();
    EXPECT_TRUE(w->rdogpDomain->isEnabled());
    EXPECT_TRUE(w->reMsg->toPlainText().contains("Scope Terminated!"));
    // 512 samples of item 24 as the analyser scales them, then zeros.
    const double scale = FftItems()[0].dScale;
    // The first sample, one inside and the last of the 512 are compared, which would reveal a
    // shifted or shortened record.
    for (int i : {0, 13, 511})
        EXPECT_FLOAT_EQ(w->Data.timeA[static_cast<std::size_t>(i)],
                        static_cast<float>(sim::CaptureSignal(24, static_cast<std::uint64_t>(i)) * scale));
    // Index 512 is the first one behind the short record.
    EXPECT_EQ(w->Data.capA[512], 0.0f);
    EXPECT_EQ(Peak(w->Data.magA), sim::kCaptureSpeedLine);
    EXPECT_DOUBLE_EQ(w->dPointMs, kFftShortPointMs);
    EXPECT_EQ(w->View.first, 0);
    EXPECT_EQ(w->View.last, 511);

    // A drag of 2 x 2 pixels changes nothing; a larger one zooms in.
    const QImage before = w->Image();
    w->imgFFTMouseDown(300, 100);
    w->imgFFTMouseMove(302, 102);
    w->imgFFTMouseUp();
    EXPECT_EQ(w->Image(), before);
    EXPECT_EQ(w->View.last, 511);
    // The plot begins 100 pixels from the left of the image, so this drag runs from a quarter to
    // half of its width. With a plot 800 pixels wide, the first sample would be 200 * 511 / 800 =
    // 127.75, cut to 127, and the last would lie near 255, under the limit of 300.
    w->imgFFTMouseDown(100 + w->nPlotW / 4, 10);
    w->imgFFTMouseMove(100 + w->nPlotW / 2, w->nPlotH - 10);
    w->imgFFTMouseUp();
    EXPECT_EQ(w->View.first, static_cast<int>((w->nPlotW / 4) * 511.0 / w->nPlotW));
    EXPECT_LT(w->View.last, 300);
    // A double click undoes the zoom and shows the whole record again.
    w->imgFFTDblClick();
    EXPECT_EQ(w->View.first, 0);
    EXPECT_EQ(w->View.last, 511);
    EXPECT_TRUE(shown.size() == 1u);
}

TEST_F(ScopeRTypeTest, LongRecordsAveragePairsAndTwoChannelsRecord512Points) {
    w->FormActivate();
    w->rdogpTrig->SetItemIndex(0);
    w->rdogpVar->SetItemIndex(1);  // "Current": row 3
    w->rdogpVarClick();
    w->cbxLongTerm->setChecked(true);
    w->bbStartFFTClick();
    EXPECT_EQ(gScopePoints.load(), 1024);
    // Choosing a quantity from the simple group leaves the advanced channel list without a
    // selection.
    EXPECT_EQ(w->cbxCh1->currentIndex(), -1);
    ASSERT_TRUE(WaitForEnd()) << gLastError.get();
    EXPECT_DOUBLE_EQ(w->dPointMs, kFftLongPointMs);
    const double scale = FftItems()[3].dScale;
    // Rebuilds the simulator's signal for item 7 in the analyser's scaling, so that raw sample n
    // can be compared with what the form stored.
    auto sample = [&](int n) {
        return static_cast<float>(sim::CaptureSignal(7, static_cast<std::uint64_t>(n)) * scale);
    };
    // 1024 raw samples become 512 shown ones by averaging neighbours: shown sample i is the mean
    // of raw samples 2i and 2i + 1, so 100 comes from 200 and 201. `capA` keeps the raw values, up
    // to index 1023.
    EXPECT_FLOAT_EQ(w->Data.timeA[100], (sample(200) + sample(201)) * 0.5f);
    EXPECT_FLOAT_EQ(w->Data.capA[1023], sample(1023));
    EXPECT_EQ(Peak(w->Data.magA), sim::kCaptureCurrentLine);

    // Two channels of the advanced mode: the long record is unticked.
    Advanced(2, 5);  // speed_d10, Iqs
    w->bbStartFFTClick();
    EXPECT_FALSE(w->cbxLongTerm->isChecked());
    EXPECT_EQ(gScopePoints.load(), 512);
    EXPECT_EQ(thread->nCatchPoins, 450);
    ASSERT_TRUE(WaitForEnd()) << gLastError.get();
    EXPECT_EQ(Peak(w->Data.magA), sim::kCaptureSpeedLine);
    EXPECT_EQ(Peak(w->Data.magB), sim::kCaptureCurrentLine);
    // Channel B is checked against item 2 with the scale of row 5, which shows that the second
    // channel uses its own row and not the scale of channel A.
    EXPECT_FLOAT_EQ(w->Data.timeB[3], static_cast<float>(sim::CaptureSignal(2, 3) * FftItems()[5].dScale));
    EXPECT_TRUE(shown.empty()) << shown.front();
}

TEST_F(ScopeRTypeTest, RefusalsBeforeTheThreadIsGivenTheCapture) {
    // A case prepares one reason for refusal on a fresh form. `message` is the expected beginning
    // of the text, not all of it. The lambdas look up `w` when they run, so they reach the form
    // that the last `SetUp` built.
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::string message;
    } cases[] = {
        {"advanced without an item", [&] { Advanced(-1, -1), w->ckCh2->setChecked(true); },
         "Channel 2: Select one channel item!"},
        {"advanced without a channel", [&] { Advanced(-1, -1); }, "No item selected on both Channel !"},
        {"bad level", [&] { w->edRPM_F->setText("12a"), w->rdogpTrig->SetItemIndex(2); }, "Trigger Level Error !\n\n"},
        {"PR test running", [&] { gPrTestRunning = 1; }, "Previous Start Cmd is not Finished !\n"},
        {"active, positions not taught", [&] { gFftPassive = 0; }, "Position Not Teached OK !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        // `SetUp` and `TearDown` leave old messages in place, so the list is emptied before the
        // click that is being judged.
        shown.clear();
        w->bbStartFFTClick();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind(c.message, 0), 0u) << shown[0];
        EXPECT_TRUE(thread->Suspended());
        EXPECT_EQ(w->bbStartFFT->text(), "Start");
        // The next case needs a new form and reset globals. The last round ends with `SetUp`, so
        // the framework's own `TearDown` finds a complete fixture.
        TearDown();
        SetUp();
    }
}

TEST_F(ScopeRTypeTest, StartAgainStopsItsOwnCaptureButNotTheScopeWindows) {
    w->rdogpTrig->SetItemIndex(1);
    // With this level the capture keeps waiting for its trigger, so it is still running when the
    // second click comes.
    w->edRPM_R->setText("5000");  // never reached
    w->bbStartFFTClick();
    Spin(300);
    ASSERT_FALSE(thread->Suspended());
    w->bbStartFFTClick();  // "Stop"
    // The click merely requests the stop. The thread ends by itself afterwards, hence the wait
    // before the results are checked.
    EXPECT_EQ(thread->bStopReq.load(), 1);
    ASSERT_TRUE(WaitForEnd(15000));
    EXPECT_TRUE(w->reMsg->toPlainText().contains("Scope Terminated!"));
    EXPECT_FALSE(drive->ParamAccessOpen());
    EXPECT_TRUE(shown.empty()) << shown.front();

    // The scope window's polled capture.
    Use(0, 8);
    // These fields still carry what the form's own capture and its stop left behind. Form ID 0
    // makes the capture a foreign one to the analyser, and clearing the stop request lets the last
    // check prove that the refused click did not ask for a stop.
    thread->nUserFormID = 0;
    thread->bAssign_x = 0;
    thread->bStopReq = 0;
    Start(SCPT_R_CONTI);
    Spin(200);
    w->bbStartFFTClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Another Scope is running!");
    EXPECT_EQ(thread->bStopReq.load(), 0);
    // The foreign capture is still running, because the analyser left it alone, so the test ends
    // it itself.
    StopCapture();
}

TEST_F(ScopeRTypeTest, OldFirmwareIsReportedAtEachActivation) {
    TearDown();
    // Only the base `SetUp` runs here. The fixture's own would start a drive with firmware 1010
    // again.
    ScopeThreadTest::SetUp();
    SetScopeThread(thread.get());
    SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    StartDrive(1, 0, 1009);
    w = std::make_unique<TScopeRType_F>();
    // A choice that activation would otherwise change, so the check after the loop can tell
    // whether the refused activation left it alone.
    w->rdogpTrig->SetItemIndex(2);
    for (int k = 0; k < 2; ++k) {  // each showing activates it once
        w->show();
        Spin(100);
        w->hide();
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(k + 1));
        EXPECT_EQ(shown.back(), "This version of Drive DON'T support FFT! Version:1009");
    }
    EXPECT_EQ(w->rdogpTrig->ItemIndex(), 2);  // the mode display stays
    // Taking the lock succeeds only if the refused activation gave it back. It is released again
    // before the next activation.
    ASSERT_TRUE(LockCom(COMLOCK_SCOPE));      // released
    UnlockCom();
    // The support flag overrides the firmware number: the drive still reports 1009, yet no third
    // message appears and activation goes on to set up active mode.
    gFftSupport = 1;
    gFftPassive = 0;
    w->FormActivate();
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(w->rdogpTrig->ItemIndex(), 0);
    EXPECT_TRUE(w->windowTitle().startsWith("FFT Active Mode"));
}

TEST_F(ScopeRTypeTest, ActiveModeDrivesTheGainWindowInOrder) {
    std::vector<std::string> calls;
    GAIN_WINDOW_HOOKS h;
    h.SetServoOn = [&](bool on) {
        calls.push_back(on ? "servo on" : "servo off");
        return true;
    };
    h.ShowServoState = [&](bool on) { calls.push_back(on ? "show on" : "show off"); };
    // One click both starts and stops the PR test. The entry is chosen from the state before the
    // click, and the flag is then flipped as the real window's state would be seen by the
    // analyser.
    h.bbPrStartClick = [&] {
        calls.push_back(gPrTestRunning ? "pr stop" : "pr start");
        gPrTestRunning = gPrTestRunning ? 0 : 1;
    };
    h.SetMonitorTimer = [&](bool on) { calls.push_back(on ? "timer on" : "timer off"); };
    RegisterGainHooks(h);
    // Seven events lead to eight calls, because a change of the servo is followed by an update of
    // its displayed state.
    for (int code : {1, 2, 3, 4, 5, 1, 7}) w->HandleFftEvent(code);
    EXPECT_EQ(calls, (std::vector<std::string>{"pr start", "servo on", "show on", "servo off", "show off", "timer off",
                                               "timer on", "pr stop"}));
    EXPECT_EQ(w->Button1->text(), "Event: 7");

    calls.clear();
    gFftPassive = 0;
    // Active mode refuses to start until both positions are taught.
    gPrPos1Taught = gPrPos2Taught = 1;
    w->FormActivate();
    EXPECT_EQ(w->rdogpTrig->ItemIndex(), 0);
    gScopePoints = 512;
    w->bbStartFFTClick();
    EXPECT_EQ(thread->bPassive, 0);
    ASSERT_TRUE(WaitForEnd()) << gLastError.get();
    // The order matters: the monitor timer pauses first and resumes last, the servo is on before
    // the PR motion starts, and the motion is stopped before the servo goes off.
    EXPECT_EQ(calls, (std::vector<std::string>{"timer off", "servo on", "show on", "pr start", "pr stop", "servo off",
                                               "show off", "timer on"}));
    EXPECT_EQ(gPrTestRunning.load(), 0);
    EXPECT_TRUE(shown.empty()) << shown.front();
}

TEST_F(ScopeRTypeTest, TheDataFileKeepsOtherSectionsAndAFailedWriteLeavesNothing) {
    // The four arrays get different patterns, so swapped sections would be noticed. 511 * 0.25 =
    // 127.75 is exact in binary, while 1e-3 is not and is therefore compared through
    // `FftNumberText`.
    for (int i = 0; i < kFftShown; ++i) {
        w->Data.magA[static_cast<std::size_t>(i)] = static_cast<float>(i) * 0.25f;
        w->Data.magB[static_cast<std::size_t>(i)] = static_cast<float>(i) + 1e-3f;
        w->Data.timeA[static_cast<std::size_t>(i)] = -static_cast<float>(i);
        w->Data.timeB[static_cast<std::size_t>(i)] = 7.0f;
    }
    const std::string name = dir.file("fft.dat");
    // The old file holds a foreign section and a key 600, which lies outside 0 to 511. Saving must
    // keep the first and replace the analyser's own section as a whole, so that the stale key
    // disappears.
    dir.write("fft.dat", "[Mine]\nkeep=1\n[Data X_0]\n600=old\n");
    ASSERT_TRUE(w->SaveDataFile(name));
    CMemIniFile f(name);
    EXPECT_EQ(f.ReadString("Mine", "keep", ""), "1");
    EXPECT_EQ(f.ReadString("Header", "FFT_DATA_SIZE", ""), "512");
    EXPECT_EQ(f.ReadSection("Data V_A_0").size(), 512u);
    EXPECT_EQ(f.ReadString("Data V_A_0", "511", ""), "127.75");
    EXPECT_EQ(f.ReadString("Data V_A_1", "0", ""), FftNumberText(1e-3f));
    EXPECT_EQ(f.ReadString("Data X_0", "3", ""), "-3");
    EXPECT_FALSE(f.ValueExists("Data X_0", "600"));
    EXPECT_EQ(f.ReadString("Data X_1", "511", ""), "7");

    // The folder does not exist. The save reports this with one message and does not create the
    // folder on the way.
    EXPECT_FALSE(w->SaveDataFile(dir.file("no/such/dir/fft.dat")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

}  // namespace
}  // namespace kivo
