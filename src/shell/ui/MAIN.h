// The MDI main window of KIVO_Soft.
#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "shell/MainState.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;

namespace kivo {

class CParaThread;
class CScpRThread;
class TAppBackgroundThread;
class TMonThread;
class TKIVO_R_About_F;
class TMainDebugPages;
class TMainGod_F;
class CInstanceSlots;

std::uint32_t MainHandle();
// Makes ShowMsg show a modal message box in the user-interface thread,
// whatever thread calls it (a worker does not wait for the box).
void InstallMessageBox();

class TMain_F : public QMainWindow {
    Q_OBJECT
public:
    explicit TMain_F(QWidget* parent = nullptr);
    ~TMain_F() override;

    // Program-wide workers, created suspended.
    std::unique_ptr<TAppBackgroundThread> gBgThread;
    std::unique_ptr<CParaThread> gParaThread;
    std::unique_ptr<TMonThread> gMonThread;
    std::unique_ptr<CScpRThread> gScopeThread;

    bool InitFailed() const { return m_initFailed; }
    bool HoldsInstanceSlot() const;
    // From the accepted close on: no window is left to hold a message box.
    bool Closing() const { return m_closing; }

    // Messages of the drive link and of other programs.
    void OnCommEvent(int kind, int code);
    void OnGoOffline();

    void ChangeLanguage();
    // "Comm" and "Language Set": the settings dialog on page 0 or 1, then
    // the language switch.
    void ShowSettingsPage(int page);
    void SetToolBarHints();
    void OpenAllKindFile(const std::string& fileName);
    bool SetupDBAlias();
    void ShowMsgPanel(bool show);
    void SetProjectPanel(bool show);
    void N19Click();  // "Show Message"
    // "Tile Horizontally" (Qt::Horizontal: the windows one above the other)
    // and "Tile Vertically" (Qt::Vertical: side by side).
    void TileSubWindows(Qt::Orientation bands);

    // The modal settings dialog; the start-up timer opens it once.
    std::function<void()> showSettingsDialog;
    // Opens (or shows) the parameter list window; with a file name it opens
    // that .par file ("Parameter List" entry, its tool button, OpenAllKindFile).
    std::function<void(const std::string& fileName)> openParaList;
    // Opens the parameter set-up wizard (or shows the open one).
    std::function<void()> openParaWizard;
    // Opens (or shows) the gain tuning window ("Gain / Jog", "Servo Tuning", the gain tool button).
    std::function<void()> openGainJog;
    // Closes the gain window's control panel and ends its tuning run (link lost, going off-line).
    std::function<void()> releaseTuningPanel;
    // Opens (or shows) the cam editor ("E-CAM" and its tool button).
    std::function<void()> openECam;
    // Opens (or shows) the cam editor and reads a .ecd file into it.
    std::function<void(const std::string& fileName)> openEcdFile;
    // Opens (or shows) the scope window ("Data Scope" and its tool button).
    std::function<void()> openScope;
    // Opens (or shows) the scope window and loads a .scp file into it.
    std::function<void(const std::string& fileName)> openScopeFile;
    // The developer options' "Open FFT Extention Item" reaches the FFT analyser.
    std::function<void(bool on)> showFftExtItems;
    // Opens (or shows) the status monitor ("Status Monitor" and its tool button).
    std::function<void()> openMonState;
    // Opens (or shows) the alarm viewer ("Alarm Information", the alarm tool button).
    std::function<void()> openAlarm;
    // Opens (or shows) the digital I/O window ("DI/O Diagnostic", the DIO tool button).
    std::function<void()> openDIO;
    // Opens (or shows) the PR path editor ("PrMode Setting" and its tool button).
    std::function<void()> openPrMode;
    // Opens (or shows) the capture/compare window ("Capture/Compare" and its tool button).
    std::function<void()> openCapCmp;
    // Opens (or shows) the capture/compare window and reads a .cac file into it.
    std::function<void(const std::string& fileName)> openCacFile;
    // Opens (or shows) the analog input zeroing window ("Analog input offset zeroing").
    std::function<void()> openAnalogZero;
    // Opens (or shows) the developer tools window ("KIVO Tool").
    std::function<void()> openKIVOTools;
    // Opens (or shows) the motor parameter editor ("Motor Analysis", "Motor Parameter Editor").
    std::function<void()> openMotorEditor;
    // Opens (or shows) the system analysis window ("System Analysis") and a .dit file in it.
    std::function<void()> openSysDist;
    std::function<void(const std::string& fileName)> openDitFile;
    // Opens (or shows) the Z-position adjustment ("Z-pos adjustment").
    std::function<void()> openZadjust;
    // Opens (or shows) the definition database tool ("Para. Cfg. Tool").
    std::function<void()> openParaConfgTool;
    // Opens (or shows) the encoder bar-code editor ("Encoder Edit").
    std::function<void()> openEncoderRW;
    // The settings dialog's routes: the USB route with its on/off choice set
    // to `online` (F3, F4, the on/off picture while on-line, MSG_GO_OFFLINE),
    // its OK (the on/off picture while off-line), and checking its OFF-line
    // button when the link fails.
    std::function<int(bool online)> connectRoute;
    std::function<bool()> applySettingRoute;
    std::function<void()> checkOffLine;

    void SetOnOffPicture(bool online);
    // Shows the main window where it was when the program last ended (kept
    // in KIVO_SOFT.ini), or maximised over `area` the first time; never
    // larger than `area`, the screen's work area. Saved again at close.
    void PlaceOnScreen(const QRect& area);
    void SavePlace();

    QMdiArea* mdiArea() const { return m_mdi; }
    QLabel* statusPanel(int i) const { return m_panels[static_cast<size_t>(i)]; }
    QPlainTextEdit* memoMsg() const { return MemoMSG; }
    QPlainTextEdit* errMemo() const { return meErrMsg; }
    QWidget* projectPane() const { return PanelPrj; }
    QWidget* messagePane() const { return paMsg; }
    TKIVO_R_About_F* aboutBox() const { return m_about; }
    TMainDebugPages* debugPages() const { return PageControlPrj; }
    // F2: shows or hides the debug pages.
    void actDebugInfExecute();

    // Ctrl+Alt+G: the developer options dialog, then the hidden menus.
    void actGodExecute();
    TMainGod_F* godDialog() const { return MainGod_F; }
    // Shows the developer options dialog modally and returns its result.
    std::function<int()> execGodDialog;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildMenus();
    void BuildToolBars();
    void BuildPanes();
    void BuildStatusBar();
    void InstallRoutines();
    void Timer2Timer();
    void FormDestroy();
    void LayoutStatusPanels();
    void FitProjectPane();
    // A tool window shown for the first time lies inside the window area.
    void FitSubWindow(QMdiSubWindow* sub);
    void StartOrRaiseLoader(const char* id, const char* program, int failId, const char* failDefault);
    void OpenHelp(const char* topic);

    QAction* Act(QMenu* menu, const char* name, const char* caption, void (TMain_F::*slot)() = nullptr);
    QToolButton* Tool(QToolBar* bar, const char* name, const char* caption, QAction* same = nullptr);

    void muOpenFilesClick();
    void OpenWithFilter(int filter);
    void muPelmoraClick();
    void muVersionChangeClick();
    void muSupportClick();
    void actShowDegExecute();
    void imgOnOffClick();

    QMdiArea* m_mdi = nullptr;
    QWidget* PanelPrj = nullptr;
    QPlainTextEdit* MemoMSG = nullptr;
    QWidget* m_prjBody = nullptr;  // holds the memo while the debug pages are hidden
    QLabel* m_prjCaption = nullptr;
    TMainDebugPages* PageControlPrj = nullptr;
    QWidget* paMsg = nullptr;
    QPlainTextEdit* meErrMsg = nullptr;
    QSplitter* m_vsplit = nullptr;
    QSplitter* m_hsplit = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QToolButton* m_prjToggle = nullptr;
    QLabel* imgOnOff = nullptr;
    QAction* muProject = nullptr;
    QAction* muCapCmp = nullptr;
    QMenu* muBurn = nullptr;
    std::array<QLabel*, 5> m_panels{};
    QRect m_screenArea;         // the work area the window was placed in
    int m_msgPaneHeight = 150;  // the message pane's height, as the user last set it
    QTimer* Timer2 = nullptr;
    TKIVO_R_About_F* m_about = nullptr;
    TMainGod_F* MainGod_F = nullptr;
    std::unique_ptr<CInstanceSlots> m_slot;
    bool m_initFailed = false;
    std::atomic<bool> m_debugVisible{false};
    bool m_closing = false;
    bool m_destroyed = false;
    std::uint32_t m_msgTarget = 0;
    friend std::uint32_t MainHandle();
};

// The main window of the run (null before it is built and after it is gone).
TMain_F* MainForm();
// Its message handle: the reader thread posts MSG_COMM_EVENT here, other
// programs MSG_GO_OFFLINE (0 when there is no main window).
std::uint32_t MainHandle();

// A tool window shown once: when its flag says it is open, brings that
// window to the front (restored when minimised) and returns it; null when
// none is open.
template <class Form>
Form* RaiseToolWindow(TMain_F& main, FormId id) {
    if (!FormOpen(id)) return nullptr;
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
        if (auto* f = qobject_cast<Form*>(sub->widget())) {
            if (sub->isMinimized()) sub->showNormal();
            sub->show();
            main.mdiArea()->setActiveSubWindow(sub);
            return f;
        }
    return nullptr;
}

// Puts a new tool window into the window area at `pos`, freed when it closes.
inline QMdiSubWindow* AddToolWindow(TMain_F& main, QWidget* form, QPoint pos) {
    QMdiSubWindow* sub = main.mdiArea()->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->move(pos);
    return sub;
}

// Puts `form` into the window area at `pos` (freed on close), runs its
// FormActivate() whenever it becomes the active child (and FormDeactivate(),
// where it has one, when another child does), shows and activates it.
template <class Form>
QMdiSubWindow* ShowActivatedToolWindow(TMain_F& main, Form* form, QPoint pos) {
    QMdiSubWindow* sub = AddToolWindow(main, form, pos);
    QObject::connect(main.mdiArea(), &QMdiArea::subWindowActivated, form, [form, sub](QMdiSubWindow* w) {
        if (w == sub)
            form->FormActivate();
        else if constexpr (requires { form->FormDeactivate(); })
            form->FormDeactivate();
    });
    sub->show();
    main.mdiArea()->setActiveSubWindow(sub);
    return sub;
}

// Opens such a tool window: brings the open one to the front, or makes a new
// `Form` and shows it at `pos`.
template <class Form>
Form* OpenActivatedToolWindow(TMain_F& main, FormId id, QPoint pos = QPoint(10, 10)) {
    if (auto* open = RaiseToolWindow<Form>(main, id)) return open;
    auto* form = new Form;
    ShowActivatedToolWindow(main, form, pos);
    return form;
}

}  // namespace kivo
