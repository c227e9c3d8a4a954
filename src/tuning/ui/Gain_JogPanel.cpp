// The gain window's control panel (servo, alarm, jog, ramp download, monitor
// tick, two-position test, Set J), the transfers between the drive and the
// two columns, and the T drive's on-line auto tuning page.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "params/Datatype.h"
#include "params_ui/ParaForm.h"
#include "platform/text/TextUtil.h"
#include "shell/DevFlags.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"
#include "tuning/GainTransfer.h"
#include "tuning/TuningState.h"
#include "tuning/ui/Gain_Jog.h"
#include "tuning/ui/Fit.h"

namespace kivo {

// The default asks through a message box over the active window. The result is compared with Yes,
// so closing the box or pressing Escape counts as No.
std::function<bool(const std::string&, const std::string&)> TGain_Jog_F::askYesNo = [](const std::string& text,
                                                                                       const std::string& caption) {
    return QMessageBox::question(QApplication::activeWindow(), Q(caption), Q(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
};
// Empty until it is installed, so callers test it before calling; an empty function counts as no
// monitor running.
std::function<bool()> TGain_Jog_F::monitorRunning;

namespace {

constexpr const char* kSection = "Gain_Jog_F";

std::string Text(const QLineEdit* e) { return S(e->text()); }

QString Msg(int id, const char* def) { return Q(GetFormMsg(kSection, id, def)); }

// Ends a jog when its button loses the mouse or is hidden.
class CJogGuard : public QObject {
public:
    CJogGuard(TGain_Jog_F* w, QObject* parent) : QObject(parent), m_w(w) {}
    // The filter only watches: each event still goes on to the button. Several of these events can
    // arrive for one jog, and they also arrive when no jog runs, which JogStop answers by
    // returning at once.
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Hide:
        case QEvent::FocusOut:
        case QEvent::UngrabMouse:
        // The monitor tick disables the jog buttons when the servo is off or the drive cannot be
        // read. A button disabled while it is held down comes through here, so the jog is ended
        // then too.
        case QEvent::EnabledChange: m_w->JogStop(); break;
        default: break;
        }
        return QObject::eventFilter(o, e);
    }

private:
    TGain_Jog_F* m_w;
};

}  // namespace

// ---------------------------------------------------------------- building

void TGain_Jog_F::BuildPanel(QWidget*) {
    // The timers and cbP247 are used further down for connections and sizing, so they have to
    // exist before this runs.
    auto* g = new QGridLayout(GroupBoxPanel);
    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), GroupBoxPanel);
        l->setObjectName(name);
        return l;
    };
    auto edit = [this](const char* name, const char* text) {
        auto* e = new QLineEdit(QString::fromUtf8(text), GroupBoxPanel);
        e->setObjectName(name);
        e->setMaximumWidth(80);
        // The minimum follows the font in use, so a larger font does not cut off the number.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 14);  // five digits whole
        return e;
    };
    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), GroupBoxPanel);
        b->setObjectName(name);
        return b;
    };
    bbServoON = button("bbServoON", "Servo ON/OFF");
    stServoON = label("stServoON", "Servo Off");
    stServoON->setAlignment(Qt::AlignCenter);
    stServoON->setAutoFillBackground(true);
    bbAlmRst = button("bbAlmRst", "Alarm Reset");
    stAlarm = label("stAlarm", "No Alarm");
    stAlarm->setAlignment(Qt::AlignCenter);
    stAlarm->setAutoFillBackground(true);
    lbAcc = label("lbAcc", "Acc. Time");
    edAcc = edit("edAcc", "200");
    StaticText2 = label("StaticText2", "(1~100)");
    lbDec = label("lbDec", "Dec. Time");
    edDec = edit("edDec", "200");
    lbScure = label("lbScure", "S-Curve");
    edSCurve = edit("edSCurve", "20");
    StaticText4 = label("StaticText4", "(1~100)");
    lbJogSpeed = label("lbJogSpeed", "Jog Speed");
    edJogSpd = edit("edJogSpd", "200");
    bbDnPara = button("bbDnPara", "Download ");
    bbJogN = button("bbJogN", "<< JOG");
    bbJogP = button("bbJogP", "JOG >>");
    lbPosCap = label("lbPosCap", "Position");
    stNowRev = label("stNowRev", "");
    stNowPulse = label("stNowPulse", "");
    bbPt1 = button("bbPt1", "Pt. 1");
    stRev1 = label("stRev1", "");
    stPulse1 = label("stPulse1", "");
    bbPt2 = button("bbPt2", "Pt. 2");
    stRev2 = label("stRev2", "");
    stPulse2 = label("stPulse2", "");
    auto* lbDelay = label("lbPrDelay", "Delay (ms)");
    edPrDelay = edit("edPrDelay", "500");
    bbPrStart = button("bbPrStart", "S&tart");
    auto* lbJL = label("lbJL", "JL / Jm");
    stJL = label("stJL", "--");
    bbExp_J = button("bbExp_J", "Set  &J");
    Label5 = label("Label5", "");
    // Stays hidden; the monitor tick and the auto tuning timer write their internal state into it
    // as a diagnostic line.
    Label5->hide();
    StaticText2->hide();
    StaticText4->hide();
    // The pulse labels belong to the R family alone. Opening the panel shows them again when such
    // a drive is found.
    stPulse1->hide();
    stPulse2->hide();
    int r = 0;
    g->addWidget(bbServoON, r, 0);
    g->addWidget(stServoON, r, 1, 1, 2);
    ++r;
    g->addWidget(bbAlmRst, r, 0);
    g->addWidget(stAlarm, r, 1, 1, 2);
    ++r;
    g->addWidget(lbAcc, r, 0);
    g->addWidget(edAcc, r, 1);
    g->addWidget(StaticText2, r, 2);
    ++r;
    g->addWidget(lbDec, r, 0);
    g->addWidget(edDec, r, 1);
    ++r;
    g->addWidget(lbScure, r, 0);
    g->addWidget(edSCurve, r, 1);
    g->addWidget(StaticText4, r, 2);
    ++r;
    g->addWidget(lbJogSpeed, r, 0);
    g->addWidget(edJogSpd, r, 1);
    g->addWidget(bbDnPara, r, 2);
    ++r;
    g->addWidget(bbJogN, r, 0);
    g->addWidget(bbJogP, r, 1, 1, 2);
    ++r;
    g->addWidget(lbPosCap, r, 0);
    g->addWidget(stNowRev, r, 1);
    g->addWidget(stNowPulse, r, 2);
    ++r;
    g->addWidget(bbPt1, r, 0);
    g->addWidget(stRev1, r, 1);
    g->addWidget(stPulse1, r, 2);
    ++r;
    g->addWidget(bbPt2, r, 0);
    g->addWidget(stRev2, r, 1);
    g->addWidget(stPulse2, r, 2);
    ++r;
    g->addWidget(lbDelay, r, 0);
    g->addWidget(edPrDelay, r, 1);
    g->addWidget(bbPrStart, r, 2);
    ++r;
    g->addWidget(lbJL, r, 0);
    g->addWidget(stJL, r, 1);
    g->addWidget(bbExp_J, r, 2);
    ++r;
    g->addWidget(Label5, r, 0, 1, 3);
    // Nothing that moves the motor can be pressed before the first good monitor tick has reported
    // the servo state. From then on tmrMonitorTimer decides about these buttons.
    for (QPushButton* b : {bbJogP, bbJogN, bbPt1, bbPt2, bbPrStart, bbAlmRst}) b->setEnabled(false);

    connect(bbServoON, &QPushButton::clicked, this, [this] { bbServoONClick(); });
    connect(bbAlmRst, &QPushButton::clicked, this, [this] { bbAlmRstClick(); });
    // The jog speed is checked once, when editing ends. The three fields below use textEdited,
    // which fires at each keystroke of the user but not on setText, so code that fills them has to
    // set the Panel field itself.
    connect(edJogSpd, &QLineEdit::editingFinished, this, [this] { edJogSpdExit(); });
    connect(edAcc, &QLineEdit::textEdited, this, [this] { edPanelChange(edAcc, Panel.PanelAcc); });
    connect(edDec, &QLineEdit::textEdited, this, [this] { edPanelChange(edDec, Panel.PanelDec); });
    connect(edSCurve, &QLineEdit::textEdited, this, [this] { edPanelChange(edSCurve, Panel.PanelSCurve); });
    connect(bbDnPara, &QPushButton::clicked, this, [this] { bbDnParaClick(); });
    // Pressed and released are used instead of clicked, because the motor is to run only while the
    // button is held.
    connect(bbJogP, &QPushButton::pressed, this, [this] { JogPress(true); });
    connect(bbJogN, &QPushButton::pressed, this, [this] { JogPress(false); });
    connect(bbJogP, &QPushButton::released, this, [this] { JogStop(); });
    connect(bbJogN, &QPushButton::released, this, [this] { JogStop(); });
    // One filter serves both buttons. It is a child of the window and is deleted with it.
    auto* guard = new CJogGuard(this, this);
    bbJogP->installEventFilter(guard);
    bbJogN->installEventFilter(guard);
    connect(bbPt1, &QPushButton::clicked, this, [this] { bbPtClick(1); });
    connect(bbPt2, &QPushButton::clicked, this, [this] { bbPtClick(2); });
    connect(bbPrStart, &QPushButton::clicked, this, [this] { bbPrStartClick(); });
    connect(bbExp_J, &QPushButton::clicked, this, [this] { bbExp_JClick(); });
    connect(tmrMonitor, &QTimer::timeout, this, [this] { tmrMonitorTimer(); });
    connect(tmrPr, &QTimer::timeout, this, [this] { tmrPrTimer(); });
    connect(TimerMonJ, &QTimer::timeout, this, [this] { TimerMonJTimer(); });
    cbP247->view()->setMinimumWidth(360);
}

// Builds the page with its start values only. What the drive holds is filled in by
// pgctlMethodChange when the page is chosen.
void TGain_Jog_F::BuildOnLinePage() {
    auto* v = new QVBoxLayout(tabOn_Line);
    auto* grid = new QGridLayout;
    v->addLayout(grid);
    // The edit pointer is taken by reference, so each call also sets the matching member of the
    // window.
    auto row = [&](int r, const char* labelName, const char* caption, QLineEdit*& e, const char* name,
                   const char* start, const char* range) {
        auto* l = new QLabel(caption, tabOn_Line);
        l->setObjectName(labelName);
        e = new QLineEdit(start, tabOn_Line);
        e->setObjectName(name);
        e->setMaximumWidth(60);
        grid->addWidget(l, r, 0);
        grid->addWidget(e, r, 1);
        grid->addWidget(new QLabel(range, tabOn_Line), r, 2);
    };
    row(0, "lbTurn", "Turn :", edTurn, "edTurn", "2", "Rev   (1~3)");
    row(1, "lbFreq", "Freq. :", edFreq, "edFreq", "3", "Hz    (1~10)");
    row(2, "lbTime", "Time :", edTime, "edTime", "10", "sec  (1~60)");
    gbBandwidthSet = new QGroupBox("Assign Bandwidth", tabOn_Line);
    gbBandwidthSet->setObjectName("gbBandwidthSet");
    auto* bwl = new QVBoxLayout(gbBandwidthSet);
    ckAssignBW0 = new QRadioButton("Assign By Drive", gbBandwidthSet);
    ckAssignBW0->setObjectName("ckAssignBW0");
    ckAssignBW0->setChecked(true);
    ckAssignBW = new QRadioButton("Assign Band-Width using P2-31 :", gbBandwidthSet);
    ckAssignBW->setObjectName("ckAssignBW");
    cbxP2_31 = new QComboBox(gbBandwidthSet);
    cbxP2_31->setObjectName("cbxP2_31");
    // The position in the table is the P2-31 value, so the combo's index can be read and written
    // as that parameter without conversion.
    static const int kBw[16] = {10, 15, 20, 25, 30, 35, 45, 55, 65, 80, 100, 120, 145, 170, 205, 250};
    // The index is shown as one hex digit, as the parameter is. For i = 10 the entry starts with
    // "A" and names kBw[10], which is 100.
    for (int i = 0; i < 16; ++i)
        cbxP2_31->addItem(QString("%1 --> B.W. = %2 Hz").arg(i, 1, 16).arg(kBw[i]).toUpper().replace("B.W.", "B.W."));
    cbxP2_31->setEnabled(false);
    bwl->addWidget(ckAssignBW0);
    bwl->addWidget(ckAssignBW);
    bwl->addWidget(cbxP2_31);
    v->addWidget(gbBandwidthSet);
    gbP232 = new QGroupBox("P2-32", tabOn_Line);
    gbP232->setObjectName("gbP232");
    auto* xl = new QHBoxLayout(gbP232);
    rbX1 = new QRadioButton("P2-32 X=1", gbP232);
    rbX1->setObjectName("rbX1");
    rbX2 = new QRadioButton("P2-32 X=2", gbP232);
    rbX2->setObjectName("rbX2");
    xl->addWidget(rbX1);
    xl->addWidget(rbX2);
    gbP232->hide();
    v->addWidget(gbP232);
    bbWriteNow = new QPushButton("Write Now", tabOn_Line);
    bbWriteNow->setObjectName("bbWriteNow");
    v->addWidget(bbWriteNow);
    v->addStretch(1);
    tmrWaitBTuneOK = new QTimer(this);
    tmrWaitBTuneOK->setObjectName("tmrWaitBTuneOK");
    // This interval is also a unit of calculation: the progress bar's maximum is the tuning time
    // divided by it, and TuneTick is told it at each tick. The timer is started only when a tuning
    // run has begun.
    tmrWaitBTuneOK->setInterval(250);
    connect(ckAssignBW0, &QRadioButton::clicked, this, [this] { ckAssignBW0Click(); });
    connect(ckAssignBW, &QRadioButton::clicked, this, [this] { ckAssignBWClick(); });
    connect(bbWriteNow, &QPushButton::clicked, this, [this] { bbWriteNowClick(); });
    connect(tmrWaitBTuneOK, &QTimer::timeout, this, [this] { tmrWaitBTuneOKTimer(); });
}

// ---------------------------------------------------------------- opening and closing the panel

void TGain_Jog_F::cbxEnabelPanelClick() {
    // Message boxes run an event loop, and SayFailure can lead back here through ReleasePanel. The
    // guard makes such a nested call return at once, so opening and closing never overlap.
    if (m_panelGuard) return;
    m_panelGuard = true;
    if (cbxEnabelPanel->isChecked()) {
        // The "In Drive" column is filled first, while the panel has not yet set up the drive for
        // its own use.
        bbUploadClick();
        // The stage reached, appended to a failure as "at=": 1 while the link is being locked, 3
        // from the panel's setup on, 0 for the checks before and between. A failed Setup therefore
        // ends in " at=3".
        int step = 0;
        bool locked = false;
        try {
            if (monitorRunning && monitorRunning())
                throw KivoError(GetFormMsg(kSection, 22, "Status Monitor is running, please close it first!"));
            step = 1;
            // The link stays locked from here until the panel is set up, so no other user of it
            // gets in between identifying the drive, checking P1-33 and changing the drive's mode.
            if (!LockCom(COMLOCK_GAIN_JOG)) throw KivoError(gLastError.get());
            locked = true;
            step = 0;
            DeviceID dev;
            ReadDriveDevice(dev);
            if (PanelFamilyOf(dev) == PF_R) {
                // R drives with firmware below 1010 are refused, unless gCtlPanelEnable lifts the
                // check. For example 1009 throws and 1010 passes.
                if (dev.firmware < 1010 && !gCtlPanelEnable.load())
                    throw KivoError("Version " + std::to_string(dev.firmware) + ":" +
                                    GetFormMsg(kSection, 4, "This version doesn't support Control Panel !"));
                std::uint16_t p133 = 0;
                // The address carries the parameter number: the high byte 0x01 is the group and
                // the low byte 0x21 is 33, which gives P1-33. A value other than 0 refuses the
                // panel.
                if (!GetComm()->Read_N(0x0121, 1, &p133)) throw KivoError(gLastError.get());
                if (p133 != 0)
                    throw KivoError(GetFormMsg(kSection, 23,
                                               "It's required that P1-33 must be 0(Absolute position command) to "
                                               "enable Gain Control Panel!"));
                // An R position is shown as revolutions and pulses side by side, so the revolution
                // labels are made narrow to leave room. The other families show one number and get
                // the wider labels.
                stNowRev->setFixedWidth(70);
                stRev1->setFixedWidth(70);
                stRev2->setFixedWidth(70);
                stPulse1->show();
                stPulse2->show();
                stNowPulse->show();
            } else {
                stNowRev->setFixedWidth(144);
                stRev1->setFixedWidth(125);
                stRev2->setFixedWidth(125);
                stPulse1->hide();
                stPulse2->hide();
                stNowPulse->hide();
            }
            SelectMachineType(dev);
            // Panel has to know the drive before its defaults are set, and the edits are then
            // filled from those defaults.
            Panel.TargetDevice = dev;
            Panel.InitPanelDefaults();
            edAcc->setText(QString::number(Panel.PanelAcc));
            edDec->setText(QString::number(Panel.PanelDec));
            edSCurve->setText(QString::number(Panel.PanelSCurve));
            edJogSpd->setText("200");
            if (PanelFamilyOf(dev) == PF_T7) {
                lbPosCap->setText(Q(GetCaption(kSection, "lbPosCap_1", "")));
                // setText does not fire textEdited, so PanelAcc is set along with the text;
                // otherwise the field and the edit would disagree until the user typed something.
                edAcc->setText("100");
                Panel.PanelAcc = 100;
                StaticText2->show();
                StaticText4->show();
                // T7 drives take one time for both ramps, so the deceleration row disappears and
                // the remaining caption names both.
                lbDec->hide();
                edDec->hide();
                lbAcc->setText(Msg(121, "Acc. / Dec. Time"));
            } else {
                lbDec->show();
                edDec->show();
                StaticText2->hide();
                StaticText4->hide();
                lbAcc->setText(Msg(120, "Acc. Time"));
            }
            step = 3;
            // Setup reports the motor's row here. When it stays at -1 no row was found and the
            // motor combo keeps its selection.
            int row = -1;
            const bool set = Panel.Setup(row);
            // The notice is logged before the result is tested, so it is kept even when the setup
            // failed.
            if (!Panel.Notice.empty()) AppendErrMsg(Panel.Notice);
            if (!set) throw KivoError(gLastError.get());
            if (row >= 0) cbMotorType->setCurrentIndex(row);
            // Forgets what the two state labels show, so the first tick writes them even if servo
            // and alarm are the same as when the panel was last open.
            m_servoShownOnce = m_alarmShownOnce = false;
            tmrMonitor->start(300);
            gGainPanelClosed = 0;
            gGainPanelOn = 1;
            Panel.TeachChanged = true;
            GroupBoxPanel->setVisible(true);
            SetFormWidth(831, 810);  // room for the panel's rows beside the results
            UnlockCom();
        } catch (const std::exception& e) {
            // The lock is given back before the failure is shown, since a message box may stay
            // open for a long time. The box is unticked before that as well, so that ReleasePanel,
            // should SayFailure reach it, finds nothing to close.
            if (locked) UnlockCom();
            cbxEnabelPanel->setChecked(false);
            gGainPanelOn = 0;
            SayFailure(std::string(e.what()) + " at=" + std::to_string(step));
        }
    } else {
        // Both timers stop first, so that no monitor tick or test step talks to the drive while it
        // is being restored.
        tmrMonitor->stop();
        tmrPr->stop();
        JogStop();
        // Test stop, jog stop, servo off, then the restore.
        std::string err;
        // The text is put together at once, because a later call may replace gLastError. It is
        // shown only after the window's own state has been put right, so a failed restore still
        // leaves the panel closed.
        if (!Panel.Shutdown())
            err = GetFormMsg(kSection, 2, "Restore Mode and Parameters Failed !") + "\n" +
                  GetFormMsg(kSection, 3, "Please Check Parameters manually") + "\n\n\n" + gLastError.get();
        bbPrStart->setText("S&tart");
        EnablePanelInputs(true);
        gGainPanelClosed = 1;
        gGainPanelOn = 0;
        bbFFT->setEnabled(true);
        if (!err.empty()) SayFailure(err);
        GroupBoxPanel->hide();
    }
    m_panelGuard = false;
}

// Safe to call at any time: before the form is built or with the panel closed it does nothing.
// setChecked emits no clicked signal, so the closing branch of the handler is run directly.
void TGain_Jog_F::ReleasePanel() {
    if (!cbxEnabelPanel || !cbxEnabelPanel->isChecked()) return;
    cbxEnabelPanel->setChecked(false);
    cbxEnabelPanelClick();
}

void TGain_Jog_F::SayFailure(const std::string& text) {
    // While the program is on-line a former loss is over, so the next one may be announced in a
    // box again.
    if (gOnLine.load()) m_lossSaid = false;
    if (LinkLossSaid() || m_lossSaid) return AppendErrMsg(text);
    // Asking the drive separates the two cases: one that still answers has merely refused a
    // request, and that is a plain message without going off-line.
    if (DriveAnswers()) return ShowMsg(text);
    // The read on the way found the port gone: the main window says so.
    if (LinkLossSaid()) return AppendErrMsg(text);
    // The shared pointer keeps the link object alive while its port and station are put into the
    // text.
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    std::string drive = gDevice.family ? GetDeviceName(gDevice) + " " : std::string();
    // PortIndex counts from zero, so an index of 2 is shown as COM3.
    drive += "(COM" + std::to_string(comm->PortIndex + 1) + ", station " + std::to_string(comm->Station) + ")";
    m_lossSaid = true;
    ShowMsg(text + "\n\n" + drive + ": " +
            GetFormMsg(kSection, 135, "The drive does not answer!  Switch to off-line!"));
    // Off-line as the main window goes there; what the panel can no longer
    // give back stays owed to this drive.
    if (TMain_F* main = MainForm()) main->OnGoOffline();
    // Has to be false before the panel is released. SayFailure clears m_lossSaid whenever the
    // program is on-line, so a restore that fails inside ReleasePanel could otherwise raise a
    // second box for the same loss.
    gOnLine = false;
    AbortTuning();
    ReleasePanel();
}

// ---------------------------------------------------------------- servo, alarm, jog

bool TGain_Jog_F::SetServoOn(bool on) {
    // Set by Panel when switching the servo also ended a running two-position test. The start
    // button and the inputs then have to return to their idle state, whether or not the switching
    // itself succeeded.
    bool stopped = false;
    const bool ok = Panel.SetServoOn(on, stopped);
    if (stopped) {
        bbPrStart->setText("Start");
        EnablePanelInputs(true);
    }
    if (!ok) ShowMsg(gLastError.get());
    return ok;
}

// Called at each monitor tick, so the label is restyled only on a change. m_servoShownOnce forces
// the first write; without it an initial "off" would equal the member's start value and be
// skipped.
void TGain_Jog_F::ShowServoState(bool on) {
    if (m_servoShownOnce && on == m_servoShown) return;
    m_servoShownOnce = true;
    m_servoShown = on;
    stServoON->setText(on ? "Servo ON" : "Servo Off");
    stServoON->setStyleSheet(on ? "background: yellow; color: red" : "background: navy; color: lime");
}

// Works like ShowServoState: only a changed code, or the first one after the panel opens, touches
// the label.
void TGain_Jog_F::ShowAlarmState(std::int16_t code) {
    if (m_alarmShownOnce && code == m_alarmShown) return;
    m_alarmShownOnce = true;
    m_alarmShown = code;
    if (code != 0) {
        // The code is shown as at least three hex digits, so 0x14 becomes "AL014". The cast to
        // unsigned keeps a code with its top bit set from being printed with a minus sign.
        stAlarm->setText(QString("AL%1").arg(static_cast<std::uint16_t>(code), 3, 16, QChar('0')).toUpper());
        stAlarm->setStyleSheet("background: yellow; color: red");
    } else {
        stAlarm->setText("No Alarm");
        stAlarm->setStyleSheet("background: navy; color: lime");
    }
}

void TGain_Jog_F::bbServoONClick() {
    if (!LockCom(COMLOCK_GAIN_JOG)) return ShowMsg(gLastError.get());
    // Bit 0 of the input word is the servo request last made, so the button asks for the opposite:
    // with the bit at 0 the servo goes on, with 1 it goes off.
    SetServoOn((Panel.SoftInputWord & 1) == 0);
    UnlockCom();
}

void TGain_Jog_F::bbAlmRstClick() { Panel.AlarmReset(); }

// Runs when the field is left or Enter is pressed. 1 to 3000 is taken over; 3001 and "abc" are
// refused with different messages, and PanelSpeed keeps its last good value.
void TGain_Jog_F::edJogSpdExit() {
    const std::string t = Trim(Text(edJogSpd));
    const std::optional<std::int64_t> v = DecimalInteger(t);
    if (v && *v >= 1 && *v <= 3000) {
        Panel.PanelSpeed = static_cast<int>(*v);
        return;
    }
    const QString text = v ? Msg(49, "Jog speed out of range ! ( 1 ~ 3000 )")
                           : Q(t) + Msg(50, " is Not a Correct Speed !") + " : (1~3000)";
    // The good speed goes back into the edit before the box appears. The box takes the focus,
    // which can end the editing again, and this second check then finds a valid number.
    edJogSpd->setText(QString::number(Panel.PanelSpeed));
    edJogSpd->setFocus();
    ShowMsg(S(text));
}

// Runs at each keystroke, so an empty field is passed over. Anything that does not fit 16 signed
// bits is refused and the field keeps its previous value: typing 40000 leaves it at 4000, from the
// keystroke before.
void TGain_Jog_F::edPanelChange(QLineEdit* e, int& field) {
    const std::string t = Trim(Text(e));
    if (t.empty()) return;  // being typed
    const std::optional<std::int64_t> v = DecimalInteger(t);
    if (!v || *v < -32768 || *v > 32767) {
        e->setFocus();
        ShowMsg(t + S(Msg(50, " input error!")));
        return;
    }
    field = static_cast<int>(*v);
}

void TGain_Jog_F::JogPress(bool forward) {
    if (!Panel.JogPress(forward)) {
        // The reason is copied first, because JogStop talks to the drive and may replace
        // gLastError.
        const std::string text = gLastError.get();
        JogStop();
        SayFailure(text);
    }
}

// Reached from the released signal, the button guard, a failed start and the closing of the panel,
// so one jog may be stopped more than once.
void TGain_Jog_F::JogStop() {
    // A release that failed was reported once; the box it raised takes the
    // focus, which ends up here again. The monitor tick writes the release
    // when the drive answers again.
    if (!Panel.JogActive || Panel.JogReleaseFailed) return;
    if (!Panel.JogRelease())
        SayFailure(GetFormMsg(kSection, 134, "The jog could not be stopped!") + "\n" + gLastError.get());
}

void TGain_Jog_F::bbDnParaClick() {
    // The captions are passed as they stand on the form, so for a T7 drive the first one is the
    // combined acceleration and deceleration text.
    PANEL_LABELS labels;
    labels.acc = S(lbAcc->text());
    labels.scurve = S(lbScure->text());
    labels.speed = S(lbJogSpeed->text());
    if (!Panel.DownloadParams(Text(edAcc), Text(edDec), Text(edSCurve), Text(edJogSpd), labels))
        return ShowMsg(gLastError.get());
    // Outside the T7 family a download also puts the test delay at 0. StartTest is handed this
    // function as a callback, which is why it can return a delay text to be shown afterwards.
    if (Panel.Family() != PF_T7) edPrDelay->setText("0");
}

void TGain_Jog_F::tmrMonitorTimer() {
    // A message box raised during a tick keeps the timers running, so a tick that comes in
    // meanwhile is dropped.
    if (m_tickBusy) return;
    // Another owner (a running capture) holds the link: this tick is skipped.
    if (gComLockOwner.load() != 0 && !ComLockedByThisThread()) return;
    m_tickBusy = true;
    PANEL_TICK t;
    const bool r = Panel.Family() == PF_R;
    if (Panel.Tick(t)) {
        ShowAlarmState(t.alarm);
        ShowServoState(t.servoOn);
        stNowRev->setText(QString::number(t.shownPos));
        if (r) stNowPulse->setText(QString::number(Panel.NowPulse));
        stJL->setText(QString::number(Panel.EstInertia, 'f', 1));
        // Moving the motor is offered only with the servo on. If it drops out during a jog,
        // disabling the held button makes the guard stop the jog.
        for (QPushButton* b : {bbJogP, bbJogN, bbPt1, bbPt2, bbPrStart}) b->setEnabled(t.servoOn);
        // The FFT analyser is not available while a two-position test runs; closing the panel
        // enables it again in any case.
        bbFFT->setEnabled(gPrTestRunning.load() == 0);
        bbAlmRst->setEnabled(Panel.AlarmPresent);
        Label5->setText(QString("ALE=%1%2, bServoON=%3, bPr_State=%4, bPr_Cmd=%5, tmrPr->Enabled=%6")
                            .arg(t.alarm)
                            .arg((r ? ", P6-37=" : ", State=") + QString::number(t.state))
                            .arg(t.servoOn ? 1 : 0)
                            .arg(gPrTestRunning.load())
                            .arg(Panel.SoftPrActive ? 1 : 0)
                            .arg(tmrPr->isActive() ? 1 : 0));
    } else {
        // A failed read leaves no old numbers standing as if they were current. The jog and teach
        // buttons are disabled, while bbPrStart keeps its state.
        stJL->setText("--");
        stNowRev->setText("Error");
        stNowPulse->setText("Error");
        for (QPushButton* b : {bbJogP, bbJogN, bbPt1, bbPt2}) b->setEnabled(false);
    }
    m_tickBusy = false;
}

// ---------------------------------------------------------------- two-position test

void TGain_Jog_F::bbPtClick(int point) {
    // The point is taught first and the labels are then filled from Panel, so they show what was
    // stored.
    Panel.Teach(point);
    QLabel* rev = point == 1 ? stRev1 : stRev2;
    QLabel* pulse = point == 1 ? stPulse1 : stPulse2;
    const std::int32_t pos = point == 1 ? Panel.TeachPos1 : Panel.TeachPos2;
    switch (Panel.Family()) {
    case PF_R:
        rev->setText(QString::number(point == 1 ? Panel.TeachRev1 : Panel.TeachRev2));
        pulse->setText(QString::number(point == 1 ? Panel.TeachPulse1 : Panel.TeachPulse2));
        break;
    // Whole division drops the rest: a position of 100 is shown as 3.
    case PF_T7: rev->setText(QString::number(pos / 32)); break;
    default: rev->setText(QString::number(pos)); break;
    }
}

void TGain_Jog_F::bbPrStartClick() {
    // While the scope runs, the test must not take the link lock itself, so Panel is told to start
    // or stop without it.
    const bool takeLock = gScopeRunning.load() == 0;
    // Either flag means that a test is under way, and the same button then stops it. If the stop
    // fails, the button keeps reading "Stop" and the inputs stay disabled, so it can be pressed
    // again.
    if (gPrTestRunning.load() || Panel.SoftPrActive) {
        if (!Panel.StopTest(takeLock, gScopeRunning.load() != 0)) return ShowMsg(gLastError.get());
        bbPrStart->setText("S&tart");
        EnablePanelInputs(true);
        return;
    }
    std::string shown;
    // The delay text is read before the call, so the callback's change of that edit does not alter
    // what StartTest receives. A text returned in shown replaces the one in the edit.
    if (!Panel.StartTest(
            Text(edPrDelay), takeLock, [this] { bbDnParaClick(); }, shown))
        return ShowMsg(gLastError.get());
    if (!shown.empty()) edPrDelay->setText(Q(shown));
    // Only the R family's test is stepped from here, by tmrPr. The first step comes after 10 ms;
    // tmrPrTimer then sets the time to the next one.
    if (Panel.Family() == PF_R) tmrPr->start(10);
    bbPrStart->setText("Stop");
    EnablePanelInputs(false);
}

void TGain_Jog_F::tmrPrTimer() {
    if (m_prBusy) return;
    m_prBusy = true;
    // The delay between the points is the default wait, and RStep may put another one in its
    // place. When RStep returns false the test is over, and the button and the inputs go back to
    // idle.
    int next = Panel.PrDelayMs;
    if (!Panel.RStep(next)) {
        tmrPr->stop();
        bbPrStart->setText("S&tart");
        EnablePanelInputs(true);
    } else {
        // An interval of 0 would fire at each pass of the event loop and a negative one is not
        // valid, so 1 ms is the least.
        tmrPr->setInterval(std::max(1, next));
    }
    m_prBusy = false;
}

void TGain_Jog_F::bbExp_JClick() {
    edJ_Ratio->setText(stJL->text());
    std::string t = Trim(S(stJL->text()));
    // A decimal comma is turned into a point, which strtod expects.
    for (char& c : t)
        if (c == ',') c = '.';
    char* end = nullptr;
    const double j = std::strtod(t.c_str(), &end);
    // The whole text must be a number, so "--" from a failed tick leaves the bandwidth alone. The
    // limit of -1 keeps the divisor positive. A ratio of 5.0 gives 300 / 6 = 50, and 2.5 gives
    // 85.71, cut to 85.
    if (!t.empty() && end == t.c_str() + t.size() && j > -1)
        edBW->setText(QString::number(static_cast<int>(std::trunc(300 / (j + 1)))));
    // The gains are computed from the new ratio and bandwidth before SetJ is sent to the drive, so
    // both edits have to be filled by now.
    bbComputeClick();
    if (!Panel.SetJ()) ShowMsg(gLastError.get());
}

// ---------------------------------------------------------------- transfers

void TGain_Jog_F::ShowDriveValues(std::uint32_t mask, bool blankOthers) {
    // Bit s of the mask stands for slot s: a mask of 5 shows slots 0 and 2.
    auto has = [&](int s) { return (mask >> s & 1u) != 0; };
    auto show = [&](QLabel* l, int s) {
        if (has(s))
            l->setText(QString::number(DriveValues[static_cast<std::size_t>(s)]));
        else if (blankOthers)
            l->clear();
    };
    // This text depends on the machine type chosen in the form as well as on the value, so the
    // type has to be selected before the column is filled, as bbUploadClick does.
    if (has(SLOT_P1_37))
        stC1_37->setText(Q(P137Text(cbMacType->currentIndex(), DriveValues[SLOT_P1_37])));
    else if (blankOthers)
        stC1_37->clear();
    show(stC2_00, SLOT_P2_00);
    show(stC2_02, SLOT_P2_02);
    show(stC2_04, SLOT_P2_04);
    show(stC2_06, SLOT_P2_06);
    show(stC2_23, SLOT_P2_23);
    show(stC2_24, SLOT_P2_24);
    show(stC2_25, SLOT_P2_25);
    show(stC2_26, SLOT_P2_26);
    show(stC2_43, SLOT_P2_43);
    show(stC2_44, SLOT_P2_44);
    show(stC2_45, SLOT_P2_45);
    show(stC2_46, SLOT_P2_46);
    if (has(SLOT_P2_49))
        cbCP249->setCurrentIndex(DriveValues[SLOT_P2_49]);
    else if (blankOthers)
        cbCP249->setCurrentIndex(-1);
    // P2-47 has a single combo for both columns, so it is not blanked when it was not read. The
    // handler is called to bring the notch fields in line with the new mode.
    if (has(SLOT_P2_47)) {
        cbP247->setCurrentIndex(DriveValues[SLOT_P2_47]);
        cbP247Change();
    }
    // A new read replaces the record, a read-back after a download adds to it: with slots 0 and 1
    // known and slot 2 in the mask, the result is slot 2 alone or all three.
    m_driveRead = blankOthers ? mask : m_driveRead | mask;
}

void TGain_Jog_F::bbUploadClick() {
    std::uint32_t read = 0;
    const bool ok = ReadGainParams(DriveDevice, DriveValues, read);
    // Saved at once, as the calls below may replace gLastError before it is shown.
    const std::string err = gLastError.get();
    // A read that broke off part of the way still counts: the slots it reached are shown, and the
    // failure is reported at the end.
    if (read || ok) {
        SelectMachineType(DriveDevice);
        FlipDriveColour();
    }
    // What this read did not reach is not shown as the drive's.
    ShowDriveValues(read, true);
    // The bandwidth follows from the P2-04 just shown, so it is emptied when that value was not
    // read.
    stBW_C->setText(stC2_04->text().isEmpty() ? QString() : Q(BandwidthOfP204(S(stC2_04->text()))));
    if (!ok) SayFailure(err);
}

void TGain_Jog_F::ImportRow(QLineEdit* calc, const QLabel* inDrive, int slot) {
    // Only what was read from the drive is taken over.
    if (m_driveRead >> slot & 1u) calc->setText(inDrive->text());
}

void TGain_Jog_F::bbImportClick() {
    FlipCalcColour();
    ImportRow(edP1_37, stC1_37, SLOT_P1_37);
    ImportRow(edP2_00, stC2_00, SLOT_P2_00);
    ImportRow(edP2_02, stC2_02, SLOT_P2_02);
    ImportRow(edP2_04, stC2_04, SLOT_P2_04);
    ImportRow(edP2_06, stC2_06, SLOT_P2_06);
    ImportRow(edP2_25, stC2_25, SLOT_P2_25);
    ImportRow(edP2_26, stC2_26, SLOT_P2_26);
    // The combo is taken over under the same rule as the text rows, since an index of -1 would
    // otherwise wipe the calculated choice.
    if (m_driveRead >> SLOT_P2_49 & 1u) cbP249->setCurrentIndex(cbCP249->currentIndex());
    if (!Trim(Text(edP2_04)).empty()) edP2_04Change();
    // The calculation column now holds this drive's values, so a later download is meant for it.
    // With nothing read the target stays as it was.
    if (m_driveRead) TargetDevice = DriveDevice;
}

// P2-47 is missing here because both columns share its combo.
void TGain_Jog_F::bbImportNotchClick() {
    ImportRow(edP2_23, stC2_23, SLOT_P2_23);
    ImportRow(edP2_24, stC2_24, SLOT_P2_24);
    ImportRow(edP2_43, stC2_43, SLOT_P2_43);
    ImportRow(edP2_44, stC2_44, SLOT_P2_44);
    ImportRow(edP2_45, stC2_45, SLOT_P2_45);
    ImportRow(edP2_46, stC2_46, SLOT_P2_46);
}

void TGain_Jog_F::BitBtn2Click() {
    bbImportClick();
    bbImportNotchClick();
}

void TGain_Jog_F::BitBtn3Click() {
    const bool panel = cbxEnabelPanel->isChecked();
    // An open panel keeps P2-30 at 5, and values written then are lost at power-down, as the
    // message says. So -5 is written before the two downloads and 5 again after them. If the first
    // write fails this is reported and the downloads still go ahead.
    if (panel && !WriteP230(TargetDevice, -5))
        SayFailure(
            GetFormMsg(kSection, 51,
                       "Currently, the value of P2-30 is set to be 5! All the new values of parameters will lost "
                       "at power-dwon! ") +
            "\n" +
            GetFormMsg(kSection, 52,
                       "Please close \"Gain Contrl Panel\", and then download your new parameter values again!"));
    bbDownloadClick();
    bbDownNotchClick();
    if (panel) WriteP230(TargetDevice, 5);
}

namespace {

// Gathers the calculation column for both downloads. The numbers stay as typed text, so checking
// them is left to the download functions. The two callbacks are not set here; bbDownloadClick adds
// them.
GAIN_DOWNLOAD DownloadInput(TGain_Jog_F& w) {
    GAIN_DOWNLOAD in;
    in.target = w.TargetDevice;
    in.machineType = w.cbMacType->currentIndex();
    // Starts at 1 because the check boxes are numbered from 1 and slot 0 holds no widget.
    for (std::size_t i = 1; i < w.CheckBox.size(); ++i) in.tick[i] = w.CheckBox[i]->isChecked();
    in.p137 = Text(w.edP1_37);
    in.p200 = Text(w.edP2_00);
    in.p202 = Text(w.edP2_02);
    in.p204 = Text(w.edP2_04);
    in.p206 = Text(w.edP2_06);
    in.p225 = Text(w.edP2_25);
    in.p226 = Text(w.edP2_26);
    in.p249 = w.cbP249->currentIndex();
    in.p223 = Text(w.edP2_23);
    in.p224 = Text(w.edP2_24);
    in.p243 = Text(w.edP2_43);
    in.p244 = Text(w.edP2_44);
    in.p245 = Text(w.edP2_45);
    in.p246 = Text(w.edP2_46);
    in.p247 = w.cbP247->currentIndex();
    return in;
}

}  // namespace

void TGain_Jog_F::bbDownloadClick() {
    GAIN_DOWNLOAD in = DownloadInput(*this);
    const std::string caption = S(windowTitle());
    // The question is handed over as a callback, so the download itself decides when to ask. The
    // caption is captured by value and does not depend on the window's title at that time.
    in.confirm = [caption] { return askYesNo(GetFormMsg(kSection, 14, "Download to Drive?"), caption); };
    // An open parameter dialog is used again. Otherwise a temporary one is made, which own deletes
    // when the callback returns.
    in.manualMode = [] {
        std::unique_ptr<TParaForm_F> own;
        TParaForm_F* dlg = ParaForm_F;
        if (!dlg) {
            own = std::make_unique<TParaForm_F>();
            dlg = own.get();
        }
        return dlg->OpenParaDlg(211) == PDLG_YES;
    };
    std::uint32_t read = 0;
    bool declined = false;
    const bool ok = DownloadGains(in, CalcValues, DriveValues, read, declined);
    const std::string err = gLastError.get();
    // Values read back are merged into the column even when the download failed later on, so it
    // shows what the drive holds by then.
    if (read) {
        FlipDriveColour();
        ShowDriveValues(read);
    }
    if (!ok) return SayFailure(err);
    // Declining is not a failure: the call succeeds, and only the bandwidth labels are left
    // unchanged.
    if (declined) return;
    if (!Trim(Text(edP2_04)).empty()) {
        stBW_P->setText(Q(BandwidthOfP204(Text(edP2_04))));
        stBW_C->setText(stBW_P->text());
    }
}

// Asks no question of its own. If nothing was read back the mask is 0, and ShowDriveValues then
// changes nothing.
void TGain_Jog_F::bbDownNotchClick() {
    std::uint32_t read = 0;
    const bool ok = DownloadNotch(DownloadInput(*this), CalcValues, DriveValues, read);
    const std::string err = gLastError.get();
    ShowDriveValues(read);
    if (!ok) SayFailure(err);
}

// Index 0 lets the user set the notch values by hand; other choices, including no selection, lock
// the four edits and untick their rows so that they are not marked for download.
void TGain_Jog_F::cbP247Change() {
    const bool manual = cbP247->currentIndex() == 0;
    QLineEdit* edits[] = {edP2_43, edP2_44, edP2_45, edP2_46};
    for (int i = 0; i < 4; ++i) {
        edits[i]->setEnabled(manual);
        // Check boxes 12 to 15 belong to P2-43 to P2-46 in that order, so i = 0 is P2-43 with
        // CheckBox12.
        CheckBox[static_cast<std::size_t>(12 + i)]->setChecked(manual);
    }
}

// ---------------------------------------------------------------- auto tuning

void TGain_Jog_F::pgctlMethodChange(int index) {
    FitPagesToCurrent(pgctlMethod);
    ActiveMethod = index;
    UpdateComputeButton();
    {
        std::string t = Trim(S(stC1_37->text()));
        // The P1-37 text is taken over only when it is a whole number, which then counts tenths:
        // 53 becomes a ratio of 5.3. A text with a decimal point leaves the ratio as it is.
        const std::optional<std::int64_t> v = DecimalInteger(t);
        if (v) edJ_Ratio->setText(QString::number(*v * 0.1));
    }
    ProgressBarTune->setVisible(index == 1);
    if (index != 1) return;
    // Returns to the off-line page with a message. The tab's signals are blocked so that this
    // handler is not entered again, and the steps it would have done are therefore repeated here.
    auto back = [this](const std::string& text) {
        const QSignalBlocker block(pgctlMethod);
        pgctlMethod->setCurrentIndex(0);
        FitPagesToCurrent(pgctlMethod);
        ActiveMethod = 0;
        UpdateComputeButton();
        ProgressBarTune->hide();
        ShowMsg(text);
    };
    // The control panel and auto tuning both drive the motor, so this page is refused while the
    // panel is open.
    if (GainPanelOpen())
        return back(
            GetFormMsg("MonState_F", 35, "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!"));
    TUNE_PAGE p;
    // A page that could not be read is not shown with stale settings. When it was read, the tens
    // digit of P2-47 picks the radio button: 12 gives 1 and means assigned bandwidth, 2 gives 0
    // and leaves it to the drive.
    if (!ReadTunePage(p)) return back(gLastError.get());
    (p.p247 / 10 % 10 != 0 ? ckAssignBW : ckAssignBW0)->setChecked(true);
    gbP232->setVisible(ckAssignBW->isChecked());
    cbxP2_31->setEnabled(ckAssignBW->isChecked());
    // A value outside the table leaves the combo without a selection.
    cbxP2_31->setCurrentIndex(p.p231 >= 0 && p.p231 < 16 ? p.p231 : -1);
    // Exclusive radio buttons refuse to be all unchecked. The rule is lifted for the moment so
    // that a P2-32 whose last digit is neither 1 nor 2 can clear both: 21 checks X=1, 20 checks
    // none.
    rbX1->setAutoExclusive(false);
    rbX2->setAutoExclusive(false);
    rbX1->setChecked(p.p232 % 10 == 1);
    rbX2->setChecked(p.p232 % 10 == 2);
    rbX1->setAutoExclusive(true);
    rbX2->setAutoExclusive(true);
    edTurn->setText(QString::number(p.turn));
    // The frequency comes in tenths of a hertz, so 35 is shown as 3.5.
    edFreq->setText(QString::number(p.freq10 * 0.1));
    edTime->setText(QString::number(p.time));
}

void TGain_Jog_F::ckAssignBW0Click() {
    gbP232->hide();
    cbxP2_31->setEnabled(false);
}

void TGain_Jog_F::ckAssignBWClick() {
    const bool on = ckAssignBW->isChecked();
    cbxP2_31->setEnabled(on);
    gbP232->setVisible(on);
    if (!on) return;
    int p231 = 0, p232 = 0;
    if (!ReadTuneBandwidth(p231, p232)) {
        // Copied first, because leaving the page may replace gLastError. Unlike in
        // pgctlMethodChange, the tab's signals are not blocked here.
        const std::string text = gLastError.get();
        pgctlMethod->setCurrentIndex(0);
        ShowMsg(text);
        return;
    }
    cbxP2_31->setCurrentIndex(p231 >= 0 && p231 < 16 ? p231 : -1);
    rbX1->setAutoExclusive(false);
    rbX2->setAutoExclusive(false);
    rbX1->setChecked(p232 % 10 == 1);
    rbX2->setChecked(p232 % 10 == 2);
    rbX1->setAutoExclusive(true);
    rbX2->setAutoExclusive(true);
}

namespace {

TUNE_BANDWIDTH Bandwidth(const TGain_Jog_F& w) {
    TUNE_BANDWIDTH bw;
    bw.assign = w.ckAssignBW->isChecked();
    // 0 means that neither button is checked, which happens when P2-32 ended in another digit.
    bw.x = w.rbX1->isChecked() ? 1 : w.rbX2->isChecked() ? 2 : 0;
    bw.p231 = w.cbxP2_31->currentIndex();
    return bw;
}

}  // namespace

void TGain_Jog_F::bbWriteNowClick() {
    TUNE_SETTINGS s;
    // Nothing is written when one of the three texts does not parse. In either case gLastError
    // holds the reason.
    if (!ParseTuneSettings(Text(edTurn), Text(edFreq), Text(edTime), s) || !TuneWriteNow(s, Bandwidth(*this)))
        ShowMsg(gLastError.get());
}

// One entry for both directions: Tuning decides whether the call stops the running tuning or
// starts a new one.
void TGain_Jog_F::StartStopAutoTuning() {
    ProgressBarTune->show();
    if (Tuning) {
        ProgressBarTune->setValue(std::min(100, ProgressBarTune->maximum()));
        tmrWaitBTuneOK->stop();
        // A stop that fails is reported, but the window still leaves the tuning state, so the page
        // cannot stay locked.
        if (!TuneStop(m_tuneMode)) ShowMsg(gLastError.get());
        Tuning = false;
        UpdateComputeButton();
        pgctlMethod->setEnabled(true);
        return;
    }
    TUNE_SETTINGS s;
    bool declined = false;
    const auto ready = [] {
        return askYesNo(GetFormMsg(kSection, 13, "Motor will Run,Are you Ready ?"), gProductTitle.get());
    };
    // The question is asked through the callback. m_tuneMode keeps the mode that was started,
    // because TuneStop needs it later, here or in AbortTuning.
    if (!TuneStart(Text(edTurn), Text(edFreq), Text(edTime), Bandwidth(*this), ready, m_tuneMode, s, declined))
        return ShowMsg(gLastError.get());
    if (declined) return;
    Tuning = true;
    UpdateComputeButton();
    pgctlMethod->setEnabled(false);
    // The run may last half as long again as asked before it counts as timed out: for 10 s the
    // limit is 15000 ms and the time left starts at 10000 ms.
    nTune_timeout = static_cast<int>(std::trunc(s.time * 1.5 * 1000));
    iTuneTimeLeft = s.time * 1000;
    const int interval = tmrWaitBTuneOK->interval();
    // An odd time is rounded up to the next even second: 5 s gives 6000 / 250 = 24 steps with 6000
    // ms left, while 10 s gives 40 steps with 10000 ms.
    if (s.time % 2 == 1) {
        ProgressBarTune->setMaximum((s.time + 1) * 1000 / interval);
        iTuneTimeLeft += 1000;
    } else {
        ProgressBarTune->setMaximum(s.time * 1000 / interval);
    }
    ProgressBarTune->setValue(0);
    tmrWaitBTuneOK->start();
}

void TGain_Jog_F::tmrWaitBTuneOKTimer() {
    // Done before the busy test, so the bar keeps moving even when a tick is skipped. It stops at
    // its maximum while the run goes on.
    ProgressBarTune->setValue(std::min(ProgressBarTune->maximum(), ProgressBarTune->value() + 1));
    if (m_tuneBusy) return;
    m_tuneBusy = true;
    Label5->setText(QString("nTune_timeout=%1, iTuneTimeLeft=%2").arg(nTune_timeout).arg(iTuneTimeLeft));
    const TUNE_TICK t = TuneTick(nTune_timeout, iTuneTimeLeft, tmrWaitBTuneOK->interval());
    if (t == TT_BUSY) {
        m_tuneBusy = false;
        return;
    }
    // Stopped before any message box, whose event loop would otherwise let the timer fire again
    // for a run that is over.
    tmrWaitBTuneOK->stop();
    // Kept for the lock failure below, before another call can replace it.
    const std::string err = gLastError.get();
    Tuning = false;
    UpdateComputeButton();
    switch (t) {
    case TT_DONE:
        ProgressBarTune->setValue(ProgressBarTune->maximum());
        ShowMsg(GetFormMsg(kSection, 9, "Auto Tuning Complete !"));
        break;
    case TT_LOCK_FAILED: ShowMsg(err); break;
    default: ShowMsg(GetFormMsg(kSection, 8, "Auto Tuning Time-out Error !")); break;
    }
    // The tuning may have changed the gains, so the "In Drive" column is read again, after a
    // time-out as well. The tabs are released only after that.
    bbUploadClick();
    pgctlMethod->setEnabled(true);
    m_tuneBusy = false;
}

// Ends the run without a message, since the callers close the window or have already reported the
// lost drive. Does nothing when no tuning is running.
void TGain_Jog_F::AbortTuning() {
    if (!Tuning) return;
    tmrWaitBTuneOK->stop();
    TuneStop(m_tuneMode);  // the drive's run ends; a link that is gone cannot be helped
    Tuning = false;
    UpdateComputeButton();
    pgctlMethod->setEnabled(true);
}

// ---------------------------------------------------------------- inertia-ratio monitor of the off-line page

void TGain_Jog_F::cbShowJClick() {
    // Unticking the box below could lead back in here, and such a nested call is ignored.
    if (m_showJGuard) return;
    m_showJGuard = true;
    try {
        // The ratio is polled only on-line and with the control panel closed, as the panel shows
        // it itself. Otherwise the tick is taken back, with a message only when the program is
        // off-line.
        if (cbShowJ->isChecked() && gOnLine && !GainPanelOpen()) {
            DeviceID dev;
            ReadDriveDevice(dev);
            // Zero means nothing to poll. Families without a case below leave it so, and the timer
            // is then stopped instead of started.
            JMonitorReg = 0;
            if (!LockCom(COMLOCK_GAIN_JOG)) throw KivoError(gLastError.get());
            bool ok = true;
            switch (PanelFamilyOf(dev)) {
            case PF_R7:
            case PF_T7:
                // R7 and T7 drives are told what to monitor through register 90 and are then
                // polled at 88; the R family uses register 6 for both.
                JMonitorReg = 88;
                ok = GetComm()->Write_1(90, 15);
                break;
            case PF_R:
                JMonitorReg = 6;
                ok = GetComm()->Write_1(6, 14);
                break;
            default: break;
            }
            // Unlocked before the result is tested, so the exception cannot leave the link locked.
            UnlockCom();
            if (!ok) throw KivoError(gLastError.get());
            if (JMonitorReg > 0)
                TimerMonJ->start(500);
            else
                TimerMonJ->stop();
        } else {
            JMonitorReg = 0;
            if (!gOnLine) ShowMsg(GetGlobalSysMsg(105, "It's Off-Line now! Please Set it On-Line!"));
            cbShowJ->setChecked(false);
            TimerMonJ->stop();
        }
    } catch (const std::exception& e) {
        // A failure here is only logged. The timer is stopped and the box unticked, so the form
        // does not claim a running monitor.
        TimerMonJ->stop();
        cbShowJ->setChecked(false);
        Log(e.what());
    }
    m_showJGuard = false;
}

void TGain_Jog_F::TimerMonJTimer() {
    if (m_monJBusy) return;
    m_monJBusy = true;
    if (!gOnLine) {
        cbShowJ->setChecked(false);
    } else if (!cbShowJ->isChecked()) {
        TimerMonJ->stop();
    } else if (JMonitorReg > 0) {
        std::uint16_t v = 0;
        // The lock is held for one read only. If it cannot be had, or the read fails, this is
        // logged, the last value stays on show and the next tick tries again.
        if (LockCom(COMLOCK_GAIN_JOG)) {
            // The register holds signed tenths: 53 is shown as 5.3 and 0xFFFF as -0.1, which the
            // cast to a signed 16-bit value makes possible.
            if (GetComm()->Read_N(static_cast<std::uint16_t>(JMonitorReg), 1, &v))
                stMonJ->setText(QString::number(static_cast<std::int16_t>(v) * 0.1, 'f', 1));
            else
                Log(gLastError.get());
            UnlockCom();
        } else {
            Log(gLastError.get());
        }
    }
    m_monJBusy = false;
}

}  // namespace kivo
