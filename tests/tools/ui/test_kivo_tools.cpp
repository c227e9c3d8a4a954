// The developer tools window under the offscreen platform: the INI viewer
// and scratch pad, the log memos, and the drive test page's end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "platform/office/Office.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "tools/DevToolsSim.h"
#include "tools/ui/KIVO_Tools.h"

namespace kivo {
namespace {

// Reads the raw bytes, so the final line end that a save adds is part of what the tests compare.
std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Opens the real window but replaces its messages, file picker and yes/no question with hooks, so
// no dialog waits for a user. The hooks read picked and answer when they are called, so a test can
// set them after SetUp.
class KivoToolsWindowTest : public test::DevToolsTest {
protected:
    void SetUp() override {
        DevToolsTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        w = new TKIVO_Tools_F;
        w->pickFile = [this](bool) { return picked; };
        w->askYesNo = [this](const std::string& q) {
            questions.push_back(q);
            return answer;
        };
        w->show();
    }
    void TearDown() override {
        // A test that closes the window itself must set w to null, since the window is freed by
        // closing. Pending events run before the handler and the base fixture go.
        if (w) w->close();
        QApplication::processEvents();
        // The handler captures this fixture and would be left with a dangling pointer once the
        // test object is destroyed.
        SetShowMsgHandler(nullptr);
        DevToolsTest::TearDown();
    }
    TKIVO_Tools_F* w = nullptr;  // freed by its close
    std::vector<std::string> shown, questions;
    std::string picked;
    bool answer = false;
};

TEST_F(KivoToolsWindowTest, TheViewerShowsTheSecondFileAndItsSections) {
    EXPECT_TRUE(FormOpen(FormId::KIVO_Tools));
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet2);
    dir.write("a.ini", "[A1]\nx=1\n");
    dir.write("b.ini", "[ B2 ]\n12.0=OK\n12.1=確定\n[C3]\n");
    w->Edit1->setText(QString::fromStdString(dir.file("a.ini")));
    w->Button1Click();
    w->Edit1->setText(QString::fromStdString(dir.file("b.ini")));
    w->Button1Click();
    // Two entries, B2 and C3, mean that the second file replaced the list from a.ini. The blanks
    // in [ B2 ] are trimmed for the list, while Memo1 keeps the raw text.
    ASSERT_EQ(w->ListBox1->count(), 2);
    EXPECT_EQ(w->ListBox1->item(0)->text(), "B2");
    EXPECT_EQ(w->Memo1->toPlainText().toStdString(), "[ B2 ]\n12.0=OK\n12.1=確定\n[C3]\n");
    EXPECT_EQ(w->PageControl2->currentWidget(), w->TabSheet4);
    // With nothing chosen, listing and appending do nothing.
    w->Button2Click();
    w->Button3Click();
    EXPECT_EQ(w->Memo2->toPlainText(), "");
    w->ListBox1->setCurrentRow(0);
    // A chosen name with blanks around it still finds its section, and the header written to Memo2
    // is the trimmed [B2].
    w->ListBox1->item(0)->setText("  B2  ");
    w->Button2Click();
    ASSERT_EQ(w->ListBox3->count(), 2);
    EXPECT_EQ(w->ListBox3->item(1)->text(), "12.1=確定");
    w->Button3Click();
    EXPECT_EQ(w->Memo2->toPlainText().toStdString(), "[B2]\n12.0=OK\n12.1=確定");
    EXPECT_EQ(w->PageControl2->currentWidget(), w->TabSheet7);
    // A missing file: no sections, the raw text stays.
    w->Edit1->setText(QString::fromStdString(dir.file("none.ini")));
    w->Button1Click();
    // The list covers the whole test, so it also proves that the two clicks without a choice gave
    // no message.
    EXPECT_EQ(shown, (std::vector<std::string>{"Can't access File"}));
    EXPECT_EQ(w->ListBox1->count(), 0);
    EXPECT_NE(w->Memo1->toPlainText().indexOf("[C3]"), -1);
}

TEST_F(KivoToolsWindowTest, SaveAsksBeforeCoveringAFileAndWritesExactlyTheScratchPad) {
    dir.write("out.ini", "old");
    picked = dir.file("out.ini");
    w->Memo2->setPlainText("[S]\nk=v");
    // Answering no must leave the file as it was. The second click asks again, writes the pad and
    // ends its last line with a line break.
    answer = false;
    w->Button4Click();
    EXPECT_EQ(questions, (std::vector<std::string>{"File Exist!\n Cover it?"}));
    EXPECT_EQ(Slurp(picked), "old");
    answer = true;
    w->Button4Click();
    EXPECT_EQ(Slurp(picked), "[S]\nk=v\n");
    w->ClearClick();
    EXPECT_EQ(w->Memo2->toPlainText(), "");
}

TEST_F(KivoToolsWindowTest, ClearAllMemoEmptiesTheThreeLogsOnlyAndTheTestButtonsStayDisabled) {
    w->BitBtn11Click();
    for (QPlainTextEdit* m : {w->Memo4, w->Memo5, w->Memo6}) EXPECT_EQ(m->toPlainText(), "");
    // These two memos keep the text they start with, which is why other tests expect their logs to
    // begin with "Memo3" or "Memo7".
    EXPECT_EQ(w->Memo3->toPlainText(), "Memo3");
    EXPECT_EQ(w->Memo7->toPlainText(), "Memo7");
    for (QPushButton* b : {w->Button6, w->Button7, w->Button8, w->Button9, w->Button10, w->Button11})
        EXPECT_FALSE(b->isEnabled());
}

TEST_F(KivoToolsWindowTest, ClosingAfterSvpwmAndForceServoOnGivesTheDriveBack) {
    Start();
    w->edH215->setText("9");
    w->BitBtn7Click();
    w->CheckBox4->setChecked(true);
    // In Qt setChecked does not emit clicked, so the handler is called by hand after the state is
    // set; it has to see the box already checked.
    w->CheckBox4Click();
    EXPECT_EQ(w->Memo7->toPlainText().toStdString(), "Memo7\nok!\nok!");
    ASSERT_TRUE(shown.empty()) << shown.front();
    // These are preconditions. Without a changed h2_17 and a servo bit that is on, the zeros after
    // closing would prove nothing.
    ASSERT_EQ(drive->ToolsState().h2_17, 5);
    ASSERT_TRUE(ServoBit());
    w->close();
    // Keeps TearDown from closing the freed window a second time. The drive belongs to the
    // fixture, so its state can still be read.
    w = nullptr;
    QApplication::processEvents();
    EXPECT_FALSE(FormOpen(FormId::KIVO_Tools));
    EXPECT_EQ(drive->ToolsState().h2_17, 0);
    EXPECT_FALSE(drive->ToolsState().h2Open);
    EXPECT_FALSE(ServoBit());
    EXPECT_FALSE(drive->ParamAccessOpen());
}

TEST_F(KivoToolsWindowTest, TheExportAndTheSkeletonReportThroughTheWindow) {
    w->Memo1->setPlainText("[Main_F]\n12.0=OK\nVersion=1.0");
    w->Edit2->setText(QString::fromStdString(dir.file("x.xlsx")));
    w->Button5Click();
    EXPECT_EQ(shown.back(), "Convert OK!");
    EXPECT_EQ(w->Memo3->toPlainText().toStdString(), "Memo3\nLine2:Version=1.0");
    dir.write("src.ini", "[M]\n1.0=a\n");
    w->Edit4->setText(QString::fromStdString(dir.file("src.ini")));
    w->Edit6->setText(QString::fromStdString(dir.file("dst.ini")));
    w->Button12Click();
    EXPECT_EQ(shown.back(), "OK");
    // The skeleton drops the source text and writes the key with the codes 0 to 3, so 1.0=a
    // becomes four empty entries.
    EXPECT_EQ(Slurp(dir.file("dst.ini")), "[M]\n1.0=\n1.1=\n1.2=\n1.3=\n");
}

// A workbook reader that hangs does not freeze the window: both imports run
// off the window's thread, whose event loop goes on meanwhile.
TEST_F(KivoToolsWindowTest, AHangingWorkbookReaderLeavesTheWindowServed) {
    // An Excel 97-2003 header, so the legacy reader is asked.
    dir.write("book.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
    // The script stands in for a slow reader: it waits two seconds and then fails, so the test
    // sees both the wait and the error report.
    dir.write("reader", "#!/bin/sh\nsleep 2\nexit 1\n");
    // The script is started as a program and needs the execute permission.
    std::filesystem::permissions(dir.file("reader"), std::filesystem::perms::owner_all);
    office::SetXlsReaderProgram(dir.file("reader"));
    w->Edit3->setText(QString::fromStdString(dir.file("book.xls")));
    w->Edit5->setText(QString::fromStdString(dir.file("TMP.ini")));
    w->Edit4->setText(QString::fromStdString(dir.file("src.ini")));
    w->Edit6->setText(QString::fromStdString(dir.file("dst.ini")));
    TKIVO_Tools_F* const form = w;
    const std::vector<std::function<void()>> clicks = {[form] { form->Button9Click(); },
                                                        [form] { form->BitBtn10Click(); }};
    for (const auto& click : clicks) {
        int ticks = 0;
        bool heldMeanwhile = false;
        // The timer is declared after the counters its lambda refers to, so it is destroyed before
        // them at the end of each round.
        QTimer tick;
        tick.setInterval(50);
        QObject::connect(&tick, &QTimer::timeout, [&ticks, &heldMeanwhile, form] {
            ++ticks;
            heldMeanwhile = heldMeanwhile || !form->isEnabled();
        });
        tick.start();
        shown.clear();
        // The call returns when the import is over. Nothing else here runs an event loop, so ticks
        // can rise only if the import serves events while it waits.
        click();
        tick.stop();
        // Two seconds at 50 ms allow about 40 ticks, so more than 3 leaves room for a slow
        // machine. A blocked window would give 0.
        EXPECT_GT(ticks, 3);
        // The window is disabled while the import runs, so a user can't start a second one
        // meanwhile, and it must be enabled again afterwards.
        EXPECT_TRUE(heldMeanwhile);
        EXPECT_TRUE(form->isEnabled());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("exit status 1"), std::string::npos) << shown[0];
    }
    // The reader setting outlives the window and would otherwise still point at the script in this
    // test's folder.
    office::SetXlsReaderProgram("");
}

}  // namespace
}  // namespace kivo
