// The status monitor window: live values of the selected monitor items in a
// grid, the choice of those items, and Run/Stop of the monitor thread. An
// MDI child of the main window, one instance.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "link/DeviceID.h"
#include "monitor/MonItems.h"
#include "monitor/MonMapping.h"
#include "platform/msg/Messages.h"
#include "shell/ui/Controls.h"

class QCheckBox;
class QGroupBox;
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

// A label that reports clicks.
class TClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

// One row of the block-data mapping editor (rows 1 to 8 of the form).
struct TMapRow {
    QWidget* box = nullptr;  // the row's controls beside its button
    QLabel* stMapH = nullptr;
    TDropCombo* cbMapG = nullptr;  // high-word group
    QLabel* stBarH = nullptr;
    TDropCombo* cbMapP = nullptr;  // high-word index
    QLabel* stMapL = nullptr;
    TDropCombo* cbMapLG = nullptr;  // low-word group
    QLabel* stBarL = nullptr;
    TDropCombo* cbMapLP = nullptr;  // low-word index
    QCheckBox* cbM32 = nullptr;     // the row maps one 32-bit parameter
};

// What the page change read from the drive off the window's thread.
struct MON_PAGE_READ {
    bool ok = false;
    int step = 0;  // 1: the lock was refused, 2: the unlock words are unset
    std::string error;
    bool silent = false, portGone = false;
    R7MonConfig config;
};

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
    TClickLabel* Label2 = nullptr;   // hidden
    QGroupBox* GroupBox1 = nullptr;  // hidden: servo status and the test button
    QPushButton* Button1 = nullptr;
    // The mapping editor and the status register selections (R7). Made anew
    // with the category list whenever a table is chosen.
    std::array<TMapRow, 8> MapRow{};
    std::array<TDropCombo*, 5> cbP0{};  // cbP017 ... cbP021
    QPushButton* bbUpdateMap = nullptr;
    QPushButton* bbWriteP017s = nullptr;

    // ---- handlers ----
    void FormActivate();
    void bbStopClick();
    void btOkChangeClick();
    void cbSelAllClick(bool on);
    void cbSecClick(int category, bool on);
    // A click on a row's button toggles the row's check box.
    void cbMonItemButtonClicked(QTreeWidgetItem* item);
    void actDebugExecute();
    void BuildGrid();
    bool ChooseTable();
    void pcMonSetChange();
    void bbUpdateMapClick();
    void bbWriteP017sClick();
    void cbMapChange(int row);  // a group or index drop-down of the row changed
    void cbMapPDropDown(int row, bool high);
    void cbM32Click(int row);
    void Button1Click();
    void Label2Click();
    void OnMonThread(std::intptr_t wParam, std::intptr_t lParam);

    const DeviceID& Identity() const { return m_id; }
    const MonTable& Table() const { return m_table; }
    unsigned LampColour() const { return m_lamp; }
    // A page change's read of the drive is on its way.
    bool PageReadRunning() const { return m_pageReads > 0; }
    // Run's read of the drive is on its way.
    bool RunReading() const { return m_runReading; }
    // The R7 configuration: mapping words, selections, group sizes.
    R7MonConfig Config;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildForm();
    void SetLamp(unsigned colour);
    QTreeWidgetItem* RowItem(int row) const;
    void Fail(const std::string& text);
    void ReadMapWords(BASE_COMM& comm, int words);
    void StopWithText(const std::string& text);
    void BuildMapControls();
    void RefillSelectionLists();
    void ShowPage(bool selectionPage, bool readFailed);
    void PageReadDone(unsigned generation, const MON_PAGE_READ& r);
    void RunReadDone(bool ok, const std::string& error, const DeviceID& fresh, const R7MonConfig& config);

    TMonThread* m_thread = nullptr;
    HWND m_handle = 0;
    DeviceID m_id;
    MonTable m_table;
    std::vector<QTreeWidgetItem*> m_rowItems;  // the check box of each table row
    unsigned m_lamp = 0x00FFFF;
    bool m_failed = false;
    bool m_closed = false;
    unsigned m_pageGeneration = 0;  // the newest page change; older reads are not shown
    int m_pageReads = 0;
    bool m_pollFailing = false;  // the polling's last read failed
    bool m_runReading = false;
};

// The main window's "Status Monitor" command.
TMonState_F* OpenMonStateWindow(TMain_F& main);
void ConnectMonState(TMain_F& main);

}  // namespace kivo
