/*
 * Walks the user through one analysis run as a modal stack of pages: switch the servo on, confirm
 * the warning, watch the status, or read why it failed. SetStep picks the page, and step 0 asks
 * the drive through CSysDist which page comes next. Each blocking call of a step goes through
 * RunServed, so it runs on a worker thread while the window keeps painting. gAnalysisIdle is 0
 * from activation until the run is stopped, ended or closed. Whichever of those comes first hands
 * the plan of closing steps to PutBack, and FollowRestore then reports on it from a timer.
 */
#include "tuning/ui/SysDistDlg.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "link/Comm_base.h"
#include "scope/ScopeTypes.h"
#include "shell/Texts.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/ui/Captions.h"
#include "tuning/ui/Fit.h"

namespace kivo {

namespace {

QLabel* Label(QWidget* parent, const char* name, const QString& text, bool wrap = true) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(wrap);
    return l;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    FitCaption(b);
    return b;
}

}  // namespace

// Runs job on its own thread and waits in a nested event loop, so the call returns only when job
// has finished although events are still served. The job must not touch widgets, and an exception
// leaving it would end the program. Callers can be entered again through those events, so busy has
// to be tested wherever the dialog could close.
bool RunServed(QWidget* held, bool& busy, const std::function<bool()>& job) {
    busy = true;
    const bool wasEnabled = held->isEnabled();
    held->setEnabled(false);
    std::atomic<bool> done{false};
    bool ok = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    // The worker never touches the loop; it only sets a flag that this 5 ms timer reads. A job
    // that finishes before exec() begins is therefore not missed: the first tick inside the loop
    // finds the flag set and quits.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done.load()) loop.quit();
    });
    std::thread worker([&] {
        // The result is written before the flag. It can be a plain bool because it is read only
        // after join().
        ok = job();
        done = true;
    });
    poll.start();
    loop.exec();
    worker.join();
    // The earlier state is restored instead of a plain true, so a widget that was already disabled
    // stays so.
    held->setEnabled(wasEnabled);
    busy = false;
    return ok;
}

TSysDistDlg_F::TSysDistDlg_F(QWidget* parent) : QDialog(parent) {
    setObjectName("SysDistDlg_F");
    setWindowTitle("System Analysis");
    SetFormOpen(FormId::SysDistDlg, true);
    BuildForm();
    m_follow = new QTimer(this);
    m_follow->setInterval(100);
    connect(m_follow, &QTimer::timeout, this, [this] { FollowRestore(); });
}

TSysDistDlg_F::~TSysDistDlg_F() {
    // Has to run in the destructor body: a put-back started here may write to the status label,
    // and the child widgets are deleted only after the body.
    FormClose();
    SetFormOpen(FormId::SysDistDlg, false);
}

void TSysDistDlg_F::BuildForm() {
    auto* top = new QVBoxLayout(this);
    stMark = Label(this, "stMark", QString(), false);
    stMark->setFixedHeight(4);
    stMark->setStyleSheet("background: #4060a0");
    top->addWidget(stMark);
    pcAllStep = new QStackedWidget(this);
    pcAllStep->setObjectName("pcAllStep");
    top->addWidget(pcAllStep);

    tsServoOn = new QWidget;
    tsServoOn->setObjectName("tsServoOn");
    {
        auto* v = new QVBoxLayout(tsServoOn);
        stStep1_1 = Label(tsServoOn, "stStep1_1", "Servo is Off! Please Set Servo ON to go on the next step");
        stStep1_2 = Label(tsServoOn, "stStep1_2",
                          "After Yes the servo is switched on at once. Press Cancel to go back.");
        v->addWidget(stStep1_1);
        v->addWidget(stStep1_2);
        auto* h = new QHBoxLayout;
        bbStep1_Yes = Button(tsServoOn, "bbStep1_Yes", "Yes");
        bbStep1_Cancel = Button(tsServoOn, "bbStep1_Cancel", "Cancel");
        h->addStretch();
        h->addWidget(bbStep1_Yes);
        h->addWidget(bbStep1_Cancel);
        v->addLayout(h);
        connect(bbStep1_Yes, &QPushButton::clicked, this, [this] { bbStep1_YesClick(); });
        connect(bbStep1_Cancel, &QPushButton::clicked, this, [this] { reject(); });
    }
    tsStartDist = new QWidget;
    tsStartDist->setObjectName("tsStartDist");
    {
        auto* v = new QVBoxLayout(tsStartDist);
        stStep2_1 = Label(tsStartDist, "stStep2_1", "Warning !");
        stStep2_2 = Label(tsStartDist, "stStep2_2",
                          "The motor turns slightly during this function. Make sure that nobody can be hurt and the machine cannot be damaged.");
        stStep2_3 = Label(tsStartDist, "stStep2_3",
                          "After this function, home the machine again; otherwise unexpected danger may result.");
        stStep2_4 =
            Label(tsStartDist, "stStep2_4", "After Yes the function starts at once. Press Cancel to go back.");
        stStep2_2->setStyleSheet("color: red");
        stStep2_3->setStyleSheet("color: red");
        for (QLabel* l : {stStep2_1, stStep2_2, stStep2_3, stStep2_4}) v->addWidget(l);
        auto* h = new QHBoxLayout;
        bbStep2_Yes = Button(tsStartDist, "bbStep2_Yes", "Yes");
        bbStep2_Cancel = Button(tsStartDist, "bbStep2_Cancel", "Cancel");
        h->addStretch();
        h->addWidget(bbStep2_Yes);
        h->addWidget(bbStep2_Cancel);
        v->addLayout(h);
        connect(bbStep2_Yes, &QPushButton::clicked, this, [this] { bbStep2_YesClick(); });
        connect(bbStep2_Cancel, &QPushButton::clicked, this, [this] { reject(); });
    }
    tsStatus = new QWidget;
    tsStatus->setObjectName("tsStatus");
    {
        auto* v = new QVBoxLayout(tsStatus);
        ProgressBar1 = new QProgressBar(tsStatus);
        ProgressBar1->setObjectName("ProgressBar1");
        stErrSataus = Label(tsStatus, "stErrSataus", QString());
        stErrSataus->setStyleSheet("color: red");
        v->addWidget(ProgressBar1);
        v->addWidget(stErrSataus);
        auto* h = new QHBoxLayout;
        bbStep3_Stop = Button(tsStatus, "bbStep3_Stop", "Emergent Stop");
        bbStep3_Cancel = Button(tsStatus, "bbStep3_Cancel", "Cancel");
        h->addStretch();
        h->addWidget(bbStep3_Stop);
        h->addWidget(bbStep3_Cancel);
        v->addLayout(h);
        connect(bbStep3_Stop, &QPushButton::clicked, this, [this] { bbStep3_StopClick(); });
        connect(bbStep3_Cancel, &QPushButton::clicked, this, [this] { reject(); });
    }
    tsErr = new QWidget;
    tsErr->setObjectName("tsErr");
    {
        auto* v = new QVBoxLayout(tsErr);
        // A failure's text can run long (the link's frame detail): it
        // scrolls, and OK (or Esc) closes the page.
        auto* scroll = new QScrollArea(tsErr);
        scroll->setObjectName("sbErr");
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        stErr = Label(scroll, "stErr", QString());
        stErr->setStyleSheet("color: red");
        stErr->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        stErr->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // The scroll area takes ownership of the label. As the area is resizable, the label
        // follows its width, so long text wraps and scrolls downwards only where it can break.
        scroll->setWidget(stErr);
        v->addWidget(scroll, 1);
        bbErrOK = Button(tsErr, "bbErrOK", "OK");
        bbErrOK->setDefault(true);
        auto* h = new QHBoxLayout;
        h->addStretch();
        h->addWidget(bbErrOK);
        v->addLayout(h);
        connect(bbErrOK, &QPushButton::clicked, this, [this] { reject(); });
    }
    // The pages were made without a parent; adding them gives them to the stack. The first one
    // added, the servo page, is current until SetStep chooses another.
    for (QWidget* w : {tsServoOn, tsStartDist, tsStatus, tsErr}) pcAllStep->addWidget(w);
    resize(460, 220);
}

// Gives the same numbers SetStep takes, with 0 for the error page, since that is where a failed
// step 0 ends.
int TSysDistDlg_F::Step() const {
    QWidget* w = pcAllStep->currentWidget();
    return w == tsServoOn ? 1 : w == tsStartDist ? 2 : w == tsStatus ? 3 : w == tsErr ? 0 : -1;
}

void TSysDistDlg_F::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A show event can come more than once while the dialog is open. m_active keeps a later one
    // from replacing run in the middle of an analysis.
    if (!m_active) FormActivate();
}

void TSysDistDlg_F::FormActivate() {
    m_active = true;
    gAnalysisIdle = 0;
    LoadCaptions(this);
    // pBode is dereferenced and chItems handed over here, so the owner must set both before the
    // dialog is shown.
    run = std::make_unique<CSysDist>(*pBode, chItems);
    SetStep(0);
}

void TSysDistDlg_F::SetStep(int step) {
    switch (step) {
    case 0:
        // On success PrepareAnalysis has already called SetStep again with the next step, so only
        // the failure is handled here.
        if (!PrepareAnalysis()) {
            stErr->setText(Q(gLastError.get()));
            pcAllStep->setCurrentWidget(tsErr);
            bbErrOK->setFocus();
        }
        break;
    case 1: pcAllStep->setCurrentWidget(tsServoOn); break;
    case 2: pcAllStep->setCurrentWidget(tsStartDist); break;
    case 3: pcAllStep->setCurrentWidget(tsStatus); break;
    // accept() ends in done(), which runs FormClose. A run not yet ended is thus put back on this
    // path too, and the call has no effect while m_busy is set.
    case 4: accept(); break;
    default: break;
    }
}

bool TSysDistDlg_F::PrepareAnalysis() {
    int next = 0;
    CSysDist* r = run.get();
    // The worker uses the raw pointer r, so run must stay in place until RunServed returns. The
    // m_busy tests in reject, done and closeEvent keep FormClose out meanwhile.
    if (!r || !RunServed(this, m_busy, [&] { return r->PrepareAnalysis(next); })) return false;
    SetStep(next);
    return true;
}

void TSysDistDlg_F::bbStep1_YesClick() {
    CSysDist* r = run.get();
    // On failure the page stays as it is, so Yes can be pressed again.
    if (r && RunServed(this, m_busy, [r] { return r->ServoOn(); }))
        SetStep(2);
    else
        ShowMsg(gLastError.get());
}

void TSysDistDlg_F::bbStep2_YesClick() {
    SetStep(3);
    // Once the start is confirmed, the stop button is the only one left on the page. Cancel
    // returns when the start fails, an error is shown or stop is pressed.
    bbStep3_Cancel->setVisible(false);
    stErrSataus->clear();
    if (!StartAnalysis()) bbStep3_Cancel->setVisible(true);
}

bool TSysDistDlg_F::StartAnalysis() {
    // A maximum of 0 would turn the bar into Qt's endless busy display, so 0 catch points count as
    // 1.
    ProgressBar1->setMaximum(std::max(1, pBode->nCatchPoints));
    ProgressBar1->setValue(0);
    CSysDist* r = run.get();
    const HWND notify = notifyWnd;
    if (r && RunServed(this, m_busy, [r, notify] { return r->StartAnalysis(notify); })) return true;
    stErrSataus->setText(Q(gLastError.get()));
    return false;
}

void TSysDistDlg_F::ShowStatusError(const std::string& text) {
    stErrSataus->setText(Q(text));
    bbStep3_Cancel->setVisible(true);
}

void TSysDistDlg_F::bbStep3_StopClick() {
    // Comes before the early return, so the user can leave the page even when there is nothing
    // left to stop.
    bbStep3_Cancel->setVisible(true);
    if (!run || gAnalysisIdle.load() != 0) return;
    // The stop steps lead the plan and the settings follow. For example, 2 stop steps and 5
    // restore steps give a plan of 7 with the stop at the front.
    std::vector<SYSDIST_STEP> plan = run->EmergencyStopPlan();
    if (run->touched) {
        const std::vector<SYSDIST_STEP> rest = run->RestorePlan();
        plan.insert(plan.end(), rest.begin(), rest.end());
    }
    // Set before the put-back starts: a second press, EndRun or FormClose then finds 1 and does
    // not queue the same steps again.
    gAnalysisIdle = 1;
    PutBack(std::move(plan));
}

void TSysDistDlg_F::EndRun() {
    if (!run || gAnalysisIdle.load() != 0) return;
    // The queues are the window's to read from now on; the drive's side
    // (the sweep and the stream ended, the settings back) goes out from the
    // put-back's thread.
    if (run->streaming) DetachStreamOf(chItems[0] ? chItems[0]->queue : nullptr);
    // With neither streaming nor touched set, the plan stays empty and PutBack starts nothing.
    std::vector<SYSDIST_STEP> plan;
    if (run->streaming) plan = run->EndCapturePlan();
    if (run->touched) {
        const std::vector<SYSDIST_STEP> rest = run->RestorePlan();
        plan.insert(plan.end(), rest.begin(), rest.end());
    }
    gAnalysisIdle = 1;
    PutBack(std::move(plan));
}

void TSysDistDlg_F::PutBack(std::vector<SYSDIST_STEP> plan) {
    if (plan.empty() || !run) return;
    const void* queue = chItems[0] ? chItems[0]->queue : nullptr;
    m_restore = StartSysDistRestore(std::move(plan), run->UnlockPlan(), queue);
    // -1 stands for no state handled yet, so the direct call below acts on the first state without
    // waiting 100 ms for the timer.
    m_followState = -1;
    m_follow->start();
    FollowRestore();
}

// FollowRestore compares the label with this text to tell its own notice from an error, so both
// uses must build it here.
QString TSysDistDlg_F::SilentText() const {
    return Q(GetMsg("SysDist", 12, "The drive does not answer! Its settings are put back as soon as it answers again."));
}

void TSysDistDlg_F::FollowRestore() {
    if (!m_restore) return m_follow->stop();
    const CSysDistRestore::State state = m_restore->GetState();
    // Acts only on a change of state. Without this, each tick would write the silent notice again
    // over whatever the label shows by then.
    if (static_cast<int>(state) == m_followState) return;
    m_followState = static_cast<int>(state);
    switch (state) {
    // A drive that answers again leaves the silent notice standing; it is removed when the
    // put-back is done.
    case CSysDistRestore::State::Running: break;
    case CSysDistRestore::State::Silent: stErrSataus->setText(SilentText()); break;
    case CSysDistRestore::State::Done: {
        m_follow->stop();
        // The finished job is held locally and the member emptied before any message appears, so a
        // further call of FollowRestore finds nothing to report twice.
        const std::shared_ptr<CSysDistRestore> job = std::move(m_restore);
        m_restore.reset();
        if (job->Lost()) {
            // Below the reason the pane may give already; the main window
            // says a lost port in its own box.
            const QString lost =
                Q(GetMsg("SysDist", 13, "The link to the drive was lost before its settings were put back!"));
            const QString now = stErrSataus->text();
            // An earlier reason is kept with the loss on a new line under it; an empty label or
            // the silent notice is simply replaced.
            stErrSataus->setText(now.isEmpty() || now == SilentText() ? lost : now + "\n" + lost);
            if (!LinkLossSaid() && isVisible()) ShowMsg(S(lost));
            break;
        }
        if (stErrSataus->text() == SilentText()) stErrSataus->clear();
        if (!job->Failures().empty()) ShowMsg("Disable System Analysis failed! \n" + job->Failures());
        break;
    }
    }
}

// Reached from reject, done, closeEvent and the destructor, often several times for one closing.
// m_active lets only the first call act.
void TSysDistDlg_F::FormClose() {
    if (!m_active) return;
    m_active = false;
    if (run && gAnalysisIdle.load() == 0) {
        // A sweep still running ends first; then the settings go back. The
        // writes go out from the put-back's own thread.
        std::vector<SYSDIST_STEP> plan;
        if (run->streaming) plan = run->EndCapturePlan();
        // Without a connection the restore steps are left out, while the steps that end a running
        // capture are still queued.
        if (gOnLine.load() && run->touched) {
            const std::vector<SYSDIST_STEP> rest = run->RestorePlan();
            plan.insert(plan.end(), rest.begin(), rest.end());
        }
        PutBack(std::move(plan));
    }
    gAnalysisIdle = 1;
}

// While a step talks to the drive the dialog stays: its step ends first.
void TSysDistDlg_F::reject() {
    if (m_busy) return;
    // QDialog::reject goes on to done(), where FormClose is called again and returns at once.
    FormClose();
    QDialog::reject();
}

void TSysDistDlg_F::done(int r) {
    if (m_busy) return;
    FormClose();
    QDialog::done(r);
}

void TSysDistDlg_F::closeEvent(QCloseEvent* e) {
    // Disabling the dialog does not stop the window's own close button, so the event is refused
    // here until the worker has finished.
    if (m_busy) return e->ignore();
    FormClose();
    QDialog::closeEvent(e);
}

}  // namespace kivo
