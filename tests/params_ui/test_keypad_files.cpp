// The keypad file dialog against a simulated keypad: the scan's rows, the
// list's write command into a chosen block, rename and delete.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "ParaListFixture.h"
#include "params_ui/ParaKpdFiles.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// Register 0 of a keypad block holds this word while the block is in use; the scan shows a block
// without it as empty.
constexpr std::uint16_t kInUse = 0x5A5A;

// Each test starts with a loaded list and two used keypad blocks. The set is read from the drive
// first, because the same simulated line answers as a keypad once SetConfig has run.
class KeypadFiles : public ParaListTest {
protected:
    void SetUp() override {
        ParaListTest::SetUp();
        // A KIVO-T set in the list, then a keypad on the line in the drive's place.
        LoadFromDrive(2);
        ASSERT_FALSE(HasFatalFailure());
        sim::SimConfig c = drive->Config();
        c.keypad = DEV_KEYPAD_A;
        c.keypadBlocks = 10;
        drive->SetConfig(c);
        // Registers 1 to 3 pick the texts of the row, 15 and 16 hold the two name characters.
        // Block 1 therefore reads as "T#L400W - 01".
        const std::pair<std::uint16_t, std::uint16_t> b1[] = {{0, kInUse}, {1, 1},    {2, 1},
                                                              {3, 3},      {15, '0'}, {16, '1'}};
        for (auto [r, v] : b1) drive->SetKeypadReg(1, r, v);
        // 7, 5 and 20 lie outside the text tables, so the row must fall back to X characters while
        // the name "AB" is still shown.
        const std::pair<std::uint16_t, std::uint16_t> b2[] = {{0, kInUse}, {1, 7},    {2, 5},
                                                              {3, 20},     {15, 'A'}, {16, 'B'}};
        for (auto [r, v] : b2) drive->SetKeypadReg(2, r, v);
        drive->ClearWriteLog();
    }
    // The hook goes first and the dialog next, before the base class takes down the worker the
    // dialog was created with.
    void TearDown() override {
        TParaKpdFiles_F::showModal = nullptr;
        delete ParaKpdFiles_F;
        ParaListTest::TearDown();
    }
    static QString At(TParaKpdFiles_F& f, int r, int c) {
        const QTableWidgetItem* it = f.strgdFileInfo->item(r, c);
        return it ? it->text() : QString();
    }
};

// The click opens the dialog through showModal, the selected row names the target block, and the
// worker then writes the list's set into it.
TEST_F(KeypadFiles, ScanAndWriteIntoTheChosenBlock) {
    TParaKpdFiles_F::showModal = [](TParaKpdFiles_F& f) {
        EXPECT_FALSE(f.bbReadWrite->isEnabled());
        EXPECT_EQ(f.bbReadWrite->text().toStdString(), "Write KeyPad");
        f.bbScanClick();
        EXPECT_TRUE(f.bbReadWrite->isEnabled());
        // One heading row and ten blocks starting at 0, so block n stands on row n + 1.
        EXPECT_EQ(f.strgdFileInfo->rowCount(), 11);
        EXPECT_EQ(At(f, 1, 4).toStdString(), "   Empty");
        EXPECT_EQ(At(f, 1, 1).toStdString(), "----");
        EXPECT_EQ(At(f, 2, 4).toStdString(), "T#L400W - 01");
        EXPECT_EQ(At(f, 3, 1).toStdString(), "XXXXX");
        EXPECT_EQ(At(f, 3, 4).toStdString(), "XXXXX - AB");
        f.strgdFileInfo->setCurrentCell(4, 4);
        return 1;
    };
    RunJob(*w, [&] { w->tbWriteParaClick(); });
    EXPECT_EQ(shown, std::vector<std::string>{"Write Parameters to Device OK !"});
    // Block 3: the list's name "04" (row 4), the values, the marker last.
    EXPECT_EQ(drive->KeypadReg(3, 0), kInUse);
    EXPECT_EQ(drive->KeypadReg(3, 15), '0');
    EXPECT_EQ(drive->KeypadReg(3, 16), '4');
    const CPara_Info* p134 = Rec(*w, 1, 34);
    ASSERT_NE(p134, nullptr);
    const int start1 = drive->KeypadReg(3, 4);  // group 0's slots
    // A value lies at 256 plus the start of its group plus its index number; register 4 of the
    // block gives group 1's start.
    EXPECT_EQ(drive->KeypadReg(3, static_cast<std::uint16_t>(256 + start1 + 34)), p134->GetValue());
    ASSERT_FALSE(drive->WriteLog().empty());
    // With the marker written last, a block that is marked holds a complete set.
    EXPECT_EQ(drive->WriteLog().back().addr, 0);

    // A write cut off by the keypad says why and leaves the block unmarked.
    drive->SetRegFault(2, 4);
    TParaKpdFiles_F::showModal = [](TParaKpdFiles_F& f) {
        f.bbScanClick();
        f.strgdFileInfo->setCurrentCell(5, 4);
        return 1;
    };
    shown.clear();
    RunJob(*w, [&] { w->tbWriteParaClick(); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Write KeyPad Error !", 0), 0u) << shown[0];
    // The fault hits register 2, before the marker's turn, so the next scan still shows block 4 as
    // empty.
    EXPECT_EQ(drive->KeypadReg(4, 0), 0);
    EXPECT_TRUE(w->tbWritePara->isEnabled());
    drive->SetRegFault(2, 0);

    // Cancel in the dialog: nothing is written.
    drive->ClearWriteLog();
    TParaKpdFiles_F::showModal = [](TParaKpdFiles_F&) { return 2; };
    // Called without RunJob, since no job starts and the wait for its end would run into the
    // timeout.
    w->tbWriteParaClick();
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_TRUE(w->tbWritePara->isEnabled());
}

TEST_F(KeypadFiles, RenameAndDelete) {
    TParaKpdFiles_F* f = CreateParaKpdFiles(thread.get(), nullptr);
    // The dialog is opened here without the list, so the test sets the device type itself before
    // activation and scan.
    f->DeviceType = DEV_KEYPAD_A;
    f->FormActivate();
    f->bbScanClick();
    f->strgdFileInfo->setCurrentCell(2, 4);
    EXPECT_TRUE(f->PopupAt(f->strgdFileInfo->columnWidth(0) * 10));
    onPage = [](TParaForm_F& d, int page) {
        EXPECT_EQ(page, 107);
        EXPECT_EQ(d.Label2->text().toStdString(), "T#L400W - ");
        // Label2 keeps the fixed part of the name; the edit field takes just the two characters
        // stored in registers 15 and 16.
        d.Edit1->setText("Z9");
        return static_cast<int>(PDLG_OK);
    };
    f->muRenameClick();
    EXPECT_EQ(drive->KeypadReg(1, 15), 'Z');
    EXPECT_EQ(drive->KeypadReg(1, 16), '9');
    EXPECT_EQ(At(*f, 2, 4).toStdString(), "T#L400W - Z9");
    // A refused rename shows the keypad's name again.
    drive->SetRegFault(16, 3);
    onPage = [](TParaForm_F& d, int) {
        d.Edit1->setText("Q1");
        return static_cast<int>(PDLG_OK);
    };
    f->muRenameClick();
    EXPECT_EQ(At(*f, 2, 4).toStdString(), "T#L400W - Z9");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().rfind("Reaname Error! \nRename KeyPad Name Error !", 0), 0u) << shown.back();

    f->strgdFileInfo->setCurrentCell(3, 4);
    f->muDeleteRomClick();
    EXPECT_EQ(shown.back(), "Delete OK! ROM Block2");
    EXPECT_EQ(drive->KeypadReg(2, 0), 0);
    f->strgdFileInfo->setCurrentCell(1, 4);
    EXPECT_FALSE(f->PopupAt(f->strgdFileInfo->columnWidth(0) * 10));  // an empty row
}

}  // namespace
