// The parameter list window: one page per parameter group of a set read from
// the drive or a parameter file, with direct value entry in the grid. The
// parameter worker does the bulk reads and file jobs; the window follows
// them through its MSG_PARA_THREAD events.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "params/ParaThread.h"
#include "platform/msg/Messages.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTextDocument;
class QToolBar;
class QToolButton;

class QMdiArea;
class QMdiSubWindow;

namespace kivo {

class TMain_F;
class TParaForm_F;

// Bit n set while list window instance n (1..31) exists.
extern std::atomic<std::int32_t> gParaListMask;
// Set by the main window's menu entry: the next window loads the
// definitions of the connected drive when it is created.
extern std::atomic<std::uint8_t> gParaListAutoRead;
// The extra identity word (R7S: 0 rotary, 1 linear parameter texts) for
// which the grid texts were last built.
extern std::atomic<std::int32_t> gParaTextMode;

class TParaList_F : public QWidget {
    Q_OBJECT
public:
    // Pages the window holds at most (group pages and the extra pages).
    static constexpr int kMaxPages = 15;

    // `worker` is the program's parameter worker (the main window's).
    explicit TParaList_F(CParaThread* worker, QWidget* parent = nullptr);
    ~TParaList_F() override;

    HWND Handle() const { return m_handle; }

    // Dialog hooks (tests replace them). The file question returns the
    // chosen name or an empty text; the yes/no question true for Yes.
    static std::function<std::string(QWidget* parent, bool save, const std::string& title, const std::string& filter)>
        askFileName;
    static std::function<bool(const std::string& text, const std::string& caption)> askYesNo;
    // Opens a help page (file, topic); false with the reason.
    static std::function<bool(const std::string& file, const std::string& topic, std::string* error)> openHelp;
    // Prints or previews a report (the preview window by default); false
    // with the reason.
    static std::function<bool(QWidget* parent, QTextDocument& report, const std::string& setupTitle,
                              const std::string& previewTitle, std::string* error)>
        printReport;

    // ---- sets and state ----
    PARA_CLASS ParaMain;    // shown and edited
    PARA_CLASS ParaTarget;  // identity an operation aims at
    PARA_CLASS ParaRef;     // second set of a request
    int PageCount = 0;
    std::array<QWidget*, kMaxPages> GroupPage{};
    std::array<QTableWidget*, kMaxPages> GroupGrid{};
    std::int16_t CmpPage = -1, FupPage = -1;
    int CurGroup = 0, CurIndex = 0, CurCol = 0, CurRow = 0;  // CurRow: grid row (parameter position)
    QTableWidget* EditGrid = nullptr;
    bool CurOnFup = false;
    bool EditEnabled = true;
    bool GridEventsOff = false;
    bool SingleReadPending = false;
    int ContentKind = 11;
    std::string FileName;
    std::string SaveName;
    bool DataLoaded = false;
    bool FollowRead = false;
    bool DefaultUsed = false;
    int InstanceNo = 0;
    int CaptionLang = 0;
    int ValueSlots = 1;  // value columns of the grids built
    QPixmap BmpReadOnly, BmpRam, BmpNoFly, BmpReBoot;
    // Compare: the type chosen on the compare page, no difference found yet,
    // the compare-result page's grid.
    int CmpType = 0;
    bool AllEqual = false;
    QTableWidget* CmpGrid = nullptr;
    // Parameters a write or a convert-and-write left unwritten (their names).
    std::vector<std::string> NotWritten;
    int NotWrittenCount = 0;        // as the end of a convert-and-write counts them
    bool CmpRunning = false;        // a compare job was given and has not ended
    bool KpdWriting = false;        // a keypad write was given and has not ended
    int JobEnds = 0;                // (201) events handled so far
    int JobsGiven = 0;              // jobs given that end here so far (each with one 201)
    std::map<int, int> EventCount;  // events handled so far, by code (debug pages)

    // ---- components ----
    QToolBar* ToolBarPara = nullptr;
    QToolButton *tbOpen = nullptr, *tbSave = nullptr, *tbReadPara = nullptr, *tbWritePara = nullptr,
                *tbCmpaPara = nullptr, *tbCverPara = nullptr, *tbConfig = nullptr, *tbParaPrint = nullptr,
                *tbParaDif = nullptr, *tbFUP = nullptr, *tbPW = nullptr, *tbStop = nullptr, *tbHelp = nullptr;
    // Development buttons, never shown.
    QToolButton *tbModelInf = nullptr, *ToolButton4 = nullptr, *ToolButton6 = nullptr, *ToolButton7 = nullptr;
    // The grids' popup menu; the entries of the tool-bar commands are hidden.
    QMenu* popmuPara = nullptr;
    QAction *muOpenParaFile = nullptr, *muSaveParaFile = nullptr, *muReadfromDev = nullptr, *muWritetoDev = nullptr,
            *muCompare = nullptr, *muConvertVersion = nullptr, *muConfig = nullptr, *muPrint = nullptr,
            *muMessageView = nullptr, *CloseCmpResultPage1 = nullptr;
    // The frequently-used-parameter entries of the popup menu.
    QAction *OpenFUP1 = nullptr, *CloseFUP1 = nullptr, *EditFUP1 = nullptr, *AddToFUP = nullptr,
            *DeleteFromFUP1 = nullptr, *Moveup1 = nullptr, *Movedown1 = nullptr, *ReflashFUP1 = nullptr;
    QTabWidget* pgctlPara = nullptr;
    QStatusBar* StatusBar_Para = nullptr;
    std::array<QLabel*, 4> StatusPanel{};
    QProgressBar* pbPara = nullptr;
    QWidget* Panel1 = nullptr;
    QLineEdit* InputEd = nullptr;

    // ---- grid columns (N value slots) ----
    int ColCount() const { return 2 * ValueSlots + 12; }
    int ColUnit() const { return 2 * ValueSlots + 6; }
    int ColMin() const { return 2 * ValueSlots + 8; }
    int ColMax() const { return 2 * ValueSlots + 9; }
    int ColDefault() const { return 2 * ValueSlots + 10; }
    int ColDesc() const { return 2 * ValueSlots + 11; }
    bool IsValueCol(int c) const { return c >= 6 && c < 6 + 2 * ValueSlots && (c - 6) % 2 == 0; }
    bool IsMarkCol(int c) const { return c >= 7 && c < 7 + 2 * ValueSlots && (c - 7) % 2 == 0; }
    static constexpr int kColName = 0, kColCode = 5, kColValue = 6, kColMark = 7;

    // Text of a cell ("" when empty or outside the grid); row = parameter position.
    static QString CellText(const QTableWidget* grid, int row, int col);
    static void SetCellText(QTableWidget* grid, int row, int col, const QString& text);
    // The parameter of a grid row: (group array index, position); false
    // when the row names none.
    bool RowParameter(const QTableWidget* grid, int row, int& group, int& pos) const;

    // Viewport x ranges [left, right) of the columns the pointer's cursor and
    // hint depend on, for the grid they were last computed for; -1 when the
    // column lies outside the viewport.
    struct PTR_RANGE {
        int left = -1, right = -1;
        bool Holds(int x) const { return left >= 0 && x >= left && x < right; }
    };
    struct PTR_RANGES {
        const QTableWidget* grid = nullptr;
        PTR_RANGE code, value, mark, desc;
    };
    PTR_RANGES PtrRanges;

    // ---- pages ----
    bool CreateNew_Page(int position, int rows, bool editable);
    bool Delete_All_Para_Tab();
    // Removes the compare-result page; an extra page behind it moves up.
    void CloseCmpPage();
    // Removes the extra page at position p; a page behind it moves up.
    void CloseExtraPage(int p);
    // Enables or disables the tool bar's commands together; a button is
    // enabled only once its command exists (SetCommand), tbPW only on an R7 set.
    void SetToolBarEnabled(bool enabled);
    // Gives a tool button its command.
    void SetCommand(QToolButton* button, std::function<void()> command);
    static bool HasCommand(const QToolButton* button);
    // Makes group page `page` the active one (the worker's page switch).
    void ShowPage(int page);
    void SetEditEnabled(bool enabled) { EditEnabled = enabled; }
    void SetDefaultUsed(bool used) { DefaultUsed = used; }
    void UpdateCaption();
    void SetParaStatusText(int panel, const std::string& text);
    void FormActivate();

    // ---- the worker ----
    // Waits at most 3000 ms for the worker to be idle and fills its request;
    // false with the reason in gLastError.
    bool PrepareThread();
    // Writes the job code and resumes the worker (after PrepareThread).
    // Gives the read of the drive (job 28) and follows it.
    void StartDriveRead();
    void StartJob(int job);
    void MsgHdlr_ParaRead(int event, std::intptr_t lParam);
    // The events the worker waits on (gUiAck).
    static bool IsAckEvent(int event);

    // ---- commands ----
    bool OpenParameterFiles(const std::string& fileName);
    void StartConfigLoad();
    void tbOpenClick();
    void tbSaveClick();
    void tbReadParaClick();
    void tbStopClick();
    void tbHelpClick();
    void tbModelInfClick();
    void tbWriteParaClick();
    void tbCmpaParaClick();
    void tbCverParaClick();
    void tbConfigClick();
    // The multi-page dialog's password page, once the worker is idle.
    void tbPWClick();
    // The multi-page dialog, given this window's sets.
    TParaForm_F* Dlg();
    void muMessageViewClick();
    void pgctlParaChange();
    void StaticText1Click() {}
    // Definitions of a sample .par file (job 5) with the request as the last
    // one left it.
    void LoadSampleConfig(const std::string& fileName);
    void SetThreadSilent(bool silent);
    void ToolButton4Click();
    void ToolButton6Click();
    void ToolButton7Click();

    // ---- printing (ParaList_Print.cpp) ----
    void tbParaPrintClick();
    void tbParaDifClick();
    // Fills the print buffer table with every parameter of ParaMain (only
    // those whose value differs from the default with `changedOnly`), in one
    // transaction; false with the reason in gLastError (the table then holds
    // what it held before).
    bool AddParaToDBForPrint(bool changedOnly = false);
    // The report of the print buffer as a document with its heading texts.
    void BuildParaReport(QTextDocument& doc, bool difference);

    // ---- frequently used parameters (ParaList_FUP.cpp) ----
    bool CreateFUP();
    void OpenOftenParOften();
    bool SaveFUP();
    void tbFUPClick();
    void OpenFUP1Click();
    void AddToFUPClick();
    void DeleteFromFUP1Click();
    void Moveup1Click();
    void Movedown1Click();
    void CloseFUP1Click();
    void EditFUP1Click();
    void popmuParaPopup();

    // ---- grid and direct entry ----
    void SelectCell(QTableWidget* grid, int col, int row);
    void GridHelpDblClick(QTableWidget* grid, int col, int row);
    // Cursor and hint for the pointer at viewport x of a grid.
    void GridMouseMove(QTableWidget* grid, int x);
    // Recomputes PtrRanges for a grid after it scrolled.
    void strgdTopLeftChanged(QTableWidget* grid);
    // Converts, checks, stores and (write) writes one value; false on failure
    // (the failure has been shown).
    bool SetParaValue(int group, int pos, const std::string& text, bool write);
    void InputEdKeyUp(int key);
    void InputEdExit();
    void InputEdDblClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void BuildForm();
    void BuildPrintAndFupCommands();
    // Appends a copy of row `row` of group page `page` to the FUP page.
    void AppendFupRow(int page, int row);
    // The first row of the group page named by `name` ("P1 - 01") whose name
    // cell equals it (upper-cased when `ignoreCase`); false when none.
    bool FindGroupRow(const std::string& name, bool ignoreCase, int& page, int& row) const;
    QTableWidget* FupGrid() const;
    void LoadIcons();
    void FormClose();
    bool Refused(bool needsDrive);
    void ShowEditor(QTableWidget* grid, int col, int row);
    void HideEditor();
    QTableWidget* FindFupRow(const QString& name, int& row) const;

    // The worker has taken the file being opened: the window gives up what
    // it showed.
    void TakeOpenedFile();
    void ParaRead_Init_Gp(int count);
    void ParaRead_Get_Conf(int g, int i);
    void ParaRead_Get_Para(int g, int i);
    void ParaRead_Get_Para_V1002(int g, int indexNumber);
    void ParaWrite_CommChanged();
    void ComputePtrRanges(QTableWidget* grid);
    void RebuildTexts();
    void ParaRead_Drv_Config_OK();
    void ParaRead_DB_Config_OK();
    void ParaRead_OK();
    void ParaRead_Failed(int cause);
    void ParaWrite_Item(int g, int i, bool written);
    void TrimRows();

    // Compare, conversion and write reports.
    void ParaComp_Get_Para(int g, int i);
    void ParaComp_Model();
    void ParaComp_File(std::intptr_t lParam);
    void ParaComp_Finish(int notRead);
    void ParaComp_Failed(int cause);
    void ParaCvt_Default(int g, int i);
    void ParaCvt_AskUser(int g, int i);
    void ParaWriteAll_Note(int g, int i);
    void ParaWriteAll_NotWritten(int g, int i);
    void ParaWrite_OK();
    void ParaCvtWrite_Report();
    void AddCmpRow(QTableWidget* grid, int row, const QString& mark, const QString& desc);
    // A convert, convert-and-write or definition load replaces the working
    // set: the old one is kept in ParaRef and comes back, with its pages and
    // state, unless the chain of jobs ends with the new set in place.
    void BeginReplace(int successEvent);
    void ReplaceEvent(int event);
    void ReplaceJobEnd();
    void RestoreSet();
    // Pages and rows of every group of ParaMain, from the set itself.
    void ShowSetPages();
    // Waits at most 3000 ms for the worker to be idle.
    bool ThreadWait();
    // The E-CAM note of Save (page 109).
    void ShowECamSaveNote();
    std::string MismatchText() const;
    // The value slots a .par file (every axis) or an exchange file (the
    // first value) of the set carries, as a mask (bit s: slot s).
    unsigned SavedSlots(int saveJob) const;
    // The refusal (`what` and the names) while a parameter that `counts`
    // takes holds no known value in a slot of `slotMask`; "" when none does.
    std::string UnreadRefusal(const std::string& what, unsigned slotMask,
                              const std::function<bool(const CPara_Info&)>& counts = {}) const;
    // A single write of the set's values to the drive: "" when the connected
    // drive is of the set's type, else why not (as Write All refuses).
    std::string SingleWriteRefusal();

    CParaThread* m_worker = nullptr;
    HWND m_handle = 0;
    // After the sets: a job still working for the window goes before they do.
    CParaRequests m_requests;
    int m_editCol = -1, m_editRow = -1;
    QTableWidget* m_editGrid = nullptr;
    bool m_enterHandled = false;
    bool m_closed = false;
    bool m_openPending = false;      // a file is being opened, not yet taken
    bool m_valuesFromDrive = false;  // the last job given reads the values from the drive
    std::vector<std::string> m_notRead;  // the parameters that read did not get (event 20)
    bool m_activatePending = false;  // an activation came while a job ran
    // A read from the drive under way: where it has got to (the parameter
    // after the last one placed, and the text that names it), whether it
    // completed, and what the window held before it, for a read that ends
    // before it replaced the set.
    struct READ_STATE {
        bool running = false, complete = false;
        int group = 0, pos = 0;
        std::string where;
        bool oldDataLoaded = false;
        int oldContentKind = 11;
        std::string oldFileName;
    } m_read;
    void ReadProgress(int g, int pos, int n);
    // The end of a read that did not complete: the pages and values read
    // stay, every other value shows what the set kept of the one before, the
    // set is marked incomplete, and the user is told where it stopped. A set
    // the worker gave back whole comes back with its pages and state.
    void ReadIncomplete();
    std::string ReadStopText() const { return m_read.where; }
    // The value cells of every group page, from the set.
    void ShowSetValues();
    // The project pane's line of the last read that stopped ("" for none);
    // it goes once the set is whole again.
    std::string m_stopLine;
    void ForgetReadStop();
    std::string m_openName;
    int m_cmpLastPage = -1, m_cvtLastPage = -1;
    bool m_replacePending = false, m_replaceOk = false;
    int m_replaceSuccess = 0;
    bool m_oldDataLoaded = false;
    int m_oldContentKind = 11;
    std::string m_oldSaveName;
};

// The names the list's Open and Save take: .par and the exchange files.
inline constexpr const char* kParaFileFilter =
    "Parameter Files (*.par *.txt *.docx *.doc *.xlsx *.xls);;Parameter File [ *.par ] (*.par *.PAR);;"
    "Text File (*.txt);;Word Document (*.docx *.doc);;Excel Workbook (*.xlsx *.xls);;All [*.*] (*)";
// True for an extension (lower case, no dot) the list opens.
bool IsParaFileExt(const std::string& ext);
// The save job of a file name (21 .par, 22 .txt, 23 Word, 24 Excel; 0 for
// another name) and the name it is saved under: the Word and Excel files
// are written as .docx and .xlsx, so a .doc or .xls name gets that ending.
std::string ExchangeSaveName(const std::string& name, int& job);

// Wires the main window's "Parameter List" entry, its tool button and the
// .par route of OpenAllKindFile to parameter list windows in its MDI area.
void ConnectParaList(TMain_F& main);
// Opens (or shows) the parameter list window of the main window; with a file
// name the window opens that file.
TParaList_F* OpenParaListWindow(TMain_F& main, const std::string& fileName);
// Adds a parameter editor to the MDI area and shows it at its preferred
// size, kept inside the area's visible part.
QMdiSubWindow* ShowParaChild(QMdiArea& area, QWidget* form, QSize preferred);

}  // namespace kivo
