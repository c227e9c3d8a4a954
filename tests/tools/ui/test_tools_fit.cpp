// The engineering tool windows on a 1366 x 768 screen in the English
// interface: every page of each (the pages inside pages too) fits, scrolls
// where it is taller, and shows no Chinese text; the Chinese set still reads
// the Chinese captions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>
#include <functional>
#include <memory>

#include "WindowFit.h"
#include "platform/ini/MemIniFile.h"
#include "shell/MainState.h"
#include "shell/Texts.h"
#include "shell/ui/Controls.h"
#include "shell/Routines.h"
#include "tools/DevToolsSim.h"
#include "tools/EncoderRW_ds.h"
#include "tools/ui/EncoderRW.h"
#include "tools/ui/KIVO_Tools.h"
#include "tools/ui/ParaConfgTool.h"
#include "shell/ui/MAIN.h"

namespace kivo {
namespace {

class ToolsFitTest : public test::DevToolsTest {
protected:
    void SetUp() override {
        DevToolsTest::SetUp();
        SetShowMsgHandler([](const std::string&) {});
    }
    void TearDown() override {
        SetShowMsgHandler(nullptr);
        DevToolsTest::TearDown();
    }
    // Shows every page of every tab widget of `w` in turn and checks each view.
    void CheckEveryPage(QWidget* w) {
        const test::FitOptions opt;
        w->resize(960, 600);  // as the window opens
        w->show();
        QApplication::processEvents();
        for (const std::string& f : test::CheckWindowFit(w, opt)) ADD_FAILURE() << f;
        for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i)) continue;
                tabs->setCurrentIndex(i);
                // The pages that hold this tab widget are shown too.
                for (QWidget* p = tabs; p && p != w; p = p->parentWidget())
                    if (auto* outer = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
                        outer->setCurrentWidget(p);
                QApplication::processEvents();
                if (!tabs->isVisible()) continue;
                SCOPED_TRACE(tabs->objectName().toStdString() + " page " + tabs->tabText(i).toStdString());
                for (const std::string& f : test::CheckWindowFit(w, opt)) ADD_FAILURE() << f;
            }
        }
        w->close();
        QApplication::processEvents();
    }
};

TEST_F(ToolsFitTest, DefinitionDatabaseTool) { CheckEveryPage(new TParaConfgTool_F); }
TEST_F(ToolsFitTest, DeveloperTools) { CheckEveryPage(new TKIVO_Tools_F); }
TEST_F(ToolsFitTest, EncoderEditor) { CheckEveryPage(new TEncoderRW_F); }

// The caption set names controls of the windows: each Chinese caption of
// the shipped file names a control of its window (or an item of a radio
// group), so that the caption loader finds it, and each English caption is
// the text the control shows in the English interface.
TEST_F(ToolsFitTest, TheShippedCaptionsNameControlsOfTheirWindows) {
    CMemIniFile ini;
    ASSERT_TRUE(ini.Open(KIVO_DATA_DIR "/Caption_1.ini", FileSetCodePage(1)));
    std::unique_ptr<QWidget> tools(new TKIVO_Tools_F), cfg(new TParaConfgTool_F);
    tools->setAttribute(Qt::WA_DeleteOnClose, false);
    cfg->setAttribute(Qt::WA_DeleteOnClose, false);
    // The text a control (or radio group item) shows; empty when there is none.
    auto shown = [](QWidget* w, const QString& name, bool& found) -> QString {
        found = true;
        if (auto* o = w->findChild<QWidget*>(name)) {
            if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
            if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
            if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
            if (auto* m = qobject_cast<QPlainTextEdit*>(o)) return m->toPlainText().replace("\n", "\\n");
            if (auto* tabs = o->parentWidget() ? qobject_cast<QTabWidget*>(o->parentWidget()->parentWidget()) : nullptr)
                return tabs->tabText(tabs->indexOf(o));
            return QString();
        }
        if (!name.isEmpty() && name.back().isDigit())
            if (auto* r = w->findChild<TRadioGroup*>(name.chopped(1))) return r->itemText(name.back().digitValue());
        found = false;
        return QString();
    };
    for (QWidget* w : {tools.get(), cfg.get()}) {
        const std::string section = w->objectName().toStdString();
        const auto keys = ini.ReadSection(section);
        EXPECT_GT(keys.size(), 40u) << section;
        for (const std::string& key : keys) {
            const std::size_t cap = key.rfind(".Cap.");
            if (cap == std::string::npos) continue;
            bool found = false;
            const QString text = shown(w, QString::fromStdString(key.substr(0, cap)), found);
            EXPECT_TRUE(found) << section << ": " << key << " names no control";
            if (found && key.substr(cap) == ".Cap.0")
                EXPECT_EQ(text.trimmed().toStdString(), ini.ReadString(section, key, "")) << section << ": " << key;
        }
    }
    tools->close();
    cfg->close();
}

// Opened in a main window on a laptop screen, each tool lies within the
// window area.
TEST_F(ToolsFitTest, ToolsOpenWithinTheWindowArea) {
    setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
    TMain_F main;
    main.showSettingsDialog = [] {};
    ConnectKIVOTools(main);
    ConnectParaConfgTool(main);
    ConnectEncoderRW(main);
    main.show();
    // The window area off-line, and with the message pane open.
    for (int height : {640, 470})
    for (const auto& open : {main.openKIVOTools, main.openParaConfgTool, main.openEncoderRW}) {
        SCOPED_TRACE(height);
        main.resize(1300, height);  // the main window's own size is not this test's business
        QApplication::processEvents();
        open();
        QApplication::processEvents();
        QMdiSubWindow* sub = main.mdiArea()->activeSubWindow();
        ASSERT_TRUE(sub);
        for (const std::string& f : test::CheckWindowFit(sub)) ADD_FAILURE() << f;
        sub->close();
        QApplication::processEvents();
    }
    unsetenv("KIVO_LOCK_DIR");
}

// The windows as commands leave them: the encoder editor after a read the
// drive refused (its two lines of failure under the page), the console with
// its prompt in the first column.
TEST_F(ToolsFitTest, ToolsFitAfterTheirCommands) {
    setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
    Start();
    gEncoderWordWaitMs = 1;
    sim::SimConfig c = drive->Config();
    c.encoderRefuse = 3;
    drive->SetConfig(c);
    TMain_F main;
    main.showSettingsDialog = [] {};
    ConnectParaConfgTool(main);
    ConnectEncoderRW(main);
    main.show();
    main.resize(1300, 640);
    QApplication::processEvents();
    TEncoderRW_F* enc = OpenEncoderRWWindow(main);
    ASSERT_TRUE(enc);
    QApplication::processEvents();
    enc->bbReadClick();
    QApplication::processEvents();
    ASSERT_TRUE(enc->stInf->text().startsWith("Read BarCode failed!"));
    for (const std::string& f : test::CheckWindowFit(main.mdiArea()->activeSubWindow())) ADD_FAILURE() << f;
    main.mdiArea()->activeSubWindow()->close();
    main.openParaConfgTool();
    QApplication::processEvents();
    auto* tool = qobject_cast<TParaConfgTool_F*>(main.mdiArea()->activeSubWindow()->widget());
    ASSERT_TRUE(tool);
    tool->rgCmdClick();
    for (QTabWidget* tabs : tool->findChildren<QTabWidget*>())
        if (tabs->indexOf(tool->TabSheet15) >= 0) tabs->setCurrentWidget(tool->TabSheet15);
    QApplication::processEvents();
    for (const std::string& f : test::CheckWindowFit(main.mdiArea()->activeSubWindow())) ADD_FAILURE() << f;
    gEncoderWordWaitMs = 200;
    unsetenv("KIVO_LOCK_DIR");
}

}  // namespace
}  // namespace kivo
