/*
 * Builds the Gain / Jog window, computes servo gains from the entered motor and load figures, and
 * shows them beside the values held in the drive. The constructor creates the widgets, picks the
 * machine type and registers hooks through which the capture thread and the FFT analyser reach the
 * window. The machine type decides which rows, pages and width are shown, and the Compute button
 * either runs the calculation or starts and stops auto tuning, depending on the page. CalcValues
 * and TargetDevice carry the latest result between the handlers. FormClose undoes the registration
 * and stops running work, once, whether it is reached by closing or by destruction.
 */
#include "tuning/ui/Gain_Jog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "monitor/MonThread.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"
#include "tuning/TuningState.h"
#include "tuning/ui/Fit.h"
#include "shell/ui/ToolWindowSize.h"

namespace kivo {

// Empty until another part of the program assigns it, so bbFFTClick tests it before calling.
std::function<void(QWidget*)> TGain_Jog_F::showFftAnalyser;
// The open window or null. The constructor sets it and FormClose clears it, so code outside the
// window must test it on each use and not keep a copy.
TGain_Jog_F* Gain_Jog_F = nullptr;

namespace {

// Serves both as the window's object name and as the section under which FormActivate looks up a
// caption, so the two must stay equal to the name used in the caption texts.
constexpr const char* kSection = "Gain_Jog_F";

std::string Text(const QLineEdit* e) { return S(e->text()); }

}  // namespace

// The order matters: BuildForm must come first because the lines after it use the widgets, the
// type list must be filled before a type can be selected, and Tuning must be set before
// UpdateComputeButton reads it. There is no MDI frame around the widget yet, so the width set here
// applies to the widget itself; OpenGainJogWindow applies the rule again later.
TGain_Jog_F::TGain_Jog_F(QWidget* parent) : QWidget(parent) {
    setObjectName(kSection);
    // Closing the window also deletes it, so FormClose is reached from closeEvent and again from
    // the destructor; m_closed makes the second call do nothing.
    setAttribute(Qt::WA_DeleteOnClose);
    SetFormOpen(FormId::Gain_Jog, true);
    Gain_Jog_F = this;
    BuildForm();
    // Creation.
    TargetDevice.Clear();
    DriveDevice.Clear();
    // Index 1 is the entry "1".
    cbxRigid->setCurrentIndex(1);
    gPrPos1Taught = 0;
    gPrPos2Taught = 0;
    gPrTestRunning = 0;
    DriveValues.fill(0);
    CalcValues.fill(0);
    cbMacType->clear();
    for (int i = 0; i < kMachineTypeCount; ++i) cbMacType->addItem(QString::fromUtf8(kModelNames[i]));
    SelectMachineType(gDevice);
    pgctlMethod->setTabVisible(1, cbMacType->currentIndex() == MAC_T);
    cbMacTypeChange();
    Tuning = false;
    UpdateComputeButton();
    // What the capture thread and the FFT analyser reach of this window.
    GAIN_WINDOW_HOOKS hooks;
    // These hooks capture this window, so they must be unregistered before it goes; FormClose does
    // that.
    hooks.ControlPanelEnabled = [this] { return cbxEnabelPanel->isChecked(); };
    hooks.SetServoOn = [this](bool on) { return SetServoOn(on); };
    hooks.ShowServoState = [this](bool on) { ShowServoState(on); };
    hooks.bbPrStartClick = [this] { bbPrStartClick(); };
    hooks.SetMonitorTimer = [this](bool on) {
        if (on)
            tmrMonitor->start();
        else
            tmrMonitor->stop();
    };
    RegisterGainHooks(std::move(hooks));
}

// Covers deletion without a close event. The child widgets still exist here, because Qt deletes
// children in the base class destructor, so FormClose may still use them.
TGain_Jog_F::~TGain_Jog_F() { FormClose(); }

// ---------------------------------------------------------------- building

void TGain_Jog_F::BuildForm() {
    setWindowTitle("Gain / Jog");
    // A new QTimer stands still until start() is called; only the intervals, in milliseconds, are
    // fixed here.
    tmrMonitor = new QTimer(this);
    tmrMonitor->setObjectName("tmrMonitor");
    tmrMonitor->setInterval(300);
    tmrPr = new QTimer(this);
    tmrPr->setObjectName("tmrPr");
    tmrPr->setInterval(300);
    TimerMonJ = new QTimer(this);
    TimerMonJ->setObjectName("TimerMonJ");
    TimerMonJ->setInterval(500);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new TContentScrollArea(this);
    m_scroll->setWidgetResizable(true);
    outer->addWidget(m_scroll);
    auto* body = new QWidget;
    m_scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    auto* h = new QHBoxLayout;
    column->addLayout(h);
    // The content's least width, below which the window scrolls; the
    // content's own minimum still holds when it needs more.
    m_floor = new QSpacerItem(540, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // The layout takes ownership of the spacer. m_floor is kept only so that SetFormWidth can
    // change its width when the machine type changes.
    column->addItem(m_floor);

    auto* left = new QVBoxLayout;
    h->addLayout(left);
    auto* typeRow = new QHBoxLayout;
    cbMacType = new QComboBox(body);
    cbMacType->setObjectName("cbMacType");
    cbMacType->setEnabled(false);  // the type follows the drive
    typeRow->addWidget(cbMacType);
    left->addLayout(typeRow);

    // Method pages.
    pgctlMethod = new QTabWidget(body);
    pgctlMethod->setObjectName("pgctlMethod");
    tabOff_Line = new QWidget;
    tabOff_Line->setObjectName("tabOff_Line");
    tabOn_Line = new QWidget;
    tabOn_Line->setObjectName("tabOn_Line");
    pgctlMethod->addTab(tabOff_Line, "Off - line Computation");
    pgctlMethod->addTab(tabOn_Line, "On - line Auto Tuning");
    left->addWidget(pgctlMethod);
    GroupBox1 = new QGroupBox(tabOff_Line);
    GroupBox1->setObjectName("GroupBox1");
    auto* offLayout = new QVBoxLayout(tabOff_Line);
    offLayout->addWidget(GroupBox1);
    auto* g1 = new QGridLayout(GroupBox1);
    auto label = [](QWidget* parent, const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), parent);
        l->setObjectName(name);
        return l;
    };
    auto edit = [](QWidget* parent, const char* name, const char* text) {
        auto* e = new QLineEdit(QString::fromUtf8(text), parent);
        e->setObjectName(name);
        return e;
    };
    lbMotorType = label(GroupBox1, "lbMotorType", "Motor Type");
    cbMotorType = new QComboBox(GroupBox1);
    cbMotorType->setObjectName("cbMotorType");
    // The entries follow the order of kGainMotorTable, since ComputeGains passes the selected
    // index on as the motor row.
    for (const GAIN_MOTOR& m : kGainMotorTable) cbMotorType->addItem(QString::fromUtf8(m.name));
    edBW = edit(GroupBox1, "edBW", "100");
    edJ_Ratio = edit(GroupBox1, "edJ_Ratio", "4");
    cbxRigid = new QComboBox(GroupBox1);
    cbxRigid->setObjectName("cbxRigid");
    // A value outside the list may be typed, which is why ComputeGains reads the text and not the
    // index.
    cbxRigid->setEditable(true);
    cbxRigid->addItems({"0.5", "1", "1.5", "2", "2.5", "3", "3.5", "4"});
    g1->addWidget(lbMotorType, 0, 0);
    g1->addWidget(cbMotorType, 0, 1);
    g1->addWidget(label(GroupBox1, "lbBW", "Bandwidth (Hz)"), 1, 0);
    g1->addWidget(edBW, 1, 1);
    g1->addWidget(label(GroupBox1, "lbJ_Ratio", "JL / Jm"), 2, 0);
    g1->addWidget(edJ_Ratio, 2, 1);
    g1->addWidget(label(GroupBox1, "lbRigid", "Rigidity"), 3, 0);
    g1->addWidget(cbxRigid, 3, 1);
    cbShowJ = new QCheckBox("J", GroupBox1);
    cbShowJ->setObjectName("cbShowJ");
    stMonJ = label(GroupBox1, "stMonJ", "");
    g1->addWidget(cbShowJ, 2, 2);
    g1->addWidget(stMonJ, 2, 3);
    BuildOnLinePage();
    ProgressBarTune = new QProgressBar(body);
    ProgressBarTune->setObjectName("ProgressBarTune");
    ProgressBarTune->hide();
    left->addWidget(ProgressBarTune);

    auto* buttons = new QHBoxLayout;
    left->addLayout(buttons);

    // Result columns.
    auto* result = new QGroupBox(body);
    result->setObjectName("GroupBoxResult");
    auto* rg = new QGridLayout(result);
    left->addWidget(result);
    pnlCompute = new QFrame(result);
    pnlCompute->setObjectName("pnlCompute");
    pnlUpload = new QFrame(result);
    pnlUpload->setObjectName("pnlUpload");
    pnlCompute2 = new QFrame(result);
    pnlCompute2->setObjectName("pnlCompute2");
    pnlUpload2 = new QFrame(result);
    pnlUpload2->setObjectName("pnlUpload2");
    // Names, calculated values and drive values sit in three separate grids that share row
    // numbers, so a parameter must get the same row in all three. The values are inside frames so
    // that one style sheet can colour a whole column.
    auto* names = new QGridLayout;
    auto* calc = new QGridLayout(pnlCompute);
    auto* drive = new QGridLayout(pnlUpload);
    auto* names2 = new QGridLayout;
    auto* calc2 = new QGridLayout(pnlCompute2);
    auto* drive2 = new QGridLayout(pnlUpload2);
    rg->addWidget(label(result, "lbCalc", "Calculation"), 0, 1);
    rg->addWidget(label(result, "lbInDrive", "In Drive"), 0, 2);
    rg->addLayout(names, 1, 0);
    rg->addWidget(pnlCompute, 1, 1);
    rg->addWidget(pnlUpload, 1, 2);
    rg->addLayout(names2, 2, 0);
    rg->addWidget(pnlCompute2, 2, 1);
    rg->addWidget(pnlUpload2, 2, 2);
    // The index equals the number in the object name and starts at 1; no box is made for index 0.
    // Boxes 1 to 7 belong to the first rows, 8 to P2-49, 9 to P2-47 and 10 to 15 to the
    // notch-filter rows.
    for (int i = 1; i <= 15; ++i) {
        CheckBox[static_cast<std::size_t>(i)] = new QCheckBox(result);
        CheckBox[static_cast<std::size_t>(i)]->setObjectName(QString("CheckBox%1").arg(i));
        CheckBox[static_cast<std::size_t>(i)]->setChecked(true);
    }
    // Describes one parameter line. The double pointers let the loop store the new widgets in the
    // window's own fields; box is an index into CheckBox and start is the edit's first text.
    struct Row {
        const char* param;
        QLineEdit** ed;
        QLabel** st;
        int box;
        const char* start;
    };
    const Row rows[] = {{"P1-37", &edP1_37, &stC1_37, 1, ""}, {"P2-00", &edP2_00, &stC2_00, 2, ""},
                        {"P2-02", &edP2_02, &stC2_02, 3, ""}, {"P2-04", &edP2_04, &stC2_04, 4, ""},
                        {"P2-06", &edP2_06, &stC2_06, 5, ""}, {"P2-25", &edP2_25, &stC2_25, 6, ""},
                        {"P2-26", &edP2_26, &stC2_26, 7, ""}};
    int r = 0;
    for (const Row& row : rows) {
        // Turns the parameter name into object names that match the fields: "P1-37" becomes
        // "P1_37", which gives "edP1_37", "lbP1_37" and, without the P, "stC1_37".
        const std::string n = std::string(row.param).replace(2, 1, "_");
        *row.ed = edit(pnlCompute, ("ed" + n).c_str(), row.start);
        *row.st = label(pnlUpload, ("stC" + n.substr(1)).c_str(), "");
        names->addWidget(CheckBox[static_cast<std::size_t>(row.box)], r, 0);
        names->addWidget(label(result, ("lb" + n).c_str(), row.param), r, 1);
        calc->addWidget(*row.ed, r, 0);
        drive->addWidget(*row.st, r, 0);
        ++r;
    }
    // The extra labels use fixed row numbers that follow the order of `rows`: 0 is P1-37, 5 is
    // P2-25 and 6 is P2-26. Moving an entry in that table means changing these numbers too.
    lb137UN = label(pnlCompute, "lb137UN", "x 0.1");
    calc->addWidget(lb137UN, 0, 1);
    lbP225unit = label(pnlCompute, "lbP225unit", "0.1times");
    calc->addWidget(lbP225unit, 5, 1);
    st_r_max = label(pnlCompute, "st_r_max", "");
    st_r_max->setMinimumWidth(90);
    calc->addWidget(st_r_max, 6, 1);
    cbP249 = new QComboBox(pnlCompute);
    cbP249->setObjectName("cbP249");
    cbCP249 = new QComboBox(pnlUpload);
    cbCP249->setObjectName("cbCP249");
    cbCP249->setEnabled(false);
    // The entry's position is its setting: ShowResults selects by index. The text shows that index
    // as two hexadecimal digits and then the table's frequency padded to four places, so index 10
    // with 500 would read "[0A]: 500".
    for (int i = 0; i < 32; ++i) {
        const QString e = QString("[%1]:%2").arg(i, 2, 16, QChar('0')).arg(kP249FreqTable[i], 4).toUpper();
        cbP249->addItem(e);
        cbCP249->addItem(e);
    }
    cbCP249->setCurrentIndex(-1);  // blank until read from the drive
    lbP249 = label(result, "lbP249", "P2-49");
    // r is 7 here, one past the last row of the loop, so P2-49 follows P2-26.
    names->addWidget(CheckBox[8], r, 0);
    names->addWidget(lbP249, r, 1);
    calc->addWidget(cbP249, r, 0);
    drive->addWidget(cbCP249, r, 0);
    stBW_P = label(result, "stBW_P", "");
    stBW_C = label(result, "stBW_C", "");
    rg->addWidget(stBW_P, 3, 1);
    rg->addWidget(stBW_C, 3, 2);

    // Notch-filter block.
    const Row rows2[] = {{"P2-23", &edP2_23, &stC2_23, 10, "1000"}, {"P2-24", &edP2_24, &stC2_24, 11, "0"},
                         {"P2-43", &edP2_43, &stC2_43, 12, "1000"}, {"P2-44", &edP2_44, &stC2_44, 13, "0"},
                         {"P2-45", &edP2_45, &stC2_45, 14, "1000"}, {"P2-46", &edP2_46, &stC2_46, 15, "0"}};
    // Runs parallel to rows2. Only the labels of P2-43 to P2-46 are kept, because cbMacTypeChange
    // hides them; P2-23 and P2-24 have no entry as their labels stay visible.
    QLabel** rowLabels[] = {nullptr, nullptr, &lbP2_43, &lbP2_44, &lbP2_45, &lbP2_46};
    // The second block has its own grids, so its rows count from 0 again.
    r = 0;
    for (const Row& row : rows2) {
        const std::string n = std::string(row.param).replace(2, 1, "_");
        *row.ed = edit(pnlCompute2, ("ed" + n).c_str(), row.start);
        *row.st = label(pnlUpload2, ("stC" + n.substr(1)).c_str(), "");
        QLabel* l = label(result, ("lb" + n).c_str(), row.param);
        if (rowLabels[r]) *rowLabels[r] = l;
        names2->addWidget(CheckBox[static_cast<std::size_t>(row.box)], r, 0);
        names2->addWidget(l, r, 1);
        calc2->addWidget(*row.ed, r, 0);
        drive2->addWidget(*row.st, r, 0);
        ++r;
    }
    cbP247 = new QComboBox(result);
    cbP247->setObjectName("cbP247");
    cbP247->addItems({"0: Disable Auto Resonance Suppression Mode",
                      "1: Auto Resonance Suppression Mode 1[Non-continuous adjustment]",
                      "2: Auto Resonance Suppression Mode 2 [Continuous adjustment]"});
    lbP247 = label(result, "lbP247", "P2-47");
    auto* p247 = new QHBoxLayout;
    p247->addWidget(CheckBox[9]);
    p247->addWidget(lbP247);
    p247->addWidget(cbP247, 1);
    rg->addLayout(p247, 4, 0, 1, 3);
    cbSelectAll = new QCheckBox("Select All", result);
    cbSelectAll->setObjectName("cbSelectAll");
    cbSelectAll->setChecked(true);
    rg->addWidget(cbSelectAll, 5, 0);

    // Buttons (under the method pages, above the result columns, so that
    // they show without scrolling).
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), body);
        b->setObjectName(name);
        FitCaption(b);
        buttons->addWidget(b);
        return b;
    };
    bbCompute = button("bbCompute", "Compute");
    bbUpload = button("bbUpload", "Read Parameter");
    BitBtn2 = button("BitBtn2", "<<===");
    BitBtn3 = button("BitBtn3", "===>>");
    BitBtn1 = button("BitBtn1", "HELP");
    bbFFT = button("bbFFT", "&FFT");

    // The control panel's frame.
    auto* right = new QVBoxLayout;
    h->addLayout(right);
    cbxEnabelPanel = new QCheckBox("Control Panel", body);
    cbxEnabelPanel->setObjectName("cbxEnabelPanel");
    right->addWidget(cbxEnabelPanel);
    Memo1 = new QPlainTextEdit(body);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    right->addWidget(Memo1);
    GroupBoxPanel = new QGroupBox(body);
    GroupBoxPanel->setObjectName("GroupBoxPanel");
    GroupBoxPanel->hide();
    BuildPanel(body);
    right->addWidget(GroupBoxPanel);
    // Edit1 and cbDelay are hidden and belong to no layout, yet they still work: Edit1 holds the
    // delay that goes into gScopeArmDelayMs. Its handler is connected further down, so the
    // starting "30" is not stored until the text changes or the FFT button is pressed.
    Edit1 = edit(body, "Edit1", "30");
    Edit1->hide();
    cbDelay = new QCheckBox(body);
    cbDelay->setObjectName("cbDelay");
    cbDelay->hide();
    right->addStretch(1);

    // The activated signal comes only from a choice by the user. Code that calls setCurrentIndex
    // must therefore call cbMacTypeChange itself, as SelectMachineType does. The clicked signals
    // below likewise stay silent on setChecked, whereas textChanged and currentIndexChanged also
    // fire for changes made by code.
    connect(cbMacType, qOverload<int>(&QComboBox::activated), this, [this] { cbMacTypeChange(); });
    connect(bbCompute, &QPushButton::clicked, this, [this] { bbComputeClick(); });
    connect(edP2_04, &QLineEdit::textChanged, this, [this] { edP2_04Change(); });
    connect(bbFFT, &QPushButton::clicked, this, [this] { bbFFTClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(cbDelay, &QCheckBox::clicked, this, [this] { cbDelayClick(); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(pgctlMethod, &QTabWidget::currentChanged, this, [this](int i) { pgctlMethodChange(i); });
    // The first page became current before the handler was connected, so its size policy is
    // applied by hand.
    FitPagesToCurrent(pgctlMethod);
    // Goes by index and not by visibility, so boxes of rows hidden for the present machine type
    // change as well.
    connect(cbSelectAll, &QCheckBox::clicked, this, [this](bool on) {
        for (std::size_t i = 1; i < CheckBox.size(); ++i) CheckBox[i]->setChecked(on);
    });
    connect(cbxEnabelPanel, &QCheckBox::clicked, this, [this] { cbxEnabelPanelClick(); });
    connect(cbShowJ, &QCheckBox::clicked, this, [this] { cbShowJClick(); });
    connect(bbUpload, &QPushButton::clicked, this, [this] { bbUploadClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(cbP247, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cbP247Change(); });
}

// ---------------------------------------------------------------- life cycle

void TGain_Jog_F::FormActivate() {
    try {
        LoadCaptions(this);
        GroupBoxPanel->setVisible(cbxEnabelPanel->isChecked());
        QStringList lines;
        for (int id = 101; id <= 118; ++id) lines << GetFormMsg(this, id, "");
        Memo1->setPlainText(lines.join('\n'));
        // Follows LoadCaptions so that the text for this device is the last one set. The
        // constructor clears TargetDevice, so the test depends on what has been stored there
        // since.
        if (TargetDevice.family == 3 && TargetDevice.series == 5)
            lbPosCap->setText(Q(GetCaption(kSection, "lbPosCap_1", "")));
    } catch (const std::exception& e) {
        ShowMsg(std::string("Gain Form init. fail!\nGetLastError()=") + e.what());
    }
}

void TGain_Jog_F::FormClose() {
    if (m_closed) return;
    // Set before the work starts, so that a step below that leads back here returns at once.
    m_closed = true;
    // The drive is left as it was: tuning ended, test and jog stopped, servo off, the panel's changes restored.
    AbortTuning();
    ReleasePanel();
    // setChecked does not emit clicked, so cbShowJClick does not run and the timer has to be
    // stopped here.
    if (cbShowJ->isChecked()) {
        cbShowJ->setChecked(false);
        TimerMonJ->stop();
    }
    gGainPanelOn = 0;
    // The hooks hold a pointer to this window; a call through them after its deletion would reach
    // freed memory.
    UnregisterGainHooks();
    // Leaves the pointer alone if it already names another window.
    if (Gain_Jog_F == this) Gain_Jog_F = nullptr;
    SetFormOpen(FormId::Gain_Jog, false);
}

void TGain_Jog_F::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept();
}

// Activation follows the top-level window that holds this widget. Gaining it refreshes the
// captions; losing it stops a jog, so that the motor is not left jogging while the user works
// elsewhere. The event still goes on to QWidget.
void TGain_Jog_F::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    if (e->type() == QEvent::ActivationChange && !isActiveWindow()) JogStop();
    QWidget::changeEvent(e);
}

// ---------------------------------------------------------------- machine type

void TGain_Jog_F::SelectMachineType(const DeviceID& dev) {
    cbMacType->setCurrentIndex(MachineTypeOfDevice(dev));
    cbMacTypeChange();
}

// Sets the width of the MDI frame, or of the widget itself when it has none yet. The difference
// between `w` and `scrollRange` is the room kept beside the content: 831 and 810 leave 21.
void TGain_Jog_F::SetFormWidth(int w, int scrollRange) {
    // Never narrower than the content needs: a squeezed row would cut its captions.
    QWidget* body = m_scroll->widget();
    m_floor->changeSize(scrollRange, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // Changing a spacer's size does not tell the layout, so without this the minimum size hint
    // below could still be the old one.
    body->layout()->invalidate();
    // With 831 and 810 and a content minimum of 900, the result is 900 + 21 = 921; a minimum of
    // 810 or less leaves 831.
    w = std::max(w, body->minimumSizeHint().width() + (w - scrollRange));
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    // A maximized frame keeps its size, but the new scroll floor set above still applies.
    if (frame->isMaximized()) return;
    // The frame's borders are added on top, because `w` is meant for the widget and not for the
    // frame.
    const int extra = frame == this ? 0 : frame->width() - width();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
        SizeToolWindow(sub, QSize(w + extra, frame->height()));  // the content scrolls beyond the window area
    else
        frame->resize(w + extra, frame->height());
}

// Shows what the selected machine type uses and then sets the width. It may be called repeatedly,
// but each call puts the motor type back to row 0 for MAC_R and to no selection for the others, so
// a choice made before is lost.
void TGain_Jog_F::cbMacTypeChange() {
    const int t = cbMacType->currentIndex();
    // The range test relies on the types from MAC_R7 to MAC_T7J being consecutive, and on the
    // combo box listing them in that order.
    const bool r = t == MAC_R, tType = t == MAC_T, wide = t >= MAC_R7 && t <= MAC_T7J;
    cbMotorType->setEnabled(r);
    cbMotorType->setVisible(r);
    lbMotorType->setVisible(r);
    cbMotorType->setCurrentIndex(r ? 0 : -1);
    cbShowJ->setVisible(!tType);
    pgctlMethod->setTabVisible(1, tType);
    cbxEnabelPanel->setVisible(!tType);
    Memo1->setVisible(!tType);
    // An index of -1, no type selected, takes the narrow width too.
    if (t >= 0 && !tType)
        SetFormWidth(831, 810);
    else
        SetFormWidth(551, 540);
    lb137UN->setVisible(tType);
    // A parameter's value, drive value, name and check box must be listed together, or parts of
    // its row would stay on the screen. P2-23 and P2-24 are left out because they show for every
    // type.
    for (QWidget* w : std::initializer_list<QWidget*>{
             cbP249,  cbCP249, CheckBox[8], lbP249,       cbP247,       CheckBox[9],  lbP247,      edP2_43,
             edP2_44, edP2_45, edP2_46,     stC2_43,      stC2_44,      stC2_45,      stC2_46,     lbP2_43,
             lbP2_44, lbP2_45, lbP2_46,     CheckBox[12], CheckBox[13], CheckBox[14], CheckBox[15]})
        w->setVisible(wide);
    lbP225unit->setVisible(t == MAC_R7);
}

// Derives text and colour from ActiveMethod and Tuning, so it must be called after either changes.
// Tuning is looked at only when the method is not 0.
void TGain_Jog_F::UpdateComputeButton() {
    QString text;
    const char* colour = "blue";
    if (ActiveMethod == 0) {
        text = GetFormMsg(this, 5, "Compute");
    } else if (Tuning) {
        text = GetFormMsg(this, 6, "Stop Tuning");
        colour = "red";
    } else {
        text = GetFormMsg(this, 7, "Start Tuning");
        colour = "navy";
    }
    bbCompute->setText(text);
    bbCompute->setStyleSheet(QString("color: %1").arg(colour));
}

// ---------------------------------------------------------------- computation

void TGain_Jog_F::bbComputeClick() {
    try {
        if (pgctlMethod->currentIndex() == 0) {
            ProgressBarTune->hide();
            ComputeGains();
        } else {
            StartStopAutoTuning();
        }
    } catch (const std::exception& e) {
        ShowMsg(std::string("SErr#220000001:") + e.what());
    }
}

void TGain_Jog_F::ComputeGains() {
    GAIN_INPUT in;
    in.machineType = cbMacType->currentIndex();
    in.motorRow = cbMotorType->currentIndex();
    in.bw = Text(edBW);
    in.j = Text(edJ_Ratio);
    in.r = S(cbxRigid->currentText());
    // The namespace is needed: the bare name would find this member function. The previous
    // CalcValues and TargetDevice go in as a base, and the fields are replaced only after success,
    // so a refused input leaves the last result in place.
    const GAIN_RESULT r = kivo::ComputeGains(in, CalcValues, TargetDevice);
    if (!r.ok) return ShowMsg(r.message);
    // Must be stored before ShowResults, which takes most numbers from CalcValues and not from
    // `r`.
    CalcValues = r.values;
    TargetDevice = r.target;
    // The colour changes with each successful calculation, so a repeat that gives the same numbers
    // can still be seen.
    FlipCalcColour();
    ShowResults(r);
}

void TGain_Jog_F::ShowResults(const GAIN_RESULT& r) {
    edP1_37->setText(Q(r.p137Text));
    edP2_00->setText(QString::number(CalcValues[SLOT_P2_00]));
    edP2_02->setText(QString::number(CalcValues[SLOT_P2_02]));
    edP2_04->setText(QString::number(CalcValues[SLOT_P2_04]));
    edP2_06->setText(QString::number(CalcValues[SLOT_P2_06]));
    edP2_25->setText(QString::number(CalcValues[SLOT_P2_25]));
    edP2_26->setText(QString::number(CalcValues[SLOT_P2_26]));
    st_r_max->setText(Q(r.rMaxText));
    // A negative index means that the result has no P2-49 choice; the present selection then
    // stays.
    if (r.p249 >= 0) cbP249->setCurrentIndex(r.p249);
    // Setting an unchanged text emits no textChanged, so the bandwidth is refreshed by an explicit
    // call.
    edP2_04Change();
}

void TGain_Jog_F::edP2_04Change() { stBW_P->setText(Q(BandwidthOfP204(Text(edP2_04)))); }

// Alternates between blue and red; with the toggle false the next colour is blue. The style sheet
// on the frame also reaches the widgets inside it.
void TGain_Jog_F::FlipCalcColour() {
    pnlCompute->setStyleSheet(m_calcToggle ? "color: red" : "color: blue");
    m_calcToggle = !m_calcToggle;
}

void TGain_Jog_F::FlipDriveColour() {
    const char* style = m_driveToggle ? "color: red" : "color: blue";
    pnlUpload->setStyleSheet(style);
    pnlUpload2->setStyleSheet(style);
    m_driveToggle = !m_driveToggle;
}

// The panel's own check box is included, so the user cannot switch the panel while these inputs
// are locked.
void TGain_Jog_F::EnablePanelInputs(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{edPrDelay, bbExp_J, bbDnPara, cbxEnabelPanel}) w->setEnabled(on);
}

// Forwards to the free function of the same name; without the namespace it would call itself
// without end.
int TGain_Jog_F::MotorRowOfCode(int kind, int powerCode) { return kivo::MotorRowOfCode(kind, powerCode); }

// Turns a failed read into an exception carrying the last error text, so callers need a handler
// around it.
void TGain_Jog_F::ReadDriveDevice(DeviceID& out) {
    if (!kivo::ReadDriveDevice(out)) throw KivoError(gLastError.get());
}

// ---------------------------------------------------------------- small handlers

void TGain_Jog_F::BitBtn1Click() { OpenHelpTopic(522); }

void TGain_Jog_F::bbFFTClick() {
    try {
        if (showFftAnalyser) showFftAnalyser(this);
        // Stored even when no analyser is connected. If the text is rejected, the analyser has
        // already been shown and the old delay stays.
        gScopeArmDelayMs = CheckIntRange(Text(Edit1), 0x7FFFFFFF, -0x7FFFFFFF);
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
}

void TGain_Jog_F::Edit1Change() {
    try {
        gScopeArmDelayMs = CheckIntRange(Text(Edit1), 0x7FFFFFFF, -0x7FFFFFFF);
    } catch (const std::exception&) {
        // A half-typed number changes nothing.
    }
}

// Drives the same timer as the SetMonitorTimer hook, so whichever acts last decides whether it
// runs.
void TGain_Jog_F::cbDelayClick() {
    if (cbDelay->isChecked())
        tmrMonitor->start();
    else
        tmrMonitor->stop();
}

// ---------------------------------------------------------------- main window

TGain_Jog_F* OpenGainJogWindow(TMain_F& main) {
    if (auto* open = RaiseToolWindow<TGain_Jog_F>(main, FormId::Gain_Jog)) return open;
    auto* form = new TGain_Jog_F;
    QMdiSubWindow* sub = AddToolWindow(main, form, QPoint(10, 10));
    // A provisional size; the steps below settle both width and height.
    sub->resize(form->width() + 16, 620);
    form->cbMacTypeChange();  // the width rule, now that the frame exists
    // As tall as the content, as far as the window area lets it (the rest scrolls).
    const int frameH = sub->height() - form->height();
    // The height is the content's wish plus the scroll area's border above and below plus the
    // frame: 700 with a border of 1 and a frame of 30 gives 700 + 2 + 30 = 732.
    const int want = form->m_scroll->widget()->sizeHint().height() + 2 * form->m_scroll->frameWidth() + frameH;
    SizeToolWindow(sub, QSize(sub->width(), want));
    sub->show();
    // Wide enough for the content too, as far as the window area lets it.
    SizeToolWindowToContent(sub, sub->size());
    return form;
}

// The functions stored here keep a reference to `main`, and monitorRunning is static, so `main`
// must live as long as they may be called.
void ConnectGainJog(TMain_F& main) {
    main.openGainJog = [&main] { OpenGainJogWindow(main); };
    // Link loss and going off-line end a tuning run and close the control panel.
    main.releaseTuningPanel = [] {
        // The window is looked up at the time of the call, as it may have been closed or reopened
        // since. Tuning is ended before the panel is released, the same order as in FormClose.
        if (!Gain_Jog_F) return;
        Gain_Jog_F->AbortTuning();
        Gain_Jog_F->ReleasePanel();
    };
    // False both when there is no monitor thread and when it is suspended.
    TGain_Jog_F::monitorRunning = [&main] { return main.gMonThread && !main.gMonThread->Suspended(); };
}

}  // namespace kivo
