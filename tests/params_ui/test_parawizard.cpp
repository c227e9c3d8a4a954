// The set-up wizard offscreen against a simulated T7: New Edit, the mode's
// pages, the input checks, Write of the wizard's own parameters, Read and a
// close while the worker reads.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <filesystem>

#include "ParaListFixture.h"
#include "ShippedTexts.h"
#include "motion/ui/CategoryList.h"
#include "params_ui/ParaForm.h"
#include "platform/jpeg/Jpeg.h"
#include "params_ui/ParaWizard.h"
#include "shell/ui/Controls.h"
#include "shell/IniSettings.h"

using namespace kivo;
using namespace kivo::test;

namespace {

class WizardBase : public ParaListTest {
protected:
    void SetUp() override {
        ParaListTest::SetUp();
        TParaWizard_F::askYesNo = [](const std::string&) { return true; };
    }
    void TearDown() override {
        delete wiz;
        wiz = nullptr;
        TParaWizard_F::askYesNo = nullptr;
        TParaWizard_F::askFileName = nullptr;
        ParaListTest::TearDown();
    }
    void Open() {
        wiz = new TParaWizard_F(thread.get());
        ASSERT_TRUE(Pump([&] { return wiz->LoadState == 1 && thread->Suspended(); })) << gLastError.get();
    }
    void Mode(int k) {
        wiz->cbCtlMode->setCurrentIndex(k);
        wiz->cbCtlModeChange();
    }
    void Write() {
        const int before = static_cast<int>(drive->WriteLog().size());
        (void)before;
        wiz->tbWriteClick();
        Pump([&] { return thread->Suspended(); });
        QApplication::processEvents();
    }
    bool Wrote(std::uint16_t addr) {
        for (const sim::SimWrite& e : drive->WriteLog())
            if (e.addr == addr) return true;
        return false;
    }
    // Saves the wizard's set as `file` and opens the file in the list; the
    // wizard's message on the save.
    std::string SaveAndOpen(const std::string& file) {
        TParaWizard_F::askFileName = [file](bool) { return file; };
        shown.clear();
        wiz->tbSaveClick();
        if (!Pump([&] { return !shown.empty() && thread->Suspended(); })) return "no message";
        const std::string said = shown.back();
        RunJob(*w, [&] { ASSERT_TRUE(w->OpenParameterFiles(file)) << gLastError.get(); });
        return said;
    }
    QLineEdit* E(const char* n) { return wiz->Edit(n); }
    TParaWizard_F* wiz = nullptr;
};

class WizardTest : public WizardBase {
protected:
    void SetUp() override {
        WizardBase::SetUp();
        // Function texts with their codes, as the language files carry them.
        IniStore sys = IniSysMessage();
        ASSERT_TRUE(sys);
        for (int n = 0; n <= 45; ++n)
            for (const char* s : {"R7_DI_Function", "R7_DO_Function"})
                sys->WriteString(s, std::to_string(n) + ".0", "[" + std::to_string(n) + "] F" + std::to_string(n));
        // The drive's definitions go into the store with the list's load.
        LoadFromDrive(5);
    }
};

TEST_F(WizardTest, NewEditChecksAndWritesOnlyTheWizardsFields) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(wiz->pcCtlMode->isHidden());
    EXPECT_EQ(wiz->OpKind, 7);
    EXPECT_EQ(E("edP134")->text().toStdString(), "200");  // the definition's default
    EXPECT_EQ(wiz->cbCtlMode->currentIndex(), 0);
    EXPECT_EQ(wiz->DiCount, 9);
    EXPECT_EQ(wiz->DoCount, 6);

    // Mode 3: the torque filter and scale groups sit on the torque page; mode 0 puts them back.
    Mode(3);
    EXPECT_EQ(wiz->gbTFLT->parentWidget(), wiz->Pages[4]);
    // The category list stays on the chosen mode.
    EXPECT_EQ(wiz->cbMain_T7->currentIndex(), 3);
    wiz->cbMain_T7->setCurrentIndex(5);
    EXPECT_EQ(wiz->cbMain_T7->currentIndex(), 3);
    Mode(0);
    EXPECT_EQ(wiz->gbTFLT->parentWidget(), wiz->Pages[1]);

    // Speed mode with an entry beyond the maximum: refused, nothing written.
    Mode(2);
    drive->ClearWriteLog();
    E("edP134")->setText("70000");
    shown.clear();
    Write();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("P1-34: Input Out of Range!"), std::string::npos) << shown.back();
    EXPECT_TRUE(drive->WriteLog().empty());

    // Fixed: the wizard's parameters go, the others stay, also after the list wrote all.
    E("edP134")->setText("300");
    gParaWriteOption = 1;
    shown.clear();
    Write();
    EXPECT_EQ(shown, std::vector<std::string>{"Write to Servo OK!"});
    EXPECT_EQ(drive->Reg(0x0144), 300);
    EXPECT_TRUE(Wrote(0x0144));
    EXPECT_FALSE(Wrote(0x0158));  // P1-44: a position field, not checked in speed mode
    EXPECT_FALSE(Wrote(0x0200));  // P2-00: not on the wizard's pages

    // Position mode: a numerator above 2^24 is stored exactly.
    Mode(0);
    E("edP144")->setText("16777217");
    drive->ClearWriteLog();
    Write();
    EXPECT_EQ(drive->Reg(0x0158), 1);
    EXPECT_EQ(drive->Reg(0x0159), 0x0100);
}

// The DI/O page: each row beside its button in the categories DI, EDI, DO.
TEST_F(WizardTest, DioRowsFollowTheirButtonsAndCategories) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    wiz->resize(980, 640);
    wiz->show();
    wiz->pcCtlMode->setCurrentIndex(0);
    TCategoryList* list = wiz->cbDIO;
    auto shownRows = [&](int from, int to) {
        std::vector<int> r;
        for (int k = from; k < to; ++k)
            if (wiz->RowBox[static_cast<size_t>(k)]->isVisible()) r.push_back(k);
        return r;
    };
    // A T7: DI1..DI8 and EDI9, DO1..DO6; the unused rows without caption.
    EXPECT_EQ(list->categoryCaption(1).toStdString(), "EDI");
    EXPECT_EQ(list->button(1, 0)->text().toStdString(), "EDI9");
    EXPECT_EQ(list->button(1, 1)->text().toStdString(), "");
    EXPECT_EQ(list->button(2, 5)->text().toStdString(), "DO6");
    EXPECT_EQ(shownRows(0, 14), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(wiz->RowBox[0]->parentWidget(), list->row(0, 0));
    // Folding DO hides all six DO rows, the sixth included; unfolding shows them.
    list->setCollapsed(2, true);
    EXPECT_TRUE(shownRows(14, 20).empty());
    list->setCollapsed(2, false);
    EXPECT_EQ(shownRows(14, 20).size(), 6u);

    // The function lists: wide while dropped down, their text as the hint.
    QComboBox* f = wiz->DiFunc[0];
    ASSERT_GT(f->count(), 3);
    f->setCurrentIndex(3);
    f->showPopup();
    EXPECT_EQ(f->view()->minimumWidth(), 360);
    f->hidePopup();
    EXPECT_EQ(f->view()->minimumWidth(), 230);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(f, &enter);
    EXPECT_EQ(f->toolTip(), f->currentText());

    // Outside the 32-bit series (a T): six DI and three DO rows, the EDI
    // category folded without caption, and it cannot be unfolded.
    wiz->ParaWork.SetDevice(DeviceID{3, 2, 0, 1003, 0, 0});
    wiz->FillDioFunctions();
    EXPECT_EQ(shownRows(0, 14), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(shownRows(14, 20), (std::vector<int>{14, 15, 16}));
    EXPECT_EQ(list->categoryCaption(1).toStdString(), "");
    list->setCollapsed(1, false);
    EXPECT_TRUE(list->collapsed(1));
}

// The pulse-type pictures: the chosen type's on the position page, all six
// on the dialog page that chooses one; a missing file leaves its place empty.
TEST_F(WizardTest, PulseTypePicturesAndTheirChoice) {
    std::filesystem::create_directories(dir.file("icons"));
    RGB_IMAGE picture;
    picture.width = 24;
    picture.height = 11;
    picture.rgb.assign(24 * 11 * 3, 90);
    ASSERT_TRUE(EncodeJpegFile(dir.file("icons/Nagative-AB.JPG"), picture, 90, nullptr));
    delete ParaForm_F;  // made again with the folder's pictures
    Open();
    ASSERT_FALSE(HasFatalFailure());
    wiz->ShowPulseTypePicture(100);
    EXPECT_FALSE(wiz->Image12->pixmap().isNull());
    EXPECT_EQ(wiz->lbP100Zt->text().toStdString(), "Nagative Logic");
    wiz->ShowPulseTypePicture(101);  // no such file: no picture, the texts all the same
    EXPECT_TRUE(wiz->Image12->pixmap().isNull());
    EXPECT_EQ(wiz->lbP100Xt->text().toStdString(), "CW + CCW Pulse");
    wiz->ShowPulseTypePicture(7);  // no such type: nothing changes
    EXPECT_EQ(wiz->lbP100Xt->text().toStdString(), "CW + CCW Pulse");

    // A click on the picture opens the choice; option 2 is CW/CCW in positive logic.
    onPage = [](TParaForm_F& d, int page) {
        EXPECT_EQ(page, 108);
        EXPECT_FALSE(d.imgP100[3]->pixmap().isNull());
        EXPECT_TRUE(d.imgP100[0]->pixmap().isNull());
        d.rbP100[1]->setChecked(true);
        d.bbWizardInput->click();
        return static_cast<int>(PDLG_OK);
    };
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(wiz->Image12, &click);
    EXPECT_EQ(wiz->PulseTypeCode, 1);
    EXPECT_EQ(wiz->lbP100Zt->text().toStdString(), "Positive Logic");
}

// A function code its list has no entry for (a gap in the texts, or beyond
// them) shows no choice, not the first entry, and the check names the row.
TEST_F(WizardTest, FunctionWithoutEntryShowsNoChoiceAndIsAnInputError) {
    IniStore sys = IniSysMessage();
    ASSERT_TRUE(sys);
    sys->WriteString("R7_DI_Function", "10.0", "");
    Open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(wiz->DiFunc[0]->findText("[10] F10"), -1);
    drive->SetReg(0x0214, 0x010A);  // P2-10: function 10, contact a
    drive->SetReg(0x0216, 0x0132);  // P2-11: function 50, beyond the texts
    wiz->tbReadClick();
    ASSERT_TRUE(Pump([&] { return wiz->LoadState == 1 && wiz->OpKind == 11 && thread->Suspended(); }));
    QApplication::processEvents();
    EXPECT_EQ(wiz->DiFunc[0]->currentIndex(), -1) << wiz->DiFunc[0]->currentText().toStdString();
    EXPECT_EQ(wiz->DiFunc[1]->currentIndex(), -1) << wiz->DiFunc[1]->currentText().toStdString();
    Mode(2);
    drive->ClearWriteLog();
    shown.clear();
    Write();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("P2-10: Input Error!"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("P2-11: Input Error!"), std::string::npos) << shown[0];
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_EQ(drive->Reg(0x0214), 0x010A);

    // Picked: the write goes with the contact shown.
    wiz->DiFunc[0]->setCurrentIndex(wiz->DiFunc[0]->findText("[9] F9"));
    wiz->DiFunc[1]->setCurrentIndex(wiz->DiFunc[1]->findText("[11] F11"));
    shown.clear();
    Write();
    EXPECT_EQ(shown, std::vector<std::string>{"Write to Servo OK!"});
    EXPECT_EQ(drive->Reg(0x0214), 0x0109);
    EXPECT_EQ(drive->Reg(0x0216), 0x010B);
}

// An opened file's value beyond its parameter is not taken, and the wizard says so.
TEST_F(WizardTest, AnOpenedFilesValueBeyondItsParameterIsReported) {
    const CPara_Info* rec = Rec(*w, 1, 34);
    ASSERT_NE(rec, nullptr);
    const std::string beyond = std::to_string(rec->GetMax() + 1);
    fileName = dir.file("set.txt");
    RunJob(*w, [&] { w->tbSaveClick(); });
    PutTextValue(fileName, "P1 - 34", beyond);
    ASSERT_FALSE(HasFatalFailure());
    Open();
    ASSERT_FALSE(HasFatalFailure());
    shown.clear();
    ASSERT_TRUE(wiz->OpenParaFile(fileName)) << gLastError.get();
    ASSERT_TRUE(Pump([&] { return wiz->LoadState == 1 && thread->Suspended(); }));
    QApplication::processEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("1 value of the file was refused"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("P1 - 34: \"" + beyond + "\""), std::string::npos) << shown[0];
    EXPECT_NE(E("edP134")->text().toStdString(), beyond);
    EXPECT_EQ(wiz->lbInfo1->text().toStdString(), "Read from Para File OK !");
}

TEST_F(WizardTest, ReadShowsScaledFieldsThatWriteBackUnchanged) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    drive->SetReg(0x0150, 150);  // P1-40: 1.50 V with two places
    wiz->tbReadClick();
    ASSERT_TRUE(Pump([&] { return wiz->LoadState == 1 && wiz->OpKind == 11 && thread->Suspended(); }));
    QApplication::processEvents();
    // A read from the drive is no read of a file.
    EXPECT_EQ(wiz->lbInfo1->text().toStdString().find("Para File"), std::string::npos)
        << wiz->lbInfo1->text().toStdString();
    EXPECT_EQ(E("edP140")->text().toStdString(), "1.50");
    Mode(2);
    drive->ClearWriteLog();
    Write();
    EXPECT_TRUE(Wrote(0x0150));
    EXPECT_EQ(drive->Reg(0x0150), 150);  // not 15000
}

TEST_F(WizardTest, ClosingDuringAReadEndsTheJobAndFreesNothingInUse) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    wiz->tbReadClick();
    EXPECT_FALSE(wiz->tbRead->isEnabled());
    delete wiz;  // cancels the read and waits for the worker to let go of the sets
    wiz = nullptr;
    ASSERT_TRUE(Pump([&] { return thread->Suspended(); }));
    // The list's next job runs.
    RunJob(*w, [&] {
        ASSERT_TRUE(w->PrepareThread());
        w->StartJob(PJOB_READ_ALL);
    });
}

TEST_F(WizardTest, SaveWritesAParFileTheListOpens) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    Mode(2);
    E("edP134")->setText("345");
    ASSERT_EQ(SaveAndOpen(dir.file("wizard.par")), "Save as files OK!");
    EXPECT_EQ(Rec(*w, 1, 34)->GetValue(), 345);

    TParaWizard_F::askFileName = [&](bool) { return dir.file("wizard.bin"); };
    shown.clear();
    wiz->tbSaveClick();
    EXPECT_EQ(shown, std::vector<std::string>{"Don't support this file format!"});
}

// A T drive's wizard: P1-36 of 0 chooses "No" for the S-curve, which
// disables its group as a click on "No" does.
class TWizard : public WizardBase {
protected:
    void SetUp() override {
        WizardBase::SetUp();
        LoadFromDrive(2);
    }
};

TEST_F(TWizard, ASCurveShownAsOffDisablesItsGroup) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(Rec(*w, 1, 36), nullptr);
    for (const int v : {0, 100, 0}) {
        SCOPED_TRACE(v);
        drive->SetReg(0x0124, static_cast<std::uint16_t>(v));
        wiz->tbReadClick();
        ASSERT_TRUE(Pump([&] { return wiz->LoadState == 1 && wiz->OpKind == 11 && thread->Suspended(); }));
        QApplication::processEvents();
        EXPECT_TRUE(wiz->Unread.empty());  // a whole read names nothing
        EXPECT_EQ(wiz->rbTSLN->isChecked(), v == 0);
        EXPECT_EQ(wiz->GroupBox4->isEnabled(), v != 0);
    }
}

// The shipped language files carry no mode or function texts: the lists
// offer the model's bare codes, so a set read from an R7 can be saved and
// written once every list has a choice; a code beyond a list leaves it without
// choice.
class ShippedWizard : public WizardBase {
protected:
    ShippedWizard() { CopyShippedTexts(dir.str()); }
    void SetUp() override {
        WizardBase::SetUp();
        LoadFromDrive(4, [this] {
            sim::SimConfig c = drive->Config();
            c.wizardParams = true;
            drive->SetConfig(c);
        });
    }
    std::string Chosen(QComboBox* c) { return c->currentIndex() < 0 ? "none" : c->currentText().toStdString(); }
};

TEST_F(ShippedWizard, BareCodesLetAReadSetBeSavedAndWritten) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(wiz->cbCtlMode->count(), 16);
    EXPECT_EQ(wiz->cbCtlMode->itemText(15).toStdString(), "[15]");
    ASSERT_EQ(wiz->DiCount, 14);
    ASSERT_EQ(wiz->DoCount, 5);
    for (QComboBox* c : {wiz->DiFunc[0], wiz->DiFunc[13]}) {
        ASSERT_EQ(c->count(), 70);
        EXPECT_EQ(c->itemText(69).toStdString(), "[69]");
    }
    EXPECT_EQ(wiz->DoFunc[4]->count(), 64);
    // New Edit: the drive's defaults (P2-41 is 41, P2-22 is 22) are chosen.
    EXPECT_EQ(Chosen(wiz->DiFunc[13]), "[41]");
    EXPECT_EQ(Chosen(wiz->DoFunc[4]), "[22]");

    // Read: DI1 function 7 with contact a; DI2 and DO2 functions beyond the
    // lists; DO1 function 5; P1-01 mode 2, CW.
    drive->SetReg(0x0214, 0x0107);
    drive->SetReg(0x0216, 0x0150);
    drive->SetReg(0x0224, 0x0105);
    drive->SetReg(0x0226, 0x0050);
    drive->SetReg(0x0102, 0x0102);
    wiz->tbReadClick();
    ASSERT_TRUE(Pump([&] { return wiz->LoadState == 1 && wiz->OpKind == 11 && thread->Suspended(); }));
    QApplication::processEvents();
    EXPECT_EQ(Chosen(wiz->cbCtlMode), "[2]");
    EXPECT_TRUE(wiz->rbCW->isChecked());
    EXPECT_EQ(Chosen(wiz->DiFunc[0]), "[7]");
    EXPECT_TRUE(wiz->DiContactA[0]->isChecked());
    EXPECT_EQ(Chosen(wiz->DiFunc[1]), "none");
    EXPECT_EQ(Chosen(wiz->DoFunc[0]), "[5]");
    EXPECT_EQ(Chosen(wiz->DoFunc[1]), "none");
    Mode(2);

    // The rows without choice are input errors: neither Save nor Write
    // takes a function the user has not picked.
    const std::string file = dir.file("shipped.par");
    TParaWizard_F::askFileName = [file](bool) { return file; };
    shown.clear();
    wiz->tbSaveClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("P2-11: Input Error!"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("P2-19: Input Error!"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0].find("P2-10"), std::string::npos) << shown[0];
    EXPECT_FALSE(std::filesystem::exists(file));
    drive->ClearWriteLog();
    shown.clear();
    Write();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("P2-11: Input Error!"), std::string::npos) << shown[0];
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_EQ(drive->Reg(0x0216), 0x0150);

    // Functions picked: Save holds them and the codes read.
    wiz->DiFunc[1]->setCurrentIndex(9);
    wiz->DoFunc[1]->setCurrentIndex(3);
    ASSERT_EQ(SaveAndOpen(file), "Save as files OK!");
    EXPECT_EQ(Rec(*w, 2, 10)->GetValue(), 0x0107);
    EXPECT_EQ(Rec(*w, 2, 11)->GetValue(), 0x0109);
    EXPECT_EQ(Rec(*w, 2, 19)->GetValue(), 0x0003);
    EXPECT_EQ(Rec(*w, 1, 1)->GetValue(), 0x0102);

    // Write: DI1 becomes function 8 with contact b.
    wiz->DiFunc[0]->setCurrentIndex(8);
    wiz->DiContactB[0]->setChecked(true);
    wiz->DoContactA[1]->setChecked(true);
    drive->ClearWriteLog();
    shown.clear();
    Write();
    EXPECT_EQ(shown, std::vector<std::string>{"Write to Servo OK!"});
    EXPECT_EQ(drive->Reg(0x0214), 8);
    EXPECT_EQ(drive->Reg(0x0216), 0x0109);
    EXPECT_EQ(drive->Reg(0x0226), 0x0103);
    EXPECT_EQ(drive->Reg(0x0224), 0x0105);
    EXPECT_EQ(drive->Reg(0x0102), 0x0102);
    EXPECT_TRUE(Wrote(0x0216));

    // A mode beyond the list: none is chosen, and P1-01 keeps it on the write.
    drive->SetReg(0x0102, 0x0011);
    wiz->tbReadClick();
    ASSERT_TRUE(Pump([&] { return wiz->LoadState == 1 && thread->Suspended(); }));
    QApplication::processEvents();
    EXPECT_EQ(Chosen(wiz->cbCtlMode), "none");
    drive->ClearWriteLog();
    shown.clear();
    Write();
    EXPECT_EQ(shown, std::vector<std::string>{"Write to Servo OK!"});
    EXPECT_TRUE(Wrote(0x0102));
    EXPECT_EQ(drive->Reg(0x0102), 0x0011);
}

}  // namespace

namespace {

// Digits of P1-00, P1-02 and P1-03 beyond the wizard's radio groups: the
// groups show no choice (not the one of the values before the read), and
// Write keeps those digits while the others change.
TEST_F(ShippedWizard, GroupsWithoutChoiceKeepTheDrivesDigits) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    drive->SetReg(0x0100, 0x0062);  // P1-00: pulse type 2, filter Y 6
    drive->SetReg(0x0104, 0x0035);  // P1-02: X 5, Y 3
    drive->SetReg(0x0106, 0x0017);  // P1-03: X 7, negative
    wiz->tbReadClick();
    ASSERT_TRUE(Pump([&] { return wiz->LoadState == 1 && wiz->OpKind == 11 && thread->Suspended(); }));
    QApplication::processEvents();
    for (TRadioGroup* g : {wiz->rgP100Y, wiz->gpP102_X, wiz->gpP102_Y, wiz->gbP103X})
        EXPECT_EQ(g->itemIndex(), -1) << g->objectName().toStdString();
    Mode(0);
    wiz->gpP102_X->button(1)->click();
    wiz->rbOABP->setChecked(true);
    drive->ClearWriteLog();
    shown.clear();
    Write();
    EXPECT_EQ(shown, std::vector<std::string>{"Write to Servo OK!"});
    EXPECT_EQ(drive->Reg(0x0100), 0x0062);
    EXPECT_EQ(drive->Reg(0x0104), 0x0031);
    EXPECT_EQ(drive->Reg(0x0106), 0x0007);
    EXPECT_TRUE(Wrote(0x0106));
}

}  // namespace

namespace {

// P1-01's direction is its own digit, and Save and Write keep the digits
// the wizard shows no control for while other fields change.
TEST_F(ShippedWizard, P101KeepsItsDigitsThroughSaveAndWrite) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    drive->SetReg(0x0102, 0x1106);  // mode 6, direction 1, U 1
    wiz->tbReadClick();
    ASSERT_TRUE(Pump([&] { return wiz->LoadState == 1 && wiz->OpKind == 11 && thread->Suspended(); }));
    QApplication::processEvents();
    EXPECT_TRUE(wiz->Unread.empty());
    EXPECT_EQ(Chosen(wiz->cbCtlMode), "[6]");
    EXPECT_TRUE(wiz->rbCW->isChecked());
    wiz->DiFunc[3]->setCurrentIndex(4);
    wiz->DiFunc[4]->setCurrentIndex(5);
    E("edP135")->setText("123");
    E("edP142")->setText("77");
    ASSERT_EQ(SaveAndOpen(dir.file("p101.par")), "Save as files OK!");
    EXPECT_EQ(Rec(*w, 1, 1)->GetValue(), 0x1106);
    drive->ClearWriteLog();
    shown.clear();
    Write();
    EXPECT_EQ(shown, std::vector<std::string>{"Write to Servo OK!"});
    EXPECT_EQ(drive->Reg(0x0102), 0x1106);
    EXPECT_EQ(drive->Reg(0x0146), 123);

    // CCW chosen: only the direction digit changes.
    wiz->rbCCW->setChecked(true);
    Write();
    EXPECT_EQ(drive->Reg(0x0102), 0x1006);
}

}  // namespace

namespace {

// An R7 with its motor data: parameters behind the unlock the drive does
// not answer while the wizard reads.
class MotorDataWizard : public WizardBase {
protected:
    MotorDataWizard() { CopyShippedTexts(dir.str()); }
    void SetUp() override {
        WizardBase::SetUp();
        LoadFromDrive(4, [this] {
            sim::SimConfig c = drive->Config();
            c.wizardParams = true;
            c.motor.on = true;
            drive->SetConfig(c);
        });
    }
    void Read() {
        shown.clear();
        wiz->tbReadClick();
        ASSERT_TRUE(Pump([&] { return wiz->tbRead->isEnabled() && thread->Suspended(); }));
        QApplication::processEvents();
    }
};

// The drive refuses P2-30 (behind the unlock) and P2-34: the read names
// what it could not read and says no OK; the fields show blank; Write and
// Save refuse while they would send or keep such a value, until it is typed.
TEST_F(MotorDataWizard, AReadWithUnreadParametersNamesThemAndWritesNone) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    drive->SetReg(0x0244, 0x0123);
    drive->SetReadFault(0x023C, 2);  // P2-30, behind the unlock
    drive->SetReadFault(0x0244, 2);  // P2-34
    Read();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(shown.size(), 1u) << shown.back();
    for (const std::string n : {"P2-30", "P2-34"}) EXPECT_NE(shown[0].find(n), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0].find("OK"), std::string::npos) << shown[0];
    EXPECT_EQ(wiz->lbInfo1->text().toStdString().find("OK"), std::string::npos);
    EXPECT_EQ(E("edP234")->text().toStdString(), "");

    Mode(2);
    drive->ClearWriteLog();
    shown.clear();
    Write();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("P2-34"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0].find("P2-30"), std::string::npos) << shown[0];  // not among the written
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_EQ(drive->Reg(0x0244), 0x0123);
    // The file keeps every parameter: P2-30 stands in the way.
    const std::string file = dir.file("unread.par");
    TParaWizard_F::askFileName = [file](bool) { return file; };
    shown.clear();
    wiz->tbSaveClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("P2-30"), std::string::npos) << shown[0];
    EXPECT_FALSE(std::filesystem::exists(file));

    // Typed: the value chosen goes, and nothing the read missed.
    E("edP234")->setText("291");
    emit E("edP234")->textEdited("291");
    Write();
    EXPECT_EQ(drive->Reg(0x0244), 291);
    for (const sim::SimWrite& e : drive->WriteLog())
        EXPECT_FALSE((e.addr >= 0x023C && e.addr < 0x0244) || (e.addr >= 0x0014 && e.addr < 0x001E)) << e.addr;
}

// The drive falls silent in the middle of a read and answers again: the
// read names what it missed, and the drive's values stay where they are.
TEST_F(MotorDataWizard, ADriveSilentMidReadKeepsItsValues) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    const std::uint16_t held[5] = {0x0123, 0x0110, 0x0105, 0x0107, 0x0108};  // P2-20..P2-24
    for (int k = 0; k < 5; ++k) drive->SetReg(static_cast<std::uint16_t>(0x0228 + 2 * k), held[k]);
    std::vector<std::string> notes;
    SetPaneHandler(ShellPane::AddMsg, [&](const std::string& t) {
        // The first value missed while silent: the drive answers again.
        if (t.find("P2 - 20") != std::string::npos) drive->SetFault(sim::Fault::None);
        notes.push_back(t);
        return true;
    });
    drive->SetFaultFromRead(0x0228, sim::Fault::NoReply);
    Read();
    SetPaneHandler(ShellPane::AddMsg, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(wiz->LoadState, 1);
    EXPECT_NE(wiz->lbInfo1->text().toStdString(), "Can NOT Open Servo!Please Check again!");
    ASSERT_EQ(shown.size(), 1u);
    // Each value missed ("P2 - 20Read Failed!") is named ("P2-20").
    for (const std::string& t : notes) {
        // "P2 - 20Read Failed!…" or "P2-20 Read Failed!": the name without blanks.
        std::string name;
        for (const char c : t.substr(0, t.find("Read")))
            if (c != ' ') name += c;
        EXPECT_NE(shown[0].find(name), std::string::npos) << name << " in " << shown[0];
    }
    EXPECT_EQ(shown[0].find("OK"), std::string::npos) << shown[0];
    Mode(0);
    drive->ClearWriteLog();
    Write();
    for (int k = 0; k < 5; ++k) EXPECT_EQ(drive->Reg(static_cast<std::uint16_t>(0x0228 + 2 * k)), held[k]) << k;
    QApplication::processEvents();
    // The window's timer says nothing of a failed open.
    for (const std::string& t : shown) EXPECT_EQ(t.find("Open Para Failed!"), std::string::npos) << t;
}

// A read that fails as a whole is said once: by the wizard while the drive
// is only silent, by the main window alone when the port is gone.
TEST_F(MotorDataWizard, AFailedReadIsSaidOnce) {
    Open();
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& [fault, boxes] : {std::pair{sim::Fault::NoReply, 1u}, std::pair{sim::Fault::Vanish, 0u}}) {
        SCOPED_TRACE(static_cast<int>(fault));
        std::vector<std::string> notes;
        SetPaneHandler(ShellPane::AddMsg, [&](const std::string& t) { return notes.push_back(t), true; });
        drive->SetFaultFromRead(0x0228, fault);
        shown.clear();
        wiz->tbReadClick();
        ASSERT_TRUE(Pump([&] {
            return wiz->lbInfo1->text() == "Can NOT Open Servo!Please Check again!" && thread->Suspended();
        }));
        QApplication::processEvents();
        SetPaneHandler(ShellPane::AddMsg, nullptr);
        EXPECT_EQ(shown.size(), boxes) << (shown.empty() ? "" : shown[0]);
        EXPECT_FALSE(notes.empty());
        drive->SetFault(sim::Fault::None);
        shown.clear();
        Write();
        EXPECT_EQ(shown, std::vector<std::string>{"No Parameters Opened !"});
    }
}

}  // namespace
