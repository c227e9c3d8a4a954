// The motor identification wizard: where the starting values come from,
// the motor's ratings and encoder, the write to the drive, the drive's
// identification run with its status poll, the direction question, the
// power cycle and the identified values. Modal; it edits the set it is
// lent. Closing it during a run stops the run first (P2-30 := -1, the
// unlock pair, PM-04 := 0), so the drive never keeps identifying.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "tuning/Motordist_ds.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTimer;

namespace kivo {

class TRadioGroup;

class TMotorDistinguish_Step_F : public QDialog {
    Q_OBJECT
public:
    TMotorDistinguish_Step_F(MOTOR_PARA_CLASS* set, QWidget* parent = nullptr);
    ~TMotorDistinguish_Step_F() override;

    // Takes the program off-line (false) and on-line again (true): the main
    // window's F4 and F3. Tests replace it.
    static std::function<void(bool online)> reconnect;

    MOTOR_PARA_CLASS* Pars = nullptr;
    int nextStep = 0;
    std::uint32_t runStart = 0;
    static int pollCount;

    void GoToStep(int step);
    bool ShowInPages(MOTOR_PARA_CLASS& set);
    bool CheckPage1();
    bool CheckPage2();
    void FillSummary();
    int MotorType() const;
    int Page() const;
    bool Running() const;

    // ---- handlers ----
    void bbNextClick();
    void bbPrevClick();
    void bbStartClick();
    void Timer1Timer();
    void bbStopClick();
    void bbAlarmResetClick();
    void rgPM_00Click();
    void rgPM01_XClick();
    void edPM02Change();
    void FormActivate();

    // ---- components ----
    QStackedWidget* pc1 = nullptr;
    TRadioGroup *rgParOpt = nullptr, *rgPM_00 = nullptr, *rgPM01_X = nullptr, *rgPM01_Y = nullptr, *rgPM01_Z = nullptr;
    QLineEdit *edPM11 = nullptr, *edPM12 = nullptr, *edPM13 = nullptr, *edPM14 = nullptr, *edPM15 = nullptr,
              *edPM16 = nullptr, *edH120 = nullptr, *edH133 = nullptr;
    QLabel *stPM11 = nullptr, *stPM12 = nullptr, *stPM13 = nullptr, *stPM16 = nullptr, *stPM11U = nullptr,
           *stPM12U = nullptr, *stPM13U = nullptr, *stPM16U = nullptr;
    QLineEdit *edPM02 = nullptr, *edPM03 = nullptr, *edPM10 = nullptr, *edP155 = nullptr;
    QLabel *stPM02C = nullptr, *stPM02un = nullptr, *stPM02CV = nullptr, *stPM02CU = nullptr, *stPM03 = nullptr,
           *stPM03U = nullptr, *stPM10 = nullptr, *stPM10U = nullptr, *stP155unit = nullptr;
    QPushButton *BitBtn6 = nullptr, *bbStart = nullptr, *bbStop = nullptr, *bbAlarmReset = nullptr, *BitBtn1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel *stAleCode = nullptr, *stStep6Inf = nullptr;
    QTableWidget* sgPars = nullptr;
    QPushButton *bbNext = nullptr, *bbPrev = nullptr, *bbClose = nullptr;
    QLabel *stInf = nullptr, *stMark = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTimer* Timer1 = nullptr;

    // Close and Esc.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildForm();
    void ShowPage(int page);
    // The identification ends on the drive; the failure texts, " \n" before each.
    std::string EndRun();
    // Reconnects and reads P0-01; false with the reason in gLastError.
    bool ReconnectAndReadAlarm(std::int32_t& alarm);
};

}  // namespace kivo
