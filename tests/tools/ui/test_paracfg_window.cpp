// The definition database tool and the encoder editor under the offscreen
// platform: alias and history boxes, the console page, the comparison's
// refusals, and the encoder's failure display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>

#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/ui/Controls.h"
#include "tools/DevToolsSim.h"
#include "tools/EncoderRW_ds.h"
#include "tools/ui/EncoderRW.h"
#include "tools/ui/ParaConfgTool.h"

namespace kivo {
namespace {

// The windows are raw pointers that a test creates only when it needs one, and TearDown closes
// whichever is set. A test that closes a window itself must null the pointer, or TearDown would
// close it a second time. Messages go into `shown` instead of a dialog, so a test can check both
// their number and their text.
class ToolWindowsTest : public test::DevToolsTest {
protected:
    void SetUp() override {
        DevToolsTest::SetUp();
        // This wait is a global that outlives the fixture, so TearDown puts 200 back for the tests
        // that follow.
        gEncoderWordWaitMs = 1;
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    void TearDown() override {
        // The windows close while the handler is still set, so a message raised during closing
        // still reaches `shown`; the handler captures `this` and has to be gone before the fixture
        // is.
        if (p) p->close();
        if (e) e->close();
        QApplication::processEvents();
        SetShowMsgHandler(nullptr);
        gEncoderWordWaitMs = 200;
        DevToolsTest::TearDown();
    }
    static std::string Cell(QTableWidget* g, int row, int col) {
        // A cell that was never filled has no item; it reads as empty text, so a comparison fails
        // instead of crashing.
        const QTableWidgetItem* it = g->item(row, col);
        return it ? it->text().toStdString() : std::string();
    }
    TParaConfgTool_F* p = nullptr;  // freed by their close
    TEncoderRW_F* e = nullptr;
    std::vector<std::string> shown;
};

TEST_F(ToolWindowsTest, ATypedAliasAndEnterTwiceEachAddOneItem) {
    IniSettings()->WriteString("DbAliases", "MyAlias", dir.file("my"));
    p = new TParaConfgTool_F;
    p->show();
    EXPECT_EQ(p->PageControl1->currentWidget(), p->TabSheet15);
    EXPECT_TRUE(FormOpen(FormId::ParaConfgTool));
    // The count is taken before typing, so the test does not depend on what the list starts with,
    // and the new item must stand at index `aliases`.
    const int aliases = p->cbDBM->count();
    p->cbDBM->setEditText("  MyAlias ");
    p->cbTBMDropDown();
    p->cbTBMDropDown();
    EXPECT_EQ(p->cbDBM->count(), aliases + 1);
    EXPECT_EQ(p->cbDBM->itemText(aliases), "MyAlias");
    // The text after << is evaluated only on failure, when `shown` has an entry, so front() is not
    // called on an empty vector.
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(p->StaticText3->text().toStdString(), "[PATH=" + dir.file("my") + "],   ");
    const int history = p->edSQL2->count();
    p->edSQL->setText("create table T (a)");
    p->edSQLKeyUp(13);
    p->edSQL->setText("create table T (a)");
    p->edSQLKeyUp(13);  // runs again and fails: the table is there
    EXPECT_EQ(p->edSQL2->count(), history + 1);
    // The one message comes from the second run; the statement that failed still adds no second
    // history item.
    EXPECT_EQ(shown.size(), 1u);
    p->cbTBMDropDown();
    EXPECT_EQ(p->cbTBM->findText("T"), 0);
    // An alias that is not set up is refused clearly.
    p->cbDBM->setEditText("KIVO_ALL");
    p->cbTBMDropDown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown.back().find("\"KIVO_ALL\" is not set up"), std::string::npos) << shown.back();
    p->Button5Click();
    EXPECT_EQ(shown.back(), "Please open part II ");
}

TEST_F(ToolWindowsTest, TheConsolePageShowsTheIdentificationAndRefusesABadText) {
    Start();
    p = new TParaConfgTool_F;
    p->show();
    // Items count from 0, so this picks the fifth command.
    p->rgCmd->setItemIndex(4);
    p->rgCmdClick();
    EXPECT_EQ(Cell(p->sg1, 1, 0), "Input data Here=>");
    p->BitBtn2Click();
    EXPECT_EQ(Cell(p->sg1, 2, 0), "OK");
    EXPECT_EQ(Cell(p->sg1, 2, 1), "3");
    EXPECT_EQ(Cell(p->sg1, 2, 2), "4");
    EXPECT_EQ(Cell(p->sg1, 2, 3), "0");
    EXPECT_EQ(Cell(p->sg1, 0, 5), "4");
    EXPECT_NE(p->Memo4->toPlainText().indexOf("--------------------\nOK\n"), -1);
    const QString trace = p->Memo4->toPlainText();
    // The text starts with digits, so a conversion that stops at the first letter would take it as
    // 12. The unchanged trace shows that the refusal comes before anything is logged.
    p->edAddr->setText("12abc");
    p->BitBtn2Click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("12abc"), std::string::npos);
    EXPECT_EQ(p->Memo4->toPlainText(), trace);
}

TEST_F(ToolWindowsTest, TheEncoderWindowShowsWhatAFailedReadGot) {
    Start();
    std::string error;
    ASSERT_TRUE(EncoderWrite("KIVO", false, error)) << error;
    sim::SimConfig c = drive->Config();
    c.encoderRefuse = 3;
    drive->SetConfig(c);
    e = new TEncoderRW_F;
    e->show();
    e->bbReadClick();
    EXPECT_EQ(e->stRead->text(), "- - -");
    // 4B and 4F are the ASCII codes of K and O, the first and fourth letters written above. Four
    // bytes arrived before the refusal, and the fifth stays "--".
    EXPECT_EQ(e->stR[0]->text(), "4B");
    EXPECT_EQ(e->stR[3]->text(), "4F");
    EXPECT_EQ(e->stR[4]->text(), "--");
    EXPECT_TRUE(e->stInf->text().startsWith("Read BarCode failed! \n"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Read Err : Bar Code Can't Read !!!");
    EXPECT_EQ(TEncoderRW_F::ByteToHex(0x9A), "9A");
    // Off line: at once, with the lock's text.
    gOnLine = false;
    e->bbReadClick();
    // rfind with position 0 tests for a prefix; the next line then asks only that some reason
    // follows it.
    EXPECT_EQ(shown.back().rfind("Read Err : ", 0), 0u);
    EXPECT_GT(shown.back().size(), std::string("Read Err : ").size());
}

}  // namespace
}  // namespace kivo
