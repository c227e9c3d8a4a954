/*
 * Builds the Z adjustment window, turns its buttons and a 50 ms timer into calls on the CZadjust
 * member Z, and draws what comes back. The handlers that read the drive pass an empty ZADJUST_VIEW
 * to Z, show whatever was filled in, and take the text of a failure from gLastError. The timer
 * starts once Activate or Start leaves Z.tickRunning set, and runs until FormClose. FormClose does
 * its work once, whether the close event or the destructor reaches it first.
 */
#include "tuning/ui/Zadjust.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "link/Comm_base.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"

namespace kivo {

namespace {

constexpr const char* kForm = "Zadjust_F";

// The lowest byte is red, so the bytes are read from the low end up to give the #rrggbb of a style
// sheet: 0x0000FF becomes #ff0000. Padding to two digits keeps a small byte from shortening the
// string.
QString Colour(std::uint32_t bgr) {
    return QString("#%1%2%3")
        .arg(bgr & 0xFF, 2, 16, QChar('0'))
        .arg((bgr >> 8) & 0xFF, 2, 16, QChar('0'))
        .arg((bgr >> 16) & 0xFF, 2, 16, QChar('0'));
}

}  // namespace

TZadjust_F::TZadjust_F(QWidget* parent) : QWidget(parent) {
    setObjectName(kForm);
    setAttribute(Qt::WA_DeleteOnClose);
    BuildForm();
    SetFormOpen(FormId::Zadjust, true);
}

// Covers a window destroyed without a close event; after a normal close m_closed makes this call
// return at once. The child widgets still exist here, because QWidget's destructor deletes them
// later.
TZadjust_F::~TZadjust_F() { FormClose(); }

void TZadjust_F::BuildForm() {
    setWindowTitle("Z-Adjust");
    // The controls sit where FormResize puts them; the window keeps room for them.
    setMinimumSize(640, 340);
    // FormResize needs the controls, which do not exist yet. Qt holds back the resize event of a
    // hidden widget until it is shown, so this call does not reach FormResize early.
    resize(640, 340);
    auto label = [this](QLabel*& l, const char* name, const char* text) {
        l = new QLabel(text, this);
        l->setObjectName(name);
    };
    auto shape = [this](QFrame*& f, const char* name, const char* style) {
        f = new QFrame(this);
        f->setObjectName(name);
        f->setStyleSheet(style);
    };
    tbZpos = new QSlider(Qt::Horizontal, this);
    tbZpos->setObjectName("tbZpos");
    // A display only, hence disabled. A position beyond the range rests at the slider's end, while
    // stZpos still prints the real number.
    tbZpos->setRange(-3000, 3000);
    tbZpos->setEnabled(false);
    tbZposII = new QSlider(Qt::Horizontal, this);
    tbZposII->setObjectName("tbZposII");
    // FormResize places the band marks by this span of 60 units; change both together.
    tbZposII->setRange(-30, 30);
    tbZposII->setEnabled(false);
    label(stM4, "stM4", "-4");
    label(stP4, "stP4", "4");
    label(stZero, "stZero", "0");
    label(stZpos, "stZpos", "");
    label(stRange, "stRange", "The qualified range of Z-Position : -4 ~ 4");
    label(stCurrent, "stCurrent", "output current");
    label(stAlarm, "stAlarm", "");
    shape(Shape1, "Shape1", "background:black;");
    shape(Shape2, "Shape2", "border:none; border-left:2px dotted red;");
    shape(Shape3, "Shape3", "border:none; border-left:2px dotted red;");
    Shape2->setFrameShape(QFrame::Box);
    Shape3->setFrameShape(QFrame::Box);
    pbTorque = new QProgressBar(this);
    pbTorque->setObjectName("pbTorque");
    pbTorque->setRange(0, 100);
    paAction = new QWidget(this);
    paAction->setObjectName("paAction");
    auto button = [this](QToolButton*& b, QWidget* parent, const char* name, const char* text,
                         void (TZadjust_F::*fn)()) {
        b = new QToolButton(parent);
        b->setObjectName(name);
        b->setText(text);
        connect(b, &QToolButton::clicked, this, fn);
    };
    button(sbStart, paAction, "sbStart", "Start", &TZadjust_F::sbStartClick);
    button(sbStop, paAction, "sbStop", "Stop", &TZadjust_F::sbStopClick);
    button(sbClearEMGS, this, "sbClearEMGS", "Alarm Rest /Clear EMGS", &TZadjust_F::sbClearEMGSClick);
    sbStart->setGeometry(0, 0, 70, 26);
    sbStop->setGeometry(76, 0, 70, 26);
    paAction->resize(146, 26);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->hide();
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    Timer1 = new QTimer(this);
    // Only the interval is set here; the handlers start the timer.
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TZadjust_F::Timer1Timer);
    FormResize();
}

void TZadjust_F::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void TZadjust_F::FormResize() {
    const int w = width();
    tbZpos->setGeometry(20, 60, w - 40, 24);
    tbZposII->setGeometry(20, 140, w - 40, 24);
    const int centre = tbZpos->x() + tbZpos->width() / 2;
    stZpos->setGeometry(centre - 60 + 2, 20, 120, 20);
    stZpos->setAlignment(Qt::AlignCenter);
    stZero->setGeometry(centre - 10 + 2, 40, 20, 16);
    stZero->setAlignment(Qt::AlignCenter);
    Shape1->setGeometry(centre, 56, 1, 32);
    const int fineLeft = tbZposII->x(), fineWidth = tbZposII->width();
    // Position 4 lies 4 + 30 = 34 units from the left end of the 60, and -4 lies 26 units from it.
    // With a width of 600 starting at 20 the marks fall at 360 and 280. Multiplying before
    // dividing keeps the integer fraction from becoming zero.
    const int p4 = fineLeft + fineWidth * 34 / 60, m4 = fineLeft + fineWidth * 26 / 60;
    stP4->setGeometry(p4 - 6, 118, 20, 16);
    Shape2->setGeometry(p4, 134, 3, 36);
    stM4->setGeometry(m4 - 10, 118, 20, 16);
    Shape3->setGeometry(m4, 134, 3, 36);
    stRange->setGeometry(fineLeft + fineWidth / 2 - 150, 96, 300, 18);
    stRange->setAlignment(Qt::AlignCenter);
    stCurrent->setGeometry(20, 180, 120, 18);
    pbTorque->setGeometry(20, 200, w - 40, 18);
    // The action panel, the clear button and the alarm text in one row
    // inside the window; the alarm text takes what is left.
    paAction->move(20, 236);
    sbClearEMGS->setGeometry(paAction->x() + paAction->width() + 10, 236, 160, 26);
    const int alarmLeft = sbClearEMGS->x() + sbClearEMGS->width() + 10;
    // At a window width of 640 the text starts at 346 and gets 274 pixels; the lower bound
    // prevents a negative width.
    stAlarm->setGeometry(alarmLeft, 236, std::max(0, w - 20 - alarmLeft), 26);
    Memo1->setGeometry(20, 270, w - 40, 60);
    StatusBar1->setGeometry(0, height() - 20, w, 20);
}

// The prefix goes to the log alone; gLastError receives the bare text.
void TZadjust_F::Memo(const char* prefix, const std::string& text) {
    gLastError = text;
    Memo1->appendPlainText(Q(prefix + text));
}

// Parts whose have flag is unset keep their last display, so a view that a failed call filled only
// partly can be shown too.
void TZadjust_F::ShowView(const ZADJUST_VIEW& v) {
    if (v.havePos) {
        stZpos->setText(QString::number(v.zpos));
        tbZpos->setValue(v.zpos);
        stZpos->setStyleSheet("color:" + Colour(ZPositionColour(v.zpos)) + ";");
        const bool fine = ZFineScaleShown(v.zpos);
        if (fine) tbZposII->setValue(v.zpos);
        for (QWidget* w : std::initializer_list<QWidget*>{tbZposII, Shape2, Shape3, stM4, stP4}) w->setVisible(fine);
    }
    // QProgressBar ignores a value outside its range, so without the clamp a reading of 130 would
    // leave the old bar standing instead of showing 100.
    if (v.haveBar) pbTorque->setValue(v.bar < 0 ? 0 : v.bar > 100 ? 100 : v.bar);
    if (v.haveAlarm) stAlarm->setText(v.alarm >= 1 ? Q(ZAlarmText(v.alarm)) : QString());
}

// ---------------------------------------------------------------- handlers

void TZadjust_F::FormActivate() {
    // An activation that arrives once closing has begun must not call Z.Activate again.
    if (m_closed) return;
    LoadCaptions(this);
    if (!gOnLine) return;
    ZADJUST_VIEW v;
    const bool ok = Z.Activate(v);
    ShowView(v);
    if (Z.tickRunning) Timer1->start();
    if (!ok) {
        Memo("FormActivate() Error! \n", gLastError.get());
        // Other activation failures appear only in the log.
        if (Z.firmwareRefused) ShowMsg(gLastError.get());
    }
}

void TZadjust_F::sbStartClick() {
    ZADJUST_VIEW v;
    const bool ok = Z.Start(v);
    ShowView(v);
    if (Z.tickRunning) Timer1->start();
    if (!ok) {
        Memo("sbStartClick() Error! \n", gLastError.get());
        ShowMsg(gLastError.get());
    }
}

// A failure goes to the log without a message box, which could otherwise come up every 50 ms. The
// timer keeps running, so the next tick tries again.
void TZadjust_F::Timer1Timer() {
    ZADJUST_VIEW v;
    const bool ok = Z.Tick(v);
    ShowView(v);
    if (!ok) Memo("Timer1Timer() Error! \n", gLastError.get());
}

// Timer1 is left running, so the display goes on after a stop.
void TZadjust_F::sbStopClick() {
    if (!Z.Stop()) {
        // A Stop that did not reach the drive is shown: the drive may still be adjusting.
        Memo("sbStopClick() Error! \n", gLastError.get());
        ShowMsg(gLastError.get());
    }
}

void TZadjust_F::sbClearEMGSClick() {
    ZADJUST_VIEW v;
    std::vector<std::string> lines;
    const bool ok = Z.ClearEMGS(v, lines);
    // These lines are logged whether or not the call succeeded.
    for (const std::string& l : lines) Memo1->appendPlainText(Q(l));
    ShowView(v);
    if (!ok) {
        Memo("ClearEMGSClick() Error! \n", gLastError.get());
        ShowMsg(gLastError.get());
    }
}

void TZadjust_F::actDugExecute() { Memo1->setVisible(!Memo1->isVisible()); }

void TZadjust_F::FormClose() {
    if (m_closed) return;
    // Set before the drive work and the messages, so that a second entry meanwhile returns at
    // once.
    m_closed = true;
    // Stopped before Z.Close, so that no tick calls Z while a message box is open.
    Timer1->stop();
    if (gOnLine && Z.initDone) {
        if (!Z.Close()) {
            Memo("FormClose() Error! \n", gLastError.get());
            ShowMsg(GetMsg(kForm, 1, "Please re-boot the Drive again!") + "\n\n" + gLastError.get());
        } else {
            ShowMsg(GetMsg(kForm, 1, "Please re-boot the Drive again!"));
        }
    }
    // Reached also when offline or never initialised, to undo the constructor's SetFormOpen.
    SetFormOpen(FormId::Zadjust, false);
}

void TZadjust_F::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept();
}

// ---------------------------------------------------------------- main window

TZadjust_F* OpenZadjustWindow(TMain_F& main) { return OpenActivatedToolWindow<TZadjust_F>(main, FormId::Zadjust); }

void ConnectZadjust(TMain_F& main) {
    main.openZadjust = [&main] { OpenZadjustWindow(main); };
}

}  // namespace kivo
