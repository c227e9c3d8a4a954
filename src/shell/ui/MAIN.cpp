/*
 * Builds the main window with its panes, menus, tool bars and status bar, and brings texts and
 * link events from other threads into it. Tool windows and connection routes are std::function
 * members, and commands test them before the call. Text handlers go through OnUi and messages
 * through queued calls, so widgets are touched in the user-interface thread only. The constructor
 * creates the widgets before the settings, workers and message target that use them. closeEvent
 * ends the parameter worker and saves the window place; the destructor then removes tool windows
 * and handlers.
 */
#include "shell/ui/MAIN.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Comm_zrw.h"
#include "link/ThdBackground.h"
#include "monitor/MonThread.h"
#include "params/ParaThread.h"
#include "platform/db/Db.h"
#include "platform/help/Help.h"
#include "platform/msg/Messages.h"
#include "platform/process/Process.h"
#include "platform/process/ProgramDir.h"
#include "platform/sync/InstanceSlots.h"
#include "platform/thread/UiCall.h"
#include "scope/ScopeThread_KIVO.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/ui/KIVO_R_About.h"
#include "shell/ui/MainDebug.h"
#include "shell/ui/MainGod.h"
#include "shell/ui/MSG.h"
#include "shell/DevFlags.h"
#include "shell/ui/Pictures.h"
#include "shell/ui/ToolWindowSize.h"
#include "shell/Routines.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

// Set at the start of the constructor and cleared by the destructor, so users outside that span
// get null and have to test for it.
TMain_F* gMainForm = nullptr;

bool InUiThread() { return QThread::currentThread() == qApp->thread(); }

// Runs `fn` in the user-interface thread: at once when already there,
// otherwise queued (the calling worker does not wait for it).
template <typename F>
void OnUi(QObject* ctx, F fn) {
    // A queued `fn` runs after the caller has returned, so it must own what it uses; the callers
    // capture a QString copy for this reason. Qt drops the queued call if `ctx` is destroyed
    // first.
    if (InUiThread())
        fn();
    else
        QMetaObject::invokeMethod(ctx, std::move(fn), Qt::QueuedConnection);
}

// A clickable picture (the on/off-line image of the tool bar).
class ClickLabel : public QLabel {
public:
    // Empty until the owner sets it, hence the test before the call.
    std::function<void()> onClick;
    using QLabel::QLabel;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && onClick) onClick();
    }
};

constexpr int kDebugPaneWidth = 340;

void NotBuiltYet(const char* what) { ShowMsg(std::string(what) + " is not available in this version."); }

}  // namespace

TMain_F* MainForm() { return gMainForm; }

void InstallMessageBox() {
    SetShowMsgHandler([](const std::string& text) {
        // What the tool windows report while the program closes (a drive
        // that refuses their last writes) goes to the log file.
        if (const TMain_F* m = MainForm(); m && m->Closing()) return Log(text);
        // From a worker thread this returns before the box is shown, so the worker cannot rely on
        // the user having read the text.
        OnUi(qApp, [t = Q(text)] { ShowMessageBox(MessageOwner(MainForm()), QApplication::applicationName(), t); });
    });
}
// 0 means that there is no main window to post to.
std::uint32_t MainHandle() { return gMainForm ? gMainForm->m_msgTarget : 0; }

TMain_F::TMain_F(QWidget* parent) : QMainWindow(parent) {
    gMainForm = this;
    setObjectName("Main_F");
    setWindowTitle("Norva KIVO-Soft");
    setAcceptDrops(true);
    showSettingsDialog = [this] {
        // Stands in for the communication settings until that dialog is built.
        QDialog d(this);
        d.setObjectName("Setting_F");
        d.setWindowTitle(Q(GetCaption("Setting_F", "Cap", "Communication Setting")));
        auto* layout = new QVBoxLayout(&d);
        layout->addWidget(new QLabel("The program is off-line.", &d));
        auto* ok = new QPushButton("OK", &d);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
        layout->addWidget(ok, 0, Qt::AlignRight);
        d.exec();
    };
    try {
        // The order matters: BuildToolBars finds the menu actions by name, so the menus must
        // exist, and the handlers set by InstallRoutines write into the panes and need them in
        // place.
        BuildPanes();
        BuildMenus();
        BuildToolBars();
        BuildStatusBar();
        InstallRoutines();

        // Throws KivoError on purpose: that branch below ends the program, while other exceptions
        // are only reported.
        if (!Init_INI_File()) throw KivoError("Open INI File Fail!");
        // Has to precede LoadCaptions, which takes the language from gLanguage.
        gLanguage = ReadLangSW();
        gLanguageApplied = gLanguage.load();
        gProductTitle = "KIVO-Soft";
        LoadCaptions(this);
        ReadS20M2();
        ReadScopeShakingMode();
        gBroadCast = ReadBroadCast();
        m_msgPaneHeight = ReadMainWindowPlace().messagePaneHeight;
        // Comes after LoadCaptions, which has just set the tooltip of the named tool buttons to
        // their caption.
        SetToolBarHints();

        gBgThread = std::make_unique<TAppBackgroundThread>();
        gParaThread = std::make_unique<CParaThread>();
        gMonThread = std::make_unique<TMonThread>();
        gScopeThread = std::make_unique<CScpRThread>();
        SetScopeThread(gScopeThread.get());
        // Workers run their window actions in this thread through its event loop.
        SetUiExecutor([this](std::function<void()> job) {
            QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
        });

        gComm = std::make_shared<BASE_COMM>();  // every operation fails until a drive is connected
        CreateComMutex();
        m_slot = std::make_unique<CInstanceSlots>("KIVO_Soft_ALLI", 3);
        // A copy that finds no free slot only warns and runs on; HoldsInstanceSlot() then answers
        // false.
        if (!m_slot->TryTakeSlot()) {
            ShowMsg(GetFormMsg("Main_F", 4, "Program has been open for too many times!") + "\n\n" +
                    GetFormMsg("Main_F", 5,
                               "In order not to consume too system resource such as to effect normal execution,") +
                    "\n" + GetFormMsg("Main_F", 6, "Recommend you to close some repetitions!"));
        }
        // The callback may run in the thread that posts the message. It copies the message into a
        // queued call, so OnCommEvent and OnGoOffline run in the user-interface thread.
        m_msgTarget = RegisterMsgTarget([this](const MSG& m) {
            QMetaObject::invokeMethod(
                this,
                [this, m] {
                    if (m.message == MSG_COMM_EVENT)
                        OnCommEvent(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
                    else if (m.message == MSG_GO_OFFLINE)
                        OnGoOffline();
                },
                Qt::QueuedConnection);
        });
        gMainNotifyHandle = m_msgTarget;  // the reader thread reports link trouble here
        SetStatusText(3, "OFF Line");
    } catch (const KivoError& e) {
        // Keeps FormDestroy from writing settings that were never read properly.
        m_initFailed = true;
        ShowMsg(e.what());
        // Queued because the event loop may not run yet while the window is constructed, and a
        // direct quit would then be lost.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    } catch (const std::exception& e) {
        ShowMsg(std::string("@0-0-0:\nMain Form init fail!(1)\n") + e.what() +
                "\nGetLastError()=" + std::to_string(errno) + ":" + std::strerror(errno));
    }
}

TMain_F::~TMain_F() {
    // The tool windows go first, while the workers and threads they hold
    // pointers to (gScopeThread, gMonThread, ...) still exist; Qt would free
    // them only after this object's members. What they report on the way
    // goes to the log file, as no window is left to show it.
    m_closing = true;
    // Taken away before the windows are deleted, so that lines they log on the way are not sent to
    // Memo1.
    SetPaneHandler(ShellPane::LogMemo, nullptr);
    if (m_mdi)
        for (QMdiSubWindow* sub : m_mdi->subWindowList()) delete sub;
    // From here on no worker can queue another job for this object. It stays in force while the
    // tool windows are deleted, since these may still need it.
    SetUiExecutor(nullptr);
    FormDestroy();
    if (m_msgTarget) {
        // Cleared only while it still names this target; another value belongs to someone else.
        if (gMainNotifyHandle.load() == m_msgTarget) gMainNotifyHandle = 0;
        UnregisterMsgTarget(m_msgTarget);
    }
    for (auto pane :
         {ShellPane::LogMemo, ShellPane::AddMsg, ShellPane::AppendMain, ShellPane::AppendErr, ShellPane::ClearMain,
          ShellPane::RemoveMain})
        SetPaneHandler(pane, nullptr);
    SetStatusTextHandler(nullptr);
    if (gMainForm == this) gMainForm = nullptr;
}

bool TMain_F::HoldsInstanceSlot() const { return m_slot && m_slot->HoldsSlot(); }

// ---------------------------------------------------------------- building

QAction* TMain_F::Act(QMenu* menu, const char* name, const char* caption, void (TMain_F::*slot)()) {
    auto* a = new QAction(QString::fromUtf8(caption), this);
    a->setObjectName(name);
    // An entry without a slot starts disabled. `cmd` in BuildMenus passes a null slot as well and
    // enables the action again after connecting its own function.
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    else
        a->setEnabled(false);
    if (menu) menu->addAction(a);
    return a;
}

// With an action given, the button is a second face of it: a click triggers the action, and the
// enabled state is copied now and at each later change. Without one it stays disabled until the
// caller connects and enables it.
QToolButton* TMain_F::Tool(QToolBar* bar, const char* name, const char* caption, QAction* same) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    if (same) {
        b->setEnabled(same->isEnabled());
        connect(b, &QToolButton::clicked, same, &QAction::trigger);
        // The button is the context of this connection, so Qt drops it when the button is
        // destroyed.
        connect(same, &QAction::changed, b, [b, same] { b->setEnabled(same->isEnabled()); });
    } else {
        b->setEnabled(false);
    }
    bar->addWidget(b);
    return b;
}

void TMain_F::BuildMenus() {
    QMenuBar* mb = menuBar();
    mb->setObjectName("MainMenu1");
    auto menu = [&](const char* name, const char* title) {
        QMenu* m = mb->addMenu(title);
        m->setObjectName(name);
        return m;
    };

    QMenu* file = menu("muFile", "&File");
    QAction* open = Act(file, "muOpenFiles", "&Open", &TMain_F::muOpenFilesClick);
    open->setShortcut(QKeySequence::Open);
    // Actions with a command of their own.
    auto cmd = [this](QMenu* menu, const char* name, const char* caption, auto fn) {
        QAction* a = Act(menu, name, caption, nullptr);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    cmd(file, "muOpenParaFile", "Open Parameter File", [this] { OpenWithFilter(2); });
    cmd(file, "muOpenScopeFile", "Open Scope File", [this] { OpenWithFilter(3); });
    // Hidden entries keep their object names, so captions still reach them and findChild can show
    // them later, as actGodExecute does for two of them.
    cmd(file, "FileCloseItem", "&Close", [this] { m_mdi->closeActiveSubWindow(); })->setVisible(false);

    QMenu* setting = menu("muSetting", "&Setting");
    cmd(setting, "muSettingF", "Setting Form", [this] {
        if (showSettingsDialog) showSettingsDialog();
    });
    cmd(setting, "muComm", "Comm", [this] { ShowSettingsPage(0); })->setVisible(false);
    cmd(setting, "muLagSet", "Language Set", [this] { ShowSettingsPage(1); })->setVisible(false);
    QMenu* lang = setting->addMenu("Language");
    lang->setObjectName("muLanguage");
    // The position is the language number stored in gLanguage: 0 English, 1 Traditional Chinese, 2
    // Simplified Chinese. The order is therefore fixed, and the last three are built but hidden.
    const char* langItems[6][2] = {{"muLagEng", "English"},
                                   {"muLagBig5", "Traditional Chinese"},
                                   {"MuLagGB", "Simplified Chinese"},
                                   {"muTurkish", "Turkish"},
                                   {"muKorean", "Korean"},
                                   {"muThai", "Thai"}};
    for (int i = 0; i < 6; ++i) {
        cmd(lang, langItems[i][0], langItems[i][1], [this, i] {
            gLanguage = i;
            ChangeLanguage();
        })->setVisible(i < 3);
    }

    // Tool windows are built by their own parts of the program; their
    // commands are present and disabled until then.
    QMenu* tools = menu("muTools", "&Tools");
    // The test is needed because calling an empty std::function throws; until a part of the
    // program sets the member, the command does nothing. The entries below follow the same
    // pattern.
    cmd(tools, "muScope", "Data Scope", [this] {
        if (openScope) openScope();
    });
    auto gainJog = [this] {
        if (openGainJog) openGainJog();
    };
    cmd(tools, "muGainJog", "Gain / Jog", gainJog);
    cmd(tools, "muDIO", "DI/O Diagnostic", [this] {
        if (openDIO) openDIO();
    });
    cmd(tools, "muMon", "Status Monitor", [this] {
        if (openMonState) openMonState();
    });
    cmd(tools, "muAnalog", "Analog input offset zeroing", [this] {
        if (openAnalogZero) openAnalogZero();
    })->setVisible(false);
    cmd(tools, "muGain", "Servo Tuning", gainJog)->setVisible(false);
    Act(tools, "muAutoTune", "Auto Tuning")->setVisible(false);
    Act(tools, "muPelmora", "Pelmora", &TMain_F::muPelmoraClick);
    cmd(tools, "muSysDist", "System Analysis", [this] {
        if (openSysDist) openSysDist();
    });
    auto motorEditor = [this] {
        if (openMotorEditor) openMotorEditor();
    };
    cmd(tools, "muMotorAna", "Motor Analysis", motorEditor)->setVisible(false);
    // Present but disabled: nothing in the program enables it.
    cmd(tools, "Zposadjustmetn1", "Z-pos adjustment", [this] {
        if (openZadjust) openZadjust();
    })->setEnabled(false);
    cmd(tools, "muAlarm", "Alarm Information", [this] {
        if (openAlarm) openAlarm();
    });

    QMenu* para = menu("muParameter", "&Parameter");
    cmd(para, "muPara", "Parameter List", [this] {
        // No file name here; OpenAllKindFile calls the same function with the file to load.
        if (openParaList) openParaList(std::string());
    });
    cmd(para, "muParaWizard", "Parameter Wizard", [this] {
        if (openParaWizard) openParaWizard();
    });
    cmd(para, "ECAM1", "E-CAM", [this] {
        if (openECam) openECam();
    });
    cmd(para, "PrModeSetting1", "PrMode Setting", [this] {
        if (openPrMode) openPrMode();
    });
    muCapCmp = cmd(para, "muCapCmp", "Capture/Compare", [this] {
        if (openCapCmp) openCapCmp();
    });
    cmd(para, "MotorParameterSetting1", "Motor Parameter Editor", motorEditor)->setVisible(false);
    cmd(para, "MotorParameterWizard1", "Motor Parameter Wizard", [] {})->setVisible(false);
    cmd(para, "muParCfgTool", "Para. Cfg. Tool", [this] {
        if (openParaConfgTool) openParaConfgTool();
    })->setVisible(false);
    cmd(para, "muKIVOTool", "KIVO Tool", [this] {
        if (openKIVOTools) openKIVOTools();
    })->setVisible(false);

    muBurn = menu("muBurn", "Hidden Functions");
    // A menu is shown or hidden through its menuAction. actGodExecute makes it visible when
    // gBurnMenu is set.
    muBurn->menuAction()->setVisible(false);
    cmd(muBurn, "EncoderEdit1", "Encoder Edit", [this] {
        if (openEncoderRW) openEncoderRW();
    });
    cmd(muBurn, "muBurnDriver", "Burn KVR-T Driver",
        [this] { StartOrRaiseLoader("Sigflash", "Sigflash", 2, "Open DSP Flash APP Err!"); });
    cmd(muBurn, "muBurnKeyPad", "Burn KeyPad",
        [this] { StartOrRaiseLoader("Padflash", "Padflash", 3, "Open KeyPad Flash APP Err!"); });
    cmd(muBurn, "T7BurnFuntion1", "T7 Burn Funtion",
        [this] { StartOrRaiseLoader("T7Flash", "T7Flash", 3, "Open T7Flash_v3.03.exe Err!"); });

    QMenu* window = menu("muWindow", "&Window");
    muProject = cmd(window, "muProject", "Project", [this](bool on) { SetProjectPanel(on); });
    muProject->setCheckable(true);
    cmd(window, "muCascade", "&Cascade", [this] { m_mdi->cascadeSubWindows(); });
    cmd(window, "muHorizon", "Tile &Horizontally", [this] { TileSubWindows(Qt::Horizontal); });
    cmd(window, "muVertical", "Tile &Vertically", [this] { TileSubWindows(Qt::Vertical); });
    cmd(window, "muMinAll", "&Minimize All", [this] {
        for (auto* w : m_mdi->subWindowList()) w->showMinimized();
    });
    cmd(window, "muArrangeAll", "&Arrange All", [this] { m_mdi->tileSubWindows(); })->setVisible(false);

    QMenu* help = menu("muHelp", "&Help");
    cmd(help, "muTopic", "Topic", [this] { OpenHelp("010Main.htm"); });
    cmd(help, "muParaHelp", "Parameter ", [this] { OpenHelp("025ParaContent_R7.htm"); });
    Act(help, "muSupport", "Support", &TMain_F::muSupportClick);
    Act(help, "muVersionChange", "Version History", &TMain_F::muVersionChangeClick);
    cmd(help, "muAbout", "&About", [this] { m_about->exec(); });

    // Keys without menu items.
    auto key = [&](const char* name, const QKeySequence& seq, auto fn, bool enabled = true) {
        auto* a = new QAction(this);
        a->setObjectName(name);
        a->setShortcut(seq);
        // Application-wide, so that the key also works while a dialog or tool window is active.
        // The action has no menu, so addAction below is what makes its shortcut live.
        a->setShortcutContext(Qt::ApplicationShortcut);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, fn);
        addAction(a);
        return a;
    };
    key("FileNew1", QKeySequence("Ctrl+N"), [] {});
    key("actShowDeg", QKeySequence(Qt::Key_F12), [this] { actShowDegExecute(); });
    key("Action1", QKeySequence("Ctrl+T"), [] {});
    key("actGod", QKeySequence("Ctrl+Alt+G"), [this] { actGodExecute(); });
    key("actDebugInf", QKeySequence(Qt::Key_F2), [this] { actDebugInfExecute(); });
    key("actSelectAllLog", QKeySequence::SelectAll, [this] {
        if (PageControlPrj->isVisible()) PageControlPrj->Memo1->selectAll();
    });
    // F3 calls connectRoute with true and F4 with false, so the pair connects and disconnects;
    // imgOnOffClick goes off-line through the same function.
    key("actSvoON", QKeySequence(Qt::Key_F3), [this] {
        if (connectRoute) connectRoute(true);
    });
    key("actSvoOff", QKeySequence(Qt::Key_F4), [this] {
        if (connectRoute) connectRoute(false);
    });
}

void TMain_F::BuildToolBars() {
    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    // The names must match those given in BuildMenus: a misspelt one yields null, and Tool then
    // leaves the button disabled without any message.
    auto find = [this](const char* name) { return findChild<QAction*>(name); };
    Tool(ToolBar1, "tbSetting", "Setting", find("muSettingF"));
    Tool(ToolBar1, "tbScope", "Scope", find("muScope"));
    Tool(ToolBar1, "tbGain", "Gain", find("muGainJog"));
    Tool(ToolBar1, "tbDIO", "DIO", find("muDIO"));
    Tool(ToolBar1, "tbMon", "Monitor", find("muMon"));
    Tool(ToolBar1, "tbAnalog", "Analog", find("muAnalog"))->setEnabled(false);
    Tool(ToolBar1, "tbAlarm", "Alarm", find("muAlarm"));
    Tool(ToolBar1, "tbPara", "Parameter", find("muPara"));
    Tool(ToolBar1, "tbParaWizard", "Wizard", find("muParaWizard"));
    Tool(ToolBar1, "tbECAM", "E-CAM", find("ECAM1"));
    Tool(ToolBar1, "tbPrMode", "PR Mode", find("PrModeSetting1"));
    // The menu item can be hidden by the developer options, and a hidden
    // action is a disabled one; the tool button stays usable all the same.
    QToolButton* cc = Tool(ToolBar1, "tbCapCmp", "CAP/CMP", nullptr);
    cc->setToolTip("Capture/Compare");
    cc->setEnabled(true);
    connect(cc, &QToolButton::clicked, this, [this] {
        if (openCapCmp) openCapCmp();
    });
    Tool(ToolBar1, "tbTopic", "Help", find("muTopic"));
    Tool(ToolBar1, "tbParaHelp", "Para. Help", find("muParaHelp"));
    Tool(ToolBar1, "tbAbout", "About", find("muAbout"));
    auto* onOff = new ClickLabel(this);
    onOff->setObjectName("imgOnOff");
    onOff->setCursor(Qt::PointingHandCursor);
    onOff->onClick = [this] { imgOnOffClick(); };
    // Must be set before SetOnOffPicture, which writes to it.
    imgOnOff = onOff;
    ToolBar1->addWidget(imgOnOff);
    SetOnOffPicture(false);

    ToolBar2 = addToolBar("ToolBar2");
    ToolBar2->setObjectName("ToolBar2");
    ToolBar2->setMovable(false);
    Tool(ToolBar2, "tbCascade", "Cascade", find("muCascade"));
    Tool(ToolBar2, "tbHorizon", "Horizontal", find("muHorizon"));
    Tool(ToolBar2, "tbVertical", "Vertical", find("muVertical"));
}

void TMain_F::BuildPanes() {
    // The outer splitter stacks the window area over the message pane, the inner one puts the
    // project pane left of the MDI area. A child takes its place in the order of creation, so
    // PanelPrj has to be made before m_mdi; the stretch factors below count on these positions.
    m_vsplit = new QSplitter(Qt::Vertical, this);
    m_vsplit->setObjectName("SplitterMsg");
    m_hsplit = new QSplitter(Qt::Horizontal, m_vsplit);

    PanelPrj = new QWidget(m_hsplit);
    PanelPrj->setObjectName("PanelPrj");
    auto* prjLayout = new QVBoxLayout(PanelPrj);
    prjLayout->setContentsMargins(0, 0, 0, 0);
    auto* prjHead = new QWidget(PanelPrj);
    prjHead->setObjectName("HeaderControlPrj");
    auto* ph = new QHBoxLayout(prjHead);
    ph->setContentsMargins(2, 0, 0, 0);
    m_prjCaption = new QLabel("Project", prjHead);
    m_prjCaption->setObjectName("lbPrjCaption");
    ph->addWidget(m_prjCaption, 1);
    m_prjToggle = new QToolButton(prjHead);
    m_prjToggle->setText("<");
    m_prjToggle->setFixedWidth(28);
    connect(m_prjToggle, &QToolButton::clicked, this, [this] {
        // 30 is the folded width, so a click turns 300 into 30 and 30 back into 300. The arrow
        // shows what the next click does.
        const bool wide = PanelPrj->width() > 30;
        PanelPrj->setFixedWidth(wide ? 30 : 300);
        FitProjectPane();
        m_prjToggle->setText(wide ? ">" : "<");
    });
    ph->addWidget(m_prjToggle);
    auto* prjClose = new QToolButton(prjHead);
    prjClose->setText("x");
    connect(prjClose, &QToolButton::clicked, this, [this] { SetProjectPanel(false); });
    ph->addWidget(prjClose);
    prjLayout->addWidget(prjHead);
    m_prjBody = new QWidget(PanelPrj);
    m_prjBody->setObjectName("Panel1");
    auto* bodyLayout = new QVBoxLayout(m_prjBody);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    MemoMSG = new QPlainTextEdit(m_prjBody);
    MemoMSG->setObjectName("MemoMSG");
    MemoMSG->setReadOnly(true);
    MemoMSG->setLineWrapMode(QPlainTextEdit::NoWrap);
    bodyLayout->addWidget(MemoMSG, 1);
    prjLayout->addWidget(m_prjBody, 1);
    PageControlPrj = new TMainDebugPages(this);
    PageControlPrj->setParent(PanelPrj);
    prjLayout->addWidget(PageControlPrj, 1);
    // Hidden until actDebugInfExecute shows it in place of m_prjBody.
    PageControlPrj->hide();
    connect(PageControlPrj, &QTabWidget::currentChanged, this,
            [this](int i) { m_prjCaption->setText(PageControlPrj->tabText(i)); });
    PanelPrj->hide();

    m_mdi = new QMdiArea(m_hsplit);
    m_mdi->setObjectName("MDIClient");
    // A maximised tool window wider than the screen must not widen the main
    // window with it: the window area keeps a small minimum of its own.
    m_mdi->setMinimumSize(160, 120);
    // A window larger than what the panes leave of the area stays reachable.
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets eventFilter notice new tool windows, which are added as children of the viewport and
    // not of the area itself.
    m_mdi->viewport()->installEventFilter(this);
    m_hsplit->setStretchFactor(1, 1);

    paMsg = new QWidget(m_vsplit);
    paMsg->setObjectName("paMsg");
    auto* msgLayout = new QVBoxLayout(paMsg);
    msgLayout->setContentsMargins(0, 0, 0, 0);
    auto* msgHead = new QWidget(paMsg);
    msgHead->setObjectName("hcMsg");
    auto* mh = new QHBoxLayout(msgHead);
    mh->setContentsMargins(2, 0, 0, 0);
    auto* msgCaption = new QLabel("Message", msgHead);
    msgCaption->setObjectName("lbMsgCaption");
    mh->addWidget(msgCaption, 1);
    auto* msgClose = new QToolButton(msgHead);
    msgClose->setText("x");
    connect(msgClose, &QToolButton::clicked, paMsg, &QWidget::hide);
    mh->addWidget(msgClose);
    msgLayout->addWidget(msgHead);
    meErrMsg = new QPlainTextEdit(paMsg);
    meErrMsg->setObjectName("meErrMsg");
    meErrMsg->setReadOnly(true);
    msgLayout->addWidget(meErrMsg, 1);
    paMsg->hide();
    m_vsplit->setStretchFactor(0, 1);
    m_vsplit->setStretchFactor(1, 0);
    // splitterMoved comes from dragging the handle, not from setSizes, so only a height chosen by
    // the user is remembered. Values below 60 are raised to 60, so the pane cannot come back as a
    // sliver.
    connect(m_vsplit, &QSplitter::splitterMoved, this, [this] {
        if (paMsg->isVisible()) m_msgPaneHeight = std::max(60, paMsg->height());
    });

    setCentralWidget(m_vsplit);
    m_about = new TKIVO_R_About_F(this);
    MainGod_F = new TMainGod_F(this);
    execGodDialog = [this] { return MainGod_F->exec(); };

    // "Show Message" of the pop-up menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* n19 = new QAction("Show Message", this);
    n19->setObjectName("N19");
    connect(n19, &QAction::triggered, this, &TMain_F::N19Click);
    addAction(n19);
}

void TMain_F::BuildStatusBar() {
    QStatusBar* sb = statusBar();
    sb->setObjectName("StatusBarApp");
    for (size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i] = new QLabel(sb);
        m_panels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        m_panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        sb->addWidget(m_panels[i]);
    }
    SetStatusTextHandler([this](int panel, const std::string& text) {
        // Checked before anything is queued; numbers without a panel are ignored.
        if (panel < 0 || panel >= static_cast<int>(m_panels.size())) return;
        OnUi(this, [this, panel, t = Q(text)] {
            m_panels[static_cast<size_t>(panel)]->setText(t);
            // Panels 3 and 4 are sized by their text, so a new text there moves the others. The
            // widths of panels 0 to 2 do not depend on what they show.
            if (panel >= 3) LayoutStatusPanels();
        });
    });
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    // Looks for gOpenSettingsAtStart ten times a second; Timer2Timer stops the timer once the flag
    // is seen.
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, &TMain_F::Timer2Timer);
    Timer2->start();
    LayoutStatusPanels();
}

void TMain_F::LayoutStatusPanels() {
    // Panels 3 (on/off line) and 4 (the model) are as wide as their longest
    // text, panel 1 is fixed, panel 0 takes a fifth (at least 250) and panel 2
    // the rest: together they never run past the bar.
    QStatusBar* sb = statusBar();
    const QFontMetrics fm(m_panels[0]->font());
    const int pad = 2 * m_panels[0]->frameWidth() + 12;
    auto fit = [&](int panel, std::initializer_list<const char*> longest) {
        // Measures the current text together with the usual ones, so the panel does not jump
        // between on-line and off-line and still fits a longer text.
        int w = fm.horizontalAdvance(m_panels[static_cast<size_t>(panel)]->text());
        for (const char* t : longest) w = std::max(w, fm.horizontalAdvance(QString::fromUtf8(t)));
        return std::max(80, w + pad);
    };
    const int w3 = fit(3, {"OFF Line", "ON Line"});
    const int w4 = fit(4, {"KIVO-R7S Servo", "KIVO-T7J Servo"});
    const int spacing = sb->layout() ? sb->layout()->spacing() : 6;
    const QMargins m = sb->layout() ? sb->layout()->contentsMargins() : QMargins();
    // The bar's own margins, the gaps between the panels and its size grip.
    const int grip = sb->isSizeGripEnabled() ? 20 : 0;
    const int avail = std::max(0, sb->width() - m.left() - m.right() - grip - 6 * spacing - 8);
    int w0 = std::max(250, static_cast<int>(std::floor(0.2 * sb->width())));
    int w1 = 150;
    // With 940 available, a bar 1000 wide and both end panels at 100, panel 0 gets 250 and panel 2
    // gets 340. With 300 available, w2 comes to -300, so w0 falls to 0, w2 is set to 0 and w1
    // shrinks from 150 to 100.
    int w2 = avail - w0 - w1 - w3 - w4;
    if (w2 < 0) {  // a narrow window: the first two give way before the model and the line state
        w0 = std::max(0, w0 + w2);
        w2 = 0;
        if (avail - w0 - w1 - w3 - w4 < 0) w1 = std::max(0, avail - w0 - w3 - w4);
    }
    // One width for each panel, in panel order; m_panels must not hold more than these five.
    const int widths[5] = {w0, w1, w2, w3, w4};
    for (size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i]->setMinimumWidth(0);
        m_panels[i]->setFixedWidth(widths[i]);
    }
}

void TMain_F::PlaceOnScreen(const QRect& area) {
    m_screenArea = area;
    setMaximumSize(area.size());
    const WINDOW_PLACE p = ReadMainWindowPlace();
    // Without a stored place, as on a first start, the window opens maximized, just as it does
    // when it was closed that way.
    if (!p.stored || p.maximized) {
        setGeometry(area);
        showMaximized();
        return;
    }
    // The place is the frame's corner, the size the client's.
    resize(std::min(p.width, area.width()), std::min(p.height, area.height()));
    move(p.left, p.top);
    show();
    // With the frame known: the whole window inside the work area.
    const QRect f = frameGeometry();
    const int dw = f.width() - area.width(), dh = f.height() - area.height();
    // The frame can be measured only after show(), hence this second correction. In an area 1000
    // wide, a client of 1000 with 16 of frame gives dw = 16 and is cut to 984.
    if (dw > 0 || dh > 0) resize(width() - std::max(0, dw), height() - std::max(0, dh));
    // move() sets the corner of the frame, so the frame rectangle is the one to bring inside, not
    // the client's.
    move(KeepInside(frameGeometry(), area).topLeft());
}

void TMain_F::SavePlace() {
    if (!m_screenArea.isValid()) return;  // never placed: nothing to keep
    const bool normal = !isMaximized() && !isFullScreen();
    // While maximized the plain geometry is that of the screen; normalGeometry() gives the size
    // the window returns to.
    const QRect r = normal ? geometry() : normalGeometry();
    // pos() is the frame's corner, which move() in PlaceOnScreen expects. The client's corner
    // would shift a normal window by the frame at each start.
    const QPoint corner = normal ? pos() : r.topLeft();
    WINDOW_PLACE p;
    p.left = corner.x();
    p.top = corner.y();
    p.width = r.width();
    p.height = r.height();
    p.maximized = isMaximized();
    p.stored = true;
    p.messagePaneHeight = m_msgPaneHeight;
    SaveMainWindowPlace(p);
}

void TMain_F::FitSubWindow(QMdiSubWindow* sub) {
    if (sub->isMaximized() || sub->isMinimized()) return;
    const QRect area = m_mdi->viewport()->rect();
    // The viewport has no size before it is laid out; fitting to it would squeeze the window to
    // nothing.
    if (area.width() <= 0 || area.height() <= 0) return;
    // Its corner inside the area, then the size the room from there leaves.
    sub->move(KeepInside(sub->geometry(), area).topLeft());
    SizeToolWindow(sub, sub->size());
}

bool TMain_F::eventFilter(QObject* watched, QEvent* e) {
    if (m_mdi && watched == m_mdi->viewport() && e->type() == QEvent::ChildAdded) {
        // First of two steps: the new subwindow gets this filter too, so that its Show event
        // arrives in the branch below.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(e)->child()))
            sub->installEventFilter(this);
    } else if (e->type() == QEvent::Show) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched); sub && !sub->property("kivoPlaced").toBool()) {
            // Marks the window so that only its first showing fits it. Later shows, for instance
            // after being minimized, leave the place the user gave it.
            sub->setProperty("kivoPlaced", true);
            // After the window's own set-up (its size, its place) has run.
            QMetaObject::invokeMethod(
                this, [this, p = QPointer<QMdiSubWindow>(sub)] {
                    if (p) FitSubWindow(p);
                },
                Qt::QueuedConnection);
        }
    }
    // The result comes from the base class, so the watched events are observed and not swallowed.
    return QMainWindow::eventFilter(watched, e);
}

void TMain_F::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    LayoutStatusPanels();
}

void TMain_F::InstallRoutines() {
    // The handlers return whether the pane took the text. This one says false while the debug
    // pages are hidden; the others answer true at once, even if the text is still queued.
    SetPaneHandler(ShellPane::LogMemo, [this](const std::string& text) {
        // Only while the debug pages show; read from any thread.
        if (!m_debugVisible) return false;
        OnUi(this, [this, t = Q(text)] { PageControlPrj->Memo1->appendPlainText(t); });
        return true;
    });
    SetPaneHandler(ShellPane::AddMsg, [this](const std::string& text) {
        OnUi(this, [this, t = Q(text)] {
            // Opens the project pane for the message, whereas AppendMain below writes without
            // opening it.
            if (!PanelPrj->isVisible()) ShowMsgPanel(true);
            MemoMSG->appendPlainText(t);
        });
        return true;
    });
    SetPaneHandler(ShellPane::AppendMain, [this](const std::string& text) {
        OnUi(this, [this, t = Q(text)] { MemoMSG->appendPlainText(t); });
        return true;
    });
    SetPaneHandler(ShellPane::AppendErr, [this](const std::string& text) {
        OnUi(this, [this, t = Q(text)] {
            // Opens the message pane before the text is added, so an error is not written out of
            // sight.
            if (!paMsg->isVisible()) N19Click();
            meErrMsg->appendPlainText(t);
        });
        return true;
    });
    SetPaneHandler(ShellPane::ClearMain, [this](const std::string&) {
        OnUi(this, [this] { MemoMSG->clear(); });
        return true;
    });
    SetPaneHandler(ShellPane::RemoveMain, [this](const std::string& text) {
        OnUi(this, [this, t = Q(text)] {
            // Removes lines that equal the text completely, all occurrences at once. The memo is
            // written back only if something went, because setPlainText resets its cursor and
            // scroll position.
            QStringList lines = MemoMSG->toPlainText().split('\n');
            if (lines.removeAll(t) > 0) MemoMSG->setPlainText(lines.join('\n'));
        });
        return true;
    });
}

// ---------------------------------------------------------------- panes

void TMain_F::ShowMsgPanel(bool show) {
    // The width is set only when the pane was hidden, so a message does not unfold a pane the user
    // has folded to 30.
    if (show && !PanelPrj->isVisible()) {
        PanelPrj->setFixedWidth(300);
        MemoMSG->setStyleSheet("color: maroon;");
    }
    PanelPrj->setVisible(show);
    FitProjectPane();
}

void TMain_F::FitProjectPane() {
    // The splitter's slot takes the pane's width, the window area the rest.
    if (!PanelPrj->isVisible()) return;
    const int w = PanelPrj->width();
    // With an inner splitter of 1000, a pane of 300 and a handle of 5, the sizes become 300 and
    // 695.
    m_hsplit->setSizes({w, std::max(0, m_hsplit->width() - w - m_hsplit->handleWidth())});
}

void TMain_F::SetProjectPanel(bool show) {
    PanelPrj->setVisible(show);
    // setChecked does not emit triggered, so this does not call the function again. It keeps the
    // menu tick right when the pane is closed by its "x" button.
    muProject->setChecked(show);
    PanelPrj->setFixedWidth(300);
    FitProjectPane();
    MemoMSG->setStyleSheet("color: navy;");
}

void TMain_F::N19Click() {
    if (paMsg->isVisible()) return;
    paMsg->show();
    // A modest pane (the size the user last gave it) below the window area.
    const int total = m_vsplit->height();
    // The remembered height is used up to half of the splitter, but that limit is never below 60.
    // With 200 remembered, a total of 600 gives 200 and a total of 100 gives 60.
    const int pane = std::min(m_msgPaneHeight, std::max(60, total / 2));
    m_vsplit->setSizes({std::max(0, total - pane - m_vsplit->handleWidth()), pane});
}

void TMain_F::TileSubWindows(Qt::Orientation bands) {
    // Horizontal bands lie one above the other across the whole width;
    // vertical bands stand side by side over the whole height. Minimized
    // windows keep their place.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (w->isVisible() && !w->isMinimized()) windows.append(w);
    if (windows.isEmpty()) return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        // A maximized window is made normal first, so that the geometry set below takes hold.
        if (w->isMaximized()) w->showNormal();
        QRect r;
        if (bands == Qt::Horizontal) {
            // Both edges come from the same formula, so rounding leaves no gap or overlap: a
            // height of 100 for three windows gives edges 0, 33, 66 and 100, and the last band
            // takes the odd pixel.
            const int top = area.height() * i / n, bottom = area.height() * (i + 1) / n;
            r = QRect(area.left(), area.top() + top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / n, right = area.width() * (i + 1) / n;
            r = QRect(area.left() + left, area.top(), right - left, area.height());
        }
        w->setGeometry(r);
    }
}

void TMain_F::actDebugInfExecute() {
    const bool show = !PageControlPrj->isVisible();
    auto* pageLayout = PageControlPrj->pageMessage->layout();
    if (show) {
        const bool wasShown = PanelPrj->isVisible();
        PanelPrj->show();
        // Wide enough for the pages' longest captions.
        PanelPrj->setFixedWidth(wasShown ? std::max(PanelPrj->width(), kDebugPaneWidth) : kDebugPaneWidth);
        m_prjBody->hide();
        // There is one MemoMSG for both views: adding it to a layout in the other pane moves it
        // there with its text, and the branch below moves it back.
        pageLayout->addWidget(MemoMSG);
        PageControlPrj->show();
        PageControlPrj->setCurrentIndex(2);
        FitProjectPane();
    } else {
        PageControlPrj->hide();
        m_prjBody->layout()->addWidget(MemoMSG);
        m_prjBody->show();
    }
    // The LogMemo handler reads this flag from any thread, where asking a widget for its
    // visibility is not allowed. It is set last, after the pages have been switched.
    m_debugVisible = show;
}

void TMain_F::actGodExecute() {
    TMainGod_F* god = MainGod_F;
    const bool accepted = execGodDialog && execGodDialog() == QDialog::Accepted;
    // The flags take the state of the boxes only when the dialog is accepted. The visibility of
    // the menu entries below is set after a cancel as well.
    if (accepted) {
        auto copy = [](std::atomic<std::uint8_t>& flag, const QCheckBox* box) { flag = box->isChecked() ? 1 : 0; };
        copy(gShowHidden, god->ckHidden);
        copy(gDbgScopeBuf, god->ckDbgScope);
        copy(gBurnMenu, god->ckBurn);
        copy(gParaToolMenu, god->ckParTool);
        copy(gCtlPanelEnable, god->ckCtlPnl);
        copy(gFftSupport, god->ckFFT);
        copy(gP230Enable, god->ckP2_30);
        copy(gDsp1kTrigger, god->ckDSP1KTrg);
    }
    muBurn->menuAction()->setVisible(gBurnMenu.load() != 0);
    // Looked up by object name because no member is kept for this entry; renaming it in BuildMenus
    // would silently end the switching.
    if (auto* a = findChild<QAction*>("muParCfgTool")) a->setVisible(gParaToolMenu.load() != 0);
    if (auto* a = findChild<QAction*>("muKIVOTool")) a->setVisible(god->cbKIVOToolSet->isChecked());
    muCapCmp->setVisible(god->ckNewTool->isChecked());
    if (accepted && god->cbKIVOToolSet->isChecked() && openKIVOTools) openKIVOTools();
    if (accepted && god->ckParTool->isChecked() && openParaConfgTool) openParaConfgTool();
    if (accepted && showFftExtItems) showFftExtItems(god->ckFFTExtItem->isChecked());
}

// ---------------------------------------------------------------- commands

void TMain_F::SetToolBarHints() {
    const struct {
        const char* button;
        int id;
        const char* def;
    } hints[] = {{"tbSetting", 102, "Main Form or Tool Bar"},
                 {"tbScope", 103, "Scope"},
                 {"tbGain", 104, "Servo Tuning "},
                 {"tbDIO", 105, "DIO Diagnostic / Jog"},
                 {"tbMon", 106, "Status Monitor"},
                 {"tbAnalog", 113, "Analog Zero"},
                 {"tbAlarm", 107, "Alarm"},
                 {"tbPara", 108, "Parameter"},
                 {"tbParaWizard", 109, "Setup Wizard"},
                 {"tbTopic", 110, "User Manual"},
                 {"tbParaHelp", 111, "Parameter Manual"},
                 {"tbAbout", 112, "About KVR-T SW"},
                 {"tbCascade", 120, "Cascade"},
                 {"tbHorizon", 121, "Tile Horizontally"},
                 {"tbVertical", 122, "Tile Vertically"},
                 {"tbECAM", 115, "E-CAM"},
                 {"tbPrMode", 116, "PR Mode Setup"}};
    // Looks the hint up by number in section Main_F and falls back to the English text of the
    // table. Buttons that are not found are passed over.
    for (const auto& h : hints)
        if (auto* b = findChild<QToolButton*>(h.button)) b->setToolTip(Q(GetFormMsg("Main_F", h.id, h.def)));
}

void TMain_F::ChangeLanguage() {
    // Stored before the texts are read again, so the settings already hold the new language when
    // Reload_INI_File runs.
    SaveLangSW(gLanguage.load());
    // The texts of the language are read again, then every showing window
    // is translated, and the active ones run their activation handler (a
    // window that builds texts of its own when activated builds them anew).
    Reload_INI_File();
    // The main window goes first because its walk also reaches dialogs and tool windows parented
    // to it. The calls below then apply their own sections and have the last word.
    LoadCaptions(this);
    auto activate = [](QWidget* w) {
        // sendEvent delivers at once, so the handler of the window has finished before the next
        // window is translated.
        QEvent e(QEvent::ActivationChange);
        QApplication::sendEvent(w, &e);
    };
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The main window is already done, and a window without an object name has no caption
        // section.
        if (w == this || !w->isVisible() || w->objectName().isEmpty()) continue;
        LoadCaptions(w);
        if (w->isActiveWindow()) activate(w);
    }
    for (auto* sub : m_mdi->subWindowList()) {
        if (!sub->widget() || !sub->isVisible()) continue;
        LoadCaptions(sub->widget());
        if (sub == m_mdi->activeSubWindow()) activate(sub->widget());
    }
    // The pass over the main window has overwritten the tooltips with captions again.
    SetToolBarHints();
}

void TMain_F::ShowSettingsPage(int page) {
    // The page is chosen before the dialog opens. If no dialog of that name exists yet, this step
    // is skipped.
    if (auto* dialog = findChild<QDialog*>("Setting_F"))
        if (auto* pages = dialog->findChild<QTabWidget*>("PageControl1")) pages->setCurrentIndex(page);
    if (showSettingsDialog) showSettingsDialog();
    // Runs when the settings call has returned, so a language chosen there takes effect.
    ChangeLanguage();
}

void TMain_F::muOpenFilesClick() { OpenWithFilter(1); }

void TMain_F::OpenWithFilter(int filter) {
    const QStringList filters = {"All files (*.*)", "Parameter File (*.par *.txt *.docx *.doc *.xlsx *.xls)",
                                 "Scope Data File (*.scp)"};
    // The filters are numbered from 1: 2 selects the parameter files at index 1. The clamp turns 0
    // into 1 and anything above 3 into 3.
    QString selected = filters[std::clamp(filter, 1, 3) - 1];
    QString name = QFileDialog::getOpenFileName(this, QString(), QString(), filters.join(";;"), &selected);
    // An empty name means that the user cancelled.
    if (!name.isEmpty()) OpenAllKindFile(S(name));
}

void TMain_F::OpenAllKindFile(const std::string& fileName) {
    try {
        // Lower case, so that "A.PAR" and "a.par" are treated alike; only the part after the last
        // dot counts.
        const std::string ext = S(QFileInfo(Q(fileName)).suffix().toLower());
        // Parameter files and the exchange files (the content decides
        // whether a .doc or .xls is the newer or the older form).
        const bool para =
            ext == "par" || ext == "txt" || ext == "doc" || ext == "docx" || ext == "xls" || ext == "xlsx";
        // Two branches for each kind: the function if its window has been built, otherwise a
        // message naming what is absent. A .scp file with openScopeFile empty thus ends in "The
        // scope window is not available in this version."
        if (para && openParaList)
            openParaList(fileName);
        else if (para)
            NotBuiltYet("The parameter editor");
        else if (ext == "scp" && openScopeFile)
            openScopeFile(fileName);
        else if (ext == "scp")
            NotBuiltYet("The scope window");
        else if (ext == "ecd" && openEcdFile)
            openEcdFile(fileName);
        else if (ext == "ecd")
            NotBuiltYet("The E-CAM editor");
        else if (ext == "cac" && openCacFile)
            openCacFile(fileName);
        else if (ext == "cac")
            NotBuiltYet("The capture/compare editor");
        else if (ext == "dit" && openDitFile)
            openDitFile(fileName);
        else if (ext == "dit")
            NotBuiltYet("The system analysis window");
        else
            ShowMsg("Unknow File Format!");
    } catch (const std::exception& e) {
        ShowMsg(std::string("OpenAllKindFile() Failed! :") + e.what());
    }
}

void TMain_F::dragEnterEvent(QDragEnterEvent* e) {
    // Without this acceptance Qt sends no drop event, so drags that carry no files or links end
    // here.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TMain_F::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.isEmpty()) return;
    e->acceptProposedAction();
    // Only the first dropped file is opened.
    const std::string name = S(urls.first().toLocalFile());
    // Queued so that the drop is finished first; opening a file can show a message box and would
    // otherwise hold up the program the file was dragged from.
    QMetaObject::invokeMethod(
        this, [this, name] { OpenAllKindFile(name); }, Qt::QueuedConnection);
}

bool TMain_F::SetupDBAlias() {
    std::string err;
    // Points the database alias at the Data folder of the program. The reason for a failure comes
    // back in `err` and is shown to the user.
    if (SetupAlias(gDbAlias, ProgramFile("Data"), &err)) return true;
    ShowMsg("It can't connect to DB! Please set it manually!:\n" + err);
    return false;
}

void TMain_F::muPelmoraClick() {
    std::string err;
    if (!StartProgram("KIVO_Pelmora", {}, &err)) ShowMsg("Open KIVO_Pelmora Failed!");
}

void TMain_F::StartOrRaiseLoader(const char* id, const char* program, int failId, const char* failDefault) {
    // A loader that already runs is brought to the front instead of being started a second time.
    // `failId` picks the message for a failed start from section Main_F.
    if (RaiseRunningInstance(id)) return;
    std::string err;
    if (!StartProgram(program, {}, &err)) ShowMsg(GetFormMsg("Main_F", failId, failDefault));
}

void TMain_F::OpenHelp(const char* topic) {
    (void)topic;  // the viewer gets the file only
    OpenProgramDocument(HelpFileName(gLanguage.load()), true);
}

void TMain_F::muVersionChangeClick() {
    const int lang = gLanguage.load();
    // Languages other than 1 and 2 get the English history.
    const char* doc = lang == 1 ? "CHT_Version.pdf" : lang == 2 ? "CHS_Version.pdf" : "ENG_Version.pdf";
    // A missing or unopenable history is said, not passed over.
    OpenProgramDocument(doc, false);
}

void TMain_F::muSupportClick() {
    const int lang = gLanguage.load();
    IniStore s = IniSettings();
    // Only language 1 has a key of its own; the others share "Url". A missing settings store and
    // an empty entry both end in the message below, which names the key to fill in.
    const char* key = lang == 1 ? "UrlCHT" : "Url";
    const std::string url = s ? s->ReadString("Support", key, "") : "";
    if (url.empty())
        ShowMsg(std::string("No support address is set: give it as [Support] ") + key + "= in KIVO_SOFT.ini.");
    else if (!OpenDocument(url, nullptr))
        ShowMsg("CreateProcess failed.");
}

void TMain_F::actShowDegExecute() {
    const std::string text = gLastCommError.get();
    Log(text);
    ShowMsg(text);
}

void TMain_F::imgOnOffClick() {
    // On-line a click disconnects. Off-line it applies the settings, and if that fails the error
    // is shown first and the settings dialog after it, so the user can correct them. Without the
    // routes set, neither happens.
    if (gOnLine) {
        if (connectRoute) connectRoute(false);
    } else if (applySettingRoute && !applySettingRoute()) {
        ShowMsg(gLastError.get());
        if (showSettingsDialog) showSettingsDialog();
    }
    UnlockCom();
}

void TMain_F::SetOnOffPicture(bool online) {
    QPixmap p = LoadIconPicture(online ? "ON.bmp" : "OFF.bmp");
    // A missing picture is replaced by a word, so the label stays visible and clickable. Setting a
    // text or a picture on a QLabel removes the other one.
    if (p.isNull())
        imgOnOff->setText(online ? "ON" : "OFF");
    else
        imgOnOff->setPixmap(p);
}

// ---------------------------------------------------------------- messages

void TMain_F::OnCommEvent(int kind, int code) {
    // Counting and the debug display come before the early return, so reports received while
    // off-line still appear in the statistics.
    const CCommStats::Result r = gCommStats.Count(kind, code);
    PageControlPrj->ShowCommEvent(kind, code);
    if (r.other) Log("other:" + std::to_string(kind) + ":" + std::to_string(code));
    // A link given up while already off-line (a second report of the same
    // loss, or one during a connection attempt, which says its own failure)
    // is counted only.
    if (!r.goOffline || !gOnLine) return;
    // Called while gOnLine is still set, so it sees the state before the loss.
    if (checkOffLine) checkOffLine();
    // Cleared before the message at the end: a further report handled while the box is open then
    // stops at the test above and does not raise a second box.
    gOnLine = false;
    if (releaseTuningPanel) releaseTuningPanel();
    if (gParaThread) gParaThread->Command = 0;  // ends a running parameter job
    if (auto comm = GetComm()) comm->SetThreadCmd(0);
    SetStatusText(3, "OFF Line");
    SetOnOffPicture(false);
    ShowMsg(GetMsg("Setting_F", 126, "Unable to access device!  Switch to off-line!") + "\n\n" + gLastError.get());
}

void TMain_F::OnGoOffline() {
    if (!gOnLine) return;
    // With a route set, that route does the whole disconnection; the lines below are the least
    // that is needed without one.
    if (connectRoute) {
        connectRoute(false);
        return;
    }
    gOnLine = false;
    SetStatusText(3, "OFF Line");
    SetOnOffPicture(false);
}

void TMain_F::Timer2Timer() {
    if (!gOpenSettingsAtStart) return;
    // Stopped before the dialog opens, because its event loop would otherwise keep the timer
    // firing behind it.
    Timer2->stop();
    gOpenSettingsAtStart = false;
    if (showSettingsDialog) showSettingsDialog();
}

// ---------------------------------------------------------------- closing

void TMain_F::closeEvent(QCloseEvent* e) {
    // Closing is refused while a scope recording runs: ignoring the event keeps the window open
    // and nothing has been released yet.
    if (gScopeRunning.load() == 1) {
        ShowMsg(GetGlobalSysMsg(1, "Scope is Running!"));
        e->ignore();
        return;
    }
    try {
        // A T7 drive gets its usual communication mode back (the connect
        // route switched P3-05 to 1), serialised with running transactions.
        if (gOnLine && gDevice.DeviceTypeCode() == DEV_T7 && LockCom(COMLOCK_MAIN_FORM)) {
            if (auto comm = GetComm()) comm->Write_1(0x030A, 0);
            UnlockCom();
        }
        m_slot.reset();  // gives the instance slot back when this copy held one
        if (gParaThread) {
            // The end command is set before the thread is resumed, so it wakes to that and not to
            // an older job. The object is freed only after WaitFor, when the thread no longer uses
            // it.
            gParaThread->Command = CParaThread::JOB_END;
            gParaThread->Resume();
            gParaThread->Terminate();
            gParaThread->WaitFor();
            gParaThread.reset();
        }
    } catch (const std::exception& ex) {
        // Only noted: a failure while shutting down does not keep the window open.
        gLastError = ex.what();
    }
    SavePlace();
    // Set only after the refusal above is past, so the scope message still appears as a box. From
    // here on InstallMessageBox's handler writes messages to the log.
    m_closing = true;
    e->accept();
}

void TMain_F::FormDestroy() {
    // Lets the closing work run once, and not at all after a failed start.
    if (m_destroyed || m_initFailed) return;
    m_destroyed = true;
    try {
        // The two calls that keep data come before Free_INI_File, which gives up the settings
        // store.
        AddOpenToday();
        SaveBroadCastDevIdx();
        Free_INI_File();
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

}  // namespace kivo
