/*
 * Runs one dialog with three pages behind a hidden tab row: batch changes to table points, the
 * gear values P1-44 and P1-45, and the settings for a point file. The caller picks a page with
 * ShowPage and then shows the dialog; the show event loads the captions and, on the gear page,
 * reads the drive. OK accepts, on the batch page after a range check, and the caller then collects
 * the inputs from FastInput or the public widgets. Each transfer to or from the drive runs between
 * LockCom and UnlockCom.
 */
#include "ecam/ui/ECAM_FastInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ecam/CamEdit.h"
#include "ecam/CamTransfer.h"
#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

namespace {

QLineEdit* Edit(const char* name, const char* text, QWidget* parent) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

constexpr std::uint16_t kGearRegister = 0x0158;  // P1-44, P1-45 (two words each, low first)

}  // namespace

TECAM_FastInput_F::TECAM_FastInput_F(QWidget* parent) : QDialog(parent) {
    setObjectName("ECAM_FastInput_F");
    setWindowTitle("E-CAM Input");
    auto* outer = new QVBoxLayout(this);
    stMark = new QLabel(this);
    stMark->setObjectName("stMark");
    stMark->setFixedHeight(6);
    outer->addWidget(stMark);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->tabBar()->hide();
    outer->addWidget(PageControl1);

    // The pages are made without a parent because addTab hands them to the tab widget, which then
    // owns them.
    tsFastInput = new QWidget;
    tsFastInput->setObjectName("tsFastInput");
    auto* fast = new QFormLayout(tsFastInput);
    edStart = Edit("edStart", "0", tsFastInput);
    edEnd = Edit("edEnd", "10", tsFastInput);
    rgOperate = new QComboBox(tsFastInput);
    rgOperate->setObjectName("rgOperate");
    // The position in this list is the operation code: rgOperateClick compares the index with the
    // kCamOp constants and FastInput passes it on. Moving an item means changing those constants
    // too.
    rgOperate->addItems({"Increase", "Decrease", "+", "-", "*", "/", "Copy", "Exchange"});
    rgOperate->setCurrentIndex(kCamOpAdd);
    edOffsetVal = Edit("edOffsetVal", "1", tsFastInput);
    edIntervalPoint = Edit("edIntervalPoint", "1", tsFastInput);
    edStartVal = Edit("edStartVal", "5", tsFastInput);
    lbStartVal = new QLabel("Start Value:", tsFastInput);
    lbStartVal->setObjectName("lbStartVal");
    lbInterval = new QLabel("Offset points", tsFastInput);
    lbInterval->setObjectName("lbInterval");
    cbKeepAct = new QCheckBox("Don't close, continue the next operation", tsFastInput);
    cbKeepAct->setObjectName("cbKeepAct");
    fast->addRow("From Data No", edStart);
    fast->addRow("To Data No", edEnd);
    fast->addRow(rgOperate, edOffsetVal);
    fast->addRow(lbInterval, edIntervalPoint);
    fast->addRow(lbStartVal, edStartVal);
    fast->addRow(cbKeepAct);
    PageControl1->addTab(tsFastInput, "Fast Input");

    tsPuEdit = new QWidget;
    tsPuEdit->setObjectName("tsPuEdit");
    auto* pu = new QFormLayout(tsPuEdit);
    edP145 = Edit("edP145", "10", tsPuEdit);
    edP144 = Edit("edP144", "128", tsPuEdit);
    stPu = new QLabel("100000", tsPuEdit);
    stPu->setObjectName("stPu");
    bbWrite = new QPushButton("Write to Servo", tsPuEdit);
    bbWrite->setObjectName("bbWrite");
    pu->addRow("P1-45", edP145);
    pu->addRow("P1-44", edP144);
    pu->addRow("Pu", stPu);
    pu->addRow(bbWrite);
    PageControl1->addTab(tsPuEdit, "Pu");

    tsInsertPoints = new QWidget;
    tsInsertPoints->setObjectName("tsInsertPoints");
    auto* pts = new QFormLayout(tsInsertPoints);
    edFromP = Edit("edFromP", "1", tsInsertPoints);
    edEndP = Edit("edEndP", "5", tsInsertPoints);
    cbAllPoints = new QCheckBox("All", tsInsertPoints);
    cbAllPoints->setObjectName("cbAllPoints");
    cbAllPoints->setChecked(true);
    edFPath = Edit("edFPath", "", tsInsertPoints);
    bbOpen = new QPushButton("......", tsInsertPoints);
    bbOpen->setObjectName("bbOpen");
    cbSeperater = new QComboBox(tsInsertPoints);
    cbSeperater->setObjectName("cbSeperater");
    cbSeperater->setEditable(true);
    cbSeperater->addItems({"Tab", "New Line", "Space", "|", ","});
    cbSaveOnlyInt = new QCheckBox("Save only integer", tsInsertPoints);
    cbSaveOnlyInt->setObjectName("cbSaveOnlyInt");
    auto* file = new QHBoxLayout;
    file->addWidget(edFPath);
    file->addWidget(bbOpen);
    pts->addRow("From", edFromP);
    pts->addRow("to", edEndP);
    pts->addRow(cbAllPoints);
    pts->addRow("File", file);
    pts->addRow("Separator", cbSeperater);
    pts->addRow(cbSaveOnlyInt);
    PageControl1->addTab(tsInsertPoints, "Points");

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("Cancel", this);
    BitBtn2->setObjectName("BitBtn2");
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    outer->addLayout(buttons);

    pickTextFile = [this] {
        return S(QFileDialog::getOpenFileName(this, QString(), QString(), "text (*.txt);;ALL (*.*)"));
    };
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so code
    // that sets the operation itself has to call rgOperateClick, as the end of this constructor
    // does.
    connect(rgOperate, qOverload<int>(&QComboBox::activated), this, [this] { rgOperateClick(); });
    connect(edP145, &QLineEdit::textChanged, this, [this] { edP145Change(); });
    connect(edP144, &QLineEdit::textChanged, this, [this] { edP145Change(); });
    connect(bbWrite, &QPushButton::clicked, this, [this] { bbWriteClick(); });
    connect(bbOpen, &QPushButton::clicked, this, [this] {
        const std::string name = pickTextFile ? pickTextFile() : std::string();
        // A cancelled file dialog gives an empty name, and the path already entered then stays.
        if (!name.empty()) edFPath->setText(Q(name));
    });
    auto allPoints = [this] {
        const bool some = !cbAllPoints->isChecked();
        edFromP->setEnabled(some);
        edEndP->setEnabled(some);
    };
    connect(cbAllPoints, &QCheckBox::clicked, this, allPoints);
    // The connection above reacts to clicks and the box was checked before it existed, so the
    // first enabled state of the two range boxes is set by hand.
    allPoints();
    rgOperateClick();
}

void TECAM_FastInput_F::ShowPage(QWidget* page) { PageControl1->setCurrentWidget(page); }

// FormActivate looks at the current page, so ShowPage has to be called before the dialog is shown.
// Otherwise the gear values are not read for that showing.
void TECAM_FastInput_F::showEvent(QShowEvent* e) {
    FormActivate();
    QDialog::showEvent(e);
}

void TECAM_FastInput_F::FormActivate() {
    LoadCaptionsEx(this, "ECAM_FastInput_F");
    // The page test stands first, so the lock is taken just for the gear page and every path that
    // took it reaches the UnlockCom below. If the lock or the read fails, the boxes keep their
    // former values without a message.
    if (PageControl1->currentWidget() == tsPuEdit && LockCom(COMLOCK_CAM_FAST_INPUT)) {
        std::int32_t gear[2] = {0, 0};
        if (auto comm = GetComm(); comm && comm->Read_N_INT(kGearRegister, 2, gear)) {
            // Setting these texts fires textChanged, and so edP145Change brings the Pu display up
            // to date without a call here.
            edP144->setText(QString::number(gear[0]));
            edP145->setText(QString::number(gear[1]));
        }
        UnlockCom();
    }
    rgOperateClick();
}

void TECAM_FastInput_F::rgOperateClick() {
    const int op = rgOperate->currentIndex();
    const bool startVal = op == kCamOpIncrease || op == kCamOpDecrease;
    edStartVal->setVisible(startVal);
    lbStartVal->setVisible(startVal);
    // Copy and Exchange need no operand, so its box is hidden, and the interval box is relabelled
    // to take the destination's first point. The start value belongs to Increase and Decrease
    // alone.
    const bool move = op == kCamOpCopy || op == kCamOpExchange;
    edOffsetVal->setVisible(!move);
    lbInterval->setText(Q(move ? GetCaption("ECAM_FastInput_F", "stDetS", "The Start Point of Destination")
                               : GetCaption("ECAM_FastInput_F", "lbInterval", "Offset points")));
}

// A failed range check leaves the dialog open with the inputs in place. The other two pages are
// accepted as they are, so their texts still have to be checked by whoever uses them.
void TECAM_FastInput_F::BitBtn1Click() {
    if (PageControl1->currentWidget() == tsFastInput) {
        std::string err;
        if (!CamCheckFastRange(FastInput(), err)) {
            ShowMsg(err);
            return;
        }
    }
    accept();
}

void TECAM_FastInput_F::edP145Change() { stPu->setText(Q(CamGearPu(S(edP145->text()), S(edP144->text())))); }

// Both texts are parsed before the lock is taken, so a typing error never touches the link. The
// result tells whether the drive took the values.
bool TECAM_FastInput_F::bbWriteClick() {
    std::int32_t p144 = 0, p145 = 0;
    std::string why;
    if (!CamParseInt(S(edP144->text()), p144, why) || !CamParseInt(S(edP145->text()), p145, why)) {
        ShowMsg(why);
        return false;
    }
    if (!LockCom(COMLOCK_TOOL_FORMS)) {
        ShowMsg(gLastError.get());
        return false;
    }
    // P1-44 goes first, the same order in which FormActivate reads the pair back.
    const std::int32_t gear[2] = {p144, p145};
    const CamDriveCall call;
    const bool ok = GetComm()->Write_N_INT(kGearRegister, 2, gear);
    // The failure text is put together while the lock is still held, and the message comes after
    // UnlockCom, so the link is not kept locked while the user reads it.
    const std::string failure = ok ? std::string() : CamLinkFailure("Wrtie P1-44, P1-45 failed! \n");
    UnlockCom();
    if (!ok) CamSayFailure(failure, call);
    return ok;
}

// Hands over the raw texts without parsing; CamCheckFastRange gets the same structure in
// BitBtn1Click.
CamFastInput TECAM_FastInput_F::FastInput() const {
    CamFastInput in;
    in.from = S(edStart->text());
    in.to = S(edEnd->text());
    in.offset = S(edOffsetVal->text());
    in.interval = S(edIntervalPoint->text());
    in.start = S(edStartVal->text());
    in.op = rgOperate->currentIndex();
    return in;
}

}  // namespace kivo
