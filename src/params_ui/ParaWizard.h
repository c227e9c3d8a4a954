// The parameter set-up wizard: an MDI window with a parameter set of its
// own that leads through the parameters one control mode needs (DI/DO
// functions, general, position, speed, torque, limits, internal position
// commands). New Edit starts from the series' definition defaults, Open
// from a file, Read from the drive; Write sends the checked fields, Save
// writes a file. Every load, write and save is a job of the parameter
// worker; closing the window cancels a running job and waits for the worker
// to let go of the window's sets.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "params/ParaThread.h"
#include "params/Para_ds.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolButton;

namespace kivo {

class TMain_F;
class TRadioGroup;
class TCategoryButtons;
class TCategoryList;

class TParaWizard_F : public QWidget {
    Q_OBJECT
public:
    explicit TParaWizard_F(CParaThread* worker, QWidget* parent = nullptr);
    ~TParaWizard_F() override;

    // Tests answer the file dialogs and the yes/no question here.
    static std::function<std::string(bool save)> askFileName;
    static std::function<bool(const std::string& text)> askYesNo;

    // Tool bar commands.
    void tbNewEditClick();
    void tbOpenClick();
    void tbReadClick();
    void tbWriteClick();
    void tbSaveClick();
    void tbStopClick();
    void tbHelpClick();
    bool OpenParaFile(const std::string& name);
    bool LockParaThread();
    void EnableToolBar(bool on);
    void FormActivate();

    // Lists and pages.
    void FillControlModes();
    void BuildPages();
    void FillDioFunctions();
    // The DI/O list: each row stays beside its button; the extended inputs
    // stay folded outside the 32-bit series.
    void cbDIOAfterDrawButton(int category, int index);
    void cbDIOCategoryCollapase(int category, bool collapsed);
    void cbCtlModeChange();
    void actSetDefaultExecute();
    void ShowPulseTypePicture(int code);
    void Image12Click();
    // Checks.
    void CheckAllInputs();
    int CheckParaRange(int group, int index, const std::string& text);
    void edP144Exit();
    // Worker events.
    void OnParaThreadMessage(int w, std::intptr_t l);
    void Timer1Timer();

    HWND Handle() const { return m_handle; }

    // Sets (owned; the worker's request block names them).
    PARA_CLASS ParaWork, ParaDevice, ParaAux;

    std::int32_t LoadState = 0;
    bool SetOpened = false;
    std::int32_t OpKind = 0;
    std::int16_t CtlModeCode = 0;
    std::int16_t PulseTypeCode = -1;
    int LastLanguage = 0;
    int DiCount = 0, DoCount = 0, DiFuncCount = 0, DoFuncCount = 0;
    std::string InputErrors;
    int WriteFailures = 0;  // event 21 of the running write
    std::string OpenedName;
    // Parameters (group number, index) of the last drive read that hold no
    // value of the drive: their fields show blank, and Write and Save refuse
    // while they would send or keep one, until it is read or typed. Only the
    // plain fields and the DI/DO function lists are typed; the parameters
    // made of several choices (P1-00 .. P1-03) need a read.
    std::set<std::pair<int, int>> Unread;

    // Frame.
    QToolButton *tbSave, *tbOpen, *tbNewEdit, *tbRead, *tbWrite, *tbHelp, *tbStop;
    QProgressBar* ProgressBar1;
    TCategoryButtons *cbMain, *cbMain_T7;
    QGroupBox* gbCtlMode;
    QComboBox* cbCtlMode;
    QLabel *lbInfo1, *stMark;
    QTabWidget* pcCtlMode;
    QStatusBar* StatusBar1;
    QTimer* Timer1;
    QTextEdit* Memo1;
    // Pages (by index 0..7).
    std::array<QWidget*, 8> Pages{};
    // DI/O rows: 14 DI, then 6 DO, each beside its button of cbDIO
    // (categories DI, EDI, DO).
    TCategoryList* cbDIO = nullptr;
    std::array<QGroupBox*, 20> RowBox{};
    std::array<QComboBox*, 14> DiFunc{};
    std::array<QComboBox*, 6> DoFunc{};
    std::array<QRadioButton*, 14> DiContactA{}, DiContactB{};
    std::array<QRadioButton*, 6> DoContactA{}, DoContactB{};
    // Fields: every edit box by its name (edP142 ...) and the range labels.
    QLineEdit* Edit(const char* name) const;
    QLabel* Label(const char* name) const;
    std::array<QLineEdit*, 32> ParEdit{};
    // General page.
    QRadioButton *rbCCW, *rbCW, *rbOABP, *rbOABN, *rbP146Y0, *rbP146Y1;
    TRadioGroup* gbP103X;
    QGroupBox *gbTFLT, *gbTCM;
    QRadioButton *rbTFLTN, *rbTFLTY;
    // Position page.
    QLabel *Image12, *lbP100Xt, *lbP100Zt, *lbRG1, *lbRG2, *lbRG3, *lbRG4, *lbGear, *stMn2, *stMn3, *stMn4;
    TRadioGroup *rgP100Y, *rgP100_U;
    QRadioButton *rbPFLTY, *rbPFLTN;
    QGroupBox *gbGR, *gbGR3, *gbGR4;
    // Speed page.
    QRadioButton *rbSFLTN, *rbSFLTY, *rbTSLN, *rbTSLY;
    QGroupBox* GroupBox4;
    // Speed and torque limits.
    TRadioGroup *gpP102_X, *gpP102_Y;
    // PR page.
    QWidget* paPr;
    QLabel *stPrInf, *Image2;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void BuildForm();
    QWidget* BuildDioPage();
    void Refuse(const std::string& text);
    bool ThreadWait();
    void ParaRead_OK();
    void ParaRead_DB_Config_OK();
    void ParaRead_Failed(std::intptr_t cause);
    CPara_Info* Find(int group, int index);
    void ShowField(const CPara_Info& p, const char* edit, const char* label);
    void CheckField(int group, int index, const char* edit);
    void PutLimitGroups(bool onTorquePage);
    // The unread parameters among `params`, as the refusal that names them
    // (empty: none).
    std::string UnreadRefusal(const std::set<std::pair<int, int>>& params) const;
    void NoteDriveRead();
    void BlankUnreadFields();
    void Typed(int group, int index);
    std::pair<int, int> ParamOfEdit(const QString& name) const;
    char DecimalSep() const;

    CParaThread* m_worker;
    HWND m_handle = 0;
    // The running read from the drive: the positions (group array index,
    // position) it read and the parameters (group number, index) it said it
    // could not read.
    bool m_driveRead = false;
    std::set<std::pair<int, int>> m_readItems, m_failedItems;
    // The parameters the last check went through: what a Write would send.
    std::set<std::pair<int, int>> m_checked;
    // After the sets: a job still working for the window goes before they do.
    CParaRequests m_requests;
};

// Opens the wizard in the main window's work area, or shows the one that is
// open; wired by ConnectParaList.
TParaWizard_F* OpenParaWizardWindow(TMain_F& main);

}  // namespace kivo
