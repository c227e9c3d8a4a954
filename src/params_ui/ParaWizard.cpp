/*
 * Lets the user edit a whole drive parameter set on tabbed pages and moves it between files, the
 * drive and the configuration database through one shared worker thread. A command claims the idle
 * worker with LockParaThread, sets its job and resumes it, and the worker's messages come back
 * queued to OnParaThreadMessage. A finished load reaches ParaRead_OK, which fills lists and fields
 * from ParaWork. Saving and writing go the other way: CheckAllInputs parses the controls into
 * ParaWork and collects faults in InputErrors before the job starts. Unread names parameters a
 * drive read did not deliver, and it blocks saving or writing them.
 */
#include "params_ui/ParaWizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QAbstractButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <QAbstractItemView>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "link/Comm_base.h"
#include "link/Connect.h"
#include "params/Datatype.h"
#include "params_ui/ParaForm.h"
#include "params_ui/ParaList.h"
#include "params_ui/ParaSetRules.h"
#include "motion/ui/CategoryList.h"
#include "params_ui/ParaWizardRules.h"
#include "platform/msg/Messages.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/Pictures.h"

namespace kivo {

// When set, these two functions answer in place of the file dialogs and the yes/no boxes. The flag
// given to askFileName is true for saving and false for opening, and an empty name counts as
// cancelled. Being static, they apply to each wizard window.
std::function<std::string(bool)> TParaWizard_F::askFileName;
std::function<bool(const std::string&)> TParaWizard_F::askYesNo;

namespace {

constexpr const char* kSection = "ParaWizard_F";
constexpr int kThreadWaitMs = 3000;

std::string Own(int n, const char* def) { return GetFormMsg(kSection, n, def); }

// The function lists of the DI/O rows: their width, and while dropped down.
constexpr int kFuncListWidth = 230, kFuncListDropWidth = 360;
// The first row and the end row of each category of the DI/O list.
constexpr int kDioFirst[3] = {0, 8, 14}, kDioEnd[3] = {8, 14, 20};

// The category and button of DI/O row r: DI1..DI8, EDI9..EDI14, DO1..DO6.
std::pair<int, int> DioButtonOf(int r) {
    // Searching from the last category down finds the highest start not above r. Row 9 fails 14,
    // passes 8 and gives {1, 1}, the second EDI button, which is EDI10.
    for (int c = 2; c >= 0; --c)
        if (r >= kDioFirst[c]) return {c, r - kDioFirst[c]};
    return {0, 0};
}

// Page indexes of pcCtlMode.
enum { kDio = 0, kAll = 1, kPos = 2, kSpd = 3, kTrq = 4, kLimits = 5, kPr = 6, kCheck = 7 };

// A plain field: its edit box, range label, parameter and page.
struct FIELD {
    // Both names are Qt object names. Edit() and Label() look the widgets up by them, so a
    // spelling that differs from the one used at creation gives a null pointer.
    const char* edit;
    const char* label;
    int group, index, page;
};
// BuildForm creates these boxes and actSetDefaultExecute fills them, both by walking this table.
// CheckAllInputs has its own lists of names, so a field added here is shown but not checked or
// written until it is added there too.
constexpr FIELD kFields[] = {
    {"edP142", "lbP142R", 1, 42, kAll},         {"edP143", "lbP143R", 1, 43, kAll},
    {"edP146", "lbP146R", 1, 46, kAll},         {"edP152", "lbP152R", 1, 52, kAll},
    {"edP153", "lbP153R", 1, 53, kAll},         {"edP155", "lbP155R", 1, 55, kAll},
    {"edP108", "lbP108R", 1, 8, kPos},          {"edP154", "lbP154R", 1, 54, kPos},
    {"edP235", "lbP235R", 2, 35, kPos},         {"edP106", "lbP106R", 1, 6, kSpd},
    {"edP139", "lbP139R", 1, 39, kSpd},         {"edP234", "lbP234R", 2, 34, kSpd},
    {"edP140", "lbP140R", 1, 40, kSpd},         {"edP109", "stS_Range_R1", 1, 9, kLimits},
    {"edP110", "stS_Range_R2", 1, 10, kLimits}, {"edP111", "stS_Range_R3", 1, 11, kLimits},
    {"edP112", "stT_Range_R1", 1, 12, kLimits}, {"edP113", "stT_Range_R2", 1, 13, kLimits},
    {"edP114", "stT_Range_R3", 1, 14, kLimits}, {"edP133", "lbP133R", 1, 33, kPr},
    {"edP147", "lbP147R", 1, 47, kPr},          {"edP148", "lbP148R", 1, 48, kPr},
    {"edP149", "lbP149R", 1, 49, kPr},          {"edP150", "lbP150R", 1, 50, kPr},
    {"edP151", "lbP151R", 1, 51, kPr},          {"edP244", "lbP244R", 2, 44, kPr},
    {"edP245", "lbP245R", 2, 45, kPr},          {"edP246", "lbP246R", 2, 46, kPr},
    {"edP247", "lbP247R", 2, 47, kPr},          {"edP248", "lbP248R", 2, 48, kPr},
    {"edP250", "lbP250R", 2, 50, kPr},
};

std::string RangeText(const CPara_Info& p) { return "(" + p.GetMinText() + "~" + p.GetMaxText() + ")"; }

// The index is padded to two digits, so group 2, index 8 gives "P2-08".
std::string Name(int g, int i) {
    char t[16];
    std::snprintf(t, sizeof t, "P%d-%02d", g, i);
    return t;
}

QLineEdit* NewEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QRadioButton* NewRadio(QWidget* parent, const char* name, const QString& text) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(name);
    return r;
}

// Two radio buttons of their own group.
QWidget* Pair(QWidget* parent, QRadioButton* a, QRadioButton* b) {
    // Qt makes radio buttons with the same parent exclude each other. Moving the two into a widget
    // of their own keeps them independent of the other pairs on the page.
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    a->setParent(w);
    b->setParent(w);
    l->addWidget(a);
    l->addWidget(b);
    return w;
}

// The worker is idle within 3000 ms.
bool WaitSuspended(CParaThread* w, int ms) {
    // Polls every millisecond against a steady clock, so a change of the system time cannot
    // stretch or cut the wait. A null worker skips the loop and gives false, the same answer as a
    // timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (w && !w->Suspended()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return w != nullptr;
}

}  // namespace

TParaWizard_F::TParaWizard_F(CParaThread* worker, QWidget* parent)
    : QWidget(parent), m_worker(worker), m_requests(worker, {&ParaWork, &ParaDevice, &ParaAux}) {
    setObjectName("ParaWizard_F");
    // Closing the window deletes it, and the destructor then does the whole release from the
    // worker.
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    try {
        SetFormOpen(FormId::ParaWizard, true);
        BuildForm();
        LastLanguage = gLanguage.load();
        // The callback only posts the message on: the queued call holds its own copy of m and runs
        // in the event loop of the window's thread, so OnParaThreadMessage can touch widgets
        // whichever thread the message came from.
        m_handle = RegisterMsgTarget([this](const MSG& m) {
            QMetaObject::invokeMethod(
                this, [this, m] { OnParaThreadMessage(static_cast<int>(m.wParam), m.lParam); }, Qt::QueuedConnection);
        });
        m_requests.SetTarget(m_handle);
        // The pages stay hidden until BuildPages has a set to show.
        pcCtlMode->hide();
        // Named also when New Edit finds nothing to start from.
        setWindowTitle(Q(GetCaption(kSection, "Cap", "Parameter Wizard")));
        tbNewEditClick();
    } catch (const std::exception& e) {
        ShowMsg(std::string("SetUpWizard form init fail!\nGetLastError()=") + e.what());
    }
}

TParaWizard_F::~TParaWizard_F() {
    // No further events; a job still working for the window is cancelled
    // and waited for before the sets go (m_requests, after them).
    if (m_handle) UnregisterMsgTarget(m_handle);
    m_handle = 0;
    m_requests.Release();
    SetFormOpen(FormId::ParaWizard, false);
    // LockParaThread gave the shared parameter dialog pointers to ParaWork and ParaAux. They die
    // with this window, so the dialog has to drop them here.
    if (ParaForm_F) ParaForm_F->ForgetSets(&ParaWork, &ParaAux);
}

void TParaWizard_F::closeEvent(QCloseEvent* e) {
    Timer1->stop();
    QWidget::closeEvent(e);
}

// Finds by object name and returns null for an unknown one. Many callers use the result without a
// test, so names in tables and string lists must match those given in BuildForm.
QLineEdit* TParaWizard_F::Edit(const char* name) const { return findChild<QLineEdit*>(name); }
QLabel* TParaWizard_F::Label(const char* name) const { return findChild<QLabel*>(name); }

// Only a locale whose decimal point is exactly a comma gives ','; any other sign falls back to
// '.'. The same character is used for showing and for parsing a value, so that shown text can be
// read back.
char TParaWizard_F::DecimalSep() const {
    const QString p = QLocale().decimalPoint();
    return p == "," ? ',' : '.';
}

void TParaWizard_F::BuildForm() {
    auto* top = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setObjectName("ToolBar1");
    // Makes one toolbar button, stores it in the member passed by reference and ties its click to
    // the given method.
    auto tool = [&](QToolButton*& b, const char* name, const char* text, void (TParaWizard_F::*slot)()) {
        b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, slot] { (this->*slot)(); });
    };
    tool(tbSave, "tbSave", "Save", &TParaWizard_F::tbSaveClick);
    tool(tbOpen, "tbOpen", "Open", &TParaWizard_F::tbOpenClick);
    tool(tbNewEdit, "tbNewEdit", "New Edit", &TParaWizard_F::tbNewEditClick);
    tool(tbRead, "tbRead", "Read", &TParaWizard_F::tbReadClick);
    tool(tbWrite, "tbWrite", "Write", &TParaWizard_F::tbWriteClick);
    tool(tbHelp, "tbHelp", "Help", &TParaWizard_F::tbHelpClick);
    tool(tbStop, "tbStop", "Stop", &TParaWizard_F::tbStopClick);
    ProgressBar1 = new QProgressBar(bar);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    bar->addWidget(ProgressBar1);
    top->addWidget(bar);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    gbCtlMode = new QGroupBox("Control Mode", this);
    gbCtlMode->setObjectName("gbCtlMode");
    auto* gl = new QVBoxLayout(gbCtlMode);
    auto* modes = new TDropCombo(gbCtlMode);
    // The mode texts are long: the list is wider than the box while it is open.
    modes->OnDropDown = [modes] { modes->view()->setMinimumWidth(500); };
    modes->OnCloseUp = [modes] { modes->view()->setMinimumWidth(307); };
    cbCtlMode = modes;
    cbCtlMode->setObjectName("cbCtlMode");
    lbInfo1 = NewLabel(gbCtlMode, "lbInfo1");
    lbInfo1->setWordWrap(true);
    gl->addWidget(cbCtlMode);
    gl->addWidget(lbInfo1);
    left->addWidget(gbCtlMode);
    stMark = NewLabel(this, "stMark");
    stMark->hide();
    left->addWidget(stMark);
    cbMain = new TCategoryButtons(this);
    cbMain->setObjectName("cbMain");
    cbMain_T7 = new TCategoryButtons(this);
    cbMain_T7->setObjectName("cbMain_T7");
    cbMain_T7->hide();
    // Wide enough for the mode captions.
    for (TCategoryButtons* list : {cbMain, cbMain_T7}) list->setMinimumWidth(170);
    struct CAT {
        const char* caption;
        std::vector<std::pair<const char*, int>> buttons;
    };
    // These two buttons lead the category of each mode built through with(), and "Register" closes
    // it. Pt mode thus reads DIO, Common, Position, Register. The first button matters, because
    // cbCtlModeChange clicks it to open a page.
    const std::vector<std::pair<const char*, int>> base = {{"DIO", kDio}, {"Common", kAll}};
    auto with = [&](std::vector<std::pair<const char*, int>> more) {
        auto b = base;
        b.insert(b.end(), more.begin(), more.end());
        b.push_back({"Register", kLimits});
        return b;
    };
    // The position in this list is the category index, and cbCtlModeChange picks the category by
    // the index of the chosen mode. The entries must therefore stay in mode order.
    const std::vector<CAT> cats = {
        {"[0x00] Pt Mode", with({{"Position", kPos}})},
        {"[0x01] Pr Mode", with({{"Position", kPos}, {"Pr", kPr}})},
        {"[0x02] S Mode", with({{"Speed", kSpd}})},
        {"[0x03] T Mode", with({{"Torque", kTrq}})},
        {"[0x04] Sz Mode", with({{"Speed", kSpd}})},
        {"[0x05] Tz Mode", with({{"Tz", kTrq}})},
        {"[0x06] Pt/S Mode", with({{"Position", kPos}, {"Speed", kSpd}})},
        {"[0x07] Pt/T Mode", with({{"Pt", kPos}, {"Torque", kTrq}})},
        {"[0x08] Pr/S Mode", with({{"Position", kPos}, {"Pr", kPr}, {"Speed", kSpd}})},
        {"[0x09]Pr/T Mode", with({{"Pr", kPos}, {"Torque", kTrq}})},
        {"[0x0A] S/T Mode", with({{"Speed", kSpd}, {"Torque", kTrq}})},
        {"[0x0B] CANopen", {{"CANopen Mode", kPr}}},
        {"[0x0C] Reserved", {{"Reserved", kPr}}},
        {"[0x0D] Pt/Pr  Mode", with({{"Pt", kPos}, {"Pr", kPr}})},
        {"[0x0E] Pt/Pr/S Mode", with({{"Pt", kPos}, {"Pr", kPr}, {"Speed", kSpd}})},
        {"[0x0F] Pt/Pr/T Mode", with({{"Pt", kPos}, {"Pr", kPr}, {"Torque", kTrq}})},
    };
    for (int k = 0; k < 16; ++k) {
        for (TCategoryButtons* list : {cbMain, cbMain_T7}) {
            // The second list ends after category 10, and in it 1, 8 and 9 are reserved. The
            // reserved ones are still added so that a category's index stays equal to the mode's.
            if (list == cbMain_T7 && k > 10) continue;
            const bool reserved = list == cbMain_T7 && (k == 1 || k == 8 || k == 9);
            const QString caption = reserved ? QString("[0x%1]Reserved").arg(k, 2, 16, QChar('0')).toUpper()
                                             : QString(cats[static_cast<size_t>(k)].caption);
            const int c = list->addCategory(caption);
            const auto buttons = reserved ? std::vector<std::pair<const char*, int>>{{"Reserved", kPr}}
                                          : cats[static_cast<size_t>(k)].buttons;
            for (auto [text, page] : buttons) {
                QToolButton* b = list->addButton(c, text);
                // A plain copy, since a lambda cannot capture a structured binding before C++20.
                const int target = page;
                connect(b, &QToolButton::clicked, this, [this, target] { pcCtlMode->setCurrentIndex(target); });
            }
        }
    }
    // While a set is loaded the lists stay on the chosen mode's category.
    for (TCategoryButtons* list : {cbMain, cbMain_T7})
        connect(list, &QToolBox::currentChanged, this, [this, list](int i) {
            const int mode = cbCtlMode->currentIndex();
            // Setting the index back raises currentChanged again, now with i equal to mode, so the
            // second call stops here. Before a set is loaded, or with no mode chosen, the
            // categories open freely. The count test covers the shorter second list.
            if (SetOpened && mode >= 0 && mode < list->count() && i != mode) list->setCurrentIndex(mode);
        });
    // Each list is tall enough for all its category headers and the longest
    // category's buttons, so that every button shows whole; the column
    // scrolls where the window is lower than that.
    for (TCategoryButtons* list : {cbMain, cbMain_T7}) {
        int header = 0, page = 0;
        // This is the object name QToolBox gives its own header buttons. If none is found, header
        // stays 0 and the list merely gets a smaller minimum height.
        for (QAbstractButton* h : list->findChildren<QAbstractButton*>("qt_toolbox_toolboxbutton"))
            header = std::max(header, h->sizeHint().height());
        for (int c = 0; c < list->count(); ++c) {
            QWidget* w = list->widget(c);
            if (auto* l = qobject_cast<QVBoxLayout*>(w->layout())) {
                l->setSpacing(2);
                l->setContentsMargins(6, 2, 6, 2);
            }
            page = std::max(page, w->sizeHint().height());
        }
        // One header with its spacing per category, plus the tallest page, since a tool box shows
        // one page at a time.
        list->setMinimumHeight(list->count() * (header + list->layout()->spacing()) + page + 8);
    }
    left->addWidget(cbMain, 1);
    left->addWidget(cbMain_T7, 1);
    auto* leftBox = new QWidget;
    leftBox->setObjectName("pnLeft");
    leftBox->setLayout(left);
    auto* leftScroll = new QScrollArea(this);
    leftScroll->setObjectName("sbLeft");
    leftScroll->setWidgetResizable(true);
    leftScroll->setFrameShape(QFrame::NoFrame);
    leftScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leftScroll->setWidget(leftBox);
    // The width includes the vertical scroll bar, because the horizontal bar is switched off and
    // content behind the vertical one could not be reached.
    leftScroll->setFixedWidth(leftBox->sizeHint().width() + leftScroll->verticalScrollBar()->sizeHint().width() + 4);
    body->addWidget(leftScroll);

    pcCtlMode = new QTabWidget(this);
    pcCtlMode->setObjectName("pcCtlMode");
    // The order of both arrays is that of the page indexes (kDio to kCheck), which the category
    // buttons pass to setCurrentIndex.
    const char* pageNames[8] = {"tsDIO", "tbAll", "tbPmode", "tbSmode", "tbTmode", "tsSpdTrq", "tbPrMode", "TabSheet5"};
    const char* pageTitles[8] = {"DI/O",    "Common",    "Position", "Speed", "Torque", "Speed/Torque Limits",
                                 "PR Mode", "Check Pars"};
    for (int k = 0; k < 8; ++k) {
        QWidget* w = k == kDio ? BuildDioPage() : new QWidget;
        w->setObjectName(pageNames[k]);
        Pages[static_cast<size_t>(k)] = w;
        // A page taller than a laptop's screen scrolls.
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QString(pageNames[k]) + "Scroll");
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(w);
        pcCtlMode->addTab(scroll, pageTitles[k]);
    }
    body->addWidget(pcCtlMode, 1);
    top->addLayout(body, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    top->addWidget(StatusBar1);

    // Plain fields, each with its range label, in a form per page.
    std::array<QFormLayout*, 8> forms{};
    // Pages 1 to 6 get a form layout. The DI/O page brings its own and Check Pars gets a vertical
    // box, so their entries here stay null, and a row of kFields must not name either page.
    for (int k = 1; k < 7; ++k) forms[static_cast<size_t>(k)] = new QFormLayout(Pages[static_cast<size_t>(k)]);
    auto field = [&](QWidget* parent, QFormLayout* f, const char* edit, const char* label, const QString& caption) {
        auto* row = new QWidget(parent);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(NewEdit(row, edit));
        l->addWidget(NewLabel(row, label));
        f->addRow(caption, row);
    };
    // General.
    {
        QWidget* p = Pages[kAll];
        QFormLayout* f = forms[kAll];
        rbCCW = NewRadio(p, "rbCCW", "CCW");
        rbCW = NewRadio(p, "rbCW", "CW");
        f->addRow("P1-01 :", Pair(p, rbCCW, rbCW));
        gbP103X = new TRadioGroup(p);
        gbP103X->setObjectName("gbP103X");
        gbP103X->setItems({"0: MON1(+), MON2(+)", "1: MON1(+), MON2(-)", "2: MON1(-), MON2(+)", "3: MON1(-), MON2(-)"});
        f->addRow("P1-03 :", gbP103X);
        rbOABP = NewRadio(p, "rbOABP", "OA/OB +");
        rbOABN = NewRadio(p, "rbOABN", "OA/OB -");
        f->addRow("", Pair(p, rbOABP, rbOABN));
        rbP146Y0 = NewRadio(p, "rbP146Y0", "Y=0");
        rbP146Y1 = NewRadio(p, "rbP146Y1", "Y=1");
        f->addRow("", Pair(p, rbP146Y0, rbP146Y1));
        gbTFLT = new QGroupBox("P1-07", p);
        gbTFLT->setObjectName("gbTFLT");
        auto* tf = new QFormLayout(gbTFLT);
        rbTFLTN = NewRadio(gbTFLT, "rbTFLTN", "No");
        rbTFLTY = NewRadio(gbTFLT, "rbTFLTY", "Yes");
        tf->addRow(Pair(gbTFLT, rbTFLTN, rbTFLTY));
        field(gbTFLT, tf, "edP107", "lbP107R", "P1-07 :");
        gbTCM = new QGroupBox("P1-41", p);
        gbTCM->setObjectName("gbTCM");
        auto* tc = new QFormLayout(gbTCM);
        field(gbTCM, tc, "edP141", "lbP141R", "P1-41 :");
        connect(rbTFLTY, &QRadioButton::toggled, this, [this](bool on) { Edit("edP107")->setEnabled(on); });
        // The label is looked up when the button toggles and not now: lbP146R is only created by
        // the kFields loop further down. The handlers for edP106 and edP108 rely on the same late
        // lookup.
        connect(rbP146Y0, &QRadioButton::toggled, this, [this](bool on) {
            if (on) Label("lbP146R")->setText("(1~125)");
        });
        connect(rbP146Y1, &QRadioButton::toggled, this, [this](bool on) {
            if (on) Label("lbP146R")->setText("(20~2500)");
        });
    }
    // Position.
    {
        QWidget* p = Pages[kPos];
        QFormLayout* f = forms[kPos];
        Image12 = NewLabel(p, "Image12");
        lbP100Xt = NewLabel(p, "lbP100Xt");
        lbP100Zt = NewLabel(p, "lbP100Zt");
        auto* pic = new QWidget(p);
        auto* pl = new QHBoxLayout(pic);
        pl->addWidget(Image12);
        pl->addWidget(lbP100Zt);
        pl->addWidget(lbP100Xt);
        f->addRow("P1-00 :", pic);
        rgP100Y = new TRadioGroup(p);
        rgP100Y->setObjectName("rgP100Y");
        rgP100Y->setItems({" 0 : 500 Kpps", " 1 : 200 Kpps", " 2 : 150 Kpps", " 3 :   80 Kpps  "});
        rgP100_U = new TRadioGroup(p);
        rgP100_U->setObjectName("rgP100_U");
        rgP100_U->setItems({"0", "1"});
        f->addRow("", rgP100Y);
        f->addRow("", rgP100_U);
        rbPFLTY = NewRadio(p, "rbPFLTY", "Yes");
        rbPFLTN = NewRadio(p, "rbPFLTN", "No");
        f->addRow("P1-08 :", Pair(p, rbPFLTN, rbPFLTY));
        gbGR = new QGroupBox("", p);
        gbGR->setObjectName("gbGR");
        auto* g = new QFormLayout(gbGR);
        field(gbGR, g, "edP144", "lbP144R", "P1-44 :");
        field(gbGR, g, "edP145", "lbP145R", "P1-45 :");
        field(gbGR, g, "edP260", "lbP260R", "P2-60 :");
        // P2-61 and P2-62 sit in boxes of their own so that actSetDefaultExecute can hide them for
        // the T model, which has no use for them here.
        gbGR3 = new QGroupBox(gbGR);
        gbGR3->setObjectName("gbGR3");
        auto* g3 = new QFormLayout(gbGR3);
        field(gbGR3, g3, "edP261", "lbP261R", "P2-61 :");
        gbGR4 = new QGroupBox(gbGR);
        gbGR4->setObjectName("gbGR4");
        auto* g4 = new QFormLayout(gbGR4);
        field(gbGR4, g4, "edP262", "lbP262R", "P2-62 :");
        g->addRow(gbGR3);
        g->addRow(gbGR4);
        stMn2 = NewLabel(gbGR, "stMn2");
        stMn3 = NewLabel(gbGR, "stMn3");
        stMn4 = NewLabel(gbGR, "stMn4");
        lbRG1 = NewLabel(gbGR, "lbRG1");
        lbRG2 = NewLabel(gbGR, "lbRG2");
        lbRG3 = NewLabel(gbGR, "lbRG3");
        lbRG4 = NewLabel(gbGR, "lbRG4");
        lbGear = NewLabel(gbGR, "lbGear");
        for (QLabel* l : {lbRG1, lbRG2, lbRG3, lbRG4, stMn2, stMn3, stMn4, lbGear}) g->addRow(l);
        f->addRow(gbGR);
        for (const char* n : {"edP144", "edP145", "edP260", "edP261", "edP262"})
            connect(Edit(n), &QLineEdit::editingFinished, this, [this] { edP144Exit(); });
        // The three labels repeat P1-45 beside the other numerators, as all ratios share that
        // denominator. textChanged also fires when the program sets the text, so they follow a
        // load as well as typing.
        connect(Edit("edP145"), &QLineEdit::textChanged, this, [this](const QString& t) {
            for (QLabel* l : {stMn2, stMn3, stMn4}) l->setText(t);
        });
        connect(rbPFLTY, &QRadioButton::toggled, this, [this](bool on) { Edit("edP108")->setEnabled(on); });
    }
    // Speed.
    {
        QWidget* p = Pages[kSpd];
        QFormLayout* f = forms[kSpd];
        rbSFLTN = NewRadio(p, "rbSFLTN", "No");
        rbSFLTY = NewRadio(p, "rbSFLTY", "Yes");
        f->addRow("P1-06 :", Pair(p, rbSFLTN, rbSFLTY));
        GroupBox4 = new QGroupBox("S-curve", p);
        GroupBox4->setObjectName("GroupBox4");
        auto* g = new QFormLayout(GroupBox4);
        field(GroupBox4, g, "edP134", "lbP134R", "P1-34 :");
        field(GroupBox4, g, "edP135", "lbP135R", "P1-35 :");
        field(GroupBox4, g, "edP136", "lbP136R", "P1-36 :");
        rbTSLN = NewRadio(p, "rbTSLN", "No");
        rbTSLY = NewRadio(p, "rbTSLY", "Yes");
        QWidget* tsl = Pair(p, rbTSLN, rbTSLY);
        // The pair is never shown by this window, yet its state still counts: it enables the
        // S-curve box and decides in CheckAllInputs what is written for P1-36.
        tsl->hide();
        f->addRow(tsl);
        f->addRow(GroupBox4);
        connect(rbSFLTY, &QRadioButton::toggled, this, [this](bool on) { Edit("edP106")->setEnabled(on); });
        connect(rbTSLY, &QRadioButton::toggled, this, [this](bool on) { GroupBox4->setEnabled(on); });
    }
    // Speed and torque limits.
    {
        QWidget* p = Pages[kLimits];
        gpP102_X = new TRadioGroup(p);
        gpP102_X->setObjectName("gpP102_X");
        gpP102_X->setItems({"0:", "1:"});
        gpP102_Y = new TRadioGroup(p);
        gpP102_Y->setObjectName("gpP102_Y");
        gpP102_Y->setItems({"0:", "1:"});
        forms[kLimits]->addRow("P1-02 X :", gpP102_X);
        forms[kLimits]->addRow("P1-02 Y :", gpP102_Y);
    }
    // PR (R only).
    {
        QWidget* p = Pages[kPr];
        paPr = new QWidget(p);
        paPr->setObjectName("paPr");
        auto* g = new QGridLayout(paPr);
        for (int k = 0; k < 32; ++k) {
            // Maps 32 boxes to three runs of parameters: 0..15 to P1-15..P1-30, 16..23 to
            // P2-36..P2-43 and 24..31 to P2-52..P2-59, so box 20 is P2-40. actSetDefaultExecute
            // and CheckAllInputs repeat this formula, and the three must stay alike.
            const int idx = k < 16 ? 15 + k : k < 24 ? 36 + (k - 16) : 52 + (k - 24);
            const int grp = k < 16 ? 1 : 2;
            const std::string name = "edP" + std::to_string(grp) + (idx < 10 ? "0" : "") + std::to_string(idx);
            ParEdit[static_cast<size_t>(k)] = NewEdit(paPr, name.c_str());
            g->addWidget(new QLabel(QString::fromStdString(Name(grp, idx)), paPr), k % 16, (k / 16) * 2);
            g->addWidget(ParEdit[static_cast<size_t>(k)], k % 16, (k / 16) * 2 + 1);
        }
        for (const char* n : {"lbPOHR", "lbPOLR", "lbPOVR", "lbATMR"}) g->addWidget(NewLabel(paPr, n), 16, 0);
        forms[kPr]->addRow(paPr);
        stPrInf = NewLabel(p, "stPrInf", "Please setup the PR Mode Parameters in \"PR Mode Setup\" form! ");
        Image2 = NewLabel(p, "Image2");
        forms[kPr]->addRow(stPrInf);
        forms[kPr]->addRow(Image2);
    }
    for (const FIELD& fd : kFields) {
        // A name that already has a box is skipped, which keeps the object names unique for
        // Edit().
        if (Edit(fd.edit)) continue;
        QWidget* p = Pages[static_cast<size_t>(fd.page)];
        field(p, forms[static_cast<size_t>(fd.page)], fd.edit, fd.label,
              QString::fromStdString(Name(fd.group, fd.index)) + " :");
    }
    // Added after the plain fields so that they end the Common page. PutLimitGroups later moves
    // them to the Torque page and back.
    forms[kAll]->addRow(gbTFLT);
    forms[kAll]->addRow(gbTCM);
    // Check Pars.
    {
        QWidget* p = Pages[kCheck];
        auto* l = new QVBoxLayout(p);
        Memo1 = new QTextEdit(p);
        Memo1->setObjectName("Memo1");
        l->addWidget(Memo1);
        auto* h = new QHBoxLayout;
        auto button = [&](const char* name, const char* text) {
            auto* b = new QToolButton(p);
            b->setObjectName(name);
            b->setText(text);
            h->addWidget(b);
            return b;
        };
        button("Button4", "Show modified Par");
        connect(button("BitBtn2", "Check Current Type Pars"), &QToolButton::clicked, this,
                [this] { CheckAllInputs(); });
        connect(button("BitBtn3", "clear"), &QToolButton::clicked, this, [this] { Memo1->clear(); });
        button("BitBtn4", "Show all Pars");
        l->addLayout(h);
    }
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(cbCtlMode, &QComboBox::activated, this, [this] { cbCtlModeChange(); });
    // A field typed or a function picked holds a value chosen, read or not.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (e->objectName().startsWith("edP"))
            connect(e, &QLineEdit::textEdited, this, [this, e] {
                // textEdited fires for the user's typing but not for setText, so filling the
                // fields from a set never clears an Unread entry. The parameter is worked out on
                // each edit, because the field edP260 stands for another one on the T model.
                const auto [g, i] = ParamOfEdit(e->objectName());
                Typed(g, i);
            });
    for (int r = 0; r < 14; ++r)
        connect(DiFunc[static_cast<size_t>(r)], &QComboBox::activated, this, [this, r] { Typed(2, WzDiParam(r)); });
    for (int r = 0; r < 6; ++r)
        connect(DoFunc[static_cast<size_t>(r)], &QComboBox::activated, this, [this, r] {
            // Which parameter a DO row stands for depends on the model, so it is computed at the
            // pick and not when the window is built.
            Typed(2, WzDoParam(WzModelOf(ParaWork.Device.DeviceTypeCode()), r));
        });
    // A click on the picture chooses the pulse type and logic.
    Image12->installEventFilter(this);
    Image12->setCursor(Qt::PointingHandCursor);
    resize(980, 640);
}

QWidget* TParaWizard_F::BuildDioPage() {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    cbDIO = new TCategoryList(page);
    cbDIO->setObjectName("cbDIO");
    cbDIO->setButtonWidth(120);
    cbDIO->addCategory("DI");
    cbDIO->addCategory("EDI");
    cbDIO->addCategory("DO");
    // Rows 0..13 are inputs and 14..19 outputs. Row 8 becomes the button "EDI9", but its widgets
    // keep the plain id, as in "gbDI9"; row 14 becomes "DO1".
    for (int r = 0; r < 20; ++r) {
        const bool di = r < 14;
        const int n = di ? r + 1 : r - 13;
        const std::string id = (di ? "DI" : "DO") + std::to_string(n);
        const auto [category, index] = DioButtonOf(r);
        QToolButton* button = cbDIO->addButton(category, QString::fromStdString((r >= 8 && di ? "E" : "") + id));
        button->setFixedHeight(38);
        auto* box = new QGroupBox;
        box->setObjectName(QString::fromStdString("gb" + id));
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(4, 2, 4, 2);
        auto* list = new TDropCombo(box);
        list->setObjectName(QString::fromStdString("cb" + id + "Functions"));
        list->setMaxVisibleItems(12);
        list->setFixedWidth(kFuncListWidth);
        // Wide while dropped down, so long function names can be read; the
        // whole text as the hint while the mouse is over the list.
        list->OnDropDown = [list] { list->view()->setMinimumWidth(kFuncListDropWidth); };
        list->OnCloseUp = [list] { list->view()->setMinimumWidth(kFuncListWidth); };
        list->installEventFilter(this);
        auto* a = NewRadio(box, ("rb" + id + "a").c_str(), "a");
        auto* b = NewRadio(box, ("rb" + id + "b").c_str(), "b");
        h->addWidget(list);
        h->addWidget(a);
        h->addWidget(b);
        h->addStretch(1);
        // Ties the box to its button's row, so the two scroll and fold together. RowBox keeps the
        // pointer by running row number for hiding and for putting the box back.
        cbDIO->addBeside(category, index, box);
        RowBox[static_cast<size_t>(r)] = box;
        if (di) {
            DiFunc[static_cast<size_t>(r)] = list;
            DiContactA[static_cast<size_t>(r)] = a;
            DiContactB[static_cast<size_t>(r)] = b;
        } else {
            DoFunc[static_cast<size_t>(r - 14)] = list;
            DoContactA[static_cast<size_t>(r - 14)] = a;
            DoContactB[static_cast<size_t>(r - 14)] = b;
        }
    }
    cbDIO->setPaintHook([this](QPainter&, const QRect&, int c, int i) { cbDIOAfterDrawButton(c, i); });
    connect(cbDIO, &TCategoryList::categoryCollapsed, this,
            [this](int c, bool collapsed) { cbDIOCategoryCollapase(c, collapsed); });
    outer->addWidget(cbDIO);
    return page;
}

// ---------------------------------------------------------------- commands

void TParaWizard_F::Refuse(const std::string& text) { ShowMsg(text); }

// Makes the idle worker serve this window: its messages go to m_handle and its jobs act on
// ParaWork, with ParaAux as second set. A busy worker is refused at once, without waiting, and the
// reason is left in gLastError. Call it again after anything that runs an event loop, since
// another user of the worker may have claimed it meanwhile.
bool TParaWizard_F::LockParaThread() {
    try {
        if (!m_worker || !m_worker->Suspended()) {
            Log("thrdPara not suspended!");
            gLastError =
                GetMsg("ParaList_F", 109, "Parameter Operation is running! \n\nPlease wait a whie and try it again!");
            return false;
        }
        m_worker->TargetWnd = m_handle;
        m_worker->SilentFlag = 0;
        m_worker->CallerKind = 2;
        m_worker->PrimarySet = &ParaWork;
        m_worker->SecondSet = &ParaAux;
        // The shared dialog gets the same two sets, so what it edits is what the worker's next job
        // handles.
        if (TParaForm_F* d = CreateParaForm(nullptr)) {
            d->WorkPara = &ParaWork;
            d->RefPara = &ParaAux;
        }
        return true;
    } catch (...) {
        gLastError = "Get Para Thread Faile!";
        return false;
    }
}

// Gives a running job up to three seconds to end. It claims nothing; LockParaThread still has to
// follow.
bool TParaWizard_F::ThreadWait() { return WaitSuspended(m_worker, kThreadWaitMs); }

// Off means that a load has begun: the progress bar appears and Timer1 starts to move it. Stop and
// Help are left out of the list and stay usable meanwhile. Switching on does not stop the timer,
// which goes on watching LoadState.
void TParaWizard_F::EnableToolBar(bool on) {
    for (QToolButton* b : {tbSave, tbOpen, tbNewEdit, tbRead, tbWrite}) b->setEnabled(on);
    if (!on) {
        ProgressBar1->setValue(0);
        Timer1->start();
    }
    ProgressBar1->setVisible(!on);
}

// Starts a fresh set for the connected drive's type: the latest parameter version is found, then
// its definitions are loaded by the worker. The method returns while that job runs;
// ParaRead_DB_Config_OK later puts the defaults in.
void TParaWizard_F::tbNewEditClick() {
    if (!LockParaThread()) return Refuse(gLastError.get());
    ParaWork.DeleteAllocation();
    DeviceID id = gDevice;
    id.extra = 0;
    ParaWork.SetDevice(id);
    if (!m_worker->Find_Latest_Ver(&ParaWork)) return Refuse(gLastError.get());
    bool exists = false;
    DeviceID latest = ParaWork.Device;
    latest.firmware = ParaWork.nLatestVer;
    if (!m_worker->Check_Ver_Exist(latest, exists)) return Refuse(gLastError.get());
    ParaWork.Device.firmware = ParaWork.nLatestVer;
    // With SetOpened off the category lists are no longer held on one mode, and tbWriteClick
    // refuses until the load has finished.
    SetOpened = false;
    m_driveRead = false;
    // Tells ParaRead_DB_Config_OK that the loaded definitions are the whole result and need their
    // default values. It is set before Resume, because the answer may come at any time afterwards.
    OpKind = 7;
    m_worker->Command = PJOB_LOAD_CONFIG;
    m_worker->Resume();
}

void TParaWizard_F::tbOpenClick() {
    const std::string name = askFileName
                                 ? askFileName(false)
                                 : S(QFileDialog::getOpenFileName(this, {}, {}, "Parameter File (*.par);;All(*.*)"));
    // An empty name means that the dialog was cancelled, which is no error and gives no message.
    if (name.empty()) return;
    if (!OpenParaFile(name)) ShowMsg(gLastError.get());
}

void TParaWizard_F::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TParaWizard_F::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.isEmpty()) return;
    // Only the first dropped file is opened.
    if (!OpenParaFile(S(urls.front().toLocalFile()))) ShowMsg(gLastError.get());
}

// Shared by the Open button and by dropping a file. True means only that the job was started;
// whether the file could be read is told later by the worker's messages. On false the reason is in
// gLastError and the caller shows it.
bool TParaWizard_F::OpenParaFile(const std::string& name) {
    try {
        ClearMainMsg();
        setWindowTitle(Q(GetCaption(kSection, "Cap", "Parameter Wizard")));
        // With this kind the message that the definitions are loaded is ignored, so defaults do
        // not stand in for the file's values, and ParaRead_OK reports the file's name.
        OpKind = 11;
        if (!LockParaThread()) return false;
        OpenedName = name;
        m_driveRead = false;
        m_worker->SetFileName(name);
        // Zero means loading. Timer1Timer moves the bar until a message sets 1 for loaded or -1
        // for failed.
        LoadState = 0;
        m_worker->Command = PJOB_OPEN_FILE;
        EnableToolBar(false);
        m_worker->Resume();
        return true;
    } catch (const std::exception& e) {
        gLastError = e.what();
        return false;
    }
}

void TParaWizard_F::tbReadClick() {
    std::string refusal;
    if (GainPanelOpen())
        refusal = GetMsg("MonState_F", 35, "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!");
    else {
        // A timeout is only logged here; LockParaThread then finds the worker still busy and
        // supplies the refusal.
        if (!ThreadWait()) Log("tmr1 on at tbReadParaClick()");
        if (!LockParaThread()) refusal = gLastError.get();
    }
    if (!refusal.empty()) {
        OpKind = 10;
        return Refuse(refusal);
    }
    OpKind = 11;
    OpenedName.clear();
    // From here event 4 collects what was read and event 20 what failed. Both sets are emptied
    // first, or results of an earlier read would hide parameters missed by this one.
    m_driveRead = true;
    m_readItems.clear();
    m_failedItems.clear();
    EnableToolBar(false);
    m_worker->Command = PJOB_READ_DRIVE_ALL;
    LoadState = 0;
    m_worker->Resume();
}

// The conditions are tested in turn and the first one not met ends the command: a loaded set, a
// closed gain panel, an idle worker, a connected drive of the same type and the servo off. Only
// then is the user asked, and the inputs are parsed after the yes.
void TParaWizard_F::tbWriteClick() {
    if (!SetOpened) return Refuse(GetGlobalSysMsg(43, "No Parameters Opened !"));
    // A refusal releases nothing: the window holds no COM-port lock here.
    if (GainPanelOpen())
        return Refuse(
            GetMsg("MonState_F", 35, "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!"));
    if (!LockParaThread()) return Refuse(gLastError.get());
    DeviceID dev;
    if (!GetDeviceInfo(2, &dev))
        return Refuse(GetGlobalSysMsg(103, "Connecting Device Failed!") + "\n\n" + gLastError.get());
    // ParaDevice stands for the connected drive, while ParaWork keeps the type the set was made
    // for. The write goes on only if the two type codes agree.
    ParaDevice.SetDevice(dev);
    if (ParaWork.Device.DeviceTypeCode() != ParaDevice.Device.DeviceTypeCode())
        return Refuse(GetMsg("Setting_F", 123, "The device in the workspace is not the same as the connected device!") +
                      "\n\n" + GetMsg("Setting_F", 124, "The device in workspace:") + GetDeviceName(ParaWork.Device) +
                      "\n" + GetMsg("Setting_F", 120, "The connected device type:") + GetDeviceName(ParaDevice.Device));
    bool servoOn = false;
    if (!ParaDevice.CheckServoOn(servoOn)) return Refuse(gLastError.get());
    if (servoOn) return Refuse(GetMsg("ParaList_F", 101, "Servo is ON now! Please set Servo off!"));
    const std::string q = Own(117, "Wirte To Servo?");
    const bool yes =
        askYesNo ? askYesNo(q) : QMessageBox::question(this, QApplication::applicationName(), Q(q)) == QMessageBox::Yes;
    if (!yes) return;
    CheckAllInputs();
    // Judged by m_checked, that is by the parameters this write involves, so an unread one that
    // belongs to another mode does not block it. tbSaveClick tests the whole of Unread instead.
    if (const std::string u = UnreadRefusal(m_checked); !u.empty()) return Refuse(u);
    if (!InputErrors.empty()) return ShowMsg(InputErrors);
    // Only the parameters the checks marked go to the drive.
    gParaWriteOption = 0;
    // Event 21 counts up from here and event 8 reads the total, so it has to be zero before the
    // job runs.
    WriteFailures = 0;
    // Claimed a second time, because the question box ran an event loop in which the worker may
    // have been given to someone else.
    if (!LockParaThread()) return Refuse(gLastError.get());
    m_worker->Command = PJOB_WRITE_MODIFIED;
    m_worker->Resume();
}

// Needs a finished load, LoadState 1. The inputs are checked before the file name is asked for, so
// a faulty field is reported before any dialog opens.
void TParaWizard_F::tbSaveClick() {
    if (LoadState != 1) return ShowMsg(GetMsg("ParaList_F", 4, "No Parameters can be Saved !"));
    // The file keeps every parameter of the set.
    if (const std::string u = UnreadRefusal(Unread); !u.empty()) return ShowMsg(u);
    CheckAllInputs();
    if (!InputErrors.empty()) return ShowMsg(InputErrors);
    const std::string name = askFileName
                                 ? askFileName(true)
                                 : S(QFileDialog::getSaveFileName(this, {}, {}, "Parameter File (*.par);;ALL (*.*)"));
    if (name.empty()) return;
    const std::string ext = S(QFileInfo(Q(name)).suffix().toLower());
    if (QFileInfo::exists(Q(name))) {
        const std::string q = GetMsg("ParaList_F", 5, "File Existed, Overwrite it ?");
        const bool yes = askYesNo ? askYesNo(q)
                                  : QMessageBox::question(this, Q(GetMsg("ParaList_F", 6, "Write Parameter file")),
                                                          Q(q)) == QMessageBox::Yes;
        if (!yes) return;
    }
    // The extension alone selects the format, compared in lower case, so "set.DOCX" gives the Word
    // job. A name without an extension leaves job at 0 and is refused.
    int job = 0;
    if (ext == "par") job = PJOB_SAVE_PAR;
    if (ext == "txt") job = PJOB_SAVE_TEXT;
    if (ext == "doc" || ext == "docx") job = PJOB_SAVE_WORD;
    if (ext == "xls" || ext == "xlsx") job = PJOB_SAVE_EXCEL;
    if (!job) return ShowMsg(Own(84, "Don't support this file format!"));
    // The worker is claimed after the dialogs, so it is not tied up while the user chooses a name.
    if (!LockParaThread()) return ShowMsg(gLastError.get());
    m_worker->SetFileName(name);
    m_worker->Command = job;
    m_worker->Resume();
}

void TParaWizard_F::tbStopClick() {
    // Ends this window's job only; the COM-port lock is the worker's to release.
    if (m_worker && m_worker->TargetWnd == m_handle && !m_worker->Suspended()) m_worker->Command = PJOB_NONE;
    EnableToolBar(true);
}

void TParaWizard_F::tbHelpClick() { OpenHelpTopic(1026); }

// Qt reports activation changes for gaining and losing focus; isActiveWindow lets only the gain
// through to FormActivate.
void TParaWizard_F::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QWidget::changeEvent(e);
}

void TParaWizard_F::FormActivate() {
    try {
        LoadCaptions(this);
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
    // The mode and function texts were filled in the old language, so a changed language starts
    // again with New Edit. That replaces the set, and values edited in this window are lost.
    // LastLanguage is updated first so that the next activation does not repeat it.
    if (gLanguage.load() != LastLanguage) {
        pcCtlMode->hide();
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        lbInfo1->clear();
        LastLanguage = gLanguage.load();
        tbNewEditClick();
    }
}

// ---------------------------------------------------------------- lists and pages

void TParaWizard_F::FillControlModes() {
    try {
        cbCtlMode->show();
        lbInfo1->clear();
        ProgressBar1->hide();
        cbCtlMode->clear();
        cbMain_T7->hide();
        cbMain->show();
        const WzModel m = WzModelOf(ParaWork.Device.DeviceTypeCode());
        const WZ_MODES modes = WzModes(m);
        const CPara_Info* p101 = Find(1, 1);
        // -1 stands for a set without P1-01; the list then stays unselected, since the match below
        // is expected to be a real code.
        const int mode = p101 ? WzModePart(m, p101->GetValue()) : -1;
        int chosen = -1;
        for (int n = 0; n < modes.count; ++n) {
            const std::string t = GetSysMsg(modes.section, n, "[" + std::to_string(n) + "]");
            cbCtlMode->addItem(Q(t));
            const auto code = BracketCode(t);
            // The first entry whose bracketed code equals the mode wins. On the T model its
            // position in the list is taken, on the others the code itself serves as the index.
            if (chosen < 0 && code && *code == mode) chosen = m == WzModel::T ? n : *code;
        }
        if (modes.t7List) {
            cbMain_T7->show();
            cbMain->hide();
        }
        // A mode without an entry leaves the list unselected: the user chooses one.
        cbCtlMode->setCurrentIndex(chosen < cbCtlMode->count() ? chosen : -1);
        if (cbCtlMode->currentIndex() < 0) lbInfo1->setText(Q(Own(118, "Please choose the control mode!")));
        BuildPages();
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
}

void TParaWizard_F::BuildPages() {
    try {
        pcCtlMode->show();
        // The lists must hold their entries before actSetDefaultExecute runs, because it chooses
        // the entry that matches each value's function code.
        FillDioFunctions();
        pcCtlMode->setCurrentIndex(0);
        actSetDefaultExecute();
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
}

void TParaWizard_F::FillDioFunctions() {
    for (QComboBox* c : DiFunc) c->clear();
    for (QComboBox* c : DoFunc) c->clear();
    const WzModel m = WzModelOf(ParaWork.Device.DeviceTypeCode());
    const auto dio = WzDio(m, ParaWork.Device.subtype);
    // A model without a DI/O description leaves the counts as they were, and fill then gets no
    // section, so the lists stay empty.
    if (dio) {
        DiCount = dio->di;
        DoCount = dio->dout;
        DiFuncCount = dio->diFuncs;
        DoFuncCount = dio->doFuncs;
    }
    // A section without texts still offers the model's codes, bare.
    auto fill = [](QComboBox* c, const char* section, int count) {
        if (!section) return;
        for (const std::string& t : FunctionListTexts([&](int n) { return GetSysMsg(section, n, ""); }, count, count))
            c->addItem(Q(t));
        c->setCurrentIndex(-1);  // the value's entry is chosen with the values
    };
    // Walks the full twenty rows, also those the model lacks, since a row hidden for one model may
    // have to show again for the next. A row not in use loses its button text as well.
    for (int r = 0; r < 20; ++r) {
        const bool di = r < 14;
        const int k = di ? r : r - 14;
        const bool used = k < (di ? DiCount : DoCount);
        const auto [category, index] = DioButtonOf(r);
        RowBox[static_cast<size_t>(r)]->setVisible(used);
        cbDIO->row(category, index)->setVisible(used);
        cbDIO->button(category, index)
            ->setText(used ? QString::fromStdString((di ? (r < 8 ? "DI" : "EDI") : "DO") + std::to_string(k + 1))
                           : QString());
        if (used)
            fill(di ? DiFunc[static_cast<size_t>(k)] : DoFunc[static_cast<size_t>(k)],
                 dio ? (di ? dio->diSection : dio->doSection) : nullptr, di ? DiFuncCount : DoFuncCount);
    }
    // The extended inputs are the 32-bit series' only.
    if (WzWide(m)) {
        cbDIO->setCategoryCaption(1, Q(GetCaption(kSection, "cbDIO.Category1", "EDI")));
    } else {
        cbDIO->setCategoryCaption(1, QString());
        cbDIO->setCollapsed(1, true);
    }
}

void TParaWizard_F::cbDIOAfterDrawButton(int category, int index) {
    // Each row box stands in its button's row of the list, so it scrolls,
    // folds and unfolds with the button; put back one that left it.
    if (category < 0 || category > 2) return;
    // The running row number, as in BuildDioPage: category 2, index 1 is row 15, the box of DO2.
    // The next test drops indexes beyond the category's end, which would otherwise reach a box of
    // the next category.
    const int r = kDioFirst[category] + index;
    if (r >= kDioEnd[category]) return;
    QGroupBox* box = RowBox[static_cast<size_t>(r)];
    // This is called during painting, so the box is moved by a zero timer, once the event loop is
    // back in control, and not in the middle of the paint.
    if (box && box->parentWidget() != cbDIO->row(category, index))
        QTimer::singleShot(0, this, [this, category, index, box] { cbDIO->addBeside(category, index, box); });
}

// Folding it again calls for a collapsed state of true, for which this handler does nothing, so it
// cannot loop.
void TParaWizard_F::cbDIOCategoryCollapase(int category, bool collapsed) {
    // Outside the 32-bit series the extended inputs stay folded.
    if (category == 1 && !collapsed && !WzWide(WzModelOf(ParaWork.Device.DeviceTypeCode())))
        cbDIO->setCollapsed(1, true);
}

bool TParaWizard_F::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Image12 && e->type() == QEvent::MouseButtonRelease) {
        Image12Click();
        // True ends the event here. The function lists' events fall through to the base class
        // instead, so the lists go on working as usual.
        return true;
    }
    auto* list = qobject_cast<QComboBox*>(watched);
    const bool function = list && (std::find(DiFunc.begin(), DiFunc.end(), list) != DiFunc.end() ||
                                   std::find(DoFunc.begin(), DoFunc.end(), list) != DoFunc.end());
    if (function) {
        if (e->type() == QEvent::Enter) {
            // The list's whole text as its hint.
            list->setToolTip(list->currentText());
            // An empty text, as when no function is chosen, shows no hint.
            if (!list->currentText().isEmpty())
                QToolTip::showText(list->mapToGlobal(QPoint(0, list->height())), list->currentText(), list);
        } else if (e->type() == QEvent::Leave) {
            QToolTip::hideText();
        }
    }
    return QWidget::eventFilter(watched, e);
}

// The same two boxes serve both pages, so P1-07 and P1-41 have one field each and its text
// survives the move. A box that already stands on the wanted page is left alone.
void TParaWizard_F::PutLimitGroups(bool onTorquePage) {
    QWidget* page = Pages[onTorquePage ? kTrq : kAll];
    for (QGroupBox* g : {gbTFLT, gbTCM}) {
        if (g->parentWidget() == page) continue;
        g->setParent(page);
        if (auto* f = qobject_cast<QFormLayout*>(page->layout()))
            f->addRow(g);
        else {
            if (!page->layout()) new QFormLayout(page);
            static_cast<QFormLayout*>(page->layout())->addRow(g);
        }
        // Qt hides a widget whenever setParent is called, so it has to be shown again.
        g->show();
    }
}

// Runs after a load and whenever the user picks a mode. It opens the mode's category in both lists
// and clicks its first button, which brings up the matching page, then sets CtlModeCode, by which
// CheckAllInputs decides which fields count.
void TParaWizard_F::cbCtlModeChange() {
    const int k = cbCtlMode->currentIndex();
    if (k < 0) return;  // no mode yet: nothing to open
    try {
        cbMain->setCurrentIndex(k < cbMain->count() ? k : 0);
        if (k < cbMain->count() && cbMain->buttonCount(k) > 0) cbMain->button(k, 0)->click();
        lbInfo1->setText(Q(Own(116, "Must Reboot to Enable Setting!")));
        // The second list has eleven categories. Its button is clicked only while the list is
        // visible, so that the hidden list does not switch the page.
        if (k < 11) {
            cbMain_T7->setCurrentIndex(k);
            if (cbMain_T7->isVisible() && cbMain_T7->buttonCount(k) > 0) cbMain_T7->button(k, 0)->click();
        }
        // The code is read from the entry's text, not from its position, as the two need not
        // agree. A text without a code is reported by the catch below.
        const auto code = BracketCode(S(cbCtlMode->currentText()));
        if (!code) throw KivoError("The mode \"" + S(cbCtlMode->currentText()) + "\" holds no code!");
        CtlModeCode = static_cast<std::int16_t>(*code);
        const int c = CtlModeCode;
        // These are the modes whose category has a button to the Torque page: 3, 5, 7, 9, 10 and
        // 15. The other modes keep both boxes on the Common page.
        PutLimitGroups(c == 3 || c == 5 || c == 7 || c == 9 || c == 10 || c >= 15);
        const WzModel m = WzModelOf(ParaWork.Device.DeviceTypeCode());
        paPr->setVisible(m == WzModel::R);
        stPrInf->setVisible(m == WzModel::R7);
        Image2->setVisible(m == WzModel::R7);
    } catch (const std::exception& e) {
        ShowMsg(std::string("cbCtlModeChange():: \n") + e.what());
    }
}

// Looks a parameter up by its group and its index as printed in its name, not by its place in the
// group; null means that the set does not have it. The pointer leads into ParaWork, so a change
// through it changes the set.
CPara_Info* TParaWizard_F::Find(int group, int index) {
    int pos = -1;
    if (!CParaThread::Find_Para_Index(nullptr, &ParaWork, group, index, pos)) return nullptr;
    return ParaWork.GetPara(group, pos);
}

// The label may be null or unknown, in which case only the value is shown.
void TParaWizard_F::ShowField(const CPara_Info& p, const char* edit, const char* label) {
    if (QLineEdit* e = Edit(edit)) e->setText(Q(WzFieldText(p, DecimalSep())));
    if (QLabel* l = label ? Label(label) : nullptr) l->setText(Q(RangeText(p)));
}

// Copies the values of ParaWork into the controls, decoding the packed parameters into their lists
// and buttons. Parameters the set lacks are skipped. It changes no value of the set, and its
// setText calls do not count as typing, so Unread stays as it is.
void TParaWizard_F::actSetDefaultExecute() {
    const WzModel m = WzModelOf(ParaWork.Device.DeviceTypeCode());
    const bool wide = WzWide(m);
    // A code without an entry leaves the list without choice (the check keeps the code).
    auto select = [](QComboBox* c, int code) {
        // Compares codes and not positions. An entry without a bracketed code yields an empty
        // optional, which equals no number.
        for (int k = 0; k < c->count(); ++k)
            if (BracketCode(S(c->itemText(k))) == code) return c->setCurrentIndex(k);
        c->setCurrentIndex(-1);
    };
    for (int r = 0; r < DiCount; ++r)
        if (const CPara_Info* p = Find(2, WzDiParam(r))) {
            const WZ_FUNC f = WzDecodeFunc(wide, p->GetValue());
            (f.a ? DiContactA : DiContactB)[static_cast<size_t>(r)]->setChecked(true);
            select(DiFunc[static_cast<size_t>(r)], f.code);
        }
    for (int r = 0; r < DoCount; ++r)
        if (const CPara_Info* p = Find(2, WzDoParam(m, r))) {
            const WZ_FUNC f = WzDecodeFunc(wide, p->GetValue());
            (f.a ? DoContactA : DoContactB)[static_cast<size_t>(r)]->setChecked(true);
            select(DoFunc[static_cast<size_t>(r)], f.code);
        }
    for (QLineEdit* e : ParEdit) {
        e->clear();
        // The PR boxes are emptied and locked first and opened again below only for the R model,
        // so nothing of a previous set stays visible after a change of model.
        e->setEnabled(false);
    }
    for (const char* n : {"edP133", "edP147", "edP148", "edP149", "edP150", "edP151", "edP244", "edP245", "edP246",
                          "edP247", "edP248", "edP250"}) {
        Edit(n)->clear();
        Edit(n)->setEnabled(false);
    }
    for (const FIELD& f : kFields) {
        const CPara_Info* p = Find(f.group, f.index);
        if (!p) continue;
        const bool rOnly = f.page == kPr;
        // On the other models the PR fields stay empty and locked as set above, even if the set
        // has a parameter of that number.
        if (rOnly && m != WzModel::R) continue;
        ShowField(*p, f.edit, f.label);
        Edit(f.edit)->setEnabled(true);
    }
    for (const char* n :
         {"edP107", "edP141", "edP144", "edP145", "edP260", "edP261", "edP262", "edP134", "edP135", "edP136"}) {
        // Group and index are cut from the name: "edP107" has '1' at position 3 and "07" after it,
        // giving P1-07, and the label becomes "lbP107R".
        const int g = n[3] - '0', i = std::stoi(n + 4);
        if (const CPara_Info* p = Find(g, i)) ShowField(*p, n, ("lb" + std::string(n + 2) + "R").c_str());
    }
    if (const CPara_Info* p = Find(1, 0)) {
        const WZ_P100 v = WzDecodeP100(m, p->GetValue());
        // Type and logic are packed as x + 100 * z, so x = 2 with z = 1 gives 102. The picture,
        // the selection dialog and WzComposeP100 all take this form.
        PulseTypeCode = static_cast<std::int16_t>(v.x + 100 * v.z);
        ShowPulseTypePicture(PulseTypeCode);
        rgP100Y->setVisible(wide || m == WzModel::R);
        rgP100Y->setItemIndex(v.y);
        rgP100_U->setVisible(wide);
        rgP100_U->setItemIndex(v.u);
    }
    if (const CPara_Info* p = Find(1, 1)) (WzDirectionCw(m, p->GetValue()) ? rbCW : rbCCW)->setChecked(true);
    if (const CPara_Info* p = Find(1, 2)) {
        int x = 0, y = 0;
        WzDecodeP102(m, p->GetValue(), x, y);
        gpP102_X->setItemIndex(x);
        gpP102_Y->setItemIndex(y);
    }
    if (const CPara_Info* p = Find(1, 3)) {
        int x = 0;
        bool neg = false;
        WzDecodeP103(m, p->GetValue(), x, neg);
        gbP103X->setVisible(m != WzModel::T);
        gbP103X->setItemIndex(x);
        (neg ? rbOABN : rbOABP)->setChecked(true);
    }
    for (auto [i, yes, no, edit] :
         {std::tuple{6, rbSFLTY, rbSFLTN, "edP106"}, std::tuple{7, rbTFLTY, rbTFLTN, "edP107"},
          std::tuple{8, rbPFLTY, rbPFLTN, "edP108"}})
        if (const CPara_Info* p = Find(1, i)) {
            (p->GetValue() != 0 ? yes : no)->setChecked(true);
            // Set here directly, since the toggled handlers run only when a button changes its
            // state and a load may find it already right.
            Edit(edit)->setEnabled(p->GetValue() != 0);
        }
    if (const CPara_Info* p = Find(1, 36)) {
        (m == WzModel::T && p->GetValue() == 0 ? rbTSLN : rbTSLY)->setChecked(true);
        // "No" chosen before "Yes" ever was toggles no handler of "Yes".
        GroupBox4->setEnabled(rbTSLY->isChecked());
    }
    for (const char* n : {"lbP142R", "lbP143R"})
        if (QLabel* l = Label(n)) l->setText(l->text() + "(ms)");
    if (const CPara_Info* p = Find(1, 46)) {
        rbP146Y0->setVisible(m == WzModel::R);
        rbP146Y1->setVisible(m == WzModel::R);
        if (m == WzModel::R) {
            // On the R model the ten-thousands digit is the Y choice and the rest the pulse count:
            // 12500 shows 2500 with Y=1. This replaces the undivided number that ShowField has put
            // into the box.
            Edit("edP146")->setText(QString::number(p->GetValue() % 10000));
            (p->GetValue() / 10000 == 1 ? rbP146Y1 : rbP146Y0)->setChecked(true);
            Label("lbP146R")->setText(p->GetValue() / 10000 == 1 ? "(20~2500)" : "(1~125)");
        }
    }
    if (m == WzModel::R) {
        for (int k = 0; k < 32; ++k) {
            const int g = k < 16 ? 1 : 2, i = k < 16 ? 15 + k : k < 24 ? 36 + (k - 16) : 52 + (k - 24);
            if (const CPara_Info* p = Find(g, i)) {
                ParEdit[static_cast<size_t>(k)]->setText(Q(WzFieldText(*p, DecimalSep())));
                ParEdit[static_cast<size_t>(k)]->setEnabled(true);
            }
        }
    }
    // The T model shows P1-15 in the box of P2-60. It comes after the loop over the named fields,
    // which may have filled that box already.
    if (m == WzModel::T)
        if (const CPara_Info* p = Find(1, 15)) ShowField(*p, "edP260", "lbP260R");
    // The 32-bit series show P2-60..P2-62 but never write them back: read-only there.
    for (const char* n : {"edP260", "edP261", "edP262"}) Edit(n)->setReadOnly(wide);
    gbGR3->setVisible(m != WzModel::T);
    gbGR4->setVisible(m != WzModel::T);
    if (m == WzModel::T) gbGR->setTitle(Q(GetCaption(kSection, "gbGR", "") + "(P1-44,P1-45,P1-15)"));
    if (m == WzModel::R) gbGR->setTitle(Q(GetCaption(kSection, "gbGR", "") + "(P1-44,P1-45,P2-60~P2-62)"));
    // The boxes were filled by setText, which does not raise editingFinished, so the gear texts
    // are computed here.
    edP144Exit();
}

void TParaWizard_F::ShowPulseTypePicture(int code) {
    const char* file = WzPulsePicture(code);
    // A code without a picture returns before anything is touched, so the earlier picture and
    // labels remain.
    if (!file) return;
    static const char* kTexts[5] = {"Positive Logic", "Nagative Logic", "AB Pulse ", "CW + CCW Pulse",
                                    "Pulse + Direction"};
    // Code 102 gives z = 122 and x = 125, the texts at positions 1 and 4 of the table. The same
    // numbers select the translated texts, hence the shift by 121.
    const int z = code < 100 ? 121 : 122, x = 123 + code % 100;
    // A missing picture leaves the picture empty; the labels and the other
    // fields are shown all the same.
    Image12->setPixmap(QPixmap::fromImage(LoadIconJpeg(file)));
    Image12->setProperty("picture", file);
    lbP100Zt->setText(Q(Own(z, kTexts[z - 121])));
    lbP100Xt->setText(Q(Own(x, kTexts[x - 121])));
}

void TParaWizard_F::Image12Click() {
    TParaForm_F* d = CreateParaForm(nullptr);
    // WizardChoice carries the current code into the dialog and the chosen one out again. On
    // anything but PDLG_OK the code and the picture stay unchanged. ParaWork gets the choice
    // later, in CheckAllInputs.
    d->WizardChoice = PulseTypeCode;
    if (d->OpenParaDlg(108) != PDLG_OK) return;
    PulseTypeCode = static_cast<std::int16_t>(d->WizardChoice);
    ShowPulseTypePicture(PulseTypeCode);
}

// ---------------------------------------------------------------- checks

int TParaWizard_F::CheckParaRange(int group, int index, const std::string& text) {
    // Recorded before any test, so a parameter that fails its check still counts as part of the
    // write when tbWriteClick looks for unread ones.
    m_checked.insert({group, index});
    const std::string name = Name(group, index);
    CPara_Info* p = Find(group, index);
    if (!p) {
        InputErrors += name + ": Index Error! \n";
        return 4;
    }
    // Result 0 means accepted. 1, 2 and 3 add a line to InputErrors and leave the parameter's
    // value alone; an unknown parameter returns 4.
    const WZ_CHECK c = WzCheckText(*p, text, DecimalSep());
    if (c.result == 1) InputErrors += name + ": " + Own(101, "Input is Empty!") + " \n";
    if (c.result == 2) InputErrors += name + ": " + Own(102, "Input Error!") + " \n";
    if (c.result == 3) InputErrors += name + ": " + Own(103, "Input Out of Range!") + " \n";
    if (c.result != 0) return c.result;
    // Keeps the low 32 bits, so a raw 0xFFFFFFFF is stored as -1. bModified then marks the
    // parameter for PJOB_WRITE_MODIFIED.
    p->SetValue(static_cast<std::int32_t>(c.raw & 0xFFFFFFFF));
    p->bModified = 1;
    return 0;
}

void TParaWizard_F::CheckField(int group, int index, const char* edit) {
    CheckParaRange(group, index, S(Edit(edit)->text()));
}

// Parses the controls into ParaWork and carries on after a fault, so one message can list them
// together. Values that pass are stored at once, even if a later field fails. Which fields take
// part depends on the model and on CtlModeCode.
void TParaWizard_F::CheckAllInputs() {
    InputErrors.clear();
    m_checked.clear();
    const WzModel m = WzModelOf(ParaWork.Device.DeviceTypeCode());
    const bool wide = WzWide(m);
    // A list without choice (a function code it has no entry for) is an
    // input error of its row: the user picks the function.
    auto row = [&](QComboBox* list, QRadioButton* a, int p) {
        const auto code = list->currentIndex() >= 0 ? BracketCode(S(list->currentText())) : std::nullopt;
        // Entered here as well, because a row without a choice returns before CheckParaRange would
        // record it.
        m_checked.insert({2, p});
        if (!code) {
            char t[16];
            std::snprintf(t, sizeof t, "P2-%02d", p);
            InputErrors += std::string(t) + ": " + Own(102, "Input Error!") + " \n";
            return;
        }
        // The function code and the contact choice are packed into one number and sent through the
        // same range check as typed text.
        CheckParaRange(2, p, std::to_string(WzComposeFunc(wide, *code, a->isChecked())));
    };
    // Common.
    for (int r = 0; r < DiCount; ++r)
        row(DiFunc[static_cast<size_t>(r)], DiContactA[static_cast<size_t>(r)], WzDiParam(r));
    for (int r = 0; r < DoCount; ++r)
        row(DoFunc[static_cast<size_t>(r)], DoContactA[static_cast<size_t>(r)], WzDoParam(m, r));
    // No mode chosen: P1-01 keeps the mode of its value.
    // The digits the wizard has no control for keep the value's.
    int mode = CtlModeCode;
    const CPara_Info* p101 = Find(1, 1);
    const std::int64_t p101Was = p101 ? p101->GetValue() : 0;
    if (cbCtlMode->currentIndex() < 0 && p101) mode = WzModePart(m, p101Was);
    CheckParaRange(1, 1, std::to_string(WzComposeP101(m, p101Was, mode, rbCW->isChecked())));
    // A radio group without choice keeps its part of the parameter's value;
    // without the parameter there is nothing to keep.
    auto chosen = [&](const TRadioGroup* list, int g, int i, const std::function<int(std::int64_t)>& part) {
        // The radio group's choice comes first, then the part decoded from the present value. An
        // empty result means that the error is already listed, and the callers then skip the
        // parameter.
        if (list->itemIndex() >= 0) return std::optional<int>(list->itemIndex());
        if (const CPara_Info* p = Find(g, i)) return std::optional<int>(part(p->GetValue()));
        InputErrors += Name(g, i) + ": " + Own(102, "Input Error!") + " \n";
        return std::optional<int>();
    };
    if (wide || m == WzModel::R || m == WzModel::T) {
        const auto x = chosen(gbP103X, 1, 3, [&](std::int64_t v) {
            int x = 0;
            bool negative = false;
            WzDecodeP103(m, v, x, negative);
            return x;
        });
        if (x) CheckParaRange(1, 3, std::to_string(WzComposeP103(m, *x, rbOABN->isChecked())));
        // The field is checked without the Y digit, which is added only after success: 2500 with
        // Y=1 is stored as 12500. It is the reverse of the split in actSetDefaultExecute.
        if (CheckParaRange(1, 46, S(Edit("edP146")->text())) == 0 && m == WzModel::R && rbP146Y1->isChecked())
            if (CPara_Info* p = Find(1, 46)) p->SetValue(static_cast<std::int32_t>(p->GetValue() + 10000));
        if (CPara_Info* p = Find(1, 3)) p->bModified = 1;
    }
    for (auto [i, n] : {std::pair{42, "edP142"}, {43, "edP143"}, {52, "edP152"}, {53, "edP153"}, {55, "edP155"}})
        CheckField(1, i, n);
    auto p102 = [&](bool y) {
        // Builds the function that chosen() needs for one half of P1-02; y is copied, so each of
        // the two results keeps its own half.
        return [&m, y](std::int64_t v) {
            int px = 0, py = 0;
            WzDecodeP102(m, v, px, py);
            return y ? py : px;
        };
    };
    // Y is asked for only if X gave a result, so a set without P1-02 gets one error line and not
    // two.
    const auto p102x = chosen(gpP102_X, 1, 2, p102(false));
    if (const auto p102y = p102x ? chosen(gpP102_Y, 1, 2, p102(true)) : std::nullopt)
        CheckParaRange(1, 2, std::to_string(WzComposeP102(m, *p102x, *p102y)));
    for (int i = 9; i <= 14; ++i)
        CheckField(1, i, ("edP1" + std::string(i < 10 ? "0" : "") + std::to_string(i)).c_str());
    const int c = CtlModeCode;
    // Position.
    if (c == 0 || c == 1 || c == 6 || c == 7 || c == 8 || c == 9 || c == 13 || c == 14 || c == 15) {
        // The choices of P1-00 are chained: as soon as one has no result the rest is skipped and
        // the parameter is not composed. A PulseTypeCode below zero counts as 0.
        const auto y = chosen(rgP100Y, 1, 0, [&](std::int64_t v) { return WzDecodeP100(m, v).y; });
        const auto u = y ? chosen(rgP100_U, 1, 0, [&](std::int64_t v) { return WzDecodeP100(m, v).u; }) : std::nullopt;
        if (const auto v = u ? WzComposeP100(m, PulseTypeCode < 0 ? 0 : PulseTypeCode, *y, *u) : std::nullopt)
            CheckParaRange(1, 0, std::to_string(*v));
        if (m == WzModel::R)
            for (auto [i, n] : {std::pair{60, "edP260"}, {61, "edP261"}, {62, "edP262"}}) CheckField(2, i, n);
        // Here the box edP260 holds P1-15, as actSetDefaultExecute filled it.
        if (m == WzModel::T) CheckField(1, 15, "edP260");
        // With "No" chosen a 0 is stored, whatever the disabled box still shows. P1-06 and P1-07
        // follow the same rule.
        CheckParaRange(1, 8, rbPFLTY->isChecked() ? S(Edit("edP108")->text()) : "0");
        CheckField(1, 44, "edP144");
        CheckField(1, 45, "edP145");
        CheckField(1, 54, "edP154");
        CheckField(2, 35, "edP235");
        // The PR parameters count only on the R model and in modes 1, 8 and 9; otherwise their
        // boxes are neither checked nor stored.
        if (m == WzModel::R && (c == 1 || c == 8 || c == 9)) {
            for (int k = 0; k < 32; ++k) {
                const int g = k < 16 ? 1 : 2, i = k < 16 ? 15 + k : k < 24 ? 36 + (k - 16) : 52 + (k - 24);
                CheckParaRange(g, i, S(ParEdit[static_cast<size_t>(k)]->text()));
            }
            CheckField(1, 33, "edP133");
            CheckField(2, 50, "edP250");
            for (int i = 47; i <= 51; ++i) CheckField(1, i, ("edP1" + std::to_string(i)).c_str());
            for (int i = 44; i <= 48; ++i) CheckField(2, i, ("edP2" + std::to_string(i)).c_str());
        }
    }
    // Speed.
    if (c == 2 || c == 4 || c == 6 || c == 8 || c == 10 || c == 14) {
        CheckParaRange(1, 6, rbSFLTY->isChecked() ? S(Edit("edP106")->text()) : "0");
        // Outside the wide models "No" stores 0 in P1-36 and leaves P1-34 and P1-35 as they are,
        // because 0 there is how actSetDefaultExecute recognises "No" on the T model.
        if (wide || rbTSLY->isChecked()) {
            CheckField(1, 34, "edP134");
            CheckField(1, 35, "edP135");
            CheckField(1, 36, "edP136");
        } else {
            CheckParaRange(1, 36, "0");
        }
        CheckField(1, 39, "edP139");
        CheckField(1, 40, "edP140");
        CheckField(2, 34, "edP234");
    }
    // Torque.
    CheckParaRange(1, 7, rbTFLTY->isChecked() ? S(Edit("edP107")->text()) : "0");
    // Checked in each mode, since the group with P1-41 is shown either on the Common or on the
    // Torque page.
    CheckField(1, 41, "edP141");
}

// Computes the gear texts from the numerators in the boxes and the shared denominator P1-45. It
// works on the text as typed, before any range check, and stores nothing in the set.
void TParaWizard_F::edP144Exit() {
    lbGear->clear();
    const std::string mtext = S(Edit("edP145")->text().trimmed());
    const std::string out = Own(310, "Out of range!");
    const WzModel m = WzModelOf(ParaWork.Device.DeviceTypeCode());
    lbRG1->setText(Q(WzGearText(S(Edit("edP144")->text().trimmed()), mtext, out)));
    lbRG2->setText(Q(WzGearText(S(Edit("edP260")->text().trimmed()), mtext, out)));
    if (m != WzModel::T) {
        lbRG3->setText(Q(WzGearText(S(Edit("edP261")->text().trimmed()), mtext, out)));
        lbRG4->setText(Q(WzGearText(S(Edit("edP262")->text().trimmed()), mtext, out)));
    }
}

// ---------------------------------------------------------------- worker events

void TParaWizard_F::OnParaThreadMessage(int w, std::intptr_t l) {
    // The parameter packs two 16-bit halves: 0x00020008 gives g = 2 and i = 8. Their meaning
    // depends on the event: in 4, 7 and 21 they are positions in ParaWork's arrays, in 18 and 20
    // the numbers of the parameter's name.
    const int g = static_cast<int>((static_cast<std::uintptr_t>(l) >> 16) & 0xFFFF);
    const int i = static_cast<int>(l & 0xFFFF);
    // Every item the worker waits for is acknowledged, whatever the reaction does.
    struct Ack {
        // The destructor sends the acknowledgement, so it is given on each way out of the method,
        // also after an exception in a handler.
        bool on;
        ~Ack() {
            if (on) gUiAck = 1;
        }
    } ack{WzAckEvent(w)};
    SetStatusText(2, "[ParaWizard] ParaThread Message:" + std::to_string(w));
    StatusBar1->showMessage(QString("ParaThd Msg=%1, Cmd=%2").arg(w).arg(static_cast<qlonglong>(l)));
    try {
        switch (w) {
        case 0:
            // One value the read could not get: the read goes on, and the
            // parameters it did not read are named at its end.
            if (l == PFAIL_READ_ITEM) {
                AddMsg(gLastError.get());
                break;
            }
            // -1 lets Timer1Timer report the failed load on its next tick, while clearing
            // m_driveRead stops the collecting of items.
            LoadState = -1;
            m_driveRead = false;
            ParaRead_Failed(l);
            break;
        case 1:
            gLastCommError = "";
            ParaRead_OK();
            break;
        case 4:
            if (CPara_Info* p = ParaWork.GetPara(g, i)) p->bModified = 0;
            if (m_driveRead) {
                // The 32-bit series read up to five neighbours at once (the
                // block starts at a multiple of five); a parameter of it the
                // worker could not read comes as its own event 20.
                const int end = ParaWork.Is32BitSet() ? std::min((i / 5 + 1) * 5, ParaWork.GetGroupCount(g)) : i + 1;
                for (int k = i; k < end; ++k) m_readItems.insert({g, k});
            }
            break;
        case 5:
            if (gParaListAutoRead.load()) ShowMsg(GetMsg("ParaList_F", 23, "Read Configurations OK !"));
            break;
        case 6: ParaRead_DB_Config_OK(); break;
        case 7:
            if (CPara_Info* p = ParaWork.GetPara(g, i)) p->bModified = 0;
            break;
        case 8:
            // "OK" only when every parameter was written.
            if (WriteFailures == 0)
                ShowMsg(GetMsg("PrMode_F", 15, "Write to Servo OK!"));
            else
                ShowMsg(std::to_string(WriteFailures) + " " + GetMsg("ParaList_F", 207, "Write Failed!"));
            break;
        case 18:
            if (CPara_Info* p = Find(g, i)) p->bModified = 0;
            break;
        case 20:
            if (m_driveRead) {
                // The halves are taken as signed 16-bit numbers, so 0xFFFF reads as -1.
                const int number = static_cast<std::int16_t>(g), index = static_cast<std::int16_t>(i);
                m_failedItems.insert({number, index});
                int pos = -1;
                // m_readItems holds array positions, but this event brings numbers, so they are
                // translated before erasing. The entry may already be there as a neighbour of the
                // block, and leaving it would count a failed parameter as read.
                const int gp = ParaWork.GetGroupArrayIndex(number);
                if (gp >= 0 && CParaThread::Find_Para_Index(nullptr, &ParaWork, gp, index, pos))
                    m_readItems.erase({gp, pos});
            }
            AddMsg("P" + std::to_string(static_cast<std::int16_t>(g)) + "-" +
                   std::to_string(static_cast<std::int16_t>(i)) + " " + GetMsg("ParaList_F", 206, "Read Failed!"));
            break;
        case 21:
            // Counted before the lookup, so a failure still prevents the "OK" of event 8 when its
            // parameter cannot be named.
            ++WriteFailures;
            if (const CPara_Info* p = ParaWork.GetPara(g, i))
                AddMsg(p->GetName() + " " + GetMsg("ParaList_F", 207, "Write Failed!") + ":" + gLastError.get());
            break;
        case 23: ShowMsg(GetMsg("ParaList_F", 7, "Save as files OK!")); break;
        case 24: ShowMsg("Save File Failed!\n" + gLastError.get()); break;
        case 29: EnableToolBar(true); break;
        case 30:
            // The window keeps what it showed, and what of it was unread.
            m_driveRead = false;
            LoadState = -1;
            EnableToolBar(true);
            lbInfo1->setText(Q("Read Failed! \n" + gLastError.get()));
            break;
        case 201: SetStatusText(2, "[ParaWizard]ParaThrd Suspended! From " + std::to_string(l)); break;
        case 202: SetStatusText(2, "[ParaWizard]ParaThrd Cmd:" + std::to_string(l)); break;
        case 203: StatusBar1->showMessage("Now in :" + QString::number(static_cast<qlonglong>(l))); break;
        default:
            // Other codes (the station note 9 of a write among them) change
            // nothing: they are no failure of the set.
            break;
        }
    } catch (const std::exception& e) {
        ShowMsg(std::string("[ParaWizard]") + e.what());
    }
}

void TParaWizard_F::ParaRead_OK() {
    LoadState = 1;
    SetOpened = true;
    EnableToolBar(true);
    // Kept aside because NoteDriveRead clears the flag, and the message below still has to tell a
    // drive read from a file.
    const bool fromDrive = m_driveRead;
    NoteDriveRead();
    // The order matters: the lists and fields are filled first, then the mode is opened, and the
    // unread fields are blanked last, or filling would put their values back.
    FillControlModes();
    cbCtlModeChange();
    BlankUnreadFields();
    const std::string base =
        GetCaption(kSection, "Cap", "Parameter Wizard") + "  [" + GetDeviceName(ParaWork.Device) + "]   ";
    // Kind 11 covers files and drive reads. Unread can hold entries only after a drive read, since
    // NoteDriveRead empties it for the other loads.
    if (OpKind == 11 && !Unread.empty()) {
        // Incomplete: no OK, the parameters not read named.
        setWindowTitle(Q(base + OpenedName));
        const std::string names = UnreadRefusal(Unread);
        lbInfo1->setText(Q(names));
        ShowMsg(names);
    } else if (OpKind == 11) {
        setWindowTitle(Q(base + OpenedName));
        lbInfo1->setText(Q(fromDrive ? GetMsg("ParaList_F", 235, "Read from Drive OK !")
                                     : GetMsg("ParaList_F", 25, "Read from Para File OK !")));
        // Values of the file that its parameters may not hold were not taken: say which.
        if (const std::string note = m_worker ? m_worker->RefusedNote() : std::string(); !note.empty())
            ShowMsg(GetMsg("ParaList_F", 25, "Read from Para File OK !") + note);
    } else if (OpKind == 10) {
        setWindowTitle(Q(base + ":" + GetMsg("ParaList_F", 104, "Open Failed")));
    }
}

void TParaWizard_F::NoteDriveRead() {
    // Emptied before the test, so a file or a New Edit also wipes the unread list of an earlier
    // drive read.
    Unread.clear();
    if (!m_driveRead) return;
    m_driveRead = false;
    // The 16-bit series never read the parameters marked so in their
    // definitions (attribute bit 0x1000 of the old layout).
    const bool wide = ParaWork.Is32BitSet();
    for (int g = 0; g < ParaWork.nTotGpNo; ++g)
        for (int k = 0; k < ParaWork.GetGroupCount(g); ++k)
            if (const CPara_Info* p = ParaWork.GetPara(g, k); p && !m_readItems.count({g, k}) &&
                (wide || p->bNewLayout || (p->GetAttr708() & 0x1000) == 0))
                Unread.insert({ParaWork.GetGroupNumber(g), p->nIndex});
    // These are kept as numbers already and go in unchanged, while the loop above turns its group
    // position into the group's number. Unread thus holds printed names, the form Typed and
    // UnreadRefusal use.
    for (const auto& f : m_failedItems) Unread.insert(f);
}

std::pair<int, int> TParaWizard_F::ParamOfEdit(const QString& name) const {
    if (name.size() != 6 || !name.startsWith("edP")) return {-1, -1};
    // "edP260" gives group 2, index 60. Names of another length or beginning have returned {-1,
    // -1} above.
    const int g = name[3].digitValue(), i = name.mid(4).toInt();
    // The T shows P1-15 in the field of P2-60.
    if (g == 2 && i == 60 && WzModelOf(ParaWork.Device.DeviceTypeCode()) == WzModel::T) return {1, 15};
    return {g, i};
}

// A value typed or picked by the user replaces the one the drive did not give, so the parameter no
// longer blocks saving or writing. Erasing an entry that is not there does nothing.
void TParaWizard_F::Typed(int group, int index) { Unread.erase({group, index}); }

// Empties the controls of unread parameters so that a leftover value is not taken for the drive's.
// Clearing a box in code is not typing, so the entries stay in Unread.
void TParaWizard_F::BlankUnreadFields() {
    if (Unread.empty()) return;
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (Unread.count(ParamOfEdit(e->objectName()))) e->clear();
    const WzModel m = WzModelOf(ParaWork.Device.DeviceTypeCode());
    for (int r = 0; r < DiCount; ++r)
        if (Unread.count({2, WzDiParam(r)})) DiFunc[static_cast<size_t>(r)]->setCurrentIndex(-1);
    for (int r = 0; r < DoCount; ++r)
        if (Unread.count({2, WzDoParam(m, r)})) DoFunc[static_cast<size_t>(r)]->setCurrentIndex(-1);
    // One packed parameter feeds several controls, so both groups lose their choice.
    if (Unread.count({1, 0})) rgP100Y->setItemIndex(-1), rgP100_U->setItemIndex(-1);
    if (Unread.count({1, 2})) gpP102_X->setItemIndex(-1), gpP102_Y->setItemIndex(-1);
    if (Unread.count({1, 3})) gbP103X->setItemIndex(-1);
    if (Unread.count({1, 1})) {
        cbCtlMode->setCurrentIndex(-1);
        lbInfo1->setText(Q(Own(118, "Please choose the control mode!")));
    }
}

// Lists those of the given parameters that are unread, ten to a line: the eleventh name, n = 10,
// starts a new one. An empty result means that nothing stands in the way, which is what callers
// test.
std::string TParaWizard_F::UnreadRefusal(const std::set<std::pair<int, int>>& params) const {
    std::string names;
    int n = 0;
    for (const auto& p : params) {
        if (!Unread.count(p)) continue;
        names += (n == 0 ? "" : n % 10 == 0 ? ",\n" : ", ") + Name(p.first, p.second);
        ++n;
    }
    if (n == 0) return {};
    return "Not read from the drive: " + names +
           "\n\nThese parameters hold no value of the drive: read them again or type their values.";
}

void TParaWizard_F::ParaRead_DB_Config_OK() {
    // For a file or a drive read the definitions are only the first stage. The values are still to
    // come, and event 1 finishes the load.
    if (OpKind == 11) return;
    try {
        // Fails only if the worker is still busy after the wait and its status is not zero.
        if (!ThreadWait() && m_worker->Status.load() != 0)
            throw KivoError(GetMsg("ParaList_F", 24, "Thread not Response !"));
        if (OpKind == 7) {
            for (int g = 0; g < ParaWork.nTotGpNo; ++g)
                for (int k = 0; k < ParaWork.GetGroupCount(g); ++k)
                    if (CPara_Info* p = ParaWork.GetPara(g, k)) p->SetValue(static_cast<std::int32_t>(p->GetDefault()));
            // New Edit has no values to wait for, so the finish is called here directly, once the
            // defaults are in place.
            ParaRead_OK();
        }
    } catch (const std::exception& e) {
        ShowMsg(std::string("[ParaWizard].ParaRead_DB_Config_OK() \n") + e.what());
    }
}

// Event 0 has set LoadState to -1 before this call. While Timer1 runs, the next tick shows the
// failure in a box, so the text only goes to the message list here. Causes 2 and 9 also give the
// toolbar back.
void TParaWizard_F::ParaRead_Failed(std::intptr_t cause) {
    // While a load runs its watcher reports the failure, in one box (none
    // when the port is gone: the main window says that).
    if (cause != 3 && cause != 4) (Timer1->isActive() || LinkLossSaid() ? AddMsg : ShowMsg)(gLastError.get());
    if (cause == 2) {
        EnableToolBar(true);
        ShowMsg("Open Config. From Database Fail! \n" + gLastError.get());
    } else if (cause == 9) {
        EnableToolBar(true);
        ShowMsg("Open Config. From CFI Fail! \n" + gLastError.get());
    } else if (cause == 3 || cause == 4) {
        AddMsg(gLastError.get());
    }
}

// Follows LoadState once a second. At 0 the bar moves on and starts over after 99, as the length
// of a load is not known. At 1 the bar is hidden. Any other state is a failure.
void TParaWizard_F::Timer1Timer() {
    if (LoadState == 0) {
        lbInfo1->setText(Q(Own(113, "Opening Parameter, Please Wait....")));
        ProgressBar1->setValue((ProgressBar1->value() + 1) % 100);
    } else if (LoadState == 1) {
        ProgressBar1->hide();
    } else {
        SetOpened = false;
        // Stopped before the message is shown: the box runs an event loop, in which further ticks
        // would open more boxes.
        Timer1->stop();
        const std::string text = GetMsg("ParaList_F", 87, "Open Para Failed!") +
                                 " nOpenParaFlag=" + std::to_string(LoadState) + ":\n" + gLastError.get();
        (LinkLossSaid() ? AddMsg : ShowMsg)(text);
        lbInfo1->setText(Q(Own(115, "Can NOT Open Servo!Please Check again!")));
        ProgressBar1->hide();
    }
}

// Keeps to one wizard per main window: an open one is restored and activated with its edits
// untouched, and only otherwise is a new one made on the main window's worker.
TParaWizard_F* OpenParaWizardWindow(TMain_F& main) {
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
        if (auto* w = qobject_cast<TParaWizard_F*>(sub->widget())) {
            sub->showNormal();
            main.mdiArea()->setActiveSubWindow(sub);
            return w;
        }
    auto* form = new TParaWizard_F(main.gParaThread.get());
    ShowParaChild(*main.mdiArea(), form, QSize(1000, 660));
    return form;
}

}  // namespace kivo
