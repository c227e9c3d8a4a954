// The path editor's drive tools: a path read back from the drive, the live
// monitor of the running path, Run and Stop through P5-07, the index-position
// wizard, the P2-52 download, the password page, the Stop Action button, help
// and dropped files.
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <array>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Connect.h"
#include "motion/PrTools.h"
#include "motion/ui/CategoryList.h"
#include "motion/ui/PrMode.h"
#include "params/Para_ds.h"
#include "params_ui/ParaForm.h"
#include "params_ui/ParaSet.h"
#include "params_ui/ParaSetRules.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"

namespace kivo {

std::function<void(int)> TPrMode_F::openHelp;

namespace {

// Looks a text up in this window's message section by its number; the English wording passed along
// is the default handed to GetMsg.
std::string Txt(int id, const std::string& def) { return GetMsg(kPrSection, id, def); }
std::string Trimmed(const QLineEdit* e) { return S(e->text().trimmed()); }
// currentIndex() is -1 while nothing is selected; the clamp turns that into 0, so an empty choice
// counts as the first entry.
int Item(const QComboBox* c) { return std::max(c->currentIndex(), 0); }
int Item(const TRadioGroup* g) { return g ? std::max(g->itemIndex(), 0) : 0; }

constexpr int kHelpTopic = 1027;
// Index of the tree category that holds the path buttons. Paths count from 1 and the buttons in
// the category from 0, so path 5 is button 4.
constexpr int kPathCategory = 3;
constexpr const char* kMonitorOn = "color: #00FF00;";
constexpr const char* kMonitorOff = "color: #008080;";

}  // namespace

// Creates the read-back button and the monitor cursor, sets the start texts and connects the tools
// to their handlers. The other controls must exist already, and a second call would add a second
// button and connect every handler twice.
void TPrMode_F::BuildTools() {
    bbReadPrPath = new QPushButton("Read Pr Path", tsPrMode);
    bbReadPrPath->setObjectName("bbReadPrPath");
    // The cast gives null when the page's layout is no QVBoxLayout; the button then stays a child
    // of the page without a place in a layout.
    if (auto* l = qobject_cast<QVBoxLayout*>(tsPrMode->layout())) l->insertWidget(1, bbReadPrPath, 0, Qt::AlignLeft);
    // The cursor is a child of the window and not of the tree, so it can stand beside the tree;
    // PlacePrCursor therefore maps its positions to window coordinates.
    Panel4 = new QLabel(QString::fromUtf8("\u25C0"), this);
    Panel4->setObjectName("Panel4");
    Panel4->setStyleSheet("color: #FF0000; font-weight: bold;");
    Panel4->setFixedSize(16, 16);
    Panel4->setVisible(false);
    edP507->setText("0");
    edPrP252->setText("100000");
    stNowPrId->setText("63");
    stNowPrId->setStyleSheet(kMonitorOff);
    connect(bbReadPrPath, &QPushButton::clicked, this, &TPrMode_F::bbReadPrPathClick);
    // clicked comes from the user alone, while toggled also follows setChecked(). When
    // cbEnablePrMonClick takes the tick back, the cursor and colour are reset through toggled
    // without running the click handler again.
    connect(cbEnablePrMon, &QCheckBox::clicked, this, &TPrMode_F::cbEnablePrMonClick);
    // The cursor and the number's colour follow the switch, whoever sets it.
    connect(cbEnablePrMon, &QCheckBox::toggled, this, [this](bool on) {
        Panel4->setVisible(on);
        if (on) Panel4->raise();
        stNowPrId->setStyleSheet(on ? kMonitorOn : kMonitorOff);
    });
    connect(&TimerMonPr, &QTimer::timeout, this, &TPrMode_F::TimerMonPrTimer);
    connect(bbP507Start, &QPushButton::clicked, this, &TPrMode_F::bbP507StartClick);
    connect(bbP507Stop, &QPushButton::clicked, this, &TPrMode_F::bbP507StopClick);
    connect(bbPrIdxPosWizard, &QPushButton::clicked, this, &TPrMode_F::bbPrIdxPosWizardClick);
    connect(DownP252, &QPushButton::clicked, this, &TPrMode_F::DownP252Click);
    connect(tbPW, &QToolButton::clicked, this, &TPrMode_F::tbPWClick);
    connect(tbStop, &QToolButton::clicked, this, &TPrMode_F::tbStopClick);
    connect(tbHelp, &QToolButton::clicked, this, &TPrMode_F::tbHelpClick);
    // Enabled after the connections above, so none of these controls can be used before its
    // handler is in place.
    for (QWidget* w : std::initializer_list<QWidget*>{cbEnablePrMon, bbP507Start, bbP507Stop, bbPrIdxPosWizard,
                                                      DownP252, tbPW, tbStop, tbHelp})
        w->setEnabled(true);
    setAcceptDrops(true);
    edPr_Data->installEventFilter(this);
}

// ---------------------------------------------------------------- read back

void TPrMode_F::bbReadPrPathClick() {
    // The number is taken once, so the read, the caption and the display below all work on the
    // same path. When the read fails, the caption and the form stay as they were.
    const int n = nNowPrNo;
    if (!PrReadPath(paraPr, n)) {
        ShowMsg(gLastError.get());
        return;
    }
    for (const auto& [g, i] : PrPathParams(n)) Known(g, i);
    std::uint32_t pdef = 0;
    std::int32_t pdat = 0;
    PrPathWords(paraPr, n, pdef, pdat);
    // The caption takes the type decoded from the path's definition word, as just read from the
    // drive; the last argument is the same marked flag that the wizard's callback passes on.
    SetTreeCaption(kPathCategory, n - 1, DecodePrDef(pdef).type, false);
    // Held true while ShowPrPars fills the form, which marks the changes to the controls as made
    // by the program and not by the user.
    bFilling = true;
    ShowPrPars(n);
    bFilling = false;
    const PR_PARAM p = PrPathParam(n);
    Log("nNowPrNo=" + std::to_string(n) + ", ng=" + std::to_string(p.group) + ", np=" + std::to_string(p.index));
}

// ---------------------------------------------------------------- live monitor

void TPrMode_F::cbEnablePrMonClick() {
    // Turns away a nested call while the handler is still at work, so the box and the timer are
    // decided by one pass at a time.
    if (m_monBusy) return;
    m_monBusy = true;
    stInf->clear();
    if (gOnLine) {
        // Any data state but 102 refuses the monitor. The tick is removed before the message
        // appears, so the cursor is already hidden while the user reads it.
        if (nDataState != 102 && cbEnablePrMon->isChecked()) {
            cbEnablePrMon->setChecked(false);
            ShowMsg(Txt(29, "The values in the work area are not loaded from drive!") + " \n" +
                    Txt(30, "Please load them from drive and then enable this function!"));
        }
    } else {
        // Offline the box goes back to unticked in either case. The lock is tried just to obtain a
        // reason to show; if it can be taken it is given back at once and stInf stays empty.
        cbEnablePrMon->setChecked(false);
        // The refusal in the lock's own words; nothing is kept.
        if (LockCom(COMLOCK_PR_EDITOR))
            UnlockCom();
        else
            stInf->setText(Q(gLastError.get()));
    }
    // Decided by the box as the checks above left it, so a refused switch-on stops the timer too.
    if (cbEnablePrMon->isChecked())
        TimerMonPr.start();
    else
        TimerMonPr.stop();
    m_monBusy = false;
}

void TPrMode_F::TimerMonPrTimer() {
    int v = 0;
    // A failed read is passed over silently: the last number and cursor position stay until a
    // later tick succeeds.
    if (!PrReadCommand(v)) return;
    stNowPrId->setText(QString::number(v));
    PlacePrCursor(v);
}

void TPrMode_F::PlacePrCursor(int v) {
    // Beside the path's button while it shows; at the tree's top or bottom
    // edge when the button is scrolled away or folded in.
    const QRect tree(cbMain->mapTo(this, QPoint(0, 0)), cbMain->size());
    int y = tree.top();
    // Values outside the path buttons, such as 0, leave y at the top edge of the tree.
    if (v >= 1 && v <= cbMain->buttonCount(kPathCategory)) {
        const QToolButton* b = cbMain->button(kPathCategory, v - 1);
        if (b && b->isVisible()) y = b->mapTo(this, QPoint(0, 0)).y() + (b->height() - Panel4->height()) / 2;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, when the tree is lower than the cursor. With the top at 40 and a height of 300,
    // bottom() is 339, so the 16-pixel cursor stays between 40 and 323.
    y = std::clamp(y, tree.top(), std::max(tree.top(), tree.bottom() - Panel4->height()));
    // QRect::right() is the last column inside the tree, so one more is the first column beside
    // it.
    Panel4->move(tree.right() + 1, y);
}

// ---------------------------------------------------------------- P5-07

void TPrMode_F::bbP507StartClick() {
    stInf->clear();
    const std::string failed = Txt(28, "Trigger Position Command  Failed!") + " :\n";
    std::uint16_t n = 0;
    // PrRunNumber reports unusable text by throwing; nothing has been sent to the drive at that
    // point.
    try {
        n = PrRunNumber(Trimmed(edP507));
    } catch (const std::exception& e) {
        ShowMsg(failed + e.what());
        return;
    }
    bool servoOff = false;
    const bool ok = PrRunCommand(n, servoOff);
    // Shown before the result is checked, so the user learns about the servo even when the command
    // itself then fails.
    if (servoOff) stInf->setText(Q(Txt(31, "To trigger Position Command, you have set Servo on firstly!")));
    if (!ok) {
        ShowMsg(failed + gLastError.get());
        return;
    }
    // Only a real path number sets the flag by which StopTools later knows that this window
    // started a motion; a run command with another number leaves it alone.
    if (n >= 1 && n <= kPrPathCount) m_ranPath = true;
}

void TPrMode_F::bbP507StopClick() {
    stInf->clear();
    if (!PrStopCommand()) {
        ShowMsg(Txt(27, "Stop command failed!") + " :\n" + gLastError.get());
        return;
    }
    // Cleared only after a successful stop. After a failed one the flag stands, and StopTools
    // tries again.
    m_ranPath = false;
}

// Ends the window's activity on the drive. The timers stop first, so no monitor tick follows, and
// the flag falls before the attempt, so a second call sends nothing. A failure goes to the log and
// not into a message.
void TPrMode_F::StopTools() {
    Timer1.stop();
    TimerMonPr.stop();
    if (!m_ranPath) return;
    m_ranPath = false;
    if (gOnLine && !PrStopIfRunning()) Log("[PrMode] stop at close failed: " + gLastError.get());
}

// ---------------------------------------------------------------- wizard and P2-52

void TPrMode_F::bbPrIdxPosWizardClick() {
    try {
        // An installed openParaDlg takes the place of the form's own dialog, but the entries are
        // read from ParaForm_F either way, so without that form the wizard ends here.
        const int result = openParaDlg ? openParaDlg(501) : (ParaForm_F ? ParaForm_F->OpenParaDlg(501) : PDLG_CANCEL);
        if (result != PDLG_OK || !ParaForm_F) return;
        const TParaForm_F& f = *ParaForm_F;
        PR_WIZARD w;
        w.start = Trimmed(f.edPrStartPr);
        w.position = Trimmed(f.edPrP252);
        w.knife = Trimmed(f.edPrKnife);
        w.useInterval = f.cbInterval->isChecked();
        w.interval = Trimmed(f.edInterval);
        w.ins = Item(f.rgOPT_INS);
        w.autoOvlp = Item(f.rgOPT_AUTO);
        w.dir = Item(f.rgPrOPT_DIR);
        w.acc = Item(f.cbPr_ACC);
        w.dec = Item(f.cbPr_DEC);
        w.spd = Item(f.cbPr_SPD);
        w.dly = Item(f.cbPr_DLY);
        w.slow = Item(f.rgOPT2_SLOW);
        w.auto2 = Item(f.rgOPT2_AUTO);
        const bool download = f.cbDownPars->isChecked();
        // Everything is checked before the first path changes.
        const PR_WIZARD_PLAN plan = PrIndexWizard(w, paraPr);
        // Stays empty unless the gear was asked for and passed its checks; every later gear step
        // depends on it.
        std::optional<PR_GEAR> gear;
        if (f.cbCaleEgear->isChecked()) {
            const auto a = SheetInt(Trimmed(f.edGA)), b = SheetInt(Trimmed(f.edGB));
            const auto r = a && b ? IndexGearRatio(plan.position, *a, *b) : std::nullopt;
            // Text that is no integer, a ratio that cannot be formed and a pair the set does not
            // accept all end in the same message, thrown before PrApplyWizard has touched a path.
            if (!r || !PrGearFits(paraPr, PR_GEAR{r->p144, r->p145})) throw PrInputError(kPrGearError);
            gear = PR_GEAR{r->p144, r->p145};
        }
        PrApplyWizard(paraPr, plan, download,
                      [this](int p, bool marked) { SetTreeCaption(kPathCategory, p - 1, PR_INDEX, marked); });
        // The gear goes into the set too: the Global page shows the set
        // whenever it is shown again.
        auto gearRecords = [this] { return std::array{PrRecord(paraPr, 1, 44), PrRecord(paraPr, 1, 45)}; };
        if (gear) {
            // Either record can be null if the set does not have it; that one is skipped, while
            // the boxes and the page mark are still updated.
            const auto recs = gearRecords();
            const std::int64_t v[2] = {gear->p144, gear->p145};
            for (int k = 0; k < 2; ++k)
                if (recs[k]) {
                    recs[k]->SetValue(static_cast<std::int32_t>(v[k]));
                    recs[k]->bModified = 1;
                }
            edP1_44->setText(QString::number(gear->p144));
            edP1_45->setText(QString::number(gear->p145));
            MarkPage(bModGlobal, 1, 0);
        }
        // Filled in without a download as well, so DownP252Click can send the position later.
        edPrP252->setText(f.edPrP252->text().trimmed());
        if (download) {
            // The gear goes to the drive before the position. If this write fails, the exception
            // skips the rest and both records keep bModified at 1.
            if (gear && !PrWriteValues(kPrGearReg,
                                       {static_cast<std::int32_t>(gear->p144), static_cast<std::int32_t>(gear->p145)}))
                throw PrInputError(gLastError.get());
            // The marks fall right after the gear write, so a failing position write below does
            // not leave a gear marked that the drive already holds.
            if (gear)
                for (CPara_Info* r : gearRecords())
                    if (r) r->bModified = 0;
            if (!PrWriteValues(kPrIndexPosReg, {static_cast<std::int32_t>(plan.position)}))
                throw PrInputError(gLastError.get());
        }
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
    // Reached after an exception too, so the tree and the form show whatever the set holds by
    // then; a cancelled dialog has returned earlier.
    cbMain->update();
    bFilling = true;
    ShowPrPars(nNowPrNo);
    bFilling = false;
}

void TPrMode_F::DownP252Click() {
    std::int32_t v = 0;
    const std::string text = Trimmed(edPrP252);
    // The text must be an integer; on anything else the message names it and nothing is written.
    if (!PrStrToInt(text, v)) return ShowMsg(PrNotInteger(text));
    if (!PrWriteValues(kPrIndexPosReg, {v})) ShowMsg(gLastError.get());
}

// ---------------------------------------------------------------- tool bar

void TPrMode_F::tbPWClick() {
    try {
        // The identity is read anew on each click, so the password page opens for the drive
        // connected now and not for one remembered from before.
        if (!GetDeviceInfo(2, &PwDevice)) throw PrInputError(gLastError.get());
        if (PwDevice.DeviceTypeCode() != DEV_R7)
            throw PrInputError(Txt(14, "The connected device is NOT KIVO-R7 device!"));
        if (openParaDlg)
            openParaDlg(110);
        else if (ParaForm_F)
            ParaForm_F->OpenParaDlg(110);
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
}

void TPrMode_F::tbStopClick() {
    // Only a request of this window (or one on its sets) is cancelled.
    bJobDone = true;
    // The requests are released before paraLoad is replaced below; in the other order the worker
    // could still be using the set while it is overwritten.
    if (m_requests) m_requests->Release();
    if (m_loadPending) {
        m_loadPending = false;
        m_loadOk = false;
        paraLoad = PARA_CLASS();  // the worker has let go of it
        bFilling = false;
    }
    // The lock is returned only if this thread holds it, so a transfer of another thread keeps its
    // own.
    if (ComLockedByThisThread()) UnlockCom();
}

void TPrMode_F::tbHelpClick() {
    if (openHelp)
        openHelp(kHelpTopic);
    else
        OpenHelpTopic(kHelpTopic);
}

// ---------------------------------------------------------------- WRITE value entry

void TPrMode_F::edPr_DataDblClick() {
    try {
        // Only a value written to a parameter.
        if (PrTypeOfText(S(cbPathType->currentText())) != PR_WRITE || cbSourType->currentIndex() != 0 ||
            cbDestType->currentIndex() != 0 || !ParaSet_F)
            return;
        ParaSet_F->SetParaSet(&paraPr, 3);
        std::int32_t g = 0, i = 0;
        // Stays null when the group or index text is no integer or the set has no such parameter,
        // so both cases share one message.
        const CPara_Info* rec = PrStrToInt(S(cbPR_GP->currentText()), g) && PrStrToInt(S(cbPR_IX->currentText()), i)
                                    ? PrRecord(paraPr, g, i)
                                    : nullptr;
        if (!rec) return ShowMsg("This parameter does not exist!");
        // The dialog works on a copy: the path's value changes in the edit box, while the record
        // in paraPr keeps its own.
        CPara_Info copy = *rec;
        // The box's text scaled exactly by the parameter's decimal places.
        const std::string text = Trimmed(edPr_Data);
        std::int64_t v = 0;
        if (!PrScaleText(text, copy.GetDecimals(), v))
            return ShowMsg(text.find('.') != std::string::npos ? PrNotFloat(text) : PrNotInteger(text));
        copy.SetValue(static_cast<std::int32_t>(v));
        if (ParaSet_F->SetupPara(copy) == PDLG_OK) edPr_Data->setText(Q(ParaSet_F->FormatValueText(copy)));
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
}

// ---------------------------------------------------------------- dropped files

void TPrMode_F::dragEnterEvent(QDragEnterEvent* e) {
    // Qt delivers a drop only after the drag was accepted here, so a drag without URLs never
    // reaches dropEvent.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TPrMode_F::dropEvent(QDropEvent* e) {
    std::vector<std::string> names;
    // URLs that are no local files are left out; if none remains, WMDropFiles gets an empty list
    // and does nothing.
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) names.push_back(S(u.toLocalFile()));
    e->acceptProposedAction();
    WMDropFiles(names);
}

void TPrMode_F::WMDropFiles(const std::vector<std::string>& names) {
    if (names.empty() || bWritingAll) return;  // the set is being written
    // Only the first of several dropped files is opened.
    if (!OpenPrFile(names.front())) ShowMsg(gLastError.get());
}

}  // namespace kivo
