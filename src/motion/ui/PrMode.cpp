/*
 * Builds and runs the window in which the motion paths and their time, speed, limit and homing
 * parameters are edited. The controls are a view of the set paraPr: a Show method fills a page
 * from it, and the matching CheckInput method takes the entries back when the page is left. The
 * tree cbMain drives this round trip, and bFilling is raised around fills so that control signals
 * do not star tree buttons as changed. Writes to the drive go through CPrWriter or CPrAllPathsJob,
 * whose longer runs have a thread of their own while RunAside keeps the window painting. Most of
 * the show and check methods do nothing until bParaLoaded says that paraPr holds a set.
 */
#include "motion/ui/PrMode.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <tuple>

#include <thread>

#include "motion/ui/CategoryList.h"
#include "params_ui/ParaSetRules.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/ToolWindowSize.h"

namespace kivo {

// One hook for the whole class: while it is set, AskYesNo returns its answer and opens no message
// box, so questions can be answered without a user. An empty function means the box is shown.
std::function<bool(const std::string&)> TPrMode_F::askYesNo;

// True comes only from the Yes button or from the hook. Qt reports a box closed with Escape as its
// escape button, here No, so that counts as a refusal.
bool TPrMode_F::AskYesNo(const std::string& text) {
    if (askYesNo) return askYesNo(text);
    return QMessageBox::question(this, Q(gProductTitle.get()), Q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

namespace {

std::string Txt(int id, const std::string& def) { return GetMsg(kPrSection, id, def); }
std::string Cap(const std::string& key, const std::string& def) { return GetCaption(kPrSection, key, def); }

// Tree categories and their pages.
enum : int { kCatTime = 0, kCatGlobal = 1, kCatHome = 2, kCatPath = 3 };
// These numbers are tab positions in pcSet, so they must match the order of the addTab calls: the
// three settings pages, the path page, then the route table. The first four also equal their tree
// category; page 4 has no category and is therefore not reached through the tree.
enum : int { kPageTime = 0, kPageGlobal = 1, kPageHome = 2, kPagePr = 3, kPageRoute = 4 };

// Button texts of the first three tree categories, indexed [category][button]. A row with fewer
// than four texts is ended by nullptr, but the Global row is full and has no end mark, so a loop
// must test both i < 4 and the pointer. SetTreeCaption uses the same table as its fallback text.
const char* const kMainButtons[3][4] = {{"ACC, DEC Time", "Delay Time", "Target Speed", nullptr},
                                        {"E-Gear Ratio", "Software Limit", "P5-03", "P5-98, P5-99"},
                                        {"Homing Speed", "Homing Mode", "Homing Definition", nullptr}};

// Splits a colour number whose low byte is red, the reverse of the usual RRGGBB reading. 0xC08000
// gives red 0x00, green 0x80 and blue 0xC0, a blue and not a brown.
QColor Bgr(unsigned v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

QComboBox* Combo(QWidget* parent, const char* name, int width, bool editable = false) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMinimumWidth(width);
    c->setEditable(editable);
    return c;
}

QLineEdit* Edit(QWidget* parent, const char* name, int width) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFixedWidth(width);
    return e;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

TRadioGroup* Radio(QWidget* parent, const char* name, const QStringList& items) {
    auto* g = new TRadioGroup(parent);
    g->setObjectName(name);
    g->setItems(items);
    g->setFlat(true);
    for (int i = 0; i < g->count(); ++i) g->button(i)->setAutoExclusive(true);
    return g;
}

// An index outside the list selects nothing instead of the nearest item: with 9 items, 12 and -3
// both give -1. A stored value that the list cannot express is thus seen as an empty box.
void Select(QComboBox* c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1); }
// Unlike Select, a value that is too large is pulled back to the last button: with two buttons, 3
// selects button 1. Only a negative value, or a group without buttons, clears the selection.
void SetRadio(TRadioGroup* g, int v) { g->setItemIndex(v < 0 ? -1 : std::min(v, g->count() - 1)); }
// The result means something only when *ok is true, so the callers test the flag before they use
// the number as a group or index.
int TrimInt(const QString& t, bool* ok) {
    std::int32_t v = 0;
    *ok = PrStrToInt(S(t), v);
    return v;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

TPrMode_F::TPrMode_F(CParaThread* worker, QWidget* parent) : QWidget(parent), m_worker(worker) {
    setObjectName("PrMode_F");
    // Closing hides the window but leaves the object alive; whoever created it decides when it is
    // deleted.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The queued call moves the message into this window's thread, where OnMessage may touch
    // widgets, whichever thread delivered it. The message is copied into the call, and since the
    // window is the context object, Qt drops calls still queued when the window is destroyed.
    m_handle = RegisterMsgTarget([this](const MSG& m) {
        QMetaObject::invokeMethod(
            this, [this, m] { OnMessage(m); }, Qt::QueuedConnection);
    });
    // The requests are told which two sets this window works on, and SetTarget needs the handle
    // registered just above, so this order has to stay. It also comes before BuildForm and the
    // first load, which may already issue a request.
    m_requests = std::make_unique<CParaRequests>(worker, std::vector<const PARA_CLASS*>{&paraPr, &paraLoad});
    m_requests->SetTarget(m_handle);
    try {
        BuildForm();
        LoadListCaptions();  // also keeps the lists' built-in texts
        // A refused window is marked and left half set up. OpenPrModeWindow asks Refused() right
        // after construction and deletes the form, so nothing below this point may be relied on in
        // a refused window.
        if (GainPanelOpen()) {
            ShowMsg(GetMsg("MonState_F", 35, "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!"));
            m_refused = true;
            SetFormOpen(FormId::PrMode, false);
            return;
        }
        // The target path list: its item index is the path number.
        cbPr_Path->clear();
        // Path 0 is put in the list just to keep index and number equal: a jump to path 7 is item
        // 7. The tree has no row for path 0, which is why its buttons are addressed with i - 1
        // below.
        cbPr_Path->addItem("PR#00");
        for (int i = 1; i <= cbMain->buttonCount(kCatPath); ++i) {
            const QString t = QString::asprintf("PR#%02d", i);
            cbPr_Path->addItem(t);
            cbMain->button(kCatPath, i - 1)->setText(t);
        }
        nCopyPrNo = -1;
        nNowPrType = 0;
        bModGlobal = bModTime = bModHome = bModPr = false;
        bJobDone = false;
        bParaLoaded = false;
        bClosingBusy = false;
        // Work on the set may start only while the worker is idle. A null worker takes the same
        // way as a busy one and ends in the refusal.
        if (m_worker && m_worker->Suspended()) {
            tbNewEditClick();  // the newest stored R7 definitions at their defaults
        } else {
            // Tells closeEvent not to release requests and FormActivate not to fill pages, because
            // the operation now running belongs to somebody else and this window has no set to
            // show.
            bClosingBusy = true;
            AddMsg(
                GetMsg("ParaList_F", 109, "Parameter Operation is running! \n\nPlease wait a whie and try it again!"));
            m_refused = true;
            SetFormOpen(FormId::PrMode, false);
            return;
        }
        nNowPrNo = 1;
        bFilling = false;
        bMarkEmpty = false;
    } catch (const std::exception& e) {
        SetFormOpen(FormId::PrMode, false);
        ShowMsg(e.what());
    }
}

TPrMode_F::~TPrMode_F() {
    // No further events; a request still working on paraPr is cancelled and
    // waited for (m_requests goes first, before the set).
    if (m_handle) UnregisterMsgTarget(m_handle);
    m_handle = 0;
    if (m_requests) m_requests->Release();
    StopTools();
}

// bWritingAll is raised by RunAside, whose local event loop is still on the call stack and whose
// thread is using paraPr. A close event can arrive in that loop, so it is ignored until the write
// has ended. Clearing the open flag at the end is what lets OpenPrModeWindow build a new window.
void TPrMode_F::closeEvent(QCloseEvent* e) {
    if (bWritingAll) {  // the paths being written go out first
        e->ignore();
        return;
    }
    // Cancels only a request of this window (or one on its set), and waits
    // until the worker has let go of the set.
    if (!bClosingBusy && m_requests) m_requests->Release();
    StopTools();
    SetFormOpen(FormId::PrMode, false);
    e->accept();
}

void TPrMode_F::resizeEvent(QResizeEvent* e) { QWidget::resizeEvent(e); }

// Adds side effects to events of the watched controls and then passes the event on, so a click
// still places the cursor and a key still types. The tag property is the table number 0 to 2 that
// BuildSpeedTimePage put on its edits; objects without it give an invalid variant and are skipped.
bool TPrMode_F::eventFilter(QObject* o, QEvent* e) {
    if (o == edMark && e->type() == QEvent::FocusIn) edMarkEnter();
    if (o == edPr_Data && e->type() == QEvent::MouseButtonDblClick) edPr_DataDblClick();
    if (e->type() == QEvent::MouseButtonPress) {
        // A press into a table's edit selects that table's tree button, so the tree follows the
        // field being edited. For example, an edit of the delay table carries tag 1 and selects
        // the second button of the time category.
        const QVariant tag = o->property("tag");
        if (tag.isValid()) edTableClick(tag.toInt());
    }
    if (o == Memo1 && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        Memo1KeyDown(k->key(), (k->modifiers() & Qt::ControlModifier) != 0);
    }
    return QWidget::eventFilter(o, e);
}

// Captions are loaded again because the language may have changed while another window was active.
// ShowPrPars then refills the path page from paraPr, which would drop entries that had not been
// stored; FormDeactivate stores them beforehand for this reason. bFilling must be lowered on the
// error path too, or later edits would get no star.
void TPrMode_F::FormActivate() {
    if (bClosingBusy) return;
    try {
        bFilling = true;
        LoadCaptions(this);
        LoadListCaptions();
        ShowPrPars(nNowPrNo);
        bFilling = false;
        FillMonItems();
        if (cbEnablePrMon->isChecked()) TimerMonPr.start();
    } catch (const std::exception& e) {
        gLastError = e.what();
        bFilling = false;
    }
}

// The live monitor rests while the window is inactive; FormActivate starts it again if its box is
// ticked. Path entries are taken into the set here, but a refused one goes quietly into
// gLastError, since a message box would interfere with the change of window.
void TPrMode_F::FormDeactivate() {
    TimerMonPr.stop();
    try {
        if (cbMain->selectedCategory() == kCatPath) CheckInput_PRmode();
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

// The monitor list is rebuilt only when the language differs from the one it was filled in. The
// language is noted as the last step, so a fill broken off by an exception is tried again next
// time.
void TPrMode_F::FillMonItems() {
    if (m_monLanguage == gLanguage.load()) return;
    const int selected = cbSourceMon->currentIndex();
    // clear() and addItem() change the current index, and the connected handler would mark the
    // path as edited. The selection is put back by position, or dropped if the new list is
    // shorter.
    const bool blocked = cbSourceMon->blockSignals(true);
    cbSourceMon->clear();
    IniStore cap = IniCaption();
    std::string skipped;
    for (const SET_ITEM& it : MonitorItems(
             cap ? cap->ReadSection("R7_Mon_Item") : std::vector<std::string>{}, 123,
             [](int n) { return GetCaptionMsg("R7_Mon_Item", n, "< Empty Item >"); }, &skipped))
        cbSourceMon->addItem(Q(it.text));
    if (!skipped.empty()) Log(skipped);
    cbSourceMon->setCurrentIndex(selected < cbSourceMon->count() ? selected : -1);
    cbSourceMon->blockSignals(blocked);
    m_monLanguage = gLanguage.load();
}

// ---------------------------------------------------------------- building

void TPrMode_F::BuildForm() {
    setWindowTitle("PR Mode Setting");
    resize(1220, 680);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    auto tool = [this](QToolButton*& b, const char* name, const char* text) {
        b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setText(text);
        b->setEnabled(false);  // the commands of the worker requests and the drive tools
        ToolBar1->addWidget(b);
    };
    tool(tbSave, "tbSave", "Save");
    tool(tbOpen, "tbOpen", "Open");
    tool(tbNewEdit, "tbNewEdit", "New");
    tool(tbLoadFromDrv, "tbLoadFromDrv", "Load");
    tool(tbWriteToDrv, "tbWriteToDrv", "Write");
    tool(tbHelp, "tbHelp", "Help");
    tool(tbPW, "tbPW", "Password");
    tool(tbStop, "tbStop", "Stop Action");
    stVer = Label(ToolBar1, "stVer", "Ver:");
    ToolBar1->addWidget(stVer);
    ProgressBar1 = new QProgressBar(ToolBar1);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setVisible(false);
    ToolBar1->addWidget(ProgressBar1);
    top->addWidget(ToolBar1);

    auto* middle = new QHBoxLayout;
    top->addLayout(middle, 1);
    cbMain = new TCategoryList(this);
    cbMain->setObjectName("cbMain");
    // Room for the caption "[PR#nn]    T:t" between the change star and the path symbol.
    cbMain->setFixedWidth(250);
    cbMain->setButtonWidth(220);
    cbMain->setButtonColors(Bgr(0xEAE2D9), Bgr(0xC08000));
    cbMain->setCaptionColors(Bgr(0x3A7676), Qt::white);
    cbMain->setStyleSheet(
        "TCategoryList { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #c0c0c0, "
        "stop:1 #c0dcc0); }");
    const char* cats[4] = {"ACC/DEC", "Global", "Homing", "PR. Mode"};
    for (int c = 0; c < 4; ++c) {
        cbMain->addCategory(cats[c]);
        if (c < 3) {
            // The loop stops at the fourth text or at the null mark, whichever comes first. Row i
            // of the tree thereby corresponds to entry i of kMainButtons, which later caption
            // updates rely on.
            for (int i = 0; i < 4 && kMainButtons[c][i]; ++i) cbMain->addButton(c, kMainButtons[c][i]);
        } else {
            for (int n = 1; n <= kPrPathCount; ++n) cbMain->addButton(c, QString::asprintf("PR#%02d", n));
        }
    }
    cbMain->setPaintHook([this](QPainter& p, const QRect& r, int c, int i) { cbMainAfterDrawButton(p, r, c, i); });
    connect(cbMain, &TCategoryList::selectedChanged, this, &TPrMode_F::cbMainSelectedItemChange);
    connect(cbMain, &TCategoryList::categoryCollapsed, this, &TPrMode_F::cbMainCategoryCollapase);
    cbMain->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* popup = new QMenu(this);
    popup->setObjectName("PopupMenu1");
    popup->addAction("Collap All", this, &TPrMode_F::CollapAll1Click)->setObjectName("CollapAll1");
    popup->addAction("Expand All", this, &TPrMode_F::ExpandAll1Click)->setObjectName("ExpandAll1");
    popup->addAction("Collap this")->setObjectName("Collapthis1");
    popup->addAction("Expand this")->setObjectName("Expandthis1");
    popup->addSeparator();
    popup->addAction("copy", this, &TPrMode_F::copy1Click)->setObjectName("copy1");
    popup->addAction("paste", this, &TPrMode_F::paste1Click)->setObjectName("paste1");
    popup->addAction("clean one", this, &TPrMode_F::delete1Click)->setObjectName("delete1");
    popup->addAction("insert", this, &TPrMode_F::insert1Click)->setObjectName("insert1");
    popup->addAction("move up", this, &TPrMode_F::moveup1Click)->setObjectName("moveup1");
    popup->addAction("move down", this, &TPrMode_F::movedown1Click)->setObjectName("movedown1");
    // The tree's keys: Insert, Delete, and Ctrl+Up / Ctrl+Down (one place each).
    for (const auto& [key, ctrl] : {std::pair{Qt::Key_Insert, false}, std::pair{Qt::Key_Delete, false},
                                    std::pair{Qt::Key_Up, true}, std::pair{Qt::Key_Down, true}}) {
        auto* sc = new QShortcut(QKeySequence(ctrl ? (Qt::CTRL | key) : QKeyCombination(key)), cbMain);
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        connect(sc, &QShortcut::activated, this, [this, k = key, c = ctrl] { cbMainKeyUp(k, c); });
    }
    connect(cbMain, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->popup(cbMain->mapToGlobal(at)); });
    middle->addWidget(cbMain);

    auto* centre = new QVBoxLayout;
    middle->addLayout(centre, 1);
    pcSet = new QTabWidget(this);
    pcSet->setObjectName("pcSet");
    pcSet->tabBar()->hide();  // only the tree switches pages
    centre->addWidget(pcSet, 1);
    BuildSpeedTimePage();
    BuildGlobalPage();
    BuildHomingPage();
    BuildPrPage();
    tsRoute = new QWidget;
    tsRoute->setObjectName("tsRoute");
    auto* rl = new QVBoxLayout(tsRoute);
    BitBtn2 = new QPushButton("Show Path", tsRoute);
    BitBtn2->setObjectName("BitBtn2");
    connect(BitBtn2, &QPushButton::clicked, this, &TPrMode_F::BitBtn2Click);
    dg1 = new QTableWidget(2, 2, tsRoute);
    dg1->setObjectName("dg1");
    dg1->horizontalHeader()->hide();
    dg1->verticalHeader()->hide();
    dg1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rl->addWidget(BitBtn2, 0, Qt::AlignLeft);
    rl->addWidget(dg1, 1);
    pcSet->addTab(tsRoute, "tsRoute");

    // The memo row and the path buttons.
    Panel5 = new QWidget(this);
    Panel5->setObjectName("Panel5");
    auto* bl = new QVBoxLayout(Panel5);
    bl->setContentsMargins(0, 0, 0, 0);
    Panel8 = new QWidget(Panel5);
    Panel8->setObjectName("Panel8");
    auto* ml = new QHBoxLayout(Panel8);
    ml->setContentsMargins(0, 0, 0, 0);
    lbComment = Label(Panel8, "lbComment", "comment :");
    edMark = new QLineEdit(Panel8);
    edMark->setObjectName("edMark");
    edMark->setMaxLength(kPrMemoMax);
    edMark->installEventFilter(this);
    // textEdited reports typing only. Filling the field from the set or clearing the placeholder
    // does not send it, so neither of them overwrites the stored memo.
    connect(edMark, &QLineEdit::textEdited, this, &TPrMode_F::edMarkKeyUp);
    ml->addWidget(lbComment);
    ml->addWidget(edMark, 1);
    bl->addWidget(Panel8);
    auto* nav = new QHBoxLayout;
    bbPre = new QPushButton("<< Previous", Panel5);
    bbPre->setObjectName("bbPre");
    bbNext = new QPushButton("Next >>", Panel5);
    bbNext->setObjectName("bbNext");
    bbDownload = new QPushButton("Download", Panel5);
    bbDownload->setObjectName("bbDownload");
    bbDownload->setEnabled(false);
    stMsg = Label(Panel5, "stMsg");
    stMarkSize = Label(Panel5, "stMarkSize");
    connect(bbPre, &QPushButton::clicked, this, &TPrMode_F::bbPreClick);
    connect(bbNext, &QPushButton::clicked, this, &TPrMode_F::bbNextClick);
    nav->addWidget(bbPre);
    nav->addWidget(bbNext);
    nav->addWidget(bbDownload);
    nav->addWidget(stMsg, 1);
    nav->addWidget(stMarkSize);
    bl->addLayout(nav);
    centre->addWidget(Panel5);

    // The right-hand panel: trace, live monitor and run controls.
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedWidth(200);
    auto* pl = new QVBoxLayout(Panel1);
    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName("Memo1");
    Memo1->setVisible(false);
    Memo1->installEventFilter(this);
    cbEnablePrMon = new QCheckBox("Enable Monitor PrPath", Panel1);
    cbEnablePrMon->setObjectName("cbEnablePrMon");
    cbEnablePrMon->setEnabled(false);
    edP507 = Edit(Panel1, "edP507", 80);
    bbP507Start = new QPushButton("Run Pr. Path", Panel1);
    bbP507Start->setObjectName("bbP507Start");
    bbP507Stop = new QPushButton("Stop", Panel1);
    bbP507Stop->setObjectName("bbP507Stop");
    stNowPrId = Label(Panel1, "stNowPrId");
    stInf = Label(Panel1, "stInf");
    stInf->setWordWrap(true);  // its warnings are longer than the panel is wide
    stInf2 = Label(Panel1, "stInf2");
    stInf2->setWordWrap(true);
    bbPrIdxPosWizard = new QPushButton("Index Position Wizard", Panel1);
    bbPrIdxPosWizard->setObjectName("bbPrIdxPosWizard");
    edPrP252 = Edit(Panel1, "edPrP252", 80);
    DownP252 = new QPushButton("Download P252", Panel1);
    DownP252->setObjectName("DownP252");
    for (QPushButton* b : {bbP507Start, bbP507Stop, bbPrIdxPosWizard, DownP252}) b->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{Memo1, cbEnablePrMon, edP507, bbP507Start, bbP507Stop, stNowPrId,
                                                      stInf, stInf2, bbPrIdxPosWizard, edPrP252, DownP252})
        pl->addWidget(w);
    pl->addStretch(1);
    middle->addWidget(Panel1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    top->addWidget(StatusBar1);
    Timer1.setInterval(100);
    TimerMonPr.setInterval(300);
    connect(&Timer1, &QTimer::timeout, this, &TPrMode_F::Timer1Timer);
    // The tool buttons were created disabled; these five are enabled next to the connections that
    // give them something to do. Keep the two together when adding a command.
    for (QToolButton* b : {tbSave, tbOpen, tbNewEdit, tbLoadFromDrv, tbWriteToDrv}) b->setEnabled(true);
    connect(tbSave, &QToolButton::clicked, this, &TPrMode_F::tbSaveClick);
    connect(tbOpen, &QToolButton::clicked, this, &TPrMode_F::tbOpenClick);
    connect(tbNewEdit, &QToolButton::clicked, this, &TPrMode_F::tbNewEditClick);
    connect(tbLoadFromDrv, &QToolButton::clicked, this, &TPrMode_F::tbLoadFromDrvClick);
    connect(tbWriteToDrv, &QToolButton::clicked, this, &TPrMode_F::tbWriteToDrvClick);
    bbDownload->setEnabled(true);
    connect(bbDownload, &QPushButton::clicked, this, &TPrMode_F::bbDownloadClick);
    BuildTools();
    // The path page stands in front before the tree has sent any selection. LeavePage goes by the
    // page in front, so the first selection already takes the path page as the one being left.
    pcSet->setCurrentIndex(kPagePr);
}

// The category order here is ACC, delay, speed, and the rest of the class counts on it: it is the
// tag of the edits, the button number in the tree, and the parameter base 20, 40 or 60 in group 5.
// Category c, row i is parameter 20 + 20 * c + i, so row 3 of the delay table is P5-43.
void TPrMode_F::BuildSpeedTimePage() {
    tsSPD_TIME = new QWidget;
    tsSPD_TIME->setObjectName("tsSPD_TIME");
    auto* l = new QVBoxLayout(tsSPD_TIME);
    cbSPD = new TCategoryList(tsSPD_TIME);
    cbSPD->setObjectName("cbSPD");
    cbSPD->setButtonWidth(120);
    cbSPD->setButtonColors(Bgr(0xE1E7DC), Bgr(0xC08000));
    l->addWidget(cbSPD);
    const unsigned colours[3] = {0xEBFFEA, 0xEAEBFF, 0xFFEAEA};
    const char* cats[3] = {"ACC, DEC  Time", "Delay Time", "Target Speed"};
    std::array<QLineEdit*, kPrTableSize>* tables[3] = {&edACC, &edDLY, &edSPD};
    const char* names[3] = {"edACC", "edDLY", "edSPD"};
    const char* texts[3] = {"1", "10", "100"};
    const char* units[3] = {"(ms)", "(ms)", "(r/min)"};
    for (int c = 0; c < 3; ++c) {
        cbSPD->addCategory(cats[c], Bgr(colours[c]));
        for (int i = 0; i < kPrTableSize; ++i) {
            cbSPD->addButton(c, QString::asprintf("#%d", i));
            QLineEdit* e = Edit(tsSPD_TIME, (std::string(names[c]) + std::to_string(i)).c_str(), 80);
            e->setText(texts[c]);
            // Read back by eventFilter as the table number, so it must remain the category index.
            e->setProperty("tag", c);
            e->installEventFilter(this);
            (*tables[c])[static_cast<std::size_t>(i)] = e;
            cbSPD->addBeside(c, i, e);
            QString range;
            if (c == 0) range = QString::asprintf("%s  (P5-%d)  (1~65500)", units[c], 20 + i);
            if (c == 1) range = QString::asprintf("%s   (P5-%d)  (0~32767)", units[c], 40 + i);
            if (c == 2)
                range = QString::asprintf("%s   (P5-%d)  ", units[c], 60 + i) +
                        (IsDecimalComma() ? "(0,1~6000,0)" : "(0.1~6000.0)");
            auto* lab = Label(tsSPD_TIME, "", range);
            cbSPD->addBeside(c, i, lab);
            const int item = c;
            // Two signals are used on purpose. textChanged also fires when ShowADSDPars fills the
            // field, and MarkPage sorts that out with bFilling; textEdited comes from the user
            // alone, so a value loaded by the code is not reported to Known as an entry.
            connect(e, &QLineEdit::textChanged, this, [this, item] { MarkPage(bModTime, kCatTime, item); });
            connect(e, &QLineEdit::textEdited, this, [this, c, i] { Known(5, 20 + 20 * c + i); });
        }
    }
    connect(cbSPD, &TCategoryList::categoryCollapsed, this, &TPrMode_F::cbSPDCategoryCollapase);
    connect(cbSPD, &TCategoryList::buttonClicked, this, [this](int c, int) { cbSPDButtonClicked(c); });
    pcSet->addTab(tsSPD_TIME, "Speed/Time Setting");
}

// The four categories stand in the same order as the Global buttons of the tree: gear ratio,
// limits, P5-03, events. The MarkPage calls below pass that number, so an edit stars the tree
// button of its own group; a category moved on one side must be moved on the other.
void TPrMode_F::BuildGlobalPage() {
    tsGlobal = new QWidget;
    tsGlobal->setObjectName("tsGlobal");
    auto* l = new QVBoxLayout(tsGlobal);
    cbGlobal = new TCategoryList(tsGlobal);
    cbGlobal->setObjectName("cbGlobal");
    cbGlobal->setButtonWidth(240);
    cbGlobal->setButtonColors(Bgr(0xEDF0E6), Bgr(0xEDF0E6));
    l->addWidget(cbGlobal);
    cbGlobal->addCategory("E-Gear Ratio", Bgr(0x87DEDC));
    cbGlobal->addButton(0, "P1-44: E-Gear Numerator (N1)");
    cbGlobal->addButton(0, "P1-45: E-Gear Denominator (M)");
    cbGlobal->addCategory("Software Limit", Bgr(0x75C6FB));
    cbGlobal->addButton(1, "P5-08 Software Limit: Forward");
    cbGlobal->addButton(1, "P5-09 Software Limit: Reverse");
    cbGlobal->addCategory("P5-03: Event Deceleration Time", Bgr(0xF3CFD5));
    for (const char* b : {"PL:", "NL:", "SPL:", "SNL:", "OVF:", "STP:"}) cbGlobal->addButton(2, b);
    cbGlobal->addCategory("P5-98, P5-99: Event ON/OFF Setting", Bgr(0xFFFFC4));
    for (const char* b : {"EV1 ON Event:", "EV2 ON Event:", "EV3 ON Event", "EV4 ON Event", "EV1 OFF Event:",
                          "EV2 OFF Event:", "EV3 OFF Event:", "EV4 OFF Event:"})
        cbGlobal->addButton(3, b);
    edP1_44 = Edit(tsGlobal, "edP1_44", 110);
    edP1_45 = Edit(tsGlobal, "edP1_45", 110);
    stP144 = Label(tsGlobal, "stP144");
    stP145 = Label(tsGlobal, "stP145");
    cbGlobal->addBeside(0, 0, edP1_44);
    cbGlobal->addBeside(0, 0, stP144);
    cbGlobal->addBeside(0, 1, edP1_45);
    cbGlobal->addBeside(0, 1, stP145);
    edP5_08 = Edit(tsGlobal, "edP5_08", 110);
    edP5_09 = Edit(tsGlobal, "edP5_09", 110);
    ckP5_08 = new QCheckBox("Enable", tsGlobal);
    ckP5_08->setObjectName("ckP5_08");
    ckP5_09 = new QCheckBox("Enable", tsGlobal);
    ckP5_09->setObjectName("ckP5_09");
    ckP5_08->setChecked(true);
    ckP5_09->setChecked(true);
    stP508 = Label(tsGlobal, "stP508");
    stP509 = Label(tsGlobal, "stP509");
    for (QWidget* w : std::initializer_list<QWidget*>{edP5_08, ckP5_08, stP508}) cbGlobal->addBeside(1, 0, w);
    for (QWidget* w : std::initializer_list<QWidget*>{edP5_09, ckP5_09, stP509}) cbGlobal->addBeside(1, 1, w);
    const char* p503[6] = {"cbP5_03_PL", "cbP5_03_NL", "cbP5_03_SPL", "cbP5_03_SNL", "cbP5_03_OVF", "cbP5_03_STP"};
    // The six lists are still empty here. ShowGlobalPars fills them from the acceleration table,
    // with signals blocked, before it selects a value in them.
    for (int k = 0; k < 6; ++k) {
        cbP5_03[static_cast<std::size_t>(k)] = Combo(tsGlobal, p503[k], 260);
        cbGlobal->addBeside(2, k, cbP5_03[static_cast<std::size_t>(k)]);
        connect(cbP5_03[static_cast<std::size_t>(k)], &QComboBox::currentIndexChanged, this,
                [this] { MarkPage(bModGlobal, kCatGlobal, 2); });
    }
    const char* ev[8] = {"cbP5_98_X", "cbP5_98_Y", "cbP5_98_Z", "cbP5_98_U",
                         "cbP5_99_X", "cbP5_99_Y", "cbP5_99_Z", "cbP5_99_U"};
    for (int k = 0; k < 8; ++k) {
        QComboBox* c = Combo(tsGlobal, ev[k], 160);
        c->addItem("Do nothing ");
        // Item 0 is no action and the paths 51 to 63 follow, so item n stands for path 50 + n:
        // item 1 is PR #51 and item 13 is PR #63. ShowGlobalPars and CheckInput_Global pass these
        // positions as they are.
        for (int n = 51; n <= 63; ++n) c->addItem(n < 60 ? QString("PR #%1 ").arg(n) : QString("PR #%1").arg(n));
        (k < 4 ? cbP5_98 : cbP5_99)[static_cast<std::size_t>(k % 4)] = c;
        cbGlobal->addBeside(3, k, c);
        // Connected after the items are in: the first addItem moves the current index from -1 to 0
        // and would otherwise run the handler while the page is being built.
        connect(c, &QComboBox::currentIndexChanged, this, [this] { MarkPage(bModGlobal, kCatGlobal, 3); });
    }
    connect(edP1_44, &QLineEdit::textChanged, this, [this] { MarkPage(bModGlobal, kCatGlobal, 0); });
    connect(edP1_45, &QLineEdit::textChanged, this, [this] { MarkPage(bModGlobal, kCatGlobal, 0); });
    connect(edP5_08, &QLineEdit::textChanged, this, [this] { MarkPage(bModGlobal, kCatGlobal, 1); });
    connect(edP5_09, &QLineEdit::textChanged, this, [this] { MarkPage(bModGlobal, kCatGlobal, 1); });
    for (auto [e, g, i] : {std::tuple{edP1_44, 1, 44}, std::tuple{edP1_45, 1, 45}, std::tuple{edP5_08, 5, 8},
                           std::tuple{edP5_09, 5, 9}})
        connect(e, &QLineEdit::textEdited, this, [this, g = g, i = i] { Known(g, i); });
    // clicked, unlike toggled, is not sent by setChecked. ShowGlobalPars can therefore set the
    // boxes without running the handlers, which overwrite the limit text, and calls a handler
    // itself where it wants that.
    connect(ckP5_08, &QCheckBox::clicked, this, &TPrMode_F::ckP5_08Click);
    connect(ckP5_09, &QCheckBox::clicked, this, &TPrMode_F::ckP5_09Click);
    connect(cbGlobal, &TCategoryList::categoryCollapsed, this,
            [this](int c, bool col) { cbHomeCategoryCollapase(cbGlobal, c, col); });
    pcSet->addTab(tsGlobal, "Global");
}

void TPrMode_F::BuildHomingPage() {
    tsHome = new QWidget;
    tsHome->setObjectName("tsHome");
    auto* l = new QVBoxLayout(tsHome);
    cbHome = new TCategoryList(tsHome);
    cbHome->setObjectName("cbHome");
    cbHome->setButtonWidth(260);
    cbHome->setButtonColors(Bgr(0xEDF0E6), Bgr(0xEDF0E6));
    l->addWidget(cbHome);
    cbHome->addCategory("P5-04: Homing Mode", Bgr(0x75C6FB));
    for (const char* b : {"X=>Homing Method:", "Y=>Signal Setting:", "Z=>Limit Setting:"}) cbHome->addButton(0, b);
    cbHome->addCategory("Homing Speed", Bgr(0x87DEDC));
    cbHome->addButton(1, "P5-05: 1st Homing Speed (High)");
    cbHome->addButton(1, "P5-06: 2nd Homing Speed (Low)");
    cbHome->addCategory("P6-00: Homing Definition", Bgr(0xF3CFD5));
    for (const char* b :
         {"PATH:", "ACC:", "DEC1:", "DEC2:", "DLY:", "BOOT: (first Servo ON after power-up)", "", "P6-01: Home Position"})
        cbHome->addButton(2, b);
    // The row is hidden and not left out, so P6-01 keeps index 7 both for addBeside and for its
    // caption key. Removing row 6 would shift them.
    cbHome->button(2, 6)->parentWidget()->hide();  // the empty row between BOOT and P6-01 holds nothing
    cbP5_04_X = Combo(tsHome, "cbP5_04_X", 380);
    for (const char* t :
         {"X=0: Forward homing, PL as home", "X=1: Reverse homing, NL as home",
          "X=2: Forward homing, ORG: OFF->ON as home",
          "X=3: Reverse homing, ORG: OFF->ON as home", "X=4: Forward, the Z pulse as home",
          "X=5: Reverse, the Z pulse as home", "X=6: Forward homing, ORG: ON->OFF as home",
          "X=7: Reverse homing, ORG: ON->OFF as home", "X=8: The present position as home"})
        cbP5_04_X->addItem(t);
    cbP5_04_Y = Combo(tsHome, "cbP5_04_Y", 200);
    for (const char* t : {"Y=0: Return to find Z ", "Y=1: Find Z going on (no return)", "Y=2: Never find Z"}) cbP5_04_Y->addItem(t);
    cbP5_04_Z = Combo(tsHome, "cbP5_04_Z", 200);
    for (const char* t : {"Z=0: Show an error", "Z=1: Reverse the direction"}) cbP5_04_Z->addItem(t);
    cbHome->addBeside(0, 0, cbP5_04_X);
    cbHome->addBeside(0, 1, cbP5_04_Y);
    cbHome->addBeside(0, 2, cbP5_04_Z);
    edP5_05 = Edit(tsHome, "edP5_05", 110);
    edP5_06 = Edit(tsHome, "edP5_06", 110);
    stP505 = Label(tsHome, "stP505");
    stP506 = Label(tsHome, "stP506");
    cbHome->addBeside(1, 0, edP5_05);
    cbHome->addBeside(1, 0, stP505);
    cbHome->addBeside(1, 1, edP5_06);
    cbHome->addBeside(1, 1, stP506);
    cbP6_00_Path = Combo(tsHome, "cbP6_00_Path", 160);
    // With STOP as item 0, the item number is the path number itself, and the decoded field of
    // P6-00 can be selected without conversion.
    cbP6_00_Path->addItem("0: STOP ");
    for (int k = 1; k <= kPrPathCount; ++k) cbP6_00_Path->addItem(QString("PATH #%1").arg(k) + (k < 10 ? " " : ""));
    cbP6_00_Acc = Combo(tsHome, "cbP6_00_Acc", 220);
    cbP6_00_Dec1 = Combo(tsHome, "cbP6_00_Dec1", 220);
    // The second deceleration is a label, not a list. Its number cannot be changed on this page
    // and travels in nHomeDec2 from ShowHomingPars to CheckInput_Homing.
    stP6_00_Dec2 = Label(tsHome, "stP6_00_Dec2");
    cbP6_00_Dly = Combo(tsHome, "cbP6_00_Dly", 220);
    rgP6_00_Boot = Radio(tsHome, "rgP6_00_Boot", {"0: No homing", "1: Start homing"});
    edP6_01 = Edit(tsHome, "edP6_01", 110);
    stP601 = Label(tsHome, "stP601");
    cbHome->addBeside(2, 0, cbP6_00_Path);
    cbHome->addBeside(2, 1, cbP6_00_Acc);
    cbHome->addBeside(2, 2, cbP6_00_Dec1);
    cbHome->addBeside(2, 3, stP6_00_Dec2);
    cbHome->addBeside(2, 4, cbP6_00_Dly);
    cbHome->addBeside(2, 5, rgP6_00_Boot);
    cbHome->addBeside(2, 7, edP6_01);
    cbHome->addBeside(2, 7, stP601);
    // X has a handler of its own because it decides whether Y and Z apply at all; the other lists
    // need no more than a change mark.
    connect(cbP5_04_X, &QComboBox::currentIndexChanged, this, &TPrMode_F::cbP5_04_XChange);
    for (QComboBox* c : {cbP5_04_Y, cbP5_04_Z})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { MarkPage(bModHome, kCatHome, 0); });
    for (QLineEdit* e : {edP5_05, edP5_06})
        connect(e, &QLineEdit::textChanged, this, [this] { MarkPage(bModHome, kCatHome, 1); });
    for (QComboBox* c : {cbP6_00_Path, cbP6_00_Acc, cbP6_00_Dec1, cbP6_00_Dly})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { MarkPage(bModHome, kCatHome, 2); });
    connect(rgP6_00_Boot, &TRadioGroup::itemIndexChanged, this, [this] { MarkPage(bModHome, kCatHome, 2); });
    connect(edP6_01, &QLineEdit::textChanged, this, [this] { MarkPage(bModHome, kCatHome, 2); });
    for (auto [e, g, i] : {std::tuple{edP5_05, 5, 5}, std::tuple{edP5_06, 5, 6}, std::tuple{edP6_01, 6, 1}})
        connect(e, &QLineEdit::textEdited, this, [this, g = g, i = i] { Known(g, i); });
    connect(cbHome, &TCategoryList::categoryCollapsed, this,
            [this](int c, bool col) { cbHomeCategoryCollapase(cbHome, c, col); });
    pcSet->addTab(tsHome, "Homing");
}

// Builds the controls for every path type at once; cbPathTypeChange then shows the ones the chosen
// type uses and rewrites the row captions. Several controls therefore share one row, such as the
// unit, position mode and direction groups in row 2 of the options. A new control needs its place
// here and its show or hide in that method.
void TPrMode_F::BuildPrPage() {
    tsPrMode = new QWidget;
    tsPrMode->setObjectName("tsPrMode");
    auto* l = new QVBoxLayout(tsPrMode);
    stNowPr = Label(tsPrMode, "stNowPr");
    l->addWidget(stNowPr);
    cbMode = new TCategoryList(tsPrMode);
    cbMode->setObjectName("cbMode");
    cbMode->setButtonWidth(120);
    cbMode->setButtonColors(Bgr(0xEDF0E6), Bgr(0xEDF0E6));
    l->addWidget(cbMode, 1);
    cbMode->addCategory("Type", Bgr(0x87DEDC));
    cbMode->addButton(0, "TYPE");
    cbMode->addCategory("OPT", Bgr(0x75C6FB));
    // The last two rows carry the options of an index position.
    for (const char* b : {"INS", "AUTO/OVLP", "Unit", "INC", "S_LOW", "AUTO"}) cbMode->addButton(1, b);
    cbMode->addCategory("ACC, DEC, SPD, DLY", Bgr(0xF3CFD5));
    for (const char* b : {"ACC:", "DEC:", "SPD:", "DLY:"}) cbMode->addButton(2, b);
    cbMode->addCategory("Data", Bgr(0xE3FFC8));
    cbMode->addButton(3, "DATA:");

    cbPathType = Combo(tsPrMode, "cbPathType", 380);
    for (const char* t : PrTypeTexts()) cbPathType->addItem(QString::fromUtf8(t));
    cbMode->addBeside(0, 0, cbPathType);
    const QStringList noYes = {"0 : NO", "1 : YES"};
    rgOPT_INS = Radio(tsPrMode, "rgOPT_INS", noYes);
    rgOPT_AUTO = Radio(tsPrMode, "rgOPT_AUTO", noYes);
    rgOPT_UNIT = Radio(tsPrMode, "rgOPT_UNIT", {"0 : 0.1rpm", "1 : PPS (PUU per sec)"});
    rgOPT_INC_CAP = Radio(tsPrMode, "rgOPT_INC_CAP", {"ABS", "REL", "INC", "CAP"});
    rgOPT_DIR = Radio(tsPrMode, "rgOPT_DIR", {"0 : Forward", "1 : Backward", "2 : Shortest distance"});
    rgOPT_INC = Radio(tsPrMode, "rgOPT_INC", noYes);
    rgOPT_INC->setVisible(false);
    rgOPT2_SLOW = Radio(tsPrMode, "rgOPT2_SLOW", {"0 : 0.1 r/min", "1 : 0.01 r/min"});
    rgOPT2_AUTO = Radio(tsPrMode, "rgOPT2_AUTO", noYes);
    for (TRadioGroup* g :
         {rgOPT_INS, rgOPT_AUTO, rgOPT_UNIT, rgOPT_INC_CAP, rgOPT_DIR, rgOPT_INC, rgOPT2_SLOW, rgOPT2_AUTO}) {
        // The groups stack their buttons by default; the box layout is turned sideways so that a
        // group fits into one row. The cast gives null for any other kind of layout, which is then
        // left as it is.
        auto* lay = qobject_cast<QVBoxLayout*>(g->layout());
        if (lay) lay->setDirection(QBoxLayout::LeftToRight);
        connect(g, &TRadioGroup::itemIndexChanged, this, &TPrMode_F::rgOPT_INSClick);
    }
    cbMode->addBeside(1, 0, rgOPT_INS);
    cbMode->addBeside(1, 1, rgOPT_AUTO);
    cbMode->addBeside(1, 2, rgOPT_UNIT);
    cbMode->addBeside(1, 2, rgOPT_INC_CAP);
    cbMode->addBeside(1, 2, rgOPT_DIR);
    cbMode->addBeside(1, 3, rgOPT_INC);
    cbMode->addBeside(1, 4, rgOPT2_SLOW);
    cbMode->addBeside(1, 5, rgOPT2_AUTO);

    cbPr_ACC = Combo(tsPrMode, "cbPr_ACC", 220);
    cbPr_DEC = Combo(tsPrMode, "cbPr_DEC", 220);
    cbPr_SPD = Combo(tsPrMode, "cbPr_SPD", 220);
    cbPr_DLY = Combo(tsPrMode, "cbPr_DLY", 220);
    stAccT = Label(tsPrMode, "stAccT");
    stDecT = Label(tsPrMode, "stDecT");
    cbDestType = Combo(tsPrMode, "cbDestType", 280);
    cbDestType->addItems({"0= Destination to be written : Parameter", "1= Destination to be written : Data Array"});
    stP = Label(tsPrMode, "stP", "P");
    cbPR_GP = Combo(tsPrMode, "cbPR_GP", 50, true);
    stP_ = Label(tsPrMode, "stP_", "-");
    cbPR_IX = Combo(tsPrMode, "cbPR_IX", 50, true);
    stParDesc_Dest = Label(tsPrMode, "stParDesc_Dest");
    ckOptBit24 = new QCheckBox(" x 0.1", tsPrMode);
    ckOptBit24->setObjectName("ckOptBit24");
    for (QWidget* w :
         std::initializer_list<QWidget*>{cbPr_ACC, stAccT, cbDestType, stP, cbPR_GP, stP_, cbPR_IX, stParDesc_Dest})
        cbMode->addBeside(2, 0, w);
    cbMode->addBeside(2, 1, cbPr_DEC);
    cbMode->addBeside(2, 1, stDecT);
    cbMode->addBeside(2, 2, cbPr_SPD);
    cbMode->addBeside(2, 2, ckOptBit24);
    cbMode->addBeside(2, 3, cbPr_DLY);

    cbSourType = Combo(tsPrMode, "cbSourType", 260);
    cbSourType->addItems({"0= Source of data : Value", "1= Source of data  : Parameter",
                          "2= Source of data  : Data Array", "3= Source of data  : Monitor Variable"});
    stP_S = Label(tsPrMode, "stP_S", "P");
    cbPR_GP_S = Combo(tsPrMode, "cbPR_GP_S", 50, true);
    stP_S_ = Label(tsPrMode, "stP_S_", "-");
    cbPR_IX_S = Combo(tsPrMode, "cbPR_IX_S", 50, true);
    cbSourceMon = Combo(tsPrMode, "cbSourceMon", 260, true);
    edPr_Data = Edit(tsPrMode, "edPr_Data", 130);
    cbPr_Path = Combo(tsPrMode, "cbPr_Path", 100);
    stRange = Label(tsPrMode, "stRange");
    for (QWidget* w : std::initializer_list<QWidget*>{cbSourType, stP_S, cbPR_GP_S, stP_S_, cbPR_IX_S, cbSourceMon,
                                                      edPr_Data, cbPr_Path, stRange})
        cbMode->addBeside(3, 0, w);

    // The type list was filled before this connection, so adding its items did not run the handler
    // against controls that did not exist yet. Its first run comes with a real selection or with
    // the direct call in ShowPrPars.
    connect(cbPathType, &QComboBox::currentIndexChanged, this, &TPrMode_F::cbPathTypeChange);
    for (QComboBox* c : {cbPr_ACC, cbPr_DEC, cbPr_SPD, cbPr_DLY, cbPr_Path})
        connect(c, &QComboBox::currentIndexChanged, this, &TPrMode_F::cbPr_ACCChange);
    // Sent by a user's click alone. The code sets and clears this box on each change of path, and
    // that must not count as an edit.
    connect(ckOptBit24, &QCheckBox::clicked, this, &TPrMode_F::rgOPT_INSClick);
    connect(edPr_Data, &QLineEdit::textChanged, this, &TPrMode_F::edPr_IDX1Change);
    // These boxes are editable, so the handlers run on each typed character as well as on a choice
    // from the list. They must cope with empty and half-typed numbers.
    connect(cbPR_GP, &QComboBox::editTextChanged, this, [this] { cbPR_GPChange(false); });
    connect(cbPR_GP_S, &QComboBox::editTextChanged, this, [this] { cbPR_GPChange(true); });
    connect(cbPR_IX, &QComboBox::editTextChanged, this, [this] { cbPR_IXChange(false); });
    connect(cbPR_IX_S, &QComboBox::editTextChanged, this, [this] { cbPR_IXChange(true); });
    connect(cbDestType, &QComboBox::currentIndexChanged, this, &TPrMode_F::cbDestTypeChange);
    connect(cbSourType, &QComboBox::currentIndexChanged, this, &TPrMode_F::cbSourTypeChange);
    connect(cbSourceMon, &QComboBox::currentIndexChanged, this, &TPrMode_F::rgOPT_INSClick);
    connect(cbMode, &TCategoryList::categoryCollapsed, this,
            [this](int c, bool col) { cbHomeCategoryCollapase(cbMode, c, col); });
    pcSet->addTab(tsPrMode, "Pr. Mode");
}

void TPrMode_F::LoadListCaptions() {
    // The button lists' captions by language; the built-in English texts
    // stand where the caption file has none, also after another language.
    auto builtIn = [](QObject* o, const char* name, const QString& now) {
        // The text found on the first call is kept in a property of the object, because the
        // visible text is replaced by a translation right after. The first call must therefore
        // come while the built-in texts still stand; the constructor makes it directly after
        // BuildForm.
        if (!o->property(name).isValid()) o->setProperty(name, now);
        return S(o->property(name).toString());
    };
    for (TCategoryList* list : {cbMain, cbSPD, cbGlobal, cbHome}) {
        const std::string name = S(list->objectName());
        for (int c = 0; c < list->categoryCount(); ++c) {
            // Keys are built from positions, for example cbMain.Category1.Button2 for the third
            // Global button. Inserting a row changes the keys of the rows behind it. The built-in
            // category text is stored on the list under this key, as the list gives out a
            // category's caption as text and not as an object.
            const std::string cat = name + ".Category" + std::to_string(c);
            const std::string catDef = builtIn(list, cat.c_str(), list->categoryCaption(c));
            list->setCategoryCaption(c, Q(Cap(cat, catDef)));
            // Path buttons show number, type and change mark, which SetTreeCaption composes; a
            // fixed caption would wipe that out.
            if (list == cbMain && c == kCatPath) continue;
            for (int i = 0; i < list->buttonCount(c); ++i) {
                QToolButton* b = list->button(c, i);
                b->setText(Q(Cap(cat + ".Button" + std::to_string(i), builtIn(b, "builtInText", b->text()))));
            }
        }
    }
}

// The caption of the data row depends on the path type, for example PUU for a position, so an
// entry check can name the field as the user sees it. It is the visible text, possibly translated,
// and no key.
std::string TPrMode_F::DataCaption() const { return S(cbMode->button(3, 0)->text()); }

// ---------------------------------------------------------------- worker events

void TPrMode_F::OnMessage(const MSG& m) {
    if (m.message == MSG_PARA_THREAD) OnParaThreadMsg(static_cast<int>(m.wParam), m.lParam);
}

// ---------------------------------------------------------------- paths

void TPrMode_F::FillTableList(QComboBox* cb, PrTable t) {
    // The items show the table values, so the list is rebuilt whenever those may have changed.
    // Adding the first item would select it; the saved index is put back at the end, and a list
    // that had no selection returns to -1. With signals blocked, none of this counts as an edit. A
    // missing record gives an item with an empty value.
    const int selected = cb->currentIndex();
    const bool blocked = cb->blockSignals(true);
    cb->clear();
    for (int i = 0; i < kPrTableSize; ++i) {
        const CPara_Info* rec = PrRecord(paraPr, 5, PrTableIndex(t, i));
        cb->addItem(Q(PrTableItem(t, i, rec ? rec->GetValueText() : std::string())));
    }
    cb->setCurrentIndex(selected);
    cb->blockSignals(blocked);
}

// Fills the path page from the two words of path n. n counts from 1 and also indexes the memos
// directly. The order matters: the type comes first because its handler shows, hides and resets
// controls, and the stored values follow. Controls that send signals here star the path in the
// tree unless bFilling is set.
void TPrMode_F::ShowPrPars(int n) {
    if (!bParaLoaded) return;
    nNowPrNo = n;
    try {
        std::uint32_t pdef = 0;
        std::int32_t pdat = 0;
        PrPathWords(paraPr, n, pdef, pdat);
        stNowPr->setText(Q(PrStatusText(n, pdef, pdat)));
        const std::string& memo = paraPr.asPrMemo[static_cast<std::size_t>(n)];
        const bool blocked = edMark->blockSignals(true);
        if (!memo.empty()) {
            edMark->setText(Q(memo));
            edMark->setStyleSheet("color: black;");
            bMarkEmpty = false;
        } else {
            // The hint is ordinary text in the field, so bMarkEmpty has to tell it from a real
            // memo. CheckInput_PRmode passes no memo while the flag is set; without it the hint
            // would be stored as the user's note.
            edMark->setText(Q(Txt(26, "Add note here!")));
            edMark->setStyleSheet("color: #808080;");
            bMarkEmpty = true;
        }
        edMark->blockSignals(blocked);
        bbPre->setVisible(n > 1);
        bbNext->setVisible(n < kPrPathCount);
        FillTableList(cbPr_ACC, PrTable::Acc);
        FillTableList(cbPr_DEC, PrTable::Acc);
        FillTableList(cbPr_SPD, PrTable::Speed);
        FillTableList(cbPr_DLY, PrTable::Delay);
        const PR_DEF d = DecodePrDef(pdef);
        Select(cbPathType, PrTypeItem(d.type));
        // Called directly because selecting the type that is already selected sends no signal. Two
        // paths of the same type would otherwise keep the captions, ranges and hidden fields of
        // the one shown before.
        cbPathTypeChange();
        SetRadio(rgOPT_INS, d.ins);
        SetRadio(rgOPT_AUTO, d.autoOvlp);
        SetRadio(rgOPT_UNIT, d.unitRom);
        SetRadio(rgOPT_INC, d.inc);
        SetRadio(rgOPT_INC_CAP, d.incCap);
        Select(cbPr_ACC, d.acc);
        Select(cbPr_DEC, d.dec);
        Select(cbPr_SPD, d.spd);
        Select(cbPr_DLY, d.dly);
        // bit24 has a meaning per type: the x 0.1 box for positions, the kind of destination for a
        // write, and the S_LOW option for an index position. This box may reflect it only for the
        // two position types and only from the firmware named by kPrX01Firmware; otherwise it is
        // hidden and cleared.
        const bool x01 = (d.type == PR_POS_STOP || d.type == PR_POS_NEXT) && paraPr.Device.firmware >= kPrX01Firmware;
        ckOptBit24->setVisible(x01);
        ckOptBit24->setChecked(x01 && d.bit24);
        for (QComboBox* c : {cbPR_GP, cbPR_GP_S}) {
            const bool b = c->blockSignals(true);
            c->clear();
            for (int g = 0; g < paraPr.nTotGpNo; ++g) c->addItem(QString::number(g));
            c->blockSignals(b);
        }
        // The plain number is set for each type first. A write path with a constant for a
        // parameter replaces it further down by the text in that parameter's own format.
        edPr_Data->setText(QString::number(pdat));
        if (d.type == PR_WRITE) {
            Select(cbDestType, d.bit24);
            Select(cbSourType, d.srcKind);
            // Called even if the selected kinds did not change, for the same reason as the type
            // handler: the fields must fit this path before the addresses are written into them.
            cbDestTypeChange();
            cbSourTypeChange();
            if (d.bit24) {
                // An array address is one number and goes into the group box, which
                // cbDestTypeChange has widened for it; the index box is hidden then.
                cbPR_GP->setEditText(QString::number(d.destAddr));
            } else {
                cbPR_GP->setEditText(QString::number(d.destGroup));
                cbPR_IX->setEditText(QString::number(d.destIndex));
                // The group is checked before its parameter count is asked for. A stored address
                // that does not exist stays visible in the boxes and is reported, so the user can
                // correct it instead of finding it silently changed.
                if (d.destGroup < paraPr.nTotGpNo) {
                    cbPR_GPChange(false);
                    if (d.destIndex < paraPr.GetGroupCount(d.destGroup))
                        cbPR_IXChange(false);
                    else
                        ShowMsg(Txt(23, "The parameter index of the written paramete exceeds the max value!"));
                } else {
                    ShowMsg(Txt(22, "The group number of the written parameter  exceeds the max group size!"));
                }
            }
            if (d.srcKind == 1) {
                // A source parameter is packed into the data word: the low byte is the index and
                // the four bits above it the group. 0x52C gives group 5 and index 44, which is
                // P5-44.
                cbPR_GP_S->setEditText(QString::number((pdat >> 8) & 0xF));
                cbPR_IX_S->setEditText(QString::number(pdat & 0xFF));
            } else if (d.srcKind == 3) {
                std::vector<std::string> items;
                for (int i = 0; i < cbSourceMon->count(); ++i) items.push_back(S(cbSourceMon->itemText(i)));
                // The list is searched for the variable number, since its position in the list
                // need not equal that number. If the list lacks it, the number itself is written
                // into the editable box so that the stored source is still seen.
                const int at = PrFindMonItem(items, pdat & 0xFF);
                cbSourceMon->setCurrentIndex(at);
                if (at < 0) cbSourceMon->setEditText(QString::number(pdat & 0xFF));
            }
            // The value of a parameter destination as that parameter shows it;
            // an array address or a source reference as the plain number.
            if (d.bit24 == 0 && d.srcKind == 0) edPr_Data->setText(Q(FormatParaValue(d.destGroup, d.destIndex, pdat)));
        }
        if (d.type == PR_INDEX) {
            // The field can hold 3, but there are three directions, so 3 is shown as the last of
            // them.
            SetRadio(rgOPT_DIR, std::min(d.incCap, 2));
            SetRadio(rgOPT2_SLOW, d.bit24);
            SetRadio(rgOPT2_AUTO, d.auto2);
        }
        // The data word of a jump is the target path, and the list index is the path number, so 12
        // selects PR#12. A target beyond the list leaves the box empty.
        if (d.type == PR_JUMP) Select(cbPr_Path, pdat);
        Log("after ShowPrPars() nNowPrNo=" + std::to_string(n) + ", nNowG=" + std::to_string(nNowG) +
            ", nNowP=" + std::to_string(nNowP));
    } catch (const std::exception& e) {
        // If the path could not be read or decoded, the main fields are emptied, so that values of
        // the path shown before are not taken for this one.
        for (QComboBox* c : {cbPathType, cbPr_ACC, cbPr_DEC, cbPr_SPD, cbPr_DLY, cbPr_Path}) c->setCurrentIndex(-1);
        for (TRadioGroup* g : {rgOPT_INS, rgOPT_AUTO, rgOPT_UNIT, rgOPT_INC}) g->setItemIndex(-1);
        edPr_Data->clear();
        ShowMsg(std::string("ShowPrPars() Error:") + e.what());
    }
}

// Copies the controls as they stand, hidden ones included, without judging them. Lists and groups
// without a choice give -1 and numbers stay raw text; parsing and refusing is left to PrCheckPath,
// which knows from the type which fields count.
PR_PAGE TPrMode_F::ReadPrPage() const {
    PR_PAGE p;
    p.typeItem = cbPathType->currentIndex();
    p.typeText = S(cbPathType->currentText());
    p.ins = rgOPT_INS->itemIndex();
    p.autoOvlp = rgOPT_AUTO->itemIndex();
    p.unitRom = rgOPT_UNIT->itemIndex();
    p.incCap = rgOPT_INC_CAP->itemIndex();
    p.dir = rgOPT_DIR->itemIndex();
    p.slow = rgOPT2_SLOW->itemIndex();
    p.auto2 = rgOPT2_AUTO->itemIndex();
    p.x01 = ckOptBit24->isChecked();
    p.acc = cbPr_ACC->currentIndex();
    p.dec = cbPr_DEC->currentIndex();
    p.spd = cbPr_SPD->currentIndex();
    p.dly = cbPr_DLY->currentIndex();
    p.jumpTarget = cbPr_Path->currentIndex();
    p.destKind = cbDestType->currentIndex();
    p.srcKind = cbSourType->currentIndex();
    p.destGroup = S(cbPR_GP->currentText());
    p.destIndex = S(cbPR_IX->currentText());
    p.srcGroup = S(cbPR_GP_S->currentText());
    p.srcIndex = S(cbPR_IX_S->currentText());
    p.srcMon = S(cbSourceMon->currentText());
    p.data = S(edPr_Data->text());
    return p;
}

// A page check; an unread parameter whose value it changed was typed. Also
// when the check refuses an entry: those before it are stored.
template <class Check>
bool TPrMode_F::TakeTyped(Check&& check) {
    // The comparison sits in a destructor so that it also runs when the check throws. A record
    // whose value differs from before, or that is gone, leaves m_unread. If an unread parameter
    // held 200 and the check stored 300, it counts as known; if 200 was stored again, it stays
    // unread.
    struct Held {
        TPrMode_F& f;
        std::vector<std::pair<std::pair<int, int>, std::int64_t>> was;
        ~Held() {
            for (const auto& [key, v] : was)
                if (const CPara_Info* r = PrRecord(f.paraPr, key.first, key.second); !r || r->GetValue() != v)
                    f.m_unread.erase(key);
        }
    } held{*this, {}};
    // The values are copied into a list of their own beforehand. The destructor can then erase
    // from m_unread while it walks the copy and not the container it is changing.
    for (const auto& key : m_unread)
        if (const CPara_Info* r = PrRecord(paraPr, key.first, key.second)) held.was.push_back({key, r->GetValue()});
    check();
    // There is no false result: a refused entry leaves as an exception, and the callers have to
    // catch it.
    return true;
}

// Takes the page into path nNowPrNo, so that number must still be the path whose values are in the
// controls. A refusal is thrown by PrCheckPath. Group and index of the path are noted even without
// a loaded set.
bool TPrMode_F::CheckInput_PRmode() {
    const PR_PARAM p = PrPathParam(nNowPrNo);
    nNowG = p.group;
    nNowP = p.index;
    if (!bParaLoaded) return true;  // nothing to take into an empty set
    const std::string memo = S(edMark->text());
    PR_COMPOSED c;
    TakeTyped([&] {
        c = PrCheckPath(paraPr, nNowPrNo, ReadPrPage(), bMarkEmpty ? nullptr : &memo, DataCaption(),
                        [this](const std::string& t) { Trace(t); });
    });
    // A read-only destination is a warning and no refusal: the check has finished by then, and the
    // method still returns true.
    if (c.readOnlyDest) ShowMsg(Txt(19, "The parameter you set to write is a Read Only parameter!"));
    return true;
}

// Sends the path as it stands in paraPr; entries on the page have to be taken with
// CheckInput_PRmode first. Failure is thrown with the text from gLastError. Afterwards the words
// are read from the set again, so the status line shows what was written.
bool TPrMode_F::Write_PRmode() {
    CPrWriter w(paraPr, [this](int c, int i) { RefreshAfterWrite(c, i); });
    if (!w.WritePath(nNowPrNo)) throw PrInputError(gLastError.get());
    std::uint32_t pdef = 0;
    std::int32_t pdat = 0;
    PrPathWords(paraPr, nNowPrNo, pdef, pdat);
    stNowPr->setText(Q(PrStatusText(nNowPrNo, pdef, pdat)));
    return true;
}

// Runs work in a thread and follow in the window's thread, and returns when both are finished. To
// the caller it is an ordinary blocking call, but events are still handled meanwhile, so other
// window code can run before it returns. work must let no exception out, because one that leaves a
// std::thread ends the program.
void TPrMode_F::RunAside(const std::function<void()>& work, const std::function<void()>& follow) {
    QWidget* const held[] = {cbMain, pcSet, ToolBar1};
    bool wasEnabled[3] = {};
    for (int k = 0; k < 3; ++k) {
        wasEnabled[k] = held[k]->isEnabled();
        held[k]->setEnabled(false);
    }
    // The flag and the enabled states are saved and put back, not simply reset, so a control that
    // was disabled before stays disabled, and a call made inside another one does not lift the
    // outer guard.
    const bool wasWriting = bWritingAll;
    bWritingAll = true;
    std::atomic<bool> done{false};
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        follow();
        // The loop is ended from a timer tick, which can only happen once exec() is running. A
        // quit sent by the thread itself could come before exec() and be lost if the work is very
        // short.
        if (done.load()) loop.quit();
    });
    std::thread writer([&] {
        work();
        done = true;
    });
    poll.start();
    loop.exec();
    writer.join();
    poll.stop();
    // Once more after the join, since results may have arrived between the last tick and the end
    // of the thread. Without this call the final paths could keep their stars.
    follow();
    bWritingAll = wasWriting;
    for (int k = 0; k < 3; ++k) held[k]->setEnabled(wasEnabled[k]);
}

bool TPrMode_F::Write_PRmode_ALL() {
    try {
        // The window shows the path being written.
        CPrAllPathsJob job(paraPr);
        // The progress bar is shared with other operations, so its range, value and visibility are
        // kept and put back when the job is done.
        const bool barShown = ProgressBar1->isVisible();
        const int barMin = ProgressBar1->minimum(), barMax = ProgressBar1->maximum(), barValue = ProgressBar1->value();
        ProgressBar1->setRange(0, kPrPathCount);
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        RunAside([&job] { job.Run(); },
                 [&] {
                     // At() is tested because there is nothing to announce until a path is being
                     // written.
                     if (const int at = job.At(); at > 0) {
                         char text[16];
                         std::snprintf(text, sizeof text, "PR#%02d", at);
                         StatusBar1->showMessage(QString("Now in :") + text);
                     }
                     ProgressBar1->setValue(job.Written());
                     // Written paths are fetched in this thread and their tree buttons redrawn
                     // here, away from the writing thread. Path n has row n - 1, and TakeWritten
                     // gets the set because the job's results are to be brought into it.
                     for (int n : job.TakeWritten(paraPr)) RefreshAfterWrite(3, n - 1);
                 });
        ProgressBar1->setRange(barMin, barMax);
        ProgressBar1->setValue(barValue);
        ProgressBar1->setVisible(barShown);
        StatusBar1->clearMessage();
        if (job.Ok()) return true;
        gLastError = job.Error();
        return false;
    } catch (const std::exception& e) {
        gLastError = e.what();
        return false;
    }
}

// ---------------------------------------------------------------- settings pages

void TPrMode_F::ShowADSDPars() {
    if (!bParaLoaded) return;
    try {
        std::array<QLineEdit*, kPrTableSize>* tables[3] = {&edACC, &edDLY, &edSPD};
        const PrTable kinds[3] = {PrTable::Acc, PrTable::Delay, PrTable::Speed};
        for (int t = 0; t < 3; ++t)
            for (int i = 0; i < kPrTableSize; ++i) {
                const CPara_Info* rec = PrRecord(paraPr, 5, PrTableIndex(kinds[t], i));
                (*tables[t])[static_cast<std::size_t>(i)]->setText(rec ? Q(rec->GetValueText()) : QString());
            }
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

void TPrMode_F::ShowGlobalPars() {
    if (!bParaLoaded) return;
    try {
        auto text = [this](int g, int i) {
            const CPara_Info* r = PrRecord(paraPr, g, i);
            return r ? Q(r->GetValueText()) : QString();
        };
        edP1_44->setText(text(1, 44));
        edP1_45->setText(text(1, 45));
        edP5_08->setText(text(5, 8));
        edP5_09->setText(text(5, 9));
        // A limit at its end value is off; any other value is a limit in use,
        // so its box is ticked and its box of digits open (a set loaded after
        // one with the limit off would otherwise show it greyed and unticked).
        if (edP5_08->text() == "2147483647") {
            // setChecked does not send clicked, so the handler is called by hand to grey the
            // field. It also writes the end value, which is the text already there.
            ckP5_08->setChecked(false);
            ckP5_08Click();
        } else {
            ckP5_08->setChecked(true);
            edP5_08->setEnabled(true);
        }
        if (edP5_09->text() == "-2147483648") {
            ckP5_09->setChecked(false);
            ckP5_09Click();
        } else {
            ckP5_09->setChecked(true);
            edP5_09->setEnabled(true);
        }
        // Packed parameters are taken as unsigned so that a negative stored value keeps its bit
        // pattern for the decoder. A missing record counts as 0.
        auto value = [this](int g, int i) {
            const CPara_Info* r = PrRecord(paraPr, g, i);
            return r ? static_cast<std::uint32_t>(r->GetValue()) : 0u;
        };
        const auto on = DecodeEvents(value(5, 98));
        const auto off = DecodeEvents(value(5, 99));
        for (int k = 0; k < 4; ++k) {
            Select(cbP5_98[static_cast<std::size_t>(k)], on[static_cast<std::size_t>(k)]);
            Select(cbP5_99[static_cast<std::size_t>(k)], off[static_cast<std::size_t>(k)]);
        }
        const auto f = DecodeP5_03(value(5, 3));
        for (int k = 0; k < 6; ++k) {
            // The list has to be filled before the selection: Select on an empty list gives -1. It
            // is filled anew each time because its items carry the current values of the
            // acceleration table.
            FillTableList(cbP5_03[static_cast<std::size_t>(k)], PrTable::Acc);
            Select(cbP5_03[static_cast<std::size_t>(k)], f[static_cast<std::size_t>(k)]);
        }
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

void TPrMode_F::ShowHomingPars() {
    if (!bParaLoaded) return;
    try {
        nHomeDec2 = 0;
        auto text = [this](int g, int i) {
            const CPara_Info* r = PrRecord(paraPr, g, i);
            return r ? Q(r->GetValueText()) : QString();
        };
        auto value = [this](int g, int i) {
            const CPara_Info* r = PrRecord(paraPr, g, i);
            return r ? static_cast<std::uint32_t>(r->GetValue()) : 0u;
        };
        edP5_05->setText(text(5, 5));
        edP5_06->setText(text(5, 6));
        const auto m = DecodeP5_04(value(5, 4));
        // X goes first because its handler may empty and disable Y and Z. The stored digits are
        // selected after that, so they are what the lists finally hold.
        Select(cbP5_04_X, m[0]);
        Select(cbP5_04_Y, m[1]);
        Select(cbP5_04_Z, m[2]);
        FillTableList(cbP6_00_Acc, PrTable::Acc);
        FillTableList(cbP6_00_Dec1, PrTable::Acc);
        FillTableList(cbP6_00_Dly, PrTable::Delay);
        const HOME_DEF h = DecodeP6_00(value(6, 0));
        Select(cbP6_00_Path, h.path);
        Select(cbP6_00_Acc, h.acc);
        Select(cbP6_00_Dec1, h.dec1);
        // Kept aside because no control can give it back. CheckInput_Homing hands it on unchanged,
        // so storing the page does not lose that field of P6-00.
        nHomeDec2 = h.dec2;
        // Padded to two digits to look like the table entries: 3 is shown as AC03.
        stP6_00_Dec2->setText(QString("AC%1").arg(h.dec2, 2, 10, QChar('0')));
        Select(cbP6_00_Dly, h.dly);
        SetRadio(rgP6_00_Boot, h.boot);
        edP6_01->setText(text(6, 1));
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

// Collects the 16-bit style tables as text in the order acceleration, delay, speed and lets
// PrCheckTables judge them. A refused entry is thrown, yet entries stored before it stay in the
// set, so the caller must not assume that nothing was changed.
bool TPrMode_F::CheckInput_ADSD() {
    if (!bParaLoaded) return true;
    PrTableTexts t;
    for (int i = 0; i < kPrTableSize; ++i) {
        t[0][static_cast<std::size_t>(i)] = S(edACC[static_cast<std::size_t>(i)]->text());
        t[1][static_cast<std::size_t>(i)] = S(edDLY[static_cast<std::size_t>(i)]->text());
        t[2][static_cast<std::size_t>(i)] = S(edSPD[static_cast<std::size_t>(i)]->text());
    }
    return TakeTyped([&] { PrCheckTables(paraPr, t); });
}

bool TPrMode_F::CheckInput_Global() {
    if (!bParaLoaded) return true;
    PR_GLOBAL_PAGE g;
    g.p1_44 = S(edP1_44->text());
    g.p1_45 = S(edP1_45->text());
    g.p5_08 = S(edP5_08->text());
    g.p5_09 = S(edP5_09->text());
    // List positions are passed as they are, and a list without a choice passes -1; PrCheckGlobal
    // has to deal with that.
    for (int k = 0; k < 6; ++k)
        g.p5_03[static_cast<std::size_t>(k)] = cbP5_03[static_cast<std::size_t>(k)]->currentIndex();
    for (int k = 0; k < 4; ++k) {
        g.p5_98[static_cast<std::size_t>(k)] = cbP5_98[static_cast<std::size_t>(k)]->currentIndex();
        g.p5_99[static_cast<std::size_t>(k)] = cbP5_99[static_cast<std::size_t>(k)]->currentIndex();
    }
    return TakeTyped([&] { PrCheckGlobal(paraPr, g, [this](const std::string& t) { Trace(t); }); });
}

bool TPrMode_F::CheckInput_Homing() {
    if (!bParaLoaded) return true;
    PR_HOMING_PAGE h;
    h.x = cbP5_04_X->currentIndex();
    h.y = cbP5_04_Y->currentIndex();
    h.z = cbP5_04_Z->currentIndex();
    h.path = cbP6_00_Path->currentIndex();
    h.acc = cbP6_00_Acc->currentIndex();
    h.dec1 = cbP6_00_Dec1->currentIndex();
    h.dly = cbP6_00_Dly->currentIndex();
    h.boot = rgP6_00_Boot->itemIndex();
    h.dec2 = nHomeDec2;
    h.p5_05 = S(edP5_05->text());
    h.p5_06 = S(edP5_06->text());
    h.p6_01 = S(edP6_01->text());
    return TakeTyped([&] { PrCheckHoming(paraPr, h, [this](const std::string& t) { Trace(t); }); });
}

// One of the writer's page writes, from a thread of its own; a refused
// entry becomes gLastError. The writer clears the marks of what it wrote
// (the pages take no input meanwhile); the tree buttons are shown again here.
bool TPrMode_F::RunWriter(bool (CPrWriter::*write)()) {
    // The mutex guards refresh alone. ok and error need none: the thread writes them, and they are
    // read after RunAside has joined it.
    std::mutex m;
    std::vector<std::pair<int, int>> refresh;
    bool ok = false;
    std::string error;
    // The writer calls this from its own thread, where widgets must not be touched, so the button
    // is merely noted. The polling function below redraws it in the window's thread.
    CPrWriter writer(paraPr, [&](int c, int i) {
        const std::lock_guard<std::mutex> g(m);
        refresh.push_back({c, i});
    });
    RunAside(
        [&] {
            // An exception must be caught inside the thread, where it would otherwise end the
            // program. Its text is carried out and put into gLastError afterwards by the window's
            // thread.
            try {
                ok = (writer.*write)();
                if (!ok) error = gLastError.get();
            } catch (const std::exception& e) {
                error = e.what();
            }
        },
        [&] {
            std::vector<std::pair<int, int>> now;
            {
                const std::lock_guard<std::mutex> g(m);
                // The list is swapped out under the lock and worked through without it, so the
                // writing thread does not wait while buttons are redrawn.
                now.swap(refresh);
            }
            for (const auto& [c, i] : now) RefreshAfterWrite(c, i);
        });
    if (!ok) gLastError = error;
    return ok;
}

bool TPrMode_F::Write_ADSD() { return RunWriter(&CPrWriter::WriteTables); }
bool TPrMode_F::Write_Global() { return RunWriter(&CPrWriter::WriteGlobal); }
bool TPrMode_F::Write_Homing() { return RunWriter(&CPrWriter::WriteHoming); }

// Tells whether a parameter behind a tree button still awaits writing. The bases repeat the table
// order of the speed/time page: button 0 covers P5 from 20, button 1 from 40 and button 2 from 60.
// A record that does not exist counts as unmarked.
bool TPrMode_F::PageStillMarked(int category, int item) {
    auto marked = [this](int g, int i) {
        const CPara_Info* r = PrRecord(paraPr, g, i);
        return r && r->bModified;
    };
    switch (category) {
    case kCatTime: {
        const int base = item == 0 ? 20 : item == 1 ? 40 : 60;
        for (int i = 0; i < kPrTableSize; ++i)
            if (marked(5, base + i)) return true;
        return false;
    }
    case kCatGlobal:
        switch (item) {
        case 0: return marked(1, 44) || marked(1, 45);
        case 1: return marked(5, 8) || marked(5, 9);
        case 2: return marked(5, 3);
        default: return marked(5, 98) || marked(5, 99);
        }
    // The homing buttons are not told apart: one pending homing parameter keeps the star on
    // whichever of them is asked about.
    case kCatHome: return marked(5, 4) || marked(5, 5) || marked(5, 6) || marked(6, 0) || marked(6, 1);
    default: {
        // A path consists of two parameters, the definition and the data right behind it. The star
        // must stay until both are written.
        const PR_PARAM p = PrPathParam(item + 1);
        return marked(p.group, p.index) || marked(p.group, p.index + 1);
    }
    }
}

// The type is passed as -1, so SetTreeCaption takes it from the set, which is current after a
// write. The star is worked out again instead of being cleared, because a write may have covered
// just part of what the button stands for.
void TPrMode_F::RefreshAfterWrite(int category, int item) {
    SetTreeCaption(category, item, -1, PageStillMarked(category, item));
}

// ---------------------------------------------------------------- tree and pages

bool TPrMode_F::LeavePage(int& leftCat, int& leftBtn) {
    // Goes by the page in front and not by the selected button, as expanding a category can change
    // the page without changing the selection. The two outputs are set before the check, so they
    // are valid even if it throws; the route page has no entries and leaves them alone.
    switch (pcSet->currentIndex()) {
    case kPageTime: leftCat = kCatTime, leftBtn = 0; return CheckInput_ADSD();
    case kPageGlobal: leftCat = kCatGlobal, leftBtn = 0; return CheckInput_Global();
    case kPageHome: leftCat = kCatHome, leftBtn = 0; return CheckInput_Homing();
    case kPagePr: leftCat = kCatPath, leftBtn = nNowPrNo - 1; return CheckInput_PRmode();
    default: return true;
    }
}

// Leaves the old page, then shows the new one. If the old page refuses its entries, the former
// selection is put back and nothing else changes. m_prevSelCat and m_prevSelBtn are needed for
// that, since the list already reports the new selection when this runs.
void TPrMode_F::cbMainSelectedItemChange(int category, int index) {
    static thread_local bool reselecting = false;
    // Putting the old selection back sends selectedChanged again. Without this flag the refused
    // page would be checked a second time and the user asked over and over.
    if (reselecting) return;
    bFilling = true;
    const int prevCat = m_prevSelCat, prevBtn = m_prevSelBtn;
    // The Previous and Next buttons have already stored the page and moved nNowPrNo on, so they
    // skip this step.
    if (!m_skipLeave) {
        int leftCat = prevCat, leftBtn = prevBtn;
        std::string refusal;
        try {
            if (!LeavePage(leftCat, leftBtn)) refusal = gLastError.get();
        } catch (const std::exception& e) {
            refusal = e.what();
            // Only a non-empty text counts as a refusal below, so an exception without one is
            // given a text here; otherwise it would pass as success.
            if (refusal.empty()) refusal = "Input Error!";
        }
        if (!refusal.empty()) {
            ShowMsg(refusal);
            reselecting = true;
            cbMain->setSelected(prevCat, prevBtn);
            reselecting = false;
            bFilling = false;
            return;
        }
    }
    m_prevSelCat = category;
    m_prevSelBtn = index;
    Panel8->setVisible(category == kCatPath);
    stMarkSize->setVisible(category == kCatPath);
    stMarkSize->clear();
    switch (category) {
    case kCatTime:
        pcSet->setCurrentIndex(kPageTime);
        // Opens the chosen table and folds the other two.
        for (int c = 0; c < 3; ++c) cbSPD->setCollapsed(c, c != index);
        break;
    case kCatGlobal: pcSet->setCurrentIndex(kPageGlobal); break;
    case kCatHome: pcSet->setCurrentIndex(kPageHome); break;
    case kCatPath:
        // Cleared while the page changes so that the former path's choice does not linger;
        // ShowPrPars ticks it again if the new path has it.
        ckOptBit24->setChecked(false);
        pcSet->setCurrentIndex(kPagePr);
        nNowPrNo = index + 1;
        break;
    default: break;
    }
    // Called directly because going from one path to another keeps the page index, and the fields
    // must be refilled all the same.
    pcSetChange();
    // Works out the acceleration times for the new path. It must stay ahead of the reset of
    // bFilling, or merely selecting a path would star it as changed.
    cbPr_ACCChange();
    bFilling = false;
}

void TPrMode_F::pcSetChange() {
    try {
        switch (pcSet->currentIndex()) {
        case kPageTime: ShowADSDPars(); break;
        case kPageGlobal: ShowGlobalPars(); break;
        case kPageHome: ShowHomingPars(); break;
        case kPagePr: ShowPrPars(nNowPrNo); break;
        default: break;
        }
        const bool pr = pcSet->currentIndex() == kPagePr;
        if (!pr) {
            bbPre->setVisible(false);
            bbNext->setVisible(false);
        } else if (!bParaLoaded) {
            bbPre->setVisible(nNowPrNo > 1);
            bbNext->setVisible(nNowPrNo < kPrPathCount);
        }
        if (!bParaLoaded) return;
        struct RangeLabel {
            QLabel* label;
            int g, i;
        };
        // Labels that show the permitted range beside their field, each with its parameter's group
        // and index. They are refreshed on each page change, since another loaded set may bring
        // other limits.
        const RangeLabel labels[] = {{stP144, 1, 44}, {stP145, 1, 45}, {stP508, 5, 8}, {stP509, 5, 9},
                                     {stP505, 5, 5},  {stP506, 5, 6},  {stP601, 6, 1}};
        for (const RangeLabel& r : labels) {
            const CPara_Info* rec = PrRecord(paraPr, r.g, r.i);
            r.label->setText(rec ? Q("(" + rec->GetMinText() + " ~ " + rec->GetMaxText() + ")") : QString());
        }
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

// Stores the shown path, then steps to the one before it. A refused entry keeps the user on the
// path, with the reason in gLastError. At path 1 the entries are taken but nothing moves.
void TPrMode_F::bbPreClick() {
    bFilling = true;
    try {
        CheckInput_PRmode();
    } catch (const std::exception& e) {
        gLastError = e.what();
        bFilling = false;
        return;
    }
    if (nNowPrNo < 2) {
        bFilling = false;
        return;
    }
    --nNowPrNo;
    // nNowPrNo is already the new path while the controls still hold the old one. If the selection
    // change ran LeavePage now, it would store the values of path 5 into path 4, so the flag has
    // to be set around setSelected.
    m_skipLeave = true;
    cbMain->setSelected(kCatPath, nNowPrNo - 1);
    m_skipLeave = false;
    ShowPrPars(nNowPrNo);
    bFilling = false;
}

void TPrMode_F::bbNextClick() {
    bFilling = true;
    try {
        CheckInput_PRmode();
    } catch (const std::exception& e) {
        gLastError = e.what();
        bFilling = false;
        return;
    }
    // The counterpart of the lower limit: at kPrPathCount there is no further path, so the method
    // ends after storing the entries.
    if (nNowPrNo > kPrPathCount - 1) {
        bFilling = false;
        return;
    }
    ++nNowPrNo;
    m_skipLeave = true;
    cbMain->setSelected(kCatPath, nNowPrNo - 1);
    m_skipLeave = false;
    ShowPrPars(nNowPrNo);
    bFilling = false;
}

void TPrMode_F::CollapAll1Click() {
    for (int c = 0; c < cbMain->categoryCount(); ++c) cbMain->setCollapsed(c, true);
}

void TPrMode_F::ExpandAll1Click() {
    // Each category that really opens reports it, and cbMainCategoryCollapase then brings up its
    // page. With several closed categories, the page of the last one opened is the one that stays
    // in front.
    for (int c = 0; c < cbMain->categoryCount(); ++c) cbMain->setCollapsed(c, false);
}

void TPrMode_F::cbMainCategoryCollapase(int category, bool collapsed) {
    // Folding a category leaves the page alone; just opening one switches to its page.
    if (collapsed) return;
    try {
        static const int kPages[4] = {kPageTime, kPageGlobal, kPageHome, kPagePr};
        if (category < 0 || category > 3 || pcSet->currentIndex() == kPages[category]) return;
        // The page being left goes into the set first, as on a selection.
        int leftCat = 0, leftBtn = 0;
        bFilling = true;
        try {
            // The result is not needed because a refusal arrives as an exception. In that case the
            // category stays open, but the page with the refused entry remains in front. bFilling
            // is lowered on each way out.
            LeavePage(leftCat, leftBtn);
        } catch (const std::exception& e) {
            bFilling = false;
            ShowMsg(e.what());
            return;
        }
        pcSet->setCurrentIndex(kPages[category]);
        pcSetChange();
        bFilling = false;
        cbMain->update();
    } catch (const std::exception& e) {
        bFilling = false;
        gLastError = e.what();
    }
}

void TPrMode_F::cbSPDCategoryCollapase(int, bool) { cbSPD->update(); }

void TPrMode_F::cbHomeCategoryCollapase(TCategoryList* list, int category, bool collapsed) {
    // Opening it again sends the signal a second time, now with collapsed false, so the chain ends
    // there.
    if (collapsed) list->setCollapsed(category, false);  // these categories always stay open
}

void TPrMode_F::cbP5_04_XChange() {
    try {
        const int x = cbP5_04_X->currentIndex();
        // Switches a dependent list off and on without losing its choice. With Y at 1, X = 4
        // remembers 1 and empties the list. Going on to X = 5 finds it disabled and leaves the
        // memory alone; without that test -1 would be remembered. With X = 2 the list is enabled
        // and shows 1 again.
        auto follow = [](QComboBox* c, bool off, int& remembered) {
            if (off) {
                if (c->isEnabled()) remembered = c->currentIndex();
                c->setCurrentIndex(-1);
                c->setEnabled(false);
            } else {
                c->setEnabled(true);
                if (c->currentIndex() < 0 && remembered >= 0) c->setCurrentIndex(remembered);
            }
        };
        // Y does not apply to methods 4, 5 and 8, and Z does not apply to 0, 1 and 8. With 8 both
        // are off.
        follow(cbP5_04_Y, x == 4 || x == 5 || x == 8, m_rememberY);
        follow(cbP5_04_Z, x == 0 || x == 1 || x == 8, m_rememberZ);
        bModHome = true;
        if (!bFilling) SetTreeCaption(kCatHome, 0, -1, true);
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

// ---------------------------------------------------------------- PR page per type

void TPrMode_F::cbPathTypeChange() {
    // Lays out the page in two steps: first a common state in which captions are reset and special
    // controls hidden, then the changes of the chosen type. The reset is needed because the type
    // before may have renamed or hidden the same rows. Without a type, the input fields are hidden
    // and the rest is left as it was.
    try {
        bModPr = true;
        const std::string text = S(cbPathType->currentText());
        if (cbPathType->currentIndex() < 0 || text.empty()) {
            for (QWidget* w : std::initializer_list<QWidget*>{cbPR_GP, cbPR_IX, edPr_Data, cbPr_Path}) w->hide();
            return;
        }
        // The type number is read from the item's text because list positions and type numbers are
        // not the same thing; PrTypeItem goes the other way in ShowPrPars.
        const int t = PrTypeOfText(text);
        nNowPrType = t;
        auto cap = [](const char* key, const char* def) { return Q(Cap(key, def)); };
        auto button = [this](int c, int i, const QString& s) { cbMode->button(c, i)->setText(s); };
        cbMode->setCategoryCaption(0, cap("cbMode.Category0", "TYPE"));
        cbMode->setCategoryCaption(1, cap("cbMode.Category1", "OPT"));
        cbMode->setCategoryCaption(3, cap("cbMode.Category3", "DATA"));
        button(1, 0, cap("cbMode.Category1.Button0", "INS"));
        cbMode->setCategoryCaption(2, cap("cbMode.Category2", "ACC, DEC, SPD, DLY"));
        const char* tableDefs[4] = {"ACC", "DEC", "SPD", "DLY"};
        for (int i = 0; i < 4; ++i)
            button(2, i, cap(("cbMode.Category2.Button" + std::to_string(i)).c_str(), tableDefs[i]));
        button(1, 4, "-");
        button(1, 5, "-");
        for (QWidget* w : std::initializer_list<QWidget*>{cbPr_ACC, cbPr_DEC, cbPr_SPD, cbPr_DLY}) w->show();
        for (QWidget* w : std::initializer_list<QWidget*>{cbPR_GP, cbPR_IX, rgOPT_INC_CAP, stP, stP_, stAccT, stDecT,
                                                          rgOPT_DIR, cbSourceMon, cbPr_Path})
            w->hide();
        ckOptBit24->setVisible((t == PR_POS_STOP || t == PR_POS_NEXT) && paraPr.Device.firmware >= kPrX01Firmware);
        for (QWidget* w : std::initializer_list<QWidget*>{cbDestType, cbSourType, stP_S, cbPR_GP_S, stP_S_, cbPR_IX_S,
                                                          stParDesc_Dest})
            w->setVisible(t == PR_WRITE);
        rgOPT2_SLOW->setVisible(t == PR_INDEX);
        rgOPT2_AUTO->setVisible(t == PR_INDEX);
        stInf2->clear();
        switch (t) {
        case PR_SPEED:
            button(1, 1, cap("cbMode.Category1.Button1_1", "AUTO"));
            button(1, 2, cap("cbMode.Category1.Button2_1", "Unit"));
            button(1, 3, "-");
            rgOPT_INS->show();
            // A starting value for a newly chosen type. ShowPrPars puts the stored option over it
            // afterwards; a user changing the type gets this default, which is 1 for jumps and
            // writes.
            SetRadio(rgOPT_INS, 0);
            rgOPT_AUTO->show();
            rgOPT_UNIT->show();
            rgOPT_UNIT->setItemText(0, "0 : 0.1rpm");
            rgOPT_UNIT->setItemText(1, "1 : PPS (PUU per sec)");
            button(2, 2, "-");
            cbPr_SPD->hide();
            button(3, 0, cap("cbMode.Category3.Button0_1", "SPD"));
            edPr_Data->show();
            stRange->setText("(-60000 ~ 60000)");
            stAccT->show();
            stDecT->show();
            break;
        case PR_POS_STOP:
        case PR_POS_NEXT: {
            button(1, 1, cap("cbMode.Category1.Button1_2", "OVLP"));
            button(1, 2, cap("cbMode.Category1.Button2_2", "INC+CAP"));
            rgOPT_INC_CAP->show();
            rgOPT_INS->show();
            SetRadio(rgOPT_INS, 0);
            rgOPT_AUTO->show();
            rgOPT_UNIT->hide();
            button(3, 0, cap("cbMode.Category3.Button0_2", "PUU"));
            edPr_Data->show();
            // PrPathParam names the definition word; the data word, whose limits are shown here,
            // is the parameter behind it.
            const PR_PARAM p = PrPathParam(nNowPrNo);
            const CPara_Info* rec = PrRecord(paraPr, p.group, p.index + 1);
            stRange->setText(rec ? Q("(" + rec->GetMinText() + " ~ " + rec->GetMaxText() + ")") : QString());
            stAccT->show();
            stDecT->show();
            break;
        }
        case PR_JUMP:
            for (int i = 1; i <= 3; ++i) button(1, i, "-");
            rgOPT_INS->show();
            SetRadio(rgOPT_INS, 1);
            rgOPT_AUTO->hide();
            rgOPT_UNIT->hide();
            for (int i = 0; i < 3; ++i) button(2, i, "-");
            cbPr_ACC->hide();
            cbPr_DEC->hide();
            cbPr_SPD->hide();
            button(3, 0, cap("cbMode.Category3.Button0_3", "PR#"));
            // A jump takes its target from the path list, whose index is the path number, so no
            // free number can be typed.
            edPr_Data->hide();
            cbPr_Path->show();
            break;
        case PR_WRITE:
            button(1, 1, cap("cbMode.Category1.Button1_1", "AUTO"));
            button(1, 2, cap("cbMode.Category1.Button2_8", "ROM"));
            button(1, 3, "-");
            rgOPT_INS->show();
            SetRadio(rgOPT_INS, 1);
            rgOPT_AUTO->show();
            rgOPT_UNIT->show();
            // The same two buttons serve as speed unit and as the ROM option, so both cases that
            // show them set the texts anew.
            rgOPT_UNIT->setItemText(0, "0 : NO");
            rgOPT_UNIT->setItemText(1, "1 : YES");
            cbMode->setCategoryCaption(2, cap("cbMode.Category2_2", "PAR, DLY"));
            button(2, 0, cap("cbMode.Category2.Button0_1", "Destination"));
            button(2, 1, "-");
            button(2, 2, "-");
            cbPr_ACC->hide();
            cbPr_DEC->hide();
            cbPr_SPD->hide();
            for (QWidget* w : std::initializer_list<QWidget*>{cbPR_GP, cbPR_IX, stP, stP_}) w->show();
            button(3, 0, cap("cbMode.Category2.Button0_2", "Source"));
            // Source before destination: the source handler writes a general caption into stRange,
            // and the destination handler then replaces it with the limits of the written
            // parameter if the source is a constant. In the other order those limits would be
            // lost.
            cbSourTypeChange();
            cbDestTypeChange();
            stInf2->setText(Q(Txt(33,
                                  "Below firmware V1.039, Type8 only support destination is Parameter and source "
                                  "of data is Constant Value!")));
            break;
        case PR_INDEX:
            button(1, 1, cap("cbMode.Category1.Button1_2", "OVLP"));
            button(1, 2, cap("cbMode.Category1.Button2_A", "DIR"));
            button(1, 4, cap("cbMode.Category1.Button4_A", "S_LOW"));
            button(1, 5, cap("cbMode.Category1.Button5_A", "AUTO"));
            rgOPT_INS->show();
            SetRadio(rgOPT_INS, 0);
            for (QWidget* w : std::initializer_list<QWidget*>{rgOPT_AUTO, rgOPT_DIR, rgOPT2_SLOW, rgOPT2_AUTO})
                w->show();
            rgOPT_UNIT->hide();
            button(3, 0, cap("cbMode.Category3.Button0_4", "Data"));
            edPr_Data->show();
            stRange->setText("1~(P2-52-1)");
            stInf2->setText(cbPathType->currentText() + Q(Txt(32, " is supported from Firmware Version V1.040")));
            break;
        default:
            // Any type without a layout of its own gets dashes in all rows and no option, table or
            // data fields.
            for (int c = 0; c < cbMode->categoryCount(); ++c)
                for (int i = 0; i < cbMode->buttonCount(c); ++i) button(c, i, "-");
            for (QWidget* w : std::initializer_list<QWidget*>{rgOPT_INS, rgOPT_AUTO, rgOPT_UNIT, cbPr_ACC, cbPr_DEC,
                                                              cbPr_SPD, cbPr_DLY, edPr_Data})
                w->hide();
            break;
        }
        // isVisibleTo asks whether the field would be seen if the page were. Plain isVisible is
        // false while the page or window itself is hidden, as during a fill before the page is
        // shown.
        stRange->setVisible(edPr_Data->isVisibleTo(tsPrMode) || t == PR_WRITE);
        cbPr_ACCChange();
        // The type is passed along because the set still holds the old one until the page is
        // taken.
        if (!bFilling) SetTreeCaption(kCatPath, nNowPrNo - 1, t, true);
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

// Follows the group number of a write path's destination, or of its source when source is true.
// The source has no description label of its own and uses stRange. An array address in the group
// box is not a group, so the destination is skipped in that case.
void TPrMode_F::cbPR_GPChange(bool source) {
    try {
        if (PrTypeOfText(S(cbPathType->currentText())) != PR_WRITE) return;
        if (!source && cbDestType->currentIndex() != 0) return;
        bool okG = false, okI = false;
        const int g = TrimInt((source ? cbPR_GP_S : cbPR_GP)->currentText(), &okG);
        const int i = TrimInt((source ? cbPR_IX_S : cbPR_IX)->currentText(), &okI);
        // While a number is being typed the box may be empty or hold something unfinished; the
        // last description then simply stays.
        if (!okG || !okI) return;
        QLabel* desc = source ? stRange : stParDesc_Dest;
        // The order of the tests matters: the parameter count is asked for only after the group
        // number is known to exist.
        if (g < 0 || g >= paraPr.nTotGpNo || i < 0 || i >= paraPr.GetGroupCount(g)) {
            desc->setText("Not Exist!");
            return;
        }
        QComboBox* ix = source ? cbPR_IX_S : cbPR_IX;
        const QString typed = ix->currentText();
        // The index list is rebuilt to the size of the new group and the typed index put back.
        // Both change the edit text, so signals are blocked to keep cbPR_IXChange from running on
        // the half-built list.
        const bool blocked = ix->blockSignals(true);
        ix->clear();
        for (int k = 0; k < paraPr.GetGroupCount(g); ++k) ix->addItem(QString::number(k));
        ix->setEditText(typed);
        ix->blockSignals(blocked);
        std::string text = GetParaText(g, i, "PR Path", paraPr.Device);
        const CPara_Info* rec = PrRecord(paraPr, g, i);
        if (rec && rec->IsReadOnly()) text += "   " + Txt(17, "Read Only Parameter!");
        desc->setText(Q(text));
        // The range belongs to the constant being written, so it is the destination's range, and
        // it makes sense only while the source is a value.
        if (!source && cbSourType->currentIndex() == 0 && rec)
            stRange->setText(Q("(" + rec->GetMinText() + " ~ " + rec->GetMaxText() + ")"));
        bModPr = true;
        if (!bFilling) SetTreeCaption(kCatPath, nNowPrNo - 1, PR_WRITE, true);
    } catch (const std::exception&) {
        Trace("TPrMode_F::cbPR_GPChange() Failed!");
    }
}

// The counterpart for the index box. The group is unchanged, so the list stays as it is and only
// the description and the range are renewed.
void TPrMode_F::cbPR_IXChange(bool source) {
    try {
        if (PrTypeOfText(S(cbPathType->currentText())) != PR_WRITE) return;
        bool okG = false, okI = false;
        const int g = TrimInt((source ? cbPR_GP_S : cbPR_GP)->currentText(), &okG);
        const int i = TrimInt((source ? cbPR_IX_S : cbPR_IX)->currentText(), &okI);
        if (!okG || !okI) return;
        QLabel* desc = source ? stRange : stParDesc_Dest;
        if (g < 0 || g >= paraPr.nTotGpNo || i < 0 || i >= paraPr.GetGroupCount(g)) {
            desc->setText("Not Exist!");
            return;
        }
        std::string text = paraPr.GetDescription(g, i);
        const CPara_Info* rec = PrRecord(paraPr, g, i);
        if (rec && rec->IsReadOnly()) text += "   " + Txt(17, "Read Only Parameter!");
        desc->setText(Q(text));
        if (!source && cbSourType->currentIndex() == 0 && rec)
            stRange->setText(Q("(" + rec->GetMinText() + " ~ " + rec->GetMaxText() + ")"));
        bModPr = true;
        if (!bFilling) SetTreeCaption(kCatPath, nNowPrNo - 1, PR_WRITE, true);
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

void TPrMode_F::cbPR_IXDropDown(bool source) {
    bool ok = false;
    const int g = TrimInt((source ? cbPR_GP_S : cbPR_GP)->currentText(), &ok);
    if (!ok || g < 0 || g >= paraPr.nTotGpNo) return;
    QComboBox* ix = source ? cbPR_IX_S : cbPR_IX;
    const int selected = ix->currentIndex();
    const bool blocked = ix->blockSignals(true);
    ix->clear();
    for (int k = 0; k < paraPr.GetGroupCount(g); ++k) ix->addItem(QString::number(k));
    ix->setCurrentIndex(selected);
    ix->blockSignals(blocked);
}

// Shared by the options that need no more than a change mark. The star uses nNowPrType, the type
// on the page, since the one in the set may be older.
void TPrMode_F::rgOPT_INSClick() {
    try {
        bModPr = true;
        if (!bFilling) SetTreeCaption(kCatPath, nNowPrNo - 1, nNowPrType, true);
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

// Marks the path and works out how long it takes to reach the chosen speed. The table times refer
// to a speed of 3000, so the result is scaled by speed / 3000. A list without a choice counts as
// entry 0. If a value is missing or unreadable, the exception leaves the last times on the page.
void TPrMode_F::cbPr_ACCChange() {
    try {
        bModPr = true;
        if (!bFilling) SetTreeCaption(kCatPath, nNowPrNo - 1, nNowPrType, true);
        const int item = cbPathType->currentIndex();
        auto value = [this](int i) {
            const CPara_Info* r = PrRecord(paraPr, 5, i);
            if (!r) throw PrInputError("P5-" + std::to_string(i) + " is not in the parameter set!");
            return static_cast<double>(r->GetValue());
        };
        auto fmt = [](double ms) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "Time=%0.3f ms", ms);
            return QString(buf);
        };
        if (item == 1) {
            // With the unit in PUU per second the speed cannot be set against 3000 r/min here, so
            // no time is given.
            if (rgOPT_UNIT->itemIndex() == 1) {
                stAccT->setText("--");
                stDecT->setText("--");
            } else {
                std::int32_t v = 0;
                if (!PrStrToInt(S(edPr_Data->text()), v)) throw PrInputError(PrNotInteger(S(edPr_Data->text())));
                // The typed speed is in tenths of r/min, hence the factor 0.1. A table time of 200
                // ms and an entry of 15000, which is 1500 r/min, give 200 * 15000 / 3000 * 0.1 =
                // 100 ms.
                const double acc = value(20 + std::max(cbPr_ACC->currentIndex(), 0)) * v / 3000 * 0.1;
                const double dec = value(20 + std::max(cbPr_DEC->currentIndex(), 0)) * v / 3000 * 0.1;
                stAccT->setText(fmt(acc));
                stDecT->setText(fmt(dec));
            }
        } else if (item == 2 || item == 3) {
            const int spd = 60 + std::max(cbPr_SPD->currentIndex(), 0);
            const CPara_Info* r = PrRecord(paraPr, 5, spd);
            // The table speed is stored as an integer with implied decimals. With one decimal,
            // 15000 means 1500.0, and a table time of 200 ms again gives 100 ms.
            const double s = value(spd) / std::pow(10.0, r ? r->GetDecimals() : 0);
            stAccT->setText(fmt(value(20 + std::max(cbPr_ACC->currentIndex(), 0)) * s / 3000));
            stDecT->setText(fmt(value(20 + std::max(cbPr_DEC->currentIndex(), 0)) * s / 3000));
        }
        stAccT->setToolTip(stAccT->text());
        stDecT->setToolTip(stDecT->text());
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

void TPrMode_F::edPr_IDX1Change() {
    // During a fill the other fields may still belong to the former path, so the times are not
    // worked out yet. Afterwards each typed character recalculates them, because the data field is
    // the speed of a speed path.
    if (bFilling) {
        bModPr = true;
        return;
    }
    cbPr_ACCChange();
}

void TPrMode_F::cbDestTypeChange() {
    const bool param = cbDestType->currentIndex() == 0;
    stP->setVisible(param);
    stP_->setVisible(param);
    cbPR_IX->setVisible(param);
    if (param) {
        // The group box doubles as the address box for the data array: narrow with an index beside
        // it for a parameter, wide and alone for an address.
        cbPR_GP->setFixedWidth(50);
        cbPR_GPChange(false);
    } else {
        cbPR_GP->setFixedWidth(100);
        stParDesc_Dest->setText(Q(Cap("stParDesc_Dest_1", "")));
    }
    rgOPT_INSClick();
}

void TPrMode_F::cbSourTypeChange() {
    const int s = cbSourType->currentIndex();
    for (QWidget* w : std::initializer_list<QWidget*>{stP_S, cbPR_GP_S, stP_S_, cbPR_IX_S}) w->setVisible(s == 1);
    // A constant and an array address are both typed into the data field; a parameter has its two
    // boxes and a monitor variable its list.
    edPr_Data->setVisible(s == 0 || s == 2);
    stRange->setVisible(s >= 0 && s <= 2);
    cbSourceMon->setVisible(s == 3);
    // This must come before the call below, which for a parameter source puts the parameter's
    // description into the same label.
    stRange->setText(Q(Cap("stRange_" + std::to_string(s), "")));
    if (s == 1) cbPR_GPChange(true);
    rgOPT_INSClick();
}

// ---------------------------------------------------------------- tree display and page edits

void TPrMode_F::SetTreeCaption(int category, int item, int type, bool mark) {
    try {
        QToolButton* b = cbMain->button(category, item);
        if (!b) return;
        if (category == kCatPath) {
            int t = type;
            // A negative type means that the set is up to date and its type is to be used. Edits
            // pass the type from the page instead, because the set receives it only when the page
            // is left.
            if (t < 0) {
                std::uint32_t pdef = 0;
                std::int32_t pdat = 0;
                PrPathWords(paraPr, item + 1, pdef, pdat);
                t = DecodePrDef(pdef).type;
            }
            b->setText(Q(PrTreeCaption(item + 1, t, mark)));
            const std::string& memo = paraPr.asPrMemo[static_cast<std::size_t>(item + 1)];
            b->setToolTip(item == 0 ? QString() : b->text() + " : " + Q(memo));
        } else {
            // The form's own caption where the caption file has none.
            const std::string builtIn =
                category < 3 && item < 4 && kMainButtons[category][item] ? kMainButtons[category][item] : std::string();
            const std::string text =
                Cap("cbMain.Category" + std::to_string(category) + ".Button" + std::to_string(item), builtIn);
            b->setText(Q(text + (mark ? "  *" : "")));
        }
        b->update();
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

// An unknown parameter and a failed format both give an empty text, so the field is left blank and
// no exception reaches the fill.
std::string TPrMode_F::FormatParaValue(int group, int index, std::int64_t value) {
    try {
        if (!PrRecord(paraPr, group, index)) return "";
        return PrFormatValue(paraPr, group, index, value);
    } catch (const std::exception& e) {
        gLastError = e.what();
        return "";
    }
}

// The log field is created hidden, and while it is hidden the lines are dropped and not collected
// for later.
void TPrMode_F::Trace(const std::string& text) {
    if (Memo1->isVisible()) Memo1->appendPlainText(Q(text));
}

// The flag is set even during a fill; bFilling holds back just the star in the tree. A set flag
// alone therefore does not prove that the user changed something.
void TPrMode_F::MarkPage(bool& flag, int category, int item) {
    try {
        flag = true;
        if (!bFilling) SetTreeCaption(category, item, -1, true);
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

// Ticking and unticking both put in the end value, which stands for no limit. Once ticked, the
// field is open and has to be given a real limit: if 2147483647 is left in it, ShowGlobalPars
// shows the box unticked again next time.
void TPrMode_F::ckP5_08Click() {
    edP5_08->setEnabled(ckP5_08->isChecked());
    edP5_08->setText("2147483647");
    if (!bFilling) SetTreeCaption(kCatGlobal, 1, -1, true);
}

void TPrMode_F::ckP5_09Click() {
    // The reverse limit is switched off at the lower end of the 32-bit range, the mirror image of
    // the forward one.
    edP5_09->setEnabled(ckP5_09->isChecked());
    edP5_09->setText("-2147483648");
    if (!bFilling) SetTreeCaption(kCatGlobal, 1, -1, true);
}

// Goes through the tree so that the page check, the folding of the other tables and the selection
// all happen in one place.
void TPrMode_F::cbSPDButtonClicked(int category) { cbMain->setSelected(kCatTime, category); }

void TPrMode_F::edTableClick(int table) { cbMain->setSelected(kCatTime, table); }

void TPrMode_F::edMarkEnter() {
    // The field is cleared only if no memo is stored, that is, when it shows the hint. Clearing by
    // code does not send textEdited, so bMarkEmpty stays set and leaving the field without typing
    // stores nothing.
    if (paraPr.asPrMemo[static_cast<std::size_t>(nNowPrNo)].empty()) edMark->clear();
    edMark->setStyleSheet("color: black;");
}

void TPrMode_F::edMarkKeyUp() {
    try {
        stMarkSize->setText(QString("(%1/%2)").arg(edMark->text().size()).arg(edMark->maxLength()));
        // The memo goes into the set as it is typed, unlike the other fields, which wait until the
        // page is left. From here on bMarkEmpty is false, so a text deleted completely counts as
        // an empty memo and not as the hint.
        paraPr.asPrMemo[static_cast<std::size_t>(nNowPrNo)] = S(edMark->text()).substr(0, kPrMemoMax);
        bMarkEmpty = false;
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
}

void TPrMode_F::Memo1KeyDown(int key, bool ctrl) {
    if (!ctrl) return;
    stMsg->setText(QString::number(key));
    if (key == Qt::Key_A) Memo1->selectAll();
}

// Lists the defined paths as rows of consecutive numbers; r is the row and c the last column used
// in it, with 0 meaning a row not yet begun. If paths 1, 2 and 4 are defined, row 0 gets Pr#1 and
// Pr#2, the gap at 3 starts row 1, and Pr#4 stands there.
void TPrMode_F::BitBtn2Click() {
    try {
        dg1->setColumnWidth(0, 60);
        dg1->clear();
        dg1->setRowCount(1);
        dg1->setColumnCount(2);
        int r = 0, c = 0;
        // Decimal colour numbers by path type in the byte order of Bgr: 12308991 is 0xBBD1FF, so
        // red 0xFF, green 0xD1 and blue 0xBB. Other types get 0xC0C0C0, grey.
        auto colour = [](int type) {
            switch (type) {
            case 1: return 12308991u;
            case 2: return 15323601u;
            case 3: return 13565902u;
            case 7: return 13684991u;
            case 8: return 16772033u;
            default: return 12632256u;
            }
        };
        for (int k = 1; k <= kPrPathCount; ++k) {
            // While leading paths are undefined c stays 0 and the title is set again in the same
            // cell; the table deletes the item it replaces.
            if (c == 0) {
                if (dg1->rowCount() <= r) dg1->setRowCount(r + 1);
                dg1->setItem(r, 0, new QTableWidgetItem(QString("Route#%1").arg(r)));
            }
            std::uint32_t pdef = 0;
            std::int32_t pdat = 0;
            PrPathWords(paraPr, k, pdef, pdat);
            const int type = DecodePrDef(pdef).type;
            if (type != 0) {
                ++c;
                if (dg1->columnCount() < c + 2) dg1->setColumnCount(c + 2);
                auto* cell = new QTableWidgetItem(QString("Pr#%1").arg(k));
                cell->setBackground(Bgr(colour(type)));
                dg1->setItem(r, c, cell);
            } else if (c > 1) {
                c = 0;
                ++r;
                if (dg1->rowCount() < r) dg1->setRowCount(r);
            }
        }
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

void TPrMode_F::Label1Click() { ShowMsg("nNowPrNo=" + std::to_string(nNowPrNo)); }

void TPrMode_F::ToolButton4Click() {
    for (int g = 0; g < paraPr.nTotGpNo; ++g)
        AddMsg("G" + std::to_string(g) + " Count=" + std::to_string(paraPr.GetGroupCount(g)));
}

// Runs after each tree button is painted and adds what a button text cannot show: the path symbol
// and the change star. It reads paraPr on each paint, so update() on a button is enough to show
// new data, and it must stay quick.
void TPrMode_F::cbMainAfterDrawButton(QPainter& p, const QRect& r, int category, int index) {
    if (category != kCatPath) return;
    QToolButton* b = cbMain->button(category, index);
    const int top = b ? b->mapTo(cbMain->viewport(), QPoint(0, 0)).y() : r.top();
    // Notes a row that lies above or at the upper edge of the visible area, or the first row, with
    // its position in the viewport. Later paints overwrite earlier ones, so the pair describes the
    // last such row drawn.
    if (top + r.height() < 24 || index == 0) {
        nCursorRefIndex = index;
        nCursorRefTop = top;
    }
    if (!bParaLoaded) return;
    std::uint32_t pdef = 0;
    std::int32_t pdat = 0;
    PrPathWords(paraPr, index + 1, pdef, pdat);
    // The symbol stands right of the caption "[PR#nn]    T:t".
    const int symLeft = std::max(r.left() + 90, r.right() - 62);
    const PR_SYMBOL s = PrPathSymbol(pdef, std::to_string(pdat), symLeft, r.top() + 2, r.right() - 2, r.bottom() - 2);
    p.fillRect(QRect(QPoint(symLeft, r.top() + 2), QPoint(r.right() - 2, r.bottom() - 2)),
               Bgr(s.defined ? 14795972u : 15717318u));
    p.setPen(Bgr(16711680u));
    for (const PR_LINE& l : s.lines) p.drawLine(l.x1, l.y1, l.x2, l.y2);
    if (!s.text.empty()) {
        QFont f = p.font();
        f.setPointSize(7);
        p.setFont(f);
        // drawText expects the baseline, while textY is the upper edge, so the ascent of the small
        // font is added.
        p.drawText(s.textX, s.textY + QFontMetrics(f).ascent(), Q(s.text));
    }
    const PR_PARAM pp = PrPathParam(index + 1);
    const CPara_Info* rec = PrRecord(paraPr, pp.group, pp.index);
    // The change star stands left of the centred caption, clear of it.
    if (rec && rec->bModified) p.drawText(r.left() + 6, r.top() + 2 + p.fontMetrics().ascent(), "*");
}

// ---------------------------------------------------------------- main window

TPrMode_F* OpenPrModeWindow(TMain_F& main) {
    // An open window is brought to the front instead of building a second one. If the flag is set
    // but no window can be raised, nothing is opened.
    if (auto* open = RaiseToolWindow<TPrMode_F>(main, FormId::PrMode)) return open;
    if (FormOpen(FormId::PrMode)) return nullptr;
    // The flag is raised before the constructor runs because the constructor lowers it again when
    // it refuses. In the other order a refused window would be left marked as open.
    SetFormOpen(FormId::PrMode, true);
    auto* form = new TPrMode_F(main.gParaThread.get());
    if (form->Refused()) {
        delete form;
        SetFormOpen(FormId::PrMode, false);
        return nullptr;
    }
    // The difference between the sub-window and the form is the frame. Adding it to 1220 x 680
    // gives the form that size inside the frame.
    QMdiSubWindow* sub = ShowActivatedToolWindow(main, form, QPoint(20, 20));
    // As large as the widest page needs, within the window area; what does
    // not fit scrolls.
    SizeToolWindow(sub, QSize(1220, 680) + (sub->size() - form->size()));
    return form;
}

void ConnectPrMode(TMain_F& main) {
    // The callback is stored in the same object that it refers to, so the reference lives as long
    // as the callback. The returned window is not needed here.
    main.openPrMode = [&main] { OpenPrModeWindow(main); };
}

}  // namespace kivo
