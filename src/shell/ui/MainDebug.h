// The main window's hidden debug pages (F2): worker and lock states,
// drive-link event counters, serial set-up dump and a CRC/LRC calculator.
#pragma once

#include <QTabWidget>
#include <functional>
#include <vector>

#include "link/PortList.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTableWidget;
class QTimer;
class QTreeWidget;

namespace kivo {

class TMain_F;
class TRadioGroup;

class TMainDebugPages : public QTabWidget {
    Q_OBJECT
public:
    explicit TMainDebugPages(TMain_F* main);

    // Shows the last drive-link event (total, kind, code) in the fields of
    // the page "Postmessage".
    void ShowCommEvent(int kind, int code);
    void Timer1Timer();     // refresh of the page "Inf"
    void UpdateCounters();  // "update" of the page "Postmessage"
    void ClearCounters();   // "clear counter"
    void CalcCrc();         // "Cale CRC/LRC"
    void ShowDcb();         // "Show Com DCB Inf."
    void BitBtn4Click();    // port probe of the page "Project"
    void RefreshPortList();
    QTreeWidget* portTree() const { return tvPort; }
    // The port tree's pop-up menu: "Scan All Port" empties the first node,
    // "New" adds a node "A:<n>" with its four set-up children.
    void ScanAllPortClick();
    void NewClick();
    // Dumps of the scope's channel queues (the ones the running stream
    // fills) to the log; nothing without a stream.
    void QueInf();
    void DumpQueueData();
    // The scope window's own dumps into sgI and sgV1; false while it is not open.
    std::function<bool()> scopeQueInf, scopeDumpQueueData;
    // "SCPAthd": the scope thread's set-up dump to the log.
    void cbSCPAClick();

    QMenu* PopupMenu1 = nullptr;
    QTableWidget* sgI = nullptr;
    QTableWidget* sgV1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QCheckBox* cbSCPA = nullptr;

    QPlainTextEdit* Memo1 = nullptr;  // log lines while the pages are visible
    QPlainTextEdit* Memo3 = nullptr;
    QWidget* pageMessage = nullptr;
    QWidget* Panel4 = nullptr;  // on "Postmessage": the message memo after "update"
    QWidget* Panel5 = nullptr;  // on "Postmessage": the log memo after "update"
    QTableWidget* sgZRW = nullptr;
    QTableWidget* sgCRC = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit3 = nullptr;
    TRadioGroup* rgCRC = nullptr;
    QLabel* lbCRC = nullptr;
    QTableWidget* sgPM = nullptr;
    QLabel* stCnt = nullptr;
    QLabel* st1 = nullptr;
    QLabel* st2 = nullptr;
    QLabel* st3 = nullptr;
    QLabel* stASDegErr = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QTimer* Timer1 = nullptr;

private:
    void FillZrwGrid();
    TMain_F* m_main;
    std::vector<ST_DEVICE> m_portList;  // gPortList: the page's own port list
    QTreeWidget* tvPort = nullptr;
    std::vector<std::pair<const char*, QCheckBox*>> m_stateBoxes;
};

}  // namespace kivo
