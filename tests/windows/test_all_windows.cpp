// Every window of KIVO_Soft on a 1366 x 768 laptop screen, in the English
// interface, for each drive family: the main window, every window its menu
// items, tool buttons and open hooks bring up, and the modal dialogs they
// raise, each checked by the window-fit checker.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "DriveSim.h"
#include "WindowFit.h"
#include "ecam/ui/E_CAM.h"
#include "link/Comm_base.h"
#include "link/Connect.h"
#include "link/ui/Setting.h"
#include "monitor/ui/Alarm.h"
#include "monitor/ui/AnalogZero.h"
#include "monitor/ui/DIO.h"
#include "monitor/ui/MonState.h"
#include "motion/ui/CapCmp.h"
#include "motion/ui/PrMode.h"
#include "params/Datatype.h"
#include "params/Para_ds.h"
#include "ecam/ui/ECAM_FastInput.h"
#include "params_ui/ParaForm.h"
#include "params_ui/ParaKpdFiles.h"
#include "params_ui/ParaSet.h"
#include "scope/ui/ScopeFFT.h"
#include "tuning/Bode_ds.h"
#include "tuning/Motordist_ds.h"
#include "tuning/ui/MotorDistinguish_Step.h"
#include "tuning/ui/SysDistDlg.h"
#include "params_ui/ParaList.h"
#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeRType.h"
#include "shell/TextsFixture.h"
#include "shell/MainState.h"
#include "shell/IniSettings.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/MSG.h"
#include "tools/ui/EncoderRW.h"
#include "tools/ui/KIVO_Tools.h"
#include "tools/ui/ParaConfgTool.h"
#include "tuning/ui/Gain_Jog.h"
#include "tuning/ui/MotorDistinguish.h"
#include "tuning/ui/SysDist.h"
#include "tuning/ui/Zadjust.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;

struct Family {
    const char* name;
    int model;  // index in the settings dialog's model list; -1: set by identity
    std::int16_t series;
    bool online = false;  // on-line with a simulated drive of the model
};
void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

// Off-line, the settings dialog gives gDevice from the chosen model; the K
// and the R7S are not in its list and are only met on-line.
const Family kFamilies[] = {
    {"R", MODEL_R, 0},
    {"RPlus", MODEL_R_PLUS, 0},
    {"RT", MODEL_RT, 0},
    {"T", MODEL_T, 0},
    {"R7", MODEL_R7, 0},
    {"T7", MODEL_T7, 0},
    {"T7J", MODEL_T7J, 0},
    {"K", -1, 6},
    {"R7S", -1, 8},
    // On-line: a T on a serial port, an R7 on its USB port.
    {"OnlineT", MODEL_T, 2, true},
    {"OnlineR7", MODEL_R7, 4, true},
};
constexpr int kCom = 5;

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    do QApplication::processEvents(QEventLoop::AllEvents, 10);
    while (t.elapsed() < ms);
}

// Menu commands that open no window of this program: the language switch,
// file choosers, other programs, and the window arrangement.
const std::set<std::string> kNotWindows = {
    "muLagEng",     "muLagBig5",    "MuLagGB",        "muTurkish",       "muKorean",
    "muThai",       "muOpenFiles",  "muOpenParaFile", "muOpenScopeFile", "FileCloseItem",
    "muBurnDriver", "muBurnKeyPad", "T7BurnFuntion1", "muPelmora",       "muCascade",
    "muHorizon",    "muVertical",   "muMinAll",       "muArrangeAll",
};
const std::set<std::string> kNotWindowButtons = {"tbCascade", "tbHorizon", "tbVertical"};

class AllWindows : public test::TextsTest, public ::testing::WithParamInterface<Family> {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        // The shipped language files, in a program folder of this test.
        for (const fs::directory_entry& e : fs::directory_iterator(KIVO_DATA_DIR)) {
            const fs::path to = fs::path(dir.str()) / e.path().filename();
            if (e.path().filename() == "defaults")
                fs::copy(e.path(), dir.str(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            else
                fs::copy(e.path(), to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        Open(0);
        setenv("KIVO_LOCK_DIR", dir.str().c_str(), 1);
        gOnLine = false;
        gDevice.Clear();
        gOpenSettingsAtStart = false;
        TSetting_F::askUser = [](const std::string&, bool) { return false; };
        InstallMessageBox();
        // Modal dialogs (the start-up settings dialog among them) are checked
        // and closed as they come up.
        step = "start-up";
        catcher.setInterval(100);
        QObject::connect(&catcher, &QTimer::timeout, [this] { CatchModal(); });
        catcher.start();

        main = std::make_unique<TMain_F>();
        ASSERT_FALSE(main->InitFailed());
        msgForm = new TMSG_F(main.get());
        setting = std::make_unique<TSetting_F>(main.get(), main->gBgThread.get());
        ConnectMainWindow(*main, *setting);
        ConnectParaList(*main);
        ConnectGainJog(*main);
        ConnectECam(*main);
        ConnectMonState(*main);
        ConnectScope(*main);
        ConnectAlarm(*main);
        ConnectDIO(*main);
        ConnectAnalogZero(*main);
        ConnectKIVOTools(*main);
        ConnectMotorDistinguish(*main);
        ConnectSysDist(*main);
        ConnectZadjust(*main);
        ConnectPrMode(*main);
        ConnectCapCmp(*main);
        ConnectParaConfgTool(*main);
        ConnectEncoderRW(*main);
        QApplication::setApplicationName("Norva KIVO-Soft");
        main->showMaximized();
        ConnectScopeRType(*main);
        Pump(100);
        // As a window manager maximises it: over the work area, above the
        // task bar (the offscreen screen has no task bar).
        main->setWindowState(main->windowState() & ~Qt::WindowMaximized);
        main->setGeometry(test::kWorkArea);
        ASSERT_NO_FATAL_FAILURE(ChooseFamily(GetParam()));
        Pump(300);
        // The window area with the main window's panes closed: every tool
        // window must be able to shrink into it.
        main->messagePane()->hide();
        Pump(50);
        windowArea = main->mdiArea()->viewport()->size();
    }
    void TearDown() override {
        catcher.stop();
        if (main) {
            for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) sub->close();
            Pump(200);
        }
        if (gOnLine && main && main->connectRoute) main->connectRoute(false);
        if (auto c = GetComm()) c->CloseCom();
        gOnLine = false;
        setting.reset();
        main.reset();
        drive.reset();
        gComm = std::make_shared<BASE_COMM>();
        SetShowMsgHandler(nullptr);
        unsetenv("KIVO_LOCK_DIR");
        gDevice.Clear();
        TextsTest::TearDown();
        // Every finding of the run, for reading beside the test output.
        std::ofstream out(std::string("winfit_") + GetParam().name + ".txt");
        for (const std::string& f : findings) out << f << "\n";
    }

    // A simulated drive of the family, reached as the settings dialog reaches it.
    void GoOnLine(const Family& f) {
        sim::SimConfig c;
        c.station = 1;
        c.framing = sim::Framing::RTU;
        c.series = f.series;
        c.baud = f.series == 4 ? 921600 : 38400;
        c.zrw = f.series == 4;
        drive = std::make_unique<sim::CDriveSim>(c);
        ASSERT_TRUE(drive->Start());
        IniSettings()->WriteString("Ports", "COM" + std::to_string(kCom), drive->PtyPath());
        setting->cbDevType->setCurrentIndex(f.model);
        setting->cbDevTypeChange();
        if (c.zrw) {
            setting->cbUserSetUSB->setChecked(true);
            setting->cbUserSetUSBClick();
            setting->cbxPort->setCurrentIndex(kCom - 1);
            setting->cbxStation->setEditText("1");
            ASSERT_EQ(main->connectRoute(true), 1) << gLastError.get();
        } else {
            setting->cbxPort->setCurrentIndex(kCom - 1);
            setting->cbxStation->setEditText("1");
            setting->cbxBaud->setCurrentIndex(3);
            setting->cbxProtocol->setCurrentIndex(6);
            setting->rbOnLine->setChecked(true);
            ASSERT_TRUE(setting->ApplySetting()) << gLastError.get();
        }
        ASSERT_TRUE(gOnLine);
        ASSERT_EQ(gDevice.series, f.series);
    }

    // As the settings dialog does when it closes off-line with a model chosen.
    void ChooseFamily(const Family& f) {
        if (f.online) {
            GoOnLine(f);
        } else if (f.model >= 0) {
            setting->cbDevType->setCurrentIndex(f.model);
            setting->cbDevTypeChange();
            gDevice.Clear();
            setting->reject();
        } else {
            gDevice = ModelDeviceID(MODEL_R7);
            gDevice.series = f.series;
            SetStatusText(4, GetDeviceName(gDevice));
        }
        Pump(50);
    }

    void Report(const std::string& where, QWidget* w) {
        auto* sub = qobject_cast<QMdiSubWindow*>(w);
        checked.insert((sub && sub->widget() ? sub->widget() : w)->metaObject()->className());
        test::FitOptions options;
        options.windowArea = windowArea;
        // KIVO_WINFIT_SHOTS=<folder>: a picture of every window checked.
        if (const char* shots = std::getenv("KIVO_WINFIT_SHOTS")) {
            std::string name = std::string(GetParam().name) + "_" + where;
            for (char& c : name)
                if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
            w->grab().save(QString::fromStdString(std::string(shots) + "/" + name + ".png"));
        }
        for (const std::string& f : test::CheckWindowFit(w, options)) {
            if (!reported.insert(f).second) continue;  // seen on another page of the window
            const std::string line = std::string(GetParam().name) + " | " + where + " | " + f;
            findings.push_back(line);
            ADD_FAILURE() << line;
        }
    }

    // Checks the window and then each page of its tab widgets and stacked
    // pages (and of those on the pages), as the user turns to them.
    void ReportPages(const std::string& where, QWidget* window, QWidget* root = nullptr, int depth = 0) {
        if (!root) {
            Report(where, window);
            root = window;
        }
        for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible()) continue;
            const int current = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == current || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i)) continue;
                tabs->setCurrentIndex(i);
                Pump(10);
                const std::string page = where + " / tab \"" + tabs->tabText(i).toStdString() + "\"";
                Report(page, window);
                if (depth < 2) ReportPages(page, window, tabs->widget(i), depth + 1);
            }
            tabs->setCurrentIndex(current);
        }
        // Pages a window turns itself (wizard steps and the like).
        for (QStackedWidget* stack : root->findChildren<QStackedWidget*>()) {
            if (!stack->isVisible() || qobject_cast<QTabWidget*>(stack->parentWidget())) continue;
            const int current = stack->currentIndex();
            for (int i = 0; i < stack->count(); ++i) {
                if (i == current) continue;
                stack->setCurrentIndex(i);
                Pump(10);
                const std::string page =
                    where + " / page " + std::to_string(i) + " (" + stack->widget(i)->objectName().toStdString() + ")";
                Report(page, window);
                if (depth < 2) ReportPages(page, window, stack->widget(i), depth + 1);
            }
            stack->setCurrentIndex(current);
        }
    }

    void CatchModal() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || closing.count(modal)) return;
        // One that refused to close on the last tick is hidden, which ends its loop.
        if (modal == refused) {
            modal->hide();
            return;
        }
        closing.insert(modal);
        const std::string key =
            step + "|" + modal->metaObject()->className() + (":" + modal->windowTitle().toStdString());
        if (seen.insert(key).second) ReportPages(step + " (modal)", modal);
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->done(QDialog::Rejected);
        else
            modal->close();
        closing.erase(modal);
        refused = modal->isVisible() ? modal : nullptr;
    }

    // Checks what a command brought up that was not checked yet, then closes it.
    void CheckNewWindows() {
        Pump(60);
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) {
            if (!sub->isVisible()) continue;
            QWidget* form = sub->widget() ? sub->widget() : sub;
            if (seen.insert(form->metaObject()->className()).second) ReportPages(step, sub);
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == main.get() || !top->isVisible() || top->windowType() == Qt::Popup ||
                top->windowType() == Qt::ToolTip)
                continue;
            if (seen.insert(std::string(top->metaObject()->className()) + ":" + top->windowTitle().toStdString())
                    .second)
                ReportPages(step, top);
            top->hide();
        }
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) sub->close();
        // The message pane a window opened is closed as the user would, so
        // that the next window gets the whole window area.
        if (main->messagePane()->isVisible()) {
            if (std::getenv("KIVO_WINFIT_TRACE"))
                std::fprintf(stderr, "message pane: %s\n", main->errMemo()->toPlainText().toStdString().c_str());
            main->messagePane()->hide();  // as its close button does
        }
        Pump(30);
    }

    void Run(const std::string& what, const std::function<void()>& open) {
        step = what;
        if (std::getenv("KIVO_WINFIT_TRACE")) std::fprintf(stderr, "step: %s\n", what.c_str());
        open();
        CheckNewWindows();
    }

    static void MenuActions(QMenu* menu, std::vector<QAction*>& out) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                MenuActions(a->menu(), out);
            else if (!a->isSeparator())
                out.push_back(a);
        }
    }

    std::unique_ptr<sim::CDriveSim> drive;
    std::unique_ptr<TMain_F> main;
    TMSG_F* msgForm = nullptr;
    std::unique_ptr<TSetting_F> setting;
    QTimer catcher;
    QSize windowArea;
    std::string step;
    std::set<std::string> seen;
    std::set<QWidget*> closing;
    std::set<std::string> reported;
    std::set<std::string> checked;  // class names of the windows checked
    QPointer<QWidget> refused;
    std::vector<std::string> findings;
};

TEST_P(AllWindows, EveryWindowFitsALaptopScreen) {
    step = "main window";
    Report(step, main.get());

    std::vector<QAction*> actions;
    for (QAction* a : main->menuBar()->actions())
        if (a->menu()) MenuActions(a->menu(), actions);
    for (QAction* a : actions) {
        const std::string name = a->objectName().toStdString();
        if (kNotWindows.count(name) || !a->isEnabled()) continue;
        Run("menu " + name, [a] { a->trigger(); });
        if (name == "muProject") {
            step = "main window with the project pane";
            Report(step, main.get());
            a->trigger();
        }
    }
    for (QToolBar* bar : main->findChildren<QToolBar*>())
        for (QToolButton* b : bar->findChildren<QToolButton*>()) {
            const std::string name = b->objectName().toStdString();
            if (name.empty() || kNotWindowButtons.count(name) || !b->isEnabled() || !b->isVisible()) continue;
            Run("tool button " + name, [b] { b->click(); });
        }

    // Windows reached through the developer options and hidden menus.
    const std::pair<const char*, std::function<void()>> opens[] = {
        {"openParaWizard", main->openParaWizard}, {"openMotorEditor", main->openMotorEditor},
        {"openKIVOTools", main->openKIVOTools},   {"openParaConfgTool", main->openParaConfgTool},
        {"openEncoderRW", main->openEncoderRW},   {"openZadjust", main->openZadjust},
        {"openAnalogZero", main->openAnalogZero}, {"openSysDist", main->openSysDist},
    };
    for (const auto& [name, open] : opens)
        if (open) Run(std::string("hook ") + name, open);
    // The file routes, with a file that is not there: the window and what it says.
    const std::pair<const char*, std::function<void(const std::string&)>> files[] = {
        {"openParaList", main->openParaList},   {"openEcdFile", main->openEcdFile},
        {"openScopeFile", main->openScopeFile}, {"openCacFile", main->openCacFile},
        {"openDitFile", main->openDitFile},
    };
    for (const auto& [name, open] : files)
        if (open)
            Run(std::string("hook ") + name + " (missing file)", [&open = open, this] { open(dir.file("missing.x")); });
    Run("developer options (Ctrl+Alt+G)", [this] { main->actGodExecute(); });
    Run("FFT analyser", [] {
        if (TGain_Jog_F::showFftAnalyser) TGain_Jog_F::showFftAnalyser(nullptr);
    });
    Run("message panel", [this] { msgForm->show(); });
    // The multi-page dialog, page by page, as the windows open it: with the
    // parameter sets of a window that prepared a job (the list's are gone
    // with the list).
    PARA_CLASS work, ref;
    work.Device = ref.Device = gDevice;
    if (ParaForm_F) {
        ParaForm_F->WorkPara = &work;
        ParaForm_F->RefPara = &ref;
    }
    for (int code :
         {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 114, 201, 211, 301, 401, 402, 501, 601})
        Run("multi-page dialog page " + std::to_string(code), [code] {
            if (ParaForm_F) ParaForm_F->OpenParaDlg(code);
        });
    // Dialogs the windows raise in the middle of a command, shown on their own.
    auto dialog = [this](const char* what, QDialog* d) {
        Run(what, [d] { d->show(); });
        delete d;
    };
    dialog("cam editor's fast input", new TECAM_FastInput_F(main.get()));
    BODE_DS bode;
    auto* run = new TSysDistDlg_F(main.get());
    run->pBode = &bode;  // as the system analysis window sets it before the run
    dialog("system analysis run dialog", run);
    dialog("single-parameter dialog", new TParaSet_F(main.get()));
    dialog("scope FFT", new TScopeFFT_F(main.get()));
    dialog("scope stop condition", new TScopeStop_F(main.get()));
    dialog("keypad files", new TParaKpdFiles_F(main->gParaThread.get(), main.get()));
    MOTOR_PARA_CLASS motor;
    motor.device = gDevice;
    dialog("motor identification steps", new TMotorDistinguish_Step_F(&motor, main.get()));
    if (ParaForm_F) ParaForm_F->WorkPara = ParaForm_F->RefPara = nullptr;
    step = "main window with the debug pages, the project pane and the message pane";
    main->actDebugInfExecute();
    main->ShowMsgPanel(true);
    main->N19Click();
    Pump(100);
    ReportPages(step, main.get());

    // Each window was reached, so a way in that stops opening its window
    // does not pass unseen.
    for (const char* form : {"kivo::TSetting_F",
                             "kivo::TScopeALL_F",
                             "kivo::TGain_Jog_F",
                             "kivo::TDIO_F",
                             "kivo::TMonState_F",
                             "kivo::TAlarm_f",
                             "kivo::TParaList_F",
                             "kivo::TParaWizard_F",
                             "kivo::TE_CAM_F",
                             "kivo::TPrMode_F",
                             "kivo::TCapCmp_F",
                             "kivo::TSysDist_F",
                             "kivo::TMotorDistinguish_F",
                             "kivo::TKIVO_Tools_F",
                             "kivo::TParaConfgTool_F",
                             "kivo::TEncoderRW_F",
                             "kivo::TZadjust_F",
                             "kivo::TAnalogZero_F",
                             "kivo::TKIVO_R_About_F",
                             "kivo::TMainGod_F",
                             "kivo::TScopeRType_F",
                             "kivo::TMSG_F",
                             "kivo::TParaForm_F",
                             "kivo::TECAM_FastInput_F",
                             "kivo::TSysDistDlg_F",
                             "kivo::TParaSet_F",
                             "kivo::TScopeFFT_F",
                             "kivo::TScopeStop_F",
                             "kivo::TParaKpdFiles_F"}) {
        // The status monitor has no item list for a K or an R7S and says so.
        const bool noMonitor = GetParam().series == 6 || GetParam().series == 8;
        if (noMonitor && std::string(form) == "kivo::TMonState_F") continue;
        EXPECT_TRUE(checked.count(form)) << form << " was not opened";
    }
}

// On-line, closing the main window with the tool windows open (the scope,
// the gain window, the digital I/O window, the status monitor, the alarms
// and the parameter list): a window that puts the drive back on its close
// writes only registers it found in the drive, so no refused write is
// reported. The simulated drive here has no software DI registers.
class OnlineWindows : public AllWindows {};

TEST_P(OnlineWindows, ClosingTheMainWindowWithToolWindowsOpenRefusesNoWrite) {
    for (const char* name : {"muScope", "muGainJog", "muDIO", "muMon", "muAlarm", "muPara"}) {
        auto* a = main->findChild<QAction*>(name);
        ASSERT_TRUE(a) << name;
        a->trigger();
        Pump(100);
    }
    ASSERT_GE(main->mdiArea()->subWindowList().size(), 6);
    std::vector<std::string> shown;
    SetShowMsgHandler([&](const std::string& t) { shown.push_back(t); });
    // As the program ends: the main window closes, the settings dialog goes, then the main window.
    main->close();
    setting.reset();
    main.reset();
    for (const std::string& t : shown) ADD_FAILURE() << t;
}

INSTANTIATE_TEST_SUITE_P(Families, AllWindows, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& i) { return std::string(i.param.name); });
std::vector<Family> OnlineFamilies() {
    std::vector<Family> out;
    for (const Family& f : kFamilies)
        if (f.online) out.push_back(f);
    return out;
}
INSTANTIATE_TEST_SUITE_P(Online, OnlineWindows, ::testing::ValuesIn(OnlineFamilies()),
                         [](const ::testing::TestParamInfo<Family>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kivo
