/*
 * Shows the live states of a drive's digital inputs and outputs and lets the user override them,
 * reassign their functions and jog the motor. A timer starts DioPoll away from the window's
 * thread; PollDone takes the answer into State and the function codes, and ShowState paints it.
 * SetDIO_Item turns Device and the codes into row counts and texts, so it has to run after they
 * change. Edit mode stops polling and reads the functions by itself. PollWanted says whether
 * polling should go on, PollRunning and Suspended hold back single ticks, and FormClose ends what
 * the window had switched on in the drive.
 */
#include "monitor/ui/DIO.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "monitor/MonThread.h"
#include "monitor/ui/OffThread.h"
#include "params/Datatype.h"
#include "params_ui/ParaSetRules.h"
#include "scope/GainHooks.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/ToolWindowSize.h"

namespace kivo {

namespace {

constexpr int kHelpTopic = 515;

void Look(QLabel* l, const char* text, const char* background, const char* colour) {
    l->setText(text);
    l->setStyleSheet(QString("background:%1; color:%2;").arg(background, colour));
}
void LookOn(QLabel* l) { Look(l, "ON", "yellow", "red"); }
void LookOff(QLabel* l) { Look(l, "Off", "#5A6842", "aqua"); }

std::string Msg(int id, const char* def) { return GetFormMsg("DIO_F", id, def); }

}  // namespace

// BuildForm has to come first, since the later steps use its widgets, and Device is set before
// UpdatePanels, which asks it for the drive's family.
TDIO_F::TDIO_F(QWidget* parent) : QWidget(parent) {
    setObjectName("DIO_F");
    setAttribute(Qt::WA_DeleteOnClose);
    BuildForm();
    Device = gDevice;
    UpdatePanels();
    const IniStore settings = IniSettings();
    // Without a settings store or a stored value the box starts unchecked. setChecked does not
    // emit clicked, so loading the value does not save it again.
    cbKeepDIO->setChecked(settings && settings->ReadInteger("DIO", "KeepDIO", 0) != 0);
    // Kept as a replaceable function; ckDIClick leaves the question out when it is empty.
    askYesNo = [this](const std::string& text) {
        return QMessageBox::question(this, QString(), Q(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    SetFormOpen(FormId::DIO, true);
}

TDIO_F::~TDIO_F() { FormClose(); }

// Builds the rows for the largest drive once. Later code only shows, hides, enables and relabels
// them, so a change of drive creates no widgets.
void TDIO_F::BuildForm() {
    setWindowTitle("DIO");
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    bbStart = new QPushButton("Start", this);
    bbStart->setObjectName("bbStart");
    cbEditDIO = new QCheckBox("Edit", this);
    cbEditDIO->setObjectName("cbEditDIO");
    lbMode = new QLabel(this);
    lbMode->setObjectName("lbMode");
    top->addWidget(bbStart);
    top->addWidget(cbEditDIO);
    top->addWidget(lbMode, 1);
    outer->addLayout(top);

    // The category list: the DIs, then the DOs, each folding away.
    cbDIO = new QWidget(this);
    cbDIO->setObjectName("cbDIO");
    auto* list = new QVBoxLayout(cbDIO);
    list->setContentsMargins(0, 0, 0, 0);
    auto header = [this](int c, const QString& text) {
        auto* b = new QToolButton(cbDIO);
        b->setObjectName(c == 0 ? "cbDIOCategory0" : "cbDIOCategory1");
        b->setText(text);
        b->setCheckable(true);
        b->setChecked(true);
        b->setArrowType(Qt::DownArrow);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        connect(b, &QToolButton::toggled, this, [this, c](bool open) { cbDIOCategoryCollapase(c, !open); });
        return b;
    };
    cbDIOCat[0] = header(0, "DIO");
    list->addWidget(cbDIOCat[0]);
    diRows = new QWidget(cbDIO);
    auto* grid = new QGridLayout(diRows);
    grid->setContentsMargins(16, 0, 0, 0);
    for (int i = 0; i < kDioMaxDI; ++i) {
        const QString n = QString::number(i + 1);
        itDI[i] = new QPushButton(" DI" + n + ":", this);
        itDI[i]->setObjectName("itDI" + n);
        itDI[i]->setStyleSheet("text-align:left;");
        stDI[i] = new QLabel(this);
        stDI[i]->setObjectName("stDI" + n);
        stDI[i]->setAlignment(Qt::AlignCenter);
        stDI[i]->setMinimumWidth(60);
        ckDI[i] = new QCheckBox(this);
        ckDI[i]->setObjectName("ckDI" + n);
        bbDI[i] = new QPushButton("On / Off", this);
        bbDI[i]->setObjectName("bbDI" + n);
        // The grid belongs to diRows, so adding the widgets makes them its children, and folding
        // the category hides them by hiding diRows alone.
        grid->addWidget(itDI[i], i, 0);
        grid->addWidget(stDI[i], i, 1);
        grid->addWidget(ckDI[i], i, 2);
        grid->addWidget(bbDI[i], i, 3);
        // clicked is used and not toggled: ShowState sets these boxes after each good poll, and
        // toggled would turn that into a write to the drive.
        connect(ckDI[i], &QCheckBox::clicked, this, [this, i] { ckDIClick(i + 1); });
        connect(bbDI[i], &QPushButton::clicked, this, [this, i] { bbDIClick(i + 1); });
        connect(itDI[i], &QPushButton::clicked, this, [this, i] { ItemClicked(0, i); });
    }
    list->addWidget(diRows);
    auto* doHead = new QHBoxLayout;
    cbDIOCat[1] = header(1, "DO");
    cbEnableDO = new QCheckBox("Enable DO", cbDIO);
    cbEnableDO->setObjectName("cbEnableDO");
    doHead->addWidget(cbDIOCat[1]);
    doHead->addStretch(1);
    doHead->addWidget(cbEnableDO);
    list->addLayout(doHead);
    doRows = new QWidget(cbDIO);
    auto* doGrid = new QGridLayout(doRows);
    doGrid->setContentsMargins(16, 0, 0, 0);
    for (int i = 0; i < kDioMaxDO; ++i) {
        const QString n = QString::number(i + 1);
        const int row = i;
        itDO[i] = new QPushButton(" DO" + n + ":", this);
        itDO[i]->setObjectName("itDO" + n);
        itDO[i]->setStyleSheet("text-align:left;");
        stDO[i] = new QLabel(this);
        stDO[i]->setObjectName("stDO" + n);
        stDO[i]->setAlignment(Qt::AlignCenter);
        sbDO[i] = new QPushButton("On / Off", this);
        sbDO[i]->setObjectName("sbDO" + n);
        sbDO[i]->setCheckable(true);
        // Stays off until SetDIO_Item knows whether this drive's outputs can be forced.
        sbDO[i]->setEnabled(false);
        doGrid->addWidget(itDO[i], row, 0);
        doGrid->addWidget(stDO[i], row, 1);
        // Column 2 stays empty, because an output has no software-control box as an input has.
        doGrid->addWidget(sbDO[i], row, 3);
        connect(sbDO[i], &QPushButton::clicked, this, [this, i] { sbDOClick(i + 1); });
        connect(itDO[i], &QPushButton::clicked, this, [this, i] { ItemClicked(1, i); });
    }
    list->addWidget(doRows);
    list->addStretch(1);  // a folded category leaves its room below
    // The rows of an R7 (14 inputs, 6 outputs) are taller than a laptop's
    // screen: the list scrolls.
    sbDIO = new TContentScrollArea(this);
    // The rows below the list (the function editor's, the jog box, the
    // buttons) keep their room on the screen beside it.
    static_cast<TContentScrollArea*>(sbDIO)->setReserve(QSize(0, 200));
    sbDIO->setObjectName("sbDIO");
    sbDIO->setFrameShape(QFrame::NoFrame);
    sbDIO->setWidgetResizable(true);
        sbDIO->setWidget(cbDIO);
    outer->addWidget(sbDIO, 1);

    auto* edit = new QHBoxLayout;
    cbDIOItem = new QComboBox(this);
    cbDIOItem->setObjectName("cbDIOItem");
    gpAB = new QGroupBox(this);
    gpAB->setObjectName("gpAB");
    auto* ab = new QHBoxLayout(gpAB);
    rbA = new QRadioButton("A", gpAB);
    rbA->setObjectName("rbA");
    rbB = new QRadioButton("B", gpAB);
    rbB->setObjectName("rbB");
    ab->addWidget(rbA);
    ab->addWidget(rbB);
    bbWrite = new QPushButton("OK", this);
    bbWrite->setObjectName("bbWrite");
    edit->addWidget(cbDIOItem, 1);
    edit->addWidget(gpAB);
    edit->addWidget(bbWrite);
    outer->addLayout(edit);
    for (QWidget* w : std::initializer_list<QWidget*>{cbDIOItem, gpAB, bbWrite}) w->setVisible(false);

    cbKeepDIO = new QCheckBox("Keep DI control status when closing this form", this);
    cbKeepDIO->setObjectName("cbKeepDIO");
    outer->addWidget(cbKeepDIO);

    grpbxJog = new QGroupBox("Jog : ", this);
    grpbxJog->setObjectName("grpbxJog");
    auto* jog = new QHBoxLayout(grpbxJog);
    edJogSpd = new QLineEdit("100", grpbxJog);
    edJogSpd->setObjectName("edJogSpd");
    lbJogUnit = new QLabel("rpm", grpbxJog);
    lbJogUnit->setObjectName("lbJogUnit");
    ckJogINV = new QCheckBox("Dir. Invert", grpbxJog);
    ckJogINV->setObjectName("ckJogINV");
    ckForceSvOn = new QCheckBox("Forced Srv ON", grpbxJog);
    ckForceSvOn->setObjectName("ckForceSvOn");
    bbJogP = new QPushButton("<<", grpbxJog);
    bbJogP->setObjectName("bbJogP");
    bbJogN = new QPushButton(">>", grpbxJog);
    bbJogN->setObjectName("bbJogN");
    for (QWidget* w : std::initializer_list<QWidget*>{edJogSpd, lbJogUnit, ckJogINV, ckForceSvOn, bbJogP, bbJogN})
        jog->addWidget(w);
    outer->addWidget(grpbxJog);
    BitBtn1 = new QPushButton("Help", this);
    BitBtn1->setObjectName("BitBtn1");
    outer->addWidget(BitBtn1, 0, Qt::AlignRight);

    tmr1 = new QTimer(this);
    // This is the fastest pace; a tick that finds a poll still running does nothing.
    tmr1->setInterval(250);
    connect(tmr1, &QTimer::timeout, this, [this] { tmr1Timer(); });
    connect(bbStart, &QPushButton::clicked, this, [this] { bbStartClick(); });
    connect(cbEnableDO, &QCheckBox::clicked, this, [this] { cbEnableDOClick(); });
    connect(cbEditDIO, &QCheckBox::clicked, this, [this] { cbEditDIOClick(); });
    connect(bbWrite, &QPushButton::clicked, this, [this] { bbWriteClick(); });
    connect(cbKeepDIO, &QCheckBox::clicked, this, [this] { cbKeepDIOClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(edJogSpd, &QLineEdit::editingFinished, this, [this] { edJogSpdExit(); });
    connect(ckForceSvOn, &QCheckBox::clicked, this, [this] { ckForceSvOnClick(); });
    // The motor is to turn only while the button is held, so pressed and released are used here
    // and not clicked. The direction is 1 or 2 because JogHeld uses 0 for no jog.
    connect(bbJogP, &QPushButton::pressed, this, [this] { JogDown(1); });
    connect(bbJogN, &QPushButton::pressed, this, [this] { JogDown(2); });
    // A held button that lets go (released, or the mouse taken away by a
    // focus change) ends the jog.
    connect(bbJogP, &QPushButton::released, this, [this] { JogUp(); });
    connect(bbJogN, &QPushButton::released, this, [this] { JogUp(); });
    LookNotPolling();
}

// ---------------------------------------------------------------- looks

void TDIO_F::LookNotPolling() {
    // Runs over every row, hidden ones too, so it works before the row counts are known.
    for (QLabel* l : stDI) Look(l, "- - -", "navy", "aqua");
    for (QLabel* l : stDO) Look(l, "- - -", "navy", "aqua");
}

void TDIO_F::LookFailed() {
    // Before the first SetDIO_Item there are no rows to mark as failed, and the cells keep their
    // earlier look.
    if (!ListsBuilt) return;
    for (QLabel* l : stDI) Look(l, "-=====-", "red", "yellow");
    for (QLabel* l : stDO) Look(l, "-=====-", "red", "yellow");
}

void TDIO_F::ShowState() {
    // Bit n-1 of each word belongs to input n: p4_07 = 5 (binary 101) shows DI1 and DI3 as ON and
    // the others as Off.
    for (int n = 1; n <= DICount; ++n) {
        const bool on = (State.p4_07 >> (n - 1)) & 1;
        const bool soft = (State.p3_06 >> (n - 1)) & 1;
        on ? LookOn(stDI[n - 1]) : LookOff(stDI[n - 1]);
        // A set bit in p3_06 puts the input under software control, and only then does its On /
        // Off button work.
        bbDI[n - 1]->setEnabled(soft);
        ckDI[n - 1]->setChecked(soft);
    }
    const bool wide = DioWide(Device);
    for (int n = 1; n <= DOCount; ++n) {
        DioOutputOn(Device, State, n) ? LookOn(stDO[n - 1]) : LookOff(stDO[n - 1]);
        const bool forced = (State.p4_06 >> (n - 1)) & 1;
        // Narrow families take the pressed look from p4_06. Wide ones take it from p4_09, and only
        // while "Enable DO" is checked; otherwise the button keeps its last look.
        if (!wide)
            sbDO[n - 1]->setChecked(forced);
        else if (cbEnableDO->isChecked())
            sbDO[n - 1]->setChecked((State.p4_09 >> (n - 1)) & 1);
    }
}

// ---------------------------------------------------------------- life cycle

void TDIO_F::FormActivate() {
    if (m_closed) return;
    // Makes the first poll read the functions too: tmr1Timer tests PollCounter + 1, here -1, and a
    // negative value counts as due. The reading stays due until a poll has brought the functions.
    PollCounter = -2;
    LoadCaptions(this);
    Suspended = false;
    for (QWidget* w : std::initializer_list<QWidget*>{edJogSpd, ckJogINV, ckForceSvOn}) w->setEnabled(gOnLine.load());
    // The window refuses to work beside the gain tuning panel: it clears its open flag, says why
    // and closes.
    if (GainPanelOpen() || GainControlPanelOn()) {
        SetFormOpen(FormId::DIO, false);
        ShowMsg("DIO FormActivate Failed!: \n" +
                GetMsg("MonState_F", 35, "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!"));
        // Queued for the event loop, so this activation ends before the closing starts. Inside an
        // MDI area the frame around the form must close, or an empty frame would remain.
        QTimer::singleShot(0, this, [this] {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
                sub->close();
            else
                close();
        });
        return;
    }
    // A stop by the user outlasts a change of windows: only the Start button clears StoppedByUser.
    if (!gOnLine || StoppedByUser)
        StopPolling();
    else
        StartPolling();
    // Comes after the start or stop, because it enables the software-control boxes by PollWanted.
    SetDIO_Item();
}

// The timer is left running; its next tick finds PollWanted false and stops it. The answer of a
// poll still under way is dropped by PollDone.
void TDIO_F::FormDeactivate() {
    PollWanted = false;
    // The release of the mouse button may never reach a window that has lost the focus, so the jog
    // ends here.
    if (JogHeld) JogUp();
    if (gScopeRunning.load() != 1) LookNotPolling();
}

// Ends the jog first, then the forced servo, then the software control of the inputs. A failed
// step does not keep the later ones from running; their texts are collected and shown in one box
// at the end. m_closed is set before all this, so the call from the destructor and late poll
// answers change nothing.
void TDIO_F::FormClose() {
    if (m_closed) return;
    m_closed = true;
    tmr1->stop();
    std::string error, failures;
    if (JogHeld && !DioJogStop(Device, error)) failures += error + "\n";
    JogHeld = 0;
    // Gets the same SavedP2_30 that the switching on was given, so that member must not be changed
    // in between.
    if (ServoForced && !DioForceServo(Device, false, SavedP2_30, error)) failures += error + "\n";
    ServoForced = false;
    const bool keypad = Device.DeviceTypeCode() == DEV_KEYPAD_A || Device.DeviceTypeCode() == DEV_KEYPAD_B;
    // The inputs are given back only to a drive whose DI states the window
    // has read: one without those registers has nothing to give back.
    if (gOnLine && !keypad && ListsBuilt && FirstPollDone && !DioRelease(Device, cbKeepDIO->isChecked(), error))
        failures += error + "\n";
    SetFormOpen(FormId::DIO, false);
    if (!failures.empty()) ShowMsg(failures);
}

void TDIO_F::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept();
}

void TDIO_F::changeEvent(QEvent* e) {
    // Covers a window switch while a jog button is down. JogUp clears JogHeld, so a release that
    // still arrives sends no second stop.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && JogHeld) JogUp();
    QWidget::changeEvent(e);
}

void TDIO_F::StartPolling() {
    PollWanted = true;
    // In edit mode only the wish is noted; the timer stays off so that polling does not disturb
    // the editor.
    if (cbEditDIO->isChecked()) return;
    // Drops the pause left by a silent drive, so the first tick may poll at once.
    m_nextPoll = {};
    // The software-control boxes are usable at once, not from the next list rebuild.
    for (int i = 0; i < kDioMaxDI; ++i) ckDI[i]->setEnabled(i < DICount);
    tmr1->start();
    bbStart->setText(Q(Msg(68, "Stop")));
}

// Does not stop the timer itself. PollFailed and cbEditDIOClick do so right after this call;
// otherwise the next tick does.
void TDIO_F::StopPolling() {
    PollWanted = false;
    bbStart->setText(Q(Msg(67, "Start")));
    LookNotPolling();
    for (int i = 0; i < kDioMaxDI; ++i) {
        ckDI[i]->setEnabled(false);
        bbDI[i]->setEnabled(false);
    }
}

void TDIO_F::bbStartClick() {
    if (PollWanted) {
        StoppedByUser = true;
        StopPolling();
    } else {
        StoppedByUser = false;
        Device.Clear();
        StartPolling();
    }
}

// Needs Device, DIFunction and DOFunction set beforehand, as PollDone and EditReadDone do. While
// it runs ListsBuilt is false, which keeps LookFailed from painting rows whose counts are
// changing.
void TDIO_F::SetDIO_Item() {
    ListsBuilt = false;
    const DIO_FAMILY f = DioFamily(Device);
    DICount = f.di;
    DOCount = f.dos;
    DISection = f.diSection;
    DOSection = f.doSection;
    const bool wide = DioWide(Device);
    const auto type = Device.DeviceTypeCode();
    for (int i = 0; i < kDioMaxDI; ++i) {
        const bool shown = i < DICount;
        ckDI[i]->setEnabled(shown && PollWanted);
        if (shown)
            itDI[i]->setText(Q(" DI" + std::to_string(i + 1) + ":" + DioFunctionText(DISection, wide, DIFunction[i])));
    }
    for (int i = 0; i < kDioMaxDO; ++i) {
        const bool shown = i < DOCount;
        // Wide families let outputs be forced only while "Enable DO" is checked; among the others
        // just the types DEV_R and DEV_T allow it.
        sbDO[i]->setEnabled(shown && (wide ? cbEnableDO->isChecked() : (type == DEV_R || type == DEV_T)));
        if (shown)
            itDO[i]->setText(Q(" DO" + std::to_string(i + 1) + ":" + DioFunctionText(DOSection, wide, DOFunction[i])));
    }
    // With extra at 1 the speed counts in steps of 0.001 m/s, so an entry of 1500 means 1.5 m/s.
    lbJogUnit->setText(Device.extra == 1 ? "0~15999 (0.001m/s)" : "rpm");
    UpdatePanels();
    ListsBuilt = true;
}

// Rows within the counts; their state and control columns only outside edit
// mode; a folded category shows none of its rows, and "Enable DO" (32-bit
// families) only beside an open DO category.
void TDIO_F::UpdatePanels() {
    const bool edit = cbEditDIO->isChecked();
    diRows->setVisible(cbDIOCat[0]->isChecked());
    doRows->setVisible(cbDIOCat[1]->isChecked());
    for (int i = 0; i < kDioMaxDI; ++i) {
        itDI[i]->setVisible(i < DICount);
        for (QWidget* w : std::initializer_list<QWidget*>{stDI[i], ckDI[i], bbDI[i]})
            w->setVisible(i < DICount && !edit);
    }
    for (int i = 0; i < kDioMaxDO; ++i) {
        itDO[i]->setVisible(i < DOCount);
        for (QWidget* w : std::initializer_list<QWidget*>{stDO[i], sbDO[i]}) w->setVisible(i < DOCount && !edit);
    }
    cbEnableDO->setVisible(cbDIOCat[1]->isChecked() && DioWide(Device));
}

void TDIO_F::cbDIOCategoryCollapase(int category, bool collapsed) {
    QToolButton* head = cbDIOCat[category == 0 ? 0 : 1];
    {
        // setChecked would emit toggled, which is connected to this very method, and run it a
        // second time.
        const QSignalBlocker block(head);
        head->setChecked(!collapsed);
    }
    head->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    UpdatePanels();
}

// ---------------------------------------------------------------- poll

void TDIO_F::tmr1Timer() {
    // Such a tick is skipped, not queued, so at most one poll is under way.
    if (Suspended || PollRunning) return;
    if (!PollWanted) {
        LookFailed();
        bbStart->setText(Q(Msg(67, "Start")));
        tmr1->stop();
        return;
    }
    const auto type = Device.DeviceTypeCode();
    // On these types polling gives way to a running scope, which has the port. The timer stops
    // before the message, so no further tick can raise a second box while the first is open.
    if ((type == DEV_R || type == DEV_T) && gScopeRunning.load() == 1) {
        LookFailed();
        bbStart->setText(Q(Msg(67, "Start")));
        tmr1->stop();
        ShowMsg(GetGlobalSysMsg(1, "Scope is Running!") + "\n" + GetGlobalSysMsg(104, "Can't get com port control!"));
        return;
    }
    // PollFailed moves this time ahead when the drive is silent; ticks before it do nothing.
    if (std::chrono::steady_clock::now() < m_nextPoll) return;
    // The drive is read on a thread of the pool: the window is served
    // meanwhile, however long the drive takes to answer.
    PollRunning = true;
    // The thread gets its own copy, since the window may change Device while the drive is being
    // read.
    const DeviceID known = Device;
    // The functions are read again on every 200th good poll. PollCounter is 0 after such a reading
    // and 199 polls later stands at 199, so 199 + 1 divides by 200. At 250 ms a tick that is 50
    // seconds or more.
    const bool due = (PollCounter + 1) % 200 == 0 || PollCounter + 1 < 0;
    RunOffThread(
        this, [known, due] { return DioPoll(known, due); }, [this](const DIO_POLL& r) { PollDone(r); });
}

void TDIO_F::PollDone(const DIO_POLL& r) {
    // Cleared before any return, or the timer would skip all its later ticks.
    PollRunning = false;
    // The answer may have been overtaken: with Suspended set the user is changing State right now,
    // and older values would overwrite the change.
    if (m_closed || !PollWanted || Suspended) return;
    if (!r.ok) return PollFailed(r);
    // The caption names the drive that answered.
    setWindowTitle(Q(GetCaption("DIO_F", "Cap", "DIO") + " : " + GetDeviceName(r.fresh)));
    const auto type = r.fresh.DeviceTypeCode();
    // A keypad has no inputs or outputs to show. State, PollCounter and FirstPollDone stay as they
    // are, so FormClose does not take this for a drive that was read.
    if (type == DEV_KEYPAD_A || type == DEV_KEYPAD_B) {
        LookFailed();
        return;
    }
    ++PollCounter;
    // Device changes only together with the codes read from it, so counts, texts and registers
    // keep matching one drive. The rows must be rebuilt before ShowState, which paints by the new
    // counts.
    if (r.functionsRead) {
        Device = r.fresh;
        PollCounter = 0;
        DIFunction = r.di;
        DOFunction = r.dos;
        SetDIO_Item();
    }
    State = r.state;
    lbMode->setText(Q(GetDeviceName(Device) + ":" + ControlModeText(Device, State.p1_01)));
    cbDIOCat[0]->setText(Q(GetCaption("DIO_F", "cbDIO.Category0", "DIO") + " : ") + lbMode->text());
    ShowState();
    // From here on State holds real values. The question in ckDIClick and the release of the
    // inputs in FormClose depend on that.
    FirstPollDone = true;
}

// Tells two kinds of failure apart: a silent drive is asked again after a second with polling left
// on, while any other failure ends polling. A port that is gone gets no message box here.
void TDIO_F::PollFailed(const DIO_POLL& r) {
    if (r.identified) setWindowTitle(Q(GetCaption("DIO_F", "Cap", "DIO") + " : " + GetDeviceName(r.fresh)));
    LookFailed();
    if (r.silent) {
        // Asked again, paced, until it answers or polling is stopped.
        lbMode->setText(QStringLiteral("The drive does not answer! It is asked again."));
        m_nextPoll = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        return;
    }
    PollWanted = false;
    StopPolling();
    tmr1->stop();
    if (r.portGone) {
        // The main window has said it and gone off-line.
        lbMode->setText(QStringLiteral("Polling stopped: the port is gone."));
        return;
    }
    lbMode->setText(QStringLiteral("Polling stopped: the drive's answer failed."));
    ShowMsg("DIO Timer() Error !:\n" + r.error);
}

// ---------------------------------------------------------------- inputs and outputs

void TDIO_F::ckDIClick(int n) {
    // Keeps ticks from starting a poll, and a poll under way from replacing State, while the
    // question may be open.
    Suspended = true;
    // Input 3 gives 1 << 2, the value 4.
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << (n - 1));
    State.p3_06 = ckDI[n - 1]->isChecked() ? (State.p3_06 | bit) : (State.p3_06 & ~bit);
    // Asked only when a poll has really shown the input as ON. Without the question, or with No,
    // it keeps its state when control passes to the software.
    if ((State.p4_07 & bit) && FirstPollDone && askYesNo &&
        askYesNo("DI" + std::to_string(n) + " " + Msg(100, " is ON. Turn off?")))
        State.p4_07 &= static_cast<std::uint16_t>(~bit);
    std::string error;
    DioWriteSoftwareControl(Device, State.p4_07, State.p3_06, error);
    Suspended = false;
}

void TDIO_F::bbDIClick(int n) {
    // Flips one bit and writes the whole word, so the other inputs keep the states last read: with
    // 5 in p4_07, a click on DI1 writes 4.
    State.p4_07 ^= static_cast<std::uint16_t>(1u << (n - 1));
    std::string error;
    if (!DioWriteSoftwareStates(Device, State.p4_07, error)) Log("DI Button OnClick Exception: " + error);
}

void TDIO_F::sbDOClick(int n) {
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << (n - 1));
    // The button is checkable and has already changed when clicked arrives, so isChecked gives the
    // wanted new state.
    State.p4_06 = sbDO[n - 1]->isChecked() ? (State.p4_06 | bit) : (State.p4_06 & ~bit);
    std::string error;
    if (!DioWriteForcedOutputs(Device, State.p4_06, error)) Log("DI SpeedButton OnClick Exception: " + error);
}

void TDIO_F::cbEnableDOClick() {
    // The other families have no such mode; SetDIO_Item enables their buttons by type.
    if (!DioWide(Device)) return;
    for (int i = 0; i < kDioMaxDO; ++i) sbDO[i]->setEnabled(i < DOCount && cbEnableDO->isChecked());
    std::string error;
    DioForcedOutputMode(Device, cbEnableDO->isChecked(), error);
}

// ---------------------------------------------------------------- jog

bool TDIO_F::edJogSpdExit() {
    std::string error;
    // The check works on a copy, so a refused entry leaves the last good JogSpeed in force and
    // puts the cursor back into the field.
    int speed = JogSpeed;
    if (!DioCheckJogSpeed(Device, S(edJogSpd->text()), speed, error)) {
        ShowMsg(error);
        edJogSpd->setFocus();
        return false;
    }
    JogSpeed = speed;
    return true;
}

void TDIO_F::JogDown(int direction) {
    std::string error;
    bool servoOff = false;
    // Set before the start is sent, so that whatever ends the jog from now on finds it marked as
    // held.
    JogHeld = direction;
    if (!DioJogStart(Device, JogSpeed, direction == 1, ckJogINV->isChecked(), servoOff, error)) {
        ShowMsg(error);
        // Even a failed start is followed by a stop, in case the drive took part of it. The test
        // is needed because a release may have ended the jog while the message was shown.
        if (JogHeld) JogUp();
    }
}

void TDIO_F::JogUp() {
    if (!JogHeld) return;
    // Cleared before the stop is sent: release, deactivation and a failed start can all lead here
    // for one jog, and only the first sends the stop.
    JogHeld = 0;
    std::string error;
    // A stop that fails because the jog was refused is not reported; other failures are.
    if (!DioJogStop(Device, error) && GetComm()->GetExceptionCode() != kJogRefusedException) ShowMsg(error);
}

void TDIO_F::ckForceSvOnClick() {
    const bool on = ckForceSvOn->isChecked();
    std::string error;
    if (!DioForceServo(Device, on, SavedP2_30, error)) {
        // Refused: the box shows what the drive still has.
        ckForceSvOn->setChecked(ServoForced);
        ShowMsg(error);
        return;
    }
    // Changes only once the drive has accepted, because FormClose relies on it to decide whether
    // the servo must be let go.
    ServoForced = on;
}

// ---------------------------------------------------------------- editing

void TDIO_F::cbEditDIOClick() {
    const bool edit = cbEditDIO->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cbDIOItem, gpAB, bbWrite}) w->setVisible(edit);
    UpdatePanels();
    // The box is already unchecked here, so StartPolling gets past its edit test and starts the
    // timer.
    if (!edit) {
        StartPolling();
        return;
    }
    // Polling ends before the functions are read, so no new poll competes with that reading for
    // the port.
    PollWanted = false;
    StopPolling();
    tmr1->stop();
    // The functions are read on a thread of the pool; the editor opens with them.
    EditReading = true;
    RunOffThread(
        this,
        [] {
            // Captures nothing of the window: all results travel in this record, and the members
            // are set in EditReadDone.
            DIO_POLL r;
            // The functions are read only from a drive that was identified, and error holds the
            // text of the step that failed.
            r.ok = DioIdentify(r.fresh, r.error) && DioReadFunctions(r.fresh, r.di, r.dos, r.error);
            if (!r.ok)
                if (const auto comm = GetComm()) r.silent = LinkNoAnswer(*comm);
            r.portGone = !r.ok && LinkLossSaid();
            return r;
        },
        [this](const DIO_POLL& r) { EditReadDone(r); });
}

void TDIO_F::EditReadDone(const DIO_POLL& r) {
    EditReading = false;
    // The user may have closed the window or left edit mode while the drive was being read.
    if (m_closed || !cbEditDIO->isChecked()) return;
    if (!r.ok) {
        // Falls back to the normal view without the editor. Polling is not restarted by this path.
        const QSignalBlocker block(cbEditDIO);
        cbEditDIO->setChecked(false);
        for (QWidget* w : std::initializer_list<QWidget*>{cbDIOItem, gpAB, bbWrite}) w->setVisible(false);
        UpdatePanels();
        // A port that is gone is said by the main window, in its own box.
        if (r.portGone) return lbMode->setText(QStringLiteral("Polling stopped: the port is gone."));
        ShowMsg(std::string(r.silent ? "The drive does not answer!" : "") + "\n" + r.error);
        return;
    }
    Device = r.fresh;
    DIFunction = r.di;
    DOFunction = r.dos;
    // Sets the sections and counts for the new Device; ItemClicked needs them to fill the list for
    // DI1, the first item shown.
    SetDIO_Item();
    ItemClicked(0, 0);
    // The editor's row takes room: the window grows for it where it can.
    GrowToContent(this);
}

void TDIO_F::ItemClicked(int category, int index) {
    if (!cbEditDIO->isChecked()) return;
    // Packs both parts into one number: DO3 is category 1, index 2, and gives 102. bbWriteClick
    // splits it again by / 100 and % 100.
    EditItem = category * 100 + index;
    const std::string& section = category == 0 ? DISection : DOSection;
    const bool wide = DioWide(Device);
    cbDIOItem->clear();
    // Codes 0 .. 100 by their texts; a section without texts offers the
    // model's codes bare ("[n]"), as the wizard and the DI/DO sheet do.
    const int entries = DioEntryCount(PsModelOf(Device.DeviceTypeCode()), category == 1);
    for (const std::string& t : FunctionListTexts([&](int c) { return GetSysMsg(section, c, ""); }, 101, entries))
        cbDIOItem->addItem(Q(t));
    int code = 0;
    bool a = false;
    DecodeDioFunction(wide, category == 0 ? DIFunction[index] : DOFunction[index], code, a);
    (a ? rbA : rbB)->setChecked(true);
    // Qt selects the first entry added to an empty list. Clearing that keeps a code without an
    // entry from looking like the first function, and bbWriteClick then gets an empty text.
    cbDIOItem->setCurrentIndex(-1);
    // In wide families only the low byte is the function number, so a code of 257 selects the
    // entry with code 1.
    for (int i = 0; i < cbDIOItem->count(); ++i)
        if (DioEntryCode(S(cbDIOItem->itemText(i))) == (wide ? code % 256 : code)) cbDIOItem->setCurrentIndex(i);
}

void TDIO_F::bbWriteClick() {
    const int category = EditItem / 100, index = EditItem % 100;
    // Guards the arrays below, which are indexed by the parts of EditItem.
    if (category > 1 || (category == 0 && index >= kDioMaxDI) || (category == 1 && index >= kDioMaxDO)) {
        Log("Unknown ITEM");
        return;
    }
    const std::string text = S(cbDIOItem->currentText());
    // The code comes from the entry's text, not from its place in the list, so the list may have
    // gaps; a negative result means the text holds none.
    const int code = DioEntryCode(text);
    if (code < 0) {
        const std::string why = text.empty() ? "Please choose a function first!"
                                             : "The function text \"" + text + "\" holds no code!";
        ShowMsg(Msg(55, "Write Faled!") + " : \n\n" + why);
        return;
    }
    QPushButton* item = category == 0 ? itDI[index] : itDO[index];
    item->setText(Q(text));
    const bool wide = DioWide(Device);
    const std::uint16_t value = EncodeDioFunction(wide, code, rbA->isChecked());
    // Registers are asked for by the number on the screen, counted from 1, while the arrays count
    // from 0.
    const std::uint16_t reg =
        category == 0 ? DiFunctionRegister(Device, index + 1) : DoFunctionRegister(Device, index + 1);
    std::string error;
    if (!DioWriteFunction(reg, value, error)) {
        ShowMsg(Msg(55, "Write Faled!") + " : \n\n" + error);
        return;
    }
    (category == 0 ? DIFunction[index] : DOFunction[index]) = value;
    item->setText(Q(Msg(28, "Not written")));
    // The stored code changes only after a successful write; this call then makes the row text
    // from it anew.
    SetDIO_Item();
}

void TDIO_F::cbKeepDIOClick() {
    // Saved at the click, for the next window to load. FormClose goes by the box itself, so the
    // choice also holds for this window when there is no settings store.
    if (const IniStore settings = IniSettings()) {
        settings->WriteInteger("DIO", "KeepDIO", cbKeepDIO->isChecked() ? 1 : 0);
        settings->Save();
    }
}

void TDIO_F::BitBtn1Click() { OpenHelpTopic(kHelpTopic); }

// ---------------------------------------------------------------- main window

TDIO_F* OpenDIOWindow(TMain_F& main) {
    // The form is deleted when it closes, so the pointer returned here is good only until then.
    TDIO_F* form = OpenActivatedToolWindow<TDIO_F>(main, FormId::DIO);
    FitToolWindow(form);
    return form;
}

void ConnectDIO(TMain_F& main) {
    // The hook is stored in main itself and keeps only a reference to it.
    main.openDIO = [&main] { OpenDIOWindow(main); };
}

}  // namespace kivo
