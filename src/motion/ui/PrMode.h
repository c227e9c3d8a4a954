// The PR path editor: the paths PR#01..PR#63 of an R7 drive, the speed and
// time tables they use, the global settings and the homing definition, on
// five pages switched by the tree on the left. The window works on its own
// parameter set, which the parameter worker fills (caller kind 3) and the
// pages' checks change; it writes pages to the drive itself.
#pragma once

#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "motion/PrMode_ds.h"
#include "params/ParaThread.h"
#include "platform/msg/Messages.h"
#include "platform/sync/TimeOut.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace kivo {

class TCategoryList;
class TMain_F;
class TRadioGroup;

class TPrMode_F : public QWidget {
    Q_OBJECT
public:
    // `worker` is the program's parameter worker (the main window's).
    explicit TPrMode_F(CParaThread* worker, QWidget* parent = nullptr);
    ~TPrMode_F() override;

    HWND Handle() const { return m_handle; }
    // The window refused itself at creation (panel open, worker busy): it
    // closes at once.
    bool Refused() const { return m_refused; }

    // ---- life cycle ----
    void FormActivate();
    void FormDeactivate();

    // ---- paths (words of the current path) ----
    void ShowPrPars(int n);
    bool CheckInput_PRmode();  // throws PrInputError
    bool Write_PRmode();       // throws PrInputError with gLastError
    bool Write_PRmode_ALL();   // false with gLastError
    // ---- the settings pages ----
    void ShowADSDPars();
    void ShowGlobalPars();
    void ShowHomingPars();
    bool CheckInput_ADSD();
    bool CheckInput_Global();
    bool CheckInput_Homing();
    bool Write_ADSD();
    bool Write_Global();
    bool Write_Homing();
    bool RunWriter(bool (CPrWriter::*write)());
    // Runs `work` on a thread of its own while this thread keeps the window
    // painted and calls `follow` every 20 ms and once at the end; the tree,
    // the pages and the tool bar take no input meanwhile.
    void RunAside(const std::function<void()>& work, const std::function<void()>& follow);

    // ---- tree and pages ----
    void cbMainSelectedItemChange(int category, int index);
    void pcSetChange();
    void bbPreClick();
    void bbNextClick();
    void CollapAll1Click();
    void ExpandAll1Click();
    void cbMainCategoryCollapase(int category, bool collapsed);
    void cbSPDCategoryCollapase(int category, bool collapsed);
    void cbHomeCategoryCollapase(TCategoryList* list, int category, bool collapsed);
    void cbP5_04_XChange();
    void cbPathTypeChange();
    void cbPR_GPChange(bool source);
    void cbPR_IXChange(bool source);
    void cbPR_IXDropDown(bool source);
    void cbPr_ACCChange();
    void rgOPT_INSClick();
    void edPr_IDX1Change();
    void cbDestTypeChange();
    void cbSourTypeChange();
    // A WRITE path's value entered through the single-parameter dialog.
    void edPr_DataDblClick();

    // ---- tree display and page edits ----
    void SetTreeCaption(int category, int item, int type, bool mark);
    std::string FormatParaValue(int group, int index, std::int64_t value);
    void Trace(const std::string& text);
    void MarkPage(bool& flag, int category, int item);
    void ckP5_08Click();
    void ckP5_09Click();
    void cbSPDButtonClicked(int category);
    void edTableClick(int table);
    void edMarkEnter();
    void edMarkKeyUp();
    void Memo1KeyDown(int key, bool ctrl);
    void BitBtn2Click();
    void Label1Click();
    void ToolButton4Click();
    // The path symbol of a path button, drawn by the tree after the button.
    void cbMainAfterDrawButton(QPainter& p, const QRect& r, int category, int index);

    // ---- worker requests ----
    bool PrepareParaThread(PARA_CLASS* target);
    void tbNewEditClick();
    void tbOpenClick();
    bool OpenPrFile(const std::string& name);
    void tbLoadFromDrvClick();
    void tbSaveClick();
    void OnParaThreadMsg(int event, std::intptr_t value);
    void ParaRead_Fail(int cause);
    void ParaRead_OK();
    void ParaRead_Get_Para(int g, int i);
    void ParaRead_Get_Para_V1002(int g, int i);
    void ParaRead_Drv_Config_OK();
    void ParaRead_DB_Config_OK();
    void Timer1Timer();
    // ---- writes to the drive ----
    void bbDownloadClick();
    void tbWriteToDrvClick();
    // ---- clipboard and reordering ----
    void copy1Click();
    void paste1Click();
    void delete1Click();
    void insert1Click();
    void moveup1Click();
    void movedown1Click();
    void cbMainKeyUp(int key, bool ctrl);

    // ---- drive tools ----
    void bbReadPrPathClick();
    void cbEnablePrMonClick();
    void TimerMonPrTimer();
    void bbP507StartClick();
    void bbP507StopClick();
    void bbPrIdxPosWizardClick();
    void DownP252Click();
    void tbPWClick();
    void tbStopClick();
    void tbHelpClick();
    // Files dropped on the window: the first one is opened.
    void WMDropFiles(const std::vector<std::string>& names);

    // The parameters of the shown set that the last load from the drive did
    // not read ("P5-55"), in set order; they keep what the window held
    // before and are not written until read again or typed.
    std::vector<std::string> UnreadNames() const;

    // Reads the PR page into the page struct of the core.
    PR_PAGE ReadPrPage() const;

    // A Yes/No question in the window's message box (titled with the product);
    // true for Yes. The hook, when set, answers instead.
    bool AskYesNo(const std::string& text);

    // ---- hooks (tests replace them) ----
    static std::function<bool(const std::string& text)> askYesNo;
    // The file dialogs (open: save false); the chosen name or an empty text.
    static std::function<std::string(QWidget* parent, bool save, const std::string& filter)> askFileName;
    // The multi-page parameter dialog (OpenParaDlg of the program's dialog when unset).
    static std::function<int(int code)> openParaDlg;
    // The help topic of a window id (OpenHelpTopic when unset).
    static std::function<void(int id)> openHelp;

    // ---- components ----
    TCategoryList* cbMain = nullptr;
    TCategoryList *cbSPD = nullptr, *cbGlobal = nullptr, *cbHome = nullptr, *cbMode = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton *tbSave = nullptr, *tbOpen = nullptr, *tbNewEdit = nullptr, *tbLoadFromDrv = nullptr,
                *tbWriteToDrv = nullptr, *tbHelp = nullptr, *tbPW = nullptr, *tbStop = nullptr;
    QLabel* stVer = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTabWidget* pcSet = nullptr;
    QWidget *tsSPD_TIME = nullptr, *tsGlobal = nullptr, *tsHome = nullptr, *tsPrMode = nullptr, *tsRoute = nullptr;
    QWidget* Panel1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QCheckBox* cbEnablePrMon = nullptr;
    QLineEdit* edP507 = nullptr;
    QPushButton *bbP507Start = nullptr, *bbP507Stop = nullptr, *bbPrIdxPosWizard = nullptr, *DownP252 = nullptr;
    QLabel *stNowPrId = nullptr, *stInf = nullptr, *stInf2 = nullptr;
    QLineEdit* edPrP252 = nullptr;
    QPushButton* bbReadPrPath = nullptr;
    QLabel* Panel4 = nullptr;  // the path cursor beside the tree
    QWidget *Panel5 = nullptr, *Panel8 = nullptr;
    QPushButton *bbPre = nullptr, *bbNext = nullptr, *bbDownload = nullptr, *BitBtn2 = nullptr;
    QLabel *stMsg = nullptr, *stMarkSize = nullptr, *lbComment = nullptr;
    QLineEdit* edMark = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTableWidget* dg1 = nullptr;
    QTimer Timer1, TimerMonPr;
    // Speed/Time page
    std::array<QLineEdit*, kPrTableSize> edACC{}, edDLY{}, edSPD{};
    // Global page
    QLineEdit *edP1_44 = nullptr, *edP1_45 = nullptr, *edP5_08 = nullptr, *edP5_09 = nullptr;
    QCheckBox *ckP5_08 = nullptr, *ckP5_09 = nullptr;
    QLabel *stP144 = nullptr, *stP145 = nullptr, *stP508 = nullptr, *stP509 = nullptr;
    std::array<QComboBox*, 6> cbP5_03{};  // PL, NL, SPL, SNL, OVF, STP
    std::array<QComboBox*, 4> cbP5_98{}, cbP5_99{};
    // Homing page
    QComboBox *cbP5_04_X = nullptr, *cbP5_04_Y = nullptr, *cbP5_04_Z = nullptr;
    QLineEdit *edP5_05 = nullptr, *edP5_06 = nullptr, *edP6_01 = nullptr;
    QLabel *stP505 = nullptr, *stP506 = nullptr, *stP601 = nullptr, *stP6_00_Dec2 = nullptr;
    QComboBox *cbP6_00_Path = nullptr, *cbP6_00_Acc = nullptr, *cbP6_00_Dec1 = nullptr, *cbP6_00_Dly = nullptr;
    TRadioGroup* rgP6_00_Boot = nullptr;
    // PR page
    QLabel* stNowPr = nullptr;
    QComboBox* cbPathType = nullptr;
    TRadioGroup *rgOPT_INS = nullptr, *rgOPT_AUTO = nullptr, *rgOPT_UNIT = nullptr, *rgOPT_INC = nullptr,
                *rgOPT_INC_CAP = nullptr, *rgOPT_DIR = nullptr, *rgOPT2_SLOW = nullptr, *rgOPT2_AUTO = nullptr;
    QCheckBox* ckOptBit24 = nullptr;
    QComboBox *cbPr_ACC = nullptr, *cbPr_DEC = nullptr, *cbPr_SPD = nullptr, *cbPr_DLY = nullptr, *cbPr_Path = nullptr;
    QLabel *stAccT = nullptr, *stDecT = nullptr;
    QComboBox *cbDestType = nullptr, *cbPR_GP = nullptr, *cbPR_IX = nullptr;
    QLabel *stP = nullptr, *stP_ = nullptr, *stParDesc_Dest = nullptr;
    QComboBox *cbSourType = nullptr, *cbPR_GP_S = nullptr, *cbPR_IX_S = nullptr, *cbSourceMon = nullptr;
    QLabel *stP_S = nullptr, *stP_S_ = nullptr, *stRange = nullptr;
    QLineEdit* edPr_Data = nullptr;

    // ---- fields ----
    PARA_CLASS paraPr;
    PARA_CLASS paraLoad;       // filled by New, Open and Load; replaces paraPr when the request ended well
    bool bParaLoaded = false;  // the set's loaded flag
    int nDataState = 0;        // 1 New, 2 drive, 3 file; + 100 when complete
    bool bModGlobal = false, bModTime = false, bModHome = false, bModPr = false;
    int nNowPrNo = 1;
    int nNowG = 6, nNowP = 2;
    int nNowPrType = 0;
    CTimeOut IdleWait;
    int nPrJob = 0;
    bool bJobDone = false;
    bool bClosingBusy = false;
    bool bWritingAll = false;  // a write runs on its own thread: the window does not close or change the set
    bool bFilling = false;
    bool bMarkEmpty = false;
    int nHomeDec2 = 0;
    int nCopyPrNo = -1;
    std::uint32_t nCopyDef = 0;
    std::int32_t nCopyData = 0;
    int nCursorRefIndex = 0, nCursorRefTop = 0;
    DeviceID PwDevice{};  // the drive the password tool found

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void BuildForm();
    void BuildSpeedTimePage();
    void BuildGlobalPage();
    void BuildHomingPage();
    void BuildPrPage();
    void LoadListCaptions();
    void FillMonItems();
    // Fills a list with the 16 entries of a table.
    void FillTableList(QComboBox* cb, PrTable t);
    // The refresh of a tree button after a writer: the path or page keeps its
    // mark while a record of it is still marked.
    void RefreshAfterWrite(int category, int item);
    bool PageStillMarked(int category, int item);
    // Leaves the page shown (its check); false when refused (the message shown).
    bool LeavePage(int& leftCat, int& leftBtn);
    std::string DataCaption() const;
    void OnMessage(const MSG& m);
    void StartJob(int job);
    void StartLoad(int job, int state);
    void EndLoad();
    void ClearTreeMarks();
    bool WritePartChosen(int part) const;
    void AfterPathCommand(const std::vector<int>& changed);
    void MovePath(bool up);
    void BuildTools();
    // Puts the path cursor beside the button of path v.
    void PlacePrCursor(int v);
    // Closing: the timers stop, and a path this window started that still
    // runs is stopped.
    void StopTools();

    CParaThread* m_worker;
    HWND m_handle = 0;
    bool m_refused = false;
    bool m_skipLeave = false;                  // previous/next already took the page in
    int m_prevSelCat = -1, m_prevSelBtn = -1;  // the tree button selected before the change
    int m_monLanguage = -1;                    // language the monitor-item list was filled for
    int m_rememberY = -1, m_rememberZ = -1;
    bool m_loadPending = false, m_loadOk = false, m_loadFailed = false;
    // A load's value items: (group, position) its value events covered,
    // (group, index) it named as not read, and whether a read failed.
    std::set<std::pair<int, int>> m_loadCovered, m_loadNamed;
    bool m_loadItemFailed = false;
    std::set<std::pair<int, int>> m_loadUnread;  // (group, index) of paraLoad not read
    std::set<std::pair<int, int>> m_unread;      // (group, index) of paraPr not read from the drive
    void NoteLoadUnread();
    // Gives the unread parameters of the set they keep the window's old values.
    void KeepOldForUnread(const PARA_CLASS& old);
    // Refuses (PrInputError) a write whose parameters hold an unread value.
    void RefuseUnread(const std::vector<std::pair<int, int>>& params) const;
    // A page check: the unread parameters whose value it changed are typed.
    template <class Check>
    bool TakeTyped(Check&& check);
    // P<group>-<index> was typed or read: its value is no longer unread.
    void Known(int group, int index) { m_unread.erase({group, index}); }
    int m_loadState = 0;
    bool m_monBusy = false;  // the monitor switch's click is being handled
    bool m_ranPath = false;  // Run started a path that no Stop has ended
    // Last: it releases the worker's hold on paraPr before the set is freed.
    std::unique_ptr<CParaRequests> m_requests;
};

// The main window's "PrMode Setting" and its tool button.
TPrMode_F* OpenPrModeWindow(TMain_F& main);
void ConnectPrMode(TMain_F& main);

}  // namespace kivo
