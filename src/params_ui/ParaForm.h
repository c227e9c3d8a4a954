// The multi-page parameter dialog: one modal dialog with a page per small
// question that a window asks in the middle of a command (definition source,
// compare type, target version, a value a conversion could not carry over,
// write option, register test, frequently used parameters, ...). Created once
// at program start; OpenParaDlg(code) shows the page of the code and returns
// the modal result. The pages keep their controls between openings; callers
// read them after the call.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "params/ParaThread.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTextEdit;

namespace kivo {

class TRadioGroup;

// Modal results of the pages.
enum PARA_DLG_RESULT : int {
    PDLG_OK = 1,
    PDLG_CANCEL = 2,
    PDLG_VERSION_DIFF = 5,
    PDLG_YES = 6,
    PDLG_NO = 7,  // also a page that could not be set up
};

class TParaForm_F : public QDialog {
    Q_OBJECT
public:
    explicit TParaForm_F(QWidget* parent = nullptr);
    ~TParaForm_F() override;

    // Shows the page of `code` modally and returns the result; 7 (after the
    // "Failed! Type=" message) when the page cannot be set up or the code
    // names no page.
    int OpenParaDlg(int code);
    // Runs in place of the modal loop when set (tests): gets the dialog after
    // the page's set-up and returns the result.
    static std::function<int(TParaForm_F& form, int code)> showModal;
    // The code of the page shown last (0 before the first opening).
    int CurrentCode() const { return m_code; }

    // Page 103: the stored versions of WorkPara's series into cbxVersion.
    void FillTargetVersions();
    // Page 103: the chosen version as a number; 0 (reason in gLastError)
    // when the text is no version.
    int GetSelectedVersion();
    // Page 104: the conversion's parameter, old and new, and the note.
    void ShowConversionValue();
    // Page 104: "Enter".
    void BitBtn1Click();
    // Page 101: the versions of the chosen series into cbVer.
    void FillConfigVersions();
    // Page 301: "Select All" and the four write-range boxes.
    void cbPrWriteAllClick();
    void cbPrWriteClick();
    // Page 501: the interval and gear boxes, and the gear calculation.
    void cbIntervalClick();
    void cbCaleEgearClick();
    void bbCaleGearClick();
    // Page 110: reads the password state of the connected drive.
    void RefreshPasswordState();
    void bbNewPWClick();
    void bbClearPWClick();
    void bbReflashClick();
    // Page 111: the chosen register operation.
    void RegOperClick();
    // Page 112 actions.
    void lbGPClick();
    void lbPNClick();
    void AddFup();
    void DeleteSelectedFup();
    void lbFUPDblClick();
    // Page 100: "Detail".
    void bbShowDetailClick();
    // Page 106: the model information of the set (gModelInfo).
    void ShowModelInfo();
    void UpdateKeypadNameMask();
    void bbModelOkClick();
    // Page 107: OK when Edit1 holds a keypad file name.
    void bbKpdInputOkClick();

    // ---- fields ----
    std::int32_t CvtMin = 0;
    std::int32_t CvtMax = 0;
    PARA_CLASS* WorkPara = nullptr;  // the working set of the window that prepared a job last
    PARA_CLASS* RefPara = nullptr;   // its second set
    // A window whose sets go away calls this, so the dialog never keeps
    // pointers into freed sets.
    void ForgetSets(const PARA_CLASS* work, const PARA_CLASS* ref) {
        if (WorkPara == work || WorkPara == ref) WorkPara = nullptr;
        if (RefPara == work || RefPara == ref) RefPara = nullptr;
    }
    std::uint8_t PwState = 0;
    MODEL_INFO EditModelInfo{};
    std::int16_t WizardChoice = -1;
    // The cam editor's L range shown on page 201 (the editor sets it).
    double ECamLMin = 0, ECamLMax = 0;

    // ---- components ----
    QLabel* stCap = nullptr;
    QStackedWidget* pcType = nullptr;
    // 100
    QWidget* tsMsg = nullptr;
    QLabel* stMainErr = nullptr;
    QPushButton *bbShowDetail = nullptr, *BitBtn7 = nullptr;
    // 101
    QWidget* tsParCfg = nullptr;
    QGroupBox* gbCfgSrc = nullptr;
    QRadioButton *rbSpec = nullptr, *rbFile = nullptr, *rbServo = nullptr;
    QComboBox *cbSeries = nullptr, *cbVer = nullptr;
    QLabel* stParCfgMark = nullptr;
    QPushButton *bbOK = nullptr, *bbCancel = nullptr;
    // 102
    QWidget* tsParCmp = nullptr;
    TRadioGroup* rgCmpType = nullptr;
    QLineEdit* edFile = nullptr;
    QPushButton *bbFile = nullptr, *OKBtn = nullptr, *CancelBtn = nullptr;
    // 103
    QWidget* tsParChgVer = nullptr;
    TRadioGroup* rdgpCvtVersion = nullptr;
    QComboBox* cbxVersion = nullptr;
    QPushButton *BitBtn2 = nullptr, *BitBtn3 = nullptr;
    // 104
    QWidget* tsParCvtUser = nullptr;
    QTextEdit* reMsg = nullptr;
    QGroupBox *grpbxNew = nullptr, *grpbxOld = nullptr;
    QLabel *stName = nullptr, *stCode = nullptr, *stVal = nullptr, *stUnit = nullptr, *stRange = nullptr,
           *stSign = nullptr, *stHex = nullptr;
    QLabel *stOldName = nullptr, *stOldCode = nullptr, *stOldVal = nullptr, *stOldUnit = nullptr, *stOldRange = nullptr,
           *stOldSign = nullptr, *stOldHex = nullptr;
    QLabel* stNew = nullptr;
    QLineEdit* edVal = nullptr;
    QPushButton *BitBtn1 = nullptr, *bbDefault = nullptr;
    QCheckBox* cbUseDef = nullptr;
    // 105
    QWidget* tsParWrite = nullptr;
    TRadioGroup* rdgpOption = nullptr;
    QPushButton *bbWriteOk = nullptr, *bbWriteCanl = nullptr;
    // 106
    QWidget* tsModel = nullptr;
    // 107: the keypad file name.
    QWidget* tsKpdInput = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton *bbKpdInputOk = nullptr, *Button2 = nullptr;
    QGroupBox* gpbxInfo = nullptr;
    QComboBox* cbxModel = nullptr;
    QLineEdit *mskedKpName = nullptr, *edComment = nullptr;
    QPushButton *bbModelOk = nullptr, *bbModelCanl = nullptr;
    // 108
    QWidget* tsParWizardInput = nullptr;
    QRadioButton* rbP100[6] = {};
    QLabel* imgP100[6] = {};
    QLabel* lbfP100[6] = {};
    QLabel *lbLogicP = nullptr, *lbLogicN = nullptr;
    QPushButton *bbWizardInput = nullptr, *bbWizardCanl = nullptr;
    // 109
    QWidget* tsMsgForm = nullptr;
    QLabel *stSaveECam = nullptr, *stSaveECam2 = nullptr;
    QCheckBox* ckDonotShowSaveECAm = nullptr;
    QPushButton* BitBtn4 = nullptr;
    // 111
    QWidget* tsPrWriteRange = nullptr;
    QCheckBox *cbPrWriteTime = nullptr, *cbPrWriteGlobal = nullptr, *cbPrWriteHome = nullptr, *cbPrWritePath = nullptr,
              *cbPrWriteAll = nullptr;
    QWidget* tsPrIdxPos = nullptr;
    QLineEdit *edPrStartPr = nullptr, *edPrP252 = nullptr, *edPrKnife = nullptr, *edInterval = nullptr, *edGA = nullptr,
              *edGB = nullptr;
    QCheckBox *cbInterval = nullptr, *cbCaleEgear = nullptr, *cbDownPars = nullptr;
    QComboBox *cbPr_SPD = nullptr, *cbPr_ACC = nullptr, *cbPr_DEC = nullptr, *cbPr_DLY = nullptr;
    TRadioGroup *rgPrOPT_DIR = nullptr, *rgOPT_INS = nullptr, *rgOPT_AUTO = nullptr, *rgOPT2_SLOW = nullptr,
                *rgOPT2_AUTO = nullptr;
    QGroupBox* gGear = nullptr;
    QPushButton* bbCaleGear = nullptr;
    QLabel *stP144 = nullptr, *stP145 = nullptr;
    QWidget* tsSetPw = nullptr;
    TRadioGroup* rgP594 = nullptr;
    QLabel *stPW1 = nullptr, *stPW2 = nullptr, *stPwInf = nullptr;
    QLineEdit *edPW1 = nullptr, *edPW2 = nullptr;
    QPushButton *bbNewPW = nullptr, *bbClearPW = nullptr, *bbReflash = nullptr, *bbExit = nullptr;
    QWidget* tsParaOper = nullptr;
    TRadioGroup* rgOperator = nullptr;
    QLineEdit *edAdr = nullptr, *edDataNo = nullptr;
    QTableWidget* sgVals = nullptr;
    QPushButton *bbOperOK = nullptr, *BitBtn5 = nullptr;
    // 112
    QWidget* tsFUP = nullptr;
    QListWidget *lbGP = nullptr, *lbPN = nullptr, *lbFUP = nullptr;
    QLabel* stParName = nullptr;
    QPushButton *BitBtn10 = nullptr, *BitBtn9 = nullptr, *BitBtn8 = nullptr, *BitBtn6 = nullptr;
    // 114
    QWidget* tsCvtWrite = nullptr;
    QLabel* stCvtWriteOK = nullptr;
    QPushButton *bbCW_OK = nullptr, *bbVerDiff = nullptr;
    // 201
    QWidget* tsECAM_L_range = nullptr;
    QLineEdit *edL_max = nullptr, *edL_min = nullptr;
    QCheckBox* cbECAM_Lrange = nullptr;
    QPushButton *Button3 = nullptr, *Button1 = nullptr;
    // 211
    QWidget* tsGainMode = nullptr;
    QPushButton *bbYes = nullptr, *bbNo = nullptr;
    // 401, 402
    QWidget *tbDIST_SaveOpt = nullptr, *tbDIST_OpenOpt = nullptr;
    TRadioGroup *rgDistSaveOption = nullptr, *rgDistLoadOpt = nullptr;
    QPushButton *Button7 = nullptr, *Button6 = nullptr, *Button9 = nullptr, *Button8 = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildForm();
    void BuildMsgPages();      // 100, 109, 211, 401, 402, 201
    void BuildVersionPages();  // 101, 103, 104
    void BuildCommandPages();  // 102, 105, 108, 111, 112, 114
    void BuildPasswordPage();  // 110
    void BuildPrPages();       // 301, 501, 601
    // Page 110: the failure text in red (true) or the line in black.
    void PwInfo(const std::string& text, bool failed);
    // Takes the lock, tests for a KIVO-R7 drive and reads P0-00; throws.
    int PwBegin(bool& locked);
    QWidget* AddPage(const char* name);
    QPushButton* Closer(QWidget* page, const char* name, const char* text, int result);
    // Sizes the form and runs the set-up of the page of `code`; throws when
    // it cannot.
    void SetupPage(int code);
    void FitCvtWritePage();
    void FormActivate();

    int m_code = 0;
    bool m_prGuard = false;  // page 301: set while the boxes are being set
};

// The program's dialog (made by CreateParaForm at start); null before.
extern TParaForm_F* ParaForm_F;
// Makes the program's dialog once, owned by `parent`; later calls return it.
TParaForm_F* CreateParaForm(QWidget* parent);
// Moves a shown dialog to the middle of its screen's work area, kept inside it.
void PlaceInWorkArea(QWidget& dialog);

}  // namespace kivo
