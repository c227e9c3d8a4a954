// The scope window's options and the spectrum window, offscreen: the
// sample-time label, the divider entry, colours in [ScopeP], the T7 rate,
// Assign Range, and the spectrum's sizes, axes, view commands and exports;
// the stop condition against a low-baud stream of the simulated drive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "DriveSim.h"
#include "SimZrwScope.h"
#include "StretchedComm.h"
#include "TempDir.h"
#include "link/ComLock.h"
#include "link/ZrwTestKit.h"
#include "params/Para_ds.h"
#include "scope/ScopeThread_KIVO.h"
#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeFFT.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/IniSettings.h"
#include "shell/Texts.h"

namespace kivo {
namespace {

using test::ZrwTest;
using Clock = std::chrono::steady_clock;

// Runs the Qt event loop for the whole of `ms`, with no early return, so a caller waiting for a
// state calls it in short slices and tests the state between them. The 2 ms sleep keeps the loop
// from taking a full core.
void Spin(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Fixture for the tests that open the scope window. A test may use the window alone through
// Window(), or set up `drive` and `link` first. Messages shown through ShowMsg land in `shown`, so
// a test can count them and compare their text.
class ScopeOptionsTest : public ZrwTest {
protected:
    void SetUp() override {
        ZrwTest::SetUp();
        CreateComMutex(dir.file("locks"));
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    void TearDown() override {
        // bbRunClick toggles, so it is pressed here just when a capture is still running;
        // otherwise it would start one.
        if (w && gScopeRunning.load() == 1) w->bbRunClick();
        // `w` is a QPointer and turns null when its window is deleted, so a test may delete the
        // window itself and this line then deletes nothing.
        delete w.data();
        if (link) link->CloseCom();
        // gComm shares ownership of the link. Putting a fresh BASE_COMM there drops that share, so
        // the reset of `link` below can release the object before the drive behind it goes.
        gComm.store(std::make_shared<BASE_COMM>());
        link.reset();
        drive.reset();
        gOnLine = false;
        gDevice.Clear();
        // Global state outlives the fixture, so the flag is forced to 0 even when the click above
        // did not end the capture.
        gScopeRunning = 0;
        SetShowMsgHandler(nullptr);
        ZrwTest::TearDown();
    }
    // Opens the window for a drive of family 3 and the given series; 0 leaves gDevice cleared.
    // gDevice is filled before the constructor runs, so the window finds the model there from the
    // start. The ASSERT at the end leaves just this helper, not the test that called it.
    void Window(int series = 0) {
        gDevice.Clear();
        if (series) {
            gDevice.family = 3;
            gDevice.series = static_cast<std::int16_t>(series);
        }
        // The first null means that these windows get no capture thread; the test that needs one
        // builds its window itself.
        w = new TScopeALL_F(nullptr, nullptr);
        w->show();
        QApplication::processEvents();
        ASSERT_FALSE(w->Failed());
    }
    // The time-factor box: what it proposes, after `typed` has been entered.
    std::string FactorBox(const QString& typed) {
        std::string proposed;
        // The click below does not return while the modal box is open, so the answer has to be
        // queued beforehand. The zero timer fires inside the box's own event loop, reads the
        // proposed text, enters `typed` and accepts. Without an input dialog in front it does
        // nothing and the result stays empty.
        QTimer::singleShot(0, w, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!box) return;
            proposed = box->textValue().toStdString();
            box->setTextValue(typed);
            box->accept();
        });
        w->tbSecBuffClick();
        return proposed;
    }
    std::unique_ptr<sim::CDriveSim> drive;
    std::shared_ptr<CZRW_COMM> link;
    QPointer<TScopeALL_F> w;
    std::vector<std::string> shown;
};

// Checks both directions between slider and entry: moving the slider rewrites label and entry, and
// typing in the entry moves the slider.
TEST_F(ScopeOptionsTest, SampleTimeLabelAndDividerEntry) {
    Window();
    struct Case {
        const char* name;
        std::int16_t series, subtype;
        int p;
        const char* label;
    };
    // The first and third texts fit a step of 0.0666 ms per divider count: 15 x 0.0666 = 0.999 ms,
    // shown as 1.00 ms and 1001 Hz, and 1023 x 0.0666 = 68.13 ms. The third label stops at the
    // bracket, so its frequency is left unchecked.
    const Case cases[] = {
        {"R at 15", 1, 0, 15, "Sample Time:1.00ms,(1001Hz)"},
        {"R+ at 1", 1, 1, 1, "Sample Time:0.08ms,(11994Hz)"},
        {"R at 1023", 1, 0, 1023, "Sample Time:68.13ms,("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The model is changed in the window's own Device, so a single window serves the three
        // cases.
        w->Device.Clear();
        w->Device.family = 3;
        w->Device.series = c.series;
        w->Device.subtype = c.subtype;
        w->tbFreq->setValue(c.p);
        w->tbFreqChange();
        // Compares just as many characters as the case gives; whatever follows in the label is
        // ignored.
        EXPECT_EQ(w->lbFreq->text().left(static_cast<int>(std::strlen(c.label))).toStdString(), c.label);
        EXPECT_EQ(w->edFreq->text().toInt(), c.p);
    }
    // Numbers outside 1 .. 1023 are held at the nearer end (0 gives 1, 2000 gives 1023) and blanks
    // around a number are accepted. The order matters: the last case leaves the slider at 77,
    // which the refusal below relies on.
    for (auto [text, held] : {std::pair<const char*, int>{"0", 1}, {"2000", 1023}, {" 77 ", 77}}) {
        w->edFreq->setText(text);
        w->edFreqKeyUp();
        EXPECT_EQ(w->tbFreq->value(), held) << text;
    }
    shown.clear();
    // Text that is not wholly a number is refused with one message, and the slider keeps its 77
    // instead of taking the leading 1.
    w->edFreq->setText("1x");
    w->edFreqKeyUp();
    EXPECT_EQ(w->tbFreq->value(), 77);
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ScopeOptionsTest, ColoursAreStoredAndTheGridStartsSilverAgain) {
    Window();
    w->ApplyPanelColour("paClCh2", 0x123456);
    w->ApplyPanelColour("paGridLine", 0x0000FF);
    EXPECT_EQ(IniSettings()->ReadInteger("ScopeP", "paClCh2", 0), 0x123456);
    EXPECT_EQ(IniSettings()->ReadInteger("ScopeP", "paGridLine", 0), 0x0000FF);
    EXPECT_EQ(w->Ch[1].nColor, 0x123456);
    // The first window has to be gone before a second is built: only a new window shows what is
    // read back from the settings and what starts at its default.
    delete w.data();
    Window();
    EXPECT_EQ(w->Ch[1].nColor, 0x123456);  // restored
    EXPECT_EQ(w->clGrid, 0xC0C0C0);        // the grid's colour is not read back
}

TEST_F(ScopeOptionsTest, T7At4KClearsCh2AndCh4) {
    Window(5);
    w->rgHRate->SetItemIndex(0);
    w->rgHRateClick();
    EXPECT_EQ(w->ScpInf.nScopeType, SCOPE_T7_2K);
    // Channel 2 must be ticked at 2K, or finding it unticked after the switch to 4K would prove
    // nothing.
    EXPECT_TRUE(w->ckCh[1]->isChecked());
    w->rgHRate->SetItemIndex(1);
    w->rgHRateClick();
    EXPECT_EQ(w->ScpInf.nScopeType, SCOPE_T7_4K);
    // Indexes 1 and 3 are CH2 and CH4. Both the tick box and the channel's bUsed are checked,
    // since the two have to agree.
    for (int i : {1, 3}) {
        EXPECT_FALSE(w->ckCh[static_cast<std::size_t>(i)]->isChecked()) << i;
        EXPECT_EQ(w->Ch[static_cast<std::size_t>(i)].bUsed, 0) << i;
    }
}

// One bad field must keep the values of all four channels from being taken; once it is corrected,
// the same click applies them, with the end limited to the samples present.
TEST_F(ScopeOptionsTest, AssignRangeTakesAllOrNothingAndStaysInTheSamples) {
    Window(4);
    for (std::size_t i = 0; i < 4; ++i) {
        std::vector<std::int32_t> v(100, static_cast<std::int32_t>(i));
        w->Que[i].IN_N(v.data(), 100, 1);
    }
    w->tbShowALLClick();
    const int pushed = w->ViewHistory.Count();
    const VIEW_ENTRY before = CurrentView(w->Items());
    for (std::size_t i = 0; i < 4; ++i) {
        // The four fields of a row are start and end in ms, then the largest and the smallest
        // value. At 8 samples a millisecond 1.25 ms is sample 10; 5000 ms would be sample 40000
        // and is cut to 99, the last of the 100.
        w->edRange[i][0]->setText("1.25");  // ms: sample 10
        w->edRange[i][1]->setText("5000");  // far past the 100 samples
        w->edRange[i][2]->setText("300");
        w->edRange[i][3]->setText("-300");
    }
    // The bad field sits in the third row, after two valid ones, so applying the rows one by one
    // while reading them would show up as a changed view.
    w->edRange[2][2]->setText("3a");
    w->BitBtn1Click();
    // Even the refused click adds one entry to the view history, while the view itself stays as it
    // was.
    EXPECT_EQ(w->ViewHistory.Count(), pushed + 1);
    EXPECT_EQ(CurrentView(w->Items()).ch, before.ch);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Input error!");
    w->edRange[2][2]->setText("300");
    w->BitBtn1Click();
    EXPECT_EQ(w->Ch[0].start, 10);
    EXPECT_EQ(w->Ch[0].end, 99);
    EXPECT_EQ(w->Ch[0].MaxV, 300);
    EXPECT_EQ(w->Ch[0].MinV, -300);
}

// ---- the spectrum window ----

class SpectrumTest : public ::testing::Test {
protected:
    // Builds two used and shown channels, each with its own queue, and hands the spectrum window
    // pointers to them. The window works on the fixture's own objects, so a test can change a
    // queue or nFFTStart after this and the window sees it.
    void SetUp() override {
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        for (std::size_t i = 0; i < 2; ++i) {
            ch[i].bUsed = 1;
            ch[i].bShow = 1;
            ch[i].queue = &q[i];
            ASSERT_TRUE(q[i].SetSize(4096));
            items[i] = &ch[i];
        }
        fft = std::make_unique<TScopeFFT_F>();
        fft->SetChannels(2, items);
        inf.nScopeType = SCOPE_R7_8K;
        fft->pScpInf = &inf;
    }
    void TearDown() override { SetShowMsgHandler(nullptr); }
    // n samples of a sine on both channels.
    void Show(int n) {
        // PrepareBuffers hands out one input buffer per channel and the test writes its waves
        // straight into them. The queues are not touched, so what Show draws and what the queues
        // hold can differ.
        float** in = nullptr;
        ASSERT_TRUE(fft->PrepareBuffers(&in, n));
        for (int k = 0; k < n; ++k) {
            in[0][k] = static_cast<float>(1000 * std::sin(k * 0.7));
            in[1][k] = static_cast<float>(300 * std::cos(k * 0.05));
        }
        fft->ShowSpectrum(false);
    }
    std::array<CSCP_CHITEM_II, 2> ch;
    std::array<CQueue_Short, 2> q;
    CSCP_CHITEM_II* items[2] = {};
    CSCP_INF inf;
    // Declared after the channels, queues and `inf` it points to, so it is destroyed before them.
    std::unique_ptr<TScopeFFT_F> fft;
    std::vector<std::string> shown;
};

TEST_F(SpectrumTest, SizesAndCaption) {
    // The transform size is the next power of two that holds n samples, and at least 2: 1 gives 2,
    // 1000 gives 1024, an exact 1024 stays, and 1025 needs 2048.
    for (auto [n, size] : {std::pair<int, long>{1, 2}, {2, 2}, {1000, 1024}, {1024, 1024}, {1025, 2048}}) {
        Show(n);
        EXPECT_EQ(fft->Spectrum().Size(), size) << n;
    }
    Show(1000);
    // The caption counts the lines, half the transform size: 1024 / 2 = 512.
    EXPECT_EQ(fft->windowTitle(), "FFT : 512 Pts.");
    float** in = nullptr;
    // A span without samples is refused rather than rounded up to the smallest size.
    EXPECT_FALSE(fft->PrepareBuffers(&in, 0));
}

TEST_F(SpectrumTest, ViewCommandsAndTheirLimits) {
    Show(1000);  // N = 1024: 7.8125 Hz per line at 8K
    fft->DrawSpectrum(100, 105, fft->TopMag(), fft->BottomMag());
    const std::vector<double>& f = fft->FrequencyLabels();
    ASSERT_GE(f.size(), 2u);
    EXPECT_DOUBLE_EQ(f[1] - f[0], 5.0);
    EXPECT_EQ(fft->FromLine(), 100);

    fft->tbFFTshowAllClick();
    EXPECT_EQ(fft->FromLine(), 0);
    // 512 lines are numbered from 0, so the last is 511.
    EXPECT_EQ(fft->ToLine(), 511);
    fft->tbFFTzoomInClick();
    EXPECT_EQ(fft->FromLine(), 0);  // zoom in from line 0 keeps line 0
    // Zooming in keeps about nine tenths of the range: 511 x 0.9 = 459.9, cut to 459.
    EXPECT_EQ(fft->ToLine(), 459);
    fft->tbFFTshowAllClick();
    shown.clear();
    // The picture is kept so that the refused shift can be shown to redraw nothing different,
    // besides giving its message.
    const QImage before = fft->Image();
    fft->tbFFTshiftLeftClick();  // the last line is shown
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Out of boundaries!");
    EXPECT_EQ(fft->Image(), before);

    // A 2 x 2 drag does not zoom; a larger one does.
    fft->DragStart(QPoint(200, 100));
    // Two pixels each way count as a click that slipped, so the full range 0 .. 511 stays.
    fft->DragEnd(QPoint(202, 102));
    EXPECT_EQ(fft->FromLine(), 0);
    EXPECT_EQ(fft->ToLine(), 511);
    fft->DragStart(QPoint(140, 50));
    fft->DragEnd(QPoint(240, 200));
    // Only the direction is checked, because the exact lines depend on how the plot area maps
    // pixels to lines.
    EXPECT_GT(fft->FromLine(), 0);
    EXPECT_LT(fft->ToLine(), 511);
}

// The export takes its numbers from the queues, beginning at nFFTStart, and not from the sine
// waves that Show puts in the buffers.
TEST_F(SpectrumTest, TextExportHoldsTheSpansSamples) {
    for (std::size_t i = 0; i < 2; ++i) {
        // With nFFTStart at 1 the span of three is 20, -30, 40. The first value, 10 or 11, lies
        // before the span and stays out.
        std::vector<std::int32_t> v = {10 + static_cast<int>(i), 20, -30, 40};
        q[i].IN_N(v.data(), 4, 1);
        ch[i].nFFTStart = 1;
    }
    Show(3);
    test::TempDir dir;
    const std::string file = dir.file("span.txt");
    ASSERT_TRUE(fft->SaveDataText(file)) << gLastError.get();
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    EXPECT_NE(text.find("[Data]"), std::string::npos);
    EXPECT_NE(text.find("    Fields=          CH0,          CH1,"), std::string::npos);
    for (const char* key : {"0000000000=", "0000000001=", "0000000002="}) EXPECT_NE(text.find(key), std::string::npos);
    // Three samples are transformed at size 4, but the padding is not exported: the rows end at
    // key 2.
    EXPECT_EQ(text.find("0000000003="), std::string::npos);
    // Sample 1 of the span is the queue's -30 on both channels.
    char cell[64];
    // Each cell is 16 blanks, the number right-aligned in 12 places, then a comma and three
    // blanks. The row joins one such cell per channel and ends with CR LF.
    std::snprintf(cell, sizeof cell, "                %12d,   ", -30);
    EXPECT_NE(text.find(std::string("0000000001=") + cell + cell + "\r\n"), std::string::npos) << text;
    // A folder that does not exist: the message, no file.
    EXPECT_FALSE(fft->SaveDataText(dir.file("no/such/x.txt")));
    // A find position of 0 means that the message begins with this text; what follows it is left
    // open.
    EXPECT_EQ(gLastError.get().rfind("Save data as a text failed! : \n", 0), 0u);
}

// The time-factor box proposes the factor the next recording takes and
// refuses one the scope type does not take, with the range it takes.
TEST_F(ScopeOptionsTest, TheTimeFactorBoxShowsTheFactorInForceAndRefusesWhatTheTypeDoesNotTake) {
    Window(2);  // T: 40000 samples a factor, at most 419
    // The return value is what the box proposed before "3" was typed, so the first call yields the
    // old factor 1 and the call further down yields 3.
    EXPECT_EQ(FactorBox("3"), "1");
    EXPECT_EQ(w->ScpInf.nScopeSec, 3);
    // The queue is resized at once: 3 x 40000 = 120000 samples.
    EXPECT_EQ(w->Que[0].Capacity(), 120000);
    EXPECT_EQ(FactorBox("3"), "3");
    struct Case {
        const char* name;
        int combo;
        const char* typed;
        const char* range;  // the message's end
    } cases[] = {
        {"beyond the longest T recording", 3, "420", "= 1 .. 419"},
        {"below 1", 3, "0", "= 1 .. 419"},
        {"the triggered type's fixed capacity", 1, "2", "= 1"},
        {"the high-speed type's fixed capacity", 2, "3", "= 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->cbScopeType->setCurrentIndex(c.combo);
        w->cbScopeTypeChange();
        // Read after the type change, which may itself resize the queue, so that the later
        // comparison shows the effect of the refused factor alone.
        const std::int64_t capacity = w->Que[0].Capacity();
        const std::string proposed = FactorBox(c.typed);
        // The two types with a fixed capacity propose 1 although 3 was set for the T recording;
        // the message then names 1 as the one value they take.
        EXPECT_EQ(proposed, c.combo == 3 ? "3" : "1");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], std::string("Total Time= Factor * 20sec\nPlease Input Scope Time Factor ") + c.range);
        EXPECT_EQ(w->Que[0].Capacity(), capacity);
        // Entering the proposed value again and getting it back shows that the refused input left
        // the factor alone.
        EXPECT_EQ(FactorBox(QString::fromStdString(proposed)), proposed);  // as it was
        shown.clear();
    }
}

// A recording keeps the time factor it was taken with: Run on a T and on an
// R (polled) drive at factor 3, a recording longer than one factor's worth,
// Save, Clear, Open gives every sample back, and a second save is the first.
TEST_F(ScopeOptionsTest, ARecordingOpensAgainWithTheTimeFactorItWasTakenWith) {
    struct Case {
        const char* name;
        int series;
        std::int64_t perFactor;
    } cases[] = {
        {"T stream", 2, 40000},
        {"R polled", 1, 4000},
    };
    // The simulated drive gets the same two words through `cfg` below; the two places have to be
    // changed together.
    IniSettings()->WriteString("DriveAccess", kUnlockWord1Key, "0x2B3C");
    IniSettings()->WriteString("DriveAccess", kUnlockWord2Key, "0x4D5E");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimConfig cfg;
        cfg.station = 1;
        cfg.framing = sim::Framing::RTU;
        cfg.baud = 115200;
        cfg.stopBits = 2;
        cfg.series = static_cast<std::int16_t>(c.series);
        cfg.firmware = 1003;
        cfg.unlockWord1 = 0x2B3C;
        cfg.unlockWord2 = 0x4D5E;
        drive = std::make_unique<sim::CDriveSim>(cfg);
        ASSERT_TRUE(drive->Start());
        MapCom(11, drive->PtyPath());
        auto comm = std::make_shared<test::CStretchedComm>();
        // Counted from 0, so index 10 is the port mapped as 11 above.
        comm->PortIndex = 10;
        comm->BaudIndex = 5;
        comm->ProtocolIndex = 6;
        comm->Station = 1;
        ASSERT_TRUE(comm->OpenCom()) << gLastError.get();
        gComm.store(comm);
        gOnLine = true;
        gDevice.Clear();
        gDevice.family = 3;
        gDevice.series = static_cast<std::int16_t>(c.series);
        auto thread = std::make_unique<CScpRThread>();
        w = new TScopeALL_F(thread.get(), nullptr);
        w->show();
        QApplication::processEvents();
        ASSERT_FALSE(w->Failed());
        // Set before Run, since the capture has to be taken with factor 3 for the saved file to
        // carry it.
        ASSERT_TRUE(w->SetTimeFactor("3"));
        w->bbRunClick();
        ASSERT_EQ(gScopeRunning.load(), 1) << (shown.empty() ? "" : shown.back());
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (w->Que[0].Count() < 10 && Clock::now() < deadline) Spin(10);
        // This click asks for the stop, but here the run flag falls later, so the test keeps
        // pumping events until it does.
        w->bbRunClick();  // the thread says when it is idle
        while (gScopeRunning.load() == 1 && Clock::now() < deadline + std::chrono::seconds(30)) Spin(10);
        ASSERT_EQ(gScopeRunning.load(), 0);
        // The drive may still be sending after the window reports idle. Its stream has to end and
        // the last events have to be taken before the queues are filled by hand, or stray samples
        // would mix with the known ones.
        const auto quiet = Clock::now() + std::chrono::seconds(30);
        while (drive->ScopeStreaming() && Clock::now() < quiet) Spin(20);
        Spin(200);
        EXPECT_GT(w->Que[0].Count(), 0);
        EXPECT_EQ(w->ScpInf.nScopeSec, 3);
        EXPECT_EQ(FactorBox("3"), "3");
        ASSERT_EQ(w->Que[0].Capacity(), 3 * c.perFactor);
        // As a longer capture leaves them: more than one factor's worth.
        const auto n = static_cast<std::int32_t>(c.perFactor + 4160);
        // 44160 samples for T and 8160 for R: more than one factor's 40000 or 4000, yet within the
        // 120000 or 12000 of factor 3. A file opened at factor 1 could not give them all back. The
        // values count up from 0 and wrap as 16-bit numbers, so 32768 becomes -32768.
        std::vector<std::int32_t> v(static_cast<std::size_t>(n));
        std::vector<float> steps(v.size(), 0.5f);
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<std::int16_t>(k);
        for (std::size_t i = 0; i < 2; ++i) {
            w->Que[i].Clear();
            // The polled type stores a time step with each sample, so its queue is filled through
            // the call that takes both arrays.
            if (w->ScpInf.nScopeType == SCOPE_R_CONTI)
                w->Que[i].IN_N_Time(v.data(), steps.data(), n);
            else
                w->Que[i].IN_N(v.data(), n, 1);
        }
        const std::string first = dir.file(std::string("first") + c.name[0] + ".scp");
        const std::string second = dir.file(std::string("second") + c.name[0] + ".scp");
        ASSERT_TRUE(w->SaveScopeFile(first)) << gLastError.get();
        w->tbClearClick();
        ASSERT_TRUE(w->LoadScopeFile(first)) << gLastError.get();
        EXPECT_EQ(w->ScpInf.nScopeSec, 3);
        EXPECT_EQ(w->Que[0].Count(), n);
        EXPECT_EQ(w->Que[1].Count(), n);
        // The oldest sample lies n places behind the write index. Adding the capacity before the
        // remainder keeps the position from going negative once the ring has wrapped; it must hold
        // the 0 the ramp began with.
        EXPECT_EQ(w->Que[0].ValueAt((w->Que[0].WriteIndex() - n + w->Que[0].Capacity()) % w->Que[0].Capacity()), 0);
        ASSERT_TRUE(w->SaveScopeFile(second)) << gLastError.get();
        std::ifstream a(first, std::ios::binary), b(second, std::ios::binary);
        std::stringstream x, y;
        x << a.rdbuf();
        y << b.rdbuf();
        // Compared inside EXPECT_TRUE so that a difference prints this text and not the contents
        // of two binary files.
        EXPECT_TRUE(x.str() == y.str()) << "the second save differs from the first";
        EXPECT_TRUE(shown.empty()) << shown.front();
        // Ends the case in dependency order, because the next one builds its own set: the window
        // first, as it holds the thread's pointer, then the thread, told to stop before it is
        // destroyed, then the link, and the drive last.
        delete w.data();
        thread->nState = SCPT_IDLE;
        thread->bStopReq = 1;
        thread.reset();
        comm->CloseCom();
        gComm.store(std::make_shared<BASE_COMM>());
        drive.reset();
    }
}

// ---- the stop condition against the drive ----

TEST_F(ScopeOptionsTest, StopConditionCountsFromTheFirstSampleThatReachedTheValue) {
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
    drive->SetReg(0x0310, 0x0140);
    link = std::make_shared<CZRW_COMM>();
    Open(*link, drive->PtyPath());
    gComm.store(link);
    gOnLine = true;
    Window(4);
    // Low baud, 1 ms rows; CH1 the ramp (item 0): 100 is reached at row 100.
    w->cbHighBaud->setChecked(false);
    // setChecked sends no clicked signal, so the handler is called by hand, here and for the stop
    // mode below.
    w->cbHighBaudClick();
    ASSERT_EQ(w->ScpInf.nScopeType, SCOPE_LOW_BAUD);
    w->cbEnableStopMode->setChecked(true);
    w->rdgpChannel->SetItemIndex(0);
    w->rdgpOperation->SetItemIndex(0);
    w->edValue->setText("100");
    // At 1 ms a row, lasting 20 ms means 20 rows, so the capture may end about row 120 of the
    // ramp.
    w->edLastingTime->setText("20");
    w->cbEnableStopModeClick();
    // Cleared right before Run, so the list compared at the end holds this run's writes alone.
    drive->ClearWriteLog();
    w->bbRunClick();
    ASSERT_EQ(gScopeRunning.load(), 1) << (shown.empty() ? "" : shown.back());
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (gScopeRunning.load() == 1 && Clock::now() < deadline) Spin(10);
    // No second click is made, so a flag back at 0 can come only from the condition; the 10 s
    // limit turns a condition that is missed into a failure instead of a hang.
    ASSERT_EQ(gScopeRunning.load(), 0) << "the condition never stopped the capture";
    EXPECT_TRUE(w->StopRun.Stopped());
    // Counted from the first sample >= 100, whatever came after it.
    EXPECT_GE(w->StopRun.Count(), 20);
    // Rows arrive in groups, so the count may run past 20 before the stop takes effect; it has to
    // stay below 162.
    EXPECT_LT(w->StopRun.Count(), 20 + 2 * 71);
    // The drive ends its stream on its own thread right after the order.
    const auto streamEnd = Clock::now() + std::chrono::seconds(10);
    while (drive->Streaming() && Clock::now() < streamEnd) Spin(10);
    EXPECT_FALSE(drive->Streaming());  // stopped as by the Stop button
    std::vector<std::uint16_t> p308;
    for (const sim::SimWrite& x : drive->WriteLog())
        if (x.addr == 0x0310) p308.push_back(x.value);
    // Order and number both count: one write for the start and one for the stop, with no repeat.
    EXPECT_EQ(p308, (std::vector<std::uint16_t>{0x0011, 0x0100}));
    EXPECT_EQ(w->bbRun->text(), "Run");
}

}  // namespace
}  // namespace kivo
