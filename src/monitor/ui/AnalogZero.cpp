/*
 * Shows the speed and torque input offsets of a drive and lets the user zero each one. Activation
 * loads the captions and calls Refresh, which reads the offsets and decides whether the two
 * zeroing buttons may be used. A button sends its command through Zero, which waits on a one-shot
 * timer and then calls Refresh again. m_waiting keeps an activation from reading the drive during
 * that wait, and m_closed lets the closing work run once though both closeEvent and the destructor
 * ask for it.
 */
#include "monitor/ui/AnalogZero.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "monitor/AnalogZero_ds.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/ToolWindowSize.h"

namespace kivo {

namespace {
constexpr int kHelpTopic = 517;
// Pause between an accepted command and the reading back of the offsets.
constexpr int kZeroWaitMs = 400;
}  // namespace

TAnalogZero_F::TAnalogZero_F(QWidget* parent) : QWidget(parent) {
    setObjectName("AnalogZero_F");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Analog input offset zeroing");
    auto* outer = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    bbSpeed = new QPushButton("Speed", this);
    bbSpeed->setObjectName("bbSpeed");
    bbTorque = new QPushButton("Torque", this);
    bbTorque->setObjectName("bbTorque");
    StaticText1 = new QLabel(this);
    StaticText1->setObjectName("StaticText1");
    StaticText2 = new QLabel(this);
    StaticText2->setObjectName("StaticText2");
    for (QLabel* l : {StaticText1, StaticText2}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(80);
    }
    Label1 = new QLabel("mV", this);
    Label1->setObjectName("Label1");
    Label2 = new QLabel("mV", this);
    Label2->setObjectName("Label2");
    g->addWidget(bbSpeed, 0, 0);
    g->addWidget(StaticText1, 0, 1);
    g->addWidget(Label1, 0, 2);
    g->addWidget(bbTorque, 1, 0);
    g->addWidget(StaticText2, 1, 1);
    g->addWidget(Label2, 1, 2);
    outer->addLayout(g);
    stInfo = new QLabel(this);
    stInfo->setObjectName("stInfo");
    stNote = new QLabel(
        "Note: Before using this software function, please ensure to short the internal circuit first or connect to "
        "the 0V output terminal of the controller in advance (shown as the figure below).",
        this);
    stNote->setObjectName("stNote");
    stNote->setWordWrap(true);
    BitBtn1 = new QPushButton("Help", this);
    BitBtn1->setObjectName("BitBtn1");
    outer->addWidget(stInfo);
    outer->addWidget(stNote);
    outer->addWidget(BitBtn1, 0, Qt::AlignRight);
    // Both stay disabled until Refresh has read offsets that can be zeroed.
    bbSpeed->setEnabled(false);
    bbTorque->setEnabled(false);
    connect(bbSpeed, &QPushButton::clicked, this, [this] { bbSpeedClick(); });
    connect(bbTorque, &QPushButton::clicked, this, [this] { bbTorqueClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    Device.Clear();
    SetFormOpen(FormId::AnalogZero, true);
}

TAnalogZero_F::~TAnalogZero_F() { FormClose(); }

void TAnalogZero_F::FormActivate() {
    // An activation during the wait must not get through: Refresh would read the drive too early
    // and could enable the buttons again before the result is shown.
    if (m_closed || m_waiting) return;
    LoadCaptions(this);
    Refresh();
}

void TAnalogZero_F::FormClose() {
    if (m_closed) return;
    m_closed = true;
    SetFormOpen(FormId::AnalogZero, false);
}

void TAnalogZero_F::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept();
}

void TAnalogZero_F::Refresh() {
    ZERO_OFFSETS z;
    std::string error;
    const bool ok = ReadZeroOffsets(Device, z, error);
    // A failed read and a drive that cannot be zeroed both lock the buttons; only the failed read
    // shows a message. In both cases the value fields keep what they showed before.
    bbSpeed->setEnabled(ok && z.zeroable);
    bbTorque->setEnabled(ok && z.zeroable);
    if (!ok) {
        ShowMsg(error);
        return;
    }
    if (z.zeroable) {
        StaticText1->setText(QString::number(z.speed));
        StaticText2->setText(QString::number(z.torque));
    }
}

void TAnalogZero_F::Zero(std::uint16_t command, QPushButton* button, const char* success) {
    stInfo->clear();
    std::string error;
    const QString caption = button->text();
    // A refused command starts no wait and leaves the buttons enabled, so the user can try again
    // at once.
    if (!SendZeroCommand(Device, command, error)) {
        stInfo->setText(caption + " " + GetFormMsg(this, 2, "Zeroing Fail!"));
        ShowMsg(error);
        return;
    }
    // The drive measures while the link is free for others; the window
    // stays responsive and shows the result afterwards.
    m_waiting = true;
    // Nothing here enables them again: the Refresh after the wait does, if its read succeeds.
    bbSpeed->setEnabled(false);
    bbTorque->setEnabled(false);
    QPointer<TAnalogZero_F> self(this);
    // success is captured as a bare pointer and read after the wait, so callers must pass text
    // that lives that long, such as a string literal.
    QTimer::singleShot(kZeroWaitMs, this, [self, caption, success] {
        // The window may have been closed, or already deleted, while the timer ran.
        if (!self || self->m_closed) return;
        self->m_waiting = false;
        self->stInfo->setText(caption + " " + GetFormMsg(self, 3, success));
        self->Refresh();
    });
}

void TAnalogZero_F::bbSpeedClick() { Zero(kZeroSpeed, bbSpeed, "Zeroing Success!"); }
void TAnalogZero_F::bbTorqueClick() { Zero(kZeroTorque, bbTorque, "Success!"); }
void TAnalogZero_F::BitBtn1Click() { OpenHelpTopic(kHelpTopic); }

TAnalogZero_F* OpenAnalogZeroWindow(TMain_F& main) {
    // The window deletes itself on close, so callers must not keep the returned pointer beyond
    // that.
    TAnalogZero_F* form = OpenActivatedToolWindow<TAnalogZero_F>(main, FormId::AnalogZero);
    FitToolWindow(form);
    return form;
}

void ConnectAnalogZero(TMain_F& main) {
    main.openAnalogZero = [&main] { OpenAnalogZeroWindow(main); };
}

}  // namespace kivo
