#include "tuning/ui/SysDistDlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "link/Comm_base.h"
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

TSysDistDlg_F::TSysDistDlg_F(QWidget* parent) : QDialog(parent) {
    setObjectName("SysDistDlg_F");
    setWindowTitle("System Analysis");
    SetFormOpen(FormId::SysDistDlg, true);
    BuildForm();
}

TSysDistDlg_F::~TSysDistDlg_F() {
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
    for (QWidget* w : {tsServoOn, tsStartDist, tsStatus, tsErr}) pcAllStep->addWidget(w);
    resize(460, 220);
}

int TSysDistDlg_F::Step() const {
    QWidget* w = pcAllStep->currentWidget();
    return w == tsServoOn ? 1 : w == tsStartDist ? 2 : w == tsStatus ? 3 : w == tsErr ? 0 : -1;
}

void TSysDistDlg_F::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!m_active) FormActivate();
}

void TSysDistDlg_F::FormActivate() {
    m_active = true;
    gAnalysisIdle = 0;
    LoadCaptions(this);
    run = std::make_unique<CSysDist>(*pBode, chItems);
    SetStep(0);
}

void TSysDistDlg_F::SetStep(int step) {
    switch (step) {
    case 0:
        if (!PrepareAnalysis()) {
            stErr->setText(Q(gLastError.get()));
            pcAllStep->setCurrentWidget(tsErr);
            bbErrOK->setFocus();
        }
        break;
    case 1: pcAllStep->setCurrentWidget(tsServoOn); break;
    case 2: pcAllStep->setCurrentWidget(tsStartDist); break;
    case 3: pcAllStep->setCurrentWidget(tsStatus); break;
    case 4: accept(); break;
    default: break;
    }
}

bool TSysDistDlg_F::PrepareAnalysis() {
    int next = 0;
    if (!run || !run->PrepareAnalysis(next)) return false;
    SetStep(next);
    return true;
}

void TSysDistDlg_F::bbStep1_YesClick() {
    if (run && run->ServoOn())
        SetStep(2);
    else
        ShowMsg(gLastError.get());
}

void TSysDistDlg_F::bbStep2_YesClick() {
    SetStep(3);
    bbStep3_Cancel->setVisible(false);
    stErrSataus->clear();
    if (!StartAnalysis()) bbStep3_Cancel->setVisible(true);
}

bool TSysDistDlg_F::StartAnalysis() {
    ProgressBar1->setMaximum(std::max(1, pBode->nCatchPoints));
    ProgressBar1->setValue(0);
    if (run && run->StartAnalysis(notifyWnd)) return true;
    stErrSataus->setText(Q(gLastError.get()));
    return false;
}

void TSysDistDlg_F::ShowStatusError(const std::string& text) {
    stErrSataus->setText(Q(text));
    bbStep3_Cancel->setVisible(true);
}

void TSysDistDlg_F::bbStep3_StopClick() {
    bbStep3_Cancel->setVisible(true);
    if (!run) return;
    const std::string collected = run->EmergencyStop();
    gAnalysisIdle = 1;
    if (!collected.empty()) ShowMsg(collected);
}

bool TSysDistDlg_F::RestoreDrive() {
    if (!run) return true;
    std::string collected;
    if (!run->RestoreDrive(collected)) return false;
    if (!collected.empty()) ShowMsg("Disable System Analysis failed! \n" + collected);
    return true;
}

void TSysDistDlg_F::FormClose() {
    if (!m_active) return;
    m_active = false;
    if (run && gAnalysisIdle.load() == 0) {
        // A sweep still running ends first; then the settings go back.
        if (run->streaming) {
            const std::string t = run->EndCapture();
            if (!t.empty()) Log(t);
        }
        if (gOnLine.load() && run->touched && !RestoreDrive()) ShowMsg(gLastError.get());
    }
    gAnalysisIdle = 1;
}

void TSysDistDlg_F::reject() {
    FormClose();
    QDialog::reject();
}

void TSysDistDlg_F::done(int r) {
    FormClose();
    QDialog::done(r);
}

void TSysDistDlg_F::closeEvent(QCloseEvent* e) {
    FormClose();
    QDialog::closeEvent(e);
}

}  // namespace kivo
