// The cam editor's drive commands against the simulated R7: the downloads,
// the upload, the engage monitor's lock and the EEPROM burn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QPushButton>
#include <QTableWidget>
#include <memory>
#include <thread>

#include "ecam/CamTransfer.h"
#include "ecam/ui/E_CAM.h"
#include "link/Comm_base.h"
#include "link/ZrwTestKit.h"
#include "params/ParaJobTest.h"
#include "shell/IniSettings.h"
#include "shell/Routines.h"

namespace kivo {
namespace {

using test::ParaJobTest;

// Runs the cam editor window against a simulated drive and judges each command by the registers,
// the write log and the messages it leaves. SetUp collects message texts in shown and answers yes
// to questions, so a command runs through without a person. A test calls Start or StartStreaming
// for a drive and Table for the points; the window keeps its table when the drive is replaced.
// Checks on writes rely on the log having been cleared just before the command under test.
class CamTransferTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        w = std::make_unique<TE_CAM_F>();
        w->askYesNo = [](const std::string&) { return true; };
    }
    void TearDown() override {
        // The window has to go while the message handler still stands. Members are destroyed in
        // reverse order, so without this reset shown would be gone before w, and a text sent while
        // the window closes would land in a dead vector.
        w.reset();
        SetShowMsgHandler(nullptr);
        ParaJobTest::TearDown();
    }
    // Sets the array to 800 values, addresses 0 to 799, which the range checks of the tests count
    // on. The log is cleared last, so that a test counts its own writes and none from starting up.
    void Start(std::int32_t firmware = 1003) {
        StartDrive(4, sim::Framing::RTU, firmware);
        sim::SimConfig c = drive->Config();
        c.camArray = 800;
        drive->SetConfig(c);
        drive->ClearWriteLog();
    }
    // The streaming link on a new drive: the link that tells the main window of
    // a lost port from its reader's thread.
    void StartStreaming() {
        // A test may call this several times. The old link is closed before the assignment to
        // drive below destroys the simulator at its other end.
        if (auto c = GetComm()) c->CloseCom();
        sim::SimConfig c;
        c.station = 1;
        c.baud = 921600;
        c.stopBits = 2;
        c.series = 4;
        c.firmware = 1003;
        c.zrw = true;
        c.unlockWord1 = test::kWord1;
        c.unlockWord2 = test::kWord2;
        c.camArray = 800;
        drive = std::make_unique<sim::CDriveSim>(c);
        ASSERT_TRUE(drive->Start());
        MapCom(7, drive->PtyPath());
        auto link = std::make_shared<CZRW_COMM>();
        // PortIndex counts from zero: 6 selects the port mapped as 7 above.
        link->PortIndex = 6;
        link->BaudIndex = test::kZrwBaud921600;
        link->ProtocolIndex = test::kZrwRtu8N2;
        link->Station = 1;
        ASSERT_TRUE(link->OpenCom()) << gLastError.get();
        // The link becomes the shared connection only once it is open. ASSERT_TRUE returns from
        // this helper, so a failed open never gets here; the same macro is why the helper has to
        // return void.
        gComm.store(link);
        gOnLine = true;
    }
    // A manual table of n areas whose point i holds y(i).
    void Table(int n, const std::function<std::int32_t(int)>& y) {
        // The click lays out the grid, so it comes before the cells are filled. n areas have n + 1
        // points, and point i stands in column i + 1 of row 2: Table(5, ...) fills columns 1 to 6.
        w->edAreaNo->setText(QString::number(n));
        w->bbCreatTableClick();
        for (int i = 0; i <= n; ++i) w->sgCAMtable->item(2, i + 1)->setText(QString::number(y(i)));
        w->cbCreateTable->setCurrentIndex(0);
    }
    // Counts the entries logged under exactly this address since the last ClearWriteLog. A
    // parameter's address is its group times 256 plus twice its number, with the high word one
    // address above: P5-88 is 5 * 256 + 176 = 0x05B0, its high word 0x05B1.
    int WritesAt(std::uint16_t addr) const {
        int n = 0;
        for (const auto& e : drive->WriteLog()) n += e.addr == addr;
        return n;
    }
    std::unique_ptr<TE_CAM_F> w;
    std::vector<std::string> shown;
};

TEST_F(CamTransferTest, FullDownloadWritesTheTableInPairs) {
    Start();
    // The points run from -7 to 719993. They cover a negative value and, from point 66 (65993) on,
    // values that do not fit one 16-bit word, so both words of each have to arrive.
    Table(720, [](int i) { return i * 1000 - 7; });
    w->edP581->setText("0");
    ASSERT_TRUE(w->DownloadAll()) << (shown.empty() ? "" : shown.back());
    ASSERT_EQ(shown.back(), "Download OK!");
    const auto array = drive->DataArray();
    for (int i = 0; i <= 720; ++i) ASSERT_EQ(array[static_cast<std::size_t>(i)], i * 1000 - 7) << i;
    // 360 pairs (P5-12 and P5-13) and one single value (P5-12 only).
    EXPECT_EQ(WritesAt(0x051A), 360);
    EXPECT_EQ(WritesAt(0x0518), 361);
    EXPECT_EQ(drive->Reg(0x05A4), 720);
    EXPECT_EQ(drive->Reg(0x05A2), 0);
    EXPECT_FALSE(ComLockedByThisThread());
}

TEST_F(CamTransferTest, APortLostDuringACommandIsSaidOnceByTheMainWindow) {
    std::vector<std::string> pane;
    // The handler refers to the local pane, so it must not outlive this test; the last line
    // detaches it.
    SetPaneHandler(ShellPane::AppendErr, [&](const std::string& t) {
        pane.push_back(t);
        return true;
    });
    // The table is built once, before there is a drive. Each case below replaces drive and link
    // but downloads this same table.
    Table(720, [](int i) { return i * 3; });
    w->edP581->setText("0");
    StartStreaming();
    // A drive gone silent is the window's to say.
    drive->SetFaultAfterWrites(100, sim::Fault::NoReply);
    EXPECT_FALSE(w->DownloadAll());
    EXPECT_FALSE(LinkLossSaid());
    ASSERT_EQ(shown.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a test for the prefix; the
    // reason that follows it is left open.
    EXPECT_EQ(shown[0].rfind("Download Failed! : \n", 0), 0u) << shown[0];
    EXPECT_TRUE(pane.empty()) << pane.front();

    struct Case {
        const char* name;
        int writes;  // the port vanishes after this many writes, or at the first read of P5-88 when negative
        std::function<void()> run;
        const char* text;
    } cases[] = {
        {"download", 100, [&] { EXPECT_FALSE(w->DownloadAll()); }, "Download Failed! : \n"},
        {"step 1", 50, [&] { EXPECT_FALSE(w->bbDownloadStep1Click()); }, "Wrtie CAM table data failed! \n"},
        {"step 2", -1, [&] { EXPECT_FALSE(w->bbDownloadStep2Click()); }, "Download Failed! : \n"},
        {"step 3", -1, [&] { EXPECT_FALSE(w->bbDownloadStep3Click()); }, "Download Failed! : \n"},
        {"upload", -1, [&] { EXPECT_FALSE(w->tbReadDrvClick()); }, ""},
        {"E-CAM on", -1, [&] { w->bbECAM_ON_OFF->click(); }, "Set E-CAM ON Failed! : \n"},
        {"run", -1, [&] { EXPECT_FALSE(w->bbEngageRunClick()); }, ""},
    };
    // A vanished port cannot be used again, so each case gets a new drive and link. Both message
    // lists are cleared after that, leaving only what the command itself brings about.
    for (const Case& c : cases) {
        StartStreaming();
        shown.clear();
        pane.clear();
        if (c.writes < 0)
            drive->SetFaultFromRead(0x05B0, sim::Fault::Vanish);
        else
            drive->SetFaultAfterWrites(static_cast<std::size_t>(c.writes), sim::Fault::Vanish);
        c.run();
        // The link says the loss from its reader's thread.
        ASSERT_TRUE(test::WaitFor([] { return LinkLossSaid(); }, 10000)) << c.name << ": " << gLastError.get();
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(shown.empty()) << c.name << ": " << shown.front();
        ASSERT_EQ(pane.size(), 1u) << c.name;
        EXPECT_EQ(pane[0].rfind(c.text, 0), 0u) << c.name << ": " << pane[0];
        EXPECT_EQ(gLastError.get(), pane[0]) << c.name;
        EXPECT_FALSE(ComLockedByThisThread()) << c.name;
    }
    // A command given after the loss was said is refused in a box of its own.
    EXPECT_FALSE(w->bbDownloadStep3Click());
    // shown was empty and pane held one text after the last case: the refusal adds one box and
    // leaves the pane as it was.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(pane.size(), 1u);
    SetPaneHandler(ShellPane::AppendErr, nullptr);
}

TEST_F(CamTransferTest, TableMustEndInsideTheArray) {
    Start();
    Table(5, [](int i) { return i; });
    // Six values from 794 end on 799, the array's last address; from 795 they do not fit.
    for (auto [start, fits] : {std::pair{794, true}, std::pair{795, false}}) {
        // 1 stands for the step 1 button and 4 for the full download. Both have to keep the limit,
        // and the log is cleared for each run so that an empty one proves the refusal came before
        // any write.
        for (int step : {1, 4}) {
            shown.clear();
            drive->ClearWriteLog();
            w->edP581->setText(QString::number(start));
            const bool ok = step == 1 ? w->bbDownloadStep1Click() : w->DownloadAll();
            EXPECT_EQ(ok, fits) << start << " step " << step << ": " << shown.back();
            if (!fits) {
                EXPECT_NE(shown.back().find("P5-10(800)"), std::string::npos) << shown.back();
                EXPECT_TRUE(drive->WriteLog().empty());
            }
        }
    }
}

TEST_F(CamTransferTest, AnyCamCommandRefusesEveryDownloadBeforeItsFirstWrite) {
    Start();
    Table(5, [](int i) { return i; });
    // The command is the lowest hex digit of P5-88. The engage panel test shows a running cam with
    // 1; here 5 is enough to refuse every download.
    drive->SetReg(0x05B0, 0x0005);
    drive->ClearWriteLog();
    EXPECT_FALSE(w->DownloadAll());
    EXPECT_EQ(shown.back(), "Download Failed! : \nE-CAM is ON! Please turn it off, and then download again!");
    EXPECT_FALSE(w->bbDownloadStep1Click());
    EXPECT_EQ(shown.back(), "E-CAM command now is ON!");
    EXPECT_FALSE(w->bbDownloadStep2Click());
    EXPECT_FALSE(w->bbDownloadStep3Click());
    EXPECT_EQ(shown.back(), "Download Failed! : \nE-CAM command now is ON!");
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(CamTransferTest, UploadGivesBackWhatWasDownloaded) {
    Start();
    Table(7, [](int i) { return i * i * 100 - 50; });
    w->edP581->setText("20");
    w->edP583->setText("3");
    w->edP584->setText("7200");
    w->edP585->setText("2");
    w->edP590->setText("4");
    w->edP591->setText("5");
    w->cbP588_U_1->click();
    w->gbP588_Y->setCurrentIndex(2);
    ASSERT_TRUE(w->DownloadAll()) << shown.back();
    // Set in the drive directly, as U = 1 does not call for P5-92 in the download. The 77 expected
    // below can only have come from the upload.
    drive->SetReg(0x05B8, 77);  // P5-92
    const std::vector<std::int32_t> sent = w->TblInf.pY;

    // Puts the window back to a new table of 5 areas, so the 7 areas and the values checked below
    // must come from the drive and not from what was typed above.
    w->tbNewEditClick();
    ASSERT_EQ(w->edAreaNo->text(), "5");
    ASSERT_TRUE(w->tbReadDrvClick()) << shown.back();
    EXPECT_EQ(w->edAreaNo->text(), "7");
    EXPECT_EQ(w->edP581->text(), "20");
    EXPECT_EQ(w->edP583->text(), "3");
    EXPECT_EQ(w->edP584->text(), "7200");
    EXPECT_EQ(w->edP585->text(), "2");
    EXPECT_EQ(w->edP590->text(), "4");
    EXPECT_EQ(w->edP591->text(), "5");
    EXPECT_EQ(w->edP592V->text(), "77");
    EXPECT_EQ(w->gbP588_Y->currentIndex(), 2);
    EXPECT_TRUE(w->cbP588_U_1->isChecked());
    EXPECT_FALSE(w->cbP588_U_0->isChecked());
    EXPECT_EQ(w->TblInf.pY, sent);
    for (int i = 0; i <= 7; ++i)
        EXPECT_EQ(w->sgCAMtable->item(2, i + 1)->text().toInt(), sent[static_cast<std::size_t>(i)]);
    EXPECT_EQ(w->stWorkVer->text(), "Work Version:1003");
}

// P5-88 read with Y, Z and BA beyond their lists: the lists show no choice
// and the step 3 download keeps those parts while U changes.
TEST_F(CamTransferTest, EngageListsWithoutChoiceKeepTheDrivesParts) {
    Start();
    Table(5, [](int i) { return i; });
    // Gives the drive a table with a valid area count first; without one the upload would be
    // refused before it reached the lists.
    ASSERT_TRUE(w->DownloadAll()) << shown.back();
    drive->SetReg(0x05B0, 0x0470);  // Y 7, Z 4
    drive->SetReg(0x05B1, 0x0050);  // BA: PR80
    ASSERT_TRUE(w->tbReadDrvClick()) << shown.back();
    for (QComboBox* c : {w->gbP588_Y, w->gbP588_Z, w->cbP588_BA})
        EXPECT_EQ(c->currentIndex(), -1) << c->objectName().toStdString();
    w->cbP588_U_1->click();
    ASSERT_TRUE(w->bbDownloadStep3Click()) << shown.back();
    // U is the top hex digit of the word: 0x0470 with U = 1 becomes 0x1470. A word put together
    // from the lists alone would have lost the 7 and the 4.
    EXPECT_EQ(drive->Reg(0x05B0), 0x1470);
    EXPECT_EQ(drive->Reg(0x05B1), 0x0050);
}

TEST_F(CamTransferTest, RefusedUploadLeavesTheWindowAsItWas) {
    // Two separate reasons to refuse: 800 areas are more than the 720 allowed, and in the second
    // case the count of 5 is valid but the protection register reads 0.
    for (auto [firmware, areas, protection] : {std::tuple{1003, 800, 1}, std::tuple{1026, 5, 0}}) {
        Start(firmware);
        drive->SetReg(0x05A4, static_cast<std::uint16_t>(areas));
        drive->SetReg(0x050A, static_cast<std::uint16_t>(protection));
        Table(6, [](int i) { return 10 * i; });
        shown.clear();
        const auto before = w->TblInf.pY;
        EXPECT_FALSE(w->tbReadDrvClick());
        ASSERT_EQ(shown.size(), 1u);
        if (protection == 0)
            EXPECT_EQ(shown[0], "Password protection has been enabled!\nIt can't load parameter from Drive!");
        else
            EXPECT_NE(shown[0].find("5~720"), std::string::npos) << shown[0];
        EXPECT_EQ(w->edAreaNo->text(), "6");
        EXPECT_EQ(w->TblInf.pY, before);
        // 6 areas have 7 points, and one column stands to their left: 8 columns.
        EXPECT_EQ(w->sgCAMtable->columnCount(), 8);
        EXPECT_EQ(w->nCamPara[1], 0);
        EXPECT_FALSE(ComLockedByThisThread());
        // The link is closed before its drive is destroyed, as the next round starts a new pair.
        if (auto c = GetComm()) c->CloseCom();
        drive.reset();
    }
}

TEST_F(CamTransferTest, StepDownloadsWriteTheirParameters) {
    Start();
    Table(5, [](int i) { return i; });
    // Step 1 in the manual way writes neither P5-83 nor P5-84; "0.001" is 1000.
    w->cbP519->setCurrentIndex(3);
    ASSERT_TRUE(w->bbDownloadStep1Click()) << shown.back();
    EXPECT_EQ(drive->Reg(0x0526), 1000);
    EXPECT_EQ(WritesAt(0x05A6), 0);

    // Step 2 in the manual way writes P5-83/84 and P5-19 by its definition.
    struct Case {
        int attr;
        const char* text;
        std::int32_t want;  // -1: P5-19 not written
    };
    // The attribute decides the factor: 0x2007 turns 1.5 into 1500000 (times 1000000), 0x0004
    // turns it into 1500 (times 1000). With 0x0404 P5-19 is left alone, while P5-83 is still
    // written and the step still succeeds.
    for (const Case& c : {Case{0x2007, "1.5", 1500000}, Case{0x0004, "1.5", 1500}, Case{0x2007, "0.3", 300000},
                          Case{0x0404, "1.5", -1}}) {
        sim::SimConfig cfg = drive->Config();
        cfg.p519Attr = c.attr;
        drive->SetConfig(cfg);
        drive->ClearWriteLog();
        w->edP519->setText(c.text);
        ASSERT_TRUE(w->bbDownloadStep2Click()) << shown.back();
        EXPECT_EQ(shown.back(), "Download OK!");
        EXPECT_EQ(WritesAt(0x05A6), 1);
        if (c.want < 0) {
            EXPECT_EQ(WritesAt(0x0526), 0);
        } else {
            // The low word is at 0x0526 and the high word at 0x0527: 1500000 is 0x0016E360, stored
            // as 0xE360 and 0x0016.
            std::int32_t v = static_cast<std::int32_t>(drive->Reg(0x0527) << 16 | drive->Reg(0x0526));
            EXPECT_EQ(v, c.want) << c.text;
        }
    }
    // A failed definition read is reported, not passed over as "Download OK!".
    drive->SetFault(sim::Fault::Exception, -1, 2);
    w->edP519->setText("1");
    EXPECT_FALSE(w->bbDownloadStep2Click());
    drive->SetFault(sim::Fault::None);

    // Step 3: U = 1 + 4 + 8 writes P5-89 and P5-92; "never" gives U = 0 alone.
    drive->ClearWriteLog();
    w->cbP588_U_1->click();
    w->cbP588_U_2->click();
    // With choice 1 in this list the U_2 box counts as 4, which makes 1 + 4 + 8 = 13 in the top
    // digit.
    w->rgP588_U2->setCurrentIndex(1);
    w->cbP588_U_8->click();
    w->edP589->setText("360");
    w->edP592V->setText("90");
    ASSERT_TRUE(w->bbDownloadStep3Click()) << shown.back();
    EXPECT_EQ((drive->Reg(0x05B0) >> 12) & 0xF, 13);
    EXPECT_EQ(drive->Reg(0x05B2), 360);
    EXPECT_EQ(drive->Reg(0x05B8), 90);
    w->cbP588_U_0->click();
    // Cleared between the two downloads, since the first one did write P5-89 and would spoil the
    // count of 0 below.
    drive->ClearWriteLog();
    ASSERT_TRUE(w->bbDownloadStep3Click());
    EXPECT_EQ((drive->Reg(0x05B0) >> 12) & 0xF, 0);
    EXPECT_EQ(WritesAt(0x05B2), 0);
}

TEST_F(CamTransferTest, ClearingTheEngagePanelGivesTheLockBack) {
    Start();
    drive->SetReg(0x05B0, 0x0001);
    drive->SetReg(0x05B1, 0x1000);
    w->cbEngagePanel->setChecked(true);
    // setChecked does not emit clicked, so the click handler is called by hand, as is the timer's
    // below.
    w->cbEngagePanelClick();
    ASSERT_TRUE(w->EngageHeld());
    w->Timer1Timer();
    EXPECT_EQ(w->bbEngageRun->text(), "STOP");
    ASSERT_TRUE(w->bbEngageRunClick());
    EXPECT_EQ(drive->Reg(0x05B0) & 0xF, 0);
    w->Timer1Timer();
    EXPECT_EQ(w->bbEngageRun->text(), "RUN");
    w->cbEngagePanel->setChecked(false);
    w->cbEngagePanelClick();
    EXPECT_FALSE(w->EngageHeld());
    bool got = false;
    // The lock belongs to a thread, so a second one has to ask for it to show that the window's
    // thread let go. It gives the lock back itself, and join comes before got is read, which keeps
    // the two threads from touching it at once.
    std::thread worker([&] {
        got = LockCom(COMLOCK_PARA_THREAD);
        if (got) UnlockCom();
    });
    worker.join();
    EXPECT_TRUE(got);
}

TEST_F(CamTransferTest, BurnEndsOn999OrAfterItsTimeOut) {
    Start();
    // Without the command pair in the settings nothing is written.
    w->bbBurnToROMClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("EepromBurnWord1"), std::string::npos) << shown[0];
    EXPECT_TRUE(drive->WriteLog().empty());

    IniSettings()->WriteString("DriveAccess", kEepromBurnWord1Key, "0x1111");
    IniSettings()->WriteString("DriveAccess", kEepromBurnWord2Key, "0x2222");
    sim::SimConfig cfg = drive->Config();
    cfg.burnWord1 = 0x1111;
    cfg.burnWord2 = 0x2222;
    // The drive is done at once, so the times checked below are the window's own: no poll at 800
    // ms, the answer found at 5000 ms, and the message and the enabled window seen after the tick
    // at 5800 ms.
    cfg.burnMs = 0;
    drive->SetConfig(cfg);
    drive->SetDataArray({3, 1, 4});
    // Moves the start of the burn into the past and runs the timer's handler once, so a wait of 15
    // s is tested without waiting. Each call sets the elapsed time anew; the times do not add up.
    auto tick = [&](int msAgo) {
        w->nBurnStartTick = std::chrono::steady_clock::now() - std::chrono::milliseconds(msAgo);
        w->Timer2Timer();
    };
    shown.clear();
    ASSERT_TRUE(w->bbBurnToROMClick());
    EXPECT_EQ(drive->Burns(), 1);
    EXPECT_EQ(drive->BurnedArray()[2], 4);
    tick(800);  // before 5 s: no poll
    EXPECT_FALSE(w->bBurnOK);
    EXPECT_FALSE(w->isEnabled());
    tick(5000);
    EXPECT_TRUE(w->bBurnOK);
    tick(5800);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Burn E-CAM table OK!");
    EXPECT_TRUE(w->isEnabled());

    // A drive that never answers 999.
    cfg.burnMs = 600000;
    drive->SetConfig(cfg);
    shown.clear();
    ASSERT_TRUE(w->bbBurnToROMClick());
    tick(14900);
    EXPECT_TRUE(shown.empty());
    tick(15000);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Burn E-CAM table Failed! Time out=1");

    // Servo on: refused before the command pair.
    drive->SetServoOn(true);
    drive->ClearWriteLog();
    shown.clear();
    EXPECT_FALSE(w->bbBurnToROMClick());
    EXPECT_EQ(shown.back(), "Burn E-CAM table Failed! : \nServo is ON now! Please set Servo off!");
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(CamTransferTest, TableFromTheDataArray) {
    Start();
    std::vector<std::int32_t> array(800);
    // Each value tells its address, so a read from the wrong place shows: address 30 holds -3700,
    // address 36 holds -3640 and address 799 holds 3990.
    for (int i = 0; i < 800; ++i) array[static_cast<std::size_t>(i)] = i * 10 - 4000;
    array[31] = -70000;  // high word with its top bit set
    drive->SetDataArray(array);
    // Start and amount are two words each, low word first. The high words are set to 0 so that
    // nothing is left over in them.
    auto setCapture = [&](int start, int amount) {
        drive->SetReg(0x0548, static_cast<std::uint16_t>(start));
        drive->SetReg(0x0549, 0);
        drive->SetReg(0x054C, static_cast<std::uint16_t>(amount));
        drive->SetReg(0x054D, 0);
    };
    // Capture route: 6 values are refused, 7 load 6 areas from the capture start.
    setCapture(30, 6);
    EXPECT_FALSE(w->bbRAryClick());
    EXPECT_EQ(shown.back(), "The CAP array size is 0, it can't be loaded!");
    setCapture(30, 7);
    drive->ClearWriteLog();
    ASSERT_TRUE(w->bbRAryClick()) << shown.back();
    EXPECT_EQ(w->edAreaNo->text(), "6");
    EXPECT_EQ(w->sgCAMtable->item(2, 1)->text(), "-3700");
    EXPECT_EQ(w->sgCAMtable->item(2, 2)->text(), "-70000");
    EXPECT_EQ(w->sgCAMtable->item(2, 7)->text(), "-3640");  // odd count: the last value alone
    ASSERT_FALSE(drive->WriteLog().empty());
    // The capture start has to be written as the read address before the values are fetched, so it
    // is the first entry in the log.
    EXPECT_EQ(drive->WriteLog().front().addr, 0x0516);
    EXPECT_EQ(drive->WriteLog().front().value, 30);
    EXPECT_EQ(w->stCAPinf->text(), "CAP array start addr.=30,  CAP array size=7");
    // A capture area that runs past the array is refused before any read.
    setCapture(795, 7);
    EXPECT_FALSE(w->bbRAryClick());
    EXPECT_EQ(shown.back(), "The size for reading from array is out of data array size!");

    // Address route.
    w->rbLoadFromAryAdr->setChecked(true);
    w->edFromAreaNo->setText("720");
    EXPECT_EQ(w->edSize->text(), "721");
    EXPECT_EQ(w->StaticText14->text(), "");
    // The last start that fits: 721 values from 79 end on 799.
    w->edAdr->setText("79");
    ASSERT_TRUE(w->bbRAryClick()) << shown.back();
    EXPECT_EQ(w->sgCAMtable->columnCount(), 722);
    EXPECT_EQ(w->sgCAMtable->item(2, 721)->text(), QString::number(799 * 10 - 4000));
    const auto requests = drive->Requests();
    w->edFromAreaNo->setText("721");
    EXPECT_EQ(w->edSize->text(), "722");
    EXPECT_EQ(w->StaticText14->text(), "Area size out of range! Must in 5~720.");
    EXPECT_FALSE(w->bbRAryClick());
    EXPECT_EQ(shown.back(), "Data size  must be 6~721!");
    EXPECT_EQ(drive->Requests(), requests);  // refused before the drive is asked
    w->edFromAreaNo->setText("20");
    // 20 areas are a valid size, so only the negative address can be the reason for this refusal.
    w->edAdr->setText("-1");
    EXPECT_FALSE(w->bbRAryClick());
    EXPECT_EQ(drive->Requests(), requests);

    // A failing read half-way leaves table and grid as they were.
    w->edAdr->setText("0");
    w->edFromAreaNo->setText("300");
    const auto before = w->TblInf.pY;
    const QString cell = w->sgCAMtable->item(2, 5)->text();
    // 301 values are asked for, so the read breaks off after some have arrived. The table must not
    // take them in piece by piece: the grid keeps the 722 columns of the load of 720 areas above.
    drive->FailReadAfter(100);
    EXPECT_FALSE(w->bbRAryClick());
    drive->FailReadAfter(0);
    EXPECT_EQ(shown.back().rfind("Read CAM Table Data failed! \n", 0), 0u) << shown.back();
    EXPECT_EQ(w->sgCAMtable->columnCount(), 722);
    EXPECT_EQ(w->sgCAMtable->item(2, 5)->text(), cell);
    EXPECT_EQ(w->TblInf.pY, before);
    EXPECT_FALSE(ComLockedByThisThread());
}

// Checks the scaling function alone, with neither window nor drive. 5000 with 0x2007 would be
// 5000000000, above the 32-bit limit of 2147483647, so it reports that nothing is to be written;
// out is compared only where a value is.
TEST(CamScaleP519, DecimalsOfTheDefinition) {
    struct Case {
        double v;
        std::uint16_t attr;
        bool writes;
        std::int32_t want;
    } cases[] = {{1.5, 0x2007, true, 1500000}, {1.5, 0x0004, true, 1500}, {0.3, 0x2007, true, 300000},
                 {2, 0x0000, true, 2},         {1.5, 0x0404, false, 0},   {5000, 0x2007, false, 0}};
    for (const Case& c : cases) {
        std::int32_t out = 0;
        std::string err;
        EXPECT_EQ(CamScaleP519(c.v, c.attr, out, err), c.writes) << c.v;
        if (c.writes) EXPECT_EQ(out, c.want);
    }
}

}  // namespace
}  // namespace kivo
