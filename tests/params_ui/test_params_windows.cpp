// Every window and dialog of the parameter editors on a 1366 x 768 laptop
// screen, in the English interface: the list and the wizard as children of
// the program's MDI area, the multi-page dialog on each of its pages, the
// single-parameter dialog on each sheet an R7 set reaches, the keypad file
// dialog. Each must fit (or scroll), with no caption cut or covered and no
// Chinese text.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <set>

#include "ParaListFixture.h"
#include "WindowFit.h"
#include "params_ui/ParaKpdFiles.h"
#include "params_ui/ParaSet.h"
#include "params_ui/ParaWizard.h"
#include "shell/IniSettings.h"

using namespace kivo;
using namespace kivo::test;

namespace {

class ParamsWindowFit : public ParaListTest {
protected:
    void SetUp() override {
        ParaListTest::SetUp();
        // The program's work area below its menu, tool bar and status bar.
        area.setObjectName("mdiArea");
        area.setGeometry(2, 90, 1362, 575);
        area.show();
    }
    void TearDown() override {
        TParaSet_F::showModal = nullptr;
        TParaKpdFiles_F::showModal = nullptr;
        delete wiz;
        wiz = nullptr;
        delete ParaSet_F;
        area.closeAllSubWindows();
        ParaListTest::TearDown();
    }
    void Check(QWidget* window, const std::string& what) {
        window->show();
        QApplication::processEvents();
        for (const std::string& f : CheckWindowFit(window)) ADD_FAILURE() << what << ": " << f;
    }
    QMdiSubWindow* AsChild(QWidget* form, QSize preferred) {
        return ShowParaChild(area, form, preferred);
    }
    QMdiArea area;
    TParaWizard_F* wiz = nullptr;
};

TEST_F(ParamsWindowFit, ListWithEachFamily) {
    for (const int series : {4, 2}) {
        SCOPED_TRACE(series);
        LoadFromDrive(series);
        ASSERT_FALSE(HasFatalFailure());
        QMdiSubWindow* sub = AsChild(w.release(), QSize(900, 560));
        for (int p = 0; p < sub->widget()->findChild<QTabWidget*>("pgctlPara")->count(); ++p) {
            sub->widget()->findChild<QTabWidget*>("pgctlPara")->setCurrentIndex(p);
            Check(sub, "list page " + std::to_string(p));
        }
        area.closeAllSubWindows();
        GetComm()->CloseCom();
        drive.reset();
    }
}

TEST_F(ParamsWindowFit, WizardOnEachPage) {
    IniStore sys = IniSysMessage();
    ASSERT_TRUE(sys);
    for (int n = 0; n <= 45; ++n)
        for (const char* s : {"R7_DI_Function", "R7_DO_Function"})
            sys->WriteString(s, std::to_string(n) + ".0", "[" + std::to_string(n) + "] F" + std::to_string(n));
    LoadFromDrive(5);
    ASSERT_FALSE(HasFatalFailure());
    TParaWizard_F::askYesNo = [](const std::string&) { return true; };
    wiz = new TParaWizard_F(thread.get());
    ASSERT_TRUE(Pump([&] { return wiz->LoadState == 1 && thread->Suspended(); })) << gLastError.get();
    QMdiSubWindow* sub = AsChild(wiz, QSize(1000, 660));
    for (const int mode : {0, 1, 2}) {
        wiz->cbCtlMode->setCurrentIndex(mode);
        wiz->cbCtlModeChange();
        for (int p = 0; p < wiz->pcCtlMode->count(); ++p) {
            wiz->pcCtlMode->setCurrentIndex(p);
            Check(sub, "wizard mode " + std::to_string(mode) + " page " + std::to_string(p));
        }
    }
    sub->setWidget(nullptr);
    TParaWizard_F::askYesNo = nullptr;
}

TEST_F(ParamsWindowFit, MultiPageDialogOnEachPage) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    TParaForm_F* d = w->Dlg();
    onPage = [this](TParaForm_F& f, int code) {
        Check(&f, "page " + std::to_string(code));
        // A page of two choices opens about as large as they need, not as
        // the largest page.
        if (code == 401 || code == 402) {
            EXPECT_LE(f.height(), 2 * f.minimumSizeHint().height()) << code;
            EXPECT_LE(f.height(), 320) << code;
        }
        f.hide();
        return static_cast<int>(PDLG_CANCEL);
    };
    for (const int code : {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 114, 201, 211, 301, 401,
                           402, 501})
        d->OpenParaDlg(code);
}

// Each page opens at its own width and height (grown only where its content
// needs more), whatever page was open before, and inside the work area; the
// index position page's gear box, unfolded, gives its boxes their height.
TEST_F(ParamsWindowFit, MultiPageDialogOpensEachPageAtItsOwnSize) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    TParaForm_F* d = w->Dlg();
    const struct {
        int code;
        QSize size;
    } pages[] = {
        {501, {620, 660}}, {101, {512, 240}}, {103, {461, 205}}, {104, {474, 402}}, {106, {385, 373}},
        {107, {259, 258}}, {110, {438, 308}}, {301, {420, 240}}, {501, {620, 660}}, {102, {462, 260}},
    };
    for (const auto& page : pages) {
        onPage = [&](TParaForm_F& f, int code) {
            f.show();
            QApplication::processEvents();
            const QSize want = page.size.expandedTo(f.minimumSizeHint()).boundedTo(kWorkArea.size());
            auto text = [](QSize z) { return std::to_string(z.width()) + " x " + std::to_string(z.height()); };
            EXPECT_EQ(text(f.size()), text(want)) << code;
            if (code == 501) {
                f.cbCaleEgear->click();
                QApplication::processEvents();
                Check(&f, "page 501 with the gear ratio");
                f.cbCaleEgear->click();
            }
            f.hide();
            return static_cast<int>(PDLG_CANCEL);
        };
        d->OpenParaDlg(page.code);
    }
}

TEST_F(ParamsWindowFit, SingleParameterDialogOnEverySheet) {
    LoadFromDrive(4);
    ASSERT_FALSE(HasFatalFailure());
    TParaSet_F* dlg = CreateParaSet(nullptr);
    std::set<std::string> seen;
    TParaSet_F::showModal = [&](TParaSet_F& f) {
        if (seen.insert(f.SheetName()).second) Check(&f, "sheet " + f.SheetName());
        f.hide();
        return 2;
    };
    for (int g = 0; g < w->ParaMain.nTotGpNo; ++g)
        for (int k = 0; k < w->ParaMain.GetGroupCount(g); ++k) {
            dlg->SetParaSet(&w->ParaMain, 1);
            dlg->SetupPara(*w->ParaMain.GetPara(g, k));
        }
    EXPECT_GT(seen.size(), 10u);
}

TEST_F(ParamsWindowFit, KeypadFileDialog) {
    StartDrive(4);
    TParaKpdFiles_F* kpd = CreateParaKpdFiles(thread.get(), nullptr);
    Check(kpd, "keypad files");
    kpd->hide();
}

}  // namespace
