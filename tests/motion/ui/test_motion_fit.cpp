// The path editor and the capture/compare window on a 1366 x 768 screen:
// every page and path type of the editor, and the capture/compare window,
// fit the work area with nothing cut, covered or in Chinese.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "CapCmpFixture.h"
#include "PrModeFixture.h"
#include "WindowFit.h"
#include "motion/PrWords.h"
#include "params_ui/ParaForm.h"
#include "shell/TextsFixture.h"
#include "shell/ui/MAIN.h"
#include "link/Comm_base.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// The findings of a shown window, one a line; a screenshot when asked for.
std::string Findings(QWidget* w, const std::string& shot) {
    QApplication::processEvents();
    if (const char* dir = std::getenv("KIVO_SHOTS")) w->grab().save(QString(dir) + "/" + shot.c_str() + ".png");
    std::string all;
    for (const std::string& f : CheckWindowFit(w)) all += f + "\n";
    return all;
}

// At the size it opens with, at the work area's corner.
void ShowAsNew(QWidget* w) {
    w->move(0, 0);
    w->show();
    QApplication::processEvents();
}

TEST_F(PrModeTest, EveryPageAndPathTypeFits) {
    OpenLoaded();
    ShowAsNew(pr.get());
    for (int cat = 0; cat < 3; ++cat)
        for (int i = 0; i < pr->cbMain->buttonCount(cat); ++i) {
            pr->cbMain->setSelected(cat, i);
            const std::string name = "pr_page" + std::to_string(cat) + "_" + std::to_string(i);
                EXPECT_EQ(Findings(pr.get(), name), "") << name;
        }
    pr->cbMain->setSelected(3, 0);
    // A changed path and the run warning, as the editor shows them.
    SetWords(2, 0x2, 1000, true);
    pr->stInf->setText("To trigger Position Command, you have set Servo on firstly!");
    for (int item = 0; item < pr->cbPathType->count(); ++item) {
        pr->cbPathType->setCurrentIndex(item);
        const std::string name = "pr_type" + std::to_string(item);
        EXPECT_EQ(Findings(pr.get(), name), "") << name;
    }
}

// The dialog that asks which parts a write to the drive covers has no
// title of its own: no empty strip stands above its choices.
TEST_F(PrModeTest, WriteRangeDialogShowsNoEmptyTitleStrip) {
    CreateParaForm(nullptr);
    bool strip = true;
    onPage = [&](TParaForm_F& f, int) {
        f.show();
        QApplication::processEvents();
        strip = f.findChild<QLabel*>("stCap")->isVisible();
        f.hide();
        return static_cast<int>(PDLG_CANCEL);
    };
    ParaForm_F->OpenParaDlg(301);
    EXPECT_FALSE(strip);
}

// The lists, pickers and path types read English in the English interface
// and their Chinese texts in the two Chinese ones, from the shipped caption
// files, and English again after a change back.
TEST_F(PrModeTest, ShippedCaptionsGiveEachLanguageItsTexts) {
    for (const char* file : {"Caption_1.ini", "Caption_2.ini"})
        std::filesystem::copy_file(std::string(KIVO_SHIPPED_DATA) + "/" + file, dir.file(file),
                                   std::filesystem::copy_options::overwrite_existing);
    OpenLoaded();
    auto texts = [&] {
        return std::vector<std::string>{S(pr->cbPathType->itemText(1)),      S(pr->cbMain->button(1, 0)->text()),
                                        S(pr->cbHome->categoryCaption(0)),    S(pr->cbP5_04_X->itemText(2)),
                                        S(pr->cbGlobal->button(2, 0)->text())};
    };
    const std::vector<std::string> english = {"[1]: SPEED, constant speed", "E-Gear Ratio", "P5-04: Homing Mode",
                                              "X=2: Forward homing, ORG: OFF->ON as home", "PL:"};
    const std::vector<std::string> chinese = {"[1]：SPEED定速控制", "電子齒輪比", "P5-04：原點復歸模式",
                                              "X=2： 正轉方向原點復歸ORG：ＯＦＦ－＞ＯＮ做為復歸原點", "PL："};
    const std::vector<std::string> simplified = {"[1]：SPEED定速控制", "电子齿轮比", "P5-04：原点复归模式",
                                                 "X=2： 正转方向原点复归ORG：ＯＦＦ－＞ＯＮ做为复归原点", "PL："};
    for (int language : {0, 1, 2, 0}) {
        gLanguage = language;
        ASSERT_TRUE(Reload_INI_File());
        pr->FormActivate();
        EXPECT_EQ(texts(), language == 0 ? english : language == 1 ? chinese : simplified) << language;
    }
    // The path type is read from its number in either language.
    EXPECT_EQ(PrTypeOfText(chinese[0]), 1);
    EXPECT_EQ(PrTypeOfText(english[0]), 1);
    gLanguage = 0;
}

TEST_F(CapCmpTest, WindowFits) {
    ShowAsNew(w.get());
    w->FormActivate();
    EXPECT_EQ(Findings(w.get(), "capcmp"), "");
    w->pcPage->setCurrentWidget(w->tsAry);
    EXPECT_EQ(Findings(w.get(), "capcmp_array"), "");
}

// Opened from the main window on the laptop screen: each window and its
// minimum size stay inside the window area, also maximised.
class MotionFitInMain : public TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
        gOnLine = false;
        main = std::make_unique<TMain_F>();
        main->showSettingsDialog = [] {};
        ConnectPrMode(*main);
        ConnectCapCmp(*main);
        main->show();
        QApplication::processEvents();
        const QSize frame = main->frameGeometry().size() - main->size();
        main->resize(kWorkArea.size() - frame);
        main->move(0, 0);
        QApplication::processEvents();
    }
    void TearDown() override {
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) sub->close();
        QApplication::processEvents();
        main.reset();
        unsetenv("KIVO_LOCK_DIR");
        TextsTest::TearDown();
    }
    void Check(QWidget* form) {
        ASSERT_TRUE(form);
        QApplication::processEvents();
        auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        ASSERT_TRUE(sub);
        for (const std::string& f : CheckWindowFit(sub)) ADD_FAILURE() << f;
        sub->showMaximized();
        QApplication::processEvents();
        for (const std::string& f : CheckWindowFit(sub)) ADD_FAILURE() << "maximised: " << f;
        sub->showNormal();
    }
    std::unique_ptr<TMain_F> main;
};

TEST_F(MotionFitInMain, PathEditorOpensInsideTheWindowArea) { Check(OpenPrModeWindow(*main)); }

TEST_F(MotionFitInMain, CaptureCompareOpensInsideTheWindowArea) { Check(OpenCapCmpWindow(*main)); }

}  // namespace
