// Every tuning window and dialog on a 1366 x 768 screen in the English
// interface: it fits the work area (or scrolls), nothing is clipped, covered
// or written in Chinese. KIVO_SHOTS=<folder> saves a picture of each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <cstdlib>
#include <functional>
#include <memory>

#include "WindowFit.h"
#include "params_ui/ParaForm.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/TextsFixture.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MAIN.h"
#include "tuning/Motordist_ds.h"
#include "tuning/ui/Gain_Jog.h"
#include "tuning/ui/MotorDistinguish.h"
#include "tuning/ui/MotorDistinguish_Step.h"
#include "tuning/ui/SysDist.h"
#include "tuning/ui/SysDistDlg.h"
#include "tuning/ui/Zadjust.h"

namespace kivo {
namespace {

class TuningFitTest : public test::TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
        gOnLine = false;
        gLanguage = 0;
        SetShowMsgHandler([](const std::string&) {});
        main = std::make_unique<TMain_F>();
        main->showSettingsDialog = [] {};
        main->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        main.reset();
        QApplication::processEvents();
        SetShowMsgHandler(nullptr);
        gDevice.Clear();
        unsetenv("KIVO_LOCK_DIR");
        TextsTest::TearDown();
    }
    static void Shot(QWidget* w, const std::string& name) {
        if (const char* d = std::getenv("KIVO_SHOTS")) w->grab().save(QString::fromStdString(std::string(d) + "/" + name + ".png"));
    }
    // The window as the main window opens it, or a dialog as it shows.
    void ExpectFits(QWidget* form, const std::string& what, const test::FitOptions& options = {}) {
        SCOPED_TRACE(what);
        QApplication::processEvents();
        QWidget* top = form;
        for (QWidget* p = form; p; p = p->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) top = sub;
        Shot(top, what);
        for (const std::string& f : test::CheckWindowFit(top, options)) ADD_FAILURE() << f;
    }
    std::unique_ptr<TMain_F> main;
};

TEST_F(TuningFitTest, GainWindowOpensUsable) {
    for (int series : {0, 1, 2, 4, 5}) {
        gDevice.Clear();
        if (series) {
            gDevice.family = series >= 4 ? 3 : 1;
            gDevice.series = static_cast<std::int16_t>(series);
            gDevice.firmware = 1040;
        }
        TGain_Jog_F* w = OpenGainJogWindow(*main);
        ASSERT_NE(w, nullptr);
        ExpectFits(w, "gain_" + std::to_string(series));
        Shot(w->m_scroll->widget(), "gain_" + std::to_string(series) + "_content");
        for (QTabWidget* tabs : w->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                ExpectFits(w, "gain_" + std::to_string(series) + "_" + tabs->objectName().toStdString() +
                                  std::to_string(i));
            }
        if (w->cbxEnabelPanel->isVisibleTo(w)) {
            // The control panel as an enabled panel shows it.
            w->GroupBoxPanel->show();
            ExpectFits(w, "gain_" + std::to_string(series) + "_panel");
        }
        for (QMdiSubWindow* s : main->mdiArea()->subWindowList()) delete s;
        QApplication::processEvents();
    }
}

TEST_F(TuningFitTest, SystemAnalysisWindowAndItsStepsFit) {
    TSysDist_F* w = OpenSysDistWindow(*main);
    ASSERT_NE(w, nullptr);
    ExpectFits(w, "sysdist");
    // The developer view (Ctrl+D) and its strip of hidden settings.
    w->actDebugExecute();
    ExpectFits(w, "sysdist_developer");
    for (QTabWidget* tabs : w->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            ExpectFits(w, "sysdist_page" + std::to_string(i));
        }
    w->actDebugExecute();
    TSysDistDlg_F& d = *w->SysDistDlg_F;
    d.pBode = &w->bode_a;
    d.chItems = w->chItems;
    d.setModal(false);
    d.show();  // off-line: the preparation fails onto the error page
    for (int i = 0; i < d.pcAllStep->count(); ++i) {
        d.pcAllStep->setCurrentIndex(i);
        d.stErr->setText("Read P0-01 failed! \nThe link to the drive was lost!");
        d.stErrSataus->setText("Wrtie H2-32 failed! \nThe link to the drive was lost!");
        ExpectFits(&d, "sysdist_step" + std::to_string(i));
    }
    d.hide();
}

TEST_F(TuningFitTest, DitOptionPagesFit) {
    TParaForm_F* f = CreateParaForm(nullptr);
    ASSERT_NE(f, nullptr);
    for (int code : {401, 402}) {
        TParaForm_F::showModal = [&](TParaForm_F& form, int) {
            form.show();
            ExpectFits(&form, "paraform_" + std::to_string(code));
            form.hide();
            return static_cast<int>(PDLG_CANCEL);
        };
        f->OpenParaDlg(code);
    }
    TParaForm_F::showModal = nullptr;
}

TEST_F(TuningFitTest, MotorWindowsFit) {
    TMotorDistinguish_F* w = OpenMotorDistinguishWindow(*main);
    ASSERT_NE(w, nullptr);
    ExpectFits(w, "motor_editor");
    w->rgPM01_Y->setItemIndex(1);  // the Hall rows
    ExpectFits(w, "motor_editor_hall");
    MOTOR_PARA_CLASS set;
    TMotorDistinguish_Step_F step(&set);
    step.show();
    for (int i = 0; i < step.pc1->count(); ++i) {
        step.pc1->setCurrentIndex(i);
        ExpectFits(&step, "motor_step" + std::to_string(i));
    }
}

TEST_F(TuningFitTest, ZadjustWindowFits) {
    TZadjust_F* w = OpenZadjustWindow(*main);
    ASSERT_NE(w, nullptr);
    w->stAlarm->setText("Now is Allarm :Alarm 0x13");
    test::FitOptions o;
    for (const char* slider : {"tbZpos", "tbZposII"})
        o.allow.push_back({"", slider, test::FitRule::Overlap, "the scale marks are drawn across the slider on purpose"});
    ExpectFits(w, "zadjust", o);
}

}  // namespace
}  // namespace kivo
