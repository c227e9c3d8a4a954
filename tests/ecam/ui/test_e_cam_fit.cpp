// The cam editor on a 1366 x 768 screen: every way and step of building a
// table, and the developer view, fit the work area with nothing cut,
// covered or outside its window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>
#include <memory>

#include "ecam/ui/E_CAM.h"
#include "ecam/ui/WindowFit.h"
#include "shell/Routines.h"

namespace kivo {
namespace {

class ECamFit : public ::testing::Test {
protected:
    void SetUp() override {
        SetShowMsgHandler([](const std::string&) {});
        w = std::make_unique<TE_CAM_F>();
        w->resize(w->sizeHint().boundedTo(QSize(test::kWorkWidth, test::kWorkHeight)));
        w->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        w.reset();
        SetShowMsgHandler(nullptr);
    }
    // The findings of the window as it stands; a screenshot when asked for.
    std::string Findings(const std::string& shot) {
        QApplication::processEvents();
        if (const char* dir = std::getenv("KIVO_SHOTS")) w->grab().save(QString(dir) + "/" + shot.c_str() + ".png");
        return test::WindowFit(w.get()).Text();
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

TEST_F(ECamFit, DeveloperViewFits) {
    w->ActUnMarkExecute();
    for (int i = 0; i < w->pcSetting->count(); ++i) {
        if (!w->pcSetting->isTabVisible(i)) continue;
        w->pcSetting->setCurrentIndex(i);
        const std::string name = "dev_" + w->pcSetting->widget(i)->objectName().toStdString();
        EXPECT_EQ(Findings(name), "") << name;
    }
}

}  // namespace
}  // namespace kivo
