// The gain tuning window: the off-line gain computation, the calculation
// and "In Drive" columns with the notch-filter block, and the control
// panel's frame. An MDI child of the main window, one instance.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "link/DeviceID.h"
#include "tuning/Gain_Compute.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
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

    // ---- shared fields ----
    int ActiveMethod = 0;   // 0 off-line page, 1 on-line page
    DeviceID TargetDevice;  // the device the calculation column belongs to
    DeviceID DriveDevice;   // the device whose values the "In Drive" column shows
    GAIN_VALUES DriveValues{};
    GAIN_VALUES CalcValues{};
    bool Tuning = false;
    int nTune_timeout = 0, iTuneTimeLeft = 0;
    // Control panel start values.
    int SoftInputWord = 0;
    bool AlarmPresent = false, SoftPrActive = false, PanelApplied = false;
    int PrDelayMs = 500;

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
    // The control panel's frame (its behaviour belongs to the panel).
    QCheckBox* cbxEnabelPanel = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QGroupBox* GroupBoxPanel = nullptr;
    QCheckBox* cbShowJ = nullptr;
    QLabel* lbPosCap = nullptr;
    QLineEdit* edPrDelay = nullptr;
    QPushButton *bbExp_J = nullptr, *bbDnPara = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* cbDelay = nullptr;
    QTimer *tmrMonitor = nullptr, *tmrPr = nullptr, *TimerMonJ = nullptr;
    QScrollArea* m_scroll = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void BuildForm();
    void ShowResults(const GAIN_RESULT& r);
    void SetFormWidth(int width, int scrollRange);
    bool m_calcToggle = false, m_driveToggle = false;
    bool m_closed = false;
};

// The main window's "Gain / Jog" and "Servo Tuning" entries (and the gain
// tool button): create the window once, afterwards show it again.
TGain_Jog_F* OpenGainJogWindow(TMain_F& main);
void ConnectGainJog(TMain_F& main);

}  // namespace kivo
