// The gain tuning window: the off-line gain computation, the calculation
// and "In Drive" columns with the notch-filter block, and the control
// panel's frame. An MDI child of the main window, one instance.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "link/DeviceID.h"
#include "tuning/GainPanel.h"
#include "tuning/Gain_Compute.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QTabWidget;
class QTimer;

namespace kivo {

class TMain_F;

class TGain_Jog_F : public QWidget {
    Q_OBJECT
public:
    explicit TGain_Jog_F(QWidget* parent = nullptr);
    ~TGain_Jog_F() override;

    // Shows the FFT analyser modally (the scope subsystem installs it).
    static std::function<void(QWidget* parent)> showFftAnalyser;
    // A Yes/No question (tests replace it): true for Yes.
    static std::function<bool(const std::string& text, const std::string& caption)> askYesNo;
    // Whether the status monitor's polling thread runs (the main window installs it).
    static std::function<bool()> monitorRunning;

    // ---- shared fields ----
    int ActiveMethod = 0;   // 0 off-line page, 1 on-line page
    DeviceID TargetDevice;  // the device the calculation column belongs to
    DeviceID DriveDevice;   // the device whose values the "In Drive" column shows
    GAIN_VALUES DriveValues{};
    GAIN_VALUES CalcValues{};
    bool Tuning = false;
    int nTune_timeout = 0, iTuneTimeLeft = 0;
    // The control panel's drive side and its fields (SoftInputWord, PanelAcc, ...).
    CGainPanel Panel;
    int JMonitorReg = 0;

    // ---- methods the other parts of the window use ----
    void SelectMachineType(const DeviceID& dev);
    void UpdateComputeButton();
    void ComputeGains();
    void FlipCalcColour();
    void FlipDriveColour();
    void EnablePanelInputs(bool on);
    static int MotorRowOfCode(int kind, int powerCode);
    // Throws the link's text when the drive does not identify itself.
    void ReadDriveDevice(DeviceID& out);

    // ---- control panel, transfer and auto tuning ----
    bool SetServoOn(bool on);
    void ShowServoState(bool on);
    void ShowAlarmState(std::int16_t code);
    // Closes the control panel when it is open (close, link loss, going off-line).
    void ReleasePanel();
    // Says the failure of a request to the drive, once for a lost drive: into
    // the error pane when the loss was already said (by the main window for a
    // vanished port, or here); a drive that no longer answers is named in one
    // box and the program goes off-line, which closes the panel; any other
    // failure is shown.
    void SayFailure(const std::string& text);
    // Ends a running auto tuning (close, link loss).
    void AbortTuning();
    void cbxEnabelPanelClick();
    void bbUploadClick();
    void BitBtn2Click();
    void bbImportClick();
    void bbImportNotchClick();
    void BitBtn3Click();
    void bbDownloadClick();
    void bbDownNotchClick();
    void cbP247Change();
    void bbServoONClick();
    void bbAlmRstClick();
    void edJogSpdExit();
    void JogPress(bool forward);
    void JogStop();
    void edPanelChange(QLineEdit* edit, int& field);
    void bbDnParaClick();
    void tmrMonitorTimer();
    void bbPtClick(int point);
    void bbPrStartClick();
    void tmrPrTimer();
    void bbExp_JClick();
    void pgctlMethodChange(int index);
    void ckAssignBW0Click();
    void ckAssignBWClick();
    void bbWriteNowClick();
    void StartStopAutoTuning();
    void tmrWaitBTuneOKTimer();
    void cbShowJClick();
    void TimerMonJTimer();

    // ---- handlers ----
    void FormActivate();
    void FormClose();
    void cbMacTypeChange();
    void bbComputeClick();
    void edP2_04Change();
    void bbFFTClick();
    void BitBtn1Click();
    void cbDelayClick();
    void Edit1Change();

    // ---- components ----
    QTabWidget* pgctlMethod = nullptr;
    QWidget *tabOff_Line = nullptr, *tabOn_Line = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QComboBox *cbMacType = nullptr, *cbMotorType = nullptr, *cbxRigid = nullptr;
    QLabel* lbMotorType = nullptr;
    QLineEdit *edBW = nullptr, *edJ_Ratio = nullptr;
    QProgressBar* ProgressBarTune = nullptr;
    QFrame *pnlCompute = nullptr, *pnlUpload = nullptr, *pnlCompute2 = nullptr, *pnlUpload2 = nullptr;
    QLineEdit *edP1_37 = nullptr, *edP2_00 = nullptr, *edP2_02 = nullptr, *edP2_04 = nullptr, *edP2_06 = nullptr,
              *edP2_25 = nullptr, *edP2_26 = nullptr, *edP2_23 = nullptr, *edP2_24 = nullptr, *edP2_43 = nullptr,
              *edP2_44 = nullptr, *edP2_45 = nullptr, *edP2_46 = nullptr;
    QLabel *stC1_37 = nullptr, *stC2_00 = nullptr, *stC2_02 = nullptr, *stC2_04 = nullptr, *stC2_06 = nullptr,
           *stC2_25 = nullptr, *stC2_26 = nullptr, *stC2_23 = nullptr, *stC2_24 = nullptr, *stC2_43 = nullptr,
           *stC2_44 = nullptr, *stC2_45 = nullptr, *stC2_46 = nullptr;
    QComboBox *cbP249 = nullptr, *cbCP249 = nullptr, *cbP247 = nullptr;
    std::array<QCheckBox*, 16> CheckBox{};  // CheckBox1 .. CheckBox15 at 1..15
    QCheckBox* cbSelectAll = nullptr;
    QLabel *lbP249 = nullptr, *lbP247 = nullptr, *lbP2_43 = nullptr, *lbP2_44 = nullptr, *lbP2_45 = nullptr,
           *lbP2_46 = nullptr;
    QLabel *stBW_P = nullptr, *stBW_C = nullptr, *st_r_max = nullptr, *lb137UN = nullptr, *lbP225unit = nullptr;
    QPushButton *bbCompute = nullptr, *bbUpload = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn1 = nullptr,
                *bbFFT = nullptr;
    // The control panel.
    QCheckBox* cbxEnabelPanel = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QGroupBox* GroupBoxPanel = nullptr;
    QCheckBox* cbShowJ = nullptr;
    QLabel *stMonJ = nullptr, *lbPosCap = nullptr;
    QLineEdit* edPrDelay = nullptr;
    QPushButton *bbExp_J = nullptr, *bbDnPara = nullptr;
    QPushButton *bbServoON = nullptr, *bbAlmRst = nullptr, *bbJogP = nullptr, *bbJogN = nullptr, *bbPt1 = nullptr,
                *bbPt2 = nullptr, *bbPrStart = nullptr;
    QLabel *stServoON = nullptr, *stAlarm = nullptr, *lbAcc = nullptr, *lbDec = nullptr, *lbScure = nullptr,
           *lbJogSpeed = nullptr, *StaticText2 = nullptr, *StaticText4 = nullptr, *stNowRev = nullptr,
           *stNowPulse = nullptr, *stRev1 = nullptr, *stPulse1 = nullptr, *stRev2 = nullptr, *stPulse2 = nullptr,
           *stJL = nullptr, *Label5 = nullptr;
    QLineEdit *edAcc = nullptr, *edDec = nullptr, *edSCurve = nullptr, *edJogSpd = nullptr;
    // The on-line auto tuning page.
    QLineEdit *edTurn = nullptr, *edFreq = nullptr, *edTime = nullptr;
    QGroupBox *gbBandwidthSet = nullptr, *gbP232 = nullptr;
    QRadioButton *ckAssignBW0 = nullptr, *ckAssignBW = nullptr, *rbX1 = nullptr, *rbX2 = nullptr;
    QComboBox* cbxP2_31 = nullptr;
    QPushButton* bbWriteNow = nullptr;
    QTimer* tmrWaitBTuneOK = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* cbDelay = nullptr;
    QTimer *tmrMonitor = nullptr, *tmrPr = nullptr, *TimerMonJ = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSpacerItem* m_floor = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void BuildForm();
    void BuildPanel(QWidget* body);  // the control panel's controls
    void BuildOnLinePage();          // the auto tuning page
    // Shows the slots of `mask` in the "In Drive" column; `blankOthers` (a
    // new read) empties the rest, which then count as not read.
    void ShowDriveValues(std::uint32_t mask, bool blankOthers = false);
    std::uint32_t m_driveRead = 0;  // the slots the "In Drive" column holds from the drive
    // An import of one row: the "In Drive" text of `slot` into `calc` when it was read.
    void ImportRow(QLineEdit* calc, const QLabel* inDrive, int slot);
    bool m_panelGuard = false, m_tickBusy = false, m_prBusy = false, m_tuneBusy = false, m_showJGuard = false,
         m_monJBusy = false;
    bool m_servoShown = false;
    bool m_servoShownOnce = false;
    std::int16_t m_alarmShown = 0;
    bool m_alarmShownOnce = false;
    int m_tuneMode = 0;
    void ShowResults(const GAIN_RESULT& r);
    void SetFormWidth(int width, int scrollRange);
    bool m_calcToggle = false, m_driveToggle = false;
    bool m_closed = false;
    bool m_lossSaid = false;  // this window said the drive was lost and took the program off-line
};

// The open gain tuning window (null while there is none).
extern TGain_Jog_F* Gain_Jog_F;

// The main window's "Gain / Jog" and "Servo Tuning" entries (and the gain
// tool button): create the window once, afterwards show it again.
TGain_Jog_F* OpenGainJogWindow(TMain_F& main);
void ConnectGainJog(TMain_F& main);

}  // namespace kivo
