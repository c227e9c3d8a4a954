#include "monitor/ui/MonState.h"
#include "monitor/ui/OffThread.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "monitor/MonThread.h"
#include "params/Datatype.h"
#include "params/ParaThread.h"
#include "params/Para_ds.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/ToolWindowSize.h"

namespace kivo {

bool TMonState_F::AutoStart = true;

namespace {

constexpr const char* kSection = "MonState_F";
constexpr unsigned kYellow = 0x00FFFF, kRed = 0x0000FF, kLime = 0x00FF00, kLightGreen = 0x80FF00;
bool gTableReady = false;
// The categories of the item list; the category boxes carry the same names.
const char* const kCategoryNames[3] = {"Monitor variables", "Block data registers", "Status monitor registers"};

std::string Hex8(std::int32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(v));
    return b;
}

}  // namespace

TMonState_F::TMonState_F(TMonThread* thread, QWidget* parent) : QWidget(parent), m_thread(thread) {
    setObjectName(kSection);
    setWindowTitle("Status Monitor");
    setAttribute(Qt::WA_DeleteOnClose);
    SetFormOpen(FormId::MonState, true);
    BuildForm();
    m_id.Clear();
    gTableReady = false;
    m_handle = RegisterMsgTarget([this](const MSG& m) {
        QMetaObject::invokeMethod(
            this, [this, m] { OnMonThread(m.wParam, m.lParam); }, Qt::QueuedConnection);
    });
    if (m_thread) m_thread->TargetWnd = m_handle;
    std::string failure;
    if (gOnLine.load()) {
        if (!LockCom(COMLOCK_MONITOR)) {
            failure = gLastError.get();
        } else {
            const auto comm = GetComm();
            if (!comm || !comm->GetDeviceCode(&m_id))
                failure = gLastError.get();
            else if (m_id.DeviceTypeCode() == DEV_R7)
                ReadMapWords(*comm, 8);
            UnlockCom();
        }
    } else {
        m_id = gDevice;
    }
    if (failure.empty() && !ChooseTable()) failure = gLastError.get();
    if (!failure.empty()) Fail(failure);
}

TMonState_F::~TMonState_F() {
    if (!m_closed) {
        QCloseEvent e;
        closeEvent(&e);
    }
}

// Mapping words 0..3 (and 4..7 when `words` is 8) at registers 70 and 78;
// a failed read leaves the old words.
namespace {

void ReadMapWordsInto(BASE_COMM& comm, int words, R7MonConfig& config) {
    std::uint16_t w[8];
    for (int block = 0; block * 4 < words; ++block)
        if (comm.Read_N(static_cast<std::uint16_t>(70 + 8 * block), 8, w))
            for (int n = 0; n < 4; ++n)
                config.map[4 * block + n] =
                    static_cast<std::uint32_t>(w[2 * n]) | static_cast<std::uint32_t>(w[2 * n + 1]) << 16;
}

// What Run reads before the polling starts: the identity and, of an R7,
// mapping words 0..3 and selections 0..3 (values whose read failed stay).
struct RUN_READ {
    bool ok = false;
    std::string error;
    DeviceID fresh;
    R7MonConfig config;
};

RUN_READ ReadForRun(const R7MonConfig& config) {
    RUN_READ r;
    r.config = config;
    if (!LockCom(COMLOCK_MONITOR)) {
        r.error = gLastError.get();
        return r;
    }
    const auto comm = GetComm();
    r.ok = comm && comm->GetDeviceCode(&r.fresh);
    if (!r.ok) {
        r.error = gLastError.get();
        if (comm && LinkNoAnswer(*comm)) r.error = "The drive does not answer!\n" + r.error;
    } else if (r.fresh.DeviceTypeCode() == DEV_R7) {
        ReadMapWordsInto(*comm, 4, r.config);
        std::uint16_t w[8];
        if (comm->Read_N(34, 8, w))  // selections 0..3
            for (int n = 0; n < 4; ++n)
                r.config.sel[n] = static_cast<std::int32_t>(static_cast<std::uint32_t>(w[2 * n]) |
                                                            static_cast<std::uint32_t>(w[2 * n + 1]) << 16);
    }
    UnlockCom();
    return r;
}

}  // namespace

void TMonState_F::ReadMapWords(BASE_COMM& comm, int words) { ReadMapWordsInto(comm, words, Config); }

void TMonState_F::Fail(const std::string& text) {
    m_failed = true;
    ShowMsg("Mon State Error!\n" + text);
    SetFormOpen(FormId::MonState, false);
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void TMonState_F::BuildForm() {
    auto* top = new QVBoxLayout(this);
    auto* panel = new QHBoxLayout;
    Shape1 = new QLabel(this);
    Shape1->setObjectName("Shape1");
    Shape1->setFixedSize(20, 20);
    panel->addWidget(Shape1);
    bbStop = new QPushButton("Run", this);
    bbStop->setObjectName("bbStop");
    panel->addWidget(bbStop);
    BitBtn1 = new QPushButton("Help", this);
    BitBtn1->setObjectName("BitBtn1");
    panel->addWidget(BitBtn1);
    stDevMon = new QLabel(this);
    stDevMon->setObjectName("stDevMon");
    panel->addWidget(stDevMon, 1);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    auto* g1 = new QHBoxLayout(GroupBox1);
    Button1 = new QPushButton("Start", GroupBox1);
    Button1->setObjectName("Button1");
    g1->addWidget(Button1);
    GroupBox1->hide();
    panel->addWidget(GroupBox1);
    top->addLayout(panel);
    SetLamp(kYellow);

    pcMonSet = new QTabWidget(this);
    pcMonSet->setObjectName("pcMonSet");
    tsItemShow = new QWidget;
    tsItemShow->setObjectName("tsItemShow");
    auto* l1 = new QVBoxLayout(tsItemShow);
    stMonDev = new QLabel("The monitored device:", tsItemShow);
    stMonDev->setObjectName("stMonDev");
    l1->addWidget(stMonDev);
    sgMon = new QTableWidget(1, 5, tsItemShow);
    sgMon->setObjectName("sgMon");
    sgMon->horizontalHeader()->hide();
    sgMon->verticalHeader()->hide();
    sgMon->verticalHeader()->setDefaultSectionSize(17);
    sgMon->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgMon->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l1->addWidget(sgMon);
    pcMonSet->addTab(tsItemShow, "Monitor");

    tsSelItem = new QWidget;
    tsSelItem->setObjectName("tsSelItem");
    auto* l2 = new QVBoxLayout(tsSelItem);
    cbMonItem = new QTreeWidget(tsSelItem);
    cbMonItem->setObjectName("cbMonItem");
    cbMonItem->setHeaderHidden(true);
    cbMonItem->setColumnCount(2);
    cbMonItem->setColumnWidth(0, 380);
    l2->addWidget(cbMonItem, 1);
    Label2 = new TClickLabel(tsSelItem);
    Label2->setObjectName("Label2");
    Label2->OnClick = [this] { Label2Click(); };
    Label2->hide();
    l2->addWidget(Label2);
    auto* row = new QHBoxLayout;
    cbSelAll = new QRadioButton("Select all", tsSelItem);
    cbSelAll->setObjectName("cbSelAll");
    cbCanAll = new QRadioButton("Cancel all", tsSelItem);
    cbCanAll->setObjectName("cbCanAll");
    row->addWidget(cbSelAll);
    row->addWidget(cbCanAll);
    const char* secNames[3] = {"cbSec1", "cbSec2", "cbSec3"};
    for (int c = 0; c < 3; ++c) {
        cbSec[c] = new QCheckBox(kCategoryNames[c], tsSelItem);
        cbSec[c]->setObjectName(secNames[c]);
        row->addWidget(cbSec[c]);
        connect(cbSec[c], &QCheckBox::clicked, this, [this, c](bool on) { cbSecClick(c, on); });
    }
    btOkChange = new QPushButton("OK", tsSelItem);
    btOkChange->setObjectName("btOkChange");
    row->addWidget(btOkChange);
    l2->addLayout(row);
    pcMonSet->addTab(tsSelItem, "Select");

    tsTool = new QWidget;
    tsTool->setObjectName("tsTool");
    auto* l3 = new QVBoxLayout(tsTool);
    stMonInf = new QLabel(tsTool);
    stMonInf->setObjectName("stMonInf");
    l3->addWidget(stMonInf);
    pcMonSet->addTab(tsTool, "Setting");
    pcMonSet->setTabVisible(2, false);
    top->addWidget(pcMonSet, 1);

    connect(bbStop, &QPushButton::clicked, this, [this] { bbStopClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [] { OpenHelpTopic(COMLOCK_MONITOR); });
    connect(btOkChange, &QPushButton::clicked, this, [this] { btOkChangeClick(); });
    connect(cbSelAll, &QRadioButton::clicked, this, [this] { cbSelAllClick(true); });
    connect(cbCanAll, &QRadioButton::clicked, this, [this] { cbSelAllClick(false); });
    connect(pcMonSet, &QTabWidget::currentChanged, this, [this] { pcMonSetChange(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // The whole row is the button: the list toggles no box by itself, so a
    // click on the box and one on the row's text do the same.
    connect(cbMonItem, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) { cbMonItemButtonClicked(it); });
    // Categories 1 and 2 open only for an R7.
    connect(cbMonItem, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
        const int c = cbMonItem->indexOfTopLevelItem(it);
        if ((c == 1 || c == 2) && m_id.DeviceTypeCode() != DEV_R7)
            QMetaObject::invokeMethod(
                this, [it] { it->setExpanded(false); }, Qt::QueuedConnection);
    });
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), cbMonItem, nullptr, nullptr, Qt::WidgetShortcut);
    connect(space, &QShortcut::activated, this, [this] { cbMonItemButtonClicked(cbMonItem->currentItem()); });
    auto* sc = new QShortcut(QKeySequence("Ctrl+Alt+T"), this);
    connect(sc, &QShortcut::activated, this, [this] { actDebugExecute(); });
    resize(1000, 640);
}

void TMonState_F::SetLamp(unsigned colour) {
    m_lamp = colour;
    const unsigned r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    Shape1->setStyleSheet(QString("background-color: rgb(%1,%2,%3); border-radius: 10px;").arg(r).arg(g).arg(b));
}

QTreeWidgetItem* TMonState_F::RowItem(int row) const {
    return row >= 0 && row < static_cast<int>(m_rowItems.size()) ? m_rowItems[row] : nullptr;
}

bool TMonState_F::ChooseTable() {
    try {
        const MonTable t = ChooseMonTable(m_id);
        if (!t) {
            gLastError = "The status monitor has no items for the drive " + GetDeviceName(m_id) + ".";
            return false;
        }
        cbMonItem->clear();  // the row widgets go with their items
        m_rowItems.clear();
        MapRow = {};
        cbP0 = {};
        bbUpdateMap = bbWriteP017s = nullptr;
        m_table = t;
        if (m_thread) m_thread->Bind(t.items, t.count, m_id);
        const int first[3] = {0, t.count - kMonRegisterRows, t.count - kMonStatusCodes};
        const int last[3] = {t.count - kMonRegisterRows, t.count - kMonStatusCodes, t.count};
        for (int c = 0; c < 3; ++c) {
            auto* cat = new QTreeWidgetItem(cbMonItem, QStringList(kCategoryNames[c]));
            cat->setFlags(Qt::ItemIsEnabled);
            for (int i = first[c]; i < last[c]; ++i) {
                auto* it = new QTreeWidgetItem(cat);
                it->setFlags(Qt::ItemIsEnabled);  // toggled by cbMonItemButtonClicked
                it->setCheckState(0, t.items[i].selected.load() ? Qt::Checked : Qt::Unchecked);
                m_rowItems.push_back(it);
            }
            cat->setExpanded(c == 0 || m_id.DeviceTypeCode() == DEV_R7);
        }
        BuildMapControls();
        stDevMon->setText(Q(GetDeviceName(m_id)));
        gTableReady = true;
        return true;
    } catch (const std::exception& e) {
        gTableReady = false;
        ShowMsg(e.what());
        return false;
    }
}

void TMonState_F::BuildGrid() {
    if (!gTableReady || !m_table) return;
    const MonTable& t = m_table;
    stMonDev->setText(Q(GetCaption(kSection, "stMonDev", "The monitored device:") + GetDeviceName(m_id)));
    sgMon->clearContents();
    sgMon->setRowCount(t.count + 1);
    auto set = [&](int r, int c, const std::string& s) { sgMon->setItem(r, c, new QTableWidgetItem(Q(s))); };
    for (int r = 1; r <= t.count; ++r) set(r, 0, "#");
    int next = 1;
    for (int i = 0; i < t.count; ++i) {
        CMonItemSel& item = t.items[i];
        if (!item.selected.load()) {
            item.gridRow = -1;
            continue;
        }
        item.gridRow = next;
        std::string text = "[" + std::to_string(item.code) + "]" + MonItemName(t, item);
        if (item.code >= 200 && item.code < 200 + kMonBlockCodes)
            text += DescribeMapWord(Config.map[item.code - 200], m_id);
        else if (item.code >= 300 && item.code < 300 + kMonStatusCodes) {
            const int sel = Config.sel[item.code - 300];
            text += "[" + std::to_string(sel) + GetCaptionMsg(t.section, sel, "< Empty Item >") + "] ";
        }
        set(next, 1, text);
        ++next;
    }
    sgMon->setColumnWidth(0, 20);
    sgMon->setColumnWidth(1, 500);
    for (int c = 2; c <= 4; ++c) sgMon->setColumnWidth(c, 120);
    sgMon->setItem(0, 2, new QTableWidgetItem(GetFormMsg(this, 3, "Decimal")));
    sgMon->setItem(0, 3, new QTableWidgetItem(GetFormMsg(this, 4, "Hexadecimal")));
    const int vars = t.count - kMonRegisterRows;
    for (int k = 0; k < t.count; ++k) {
        QTreeWidgetItem* it = RowItem(k);
        if (!it) continue;
        std::string label;
        if (k < vars)
            label = "        [" + std::to_string(t.items[k].code) + "][" + MonItemName(t, t.items[k]);
        else if (k < t.count - kMonStatusCodes)
            label = "        [" + GetCaptionMsg("R7_Mon_Item", 200 + (k - vars), "< Empty Item >");
        else
            label = "        [" + GetCaptionMsg("R7_Mon_Item", 300 + (k - t.count + kMonStatusCodes), "< Empty Item >");
        it->setText(0, Q(label));
    }
    RefillSelectionLists();
    if (m_id.DeviceTypeCode() != DEV_R7)
        for (int c = 1; c < 3; ++c) cbMonItem->topLevelItem(c)->setExpanded(false);
}

void TMonState_F::FormActivate() {
    if (m_failed || m_closed) return;
    try {
        if (GainPanelOpen()) {
            ShowMsg(S(GetFormMsg(this, 35, "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!")));
            m_failed = true;
            QMetaObject::invokeMethod(
                this, [this] { close(); }, Qt::QueuedConnection);
            return;
        }
        if (!gOnLine.load() && (gDevice.series != m_id.series || gDevice.subtype != m_id.subtype)) {
            m_id = gDevice;
            if (!ChooseTable()) {
                ShowMsg(gLastError.get());
                m_failed = true;
                QMetaObject::invokeMethod(
                    this, [this] { close(); }, Qt::QueuedConnection);
                return;
            }
        }
        LoadCaptions(this);
        BuildGrid();
        if (AutoStart && gOnLine.load() && m_thread) {
            m_thread->State = MON_THREAD_RUN;
            m_thread->Resume();
            AutoStart = false;
        }
    } catch (const std::exception& e) {
        ShowMsg(e.what());
        m_failed = true;
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    }
}

void TMonState_F::StopWithText(const std::string& text) { ShowMsg(text); }

void TMonState_F::bbStopClick() {
    if (!m_thread || m_runReading) return;
    if (!m_thread->Suspended()) {
        m_thread->State = MON_THREAD_STOP;
        return;
    }
    // The drive is read on a thread of the pool; the polling starts with its answer.
    m_runReading = true;
    RunOffThread(
        this, [config = Config] { return ReadForRun(config); },
        [this](const RUN_READ& r) { RunReadDone(r.ok, r.error, r.fresh, r.config); });
}

void TMonState_F::RunReadDone(bool ok, const std::string& error, const DeviceID& fresh, const R7MonConfig& config) {
    m_runReading = false;
    if (m_closed || !m_thread || !m_thread->Suspended()) return;
    if (!ok) {
        // A port that is gone is said by the main window, in its own box.
        if (LinkLossSaid()) return stMonInf->setText(Q(error));
        return StopWithText(error);
    }
    Config = config;
    if (fresh.series != gDevice.series || fresh.subtype != gDevice.subtype || fresh.series != m_id.series ||
        fresh.subtype != m_id.subtype) {
        m_id = fresh;
        if (!ChooseTable()) return StopWithText(gLastError.get());
    }
    m_id.firmware = fresh.firmware;
    if (!ChooseTable()) return StopWithText(gLastError.get());
    if (m_id.DeviceTypeCode() == DEV_R) {  // the R reads its variables behind the unlock pair
        std::uint16_t word = 0;
        if (!ReadDriveAccessWord(kUnlockWord1Key, word) || !ReadDriveAccessWord(kUnlockWord2Key, word))
            return StopWithText(gLastError.get());
    }
    pcMonSetChange();
    m_thread->State = MON_THREAD_RUN;
    m_thread->Resume();
    bbStop->setText("Stop");
}

void TMonState_F::OnMonThread(std::intptr_t wParam, std::intptr_t lParam) {
    try {
        const int kind = MonKind(wParam), index = MonIndex(wParam);
        CMonItemSel* item = index < m_table.count ? &m_table.items[index] : nullptr;
        const int row = item ? item->gridRow : -1;
        auto cell = [&](int c, const std::string& s) {
            if (row > 0 && row < sgMon->rowCount()) sgMon->setItem(row, c, new QTableWidgetItem(Q(s)));
        };
        switch (kind) {
        case MON_WH_RUN_CAPTION: bbStop->setText("Stop"); break;
        case MON_WH_STOP:
            bbStop->setText("Run");
            SetLamp(kYellow);
            stMonInf->setText(Q("MON_WH_STOP: \n" + gLastError.get()));
            break;
        case MON_WH_VALUE: {
            if (!item) break;
            const auto v = static_cast<std::int32_t>(lParam);
            if (item->code < 200) {
                cell(2, item->format.empty() ? std::string() : FormatMonValue(*item, v));
            } else {
                cell(2, std::to_string(v));
                cell(3, Hex8(v));
                if (item->code < 200 + kMonBlockCodes) {
                    const std::uint32_t word = Config.map[item->code - 200];
                    cell(4, (word >> 16) == (word & 0xFFFF) ? std::to_string(v) : FormatMonValue(*item, v));
                }
            }
            SetLamp(index % 2 ? kLime : kLightGreen);
            m_pollFailing = false;
            break;
        }
        case MON_WH_ITEM_ER:
            m_pollFailing = true;
            SetLamp(kRed);
            if (item && item->selected.load()) cell(2, "- - -");
            stMonInf->setText(Q("MON_WH_ITEM_ER: \n" + gLastError.get()));
            break;
        case MON_WH_RELOAD:
            ChooseTable();
            gUiAck = 1;
            break;
        default: break;
        }
    } catch (const std::exception& e) {
        Log(std::string("Monitor Status Error! \n") + e.what());
    }
}

void TMonState_F::cbSelAllClick(bool on) {
    for (QCheckBox* b : cbSec) b->setChecked(on);
    for (QTreeWidgetItem* it : m_rowItems) it->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void TMonState_F::cbSecClick(int category, bool on) {
    const int n = m_table.count;
    const int first[3] = {0, n - kMonRegisterRows, n - kMonStatusCodes};
    const int last[3] = {n - kMonRegisterRows, n - kMonStatusCodes, n};
    for (int i = first[category]; i < last[category]; ++i)
        if (QTreeWidgetItem* it = RowItem(i)) it->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void TMonState_F::cbMonItemButtonClicked(QTreeWidgetItem* item) {
    if (!item || std::find(m_rowItems.begin(), m_rowItems.end(), item) == m_rowItems.end()) return;
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TMonState_F::btOkChangeClick() {
    for (int i = 0; i < m_table.count; ++i) {
        QTreeWidgetItem* it = RowItem(i);
        const bool on = it && it->checkState(0) == Qt::Checked;
        m_table.items[i].selected = on;
        IniSettings()->WriteString("MON Item", std::to_string(i), on ? "1" : "0");
    }
    std::string error;
    if (!IniSettings()->Save(&error)) ShowMsg(error);
    BuildGrid();
}

void TMonState_F::actDebugExecute() { pcMonSet->setTabVisible(2, !pcMonSet->isTabVisible(2)); }

void TMonState_F::closeEvent(QCloseEvent* e) {
    if (!m_closed) {
        m_closed = true;
        if (m_thread) {
            if (!m_thread->Suspended()) {
                m_thread->State = MON_THREAD_STOP;
                while (!m_thread->Suspended()) QThread::msleep(2);
            }
            // Nothing of this window stays with the thread.
            m_thread->Unbind();
            if (m_thread->TargetWnd.load() == m_handle) m_thread->TargetWnd = 0;
        }
        UnregisterMsgTarget(m_handle);
        SetFormOpen(FormId::MonState, false);
    }
    e->accept();
}

TMonState_F* OpenMonStateWindow(TMain_F& main) {
    if (auto* open = RaiseToolWindow<TMonState_F>(main, FormId::MonState)) return open;
    auto* form = new TMonState_F(main.gMonThread.get());
    if (form->Failed()) {
        form->deleteLater();
        return nullptr;
    }
    QMdiSubWindow* sub = AddToolWindow(main, form, QPoint(10, 10));
    SizeToolWindow(sub, QSize(1100, 720));
    // Activation of this child among the others.
    QObject::connect(main.mdiArea(), &QMdiArea::subWindowActivated, form, [form, sub](QMdiSubWindow* w) {
        if (w == sub) form->FormActivate();
    });
    sub->show();
    main.mdiArea()->setActiveSubWindow(sub);
    return form;
}

void ConnectMonState(TMain_F& main) {
    main.openMonState = [&main] { OpenMonStateWindow(main); };
}

}  // namespace kivo
