// The parameter list's write, compare, convert and definition-source
// commands and the multi-page dialog they open, end to end with the worker
// against the simulated drive.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <map>
#include <filesystem>
#include <set>
#include <thread>
#include <chrono>

#include "ParaListFixture.h"
#include "shell/Texts.h"
#include "shell/ui/Controls.h"

using namespace kivo;
using namespace kivo::test;

namespace {

class ParaListCommands : public ParaListTest {
protected:
    void SetUp() override {
        ParaListTest::SetUp();
        for (ShellPane p : {ShellPane::AddMsg, ShellPane::AppendMain})
            SetPaneHandler(p, [this](const std::string& t) { return panel.push_back(t), true; });
        SetPaneHandler(ShellPane::ClearMain, [this](const std::string&) { return panel.clear(), true; });
        SetPaneHandler(ShellPane::RemoveMain, [this](const std::string& t) {
            return panel.erase(std::remove(panel.begin(), panel.end(), t), panel.end()), true;
        });
    }
    void TearDown() override {
        for (ShellPane p : {ShellPane::AddMsg, ShellPane::AppendMain, ShellPane::ClearMain, ShellPane::RemoveMain})
            SetPaneHandler(p, nullptr);
        ParaListTest::TearDown();
    }
    bool PanelHas(const std::string& text) const { return std::find(panel.begin(), panel.end(), text) != panel.end(); }
    bool PanelHasPrefix(const std::string& text) const {
        for (const std::string& l : panel)
            if (l.rfind(text, 0) == 0) return true;
        return false;
    }
    // Page 102 answers with the compare type (and file).
    void AnswerCompare(int type, const std::string& file = {}) {
        onPage = [type, file](TParaForm_F& f, int code) {
            if (code != 102) return static_cast<int>(PDLG_CANCEL);
            f.rgCmpType->button(type)->click();
            f.edFile->setText(QString::fromStdString(file));
            return static_cast<int>(PDLG_OK);
        };
    }
    void SetFirmware(int firmware) {
        auto c = drive->Config();
        c.firmware = firmware;
        drive->SetConfig(c);
    }
    // The marks of every row: name -> column 7.
    std::map<std::string, std::string> Marks() {
        std::map<std::string, std::string> m;
        for (int g = 0; g < w->ParaMain.nTotGpNo; ++g)
            for (int r = 0; r < w->ParaMain.GetGroupCount(g); ++r)
                m[w->ParaMain.GetPara(g, r)->GetName()] = Cell(*w, g, r, 7).toStdString();
        return m;
    }
    std::vector<std::string> panel;  // message panel lines
    // The registers of a parameter (two on a 32-bit set).
    std::set<std::uint16_t> Regs(const CPara_Info& rec) {
        const std::uint16_t a = ParaWriteAddress(w->ParaMain, rec);
        if (!w->ParaMain.Is32BitSet()) return {a};
        return {a, static_cast<std::uint16_t>(a + 1)};
    }
    std::set<std::uint16_t> Logged() {
        std::set<std::uint16_t> s;
        for (const sim::SimWrite& e : drive->WriteLog()) s.insert(e.addr);
        return s;
    }
    static constexpr std::uint16_t kCommandReg = 0x0210;  // P2-08 of the 32-bit families
    // Logged registers that belong to a parameter of the set (an
    // identification may write the drive's command register).
    std::set<std::uint16_t> ParamWrites() {
        std::set<std::uint16_t> all, out;
        for (int g = 0; g < w->ParaMain.nTotGpNo; ++g)
            for (int r = 0; r < w->ParaMain.GetGroupCount(g); ++r)
                for (std::uint16_t a : Regs(*w->ParaMain.GetPara(g, r))) all.insert(a);
        all.erase(kCommandReg);
        for (std::uint16_t a : Logged())
            if (all.count(a)) out.insert(a);
        return out;
    }
    // Page 105 answers with the write option.
    void AnswerWrite(int option) {
        onPage = [option](TParaForm_F& f, int code) {
            if (code != 105) return static_cast<int>(PDLG_CANCEL);
            f.rdgpOption->setItemIndex(option);
            return static_cast<int>(PDLG_OK);
        };
    }
    void Write() {
        RunJob(*w, [&] { w->tbWriteParaClick(); });
    }
    // The texts shown, without the password note of an R7 whose P5-05 is 0
    // (the write goes on after it).
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (const std::string& t : shown)
            if (t != kPasswordNote) out.push_back(t);
        return out;
    }
    static constexpr const char* kPasswordNote =
        "Password protection has been enabled!\nWrite parameters to Drive would fail!";
};

// ---------------------------------------------------------------- write

TEST_F(ParaListCommands, WriteChangedWritesOnlyTheChangedValues) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    Type(1, 34, "4321");
    w->InputEdExit();
    Type(1, 35, "999");
    w->InputEdExit();
    int r34 = -1, r35 = -1;
    const CPara_Info* p34 = Rec(*w, 1, 34, &r34);
    const CPara_Info* p35 = Rec(*w, 1, 35, &r35);
    ASSERT_TRUE(p34 && p35);
    EXPECT_EQ(Cell(*w, 1, r34, 7), "*");
    drive->ClearWriteLog();
    AnswerWrite(0);
    Write();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(pages, std::vector<int>{105});
    std::set<std::uint16_t> expected = Regs(*p34);
    for (std::uint16_t a : Regs(*p35)) expected.insert(a);
    EXPECT_EQ(Logged(), expected);
    EXPECT_EQ(DriveRaw(w->ParaMain, *p34), 4321u);
    EXPECT_EQ(DriveRaw(w->ParaMain, *p35), 999u);
    EXPECT_EQ(Cell(*w, 1, r34, 7), "");
    EXPECT_EQ(Cell(*w, 1, r35, 7), "");
    EXPECT_EQ(Shown(), std::vector<std::string>{"Write Parameters to Device OK !"});
    EXPECT_TRUE(w->tbWritePara->isEnabled());

    // Cancel on the write page writes nothing.
    Type(1, 34, "1234");
    w->InputEdExit();
    drive->ClearWriteLog();
    onPage = nullptr;
    w->tbWriteParaClick();
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_EQ(Cell(*w, 1, r34, 7), "*");
    EXPECT_TRUE(w->tbReadPara->isEnabled());
}

TEST_F(ParaListCommands, WriteAllSkipsReadOnlyAndReservedRows) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    drive->ClearWriteLog();
    AnswerWrite(1);
    Write();
    ASSERT_FALSE(HasFatalFailure());
    const std::set<std::uint16_t> logged = Logged();
    int skipped = 0, written = 0;
    for (int g = 0; g < w->ParaMain.nTotGpNo; ++g)
        for (int r = 0; r < w->ParaMain.GetGroupCount(g); ++r) {
            const CPara_Info& rec = *w->ParaMain.GetPara(g, r);
            SCOPED_TRACE(rec.GetName());
            const bool out = ParaOutOfWriteAll(rec);
            EXPECT_EQ(Cell(*w, g, r, 7), out ? "/" : "");
            for (std::uint16_t a : Regs(rec)) EXPECT_EQ(logged.count(a), out ? 0u : 1u) << a;
            (out ? skipped : written)++;
        }
    EXPECT_GT(skipped, 0) << "the drive's table has no read-only parameter";
    EXPECT_GT(written, 10);
}

TEST_F(ParaListCommands, WriteRefusalsWriteNothing) {
    struct Case {
        const char* name;
        int series;
        std::function<void()> prepare;
        const char* message;
    } cases[] = {
        {"servo on", 4, [this] { drive->SetServoOn(true); }, "Servo is ON now! Please set Servo off!"},
        {"T7 with P3-05 not 1", 5,
         [this] {
             CPara_Info* p305 = Rec(*w, 3, 5);
             ASSERT_NE(p305, nullptr);
             p305->SetValue(0);
             p305->bModified = 1;
         },
         "Please set P3-05=1, or it would cause communication failed!"},
        {"R7S drive", 4,
         [this] {
             sim::SimConfig c = drive->Config();
             c.series = 8;
             drive->SetConfig(c);
             IniSettings()->WriteString("DriveAccess", "HiddenWord", "0x5A5A");
         },
         "Unknown Connected Device !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadFromDrive(c.series);
        ASSERT_FALSE(HasFatalFailure());
        c.prepare();
        ASSERT_FALSE(HasFatalFailure());
        drive->ClearWriteLog();
        pages.clear();
        AnswerWrite(1);
        w->tbWriteParaClick();
        EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
        EXPECT_TRUE(pages.empty());
        EXPECT_TRUE(ParamWrites().empty());
        EXPECT_TRUE(w->tbReadPara->isEnabled());
        EXPECT_TRUE(thread->Suspended());
        w.reset();
        drive.reset();
    }
}

// ---------------------------------------------------------------- convert

TEST_F(ParaListCommands, AFailedConvertLeavesTheSetAndItsPages) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    Type(1, 34, "4321");
    w->InputEdExit();
    const int pages0 = w->PageCount, groups = w->ParaMain.nTotGpNo;
    int r34 = -1;
    ASSERT_NE(Rec(*w, 1, 34, &r34), nullptr);
    // The store names version 1010 but holds nothing usable for it.
    {
        std::ofstream cfi(dir.file("CfgAll.cfi"), std::ios::app);
        cfi << "\n[R7-Ver1010]\nP1-00=zz\n";
    }
    onPage = [](TParaForm_F& f, int code) {
        if (code != 103) return static_cast<int>(PDLG_CANCEL);
        f.rdgpCvtVersion->setItemIndex(1);
        const int k = f.cbxVersion->findText("1010");
        f.cbxVersion->setCurrentIndex(k);
        return k >= 0 ? static_cast<int>(PDLG_OK) : static_cast<int>(PDLG_CANCEL);
    };
    RunJob(*w, [&] { w->tbCverParaClick(); });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(pages, std::vector<int>{103});
    Pump([&] { return w->DataLoaded; });
    EXPECT_TRUE(w->DataLoaded);
    EXPECT_EQ(w->ParaMain.Device.firmware, 1003);
    EXPECT_EQ(w->ParaMain.nTotGpNo, groups);
    EXPECT_EQ(w->PageCount, pages0);
    EXPECT_EQ(Cell(*w, 1, r34, 6), "4321");
    EXPECT_EQ(Cell(*w, 1, r34, 7), "*");
    EXPECT_EQ(Rec(*w, 1, 34)->GetValue(), 4321);
    EXPECT_TRUE(w->tbCverPara->isEnabled());

    // The version held already: refused, nothing changes.
    shown.clear();
    onPage = [](TParaForm_F& f, int) {
        f.rdgpCvtVersion->setItemIndex(0);
        return static_cast<int>(PDLG_OK);
    };
    w->tbCverParaClick();
    EXPECT_EQ(shown, std::vector<std::string>{"Version is the same !\n\nNo Need to Convert !"});
    EXPECT_EQ(w->PageCount, pages0);
}

TEST_F(ParaListCommands, AnOlderSetIsConvertedToTheDrivesVersionAndWritten) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "one register refused" : "all written");
        LoadFromDrive(4);
        ASSERT_FALSE(HasFatalFailure());
        Type(1, 34, "30000");  // above the maximum of 1010
        w->InputEdExit();
        Type(1, 35, "777");
        w->InputEdExit();
        SetFirmware(1010);
        int r35 = -1;
        ASSERT_NE(Rec(*w, 1, 35, &r35), nullptr);
        const std::uint16_t p135 = ParaWriteAddress(w->ParaMain, *Rec(*w, 1, 35));
        if (refused) drive->SetRegFault(p135, 3);
        answer = true;  // convert and write
        shown.clear();
        pages.clear();
        w->tbWriteParaClick();
        EXPECT_FALSE(w->DataLoaded);  // until the chain has rebuilt the set
        // The chain of jobs 4 and 19 ends with the report.
        Pump([&] { return PanelHas("Version Conversion OK !") && thread->Suspended(); });
        ASSERT_TRUE(w->DataLoaded) << gLastError.get();
        EXPECT_EQ(asked.back(),
                  "Version of Workspace is NOT Equal to the Driver's !\n\nConvert it to the same "
                  "version with the Drive and download it to Drive ? ");
        EXPECT_EQ(w->ParaMain.Device.firmware, 1010);

        const CPara_Info* p146 = Rec(*w, 1, 46);
        ASSERT_NE(p146, nullptr) << "the new parameter of 1010";
        EXPECT_EQ(p146->GetValue(), 20);  // its default
        EXPECT_TRUE(PanelHas("P1 - 46 : [3]A New Parameter !")) << "new parameter note";
        EXPECT_TRUE(PanelHas("P1 - 34 : [5]Value Exceeds the range of New Version Config !30000 => 200:1~20000"))
            << "clipped maximum note";
        EXPECT_EQ(Rec(*w, 1, 34)->GetValue(), Rec(*w, 1, 34)->GetDefault());
        // Every logged register holds what the set holds.
        for (const sim::SimWrite& e : drive->WriteLog()) {
            for (int g = 0; g < w->ParaMain.nTotGpNo; ++g)
                for (int r = 0; r < w->ParaMain.GetGroupCount(g); ++r) {
                    const CPara_Info& rec = *w->ParaMain.GetPara(g, r);
                    const std::uint16_t a = ParaWriteAddress(w->ParaMain, rec);
                    if (e.addr == a || e.addr == a + 1) {
                        SCOPED_TRACE(rec.GetName());
                        EXPECT_EQ(DriveRaw(w->ParaMain, rec), Raw(w->ParaMain, rec));
                    }
                }
        }
        if (!refused) {
            EXPECT_EQ(DriveRaw(w->ParaMain, *Rec(*w, 1, 35)), 777u);
            EXPECT_TRUE(PanelHas("Write Parameters to Device OK !"));
            // A default was used: said in a box, the panel keeps the notes.
            EXPECT_NE(std::find(shown.begin(), shown.end(), "Version Conversion OK and Write to Device OK!"),
                      shown.end());
        } else {
            EXPECT_FALSE(PanelHas("Write Parameters to Device OK !"));
            EXPECT_TRUE(PanelHas("P1 - 35")) << "the parameter not written is named";
            EXPECT_EQ(Cell(*w, 1, r35, 7), "*");
            EXPECT_TRUE(PanelHas("1 Parameters were not written to the Device:"));
            const auto it = std::find_if(shown.begin(), shown.end(), [](const std::string& t) {
                return t.find("Parameters were not written") != std::string::npos;
            });
            ASSERT_NE(it, shown.end());
            EXPECT_EQ(it->find("Write to Device OK"), std::string::npos) << *it;
            // The refused parameter's note is no default.
            const auto note = std::find_if(panel.begin(), panel.end(), [](const std::string& l) {
                return l.rfind("P1 - 35 : [6]Write Para Error !", 0) == 0;
            });
            ASSERT_NE(note, panel.end());
            ASSERT_NE(note + 1, panel.end());
            EXPECT_NE(*(note + 1), "       Use Default Value !");
        }
        w.reset();
        drive.reset();
        std::filesystem::remove(dir.file("CfgAll.cfi"));
    }
}

TEST_F(ParaListCommands, AConversionAsksForWhatItCannotCarryOver) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    // The store learns the definitions of 1010 from the drive.
    SetFirmware(1010);
    PARA_CLASS v1010;
    v1010.SetDevice(DeviceID{3, 4, 0, 1010, 0, 0});
    ParaJobTest::RunJob(
        PJOB_READ_CONFIG, &v1010, [](std::intptr_t e) { return TParaList_F::IsAckEvent(static_cast<int>(e)); }, nullptr,
        30);
    SetFirmware(1003);
    Type(1, 34, "30000");  // above the maximum of 1010
    w->InputEdExit();
    Rec(*w, 3, 4)->SetValue(77);  // P3-04 turns hexadecimal in 1010
    struct Asked {
        std::string name, hex, oldHex, target, oldValue;
    };
    std::vector<Asked> seen;
    onPage = [&](TParaForm_F& f, int code) {
        if (code == 103) {
            f.rdgpCvtVersion->setItemIndex(1);
            f.cbxVersion->setCurrentIndex(f.cbxVersion->findText("1010"));
            return static_cast<int>(PDLG_OK);
        }
        if (code != 104) return static_cast<int>(PDLG_CANCEL);
        seen.push_back({f.stName->text().toStdString(), f.stHex->text().toStdString(), f.stOldHex->text().toStdString(),
                        f.grpbxNew->title().toStdString(), f.stOldVal->text().toStdString()});
        if (f.stName->text() == "P3 - 04") {
            f.edVal->setText("0x12");
            f.BitBtn1Click();
            return f.result();
        }
        f.edVal->setText("20001");  // still above: refused, the page stays
        f.BitBtn1Click();
        EXPECT_EQ(f.result(), 0);
        return static_cast<int>(PDLG_CANCEL);  // "Default"
    };
    RunJob(*w, [&] { w->tbCverParaClick(); });
    ASSERT_FALSE(HasFatalFailure());
    Pump([&] { return w->DataLoaded && thread->Suspended(); });
    ASSERT_TRUE(w->DataLoaded) << gLastError.get();
    EXPECT_EQ(w->ParaMain.Device.firmware, 1010);
    ASSERT_EQ(seen.size(), 2u);
    const Asked* p304 = seen[0].name == "P3 - 04" ? &seen[0] : &seen[1];
    const Asked* p134 = seen[0].name == "P3 - 04" ? &seen[1] : &seen[0];
    EXPECT_EQ(p304->hex, "hexadecimal");
    EXPECT_EQ(p304->oldHex, "decimal");
    EXPECT_EQ(p304->target, "Target : V1.01");
    EXPECT_EQ(p304->oldValue, "77");
    EXPECT_EQ(p134->name, "P1 - 34");
    EXPECT_EQ(p134->oldValue, "30000");
    EXPECT_EQ(Rec(*w, 3, 4)->GetValue(), 0x12);
    EXPECT_EQ(Rec(*w, 1, 34)->GetValue(), Rec(*w, 1, 34)->GetDefault());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Value Exceeds Max Limit !\n\nMax Value is 20000"), shown.end());
    EXPECT_TRUE(PanelHas("       A New Value Entered !"));
    EXPECT_TRUE(PanelHas("       Use Default Value !"));
    EXPECT_TRUE(PanelHas("Version Conversion OK !"));
    int r304 = -1;
    ASSERT_NE(Rec(*w, 3, 4, &r304), nullptr);
    EXPECT_EQ(Cell(*w, 3, r304, 6), "0x0012");
    // Written nowhere: a conversion stays in the window.
    EXPECT_TRUE(ParamWrites().empty());

    // "All use Default Value" asks nothing more (the command clears it first).
    const int asked = static_cast<int>(seen.size());
    Rec(*w, 3, 4)->SetValue(5);
    onPage = [&](TParaForm_F& f, int code) {
        if (code == 103) {
            f.rdgpCvtVersion->setItemIndex(1);
            f.cbxVersion->setCurrentIndex(f.cbxVersion->findText("1003"));
            return static_cast<int>(PDLG_OK);
        }
        if (code == 104) {
            seen.push_back({});
            f.cbUseDef->setChecked(true);
        }
        return static_cast<int>(PDLG_CANCEL);
    };
    RunJob(*w, [&] { w->tbCverParaClick(); });
    Pump([&] { return w->DataLoaded && thread->Suspended(); });
    EXPECT_EQ(w->ParaMain.Device.firmware, 1003);
    EXPECT_LE(static_cast<int>(seen.size()), asked + 1);
}

// The end of a job given before a conversion may still be queued when the
// conversion starts: it is not the end of the conversion's chain. Were it
// taken as that, the old set would be put back (and its pages made) while the
// worker loads the new definitions into the same set.
TEST_F(ParaListCommands, AConversionIsNotEndedByTheEndOfTheJobBeforeIt) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    SetFirmware(1010);
    PARA_CLASS v1010;
    v1010.SetDevice(DeviceID{3, 4, 0, 1010, 0, 0});
    ParaJobTest::RunJob(
        PJOB_READ_CONFIG, &v1010, [](std::intptr_t e) { return TParaList_F::IsAckEvent(static_cast<int>(e)); }, nullptr,
        30);
    SetFirmware(1003);
    onPage = [&](TParaForm_F& f, int code) {
        if (code != 103) return static_cast<int>(PDLG_CANCEL);  // a value asked for takes its default
        f.rdgpCvtVersion->setItemIndex(1);
        f.cbxVersion->setCurrentIndex(f.cbxVersion->findText("1010"));
        return static_cast<int>(PDLG_OK);
    };
    // A save whose end has not been handled yet when Convert is pressed.
    fileName = dir.file("before.par");
    w->tbSaveClick();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!thread->Suspended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(thread->Suspended());
    ASSERT_LT(w->JobEnds, w->JobsGiven);
    shown.clear();
    w->tbCverParaClick();
    const auto converted = [&] {
        return std::find(shown.begin(), shown.end(), "Version Conversion OK !") != shown.end();
    };
    bool early = false;  // the set given back to the window while the conversion ran
    ASSERT_TRUE(Pump([&] {
        if (!converted() && w->DataLoaded) early = true;
        return converted() && w->JobEnds >= w->JobsGiven && thread->Suspended();
    })) << gLastError.get();
    EXPECT_FALSE(early);
    EXPECT_EQ(w->ParaMain.Device.firmware, 1010);
    EXPECT_TRUE(w->DataLoaded);
    // One page per group of the new set, each with its rows.
    EXPECT_EQ(w->PageCount, w->ParaMain.nTotGpNo);
    for (int g = 0; g < w->ParaMain.nTotGpNo; ++g)
        EXPECT_GE(w->GroupGrid[g]->rowCount(), w->ParaMain.GetGroupCount(g)) << g;
}

// ---------------------------------------------------------------- compare

TEST_F(ParaListCommands, CompareWithTheDriveMarksTheChangedRow) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    drive->SetReg(0x0144, 555);  // P1-34 changed in the drive
    int r34 = -1;
    ASSERT_NE(Rec(*w, 1, 34, &r34), nullptr);
    AnswerCompare(1);
    RunJob(*w, [&] { w->tbCmpaParaClick(); });
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& [name, mark] : Marks()) EXPECT_EQ(mark, name == "P1 - 34" ? "$" : "") << name;
    ASSERT_GE(w->CmpPage, 0);
    ASSERT_NE(w->CmpGrid, nullptr);
    EXPECT_EQ(w->CmpGrid->rowCount(), 2);  // one difference and the empty row
    EXPECT_EQ(TParaList_F::CellText(w->CmpGrid, 0, 0), "P1 - 34");
    EXPECT_EQ(TParaList_F::CellText(w->CmpGrid, 0, 7), "$");
    EXPECT_FALSE(PanelHas("All Parameters are Equal !"));
    EXPECT_TRUE(PanelHasPrefix("P1 - 34 = "));
    EXPECT_EQ(shown.back(), "Parameters Compare Finished !");

    // A read that fails never ends in "All Parameters are Equal !".
    drive->SetReg(0x0144, static_cast<std::uint16_t>(Rec(*w, 1, 34)->GetValue()));
    thread->CompareType = -1;
    AnswerCompare(1);
    const int compared = w->EventCount[PEV_COMPARED], ends = w->JobEnds;
    w->tbCmpaParaClick();
    // Some reads into the job, one of the drive's answers is refused.
    ASSERT_TRUE(Pump([&] { return w->EventCount[PEV_COMPARED] >= compared + 5; }));
    drive->SetFault(sim::Fault::Exception, 1, 2);
    ASSERT_TRUE(Pump([&] { return w->JobEnds > ends && thread->Suspended(); }));
    EXPECT_EQ(thread->CompareType, 1);  // the type goes with the request
    EXPECT_FALSE(PanelHas("All Parameters are Equal !"));
    EXPECT_TRUE(PanelHasPrefix("1 Parameters could not be read")) << panel.back();
    EXPECT_EQ(w->CmpGrid->rowCount(), 1);  // nothing differs
}

TEST_F(ParaListCommands, CompareWithTheOwnDefaultsWorksOffLine) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    CPara_Info* p = Rec(*w, 1, 35);
    ASSERT_NE(p, nullptr);
    p->SetValue(static_cast<std::int32_t>(p->GetDefault() + 1));
    GetComm()->CloseCom();
    gOnLine = false;
    const auto before = drive->Requests();
    AnswerCompare(2);
    RunJob(*w, [&] { w->tbCmpaParaClick(); });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(drive->Requests(), before);
    int diffs = 0;
    for (int g = 0; g < w->ParaMain.nTotGpNo; ++g)
        for (int r = 0; r < w->ParaMain.GetGroupCount(g); ++r) {
            const CPara_Info& rec = *w->ParaMain.GetPara(g, r);
            const bool differs = rec.GetValue() != rec.GetDefault();
            EXPECT_EQ(Cell(*w, g, r, 7), differs ? "@" : "") << rec.GetName();
            diffs += differs;
        }
    EXPECT_GE(diffs, 1);
    EXPECT_EQ(w->CmpGrid->rowCount(), diffs + 1);
}

TEST_F(ParaListCommands, CompareWithAFileOfAnotherSeriesIsRefused) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    // The set saved as a T set.
    w->ParaMain.Device.series = 2;
    fileName = dir.file("t.par");
    RunJob(*w, [&] { w->tbSaveClick(); });
    w->ParaMain.Device.series = 4;
    const auto values = [&] {
        std::vector<std::int64_t> v;
        for (int g = 0; g < w->ParaMain.nTotGpNo; ++g)
            for (int r = 0; r < w->ParaMain.GetGroupCount(g); ++r) v.push_back(w->ParaMain.GetPara(g, r)->GetValue());
        return v;
    };
    const auto before = values();
    shown.clear();
    AnswerCompare(3, fileName);
    RunJob(*w, [&] { w->tbCmpaParaClick(); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("It's not allowed to comapre two different series of devices!"), std::string::npos)
        << shown.back();
    EXPECT_EQ(values(), before);
    EXPECT_EQ(w->ParaMain.Device.series, 4);
    EXPECT_TRUE(w->tbCmpaPara->isEnabled());
    // A file of no known kind is refused by the worker and changes nothing.
    dir.write("set.csv", "P1-34,1\n");
    shown.clear();
    AnswerCompare(3, dir.file("set.csv"));
    RunJob(*w, [&] { w->tbCmpaParaClick(); });
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("Don't support this file format!"), std::string::npos) << shown.back();
    EXPECT_EQ(values(), before);
    EXPECT_TRUE(w->tbCmpaPara->isEnabled());
}

// The exchange files the list saves compare like its parameter files.
TEST_F(ParaListCommands, CompareWithAnExchangeFileMarksTheChangedRow) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    CPara_Info* p = Rec(*w, 1, 34);
    ASSERT_NE(p, nullptr);
    const std::int64_t saved = p->GetValue();
    for (const char* name : {"set.txt", "set.xlsx", "set.docx", "set.par"}) {
        SCOPED_TRACE(name);
        p->SetValue(static_cast<std::int32_t>(saved));
        fileName = dir.file(name);
        RunJob(*w, [&] { w->tbSaveClick(); });
        ASSERT_EQ(w->EventCount[PEV_SAVE_FAILED], 0) << gLastError.get();
        p->SetValue(static_cast<std::int32_t>(saved + 1));  // changed in the window since
        shown.clear();
        AnswerCompare(3, fileName);
        RunJob(*w, [&] { w->tbCmpaParaClick(); });
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), "Parameters Compare Finished !");
        ASSERT_GE(w->CmpPage, 0);
        EXPECT_EQ(w->CmpGrid->rowCount(), 2);  // one difference and the empty row
        EXPECT_EQ(TParaList_F::CellText(w->CmpGrid, 0, 0), "P1 - 34");
        EXPECT_EQ(Rec(*w, 1, 34)->GetValue(), saved + 1);  // the working set keeps its value
        EXPECT_TRUE(w->tbCmpaPara->isEnabled());
    }
}

// ---------------------------------------------------------------- a read cut short

// The link fails part-way through a Read (definitions or values), or the
// main window stops the job as it goes off-line: the pages and the values
// read stay, the set is marked incomplete until a read completes, and the
// user is told where the read stopped.
TEST_F(ParaListCommands, AReadCutPartWayKeepsWhatItRead) {
    const struct {
        const char* name;
        int defs, values;  // the cut after this many events of each kind
        bool stop;         // the job is also stopped (the main window going off-line)
    } cuts[] = {
        {"definitions", 5, 0, false},
        {"first values", 0, 3, false},
        {"later values", 0, 30, false},
        {"values, stopped", 0, 12, true},
    };
    for (const sim::Framing framing : {sim::Framing::RTU, sim::Framing::ASCII})
        for (const auto& c : cuts) {
            SCOPED_TRACE(std::string(framing == sim::Framing::RTU ? "RTU " : "ASCII ") + c.name);
            StartDrive(4, framing);
            gDevice = DeviceID{3, 4, 0, 1003, 0, 0};
            w = std::make_unique<TParaList_F>(thread.get());
            const int ends = w->JobEnds;
            shown.clear();
            panel.clear();
            w->tbReadParaClick();
            ASSERT_TRUE(Pump([&] {
                return w->EventCount[PEV_DEF_STORED] >= c.defs && w->EventCount[PEV_VALUE_READ] >= c.values;
            }));
            drive->SetFault(sim::Fault::NoReply);
            if (c.stop) thread->Command = 0;
            // What the window shows at the cut: every value cell filled so far.
            std::map<std::pair<int, int>, QString> seen;
            for (int g = 0; g < w->PageCount; ++g)
                for (int r = 0; r < w->GroupGrid[g]->rowCount(); ++r)
                    if (const QString v = Cell(*w, g, r, TParaList_F::kColValue); !v.isEmpty()) seen[{g, r}] = v;
            const int pages = w->PageCount;
            ASSERT_TRUE(Pump([&] { return w->JobEnds > ends && thread->Suspended(); }));
            ASSERT_GT(pages, 0);
            EXPECT_GE(w->PageCount, pages);
            if (c.values > 0) EXPECT_GE(seen.size(), static_cast<size_t>(c.values));
            // A value read stays; a parameter the read did not reach holds no
            // value of the drive and shows none.
            for (const auto& [at, v] : seen) {
                const CPara_Info* rec = w->ParaMain.GetPara(at.first, at.second);
                ASSERT_NE(rec, nullptr);
                EXPECT_EQ(Cell(*w, at.first, at.second, TParaList_F::kColValue), rec->IsUnread(0) ? QString() : v)
                    << rec->GetName();
            }
            EXPECT_NE(w->windowTitle().toStdString().find("Open Failed"), std::string::npos)
                << w->windowTitle().toStdString();
            EXPECT_TRUE(PanelHasPrefix("The read stopped at P")) << (panel.empty() ? "" : panel.back());
            if (!c.stop) {
                ASSERT_FALSE(shown.empty());
                EXPECT_NE(shown.back().find("The read stopped at P"), std::string::npos) << shown.back();
            }
            EXPECT_TRUE(w->tbSave->isEnabled());
            shown.clear();
            w->tbSaveClick();
            w->tbWriteParaClick();
            EXPECT_EQ(shown, (std::vector<std::string>{"No Parameters can be Saved !", "No Parameters Opened !"}));

            // The line is back: the next read completes and the set is whole again.
            drive->SetFault(sim::Fault::None);
            gOnLine = true;
            shown.clear();
            RunJob(*w, [&] { w->tbReadParaClick(); });
            EXPECT_EQ(w->EventCount[PEV_READ_ALL_DONE], 1) << gLastError.get();
            EXPECT_EQ(w->windowTitle().toStdString().find("Open Failed"), std::string::npos);
            EXPECT_TRUE(w->DataLoaded);
            w.reset();
            GetComm()->CloseCom();
            drive.reset();
        }
}

// A Read that fails before the drive's definitions arrive leaves the set it
// was given: its pages come back with their values, and it stays usable.
TEST_F(ParaListCommands, AReadFailingBeforeTheDefinitionsKeepsTheOldSet) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    const int pages = w->PageCount;
    int row = -1;
    ASSERT_NE(Rec(*w, 1, 34, &row), nullptr);
    const QString value = Cell(*w, 1, row, TParaList_F::kColValue);
    drive->SetFault(sim::Fault::NoReply);
    shown.clear();
    RunJob(*w, [&] { w->tbReadParaClick(); });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(w->EventCount[PEV_READ_ALL_FAILED], 1);
    EXPECT_EQ(w->PageCount, pages);
    EXPECT_EQ(Cell(*w, 1, row, TParaList_F::kColValue), value);
    EXPECT_TRUE(w->DataLoaded);
    EXPECT_EQ(w->windowTitle().toStdString().find("Open Failed"), std::string::npos);
}

// A Read cut short loses nothing: every value it did not read keeps what the
// list held before it started, the values of a complete read or of a .par
// file opened and edited; the set stays incomplete (no Write, no Save) until
// a read completes, which also takes the pane's stop line away. One failure
// gives one message box.
TEST_F(ParaListCommands, AReadCutShortKeepsEveryValueItDidNotRead) {
    // The link goes at the first write of the read (its unlock), or from the
    // read of a parameter on: P0-01 (the drive's identification reads P0-00),
    // or the one at half the count of a group.
    const struct {
        const char* name;
        int group;  // -1: the first write; -2: the last group
        bool mid;   // at half the group's count, else at its second parameter
    } cuts[] = {
        {"first write", -1, false},
        {"first value", 0, false},
        {"mid-group", 2, true},
        {"last group", -2, true},
    };
    // Every value of groups 1 up on the drive changes (P2-08 and the
    // read-only ones aside), so that a value read differs from the one the
    // list held and from the definitions' defaults.
    auto changeDrive = [&](std::uint16_t bit) {
        for (int g = 1; g < w->ParaMain.nTotGpNo; ++g)
            for (int k = 0; k < w->ParaMain.GetGroupCount(g); ++k) {
                const CPara_Info* rec = w->ParaMain.GetPara(g, k);
                if (rec->IsReadOnly() || (g == 2 && rec->nIndex == 8)) continue;
                const std::uint16_t a = ParaWriteAddress(w->ParaMain, *rec);
                drive->SetReg(a, static_cast<std::uint16_t>(drive->Reg(a) ^ bit));
            }
    };
    struct SEEN {
        std::int64_t value;
        std::uint8_t modified;
        QString text, mark;
        bool operator==(const SEEN&) const = default;
    };
    auto seen = [&](int g, int k) {
        const CPara_Info* rec = w->ParaMain.GetPara(g, k);
        return SEEN{rec->GetValue(), rec->bModified, Cell(*w, g, k, TParaList_F::kColValue),
                    Cell(*w, g, k, TParaList_F::kColMark)};
    };
    for (const bool fromFile : {false, true})
        for (const auto& c : cuts) {
            SCOPED_TRACE(std::string(fromFile ? "opened .par, " : "complete read, ") + c.name);
            LoadFromDrive(4);
            ASSERT_FALSE(HasFatalFailure());
            changeDrive(1);
            RunJob(*w, [&] { w->tbReadParaClick(); });
            ASSERT_TRUE(w->DataLoaded) << gLastError.get();
            if (fromFile) {
                fileName = dir.file(std::string("before ") + c.name + ".par");
                RunJob(*w, [&] { w->tbSaveClick(); });
                RunJob(*w, [&] { ASSERT_TRUE(w->OpenParameterFiles(fileName)) << gLastError.get(); });
                ASSERT_TRUE(w->DataLoaded) << gLastError.get();
                // The user edits every seventh value of the file.
                for (int g = 1; g < w->ParaMain.nTotGpNo; ++g)
                    for (int k = 0; k < w->ParaMain.GetGroupCount(g); k += 7) {
                        const CPara_Info* rec = w->ParaMain.GetPara(g, k);
                        if (rec->IsReadOnly() || rec->IsMapped() || rec->GetMinText() == rec->GetValueText()) continue;
                        ASSERT_TRUE(w->SetParaValue(g, k, rec->GetMinText(), false)) << rec->GetName();
                    }
            }
            std::map<std::pair<int, int>, SEEN> before;
            for (int g = 0; g < w->ParaMain.nTotGpNo; ++g)
                for (int k = 0; k < w->ParaMain.GetGroupCount(g); ++k) before[{g, k}] = seen(g, k);
            ASSERT_FALSE(before[std::make_pair(1, 0)].text.isEmpty());
            changeDrive(2);
            int cutGroup = 0, cutPos = 0;
            if (c.group == -1) {
                drive->SetFaultAfterWrites(1, sim::Fault::NoReply);
            } else {
                cutGroup = c.group == -2 ? w->ParaMain.nTotGpNo - 1 : c.group;
                cutPos = c.mid ? w->ParaMain.GetGroupCount(cutGroup) / 2 : 1;
                drive->SetFaultFromRead(ParaWriteAddress(w->ParaMain, *w->ParaMain.GetPara(cutGroup, cutPos)),
                                        sim::Fault::NoReply);
            }
            shown.clear();
            RunJob(*w, [&] { w->tbReadParaClick(); });
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(w->EventCount[PEV_READ_ALL_FAILED], 1);
            // Every value from the cut on is as the list held it, on its page
            // and in the set; the groups before the cut's were read (P2-08,
            // the unlock register, aside).
            for (const auto& [at, was] : before) {
                const auto [g, k] = at;
                const CPara_Info* rec = w->ParaMain.GetPara(g, k);
                if (g > cutGroup || (g == cutGroup && k >= cutPos)) {
                    EXPECT_EQ(seen(g, k), was) << rec->GetName();
                } else if (g >= 1 && g < cutGroup && !(g == 2 && rec->nIndex == 8)) {
                    EXPECT_EQ(Raw(w->ParaMain, *rec), DriveRaw(w->ParaMain, *rec)) << rec->GetName();
                }
            }
            EXPECT_NE(w->windowTitle().toStdString().find("Open Failed"), std::string::npos);
            ASSERT_EQ(shown.size(), 1u) << shown.back();
            EXPECT_EQ(shown[0].rfind("Read Failed!", 0), 0u) << shown[0];
            EXPECT_NE(shown[0].find("The read stopped at P"), std::string::npos) << shown[0];
            EXPECT_TRUE(PanelHasPrefix("The read stopped at P"));
            shown.clear();
            w->tbSaveClick();
            w->tbWriteParaClick();
            EXPECT_EQ(shown, (std::vector<std::string>{"No Parameters can be Saved !", "No Parameters Opened !"}));

            // The link is back: the next read completes, and the stop line goes.
            drive->SetFault(sim::Fault::None);
            gOnLine = true;
            RunJob(*w, [&] { w->tbReadParaClick(); });
            EXPECT_TRUE(w->DataLoaded) << gLastError.get();
            EXPECT_FALSE(PanelHasPrefix("The read stopped at P"));
            w.reset();
            GetComm()->CloseCom();
            drive.reset();
        }
}

// A Read whose new definitions are cut short cannot hold the old values: the
// set the list held comes back whole, with its pages, values and state.
TEST_F(ParaListCommands, AReadCutInTheDefinitionsGivesTheOldSetBack) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    const int pages = w->PageCount;
    std::vector<QString> values;
    for (int g = 0; g < pages; ++g)
        for (int r = 0; r < w->GroupGrid[g]->rowCount(); ++r) values.push_back(Cell(*w, g, r, TParaList_F::kColValue));
    const std::string title = w->windowTitle().toStdString();
    SetFirmware(1004);  // not stored: the definitions come from the drive
    const int ends = w->JobEnds;
    shown.clear();
    w->tbReadParaClick();
    ASSERT_TRUE(Pump([&] { return w->EventCount[PEV_DEF_STORED] >= 5; }));
    drive->SetFault(sim::Fault::NoReply);
    ASSERT_TRUE(Pump([&] { return w->JobEnds > ends && thread->Suspended(); }));
    EXPECT_EQ(w->EventCount[PEV_READ_ALL_FAILED], 1);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(w->ParaMain.Device.firmware, 1003);
    ASSERT_EQ(w->PageCount, pages);
    std::vector<QString> after;
    for (int g = 0; g < pages; ++g)
        for (int r = 0; r < w->GroupGrid[g]->rowCount(); ++r) after.push_back(Cell(*w, g, r, TParaList_F::kColValue));
    EXPECT_EQ(after, values);
    EXPECT_TRUE(w->DataLoaded);
    EXPECT_EQ(w->windowTitle().toStdString(), title);
}

// ---------------------------------------------------------------- dialog pages

TEST_F(ParaListCommands, RegisterTestRefusesBeforeSendingAndReadsSigned) {
    StartDrive(4);
    TParaForm_F* d = CreateParaForm(nullptr);
    std::vector<int> results;
    onPage = [&](TParaForm_F& f, int) {
        f.rgOperator->setItemIndex(0);
        f.edAdr->setText("0x0144");
        f.edDataNo->setText("17");
        const std::uint64_t before = drive->Requests();
        f.RegOperClick();
        results.push_back(static_cast<int>(drive->Requests() - before));
        f.edDataNo->setText("2");
        f.RegOperClick();
        f.rgOperator->setItemIndex(1);
        f.sgVals->setItem(0, 1, new QTableWidgetItem("70000"));
        const std::uint64_t before2 = drive->Requests();
        f.RegOperClick();
        results.push_back(static_cast<int>(drive->Requests() - before2));
        return static_cast<int>(PDLG_CANCEL);
    };
    drive->SetReg(0x0144, 0xFFFE);
    drive->SetReg(0x0145, 7);
    EXPECT_EQ(d->OpenParaDlg(111), PDLG_CANCEL);
    EXPECT_EQ(results, (std::vector<int>{0, 0}));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(d->sgVals->item(0, 1)->text(), "70000");  // the refused write left the grid
    EXPECT_EQ(d->sgVals->item(1, 0)->text(), "16b-HEX");
    EXPECT_EQ(drive->Reg(0x0144), 0xFFFE);
}

TEST_F(ParaListCommands, PagesKeepTheirStateAndAnUnknownCodeFails) {
    TParaForm_F* d = CreateParaForm(nullptr);
    onPage = [](TParaForm_F& f, int code) {
        if (code == 102) f.rgCmpType->button(3)->click();
        return static_cast<int>(PDLG_OK);
    };
    EXPECT_EQ(d->OpenParaDlg(102), PDLG_OK);
    EXPECT_TRUE(d->edFile->isEnabled());
    onPage = nullptr;
    EXPECT_EQ(d->OpenParaDlg(102), PDLG_CANCEL);
    EXPECT_EQ(d->rgCmpType->itemIndex(), 3);  // nothing is reset between openings
    // The page's own size, grown only where its texts need more.
    const QSize own = QSize(462, 260).expandedTo(d->minimumSizeHint());
    EXPECT_EQ(d->width(), own.width());
    EXPECT_EQ(d->height(), own.height());
    // Page 101 keeps the series and the version chosen.
    dir.write("CfgAll.cfi", "[R7-Ver1003]\nA=1\n[R7S-Ver1002]\nA=1\n[R7-Ver1001]\nA=1\n");
    onPage = [](TParaForm_F& f, int) {
        f.cbSeries->setCurrentIndex(2);
        f.cbVer->setCurrentIndex(f.cbVer->findText("1003"));
        return static_cast<int>(PDLG_OK);
    };
    EXPECT_EQ(d->OpenParaDlg(101), PDLG_OK);
    ASSERT_EQ(d->cbVer->count(), 2);
    EXPECT_EQ(d->cbVer->itemText(0), "1001");
    onPage = nullptr;
    d->OpenParaDlg(101);
    EXPECT_EQ(d->cbSeries->currentIndex(), 2);
    EXPECT_EQ(d->cbVer->currentText(), "1003");
    d->cbVer->setEditText("1005");  // typed, not in the list
    d->OpenParaDlg(101);
    EXPECT_EQ(d->cbVer->currentText(), "1005");
    d->cbVer->setCurrentIndex(1);
    EXPECT_EQ(d->cbVer->currentText(), "1003");
    EXPECT_EQ(d->cbVer->count(), 2);
    pages.clear();
    EXPECT_EQ(d->OpenParaDlg(999), PDLG_NO);
    EXPECT_TRUE(pages.empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("ParaForm_F::OpenParaDlg() Failed! Type=999 \n", 0), 0u);

    // Page 100 shows the last error, Detail adds the link's detail each time.
    gLastError = "Boom";
    gLastCommError = "link";
    onPage = [](TParaForm_F& f, int) {
        f.bbShowDetailClick();
        f.bbShowDetailClick();
        return static_cast<int>(PDLG_OK);
    };
    EXPECT_EQ(d->OpenParaDlg(100), PDLG_OK);
    EXPECT_EQ(d->stMainErr->text().count("link"), 2);
    // Page 114 grows with its text; its right button keeps to the right.
    d->stCvtWriteOK->setText(QString(120, 'x'));
    onPage = nullptr;
    d->OpenParaDlg(114);
    EXPECT_EQ(d->height(), 155);
    EXPECT_GE(d->width(), d->stCvtWriteOK->width() + 3 * d->stCvtWriteOK->x());
    EXPECT_LE(d->bbVerDiff->x() + d->bbVerDiff->width(), d->width());
    EXPECT_GT(d->bbVerDiff->x(), d->bbCW_OK->x() + d->bbCW_OK->width());
    // Page 108: no option checked keeps the caller's choice.
    d->WizardChoice = 42;
    onPage = [](TParaForm_F& f, int) {
        f.bbWizardInput->click();
        return f.result();
    };
    EXPECT_EQ(d->OpenParaDlg(108), PDLG_OK);
    EXPECT_EQ(d->WizardChoice, 42);
}

TEST_F(ParaListCommands, ModelInformationPageAndTheCamNoteOfSave) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    // Page 106 shows the set's model words and keypad name; OK stores them.
    gModelInfo = MODEL_INFO{};
    gModelInfo.nModel1 = 2, gModelInfo.nModel2 = 5;
    std::memcpy(gModelInfo.szModel, "a comment", 9);
    gModelInfo.szModel[31] = 'A', gModelInfo.szModel[32] = '7';
    std::string mask, comment;
    onPage = [&](TParaForm_F& f, int code) {
        if (code != 106) return static_cast<int>(PDLG_CANCEL);
        mask = f.mskedKpName->text().toStdString();
        comment = f.edComment->text().toStdString();
        EXPECT_EQ(f.cbxModel->currentText(), "2 KW M");
        f.cbxModel->setCurrentIndex(6);  // "3 KW L"
        f.UpdateKeypadNameMask();
        f.edComment->setText(QString(30, 'c'));
        f.bbModelOkClick();
        return f.result();
    };
    w->tbModelInfClick();
    EXPECT_EQ(pages, std::vector<int>{106});
    EXPECT_EQ(mask, "TM005-A7");  // the model number behind TM00
    EXPECT_EQ(comment, "a comment");
    EXPECT_EQ(gModelInfo.nModel1, 1);
    EXPECT_EQ(gModelInfo.nModel2, 6);
    EXPECT_EQ(std::string(gModelInfo.szModel), std::string(30, 'c'));

    // Save with the cam window open shows the note once "Don't show again" is chosen.
    SetFormOpen(FormId::E_CAM, true);
    pages.clear();
    onPage = [](TParaForm_F& f, int code) {
        if (code == 109) f.ckDonotShowSaveECAm->setChecked(true);
        return static_cast<int>(PDLG_OK);
    };
    fileName = dir.file("a.par");
    RunJob(*w, [&] { w->tbSaveClick(); });
    fileName = dir.file("b.par");
    RunJob(*w, [&] { w->tbSaveClick(); });
    EXPECT_EQ(pages, std::vector<int>{109});
    EXPECT_EQ(IniSettings()->ReadInteger("MsgForm_F", "ShowE_CAM_Save", 0), 1);
    SetFormOpen(FormId::E_CAM, false);
}

TEST_F(ParaListCommands, FrequentlyUsedPageListsTheSetsParameters) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    TParaForm_F* d = w->Dlg();
    d->lbFUP->clear();
    d->lbFUP->addItem("P1 - 00");
    onPage = [](TParaForm_F& f, int) {
        f.lbGP->setCurrentRow(1);
        f.lbGPClick();
        f.lbPN->setCurrentRow(0);
        f.AddFup();  // already listed: nothing
        f.lbPN->setCurrentRow(2);
        f.AddFup();
        return static_cast<int>(PDLG_OK);
    };
    EXPECT_EQ(d->OpenParaDlg(112), PDLG_OK);
    EXPECT_EQ(d->lbGP->count(), w->ParaMain.nTotGpNo);
    ASSERT_EQ(d->lbFUP->count(), 2);
    EXPECT_EQ(d->lbFUP->item(1)->text().toStdString(), w->ParaMain.GetName(1, 2));
}

TEST_F(ParaListCommands, ConfigFromTheStoreLoadsTheStoredVersion) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    onPage = [](TParaForm_F& f, int code) {
        if (code != 101) return static_cast<int>(PDLG_CANCEL);
        f.rbSpec->setChecked(true);
        f.cbSeries->setCurrentIndex(2);
        f.cbVer->setEditText("1003");
        return static_cast<int>(PDLG_OK);
    };
    RunJob(*w, [&] { w->tbConfigClick(); });
    Pump([&] { return w->DataLoaded; });
    EXPECT_TRUE(w->DataLoaded) << gLastError.get();
    EXPECT_EQ(w->PageCount, w->ParaMain.nTotGpNo);
    EXPECT_EQ(w->ContentKind, 7);
    // Every value is its default.
    for (int g = 0; g < w->ParaMain.nTotGpNo; ++g)
        for (int r = 0; r < w->ParaMain.GetGroupCount(g); ++r)
            EXPECT_EQ(w->ParaMain.GetPara(g, r)->GetValue(), w->ParaMain.GetPara(g, r)->GetDefault());
    // A version the store does not hold is refused and changes nothing.
    shown.clear();
    const int ends = w->JobEnds;
    onPage = [](TParaForm_F& f, int) {
        f.rbSpec->setChecked(true);
        f.cbSeries->setCurrentIndex(2);
        f.cbVer->setEditText("1999");
        return static_cast<int>(PDLG_OK);
    };
    w->tbConfigClick();
    EXPECT_EQ(w->JobEnds, ends);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("This Version of Configuration does NOT exist", 0), 0u);
    EXPECT_TRUE(w->DataLoaded);
}
}  // namespace

// A Read the drive does not answer in full: a block around a parameter the
// drive refuses (P2-30 of an R7 with its motor data) or a drive silent for a
// while is read parameter by parameter. Every neighbour is read, and the
// read's one message names what was not read and does not say OK. In a list
// that held no set, those parameters show no value, and Save and Write All
// refuse them, writing nothing, until they are typed; in a list that held
// the drive's set, they keep the values the list held.
TEST_F(ParaListCommands, AReadThatLeavesParametersUnreadNamesThemAndNothingCarriesThem) {
    const struct {
        const char* name;
        bool motorData;
        bool heldBefore;              // the list read the drive's set before
        std::uint16_t silentAt;       // the drive silent from the read of this register (0: never)
        std::string notRead;
    } cases[] = {
        {"motor data", true, false, 0, "P2 - 30"},
        {"silent drive", false, false, 0x0128, "P1 - 20"},
        {"silent drive, set held", false, true, 0x0128, "P1 - 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartDrive(4, sim::Framing::RTU, 1003, [&](sim::SimConfig& cfg) {
            cfg.motor.on = c.motorData;
            cfg.wizardParams = true;  // groups up to P2-62: P2-30 among them
        });
        gDevice = DeviceID{3, 4, 0, 1003, 0, 0};
        w = std::make_unique<TParaList_F>(thread.get());
        if (c.heldBefore) {
            RunJob(*w, [&] { w->tbReadParaClick(); });
            ASSERT_TRUE(w->ParaMain.UnreadNames(1u).empty());
            drive->SetReg(0x0128, 77);  // the drive's value now differs from the list's
        }
        int g = 0, index = 0;
        if (c.motorData) {
            // The drive keeps P2-30 from a master that has not opened its motor data.
            drive->SetReadFault(0x023C, 2);
            g = 2, index = 30;
        } else {
            // Silent for the block's read and the parameter's own.
            drive->SetFaultFromRead(c.silentAt, sim::Fault::NoReply, 2);
            g = 1, index = 20;
        }
        const std::int64_t held = c.heldBefore ? Rec(*w, g, index)->GetValue() : 0;
        shown.clear();
        RunJob(*w, [&] { w->tbReadParaClick(); });
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(w->EventCount[PEV_READ_ALL_DONE], c.heldBefore ? 2 : 1) << gLastError.get();
        const std::vector<std::string> said = Shown();
        ASSERT_EQ(said.size(), 1u) << (said.empty() ? "" : said.back());
        EXPECT_EQ(said[0], "The read is incomplete! These parameters were not read: " + c.notRead);
        int row = -1;
        const CPara_Info* missed = Rec(*w, g, index, &row);
        ASSERT_NE(missed, nullptr);
        // Every other parameter holds the drive's value.
        for (int gg = 0; gg < w->ParaMain.nTotGpNo; ++gg)
            for (int k = 0; k < w->ParaMain.GetGroupCount(gg); ++k) {
                const CPara_Info* rec = w->ParaMain.GetPara(gg, k);
                if (rec == missed || (gg == 2 && rec->nIndex == 8) ||  // P2-08, the unlock register
                    (c.motorData && gg == 0 && (rec->nIndex == 9 || rec->nIndex == 10)))  // the motor's live values
                    continue;
                EXPECT_FALSE(rec->IsUnread(0)) << rec->GetName();
                EXPECT_EQ(Raw(w->ParaMain, *rec), DriveRaw(w->ParaMain, *rec)) << rec->GetName();
            }
        const std::string saved = dir.file(std::string("cut-") + c.name + ".par");
        fileName = saved;
        if (c.heldBefore) {
            EXPECT_FALSE(missed->IsUnread(0));
            EXPECT_EQ(missed->GetValue(), held);
            EXPECT_EQ(Cell(*w, g, row, TParaList_F::kColValue).toStdString(), missed->GetValueText());
        } else {
            EXPECT_EQ(w->ParaMain.UnreadNames(1u), std::vector<std::string>{c.notRead});
            EXPECT_TRUE(Cell(*w, g, row, TParaList_F::kColValue).isEmpty());
            // Neither Save nor Write All carries the unread value.
            shown.clear();
            w->tbSaveClick();
            EXPECT_EQ(Shown(), std::vector<std::string>{"Not saved! These parameters hold no value read or typed: " +
                                                        c.notRead});
            EXPECT_FALSE(std::filesystem::exists(saved));
            drive->ClearWriteLog();
            AnswerWrite(1);
            shown.clear();
            w->tbWriteParaClick();
            EXPECT_EQ(Shown(), std::vector<std::string>{
                                   "Not written! These parameters hold no value read or typed: " + c.notRead});
            EXPECT_TRUE(ParamWrites().empty());
            // Typed, the value is known: Save takes the set.
            ASSERT_TRUE(w->SetParaValue(g, row, missed->GetDefaultText(), false));
            EXPECT_TRUE(w->ParaMain.UnreadNames(1u).empty());
        }
        shown.clear();
        RunJob(*w, [&] { w->tbSaveClick(); });
        EXPECT_EQ(w->EventCount[PEV_SAVE_DONE], 1) << gLastError.get();
        // The file holds the value the list showed, never a 0 for a value not read.
        const std::int64_t shownValue = missed->GetValue();
        w2 = std::make_unique<TParaList_F>(thread.get());
        RunJob(*w2, [&] { ASSERT_TRUE(w2->OpenParameterFiles(saved)) << gLastError.get(); });
        const CPara_Info* back = Rec(*w2, g, index);
        ASSERT_NE(back, nullptr);
        EXPECT_FALSE(back->IsUnread(0));
        EXPECT_EQ(back->GetValue(), shownValue);
        w2.reset();
        w.reset();
        GetComm()->CloseCom();
        drive.reset();
    }
}

// A refused row of an opened file: the parameter keeps the value the list
// held, and Write All writes that value, never a 0 of a fresh set.
TEST_F(ParaListCommands, ARefusedFileRowKeepsTheListsValueForWriteAll) {
    for (const int series : {2, 4}) {
        SCOPED_TRACE(series);
        LoadFromDrive(series);
        ASSERT_FALSE(HasFatalFailure());
        int row = -1;
        const CPara_Info* rec = Rec(*w, 1, 34, &row);
        ASSERT_NE(rec, nullptr);
        const std::string below = FormatScaled(rec->GetMin() - 1, rec->GetDecimals(), '.');
        fileName = dir.file("refused" + std::to_string(series) + ".txt");
        // The list then holds a value of its own (typed, not written), neither
        // the drive's nor the one its definition came with.
        const std::int64_t held = rec->GetValue() == rec->GetMin() ? rec->GetMin() + 1 : rec->GetMin();
        RunJob(*w, [&] { w->tbSaveClick(); });
        ASSERT_EQ(w->EventCount[PEV_SAVE_FAILED], 0) << gLastError.get();
        PutTextValue(fileName, "P1 - 34", below);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(w->SetParaValue(1, row, FormatScaled(held, rec->GetDecimals(), '.'), false));
        RunJob(*w, [&] { ASSERT_TRUE(w->OpenParameterFiles(fileName)) << gLastError.get(); });
        rec = Rec(*w, 1, 34, &row);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->GetValue(), held);
        EXPECT_EQ(Cell(*w, 1, row, TParaList_F::kColValue).toStdString(), rec->GetValueText());
        drive->ClearWriteLog();
        AnswerWrite(1);
        shown.clear();
        Write();
        EXPECT_EQ(w->EventCount[PEV_WRITE_DONE], 1) << (Shown().empty() ? gLastError.get() : Shown().back());
        EXPECT_EQ(static_cast<std::int64_t>(static_cast<std::int16_t>(drive->Reg(ParaWriteAddress(w->ParaMain, *rec)))),
                  held);
        std::vector<sim::SimWrite> p134;
        for (const sim::SimWrite& e : drive->WriteLog())
            if (e.addr == ParaWriteAddress(w->ParaMain, *rec)) p134.push_back(e);
        ASSERT_EQ(p134.size(), 1u);
        EXPECT_EQ(static_cast<std::int16_t>(p134[0].value), held);
        w.reset();
        GetComm()->CloseCom();
        drive.reset();
    }
}
