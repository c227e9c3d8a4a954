// The motor parameter editor and the identification wizard under the
// offscreen platform; the wizard against the simulated drive's motor model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "SimMotor.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/ui/Controls.h"
#include "tuning/MotorTest.h"
#include "tuning/ui/MotorDistinguish.h"
#include "tuning/ui/MotorDistinguish_Step.h"

namespace kivo {
namespace {

using test::MotorTest;

std::string Txt(const QTableWidget* g, int row, int col) { return g->item(row, col)->text().toStdString(); }

class MotorWindowTest : public MotorTest {
protected:
    void SetUp() override {
        MotorTest::SetUp();
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        TMotorDistinguish_Step_F::reconnect = nullptr;  // the sim needs no new connection
    }
    void TearDown() override {
        wizard.reset();
        editor.reset();
        QApplication::processEvents();
        SetShowMsgHandler(nullptr);
        MotorTest::TearDown();
    }
    void OpenEditor() {
        editor = std::make_unique<TMotorDistinguish_F>();
        editor->setAttribute(Qt::WA_DeleteOnClose, false);
        editor->show();
        editor->FormActivate();
    }
    void Choose(TRadioGroup* g, int i) {
        g->setItemIndex(i);
        emit g->itemIndexChanged(i);
    }
    // Waits for `done`, at most `ms`.
    static bool WaitFor(const std::function<bool()>& done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    std::unique_ptr<TMotorDistinguish_F> editor;
    std::unique_ptr<TMotorDistinguish_Step_F> wizard;
    MOTOR_PARA_CLASS set;
    std::vector<std::string> shown;
};

TEST_F(MotorWindowTest, NewShowsTheDefaultsInTheirRows) {
    OpenEditor();
    editor->tbNewEditClick();
    const QTableWidget* g = editor->sgPart1;
    const std::pair<int, const char*> want[] = {{9, "0"},          {11, "3000"}, {12, "5000"},      {14, "30"},
                                                {kMotorH120, "1"}, {15, "100"},  {kMotorH133, "-1"}};
    for (const auto& [e, v] : want) {
        SCOPED_TRACE(e);
        ASSERT_GE(editor->RowOf(e), 0);
        EXPECT_EQ(Txt(g, editor->RowOf(e), 0), MOTOR_PARA_CLASS::GetParName(e));
        EXPECT_EQ(Txt(g, editor->RowOf(e), 1), v);
    }
    EXPECT_EQ(Txt(editor->sgPart4, 0, 1), "2500");
    EXPECT_EQ(Txt(editor->sgPart4, 1, 1), "10000.00000");
    EXPECT_EQ(Txt(editor->sgPart4, 2, 0), "P1-55");
    EXPECT_EQ(Txt(editor->sgPart4, 2, 1), "155");
    EXPECT_EQ(Txt(editor->sgPart4, 2, 2), " 10~5000rpm");
    EXPECT_TRUE(shown.empty());
}

TEST_F(MotorWindowTest, FeedbackRowsFollowMotorAndEncoderType) {
    OpenEditor();
    // c = 3: linear with sin/cos.
    Choose(editor->rgPM01_X, 1);
    Choose(editor->rgPM_00, 1);
    EXPECT_EQ(editor->MotorType(), 3);
    const QTableWidget* g = editor->sgPart4;
    EXPECT_EQ(Txt(g, 0, 0), "PM-02");
    EXPECT_EQ(Txt(g, 1, 0), "PM-03");
    EXPECT_EQ(Txt(g, 1, 1), "2048");
    EXPECT_EQ(Txt(g, 2, 0), "");
    EXPECT_EQ(Txt(g, 2, 1), "1.22070");  // 2500 / 2048
    EXPECT_EQ(Txt(g, 3, 0), "PM-10");
    EXPECT_EQ(Txt(g, 3, 1), "2");
    EXPECT_EQ(Txt(g, 4, 0), "P1-55");
    EXPECT_EQ(editor->RowOf(10), -1);  // PM-10 moved out of the motor rows
    EXPECT_EQ(Txt(editor->sgPart1, 10, 0), "");
    // Back to c = 0.
    Choose(editor->rgPM_00, 0);
    Choose(editor->rgPM01_X, 0);
    EXPECT_EQ(Txt(g, 1, 1), "10000.00000");
    EXPECT_EQ(Txt(g, 2, 0), "P1-55");
    EXPECT_EQ(Txt(g, 3, 0), "");
    EXPECT_TRUE(shown.empty()) << shown.front();
}

// The P1-55 description divides PM-02 itself (the resolution row shows the
// count after interpolation beside it).
TEST_F(MotorWindowTest, SpeedLimitTextDividesPm02) {
    OpenEditor();
    editor->Pars.value[2] = 100000;
    ASSERT_TRUE(editor->ShowInForm(editor->Pars));
    EXPECT_EQ(Txt(editor->sgPart4, 1, 1), "400000.00000");
    EXPECT_EQ(Txt(editor->sgPart4, 2, 2), " 10~3000rpm");
    Choose(editor->rgPM01_X, 1);
    EXPECT_EQ(Txt(editor->sgPart4, 2, 1), "204800000.00000");
    EXPECT_EQ(Txt(editor->sgPart4, 3, 0), "P1-55");
    EXPECT_EQ(Txt(editor->sgPart4, 3, 2), " 10~50 (0.001m/s)");
    EXPECT_TRUE(shown.empty()) << shown.front();
}

TEST_F(MotorWindowTest, AResolutionOfZeroLeavesTheLimitTextsEmpty) {
    OpenEditor();
    editor->Pars.value[2] = 0;
    ASSERT_TRUE(editor->ShowInForm(editor->Pars));
    EXPECT_EQ(Txt(editor->sgPart4, 1, 1), "0.00000");
    EXPECT_EQ(Txt(editor->sgPart4, 2, 2), "");  // no limit without a resolution
    Choose(editor->rgPM01_X, 1);
    Choose(editor->rgPM_00, 1);
    editor->Pars.value[3] = 0;
    ASSERT_TRUE(editor->ShowInForm(editor->Pars));
    EXPECT_EQ(Txt(editor->sgPart4, 2, 1), "");
}

TEST_F(MotorWindowTest, SaveRefusesAValueOutOfRangeAndWritesNoFile) {
    OpenEditor();
    const std::string f = dir.file("motor.mts");
    editor->askFileName = [&](bool) { return f; };
    editor->sgPart1->item(editor->RowOf(13), 1)->setText("30000");
    editor->tbSaveClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "PM-13 is out of range!");
    EXPECT_FALSE(std::filesystem::exists(f));

    editor->sgPart1->item(editor->RowOf(13), 1)->setText("2000");
    editor->tbSaveClick();
    EXPECT_EQ(shown.back(), "Save Files OK!");
    EXPECT_TRUE(std::filesystem::exists(f));
    // A damaged file is refused; the grids keep what they show.
    std::ofstream(f) << "[Header]\nFileCode=27440\n[PARS]\nPM13=x\n";
    editor->tbOpenClick();
    EXPECT_EQ(shown.back().rfind("Data is not correct!", 0), 0u) << shown.back();
    EXPECT_EQ(Txt(editor->sgPart1, editor->RowOf(13), 1), "2000");
}

// Write to Drive sends what the form holds only once it holds a motor's
// data: values loaded, opened or typed, never the defaults it opens with.
TEST_F(MotorWindowTest, WriteSendsOnlyValuesLoadedOpenedOrTyped) {
    const std::string refused =
        "Nothing was written: the form holds no motor's data yet. Load the parameters from the drive, open a file "
        "or type the values first!";
    StartMotorDrive();
    OpenEditor();
    drive->SetFault(sim::Fault::NoReply, -1);
    editor->tbLoadFromDrvClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Read All Parameters from Drive failed! : \n", 0), 0u) << shown[0];
    editor->tbWriteToDrvClick();
    EXPECT_EQ(shown.back(), refused);
    drive->SetFault(sim::Fault::None);
    editor->tbWriteToDrvClick();
    EXPECT_EQ(shown.back(), refused);
    EXPECT_TRUE(drive->WriteLog().empty()) << drive->WriteLog().size() << " writes";

    // Each source of values lets the write go; New brings back the defaults and the refusal.
    const std::string f = dir.file("motor.mts");
    MOTOR_PARA_CLASS file;
    file.Clear();
    file.value[13] = 250;
    ASSERT_TRUE(file.SaveMtsFile(f));
    editor->askFileName = [&](bool) { return f; };
    const std::pair<const char*, std::function<void()>> sources[] = {
        {"loaded", [&] { editor->tbLoadFromDrvClick(); }},
        {"opened", [&] { editor->tbOpenClick(); }},
        {"typed",
         [&] {
             editor->SelectCell(editor->sgPart1, editor->RowOf(13), 1);
             editor->edInput->setText("260");
             editor->edInputChange();
         }},
    };
    for (const auto& [what, give] : sources) {
        SCOPED_TRACE(what);
        editor->tbNewEditClick();
        drive->ClearWriteLog();
        editor->tbWriteToDrvClick();
        EXPECT_EQ(shown.back(), refused);
        EXPECT_TRUE(drive->WriteLog().empty());
        give();
        editor->tbWriteToDrvClick();
        EXPECT_EQ(shown.back(), "Write To Servo OK!");
        EXPECT_FALSE(WrittenIn(0xFD00, 0xFD34).empty());
    }
    EXPECT_EQ(Reg32(0xFD1A), 260);
}

// P1-55 is checked, on Save and on Write, against the range its row shows.
TEST_F(MotorWindowTest, P155IsCheckedAgainstTheRangeItShows) {
    StartMotorDrive();
    OpenEditor();
    const std::string f = dir.file("p155.mts");
    editor->askFileName = [&](bool) { return f; };
    struct Case {
        const char* pm02;
        const char* shown;  // the range its row shows
        const char* p155;
        bool ok;
    };
    const Case cases[] = {
        {"2500", " 10~5000rpm", "4000", true},    {"2500", " 10~5000rpm", "2000", true},
        {"2500", " 10~5000rpm", "5000", true},    {"2500", " 10~5000rpm", "10", true},
        {"2500", " 10~5000rpm", "5001", false},   {"2500", " 10~5000rpm", "9", false},
        {"100000", " 10~3000rpm", "3000", true},  {"100000", " 10~3000rpm", "4000", false},
    };
    auto type = [&](int row, const char* text) {
        editor->SelectCell(editor->sgPart4, row, 1);
        ASSERT_TRUE(editor->edInput->isVisible());
        editor->edInput->setText(text);
        editor->edInputChange();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pm02) + " " + c.p155);
        const int row = editor->Part4Rows().p155;
        type(0, c.pm02);
        editor->LayoutRows();
        ASSERT_EQ(Txt(editor->sgPart4, row, 2), c.shown);
        type(row, c.p155);
        shown.clear();
        std::filesystem::remove(f);
        drive->ClearWriteLog();
        editor->tbSaveClick();
        editor->tbWriteToDrvClick();
        const std::string out = "P1-55 is out of range!";
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], c.ok ? "Save Files OK!" : out);
        EXPECT_EQ(shown[1], c.ok ? "Write To Servo OK!" : out);
        EXPECT_EQ(std::filesystem::exists(f), c.ok);
        if (c.ok)
            EXPECT_EQ(Reg32(0x016E), std::stoi(c.p155));
        else
            EXPECT_TRUE(drive->WriteLog().empty());
    }
}

TEST_F(MotorWindowTest, DigitsStartTheEditorOnlyOnRowsThatTakeInput) {
    OpenEditor();
    QTableWidget* g = editor->sgPart1;
    const int h120 = editor->RowOf(kMotorH120);
    g->setCurrentCell(h120, 1);
    QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
    QApplication::sendEvent(g, &five);
    EXPECT_FALSE(editor->edInput->isVisible());
    EXPECT_EQ(Txt(g, h120, 1), "1");

    editor->sgPart4->setCurrentCell(0, 1);
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, "-");
    QApplication::sendEvent(editor->sgPart4, &minus);
    EXPECT_TRUE(editor->edInput->isVisible());
    EXPECT_EQ(Txt(editor->sgPart4, 0, 1), "-");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().rfind("Input error! \n", 0), 0u) << shown.back();
}

class WizardTest : public MotorWindowTest {
protected:
    void Open(int option) {
        set.Clear();
        set.valid = true;
        wizard = std::make_unique<TMotorDistinguish_Step_F>(&set);
        wizard->show();
        wizard->GoToStep(0);
        wizard->rgParOpt->setItemIndex(option);
    }
    // Steps 1 to 3: page 4, the drive set up for the run.
    void ToRunPage() {
        for (int i = 0; i < 3; ++i) wizard->bbNextClick();
        ASSERT_EQ(wizard->Page(), 4) << wizard->stInf->text().toStdString();
    }
};

TEST_F(WizardTest, EveryStepToTheSummaryWithTheIdentifiedValues) {
    StartMotorDrive(4, 300);
    Open(1);  // from the drive
    wizard->bbNextClick();
    ASSERT_EQ(wizard->Page(), 1) << wizard->stInf->text().toStdString();
    EXPECT_EQ(wizard->edH120->text(), "300");
    wizard->edPM13->setText("500");
    wizard->bbNextClick();
    ASSERT_EQ(wizard->Page(), 2) << wizard->stInf->text().toStdString();
    EXPECT_EQ(wizard->stPM02CV->text(), "10000.00000");
    EXPECT_EQ(wizard->stP155unit->text(), "10~5000rpm");
    drive->ClearWriteLog();
    wizard->bbNextClick();
    ASSERT_EQ(wizard->Page(), 4) << wizard->stInf->text().toStdString();
    EXPECT_EQ(Reg32(0xFD1A), 500);  // PM-13 reached the drive
    EXPECT_EQ(drive->Reg(0x0502), 1);

    wizard->bbStartClick();
    EXPECT_TRUE(wizard->Running());
    EXPECT_TRUE(drive->MotorIdentRunning());
    EXPECT_FALSE(wizard->bbNext->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return wizard->Page() == 5; }, 5000)) << wizard->stInf->text().toStdString();
    EXPECT_EQ(wizard->stInf->text(), "OK! \nExecution Finished!");
    EXPECT_EQ(drive->Reg(0xFD08), 0);
    EXPECT_EQ(drive->Reg(0x023C), 0xFFFF);

    drive->SetReg(0x0102, 0x0002);
    wizard->rgPM01_Z->setItemIndex(1);  // "No": the motor turned the other way
    wizard->bbNextClick();
    ASSERT_EQ(wizard->Page(), 6);
    EXPECT_EQ(drive->Reg(0x0102), 0x0102);
    EXPECT_FALSE(wizard->bbNext->isEnabled());
    wizard->BitBtn1->click();
    wizard->bbNextClick();
    ASSERT_EQ(wizard->Page(), 7) << wizard->stInf->text().toStdString();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    const QTableWidget* g = wizard->sgPars;
    EXPECT_EQ(Txt(g, 14, 0), "PM-17");
    EXPECT_EQ(Txt(g, 14, 1), std::to_string(sim::kIdentifiedValues[0]));
    EXPECT_EQ(Txt(g, 17, 0), "PM-22");
    EXPECT_EQ(Txt(g, 17, 1), std::to_string(sim::kIdentifiedValues[5]));
    EXPECT_EQ(set.value[25], sim::kIdentifiedValues[8]);
}

TEST_F(WizardTest, AnAlarmDuringTheRunEndsItOnTheDrive) {
    StartMotorDrive(4, 200, 0x0B);
    Open(0);
    ToRunPage();
    wizard->bbStartClick();
    ASSERT_TRUE(WaitFor([&] { return !wizard->Running(); }, 5000));
    EXPECT_EQ(wizard->stInf->text(), "Alarm : 11");
    EXPECT_EQ(wizard->stAleCode->text(), "11");
    EXPECT_TRUE(wizard->bbAlarmReset->isVisibleTo(wizard.get()));
    EXPECT_TRUE(wizard->bbStart->isEnabled());
    EXPECT_EQ(drive->Reg(0xFD08), 0);
    EXPECT_EQ(drive->Reg(0x023C), 0xFFFF);
    wizard->bbAlarmResetClick();
    EXPECT_EQ(drive->Reg(0x0002), 0);
}

TEST_F(WizardTest, AnAlarm80AtStep7AsksForAnotherPowerCycle) {
    StartMotorDrive();
    Open(2);
    for (int step : {1, 2, 3, 5, 6}) wizard->GoToStep(step);
    ASSERT_EQ(wizard->Page(), 6) << wizard->stInf->text().toStdString();
    drive->SetReg(0x0002, 80);
    wizard->GoToStep(7);
    EXPECT_EQ(wizard->nextStep, 6);
    EXPECT_EQ(wizard->stStep6Inf->text(), "Please reboot servo again!");
    EXPECT_FALSE(wizard->bbNext->isEnabled());
    EXPECT_EQ(wizard->Page(), 6);
    // Another alarm is shown in hexadecimal and the step still reads the set back.
    drive->SetReg(0x0002, 0x2C);
    wizard->GoToStep(6);
    wizard->GoToStep(7);
    EXPECT_EQ(wizard->Page(), 7);
    EXPECT_EQ(wizard->stInf->text(), "There is an alarm! Alarm=0x2C \nPlease check the alarm!");
}

TEST_F(WizardTest, ClosingDuringARunStopsTheIdentificationFirst) {
    StartMotorDrive(4, 60000);
    for (const char* how : {"Close button", "Esc", "frame"}) {
        SCOPED_TRACE(how);
        Open(0);
        ToRunPage();
        wizard->bbStartClick();
        ASSERT_TRUE(wizard->Running());
        ASSERT_EQ(drive->Reg(0xFD08), 1);
        const std::string h = how;
        if (h == "Close button")
            wizard->bbClose->click();
        else if (h == "Esc")
            wizard->reject();
        else
            wizard->close();
        EXPECT_FALSE(wizard->Running());
        EXPECT_FALSE(drive->MotorIdentRunning());
        EXPECT_EQ(drive->Reg(0xFD08), 0);
        EXPECT_EQ(drive->Reg(0x023C), 0xFFFF);
        wizard.reset();
    }
}

TEST_F(WizardTest, PagesStoreTheirValuesOnlyWhenEveryCheckPasses) {
    StartMotorDrive();
    Open(0);
    wizard->bbNextClick();
    wizard->edPM16->setText("100000");
    wizard->edPM12->setText("6000");
    wizard->edPM11->setText("2000");
    wizard->bbNextClick();
    EXPECT_EQ(wizard->Page(), 1);
    EXPECT_EQ(wizard->stInf->text().toStdString(), "PM-12  is out of range!, \n");
    EXPECT_EQ(set.value[11], 3000);
    wizard->edPM12->setText("4000");
    wizard->bbNextClick();
    ASSERT_EQ(wizard->Page(), 2);
    EXPECT_EQ(set.value[16], 100000);

    // P1-55 is checked against the range its label shows: one beyond it
    // and one below 10 are refused.
    const std::string shown = wizard->stP155unit->text().toStdString();
    EXPECT_EQ(shown, "10~4000rpm");  // PM-12 of page 1 caps it
    const long limit = std::stol(shown.substr(3));
    for (const long beyond : {limit + 1, 9L}) {
        wizard->edP155->setText(QString::number(beyond));
        wizard->bbNextClick();
        EXPECT_EQ(wizard->Page(), 2);
        EXPECT_EQ(wizard->stInf->text().toStdString(), "P1-55  is out of range!, \n") << beyond;
        EXPECT_EQ(set.value[kMotorP155], 155);
    }
    EXPECT_TRUE(drive->WriteLog().empty());

    // Previous from the run page goes back to page 2; Next without a run goes on to page 5.
    wizard->edP155->setText(QString::number(limit));  // the top of the range shown
    wizard->bbNextClick();
    ASSERT_EQ(wizard->Page(), 4) << wizard->stInf->text().toStdString();
    EXPECT_EQ(set.value[kMotorP155], limit);
    wizard->bbPrevClick();
    EXPECT_EQ(wizard->Page(), 2);
    wizard->bbNextClick();
    wizard->bbNextClick();
    EXPECT_EQ(wizard->Page(), 5);
}

}  // namespace
}  // namespace kivo
