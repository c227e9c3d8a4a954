// The digital I/O window: the drive's inputs and outputs with their states
// and functions, software DI control, DO forcing, jog with forced servo on,
// and the editing of function assignments. An MDI child, one instance.
#pragma once

#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "link/DeviceID.h"
#include "monitor/DIO_ds.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QScrollArea;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

namespace kivo {

class TMain_F;

class TDIO_F : public QWidget {
    Q_OBJECT
public:
    explicit TDIO_F(QWidget* parent = nullptr);
    ~TDIO_F() override;

    DeviceID Device;
    int DICount = kDioMaxDI, DOCount = 5;
    std::array<std::uint16_t, kDioMaxDI> DIFunction{};
    std::array<std::uint16_t, kDioMaxDO> DOFunction{};
    DIO_STATE State;
    std::string DISection, DOSection;
    int JogSpeed = 100;
    std::uint16_t SavedP2_30 = 0;
    bool PollWanted = false, StoppedByUser = false, Suspended = false, ListsBuilt = false, FirstPollDone = false;
    bool ServoForced = false;  // this window has forced the servo on
    int JogHeld = 0;           // 1 or 2 while a jog button holds the motor, else 0
    std::int16_t PollCounter = -2;
    int EditItem = 0;  // category * 100 + index
    // A poll runs off the window's thread; its result comes back to PollDone.
    bool PollRunning = false;
    // Edit's read of the functions is on its way; EditReadDone takes its result.
    bool EditReading = false;

    // ---- handlers ----
    void FormActivate();
    void FormDeactivate();
    void FormClose();
    void bbStartClick();
    void tmr1Timer();
    void PollDone(const DIO_POLL& r);
    void EditReadDone(const DIO_POLL& r);
    void ckDIClick(int n);
    void bbDIClick(int n);
    void sbDOClick(int n);
    void cbEnableDOClick();
    bool edJogSpdExit();
    void ckForceSvOnClick();
    void JogDown(int direction);
    void JogUp();
    void cbEditDIOClick();
    void ItemClicked(int category, int index);
    void bbWriteClick();
    void cbKeepDIOClick();
    // Folds (or opens) category 0 (the DIs) or 1 (the DOs) of `cbDIO`.
    void cbDIOCategoryCollapase(int category, bool collapsed);
    void BitBtn1Click();

    // ---- operations ----
    void StartPolling();
    void StopPolling();
    void SetDIO_Item();

    // Answers the " is ON. Turn off?" question (tests replace it).
    std::function<bool(const std::string&)> askYesNo;

    // ---- components ----
    std::array<QLabel*, kDioMaxDI> stDI{};
    std::array<QCheckBox*, kDioMaxDI> ckDI{};
    std::array<QPushButton*, kDioMaxDI> bbDI{}, itDI{};
    std::array<QLabel*, kDioMaxDO> stDO{};
    std::array<QPushButton*, kDioMaxDO> sbDO{}, itDO{};
    QCheckBox *cbEnableDO = nullptr, *cbEditDIO = nullptr, *cbKeepDIO = nullptr;
    QCheckBox *ckJogINV = nullptr, *ckForceSvOn = nullptr;
    QPushButton *bbStart = nullptr, *bbWrite = nullptr, *bbJogP = nullptr, *bbJogN = nullptr, *BitBtn1 = nullptr;
    QComboBox* cbDIOItem = nullptr;
    QGroupBox *gpAB = nullptr, *grpbxJog = nullptr;
    QRadioButton *rbA = nullptr, *rbB = nullptr;
    QLineEdit* edJogSpd = nullptr;
    QLabel *lbJogUnit = nullptr, *lbMode = nullptr;
    QTimer* tmr1 = nullptr;
    QWidget* cbDIO = nullptr;  // the category list: headers and rows
    QScrollArea* sbDIO = nullptr;  // scrolls the list
    QToolButton* cbDIOCat[2] = {nullptr, nullptr};
    QWidget *diRows = nullptr, *doRows = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void BuildForm();
    void LookNotPolling();
    void LookFailed();
    void ShowState();
    void UpdatePanels();
    void PollFailed(const DIO_POLL& r);
    bool m_closed = false;
    // A silent drive is asked again from this time on.
    std::chrono::steady_clock::time_point m_nextPoll{};
};

TDIO_F* OpenDIOWindow(TMain_F& main);
void ConnectDIO(TMain_F& main);

}  // namespace kivo
