// The alarm viewer under the offscreen platform against the simulated drive:
// current alarm, history, reset, the search without the drive, and the main
// window's entry.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>
#include <cstdlib>
#include <memory>

#include "monitor/ui/Alarm.h"
#include "monitor/ui/AnalogZero.h"
#include "monitor/ui/DIO.h"
#include "monitor/ui/MonState.h"
#include "params/ParaJobTest.h"
#include "platform/jpeg/Jpeg.h"
#include "platform/process/ProgramDir.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/ui/MAIN.h"
#include "WindowFit.h"

namespace kivo {
namespace {

using test::ParaJobTest;

// Texts of our own, so that the checks do not follow the shipped file.
const char* const kAlarmInf =
    "[R7_ALE19]\nName0=R7 nineteen\nContent0=R7 content\nReasonA0=ra\nCheckA0=ca\nHandleA0=ha\nReasonE0=re\n"
    "[RP_ALE24]\nName0=R+ twenty-four\nContent0=rp content\n"
    "[R_ALE24]\nName0=R twenty-four\nContent0=r content\n"
    "[T_ALE13]\nName0=T thirteen\nContent0=t content\n"
    "[T_ALE1]\nName0=T one\n"
    "[T_ALE2]\nName0=T two\n"
    "[T_ALE3]\nName0=T three\n"
    "[T_ALE4]\nName0=T four\n"
    "[T_ALE5]\nName0=T five\n"
    "[1]\nName0=No prefix\n";

class AlarmWindowTest : public ParaJobTest {
protected:
    void SetUp() override {
        ParaJobTest::SetUp();
        data.write("AlarmInf.ini", kAlarmInf);
        std::filesystem::create_directories(data.file("icons"));
        RGB_IMAGE img;
        img.width = img.height = 4;
        img.rgb.assign(48, 200);
        ASSERT_TRUE(EncodeJpegFile(data.file("icons/A13.jpg"), img, 90, nullptr));
        SetProgramDir(data.str());
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
    }
    void TearDown() override {
        if (w) w->close();
        QApplication::processEvents();
        w.release();  // freed by its close
        SetShowMsgHandler(nullptr);
        SetProgramDir("");
        ParaJobTest::TearDown();
    }
    void Open() {
        w.reset(new TAlarm_f);
        w->show();
    }
    // Series (and subtype) of the simulated drive, with an alarm.
    void Drive(int series, int subtype, std::uint16_t alarm) {
        if (drive) GetComm()->CloseCom();
        StartDrive(series);
        if (subtype != 0) {
            auto c = drive->Config();
            c.subtype = static_cast<std::int16_t>(subtype);
            drive->SetConfig(c);
        }
        if (alarm) drive->SetAlarm(alarm);
    }
    std::string Cell(QTableWidget* g, int r, int c) const {
        auto* it = g->item(r, c);
        return it ? it->text().toStdString() : std::string();
    }
    test::TempDir data;
    std::unique_ptr<TAlarm_f> w;
    std::vector<std::string> shown;
};

TEST_F(AlarmWindowTest, CurrentAlarmWithTheSectionOfTheDrive) {
    struct Case {
        const char* name;
        int series, subtype;
        std::uint16_t alarm;
        const char *code, *alarmName, *reasonA;
        int entry;
    };
    const Case cases[] = {
        {"T7 0x13: R7_ALE19", 5, 0, 0x13, "0x13", "R7 nineteen", "ra", 5},
        {"R+ 24: RP_ALE24", 1, 1, 24, "24", "R+ twenty-four", "", 1},
        {"series 6: register 0x0001, no entry", 6, 0, 0x13, "0", "", "", -1},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drive(c.series, c.subtype, c.alarm);
        shown.clear();
        w->FormActivate();
        EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0]);
        EXPECT_EQ(w->PageControl1->currentIndex(), 0);
        EXPECT_EQ(w->stCode->text().toStdString(), c.code);
        EXPECT_EQ(w->stName->text().toStdString(), c.alarmName);
        EXPECT_EQ(Cell(w->sgAlarm, 1, 1), c.reasonA);
        EXPECT_EQ(w->cbType->currentIndex(), c.entry);
    }
    EXPECT_EQ(Cell(w->sgAlarm, 0, 1), "Alarm Reason");
    EXPECT_EQ(Cell(w->sgAlarm, 10, 0), "J");
}

TEST_F(AlarmWindowTest, HistoryUsesTheRFamilyPrefixAndKeepsTheRowOfAFailedRead) {
    Drive(1, 1, 0);
    drive->SetAlarm(24);
    Open();
    w->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(Cell(w->sgALMhistory, 1, 1), "24");
    EXPECT_EQ(Cell(w->sgALMhistory, 1, 2), "R twenty-four");  // never RP_ALE in the history
    EXPECT_EQ(w->cbType->currentIndex(), 1);

    Drive(2, 0, 0);
    for (std::uint16_t code : {5, 4, 3, 2, 1}) drive->SetAlarm(code);
    w->PageControl1->setCurrentIndex(0);
    w->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(Cell(w->sgALMhistory, 5, 2), "T five");
    // A read failing at 0x0404 fails the pairs at 0x0403 and 0x0404: rows 4
    // and 5 keep what they showed, the others are read.
    drive->SetReadFault(0x0404, 2);
    drive->SetAlarm(9);  // the history is now 9 1 2 3 4
    w->bbShowClick();
    EXPECT_EQ(Cell(w->sgALMhistory, 1, 1), "9");
    EXPECT_EQ(Cell(w->sgALMhistory, 2, 2), "T one");
    EXPECT_EQ(Cell(w->sgALMhistory, 3, 2), "T two");
    EXPECT_EQ(Cell(w->sgALMhistory, 4, 2), "T four");
    EXPECT_EQ(Cell(w->sgALMhistory, 5, 2), "T five");
    EXPECT_TRUE(shown.empty());
}

TEST_F(AlarmWindowTest, ResetOnAnRDriveWritesNothingAndReadsAgain) {
    Drive(1, 0, 7);
    Open();
    drive->ClearWriteLog();
    drive->SetAlarm(0);
    w->btAlarmResetClick();
    EXPECT_TRUE(drive->WriteLog().empty());
    EXPECT_EQ(w->stCode->text().toStdString(), "0");

    Drive(4, 0, 0x21);
    w->bbShowClick();
    EXPECT_EQ(w->stCode->text().toStdString(), "0x21");
    drive->ClearWriteLog();
    w->btAlarmResetClick();
    ASSERT_EQ(drive->WriteLog().size(), 1u);
    EXPECT_EQ(drive->WriteLog()[0].addr, 0x0002);
    EXPECT_EQ(w->stCode->text().toStdString(), "0x00");
}

TEST_F(AlarmWindowTest, OffLineEachActivationShowsTheLocksMessage) {
    Open();
    gOnLine = false;
    w->stCode->setText("x");
    w->FormActivate();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Off-Line"), std::string::npos);
    EXPECT_EQ(w->stCode->text().toStdString(), "");
    EXPECT_EQ(w->cbType->currentIndex(), 6);
}

// Enlarged, the grids' columns take the room they are given: the reason,
// check and handle columns share the alarm grid, the history's content column
// takes the rest.
TEST_F(AlarmWindowTest, ColumnsUseTheRoomOfAnEnlargedWindow) {
    Open();
    w->FormActivate();
    shown.clear();  // off-line: the lock's message
    for (QSize size : {QSize(720, 560), QSize(1300, 650)}) {
        SCOPED_TRACE(std::to_string(size.width()));
        w->resize(size);
        for (int page : {0, 1}) {
            w->PageControl1->setCurrentIndex(page);
            QApplication::processEvents();
            QTableWidget* g = page == 0 ? w->sgAlarm : w->sgALMhistory;
            EXPECT_EQ(g->horizontalHeader()->length(), g->viewport()->width());
            test::FitOptions o;
            o.columnRoom = true;
            for (const std::string& f : test::CheckWindowFit(w.get(), o)) ADD_FAILURE() << f;
        }
        const int share = (w->sgAlarm->viewport()->width() - w->sgAlarm->columnWidth(0)) / 3;
        for (int c = 1; c <= 3; ++c) EXPECT_GE(w->sgAlarm->columnWidth(c), share) << c;
    }
    EXPECT_GT(w->sgAlarm->columnWidth(1), 300);
}

TEST_F(AlarmWindowTest, SearchWithoutTheDrive) {
    gOnLine = false;
    Open();
    const auto before = drive ? drive->Requests() : 0;
    auto search = [&](int entry, const char* text) {
        w->cbType->setCurrentIndex(entry);
        w->cbTypeChange();
        w->Edit1->setText(text);
    };
    search(5, "13");
    EXPECT_EQ(w->lb0x->text().toStdString(), "ALE : 0x");
    EXPECT_EQ(w->stName->text().toStdString(), "R7 nineteen");
    EXPECT_EQ(Cell(w->sgAlarm, 5, 1), "re");
    EXPECT_EQ(w->stCode->text().toStdString(), "---");

    search(3, "13");
    EXPECT_EQ(w->lb0x->text().toStdString(), "ALE : ");
    EXPECT_EQ(w->stName->text().toStdString(), "T thirteen");
    EXPECT_FALSE(w->imgAlarm->pixmap().isNull());
    w->Edit1->setText("0");
    EXPECT_TRUE(w->imgAlarm->pixmap().isNull());
    EXPECT_EQ(w->stName->text().toStdString(), "");

    w->Edit1->setText("13");
    w->Edit1->setText(" ");  // empty: the page stays
    EXPECT_EQ(w->stName->text().toStdString(), "T thirteen");
    w->Edit1->setText("abc");  // no number: logged only
    EXPECT_EQ(w->stName->text().toStdString(), "T thirteen");
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(drive ? drive->Requests() : 0, before);
}

class AlarmRoute : public test::TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
        SetShowMsgHandler([](const std::string&) {});
        gOnLine = false;
        main = std::make_unique<TMain_F>();
        main->showSettingsDialog = [] {};
        ConnectAlarm(*main);
        ConnectDIO(*main);
        ConnectMonState(*main);
        ConnectAnalogZero(*main);
        main->show();
    }
    void TearDown() override {
        main.reset();
        SetShowMsgHandler(nullptr);
        unsetenv("KIVO_LOCK_DIR");
        TextsTest::TearDown();
    }
    int Windows() const {
        int n = 0;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            if (qobject_cast<TAlarm_f*>(sub->widget())) ++n;
        return n;
    }
    std::unique_ptr<TMain_F> main;
};

TEST_F(AlarmRoute, MenuEntryAndToolButtonOpenOneWindow) {
    auto* entry = main->findChild<QAction*>("muAlarm");
    auto* button = main->findChild<QToolButton*>("tbAlarm");
    ASSERT_TRUE(entry && button);
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    entry->trigger();
    ASSERT_EQ(Windows(), 1);
    EXPECT_TRUE(FormOpen(FormId::Alarm));
    QMdiSubWindow* sub = main->mdiArea()->subWindowList().front();
    EXPECT_EQ(sub->pos(), QPoint(10, 10));
    EXPECT_EQ(sub->widget()->windowTitle().toStdString(), "Drive Alarm Information");
    sub->showMinimized();
    button->click();
    EXPECT_EQ(Windows(), 1);
    EXPECT_FALSE(sub->isMinimized());
    sub->close();
    QApplication::processEvents();
    EXPECT_FALSE(FormOpen(FormId::Alarm));

    auto* dio = main->findChild<QAction*>("muDIO");
    auto* dioButton = main->findChild<QToolButton*>("tbDIO");
    ASSERT_TRUE(dio && dioButton);
    EXPECT_TRUE(dio->isEnabled());
    dio->trigger();
    dioButton->click();
    EXPECT_TRUE(FormOpen(FormId::DIO));
    int dios = 0;
    for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
        if (qobject_cast<TDIO_F*>(s->widget())) ++dios;
    EXPECT_EQ(dios, 1);
}

// Opened from the menu in a main window on a laptop screen, each window lies
// within the window area with nothing cut or covered.
TEST_F(AlarmRoute, WindowsOpenWithinTheWindowArea) {
    gDevice.family = 3;
    gDevice.series = 4;  // an R7: the monitor's longest table
    TMonState_F::AutoStart = false;
    // The window area off-line, and with the message pane open.
    for (int height : {640, 470})
    for (const char* entry : {"muAlarm", "muDIO", "muMon", "muAnalog"}) {
        SCOPED_TRACE(std::string(entry) + " " + std::to_string(height));
        main->resize(1300, height);  // the main window's own size is not this test's business
        QApplication::processEvents();
        ASSERT_TRUE(main->findChild<QAction*>(entry));
        main->findChild<QAction*>(entry)->trigger();
        QApplication::processEvents();
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        ASSERT_TRUE(sub);
        for (const std::string& f : test::CheckWindowFit(sub)) ADD_FAILURE() << f;
        sub->close();
        QApplication::processEvents();
    }
    gDevice.Clear();
}

}  // namespace
}  // namespace kivo
