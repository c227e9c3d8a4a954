// The capture/compare window of an R7 drive: the capture and compare
// settings with their value tables on the page "Capture/Compare", the drive's
// data array with its areas and block commands on the page "Data Array
// Editor", and the .cac file. The model and the drive exchanges are the
// core's (motion/CapCmp_ds.h); the window shows them.
//
// Files: CapCmp.cpp (life cycle, tables, file), CapCmp_Array.cpp (the data
// array page and the reads it shares with the capture/compare page),
// CapCmp_Sheet.cpp (the controls of the capture/compare page and their sheet).
#pragma once

#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "motion/CapCmp_ds.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace kivo {

class TCategoryList;
class TMain_F;
class TRadioGroup;

class TCapCmp_F : public QWidget {
    Q_OBJECT
public:
    explicit TCapCmp_F(QWidget* parent = nullptr);
    ~TCapCmp_F() override;

    // ---- life cycle ----
    void FormActivate();

    // ---- tables and the capture/compare page ----
    bool InitCAPAry(int n);
    bool InitCMPAry(int n);
    bool InitDataAry(int n);
    bool ShowCAP(int mode);  // bit 1 the settings, bit 2 the table; the status always
    bool ShowCMP(int mode);
    // The enable glyph and status text of a control word's bit 0.
    void ShowCapStatus();
    void ShowCmpStatus();

    // ---- file ----
    void tbNewEditClick();
    void tbOpenClick();
    void tbSaveClick();
    bool OpenCacFile(const std::string& name);
    bool ReadCacFile(const std::string& name);
    bool WriteCacFile(const std::string& name);
    void stP538Click();
    void stP558Click();

    // ---- info line ----
    bool ShowInfo(int kind, bool append, const std::string& text);
    std::string InfoText() const;

    // ---- the data array page ----
    bool CheckArrayAreas();
    bool ShowDataArray(bool withAreas);
    bool ReadDataArray(bool withAreas);
    void bbReadAryClick();
    void bbReflashAryClick();
    void bbWriteAryClick();
    void bbDownAryClick();
    bool bbBurnToROMClick();
    void Timer2Timer();
    void bbCMP_CreakeClick();
    void tbPWClick();
    void cbP539X1Click();
    // The area colours and overlap notes of the grid (after a show or a parameter change).
    void PaintAreas();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void rgActionClick();
    void bbUpClick();
    void bbDownClick();
    void bbOkClick();
    void bbClearAryClick();

    // ---- reads and the parameter write shared with the capture/compare page ----
    // Capture (compare) settings and, with mode bit 2, the table from the
    // drive; resize sizes the table to the amount read. The range labels follow.
    bool Get_CAP_Data(int mode, bool resize);
    bool Get_CMP_Data(int mode, bool resize);
    // One parameter from a text; its line goes to the info line and gLastError.
    bool DownloadPara(int group, int index, const std::string& text);

    // ---- the capture/compare page's drive commands (CapCmp_Online.cpp) ----
    bool StopUpgradeTimer();  // remembers in bUpgradeWasOn whether it ran
    void bbReadCAPClick();
    void bbReadCMPClick();
    void bbWriteCAPClick();
    void bbWriteCMPClick();
    void bbRefeshCapAryClick();
    void bbRefeshCmpAryClick();
    void tbLoadFromDrvClick();
    void bbWriteCMParyClick();
    void bbCAPonClick();
    void bbCMPonClick();
    void cbCAPonlineClick();  // both on-line boxes
    void tmrUpgradeTimer();
    void stInfoDblClick();
    // 2 while an enable button ticked its on-line box; 0 otherwise.
    std::int16_t nCapAutoWatch = 0, nCmpAutoWatch = 0;
    bool bUpgradeWasOn = false;

    // The model the window shows (the window owns it).
    CAP_CMP_MODEL model;
    // Burn state.
    std::chrono::steady_clock::time_point dwBurnStart{};
    bool bBurnDone = false;
    bool bBurnRunning = false;

    // Questions and file names the window asks for (set by tests; the
    // window's own dialogs when unset).
    std::function<bool(const std::string& text, const std::string& title)> askYesNo;
    std::function<std::string(bool save)> askFileName;
    std::function<int(int code)> openParaDlg;

    // ---- controls ----
    QToolBar* ToolBar1 = nullptr;
    QToolButton *tbSave = nullptr, *tbOpen = nullptr, *tbNewEdit = nullptr, *tbLoadFromDrv = nullptr,
                *tbWriteToDrv = nullptr, *tbPW = nullptr;
    QTabWidget* pcPage = nullptr;
    QWidget *tsCAC = nullptr, *tsAry = nullptr;
    QLabel* stInfo = nullptr;

    // Capture/compare page: the value grids on the left, the settings sheet beside them.
    QWidget* paDataAry = nullptr;
    QTableWidget *sgCAP = nullptr, *sgCMP = nullptr;
    QPushButton *bbRefeshCapAry = nullptr, *bbRefeshCmpAry = nullptr, *bbWriteCMPary = nullptr;
    // The settings sheet's place in the page (CapCmp_Sheet.cpp fills it).
    QWidget* paSheet = nullptr;
    TCategoryList* cbCAPCMP = nullptr;
    QLineEdit *edP536 = nullptr, *edP537 = nullptr, *edP538 = nullptr, *edP576 = nullptr, *edP539U = nullptr;
    QLabel *stP536_range = nullptr, *stP538 = nullptr, *stP539U = nullptr, *stP539U_unit = nullptr,
           *stCapStatus = nullptr;
    QGroupBox* gbP539X = nullptr;
    QCheckBox *cbP539X1 = nullptr, *cbP539X2 = nullptr, *cbP539X3 = nullptr, *cbCAPonline = nullptr;
    TRadioGroup *rgP539Y = nullptr, *rgP539Z = nullptr;
    QPushButton *bbCAPon = nullptr, *bbReadCAP = nullptr, *bbWriteCAP = nullptr, *bbCAP_OK = nullptr;
    QLineEdit *edP556 = nullptr, *edP557 = nullptr, *edP558 = nullptr, *edP559CBA = nullptr;
    QLabel *stP556_range = nullptr, *stP558 = nullptr, *stP559CBA = nullptr, *stP559CBA_unit = nullptr,
           *stCmpStatus = nullptr;
    QGroupBox* gbP559X = nullptr;
    QCheckBox *cbP559X1 = nullptr, *cbP559X2 = nullptr, *cbCMPonline = nullptr;
    TRadioGroup *rgP559Y = nullptr, *rgP559Z = nullptr;
    QPushButton *bbCMPon = nullptr, *bbReadCMP = nullptr, *bbWriteCMP = nullptr, *bbCMP_Creake = nullptr;

    // Data array page.
    QLineEdit *edPP510 = nullptr, *edPP511 = nullptr, *edPP512 = nullptr, *edPP513 = nullptr, *edPP536 = nullptr,
              *edPP538 = nullptr, *edPP556 = nullptr, *edPP558 = nullptr, *edPP581 = nullptr, *edPP582 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *bbWriteAry = nullptr, *bbReadAry = nullptr,
                *bbBurnToROM = nullptr, *bbReflashAry = nullptr, *bbDownAry = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTableWidget* sgDataAry = nullptr;
    TRadioGroup* rgAction = nullptr;
    QGroupBox *gbSrc = nullptr, *gbDet = nullptr;
    QLineEdit *edSrcS = nullptr, *edSrcE = nullptr, *edDetS = nullptr, *edDetE = nullptr, *edN = nullptr;
    QPushButton *bbUp = nullptr, *bbDown = nullptr, *bbOk = nullptr, *bbClearAry = nullptr;

    // Timers: the burn's progress, and the on-line monitoring of the
    // capture/compare page (200 ms, started by its switches).
    QTimer Timer2;
    QTimer tmrUpgrade;

protected:
    // The count labels answer a click.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    void BuildCapCmpSheet();  // CapCmp_Sheet.cpp
    QWidget* BuildArrayPage();
    void ShowTable(QTableWidget* grid, std::int32_t start, const std::vector<std::int32_t>& vals);
    std::vector<std::string> GridValues() const;
    void SetGridValues(const std::vector<std::string>& vals);
    void GoToElement(QLineEdit* edit);
    void GridEdited(int row, int column);
    bool Ask(const std::string& text, const std::string& title);
    CAC_SAVE_TEXTS SaveTexts() const;
    void RangeLabels(const std::string& text);
    void Failed(const std::string& text);  // red on the info line
    // A command's failure with the drive: in a box, unless the main window
    // said meanwhile that the port was lost (it shows that in its own box;
    // the failure then goes on the info line). `lossSaidBefore`: the loss was
    // already said when the command started (its failure gets its box).
    void DriveFailed(const std::string& text, bool lossSaidBefore);
    void ConnectOnline();                  // CapCmp_Online.cpp
    // The control word of the capture (compare) write with every text of
    // that write checked; false with the refusal.
    bool CheckedWord(bool capture, std::int32_t& word, std::string& err);
    void EnableSwitch(bool capture);
    // One parameter of a settings write; the field takes the text's value
    // after a write that went through, and *report gets its line.
    bool PutPara(int index, QLineEdit* e, std::int32_t& field, std::string* report);
    // The settings, tables and array from the drive, shown (Load, Reflah).
    bool ReadAndShowAll(bool resize);
    bool m_filling = false;
    bool m_inTimer2 = false;
};

// Opens the window (or shows the open one).
TCapCmp_F* OpenCapCmpWindow(TMain_F& main);
// Gives the main window its "Capture/Compare" command and its .cac opener.
void ConnectCapCmp(TMain_F& main);

}  // namespace kivo
