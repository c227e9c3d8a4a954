// The step dialog of the frequency-response measurement: the preparation
// (or its error page), servo on, the warning, and the running status with
// the emergency stop. Modal; it works on the A line and the channel items
// that the window lends it before it is shown. Whatever way it closes after
// its preparation changed the drive (Cancel, the emergency stop, the end of
// a capture, its own close), a running sweep is stopped first and the
// drive's settings are put back.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/msg/Messages.h"
#include "tuning/SysDist.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace kivo {

// Runs `job` on a thread of its own while this thread's event loop goes
// on, so that a drive that does not answer holds up no window; `held`
// takes no input and `busy` is set meanwhile. The job's result.
bool RunServed(QWidget* held, bool& busy, const std::function<bool()>& job);

class TSysDistDlg_F : public QDialog {
    Q_OBJECT
public:
    explicit TSysDistDlg_F(QWidget* parent = nullptr);
    ~TSysDistDlg_F() override;

    // Set by Run before the dialog is shown.
    BODE_DS* pBode = nullptr;
    std::array<CSCP_CHITEM_II*, 4> chItems{};
    HWND notifyWnd = 0;
    // The drive side of the run (made when the dialog is activated).
    std::unique_ptr<CSysDist> run;

    void SetStep(int step);
    bool PrepareAnalysis();
    bool StartAnalysis();
    // The capture ended (complete, or its link lost): the stream lets go
    // of the queues at once; the end of the sweep and the restore follow
    // from the put-back's thread.
    void EndRun();
    // Hands the put-back to its own thread and follows it on the status page.
    void PutBack(std::vector<SYSDIST_STEP> plan);
    // The put-back's state: a silent drive named, at its end what the drive refused.
    void FollowRestore();
    // A failure during the capture on the status page.
    void ShowStatusError(const std::string& text);
    int Step() const;
    // A step talks to the drive (from a thread of its own).
    bool Busy() const { return m_busy; }

    void bbStep1_YesClick();
    void bbStep2_YesClick();
    void bbStep3_StopClick();
    void FormActivate();
    // Stops a running sweep and restores the drive (once per activation).
    void FormClose();

    QStackedWidget* pcAllStep = nullptr;
    QWidget *tsServoOn = nullptr, *tsStartDist = nullptr, *tsStatus = nullptr, *tsErr = nullptr;
    QLabel *stStep1_1 = nullptr, *stStep1_2 = nullptr, *stStep2_1 = nullptr, *stStep2_2 = nullptr, *stStep2_3 = nullptr,
           *stStep2_4 = nullptr, *stErrSataus = nullptr, *stErr = nullptr, *stMark = nullptr;
    QPushButton *bbStep1_Yes = nullptr, *bbStep1_Cancel = nullptr, *bbStep2_Yes = nullptr, *bbStep2_Cancel = nullptr,
                *bbStep3_Stop = nullptr, *bbStep3_Cancel = nullptr, *bbErrOK = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    void reject() override;
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildForm();
    QString SilentText() const;
    bool m_active = false;
    std::shared_ptr<CSysDistRestore> m_restore;  // the put-back being followed
    QTimer* m_follow = nullptr;
    int m_followState = -1;
    bool m_busy = false;
};

}  // namespace kivo
