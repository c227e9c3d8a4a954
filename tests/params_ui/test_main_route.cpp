// The main window's ways into the parameter list: its menu entry, its tool
// button and the .par route of OpenAllKindFile.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QToolButton>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shell/TextsFixture.h"
#include "link/Comm_base.h"
#include "params_ui/ParaForm.h"
#include "params_ui/ParaList.h"
#include "params_ui/ParaWizard.h"
#include "shell/ui/MAIN.h"
#include "shell/Routines.h"

namespace kivo {
namespace {

class ParaListRoute : public test::TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);  // instance slots of this test only
        gOnLine = false;
        main = std::make_unique<TMain_F>();
        main->showSettingsDialog = [] {};
        ConnectParaList(*main);
        SetShowMsgHandler([this](const std::string& t) { shown.push_back(t); });
        main->show();
    }
    void TearDown() override {
        main.reset();
        SetShowMsgHandler(nullptr);
        unsetenv("KIVO_LOCK_DIR");
        TextsTest::TearDown();
    }
    std::vector<TParaList_F*> Lists() const {
        std::vector<TParaList_F*> out;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            if (auto* f = qobject_cast<TParaList_F*>(sub->widget())) out.push_back(f);
        return out;
    }
    std::unique_ptr<TMain_F> main;
    std::vector<std::string> shown;
};

TEST_F(ParaListRoute, MenuEntryAndToolButtonOpenOneListWindow) {
    // The multi-page dialog is made at start and lives with the main window.
    ASSERT_NE(ParaForm_F, nullptr);
    EXPECT_EQ(ParaForm_F->parent(), main.get());
    auto* entry = main->findChild<QAction*>("muPara");
    auto* button = main->findChild<QToolButton*>("tbPara");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    entry->trigger();
    ASSERT_EQ(Lists().size(), 1u);
    EXPECT_TRUE(FormOpen(FormId::ParaList));
    // A second request raises the window that is there.
    button->click();
    EXPECT_EQ(Lists().size(), 1u);
}

TEST_F(ParaListRoute, WizardEntryAndToolButtonOpenOneWizard) {
    auto* entry = main->findChild<QAction*>("muParaWizard");
    auto* button = main->findChild<QToolButton*>("tbParaWizard");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    auto wizards = [&] {
        int n = 0;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            n += qobject_cast<TParaWizard_F*>(sub->widget()) != nullptr;
        return n;
    };
    entry->trigger();
    EXPECT_EQ(wizards(), 1);
    EXPECT_TRUE(FormOpen(FormId::ParaWizard));
    button->click();
    EXPECT_EQ(wizards(), 1);
}

TEST_F(ParaListRoute, OpenAllKindFileSendsParFilesToTheList) {
    main->OpenAllKindFile(dir.file("missing.PAR"));
    ASSERT_EQ(Lists().size(), 1u);
    // The open job runs in the worker; its failure lands in the error pane.
    QElapsedTimer t;
    t.start();
    auto reported = [&] { return main->errMemo()->toPlainText().contains("File not Exists !"); };
    while (!reported() && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(reported()) << main->errMemo()->toPlainText().toStdString();
    EXPECT_FALSE(Lists().front()->DataLoaded);
}

}  // namespace
}  // namespace kivo
