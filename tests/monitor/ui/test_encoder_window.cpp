// The alarm viewer's encoder pages under the offscreen platform against the
// simulated drive's encoder: the error table, the two read/write methods,
// the flash dump and the pages shown by the developer box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <chrono>
#include <memory>
#include <thread>

#include "monitor/Encoder_ds.h"
#include "monitor/ui/Alarm.h"
#include "params/ParaJobTest.h"
#include "shell/IniSettings.h"
#include "shell/Routines.h"
#include "shell/ui/Controls.h"
#include "WindowFit.h"

namespace kivo {
namespace {

using test::ParaJobTest;
using Clock = std::chrono::steady_clock;
using Cmd = sim::EncoderCommand;

class EncoderWindowTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        const char* words[3] = {"0x0A01", "0x0B02", "0x0C03"};
        for (int k = 0; k < 3; ++k) IniSettings()->WriteString("DriveAccess", kMailboxWordKeys[k], words[k]);
        SetEncoderWaitPercent(0);
        StartDrive(4);
        auto c = drive->Config();
        c.encoderUnlock = {0x0A01, 0x0B02, 0x0C03};
        c.encoderMemory = true;
        drive->SetConfig(c);
        w = std::make_unique<TAlarm_f>();
        w->show();
        drive->ClearWriteLog();
    }
    void TearDown() override {
        w->close();
        QApplication::processEvents();
        w.release();  // freed by its close
        SetEncoderWaitPercent(100);
        SetShowMsgHandler(nullptr);
        ParaJobTest::TearDown();
    }
    // Runs the event loop until a message is shown (or 20 s pass).
    void WaitForMessage(std::size_t count = 1) {
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (shown.size() < count && Clock::now() < end) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static std::string Cell(QTableWidget* g, int r, int c) {
        auto* it = g->item(r, c);
        return it ? it->text().toStdString() : std::string();
    }
    std::unique_ptr<TAlarm_f> w;
    std::vector<std::string> shown;
};

TEST_F(EncoderWindowTest, ErrorTableReadsEepromWords48To239InOrderAndStopsBetweenWords) {
    drive->SetEncoderEeprom(48, 0xFFFE);
    w->bbShowEncErrClick();
    WaitForMessage();
    ASSERT_EQ(shown, std::vector<std::string>{"Read OK!"});
    const auto cmds = drive->EncoderCommands();
    ASSERT_EQ(cmds.size(), 192u);
    for (std::size_t k = 0; k < cmds.size(); ++k) EXPECT_EQ(cmds[k], (Cmd{10, 48 + static_cast<std::uint32_t>(k), 0}));
    EXPECT_EQ(Cell(w->sgEncErr, 2, 1), "-2");
    EXPECT_EQ(Cell(w->sgEncErr, 2, 16), std::to_string(0x1000 + 63));
    EXPECT_EQ(Cell(w->sgEncErr, 13, 16), std::to_string(0x1000 + 239));
    EXPECT_EQ(Cell(w->sgEncErr, 13, 0), "Group 12 Error");
    EXPECT_EQ(Cell(w->sgEncErr, 0, 16), "enc_warn : enc_err");
    EXPECT_EQ(w->ProgressBar1->value(), 192);

    // A second press while reading stops the read before its next word.
    drive->ClearWriteLog();
    shown.clear();
    SetEncoderWaitPercent(100);
    w->bbShowEncErrClick();
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (drive->EncoderCommands().size() < 192 + 3 && Clock::now() < end) QApplication::processEvents();
    w->bbShowEncErrClick();
    WaitForMessage();
    ASSERT_EQ(shown, std::vector<std::string>{"Read OK!"});
    const std::size_t read = drive->EncoderCommands().size() - 192;
    EXPECT_GE(read, 3u);
    EXPECT_LT(read, 10u);
    EXPECT_FALSE(w->EncReading());
    EXPECT_EQ(Cell(w->sgEncErr, 2, static_cast<int>(read) + 1), "");
    // The port is free again.
    std::thread other([] {
        EXPECT_TRUE(LockCom(0x999));
        UnlockCom();
    });
    other.join();
}

TEST_F(EncoderWindowTest, MethodOneReadsConsecutiveIndexesAndBoundsItsInput) {
    w->edEncIdx->setText("100");
    w->edWordNo->setText("3");
    w->bbExeEncCmdClick();
    ASSERT_TRUE(shown.empty()) << shown[0];
    EXPECT_EQ(drive->EncoderCommands(), (std::vector<Cmd>{{10, 100, 0}, {10, 101, 0}, {10, 102, 0}}));
    EXPECT_EQ(Cell(w->sgRWrlt, 1, 3), "4198[0x1066], 0[0x0000]");
    EXPECT_EQ(Cell(w->sgRWrlt, 2, 0), "                ASCII");
    EXPECT_EQ(Cell(w->sgRWrlt, 2, 1), std::string("[\x10"
                                                  "d],[") +
                                          '\0' + '\0' + "]");
    EXPECT_EQ(w->sgRWrlt->rowCount(), 5);
    EXPECT_EQ(w->sgRWrlt->columnCount(), 7);

    struct Case {
        const char *index, *value, *wordNo;
        int entry;
        const char* error;
    } bad[] = {
        {"100", "", "257", 1, "  Input Error!!"},  // would hold the port for hours
        {"100", "", "0", 1, "  Input Error!!"},
        {"x", "", "1", 1, "  Input Error!!"},
        {"100", "x", "1", 0, "  Input Error!!"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.wordNo);
        shown.clear();
        drive->ClearWriteLog();
        w->edEncIdx->setText(c.index);
        w->edEncVal->setText(c.value);
        w->edWordNo->setText(c.wordNo);
        w->rgEncCmd->setItemIndex(c.entry);
        w->bbExeEncCmdClick();
        EXPECT_EQ(shown, std::vector<std::string>{c.error});
        EXPECT_TRUE(drive->WriteLog().empty());
    }

    // A write takes one word whatever the count says.
    shown.clear();
    w->rgEncCmd->setItemIndex(0);
    w->edEncIdx->setText("7");
    w->edEncVal->setText("4660");
    w->edWordNo->setText("5");
    w->bbExeEncCmdClick();
    ASSERT_TRUE(shown.empty()) << shown[0];
    EXPECT_EQ(w->edWordNo->text(), "1");
    EXPECT_EQ(drive->EncoderEeprom(7), 4660);
    EXPECT_EQ(drive->EncoderEeprom(8), 0x1000 + 8);
}

TEST_F(EncoderWindowTest, MethodTwoSendsOneCommandWithBytesInRange) {
    struct Case {
        const char *b1, *b2, *b3, *cmd, *error;
    } bad[] = {
        {"256", "0", "0", "10", "Byte1 Input Error!"},
        {"10", "256", "0", "10", "Byte2 or Byte3 Input Error!"},  // would spill into Byte3
        {"10", "0", "-1", "10", "Byte2 or Byte3 Input Error!"},
        {"10", "0", "0", "x", "ID CMD Input Error!"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.error);
        shown.clear();
        w->edByte1->setText(c.b1);
        w->edByte2->setText(c.b2);
        w->edByte3->setText(c.b3);
        w->edIDCMD->setText(c.cmd);
        w->BitBtn2Click();
        EXPECT_EQ(shown, std::vector<std::string>{c.error});
        EXPECT_TRUE(drive->WriteLog().empty());
    }
    shown.clear();
    w->edByte1->setText("12");
    w->edByte2->setText("0x");
    w->BitBtn2Click();
    EXPECT_EQ(shown, std::vector<std::string>{"Byte2 or Byte3 Input Error!"});
    shown.clear();
    w->edByte2->setText("255");
    w->edByte3->setText("1");
    w->edIDCMD->setText("11");
    w->BitBtn2Click();
    ASSERT_TRUE(shown.empty()) << shown[0];
    EXPECT_EQ(drive->EncoderCommands(), (std::vector<Cmd>{{11, 12, 0x01FF}}));
    w->edIDCMD->setText("10");
    w->BitBtn2Click();
    w->BitBtn3Click();  // the result of reading EEPROM word 12
    EXPECT_EQ(w->stByte[1]->text(), "Byte2=12[0x0C]");
    EXPECT_EQ(w->stByte[2]->text(), "Byte3=16[0x10]");
}

TEST_F(EncoderWindowTest, FlashDumpSixteenWordsPerRow) {
    w->rgShow->setItemIndex(0);
    w->BitBtn5Click();
    ASSERT_EQ(shown, std::vector<std::string>{"Read Flash OK!"});
    EXPECT_EQ(w->sgFlash->rowCount(), 82);
    EXPECT_EQ(Cell(w->sgFlash, 34, 0), "Page2: idx16");
    EXPECT_EQ(Cell(w->sgFlash, 34, 1), "16: 528[0x0210]");
    EXPECT_EQ(Cell(w->sgFlash, 34, 16), "31: 543[0x021F]");
    shown.clear();
    w->rgShow->setItemIndex(1);
    w->BitBtn5Click();
    EXPECT_EQ(Cell(w->sgFlash, 0, 5), "Page4");
    EXPECT_EQ(Cell(w->sgFlash, 256, 5), "1279[0x04FF]");
}

// The port vanishes while the table is read: the read ends, and its failure
// goes to the error pane; the box is the main window's.
TEST_F(EncoderWindowTest, AVanishedPortEndsTheTableReadWithoutASecondBox) {
    std::vector<std::string> errors;
    SetPaneHandler(ShellPane::AppendErr, [&](const std::string& t) { return errors.push_back(t), true; });
    SetEncoderWaitPercent(100);
    w->bbShowEncErrClick();
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (drive->EncoderCommands().size() < 3 && Clock::now() < end) QApplication::processEvents();
    drive->SetFault(sim::Fault::Vanish);
    const auto stop = Clock::now() + std::chrono::seconds(30);
    while (w->EncReading() && Clock::now() < stop) QApplication::processEvents();
    SetPaneHandler(ShellPane::AppendErr, nullptr);
    EXPECT_FALSE(w->EncReading());
    EXPECT_TRUE(LinkLossSaid());
    EXPECT_TRUE(shown.empty()) << shown.front();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Read Failed! : \n", 0), 0u) << errors[0];
}

TEST_F(EncoderWindowTest, UnsetMailboxWordsWriteNothing) {
    IniSettings()->DeleteKey("DriveAccess", kMailboxWordKeys[1]);
    w->bbShowEncErrClick();
    WaitForMessage();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Read Failed! : \n", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find(kMailboxWordKeys[1]), std::string::npos) << shown[0];
    w->bbExeEncCmdClick();
    w->BitBtn2Click();
    w->BitBtn5Click();
    EXPECT_EQ(shown.size(), 4u);
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_TRUE(drive->EncoderCommands().empty());
}

TEST_F(EncoderWindowTest, ToolPagesFollowTheDeveloperBox) {
    bool on = false;
    w->EncRWEnabled = [&] { return on; };
    w->FormActivate();
    QTabWidget* p = w->PageControl1;
    EXPECT_TRUE(p->isTabVisible(p->indexOf(w->tbEncErr)));
    EXPECT_FALSE(p->isTabVisible(p->indexOf(w->tsEncEditor)));
    EXPECT_FALSE(p->isTabVisible(p->indexOf(w->tsECDflash)));
    on = true;
    w->ShowEncPages();
    EXPECT_TRUE(p->isTabVisible(p->indexOf(w->tsEncEditor)));
    EXPECT_TRUE(p->isTabVisible(p->indexOf(w->tsECDflash)));
}

// Every page of the viewer, the developer's included, at its opening size:
// nothing cut or covered, and English texts only.
TEST_F(EncoderWindowTest, EveryPageFitsInEnglish) {
    w->EncRWEnabled = [] { return true; };
    w->FormActivate();
    QTabWidget* p = w->PageControl1;
    EXPECT_LE(w->minimumSizeHint().height(), 695);
    for (int i = 0; i < p->count(); ++i) {
        if (!p->isTabVisible(i)) continue;
        p->setCurrentIndex(i);
        QApplication::processEvents();
        for (const std::string& f : test::CheckWindowFit(w.get())) ADD_FAILURE() << p->tabText(i).toStdString() << ": " << f;
    }
}

}  // namespace
}  // namespace kivo
