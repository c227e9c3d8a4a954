// The PR path editor's worker requests (New, Open, Load, Save), the page per
// path type, the writes to the drive and the clipboard, offscreen against
// the parameter worker and the simulated R7.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTabWidget>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "FileDialogProbe.h"
#include "PrModeFixture.h"
#include "params_ui/ParaForm.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/ui/Controls.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// The tree shows a page with unsaved edits by a "*" at the very end of its button caption, so the
// last character is enough: "E-Gear Ratio  *" counts as marked, "[PR#50]    T:7  " does not. One
// marked button in any category makes the result false.
bool NoTreeMarks(TPrMode_F& f) {
    for (int c = 0; c < f.cbMain->categoryCount(); ++c)
        for (int b = 0; b < f.cbMain->buttonCount(c); ++b)
            if (f.cbMain->button(c, b)->text().endsWith("*")) return false;
    return true;
}

// ---------------------------------------------------------------- requests

TEST_F(PrModeTest, NewShowsTheNewestStoredDefinitionsAtTheirDefaults) {
    // The stored definitions have to be there before the window is built: no button is pressed
    // before PumpRequest, so the request it waits for is the one the window makes by itself on
    // creation.
    StoreR7();
    pr = std::make_unique<TPrMode_F>(thread.get());
    ASSERT_TRUE(PumpRequest());
    ASSERT_TRUE(pr->bParaLoaded) << gLastError.get();
    // nDataState tells where the shown set came from: 101 after New, 102 after a load from the
    // drive, 103 after a file was opened. The tests below rely on the same three values.
    EXPECT_EQ(pr->nDataState, 101);
    EXPECT_EQ(pr->stVer->text(), "Ver:1040");
    EXPECT_EQ(Words(1), (std::pair<std::uint32_t, std::int32_t>{0, 0}));
    EXPECT_EQ(PrRecord(pr->paraPr, 5, 20)->GetValue(), 200);
    EXPECT_TRUE(NoTreeMarks(*pr));
    EXPECT_TRUE(pr->stNowPr->text().startsWith("Setting PR Now Path #1\n"));
    EXPECT_TRUE(shown.empty()) << shown.front();

    // New again with a touched page asks first; No keeps everything.
    pr->bModTime = true;
    // Path 4 gets a value other than its default 0, so a New that went ahead in spite of the
    // answer No would be seen at once.
    SetWords(4, 0x12, 44);
    answer = false;
    pr->tbNewEditClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Not yet save, exit?");
    EXPECT_EQ(Words(4).second, 44);
}

TEST_F(PrModeTest, LoadFromTheDriveReplacesTheSetWhenTheReadIsThrough) {
    StartDrive(4, sim::Framing::RTU, kPrFirmware);
    drive->SetReg(PrPathRegister(3), 0x0012);
    // A path takes four 16-bit registers: its definition starts at PrPathRegister(n) and its data
    // two registers on, low half first. 0x0012 and 3333 both fit in the low half, so the high
    // halves are not set here.
    drive->SetReg(static_cast<std::uint16_t>(PrPathRegister(3) + 2), 3333);
    gDevice = DeviceID{3, 4, 0, kPrFirmware, 0, 0};
    StoreR7();
    pr = std::make_unique<TPrMode_F>(thread.get());
    // The window's own first request has to be through before the load is asked for. Connecting to
    // the status bar only afterwards keeps the messages of that first request out of the progress
    // list.
    ASSERT_TRUE(PumpRequest());
    std::vector<QString> progress;
    QObject::connect(pr->StatusBar1, &QStatusBar::messageChanged, [&](const QString& t) { progress.push_back(t); });
    shown.clear();
    pr->tbLoadFromDrvClick();
    ASSERT_TRUE(PumpRequest(120));
    ASSERT_EQ(pr->nDataState, 102) << (shown.empty() ? gLastError.get() : shown.back());
    EXPECT_EQ(Words(3), (std::pair<std::uint32_t, std::int32_t>{0x12, 3333}));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Read from Driver OK !");
    // Each step replaces the text of the one before in the status bar, so the steps can only be
    // checked from the collected messages, not from what the bar shows at the end.
    for (int step = 20001; step <= 20005; ++step)
        EXPECT_NE(std::find(progress.begin(), progress.end(), QString("Now in :%1").arg(step)), progress.end()) << step;
}

// The drive stops answering for a while in the middle of the load: the
// parameters it left out are named and keep what the window held, and no
// write sends them until they are typed.
TEST_F(PrModeTest, ALoadCutShortNamesWhatItLeftOutAndWritesNoneOfIt) {
    StartDrive(4, sim::Framing::RTU, kPrFirmware);
    // The address is the group in the high byte and twice the index in the low byte, as each
    // parameter takes two registers. P5-55 gives 0x500 + 110 = 0x056E and P5-40 gives 0x500 + 80 =
    // 0x0550.
    drive->SetReg(0x056E, 5500);  // P5-55
    drive->SetReg(0x0550, 321);   // P5-40
    gDevice = DeviceID{3, 4, 0, kPrFirmware, 0, 0};
    StoreR7();
    pr = std::make_unique<TPrMode_F>(thread.get());
    ASSERT_TRUE(PumpRequest());
    pr->cbMain->setSelected(0, 1);
    // The delay boxes start at P5-40, so box 15 is P5-55, the parameter the drive will fail to
    // give. CheckInput_ADSD takes the 777 into the set; it differs from the drive's 5500, so it
    // shows later which of the two the window kept.
    pr->edDLY[15]->setText("777");
    ASSERT_TRUE(pr->CheckInput_ADSD());
    shown.clear();
    std::vector<std::string> panel;
    SetPaneHandler(ShellPane::AddMsg, [&](const std::string& t) {
        panel.push_back(t);
        return true;
    });
    // With the count of 2 the silence passes and the load can go on behind the gap. The call near
    // the end of this test gives no count, and there the silence lasts until the fault is taken
    // off.
    drive->SetFaultFromRead(0x056E, sim::Fault::NoReply, 2);
    pr->tbLoadFromDrvClick();
    ASSERT_TRUE(PumpRequest(120));
    // The handler refers to a local vector, so it is taken off before the test can end.
    SetPaneHandler(ShellPane::AddMsg, nullptr);
    // A load with gaps still counts as a load: the state becomes 102, and only the text of the
    // single box differs from that of a full one.
    ASSERT_EQ(pr->nDataState, 102) << (shown.empty() ? gLastError.get() : shown.back());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].find("OK"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("P5-55"), std::string::npos) << shown[0];
    // The list may hold more than P5-55, so the test looks for single names and goes through the
    // whole list when it types values further down.
    const std::vector<std::string> unread = pr->UnreadNames();
    EXPECT_NE(std::find(unread.begin(), unread.end(), "P5-55"), unread.end());
    EXPECT_EQ(std::find(unread.begin(), unread.end(), "P5-40"), unread.end());
    EXPECT_EQ(pr->edDLY[15]->text(), "777");
    // P5-40 was read before the gap and shows the drive's 321, while P5-55 above keeps 777: values
    // that were read are taken over one by one, not all or nothing.
    EXPECT_EQ(pr->edDLY[0]->text(), "321");

    // Download of the Speed/Time page and Write All refuse, naming it.
    drive->ClearWriteLog();
    shown.clear();
    pr->cbMain->setSelected(0, 1);
    pr->bbDownloadClick();
    CreateParaForm(nullptr);
    onPage = [](TParaForm_F& f, int) {
        // All four parts are ticked so that Write All includes the speed and time tables, where
        // the unread P5-55 stands.
        for (QCheckBox* b : {f.cbPrWriteTime, f.cbPrWriteGlobal, f.cbPrWriteHome, f.cbPrWritePath}) b->setChecked(true);
        return static_cast<int>(PDLG_OK);
    };
    pr->tbWriteToDrvClick();
    // One box comes from the page download and one from Write All. Each has to name the parameter,
    // and the empty write log below shows that neither command sent a part of its data first.
    ASSERT_EQ(shown.size(), 2u);
    for (const std::string& m : shown) {
        EXPECT_NE(m.find("P5-55"), std::string::npos) << m;
        EXPECT_EQ(m.find("OK"), std::string::npos) << m;
    }
    EXPECT_TRUE(drive->WriteLog().empty());

    // Typed, each unread entry of the page goes out with what was typed.
    auto type = [](QLineEdit* e, const QString& t) {
        // QLineEdit sends textEdited only for input by the user, not for setText. The signal is
        // therefore sent by hand, so that the window takes the text as typed and no longer as
        // unread.
        e->setText(t);
        emit e->textEdited(t);
    };
    // Finds the box of each unread name from the table's first index: P5-55 is 40 + 15, so it is
    // edDLY[15] and gets 5500. Every other entry gets 10.
    for (const std::string& name : unread)
        for (int base : {20, 40, 60})
            for (int i = 0; i < kPrTableSize; ++i)
                if (name == "P5-" + std::to_string(base + i))
                    type((base == 20 ? pr->edACC : base == 40 ? pr->edDLY : pr->edSPD)[static_cast<std::size_t>(i)],
                         base == 40 && i == 15 ? "5500" : "10");
    shown.clear();
    pr->bbDownloadClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Write to Servo OK!");
    EXPECT_EQ(drive->Reg(0x056E), 5500);
    delete ParaForm_F;

    // A drive that stays silent ends the load: one box, the window's set kept.
    drive->SetReg(0x0550, 999);
    drive->SetFaultFromRead(0x056E, sim::Fault::NoReply);
    shown.clear();
    pr->tbLoadFromDrvClick();
    ASSERT_TRUE(PumpRequest(120));
    drive->SetFault(sim::Fault::None);
    ASSERT_EQ(shown.size(), 1u);
    // rfind with position 0 only tests how the text begins, so details may follow the fixed words.
    EXPECT_EQ(shown[0].rfind("Read Failed!", 0), 0u) << shown[0];
    EXPECT_EQ(pr->edDLY[0]->text(), "321");
    EXPECT_EQ(pr->edDLY[15]->text(), "5500");
}

TEST_F(PrModeTest, ClosingDuringLoadStopsTheRead) {
    StartDrive(4, sim::Framing::RTU, kPrFirmware);
    gDevice = DeviceID{3, 4, 0, kPrFirmware, 0, 0};
    pr = std::make_unique<TPrMode_F>(thread.get());
    // Waits for the worker to finish the request made on creation, so that the load below finds it
    // free.
    Pump([&] { return thread->Suspended(); });
    pr->tbLoadFromDrvClick();
    // Let the read reach its items (they wait for the window, which is not pumped now).
    ASSERT_TRUE(Pump([&] { return pr->StatusBar1->currentMessage().startsWith("Now in :2000"); }, 30));
    // Nothing is pumped between the reset and the checks. The worker must therefore be suspended
    // and have let go of the set by the time the destructor returns; otherwise it would go on
    // filling a set that no longer exists.
    pr->close();
    pr.reset();
    EXPECT_TRUE(thread->Suspended());
    EXPECT_EQ(thread->PrimarySet, nullptr);
    EXPECT_FALSE(ComLockedByThisThread());
}

TEST_F(PrModeTest, SaveTakesThePagesInAndWritesTheChosenFormat) {
    OpenLoaded();
    for (int n = 1; n <= kPrPathCount; ++n) {
        // Every path gets its own word and value, so a path saved in the wrong place cannot pass:
        // PR#1 holds 0x00010102 and -1000, PR#63 holds 0x00013F02 and -63000.
        SetWords(n, 0x00010002u + static_cast<std::uint32_t>(n) * 0x100, -n * 1000);
        pr->paraPr.asPrMemo[static_cast<std::size_t>(n)] = "memo of path " + std::to_string(n);
    }
    // SetWords changes the set behind the page, and a save first takes the shown page back into
    // the set. Without showing PR#1 afresh, the old contents of the page would overwrite its new
    // words.
    pr->ShowPrPars(1);
    pr->bModPr = true;
    fileName = dir.file("paths.PAR");
    pr->tbSaveClick();
    ASSERT_TRUE(Pump([&] { return thread->Suspended() && std::filesystem::exists(fileName); }));
    // The file can exist before the window has handled the end of the job. The cleared flag is the
    // sign that it has, and the tree marks are checked only then.
    ASSERT_TRUE(Pump([&] { return !pr->bModPr; }));
    EXPECT_TRUE(NoTreeMarks(*pr));

    // The file brings every word and memo back into another window.
    auto saved = std::move(pr);
    // A second window with a set of its own is opened while the first lives on in saved. The words
    // and memos expected below can thus only come from the file.
    OpenLoaded();
    ASSERT_TRUE(pr->OpenPrFile(fileName)) << gLastError.get();
    ASSERT_TRUE(PumpRequest());
    ASSERT_EQ(pr->nDataState, 103) << (shown.empty() ? gLastError.get() : shown.back());
    for (int n = 1; n <= kPrPathCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Words(n), (std::pair<std::uint32_t, std::int32_t>{0x00010002u + static_cast<std::uint32_t>(n) * 0x100,
                                                                    -n * 1000}));
        EXPECT_EQ(pr->paraPr.asPrMemo[static_cast<std::size_t>(n)], "memo of path " + std::to_string(n));
    }
    saved.reset();

    struct Case {
        const char* name;
        const char* file;
        bool spoilPage;
        const char* message;
    };
    // Both saves are refused before the worker is started, so the box is there at once without
    // pumping, no file appears and the worker stays suspended.
    const Case cases[] = {
        {"another extension", "paths.csv", false, "Don't support this file format!"},
        {"a page with invalid input", "other.par", true, "Please select one PR type!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        fileName = dir.file(c.file);
        // Brings the path page to the front, as it is the page whose missing type the second case
        // has to run into.
        pr->cbMain->setSelected(3, 0);
        if (c.spoilPage) pr->cbPathType->setCurrentIndex(-1);
        pr->tbSaveClick();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], c.message);
        EXPECT_FALSE(std::filesystem::exists(fileName));
        EXPECT_TRUE(thread->Suspended());
        // Gives the page a valid type again. The tree refuses to leave a path page without one,
        // which would get in the way of whatever follows.
        pr->cbPathType->setCurrentIndex(1);
    }
    // A save the file system refuses reports it and leaves what was there.
    shown.clear();
    fileName = dir.file("taken.par");
    // A directory under the chosen name makes the overwrite question appear and then makes the
    // save fail. It holds a file because an empty directory could be removed like a file, while
    // keep.txt shows that nothing was taken away.
    std::filesystem::create_directories(fileName);
    { std::ofstream(fileName + "/keep.txt") << "kept"; }
    answer = true;  // overwrite it
    pr->tbSaveClick();
    EXPECT_EQ(asked.back(), "File Existed, Overwrite it ?");
    // Unlike the refusals above, this failure is found only when the worker tries to write, so its
    // box comes after pumping.
    ASSERT_TRUE(Pump([&] { return !shown.empty() && thread->Suspended(); }));
    EXPECT_EQ(shown.back().rfind("Save Failed!", 0), 0u) << shown.back();
    EXPECT_TRUE(std::filesystem::exists(fileName + "/keep.txt"));
}

// The window asks "File Existed, Overwrite it ?" itself: its save dialog
// does not ask too.
TEST_F(PrModeTest, TheSaveDialogLeavesTheOverwriteQuestionToTheWindow) {
    OpenLoaded();
    // Without the hook the window opens its real save dialog, which is what the probe has to look
    // at.
    TPrMode_F::askFileName = nullptr;
    EXPECT_TRUE(DialogLeavesOverwriteToWindow([&] { pr->tbSaveClick(); }));
    EXPECT_TRUE(asked.empty());
}

TEST_F(PrModeTest, OpenOfAnotherDrivesFileIsRefusedAndTheShownSetStays) {
    OpenLoaded();
    SetWords(2, 0x21, 22);
    // A .par of a T7 drive.
    PARA_CLASS other;
    BuildR7Set(other);
    // Only the second number of the device differs from the 4 used for the R7 in these tests. The
    // parameters themselves are those of a valid R7 set, so the refusal can only come from the
    // device type.
    other.Device = DeviceID{3, 5, 0, kPrFirmware, 0, 0};
    const std::string file = dir.file("t7.par");
    thread->SetFileName(file);
    ParaJobTest::RunJob(
        PJOB_SAVE_PAR, &other, [](std::intptr_t) { return false; }, {}, 30);
    ASSERT_TRUE(std::filesystem::exists(file));
    shown.clear();
    // True only means that the request was started. Whether the file suits the editor is known
    // once the worker has read it, so the refusal is looked for after PumpRequest.
    ASSERT_TRUE(pr->OpenPrFile(file));
    ASSERT_TRUE(PumpRequest());
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown[0].find("The device type of parameters in this file doesn't support Pr Mode!"), std::string::npos)
        << shown[0];
    EXPECT_TRUE(pr->bParaLoaded);
    // The state stays at 101 and does not become 103, so the refused file has left no trace in the
    // window.
    EXPECT_EQ(pr->nDataState, 101);
    EXPECT_EQ(Words(2), (std::pair<std::uint32_t, std::int32_t>{0x21, 22}));
}

// ---------------------------------------------------------------- page per type

TEST_F(PrModeTest, ThePathPageArrangesItselfForEachType) {
    OpenLoaded();
    pr->cbMain->setSelected(3, 9);
    struct Case {
        int item;
        const char* dataButton;
        bool spd, acc, path, data, dest;
        int ins;
        const char* range;
    };
    // The item is the place in the list, not the type number in the word: item 4 is JUMP, whose
    // word ends in 7, and item 6 is INDEX with 0xA. All cases run on one window, so each also has
    // to undo the layout of the one before. An ins of -1 or a null range is not checked.
    const Case cases[] = {
        {2, "PUU", true, true, false, true, false, 0, "(-2147483648 ~ 2147483647)"},
        {1, "SPD", false, true, false, true, false, 0, "(-60000 ~ 60000)"},
        {4, "PR#", false, false, true, false, false, 1, nullptr},
        {5, "Source", false, false, false, true, true, 1, nullptr},
        {6, "Data", true, true, false, true, false, 0, "1~(P2-52-1)"},
        {0, "-", false, false, false, false, false, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        pr->cbPathType->setCurrentIndex(c.item);
        // isVisibleTo tells whether a control would show with the window, whether or not the
        // window itself is on the screen.
        const QWidget* w = pr.get();
        EXPECT_EQ(pr->cbMode->button(3, 0)->text(), c.dataButton);
        EXPECT_EQ(pr->cbPr_SPD->isVisibleTo(w), c.spd);
        EXPECT_EQ(pr->cbPr_ACC->isVisibleTo(w), c.acc);
        EXPECT_EQ(pr->cbPr_Path->isVisibleTo(w), c.path);
        EXPECT_EQ(pr->edPr_Data->isVisibleTo(w), c.data);
        EXPECT_EQ(pr->cbDestType->isVisibleTo(w), c.dest);
        if (c.ins >= 0) {
            EXPECT_EQ(pr->rgOPT_INS->itemIndex(), c.ins);
        }
        if (c.range) {
            EXPECT_EQ(pr->stRange->text(), c.range);
        }
    }
    // INDEX names its firmware.
    pr->cbPathType->setCurrentIndex(6);
    EXPECT_EQ(pr->stInf2->text(), "[0xA] : Index Position is supported from Firmware Version V1.040");
    // WRITE: a group the set does not have, then P1-44 with a value source.
    pr->cbPathType->setCurrentIndex(5);
    pr->cbDestType->setCurrentIndex(0);
    pr->cbSourType->setCurrentIndex(0);
    // The index is set first, so that the change of the group to 10 completes a parameter number,
    // P10-00, which the set does not hold. Going on to group 1 and index 44 gives one it does
    // hold, and its range appears.
    pr->cbPR_IX->setEditText("0");
    pr->cbPR_GP->setEditText("10");
    EXPECT_EQ(pr->stParDesc_Dest->text(), "Not Exist!");
    pr->cbPR_GP->setEditText("1");
    pr->cbPR_IX->setEditText("44");
    EXPECT_EQ(pr->stRange->text(), "(1 ~ 536870911)");
    EXPECT_NE(pr->stParDesc_Dest->text(), "Not Exist!");
    // A data-array destination: a plain entry box, no index.
    pr->cbDestType->setCurrentIndex(1);
    EXPECT_FALSE(pr->cbPR_IX->isVisibleTo(pr.get()));
}

TEST_F(PrModeTest, TimeLabelsScaleTheRampsBySpeed) {
    OpenLoaded();
    PrRecord(pr->paraPr, 5, 60)->SetValue(15000);  // POV00 1500.0 r/min
    pr->cbMain->setSelected(3, 0);
    struct Case {
        int item;
        int unit;
        const char* data;
        int acc;
        const char* text;
    };
    // A ramp time is given for 3000 r/min and shrinks with the speed, which is entered in 0.1
    // r/min. With the 200 ms of entry 0, 30000 gives 200 ms and 15000 gives 200 * 1500 / 3000 =
    // 100 ms. The last case takes its speed from POV00: 300 * 1500 / 3000 = 150 ms. In the other
    // unit no time can be told, hence "--". A unit of -1 leaves the choice alone.
    const Case cases[] = {
        {1, 0, "30000", 0, "Time=200.000 ms"},
        {1, 0, "15000", 0, "Time=100.000 ms"},
        {1, 1, "15000", 0, "--"},
        {2, -1, "0", 1, "Time=150.000 ms"},  // AC01 300 ms at 1500 r/min
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pr->cbPathType->setCurrentIndex(c.item);
        if (c.unit >= 0) pr->rgOPT_UNIT->setItemIndex(c.unit);
        pr->edPr_Data->setText(c.data);
        pr->cbPr_SPD->setCurrentIndex(0);
        pr->cbPr_ACC->setCurrentIndex(c.acc);
        // Choosing the index that is already chosen sends no change signal, so the handler is
        // called directly to have the time worked out for every case.
        pr->cbPr_ACCChange();
        EXPECT_EQ(pr->stAccT->text(), c.text);
    }
    EXPECT_EQ(PrTimeText(1.5), "Time=1.500 ms");
}

// ---------------------------------------------------------------- writes to the drive

class PrWriteDriveTest : public PrModeTest {
protected:
    // Starts the drive, opens the editor on a loaded set and creates the write dialog. The
    // firmware goes into the editor's set as well, and a drive of another series always runs as
    // 1003. The log and the boxes are emptied last, so that a test sees only what its own command
    // causes.
    void Prepare(int series, std::int32_t firmware) {
        StartDrive(series, sim::Framing::RTU, series == 4 ? firmware : 1003);
        OpenLoaded();
        pr->paraPr.Device.firmware = firmware;
        CreateParaForm(nullptr);
        SetPaneHandler(ShellPane::AddMsg, [this](const std::string& t) {
            panel.push_back(t);
            return true;
        });
        drive->ClearWriteLog();
        shown.clear();
    }
    void TearDown() override {
        // The handler writes to a member of this fixture, so it has to go before the fixture does.
        SetPaneHandler(ShellPane::AddMsg, nullptr);
        PrModeTest::TearDown();
    }
    // The dialog's answer: OK with the boxes given (time, global, homing, paths).
    void Choose(bool t, bool g, bool h, bool p) {
        // The choices are captured by value, because the dialog opens only after Choose has
        // returned and its arguments are gone.
        onPage = [=](TParaForm_F& f, int code) {
            EXPECT_EQ(code, 301);
            f.cbPrWriteTime->setChecked(t);
            f.cbPrWriteGlobal->setChecked(g);
            f.cbPrWriteHome->setChecked(h);
            f.cbPrWritePath->setChecked(p);
            return static_cast<int>(PDLG_OK);
        };
    }
    // The log has one entry for each register, not one for each request, so a register in the
    // middle of a written block is found too.
    bool Wrote(std::uint16_t reg) {
        for (const auto& w : drive->WriteLog())
            if (w.addr == reg) return true;
        return false;
    }
    std::vector<std::string> panel;
};

TEST_F(PrWriteDriveTest, OnlyThePathsBoxWritesAllPaths) {
    Prepare(4, kPrFirmware);
    SetWords(5, 0x2, 500, true);
    Choose(false, false, false, true);
    pr->tbWriteToDrvClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Write to Servo OK!");
    EXPECT_EQ(drive->Reg(static_cast<std::uint16_t>(PrPathRegister(5) + 2)), 500);
    // Only PR#5 was marked as changed, yet PR#63 is written too: this command sends all paths and
    // not just the marked ones.
    EXPECT_TRUE(Wrote(PrPathRegister(63)));
    // 0x158 is P1-44 of the global page and 0x528 is P5-20 of the speed and time tables, so these
    // two show that the unticked parts stayed at home.
    EXPECT_FALSE(Wrote(0x158));
    EXPECT_FALSE(Wrote(0x528));
    // The panel gets a line for each of the four parts in this order, also for those not ticked.
    // What really went out can be told only from the write log.
    EXPECT_EQ(panel, (std::vector<std::string>{"PR Write_ADSD() OK!", "PR CheckInput_Global() OK!",
                                               "PR CheckInput_Homing() OK!", "PR Write_PRmode_ALL() OK!"}));
}

TEST_F(PrWriteDriveTest, RefusalsComeBeforeAnyWrite) {
    struct Case {
        const char* name;
        int series;
        std::int32_t firmware;
        bool protect;
        bool spoilGlobal;
        bool cancel;
        const char* message;  // nullptr: nothing shown
        bool dialog;
    };
    // The first two cases are refused before the dialog opens, the last two only after it was
    // answered; the dialog column records which. In none of them may a register be written or the
    // line stay locked.
    const Case cases[] = {
        {"a T drive", 2, kPrFirmware, false, false, false, "The connected device is NOT KIVO-R7 device!", false},
        {"protected values above 1025", 4, 1026, true, false, false,
         "Password protection has been enabled!\nIt can't load parameter from Drive!", false},
        {"an invalid Global page", 4, kPrFirmware, false, true, false, "P1-44 Input Error!", true},
        {"Cancel", 4, kPrFirmware, false, false, true, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c.series, c.firmware);
        if (c.protect) {
            sim::SimConfig cfg = drive->Config();
            cfg.camArray = 800;
            cfg.protection = 0;
            drive->SetConfig(cfg);
        }
        if (c.spoilGlobal) {
            pr->cbMain->setSelected(1, 0);
            pr->edP1_44->setText("abc");
        }
        pages.clear();
        Choose(true, true, true, true);
        if (c.cancel) onPage = [](TParaForm_F&, int) { return static_cast<int>(PDLG_CANCEL); };
        drive->ClearWriteLog();
        pr->tbWriteToDrvClick();
        if (c.message) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], c.message);
        } else {
            EXPECT_TRUE(shown.empty());
        }
        EXPECT_EQ(!pages.empty(), c.dialog);
        EXPECT_TRUE(drive->WriteLog().empty());
        EXPECT_FALSE(ComLockedByThisThread());
        // The window goes first, while the drive it talks to still exists. Prepare then builds the
        // form, the drive and the window anew for the next case.
        pr.reset();
        delete ParaForm_F;
        drive.reset();
    }
}

TEST_F(PrWriteDriveTest, Firmware1025SkipsThePasswordTestAndAFailedPartIsReported) {
    Prepare(4, 1025);
    // The same settings that had the drive refused at firmware 1026 in the test above, which makes
    // 1025 the last version without the password test.
    sim::SimConfig cfg = drive->Config();
    cfg.camArray = 800;
    cfg.protection = 0;
    drive->SetConfig(cfg);
    drive->SetRegFault(0x528, 4);  // P5-20: the speed/time part fails
    // The global part is ticked too: that P1-44 is still not written shows that the command ended
    // at the failed first part.
    Choose(true, true, false, false);
    pr->tbWriteToDrvClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("\nWrite Speed,Time Setting Paramters Error!\n", 0), 0u) << shown[0];
    // The drive does answer here, with an error, so the text must differ from the one for a silent
    // drive.
    EXPECT_EQ(shown[0].find("did not answer"), std::string::npos) << shown[0];
    EXPECT_FALSE(Wrote(0x158));  // the first failure ends the command
}

TEST_F(PrWriteDriveTest, DownloadWritesTheShownPageOnly) {
    Prepare(4, kPrFirmware);
    pr->cbMain->setSelected(2, 0);
    pr->edP6_01->setText("-77");
    pr->bbDownloadClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Write to Servo OK!");
    // The register holds the value without a sign: -77 is 0xFFB3, or 65459, until it is cast back
    // to 16 bits with a sign.
    EXPECT_EQ(static_cast<std::int16_t>(drive->Reg(0x602)), -77);
    EXPECT_FALSE(Wrote(0x158));
    // The route page writes nothing and shows nothing.
    shown.clear();
    drive->ClearWriteLog();
    pr->pcSet->setCurrentIndex(4);
    pr->bbDownloadClick();
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(drive->WriteLog().empty());
}

// A drive that stops answering during Write All: the window goes on being
// served and says which path it is at, the write stops at that path with one
// line naming it, and the paths not written keep their marks.
TEST_F(PrWriteDriveTest, WriteAllToASilentDriveStopsAtThePathAndKeepsTheWindowServed) {
    Prepare(4, kPrFirmware);
    for (int n = 1; n <= kPrPathCount; ++n) {
        SetWords(n, 0x00010002u + static_cast<std::uint32_t>(n) * 0x100, -n * 1000, true);
        // The mark in the set and the star on the button are two things. Both are set here and
        // both are checked at the end.
        pr->SetTreeCaption(3, n - 1, -1, true);
    }
    Choose(false, false, false, true);
    drive->ClearWriteLog();
    // Each path takes four registers, so 37 * 4 = 148 of them let PR#1 to PR#37 through and the
    // silence meets PR#38.
    drive->SetFaultAfterWrites(37 * 4, sim::Fault::NoReply);  // PR#38 gets no answer
    std::vector<std::string> status;
    bool treeTookInput = false;
    QTimer watch;
    // The timer fires only while the window's thread handles events. If the write blocked that
    // thread, status would stay empty. The tree must be disabled meanwhile, as an edit could
    // change the set while it is being sent; a moment with a modal box open does not count.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!QApplication::activeModalWidget() && pr->cbMain->isEnabled()) treeTookInput = true;
        const std::string t = pr->StatusBar1->currentMessage().toStdString();
        if (!t.empty() && (status.empty() || status.back() != t)) status.push_back(t);
    });
    watch.start(5);
    pr->tbWriteToDrvClick();
    watch.stop();
    EXPECT_FALSE(treeTookInput);
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), "Now in :PR#38");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("\nWrite All PR Path Parameters Error!\nPR 38 path ", 0), 0u) << shown[0];
    // Looks for a second " path " behind the first one, 11 being the length of "PR 38 path ". A
    // find means that the write went on to further paths after the silent one.
    EXPECT_EQ(shown[0].find(" path ", shown[0].find("PR 38 path ") + 11), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("The drive did not answer!"), std::string::npos) << shown[0];
    // A path loses its mark only when it was written: 1 to 37 are clean, 38 to 63 can still be
    // sent later. On the tree PR#38 is button 37, as the buttons count from 0.
    for (int n = 1; n <= kPrPathCount; ++n) EXPECT_EQ(Marked(n), n >= 38) << n;
    EXPECT_TRUE(pr->cbMain->button(3, 37)->text().endsWith("*"));
    EXPECT_FALSE(pr->cbMain->button(3, 36)->text().endsWith("*"));
    EXPECT_TRUE(pr->cbMain->isEnabled());
    EXPECT_TRUE(pr->ToolBar1->isEnabled());
    EXPECT_FALSE(ComLockedByThisThread());
    drive->SetFault(sim::Fault::None);
}

// The drive stops answering while the Speed/Time tables go out: the window's
// thread goes on serving its events, the first block without an answer ends
// the whole command with one box that says the drive did not answer, and no
// step that failed or never ran is logged as done.
TEST_F(PrWriteDriveTest, WriteAllToADriveThatStopsEndsAtTheFirstSilentBlockWithTheWindowServed) {
    Prepare(4, kPrFirmware);
    Choose(true, true, true, true);
    drive->ClearWriteLog();
    drive->SetFaultAfterWrites(4, sim::Fault::NoReply);  // P5-20/21 go out, then silence
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    // Taking the difference before and after leaves out requests that went unanswered earlier.
    // Exactly one new one means that the command did not go on to another block once the drive was
    // silent.
    const std::uint64_t unansweredBefore = drive->Requests() - drive->Answers();
    pr->tbWriteToDrvClick();
    tick.stop();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(drive->Requests() - drive->Answers() - unansweredBefore, 1u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Write Speed,Time Setting Paramters Error!"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("The drive did not answer!"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0].find("OK"), std::string::npos) << shown[0];
    EXPECT_TRUE(panel.empty()) << panel.front();
    EXPECT_FALSE(Wrote(0x158));
    EXPECT_FALSE(Wrote(PrPathRegister(1)));
    EXPECT_TRUE(pr->cbMain->isEnabled());
    EXPECT_FALSE(ComLockedByThisThread());
    drive->SetFault(sim::Fault::None);
}

// ---------------------------------------------------------------- clipboard

TEST_F(PrModeTest, ClipboardAndReorderingMoveWordsMarksAndMemos) {
    OpenLoaded();
    for (int n = 1; n <= kPrPathCount; ++n) {
        // The data is the path's own number, which tells the paths apart after a move. The words
        // alone would not, as they repeat after 16 paths: PR#3 and PR#19 both hold 0x302.
        SetWords(n, 0x2 + 0x100u * static_cast<std::uint32_t>(n % 16), n);
        pr->paraPr.asPrMemo[static_cast<std::size_t>(n)] = "m" + std::to_string(n);
    }
    auto select = [&](int n) { pr->cbMain->setSelected(3, n - 1); };
    // Paste before any copy does nothing.
    select(7);
    pr->paste1Click();
    EXPECT_FALSE(Marked(7));
    // Copy PR#3, paste onto PR#7.
    select(3);
    pr->copy1Click();
    select(7);
    pr->paste1Click();
    EXPECT_EQ(Words(7), Words(3));
    EXPECT_TRUE(Marked(7));
    // Move up on PR#50 exchanges P7-00/P7-01 with P6-98/P6-99, memos included.
    const auto w49 = Words(49), w50 = Words(50);
    select(50);
    pr->moveup1Click();
    EXPECT_EQ(Words(49), w50);
    EXPECT_EQ(Words(50), w49);
    EXPECT_EQ(pr->paraPr.asPrMemo[49], "m50");
    // The selection goes along with the moved path, so a further move up would take the same path
    // on.
    EXPECT_EQ(pr->nNowPrNo, 49);
    EXPECT_EQ(pr->cbMain->selectedIndex(), 48);
    // Insert on PR#10 shifts 10..62 one place on and marks them.
    const auto w10 = Words(10), w62 = Words(62);
    // Inserting pushes the last path out and so asks first; the hook has to say yes.
    answer = true;
    select(10);
    pr->insert1Click();
    EXPECT_EQ(Words(11), w10);
    EXPECT_EQ(Words(63), w62);
    EXPECT_EQ(Words(10), (std::pair<std::uint32_t, std::int32_t>{0, 0}));
    EXPECT_EQ(pr->paraPr.asPrMemo[11], "m10");
    EXPECT_TRUE(pr->paraPr.asPrMemo[10].empty());
    for (int n = 10; n <= 63; ++n) EXPECT_TRUE(Marked(n)) << n;
    // Insert on PR#63 only cleans it.
    const auto w62b = Words(62);
    select(63);
    pr->insert1Click();
    EXPECT_EQ(Words(63), (std::pair<std::uint32_t, std::int32_t>{0, 0}));
    EXPECT_EQ(Words(62), w62b);
    // Clean one leaves 0 and 0, marked.
    SetWords(20, 0x3, 9);
    select(20);
    pr->delete1Click();
    EXPECT_EQ(Words(20), (std::pair<std::uint32_t, std::int32_t>{0, 0}));
    EXPECT_TRUE(Marked(20));
    // Ctrl+Down moves the current path exactly one place.
    select(30);
    const auto w30 = Words(30);
    pr->cbMainKeyUp(Qt::Key_Down, true);
    EXPECT_EQ(Words(31), w30);
    // The words and the selection must agree on 31. A selection at 32 would mean that the key had
    // also moved it on by itself.
    EXPECT_EQ(pr->nNowPrNo, 31);
}

// ---------------------------------------------------------------- the program's own questions

// Without a hook (as the program builds the window) each question opens the
// window's Yes/No box; No leaves everything as it was.
TEST_F(PrModeTest, QuestionsOpenTheWindowsOwnBox) {
    OpenLoaded();
    TPrMode_F::askYesNo = nullptr;
    // The title is shared by the whole program, so it is kept here and put back at the end for the
    // tests that follow.
    const std::string title = gProductTitle.get();
    gProductTitle = "KIVO-Soft";
    struct Box {
        std::string text, title;
        QWidget* parent = nullptr;
    };
    std::vector<Box> boxes;
    QMessageBox::StandardButton reply = QMessageBox::No;
    QTimer watch;
    // A message box runs its own event loop and holds up the click that opened it, so only a timer
    // served by that loop can press a button. The box is noted before the press, as it may be gone
    // afterwards. The answer is read at each press, so changing reply is enough for the next box.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        boxes.push_back({box->text().toStdString(), box->windowTitle().toStdString(), box->parentWidget()});
        box->button(reply)->click();
    });
    watch.start(5);
    for (int n = 1; n <= kPrPathCount; ++n) SetWords(n, 0x2, n);
    auto select = [&](int n) { pr->cbMain->setSelected(3, n - 1); };

    // Insert: No keeps PR#63, Yes shifts it out.
    select(10);
    pr->insert1Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Insert One Path would delete the last one path");
    EXPECT_EQ(boxes[0].title, "KIVO-Soft");
    EXPECT_EQ(boxes[0].parent, pr.get());
    EXPECT_EQ(Words(63).second, 63);
    EXPECT_FALSE(Marked(11));
    reply = QMessageBox::Yes;
    pr->insert1Click();
    ASSERT_EQ(boxes.size(), 2u);
    // PR#62 with its 62 has moved to the last place and the old 63 is lost, while PR#10 is left
    // empty.
    EXPECT_EQ(Words(63).second, 62);
    EXPECT_EQ(Words(10).second, 0);

    // New with a touched page, and Save over an existing file: No does nothing.
    reply = QMessageBox::No;
    pr->bModPr = true;
    pr->tbNewEditClick();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].text, "Not yet save, exit?");
    // The 10 came to PR#11 with the insert above. New would have set it to 0, so the set is
    // untouched, and the suspended worker shows that no request was started.
    EXPECT_EQ(Words(11).second, 10);
    EXPECT_TRUE(thread->Suspended());
    fileName = dir.file("kept.par");
    { std::ofstream(fileName) << "kept"; }
    pr->tbSaveClick();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[3].text, "File Existed, Overwrite it ?");
    std::ifstream in(fileName);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    EXPECT_TRUE(asked.empty());
    gProductTitle = title;
}

}  // namespace
