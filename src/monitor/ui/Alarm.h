// The alarm viewer: the drive's current alarm with its texts and picture,
// the alarm history, the alarm reset and the code search without the drive.
// An MDI child of the main window, one instance.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/DeviceID.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QTimer;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace kivo {

class CMemIniFile;
class CEncErrTableJob;
class TMain_F;
class TRadioGroup;

// A grid of the viewer: no headers, fixed cells, `cols` by `rows`.
QTableWidget* MakeAlarmGrid(QWidget* parent, const char* name, int cols, int rows);

class TAlarm_f : public QWidget {
    Q_OBJECT
public:
    explicit TAlarm_f(QWidget* parent = nullptr);
    ~TAlarm_f() override;

    DeviceID Device;               // the drive (or the searched series) the texts belong to
    std::int16_t CurrentCode = 0;  // the current alarm of the last read

    // ---- handlers ----
    void FormActivate();
    void FormClose();
    void PageControl1Change();
    void PageControl1Resize();
    void bbShowClick();
    void btAlarmResetClick();
    void BitBtn1Click();
    void Edit1Change();
    void cbTypeChange();

    // ---- operations ----
    void RefreshPage();
    void ClearTexts();
    void InitGrids();
    void ReadCurrentAlarm();
    void ReadAlarmHistory();
    void ShowAlarmText(const std::string& code);

    // ---- components ----
    QTabWidget* PageControl1 = nullptr;
    QWidget *tbAlarm = nullptr, *tbHistory = nullptr;
    QLabel *stALEcode = nullptr, *stALEname = nullptr, *stALEcontent = nullptr;
    QLabel *stCode = nullptr, *stName = nullptr, *stCont = nullptr;
    QLabel* imgAlarm = nullptr;
    QPushButton *btAlarmReset = nullptr, *bbShow = nullptr, *BitBtn1 = nullptr;
    QTableWidget *sgAlarm = nullptr, *sgALMhistory = nullptr;
    QLabel *lbSerAlarm = nullptr, *lb0x = nullptr;
    QComboBox* cbType = nullptr;
    QLineEdit* Edit1 = nullptr;

    // ---- encoder pages ----
    // Whether the developer dialog's "Enable Encoder Read/Write" is ticked.
    std::function<bool()> EncRWEnabled;
    void ShowEncPages();  // the read/write and flash pages by that box
    void InitEncGrid(const char* groupFormat);
    void bbShowEncErrClick();
    void Timer1Timer();
    void bbExeEncCmdClick();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    bool EncReading() const { return m_encBusy; }
    QWidget *tbEncErr = nullptr, *tsEncEditor = nullptr, *tsECDflash = nullptr;
    QTableWidget *sgEncErr = nullptr, *sgRWrlt = nullptr, *sgFlash = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* bbShowEncErr = nullptr;
    QTimer* Timer1 = nullptr;
    TRadioGroup* rgEncCmd = nullptr;
    QLineEdit *edEncIdx = nullptr, *edEncVal = nullptr, *edWordNo = nullptr, *edEncRlt = nullptr;
    QLineEdit *edIDCMD = nullptr, *edByte1 = nullptr, *edByte2 = nullptr, *edByte3 = nullptr;
    QPushButton *bbExeEncCmd = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr, *BitBtn5 = nullptr;
    QLabel* stByte[4] = {nullptr, nullptr, nullptr, nullptr};  // stByte1 ... stByte4
    TRadioGroup* rgShow = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildForm();
    void SetCell(QTableWidget* g, int row, int col, const std::string& text);
    void SelectEntry(int entry);  // without the list's change handler
    void BuildEncPages();
    void EncStep();
    void EncFinish(bool ok, const std::string& error);
    std::unique_ptr<CMemIniFile> m_texts;
    std::unique_ptr<CEncErrTableJob> m_encJob;
    QTimer* m_encStep = nullptr;  // the waits between the mailbox requests of the table read
    bool m_encContinue = false, m_encBusy = false, m_encCollect = false;
    bool m_closed = false;
    bool m_busy = false;  // a drive read or a message box is on its way
};

// Creates the window or shows the one there is (restored when minimised).
TAlarm_f* OpenAlarmWindow(TMain_F& main);
// Connects the main window's "Alarm Information" entry and tool button.
void ConnectAlarm(TMain_F& main);

}  // namespace kivo
