// The list's Parameter Helper: a double-click on the value editor of an R7
// row opens the single-parameter dialog on the row's sheet, and its result
// goes to the value entry (written at once by "Write To Servo").
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <filesystem>

#include "ParaListFixture.h"
#include "ShippedTexts.h"
#include "params/ParaThread.h"
#include "platform/jpeg/Jpeg.h"
#include "params_ui/ParaSet.h"
#include "shell/IniSettings.h"
#include "shell/ui/Controls.h"

using namespace kivo;
using namespace kivo::test;

namespace {

class ParaSetTest : public ParaListTest {
protected:
    void TearDown() override {
        TParaSet_F::showModal = nullptr;
        delete ParaSet_F;
        ParaListTest::TearDown();
    }
    // Double-clicks the value of P<g>-<index>; `user` plays the dialog.
    void Helper(int g, int index, const std::function<int(TParaSet_F&)>& user) {
        opened.clear();
        TParaSet_F::showModal = [&](TParaSet_F& f) {
            opened = f.SheetName();
            return user(f);
        };
        const CPara_Info* rec = Rec(*w, g, index);
        ASSERT_NE(rec, nullptr) << g << "-" << index;
        Type(g, index, rec->GetValueText());
        w->InputEd->setModified(false);
        w->InputEdDblClick();
    }
    std::vector<sim::SimWrite> Writes(std::uint16_t addr) {
        std::vector<sim::SimWrite> r;
        for (const sim::SimWrite& e : drive->WriteLog())
            if (e.addr == addr) r.push_back(e);
        return r;
    }
    // Monitor item captions "Item <n>" for the codes given, in all three languages.
    void MonItems(std::initializer_list<int> codes) {
        IniStore cap = IniCaption();
        ASSERT_TRUE(cap);
        for (const int n : codes)
            for (int l = 0; l < 3; ++l)
                cap->WriteString("R7_Mon_Item", std::to_string(n) + "." + std::to_string(l), "Item " + std::to_string(n));
    }
    // The picture of P0-02's monitor item 18 in the program's icons folder.
    void ShipItem18Picture() {
        std::filesystem::create_directories(dir.file("icons"));
        RGB_IMAGE picture;
        picture.width = picture.height = 8;
        picture.rgb.assign(8 * 8 * 3, 200);
        ASSERT_TRUE(EncodeJpegFile(dir.file("icons/P0-02-18.JPG"), picture, 90, nullptr));
    }
    std::string opened;
};

TEST_F(ParaSetTest, DoubleClickOpensTheRowsSheetAndWritesTheComposedValue) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    drive->ClearWriteLog();

    // P1-01: the control mode sheet; choosing mode 6 and "Write To Servo" writes 6.
    Helper(1, 1, [](TParaSet_F& f) {
        EXPECT_EQ(f.cbP101X->count(), 16);
        EXPECT_TRUE(f.rbP101Z_0->isChecked());
        f.cbP101X->setCurrentIndex(6);
        EXPECT_EQ(f.nValue, 6);
        EXPECT_EQ(f.edVal->text().toStdString(), f.ParaCopy.GetValueText());
        EXPECT_FALSE(f.bbWrite->isHidden());
        f.bbWriteClick();
        return f.result();
    });
    EXPECT_EQ(opened, "tsP101");
    EXPECT_EQ(Writes(0x0102).size(), 1u);
    EXPECT_EQ(drive->Reg(0x0102), 6);
    EXPECT_EQ(Rec(*w, 1, 1)->GetValue(), 6);

    // P5-04: the homing sheet; X = 8 clears Y and Z; OK changes the set only.
    drive->ClearWriteLog();
    Helper(5, 4, [](TParaSet_F& f) {
        f.cbP5_04_X->setCurrentIndex(8);
        EXPECT_FALSE(f.cbP5_04_Y->isEnabled());
        EXPECT_FALSE(f.cbP5_04_Z->isEnabled());
        EXPECT_EQ(f.cbP5_04_Y->currentIndex(), -1);
        EXPECT_EQ(f.nValue, 8);
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(opened, "tsP504");
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_EQ(Rec(*w, 5, 4)->GetValue(), 8);

    // P6-01 shows the homing word P6-00: the value box goes to P6-00 and the
    // P6-01 box to P6-01; the gear sheet hands over its changed boxes.
    Helper(6, 1, [](TParaSet_F& f) {
        f.cbP6_00_Acc->setCurrentIndex(2);
        f.edP601->setText("77");
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(opened, "tsP600");
    EXPECT_EQ(Rec(*w, 6, 0)->GetValue(), 0x200);
    EXPECT_EQ(Rec(*w, 6, 1)->GetValue(), 77);
    Helper(1, 44, [](TParaSet_F& f) {
        EXPECT_TRUE(f.edVal->isHidden());
        f.edP145->setText("20");
        EXPECT_EQ(f.stValG1->text().toStdString(), "=0.8");
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(opened, "tsP144");
    EXPECT_EQ(Rec(*w, 1, 45)->GetValue(), 20);
    EXPECT_EQ(Rec(*w, 1, 44)->GetValue(), 16);
    EXPECT_TRUE(drive->WriteLog().empty());

    // Cancel keeps the set; a bad value text keeps the dialog open.
    Helper(3, 3, [this](TParaSet_F& f) {
        f.edVal->setText("1x");
        shown.clear();
        f.bbOKClick();
        EXPECT_EQ(shown, std::vector<std::string>{"Input error! : 1x"});
        f.rgP303->setItemIndex(1);
        f.bbCancel->click();
        return 2;
    });
    EXPECT_EQ(opened, "tsP300");
    EXPECT_EQ(Rec(*w, 3, 3)->GetValue(), 0);
    EXPECT_TRUE(drive->WriteLog().empty());

    // A read-only parameter: "Write To Servo" is not offered.
    Helper(0, 0, [](TParaSet_F& f) {
        EXPECT_TRUE(f.bbWrite->isHidden());
        EXPECT_FALSE(f.imgReadOnly->isHidden());
        return 2;
    });
}

TEST_F(ParaSetTest, GroupZeroAndMotionSheetsComposeIntoTheSet) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    drive->ClearWriteLog();

    // P0-25: the high and low words of the mapped items; a word beyond 16 bits is refused.
    Helper(0, 25, [](TParaSet_F& f) {
        EXPECT_TRUE(f.edV3->isEnabled());
        EXPECT_FALSE(f.cbItems3->isEnabled());
        f.edV3->setText("18");
        f.edV3->textEdited("18");
        f.edV4->setText("53");
        f.edV4->textEdited("53");
        EXPECT_EQ(f.edVal1->text().toStdString(), "0x00120035");
        EXPECT_EQ(f.nValue, 0x00120035);
        f.edV4->setText("70000");
        f.edV4->textEdited("70000");
        EXPECT_EQ(f.edVal1->text().toStdString(), "Error!");
        EXPECT_EQ(f.nValue, 0x00120035);  // unchanged
        f.BitBtn1->click();               // refused: nothing written
        f.edV4->setText("53");
        f.edV4->textEdited("53");
        f.BitBtn1->click();  // written at once
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(opened, "tsP025_P042");
    EXPECT_EQ(Rec(*w, 0, 25)->GetValue(), 0x00120035);
    EXPECT_EQ(drive->WriteLog(), (std::vector<sim::SimWrite>{{0x0032, 0x0035, drive->WriteLog()[0].order},
                                                             {0x0033, 0x0012, drive->WriteLog()[1].order}}));
    EXPECT_EQ(shown, std::vector<std::string>{"Parameter Value Input Error!"});
    drive->ClearWriteLog();

    // P0-35: the mapping word from the four lists.
    Helper(0, 35, [](TParaSet_F& f) {
        EXPECT_TRUE(f.cbItems3->isEnabled());
        f.cbItems3->setCurrentIndex(1);
        f.cbItems4->setCurrentIndex(2);
        f.cbItems5->setCurrentIndex(3);
        f.cbItems6->setCurrentIndex(4);
        EXPECT_EQ(f.edVal2->text().toStdString(), "0x01020304");
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 0, 35)->GetValue(), 0x01020304);

    // P0-03: two channels as "0x%04X".
    Helper(0, 3, [](TParaSet_F& f) {
        EXPECT_EQ(f.cbItemsX->count(), 8);
        f.cbItemsX->setCurrentIndex(2);
        f.cbItemsY->setCurrentIndex(1);
        EXPECT_EQ(f.edVal->text().toStdString(), "0x0012");
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(opened, "tsP001");
    EXPECT_EQ(Rec(*w, 0, 3)->GetValue(), 0x12);

    // P0-01: the alarm list starts with the reset item; value 0 selects nothing.
    Helper(0, 1, [](TParaSet_F& f) {
        EXPECT_EQ(f.cbItemsX->itemText(0).toStdString(), "[AL000] Alarm Reset");
        EXPECT_EQ(f.cbItemsX->currentIndex(), -1);
        f.cbItemsX->setCurrentIndex(0);
        EXPECT_EQ(f.edVal->text().toStdString(), "0");
        return 2;
    });
    EXPECT_EQ(opened, "tsP001");

    // P1-00: the picture of the X part; Y and U from their groups.
    Helper(1, 0, [](TParaSet_F& f) {
        EXPECT_TRUE(f.rbP100X[2]->isChecked());  // the default 0x0002
        f.rbP100X[5]->click();
        f.rgP100Y->button(1)->click();
        EXPECT_EQ(f.nValue, 0x0112);
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(opened, "tsP100");
    EXPECT_EQ(Rec(*w, 1, 0)->GetValue(), 0x0112);

    // P0-46: the status bits, display only.
    Helper(0, 46, [](TParaSet_F& f) {
        EXPECT_EQ(f.sg1->item(15, 0)->text().toStdString(), "Bit15");
        EXPECT_EQ(f.sg1->item(1, 1)->text().toStdString(), "0");
        return 2;
    });
    EXPECT_EQ(opened, "tsP001");

    // P5-03: seven lists of the AC times; D sits in bits 28-31.
    Helper(5, 3, [](TParaSet_F& f) {
        EXPECT_EQ(f.cbP503X->count(), 16);
        EXPECT_TRUE(f.cbP503X->itemText(1).startsWith("AC 1 : "));
        f.cbP503D->setCurrentIndex(1);
        f.cbP503X->setCurrentIndex(5);
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(opened, "tsP503");
    EXPECT_EQ(Rec(*w, 5, 3)->GetValue(), 0x10000005);
    EXPECT_TRUE(drive->WriteLog().empty());
}

// Bad input in the dialog is refused with the grid's messages: the dialog
// stays open and neither the set, its marks nor the drive change.
TEST_F(ParaSetTest, BadInputKeepsTheDialogOpenAndChangesNothing) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    int row = -1;
    const CPara_Info* rec = Rec(*w, 1, 34, &row);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->GetDecimals(), 0);
    const std::int64_t value = rec->GetValue();
    const std::string maxText = rec->GetMaxText(), minText = rec->GetMinText();
    const std::string tooBig = std::to_string(rec->GetMax() + 1), tooSmall = std::to_string(rec->GetMin() - 1);
    const std::string limit = "Value Exceeds Min or Max Limit !\n\n";
    const struct {
        std::string text, message;
    } cases[] = {
        {tooBig, limit + "Max Value is : " + maxText},
        {tooSmall, limit + "Min Value is : " + minText},
        {"abc", "Input error! : abc"},
        {"12abc", "Input error! : 12abc"},
        {"0xZZ", "Input error! : 0xZZ"},
        {"0xFFFF0", limit + "Max Value is : " + maxText},
        {"0x7FFFFFFFF", "Input error! : 0x7FFFFFFFF"},
        {"", "Input error! : "},
    };
    drive->ClearWriteLog();
    for (const bool write : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE((write ? "Write To Servo: '" : "OK: '") + c.text + "'");
            int result = -1;
            Helper(1, 34, [&](TParaSet_F& f) {
                f.setResult(0);
                EXPECT_FALSE(f.edVal->isReadOnly());
                f.edVal->setText(QString::fromStdString(c.text));
                shown.clear();
                write ? f.bbWriteClick() : f.bbOKClick();
                EXPECT_EQ(shown, std::vector<std::string>{c.message});
                result = f.result();
                return 2;  // the user gives up
            });
            EXPECT_EQ(result, 0);  // still open
            EXPECT_EQ(Rec(*w, 1, 34)->GetValue(), value);
            EXPECT_EQ(Cell(*w, 1, row, 7), "");
        }
    EXPECT_TRUE(drive->WriteLog().empty());

    // Hex is taken as the grid takes it, and goes on to the drive.
    Helper(1, 34, [](TParaSet_F& f) {
        f.edVal->setText("0x10");
        f.bbWriteClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 1, 34)->GetValue(), 16);
    EXPECT_EQ(drive->Reg(0x0144), 16);
    EXPECT_EQ(Cell(*w, 1, row, 7), "");

    // A box of another parameter on the sheet is checked as well.
    Helper(1, 44, [&](TParaSet_F& f) {
        f.setResult(0);
        f.edP145->setText("abc");
        shown.clear();
        f.bbOKClick();
        EXPECT_EQ(shown, std::vector<std::string>{"P1 - 45 : Input error! : abc"});
        EXPECT_EQ(f.result(), 0);
        return 2;
    });
    int r45 = -1;
    ASSERT_NE(Rec(*w, 1, 45, &r45), nullptr);
    EXPECT_EQ(Cell(*w, 1, r45, 7), "");
}

// The notch sheet names each box with its range and hands over the boxes'
// own texts: a text that is no number is refused, naming its parameter, and
// P2-47 with no button checked keeps the drive's value.
TEST_F(ParaSetTest, NotchSheetRefusesTextAndKeepsAnUncheckedGroup) {
    LoadFromDrive(4, [this] {
        sim::SimConfig c = drive->Config();
        c.wizardParams = true;
        drive->SetConfig(c);
        drive->SetReg(0x025E, 5);  // P2-47: no button stands for 5
    });
    ASSERT_FALSE(HasFatalFailure());
    const CPara_Info* p223 = Rec(*w, 2, 23);
    ASSERT_NE(p223, nullptr);
    const std::int64_t v223 = p223->GetValue();
    drive->ClearWriteLog();
    Helper(2, 23, [&](TParaSet_F& f) {
        EXPECT_EQ(f.stRangP223->text().toStdString(), p223->GetMinText() + "~" + p223->GetMaxText());
        EXPECT_EQ(f.findChild<QLabel*>("stP246")->text().toStdString(), "P2-46 :");
        EXPECT_FALSE(f.rbP247X0->isChecked() || f.rbP247X1->isChecked() || f.rbP247X2->isChecked());
        EXPECT_FALSE(f.GetPageValue(2, 47).has_value());
        f.setResult(0);
        f.edP223->setText("abc");
        EXPECT_FALSE(f.GetPageValue(2, 23).has_value());
        shown.clear();
        f.bbWriteClick();
        EXPECT_EQ(shown, std::vector<std::string>{"P2 - 23 : Input error! : abc"});
        EXPECT_EQ(f.result(), 0);  // still open
        f.edP223->setText("1200");
        f.bbWriteClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 2, 23)->GetValue(), 1200) << "was " << v223;
    EXPECT_EQ(drive->Reg(0x022E), 1200);
    EXPECT_EQ(Rec(*w, 2, 47)->GetValue(), 5);
    EXPECT_TRUE(Writes(0x025E).empty());
    // A checked button goes to P2-47.
    Helper(2, 24, [](TParaSet_F& f) {
        f.rbP247X2->click();
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 2, 47)->GetValue(), 2);
}

// The gear sheet: each ratio stands in its numerator's row, over the common
// denominator P1-45 that the three labels of P2-60..P2-62 repeat.
TEST_F(ParaSetTest, GearSheetShowsEachRatioBesideItsNumerator) {
    LoadFromDrive(4, [this] {
        sim::SimConfig c = drive->Config();
        c.wizardParams = true;
        drive->SetConfig(c);
    });
    ASSERT_FALSE(HasFatalFailure());
    // P1-45 = 0: the denominators show it, no ratio is worked out.
    Rec(*w, 1, 45)->SetValue(0);
    Helper(2, 61, [](TParaSet_F& f) {
        for (QLabel* m : {f.stM_260, f.stM_261, f.stM_262}) EXPECT_EQ(m->text().toStdString(), "0");
        EXPECT_TRUE(f.stValG3->text().isEmpty());
        return 2;
    });
    Helper(2, 62, [](TParaSet_F& f) {
        f.show();
        f.edP145->setText("40");
        f.edP262->setText("10");
        for (QLabel* m : {f.stM_260, f.stM_261, f.stM_262}) EXPECT_EQ(m->text().toStdString(), "40");
        EXPECT_EQ(f.stValG4->text().toStdString(), "=0.25");
        const std::pair<QLineEdit*, QLabel*> rows[] = {
            {f.edP144, f.stValG1}, {f.edP260, f.stValG2}, {f.edP261, f.stValG3}, {f.edP262, f.stValG4}};
        for (const auto& [box, ratio] : rows) {
            const int y = ratio->mapTo(&f, ratio->rect().center()).y();
            const QRect b(box->mapTo(&f, QPoint(0, 0)), box->size());
            EXPECT_TRUE(y >= b.top() && y <= b.bottom()) << ratio->objectName().toStdString();
            EXPECT_FALSE(f.findChild<QLabel*>("st" + box->objectName().mid(2))->text().isEmpty());
        }
        f.hide();
        return 2;
    });
}

// A list or bit sheet that cannot show the drive's value never writes one
// it did not show: P0-17 with a monitor number beyond the list hands over
// nothing, and P2-65 keeps the bits it has no control for.
TEST_F(ParaSetTest, ValuesTheSheetDoesNotShowStay) {
    MonItems({0, 1, 2, 3});
    LoadFromDrive(4, [this] {
        sim::SimConfig c = drive->Config();
        c.wizardParams = true;  // P2-65 on the R7
        drive->SetConfig(c);
        drive->SetReg(0x0022, 150);      // P0-17
        drive->SetReg(0x0282, 0x0024);   // P2-65: bits 2 and 5, which the sheet has no control for
    });
    ASSERT_FALSE(HasFatalFailure());
    drive->ClearWriteLog();
    Helper(0, 17, [](TParaSet_F& f) {
        EXPECT_EQ(f.cbItemsX->currentIndex(), -1);
        f.bbWriteClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 0, 17)->GetValue(), 150);
    EXPECT_TRUE(drive->WriteLog().empty());
    Helper(2, 65, [](TParaSet_F& f) {
        f.rgBits[0]->button(1)->click();
        EXPECT_EQ(f.nValue, 0x0025);
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 2, 65)->GetValue(), 0x0025);
}

// A sheet prepared from the value shows what its handlers would: P5-04's
// lists that the value's X rules out are disabled and clear, whatever the
// opening before left.
TEST_F(ParaSetTest, PreparedHomingListsFollowTheValuesX) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        std::int32_t value;
        bool y, z;
        int yItem, zItem;
    } cases[] = {
        {0x0108, false, false, -1, -1},
        {0x0012, true, true, 1, 0},
        {0x0114, false, true, -1, 1},
        {0x0020, true, false, 2, -1},
    };
    for (const auto& c : cases) {
        Rec(*w, 5, 4)->SetValue(c.value);
        Helper(5, 4, [&](TParaSet_F& f) {
            EXPECT_EQ(f.cbP5_04_Y->isEnabled(), c.y) << c.value;
            EXPECT_EQ(f.cbP5_04_Z->isEnabled(), c.z) << c.value;
            EXPECT_EQ(f.cbP5_04_Y->currentIndex(), c.yItem) << c.value;
            EXPECT_EQ(f.cbP5_04_Z->currentIndex(), c.zItem) << c.value;
            return 2;
        });
    }
}

// P0-02's picture belongs to monitor item 18, wherever the list shows it:
// the shipped list skips numbers, so item 18 is not the list's 19th entry.
TEST_F(ParaSetTest, MonitorItemPictureFollowsTheItemsNumber) {
    MonItems({0, 1, 2, 6, 8, 10, 12, 18, 19, 20, 21, 22, 23, 24, 25, 26, 29, 30, 31, 39, 40, 42, 50, 200, 300});
    ShipItem18Picture();
    ASSERT_FALSE(HasFatalFailure());
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    Helper(0, 2, [](TParaSet_F& f) {
        EXPECT_EQ(f.cbItemsX->count(), 24);  // 300 is past the list's limit
        const struct {
            int position;
            const char* code;
            bool picture;
        } cases[] = {{7, "18", true}, {18, "31", false}, {3, "6", false}, {23, "200", false}, {7, "18", true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.position);
            f.cbItemsX->setCurrentIndex(c.position);
            EXPECT_EQ(f.edVal->text().toStdString(), c.code);
            EXPECT_EQ(f.Image1->isHidden(), !c.picture);
            if (c.picture) {
                EXPECT_FALSE(f.Image1->pixmap().isNull());
            }
        }
        return 2;
    });
    // Opened on a value of 18, the dialog shows the picture at once.
    Rec(*w, 0, 2)->SetValue(18);
    Helper(0, 2, [](TParaSet_F& f) {
        EXPECT_EQ(f.cbItemsX->currentIndex(), 7);
        EXPECT_FALSE(f.Image1->isHidden());
        return 2;
    });
}

// The rows whose result is more than the value: the monitor selection with
// "Set the following parameter", the mapping pairs with "Set both" and the
// PR paths' definition and data words.
TEST_F(ParaSetTest, RowsThatHandOverTheirSheetsBoxes) {
    MonItems({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    ShipItem18Picture();
    ASSERT_FALSE(HasFatalFailure());
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    const std::int64_t p017 = Rec(*w, 0, 17)->GetValue();

    // P0-09: the list follows the check box; unchecked, OK hands over nothing.
    Helper(0, 9, [](TParaSet_F& f) {
        EXPECT_FALSE(f.cbItemsX->isEnabled());
        EXPECT_EQ(f.stVal->text().toStdString(), "P0-09 Value : ");
        EXPECT_EQ(f.bbSetP017->text().toStdString(), "Set P0-17");
        f.cbItemsX->setCurrentIndex(5);
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 0, 17)->GetValue(), p017);
    Helper(0, 9, [](TParaSet_F& f) {
        f.ckSetP017->click();
        EXPECT_TRUE(f.cbItemsX->isEnabled());
        f.cbItemsX->setCurrentIndex(7);
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 0, 17)->GetValue(), 7);

    // P0-25 with "Set both": the mapping word goes along; without it only the value.
    Helper(0, 25, [](TParaSet_F& f) {
        EXPECT_FALSE(f.edVal2->isEnabled());
        f.cbSameP025_035->click();
        EXPECT_TRUE(f.edVal2->isEnabled());
        f.edVal2->setText("0x01220122");
        f.edVal2->textEdited("0x01220122");
        EXPECT_EQ(f.cbItems4->currentText().toStdString(), "34");
        f.edV3->setText("2");
        f.edV3->textEdited("2");
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 0, 25)->GetValue(), 0x20000);
    EXPECT_EQ(Rec(*w, 0, 35)->GetValue(), 0x01220122);
    Helper(0, 35, [](TParaSet_F& f) {
        f.cbSameP025_035->setChecked(false);
        f.cbSameP025_035->click();
        f.cbSameP025_035->click();
        EXPECT_FALSE(f.edV3->isEnabled());
        f.edVal1->setText("9");
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 0, 25)->GetValue(), 0x20000);

    // A WRITE path opened from its data word: both words prepared, both kept.
    auto set = [&](int g, int i, std::int32_t v) {
        int pos = -1;
        ASSERT_TRUE(CParaThread::Find_Para_Index(nullptr, &w->ParaMain, g, i, pos));
        w->ParaMain.GetPara(g, pos)->SetValue(v);
    };
    set(6, 2, 0x0C012208);  // WRITE P1-34 from monitor variable 5
    set(6, 3, 5);
    Helper(6, 3, [](TParaSet_F& f) {
        EXPECT_EQ(f.nPathIndex, 2);
        f.show();  // as shown, wide sheets of other rows left out
        EXPECT_EQ(f.size(), QSize(700, 450));
        EXPECT_EQ(f.cbPathType->currentIndex(), 5);
        EXPECT_EQ(f.cbPR_GP->currentText().toStdString(), "1");
        EXPECT_EQ(f.cbPR_IX->currentText().toStdString(), "34");
        EXPECT_TRUE(f.stRange->isHidden()) << "a monitor variable has no range";
        EXPECT_TRUE(f.cbSourceMon->currentText().startsWith("[5]"));
        EXPECT_FALSE(f.cbSourceMon->isHidden());
        EXPECT_TRUE(f.cbPr_Path->isHidden());
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(opened, "tsP602");
    EXPECT_EQ(Rec(*w, 6, 2)->GetValue(), 0x0C012208);
    EXPECT_EQ(Rec(*w, 6, 3)->GetValue(), 5);
    // A JUMP path: the data word is the chosen target.
    set(6, 2, 7);
    set(6, 3, 12);
    Helper(6, 3, [](TParaSet_F& f) {
        EXPECT_EQ(f.cbPr_Path->currentIndex(), 12);
        EXPECT_FALSE(f.cbPr_Path->isHidden());
        f.cbPr_Path->setCurrentIndex(20);
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 6, 2)->GetValue(), 7);
    EXPECT_EQ(Rec(*w, 6, 3)->GetValue(), 20);

    // The monitor variables follow the language on the next showing.
    IniCaption()->WriteString("R7_Mon_Item", "5.1", "Five");
    gLanguage = 1;
    Helper(6, 3, [](TParaSet_F& f) {
        EXPECT_EQ(f.cbSourceMon->itemText(5).toStdString(), "[5]Five");
        return 2;
    });
    gLanguage = 0;
}

// Sheets of their own: the alarm history's two words, the P5-59 compare
// options, the P3-09 digits (none on a T7) and the bit grid's painting.
TEST_F(ParaSetTest, AlarmHistoryCompareOptionsAndTheBitGrid) {
    dir.write("AlarmInf.ini",
              "[R7_ALE1]\nHEX=AL001\nName0=Overcurrent\n\n[R7_ALE19]\nHEX=AL013\nName0=Emergency stop\n");
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    TParaSet_F* d = CreateParaSet(nullptr);
    d->SetParaSet(&w->ParaMain, 1);
    CPara_Info p400{};
    std::uint16_t def[16] = {0, 6, 0, 0, 0, 0, 0x6400};
    p400.LoadDefinition(def, true);
    p400.nGroup = 4;
    p400.nIndex = 0;
    p400.SetValue(0x00130001);
    TParaSet_F::showModal = [](TParaSet_F& f) {
        EXPECT_EQ(f.SheetName(), "tsP400");
        EXPECT_TRUE(f.cbP400L->currentText().startsWith("[AL001]"));
        EXPECT_TRUE(f.cbP400H->currentText().startsWith("[AL013]"));
        EXPECT_FALSE(f.cbP400H->isHidden());
        return 2;
    };
    EXPECT_EQ(d->SetupPara(p400), 2);
    p400.SetValue(0x0FFF0001);  // a code the file does not hold
    TParaSet_F::showModal = [](TParaSet_F& f) {
        EXPECT_EQ(f.cbP400H->currentIndex(), -1);
        return 2;
    };
    d->SetupPara(p400);

    Helper(5, 59, [](TParaSet_F& f) {
        EXPECT_EQ(f.edP559CBA->text().toStdString(), "100");
        EXPECT_TRUE(f.cbP559X2->isVisibleTo(&f));
        f.cbP559X1->click();
        f.edP559CBA->setText("4096");
        f.edP559CBA->textEdited("4096");  // would spill: nothing composed
        EXPECT_EQ(f.nValue, 0x00640012);
        f.edP559CBA->setText("200");
        f.edP559CBA->textEdited("200");
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(opened, "tsP559");
    EXPECT_EQ(Rec(*w, 5, 59)->GetValue(), 0x00C80012);

    Helper(3, 9, [](TParaSet_F& f) {
        EXPECT_FALSE(f.paP309->isHidden());
        EXPECT_EQ(f.edP309T->text().toStdString(), "5");
        return 2;
    });

    Helper(0, 46, [](TParaSet_F& f) {
        f.sg1->item(3, 1)->setText("1");
        QImage img(60, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        QStyleOptionViewItem o;
        o.rect = QRect(0, 0, 30, 20);
        o.palette = f.sg1->palette();
        f.sg1DrawCell(&painter, o, f.sg1->model()->index(3, 1));
        o.rect = QRect(30, 0, 30, 20);
        f.sg1DrawCell(&painter, o, f.sg1->model()->index(4, 1));
        painter.end();
        EXPECT_EQ(QColor(img.pixel(28, 2)), QColor(0xC1, 0xFA, 0xA9));
        EXPECT_NE(QColor(img.pixel(58, 2)), QColor(0xC1, 0xFA, 0xA9));
        return 2;
    });
}

// The PR path sheet as the path editor calls it (mode 3): a word prepared,
// one control changed, the word composed back.
class PathSheet : public ParaSetTest {
protected:
    void SetUp() override {
        ParaSetTest::SetUp();
        LoadFromDrive(4);
        ASSERT_FALSE(HasFatalFailure());
        IniStore cap = IniCaption();
        ASSERT_TRUE(cap);
        for (int n = 0; n <= 20; ++n)
            cap->WriteString("R7_Mon_Item", std::to_string(n) + ".0", "Item " + std::to_string(n));
    }
    void SetWord(int g, int i, std::int64_t v) {
        int pos = -1;
        ASSERT_TRUE(CParaThread::Find_Para_Index(nullptr, &w->ParaMain, g, i, pos));
        w->ParaMain.GetPara(g, pos)->SetValue(static_cast<std::int32_t>(v));
    }
    // Opens P6-<index> of path PR#01 in `mode` with the words pdef/pdat.
    int Open(int mode, std::int64_t pdef, std::int64_t pdat, const std::function<int(TParaSet_F&)>& user,
             int index = 2) {
        SetWord(6, 2, pdef);
        SetWord(6, 3, pdat);
        TParaSet_F* d = CreateParaSet(nullptr);
        d->SetParaSet(&w->ParaMain, mode);
        TParaSet_F::showModal = user;
        return d->SetupPara(*Rec(*w, 6, index));
    }
};

TEST_F(PathSheet, OneClickComposesTheDefinitionWord) {
    struct Case {
        const char* what;
        std::uint32_t pdef, expected;
        std::function<void(TParaSet_F&)> click;
    } cases[] = {
        {"SPEED: UNIT", 0x00302131, 0x00302171, [](TParaSet_F& f) { f.rgOPT_UNIT->button(1)->click(); }},
        // " x 0.1" (bit 24) has no control on the sheet and stays as read.
        {"POSITION: INC", 0x01234522, 0x012345A2, [](TParaSet_F& f) { f.rgOPT_INC_CAP->button(2)->click(); }},
        {"POSITION: DLY", 0x00234522, 0x00734522, [](TParaSet_F& f) { f.cbPr_DLY->setCurrentIndex(7); }},
        {"JUMP: DLY", 0x00500017, 0x00600017, [](TParaSet_F& f) { f.cbPr_DLY->setCurrentIndex(6); }},
        {"INDEX: SLOW and AUTO2", 0x0000000A, 0x0500000A,
         [](TParaSet_F& f) {
             f.rgOPT2_SLOW->button(1)->click();
             f.rgOPT2_AUTO->button(1)->click();
         }},
        {"WRITE parameter: index", 0x0C012208, 0x0C012308, [](TParaSet_F& f) { f.cbPR_IX->setCurrentText("35"); }},
        {"WRITE data array: INS", 0x01064008, 0x01064018, [](TParaSet_F& f) { f.rgOPT_INS->button(1)->click(); }},
        {"type SPEED to N/A", 0x00302131, 0, [](TParaSet_F& f) { f.cbPathType->setCurrentIndex(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int64_t composed = -1;
        Open(3, c.pdef, 5, [&](TParaSet_F& f) {
            EXPECT_EQ(f.nValue, c.pdef) << "preparing changes nothing";
            c.click(f);
            composed = f.nValue;
            return 2;
        });
        EXPECT_EQ(composed, c.expected) << std::hex << composed;
        EXPECT_EQ(Rec(*w, 6, 2)->GetValue(), c.pdef) << "mode 3 leaves the set alone";
    }
}

TEST_F(PathSheet, WriteDestinationsAndTheirRefusals) {
    // A data-array destination: the address in a 100-pixel box, no index list.
    Open(3, 0x01064008, 7, [&](TParaSet_F& f) {
        EXPECT_EQ(f.cbPR_GP->currentText().toStdString(), "1600");
        EXPECT_EQ(f.cbPR_GP->width(), 100);
        EXPECT_EQ(f.cbPR_GP->count(), 0);
        EXPECT_TRUE(f.cbPR_IX->isHidden());
        EXPECT_TRUE(f.stP->isHidden());
        // Back to a parameter destination: the group list of 40 pixels again.
        f.cbDestType->setCurrentIndex(0);
        EXPECT_EQ(f.cbPR_GP->width(), 40);
        EXPECT_EQ(f.cbPR_GP->count(), f.pParaSet->nTotGpNo);
        EXPECT_FALSE(f.cbPR_IX->isHidden());
        EXPECT_EQ(f.nValue & 0x01000000, 0);
        return 2;
    });
    // Destinations that do not fit their field are refused by OK; the word
    // composed meanwhile never spills into the delay bits.
    struct Refusal {
        std::uint32_t pdef;
        const char *group, *index, *text;
    } refusals[] = {
        {0x00012208, "16", "1", "The group number of the written parameter  exceeds the max group size!"},
        {0x00012208, "1", "256", "The parameter index of the written paramete exceeds the max value!"},
        {0x01064008, "4096", "", "Parameter Index input Error!"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.group);
        shown.clear();
        const int result = Open(3, r.pdef, 7, [&](TParaSet_F& f) {
            f.cbPR_GP->setCurrentText(r.group);
            if (*r.index) f.cbPR_IX->setCurrentText(r.index);
            EXPECT_EQ((f.nValue >> 20) & 0xF, 0) << std::hex << f.nValue;
            shown.clear();
            f.bbOKClick();
            EXPECT_EQ(shown, std::vector<std::string>{r.text});
            return f.result() == 1 ? 1 : 2;
        });
        EXPECT_EQ(result, 2);
    }
}

TEST_F(PathSheet, DataWordOfEachSource) {
    // A monitor variable: [12] from the list, typed 12, typed abc keeps 12.
    Open(3, 0x0C012208, 5, [&](TParaSet_F& f) {
        const int at = [&] {
            for (int k = 0; k < f.cbSourceMon->count(); ++k)
                if (f.cbSourceMon->itemText(k).startsWith("[12]")) return k;
            return -1;
        }();
        EXPECT_GE(at, 0);
        f.cbSourceMon->setCurrentIndex(at);
        EXPECT_EQ(f.nPathData, 12);
        EXPECT_EQ(f.stVal->text().toStdString(), "12");
        f.cbSourceMon->setCurrentIndex(0);
        f.cbSourceMon->setEditText("12");
        EXPECT_EQ(f.nPathData, 12);
        gLastCommError.clear();
        f.cbSourceMon->setEditText("abc");
        EXPECT_EQ(f.nPathData, 12);
        EXPECT_EQ(gLastCommError.get(), "users not input ok!");
        // A parameter: group 4 refills the index list with that group's count.
        f.cbSourType->setCurrentIndex(1);
        EXPECT_FALSE(f.cbPR_GP_S->isHidden());
        EXPECT_TRUE(f.cbSourceMon->isHidden());
        f.cbPR_GP_S->setCurrentText("4");
        EXPECT_EQ(f.cbPR_IX_S->count(), f.pParaSet->GetGroupCount(4));
        f.cbPR_IX_S->setCurrentText("7");
        EXPECT_EQ(f.nPathData, 0x407);
        EXPECT_EQ(f.nValue >> 26 & 3, 1);
        // A value for P1-34: its range shown, a text that is no value refused.
        f.cbSourType->setCurrentIndex(0);
        EXPECT_EQ(f.stRange->text().toStdString(), "1~65500");
        f.edPr_Data->setText("300");
        EXPECT_EQ(f.nPathData, 300);
        shown.clear();
        f.edPr_Data->setText("3x");
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_NE(shown.empty() ? std::string::npos : shown[0].find("input error!"), std::string::npos);
        f.bbOKClick();
        EXPECT_NE(f.result(), 1);
        f.edPr_Data->setText("301");
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 6, 3)->GetValue(), 5) << "mode 3: the caller writes the words";
    EXPECT_EQ(ParaSet_F->PathDataText(), "301");
}

TEST_F(PathSheet, ListCallStoresAtOnceAndCancelPutsTheWordBack) {
    SetWord(6, 2, 0x00302131);
    SetWord(6, 3, 100);
    Helper(6, 3, [&](TParaSet_F& f) {
        EXPECT_EQ(f.nPathIndex, 2);
        f.rgOPT_UNIT->button(1)->click();
        EXPECT_EQ(Rec(*w, 6, 2)->GetValue(), 0x00302171) << "each click goes to the set";
        f.bbCancel->click();
        return f.result();
    });
    EXPECT_EQ(opened, "tsP602");
    EXPECT_EQ(Rec(*w, 6, 2)->GetValue(), 0x00302131);
    EXPECT_EQ(Rec(*w, 6, 3)->GetValue(), 100);
    // OK keeps the composed word.
    Helper(6, 2, [&](TParaSet_F& f) {
        f.rgOPT_UNIT->button(1)->click();
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 6, 2)->GetValue(), 0x00302171);
}

TEST_F(PathSheet, HelpOpensThePathTopicOfTheLanguage) {
    std::vector<std::string> asked;
    TParaSet_F::openHelp = [&](const std::string& file, const std::string& topic, std::string*) {
        asked.push_back(file + "::" + topic);
        return true;
    };
    for (int lang : {0, 1}) {
        gLanguage = lang;
        Open(
            3, 0x00302131, 5,
            [&](TParaSet_F& f) {
                f.bbPH->click();
                return 2;
            },
            3);
    }
    gLanguage = 0;
    TParaSet_F::openHelp = nullptr;
    EXPECT_EQ(asked, (std::vector<std::string>{"KIVO_Soft_ENG.chm::/HTML/R7_P6-03.htm",
                                               "KIVO_Soft_CHT.chm::/HTML/R7_P6-03.htm"}));
}

TEST_F(PathSheet, FormatValueTextReadsTheValueAsTheRecordsOwn) {
    // Records of the new layout by their attribute word: one decimal place,
    // 16-bit signed, 16-bit unsigned, 32-bit signed.
    auto record = [](std::uint16_t attr) {
        CPara_Info p{};
        std::uint16_t blk[16] = {0, 30000, 0xFFFF, 0x8AD0, 0, 0, attr};
        p.LoadDefinition(blk, true);
        return p;
    };
    const CPara_Info places = record(0x0002), narrow = record(0), unsignedNarrow = record(0x0080),
                     wide = record(0x2000);
    CPara_Info half = places;
    half.SetValue(5);
    const char sep = half.GetValueText().at(1);  // "0.5" in the locale's form
    TParaSet_F* d = CreateParaSet(nullptr);
    struct Case {
        const CPara_Info* rec;
        std::int64_t value;
        std::string text;
    } cases[] = {
        {&places, 123, std::string("12") + sep + "3"},
        {&narrow, -5, "-5"},
        {&narrow, 70000, "70000"},    // beyond 16 bits: the number itself
        {&unsignedNarrow, -1, "-1"},  // no negative value in an unsigned word
        {&wide, 70000, "70000"},
        {&wide, 1LL << 40, "1099511627776"},
    };
    for (const Case& c : cases) {
        d->nValue = c.value;
        EXPECT_EQ(d->FormatValueText(*c.rec), c.text) << c.value;
    }
}

TEST_F(ParaSetTest, OnlyR7AndT7SetsHaveTheHelper) {
    LoadFromDrive(1);
    ASSERT_FALSE(HasFatalFailure());
    bool called = false;
    Helper(1, 1, [&](TParaSet_F&) { return called = true, 2; });
    EXPECT_FALSE(called);
}

// The shipped language files carry no function or mode texts: the DI/DO
// sheet lists the model's bare codes; a code beyond a list leaves it without
// choice, and the other controls compose with the value's own code.
class ShippedParaSet : public ParaSetTest {
protected:
    ShippedParaSet() { CopyShippedTexts(dir.str()); }
};

TEST_F(ShippedParaSet, BareFunctionCodesAndCodesBeyondTheLists) {
    LoadFromDrive(4, [this] {
        sim::SimConfig c = drive->Config();
        c.wizardParams = true;  // P2-10 .. P2-41 on the R7
        drive->SetConfig(c);
        drive->SetReg(0x0216, 0x0150);  // P2-11: function 0x50, contact a
        drive->SetReg(0x0102, 0x0011);  // P1-01: mode 0x11
    });
    ASSERT_FALSE(HasFatalFailure());
    Helper(2, 10, [](TParaSet_F& f) {
        EXPECT_EQ(f.cbP210->count(), 70);
        EXPECT_EQ(f.cbP210->itemText(69).toStdString(), "[69]");
        EXPECT_EQ(f.cbP210->currentText().toStdString(), "[10]");  // the drive's default, 10
        f.cbP210->setCurrentIndex(8);
        f.rgP210Z->button(1)->click();
        EXPECT_EQ(f.nValue, 0x0108);
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(opened, "tsP210");
    EXPECT_EQ(Rec(*w, 2, 10)->GetValue(), 0x0108);
    Helper(2, 18, [](TParaSet_F& f) {
        EXPECT_EQ(f.cbP210->count(), 64);
        return 2;
    });
    Helper(2, 11, [](TParaSet_F& f) {
        EXPECT_EQ(f.cbP210->currentIndex(), -1);
        f.rgP210Z->button(0)->click();
        EXPECT_EQ(f.nValue, 0x0050);
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 2, 11)->GetValue(), 0x0050);
    Helper(1, 1, [](TParaSet_F& f) {
        EXPECT_EQ(f.cbP101X->count(), 16);
        EXPECT_EQ(f.cbP101X->currentIndex(), -1);
        f.rbP101Z_1->setChecked(true);
        EXPECT_EQ(f.nValue, 0x0111);
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 1, 1)->GetValue(), 0x0111);
}

// Drive values with digits beyond a sheet's lists: those lists show no
// choice, and changing another control composes the value with the digits
// the drive had (never 0 or a list's first entry).
TEST_F(ShippedParaSet, ListsWithoutChoiceKeepTheDrivesDigits) {
    struct Case {
        int g, i;
        std::uint32_t value;
        std::function<void(TParaSet_F&)> change;
        std::int64_t want;
    } cases[] = {
        {0, 3, 0x0009, [](TParaSet_F& f) { f.cbItemsY->setCurrentIndex(2); }, 0x0029},
        {1, 0, 0x0062, [](TParaSet_F& f) { f.rbP100X[0]->click(); }, 0x0060},
        {1, 1, 0x2002, [](TParaSet_F& f) { f.rbP101Z_1->click(); }, 0x2102},
        {1, 2, 0x0025, [](TParaSet_F& f) { f.rgDigitY->button(1)->click(); }, 0x0015},
        {2, 10, 0x0507, [](TParaSet_F& f) { f.cbP210->setCurrentIndex(8); }, 0x0508},
        {2, 27, 0x0019, [](TParaSet_F& f) { f.rgDigitY->button(0)->click(); }, 0x0009},
        {3, 1, 0x0007, [](TParaSet_F& f) { f.cbP301Z->setCurrentIndex(2); }, 0x0207},
        {5, 4, 0x0539, [](TParaSet_F& f) { f.cbP5_04_Y->setCurrentIndex(1); }, 0x0519},
        {5, 39, 0x2350, [](TParaSet_F& f) { f.cbP539X1->click(); }, 0x2352},
        {5, 59, 0x00640350, [](TParaSet_F& f) { f.cbP559X1->click(); }, 0x00640352},
        {5, 88, 0x00501460, [](TParaSet_F& f) { f.cbP588_U_1->click(); }, 0x00500460},
        {5, 98, 0x00EF, [](TParaSet_F& f) { f.cbP5_98[2]->setCurrentIndex(3); }, 0x03EF},
        {6, 0, 0x20000050, [](TParaSet_F& f) { f.cbP6_00_Acc->setCurrentIndex(3); }, 0x20000350},
    };
    LoadFromDrive(4, [&] {
        sim::SimConfig config = drive->Config();
        config.wizardParams = true;  // P2-10 .. P2-62 on the R7
        drive->SetConfig(config);
        for (const Case& c : cases) {
            const auto reg = static_cast<std::uint16_t>(c.g * 0x100 + c.i * 2);
            drive->SetReg(reg, static_cast<std::uint16_t>(c.value & 0xFFFF));
            drive->SetReg(static_cast<std::uint16_t>(reg + 1), static_cast<std::uint16_t>(c.value >> 16));
        }
        // P6-02 a JUMP path whose target P6-03 is beyond the target list.
        drive->SetReg(0x0604, 0x0007);
        drive->SetReg(0x0606, 80);
    });
    ASSERT_FALSE(HasFatalFailure());
    // A P1-00 choice made on an earlier opening does not stand for the value.
    Helper(1, 0, [](TParaSet_F& f) {
        f.rgP100Y->button(1)->click();
        return 2;
    });
    for (const Case& c : cases) {
        std::int64_t got = -1;
        Helper(c.g, c.i, [&](TParaSet_F& f) {
            c.change(f);
            // P0-03 composes the value box's text only.
            got = c.g == 0 ? std::stoll(f.edVal->text().toStdString(), nullptr, 16) : f.nValue;
            return 2;
        });
        EXPECT_EQ(got, c.want) << "P" << c.g << "-" << c.i;
    }
    // The path's target list shows no choice: the data word stays 80.
    Helper(6, 2, [](TParaSet_F& f) {
        EXPECT_EQ(f.cbPr_Path->currentIndex(), -1);
        f.rgOPT_INS->button(1)->click();
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(Rec(*w, 6, 2)->GetValue(), 0x17);
    EXPECT_EQ(Rec(*w, 6, 3)->GetValue(), 80);
}

}  // namespace

namespace {

// P4-10 as the dialog's download button sends it (on the drive family the
// fixture's `series` gives).
class ParaSetDownload : public ParaSetTest {
protected:
    void SetUp() override {
        ParaSetTest::SetUp();
        LoadFromDrive(series);
        ASSERT_FALSE(HasFatalFailure());
        sim::SimConfig c = drive->Config();
        c.p410Enable = 0x5A3C;
        drive->SetConfig(c);
        drive->ClearWriteLog();
        before = drive->CommandWords().size();
        std::uint16_t def[16] = {0, 6, 0, 0, 0, 0, 0x0400};
        p410.LoadDefinition(def, w->ParaMain.Is32BitSet());
        p410.nGroup = 4;
        p410.nIndex = 10;
    }
    // Opens the P4-10 sheet, chooses item 3 and clicks the download button.
    void Download() {
        TParaSet_F* d = CreateParaSet(nullptr);
        d->SetParaSet(&w->ParaMain, 1);
        TParaSet_F::showModal = [this](TParaSet_F& f) {
            opened = f.SheetName();
            f.rgP410->setItemIndex(3);
            shown.clear();
            f.bbP410->click();
            return 2;
        };
        EXPECT_EQ(d->SetupPara(p410), 2);
        EXPECT_EQ(opened, "tsP410");
    }
    // The P2-08 words written since the set-up (the load's unlock words left out).
    std::vector<std::uint16_t> NewCommands() {
        const auto all = drive->CommandWords();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
    CPara_Info p410{};
    std::size_t before = 0;
    int series = 4;
};

TEST_F(ParaSetDownload, WritesTheChoiceBetweenTheEnableWordAndZero) {
    IniSettings()->WriteString("DriveAccess", kP410EnableKey, "0x5A3C");
    Download();
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(drive->Reg(0x0414), 3);
    EXPECT_EQ(NewCommands(), (std::vector<std::uint16_t>{0x5A3C, 0, 0}));
}

TEST_F(ParaSetDownload, RefusedWithoutTheSettingOrWithTheServoOn) {
    Download();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Write P4-10 Failed! \n", 0), 0u);
    EXPECT_NE(shown[0].find(kP410EnableKey), std::string::npos);
    EXPECT_TRUE(drive->WriteLog().empty());

    IniSettings()->WriteString("DriveAccess", kP410EnableKey, "0x5A3C");
    drive->SetServoOn(true);
    Download();
    EXPECT_EQ(shown, std::vector<std::string>{"Write P4-10 Failed! \nServo is ON!"});
    EXPECT_FALSE(ParaSet_F->stP410State->isHidden());
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_TRUE(NewCommands().empty());
}

TEST_F(ParaSetDownload, AWrongEnableWordIsRefusedByTheDriveAndStillCleared) {
    IniSettings()->WriteString("DriveAccess", kP410EnableKey, "0x1111");
    Download();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Write P4-10 Failed! \n", 0), 0u);
    EXPECT_EQ(drive->Reg(0x0414), 0);
    EXPECT_EQ(NewCommands(), (std::vector<std::uint16_t>{0x1111, 0, 0}));
}

TEST_F(ParaSetDownload, ARefusedWriteStillClearsTheEnableWord) {
    IniSettings()->WriteString("DriveAccess", kP410EnableKey, "0x5A3C");
    drive->SetRegFault(0x0414, 4);
    Download();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Write P4-10 Failed! \n", 0), 0u);
    EXPECT_EQ(drive->Reg(0x0414), 0);
    EXPECT_EQ(drive->Reg(0x0210), 0);
    EXPECT_EQ(NewCommands(), (std::vector<std::uint16_t>{0x5A3C, 0, 0}));
}

// On a T the download takes the T's own registers: its status word 0x0009
// for the servo check, P2-08 at 0x0208 and P4-10 at 0x040A.
class ParaSetDownloadT : public ParaSetDownload {
protected:
    ParaSetDownloadT() { series = 2; }
};

TEST_F(ParaSetDownloadT, UsesTheModelsOwnRegisters) {
    IniSettings()->WriteString("DriveAccess", kP410EnableKey, "0x5A3C");
    Download();
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(drive->Reg(0x040A), 3);
    EXPECT_EQ(NewCommands(), (std::vector<std::uint16_t>{0x5A3C, 0, 0}));
    for (const std::uint16_t other : {0x0210, 0x0414}) EXPECT_TRUE(Writes(other).empty()) << other;

    drive->SetServoOn(true);
    drive->ClearWriteLog();
    Download();
    EXPECT_EQ(shown, std::vector<std::string>{"Write P4-10 Failed! \nServo is ON!"});
    EXPECT_TRUE(drive->WriteLog().empty());
}

// A model whose servo state the download cannot read safely is refused
// before anything is sent.
class ParaSetDownloadR : public ParaSetDownload {
protected:
    ParaSetDownloadR() { series = 1; }
};

TEST_F(ParaSetDownloadR, IsRefusedBeforeAnythingIsSent) {
    IniSettings()->WriteString("DriveAccess", kP410EnableKey, "0x5A3C");
    Download();
    EXPECT_EQ(shown, std::vector<std::string>{"Write P4-10 Failed! \nP4-10 can not be downloaded to this drive model!"});
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_TRUE(NewCommands().empty());
}

}  // namespace

namespace {

// Page 110 of the multi-page dialog against a drive with the password model.
class PasswordPage : public ParaListTest {
protected:
    void Open(std::int32_t firmware) {
        StartDrive(4, sim::Framing::RTU, firmware);
        ASSERT_FALSE(HasFatalFailure());
        sim::SimConfig c = drive->Config();
        c.password = true;
        drive->SetConfig(c);
        CreateParaForm(nullptr);
    }
    // Opens the page; `user` plays it.
    void Page(const std::function<void(TParaForm_F&)>& user) {
        onPage = [&](TParaForm_F& f, int) {
            user(f);
            return static_cast<int>(PDLG_OK);
        };
        EXPECT_EQ(ParaForm_F->OpenParaDlg(110), PDLG_OK);
    }
    static std::string Info(TParaForm_F& f) { return f.stPwInf->text().toStdString(); }
};

TEST_F(PasswordPage, SetClearWithAWrongPasswordAndClear) {
    Open(1027);
    ASSERT_FALSE(HasFatalFailure());
    const int retries = GetComm()->RetryLimit;
    Page([&](TParaForm_F& f) {
        EXPECT_EQ(f.PwState, 1);
        EXPECT_EQ(Info(f), "Password has not yet been enabled!");
        EXPECT_TRUE(f.rgP594->isEnabled());
        EXPECT_TRUE(f.bbNewPW->isEnabled());
        EXPECT_FALSE(f.bbClearPW->isEnabled());
        EXPECT_TRUE(f.bbReflash->isHidden());

        // Two different entries: nothing written.
        drive->ClearWriteLog();
        f.edPW1->setText("4711");
        f.edPW2->setText("4712");
        f.bbNewPW->click();
        EXPECT_EQ(Info(f), "Please verify re-type passwords again!");
        EXPECT_TRUE(drive->WriteLog().empty());
        // Outside 1..16777215: refused before anything is written.
        f.edPW1->setText("16777216");
        f.edPW2->setText("16777216");
        f.bbNewPW->click();
        EXPECT_EQ(Info(f), "Input password error!");
        EXPECT_TRUE(drive->WriteLog().empty());

        f.rgP594->setItemIndex(2);
        f.edPW1->setText("975310");
        f.edPW2->setText("975310");
        f.bbNewPW->click();
        EXPECT_EQ(Info(f), "Set password successfully!");
        EXPECT_EQ(f.PwState, 2);
        EXPECT_EQ(drive->Reg(0x05BC), 2);
        EXPECT_TRUE(f.edPW1->text().isEmpty());
        EXPECT_TRUE(f.bbClearPW->isEnabled());
        EXPECT_FALSE(f.rgP594->isEnabled());

        f.edPW1->setText("975311");
        f.bbClearPW->click();
        EXPECT_EQ(Info(f), "Password input error! Remaining times: 2");
        EXPECT_EQ(f.PwState, 2);

        f.edPW1->setText("975310");
        f.bbClearPW->click();
        EXPECT_EQ(Info(f), "Clear password successfully!");
        EXPECT_EQ(f.PwState, 1);
        EXPECT_EQ(drive->Reg(0x050A), 1);
    });
    EXPECT_EQ(GetComm()->RetryLimit, retries);
    // The password is nowhere but on the drive.
    for (const std::string& t : shown) EXPECT_EQ(t.find("97531"), std::string::npos) << t;
    EXPECT_EQ(gLastError.get().find("97531"), std::string::npos);
    EXPECT_EQ(gLastError.get().find("4711"), std::string::npos);
}

// A protection level the page has no button for is not replaced by level 0.
TEST_F(PasswordPage, LevelOutsideTheButtonsIsKept) {
    Open(1027);
    ASSERT_FALSE(HasFatalFailure());
    drive->SetReg(0x05BC, 9);
    Page([&](TParaForm_F& f) {
        EXPECT_EQ(f.rgP594->itemIndex(), -1);
        f.edPW1->setText("24680");
        f.edPW2->setText("24680");
        f.bbNewPW->click();
        EXPECT_EQ(Info(f), "Set password successfully!");
        EXPECT_EQ(drive->Reg(0x05BC), 9);
    });
}

TEST_F(PasswordPage, OldFirmware) {
    Open(1025);
    ASSERT_FALSE(HasFatalFailure());
    Page([&](TParaForm_F& f) {
        EXPECT_EQ(f.PwState, 0);
        EXPECT_EQ(Info(f), "Ver:1025=>This version dosen't support password protection!");
        EXPECT_FALSE(f.bbNewPW->isEnabled());
        EXPECT_FALSE(f.bbClearPW->isEnabled());
        EXPECT_FALSE(f.bbReflash->isHidden());
    });
    drive.reset();
    Open(1026);
    ASSERT_FALSE(HasFatalFailure());
    Page([&](TParaForm_F& f) {
        EXPECT_EQ(f.PwState, 1);
        EXPECT_FALSE(f.rgP594->isEnabled());  // no protection level before 1027
        drive->ClearWriteLog();
        f.edPW1->setText("12");
        f.edPW2->setText("12");
        f.bbNewPW->click();
        EXPECT_EQ(Info(f), "Set password successfully!");
        for (const sim::SimWrite& e : drive->WriteLog()) EXPECT_NE(e.addr, 0x05BC);
    });
}

}  // namespace

namespace {

TEST(PrPages, SelectAllAndTheIndexPositionGear) {
    TParaForm_F f;
    TParaForm_F::showModal = [](TParaForm_F&, int) { return static_cast<int>(PDLG_OK); };
    EXPECT_EQ(f.OpenParaDlg(301), PDLG_OK);
    EXPECT_TRUE(f.cbPrWriteAll->isChecked());
    f.cbPrWriteHome->click();
    EXPECT_FALSE(f.cbPrWriteAll->isChecked());
    EXPECT_TRUE(f.cbPrWriteTime->isChecked());
    f.cbPrWriteHome->click();
    EXPECT_TRUE(f.cbPrWriteAll->isChecked());
    f.cbPrWriteAll->click();
    for (QCheckBox* c : {f.cbPrWriteTime, f.cbPrWriteGlobal, f.cbPrWriteHome, f.cbPrWritePath})
        EXPECT_FALSE(c->isChecked());

    EXPECT_EQ(f.OpenParaDlg(501), PDLG_OK);
    EXPECT_EQ(f.cbPr_ACC->count(), 16);
    EXPECT_EQ(f.cbPr_DEC->count(), 17);
    EXPECT_EQ(f.cbPr_ACC->itemText(15).toStdString(), "#15");
    f.cbPr_DEC->setCurrentIndex(4);
    EXPECT_EQ(f.OpenParaDlg(501), PDLG_OK);
    EXPECT_EQ(f.cbPr_DEC->currentIndex(), 4);  // kept between openings
    EXPECT_FALSE(f.edInterval->isEnabled());
    f.cbInterval->click();
    EXPECT_TRUE(f.edInterval->isEnabled());
    EXPECT_FALSE(f.bbCaleGear->isEnabled());
    f.cbCaleEgear->click();
    EXPECT_TRUE(f.bbCaleGear->isEnabled());
    // Unfolded, the box may take what its rows need (the window-fit test
    // looks at the boxes themselves).
    EXPECT_GE(f.gGear->maximumHeight(), f.gGear->sizeHint().height());
    EXPECT_LE(f.gGear->minimumHeight(), f.gGear->minimumSizeHint().height());
    f.bbCaleGear->click();
    EXPECT_EQ(f.stP144->text().toStdString(), "P1-44=64");
    EXPECT_EQ(f.stP145->text().toStdString(), "P1-45=5");
    f.edGB->setText("x");
    f.bbCaleGear->click();
    EXPECT_EQ(f.stP144->text().toStdString(), "P1-44=64");  // unchanged
    f.edGB->setText("1");
    f.edPrP252->setText("0");
    f.bbCaleGear->click();
    EXPECT_EQ(f.stP144->text().toStdString(), "P1-44=1");
    EXPECT_EQ(f.stP145->text().toStdString(), "P1-45=0");
    TParaForm_F::showModal = nullptr;
}

}  // namespace

// A set of one model is never written into a drive of another: with a T on
// line and an R7's file open, the typed entry and the dialog's "Write To
// Servo" refuse as Write All does, and nothing reaches the drive.
TEST_F(ParaSetTest, SingleWritesOfASetRefuseADriveOfAnotherModel) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    const std::string r7 = dir.file("r7.par");
    fileName = r7;
    RunJob(*w, [&] { w->tbSaveClick(); });
    ASSERT_EQ(w->EventCount[PEV_SAVE_DONE], 1) << gLastError.get();
    w.reset();
    GetComm()->CloseCom();
    drive.reset();

    StartDrive(2);
    gDevice = DeviceID{3, 2, 0, 1003, 0, 0};
    w = std::make_unique<TParaList_F>(thread.get());
    RunJob(*w, [&] { ASSERT_TRUE(w->OpenParameterFiles(r7)) << gLastError.get(); });
    ASSERT_EQ(w->ParaMain.Device.DeviceTypeCode(), DEV_R7);
    const std::int64_t p100 = Rec(*w, 1, 0)->GetValue();
    drive->ClearWriteLog();
    const std::string refusal = "The device in the workspace is not the same as the connected device!";

    shown.clear();
    Type(1, 0, "0x0001");
    ASSERT_FALSE(HasFatalFailure());
    w->InputEdKeyUp(Qt::Key_Return);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind(refusal, 0), 0u) << shown[0];
    EXPECT_EQ(Rec(*w, 1, 0)->GetValue(), p100);

    shown.clear();
    Helper(1, 1, [](TParaSet_F& f) {
        f.cbP101X->setCurrentIndex(6);
        f.bbWriteClick();
        return f.result();
    });
    EXPECT_EQ(opened, "tsP101");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind(refusal, 0), 0u) << shown[0];
    EXPECT_TRUE(drive->WriteLog().empty());
}
