// The status monitor window: live values of the selected monitor items in a
// grid, the choice of those items, and Run/Stop of the monitor thread. An
// MDI child of the main window, one instance.
#pragma once

#include <QWidget>
#include <vector>

#include "link/DeviceID.h"
#include "monitor/MonItems.h"
#include "monitor/MonMapping.h"
#include "platform/msg/Messages.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kivo {

class TMain_F;
class TMonThread;
class BASE_COMM;

class TMonState_F : public QWidget {
    Q_OBJECT
public:
    TMonState_F(TMonThread* thread, QWidget* parent = nullptr);
    ~TMonState_F() override;

    // Whether creation failed (the window then closes itself).
    bool Failed() const { return m_failed; }
    // Set at program start; the first on-line activation starts polling.
    static bool AutoStart;

    // ---- components ----
    QLabel* Shape1 = nullptr;  // the status lamp
    QPushButton* bbStop = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLabel* stDevMon = nullptr;
    QTabWidget* pcMonSet = nullptr;
    QWidget* tsItemShow = nullptr;
    QWidget* tsSelItem = nullptr;
    QWidget* tsTool = nullptr;
    QLabel* stMonDev = nullptr;
    QTableWidget* sgMon = nullptr;
    QTreeWidget* cbMonItem = nullptr;
    QRadioButton* cbSelAll = nullptr;
    QRadioButton* cbCanAll = nullptr;
    QCheckBox* cbSec[3] = {nullptr, nullptr, nullptr};
    QPushButton* btOkChange = nullptr;
    QLabel* stMonInf = nullptr;

    // ---- handlers ----
    void FormActivate();
    void bbStopClick();
    void btOkChangeClick();
    void cbSelAllClick(bool on);
    void cbSecClick(int category, bool on);
    void actDebugExecute();
    void BuildGrid();
    bool ChooseTable();
    void OnMonThread(std::intptr_t wParam, std::intptr_t lParam);

    const DeviceID& Identity() const { return m_id; }
    const MonTable& Table() const { return m_table; }
    unsigned LampColour() const { return m_lamp; }
    // The R7 configuration: mapping words, selections, group sizes.
    R7MonConfig Config;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void BuildForm();
    void SetLamp(unsigned colour);
    QTreeWidgetItem* RowItem(int row) const;
    void Fail(const std::string& text);
    void ReadMapWords(BASE_COMM& comm, int words);
    void StopWithText(const std::string& text);

    TMonThread* m_thread = nullptr;
    HWND m_handle = 0;
    DeviceID m_id;
    MonTable m_table;
    std::vector<QTreeWidgetItem*> m_rowItems;  // the check box of each table row
    unsigned m_lamp = 0x00FFFF;
    bool m_failed = false;
    bool m_closed = false;
};

// The main window's "Status Monitor" command.
TMonState_F* OpenMonStateWindow(TMain_F& main);
void ConnectMonState(TMain_F& main);

}  // namespace kivo
