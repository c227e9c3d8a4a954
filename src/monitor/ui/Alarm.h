// The alarm viewer: the drive's current alarm with its texts and picture,
// the alarm history, the alarm reset and the code search without the drive.
// An MDI child of the main window, one instance.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "link/DeviceID.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace kivo {

class CMemIniFile;
class TMain_F;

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

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildForm();
    void SetCell(QTableWidget* g, int row, int col, const std::string& text);
    void SelectEntry(int entry);  // without the list's change handler
    std::unique_ptr<CMemIniFile> m_texts;
    bool m_closed = false;
    bool m_busy = false;  // a drive read or a message box is on its way
};

// Creates the window or shows the one there is (restored when minimised).
TAlarm_f* OpenAlarmWindow(TMain_F& main);
// Connects the main window's "Alarm Information" entry and tool button.
void ConnectAlarm(TMain_F& main);

}  // namespace kivo
