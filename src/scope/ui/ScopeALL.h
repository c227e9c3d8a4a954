// The oscilloscope window: up to four channels recorded by the capture
// thread (R, R+, RT, T) or by the drive link's sample stream (R7, R7S, T7),
// drawn while they arrive and redrawn whole when a capture ends. An MDI
// child of the main window, one instance.
//
// The window owns the four channel records and their queues. While a
// capture runs the capture thread or the link's reader fills the queues;
// the window only reads them, in its message handler. It cannot close while
// a capture runs, and a polled capture is stopped by the thread's own end
// events before the window lets go of the queues.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/DeviceID.h"
#include "link/ScpStop.h"
#include "link/Scope_ds.h"
#include "platform/msg/Messages.h"
#include "scope/ScopeDraw.h"
#include "scope/ScopeFile.h"
#include "scope/ScopeEnvelope.h"
#include "scope/ScopeItems.h"
#include "scope/ScopeRun.h"
#include "scope/ScopeTypes.h"
#include "scope/ScopeView.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QTableView;
class QTableWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;
class QSlider;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolButton;

namespace kivo {

class TMain_F;
class TScopeFFT_F;
class TMonThread;
class CScpRThread;
class CMotorIdent;

class CRadioGroup;
class CStatusText;

// The plot surface: shows the window's image and hands on mouse events.
class CScopeImage : public QWidget {
    Q_OBJECT
public:
    explicit CScopeImage(QWidget* parent);
    QImage image;
    std::function<void(QMouseEvent*)> onPress, onMove, onRelease, onDouble;
    std::function<void(QPainter&)> overlay;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

struct SCOPE_RECT {
    int Left = 60, Top = 15, Right = 710, Bottom = 315;
};

class TScopeALL_F : public QWidget {
    Q_OBJECT
public:
    TScopeALL_F(CScpRThread* thread, TMonThread* monThread, QWidget* parent = nullptr);
    ~TScopeALL_F() override;

    bool Failed() const { return m_failed; }
    // Sizes the MDI frame to the content, inside the main window's area.
    void FitWindowArea();
    // The content's own size (the scroll area alone would ask for little).
    QSize sizeHint() const override;

    // ---- records ----
    std::array<CSCP_CHITEM_II, 4> Ch;
    std::array<CQueue_Short, 4> Que;
    std::array<CScopeEnvelope, 4> Env;
    CSCP_INF ScpInf;
    std::int64_t nQueSize = 4000;
    double dDSP_Data_Ts = 1.0;
    int nBaseCh = 0;
    int nShownCount = 0;
    DeviceID Device;
    STREAM_STARTED Stream;
    CSCP_STOP StopRec;
    CScopeStopRun StopRun;
    int MCnt = 0;
    bool bSettingUp = false;
    bool bHas32Bit = false;
    bool bDebugInf = false;
    int nXCh = -1, nYCh = -1, nHoverCh = -1;
    double dCatchMs = 0;
    bool bLongTerm = false;
    CViewHistory ViewHistory;
    SCOPE_CONTROLS Controls;

    // ---- geometry and colours ----
    SCOPE_RECT SCRLOC;
    SCOPE_RECT XYLOC{0, 0, 0, 0};
    int nPlotW = 650, nPlotH = 300, nXYSide = 0;
    std::int32_t clPlotBk = 0x804000;
    std::int32_t clImage = 0x000000;
    std::int32_t clGrid = 0xC0C0C0;
    std::int32_t clRep = 0x0000FF;

    // ---- components ----
    QToolButton *tbOpen = nullptr, *tbSave = nullptr, *tbShowALL = nullptr, *tbShowALLAdjust = nullptr;
    QToolButton *tbZoomIn = nullptr, *tbZoomOut = nullptr, *tbPrivous = nullptr, *tbShiftLeft = nullptr;
    QToolButton *tbShiftRight = nullptr, *tbShiftUp = nullptr, *tbShiftDown = nullptr, *tbPrinter = nullptr;
    QToolButton *tbSecBuff = nullptr, *tbClear = nullptr, *tbHelp = nullptr;
    QScrollArea* sbContent = nullptr;     // all but the status bar
    QVBoxLayout* ContentLayout = nullptr;  // its layout
    QPushButton* bbRun = nullptr;
    QComboBox* cbScopeType = nullptr;
    QLabel* stState = nullptr;
    QLineEdit* edTitle = nullptr;
    CScopeImage* imgScope = nullptr;
    QWidget* paImg = nullptr;
    std::array<QGroupBox*, 4> gbCh{};
    std::array<QCheckBox*, 4> ckCh{};
    std::array<QComboBox*, 4> cbxCh{};
    std::array<QCheckBox*, 4> ckByAddr{};
    std::array<QCheckBox*, 4> ck32bit{};
    std::array<QPushButton*, 4> paClCh{};
    std::array<QLabel*, 4> stData{};
    std::array<QLabel*, 4> stR{};
    std::array<QLabel*, 4> stHEX{};
    std::array<QCheckBox*, 4> cbCH_F{};
    QPushButton *paBKclr = nullptr, *paIMGclr = nullptr, *paGridLine = nullptr, *paClRep = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QWidget *tbMsg = nullptr, *tbTrigSetting = nullptr, *tsScpOptA2 = nullptr, *tsScpOptTrig = nullptr;
    QWidget *tbFineTune = nullptr, *tbProper = nullptr, *tsRep = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QProgressBar* pgBarScp = nullptr;
    QStatusBar* StatusBar_Scope = nullptr;
    CStatusText *stPanel0 = nullptr, *stPanel1 = nullptr;  // the status bar's two texts
    QCheckBox *cbHighBaud = nullptr, *ckOldScp = nullptr, *ckHi_Baud = nullptr;
    CRadioGroup* rgHRate = nullptr;
    QLineEdit* edLScpTime = nullptr;
    QSlider* tbFreq = nullptr;
    QLineEdit* edFreq = nullptr;
    QLabel* lbFreq = nullptr;
    CRadioGroup* rdogpTrig = nullptr;
    QLineEdit *edRPM_R = nullptr, *edRPM_F = nullptr;
    QCheckBox* cbxLongTerm = nullptr;
    QGroupBox* gpStopCondi = nullptr;
    QCheckBox* cbEnableStopMode = nullptr;
    CRadioGroup *rdgpChannel = nullptr, *rdgpOperation = nullptr;
    QLineEdit *edValue = nullptr, *edLastingTime = nullptr;
    QCheckBox* cbEnableRep = nullptr;
    CRadioGroup *rgRep = nullptr, *rgRepDrawWay = nullptr, *rgSameCoordinate = nullptr;
    QLineEdit* edRepV = nullptr;
    QCheckBox *cbShowGridLine = nullptr, *cbImgRamge = nullptr, *cbKeepSameSize = nullptr, *cbFineTune = nullptr;
    QCheckBox *cbXYimg = nullptr, *ckFFT = nullptr, *cbM_SCP = nullptr;
    QMenu* pmBackNext = nullptr;
    QLabel* lbLBaudTime = nullptr;
    QCheckBox *ckByTime = nullptr, *ckByValue = nullptr;
    QPushButton* btTimeTune = nullptr;
    // Assign Range: per channel start(ms), end(ms), Max, Min.
    std::array<std::array<QLineEdit*, 4>, 4> edRange{};
    QPushButton* BitBtn1 = nullptr;
    QLabel* lbTmrInf = nullptr;
    QTimer* tmrMON_H = nullptr;
    QLabel *stTime = nullptr, *stInterval = nullptr;
    QCheckBox *cbShowInPoint = nullptr, *cbDoFFTavg = nullptr, *cbNotSendP308 = nullptr;
    QLineEdit *edShiftOffset = nullptr, *edZoomMultiple = nullptr;
    QPlainTextEdit* Memo3 = nullptr;
    QPushButton *bbFindRepPoint = nullptr, *bbShowPoints = nullptr, *bbMinusPoint = nullptr;
    QLabel* stMinusInf = nullptr;
    QWidget* paButton = nullptr;
    QPushButton* bbPanelHide = nullptr;

    // ---- cursors and view commands ----
    int nDownX = 0, nDownY = 0;
    SCOPE_RECT rcDrag{0, 0, 0, 0};
    bool bMouseDrag = false;
    bool bImageFresh = true;
    std::array<QPoint, 4> Markers{QPoint(-1, -1), QPoint(-1, -1), QPoint(-1, -1), QPoint(-1, -1)};
    std::array<QImage, 4> MarkerBitmaps;
    QPoint ptLastMove{-1, -1};
    int nShiftOffset = 200, nZoomMultiple = 120;
    // The spectrum window of the drag span (the main window's; null: none)
    // and whether it is shown modally (tests draw it without showing it).
    TScopeFFT_F* SpectrumWindow = nullptr;
    bool SpectrumModal = true;
    void imgScopeMouseDown(int x, int y);
    void imgScopeMouseMove(int x, int y);
    void imgScopeMouseUp(int x, int y);
    void imgScopeDblClick();
    void Refresh_Relative_Info();
    void ZoomInExecute();
    void ZoomOutExecute();
    void actPriviousExecute();
    void ShiftRightExecute();
    void ShiftLeftExecute();
    void ShiftUpExecute();
    void ShiftDownExecute();
    void btTimeTuneClick();
    void bbFindRepPointClick();
    void bbShowPointsClick();
    void bbMinusPointClick();
    void cbNotSendP308Click();
    void bbPanelHideClick();

    // ---- the side option panel ----
    // The header above the panel: section 0 folds the panel (image 19:
    // narrow, 20: open), section 1 turns auto-hide on (image 22) and off (21).
    QWidget *paSCPfnt = nullptr, *hcSCP_Head = nullptr;
    std::array<QToolButton*, 2> hcSections{};
    std::array<int, 2> hcImages{19, 21};
    int nPanelWidth = -1;  // the width the panel was last given or seen at
    bool AutoHide() const { return hcImages[1] == 22; }
    void hcSCP_HeadSectionClick(int section);
    void paSCPfntResize();
    void PageControl2MouseMove();
    void SetPanelWidth(int w);
    // ---- developer trace ----
    // The grid the trace rows go to (the main window's sgI when null).
    QTableWidget* debugGrid = nullptr;
    // Writes column 0 of `row` while the developer information is on.
    void DebugRow(int row, const std::string& text);

    // ---- life ----
    void FormActivate();
    // ---- run control ----
    void bbRunClick();
    void OnScopeMessage(int event, std::intptr_t value);
    void MsgHdlr_Event(int sub);
    void tbClearClick();
    // Sets the time factor (the input box's value); false with the text shown.
    bool SetTimeFactor(const std::string& text);
    // The factor the next recording takes: 1 on a type of a fixed capacity,
    // whatever was set for an earlier type.
    int TimeFactorInForce() const;
    void tbSecBuffClick();
    // ---- drawing ----
    void ClearScopeImage();
    void DrawDSPData(int refresh);
    bool DrawBackGridLine();
    void Calculate_d_X_d_Y();
    void Calculate_d_X_d_Y_XY_chart();
    void DrawDSPData_StdContinue();
    void DrawDSPData_Continue();
    void DrawXYchart();
    void DrawTimeScale();
    void DrawValueScale();
    void ShowChannelCaption(int refresh);
    void tbShowALLClick();
    void tbShowALLAdjustClick();
    void ViewHistoryItemClick(const std::string& caption);
    void PushViewHistory(const VIEW_ENTRY& v);
    void RebuildViewHistoryMenu();
    void SetToolHints();
    void ShowStoppedState();
    void LayoutScopeImage();
    void cbShowGridLineClick();
    void cbScopeTypeChange();
    void SetupChannelsForType();
    // The channel controls <-> the widgets.
    void ReadControls();
    void ApplyControls();
    std::array<CSCP_CHITEM_II*, 4> Items();
    std::array<const CSCP_CHITEM_II*, 4> Items() const;
    // ---- the .scp file ----
    std::string asBaseCaption = "Scope";  // the caption at the last activation
    std::string asFileName;               // the file last saved or loaded
    SCOPE_FILE_IN FileInput() const;
    bool SaveScopeFile(const std::string& fileName);
    bool SaveScopeBitmap(const std::string& fileName);
    // Reads and checks the file whole, then takes its recording; false with
    // the message chain in gLastError and the window as it was.
    bool ReadScopeFile(const std::string& fileName);
    bool LoadScopeFile(const std::string& fileName);
    void tbOpenClick();
    void OpenChosenFile(const std::string& name);
    void tbSaveClick();
    bool SaveChosenFile(const std::string& name);

    // ---- exports and developer tools ----
    QMenu* popmuScope = nullptr;
    QAction *pmSaveBMP = nullptr, *mpDataTxt = nullptr, *acSaveDataOnlyNow = nullptr, *SaveasExcel1 = nullptr;
    QAction *muParameterSetting = nullptr, *muServoTuning = nullptr;
    QTabWidget* PageControl1 = nullptr;  // the developer pages
    QWidget *TabSheet5 = nullptr, *TabSheet6 = nullptr, *TabSheet8 = nullptr;
    QCheckBox* CheckBox4 = nullptr;  // "Save Scp File as INI Files"
    QLabel* Label15 = nullptr;
    QPushButton* Button1 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QTableView *sgV = nullptr, *sgTv = nullptr;
    std::string asTextName;  // the text dialog's last file name
    // The item names the exports write (GetSysMsg of each channel).
    std::array<std::string, 4> ItemNames() const;
    void actSaveDataTxtExecute();
    bool SaveDataTxtTo(const std::string& name);
    void acSaveDataOnlyNowClick();
    bool SaveDataOnlyNowTo(const std::string& name);
    void SaveasExcel1Click();
    bool SaveAsExcelTo(const std::string& name);
    void actSaveBMPExecute();
    bool SaveBMPTo(const std::string& name);
    void tbPrinterClick() { PrintScope(); }
    void PrintScope();
    // The printed page in a preview window (the print button's menu), from
    // which it can be printed as well.
    void PrintScopePreview();
    // Paints the page; false when the painter cannot start.
    bool PaintScopePage(QPrinter& printer);
    // Prepares the printer (the print dialog); false: cancelled. Tests set
    // a printer of their own here.
    std::function<bool(QPrinter&)> choosePrinter;
    void sgVDblClick();
    void sgVSelectCell(int col, int row);
    void QueInf(QTableWidget* sgI);
    void DumpQueueData(QTableWidget* sgV1);
    void ToolButton4Click();
    void tbHelpClick();
    void Label15Click();
    void Button1Click() {}

    // ---- options ----
    void paClCh1Click(const std::string& panel);
    void ApplyPanelColour(const std::string& panel, std::int32_t bgr);
    std::int32_t PanelColour(const std::string& panel) const;
    void tbFreqChange();
    void edFreqKeyUp();
    void cbHighBaudClick();
    void rgHRateClick();
    void ckOldScpClick();
    // What the rate boxes show and allow as they are ticked, whoever ticked
    // them: the click handlers and the code that sets them.
    void ShowRateOptions();
    void actOldScopeExecute();
    void cbFineTuneClick();
    void paImgResize();
    void cbImgRamgeClick();
    void BitBtn1Click();
    void cbEnableStopModeClick();
    // The stop controls usable exactly while "Enable Stop Condition" is ticked.
    void EnableStopControls();
    void tmrMON_HTimer();
    void actDataInfExecute();
    void ToolButton12Click();
    void ToolButton13Click();
    void Button2Click();
    std::vector<std::string> DumpChannels() const;
    std::vector<std::string> DumpSetting() const;
    std::vector<std::string> DumpChannelInfo() const;
    // ---- motor identification (ScopeALL_Ident.cpp) ----
    std::shared_ptr<CMotorIdent> Ident;
    QToolButton* ToolButton15 = nullptr;
    void ToolButton15Click();
    // The last error a drawing routine stored (as the Part's last-error text).
    std::string LastDrawError;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool Guard() const;
    bool InChannelChoice(int i) const;
    bool TimeSelected(int i) const;
    bool ValueSelected(int i) const;
    void ShowSpanSpectrum();
    void PaintOverlay(QPainter& p);
    bool ReadZoomFactor(int& out);
    bool ReadShiftOffset();
    void Zoom(bool in);
    static bool ParseNumber(const std::string& text, double& out);
    void BuildForm();
    QWidget* BuildChannelBox(int i);
    QWidget* BuildOptions();
    QWidget* BuildSidePanelHeader(QWidget* panel);
    void BuildExportCommands();
    bool CheckStartEnd(std::int32_t& ns, std::int32_t& ne);
    bool CheckMaxMin(bool b32, std::int64_t& mx, std::int64_t& mn);
    void MouseDown(int x, int y, std::string& code);
    void MouseMove(int x, int y);
    void MouseUp(std::string& code);
    void DragDone(std::string& code);
    void RelativeInfo();
    void HookSidePanel();
    void RunStart();
    // `here`: the stream-off goes out on this thread before RunStop returns
    // (the identification's chain writes the drive right after it).
    void RunStop(bool here = false);
    void StopByCondition();
    void NewSamples(std::intptr_t value);
    void NewSamplesType1(std::intptr_t value);
    void SetStateColour(std::int32_t bgr, const std::string& text = std::string());
    // A failure of a capture: in a box, or, when the main window has said the
    // lost port in its own box already, in the message page and status bar.
    void SayFailure(const std::string& text);
    void ApplyPanelColours();
    PLOT_IMAGE Plot();
    TRACE_VIEW ViewOf(int i) const;
    bool ReadRunEntries(std::string& error);
    bool QueueReady(int i) const { return i >= 0 && i < 4 && Que[static_cast<std::size_t>(i)].Count() > 0; }
    void SyncEnvelopes();
    void SetupIdent();
    void IdentSetChannels(int set);
    bool IdentSpectrum(const std::vector<float>& i, const std::vector<float>& v, std::vector<double>& mi,
                       std::vector<double>& mv);
    void IdentRunStopped();
    void IdentStopConditionEnded();
    bool IdentNewSamples(std::int32_t count);  // true when the KE stop rule ended the capture
    bool m_identRun = false;                   // the identification presses Run itself

    CScpRThread* m_thread = nullptr;
    TMonThread* m_monThread = nullptr;
    HWND m_handle = 0;
    bool m_failed = false;
    bool m_closed = false;
    std::array<int, 4> m_lastY{};
    // Entries of the last Run, read before any drive write.
    struct RUN_ENTRIES {
        double stopValue = 0;
        int lasting = 20000;
        int rpmR = 0, rpmF = 0;
        int lowBaudMs = 1;
        int repValue = 0;
    } m_entries;
};

// The stop-condition dialog (made at program start; nothing shows it yet).
class TScopeStop_F : public QDialog {
    Q_OBJECT
public:
    explicit TScopeStop_F(QWidget* parent = nullptr);
    std::int32_t Channel = 0, Operation = 0, LastingMs = 0;
    double Value = 0;
    void FormActivate();
    // Reads the controls back; false (the dialog stays) with the text shown.
    bool bbOKClick();
    CRadioGroup *rdgpChannel = nullptr, *rdgpOperation = nullptr;
    QLineEdit *edValue = nullptr, *edLastingTime = nullptr;
    QPushButton* bbOK = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

// The main window's "Data Scope" command.
TScopeALL_F* OpenScopeWindow(TMain_F& main);
void ConnectScope(TMain_F& main);

}  // namespace kivo
