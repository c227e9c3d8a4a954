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
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QLabel>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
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
#include "tuning/ui/Fit.h"
#include "tuning/ui/Gain_Jog.h"
#include "tuning/ui/MotorDistinguish.h"
#include "tuning/ui/MotorDistinguish_Step.h"
#include "tuning/ui/SysDist.h"
#include "tuning/ui/SysDistDlg.h"
#include "tuning/ui/Zadjust.h"

namespace kivo {
namespace {

// The Z-adjust window's scale marks cross its sliders on purpose.
test::FitOptions ZadjustMarks() {
    test::FitOptions o;
    for (const char* slider : {"tbZpos", "tbZposII"})
        o.allow.push_back({"", slider, test::FitRule::Overlap, "the scale marks are drawn across the slider on purpose"});
    return o;
}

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
        // A layout change settles over a few passes (the content, then its scroll area).
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        QWidget* top = form;
        // An MDI child is checked with its frame; a dialog on its own.
        for (QWidget* p = form; p && !p->isWindow(); p = p->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) top = sub;
        Shot(top, what);
        for (const std::string& f : test::CheckWindowFit(top, options)) ADD_FAILURE() << f;
    }
    std::unique_ptr<TMain_F> main;
};

TEST_F(TuningFitTest, GainWindowOpensUsable) {
    struct Family {
        const char* name;
        std::int16_t series, subtype;  // series 0: no drive
    };
    const Family families[] = {{"none", 0, 0}, {"R", 1, 0}, {"RPlus", 1, 1}, {"RT", 1, 4}, {"T", 2, 0},
                               {"R7", 4, 0},   {"T7", 5, 0}, {"T7J", 5, 1},  {"K", 6, 0},  {"R7S", 8, 0}};
    for (const Family& f : families) {
        gDevice.Clear();
        if (f.series) {
            gDevice.family = 3;
            gDevice.series = f.series;
            gDevice.subtype = f.subtype;
            gDevice.firmware = 1040;
        }
        const std::string series = f.name;
        TGain_Jog_F* w = OpenGainJogWindow(*main);
        ASSERT_NE(w, nullptr);
        ExpectFits(w, "gain_" + series);
        Shot(w->m_scroll->widget(), "gain_" + series + "_content");
        // Each visible page as it shows on-line (off-line the auto tuning page refuses to open).
        for (int i = 0; i < w->pgctlMethod->count(); ++i) {
            if (!w->pgctlMethod->isTabVisible(i)) continue;
            {
                const QSignalBlocker block(w->pgctlMethod);
                w->pgctlMethod->setCurrentIndex(i);
            }
            FitPagesToCurrent(w->pgctlMethod);
            ExpectFits(w, "gain_" + series + "_page" + std::to_string(i));
        }
        {
            const QSignalBlocker block(w->pgctlMethod);
            w->pgctlMethod->setCurrentIndex(0);
        }
        FitPagesToCurrent(w->pgctlMethod);
        if (w->cbxEnabelPanel->isVisibleTo(w)) {
            // The control panel as an enabled panel shows it.
            w->GroupBoxPanel->show();
            ExpectFits(w, "gain_" + series + "_panel");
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
    w->rgPM01_YClick();
    ExpectFits(w, "motor_editor_hall");
    // The widest resolution a sin/cos encoder gives the feedback column.
    w->Pars.value[1] = 1;
    w->Pars.value[2] = 100000;
    ASSERT_TRUE(w->ShowInForm(w->Pars));
    ASSERT_EQ(w->sgPart4->item(2, 1)->text(), "204800000.00000");
    w->grab().save(KIVO_TEST_OUTPUT_DIR "/motor_editor_sincos.png");
    ExpectFits(w, "motor_editor_sincos");
    w->Pars.value[2] = 2147483647;  // the largest PM-02 a text converts to
    ASSERT_TRUE(w->ShowInForm(w->Pars));
    ASSERT_EQ(w->sgPart4->item(2, 1)->text(), "4398046509056.00000");
    ASSERT_EQ(w->sgPart4->item(3, 2)->text(), " 10~0 (0.001m/s)");
    ExpectFits(w, "motor_editor_widest");
    MOTOR_PARA_CLASS set;
    TMotorDistinguish_Step_F step(&set);
    step.show();
    for (int i = 0; i < step.pc1->count(); ++i) {
        step.pc1->setCurrentIndex(i);
        ExpectFits(&step, "motor_step" + std::to_string(i));
    }
}

// On-line the main window's message pane leaves the windows a client area
// of about 1366 x 399: each window opens inside it and scrolls its content.
TEST_F(TuningFitTest, WindowsOpenInsideASmallClientArea) {
    main->resize(main->width(), main->height() - (main->mdiArea()->viewport()->height() - 399));
    QApplication::processEvents();
    ASSERT_LE(main->mdiArea()->viewport()->height(), 400);
    gDevice.Clear();
    gDevice.family = 3;
    gDevice.series = 4;
    gDevice.firmware = 1040;
    ExpectFits(OpenGainJogWindow(*main), "small_gain");
    ExpectFits(OpenSysDistWindow(*main), "small_sysdist");
    ExpectFits(OpenMotorDistinguishWindow(*main), "small_motor");
    ExpectFits(OpenZadjustWindow(*main), "small_zadjust", ZadjustMarks());
}

// The warnings before motion and the identification's captions read in the
// interface's language from the shipped caption files: English by default,
// Chinese in the Chinese sets.
TEST_F(TuningFitTest, WarningsAndCaptionsFollowTheLanguage) {
    for (const char* file : {"Caption_1.ini", "Caption_2.ini"})
        std::filesystem::copy_file(std::string(KIVO_SHIPPED_DATA) + "/" + file, dir.file(file));
    struct Case {
        int language;
        bool chinese;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(c.language);
        Open(c.language);
        TSysDist_F* w = OpenSysDistWindow(*main);
        TSysDistDlg_F& d = *w->SysDistDlg_F;
        d.pBode = &w->bode_a;
        d.chItems = w->chItems;
        d.setModal(false);
        d.show();
        for (QLabel* l : {d.stStep1_2, d.stStep2_2, d.stStep2_3, d.stStep2_4})
            EXPECT_EQ(test::HasCjk(l->text()), c.chinese) << l->objectName().toStdString() << ": " << l->text().toStdString();
        d.hide();
        TMotorDistinguish_F* m = OpenMotorDistinguishWindow(*main);
        m->FormActivate();
        EXPECT_EQ(test::HasCjk(m->stPart2->text()), c.chinese) << m->stPart2->text().toStdString();
        EXPECT_EQ(test::HasCjk(m->rgPM_00->itemText(0)), c.chinese);
        MOTOR_PARA_CLASS set;
        TMotorDistinguish_Step_F step(&set);
        step.show();
        step.FormActivate();
        EXPECT_EQ(test::HasCjk(step.stStep6Inf->text()), c.chinese) << step.stStep6Inf->text().toStdString();
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) delete sub;
        QApplication::processEvents();
    }
}

// The identification's PM-12 and PM-13 rows carry a name and the range of
// the motor type in every shipped language set; the built-in English texts
// are those of the shipped English captions.
TEST_F(TuningFitTest, IdentificationNamesPM12AndPM13WithTheirRanges) {
    MOTOR_PARA_CLASS set;
    auto labels = [&](bool linear) {
        TMotorDistinguish_Step_F step(&set);
        step.show();
        step.FormActivate();
        step.rgPM_00->setItemIndex(linear ? 1 : 0);
        step.rgPM_00Click();
        std::vector<std::string> t;
        for (QLabel* l : {step.stPM12, step.stPM12U, step.stPM13, step.stPM13U}) t.push_back(l->text().toStdString());
        return t;
    };
    const std::vector<std::string> builtIn[2] = {labels(false), labels(true)};
    for (int f = 1; f <= 5; ++f) {
        const std::string file = "Caption_" + std::to_string(f) + ".ini";
        std::filesystem::copy_file(std::string(KIVO_SHIPPED_DATA) + "/" + file, dir.file(file));
    }
    for (int language = 0; language <= 5; ++language) {
        Open(language);
        for (bool linear : {false, true}) {
            SCOPED_TRACE("language " + std::to_string(language) + (linear ? " linear" : " rotary"));
            const std::vector<std::string> t = labels(linear);
            EXPECT_EQ(t[0].rfind("PM-12 ", 0), 0u) << t[0];
            EXPECT_GT(t[0].size(), 6u) << t[0];
            EXPECT_EQ(t[2].rfind("PM-13 ", 0), 0u) << t[2];
            EXPECT_GT(t[2].size(), 6u) << t[2];
            EXPECT_EQ(t[1].rfind(linear ? "(10~15999" : "(10~5000 rpm", 0), 0u) << t[1];
            EXPECT_EQ(t[3].rfind(linear ? "(0~1000000" : "(0~26880 (0.01Nm)", 0), 0u) << t[3];
            if (language == 0 || language >= 3)
                EXPECT_EQ(t, builtIn[linear]);
            else
                EXPECT_TRUE(test::HasCjk(QString::fromStdString(t[0] + t[2])));
        }
    }
}

TEST_F(TuningFitTest, ZadjustWindowFits) {
    TZadjust_F* w = OpenZadjustWindow(*main);
    ASSERT_NE(w, nullptr);
    w->stAlarm->setText("Now is Allarm :Alarm 0x13");
    ExpectFits(w, "zadjust", ZadjustMarks());
}

}  // namespace
}  // namespace kivo
