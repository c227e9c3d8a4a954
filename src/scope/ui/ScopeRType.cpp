/*
 * Runs one FFT capture at a time on the shared scope thread and draws the result as time traces or
 * spectra. bbStartFFTClick checks the choices, gives the thread pointers to this dialog's channel
 * records and capture buffers, and resumes it. Progress comes back as messages, queued into
 * OnFftMessage, which moves the bar, passes servo and tuning requests to the gain hooks and, when
 * the trigger is done, computes and draws the arrays. View keeps the span last drawn, from which
 * zooming and switching the domain start. Since the thread works on this dialog's memory, closing
 * is refused while it runs and the destructor waits for it.
 */
#include "scope/ui/ScopeRType.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "platform/file/SafeFile.h"
#include "scope/GainHooks.h"
#include "scope/ScopeThread_KIVO.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/DevFlags.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/MAIN.h"
#include "shell/ui/MainGod.h"
#include "tuning/ui/Gain_Jog.h"

namespace kivo {

namespace {

// Serves both as the dialog's object name and as the key under which Msg looks up its texts.
constexpr const char* kForm = "ScopeRType_F";
// Size of the whole picture; the constructor takes the label bands off it to get the plot area.
constexpr int kImageW = 670, kImageH = 400;
constexpr std::int32_t kFreqBack = 0x808000, kTimeBack = 0x800000;
// The longest wait for the capture thread when the window is freed.
constexpr int kReleaseWaitMs = 10000;

std::string Msg(int id, const std::string& def) { return GetFormMsg(kForm, id, def); }

// The colour numbers hold red in the lowest byte and blue in the third: 0x00FFFF gives red 255,
// green 255, blue 0, which is yellow, and 0x800000 is dark blue.
QColor ColourOf(std::int32_t bgr) {
    const auto u = static_cast<std::uint32_t>(bgr);
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>(u >> 8 & 0xFF), static_cast<int>(u >> 16 & 0xFF));
}

// Pixel coordinates are truncated toward zero; far-off values stay drawable.
int Px(double v) { return static_cast<int>(std::clamp(v, -1.0e6, 1.0e6)); }

}  // namespace

// The plot: shows the image, paints the drag rectangle over it and hands on the mouse.
class CFftPlot : public QWidget {
public:
    // The widget is fixed to the image's size, so mouse positions are image pixels and need no
    // conversion.
    CFftPlot(TScopeRType_F* owner, QWidget* parent) : QWidget(parent), m_owner(owner) {
        setObjectName("imgFFT");
        // Moves are reported without a pressed button too; the owner sorts out those that belong
        // to no drag.
        setMouseTracking(true);
        image = QImage(kImageW, kImageH, QImage::Format_RGB32);
        image.fill(Qt::black);
        setFixedSize(image.size());
    }
    // The dialog paints into this image and then calls update(); paintEvent merely copies it to
    // the screen.
    QImage image;
    bool showRect = false;

protected:
    // The drag rectangle is painted on the widget and not into the image, so a repaint removes it
    // and a saved bitmap never contains it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, image);
        if (showRect) {
            p.setPen(QPen(Qt::white, 1, Qt::DotLine));
            p.drawRect(m_owner->rcDrag.normalized());
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) m_owner->imgFFTMouseDown(Px(e->position().x()), Px(e->position().y()));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        m_owner->imgFFTMouseMove(Px(e->position().x()), Px(e->position().y()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) m_owner->imgFFTMouseUp();
    }
    // Qt sends one more release after a double click. imgFFTDblClick has cleared bDragging by
    // then, so imgFFTMouseUp stops before it zooms.
    void mouseDoubleClickEvent(QMouseEvent*) override { m_owner->imgFFTDblClick(); }

private:
    // Not owned: the dialog is the plot's parent and outlives it.
    TScopeRType_F* m_owner;
};

// ---------------------------------------------------------------- life cycle

TScopeRType_F::TScopeRType_F(QWidget* parent) : QDialog(parent) {
    setObjectName(kForm);
    setWindowTitle("FFT Passive Mode");
    try {
        // Comes first, because everything below works on the widgets made there.
        BuildForm();
        // The handler just queues a copy of the message, so OnFftMessage runs later from the
        // window's own event loop, whichever thread delivered it. With this as the context object,
        // Qt drops calls still queued when the dialog is destroyed.
        m_handle = RegisterMsgTarget([this](const MSG& m) {
            if (m.message != MSG_SCOPE_FFT) return;
            QMetaObject::invokeMethod(
                this, [this, m] { OnFftMessage(m.wParam, m.lParam); }, Qt::QueuedConnection);
        });
        // Both lists are filled in the order of FftItems, so a row number is also an index into
        // that vector; bbStartFFTClick relies on this.
        QStringList names;
        for (const CMonItem& it : FftItems()) names << Q(it.asFftName);
        cbxCh1->addItems(names);
        cbxCh2->addItems(names);
        cbxCh1->setCurrentIndex(0);
        cbxCh2->setCurrentIndex(1);
        // The plot is what remains right of the value labels and above the point labels. Both
        // sizes must be known before the first clearing or drawing.
        nPlotW = imgFFT->image.width() - kFftLeftBand;
        nPlotH = imgFFT->image.height() - kFftBottomBand;
        // Yellow, white and black in the byte order that ColourOf reads.
        static const std::int32_t kColours[3] = {0x00FFFF, 0xFFFFFF, 0};
        for (std::size_t i = 0; i < 3; ++i) Ch[i].nColor = kColours[i];
        Ch[0].bUsed = 1;
        clBack = kFreqBack;
        rdogpVar->SetItemIndex(1);
        // Called directly so that nVarRow agrees with the choice just set: item 1 gives row 3.
        rdogpVarClick();
        rdogpDomain->SetItemIndex(0);
        // Sets shownA and shownB, which range finding and drawing read, so it has to run before
        // any other drawing.
        rdogpDomainClick();
        rdogpTrig->SetItemIndex(1);
        View.first = 0;
        View.last = 511;
        ClearFftImage();
        FillFftTestSignal(Data.capA);
        move(x(), 10);
        resize(690, 605);
    } catch (const std::exception& e) {
        // The error is shown and not passed on, so the constructor still completes and the flag
        // below is set in either case.
        ShowMsg(std::string(std::strerror(errno)) + ":ScopeRType Init error: " + e.what());
    }
    // The main window's start-up timer may now open the settings dialog.
    gOpenSettingsAtStart = true;
}

// Frees the dialog without pulling memory from under the scope thread: stop the capture, wait,
// then either detach the thread or leave it the buffers.
TScopeRType_F::~TScopeRType_F() {
    // From here on OnFftMessage ignores messages that the waiting loop below may still deliver.
    m_closing = true;
    UnregisterMsgTarget(m_handle);
    CScpRThread* t = ScopeThread();
    // The capture buffer's address tells whose capture the thread holds. If it is another
    // window's, the thread must be left alone.
    if (!t || t->CopyA != Data.capA.data()) return;
    // Our own capture ends first; the user-interface calls it waits for still run.
    if (!t->Suspended()) {
        t->bStopReq = 1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReleaseWaitMs);
        // The thread may need this event loop to finish, so a plain blocking wait could hold both
        // up until the time limit. ScopeThread() is asked again on each turn because the thread
        // object may be gone or replaced after events ran.
        while (ScopeThread() == t && !t->Suspended() && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(2);
        }
    }
    // Fetched again for the same reason; the old pointer may no longer be valid.
    t = ScopeThread();
    if (t && !t->Suspended()) {
        // Still writing: the buffers and records stay where the thread writes them.
        (void)m_data.release();
        (void)m_items.release();
        return;
    }
    if (t) {
        // The thread object goes on living after this window, so it must not keep addresses of
        // buffers and records about to be freed.
        t->CopyA = t->CopyB = nullptr;
        t->CH1 = t->CH2 = t->CH3 = nullptr;
        t->hNotifyWnd = 0;
    }
}

// Builds the widgets, which their Qt parents free, and sets their initial states before connecting
// the signals at the end, so that the set-up itself sets off no handler.
void TScopeRType_F::BuildForm() {
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    reMsg = new QPlainTextEdit(this);
    reMsg->setObjectName("reMsg");
    reMsg->setReadOnly(true);
    reMsg->setPlainText("Press Start to Begin FFT Analysis !");
    reMsg->setFixedHeight(120);
    row->addWidget(reMsg, 2);
    auto* choices = new QVBoxLayout;
    rdogpVar = new CRadioGroup("rdogpVar", "Capture : ", {"Speed", "Current"}, this, 2);
    rdogpDomain = new CRadioGroup("rdogpDomain", "Domain : ", {"Time (msec)", "Freq. (Hz)"}, this, 2);
    choices->addWidget(rdogpVar);
    choices->addWidget(rdogpDomain);
    row->addLayout(choices, 1);
    auto* trig = new QHBoxLayout;
    rdogpTrig = new CRadioGroup(
        "rdogpTrig", "Trigger : ", {"Right now", "Rising                     rpm", "Falling                    rpm"},
        this);
    trig->addWidget(rdogpTrig);
    auto* levels = new QVBoxLayout;
    levels->addStretch(1);
    edRPM_R = new QLineEdit("20", this);
    edRPM_R->setObjectName("edRPM_R");
    edRPM_F = new QLineEdit("1500", this);
    edRPM_F->setObjectName("edRPM_F");
    for (QLineEdit* e : {edRPM_R, edRPM_F}) {
        e->setFixedWidth(60);
        levels->addWidget(e);
    }
    trig->addLayout(levels);
    row->addLayout(trig, 1);
    top->addLayout(row);

    auto* bar = new QHBoxLayout;
    cbxLongTerm = new QCheckBox("Use Long Term ", this);
    cbxLongTerm->setObjectName("cbxLongTerm");
    bbStartFFT = new QPushButton("Start", this);
    bbStartFFT->setObjectName("bbStartFFT");
    pgBarScp = new QProgressBar(this);
    pgBarScp->setObjectName("pgBarScp");
    // A starting value; bbStartFFTClick replaces it with the number of points of the capture.
    pgBarScp->setMaximum(1024);
    pgBarScp->setValue(0);
    BitBtn1 = new QPushButton("Help", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("Save", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn3 = new QPushButton("Open", this);
    BitBtn3->setObjectName("BitBtn3");
    bar->addWidget(cbxLongTerm);
    bar->addWidget(bbStartFFT);
    bar->addWidget(pgBarScp, 1);
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn2);
    bar->addWidget(BitBtn3);
    top->addLayout(bar);

    // Hidden until the developer options open the extension items.
    auto* adv = new QHBoxLayout;
    ckAdvanceMode = new QCheckBox("Advanced Capture Mode", this);
    ckAdvanceMode->setObjectName("ckAdvanceMode");
    ckAdvanceMode->hide();
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    auto* g = new QGridLayout(GroupBox1);
    ckCh1 = new QCheckBox("Ch 1 : ", GroupBox1);
    ckCh1->setObjectName("ckCh1");
    ckCh1->setChecked(true);
    ckCh2 = new QCheckBox("Ch 2 : ", GroupBox1);
    ckCh2->setObjectName("ckCh2");
    cbxCh1 = new QComboBox(GroupBox1);
    cbxCh1->setObjectName("cbxCh1");
    cbxCh2 = new QComboBox(GroupBox1);
    cbxCh2->setObjectName("cbxCh2");
    for (QComboBox* c : {cbxCh1, cbxCh2}) c->setMaxVisibleItems(11);
    g->addWidget(ckCh1, 0, 0);
    g->addWidget(cbxCh1, 0, 1);
    g->addWidget(ckCh2, 1, 0);
    g->addWidget(cbxCh2, 1, 1);
    GroupBox1->hide();
    adv->addWidget(ckAdvanceMode);
    adv->addWidget(GroupBox1, 1);
    top->addLayout(adv);
    // Matches the unticked advanced mode; ckAdvanceModeClick enables these four together.
    ckCh1->setEnabled(false);
    ckCh2->setEnabled(false);
    cbxCh1->setEnabled(false);
    cbxCh2->setEnabled(false);

    imgFFT = new CFftPlot(this, this);
    top->addWidget(imgFFT, 0, Qt::AlignHCenter);
    bbClose = new QPushButton("E&xit", this);
    bbClose->setObjectName("bbClose");
    bbClose->hide();
    // Stays hidden; HandleFftEvent writes the latest event number into its text.
    Button1 = new QPushButton(this);
    Button1->setObjectName("Button1");
    Button1->hide();

    popFFT = new QMenu(this);
    popFFT->setObjectName("popFFT");
    SaveFile1 = popFFT->addAction("Save to File ...");
    SaveFile1->setObjectName("SaveFile1");
    imgFFT->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(imgFFT, &QWidget::customContextMenuRequested, this,
            [this](QPoint p) { popFFT->exec(imgFFT->mapToGlobal(p)); });
    actFFT = new QAction(this);
    actFFT->setObjectName("actFFT");
    actFFT->setShortcut(QKeySequence("Ctrl+F"));
    addAction(actFFT);
    actExit = new QAction(this);
    actExit->setObjectName("actExit");
    actExit->setShortcut(QKeySequence("Ctrl+X"));
    addAction(actExit);

    connect(bbStartFFT, &QPushButton::clicked, this, [this] { bbStartFFTClick(); });
    // Ctrl+F takes the same path as the button, so it also stops a running capture.
    connect(actFFT, &QAction::triggered, this, [this] { bbStartFFTClick(); });
    connect(SaveFile1, &QAction::triggered, this, [this] { SaveFile1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [] { OpenHelpTopic(521); });
    connect(Button1, &QPushButton::clicked, this, [] {
        // The hooks are fetched at the moment of the click and may be empty, hence the test before
        // the call.
        const GAIN_WINDOW_HOOKS h = GainHooks();
        if (h.bbPrStartClick) h.bbPrStartClick();
    });
    connect(rdogpDomain, &CRadioGroup::Clicked, this, [this] { rdogpDomainClick(); });
    connect(rdogpVar, &CRadioGroup::Clicked, this, [this] { rdogpVarClick(); });
    connect(ckAdvanceMode, &QCheckBox::toggled, this, [this] { ckAdvanceModeClick(); });
    // Keeps the drawn channels in step with the ticks between captures. A start sets both flags
    // again, from the ticks in advanced mode and to channel 1 alone otherwise.
    connect(ckCh1, &QCheckBox::toggled, this, [this](bool on) { Ch[0].bUsed = on ? 1 : 0; });
    connect(ckCh2, &QCheckBox::toggled, this, [this](bool on) { Ch[1].bUsed = on ? 1 : 0; });
}

// Refers to the live picture, which later drawing changes; copy it to keep a state.
const QImage& TScopeRType_F::Image() const { return imgFFT->image; }

// True for a capture of any window, as the scope thread is shared.
bool TScopeRType_F::ThreadBusy() const {
    const CScpRThread* t = ScopeThread();
    return t && !t->Suspended();
}

// Guards the mouse handlers. m_capturing stays set until the end event has been handled, which can
// be later than the moment the thread suspends.
bool TScopeRType_F::Ready() const { return gScopeRunning.load() == 0 && !m_capturing; }

// Also refuses when another window's capture occupies the thread, and tells the user why.
bool TScopeRType_F::CanClose() {
    if (ThreadBusy()) {
        ShowMsg(Msg(3, "Can't Close window while FFT process running !"));
        return false;
    }
    return true;
}

void TScopeRType_F::closeEvent(QCloseEvent* e) {
    // During destruction the question is skipped, since the destructor does its own waiting.
    if (!m_closing && !CanClose()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Escape reaches reject() without a close event, so the same check is needed here.
void TScopeRType_F::reject() {
    if (CanClose()) QDialog::reject();
}

// Each showing is one activation: the dialog is modal, and its own message
// boxes must not activate it again when they close.
void TScopeRType_F::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The zero delay lets the show event finish before FormActivate talks to the drive and perhaps
    // opens a message box. The dialog may be hidden again by then, hence the visibility test.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) FormActivate();
    });
}

// Asks the drive for its version at each showing and sets the window up for passive or active
// mode. On any failure the mode display is left as it was and the dialog stays open.
void TScopeRType_F::FormActivate() {
    LoadCaptions(this);
    // Tracks whether the port lock is held, so the handler below releases it exactly when a
    // failure struck between locking and unlocking.
    bool locked = false;
    try {
        if (!LockCom(COMLOCK_SCOPE_RTYPE)) throw std::runtime_error(gLastError.get());
        locked = true;
        std::uint16_t fw = 0;
        auto comm = GetComm();
        if (!comm || !comm->Read_N(0, 1, &fw)) throw std::runtime_error(gLastError.get());
        // Released before the version test, so the port is not held while a message box waits for
        // the user.
        UnlockCom();
        locked = false;
        nFirmware = static_cast<std::int16_t>(fw);
        // A set gFftSupport overrides the version limit: version 1009 is refused with the flag at
        // 0 and accepted otherwise, while 1010 passes either way.
        if (nFirmware < 1010 && gFftSupport.load() == 0)
            throw std::runtime_error(Msg(1, "This version of Drive DON'T support FFT!") +
                                     " Version:" + std::to_string(nFirmware));
        ShowFftMode(gFftPassive.load() != 0);
    } catch (const std::exception& e) {
        if (locked) UnlockCom();
        // A lost port is in the main window's box already.
        if (LinkLossSaid())
            reMsg->appendPlainText(Q(e.what()));
        else
            ShowMsg(e.what());
    }
}

void TScopeRType_F::ShowFftMode(bool passive) {
    QPalette p = palette();
    // Pale green for passive and cream for active, once ColourOf has taken red from the low byte:
    // 0xC1DBC7 is red C7, green DB, blue C1.
    p.setColor(QPalette::Window, ColourOf(passive ? 0xC1DBC7 : 0xDAF1FC));
    setPalette(p);
    setAutoFillBackground(true);
    setProperty("colour", passive ? 0xC1DBC7 : 0xDAF1FC);
    if (passive)
        setWindowTitle(Q("FFT Passive Mode" + Msg(33, "(Disable Gain Control Panel)")));
    else
        setWindowTitle(Q("FFT Active Mode" + Msg(32, "(Enable Gain Control Panel)")));
    // Replaces the user's last trigger choice at each successful activation: rising speed in
    // passive mode, immediate start in active mode.
    rdogpTrig->SetItemIndex(passive ? 1 : 0);
}

void TScopeRType_F::ShowExtensionItems(bool on) {
    ckAdvanceMode->setVisible(on);
    GroupBox1->setVisible(on);
}

// ---------------------------------------------------------------- capture

void TScopeRType_F::SetControlsEnabled(bool on) {
    rdogpDomain->setEnabled(on);
    // The speed/current choice and the channel lists exclude each other, so with on set just one
    // of the two groups becomes usable.
    rdogpVar->setEnabled(on && !ckAdvanceMode->isChecked());
    cbxCh1->setEnabled(on && ckAdvanceMode->isChecked());
    cbxCh2->setEnabled(on && ckAdvanceMode->isChecked());
}

// Acts as Start and as Stop. The thread's fields are written after all checks have passed, so a
// refused start leaves its settings as they were.
void TScopeRType_F::bbStartFFTClick() {
    CScpRThread* t = ScopeThread();
    if (!t) return;
    if (!t->Suspended()) {
        // The form number stored at the start tells whose capture is running; another window's is
        // not stopped from here.
        if (t->nUserFormID == COMLOCK_SCOPE_RTYPE)
            t->bStopReq = 1;
        else
            ShowMsg(Msg(31, "Another Scope is running!"));
        return;
    }
    // The streaming scope of the newer series records without the thread.
    if (gScopeRunning.load() != 0) {
        ShowMsg(Msg(31, "Another Scope is running!"));
        return;
    }
    bAdvanced = ckAdvanceMode->isChecked();
    gLastError = "";
    const std::vector<CMonItem>& items = FftItems();
    // Copies what the capture and the labels need from the list entry; the record's colour and
    // used flag are left alone.
    auto take = [&](CSCP_CHITEM_II& c, const CMonItem& it) {
        c.nIdx = it.nFftIdx;
        c.dCH_Scaler = it.dScale;
        c.asChName = it.asFftName;
        c.asFormat = it.asFftFormat;
    };
    int count = 0;
    if (bAdvanced) {
        Ch[0].bUsed = ckCh1->isChecked() ? 1 : 0;
        Ch[1].bUsed = ckCh2->isChecked() ? 1 : 0;
        const struct {
            CSCP_CHITEM_II& c;
            QComboBox* list;
            const char* head;
        } chans[] = {{Ch[0], cbxCh1, "Channel 1: "}, {Ch[1], cbxCh2, "Channel 2: "}};
        for (const auto& k : chans) {
            if (!k.c.bUsed) continue;
            // The row is -1 when nothing is chosen, as after a start in simple mode, which blanks
            // both lists.
            const int row = k.list->currentIndex();
            if (row < 0 || row >= static_cast<int>(items.size())) {
                ShowMsg(k.head + Msg(6, "Select one channel item!"));
                return;
            }
            ++count;
            take(k.c, items[static_cast<std::size_t>(row)]);
        }
    } else {
        Ch[0].bUsed = 1;
        Ch[1].bUsed = 0;
        cbxCh1->setCurrentIndex(-1);
        cbxCh2->setCurrentIndex(-1);
        count = 1;
        // nVarRow is 0 or 3, so FftItems must hold at least four entries.
        take(Ch[0], items[static_cast<std::size_t>(nVarRow)]);
    }
    // Two channels exclude the long record. The tick has to go before bLongRecord is read from it
    // below.
    if (count == 2) cbxLongTerm->setChecked(false);
    if (count == 0) {
        ShowMsg(Msg(7, "No item selected on both Channel !"));
        return;
    }
    nChCount = count;
    // Kept for the whole capture: the check box stays usable meanwhile, and the arrays must be
    // computed for the length that was recorded.
    bLongRecord = cbxLongTerm->isChecked();
    gScopePoints = bLongRecord ? 1024 : 512;
    dPointMs = bLongRecord ? kFftLongPointMs : kFftShortPointMs;
    int trigType = 0;
    // With the immediate trigger no field is read and the thread's present level is handed back
    // unchanged.
    std::int32_t level = t->nTrgLevel;
    QLineEdit* edit = nullptr;
    if (rdogpTrig->ItemIndex() == 1) {
        trigType = 1;
        edit = edRPM_R;
    } else if (rdogpTrig->ItemIndex() == 2) {
        trigType = 2;
        edit = edRPM_F;
    }
    if (edit) {
        std::string error;
        if (!FftTriggerLevel(S(edit->text()), level, error)) {
            ShowMsg(Msg(8, "Trigger Level Error !\n\n") + error);
            return;
        }
        // Shows the number really used, as parsed from the text.
        edit->setText(QString::number(level));
    }
    if (gPrTestRunning.load() != 0) {
        ShowMsg(Msg(9, "Previous Start Cmd is not Finished !") + "\n" +
                Msg(34, "You can stop it by clicking \"Stop\" button in Auto Gain Tuning in Servo ON condition "));
        return;
    }
    const bool passive = gFftPassive.load() != 0;
    // Active mode needs both positions taught beforehand; passive mode skips this test.
    if (!passive && (gPrPos1Taught.load() == 0 || gPrPos2Taught.load() == 0)) {
        ShowMsg(GetMsg("ALL", 2, "Position Not Teached OK !"));
        return;
    }
    t->hNotifyWnd = m_handle;
    t->nNotifyMsg = MSG_SCOPE_FFT;
    t->nUserFormID = COMLOCK_SCOPE_RTYPE;
    t->bPassive = passive ? 1 : 0;
    t->bAdvanceMode = bAdvanced ? 1 : 0;
    t->nCH_NO = count;
    // These point into the dialog's own records, and CopyA and CopyB below into its buffers, so
    // all of them must outlive the capture.
    t->CH1 = &Ch[0];
    t->CH2 = &Ch[1];
    t->CH3 = &Ch[2];
    t->nCatchFreq = 8;
    // The points are shared among the channels: 900 for one, 450 each for two. The count is 1 or 2
    // here, as 0 was turned away above.
    t->nCatchPoins = static_cast<std::int16_t>(900 / count);
    t->nTrigType = static_cast<std::int16_t>(trigType);
    t->nTrgLevel = level;
    t->bAssign_x = 1;
    t->CopyA = Data.capA.data();
    t->CopyB = Data.capB.data();
    // Cleared before the thread resumes, so that a stop asked for in an earlier run cannot carry
    // over.
    t->bStopReq = 0;
    pgBarScp->setMaximum(gScopePoints.load());
    pgBarScp->setValue(0);
    bbStartFFT->setText("Stop");
    SetControlsEnabled(false);
    // Set before Resume, so the mouse handlers are already blocked when the first message arrives.
    m_capturing = true;
    gLastError = "";
    // The state comes after all other fields and Resume comes last, since the thread may read any
    // of them as soon as it runs.
    t->nState = SCPT_TRIGGER_FFT;
    t->Resume();
}

// Runs in the window's thread. The meaning of lParam depends on the event: an event code for a
// step, a text number for a status, a block index for an upload.
void TScopeRType_F::OnFftMessage(std::intptr_t wParam, std::intptr_t lParam) {
    if (m_closing) return;
    switch (wParam) {
    case SCEV_STEP:
        // QProgressBar ignores values above its maximum, so surplus steps do no harm.
        pgBarScp->setValue(pgBarScp->value() + 1);
        HandleFftEvent(static_cast<int>(lParam));
        break;
    case SCEV_STATUS:
        pgBarScp->setValue(pgBarScp->value() + 1);
        reMsg->appendPlainText(Q(GetMsg("ALL", static_cast<int>(lParam), "---" + std::to_string(lParam))));
        // This status also gets the wording of the last error on a line of its own.
        if (lParam == 1116) reMsg->appendPlainText(Q(gLastError.get()));
        break;
    case SCEV_TRIG_DONE: {
        // The arrays have to be computed before the range is searched, and the range before
        // drawing. The span 0 to 511 drops any earlier zoom.
        ComputeFftArrays(bLongRecord);
        ClearFftImage();
        double top = 0, bottom = 0;
        FindFftRange(0, 511, top, bottom);
        DrawFftTraces(0, 511, bFreqDomain, top, bottom);
        break;
    }
    case SCEV_UPLOAD: {
        pgBarScp->setValue(static_cast<int>(lParam));
        // The block index counts from zero: with 512 points, lParam 511 is shown as 512 / 512.
        const std::string line = GetMsg("ALL", 1, "Read 1 channel Block ") + std::to_string(lParam + 1) + " / " +
                                 std::to_string(gScopePoints.load()) + " " + Msg(1110, " OK !");
        // Takes the last line out of the log before the new one is added, so successive block
        // counts replace one another and do not pile up.
        QTextCursor c = reMsg->textCursor();
        c.movePosition(QTextCursor::End);
        c.select(QTextCursor::BlockUnderCursor);
        c.removeSelectedText();
        reMsg->appendPlainText(Q(line));
        break;
    }
    default: break;
    }
}

// Carries out what the capture asks of the rest of the program. Hooks that are not set are
// skipped, so the capture also works without them.
void TScopeRType_F::HandleFftEvent(int code) {
    Button1->setText(Q("Event: " + std::to_string(code)));
    const GAIN_WINDOW_HOOKS h = GainHooks();
    switch (code) {
    case 1:
        if (h.bbPrStartClick) h.bbPrStartClick();
        break;
    case 2:
    case 3:
        // One branch serves two codes: 2 switches the servo on, 3 switches it off.
        if (h.SetServoOn) h.SetServoOn(code == 2);
        if (h.ShowServoState) h.ShowServoState(code == 2);
        break;
    case 4:
    case 5:
        // Here the higher code means on: 4 stops the monitor timer, 5 starts it again.
        if (h.SetMonitorTimer) h.SetMonitorTimer(code == 5);
        break;
    case 6: reMsg->clear(); break;
    case 9:
        // The end of a capture, and the one place that clears m_capturing; until this event the
        // mouse stays blocked and the controls disabled.
        m_capturing = false;
        bbStartFFT->setText("Start");
        reMsg->appendPlainText(Q(GetMsg("ALL", 29, "Scope Terminated!")));
        SetControlsEnabled(true);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- drawing

void TScopeRType_F::ComputeFftArrays(bool longRecord) { kivo::ComputeFftArrays(m_fft, Data, longRecord); }

// Searches the arrays of the domain now shown, so shownA and shownB must be switched before the
// call.
void TScopeRType_F::FindFftRange(int first, int last, double& top, double& bottom) const {
    kivo::FindFftRange(shownA, shownB, Ch[0].bUsed != 0, Ch[1].bUsed != 0, first, last, top, bottom);
}

// Paints over the entire image, old labels included. Call it before DrawFftTraces, which only adds
// to what is there.
void TScopeRType_F::ClearFftImage() {
    QImage& img = imgFFT->image;
    QPainter p(&img);
    // QRect built from two points includes both corners, hence the -1 on the right and bottom
    // edges.
    p.fillRect(QRect(QPoint(kFftLeftBand, 0), QPoint(img.width() - 1, nPlotH - 1)), ColourOf(clBack));
    p.fillRect(QRect(QPoint(kFftLeftBand, nPlotH), QPoint(img.width() - 1, img.height() - 1)), Qt::black);
    p.fillRect(QRect(0, 0, kFftLeftBand, img.height()), Qt::black);
    imgFFT->update();
}

void TScopeRType_F::DrawFftTraces(int first, int last, bool frequency, double top, double bottom) {
    // Stored first, because the next zoom converts its pixels through View and a change of domain
    // reuses its points.
    View = FftSpan(first, last, top, bottom, nPlotW, nPlotH);
    const FFT_SPAN& s = View;
    QImage& img = imgFFT->image;
    QPainter p(&img);
    // After a zoom, values can lie above or below the span; clipping keeps their lines out of the
    // label bands.
    p.setClipRect(QRect(kFftLeftBand, 0, nPlotW, nPlotH));
    const struct {
        const float* shown;
        const CSCP_CHITEM_II& c;
    } traces[] = {{shownA, Ch[0]}, {shownB, Ch[1]}};
    for (const auto& tr : traces) {
        if (!tr.c.bUsed || !tr.shown) continue;
        p.setPen(ColourOf(tr.c.nColor));
        double x = kFftLeftBand;
        // Pixels count downward from the top value: with top 10 and a yScale of 2, the value 4
        // lands on pixel 12.
        QPoint at(kFftLeftBand, Px((s.top - tr.shown[s.first]) * s.yScale));
        for (int i = s.first + 1; i <= s.last; ++i) {
            // The position is summed as a fraction and truncated just for drawing, so the error
            // does not grow: steps of 1.5 give offsets 1, 3, 4, 6.
            x += s.xScale;
            const QPoint to(Px(x), Px((s.top - tr.shown[i]) * s.yScale));
            p.drawLine(at, to);
            at = to;
        }
    }
    // The legend and the scales lie outside the plot area and would be cut off otherwise.
    p.setClipping(false);
    QFont f = p.font();
    f.setPointSize(12);
    p.setFont(f);
    const int textY = img.height() - 20;
    if (Ch[0].bUsed) {
        p.setPen(ColourOf(Ch[0].nColor));
        p.drawText(QRect(100, textY, 170, 20), Qt::AlignLeft | Qt::AlignTop, "CH 1 : ");
    }
    if (Ch[1].bUsed) {
        p.setPen(ColourOf(Ch[1].nColor));
        p.drawText(QRect(280, textY, 170, 20), Qt::AlignLeft | Qt::AlignTop, "CH 2 : ");
    }
    f.setPointSize(10);
    p.setFont(f);
    const QColor magenta = ColourOf(0xFF00FF);
    for (const FFT_TICK& t : FftPointTicks(s, frequency, dPointMs, nPlotW)) {
        p.setPen(Qt::white);
        p.drawLine(t.pos, nPlotH + 1, t.pos, nPlotH + 9);
        p.setPen(magenta);
        p.drawText(QRect(t.pos - 8, nPlotH + 11, 90, 16), Qt::AlignLeft | Qt::AlignTop, Q(t.text));
    }
    for (const FFT_TICK& t : FftValueTicks(s, frequency)) {
        p.setPen(Qt::white);
        p.drawLine(95, t.pos, 100, t.pos);
        p.setPen(magenta);
        p.drawText(QRect(1, t.pos, 94, 16), Qt::AlignLeft | Qt::AlignTop, Q(t.text));
    }
    imgFFT->update();
}

// Undoes any zoom: the whole record is shown with a freshly found value range.
void TScopeRType_F::RedrawAll() {
    ClearFftImage();
    double top = 0, bottom = 0;
    FindFftRange(0, 511, top, bottom);
    DrawFftTraces(0, 511, bFreqDomain, top, bottom);
}

// ---------------------------------------------------------------- zoom and choices

void TScopeRType_F::imgFFTMouseDown(int x, int y) {
    if (!Ready()) return;
    ptAnchor = QPoint(x, y);
    // Begins as a single pixel, so a release without movement has a valid rectangle and not that
    // of the last drag.
    rcDrag = QRect(QPoint(x, y), QPoint(x, y));
    bDragging = true;
    imgFFT->showRect = true;
    imgFFT->update();
}

void TScopeRType_F::imgFFTMouseMove(int x, int y) {
    if (!Ready()) return;
    // A repeated report of the same position needs no repaint.
    if (QPoint(x, y) == ptLastMouse) return;
    ptLastMouse = QPoint(x, y);
    if (!bDragging) return;
    // The corners are sorted, so dragging works in all directions: from (200,150) to (120,180)
    // gives left 120, top 150, right 200, bottom 180.
    rcDrag = QRect(QPoint(std::min(ptAnchor.x(), x), std::min(ptAnchor.y(), y)),
                   QPoint(std::max(ptAnchor.x(), x), std::max(ptAnchor.y(), y)));
    imgFFT->update();
}

void TScopeRType_F::imgFFTMouseUp() {
    if (!Ready()) return;
    const bool was = bDragging;
    bDragging = false;
    imgFFT->showRect = false;
    imgFFT->update();
    // A release with no drag under way must not zoom with the old rectangle.
    if (!was) return;
    // Filled by FftZoom from the drag's pixels and the span in View. When it returns false, the
    // picture stays as it is.
    FFT_ZOOM z;
    // rcDrag's right and bottom are the pixels where the drag ended.
    if (!FftZoom(rcDrag.left(), rcDrag.top(), rcDrag.right(), rcDrag.bottom(), View, nPlotW, nPlotH, z)) return;
    ClearFftImage();
    // Array indexes must be whole, so the fractions are dropped: 127.9 becomes point 127.
    DrawFftTraces(static_cast<int>(std::trunc(z.first)), static_cast<int>(std::trunc(z.last)), bFreqDomain, z.top,
                  z.bottom);
}

void TScopeRType_F::imgFFTDblClick() {
    if (!Ready()) return;
    // Ends the drag that the first click may have begun, before the full picture is drawn.
    bDragging = false;
    imgFFT->showRect = false;
    RedrawAll();
}

// Keeps the zoomed point span but finds the value range anew, since time values and magnitudes
// differ in scale. Points 100 to 200 of the time record thus become points 100 to 200 of the
// spectrum.
void TScopeRType_F::rdogpDomainClick() {
    bFreqDomain = rdogpDomain->ItemIndex() == 1;
    if (bFreqDomain) {
        shownA = Data.magA.data();
        shownB = Data.magB.data();
        clBack = kFreqBack;
    } else {
        shownA = Data.timeA.data();
        shownB = Data.timeB.data();
        clBack = kTimeBack;
    }
    ClearFftImage();
    double top = 0, bottom = 0;
    FindFftRange(View.first, View.last, top, bottom);
    DrawFftTraces(View.first, View.last, bFreqDomain, top, bottom);
}

// Translates the choice into a row of FftItems; it takes effect at the next start in simple mode.
void TScopeRType_F::rdogpVarClick() { nVarRow = rdogpVar->ItemIndex() == 1 ? 3 : 0; }

void TScopeRType_F::ckAdvanceModeClick() {
    const bool on = ckAdvanceMode->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ckCh1, ckCh2, cbxCh1, cbxCh2}) w->setEnabled(on);
    rdogpVar->setEnabled(!on);
}

// ---------------------------------------------------------------- exports

bool TScopeRType_F::SaveBitmap(const std::string& fileName) {
    // The picture is encoded in memory first, so an encoding failure never touches an existing
    // file.
    QByteArray bytes;
    {
        // The inner block ends the buffer's use of bytes before they are written out.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!imgFFT->image.save(&buffer, "BMP")) {
            ShowMsg("Save File Failed!\n" + fileName);
            return false;
        }
    }
    SAFE_WRITE_ERROR e;
    if (!WriteFileReplacing(fileName, bytes.constData(), static_cast<std::size_t>(bytes.size()), &e)) {
        ShowMsg("Save File Failed!\n" + fileName + ": " + std::strerror(e.error));
        return false;
    }
    return true;
}

void TScopeRType_F::SaveFile1Click() {
    // Asked below, of the name with its ending.
    QString name = QFileDialog::getSaveFileName(this, QString(), QString(), "Bit Map File [ *.bmp ] (*.BMP *.bmp)",
                                                nullptr, QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty()) return;
    // Completes the name before the existence test: "trace" becomes "trace.bmp", while "trace.v2"
    // keeps its ending. The file dialog's own question would have tested the name as typed.
    if (QFileInfo(name).suffix().isEmpty()) name += ".bmp";
    if (QFileInfo::exists(name) && QMessageBox::question(this, Q(Msg(5, "Write BMP file")),
                                                         Q(Msg(4, "File Existed,Overwrite it ?"))) != QMessageBox::Yes)
        return;
    SaveBitmap(S(name));
}

// The writer supplies the full error text, which is shown as it is.
bool TScopeRType_F::SaveDataFile(const std::string& fileName) {
    std::string error;
    if (WriteFftDataFile(fileName, Data, error)) return true;
    ShowMsg(error);
    return false;
}

void TScopeRType_F::BitBtn2Click() {
    // Here the file dialog keeps its standard overwrite question, so none follows.
    const QString name = QFileDialog::getSaveFileName(this);
    if (name.isEmpty()) return;
    SaveDataFile(S(name));
}

// ---------------------------------------------------------------- main window

TScopeRType_F* ConnectScopeRType(TMain_F& main) {
    // The main window owns the dialog as its Qt parent. Both callbacks hold the bare pointer, so
    // they may be called only while that window exists.
    auto* fft = new TScopeRType_F(&main);
    // The same dialog is shown again on each call, so its settings and last capture carry over;
    // exec() returns when it is closed.
    TGain_Jog_F::showFftAnalyser = [fft](QWidget*) { fft->exec(); };
    main.showFftExtItems = [fft](bool on) { fft->ShowExtensionItems(on); };
    return fft;
}

}  // namespace kivo
