// The list's Parameter Helper: a double-click on the value editor of an R7
// row opens the single-parameter dialog on the row's sheet, and its result
// goes to the value entry (written at once by "Write To Servo").
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "ParaListFixture.h"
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
        EXPECT_EQ(shown, std::vector<std::string>{"Parameter Value Input Error!"});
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
        EXPECT_EQ(f.cbNibbles[0]->count(), 16);
        EXPECT_TRUE(f.cbNibbles[0]->itemText(1).startsWith("AC 1 : "));
        f.cbNibbles[6]->setCurrentIndex(1);
        f.cbNibbles[0]->setCurrentIndex(5);
        f.bbOKClick();
        return f.result();
    });
    EXPECT_EQ(opened, "tsNibbles");
    EXPECT_EQ(Rec(*w, 5, 3)->GetValue(), 0x10000005);
    EXPECT_TRUE(drive->WriteLog().empty());
}

TEST_F(ParaSetTest, OnlyR7AndT7SetsHaveTheHelper) {
    LoadFromDrive(1);
    ASSERT_FALSE(HasFatalFailure());
    bool called = false;
    Helper(1, 1, [&](TParaSet_F&) { return called = true, 2; });
    EXPECT_FALSE(called);
}

}  // namespace

namespace {

// P4-10 as the dialog's download button sends it.
class ParaSetDownload : public ParaSetTest {
protected:
    void SetUp() override {
        ParaSetTest::SetUp();
        LoadFromDrive(4);
        ASSERT_FALSE(HasFatalFailure());
        sim::SimConfig c = drive->Config();
        c.p410Enable = 0x5A3C;
        drive->SetConfig(c);
        drive->ClearWriteLog();
        before = drive->CommandWords().size();
        std::uint16_t def[16] = {0, 6, 0, 0, 0, 0, 0x0400};
        p410.LoadDefinition(def, true);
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
    EXPECT_EQ(f.gGear->height(), 80);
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
