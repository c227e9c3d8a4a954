// The parameter list window under the offscreen platform, end to end with
// the parameter worker against the simulated drive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QPrinter>
#include <QTextDocument>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "ParaListFixture.h"
#include "params/Datatype.h"
#include "params_ui/ParaForm.h"
#include "params_ui/ParaList.h"
#include "params_ui/ParaListRules.h"
#include "platform/db/Db.h"
#include "shell/IniSettings.h"
#include "shell/DevFlags.h"
#include "shell/MainState.h"
#include "shell/Routines.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// ---------------------------------------------------------------- reading

class ReadPages : public ParaListTest, public ::testing::WithParamInterface<int> {};

// Runs once for a set with 32-bit registers and once for a 16-bit one. The check goes in two
// steps, grid cell against record and record against drive register, so a failure tells whether
// the display or the transfer is wrong.
TEST_P(ReadPages, FillEveryGroupPageWithTheDrivesValues) {
    const int series = GetParam();
    const bool wide = series == 4;
    // Values of our own in a few registers (the rest keep the drive's defaults).
    LoadFromDrive(series, [&] {
        if (wide) {
            // A 32-bit set spends two registers on a parameter, so P1-34 is at 0x0100 + 2 * 34 =
            // 0x0144. In the 16-bit set it is at 0x0100 + 34 = 0x0122.
            drive->SetReg(0x0144, 777);                               // P1-34
            // The low word comes first: 0x0001E240 is 123456. A swapped order would show a very
            // different number.
            drive->SetReg(0x0158, 0xE240), drive->SetReg(0x0159, 1);  // P1-44 = 123456
            drive->SetReg(0x030C, 0x1ABC);                            // P3-06
        } else {
            drive->SetReg(0x0122, 777);     // P1-34
            drive->SetReg(0x0306, 0x1ABC);  // P3-06
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    const PARA_CLASS& set = w->ParaMain;
    EXPECT_TRUE(w->DataLoaded);
    // One page per group, and page index equals group index; the loops below and the fixture's
    // helpers use one number for both.
    ASSERT_EQ(w->PageCount, set.nTotGpNo);
    EXPECT_EQ(w->pgctlPara->count(), set.nTotGpNo);
    EXPECT_EQ(w->pbPara->value(), w->pbPara->maximum());
    int rows = 0;
    for (int g = 0; g < set.nTotGpNo; ++g) {
        SCOPED_TRACE(g);
        QTableWidget* grid = w->GroupGrid[g];
        EXPECT_EQ(grid->columnCount(), 14);
        ASSERT_EQ(grid->rowCount(), set.GetGroupCount(g));
        EXPECT_EQ(w->pgctlPara->tabText(g), QString::asprintf("  P %d - XX  ", g));
        for (int r = 0; r < grid->rowCount(); ++r) {
            const CPara_Info* rec = set.GetPara(g, r);
            EXPECT_EQ(Cell(*w, g, r, 0).toStdString(), rec->GetName());
            EXPECT_EQ(Cell(*w, g, r, 6).toStdString(), rec->GetValueText());
            // Column 7 marks a value that the drive does not hold yet. Values that were just read
            // must leave it empty.
            EXPECT_EQ(Cell(*w, g, r, 7), "");
            // A mapped parameter has no plain limits to show, so its limit cells hold "*" instead
            // of the record's texts.
            EXPECT_EQ(Cell(*w, g, r, w->ColMin()).toStdString(), ParaMapped(*rec) ? "*" : rec->GetMinText());
            EXPECT_EQ(Cell(*w, g, r, w->ColMax()).toStdString(), ParaMapped(*rec) ? "*" : rec->GetMaxText());
            EXPECT_EQ(Raw(set, *rec), DriveRaw(set, *rec)) << rec->GetName();
            ++rows;
        }
    }
    // Guards the loops above: with few or no rows they would pass without having compared
    // anything.
    EXPECT_GT(rows, 20);
    int row = -1;
    ASSERT_NE(Rec(*w, 1, 34, &row), nullptr);
    EXPECT_EQ(Cell(*w, 1, row, 6), "777");
    ASSERT_NE(Rec(*w, 3, 6, &row), nullptr);
    // P3-06 is a hexadecimal parameter, so its text has the prefix and four digits, where P1-34 is
    // shown in decimal.
    EXPECT_EQ(Cell(*w, 3, row, 6), "0x1ABC");
    if (wide) {
        ASSERT_NE(Rec(*w, 1, 44, &row), nullptr);
        EXPECT_EQ(Cell(*w, 1, row, 6), "123456");
    }
    EXPECT_EQ(w->GroupGrid[0]->horizontalHeaderItem(0)->text(), "V 1.003");
    EXPECT_EQ(w->GroupGrid[0]->horizontalHeaderItem(6)->text(), "   Value");
    EXPECT_EQ(w->GroupGrid[0]->horizontalHeaderItem(13)->text(), "   Description");
}

// The suite names show which layout failed: 4 is listed as R7 and 1 as R.
INSTANTIATE_TEST_SUITE_P(Series, ReadPages, ::testing::Values(4, 1),
                         [](const auto& i) { return i.param == 4 ? std::string("R7") : std::string("R"); });

// The read command (composite job 28), then save (job 21) and open (job 25)
// of the same set.
TEST_F(ParaListTest, ReadSaveAndOpenAParFileEndToEnd) {
    StartDrive(4);
    drive->SetReg(0x0144, 777);
    gDevice = DeviceID{3, 4, 0, 1003, 0, 0};
    w = std::make_unique<TParaList_F>(thread.get());
    // The window has no pages yet, so this one command has to bring the definitions, build the
    // pages and then read the values.
    RunJob(*w, [&] { w->tbReadParaClick(); });
    // First that the job reported at all, then that it was no failure. A job that ends silently
    // would otherwise pass the check for zero failures.
    ASSERT_GT(w->EventCount[PEV_READ_ALL_DONE] + w->EventCount[PEV_READ_ALL_FAILED], 0)
        << "the composite read (job 28) reports nothing: " << gLastError.get();
    ASSERT_EQ(w->EventCount[PEV_READ_ALL_FAILED], 0) << gLastError.get();
    ASSERT_EQ(w->PageCount, w->ParaMain.nTotGpNo);
    for (int g = 0; g < w->ParaMain.nTotGpNo; ++g)
        for (int r = 0; r < w->ParaMain.GetGroupCount(g); ++r)
            EXPECT_EQ(Raw(w->ParaMain, *w->ParaMain.GetPara(g, r)), DriveRaw(w->ParaMain, *w->ParaMain.GetPara(g, r)));
    EXPECT_TRUE(w->tbReadPara->isEnabled());

    // A change kept in the window only, then saved.
    Type(1, 34, "4321");
    // Leaving the editor stores 4321 in the window's set and sends nothing, so file and drive
    // differ from here on.
    w->InputEdExit();
    fileName = dir.file("set.par");
    RunJob(*w, [&] { w->tbSaveClick(); });
    ASSERT_GT(w->EventCount[PEV_SAVE_DONE] + w->EventCount[PEV_SAVE_FAILED], 0)
        << "saving a .par file (job 21) reports nothing: " << gLastError.get();
    ASSERT_EQ(w->EventCount[PEV_SAVE_FAILED], 0) << gLastError.get();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(fileName)));
    EXPECT_EQ(drive->Reg(0x0144), 777);  // saving writes nothing to the drive

    // A second window starts without a set, so whatever it shows below can only have come from the
    // file.
    w2 = std::make_unique<TParaList_F>(thread.get());
    // OpenParameterFiles returning true means the job was started; whether the file was good
    // arrives later as an event.
    RunJob(*w2, [&] { ASSERT_TRUE(w2->OpenParameterFiles(fileName)) << gLastError.get(); });
    ASSERT_GT(w2->EventCount[PEV_VALUES_DONE] + w2->EventCount[PEV_FAILED], 0)
        << "opening a .par file (job 25) reports nothing: " << gLastError.get();
    ASSERT_EQ(w2->EventCount[PEV_FAILED], 0) << gLastError.get();
    ASSERT_EQ(w2->PageCount, w->PageCount);
    int row = -1;
    ASSERT_NE(Rec(*w2, 1, 34, &row), nullptr);
    EXPECT_EQ(Cell(*w2, 1, row, 6), "4321");
    // Every column but the "not written" marker, so names, limits, defaults
    // and texts (the definitions) as well as the values.
    for (int g = 0; g < w->ParaMain.nTotGpNo; ++g) {
        // A fatal check, because the cell comparison below relies on equal row counts in both
        // windows.
        ASSERT_EQ(w2->GroupGrid[g]->rowCount(), w->GroupGrid[g]->rowCount());
        for (int r = 0; r < w->ParaMain.GetGroupCount(g); ++r)
            for (int c = 0; c < w->GroupGrid[g]->columnCount(); ++c)
                if (!w->IsMarkCol(c)) {
                    EXPECT_EQ(Cell(*w2, g, r, c), Cell(*w, g, r, c))
                        << "group " << g << " row " << r << " column " << c;
                }
    }
}

// ---------------------------------------------------------------- the walkthrough

// The README's way: the list opens on a connected drive (definitions from the
// drive or the store), Read, Read again, close the list, open it again, Read.
struct WALK {
    int series;
    const char* name;
    int store;  // gCfgFromDB
};
// GoogleTest finds this overload by the parameter's type and uses it for failure messages; without
// it the struct would be printed as bytes.
void PrintTo(const WALK& c, std::ostream* os) { *os << c.name << (c.store ? " table store" : " text store"); }

// Runs one series against one definition store per parameter. Read puts new values on the drive
// and fetches them, ExpectTheDrivesSet then compares the whole window with the simulated drive,
// and OpenList must have come before both, since they use the window it makes.
class Walkthrough : public ParaListTest, public ::testing::WithParamInterface<WALK> {
protected:
    void TearDown() override {
        // The base class destroys the window first; the store selection is global and is put back
        // after that for the tests that follow.
        ParaListTest::TearDown();
        gCfgFromDB = 0;
    }
    // The register of a record's value for axis a, as the drive keeps it.
    std::uint32_t DriveValueAt(const PARA_CLASS& set, const CPara_Info& rec, int a) {
        // Another axis is the same address with higher bits flipped: P1-34 of an R7 is at 0x0144
        // for axis 0 and 0x2144 for axis 1. For a = 0 the address is unchanged.
        const auto reg = static_cast<std::uint16_t>(ParaWriteAddress(set, rec) ^ (a * 0x2000));
        const std::uint32_t lo = drive->Reg(reg);
        // In a 16-bit set the next register belongs to another parameter, so it must not be joined
        // to this value.
        if (!set.Is32BitSet()) return lo;
        const std::uint32_t v = lo | static_cast<std::uint32_t>(drive->Reg(static_cast<std::uint16_t>(reg + 1))) << 16;
        return rec.Is32Bit() ? v : v & 0xFFFF;
    }
    // Every group page is there, every parameter of the drive in it with the
    // drive's definition and value.
    void ExpectTheDrivesSet(const std::string& step) {
        // Checks both directions. Every definition of the drive that belongs in the set must be
        // found with its words, texts and values, and the record total at the end must equal the
        // number found, which catches records the drive does not have.
        SCOPED_TRACE(step);
        ASSERT_EQ(w->EventCount[PEV_READ_ALL_FAILED], 0) << gLastError.get();
        for (const std::string& t : shown) EXPECT_EQ(t.find("Failed"), std::string::npos) << t;
        const PARA_CLASS& set = w->ParaMain;
        const bool wide = set.Is32BitSet();
        // Compared with the visible groups, because hidden ones are not part of the set in these
        // runs.
        ASSERT_EQ(set.nTotGpNo, drive->VisibleGroups());
        ASSERT_EQ(w->PageCount, set.nTotGpNo);
        ASSERT_EQ(w->pgctlPara->count(), set.nTotGpNo);
        EXPECT_TRUE(w->tbSave->isEnabled());
        EXPECT_TRUE(w->tbReadPara->isEnabled());
        int found = 0;
        for (const auto& d : drive->Definitions()) {
            // In the old layout word 3 holds the attributes and this bit marks a reserved entry.
            // It is passed over before the count, or the totals at the end would differ.
            if (!wide && (d.block[3] & 0x1000)) continue;  // reserved: not in the set
            SCOPED_TRACE("P" + std::to_string(d.group) + "-" + std::to_string(d.index));
            int row = -1;
            CPara_Info* rec = Rec(*w, d.group, d.index, &row);
            ASSERT_NE(rec, nullptr);
            ++found;
            // Limits, default, attributes (and the old layout's texts) as the drive gave them.
            const int words = wide ? 8 : 15;
            for (int k = 0; k < words; ++k)
                EXPECT_EQ(rec->wDef[k], d.block[static_cast<std::size_t>(k)]) << "word " << k;
            // A parameter takes more than one value (a drive has no placeholder records).
            EXPECT_LT(rec->GetMin(), rec->GetMax());
            EXPECT_EQ(Cell(*w, d.group, row, 0).toStdString(), rec->GetName());
            EXPECT_EQ(Cell(*w, d.group, row, w->ColMin()).toStdString(), ParaMapped(*rec) ? "*" : rec->GetMinText());
            EXPECT_EQ(Cell(*w, d.group, row, w->ColMax()).toStdString(), ParaMapped(*rec) ? "*" : rec->GetMaxText());
            EXPECT_EQ(Cell(*w, d.group, row, w->ColDefault()).toStdString(), rec->GetDefaultText());
            // Each value slot takes two columns, the value and its marker, so slot 0 is in column
            // 6, slot 1 in 8 and slot 2 in 10.
            for (int a = 0; a < w->ValueSlots; ++a) {
                const auto v = static_cast<std::uint32_t>(rec->GetValueAt(a));
                // The slot value is cut to the width the drive keeps, so a negative 16-bit value
                // such as -7 compares as 0xFFF9 on both sides.
                EXPECT_EQ(wide && rec->Is32Bit() ? v : v & 0xFFFF, DriveValueAt(set, *rec, a)) << "axis " << a;
                EXPECT_EQ(Cell(*w, d.group, row, TParaList_F::kColValue + 2 * a).toStdString(), rec->GetValueTextAt(a));
            }
        }
        int records = 0;
        for (int g = 0; g < set.nTotGpNo; ++g) {
            EXPECT_EQ(w->GroupGrid[g]->rowCount(), set.GetGroupCount(g)) << g;
            records += set.GetGroupCount(g);
        }
        // Equal totals rule out extra or doubled records, which the search by group and index
        // above would not notice.
        EXPECT_EQ(records, found);
    }
    // The list as the main window's menu opens it: it loads the definitions.
    void OpenList() {
        // Has to be set before the constructor runs, because the window starts its definition load
        // from there.
        gParaListAutoRead = 1;
        w = std::make_unique<TParaList_F>(thread.get());
        // RunJob needs a window whose job count it can note first. Here the job starts inside the
        // constructor, so the wait is for a first end instead.
        ASSERT_TRUE(Pump([&] { return w->JobEnds > 0 && thread->Suspended(); })) << "no end of job";
        ASSERT_EQ(w->EventCount[PEV_FAILED], 0) << gLastError.get();
    }
    // The new value makes a read that silently kept the old display fail: the cell must show the
    // number just put on the drive.
    void Read(std::uint16_t p134) {
        // A value of our own, so that each read has something new to show.
        const std::uint16_t reg = w->ParaMain.Is32BitSet() ? 0x0144 : 0x0122;
        drive->SetReg(reg, p134);
        // The second axis gets a different number, so a value shown in the wrong slot is noticed
        // later.
        if (w->ParaMain.Is32BitSet()) drive->SetReg(static_cast<std::uint16_t>(reg ^ 0x2000), p134 + 1);
        // The counts add up over a window's life. Cleared here, the check for exactly 1 below
        // covers this read alone.
        w->EventCount.clear();
        shown.clear();
        RunJob(*w, [&] { w->tbReadParaClick(); });
        ASSERT_EQ(w->EventCount[PEV_READ_ALL_DONE], 1) << gLastError.get();
        int row = -1;
        ASSERT_NE(Rec(*w, 1, 34, &row), nullptr);
        EXPECT_EQ(Cell(*w, 1, row, TParaList_F::kColValue), QString::number(p134));
    }
};

TEST_P(Walkthrough, ReadCloseReopenAndReadAgainShowTheDrivesSet) {
    const WALK c = GetParam();
    // The store is chosen before the list opens, since opening it already loads the definitions
    // from there.
    gCfgFromDB = static_cast<std::uint8_t>(c.store);
    StartDrive(c.series);
    gDevice = DeviceID{3, static_cast<std::int16_t>(c.series), 0, 1003, 0, 0};
    std::uint16_t value = 700;
    // Two windows with two reads each. The second read meets a filled set and must not add to it,
    // and the second window must not depend on anything the first one left behind. The values run
    // from 701 to 704.
    for (int open = 0; open < 2; ++open) {
        OpenList();
        ASSERT_FALSE(HasFatalFailure());
        for (int read = 0; read < 2; ++read) {
            Read(++value);
            // A fatal check inside a helper ends just the helper, so the test asks for it after
            // every call and stops there.
            ASSERT_FALSE(HasFatalFailure());
            ExpectTheDrivesSet("list " + std::to_string(open + 1) + ", read " + std::to_string(read + 1));
            ASSERT_FALSE(HasFatalFailure());
        }
        w.reset();
    }
    // After the last window has gone, parameter access on the drive is locked again and nobody
    // holds the communication lock.
    EXPECT_FALSE(drive->ParamAccessOpen());
    EXPECT_EQ(gComLockOwner.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, Walkthrough,
                         ::testing::Values(WALK{1, "R", 0}, WALK{2, "T", 0}, WALK{4, "R7", 0}, WALK{5, "T7", 0},
                                           WALK{6, "K", 0}, WALK{1, "R", 1}, WALK{2, "T", 1}, WALK{4, "R7", 1},
                                           WALK{5, "T7", 1}, WALK{6, "K", 1}),
                         [](const auto& i) {
                             return std::string(i.param.name) + (i.param.store ? "_Table" : "_Text");
                         });

// ---------------------------------------------------------------- closing during a job

TEST_F(ParaListTest, ClosingTheListDuringAReadCancelsItAndWaitsBeforeItsSetsGo) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    // Each answer comes late: the worker is inside a transaction on the
    // window's set when the window goes.
    w->EventCount.clear();
    // Started directly and not through RunJob, which would return only after the job had ended.
    w->tbReadParaClick();
    // Waiting for the first value puts the job past its definitions and into the reading of values
    // before the answers are slowed down.
    ASSERT_TRUE(Pump([&] { return w->EventCount[PEV_VALUE_READ] >= 1; })) << gLastError.get();
    drive->SetFault(sim::Fault::Slow, -1, 0, 30);
    ASSERT_TRUE(Pump([&] { return w->EventCount[PEV_VALUE_READ] >= 3; })) << gLastError.get();
    // If the job had already ended, destroying the window would be an ordinary close and the
    // checks below would prove nothing.
    ASSERT_FALSE(thread->Suspended());
    // The destructor has to cancel the job and wait for the worker, because the worker reads into
    // sets that are members of this window.
    w.reset();
    EXPECT_TRUE(thread->Suspended());  // the worker let go of the sets before they went
    drive->SetFault(sim::Fault::None);
    EXPECT_EQ(thread->Command.load(), 0);
    EXPECT_FALSE(drive->ParamAccessOpen());  // relocked as on any cancel
    EXPECT_EQ(gComLockOwner.load(), 0);
    // The worker takes the next window's job as usual.
    w = std::make_unique<TParaList_F>(thread.get());
    // The cancel must leave the worker usable: a new window gets a full read with no special
    // reset.
    RunJob(*w, [&] { w->tbReadParaClick(); });
    EXPECT_EQ(w->EventCount[PEV_READ_ALL_DONE], 1) << gLastError.get();
}

// ---------------------------------------------------------------- a refused open

TEST_F(ParaListTest, ARefusedOpenLeavesTheWindowAsItWas) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    // Gives the window a caption made from its current state, so the later comparison is against a
    // known title.
    w->UpdateCaption();
    const QString title = w->windowTitle();
    const int pages = w->PageCount;
    std::vector<int> rows;
    std::vector<QString> values;
    // Row counts and first values are copied, since a pointer to the live cells would follow any
    // change and show no difference.
    for (int g = 0; g < pages; ++g) {
        rows.push_back(w->GroupGrid[g]->rowCount());
        values.push_back(Cell(*w, g, 0, TParaList_F::kColValue));
    }
    // The name ends in .par, so the open passes the format check and starts a job; the content is
    // what the worker then refuses.
    const std::string damaged = dir.file("damaged.par");
    { std::ofstream(damaged, std::ios::binary) << std::string(600, '\x5A'); }
    w->EventCount.clear();
    // The open itself succeeds and the refusal comes as a failure event, which is why the window
    // must keep its set until the file has proved good.
    RunJob(*w, [&] { ASSERT_TRUE(w->OpenParameterFiles(damaged)) << gLastError.get(); });
    EXPECT_EQ(w->EventCount[PEV_FAILED], 1);
    EXPECT_EQ(w->EventCount[PEV_VALUES_DONE], 0);
    EXPECT_EQ(w->windowTitle(), title);
    ASSERT_EQ(w->PageCount, pages);
    ASSERT_EQ(w->pgctlPara->count(), pages);
    for (int g = 0; g < pages; ++g) {
        // The grid recorded for a page must be the one on that page; a half-done rebuild could
        // leave the array pointing to another grid.
        ASSERT_EQ(w->GroupGrid[g], qobject_cast<QTableWidget*>(w->pgctlPara->widget(g)->findChild<QTableWidget*>()));
        EXPECT_EQ(w->GroupGrid[g]->rowCount(), rows[static_cast<std::size_t>(g)]);
        EXPECT_EQ(Cell(*w, g, 0, TParaList_F::kColValue), values[static_cast<std::size_t>(g)]);
    }
    EXPECT_TRUE(w->DataLoaded);
    EXPECT_TRUE(w->EditEnabled);
    EXPECT_TRUE(w->tbOpen->isEnabled());
    // The set is still the one shown: a value typed in goes to the drive.
    Type(1, 34, "1234");
    // Enter works on the kept set and its addresses, so a correct register shows that the records
    // survived as well as the display.
    w->InputEdKeyUp(Qt::Key_Return);
    EXPECT_EQ(drive->Reg(0x0144), 1234);
}

// A .par record for a group the set does not hold is passed over: opened
// in a list that held no set of the model, the parameter holds no value of
// the file and shows none, and Save refuses it by name.
TEST_F(ParaListTest, AParameterTheFilesValuesPassOverIsUnreadAndNotSaved) {
    LoadFromDrive(4, [this] {
        drive->SetReg(0x0302, 6);  // P3-01: a value it may hold, found again in the file
        drive->SetReg(0x0303, 0);
    });
    ASSERT_FALSE(HasFatalFailure());
    fileName = dir.file("set.par");
    RunJob(*w, [&] { w->tbSaveClick(); });
    ASSERT_EQ(w->EventCount[PEV_SAVE_FAILED], 0) << gLastError.get();
    // Group number 99 in every value record of P3-01.
    std::string bytes;
    {
        std::ifstream in(fileName, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Group 3, index 1 and value 6 as 16-bit words with the low byte first. The length is given
    // because the text contains zero bytes and would otherwise end at the second byte.
    const std::string record("\x03\x00\x01\x00\x06\x00", 6);
    int patched = 0;
    // Overwriting the first byte changes the group from 3 to 99, after which the search goes on
    // one byte further and cannot find the same record again.
    for (std::size_t at = bytes.find(record); at != std::string::npos; at = bytes.find(record, at + 1), ++patched)
        bytes[at] = 99;
    // Without a patched record the file would be unchanged and the test would check an ordinary
    // open.
    ASSERT_GT(patched, 0);
    { std::ofstream(fileName, std::ios::binary | std::ios::trunc) << bytes; }

    // It has to be a window without a set: one that already held the model would keep its earlier
    // value for P3-01.
    w2 = std::make_unique<TParaList_F>(thread.get());
    RunJob(*w2, [&] { ASSERT_TRUE(w2->OpenParameterFiles(fileName)) << gLastError.get(); });
    ASSERT_EQ(w2->EventCount[PEV_FAILED], 0) << gLastError.get();
    int row = -1;
    const CPara_Info* rec = Rec(*w2, 3, 1, &row);
    ASSERT_NE(rec, nullptr);
    // The definition of the parameter is there, but slot 0 has no value from the file, which is a
    // different state from holding 0.
    EXPECT_TRUE(rec->IsUnread(0));
    EXPECT_TRUE(thread->RefusedValues().empty());  // the record was passed over, not refused
    EXPECT_TRUE(Cell(*w2, 3, row, TParaList_F::kColValue).isEmpty());
    shown.clear();
    // A fresh name, so the missing file below can only mean that the save was refused.
    const std::string again = dir.file("again.par");
    fileName = again;
    // The refusal comes before a job is started, so there is no end of job to wait for.
    w2->tbSaveClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Not saved! These parameters hold no value read or typed: P3 - 01");
    EXPECT_FALSE(std::filesystem::exists(again));
    // Its neighbours show the file's values.
    int next = -1;
    const CPara_Info* p302 = Rec(*w2, 3, 2, &next);
    // Passing over one record must not shift the ones after it, which the next parameter of the
    // group shows.
    ASSERT_NE(p302, nullptr);
    EXPECT_EQ(Cell(*w2, 3, next, TParaList_F::kColValue).toStdString(), p302->GetValueText());
}

// A value of an opened file that its parameter may not hold is not taken:
// the load's one message counts and names it, and the row shows what the
// set holds.
TEST_F(ParaListTest, AnOpenedFilesValueBeyondItsParameterIsReportedAndNotTaken) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    const CPara_Info* rec = Rec(*w, 1, 34);
    ASSERT_NE(rec, nullptr);
    // One raw step above the maximum, written with the parameter's own places. With a maximum of
    // 65500 and no places this is "65501".
    const std::string beyond = FormatScaled(rec->GetMax() + 1, rec->GetDecimals(), '.');
    fileName = dir.file("set.txt");
    RunJob(*w, [&] { w->tbSaveClick(); });
    ASSERT_EQ(w->EventCount[PEV_SAVE_FAILED], 0) << gLastError.get();
    // The text format is used because its value column can be edited in place.
    PutTextValue(fileName, "P1 - 34", beyond);
    ASSERT_FALSE(HasFatalFailure());

    // Opened in the list that held the model's set: the parameter keeps
    // the value the list held.
    const std::int64_t held = rec->GetValue();
    // The expected value is noted before the open, since rec points into the set the open works
    // on.
    shown.clear();
    RunJob(*w, [&] { ASSERT_TRUE(w->OpenParameterFiles(fileName)) << gLastError.get(); });
    ASSERT_EQ(w->EventCount[PEV_FAILED], 0) << gLastError.get();
    ASSERT_EQ(shown.size(), 1u);
    // A search from position 0 that must return 0 is a test for the beginning of the text; the
    // details that follow are checked separately.
    EXPECT_EQ(shown[0].rfind("Read from Para File OK !\n\n1 value of the file was refused", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("P1 - 34: \"" + beyond + "\": Data Can't be Greater than"), std::string::npos)
        << shown[0];
    EXPECT_EQ(w->EventCount[20], 1);
    int row = -1;
    const CPara_Info* kept = Rec(*w, 1, 34, &row);
    ASSERT_NE(kept, nullptr);
    // The refused value leaves the slot as it was and does not turn it into an unread one, because
    // the list held a value for this model.
    EXPECT_EQ(kept->GetValue(), held);
    EXPECT_FALSE(kept->IsUnread(0));
    EXPECT_EQ(Cell(*w, 1, row, TParaList_F::kColValue).toStdString(), kept->GetValueText());
    // Opened in a list that held no set: unread, shown blank, named.
    shown.clear();
    w2 = std::make_unique<TParaList_F>(thread.get());
    RunJob(*w2, [&] { ASSERT_TRUE(w2->OpenParameterFiles(fileName)) << gLastError.get(); });
    ASSERT_EQ(w2->EventCount[PEV_FAILED], 0) << gLastError.get();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("The file is read, but these parameters hold no value of it: P1 - 34\n\n1 value", 0), 0u)
        << shown[0];
    const CPara_Info* back = Rec(*w2, 1, 34, &row);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsUnread(0));
    // An unread slot still holds a number within the limits, so code that uses the raw value gets
    // no impossible one; the blank cell tells the user it is not real.
    EXPECT_GE(back->GetValue(), back->GetMin());
    EXPECT_LE(back->GetValue(), back->GetMax());
    EXPECT_TRUE(Cell(*w2, 1, row, TParaList_F::kColValue).isEmpty());
    // A file that is fine says only that it was read.
    fileName = dir.file("fine.txt");
    RunJob(*w, [&] { w->tbSaveClick(); });
    shown.clear();
    RunJob(*w, [&] { ASSERT_TRUE(w->OpenParameterFiles(fileName)) << gLastError.get(); });
    EXPECT_EQ(shown, std::vector<std::string>{"Read from Para File OK !"});
}

// ---------------------------------------------------------------- direct entry

struct EnterCase {
    int group, index;
    const char* text;
    std::int64_t stored;  // raw value in the set and on the drive
    const char* shownText;
};

// Enter takes the editor's text through conversion and range check, writes it to the drive and
// updates cell and set. The table gives the typed text, the raw value expected in both places and
// the text shown afterwards.
TEST_F(ParaListTest, EnterWritesTheValueAtOnceAndTheDriveHoldsIt) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    // The conversion must work on the digits: 1.15 * 100 in binary floating point comes out just
    // below 115 and would be cut to 114. " 2.999 " gives 299, since further digits are dropped and
    // not rounded.
    const EnterCase cases[] = {
        {1, 34, "1234", 1234, "1234"},   {1, 44, "300000", 300000, "300000"},  // 32-bit: low word first
        {1, 40, "1.15", 115, "1.15"},                                          // exact: not 114
        {1, 40, "-0,5", -50, "-0.50"},                                         // a decimal comma as well
        {1, 40, " 2.999 ", 299, "2.99"},                                       // further digits cut off
        {3, 6, "0x1F", 31, "0x001F"},    {3, 6, "$1F", 31, "0x001F"},         {3, 6, "x1F", 31, "0x001F"},
        {3, 6, "0X1e", 30, "0x001E"},    {1, 34, "65500", 65500, "65500"},  // the maximum itself
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.text);
        shown.clear();
        int row = -1;
        CPara_Info* rec = Rec(*w, c.group, c.index, &row);
        ASSERT_NE(rec, nullptr);
        Type(c.group, c.index, c.text);
        w->InputEdKeyUp(Qt::Key_Return);
        EXPECT_TRUE(shown.empty()) << shown.front();
        EXPECT_EQ(rec->GetValue(), c.stored);
        // A value the drive has taken is no longer a pending change, so neither the flag nor the
        // marker may remain.
        EXPECT_EQ(rec->bModified, 0);
        EXPECT_EQ(Cell(*w, c.group, row, 6), c.shownText);
        EXPECT_EQ(Cell(*w, c.group, row, 7), "");
        // Read back from the registers, which also covers the word order of 300000 (0x000493E0,
        // low word 0x93E0 first).
        EXPECT_EQ(DriveRaw(w->ParaMain, *rec), Raw(w->ParaMain, *rec));
        w->InputEdExit();  // the exit after Enter applies nothing again
        EXPECT_EQ(Cell(*w, c.group, row, 7), "");
    }
    // Enter on an unchanged value writes it again.
    drive->SetReg(0x0144, 1);
    Type(1, 34, "65500");
    // Type marks the text as changed; taking that back makes this an Enter without an edit, and
    // the drive's 1 must still be replaced by 65500.
    w->InputEd->setModified(false);
    w->InputEdKeyUp(Qt::Key_Return);
    EXPECT_EQ(drive->Reg(0x0144), 65500);
    // A parameter that needs a restart says so after its write.
    shown.clear();
    Type(1, 0, "0x0102");
    w->InputEdKeyUp(Qt::Key_Return);
    EXPECT_EQ(drive->Reg(0x0100), 0x0102);
    EXPECT_EQ(shown, std::vector<std::string>{"Please to restart the Servo to enable new setting! "});
}

// Leaving the editor is the second way to take over a text: it changes the set and sets the
// marker, and the drive stays as it was until a write command or Enter.
TEST_F(ParaListTest, LeavingTheEditorMarksTheChangeAndWritesNothing) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    int row = -1;
    CPara_Info* rec = Rec(*w, 1, 34, &row);
    const std::uint16_t before = drive->Reg(0x0144);
    Type(1, 34, "4321");
    w->InputEdExit();
    EXPECT_EQ(rec->GetValue(), 4321);
    // This flag and the "*" in column 7 go together; the write job for changed parameters looks
    // for such records.
    EXPECT_EQ(rec->bModified, 1);
    EXPECT_EQ(Cell(*w, 1, row, 6), "4321");
    EXPECT_EQ(Cell(*w, 1, row, 7), "*");
    EXPECT_EQ(drive->Reg(0x0144), before);
    EXPECT_TRUE(shown.empty());
    // Leaving with an unchanged text does nothing at all.
    Type(1, 35, "999");
    // With the changed mark removed, the text 999 is only what the field happens to contain and
    // must be dropped.
    w->InputEd->setModified(false);
    w->InputEdExit();
    int row35 = -1;
    EXPECT_NE(Rec(*w, 1, 35, &row35)->GetValue(), 999);
    EXPECT_EQ(Cell(*w, 1, row35, 7), "");
    // Selecting another cell leaves the editor (and applies a changed text).
    Type(1, 35, "998");
    // Selecting a cell hides the editor and runs the same exit, so the 998 typed before is applied
    // and marked.
    w->SelectCell(w->GroupGrid[1], 0, 0);
    EXPECT_TRUE(w->InputEd->isHidden());
    EXPECT_EQ(Cell(*w, 1, row35, 7), "*");
    EXPECT_EQ(Rec(*w, 1, 35)->GetValue(), 998);
}

// One refused text and the message it must give. Limit messages quote the record's own limit and
// are built in the test, so message stays empty for them.
struct BadEntry {
    int group, index;
    const char* text;
    const char* message;  // "" for the limit messages built from the record
    int limit;            // -1 below min, 1 above max, 0 an input error
};

TEST_F(ParaListTest, RangeAndInputErrorsChangeNothing) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    // The limit rows sit one raw step outside the range: 65501 above 65500, and -100.01 below
    // -100.00. "1F" without a prefix is an input error in this editor, and a hexadecimal text of
    // more than 32 bits is reported as one too, not as a limit.
    const BadEntry cases[] = {
        {1, 34, "0", "", -1},
        {1, 34, "65501", "", 1},
        {3, 6, "0x4000", "", 1},
        {1, 40, "-100.01", "", -1},
        {3, 6, "1F", "Input error! : 1F", 0},
        {1, 34, "12abc", "Input error! : 12abc", 0},
        {1, 34, "", "Input error! : ", 0},
        {1, 34, "1.5", "Input error! : 1.5", 0},  // no decimal places
        {1, 40, "1.2.3", "Input error! : 1.2.3", 0},
        {1, 40, "0x10", "Input error! : 0x10", 0},  // a decimal parameter takes no hex
        {3, 6, "0x1FFFFFFFF", "Input error! : 0x1FFFFFFFF", 0},
    };
    // Enter and exit share the rules for bad input, so every row is tried both ways.
    for (const bool enter : {true, false}) {
        for (const BadEntry& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (enter ? " (Enter)" : " (exit)"));
            shown.clear();
            int row = -1;
            CPara_Info* rec = Rec(*w, c.group, c.index, &row);
            ASSERT_NE(rec, nullptr);
            // Set, cell and drive are noted before the entry, because a refusal has to leave all
            // three alone.
            const std::int64_t before = rec->GetValue();
            const std::uint32_t onDrive = DriveRaw(w->ParaMain, *rec);
            const QString cell = Cell(*w, c.group, row, 6);
            Type(c.group, c.index, c.text);
            if (enter)
                w->InputEdKeyUp(Qt::Key_Return);
            else
                w->InputEdExit();
            std::string expected = c.message;
            if (c.limit < 0) expected = "Value Exceeds Min or Max Limit !\n\nMin Value is : " + rec->GetMinText();
            if (c.limit > 0) expected = "Value Exceeds Min or Max Limit !\n\nMax Value is : " + rec->GetMaxText();
            // Comparing the whole list also proves that the message comes once and not a second
            // time when the editor closes.
            EXPECT_EQ(shown, std::vector<std::string>{expected});
            EXPECT_EQ(rec->GetValue(), before);
            EXPECT_EQ(rec->bModified, 0);
            EXPECT_EQ(Cell(*w, c.group, row, 6), cell);
            EXPECT_EQ(Cell(*w, c.group, row, 7), "");
            EXPECT_EQ(DriveRaw(w->ParaMain, *rec), onDrive);
        }
    }
}

// Where each family's drive holds its first hidden group: H1-00 and the
// second parameter of H1 (16-bit: H1-04, one register; 32-bit: H1-01, two).
struct HiddenEntry {
    // The name becomes the suffix of the test case and plays no part in the checks.
    const char* name;
    int series, hiddenGroups;
    int second;              // index number of H1's second parameter
    std::uint16_t h1, reg2;  // H1-00's register and the second one's
};

class HiddenEntries : public ParaListTest, public ::testing::WithParamInterface<HiddenEntry> {};

TEST_P(HiddenEntries, AreWrittenWhereTheDriveHoldsThem) {
    const HiddenEntry& c = GetParam();
    // Must be set before the load, which decides then whether the hidden groups become part of the
    // set.
    gShowHidden = 1;
    LoadFromDrive(c.series);
    ASSERT_FALSE(HasFatalFailure());
    // Hidden groups follow the visible ones, so the number of visible groups is the array index of
    // H1.
    const int h1 = w->ParaMain.nVisibleGpNo;
    ASSERT_EQ(w->PageCount, h1 + c.hiddenGroups);
    EXPECT_EQ(w->pgctlPara->tabText(h1), "  H 1 - XX  ");
    EXPECT_EQ(Cell(*w, h1, 0, 0), "H1 - 00");
    Type(h1, 0, "500");
    w->InputEdKeyUp(Qt::Key_Return);
    // A negative value shows the width of the write: -7 is 0xFFF9 in one register, and a 32-bit
    // parameter needs 0xFFFF in the next one.
    Type(h1, c.second, "-7");
    w->InputEdKeyUp(Qt::Key_Return);
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(drive->Reg(c.h1), 500);
    EXPECT_EQ(drive->Reg(c.reg2), 0xFFF9);
    if (c.series == 4) {
        EXPECT_EQ(drive->Reg(static_cast<std::uint16_t>(c.reg2 + 1)), 0xFFFF);
    }
    // Row 1 is the second parameter by position, whatever its index number is (4 in the 16-bit
    // families, 1 in the R7).
    EXPECT_EQ(Cell(*w, h1, 1, 7), "");
}

// The registers follow no common formula from group and index: H1 is at 0x0700, 0x0600 and 0xFF00,
// so the table states them.
INSTANTIATE_TEST_SUITE_P(Families, HiddenEntries,
                         ::testing::Values(HiddenEntry{"R", 1, 2, 4, 0x0700, 0x0704},
                                           HiddenEntry{"T", 2, 2, 4, 0x0600, 0x0604},
                                           HiddenEntry{"R7", 4, 1, 1, 0xFF00, 0xFF02}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParaListTest, T7AsksBeforeWritingP305) {
    LoadFromDrive(5);
    ASSERT_FALSE(HasFatalFailure());
    int row = -1;
    ASSERT_NE(Rec(*w, 3, 5, &row), nullptr);
    // P3-05 of a 32-bit set: 0x0300 + 2 * 5 = 0x030A.
    const std::uint16_t before = drive->Reg(0x030A);
    answer = false;
    Type(3, 5, "1");
    w->InputEdKeyUp(Qt::Key_Return);
    EXPECT_EQ(asked, std::vector<std::string>{"Change P3-05 would cause communication failed!\nContinue to change?"});
    // Answering No stops the write but not the edit: the new value stays in the set with its
    // marker, as if the editor had been left.
    EXPECT_EQ(Cell(*w, 3, row, 7), "*");
    EXPECT_EQ(Rec(*w, 3, 5)->GetValue(), 1);
    EXPECT_EQ(drive->Reg(0x030A), before);
    answer = true;
    // The same value is typed again. With Yes it reaches the drive, and the marker left by the
    // first try is cleared.
    Type(3, 5, "1");
    w->InputEdKeyUp(Qt::Key_Return);
    EXPECT_EQ(drive->Reg(0x030A), 1);
    EXPECT_EQ(Cell(*w, 3, row, 7), "");
}

// ---------------------------------------------------------------- refusals

TEST_F(ParaListTest, ABusyWorkerRefusesReadEntryAndPassword) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    // The worker waits for an acknowledge that never comes: it holds at the
    // first group of a definition load from the store, which needs no drive
    // (a read of the drive could fail on a slow line and end the job).
    PARA_CLASS other;
    // The blocking job works on a copy, so nothing it does can alter the window's set that the
    // checks below compare.
    other.CopyClass(w->ParaMain);
    // This queue receives the worker's messages but nothing ever acknowledges them, which holds
    // the worker at the first event that needs an answer.
    CMsgQueue silent;
    thread->TargetWnd = silent.Handle();
    thread->PrimarySet = &other;
    thread->SilentFlag = 0;
    // The command is stored before Resume, because the worker looks at it when it wakes.
    thread->Command = PJOB_LOAD_CONFIG;
    thread->Resume();
    MSG m;
    do ASSERT_TRUE(silent.Wait(m, 10000)) << "the load did not reach its first group";
    while (m.wParam != PEV_GROUP_START);
    const int pages = w->PageCount;
    w->tbReadParaClick();
    EXPECT_EQ(shown, std::vector<std::string>{kBusy});
    EXPECT_EQ(w->PageCount, pages);
    shown.clear();
    const std::uint16_t before = drive->Reg(0x0144);
    // Entry is still possible in the editor while the worker is busy; the refusal comes at Enter
    // and must not leave 1000 in the set as a pending change.
    const std::int64_t value = Rec(*w, 1, 34)->GetValue();
    Type(1, 34, "1000");
    w->InputEdKeyUp(Qt::Key_Return);
    EXPECT_EQ(shown, std::vector<std::string>{kBusy});
    EXPECT_EQ(Rec(*w, 1, 34)->GetValue(), value);
    EXPECT_EQ(drive->Reg(0x0144), before);
    shown.clear();
    // The local page count has the same name as the fixture's list of opened dialog pages, so the
    // member is reached through this.
    this->pages.clear();
    w->tbPWClick();
    EXPECT_EQ(shown, std::vector<std::string>{kBusy});
    EXPECT_TRUE(this->pages.empty());
    thread->Command = 0;  // cancels the waiting job
    // The worker has to be idle before the test returns, since the copy and the queue it uses are
    // local variables.
    WaitIdle();
    EXPECT_TRUE(thread->Suspended());
}

// An activation after a language change while the window's job runs leaves
// the sets to the worker: the texts are rebuilt when the job has ended.
TEST_F(ParaListTest, TextsOfAnActivationDuringAJobAreRebuiltAfterIt) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    QTableWidget* grid = w->GroupGrid[1];
    // The correct text is kept before it is overwritten, so the rebuild can be checked against it.
    const QString desc = TParaList_F::CellText(grid, 1, w->ColDesc());
    ASSERT_FALSE(desc.isEmpty());
    // A text no rebuild would produce. While it remains in the cell, nothing has rebuilt the grid.
    TParaList_F::SetCellText(grid, 1, w->ColDesc(), "stale");
    // A read of one value; its end is not handled until the events are.
    const int ends = w->JobEnds;
    ASSERT_TRUE(w->PrepareThread());
    // Started without pumping events, so the window counts the job as running at the activation
    // below even if the worker has finished already.
    w->StartJob(PJOB_READ_1);
    // A language number other than the current one makes the window see its texts as outdated,
    // without changing the global language.
    w->CaptionLang = gLanguage.load() + 1;  // the language changed meanwhile
    w->FormActivate();
    EXPECT_EQ(TParaList_F::CellText(grid, 1, w->ColDesc()), "stale");
    // The job's end reaches the window through the event loop, and its handling makes up for the
    // postponed rebuild.
    ASSERT_TRUE(Pump([&] { return w->JobEnds > ends && thread->Suspended(); })) << "no end of job";
    EXPECT_EQ(TParaList_F::CellText(grid, 1, w->ColDesc()), desc);
    // The language is recorded once the texts are rebuilt, so the next activation does not repeat
    // the work.
    EXPECT_EQ(w->CaptionLang, gLanguage.load());
    // Without a job the activation rebuilds at once.
    TParaList_F::SetCellText(grid, 1, w->ColDesc(), "stale");
    w->CaptionLang = gLanguage.load() + 1;
    w->FormActivate();
    EXPECT_EQ(TParaList_F::CellText(grid, 1, w->ColDesc()), desc);
}

TEST_F(ParaListTest, CommandsRefuseWithTheirMessages) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    const int pages = w->PageCount;
    // Off line: the read refuses and the caption says so.
    gOnLine = false;
    // Refused before any job starts, so the pages stay and the button must be usable again at
    // once.
    w->tbReadParaClick();
    EXPECT_EQ(shown, std::vector<std::string>{"It's Off-Line now! Please Set it On-Line!"});
    EXPECT_TRUE(w->windowTitle().endsWith("Open Failed"));
    EXPECT_EQ(w->PageCount, pages);
    EXPECT_TRUE(w->tbReadPara->isEnabled());
    // Back on line, so the next refusal is due to the control panel and not to the link.
    gOnLine = true;
    // The gain window's control panel is on: read and Enter refuse.
    SetFormOpen(FormId::Gain_Jog, true);
    // The refusal depends on two states, the gain window being open and its panel being on.
    gGainPanelOn = 1;
    shown.clear();
    w->tbReadParaClick();
    const std::string panel = "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!";
    EXPECT_EQ(shown, std::vector<std::string>{panel});
    shown.clear();
    const std::uint16_t before = drive->Reg(0x0144);
    Type(1, 34, "1000");
    w->InputEdKeyUp(Qt::Key_Return);
    EXPECT_EQ(shown, std::vector<std::string>{panel});
    EXPECT_EQ(drive->Reg(0x0144), before);
    SetFormOpen(FormId::Gain_Jog, false);
    gGainPanelOn = 0;

    // Save: .par and the exchange files; an existing file is asked about first.
    shown.clear();
    fileName = dir.file("set.abc");
    // The extension decides the format, and an unknown one ends the command before the tool bar is
    // locked for a job.
    w->tbSaveClick();
    EXPECT_EQ(shown, std::vector<std::string>{"Don't support this file format!"});
    EXPECT_TRUE(w->tbSave->isEnabled());
    fileName = dir.file("old.par");
    { std::ofstream(fileName) << "old"; }
    answer = false;
    // The job count must not move when the user answers No; together with the file's content this
    // shows that nothing was started.
    const int ends = w->JobEnds;
    w->tbSaveClick();
    EXPECT_EQ(asked, std::vector<std::string>{"File Existed, Overwrite it ?"});
    EXPECT_EQ(w->JobEnds, ends);
    std::ifstream in(fileName);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "old");
    EXPECT_TRUE(w->tbSave->isEnabled());
    // Open: another format is refused before anything changes.
    shown.clear();
    fileName = dir.file("set.abc");
    // The open checks the extension before it touches the window, so the page count is still the
    // old one.
    w->tbOpenClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Don't support this file format!", 0), 0u);
    EXPECT_EQ(w->PageCount, pages);
    // Stop while idle enables the tool bar and changes nothing else.
    w->SetToolBarEnabled(false);
    // With no job to cancel, the command just gives the tool bar back, which was locked by hand
    // above.
    w->tbStopClick();
    EXPECT_TRUE(w->tbOpen->isEnabled());
    EXPECT_EQ(w->PageCount, pages);
}

TEST_F(ParaListTest, SaveWithoutASetRefuses) {
    // Built without a load, so it has neither pages nor parameters and the save must stop before
    // it asks for anything else.
    w = std::make_unique<TParaList_F>(thread.get());
    fileName = dir.file("x.par");
    w->tbSaveClick();
    EXPECT_EQ(shown, std::vector<std::string>{"No Parameters can be Saved !"});
    EXPECT_EQ(w->PageCount, 0);
}

// ---------------------------------------------------------------- events

// A window with one group of three parameters shown.
class ParaListEvents : public ParaListTest {
protected:
    // Builds the set by hand and then sends the window the events a definition load would send. No
    // drive takes part, so a test can call the event handler with any item it likes.
    void SetUp() override {
        ParaListTest::SetUp();
        w = std::make_unique<TParaList_F>(thread.get());
        PARA_CLASS& s = w->ParaMain;
        s.DeleteAllocation();
        s.SetDevice(DeviceID{3, 4, 0, 1003, 0, 0});
        s.SetGroupTotal(1);
        // Totals and counts come before AllocateGroups, which creates the records from them;
        // GetPara has nothing to return earlier.
        s.SetGroupCount(0, 3);
        s.nVisibleGpNo = 1;
        ASSERT_TRUE(s.AllocateGroups());
        for (int i = 0; i < 3; ++i) {
            // High word first: maximum 0x7FFFFFFF, minimum 0x80000001 and default 0, with the
            // 32-bit attribute. The range is wide enough for any value the tests store.
            std::uint16_t blk[16] = {0x7FFF, 0xFFFF, 0x8000, 0x0001, 0, 0, 0x2000};
            CPara_Info* r = s.GetPara(0, i);
            r->LoadDefinition(blk, true);
            r->nGroup = 0, r->nIndex = i, r->nDispGroup = 0;
            r->SetValue(100 + i);
        }
        // The group event makes the page with three rows, and the events after it fill one row
        // each. The other way round there would be no grid to fill.
        w->MsgHdlr_ParaRead(PEV_GROUP_START, 3);
        for (int i = 0; i < 3; ++i) w->MsgHdlr_ParaRead(PEV_DEF_STORED, ParaItem(0, i));
        ASSERT_EQ(w->PageCount, 1);
    }
};

// The worker waits after these events until gUiAck is set. A handler that left early on a bad item
// would leave it waiting, so each event is tried with an impossible item and with a valid one.
TEST_F(ParaListEvents, EveryAcknowledgeEventIsAcknowledgedAlsoWhenItsHandlingFails) {
    const std::intptr_t bad = ParaItem(0x7FFF, 0xFFFF);
    for (const int ev : {2, 3, 4, 10, 11, 12, 13, 14, 17, 18, 22, 25, 26}) {
        for (const std::intptr_t l : {bad, ParaItem(0, 1)}) {
            SCOPED_TRACE(ev);
            gUiAck = 0;
            w->MsgHdlr_ParaRead(ev, l);
            EXPECT_EQ(gUiAck.load(), 1);
        }
    }
    // Events the worker does not wait for leave the handshake alone.
    for (const int ev : {0, 1, 5, 6, 7, 8, 9, 15, 16, 20, 21, 23, 24, 29, 30, 103, 201, 202, 203, 9999}) {
        // An acknowledge for these would be left over and could release the worker at a later
        // event before that one was handled.
        SCOPED_TRACE(ev);
        gUiAck = 0;
        w->MsgHdlr_ParaRead(ev, bad);
        EXPECT_EQ(gUiAck.load(), 0);
    }
}

TEST_F(ParaListEvents, AValueEventPastTheGroupEndWritesNothing) {
    for (const int index : {3, 4, 0xFFFF}) {
        // Cleared on every round, or the text left by the previous index would satisfy the check.
        gLastError = "";
        gUiAck = 0;
        // The group has rows 0 to 2, so 3 is the first index past the end. It must be refused and
        // still acknowledged, and the grid must not grow.
        w->MsgHdlr_ParaRead(PEV_VALUE_READ, ParaItem(0, index));
        EXPECT_EQ(gUiAck.load(), 1);
        EXPECT_NE(gLastError.get().find("Caption Index is out of range"), std::string::npos) << index;
        EXPECT_EQ(w->GroupGrid[0]->rowCount(), 3);
    }
    // A block read (job 2) from the last parameter fills only that row.
    w->ParaMain.GetPara(0, 1)->SetValue(41);
    w->ParaMain.GetPara(0, 2)->SetValue(42);
    thread->Command = PJOB_READ_ALL;  // the worker is suspended: only the code is read
    // For this job one event stands for a block of values, so the handler fills several rows from
    // the given one and has to stop at the group's end.
    w->MsgHdlr_ParaRead(PEV_VALUE_READ, ParaItem(0, 2));
    thread->Command = 0;
    EXPECT_EQ(TParaList_F::CellText(w->GroupGrid[0], 2, 6), "42");
    // The set holds 41 for this row, but it lies before the start of the block and keeps its old
    // display.
    EXPECT_EQ(TParaList_F::CellText(w->GroupGrid[0], 1, 6), "101");  // as the definitions showed it
    EXPECT_EQ(w->GroupGrid[0]->rowCount(), 3);
    w->MsgHdlr_ParaRead(PEV_VALUE_READ, ParaItem(1, 0));  // no such group
    EXPECT_NE(gLastError.get().find("Group Index is out of range"), std::string::npos);
}

TEST_F(ParaListEvents, MoreGroupsThanPagesAreRefused) {
    // The page made by SetUp is removed, so the groups below are counted from zero.
    w->Delete_All_Para_Tab();
    PARA_CLASS& s = w->ParaMain;
    s.SetGroupTotal(20);
    s.nVisibleGpNo = 20;
    thread->Command = PJOB_READ_CONFIG;
    // One group more than the window has pages for: 15 are created and the sixteenth is refused.
    for (int g = 0; g < 16; ++g) {
        gUiAck = 0;
        w->MsgHdlr_ParaRead(PEV_GROUP_START, 1);
        // The refused group is acknowledged as well, since the worker has to run on to see that
        // its command was cleared.
        EXPECT_EQ(gUiAck.load(), 1);
    }
    EXPECT_EQ(w->PageCount, TParaList_F::kMaxPages);
    EXPECT_EQ(w->pgctlPara->count(), TParaList_F::kMaxPages);
    EXPECT_EQ(thread->Command.load(), 0);  // the definition job is stopped
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("more groups than the 15 pages"), std::string::npos);
}

// After Save the caption names the set's own model; the end of an exchange
// save of a K says that only the first value of each parameter is in it.
TEST_F(ParaListEvents, SaveNamesTheSetsModelAndTheKsFirstValues) {
    fileName = dir.file("r7.txt");
    // The set was built by hand, so the flag a finished load would set is set by hand too.
    w->DataLoaded = true;
    RunJob(*w, [&] { w->tbSaveClick(); });
    ASSERT_EQ(w->EventCount[PEV_SAVE_DONE], 1) << gLastError.get();
    const std::string title = w->windowTitle().toStdString();
    // The name comes from the set's own device, which may differ from the drive that is connected.
    EXPECT_EQ(title, GetDeviceName(w->ParaMain.Device) + " Parameters List : " + fileName);
    EXPECT_EQ(title.find("KIVO-T"), std::string::npos) << title;

    // Only the number of axes is changed; the handler adds the sentence about first values for
    // three axes even though the set is an R7 one.
    gAxisCount = 3;
    for (const int job : {PJOB_SAVE_TEXT, PJOB_SAVE_WORD, PJOB_SAVE_EXCEL}) {
        w->MsgHdlr_ParaRead(PEV_SAVE_DONE, job);
        EXPECT_EQ(shown.back(),
                  "Save as files OK!\n\nOnly the first value of each parameter of a K is written to this file!");
    }
    // A .par file takes every value of a parameter, so the additional sentence must not appear.
    w->MsgHdlr_ParaRead(PEV_SAVE_DONE, PJOB_SAVE_PAR);
    EXPECT_EQ(shown.back(), "Save as files OK!");
}

TEST_F(ParaListEvents, TheEndOfJobsEnablesTheToolBarAndReports) {
    // Locked by hand as at the start of a job, because the end event has to undo it after a
    // failure as well as after a success.
    w->SetToolBarEnabled(false);
    // The worker leaves its reason in gLastError, and the window adds it below its own headline.
    gLastError = "Save Parameter File Error !";
    w->MsgHdlr_ParaRead(PEV_SAVE_FAILED, PJOB_SAVE_PAR);
    EXPECT_TRUE(w->tbSave->isEnabled());
    EXPECT_EQ(shown.back(), "Save File Failed!\nSave Parameter File Error !");
    w->MsgHdlr_ParaRead(PEV_SAVE_DONE, PJOB_SAVE_PAR);
    EXPECT_EQ(shown.back(), "Save as files OK!");
    w->SetToolBarEnabled(false);
    gLastError = "no drive";
    w->MsgHdlr_ParaRead(PEV_READ_ALL_FAILED, PJOB_READ_DRIVE_ALL);
    EXPECT_EQ(shown.back(), "Read Failed! \nno drive");
    EXPECT_TRUE(w->tbReadPara->isEnabled());
    w->MsgHdlr_ParaRead(PEV_PROGRESS, 20003);
    EXPECT_EQ(w->StatusPanel[1]->text(), "Now in :20003");
    w->MsgHdlr_ParaRead(PEV_VALUES_DONE, 0);  // ContentKind 11
    EXPECT_EQ(shown.back(), "Read from Para File OK !");
    EXPECT_TRUE(w->DataLoaded);
    EXPECT_EQ(w->StatusPanel[3]->text(), "ParaThd Msg=1, Cmd=0");
    // A written parameter loses its marker; a value event shows the value.
    TParaList_F::SetCellText(w->GroupGrid[0], 1, 7, "*");
    // The event for a written parameter removes the marker alone; the value is shown by a separate
    // event.
    w->MsgHdlr_ParaRead(PEV_WRITTEN, ParaItem(0, 1));
    EXPECT_EQ(TParaList_F::CellText(w->GroupGrid[0], 1, 7), "");
    w->MsgHdlr_ParaRead(PEV_VALUE_READ, ParaItem(0, 1));
    EXPECT_EQ(TParaList_F::CellText(w->GroupGrid[0], 1, 6), "101");
}

// Elsewhere an item carries the position of a record in its group. Event 18 carries the index
// number instead, so the handler has to search for the record, and with numbers 4, 1, 2 a mix-up
// of the two is visible.
TEST_F(ParaListEvents, WordImportValuesFindTheirParameterByIndexNumber) {
    PARA_CLASS& s = w->ParaMain;
    s.GetPara(0, 0)->nIndex = 4;  // index numbers 4, 1, 2 at positions 0, 1, 2
    s.GetPara(0, 0)->SetValue(77);
    s.GetPara(0, 0)->bModified = 1;
    w->SetCellText(w->GroupGrid[0], 0, 7, "*");
    gUiAck = 0;
    // Number 4 is at position 0. Taken as a position it would lie outside the three rows.
    w->MsgHdlr_ParaRead(18, ParaItem(0, 4));
    EXPECT_EQ(gUiAck.load(), 1);
    EXPECT_EQ(TParaList_F::CellText(w->GroupGrid[0], 0, 6), "77");
    EXPECT_EQ(TParaList_F::CellText(w->GroupGrid[0], 0, 7), "");
    // The import stores the value as it stands in the file, so the pending change of the record is
    // cleared together with its marker.
    EXPECT_EQ(s.GetPara(0, 0)->bModified, 0);
    // An index number the group does not hold, or no such group: nothing
    // changes, and the worker is let go.
    for (const std::intptr_t l : {ParaItem(0, 0), ParaItem(0, 3), ParaItem(5, 1)}) {
        gUiAck = 0;
        // Number 0 is no longer held, since the first record now carries 4. Treating it as a
        // position would wrongly hit row 0.
        w->MsgHdlr_ParaRead(18, l);
        EXPECT_EQ(gUiAck.load(), 1);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(TParaList_F::CellText(w->GroupGrid[0], r, 6), r ? QString::number(100 + r) : "77");
    }
    // The end of a compare enables the tool bar and editing again.
    w->SetToolBarEnabled(false);
    w->SetEditEnabled(false);
    // Editing is locked apart from the tool bar, so both must come back with this event.
    w->MsgHdlr_ParaRead(15, 0);
    EXPECT_TRUE(w->tbOpen->isEnabled());
    EXPECT_TRUE(w->EditEnabled);
}

TEST_F(ParaListEvents, ATextModeChangeRelabelsTheGridsOnActivation) {
    gParaTextMode = 0;
    QTableWidget* grid = w->GroupGrid[0];
    const QString desc = TParaList_F::CellText(grid, 1, w->ColDesc());
    TParaList_F::SetCellText(grid, 1, w->ColDesc(), "stale");
    // The heading is spoiled as well, because a rebuild has to cover the headings and not just the
    // cells.
    grid->setHorizontalHeaderItem(5, new QTableWidgetItem("old"));
    w->FormActivate();  // same language, same text mode: nothing is rebuilt
    EXPECT_EQ(TParaList_F::CellText(grid, 1, w->ColDesc()), "stale");
    w->ParaMain.Device.extra = 1;  // an R7S set with linear parameter texts
    // The language is the same; the changed text mode derived from the set is enough to trigger
    // the rebuild.
    w->FormActivate();
    EXPECT_EQ(TParaList_F::CellText(grid, 1, w->ColDesc()), desc);
    EXPECT_EQ(grid->horizontalHeaderItem(5)->text(), "   Code");
    EXPECT_EQ(grid->horizontalHeaderItem(w->ColDefault())->text(), "   Default");
    EXPECT_EQ(gParaTextMode.load(), 1);
    // The mode is global and would otherwise reach the tests that follow.
    gParaTextMode = 0;
}

TEST_F(ParaListEvents, ClosingTheCompareResultPageMovesThePageBehindIt) {
    // Page 0 is the group, page 1 the compare result and page 2 the frequently used list.
    // CreateNew_Page makes the grid, while index and page count are set by the caller, here the
    // test.
    ASSERT_TRUE(w->CreateNew_Page(1, 1, false));
    w->CmpPage = 1;
    w->PageCount = 2;
    ASSERT_TRUE(w->CreateNew_Page(2, 1, true));
    w->FupPage = 2;
    w->PageCount = 3;
    w->pgctlPara->setTabText(2, "[#] FUP");
    QTableWidget* fup = w->GroupGrid[2];
    // Gives the page's first row the name of P0-01. Values that arrive for this parameter are
    // copied into rows with its name.
    TParaList_F::SetCellText(fup, 0, 0, TParaList_F::CellText(w->GroupGrid[0], 1, 0));
    w->CloseCmpPage();
    EXPECT_EQ(w->CmpPage, -1);
    // Removing page 1 moves the other page from 2 to 1, so its index, its entry in GroupGrid and
    // the count must all follow together.
    EXPECT_EQ(w->FupPage, 1);
    EXPECT_EQ(w->PageCount, 2);
    EXPECT_EQ(w->pgctlPara->count(), 2);
    // The same grid is moved and not rebuilt, so its rows and any pointer to it stay good.
    EXPECT_EQ(w->GroupGrid[1], fup);
    EXPECT_EQ(w->GroupGrid[2], nullptr);
    EXPECT_EQ(w->pgctlPara->tabText(1), "[#] FUP");
    // The moved page still takes its copies of arriving values.
    w->ParaMain.GetPara(0, 1)->SetValue(55);
    w->MsgHdlr_ParaRead(PEV_VALUE_READ, ParaItem(0, 1));
    // The value event names P0-01 by group and position, yet the copy arrives in row 0 of the
    // moved page, which means the page is reached under its new index.
    EXPECT_EQ(TParaList_F::CellText(fup, 0, 6), "55");
    w->CloseCmpPage();  // no compare page: nothing happens
    EXPECT_EQ(w->PageCount, 2);
    // A compare page behind the other extra page is simply the last one.
    ASSERT_TRUE(w->CreateNew_Page(2, 1, false));
    w->CmpPage = 2;
    w->PageCount = 3;
    // Nothing lies behind the compare page this time, so the frequently used page has to keep its
    // index 1.
    w->CloseCmpPage();
    EXPECT_EQ(w->FupPage, 1);
    EXPECT_EQ(w->GroupGrid[1], fup);
    EXPECT_EQ(w->PageCount, 2);
}

TEST_F(ParaListEvents, PopupMenuHintsAndTheDevelopmentButtons) {
    struct ENTRY {
        QAction* a;
        const char* caption;
        bool visible;
    };
    for (const ENTRY& e :
         {ENTRY{w->muOpenParaFile, "Open Para File ...", false}, ENTRY{w->muSaveParaFile, "Save Para File ...", false},
          ENTRY{w->muReadfromDev, "Read from Dev.", false}, ENTRY{w->muWritetoDev, "Write to Dev. ...", false},
          ENTRY{w->muCompare, "Compare", false}, ENTRY{w->muConvertVersion, "Convert Version ...", false},
          ENTRY{w->muConfig, "Config ...", false}, ENTRY{w->muPrint, "Print ...", true},
          ENTRY{w->muMessageView, "Message View ", true},
          ENTRY{w->CloseCmpResultPage1, "Close Cmp. Result Page", false}}) {
        SCOPED_TRACE(e.caption);
        EXPECT_EQ(e.a->text(), e.caption);
        EXPECT_EQ(e.a->isVisible(), e.visible);
    }
    EXPECT_EQ(w->GroupGrid[0]->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(w->tbOpen->toolTip(), "Open Para. File (*.par)");
    EXPECT_EQ(w->tbConfig->toolTip(), "Open Configurations");
    for (QToolButton* b : {w->tbParaDif, w->tbStop, w->tbHelp}) EXPECT_EQ(b->toolTip(), "");
    for (QToolButton* b : {w->tbModelInf, w->ToolButton4, w->ToolButton6, w->ToolButton7}) EXPECT_TRUE(b->isHidden());
    EXPECT_EQ(w->tbModelInf->toolTip(), "Show Model Information");

    std::vector<std::string> err, log, msg;
    // The comma stores the text first and then returns true, which reports the text as taken.
    SetPaneHandler(ShellPane::AppendErr, [&](const std::string& t) { return err.push_back(t), true; });
    SetPaneHandler(ShellPane::LogMemo, [&](const std::string& t) { return log.push_back(t), true; });
    SetPaneHandler(ShellPane::AddMsg, [&](const std::string& t) { return msg.push_back(t), true; });
    w->ParaMain.Device.extra = 1;
    w->ToolButton6Click();
    w->ToolButton7Click();
    SetPaneHandler(ShellPane::LogMemo, nullptr);
    // The last record gets number 9 while the group has three records, so the reported "9" can
    // only be the index number and not the count.
    w->ParaMain.GetPara(0, 2)->nIndex = 9;
    w->tbHelpClick();  // each group's last index number, then the list's help topic
    for (ShellPane p : {ShellPane::AppendErr, ShellPane::AddMsg}) SetPaneHandler(p, nullptr);
    EXPECT_EQ(err, std::vector<std::string>{"nRL=1"});
    EXPECT_EQ(log, std::vector<std::string>{"0:3"});
    ASSERT_FALSE(msg.empty());
    // Only the first message is compared; the help command may send more after it.
    EXPECT_EQ(msg[0], "9");
    shown.clear();
    w->tbModelInfClick();
    // The records exist, but DataLoaded was not set in this fixture, and the command goes by that.
    EXPECT_EQ(shown, std::vector<std::string>{"No Parameters Loaded OK !  Can't Show Model Info !"});
    w->SetThreadSilent(true);
    EXPECT_EQ(thread->SilentFlag, 1);
    w->SetThreadSilent(false);
    EXPECT_EQ(thread->SilentFlag, 0);
}

TEST_F(ParaListEvents, ToolBarButtonsFollowTheirCommands) {
    const std::vector<QToolButton*> listed = {w->tbOpen,     w->tbSave,   w->tbReadPara,  w->tbWritePara, w->tbCmpaPara,
                                              w->tbCverPara, w->tbConfig, w->tbParaPrint, w->tbParaDif,   w->tbFUP,
                                              w->tbPW};
    // Checked in both directions, so a button missing from the function's list is found even if
    // its initial state happens to match.
    w->SetToolBarEnabled(false);
    for (QToolButton* b : listed) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    w->SetToolBarEnabled(true);
    for (QToolButton* b : listed) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();  // an R7 set
    // A button takes the command it is given.
    int clicks = 0;
    w->SetCommand(w->tbParaPrint, [&] { ++clicks; });
    w->tbParaPrint->click();
    EXPECT_EQ(clicks, 1);
    // The password button only on an R7 set, here and on activation.
    w->ParaMain.Device.series = 5;
    // Enabling the tool bar does not mean enabling every button: the password button also depends
    // on the series of the set.
    w->SetToolBarEnabled(true);
    EXPECT_FALSE(w->tbPW->isEnabled());
    w->FormActivate();
    EXPECT_FALSE(w->tbPW->isEnabled());
    // The series is changed back without touching the tool bar, so the activation alone has to
    // enable the button again.
    w->ParaMain.Device.series = 4;
    w->FormActivate();
    EXPECT_TRUE(w->tbPW->isEnabled());
}

TEST_F(ParaListEvents, PasswordButtonOpensThePasswordPage) {
    pages.clear();
    // The page works on the set it is handed, so the pointer must already be in place when the
    // dialog opens.
    onPage = [&](TParaForm_F& f, int) {
        EXPECT_EQ(f.WorkPara, &w->ParaMain);
        return static_cast<int>(PDLG_OK);
    };
    w->SetToolBarEnabled(true);
    ASSERT_TRUE(w->tbPW->isEnabled());
    w->tbPW->click();
    EXPECT_EQ(pages, std::vector<int>{110});
    EXPECT_TRUE(shown.empty());
    // The worker reports to one window at a time, and after this command that has to be the list.
    EXPECT_EQ(thread->TargetWnd, w->Handle());
    // The shared dialog outlives the list: once the list is gone it holds
    // no pointer into the list's sets, so a page opened later (the stored
    // versions of page 103 read the working set) finds no set rather than
    // freed memory.
    ASSERT_NE(ParaForm_F, nullptr);
    ASSERT_EQ(ParaForm_F->WorkPara, &w->ParaMain);
    // Destroys the sets along with the window, so the destructor must clear both pointers in the
    // shared dialog.
    w.reset();
    EXPECT_EQ(ParaForm_F->WorkPara, nullptr);
    EXPECT_EQ(ParaForm_F->RefPara, nullptr);
    // Reads the working set. With a null pointer it has to leave the list of versions empty and
    // return.
    ParaForm_F->FillTargetVersions();
    EXPECT_EQ(ParaForm_F->cbxVersion->count(), 0);
}

TEST_F(ParaListTest, WritingAllShowsEachGroupsPageInTurn) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<int> pages;
    // Records every page switch of the job in order; the signal comes only when the index really
    // changes.
    QObject::connect(w->pgctlPara, &QTabWidget::currentChanged, [&](int p) { pages.push_back(p); });
    // Starting on the last page makes the switch to page 0 a real change. From page 0 it would
    // send no signal and the first entry would be missing.
    w->pgctlPara->setCurrentIndex(w->PageCount - 1);
    pages.clear();
    // With option 1 the job writes every group although no parameter is marked as changed.
    gParaWriteOption = 1;
    RunJob(*w, [&] {
        ASSERT_TRUE(w->PrepareThread());
        w->StartJob(PJOB_WRITE_MODIFIED);
    });
    gParaWriteOption = 0;
    EXPECT_EQ(w->EventCount[PEV_WRITE_DONE], 1) << gLastError.get();
    std::vector<int> all;
    for (int g = 0; g < w->PageCount; ++g) all.push_back(g);
    // The comparison demands each page once and in ascending order, so a skipped group or a jump
    // back fails.
    EXPECT_EQ(pages, all);
}

TEST_F(ParaListTest, SampleDefinitionsComeFromTheProgramFolder) {
    StartDrive(4);
    gDevice = DeviceID{3, 4, 0, 1003, 0, 0};
    w = std::make_unique<TParaList_F>(thread.get());
    RunJob(*w, [&] { w->tbReadParaClick(); });
    ASSERT_EQ(w->EventCount[PEV_READ_ALL_FAILED], 0) << gLastError.get();
    // The save goes through this fixed name in the program folder, because ToolButton4Click looks
    // for the sample file there.
    fileName = dir.file("SamplePara.PAR");
    w2 = std::make_unique<TParaList_F>(thread.get());
    // A missing file starts nothing.
    ASSERT_TRUE(w2->PrepareThread());
    // A missing file is noticed before the command is given to the worker, so the job count stays
    // 0 and the worker stays suspended.
    w2->LoadSampleConfig(dir.file("none.par"));
    EXPECT_EQ(w2->StatusPanel[3]->text(), "Sameple Configure File Not Exist!");
    EXPECT_EQ(w2->ToolButton4->isHidden(), true);
    w2->ToolButton4Click();  // not saved yet
    EXPECT_EQ(w2->StatusPanel[3]->text(), "Sameple Configure File Not Exist!");
    EXPECT_EQ(w2->JobEnds, 0);
    EXPECT_TRUE(thread->Suspended());

    RunJob(*w, [&] { w->tbSaveClick(); });
    ASSERT_EQ(w->EventCount[PEV_SAVE_FAILED], 0) << gLastError.get();
    // The save before used the worker for the first window; this directs it to the second one
    // again.
    ASSERT_TRUE(w2->PrepareThread());
    // Loading the sample must switch the automatic read off, otherwise a read from the drive could
    // follow and replace the definitions.
    gParaListAutoRead = 1;
    RunJob(*w2, [&] { w2->ToolButton4Click(); });
    EXPECT_EQ(gParaListAutoRead.load(), 0);
    EXPECT_EQ(w2->EventCount[PEV_CFG_READ_DONE], 1) << gLastError.get();
    EXPECT_EQ(w2->EventCount[PEV_FAILED], 0) << gLastError.get();
    EXPECT_EQ(w2->PageCount, w->PageCount);
    int row = -1;
    ASSERT_NE(Rec(*w2, 1, 34, &row), nullptr);
    // Name and maximum come from the definitions, which is what this job loads.
    EXPECT_EQ(Cell(*w2, 1, row, 0), Cell(*w, 1, row, 0));
    EXPECT_EQ(Cell(*w2, 1, row, w->ColMax()), Cell(*w, 1, row, w->ColMax()));
}

TEST_F(ParaListTest, AnR7StationChangeSetsTheLinkUpForTheReconnect) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    CPara_Info* p300 = Rec(*w, 3, 0);
    ASSERT_NE(p300, nullptr);
    // The value is put into the set directly and flagged by hand, so the job for changed
    // parameters picks up this record.
    p300->SetValue(7);
    p300->bModified = 1;
    gParaWriteOption = 0;
    RunJob(*w, [&] {
        ASSERT_TRUE(w->PrepareThread());
        w->StartJob(PJOB_WRITE_MODIFIED);
    });
    EXPECT_EQ(drive->Reg(0x0300), 7);
    // Writing the station number succeeds like any other write, but it also raises this event,
    // which makes the window prepare the link.
    ASSERT_EQ(w->EventCount[PEV_COMM_CHANGED], 1);
    const auto comm = GetComm();
    EXPECT_EQ(comm->BaudIndex, 401);
    EXPECT_EQ(comm->ProtocolIndex, 6);
    EXPECT_EQ(comm->Station, 1);  // the old station until the drive restarts
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], "Station has been changed!\n\nPlease to restart the Servo to enable new setting! ");
    // The window puts the program back on line.
    gOnLine = false;
    // The event is sent once more by hand while off line, to show that its handling turns the
    // program on line.
    w->MsgHdlr_ParaRead(PEV_COMM_CHANGED, 0);
    EXPECT_TRUE(gOnLine.load());
}

TEST_F(ParaListTest, PointerRangesFollowScrollingAndThePageChange) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    // Narrower than the 14 columns need, so the horizontal scroll bar has a range to move in.
    w->resize(500, 400);
    w->show();
    w->pgctlPara->setCurrentIndex(1);
    // Column positions are known only after the shown window has been laid out, and the ranges are
    // taken from those positions.
    QApplication::processEvents();
    QTableWidget* grid = w->GroupGrid[1];
    EXPECT_EQ(w->PtrRanges.grid, grid);
    // One pixel inside the left edge. The number is kept, because the same x must mean another
    // column after scrolling.
    const int valueX = w->PtrRanges.value.left + 1;
    const QString edit = "Edit Parameter \nOr double click to open Parameter Helper";
    struct AT {
        int x;
        QString hint;
    };
    // x = 2 lies in the name column, where no hint is due; it comes last, so a hint left over from
    // the column before it would be found.
    for (const AT& a : {AT{w->PtrRanges.code.left + 1, "Re-read parameter"}, AT{valueX, edit},
                        AT{w->PtrRanges.mark.left + 1, edit},  // the marker column keeps the hint
                        AT{w->PtrRanges.desc.left + 1, "Get Help"}, AT{2, ""}}) {
        w->GridMouseMove(grid, a.x);
        EXPECT_EQ(grid->toolTip(), a.hint) << a.x;
    }
    // Scrolled to the right, the columns lie elsewhere.
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_GT(grid->horizontalScrollBar()->value(), 0);
    // The ranges are in view coordinates and have to be taken again on every scroll, or a click
    // would act on the column that used to be there.
    EXPECT_FALSE(w->PtrRanges.value.Holds(valueX));
    // A column that begins left of the visible area has a negative position, which is cut to 0.
    EXPECT_EQ(w->PtrRanges.desc.left, std::max(grid->columnViewportPosition(w->ColDesc()), 0));
    w->GridMouseMove(grid, w->PtrRanges.desc.left + 1);
    EXPECT_EQ(grid->toolTip(), "Get Help");
    // Another page: its grid's ranges.
    w->pgctlPara->setCurrentIndex(2);
    EXPECT_EQ(w->PtrRanges.grid, w->GroupGrid[2]);
    // Scrolling the first grid does not move this one, so the ranges must come from the new page's
    // own grid.
    EXPECT_EQ(w->PtrRanges.value.left, w->GroupGrid[2]->columnViewportPosition(6));
}

// ---------------------------------------------------------------- help
// ---------------------------------------------------------------- help

TEST_F(ParaListTest, HelpDoubleClickOpensTheParametersTopic) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    int row = -1;
    ASSERT_NE(Rec(*w, 1, 34, &row), nullptr);
    // Other columns have their own double click actions, so this handler must do nothing for
    // column 5.
    w->GridHelpDblClick(w->GroupGrid[1], 5, row);  // not the Description column
    EXPECT_TRUE(help.empty());
    w->GridHelpDblClick(w->GroupGrid[1], w->ColDesc(), row);
    // The topic is built from the series name and the parameter, in the form R7_P1-34.
    EXPECT_EQ(help, std::vector<std::string>{"KIVO_Soft_ENG.chm::/HTML/R7_P1-34.htm"});
}

// ---------------------------------------------------------------- picture

TEST_F(ParaListTest, ScreenshotOfARead) {
    gShowHidden = 1;
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    w->resize(1280, 720);
    w->show();
    w->pgctlPara->setCurrentIndex(1);
    int row = -1;
    Rec(*w, 1, 34, &row);
    // Typed and left without Enter, so the picture shows a pending change with its marker.
    Type(1, 34, "4321");
    w->InputEdExit();
    w->GroupGrid[1]->scrollToItem(w->GroupGrid[1]->item(row, 0), QAbstractItemView::PositionAtCenter);
    // Lets scrolling and painting finish, because grab takes the window as it is at that moment.
    QApplication::processEvents();
    const QString path = QString(KIVO_TEST_OUTPUT_DIR) + "/ParaList_R7.png";
    const QPixmap shot = w->grab();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(path, "PNG"));
    EXPECT_TRUE(QFile::exists(path));
    std::printf("screenshot: %s\n", path.toStdString().c_str());
}

}  // namespace

// ---------------------------------------------------------------- exchange files, printing, FUP

namespace {

// Runs a command and returns what it printed (pdftotext in these tests).
std::string Output(const std::string& cmd) {
    // Collects standard output only. If the command cannot be started the text stays empty, and
    // the searches for expected words then fail.
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

TEST_F(ParaListTest, SavesAndOpensTheExchangeFiles) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    // The older extensions are accepted as names, but the files are written in the newer formats,
    // so the name to look for and to open differs from the one the user gave.
    struct Case {
        const char* asked;  // the name the user gives
        const char* saved;  // the file written
    } const kCases[] = {{"set.txt", "set.txt"}, {"set.doc", "set.docx"}, {"set.xls", "set.xlsx"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.asked);
        fileName = dir.file(c.asked);
        shown.clear();
        RunJob(*w, [&] { w->tbSaveClick(); });
        EXPECT_EQ(shown, std::vector<std::string>{"Save as files OK!"});
        ASSERT_TRUE(std::filesystem::exists(dir.file(c.saved)));
        // A new window for every format, so values left from the previous file cannot hide a
        // failed open.
        w2 = std::make_unique<TParaList_F>(thread.get());
        fileName = dir.file(c.saved);
        RunJob(*w2, [&] { w2->tbOpenClick(); });
        EXPECT_TRUE(w2->DataLoaded) << gLastError.get();
        ASSERT_EQ(w2->PageCount, w->PageCount);
        for (int g = 0; g < w->ParaMain.nTotGpNo; ++g)
            for (int k = 0; k < w->ParaMain.GetGroupCount(g); ++k) {
                EXPECT_EQ(w2->ParaMain.GetPara(g, k)->GetValue(), w->ParaMain.GetPara(g, k)->GetValue());
                EXPECT_EQ(Cell(*w2, g, k, TParaList_F::kColValue), Cell(*w, g, k, TParaList_F::kColValue));
            }
        w2.reset();
    }
}

// Two groups of three parameters with values, for the commands that work on whole pages. Printing
// goes to numbered PDF files, so a test can search the printed text.
class ParaListPages : public ParaListTest {
protected:
    void SetUp() override {
        ParaListTest::SetUp();
        w = std::make_unique<TParaList_F>(thread.get());
        PARA_CLASS& s = w->ParaMain;
        s.DeleteAllocation();
        s.SetDevice(DeviceID{3, 4, 0, 1003, 0, 0});
        s.SetGroupTotal(2);
        s.nVisibleGpNo = 2;
        for (int g = 0; g < 2; ++g) s.SetGroupCount(g, 3);
        ASSERT_TRUE(s.AllocateGroups());
        for (int g = 0; g < 2; ++g) {
            // The same order as in a real load: page, then definition, then value. An event for a
            // row needs the page and the record to be there.
            w->MsgHdlr_ParaRead(PEV_GROUP_START, 3);
            for (int i = 0; i < 3; ++i) {
                std::uint16_t blk[16] = {0x7FFF, 0xFFFF, 0x8000, 0x0001, 0, 0, 0x2000};
                CPara_Info* r = s.GetPara(g, i);
                r->LoadDefinition(blk, true);
                r->nGroup = g, r->nIndex = i, r->nDispGroup = g;
                // Group 0 gets 0, 1, 2 and group 1 gets 0, 101, 102. The default is 0, so two of
                // three rows in each group differ from it.
                r->SetValue(i == 0 ? 0 : 100 * g + i);  // P0-00 and P1-00 hold their default
                w->MsgHdlr_ParaRead(PEV_DEF_STORED, ParaItem(g, i));
                w->MsgHdlr_ParaRead(PEV_VALUE_READ, ParaItem(g, i));
            }
        }
        w->DataLoaded = true;
        ASSERT_EQ(w->PageCount, 2);
        TParaList_F::printReport = [this](QWidget*, QTextDocument& doc, const std::string&, const std::string&,
                                          std::string*) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            // The number rises before it is used, so the first report is report1.pdf and prints
            // also tells how many there are.
            printer.setOutputFileName(QString::fromStdString(dir.file("report" + std::to_string(++prints) + ".pdf")));
            doc.print(&printer);
            return true;
        };
    }
    void TearDown() override {
        // Cleared before the base class destroys the window, because a test may have installed a
        // lambda that refers to its own local variables, which are gone by now.
        TParaForm_F::showModal = nullptr;
        ParaListTest::TearDown();
    }
    std::string Pdf(int n) {
        return Output("pdftotext -layout '" + dir.file("report" + std::to_string(n) + ".pdf") + "' -");
    }
    // Needs an open page: FupPage is -1 without one and would then be used as an index.
    std::vector<std::string> FupNames() {
        std::vector<std::string> out;
        QTableWidget* g = w->GroupGrid[w->FupPage];
        for (int r = 0; r < g->rowCount(); ++r) out.push_back(TParaList_F::CellText(g, r, 0).toStdString());
        return out;
    }
    int prints = 0;
};

TEST_F(ParaListPages, DifferenceReportListsOnlyChangedParametersAsSearchableText) {
    // The print hook runs inside the click, so the file is complete when the call returns and no
    // job has to be awaited.
    w->tbParaDifClick();
    ASSERT_EQ(prints, 1) << (shown.empty() ? "" : shown[0]);
    const std::string diff = Pdf(1);
    for (const char* want : {"KIVO-R7 Servo", "Compare Result", "Parameter", "Code", "Value", "Default", "Unit",
                             "Description", "P0-01", "P0-02", "P1-01", "P1-02"})
        EXPECT_NE(diff.find(want), std::string::npos) << want << "\n" << diff;
    EXPECT_EQ(diff.find("P0-00"), std::string::npos) << "a value equal to its default is not listed";
    EXPECT_EQ(diff.find("P1-00"), std::string::npos);
    // Two prints in a row list every parameter once.
    w->tbParaPrintClick();
    w->tbParaPrintClick();
    ASSERT_EQ(prints, 3);
    // Report 3 is the second of the two full prints, the one that would hold doubled rows if the
    // table were not emptied in between.
    const std::string all = Pdf(3);
    EXPECT_NE(all.find("Para."), std::string::npos);
    EXPECT_EQ(all.find("Compare Result"), std::string::npos);
    for (const char* name : {"P0-00", "P0-01", "P0-02", "P1-00", "P1-01", "P1-02"}) {
        const std::size_t at = all.find(name);
        EXPECT_NE(at, std::string::npos) << name;
        // A second search that starts behind the first hit must find nothing.
        EXPECT_EQ(all.find(name, at + 1), std::string::npos) << name << " once";
    }
    CDatabase db;
    ASSERT_TRUE(db.Open(kOvrakAlias));
    const auto rows = db.Query("SELECT COUNT(*) FROM Para_List");
    ASSERT_TRUE(rows);
    // Two groups of three. The table holds the last print alone, not the sum of all three.
    EXPECT_EQ(std::get<std::int64_t>((*rows)[0][0]), 6);
    // An empty window prints nothing.
    w2 = std::make_unique<TParaList_F>(thread.get());
    shown.clear();
    w2->tbParaPrintClick();
    // Both commands refuse with the same message, and the unchanged counter shows that no report
    // was made.
    w2->tbParaDifClick();
    EXPECT_EQ(shown, (std::vector<std::string>{"No Parameters Opened !", "No Parameters Opened !"}));
    EXPECT_EQ(prints, 3);
}

TEST_F(ParaListPages, FrequentlyUsedPageFromTheStoredListAndItsCommands) {
    const auto ini = IniSettings();
    // The stored list is part of the settings, so it is emptied before the test puts its own names
    // there.
    ini->EraseSection("FUP");
    for (const char* k : {"P0 - 01", "H1 - 00", "P9 - 00", "P1 - 02", "p0 - 01"}) ini->WriteString("FUP", k, "1");
    // An "H" name and a group without a page in the middle: the names after them come.
    w->tbFUPClick();
    ASSERT_GE(w->FupPage, 0);
    EXPECT_EQ(w->pgctlPara->currentIndex(), w->FupPage);
    EXPECT_TRUE(w->pgctlPara->tabText(w->FupPage).startsWith("[#]"));
    // "H1 - 00" and "P9 - 00" have no page here and are skipped, and the name in small letters
    // must not give P0 - 01 a second row.
    EXPECT_EQ(FupNames(), (std::vector<std::string>{"P0 - 01", "P1 - 02"}));

    // The popup entries by page.
    w->popmuParaPopup();
    EXPECT_TRUE(w->DeleteFromFUP1->isVisible());
    EXPECT_FALSE(w->AddToFUP->isVisible());
    EXPECT_TRUE(w->CloseFUP1->isVisible());
    EXPECT_FALSE(w->ReflashFUP1->isVisible());
    w->pgctlPara->setCurrentIndex(1);
    // Adding works on the current cell of the visible group page, so a row has to be selected
    // first.
    w->GroupGrid[1]->setCurrentCell(0, 0);
    w->popmuParaPopup();
    EXPECT_TRUE(w->AddToFUP->isVisible());
    EXPECT_FALSE(w->Moveup1->isVisible());
    w->AddToFUPClick();
    w->AddToFUPClick();  // already there: nothing more
    EXPECT_EQ(FupNames(), (std::vector<std::string>{"P0 - 01", "P1 - 02", "P1 - 00"}));

    // Move, twice Move up on the same selection swaps back, Delete.
    QTableWidget* fup = w->GroupGrid[w->FupPage];
    // Row 2 is the last of three, P1 - 00; the moves act on the current row.
    fup->setCurrentCell(2, 0);
    w->Moveup1Click();
    EXPECT_EQ(FupNames(), (std::vector<std::string>{"P0 - 01", "P1 - 00", "P1 - 02"}));
    // The selection stays on row 2 and does not follow the moved name. A second click therefore
    // swaps the same two rows back.
    w->Moveup1Click();
    EXPECT_EQ(FupNames(), (std::vector<std::string>{"P0 - 01", "P1 - 02", "P1 - 00"}));
    fup->setCurrentCell(0, 0);
    // Row 0 has nothing above it and stays; the command after it then swaps rows 0 and 1.
    w->Moveup1Click();
    w->Movedown1Click();
    EXPECT_EQ(FupNames(), (std::vector<std::string>{"P1 - 02", "P0 - 01", "P1 - 00"}));
    fup->setCurrentCell(-1, -1);
    w->DeleteFromFUP1Click();
    EXPECT_EQ(FupNames().size(), 3u) << "no selection deletes nothing";
    fup->setCurrentCell(1, 0);
    w->DeleteFromFUP1Click();
    EXPECT_EQ(FupNames(), (std::vector<std::string>{"P1 - 02", "P1 - 00"}));

    // Edit FUP through the list page (112) of the multi-page dialog: the rows
    // follow the edited list; closing stores 1, 2, 3.
    std::vector<std::string> offered;
    // Stands in for the user: it notes what the page offers and replaces the list with four names
    // in a new order.
    TParaForm_F::showModal = [&](TParaForm_F& f, int code) {
        EXPECT_EQ(code, 112);
        for (int i = 0; i < f.lbFUP->count(); ++i) offered.push_back(f.lbFUP->item(i)->text().toStdString());
        f.lbFUP->clear();
        for (const char* n : {"P0 - 02", "P1 - 00", "H1 - 00", "P1 - 01"}) f.lbFUP->addItem(n);
        return static_cast<int>(PDLG_OK);
    };
    w->EditFUP1Click();
    EXPECT_EQ(offered, (std::vector<std::string>{"P1 - 02", "P1 - 00"}));
    // The rows are rebuilt from the edited list in its order, and "H1 - 00" is dropped because
    // there is no such page.
    EXPECT_EQ(FupNames(), (std::vector<std::string>{"P0 - 02", "P1 - 00", "P1 - 01"}));
    // Closing the window is what stores the list; the numbers written are the positions, counted
    // from 1.
    w->close();
    const auto stored = ini->ReadSectionValues("FUP");
    EXPECT_EQ(stored,
              (std::vector<std::pair<std::string, std::string>>{{"P0 - 02", "1"}, {"P1 - 00", "2"}, {"P1 - 01", "3"}}));
}

TEST_F(ParaListPages, ClosingTheFrequentlyUsedPageKeepsTheStoredList) {
    const auto ini = IniSettings();
    ini->EraseSection("FUP");
    // One stored name that must outlive everything below.
    ini->WriteString("FUP", "P1 - 01", "1");
    answer = false;  // Add To F.U.P. asks: No makes an empty page
    w->pgctlPara->setCurrentIndex(0);
    w->GroupGrid[0]->setCurrentCell(2, 0);
    w->AddToFUPClick();
    EXPECT_EQ(asked, std::vector<std::string>{"Do you want to load the previous Frequently Used Paramter group?"});
    // Adding creates the page but leaves the user on the group page, so several parameters can be
    // added in a row.
    EXPECT_EQ(w->pgctlPara->currentIndex(), 0);
    EXPECT_EQ(FupNames(), std::vector<std::string>{"P0 - 02"});
    w->CloseFUP1Click();
    EXPECT_EQ(w->FupPage, -1);
    EXPECT_EQ(w->PageCount, 2);
    // No such page is open any more, so closing has no list to store. Writing an empty one here
    // would erase the stored name.
    w->close();
    EXPECT_EQ(ini->ReadSectionValues("FUP"), (std::vector<std::pair<std::string, std::string>>{{"P1 - 01", "1"}}));
}

}  // namespace

// A K's exchange file carries its first values only. Opened over the K's own
// set the other values keep the list's; opened in a list without a set they
// show none and the open names them. A .par Save, which carries every value,
// refuses them; a Save of an exchange file, which carries the first values
// only, goes on.
TEST_F(ParaListTest, AKsExchangeFileKeepsOrLeavesUnreadItsOtherValues) {
    // The formats must behave alike. Each round needs its own drive and windows, because the load
    // at its start sets everything up anew.
    for (const char* ext : {".txt", ".docx", ".xlsx"}) {
        SCOPED_TRACE(ext);
        LoadFromDrive(6);
        ASSERT_FALSE(HasFatalFailure());
        // The loops below use three slots, so this has to hold before they run.
        ASSERT_EQ(w->ValueSlots, 3);
        // A flat list in the order group, record, slot. The loops that compare count n in the same
        // order, and n must start at 0 each time.
        std::vector<std::int64_t> held;
        for (int g = 0; g < w->ParaMain.nTotGpNo; ++g)
            for (int k = 0; k < w->ParaMain.GetGroupCount(g); ++k)
                for (int s = 0; s < 3; ++s) held.push_back(w->ParaMain.GetPara(g, k)->GetValueAt(s));
        const std::string file = dir.file(std::string("k") + ext);
        fileName = file;
        shown.clear();
        RunJob(*w, [&] { w->tbSaveClick(); });
        EXPECT_EQ(shown, std::vector<std::string>{"Save as files OK!\n\nOnly the first value of each parameter of a K "
                                                  "is written to this file!"});
        shown.clear();
        // Opened in the window that saved it: slot 0 comes from the file, while slots 1 and 2 are
        // not in it and must keep what the list held.
        RunJob(*w, [&] { ASSERT_TRUE(w->OpenParameterFiles(file)) << gLastError.get(); });
        EXPECT_EQ(shown, std::vector<std::string>{"Read from Para File OK !"});
        std::size_t n = 0;
        for (int g = 0; g < w->ParaMain.nTotGpNo; ++g)
            for (int k = 0; k < w->ParaMain.GetGroupCount(g); ++k)
                for (int s = 0; s < 3; ++s, ++n) {
                    const CPara_Info* rec = w->ParaMain.GetPara(g, k);
                    EXPECT_EQ(rec->GetValueAt(s), held[n]) << rec->GetName() << " slot " << s;
                    EXPECT_EQ(Cell(*w, g, k, TParaList_F::kColValue + 2 * s).toStdString(), rec->GetValueTextAt(s));
                }

        shown.clear();
        w2 = std::make_unique<TParaList_F>(thread.get());
        RunJob(*w2, [&] { ASSERT_TRUE(w2->OpenParameterFiles(file)) << gLastError.get(); });
        ASSERT_EQ(shown.size(), 1u);
        // Slots are counted from 1 in the message, so [2] and [3] are slots 1 and 2; the first
        // slot was in the file and is not named.
        EXPECT_EQ(shown[0].rfind("The file is read, but these parameters hold no value of it: P0 - 00 [2], P0 - 00 [3]",
                                 0),
                  0u)
            << shown[0];
        n = 0;
        for (int g = 0; g < w2->ParaMain.nTotGpNo; ++g)
            for (int k = 0; k < w2->ParaMain.GetGroupCount(g); ++k)
                for (int s = 0; s < 3; ++s, ++n) {
                    const CPara_Info* rec = w2->ParaMain.GetPara(g, k);
                    if (s == 0) {
                        EXPECT_EQ(rec->GetValueAt(0), held[n]) << rec->GetName();
                    } else {
                        // The raw number of such a slot means nothing, so the test asks for the
                        // unread state and for an empty cell.
                        EXPECT_TRUE(rec->IsUnread(s)) << rec->GetName() << " slot " << s;
                        EXPECT_TRUE(Cell(*w2, g, k, TParaList_F::kColValue + 2 * s).isEmpty()) << rec->GetName();
                    }
                }
        // Gives for example k.txt.par; the last extension decides, so this is a .par save.
        const std::string par = dir.file(std::string("k") + ext + ".par");
        fileName = par;
        shown.clear();
        // No job starts, because the check for unread values comes first; the file must therefore
        // not exist afterwards.
        w2->tbSaveClick();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind("Not saved! These parameters hold no value read or typed: P0 - 00 [2]", 0), 0u)
            << shown[0];
        EXPECT_FALSE(std::filesystem::exists(par));
        fileName = dir.file(std::string("again") + ext);
        // The unread slots are not part of this format, so they are no reason to refuse it.
        RunJob(*w2, [&] { w2->tbSaveClick(); });
        EXPECT_EQ(w2->EventCount[PEV_SAVE_DONE], 1) << gLastError.get();
        // The windows go before the link and the drive, since they still use the worker and the
        // set read over that link. The next round then starts with a new drive.
        w2.reset();
        w.reset();
        GetComm()->CloseCom();
        drive.reset();
    }
}
