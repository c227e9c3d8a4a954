// The cam editor on a 1366 x 768 screen: every way and step of building a
// table, and the developer view, fit the work area with nothing cut,
// covered or outside its window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>
#include <memory>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "ecam/ui/ECAM_FastInput.h"
#include "ecam/ui/E_CAM.h"
#include "link/Comm_base.h"
#include "shell/MainState.h"
#include "shell/TextsFixture.h"
#include "shell/ui/MAIN.h"
#include "WindowFit.h"
#include "shell/Routines.h"

namespace kivo {
namespace {

class ECamFit : public test::TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
        SetShowMsgHandler([](const std::string&) {});
        w = std::make_unique<TE_CAM_F>();
        w->show();
        QApplication::processEvents();
        // As a new window opens: its size, within the work area with its frame.
        const QSize frame = w->frameGeometry().size() - w->size();
        w->resize(w->sizeHint().boundedTo(test::kWorkArea.size() - frame));
        QApplication::processEvents();
    }
    void TearDown() override {
        w.reset();
        SetShowMsgHandler(nullptr);
        unsetenv("KIVO_LOCK_DIR");
        TextsTest::TearDown();
    }
    // The findings of the window as it stands; a screenshot when asked for.
    std::string Findings(const std::string& shot) {
        QApplication::processEvents();
        if (const char* dir = std::getenv("KIVO_SHOTS")) w->grab().save(QString(dir) + "/" + shot.c_str() + ".png");
        std::string all;
        for (const std::string& f : test::CheckWindowFit(w.get())) all += f + "\n";
        return all;
    }
    std::unique_ptr<TE_CAM_F> w;
};

TEST_F(ECamFit, EveryWayAndStepFits) {
    EXPECT_EQ(Findings("new"), "");
    for (int way = 0; way < 7; ++way) {
        w->cbCreateTable->setCurrentIndex(way);
        w->cbCreateTableChange();
        for (int step = 1; step <= 4; ++step) {
            w->ShowCreateStep(step);
            const std::string name = "way" + std::to_string(way) + "_step" + std::to_string(step);
            EXPECT_EQ(Findings(name), "") << name;
        }
    }
}

// Master degrees that do not come out even are written in full, and show whole.
TEST_F(ECamFit, TableColumnsShowTheirMasterDegreesWhole) {
    w->edAreaNo->setText("719");
    ASSERT_TRUE(w->InitCamTable());
    EXPECT_EQ(Findings("points_719"), "");
    w->nSelCol = 2;
    ASSERT_TRUE(w->puDelete1Click());
    EXPECT_EQ(w->edAreaNo->text(), "718");
    EXPECT_EQ(Findings("points_718_after_delete"), "");
    w->nSelCol = 1;
    ASSERT_TRUE(w->puInser1point1Click());
    EXPECT_EQ(Findings("points_719_after_insert"), "");
}

TEST_F(ECamFit, DeveloperViewFits) {
    w->ActUnMarkExecute();
    for (int i = 0; i < w->pcSetting->count(); ++i) {
        if (!w->pcSetting->isTabVisible(i)) continue;
        w->pcSetting->setCurrentIndex(i);
        const std::string name = "dev_" + w->pcSetting->widget(i)->objectName().toStdString();
        EXPECT_EQ(Findings(name), "") << name;
    }
}

TEST_F(ECamFit, BatchInputDialogFits) {
    TECAM_FastInput_F& dialog = w->FastInputDialog();
    dialog.show();
    QApplication::processEvents();
    for (const std::string& f : test::CheckWindowFit(&dialog)) ADD_FAILURE() << f;
    dialog.hide();
}

// Opened from the main window on the laptop screen, and maximised there: the
// editor stays inside the window area.
class ECamFitInMain : public test::TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
        gOnLine = false;
        main = std::make_unique<TMain_F>();
        main->showSettingsDialog = [] {};
        ConnectECam(*main);
        main->show();
        QApplication::processEvents();
        const QSize frame = main->frameGeometry().size() - main->size();
        main->resize(test::kWorkArea.size() - frame);
        main->move(0, 0);
        QApplication::processEvents();
    }
    void TearDown() override {
        main.reset();
        unsetenv("KIVO_LOCK_DIR");
        TextsTest::TearDown();
    }
    std::unique_ptr<TMain_F> main;
};

TEST_F(ECamFitInMain, OpensAndMaximisesInsideTheWindowArea) {
    TE_CAM_F* form = OpenECamWindow(*main);
    QApplication::processEvents();
    QMdiSubWindow* sub = main->mdiArea()->subWindowList().front();
    ASSERT_EQ(sub->widget(), form);
    for (const std::string& f : test::CheckWindowFit(sub)) ADD_FAILURE() << f;
    sub->showMaximized();
    QApplication::processEvents();
    for (const std::string& f : test::CheckWindowFit(sub)) ADD_FAILURE() << "maximised: " << f;
}

}  // namespace
}  // namespace kivo
