/*
 * Builds the developer's debug tabs and answers their buttons: port probing, worker and lock
 * states, link counters, scope queue dumps and a checksum calculator. The constructor creates
 * every page and wires the signals; after that the handlers run on a click, a tab change, a link
 * event or a tick of Timer1. They read the main window's workers, the shared counters and the
 * current link, which they fetch anew each time and test for null, since there may be none. Port
 * probing uses link objects of its own. Results go to the fields and grids of the pages or to the
 * log.
 */
#include "shell/ui/MainDebug.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cstring>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Comm_zrw.h"
#include "link/Scope_ds.h"
#include "platform/sync/TimeOut.h"
#include "shell/IniSettings.h"
#include "link/ThdBackground.h"
#include "monitor/MonThread.h"
#include "params/ParaThread.h"
#include "scope/ScopeThread_KIVO.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/DebugTools.h"
#include "shell/Globals.h"
#include "shell/ui/MAIN.h"
#include "shell/Routines.h"

namespace kivo {

namespace {

// Returns the button so that the caller can connect it in the same statement; the object name is
// set apart from the caption, which may change.
QPushButton* Button(QWidget* parent, QLayout* layout, const char* name, const char* text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    layout->addWidget(b);
    return b;
}

QLabel* Field(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMinimumWidth(60);
    return l;
}

// Rows of the counter list: label shown, counter name.
const char* const kCounterRows[][2] = {
    {"1)others=", "others"},
    {"2)APP_INF_1=", ""},
    {"3)APP_INF_2=", ""},
    {"4)APP_INF_4.01=", "APP_INF_4.01"},
    {"5)APP_INF_4.02=", "APP_INF_4.02"},
    {"6)APP_INF_4.03=", "APP_INF_4.03"},
    {"7)APP_INF_6.01=", "APP_INF_6.01"},
    {"8)APP_INF_6.02=", "APP_INF_6.02"},
    {"9)APP_INF_6.03=", "APP_INF_6.03"},
    {"10)APP_INF_6.10=", "APP_INF_6.10"},
    {"11)APP_INF_6.11=", "APP_INF_6.11"},
    {"12)APP_INF_6.12=", "APP_INF_6.12"},
    {"13)APP_INF_6.13=", "APP_INF_6.13"},
    {"14)APP_INF_6.14=", "APP_INF_6.14"},
    {"15)APP_INF_6.17=", "APP_INF_6.17"},
    {"16)APP_INF_5.09=", "APP_INF_5.09"},
    {"17)APP_INF_5.10=", "APP_INF_5.10"},
    {"18)APP_INF_5.16=", "APP_INF_5.16"},
    {"19)APP_INF_5.17=", ""},
    {"20)APP_INF_5.17=", "APP_INF_5.17"},
    {"21)=", ""},
};

// Rows that also show one of the link's four statistics (packets of other
// types, replies, type 16, type 17) after their separator.
struct StatRow {
    // Matched by text against the second column of kCounterRows, so the two tables must spell a
    // counter alike.
    const char* counter;
    const char* separator;
    int element;
};
// With a count of 12 and a statistic of 3, the APP_INF_6.03 row reads "12;;3", and the
// APP_INF_6.13 row would read "12;3".
const StatRow kStatRows[] = {{"APP_INF_6.03", ";;", ZRW_ST_OTHER},
                             {"APP_INF_6.12", ";;", ZRW_ST_REPLY},
                             {"APP_INF_6.13", ";", ZRW_ST_ROW16},
                             {"APP_INF_6.17", ";;", ZRW_ST_STATUS}};

// The channel queues of the running scope stream; false when there is none.
bool ScopeQueues(CQueue_Short* q[4]) {
    // All four entries are cleared first, so a caller never sees a leftover pointer, even when the
    // function returns false.
    for (int i = 0; i < 4; ++i) q[i] = nullptr;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    // The cast gives null both without a link and with a link of another class, so one test covers
    // both.
    auto* zrw = dynamic_cast<CZRW_COMM*>(comm.get());
    if (!zrw) return false;
    zrw->ScopeBuffers(q);
    // One channel is enough for true; a caller must still test each entry before using it.
    return q[0] || q[1] || q[2] || q[3];
}

// The reader thread counts the port failures it survives in this field.
unsigned NoBreakOf(BASE_COMM& comm) { return std::atomic_ref<std::uint8_t>(comm.NoBreakCount).load(); }

}  // namespace

TMainDebugPages::TMainDebugPages(TMain_F* main) : QTabWidget(main), m_main(main) {
    setObjectName("PageControlPrj");

    // "Project": port probe.
    auto* project = new QWidget(this);
    project->setObjectName("tsProject");
    auto* pl = new QVBoxLayout(project);
    tvPort = new QTreeWidget(project);
    tvPort->setObjectName("tvPort");
    tvPort->setHeaderHidden(true);
    // This root stays at index 0 and the port handlers reach it as topLevelItem(0) without a test,
    // so it must exist before any of them runs.
    tvPort->addTopLevelItem(new QTreeWidgetItem(QStringList{"Ports"}));
    PopupMenu1 = new QMenu(tvPort);
    PopupMenu1->setObjectName("PopupMenu1");
    // Hands back the action, so an entry with a handler can be connected on the spot while the
    // others are just added.
    auto popup = [this](const char* name, const char* caption) {
        QAction* a = PopupMenu1->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    connect(popup("muScanAllPort", "Scan All Port"), &QAction::triggered, this, &TMainDebugPages::ScanAllPortClick);
    connect(popup("muNewPort", "New"), &QAction::triggered, this, &TMainDebugPages::NewClick);
    for (const char* name : {"Delete", "Update", "Set", "On-Line", "Off-Line"})
        popup((std::string("mu") + name).c_str(), name);  // no function
    tvPort->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the viewport's coordinates, while popup() wants screen coordinates.
    connect(tvPort, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(tvPort->viewport()->mapToGlobal(at)); });
    pl->addWidget(tvPort, 1);
    connect(Button(project, pl, "BitBtn4", "Probe Ports"), &QPushButton::clicked, this, &TMainDebugPages::BitBtn4Click);
    addTab(project, "Project");

    // "Setting": log test.
    auto* setting = new QWidget(this);
    setting->setObjectName("tsSetting");
    auto* sl = new QVBoxLayout(setting);
    connect(Button(setting, sl, "Button1", "Log Test"), &QPushButton::clicked, this, [this] {
        Log("i=6,ik=6inow=5");
        Log("Yes 1");
        Log("No 2");
        // Tab 2 is "Inf", the page with the log memo. The number follows the order of the addTab
        // calls, so a page put in before it shifts the target.
        setCurrentIndex(2);
    });
    Button(setting, sl, "BitBtn2", "Show Setting");
    sl->addStretch();
    addTab(setting, "Setting");

    // "Inf": worker and lock states.
    auto* inf = new QWidget(this);
    inf->setObjectName("tsInf");
    auto* il = new QVBoxLayout(inf);
    auto* boxes = new QGridLayout;
    int n = 0;
    for (const char* name : {"DIOF", "MonF", "AnalogF", "ParaF", "ParaWizardF", "SettingF", "ScopeF", "GainF", "BgThd",
                             "MonThd", "ParaThd", "ScpThd", "SCPAthd", "ComThd"}) {
        // The boxes are lamps set by Timer1Timer, so the user cannot tick them; SCPAthd alone is
        // enabled, because a click on it asks for a dump.
        auto* cb = new QCheckBox(name, inf);
        cb->setObjectName(QString("cb") + name);
        cb->setEnabled(false);
        if (std::strcmp(name, "SCPAthd") == 0) {
            cbSCPA = cb;
            cb->setEnabled(true);
            // Listens to clicked, not toggled: the timer's setChecked() emits toggled as well, and
            // would then write a dump whenever the state changed.
            connect(cb, &QCheckBox::clicked, this, &TMainDebugPages::cbSCPAClick);
        }
        // Two to a row: the pane is narrow, and the worker boxes take
        // longer captions while the timer runs ("ParThd:31:1").
        boxes->addWidget(cb, n / 2, n % 2);
        // The name is kept beside the box because the timer rewrites some captions and could not
        // find the box by its text. Only the pointer is needed, as the names are string literals
        // that live as long as the program.
        m_stateBoxes.emplace_back(name, cb);
        ++n;
    }
    il->addLayout(boxes);
    auto* lockRow = new QHBoxLayout;
    Label1 = Field(inf, "Label1");
    Label2 = Field(inf, "Label2");
    lockRow->addWidget(new QLabel("COM lock:", inf));
    lockRow->addWidget(Label1, 1);
    lockRow->addWidget(Label2);
    il->addLayout(lockRow);
    Memo1 = new QPlainTextEdit(inf);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    il->addWidget(Memo1, 1);
    auto* infButtons = new QHBoxLayout;
    connect(Button(inf, infButtons, "BitBtn1", "Clear"), &QPushButton::clicked, Memo1, &QPlainTextEdit::clear);
    auto* enableTimer = new QCheckBox("Enable Timer", inf);
    enableTimer->setObjectName("cbTimer");
    infButtons->addWidget(enableTimer);
    il->addLayout(infButtons);
    infButtons = new QHBoxLayout;
    connect(Button(inf, infButtons, "Button5", "Free COM port"), &QPushButton::clicked, this, [] {
        const std::string holder = FreeComLock();
        // A result that is not empty is shown to the user; an empty one ends the click without a
        // message.
        if (!holder.empty()) ShowMsg(holder);
    });
    connect(Button(inf, infButtons, "Button6", "Thd State"), &QPushButton::clicked, this, [this] {
        // Gives 1 for a worker that exists and is not suspended. Unlike the test in Timer1Timer,
        // it does not ask whether the thread has finished.
        auto state = [](CWorkerThread* t) { return t && !t->Suspended() ? 1 : 0; };
        // A worker that does not exist is logged with 0 for its command, the same as one whose
        // command is 0.
        Log("BgThd Cmd=" + std::to_string(m_main->gBgThread ? m_main->gBgThread->Command.load() : 0) +
            ", BgThd Status=" + std::to_string(state(m_main->gBgThread.get())));
        Log("MonThd Cmd=" + std::to_string(m_main->gMonThread ? m_main->gMonThread->State.load() : 0) +
            ", Status=" + std::to_string(m_main->gMonThread ? m_main->gMonThread->Status.load() : 0) +
            ", MaxMonItem(nCmdPara)=" + std::to_string(m_main->gMonThread ? m_main->gMonThread->ItemCount() : 0));
        Log("ParaThd Cmd=" + std::to_string(m_main->gParaThread ? m_main->gParaThread->Command.load() : 0) +
            ", Staus=" + std::to_string(state(m_main->gParaThread.get())));
    });
    il->addLayout(infButtons);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TMainDebugPages::Timer1Timer);
    // The timer is created stopped, so the lamps on this page do not follow the workers until
    // "Enable Timer" is ticked; then they refresh once a second.
    connect(enableTimer, &QCheckBox::toggled, this, [this](bool on) { on ? Timer1->start() : Timer1->stop(); });
    addTab(inf, "Inf");

    // "Message": the message memo moves here while the pages show.
    pageMessage = new QWidget(this);
    pageMessage->setObjectName("tsMessage");
    auto* ml = new QVBoxLayout(pageMessage);
    sgZRW = new QTableWidget(10, 2, pageMessage);
    sgZRW->setObjectName("sgZRW");
    sgZRW->setMaximumHeight(120);
    ml->addWidget(sgZRW);
    connect(Button(pageMessage, ml, "Button7", "Reset"), &QPushButton::clicked, this, &TMainDebugPages::FillZrwGrid);
    // Filled here once, and again by each press of "Reset".
    FillZrwGrid();
    addTab(pageMessage, "Message");

    // "TabSheet3": serial set-up dump and number conversion.
    auto* ts3 = new QWidget(this);
    ts3->setObjectName("TabSheet3");
    auto* t3 = new QVBoxLayout(ts3);
    Memo3 = new QPlainTextEdit(ts3);
    Memo3->setObjectName("Memo3");
    Memo3->setReadOnly(true);
    t3->addWidget(Memo3, 1);
    auto* t3row = new QHBoxLayout;
    connect(Button(ts3, t3row, "Button3", "Show Com DCB Inf."), &QPushButton::clicked, this, &TMainDebugPages::ShowDcb);
    Edit3 = new QLineEdit("0x100000000", ts3);
    Edit3->setObjectName("Edit3");
    t3row->addWidget(Edit3);
    connect(Button(ts3, t3row, "Button4", "Sys Inf"), &QPushButton::clicked, this,
            [this] { Memo3->appendPlainText(Q(SysInfLine(S(Edit3->text())))); });
    t3->addLayout(t3row);
    addTab(ts3, "Com Port");

    // Scope pages: dumps of the running stream's channel queues.
    auto* scopeInf = new QWidget(this);
    scopeInf->setObjectName("tsScopeInf");
    auto* sil = new QVBoxLayout(scopeInf);
    sgI = new QTableWidget(10, 4, scopeInf);
    sgI->setObjectName("sgI");
    connect(sgI, &QTableWidget::cellClicked, this, [this] { QueInf(); });
    sil->addWidget(sgI);
    addTab(scopeInf, "Scope Inf");

    auto* scopeData = new QWidget(this);
    scopeData->setObjectName("tsScopeData");
    auto* sdl = new QVBoxLayout(scopeData);
    sgV1 = new QTableWidget(10, 11, scopeData);
    sgV1->setObjectName("sgV1");
    connect(sgV1, &QTableWidget::cellDoubleClicked, this, [this] { DumpQueueData(); });
    connect(sgV1, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
        // Qt reports row or column -1 when no cell is current, and item() has nothing to give for
        // that.
        if (row < 0 || col < 0) return;
        const QTableWidgetItem* cell = sgV1->item(row, col);
        // Row 0 and column 0 are left out of the numbering: row 1, column 1 is 0, row 1, column 10
        // is 9, and row 2, column 1 goes on with 10.
        sgV1->setToolTip(QString("%1:%2").arg(row * 10 + col - 11).arg(cell ? cell->text() : QString()));
    });
    sdl->addWidget(sgV1, 1);
    Edit2 = new QLineEdit("60", scopeData);
    Edit2->setObjectName("Edit2");
    // Applied while the user types; text that is not a number, or is negative, leaves the columns
    // as they are.
    connect(Edit2, &QLineEdit::textChanged, this, [this](const QString& text) {
        bool ok = false;
        const int w = text.trimmed().toInt(&ok);
        if (!ok || w < 0) return;
        for (int c = 0; c < sgV1->columnCount(); ++c) sgV1->setColumnWidth(c, w);
    });
    // The field got its "60" before the handler was connected, so the first widths have to be set
    // here.
    for (int c = 0; c < sgV1->columnCount(); ++c) sgV1->setColumnWidth(c, 60);
    sdl->addWidget(Edit2);
    addTab(scopeData, "Scope Data");

    // "TabSheet6": CRC/LRC calculator.
    auto* ts6 = new QWidget(this);
    ts6->setObjectName("TabSheet6");
    auto* t6 = new QVBoxLayout(ts6);
    sgCRC = new QTableWidget(100, 2, ts6);
    sgCRC->setObjectName("sgCRC");
    sgCRC->verticalHeader()->hide();
    // Column 0 numbers the bytes from 0; the user types their values in column 1, whose cells have
    // no item until then.
    for (int r = 0; r < 100; ++r) sgCRC->setItem(r, 0, new QTableWidgetItem(QString::number(r)));
    t6->addWidget(sgCRC, 1);
    auto* t6form = new QFormLayout;
    Edit4 = new QLineEdit("10", ts6);
    Edit4->setObjectName("Edit4");
    t6form->addRow("Data No: (Max=100)", Edit4);
    t6->addLayout(t6form);
    rgCRC = new TRadioGroup(ts6);
    rgCRC->setObjectName("rgCRC");
    rgCRC->setItems({"CRC", "LRC"});
    rgCRC->setItemIndex(0);
    t6->addWidget(rgCRC);
    connect(Button(ts6, t6, "BitBtn6", "Cale CRC/LRC"), &QPushButton::clicked, this, &TMainDebugPages::CalcCrc);
    lbCRC = Field(ts6, "lbCRC");
    t6->addWidget(lbCRC);
    addTab(ts6, "CRC/LRC");

    // "Postmessage": drive-link event counters.
    auto* pm = new QWidget(this);
    pm->setObjectName("tsPostmessage");
    auto* pml = new QVBoxLayout(pm);
    sgPM = new QTableWidget(static_cast<int>(std::size(kCounterRows)), 2, pm);
    sgPM->setObjectName("sgPM");
    sgPM->verticalHeader()->hide();
    sgPM->horizontalHeader()->hide();
    // Both cells of each row get an item, because UpdateCounters and the "clear" button use
    // item(r, 1) without testing for null.
    for (int r = 0; r < sgPM->rowCount(); ++r) {
        sgPM->setItem(r, 0, new QTableWidgetItem(kCounterRows[r][0]));
        sgPM->setItem(r, 1, new QTableWidgetItem(QString()));
    }
    sgPM->resizeColumnToContents(0);
    pml->addWidget(sgPM, 2);
    auto* fields = new QGridLayout;
    stCnt = Field(pm, "stCnt");
    st1 = Field(pm, "st1");
    st2 = Field(pm, "st2");
    st3 = Field(pm, "st3");
    stASDegErr = Field(pm, "stASDegErr");
    int at = 0;
    for (QLabel* f : {stCnt, st1, st2, st3, stASDegErr}) {
        // Three fields to a row: the fifth, with at = 4, lands in row 1, column 1.
        fields->addWidget(f, at / 3, at % 3);
        ++at;
    }
    pml->addLayout(fields);
    auto* pmButtons = new QHBoxLayout;
    connect(Button(pm, pmButtons, "btUpdate", "update"), &QPushButton::clicked, this, &TMainDebugPages::UpdateCounters);
    connect(Button(pm, pmButtons, "btClearCounter", "clear counter"), &QPushButton::clicked, this,
            &TMainDebugPages::ClearCounters);
    connect(Button(pm, pmButtons, "btClear", "clear"), &QPushButton::clicked, this, [this] {
        // Empties the shown figures only. The counters behind them keep running, and the next
        // "update" brings them back; "clear counter" is the one that resets them.
        for (int r = 0; r < sgPM->rowCount(); ++r) sgPM->item(r, 1)->setText(QString());
    });
    pml->addLayout(pmButtons);
    pmButtons = new QHBoxLayout;
    auto* Edit5 = new QLineEdit("0", pm);
    Edit5->setObjectName("Edit5");
    pmButtons->addWidget(Edit5);
    connect(Button(pm, pmButtons, "btGetLastErr", "GetLaseErr"), &QPushButton::clicked, this, [Edit5] {
        bool ok = false;
        const int err = Edit5->text().trimmed().toInt(&ok);
        if (ok) Log(std::strerror(err));
    });
    pml->addLayout(pmButtons);
    auto* noBreak = new QCheckBox("Set ZRW no break when ReadFile/Write failed", pm);
    noBreak->setObjectName("cbNoBreak");
    connect(noBreak, &QCheckBox::toggled, this, [](bool on) {
        // Written atomically because the link's reader thread uses the same byte. Without a link
        // the choice is not stored anywhere, so ticking the box then has no effect on a later
        // link.
        if (auto comm = GetComm()) std::atomic_ref<std::uint8_t>(comm->NoBreakCount).store(on ? 1 : 0);
    });
    pml->addWidget(noBreak);
    // "update" brings the message memo and the log memo here, beside the counters.
    Panel4 = new QWidget(pm);
    Panel4->setObjectName("Panel4");
    Panel5 = new QWidget(pm);
    Panel5->setObjectName("Panel5");
    for (QWidget* panel : {Panel4, Panel5}) {
        auto* l = new QVBoxLayout(panel);
        l->setContentsMargins(0, 0, 0, 0);
        pml->addWidget(panel, 1);
    }
    addTab(pm, "Postmessage");

    // Connected after all pages are added, since adding the first tab already changes the current
    // index and would call this for a half-built window.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* page = widget(index);
        // The index is -1 when no tab is left, and widget() then returns null.
        if (!page) return;
        // Pages are told apart by object name, so their order can change without touching this
        // handler.
        if (page->objectName() == "TabSheet6") {
            // Puts back the row numbers, which the user can overwrite in the grid.
            for (int r = 0; r < 100; ++r) sgCRC->item(r, 0)->setText(QString::number(r));
        } else if (page->objectName() == "tsPostmessage") {
            UpdateCounters();
        }
    });
    // Comes last so that the buttons of all pages exist by now.
    FitButtonCaptions(this);
}

void TMainDebugPages::FillZrwGrid() {
    // Rows 1 to 4 get the labels 201 to 204 and the value 0; row 0 and the rows below stay empty.
    // setItem() deletes the item it replaces, so repeated calls do not pile up.
    for (int r = 1; r <= 4; ++r) {
        sgZRW->setItem(r, 0, new QTableWidgetItem(QString::number(200 + r)));
        sgZRW->setItem(r, 1, new QTableWidgetItem("0"));
    }
}

void TMainDebugPages::ShowCommEvent(int kind, int code) {
    stCnt->setText(QString::number(gCommStats.Total()));
    st1->setText(QString::number(kind));
    st2->setText(QString::number(code));
    // For other kinds st3 and stASDegErr are left alone and go on showing the last stop.
    if (kind == 4) {
        st3->setText("4: stop");
        if (auto comm = GetComm()) stASDegErr->setText(QString::number(NoBreakOf(*comm)));
    }
}

void TMainDebugPages::UpdateCounters() {
    if (!isHidden()) {  // while the pages show (F2 puts the message memo back when it hides them)
        // Adding a widget to a layout also gives it a new parent, so each memo leaves the page it
        // was on; there is one memo of each kind, not a copy per page.
        Panel5->layout()->addWidget(Memo1);
        if (QPlainTextEdit* memo = m_main->memoMsg()) Panel4->layout()->addWidget(memo);
    }
    // Held until the end of the function, so the link object cannot be destroyed while its
    // statistics are read.
    auto comm = GetComm();
    const std::int32_t* stats = comm ? comm->GetStatCounters() : nullptr;
    for (int r = 0; r < sgPM->rowCount(); ++r) {
        const char* counter = kCounterRows[r][1];
        // Rows without a counter name stay blank: row 19 shows nothing, and row 20, with the same
        // label text, carries the count.
        if (!*counter) continue;
        QString text = QString::number(gCommStats.Get(counter));
        for (const StatRow& s : kStatRows)
            if (stats && std::strcmp(s.counter, counter) == 0) text += s.separator + QString::number(stats[s.element]);
        sgPM->item(r, 1)->setText(text);
    }
    Log("Com->NotBreakWhenR_WfileFailed:" + std::to_string(comm ? NoBreakOf(*comm) : 0));
}

// takeChildren() only detaches the nodes and hands them over, so they must be deleted here.
void TMainDebugPages::ScanAllPortClick() { qDeleteAll(tvPort->topLevelItem(0)->takeChildren()); }

void TMainDebugPages::NewClick() {
    QTreeWidgetItem* root = tvPort->topLevelItem(0);
    // Taken before the new node is added, so the first node is called "A:0" and the next "A:1".
    const int index = root->childCount();
    auto* node = new QTreeWidgetItem(root, QStringList{QString("A:%1").arg(index)});
    for (const char* child : {"Port", "Station", "Baud Rate", "Protocol"})
        new QTreeWidgetItem(node, QStringList{child});
    root->setExpanded(true);
    // The first node is shown but not selected; from the second on, the new node becomes the
    // current one.
    if (index != 0) tvPort->setCurrentItem(node);
}

void TMainDebugPages::QueInf() {
    // The hook goes first when one is set, and true from it means the request is done. Otherwise
    // the queues of the running link are logged.
    if (scopeQueInf && scopeQueInf()) return;
    CQueue_Short* q[4];
    if (!ScopeQueues(q)) return;
    Log("======Que Inf()======");
    for (int i = 0; i < 4; ++i) {
        // A stream may use only some of the channels; the numbering still follows the slot, so
        // slot 2 is CH3 even when slot 1 is empty.
        if (!q[i]) continue;
        Log("CH" + std::to_string(i + 1) + ": Size=" + std::to_string(q[i]->Capacity()) +
            ", Count=" + std::to_string(q[i]->Count()) + ", In=" + std::to_string(q[i]->WriteIndex()) +
            ", Out=" + std::to_string(q[i]->ReadCursor()) + ", Oldest=" + std::to_string(q[i]->Oldest()) +
            ", SPos=" + std::to_string(q[i]->SpanStart()) + "~" + std::to_string(q[i]->SpanEnd()));
    }
}

void TMainDebugPages::DumpQueueData() {
    // As in QueInf, a hook that returns true replaces the dump below.
    if (scopeDumpQueueData && scopeDumpQueueData()) return;
    CQueue_Short* q[4];
    if (!ScopeQueues(q)) return;
    Log("======Que Data()======");
    constexpr int kShown = 10;
    for (int i = 0; i < 4; ++i) {
        if (!q[i] || !q[i]->Allocated()) continue;
        const int cap = q[i]->Capacity(), count = q[i]->Count();
        // A queue with fewer than ten values is shown whole, and Head and Tail are then the same.
        const int n = std::min(kShown, count);
        // Steps back from the write position by the number of values held. With a capacity of 100,
        // write index 5 and count 20, -15 % 100 is -15 in C++, so the capacity is added and the
        // oldest value is at 85.
        const int oldest = ((q[i]->WriteIndex() - count) % cap + cap) % cap;
        std::string head, tail;
        for (int k = 0; k < n; ++k) {
            head += (k ? "," : "") + std::to_string(q[i]->ValueAt((oldest + k) % cap));
            // In the same example the tail starts at 85 + 20 - 10 = 95 and runs over the end of
            // the ring, 95 to 99 and then 0 to 4, just before the write index.
            tail += (k ? "," : "") + std::to_string(q[i]->ValueAt(((oldest + count - n + k) % cap + cap) % cap));
        }
        Log("CH" + std::to_string(i + 1) + " Head: " + head);
        Log("CH" + std::to_string(i + 1) + " Tail: " + tail);
    }
}

void TMainDebugPages::cbSCPAClick() {
    // The worker may not exist, and then there is no setting to dump. The tick the click leaves
    // behind lasts only until the timer next sets the box from the thread's state.
    if (!m_main->gScopeThread) return;
    std::string dump;
    m_main->gScopeThread->DumpSetting(dump);
    Log(dump);
}

void TMainDebugPages::ClearCounters() {
    gCommStats.Clear();
    // Only the total is reset on screen; the rows of the grid keep their old figures until the
    // next "update".
    stCnt->setText("0");
}

void TMainDebugPages::CalcCrc() {
    try {
        bool ok = false;
        int n = Edit4->text().trimmed().toInt(&ok);
        if (!ok) throw KivoError("'" + S(Edit4->text()) + "' is not a valid integer value");
        // Keeps the row index inside the grid of 100 rows: 500 becomes 100, and -3 becomes 0,
        // which hands an empty list to the calculation.
        n = std::clamp(n, 0, 100);
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < n; ++i) {
            QTableWidgetItem* cell = sgCRC->item(i, 1);
            const QString text = cell ? cell->text().trimmed() : QString();
            const int v = text.toInt(&ok);
            // An empty cell is no number either, so each of the first n rows must be filled in;
            // the message quotes the text that failed.
            if (!ok) throw KivoError("'" + S(text) + "' is not a valid integer value");
            // Only the low eight bits count: 300 becomes 44 and -1 becomes 255.
            bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        }
        lbCRC->setText(Q(rgCRC->itemIndex() == 1 ? DebugLrcText(bytes) : DebugCrcText(bytes)));
    } catch (const std::exception& e) {
        // The calculation stops at the first bad entry, and lbCRC keeps the result of the previous
        // one.
        ShowMsg(e.what());
    }
}

void TMainDebugPages::ShowDcb() {
    DCB dcb;
    if (auto comm = GetComm()) comm->GetDCB(&dcb);
    for (const std::string& line : DcbDumpLines(dcb)) Memo3->appendPlainText(Q(line));
}

void TMainDebugPages::RefreshPortList() {
    m_portList.clear();
    ST_DEVICE dev;
    // The number of devices is not known beforehand; the loop ends at the first index that gives
    // anything but a found device.
    for (int i = 0;; ++i) {
        const int r = GetPortDeviceInfo(i, "Ports", &dev);
        if (r == PORTINFO_NO_CLASS) {
            ShowMsg("Incorrect name of Class GPIB");
            break;
        }
        if (r != PORTINFO_FOUND) break;
        const std::string& n = dev.name;
        // One matching part of the name is enough to keep a device; names with none of the four
        // are passed over.
        if (n.find("(COM") != std::string::npos || n.find("CP210") != std::string::npos ||
            n.find("R7") != std::string::npos || n.find("USB") != std::string::npos) {
            dev.port = ParseComNumber(n);
            // An entry without a COM number cannot be probed.
            if (dev.port > 0) m_portList.push_back(dev);
        }
    }
}

void TMainDebugPages::BitBtn4Click() {
    QTreeWidgetItem* root = tvPort->topLevelItem(0);
    // The results of the previous probe go first, so each press shows just the ports present now.
    qDeleteAll(root->takeChildren());
    RefreshPortList();
    for (const ST_DEVICE& dev : m_portList) {
        // Each port gets a fresh link object that goes out of scope at the end of its turn, so no
        // setting carries over to the next port.
        CZRW_COMM probe;
        // The link counts ports from 0: COM3 has index 2. The tree therefore shows "Com3" in the
        // title and "Port:2" below it.
        probe.PortIndex = dev.port - 1;
        probe.Station = 255;
        probe.BaudIndex = 401;
        probe.ProtocolIndex = 6;
        SetHWErrorNo(0);
        probe.CloseCom();
        DelayMs(5);
        const bool opened = probe.OpenCom();
        DelayMs(50);
        bool read = false;
        std::uint16_t words[2] = {};
        // Up to three tries, ending at the first that succeeds; a port that did not open is not
        // read at all.
        for (int i = 0; opened && i < 3 && !read; ++i) read = probe.Read_N(0x0300, 2, words);
        // After a good read the first word replaces the 255 used for asking, and the "Station"
        // line below shows it.
        if (read) probe.Station = words[0];
        probe.CloseCom();
        const QString com = QString("Com%1").arg(dev.port);
        // Three outcomes: the port did not open, it opened and the read succeeded, or it opened
        // and all three reads failed.
        auto* node = new QTreeWidgetItem(root, QStringList{!opened ? com + " InitCom() Failed!"
                                                           : read  ? com + " OK!"
                                                                   : com + " XX!"});
        // The error texts are added only when the port opened but gave no answer; a failure to
        // open is already told by the title.
        if (opened && !read)
            new QTreeWidgetItem(node, QStringList{Q("Err=" + gLastError.get() + ":" + gLastCommError.get())});
        for (const QString& line :
             {Q(dev.name), QString("Port:%1").arg(probe.PortIndex), QString("Station:%1").arg(probe.Station),
              QString("Baud Rate:%1").arg(probe.BaudIndex), QString("Protocol%1").arg(probe.ProtocolIndex)})
            new QTreeWidgetItem(node, QStringList{line});
    }
    root->setExpanded(true);
}

void TMainDebugPages::Timer1Timer() {
    try {
        // Looks the box up by its fixed name; a name that is not in the list changes nothing.
        auto set = [this](const char* name, bool on) {
            for (auto& [n, cb] : m_stateBoxes)
                if (std::strcmp(n, name) == 0) cb->setChecked(on);
        };
        // A missing worker counts as not running, and so does one that is suspended or has
        // finished.
        auto running = [](CWorkerThread* t) { return t && !t->Suspended() && !t->Finished(); };
        set("DIOF", FormOpen(FormId::DIO));
        set("MonF", FormOpen(FormId::MonState));
        set("AnalogF", FormOpen(FormId::AnalogZero));
        set("ParaF", FormOpen(FormId::ParaList));
        set("ParaWizardF", FormOpen(FormId::ParaWizard));
        set("BgThd", running(m_main->gBgThread.get()));
        set("MonThd", running(m_main->gMonThread.get()));
        set("ParaThd", running(m_main->gParaThread.get()));
        set("ScpThd", running(m_main->gParaThread.get()));
        set("SCPAthd", running(m_main->gScopeThread.get()));
        // The caption adds the command and the running state: command 31 in a running worker reads
        // "ParThd:31:1".
        for (auto& [n, cb] : m_stateBoxes)
            if (std::strcmp(n, "ParaThd") == 0 && m_main->gParaThread)
                cb->setText(QString("ParThd:%1:%2")
                                .arg(m_main->gParaThread->Command.load())
                                .arg(running(m_main->gParaThread.get()) ? 1 : 0));
        // Without an open link the ComThd box is not touched and keeps its last tick and caption.
        if (auto comm = GetComm(); comm && comm->IsOpen()) {
            for (auto& [n, cb] : m_stateBoxes)
                if (std::strcmp(n, "ComThd") == 0) {
                    // Ticked while the link thread's command is not 0; the caption shows the
                    // link's counter and then that command.
                    cb->setChecked(comm->GetThreadCmd() != 0);
                    cb->setText(QString("%1,%2, ").arg(comm->GetCounter()).arg(comm->GetThreadCmd()));
                }
        }
        Label1->setText(Q(GetLockOwnerName()));
        // Label2 shows the stored result of the wait for the COM lock, next to the lock's owner in
        // Label1.
        Label2->setText(QString::number(gComWaitResult.load()));
    } catch (...) {
        // A refresh that fails is skipped; the next tick tries again.
    }
}

}  // namespace kivo
