// The scope window: life cycle, the form, run control and the capture events.
#include "scope/ui/ScopeALL.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QMdiArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Connect.h"
#include "monitor/MonThread.h"
#include "tuning/MotorIdent.h"
#include "platform/process/ProgramDir.h"
#include "scope/ScopeThread_KIVO.h"
#include "scope/ui/ScopeFFT.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/ui/ToolWindowSize.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/MainDebug.h"

namespace kivo {

namespace {

constexpr const char* kForm = "ScopeALL_F";
constexpr std::int32_t kRed = 0x0000FF, kLime = 0x00FF00, kTeal = 0x808000, kMagenta = 0xFF00FF;

// Splits a 0xBBGGRR number, red in the low byte, into the red, green, blue order that QColor
// takes. The constructor's 0x0080FF for the fourth channel gives red 255, green 128, blue 0, an
// orange; read as RRGGBB it would come out blue.
QColor ColourOf(std::int32_t bgr) {
    const auto u = static_cast<std::uint32_t>(bgr);
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>(u >> 8 & 0xFF), static_cast<int>(u >> 16 & 0xFF));
}

std::string Msg(int id, const std::string& def) { return GetFormMsg(kForm, id, def); }

QToolButton* ToolButton(QWidget* parent, QHBoxLayout* l, const char* name, const char* text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    l->addWidget(b);
    return b;
}

QLineEdit* Edit(QWidget* parent, const char* name, const char* text, int width = 60) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setMaximumWidth(width);
    return e;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text, bool on) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setChecked(on);
    return c;
}

// The open list of a channel box as wide as its longest item.
void WidenPopup(QComboBox* cb) {
    int widest = 0;
    for (int i = 0; i < cb->count(); ++i)
        widest = std::max(widest, cb->view()->fontMetrics().horizontalAdvance(cb->itemText(i)));
    cb->view()->setMinimumWidth(widest + 30);
}

QPushButton* Panel(QWidget* parent, const QString& name, std::int32_t colour) {
    auto* p = new QPushButton(parent);
    p->setObjectName(name);
    p->setFixedSize(22, 18);
    p->setStyleSheet(QString("background:%1").arg(ColourOf(colour).name()));
    return p;
}

}  // namespace

// ---------------------------------------------------------------- the image

CScopeImage::CScopeImage(QWidget* parent) : QWidget(parent) {
    setObjectName("imgScope");
    // Without tracking, Qt reports moves only while a button is held, and onMove could not follow
    // the bare pointer.
    setMouseTracking(true);
}

// The finished picture is copied first and the overlay is painted on the widget, not into the
// image. What the overlay shows can thus change with a plain update(), without the traces being
// drawn again.
void CScopeImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image);
    if (overlay) overlay(p);
}
void CScopeImage::mousePressEvent(QMouseEvent* e) {
    if (onPress) onPress(e);
}
void CScopeImage::mouseMoveEvent(QMouseEvent* e) {
    if (onMove) onMove(e);
}
void CScopeImage::mouseReleaseEvent(QMouseEvent* e) {
    if (onRelease) onRelease(e);
}
void CScopeImage::mouseDoubleClickEvent(QMouseEvent* e) {
    if (onDouble) onDouble(e);
}

// ---------------------------------------------------------------- life cycle

TScopeALL_F::TScopeALL_F(CScpRThread* thread, TMonThread* monThread, QWidget* parent)
    : QWidget(parent), m_thread(thread), m_monThread(monThread) {
    // Builds the window in an order the later steps depend on: the widgets first, then the message
    // handle, the channel records with their queues, the scope type of the connected drive, the
    // queue sizes and last the first picture. A failure is caught inside, so the object exists
    // even then, and m_failed tells OpenScopeWindow to drop it.
    setObjectName(kForm);
    setWindowTitle("Scope");
    // Qt deletes the window after an accepted close. The destructor then finds m_closed set and
    // does not repeat the release steps.
    setAttribute(Qt::WA_DeleteOnClose);
    SetFormOpen(FormId::ScopeALL, true);
    try {
        Device.Clear();
        BuildForm();
        SetupIdent();
        // The handler may be called from the capture thread, so it touches no widget itself. It
        // copies the message and queues OnScopeMessage to the window's own thread. Having the
        // window as the context object also makes Qt drop calls still waiting when the window is
        // destroyed.
        m_handle = RegisterMsgTarget([this](const MSG& m) {
            if (m.message != MSG_SCOPE_EVENT) return;
            QMetaObject::invokeMethod(
                this, [this, m] { OnScopeMessage(static_cast<int>(m.wParam), m.lParam); }, Qt::QueuedConnection);
        });
        LayoutScopeImage();
        static const std::int32_t kColours[4] = {0x00FFFF, 0xFFFFFF, 0x00FF00, 0x0080FF};
        for (int i = 0; i < 4; ++i) {
            CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
            c.nColor = kColours[i];
            // The records point into the window's own Que array, which is why the link and the
            // capture thread have to let go of their pointers before the window goes.
            c.queue = &Que[static_cast<std::size_t>(i)];
        }
        // The slider was built at 1 and its signal is already connected, so this change also runs
        // tbFreqChange.
        tbFreq->setValue(8);
        // The default scope type of the connected drive.
        const std::int32_t code = gDevice.DeviceTypeCode();
        // The number is the row of cbScopeType as BuildForm filled it, and cbScopeTypeChange
        // switches on the same rows. A change in the order of the list has to be made in all three
        // places.
        int combo = 0;
        if (code == DEV_T) {
            ScpInf.nScopeType = SCOPE_T;
            combo = 3;
        } else if (code == DEV_R7 || code == DEV_R7S) {
            ScpInf.nScopeType = SCOPE_R7_8K;
            combo = 4;
            cbHighBaud->setChecked(true);
            ScpInf.nL_T_Unit = 1;
        } else if (code == DEV_T7) {
            ScpInf.nScopeType = SCOPE_T7_4K;
            combo = 5;
            cbHighBaud->setChecked(true);
            ScpInf.nL_T_Unit = 1;
        } else if (gDevice.series == 1 && gDevice.subtype == 1) {
            ScpInf.nScopeType = SCOPE_RP_HS;
            combo = 2;
        } else {
            ScpInf.nScopeType = SCOPE_R_CONTI;
        }
        ScpInf.nScopeSec = 1;
        SCOPE_SIZING sizing;
        sizing.dDSP_Data_Ts = dDSP_Data_Ts;
        if (!SetupScopeQueueSize(ScpInf.nScopeType, ScpInf, Items(), gDevice, ckHi_Baud->isChecked(), sizing))
            throw std::runtime_error(gLastError.get());
        nQueSize = sizing.capacity;
        dDSP_Data_Ts = sizing.dDSP_Data_Ts;
        nBaseCh = 0;
        for (CSCP_CHITEM_II& c : Ch) {
            c.bUsed = 1;
            // A factor of 1 spans 20000 ms. On a plot 800 pixels wide that gives 800 / 20000 =
            // 0.04 pixel per ms.
            c.fSpanMs = static_cast<float>(ScpInf.nScopeSec * 20000.0);
            c.fPixPerMs = static_cast<float>(nPlotW / c.fSpanMs);
            c.start = 0;
            c.end = static_cast<std::int32_t>(nQueSize);
            c.MaxV = 32767;
            c.MinV = -32768;
        }
        int codes[4] = {0, 1, 2, 51};
        if (code == DEV_R) codes[0] = 2, codes[1] = 3, codes[2] = 8;
        if (code == DEV_T) codes[0] = 25, codes[1] = 24;
        for (int i = 0; i < 4; ++i) Ch[static_cast<std::size_t>(i)].nIdx = codes[i];
        StopRec = CSCP_STOP{};
        rdgpChannel->SetItemIndex(StopRec.nCh);
        rdgpOperation->SetItemIndex(StopRec.nOperation);
        edValue->setText("0");
        edLastingTime->setText(QString::number(StopRec.nLastingMs));
        PageControl2->setCurrentWidget(tbTrigSetting);
        ApplyPanelColours();
        cbScopeType->setCurrentIndex(combo);
        // Works out nScopeType again, from the combo entry just set and the rate choice, and sets
        // up the channel controls for it. The entry has to be in place first, or the type of
        // another drive would win.
        cbScopeTypeChange();
        ClearScopeImage();
        DrawDSPData(0);
    } catch (const std::exception& e) {
        // The exception must not leave the constructor, since the caller expects an object it can
        // ask with Failed(). The close is queued because the window is not fully constructed yet.
        m_failed = true;
        ShowMsg(std::string("ScopeR Continue Error!\n") + e.what());
        SetFormOpen(FormId::ScopeALL, false);
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    }
}

// closeEvent refuses while gScopeRunning is 1, so a running capture is ended here and the flag
// cleared first. closeEvent is then called by hand to take back the link's buffers, the thread's
// pointers and the message handle.
TScopeALL_F::~TScopeALL_F() {
    if (!m_closed) {
        // Freed without a close (program end): the capture lets go first.
        if (gScopeRunning.load() == 1) {
            if (IsStreamScopeType(ScpInf.nScopeType)) {
                gScopeRunning = 0;
                if (auto comm = GetComm()) comm->StopScopeStream();
            } else if (m_thread) {
                m_thread->bStopReq = 1;
                m_thread->nState = SCPT_IDLE;
                // The capture thread works on pointers to Ch, which end with this object, so it is
                // given time to suspend itself: up to 2000 waits of 2 ms, about 4 s. The wait ends
                // early once it is suspended.
                for (int i = 0; i < 2000 && !m_thread->Suspended(); ++i) QThread::msleep(2);
                gScopeRunning = 0;
            }
        }
        QCloseEvent e;
        closeEvent(&e);
    }
}

void TScopeALL_F::closeEvent(QCloseEvent* e) {
    // A second close, or the call from the destructor after a normal close, has nothing left to
    // release.
    if (m_closed) {
        e->accept();
        return;
    }
    // A refused close leaves everything attached, because the capture is still writing into this
    // window's queues.
    if (gScopeRunning.load() == 1) {
        ShowMsg(Msg(3, "Please Stop The Scope before Exit !"));
        e->ignore();
        return;
    }
    m_closed = true;
    if (auto comm = GetComm()) {
        if (comm->LinkKind == 2) comm->StopScopeStream();
        // The link was given the addresses of the queues for a stream. They are members of this
        // window, so the link has to drop them before the window is deleted.
        comm->SetScopeBuffers(nullptr, nullptr, nullptr, nullptr);
    }
    if (m_thread) {
        // The thread must not keep the window's records.
        if (m_thread->hNotifyWnd == m_handle) {
            m_thread->hNotifyWnd = 0;
            m_thread->CH1 = m_thread->CH2 = m_thread->CH3 = nullptr;
        }
    }
    UnregisterMsgTarget(m_handle);
    SetFormOpen(FormId::ScopeALL, false);
    e->accept();
}

void TScopeALL_F::changeEvent(QEvent* e) {
    // Qt sends ActivationChange both when a window becomes active and when it stops being so; the
    // second test keeps the first case only.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QWidget::changeEvent(e);
}

void TScopeALL_F::FormActivate() {
    try {
        LoadCaptions(this);
        if (asFileName.empty()) asBaseCaption = S(windowTitle());
        SetToolHints();
        // Row i takes message 200 + i, from 200 for the first row to 205 for the sixth, and keeps
        // its present text when there is no such message. The test on count() guards against a
        // shorter list.
        for (int i = 0; i < 6 && i < cbScopeType->count(); ++i)
            cbScopeType->setItemText(i, Q(Msg(200 + i, cbScopeType->itemText(i).toStdString())));
    } catch (const std::exception& e) {
        ShowMsg(std::string("Scope R Contine Error in OnActivate()\n") + e.what());
    }
}

// The pointers lead into Ch itself, so what a rule function changes through them is changed in the
// window. They are good for as long as the window lives.
std::array<CSCP_CHITEM_II*, 4> TScopeALL_F::Items() { return {&Ch[0], &Ch[1], &Ch[2], &Ch[3]}; }
std::array<const CSCP_CHITEM_II*, 4> TScopeALL_F::Items() const { return {&Ch[0], &Ch[1], &Ch[2], &Ch[3]}; }

// ---------------------------------------------------------------- the form

void TScopeALL_F::BuildForm() {
    // Everything but the status bar scrolls, so the window can be as small as
    // the screen leaves it and the plot keeps its least size.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    sbContent = new QScrollArea(this);
    sbContent->setObjectName("sbContent");
    // The content follows the size of the window but does not shrink below its own least size,
    // which includes the 772 x 417 of paImg; below that the scroll bars appear.
    sbContent->setWidgetResizable(true);
    sbContent->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(sbContent);
    content->setObjectName("paContent");
    sbContent->setWidget(content);
    outer->addWidget(sbContent, 1);
    auto* top = new QVBoxLayout(content);
    ContentLayout = top;
    top->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    tbOpen = ToolButton(this, bar, "tbOpen", "Open");
    tbSave = ToolButton(this, bar, "tbSave", "Save");
    tbShowALL = ToolButton(this, bar, "tbShowALL", "All");
    tbShowALLAdjust = ToolButton(this, bar, "tbShowALLAdjust", "Fit");
    tbZoomIn = ToolButton(this, bar, "tbZoomIn", "+");
    tbZoomOut = ToolButton(this, bar, "tbZoomOut", "-");
    tbPrivous = ToolButton(this, bar, "tbPrivous", "Back");
    tbShiftLeft = ToolButton(this, bar, "tbShiftLeft", "<");
    tbShiftRight = ToolButton(this, bar, "tbShiftRight", ">");
    tbShiftUp = ToolButton(this, bar, "tbShiftUp", "^");
    tbShiftDown = ToolButton(this, bar, "tbShiftDown", "v");
    tbPrinter = ToolButton(this, bar, "tbPrinter", "Print");
    tbSecBuff = ToolButton(this, bar, "tbSecBuff", "20s");
    tbClear = ToolButton(this, bar, "tbClear", "Clear");
    tbHelp = ToolButton(this, bar, "tbHelp", "Help");
    pmBackNext = new QMenu(this);
    pmBackNext->setObjectName("pmBackNext");
    tbPrivous->setMenu(pmBackNext);
    // A click on the button itself steps back one view, while the small arrow beside it opens
    // pmBackNext.
    tbPrivous->setPopupMode(QToolButton::MenuButtonPopup);
    cbScopeType = new QComboBox(this);
    cbScopeType->setObjectName("cbScopeType");
    cbScopeType->addItems({"KIVO-R / KIVO-RT  Continue Scope", "KIVO-R / KIVO-RT / KIVO-R+ Trigger Scope",
                           "KIVO-R+  Continue Scope", "KIVO-T     Standard Scope", "KIVO-R7   Scope",
                           "KIVO-T7 / KIVO-T7J   Scope"});
    // The entry is set by the program, from the type of the connected drive. RunStart still reads
    // the current row, so it must agree with the type in force.
    cbScopeType->setEnabled(false);
    bar->addWidget(cbScopeType);
    bbRun = new QPushButton("Run", this);
    bbRun->setObjectName("bbRun");
    bar->addWidget(bbRun);
    stState = new QLabel(this);
    stState->setObjectName("stState");
    stState->setMinimumWidth(60);
    stState->setAutoFillBackground(true);
    bar->addWidget(stState);
    edTitle = Edit(this, "edTitle", "", 120);
    bar->addWidget(edTitle);
    bar->addStretch(1);
    top->addLayout(bar);

    auto* mid = new QHBoxLayout;
    paImg = new QWidget(this);
    paImg->setObjectName("paImg");
    paImg->setMinimumSize(772, 417);
    imgScope = new CScopeImage(paImg);
    auto* il = new QVBoxLayout(paImg);
    il->setContentsMargins(0, 0, 0, 0);
    il->addWidget(imgScope);
    mid->addWidget(paImg, 1);
    // BuildOptions makes the side panel's widgets here, and the channel boxes follow further down.
    // The connections near the end of this method use both, so they have to stay after these
    // calls.
    mid->addWidget(BuildOptions());
    top->addLayout(mid, 1);

    auto* readouts = new QHBoxLayout;
    auto label = [&](const char* name, const char* text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        readouts->addWidget(l);
        return l;
    };
    label("lbTime", "Time :");
    stTime = label("stTime", "");
    stTime->setMinimumWidth(80);
    label("lbInterval", "Interval : ");
    stInterval = label("stInterval", "");
    stInterval->setMinimumWidth(80);
    readouts->addWidget(new QLabel("Shift", this));
    edShiftOffset = Edit(this, "edShiftOffset", "200", 60);
    readouts->addWidget(edShiftOffset);
    readouts->addWidget(new QLabel("Zoom %", this));
    edZoomMultiple = Edit(this, "edZoomMultiple", "120", 60);
    readouts->addWidget(edZoomMultiple);
    cbShowInPoint = Check(this, "cbShowInPoint", "Show in Point", false);
    cbShowInPoint->hide();
    readouts->addWidget(cbShowInPoint);
    readouts->addStretch(1);
    bbPanelHide = new QPushButton("v", this);
    bbPanelHide->setObjectName("bbPanelHide");
    bbPanelHide->setFixedSize(20, 20);
    readouts->addWidget(bbPanelHide);
    top->addLayout(readouts);

    paButton = new QWidget(this);
    paButton->setObjectName("paButton");
    paButton->setFixedHeight(120);
    auto* chans = new QHBoxLayout(paButton);
    chans->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) chans->addWidget(BuildChannelBox(i));
    top->addWidget(paButton);

    StatusBar_Scope = new QStatusBar(this);
    StatusBar_Scope->setObjectName("StatusBar_Scope");
    stPanel0 = new CStatusText(StatusBar_Scope);
    stPanel1 = new CStatusText(StatusBar_Scope);
    StatusBar_Scope->addWidget(stPanel0, 1);
    StatusBar_Scope->addWidget(stPanel1, 2);
    outer->addWidget(StatusBar_Scope);

    lbTmrInf = new QLabel("Timer", this);
    lbTmrInf->setObjectName("lbTmrInf");
    lbTmrInf->hide();
    bar->addWidget(lbTmrInf);
    tmrMON_H = new QTimer(this);
    tmrMON_H->setObjectName("tmrMON_H");
    // The timer is set up but not started here. RunStop, for a stream, and StopByCondition stop it
    // again.
    tmrMON_H->setInterval(1000);
    connect(tmrMON_H, &QTimer::timeout, this, [this] { tmrMON_HTimer(); });
    auto* devView = new QAction(this);
    devView->setObjectName("actDataInf");
    devView->setShortcut(QKeySequence("Ctrl+Alt+T"));
    addAction(devView);
    connect(devView, &QAction::triggered, this, [this] { actDataInfExecute(); });
    auto* oldScope = new QAction(this);
    oldScope->setObjectName("actOldScope");
    addAction(oldScope);
    connect(oldScope, &QAction::triggered, this, [this] { actOldScopeExecute(); });
    // Eight colour panels share one handler, which tells them apart by object name. Renaming a
    // panel in the form therefore changes what its click does.
    for (QPushButton* p : {paClCh[0], paClCh[1], paClCh[2], paClCh[3], paBKclr, paIMGclr, paGridLine, paClRep})
        connect(p, &QPushButton::clicked, this, [this, p] { paClCh1Click(S(p->objectName())); });
    connect(tbFreq, &QSlider::valueChanged, this, [this] { tbFreqChange(); });
    // textEdited and clicked fire for the user's own actions, not for setText or setChecked. Code
    // that writes these controls or the channel boxes, such as RunStart and ApplyControls,
    // therefore does not set off their handlers.
    connect(edFreq, &QLineEdit::textEdited, this, [this] { edFreqKeyUp(); });
    connect(cbHighBaud, &QCheckBox::clicked, this, [this] { cbHighBaudClick(); });
    connect(rgHRate, &CRadioGroup::Clicked, this, [this] { rgHRateClick(); });
    connect(ckOldScp, &QCheckBox::clicked, this, [this] { ckOldScpClick(); });
    connect(cbFineTune, &QCheckBox::clicked, this, [this] { cbFineTuneClick(); });
    connect(cbImgRamge, &QCheckBox::clicked, this, [this] { cbImgRamgeClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    paImg->installEventFilter(this);
    imgScope->onPress = [this](QMouseEvent* e) { imgScopeMouseDown(e->pos().x(), e->pos().y()); };
    imgScope->onMove = [this](QMouseEvent* e) { imgScopeMouseMove(e->pos().x(), e->pos().y()); };
    imgScope->onRelease = [this](QMouseEvent* e) { imgScopeMouseUp(e->pos().x(), e->pos().y()); };
    imgScope->onDouble = [this](QMouseEvent*) { imgScopeDblClick(); };
    imgScope->overlay = [this](QPainter& p) { PaintOverlay(p); };
    struct KEY {
        const char* name;
        const char* keys;
        void (TScopeALL_F::*fn)();
        QToolButton* button;
    };
    // Each row ties one method to a shortcut and to a tool button, so both ways run the same code.
    // F5, for example, and the button marked + both end in ZoomInExecute.
    const KEY keys[] = {{"ZoomIn", "F5", &TScopeALL_F::ZoomInExecute, tbZoomIn},
                        {"ZoomOut", "F6", &TScopeALL_F::ZoomOutExecute, tbZoomOut},
                        {"actPrivious", "F7", &TScopeALL_F::actPriviousExecute, tbPrivous},
                        {"ShiftLeft", "Shift+F5", &TScopeALL_F::ShiftLeftExecute, tbShiftLeft},
                        {"ShiftRight", "Shift+F6", &TScopeALL_F::ShiftRightExecute, tbShiftRight},
                        {"ShiftUp", "Shift+F7", &TScopeALL_F::ShiftUpExecute, tbShiftUp},
                        {"ShiftDown", "Shift+F8", &TScopeALL_F::ShiftDownExecute, tbShiftDown}};
    for (const KEY& k : keys) {
        auto* a = new QAction(this);
        a->setObjectName(k.name);
        a->setShortcut(QKeySequence(k.keys));
        addAction(a);
        // The pointer is copied for the lambdas to hold by value. The table is local to this
        // method, and a reference into it would dangle once the form is built.
        const auto fn = k.fn;
        connect(a, &QAction::triggered, this, [this, fn] { (this->*fn)(); });
        connect(k.button, &QToolButton::clicked, this, [this, fn] { (this->*fn)(); });
    }
    connect(btTimeTune, &QPushButton::clicked, this, [this] { btTimeTuneClick(); });
    connect(tbOpen, &QToolButton::clicked, this, [this] { tbOpenClick(); });
    connect(tbSave, &QToolButton::clicked, this, [this] { tbSaveClick(); });
    connect(cbNotSendP308, &QCheckBox::clicked, this, [this] { cbNotSendP308Click(); });
    connect(bbPanelHide, &QPushButton::clicked, this, [this] { bbPanelHideClick(); });
    for (int i = 0; i < 4; ++i)
        MarkerBitmaps[static_cast<std::size_t>(i)] =
            QImage(Q(GetProgramDir() + "/icons/pos" + std::to_string(i + 1) + ".bmp"));
    connect(bbRun, &QPushButton::clicked, this, [this] { bbRunClick(); });
    connect(tbClear, &QToolButton::clicked, this, [this] { tbClearClick(); });
    connect(tbSecBuff, &QToolButton::clicked, this, [this] { tbSecBuffClick(); });
    connect(tbShowALL, &QToolButton::clicked, this, [this] { tbShowALLClick(); });
    connect(tbShowALLAdjust, &QToolButton::clicked, this, [this] { tbShowALLAdjustClick(); });
    connect(cbShowGridLine, &QCheckBox::clicked, this, [this] { cbShowGridLineClick(); });
    connect(rgRepDrawWay, &CRadioGroup::Clicked, this, [this] { DrawDSPData(0); });
    // A click on the X-Y box starts again with CH1 on the X axis and CH2 on the Y axis, whatever
    // pair was chosen before, and then fits the picture to it.
    connect(cbXYimg, &QCheckBox::clicked, this, [this] {
        nXCh = 0;
        nYCh = 1;
        tbShowALLAdjustClick();
    });
    connect(cbEnableStopMode, &QCheckBox::clicked, this, [this] { cbEnableStopModeClick(); });
    BuildExportCommands();
    HookSidePanel();
}

QWidget* TScopeALL_F::BuildChannelBox(int i) {
    // The handlers of a channel box share one pattern: ReadControls copies the widgets into
    // Controls, a rule function works on Controls, and ApplyControls writes the result back. A
    // handler that left out the first step would decide on old values and then overwrite what the
    // user just did.
    const QString n = QString::number(i + 1);
    auto* g = new QGroupBox(i < 2 ? QString() : QString(), this);
    g->setObjectName(i == 0 ? "GroupBox1" : i == 1 ? "GroupBox2" : QString("gbCH%1").arg(n));
    gbCh[static_cast<std::size_t>(i)] = g;
    auto* l = new QGridLayout(g);
    l->setContentsMargins(3, 3, 3, 3);
    auto& ck = ckCh[static_cast<std::size_t>(i)];
    ck = Check(g, "", "", true);
    ck->setObjectName("ckCh" + n);
    ck->setText("CH" + n);
    auto& cb = cbxCh[static_cast<std::size_t>(i)];
    cb = new QComboBox(g);
    cb->setObjectName("cbxCh" + n);
    cb->setMinimumWidth(170);
    // Long item names must not widen the window: the box keeps its width and
    // the open list is as wide as its longest name.
    cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb->setMinimumContentsLength(16);
    cb->view()->setTextElideMode(Qt::ElideNone);
    cb->view()->setMinimumWidth(0);
    auto& pa = paClCh[static_cast<std::size_t>(i)];
    // The channel colours are not set yet while the form is built, so the panel starts black. The
    // constructor assigns them afterwards and then calls ApplyPanelColours.
    pa = Panel(g, "paClCh" + n, Ch[static_cast<std::size_t>(i)].nColor);
    auto& adr = ckByAddr[static_cast<std::size_t>(i)];
    adr = Check(g, "", "ADR", false);
    adr->setObjectName("ckCh" + n + "_ByAddr");
    auto& b32 = ck32bit[static_cast<std::size_t>(i)];
    b32 = Check(g, "", "32", false);
    b32->setObjectName("ckCh" + n + "_32bit");
    auto& data = stData[static_cast<std::size_t>(i)];
    data = new QLabel("---", g);
    data->setObjectName("stData" + n);
    data->setMinimumWidth(80);
    auto& r = stR[static_cast<std::size_t>(i)];
    r = new QLabel(g);
    r->setObjectName("stR" + n);
    auto& hex = stHEX[static_cast<std::size_t>(i)];
    hex = new QLabel(g);
    hex->setObjectName("stHEXch" + n);
    hex->hide();
    l->addWidget(ck, 0, 0);
    l->addWidget(pa, 0, 1);
    l->addWidget(adr, 0, 2);
    l->addWidget(b32, 0, 3);
    l->addWidget(cb, 1, 0, 1, 4);
    l->addWidget(data, 2, 0, 1, 2);
    l->addWidget(r, 2, 2, 1, 2);
    l->addWidget(hex, 3, 0, 1, 4);

    // activated comes from a choice by the user only, not from setCurrentIndex, so filling the
    // list in ApplyControls does not count as a change of channel.
    connect(cb, &QComboBox::activated, this, [this, i](int) {
        ReadControls();
        ChannelChange(Controls[static_cast<std::size_t>(i)], Ch[static_cast<std::size_t>(i)]);
        ApplyControls();
    });
    connect(adr, &QCheckBox::clicked, this, [this, i] {
        ReadControls();
        ByAddrClick(i, ScpInf.nScopeType, Controls[static_cast<std::size_t>(i)], Ch[static_cast<std::size_t>(i)]);
        ApplyControls();
    });
    connect(b32, &QCheckBox::clicked, this, [this, i] {
        ReadControls();
        // The rule gets the controls of all four channels, not just this one, as a 32-bit choice
        // can concern a second channel too. ReadControls has to have refreshed them all before.
        Pair32Bit(i, Controls);
        ApplyControls();
    });
    connect(ck, &QCheckBox::clicked, this, [this, i] {
        ReadControls();
        ShowBoxClick(i, rgHRate->ItemIndex() == 1, Controls, Ch[static_cast<std::size_t>(i)]);
        ApplyControls();
    });
    return g;
}

QWidget* TScopeALL_F::BuildOptions() {
    auto* side = new QWidget(this);
    side->setMaximumWidth(330);
    auto* l = new QVBoxLayout(side);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(BuildSidePanelHeader(side));
    PageControl2 = new QTabWidget(side);
    PageControl2->setObjectName("PageControl2");
    l->addWidget(PageControl2);

    // The pages are made without a parent. addTab hands them to the tab widget, which owns and
    // deletes them from then on.
    tbMsg = new QWidget;
    tbMsg->setObjectName("tbMsg");
    auto* ml = new QVBoxLayout(tbMsg);
    Memo1 = new QPlainTextEdit(tbMsg);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    pgBarScp = new QProgressBar(tbMsg);
    pgBarScp->setObjectName("pgBarScp");
    ml->addWidget(Memo1);
    ml->addWidget(pgBarScp);
    PageControl2->addTab(tbMsg, "Message");

    tbTrigSetting = new QWidget;
    tbTrigSetting->setObjectName("tbTrigSetting");
    auto* cl = new QVBoxLayout(tbTrigSetting);
    // Rate options of the streaming drives.
    tsScpOptA2 = new QGroupBox(tbTrigSetting);
    tsScpOptA2->setObjectName("tsScpOptA2");
    auto* al = new QGridLayout(tsScpOptA2);
    cbHighBaud = Check(tsScpOptA2, "cbHighBaud", "High Baud rate", true);
    rgHRate = new CRadioGroup("rgHRate", "", {"8K", "16K"}, tsScpOptA2, 2);
    rgHRate->SetItemIndex(0);
    ckOldScp = Check(tsScpOptA2, "ckOldScp", "Old Version Scope", false);
    ckOldScp->hide();
    edLScpTime = Edit(tsScpOptA2, "edLScpTime", "1", 40);
    edLScpTime->hide();
    edLScpTime->setEnabled(false);
    lbLBaudTime = new QLabel("Low Baud Sample Time  ms", tsScpOptA2);
    lbLBaudTime->setObjectName("lbLBaudTime");
    lbLBaudTime->hide();
    al->addWidget(cbHighBaud, 0, 0);
    al->addWidget(rgHRate, 0, 1);
    al->addWidget(ckOldScp, 1, 0);
    al->addWidget(lbLBaudTime, 2, 0);
    al->addWidget(edLScpTime, 2, 1);
    cl->addWidget(tsScpOptA2);
    // The triggered capture.
    tsScpOptTrig = new QGroupBox("Trigger Scope", tbTrigSetting);
    tsScpOptTrig->setObjectName("tsScpOptTrig");
    auto* tl = new QGridLayout(tsScpOptTrig);
    tbFreq = new QSlider(Qt::Horizontal, tsScpOptTrig);
    tbFreq->setObjectName("tbFreq");
    // The slider value is the sampling divider itself: RunStart multiplies the base period by it
    // and stores it in nCatchFreqFT. At 0 the sample time would be 0, so the range starts at 1.
    tbFreq->setRange(1, 1023);
    tbFreq->setValue(1);
    edFreq = Edit(tsScpOptTrig, "edFreq", "1024", 50);
    lbFreq = new QLabel(tsScpOptTrig);
    lbFreq->setObjectName("lbFreq");
    rdogpTrig = new CRadioGroup("rdogpTrig", "Trigger", {"Right now", "Rising", "Falling"}, tsScpOptTrig, 3);
    rdogpTrig->SetItemIndex(0);
    edRPM_R = Edit(tsScpOptTrig, "edRPM_R", "100");
    edRPM_F = Edit(tsScpOptTrig, "edRPM_F", "100");
    cbxLongTerm = Check(tsScpOptTrig, "cbxLongTerm", "Use Long Term", false);
    tl->addWidget(tbFreq, 0, 0, 1, 2);
    tl->addWidget(edFreq, 0, 2);
    tl->addWidget(lbFreq, 1, 0, 1, 3);
    tl->addWidget(rdogpTrig, 2, 0, 1, 3);
    tl->addWidget(edRPM_R, 3, 0);
    tl->addWidget(edRPM_F, 3, 1);
    tl->addWidget(cbxLongTerm, 3, 2);
    cl->addWidget(tsScpOptTrig);
    // The stop condition.
    gpStopCondi = new QGroupBox("Stop Condition", tbTrigSetting);
    gpStopCondi->setObjectName("gpStopCondi");
    auto* sl = new QGridLayout(gpStopCondi);
    cbEnableStopMode = Check(gpStopCondi, "cbEnableStopMode", "Enable Stop Condition", false);
    rdgpChannel = new CRadioGroup("rdgpChannel", "Channel : ", {"CH1", "CH2", "CH3", "CH4"}, gpStopCondi, 4);
    rdgpOperation = new CRadioGroup("rdgpOperation", "Operation : ", {">=", "=", "<="}, gpStopCondi, 3);
    edValue = Edit(gpStopCondi, "edValue", "0", 80);
    edLastingTime = Edit(gpStopCondi, "edLastingTime", "2000", 80);
    for (QWidget* w : std::initializer_list<QWidget*>{rdgpChannel, rdgpOperation, edValue, edLastingTime})
        w->setEnabled(false);
    sl->addWidget(cbEnableStopMode, 0, 0, 1, 2);
    sl->addWidget(rdgpChannel, 1, 0, 1, 2);
    sl->addWidget(rdgpOperation, 2, 0, 1, 2);
    sl->addWidget(new QLabel("Stop Value :", gpStopCondi), 3, 0);
    sl->addWidget(edValue, 3, 1);
    sl->addWidget(new QLabel("When reach value, last  (ms)", gpStopCondi), 4, 0);
    sl->addWidget(edLastingTime, 4, 1);
    cl->addWidget(gpStopCondi);
    cl->addStretch(1);
    PageControl2->addTab(tbTrigSetting, "Condition");

    tbFineTune = new QWidget;
    tbFineTune->setObjectName("tbFineTune");
    auto* fl = new QGridLayout(tbFineTune);
    cbFineTune = Check(tbFineTune, "cbFineTune", "Fine Tunning", false);
    fl->addWidget(cbFineTune, 0, 0, 1, 4);
    for (int i = 0; i < 4; ++i) {
        auto& f = cbCH_F[static_cast<std::size_t>(i)];
        f = Check(tbFineTune, "", QString("CH%1").arg(i + 1).toUtf8().constData(), false);
        f->setObjectName(QString("cbCH%1_F").arg(i + 1));
        f->setEnabled(false);
        fl->addWidget(f, 1, i);
    }
    ckByTime = Check(tbFineTune, "ckByTime", "Only Zoom Time", false);
    ckByValue = Check(tbFineTune, "ckByValue", "Only Zoom Value", false);
    btTimeTune = new QPushButton("match Time by this CH", tbFineTune);
    btTimeTune->setObjectName("btTimeTune");
    for (QWidget* w : std::initializer_list<QWidget*>{ckByTime, ckByValue, btTimeTune}) w->setEnabled(false);
    fl->addWidget(ckByTime, 2, 0, 1, 2);
    fl->addWidget(ckByValue, 2, 2, 1, 2);
    fl->addWidget(btTimeTune, 3, 0, 1, 4);
    // Assign Range.
    auto* ar = new QGroupBox("Assign Range", tbFineTune);
    ar->setObjectName("GroupBox3");
    auto* agl = new QGridLayout(ar);
    // Headings and name endings go by the same column number. Column 2 of CH1, for example, stands
    // under Max and is named edCH1_M.
    const char* heads[4] = {"start(ms)", "end(ms)", "Max", "Min"};
    const char* suffix[4] = {"_S", "_E", "_M", "_N"};
    for (int k = 0; k < 4; ++k) agl->addWidget(new QLabel(heads[k], ar), 0, k + 1);
    for (int i = 0; i < 4; ++i) {
        agl->addWidget(new QLabel(QString("CH%1").arg(i + 1), ar), i + 1, 0);
        for (int k = 0; k < 4; ++k) {
            auto*& e = edRange[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
            e = new QLineEdit("0", ar);
            e->setObjectName(QString("edCH%1%2").arg(i + 1).arg(suffix[k]));
            // Wide enough for a whole 16-bit value.
            e->setMinimumWidth(e->fontMetrics().horizontalAdvance("-32768") + 10);
            e->setMaximumWidth(70);
            agl->addWidget(e, i + 1, k + 1);
        }
    }
    BitBtn1 = new QPushButton("OK", ar);
    BitBtn1->setObjectName("BitBtn1");
    agl->addWidget(BitBtn1, 5, 3, 1, 2);  // under the last two columns: the panel's width holds it
    fl->addWidget(ar, 4, 0, 1, 4);
    fl->setRowStretch(5, 1);
    PageControl2->addTab(tbFineTune, "Fine Tunning");

    tbProper = new QWidget;
    tbProper->setObjectName("tbProper");
    auto* pl = new QGridLayout(tbProper);
    cbShowGridLine = Check(tbProper, "cbShowGridLine", "Show Grid Line", true);
    cbImgRamge = Check(tbProper, "cbImgRamge", "Auto adjust Scope range", true);
    cbKeepSameSize = Check(tbProper, "cbKeepSameSize", "Keep current Max/Min, while running", false);
    rgSameCoordinate =
        new CRadioGroup("rgSameCoordinate", "", {"use the individual coordinate", "use the same coordinate"}, tbProper);
    rgSameCoordinate->SetItemIndex(1);
    cbXYimg = Check(tbProper, "cbXYimg", "X-Y chart", false);
    cbXYimg->hide();
    ckFFT = Check(tbProper, "ckFFT", "FFT", false);
    cbDoFFTavg = Check(tbProper, "cbDoFFTavg", "Do Value Average", false);
    // ckHi_Baud and cbM_SCP are hidden and get no place in the layout below, but they are still
    // read: the first for the queue sizing and the rate of the T stream, the second when RunStart
    // resolves the channel items.
    ckHi_Baud = Check(tbProper, "ckHi_Baud", "High Baud rate", false);
    ckHi_Baud->hide();
    cbM_SCP = Check(tbProper, "cbM_SCP", "For M Scope", false);
    cbM_SCP->hide();
    paBKclr = Panel(tbProper, "paBKclr", clPlotBk);
    paIMGclr = Panel(tbProper, "paIMGclr", clImage);
    paGridLine = Panel(tbProper, "paGridLine", clGrid);
    paClRep = Panel(tbProper, "paClRep", clRep);
    // The row counter runs on through the loop: the seven widgets take rows 0 to 6, the four
    // colour panels share row 7, and row 8 takes up the spare height.
    int r = 0;
    for (QWidget* w :
         std::initializer_list<QWidget*>{cbShowGridLine, cbImgRamge, cbKeepSameSize, rgSameCoordinate, cbXYimg, ckFFT,
                                         cbDoFFTavg})
        pl->addWidget(w, r++, 0, 1, 4);
    pl->addWidget(paBKclr, r, 0);
    pl->addWidget(paIMGclr, r, 1);
    pl->addWidget(paGridLine, r, 2);
    pl->addWidget(paClRep, r, 3);
    pl->setRowStretch(r + 1, 1);
    PageControl2->addTab(tbProper, "Properties");

    tsRep = new QWidget;
    tsRep->setObjectName("tsRep");
    auto* rl = new QVBoxLayout(tsRep);
    cbEnableRep = Check(tsRep, "cbEnableRep", "Enable automatic patch points", true);
    rgRep = new CRadioGroup("rgRep", "", {"Fixed value", "Mean of the neighbours"}, tsRep);
    rgRep->SetItemIndex(1);
    edRepV = Edit(tsRep, "edRepV", "0");
    rgRepDrawWay = new CRadioGroup(
        "rgRepDrawWay", "", {"Patch Points drawn in blank", "Patch points drawn by this color", "Don't Show"}, tsRep);
    rgRepDrawWay->SetItemIndex(2);
    rl->addWidget(cbEnableRep);
    rl->addWidget(rgRep);
    rl->addWidget(edRepV);
    rl->addWidget(rgRepDrawWay);
    cbNotSendP308 = Check(tsRep, "cbNotSendP308", "Not Send P3-08", false);
    rl->addWidget(cbNotSendP308);
    // The developer's sample tools: list the patch points, log the shown
    // samples, replace the samples by their differences.
    auto* tools = new QGridLayout;
    auto toolButton = [&](const char* name, const char* text, int row, int column) {
        auto* b = new QPushButton(text, tsRep);
        b->setObjectName(name);
        b->hide();
        tools->addWidget(b, row, column);
        return b;
    };
    bbFindRepPoint = toolButton("bbFindRepPoint", "Find Patch Points", 0, 0);
    bbShowPoints = toolButton("bbShowPoints", "Show Val", 0, 1);
    bbMinusPoint = toolButton("bbMinusPoint", "Next - Previous", 1, 0);
    rl->addLayout(tools);
    stMinusInf = new QLabel("The values are replaced by their differences", tsRep);
    stMinusInf->setObjectName("stMinusInf");
    stMinusInf->setWordWrap(true);
    stMinusInf->hide();
    rl->addWidget(stMinusInf);
    Memo3 = new QPlainTextEdit(tsRep);
    Memo3->setObjectName("Memo3");
    // A few lines of the log show; the page's choices above keep their room.
    Memo3->setMinimumHeight(28);
    Memo3->hide();
    rl->addWidget(Memo3);
    connect(bbFindRepPoint, &QPushButton::clicked, this, [this] { bbFindRepPointClick(); });
    connect(bbShowPoints, &QPushButton::clicked, this, [this] { bbShowPointsClick(); });
    connect(bbMinusPoint, &QPushButton::clicked, this, [this] { bbMinusPointClick(); });
    rl->addStretch(1);
    PageControl2->addTab(tsRep, "Patch");
    // The pages are looked up by widget, so their order may change. The message page is shown
    // again when a triggered capture starts.
    PageControl2->setTabVisible(PageControl2->indexOf(tsRep), false);
    PageControl2->setTabVisible(PageControl2->indexOf(tbMsg), false);
    return side;
}

// ---------------------------------------------------------------- channel controls

void TScopeALL_F::ReadControls() {
    // Takes over just the five values a user can change. The item lists, the enabled states and
    // the rest of Controls stay as the rules last left them, and ApplyControls relies on that.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPE_CH_CONTROLS& c = Controls[i];
        c.comboIndex = cbxCh[i]->currentIndex();
        c.comboText = S(cbxCh[i]->currentText());
        c.showChecked = ckCh[i]->isChecked();
        c.adrChecked = ckByAddr[i]->isChecked();
        c.b32Checked = ck32bit[i]->isChecked();
    }
}

void TScopeALL_F::ApplyControls() {
    for (std::size_t i = 0; i < 4; ++i) {
        const SCOPE_CH_CONTROLS& c = Controls[i];
        QComboBox* cb = cbxCh[i];
        // Emptying and filling the box would send index and text changes for states that are only
        // halfway done, so its signals are held back until the end of this pass.
        const QSignalBlocker block(cb);
        // The list is filled again only when its items changed.
        bool same = cb->isEditable() == c.comboEditable && cb->count() == static_cast<int>(c.comboItems.size());
        // The comparison stops at the first item that differs. Refilling only then keeps the
        // measuring of each item's width in WidenPopup from running at every click.
        for (int k = 0; same && k < cb->count(); ++k) same = S(cb->itemText(k)) == c.comboItems[static_cast<std::size_t>(k)];
        if (!same) {
            // clear() also drops the selection, so the text or the row is set after the list has
            // been filled.
            cb->clear();
            cb->setEditable(c.comboEditable);
            for (const std::string& t : c.comboItems) cb->addItem(Q(t));
            WidenPopup(cb);
        }
        // A by-address channel has no row to select; what counts there is the address in the text.
        // Other channels go by the row, where -1 selects nothing.
        if (c.comboEditable)
            cb->setEditText(Q(c.comboText));
        else
            cb->setCurrentIndex(c.comboIndex);
        cb->setEnabled(c.comboEnabled);
        cb->setToolTip(cb->currentText());  // the whole name where the box cuts it
        cb->setProperty("Tag", c.comboTag);
        ckCh[i]->setChecked(c.showChecked);
        ckCh[i]->setEnabled(c.showEnabled);
        ckByAddr[i]->setChecked(c.adrChecked);
        ckByAddr[i]->setEnabled(c.adrEnabled);
        ck32bit[i]->setChecked(c.b32Checked);
        ck32bit[i]->setEnabled(c.b32Enabled);
        paClCh[i]->setEnabled(c.colourEnabled);
        stHEX[i]->setVisible(c.hexVisible);
    }
}

void TScopeALL_F::SetupChannelsForType() {
    ReadControls();
    SCOPE_TYPE_VIEW view;
    // The namespace has to be written out, because inside the class the plain name means this
    // method, which hides the free function.
    kivo::SetupChannelsForType(ScpInf.nScopeType, Controls, Items(), view);
    ApplyControls();
    PageControl2->setCurrentWidget(tbTrigSetting);
    ckFFT->setChecked(view.ckFFT);
    gpStopCondi->setVisible(view.stopGroupVisible);
}

void TScopeALL_F::cbScopeTypeChange() {
    // Samples of the former type go first, as the new type would draw them with its own timing.
    // While a capture runs tbClearClick does nothing.
    tbClearClick();
    switch (cbScopeType->currentIndex()) {
    case 0: ScpInf.nScopeType = SCOPE_R_CONTI; break;
    case 1: ScpInf.nScopeType = SCOPE_R_TRIG; break;
    case 2: ScpInf.nScopeType = SCOPE_RP_HS; break;
    case 3: ScpInf.nScopeType = SCOPE_T; break;
    case 4:
        // One radio group serves two drive families. Row 1 means 16K under entry 4 and 4K under
        // entry 5, so the captions are exchanged before the row is read.
        rgHRate->SetItems({"8K", "16K"});
        cbHighBaud->setChecked(true);
        ScpInf.nScopeType = rgHRate->ItemIndex() == 1 ? SCOPE_R7_16K : SCOPE_R7_8K;
        break;
    case 5:
        rgHRate->SetItems({"2K", "4K"});
        cbHighBaud->setChecked(true);
        ScpInf.nScopeType = rgHRate->ItemIndex() == 1 ? SCOPE_T7_4K : SCOPE_T7_2K;
        break;
    default: break;
    }
    ShowRateOptions();
    const int t = ScpInf.nScopeType;
    tsScpOptA2->setVisible(IsStreamScopeType(t));
    tsScpOptTrig->setVisible(t == SCOPE_R_TRIG);
    ShowChannelCaption(0);
    // RunStart raises bSettingUp while it resolves the channels itself; resetting them to the
    // defaults of the type at that time would lose the user's choice.
    if (!bSettingUp) SetupChannelsForType();
    DrawTimeScale();
    DrawBackGridLine();
    DrawValueScale();
    ckFFT->setVisible(t != SCOPE_R_CONTI && t != SCOPE_R_TRIG);
    imgScope->update();
}

// ---------------------------------------------------------------- run control

void TScopeALL_F::SetStateColour(std::int32_t bgr, const std::string& text) {
    // The colour shows because BuildForm lets the label fill its own background. It is also kept
    // as a property, from which it can be read back. An empty text leaves the old one standing.
    QPalette p = stState->palette();
    p.setColor(QPalette::Window, ColourOf(bgr));
    stState->setPalette(p);
    stState->setProperty("colour", bgr);
    if (!text.empty()) stState->setText(Q(text));
}

void TScopeALL_F::SayFailure(const std::string& text) {
    // Once the loss of the link has been told, further failures that follow from it go to the
    // message page and the status bar, so the user does not face a row of boxes.
    if (!LinkLossSaid()) {
        ShowMsg(text);
        return;
    }
    Memo1->appendPlainText(Q(text));
    stPanel1->SetFullText(Q(text));
}

void TScopeALL_F::bbRunClick() {
    if (gScopeRunning.load() == 0) {
        RunStart();
    } else {
        // The state of the identification is noted before IdentRunStopped is called, so that
        // RunStop goes by the run that is being ended. True makes RunStop stop the stream directly
        // instead of through the capture thread.
        const bool identChain = m_identRun || (Ident && Ident->bIdentActive);
        IdentRunStopped();
        RunStop(identChain);
    }
}

// Every entry Run reads, checked before the drive is touched.
bool TScopeALL_F::ReadRunEntries(std::string& error) {
    // The check functions take the upper limit before the lower one. A bad entry may arrive as a
    // std::exception or as a plain string, so both are caught and turned into the error text. The
    // entries after it are then not read, and RunStart gives up.
    try {
        m_entries.stopValue = CheckFloatRange(S(edValue->text()), 1e300, -1e300);
        m_entries.lasting = CheckIntRange(S(edLastingTime->text()), 2147483647, -2147483647);
        // The trigger level is a whole number without sign: an entry of -150.7 is cut to -150 and
        // becomes 150.
        m_entries.rpmR = static_cast<int>(std::fabs(std::trunc(CheckFloatRange(S(edRPM_R->text()), 1e9, -1e9))));
        m_entries.rpmF = static_cast<int>(std::fabs(std::trunc(CheckFloatRange(S(edRPM_F->text()), 1e9, -1e9))));
        m_entries.lowBaudMs = CheckIntRange(S(edLScpTime->text()), kMaxLowBaudMs, 1);
        m_entries.repValue = CheckIntRange(S(edRepV->text()), 2147483647, -2147483647);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    } catch (const std::string& e) {
        error = e;
        return false;
    }
    return true;
}

void TScopeALL_F::RunStart() {
    // Starts a capture in fixed stages: check the entries, take the port lock, read the drive,
    // choose the type, size the queues, resolve the channels, then start the stream or prepare the
    // thread. The lock is given back before the stop condition and the pictures are set up, and a
    // polled or triggered capture starts last of all. A failure at one of the stages ends in the
    // catch block.
    MCnt = 0;
    setWindowTitle(Q(GetCaption(kForm, "Cap", "Scope")));
    bSettingUp = true;
    if (m_monThread && !m_monThread->Suspended()) m_monThread->State = MON_THREAD_STOP;
    stPanel1->SetFullText(QString());
    // The stream-off of an earlier capture, still waiting for the drive, is
    // not sent into this one.
    if (m_thread) {
        // The exchange takes place only if the state is still SCPT_STREAM_STOP, in one step, so a
        // state the thread has set in the meantime is not overwritten.
        int pending = SCPT_STREAM_STOP;
        m_thread->nState.compare_exchange_strong(pending, SCPT_IDLE);
    }
    // Tells the catch block whether the lock is held, so that it is given back once and only by
    // the run that took it.
    bool locked = false;
    try {
        std::string entryError;
        if (!ReadRunEntries(entryError)) throw std::runtime_error(entryError);
        if (!LockCom(COMLOCK_SCOPE)) throw std::runtime_error(gLastError.get());
        locked = true;
        auto comm = GetComm();
        // From here on the run goes by Device, read anew from the drive, and not by gDevice, which
        // the constructor used. The drive may have been changed since the window was opened.
        if (!comm || !GetDeviceInfo(0, &Device)) throw std::runtime_error(gLastError.get());
        std::string error;
        const int type = RunScopeType(Device, cbScopeType->currentIndex(), cbHighBaud->isChecked(),
                                      rgHRate->ItemIndex() == 1, &error);
        if (type == 0) throw std::runtime_error(error);
        const std::int32_t code = Device.DeviceTypeCode();
        const bool newFamily = code == DEV_R7 || code == DEV_R7S || code == DEV_T7;
        if (code == DEV_T7 && comm->LinkKind != 2)
            throw std::runtime_error(GetMsg("Setting_F", 33,
                                            "Select P3-05=0:0: RS-232 via Modbus communication, Scope can't run "
                                            "on-line monitor function!"));
        if (newFamily) comm->SetNotify(m_handle, MSG_SCOPE_EVENT);
        ScpInf.nScopeType = static_cast<std::int16_t>(type);
        nShownCount = 0;
        // With -1 standing for none yet, the loop below makes the first shown channel the base
        // channel. If CH1 is hidden and CH2 shown, it becomes 1.
        nBaseCh = -1;
        SCOPE_SIZING sizing;
        sizing.dDSP_Data_Ts = dDSP_Data_Ts;
        // The queues get their size before the channels are resolved, because the end of each
        // channel's range is taken from nQueSize.
        if (!SetupScopeQueueSize(type, ScpInf, Items(), Device, ckHi_Baud->isChecked(), sizing))
            throw std::runtime_error(gLastError.get());
        nQueSize = sizing.capacity;
        dDSP_Data_Ts = sizing.dDSP_Data_Ts;
        ReadControls();
        SCOPE_RESOLVE_CTX ctx;
        ctx.scopeType = type;
        ctx.keepSameSize = cbKeepSameSize->isChecked();
        ctx.forMScope = cbM_SCP->isChecked();
        ctx.oldScope = ckOldScp->isChecked();
        ctx.seriesSubtype = SeriesSubtype(Device);
        bool any32 = false;
        for (int i = 0; i < 4; ++i) {
            CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
            c.nI = i;
            // A channel the type does not have is marked as not shown. Later tests on bShow alone,
            // as in NewSamplesType1, then skip it as well.
            if (!c.bUsed) {
                c.bShow = 0;
                continue;
            }
            Que[static_cast<std::size_t>(i)].Clear();
            c.start = 0;
            c.end = static_cast<std::int32_t>(nQueSize);
            // The flags are built up from zero for this run. Left standing, a 32-bit mark of the
            // last run would widen the value range further down.
            c.nChFlag = 0;
            if (!ResolveChannelItem(i, ctx, Controls[static_cast<std::size_t>(i)], c))
                throw std::runtime_error(gLastError.get());
            any32 = any32 || c.B32();
            if (c.bShow) {
                ++nShownCount;
                if (nBaseCh < 0) nBaseCh = i;
            }
        }
        // One 32-bit channel is enough to give all four the 32-bit range, so their curves keep a
        // common scale. With the box for keeping Max and Min checked, the ranges stay as they are.
        if (any32 && !cbKeepSameSize->isChecked())
            for (CSCP_CHITEM_II& c : Ch) {
                c.MaxV = 2147483647;
                c.MinV = -2147483648LL;
            }
        // This way out passes by the catch block, so it gives back the lock and clears bSettingUp
        // itself.
        if (nShownCount == 0) {
            ShowMsg(Msg(64, "No Variable selected on both Channel !"));
            UnlockCom();
            bSettingUp = false;
            return;
        }
        if (newFamily) {
            RepeatUpperHalves(code, Items());
            SetupStreamUnpack(Items());
        }
        // Stays 0 for the types that arrive over the comm stream. The capture thread is not
        // resumed for those.
        int threadState = 0;
        switch (type) {
        case SCOPE_R_CONTI:
        case SCOPE_RP_HS:
            threadState = type == SCOPE_R_CONTI ? SCPT_R_CONTI : SCPT_RP_HS;
            ScpInf.nFlag = 0;
            ScpInf.nTrigType = 0;
            ScpInf.nTrgLevel = 0;
            ScpInf.nCatchFreqFT = 0;
            ScpInf.nCatchPoins = 0;
            ScpInf.nAssignBaud = 0;
            break;
        case SCOPE_R_TRIG: {
            // The long capture is for a single channel. With two or more shown the box is
            // unchecked, and the run goes on with 512 points.
            if (nShownCount > 1) cbxLongTerm->setChecked(false);
            bLongTerm = cbxLongTerm->isChecked();
            gScopePoints = bLongTerm ? 1024 : 512;
            // The base period is in seconds, the result in ms. A slider at 8 and a base period of
            // 0.0001 s give 8 * 1000 * 0.0001 = 0.8 ms. With the long capture dCatchMs is then
            // doubled to 1.6, while dDSP_Data_Ts stays at 0.8.
            dCatchMs = tbFreq->value() * 1000.0 * TriggerBasePeriod(SeriesSubtype(Device));
            dDSP_Data_Ts = dCatchMs;
            if (bLongTerm) dCatchMs *= 2;
            // Ten steps more than there are points, 522 for 512, leave room for the status events,
            // which also move the bar.
            pgBarScp->setMaximum(gScopePoints + 10);
            pgBarScp->setValue(0);
            // The level counts for a rising or falling trigger only and is written back to its box
            // as it was understood, so -150.7 turns into 150. With another choice, or none (-1),
            // the capture starts at once with level 0.
            int trig = rdogpTrig->ItemIndex(), level = 0;
            if (trig == 1) {
                level = m_entries.rpmR;
                edRPM_R->setText(QString::number(level));
            } else if (trig == 2) {
                level = m_entries.rpmF;
                edRPM_F->setText(QString::number(level));
            } else {
                trig = 0;
            }
            if (m_thread) {
                m_thread->nTrigType = static_cast<std::int16_t>(trig);
                m_thread->nTrgLevel = level;
            }
            ScpInf.nFlag = bLongTerm ? 1 : 0;
            ScpInf.nTrigType = static_cast<std::int16_t>(trig);
            ScpInf.nTrgLevel = level;
            ScpInf.nCatchFreqFT = static_cast<std::int16_t>(tbFreq->value());
            ScpInf.nCatchPoins = static_cast<std::int16_t>(gScopePoints.load());
            ScpInf.nAssignBaud = 0;
            threadState = SCPT_TRIGGER;
            PageControl2->setTabVisible(PageControl2->indexOf(tbMsg), true);
            PageControl2->setCurrentWidget(tbMsg);
            break;
        }
        case SCOPE_T:
            threadState = SCPT_T_STREAM;
            ScpInf.nFlag = 0;
            ScpInf.nTrigType = 0;
            ScpInf.nTrgLevel = 0;
            ScpInf.nCatchFreqFT = 0;
            ScpInf.nCatchPoins = 0;
            // The sample time in ms: 0.5 means 2000 samples a second, 0.16666667 means 6000. The
            // number for nAssignBaud must come from the same box, or drawing and stream would
            // disagree.
            dDSP_Data_Ts = ckHi_Baud->isChecked() ? 0.16666667 : 0.5;
            ScpInf.nAssignBaud = static_cast<std::int16_t>(ckHi_Baud->isChecked() ? 4298 : 4297);
            break;
        default: {
            STREAM_START in;
            in.type = type;
            in.dev = Device;
            for (std::size_t k = 0; k < 4; ++k) {
                in.queues[k] = &Que[k];
                in.selector[k] = Ch[k].nIdxCmd;
            }
            // True at the second rate, 16K or 4K, as long as the high baud rate is on.
            in.onlyCh1Ch3 = rgHRate->ItemIndex() == 1 && cbHighBaud->isChecked();
            in.patchOn = cbEnableRep->isChecked();
            in.patchMode = rgRep->ItemIndex();
            in.patchValue = m_entries.repValue;
            in.lowBaudMs = m_entries.lowBaudMs;
            in.oldHighBaud = ckOldScp->isChecked() && cbHighBaud->isChecked();
            in.notifyCount = StreamNotifyCount(ScpInf.nScopeSec, nQueSize, nPlotW);
            if (!StartStreamCapture(*comm, in, Stream, &error)) throw std::runtime_error(error);
            // Both values are taken from what the start has put into Stream, so the record
            // describes the capture that really runs.
            ScpInf.nL_T_Unit = Stream.nL_T_Unit;
            ScpInf.nH_L_Baud_old = Stream.nH_L_Baud_old;
            break;
        }
        }
        UnlockCom();
        // A failure after this point must not give the lock back a second time.
        locked = false;
        // The stop condition in force.
        StopRec.nCh = std::max(0, rdgpChannel->ItemIndex());
        StopRec.nOperation = std::max(0, rdgpOperation->ItemIndex());
        const double scaler = Ch[static_cast<std::size_t>(StopRec.nCh)].dCH_Scaler;
        // The entry is in the units on the screen, but the samples are compared as they come from
        // the drive. With a scaler of 0.1 a stop value of 50 becomes 500. A scaler of 0 leaves the
        // entry as it is and avoids a division by zero.
        StopRec.dValue = scaler != 0 ? m_entries.stopValue / scaler : m_entries.stopValue;
        StopRec.nLastingMs = m_entries.lasting;
        StopRun.Begin(StopRec, cbEnableStopMode->isChecked());
        for (CScopeEnvelope& e : Env) e = CScopeEnvelope{};
        ClearScopeImage();
        DrawTimeScale();
        DrawValueScale();
        ShowChannelCaption(0);
        // Has to come before the next test, which needs the new d_X, the pixels per sample of the
        // channel. Below 1 several samples share a pixel, and the link is told to report in
        // batches that suit that.
        Calculate_d_X_d_Y();
        if (IsStreamScopeType(type) && Ch[0].d_X < 1.0 && Ch[0].d_X > 0)
            comm->SetNotifyCount(StreamNotifyCountForDx(Ch[0].d_X));
        comm->ScpStop = StopRec;
        bbRun->setText("Stop");
        // Set before the thread is resumed, since OnScopeMessage drops the events of a capture
        // while this is not 1. Reports of a stream already started are queued and wait until this
        // method has returned.
        gScopeRunning = 1;
        imgScope->update();
        if (m_thread && !IsStreamScopeType(type)) {
            // The thread gets its channels, its address for messages, a cleared stop request and
            // its state before Resume, so it finds a complete job when it wakes. There are fields
            // for three channels; CH4 exists on the streaming types only.
            m_thread->CH1 = &Ch[0];
            m_thread->CH2 = &Ch[1];
            m_thread->CH3 = &Ch[2];
            m_thread->hNotifyWnd = m_handle;
            m_thread->nNotifyMsg = MSG_SCOPE_EVENT;
            m_thread->nUserFormID = 0;
            m_thread->bAssign_x = 0;
            m_thread->bStopReq = 0;
            m_thread->nAssignBaud = ScpInf.nAssignBaud;
            m_thread->nState = threadState;
            m_thread->Resume();
        }
        bSettingUp = false;
    } catch (const std::exception& e) {
        bSettingUp = false;
        // The lock may not have been taken yet, for example after a bad entry; the flag decides.
        if (locked) UnlockCom();
        SayFailure(std::string("Run Click() Error!:\n") + e.what());
    }
}

void TScopeALL_F::RunStop(bool here) {
    // A stream is over for the window at once, and its stop is sent on the side. For the other
    // types this is only a request, which the thread carries out. The argument true sends the
    // stream's stop from the calling thread.
    if (IsStreamScopeType(ScpInf.nScopeType)) {
        tmrMON_H->stop();
        // Cleared before the stop goes out, so that batches still under way are dropped by
        // OnScopeMessage and do not scroll the final picture.
        gScopeRunning = 0;
        bbRun->setText("Run");
        if (m_thread && !here) {
            // The stream-off goes out from the capture thread: a drive that
            // does not answer, or a lock held elsewhere, keeps only that
            // thread waiting, and the drive gets it when it answers again.
            m_thread->StopLinkStream(Stream, Device.DeviceTypeCode(), m_handle, MSG_SCOPE_EVENT);
        } else if (LockCom(COMLOCK_SCOPE)) {
            if (auto comm = GetComm()) StopStreamCapture(*comm, Device.DeviceTypeCode(), Stream);
            UnlockCom();
        }
        SetStateColour(kTeal);
        // The view opens to the whole queue so that the complete recording is seen, not just the
        // part last on screen. The value ranges are reset too, unless the user chose to keep them.
        for (CSCP_CHITEM_II& c : Ch) {
            c.start = 0;
            c.end = static_cast<std::int32_t>(nQueSize);
            if (!cbKeepSameSize->isChecked()) c.ResetValueRange();
        }
        DrawDSPData(0);
    } else if (m_thread) {
        // gScopeRunning stays 1 here. It is cleared in OnScopeMessage when the thread reports its
        // end, so the window cannot be closed while the thread may still be writing.
        m_thread->nState = SCPT_IDLE;
        m_thread->bStopReq = 1;
    }
}

void TScopeALL_F::StopByCondition() {
    tmrMON_H->stop();
    const int t = ScpInf.nScopeType;
    if (IsStreamScopeType(t)) {
        // Stopped as by the Stop button (the T7 rates included).
        RunStop(Ident && Ident->bIdentActive);
        IdentStopConditionEnded();
        return;
    }
    // Unlike RunStop, this does not wait for the thread's report: the flag is cleared below, so
    // the end event that follows is ignored. That is why the button, the picture and the state
    // colour are set here.
    if (m_thread) {
        m_thread->nState = SCPT_IDLE;
        m_thread->bStopReq = 1;
    }
    gScopeRunning = 0;
    bbRun->setText("Run");
    DrawDSPData(0);
    SetStateColour(kTeal);
    IdentStopConditionEnded();
}

void TScopeALL_F::OnScopeMessage(int event, std::intptr_t value) {
    // Shows the last event with its value and the count of replies. This happens for each event
    // that gets here, even when no capture runs.
    stPanel0->SetFullText(
        Q("W=" + std::to_string(event) + ", L=" + std::to_string(value) + ", MCnt=" + std::to_string(MCnt)));
    if (event == ZRW_SCOPE_REPLY) {
        ++MCnt;
        edTitle->setText(QString::number(MCnt));
    }
    // The stream-off of a stopped capture, from the capture thread.
    if (event == SCEV_STOP_UNANSWERED)
        stPanel1->SetFullText(value == SCSTOP_PORT_BUSY
                                  ? "The port is in use: the stop is sent once it is free."
                                  : "The drive does not answer: the stop is sent again until it does.");
    // The reports about a stream's stop come after RunStop has cleared gScopeRunning, so they are
    // dealt with before the test below, which turns away the rest.
    if (event == SCEV_STOP_SENT) stPanel1->SetFullText(QString());
    if (gScopeRunning.load() != 1) return;
    switch (event) {
    case SCEV_ERROR:
        // An error is shown but does not end the run: the flag stays 1, and later batches are
        // still drawn.
        SetStateColour(kRed, "Err:" + std::to_string(value));
        stPanel1->SetFullText(Q("Error Type:" + std::to_string(value) + "=>" + gLastError.get()));
        break;
    case SCEV_IDLE:
    case SCEV_ENDED:
        // The thread has finished by itself or on request. The run flag goes down before the
        // redraw, because the methods for an idle window, tbClearClick for one, return at once
        // while it is 1.
        ShowStoppedState();
        gScopeRunning = 0;
        ClearScopeImage();
        tbShowALLClick();
        break;
    case SCEV_FAILED:
        ShowStoppedState();
        gScopeRunning = 0;
        SayFailure(gLastError.get());
        // A port that is gone stays closed (the program is off-line).
        if (auto comm = GetComm(); comm && !comm->IsOpen() && !LinkLossSaid()) comm->OpenCom();
        break;
    case SCEV_STEP:
        pgBarScp->setValue(pgBarScp->value() + 1);
        MsgHdlr_Event(static_cast<int>(value));
        break;
    case SCEV_STATUS: {
        pgBarScp->setValue(pgBarScp->value() + 1);
        // The value is the number of the message to show. One without a text appears as its number
        // behind three dashes, such as ---1200.
        std::string line = GetMsg("ALL", static_cast<int>(value), "---" + std::to_string(value));
        if (value == 1116) line += gLastError.get();
        Memo1->appendPlainText(Q(line));
        break;
    }
    case SCEV_TRIG_DONE:
        pgBarScp->setValue(pgBarScp->maximum());
        gScopeRunning = 0;
        tbShowALLClick();
        tbFreqChange();
        ShowStoppedState();
        break;
    case SCEV_UPLOAD:
        // The value counts from 0 and the text from 1, so value 0 of a 512-point capture reads as
        // 1 / 512.
        pgBarScp->setValue(static_cast<int>(value));
        Memo1->appendPlainText(Q(GetMsg("ALL", 1, "Read 1 channel Block ") + std::to_string(value + 1) + " / " +
                                 std::to_string(gScopePoints.load()) + " " + Msg(1110, " OK !")));
        break;
    case SCEV_STOP_UNANSWERED:
    case SCEV_STOP_SENT: break;  // of an earlier capture
    case SCEV_GLITCH: SetStateColour(kRed); break;
    case ZRW_SCOPE_NO_DATA:
        SetStateColour(kRed);
        stPanel1->SetFullText("No data from the drive for 3 s: the drive does not answer.");
        break;
    case SCEV_NO_LOCK:
        ShowStoppedState();
        gScopeRunning = 0;
        SayFailure(gLastError.get());
        break;
    case ZRW_SCOPE_ROW16: stState->setText(QString::number(value)); break;
    case ZRW_SCOPE_LINK_LOST:
        SetStateColour(kMagenta);
        gScopeRunning = 0;
        bbRun->setText("Run");
        SetStateColour(kTeal);
        DrawDSPData(0);
        break;
    default:
        // An event not named above is a batch of samples. Type 1 packs a time and a count into the
        // value, the others send a count alone, so the two must not be mixed up.
        if (ScpInf.nScopeType == SCOPE_R_CONTI)
            NewSamplesType1(value);
        else
            NewSamples(value);
        break;
    }
}

void TScopeALL_F::MsgHdlr_Event(int sub) {
    switch (sub) {
    case 6: Memo1->clear(); break;
    case 9:
        ShowStoppedState();
        Memo1->appendPlainText(Q(GetMsg("ALL", 29, "Scope Terminated!")));
        break;
    case 10:
        // SCEV_STEP has already moved the bar by one, so it gains two here. Past 110 it falls back
        // to 20 and goes on from there, which shows activity while the end is not known.
        pgBarScp->setValue(pgBarScp->value() + 1);
        if (pgBarScp->value() > 110) pgBarScp->setValue(20);
        break;
    default: break;
    }
}

// A batch of new samples of a fixed-rate type: the plot scrolls by the
// pixels they cover and only they are drawn.
void TScopeALL_F::NewSamples(std::intptr_t value) {
    std::int32_t count = static_cast<std::int32_t>(value);
    // A batch never reads more samples than a queue holds.
    for (std::size_t i = 0; i < 4; ++i)
        if (Ch[i].bUsed && Ch[i].bShow) count = std::min(count, Que[i].Count());
    SetStateColour(kLime, std::to_string(count));
    // An empty batch still changes the state label above but draws nothing and does not reach the
    // stop condition.
    if (count <= 0) return;
    PLOT_IMAGE img = Plot();
    // New samples are drawn inside the plot only (the scales stay).
    img.clipL = SCRLOC.Left;
    img.clipT = SCRLOC.Top;
    img.clipR = SCRLOC.Right + 1;
    img.clipB = SCRLOC.Bottom + 1;
    // The picture moves left by the width of the new samples, cut to whole pixels: 50 samples at
    // 0.4 pixel move it by 20.
    const int shift = static_cast<int>(count * Ch[0].d_X);
    ScrollPlot(img, SCRLOC.Left, SCRLOC.Top, SCRLOC.Right, SCRLOC.Bottom, shift, PixelOf(clPlotBk));
    const double x0 = SCRLOC.Right + Ch[0].d_X * 0.5;
    for (int i = 0; i < 4; ++i) {
        CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        if (!c.bUsed || !c.bShow || IsPartner(i, c)) continue;
        const TRACE_VIEW v = ViewOf(i);
        const std::int32_t last = DrawChannelRun(img, v, Que[static_cast<std::size_t>(i)], 0, x0, count - 1);
        // The newest value is the one shown.
        const std::int32_t newest = Que[static_cast<std::size_t>(i)].ValueAt(
            (Que[static_cast<std::size_t>(i)].WriteIndex() - 1 + static_cast<std::int32_t>(nQueSize)) %
            static_cast<std::int32_t>(std::max<std::int64_t>(nQueSize, 1)));
        (void)last;
        // The sample is multiplied by the scaler for display only; a raw 1234 with a scaler of 0.1
        // is shown as 123.4. The queue and the stop condition keep the raw number.
        stData[static_cast<std::size_t>(i)]->setText(Q(ScopeValueText(c.asFormat, newest * c.dCH_Scaler)));
    }
    // True means the batch has been dealt with there, and the stop condition and the repaint below
    // are left out.
    if (IdentNewSamples(count)) return;
    // The stop condition, on the stop channel's samples in the order they came.
    if (StopRun.Enabled() && !StopRun.Stopped()) {
        const CQueue_Short& q = Que[static_cast<std::size_t>(StopRec.nCh)];
        const std::int32_t n = std::min(count, q.Count());
        const std::int32_t cap = q.Capacity();
        // Counts down from the oldest new sample to the newest, as the condition has to last for a
        // time and the order matters. The index may fall below 0 and is wrapped: with write index
        // 2, k = 4 and a capacity of 1000, 2 - 1 - 4 = -3 becomes 997.
        for (std::int32_t k = n - 1; k >= 0; --k) {
            std::int64_t s = static_cast<std::int64_t>(q.WriteIndex()) - 1 - k;
            s = ((s % cap) + cap) % cap;
            StopRun.Check(StopRec.nCh, q.ValueAt(static_cast<std::int32_t>(s)));
        }
    }
    SyncEnvelopes();
    imgScope->update();
    // Asked once for the batch, with the sample time to turn samples into ms. It comes last
    // because StopByCondition ends the run and redraws the picture.
    if (StopRun.EndBatch(dDSP_Data_Ts)) StopByCondition();
}

// Scope type 1: value = elapsed ms * 65536 + new samples.
void TScopeALL_F::NewSamplesType1(std::intptr_t value) {
    // The unsigned type keeps long times positive when the upper half is taken. A value of
    // 0x00640005 means 100 ms and 5 samples.
    const auto u = static_cast<std::uint32_t>(value);
    const int ms = static_cast<int>(u >> 16);
    std::int32_t count = static_cast<std::int32_t>(u & 0xFFFF);
    SetStateColour(kLime);
    PLOT_IMAGE img = Plot();
    img.clipL = SCRLOC.Left;
    img.clipT = SCRLOC.Top;
    img.clipR = SCRLOC.Right + 1;
    img.clipB = SCRLOC.Bottom + 1;
    // Without a base channel nBaseCh is -1, and CH1 is used instead. A span that is not set counts
    // as the 20 s of factor 1, which also avoids a division by zero.
    const CSCP_CHITEM_II& base = Ch[static_cast<std::size_t>(std::max(nBaseCh, 0))];
    const float span = base.fSpanMs > 0 ? base.fSpanMs : 20000.0f;
    // The shift goes by the elapsed time, not by the number of samples, as polling is uneven. On
    // 800 pixels for 20000 ms, 100 ms move the plot by 4 pixels; a long pause moves it by its full
    // width at most.
    const int shift = std::min(static_cast<int>(ms * nPlotW / span), nPlotW);
    ScrollPlot(img, SCRLOC.Left, SCRLOC.Top, SCRLOC.Right, SCRLOC.Bottom, shift, PixelOf(clPlotBk));
    for (int i = 0; i < 4; ++i) {
        CSCP_CHITEM_II& c = Ch[static_cast<std::size_t>(i)];
        CQueue_Short& q = Que[static_cast<std::size_t>(i)];
        const std::int32_t n = std::min(count, q.Count());
        if (!c.bShow || n == 0) {
            stData[static_cast<std::size_t>(i)]->setText("---");
            continue;
        }
        // The samples are spread evenly over the elapsed time. For 5 samples in 100 ms on the same
        // plot this gives 100 * 800 / (5 * 20000) = 0.8 pixel each, 4 in all, which is the shift.
        c.d_X = static_cast<double>(ms) * nPlotW / (static_cast<double>(n) * span);
        TRACE_VIEW v = ViewOf(i);
        // Drawing starts where the scrolled curve now ends, at the height kept from the last
        // batch, so the new piece joins on without a gap.
        double x = SCRLOC.Right - shift;
        int px = static_cast<int>(x), py = m_lastY[static_cast<std::size_t>(i)];
        std::int32_t last = 0;
        const std::int32_t cap = q.Capacity();
        for (std::int32_t k = n - 1; k >= 0; --k) {
            std::int64_t s = static_cast<std::int64_t>(q.WriteIndex()) - 1 - k;
            s = ((s % cap) + cap) % cap;
            // This type works with signed 16-bit samples; the cast turns a stored 65535 into -1.
            last = static_cast<std::int16_t>(q.ValueAt(static_cast<std::int32_t>(s)));
            StopRun.Check(i, last);
            x += c.d_X;
            const int y = v.Y(last);
            DrawSeg(img, px, py, static_cast<int>(x), y, v.colour);
            px = static_cast<int>(x);
            py = y;
        }
        // Kept for each channel, as the next batch draws its first segment from this height.
        m_lastY[static_cast<std::size_t>(i)] = py;
        stData[static_cast<std::size_t>(i)]->setText(QString::number(last));
    }
    imgScope->update();
    if (StopRun.EndBatch(dDSP_Data_Ts)) StopByCondition();
}

void TScopeALL_F::tbClearClick() {
    // Clearing would empty queues that a capture is filling, and the loop needs queues that are
    // ready, so otherwise the call does nothing.
    if (gScopeRunning.load() == 1 || !QueueReady(nBaseCh)) return;
    for (std::size_t i = 0; i < 4; ++i) {
        Ch[i].start = 0;
        Ch[i].end = static_cast<std::int32_t>(nQueSize - 1);
        Ch[i].MaxV = 32767;
        Ch[i].MinV = -32768;
        Que[i].Clear();
        // The envelope belongs to the samples of its queue and is reset together with it.
        Env[i] = CScopeEnvelope{};
    }
    cbShowGridLineClick();
}

// A type with a fixed capacity works with factor 1 whatever nScopeSec still holds from another
// type. The dialog shows this number, and SetTimeFactor compares with it.
int TScopeALL_F::TimeFactorInForce() const { return MaxTimeFactor(ScpInf.nScopeType) == 0 ? 1 : ScpInf.nScopeSec; }

bool TScopeALL_F::SetTimeFactor(const std::string& text) {
    int factor = 0;
    try {
        // The limits are those of the 16-bit nScopeSec, so the cast further down cannot change the
        // number. The range of the scope type is checked separately.
        factor = CheckIntRange(text, 32767, -32768);
    } catch (const std::exception& e) {
        ShowMsg(e.what());
        return false;
    } catch (const std::string& e) {
        ShowMsg(e);
        return false;
    }
    // The same factor counts as success and leaves the recorded samples and the picture untouched.
    if (factor == TimeFactorInForce()) return true;
    // A factor the type does not take (below 1 holds no samples; a fixed
    // capacity takes 1 only; the longest recording the type makes) is
    // refused with the range it takes, and nothing changes.
    const std::int64_t most = MaxTimeFactor(ScpInf.nScopeType);
    if (factor < 1 || factor > std::max<std::int64_t>(most, 1)) {
        ShowMsg(Msg(41, "Total Time= Factor * 20sec") + "\n" + Msg(42, "Please Input Scope Time Factor =") + " 1" +
                (most > 1 ? " .. " + std::to_string(most) : ""));
        return false;
    }
    // SetupScopeQueueSize reads the factor from ScpInf, so the new one has to be stored before it
    // is known to work. The old one is put back if the sizing fails.
    const std::int16_t old = ScpInf.nScopeSec;
    ScpInf.nScopeSec = static_cast<std::int16_t>(factor);
    ClearScopeImage();
    SCOPE_SIZING sizing;
    sizing.dDSP_Data_Ts = dDSP_Data_Ts;
    if (!SetupScopeQueueSize(ScpInf.nScopeType, ScpInf, Items(), Device, ckHi_Baud->isChecked(), sizing)) {
        ScpInf.nScopeSec = old;
        ShowMsg(gLastError.get());
        return false;
    }
    nQueSize = sizing.capacity;
    dDSP_Data_Ts = sizing.dDSP_Data_Ts;
    tbSecBuff->setText(sizing.secBuffImage == 10 ? "120s" : "20s");
    if (cbShowGridLine->isChecked()) DrawBackGridLine();
    DrawValueScale();
    DrawTimeScale();
    imgScope->update();
    return true;
}

void TScopeALL_F::tbSecBuffClick() {
    // A new factor resizes the queues, which must not happen while a capture is writing into them.
    if (gScopeRunning.load() == 1) return;
    bool ok = false;
    const QString t = QInputDialog::getText(
        this, Q(Msg(40, "Scope Time Factor")),
        Q(Msg(41, "Total Time= Factor * 20sec") + "\n\n" + Msg(42, "Please Input Scope Time Factor =")),
        QLineEdit::Normal, QString::number(TimeFactorInForce()), &ok);
    if (ok) SetTimeFactor(S(t));
}

// ---------------------------------------------------------------- main window

QSize TScopeALL_F::sizeHint() const {
    // A scroll area limits the size it asks for, so the content itself is asked and the height of
    // the status bar below it is added. Before the form is built the default of QWidget has to do.
    if (sbContent == nullptr || sbContent->widget() == nullptr) return QWidget::sizeHint();
    return sbContent->widget()->sizeHint() + QSize(0, StatusBar_Scope ? StatusBar_Scope->sizeHint().height() : 0);
}

// The window as large as its content wants, but inside the main window's
// area (the content scrolls in what is left); a window placed too far right
// or down moves back into the area first.
void TScopeALL_F::FitWindowArea() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Outside an MDI area there is nothing to fit into, and the window keeps its size and place.
    if (sub == nullptr || sub->mdiArea() == nullptr) return;
    const QSize want = sizeHint() + (sub->frameGeometry().size() - size());  // with title bar and borders
    const QSize area = sub->mdiArea()->viewport()->size();
    // In an area 1000 pixels wide, a window that wants 900 may start at 100 at the most, so one at
    // 300 moves to 100. When the window is larger than the area the limit is held at 0, because
    // std::clamp needs an upper bound not below the lower one.
    sub->move(std::clamp(sub->x(), 0, std::max(0, area.width() - want.width())),
              std::clamp(sub->y(), 0, std::max(0, area.height() - want.height())));
    SizeToolWindow(sub, want);
}

TScopeALL_F* OpenScopeWindow(TMain_F& main) {
    // One scope window at a time: an open one is brought to the front and returned, and its
    // samples stay.
    if (auto* open = RaiseToolWindow<TScopeALL_F>(main, FormId::ScopeALL)) return open;
    auto* form = new TScopeALL_F(main.gScopeThread.get(), main.gMonThread.get());
    // The constructor has shown the reason already. The window is deleted through the event loop
    // and not at once, and the caller gets null.
    if (form->Failed()) {
        form->deleteLater();
        return nullptr;
    }
    QMdiSubWindow* sub = AddToolWindow(main, form, QPoint(10, 10));
    sub->show();
    // Needs the sub-window made by AddToolWindow, and comes after show() so that the frame has its
    // real borders to measure.
    form->FitWindowArea();
    return form;
}

void ConnectScope(TMain_F& main) {
    // The spectrum window and the stop-condition dialog are made at program
    // start and live with the main window.
    auto* spectrum = new TScopeFFT_F(&main);
    spectrum->setObjectName("ScopeFFT_F");
    // No pointer is kept; the main window is the parent and deletes the dialog at its end.
    new TScopeStop_F(&main);
    // The function is stored in the main window and refers to it by reference, which holds as long
    // as the main window exists. The spectrum window is handed over at each opening, as the scope
    // window may be a new one.
    main.openScope = [&main, spectrum] {
        if (TScopeALL_F* w = OpenScopeWindow(main)) w->SpectrumWindow = spectrum;
    };
    // A .scp file opened or dropped on the main window; refused while a
    // capture fills the queues the file would go to.
    main.openScopeFile = [&main, spectrum](const std::string& fileName) {
        if (gScopeRunning.load() == 1) {
            ShowMsg(GetGlobalSysMsg(1, "Scope is Running!"));
            return;
        }
        TScopeALL_F* w = OpenScopeWindow(main);
        if (!w) return;
        w->SpectrumWindow = spectrum;
        // The window stays open when the file cannot be loaded; the reason is taken from
        // gLastError.
        if (!w->LoadScopeFile(fileName)) ShowMsg(gLastError.get());
    };
    // The debug grids' click and double click dump the open window's queues.
    if (TMainDebugPages* pages = main.debugPages()) {
        // The scope window may close at any time, so it is looked up afresh at each click and no
        // pointer to it is stored.
        auto open = [&main]() -> TScopeALL_F* {
            if (!FormOpen(FormId::ScopeALL)) return nullptr;
            for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
                if (auto* f = qobject_cast<TScopeALL_F*>(sub->widget())) return f;
            return nullptr;
        };
        pages->scopeQueInf = [open, pages] {
            TScopeALL_F* w = open();
            // The result tells the debug page whether there was an open window to read from;
            // without one the grid is left as it is.
            if (w) w->QueInf(pages->sgI);
            return w != nullptr;
        };
        pages->scopeDumpQueueData = [open, pages] {
            TScopeALL_F* w = open();
            if (w) w->DumpQueueData(pages->sgV1);
            return w != nullptr;
        };
    }
}

}  // namespace kivo
