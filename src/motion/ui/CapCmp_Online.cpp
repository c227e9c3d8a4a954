// The capture/compare page's drive commands: Read, Write and refresh of the
// capture and compare settings and tables, Load from the drive, Write CMP
// array, the enable switches and the on-line monitoring of both functions.
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "motion/CapCmp_Transfer.h"
#include "motion/ui/CapCmp.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"

namespace kivo {

namespace {

// Message lookups of this page all use the section CapCmp_F; the id picks the text and def is the
// English wording handed along with it.
std::string Txt(int id, const std::string& def) { return GetMsg("CapCmp_F", id, def); }
std::string Trimmed(const QLineEdit* e) { return S(e->text().trimmed()); }

// Refusal while the gain window's control panel is open; empty when free.
std::string PanelRefusal() {
    // An empty string means the command may go on, so callers can use the result directly as the
    // start of their error text and test it with empty().
    return GainPanelOpen()
               ? GetMsg("MonState_F", 35, "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!")
               : std::string();
}

// "P5-39 " + the row's caption + " " + message 11.
std::string OutOfRange(const char* name, const char* captionKey) {
    return std::string(name) + " " + GetCaption("CapCmp_F", captionKey, "") + " " + Txt(11, "Out of range!");
}

// The info line's double-click.
class InfoClicks : public QObject {
public:
    // The filter takes its parent from the caller, so Qt deletes it together with that object.
    InfoClicks(QObject* parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        // The callback runs first and the event is then passed to the base filter, which does not
        // consume it, so the label still gets its double-click.
        if (e->type() == QEvent::MouseButtonDblClick) m_f();
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_f;
};

}  // namespace

// Dereferences the page's widget pointers, so BuildCapCmpSheet() must have created the sheet's
// controls before this runs. Calling it twice would connect each handler twice.
void TCapCmp_F::ConnectOnline() {
    connect(bbReadCAP, &QPushButton::clicked, this, [this] { bbReadCAPClick(); });
    connect(bbReadCMP, &QPushButton::clicked, this, [this] { bbReadCMPClick(); });
    connect(bbWriteCAP, &QPushButton::clicked, this, [this] { bbWriteCAPClick(); });
    connect(bbWriteCMP, &QPushButton::clicked, this, [this] { bbWriteCMPClick(); });
    connect(bbRefeshCapAry, &QPushButton::clicked, this, [this] { bbRefeshCapAryClick(); });
    connect(bbRefeshCmpAry, &QPushButton::clicked, this, [this] { bbRefeshCmpAryClick(); });
    connect(tbLoadFromDrv, &QToolButton::clicked, this, [this] { tbLoadFromDrvClick(); });
    connect(bbWriteCMPary, &QPushButton::clicked, this, [this] { bbWriteCMParyClick(); });
    connect(bbCAPon, &QPushButton::clicked, this, [this] { bbCAPonClick(); });
    connect(bbCMPon, &QPushButton::clicked, this, [this] { bbCMPonClick(); });
    // The boxes' handler runs whoever ticks them, the program included.
    connect(cbCAPonline, &QCheckBox::toggled, this, [this] { cbCAPonlineClick(); });
    // Both boxes share one handler, which looks at the two states together because they share a
    // single timer.
    connect(cbCMPonline, &QCheckBox::toggled, this, [this] { cbCAPonlineClick(); });
    connect(&tmrUpgrade, &QTimer::timeout, this, [this] { tmrUpgradeTimer(); });
    stInfo->installEventFilter(new InfoClicks(this, [this] { stInfoDblClick(); }));
}

bool TCapCmp_F::StopUpgradeTimer() {
    // The running state has to be saved before stop(), since isActive() is false afterwards. The
    // refresh handlers use bUpgradeWasOn to decide whether to start the timer again.
    bUpgradeWasOn = tmrUpgrade.isActive();
    tmrUpgrade.stop();
    return true;
}

// ---------------------------------------------------------------- read and refresh

void TCapCmp_F::bbReadCAPClick() {
    std::string failure = PanelRefusal();
    // Each step runs only while failure is still empty, so the first refusal or error is the one
    // shown. The "(1)" prefix marks a failed read, as opposed to a failed display, which carries
    // no prefix.
    if (failure.empty() && !Get_CAP_Data(3, false)) failure = "(1)" + gLastError.get();
    if (failure.empty() && !ShowCAP(3)) failure = gLastError.get();
    if (!failure.empty()) return Failed(failure);
    ShowInfo(1, false, "");
}

void TCapCmp_F::bbReadCMPClick() {
    std::string failure = PanelRefusal();
    if (failure.empty() && !Get_CMP_Data(3, false)) failure = "(1)" + gLastError.get();
    if (failure.empty() && !ShowCMP(3)) failure = gLastError.get();
    if (!failure.empty()) return Failed(failure);
    ShowInfo(1, false, "");
}

void TCapCmp_F::bbRefeshCapAryClick() {
    // The monitoring timer reads the same data through Get_CAP_Data(), so it is halted for the
    // length of this read.
    StopUpgradeTimer();
    if (!Get_CAP_Data(3, false)) return Failed(gLastError.get());
    ShowCAP(3);
    // Starts the timer only if it ran before, so a refresh does not begin monitoring nobody asked
    // for.
    if (bUpgradeWasOn) tmrUpgrade.start();
    ShowInfo(1, false, S(bbRefeshCapAry->text()) + " OK!");
}

void TCapCmp_F::bbRefeshCmpAryClick() {
    StopUpgradeTimer();
    if (!Get_CMP_Data(3, false)) return Failed(gLastError.get());
    ShowCMP(3);
    if (bUpgradeWasOn) tmrUpgrade.start();
    ShowInfo(1, false, S(bbRefeshCmpAry->text()) + " OK!");
}

// ---------------------------------------------------------------- write the settings

bool TCapCmp_F::CheckedWord(bool capture, std::int32_t& word, std::string& err) {
    // Every text the write sends is checked before the first parameter goes out.
    std::int32_t v = 0;
    // The conditions that add P5-37, P5-76 and P5-57 to this list repeat those in the write
    // handlers. Keep the two in step: a parameter sent under a wider condition than it is checked
    // under would go out as unchecked text.
    std::vector<QLineEdit*> edits =
        capture ? std::vector<QLineEdit*>{edP536, edP538} : std::vector<QLineEdit*>{edP556, edP558};
    if (capture && rgP539Y->itemIndex() != 3) edits.push_back(edP537);
    if (capture && cbP539X1->isChecked()) edits.push_back(edP576);
    if (!capture && rgP559Y->itemIndex() != 0) edits.push_back(edP557);
    for (QLineEdit* e : edits)
        if (!CcParseInt(Trimmed(e), v)) {
            err = "'" + Trimmed(e) + "' is not a valid integer value";
            return false;
        }
    if (capture) {
        std::int32_t u = 0;
        // U is limited to 0 to 15, the range of one hex digit, and is checked here because it
        // becomes part of the word and is not sent as a parameter of its own.
        if (!CcParseInt(Trimmed(edP539U), u) || u < 0 || u > 15) {
            err = OutOfRange("P5-39", "cbCAP.Category0.Button3");
            return false;
        }
        CAP_WORD w;
        w.x1 = cbP539X1->isChecked(), w.x2 = cbP539X2->isChecked(), w.x3 = cbP539X3->isChecked();
        // A radio group with nothing selected gives a negative index; max() turns it into 0 so
        // that no negative value reaches the composed word. For Y, 0 is the entry "Capture
        // Disable".
        w.y = std::max(rgP539Y->itemIndex(), 0), w.z = std::max(rgP539Z->itemIndex(), 0), w.u = u;
        word = ComposeP539(w);
        return true;
    }
    std::int32_t cba = 0;
    // 4095 is 0xFFF, the largest value three hex digits can hold. Zero is refused as well, so the
    // accepted range is 1 to 4095.
    if (!CcParseInt(Trimmed(edP559CBA), cba) || cba > 4095 || cba < 1) {
        err = OutOfRange("P5-59", "cbCMP.Category1.Button3");
        return false;
    }
    CMP_WORD w;
    w.x1 = cbP559X1->isChecked(), w.x2 = cbP559X2->isChecked();
    w.y = std::max(rgP559Y->itemIndex(), 0), w.z = std::max(rgP559Z->itemIndex(), 0), w.cba = cba;
    word = ComposeP559(w);
    return true;
}

// Sends one group 5 parameter as the text stands in its edit. The model field changes only when
// the download succeeded, so after a failure it keeps its former value. A given report receives
// gLastError in either case; passing nullptr leaves the report to the caller.
bool TCapCmp_F::PutPara(int index, QLineEdit* e, std::int32_t& field, std::string* report) {
    const bool ok = DownloadPara(5, index, Trimmed(e));
    if (ok) CcParseInt(Trimmed(e), field);
    if (report) *report += gLastError.get() + "\n";
    return ok;
}

void TCapCmp_F::bbWriteCAPClick() {
    std::string report, err = PanelRefusal();
    std::int32_t word = 0;
    DeviceID dev;
    // The order of this condition matters: the inputs are checked before the link is opened, so a
    // mistyped value ends in Failed(err) without the drive being contacted. Once CcOpenR7() has
    // succeeded, the path below must reach UnlockCom().
    if (err.empty() && CheckedWord(true, word, err) &&
        CcOpenR7(COMLOCK_CAPCMP, GetMsg("LoadMessage", 2, "The Servo Drive connected is NOT a KIVO-R7!"), dev, err)) {
        model.DevId = dev;
        PutPara(36, edP536, model.P5_36, &report);
        // The result of P5-38 decides whether the write goes on, because the capture array is
        // rebuilt from that amount. The result of P5-36 only appears in the report.
        bool ok = PutPara(38, edP538, model.P5_38, &report);
        if (ok) {
            stP538->setText(edP538->text());
            ok = InitCAPAry(model.P5_38) && ShowCAP(2);
        }
        if (ok) {
            // The control word goes out only after the amount was accepted and the array was
            // rebuilt and shown. The model takes the word only if the download worked.
            if (DownloadPara(5, 39, std::to_string(word))) model.P5_39 = word;
            report += gLastError.get() + "\n";
            // With axle source 3, "3 : Main ENC", P5-37 is left alone, and P5-76 is sent only with
            // X1 ticked, matching what CheckedWord() has checked.
            if (rgP539Y->itemIndex() != 3) PutPara(37, edP537, model.P5_37, &report);
            if (cbP539X1->isChecked()) PutPara(76, edP576, model.P5_76, &report);
        }
        UnlockCom();
        if (!ok) return Failed(gLastError.get());
        bbRefeshCapAryClick();
        // Shown after the refresh on purpose: the refresh writes its own "OK!" or failure to the
        // info line, and the collected report has to replace it.
        ShowInfo(1, false, report);
        CheckArrayAreas();
        return;
    }
    Failed(err);
}

void TCapCmp_F::bbWriteCMPClick() {
    std::string report, err = PanelRefusal();
    std::int32_t word = 0;
    DeviceID dev;
    if (err.empty() && CheckedWord(false, word, err) &&
        CcOpenR7(COMLOCK_CAPCMP, GetMsg("LoadMessage", 2, "The Servo Drive connected is NOT a KIVO-R7!"), dev, err)) {
        model.DevId = dev;
        PutPara(56, edP556, model.P5_56, &report);
        // A failed P5-58 adds nothing to the report.
        if (PutPara(58, edP558, model.P5_58, nullptr)) {
            report += gLastError.get() + "\n";
            stP558->setText(edP558->text());
            // Failures to build or show the compare array become lines of the report and do not
            // end the write, unlike on the capture side. P5-59 is sent whatever became of P5-58.
            if (!InitCMPAry(model.P5_58)) report += gLastError.get() + "\n";
            if (!ShowCMP(2)) report += gLastError.get() + "\n";
        }
        if (DownloadPara(5, 59, std::to_string(word))) model.P5_59 = word;
        report += gLastError.get() + "\n";
        if (rgP559Y->itemIndex() != 0) PutPara(57, edP557, model.P5_57, &report);
        bbRefeshCmpAryClick();
        ShowInfo(1, false, report);
        UnlockCom();
        CheckArrayAreas();
        return;
    }
    Failed(err);
}

// ---------------------------------------------------------------- load and the compare array

bool TCapCmp_F::ReadAndShowAll(bool resize) {
    // Taken before the first read, so that DriveFailed() gets the state from before this attempt
    // and not one that the attempt itself has changed.
    const bool lossSaid = LinkLossSaid();
    const std::string wait = Txt(32, "Read From Servo! Please wait.....");
    ShowInfo(1, false, wait);
    std::string failure;
    if (!Get_CAP_Data(3, resize))
        failure = "(1)" + gLastError.get();
    else if (!Get_CMP_Data(3, resize))
        failure = "(2)" + gLastError.get();
    else if (!ReadDataArray(false))
        failure = "(3)" + gLastError.get();
    if (!failure.empty()) {
        Failed(failure);
        DriveFailed("Read From Servo Failed! \n" + failure, lossSaid);
        return false;
    }
    ShowInfo(1, false, wait);
    if (!ShowCAP(3)) Failed(gLastError.get());
    if (!ShowCMP(3)) Failed(gLastError.get());
    if (!ShowDataArray(false)) Failed(gLastError.get());
    return true;
}

void TCapCmp_F::tbLoadFromDrvClick() {
    if (const std::string refusal = PanelRefusal(); !refusal.empty()) {
        Failed(refusal);
        ShowMsg("Read From Servo Failed! \n" + refusal);
        return;
    }
    if (!ReadAndShowAll(true)) return;
    // Bit 0 of the control word is the enable bit: a word ending in hex 1 ticks the box, one
    // ending in hex 0 leaves it as it is. Ticking fires toggled, which starts the timer and locks
    // that function's settings; a box already ticked fires nothing.
    if (model.P5_39 & 1) cbCAPonline->setChecked(true);
    if (model.P5_59 & 1) cbCMPonline->setChecked(true);
    ShowInfo(1, false, Txt(12, "Read from Servo OK!"));
}

void TCapCmp_F::bbWriteCMParyClick() {
    ShowInfo(1, false, Txt(31, "Downloading!  Please wait ....."));
    std::string err = PanelRefusal();
    std::int32_t start = 0;
    // One value per compare entry. max() guards the conversion to size_t, where a count of -1
    // would become an enormous size.
    std::vector<std::int32_t> vals(static_cast<std::size_t>(std::max(model.nTotCmpNo, 0)));
    if (err.empty()) {
        // The start address and each cell are parsed before anything is sent, so one missing or
        // unreadable cell stops the whole write. The values come from column 2 of the compare
        // grid.
        bool ok = CcParseInt(Trimmed(edP556), start);
        for (std::size_t i = 0; ok && i < vals.size(); ++i) {
            const QTableWidgetItem* it = sgCMP->item(static_cast<int>(i), 2);
            ok = it && CcParseInt(S(it->text()), vals[i]);
        }
        if (!ok) err = Txt(18, "Compare Data Array Input Error!");
    }
    DeviceID dev;
    if (err.empty() && CcWriteCmpArray(start, vals, dev, err)) {
        model.DevId = dev;
        model.CmpVals = vals;
        // The values now in the drive's array, in its grid where it has the rows.
        const int s = static_cast<std::int16_t>(start);
        // Signals are blocked so that setText() does not set off the grid's change handlers as if
        // the user had typed. The former blocking state is put back afterwards, not simply
        // switched off.
        const bool blocked = sgDataAry->blockSignals(true);
        for (std::size_t i = 0; i < vals.size(); ++i) {
            // The sum is made in 64 bits so it cannot overflow. With 800 rows, start 798 and four
            // values, rows 798 and 799 are updated while 800 and 801 are skipped here, though all
            // four were handed to the write.
            const std::int64_t row = static_cast<std::int64_t>(s) + static_cast<std::int64_t>(i);
            if (row < 0 || row >= sgDataAry->rowCount()) continue;
            if (QTableWidgetItem* it = sgDataAry->item(static_cast<int>(row), 1)) it->setText(QString::number(vals[i]));
            if (static_cast<std::size_t>(row) < model.AryVals.size())
                model.AryVals[static_cast<std::size_t>(row)] = vals[i];
        }
        sgDataAry->blockSignals(blocked);
        ShowInfo(1, false, Txt(10, "Write OK!"));
        return;
    }
    gLastError = "bbWriteCMParyClick() Failed! \n" + err;
    Failed(gLastError.get());
}

// ---------------------------------------------------------------- enable switches and monitoring

void TCapCmp_F::bbCAPonClick() { EnableSwitch(true); }
void TCapCmp_F::bbCMPonClick() { EnableSwitch(false); }

// Toggles the enable word of one function in the drive and brings model, status label, online box
// and watch mark in line with the returned word. The word is stored before the status is shown,
// and nothing on the page changes if the toggle fails.
void TCapCmp_F::EnableSwitch(bool capture) {
    const bool lossSaid = LinkLossSaid();
    std::string err = PanelRefusal();
    std::int32_t word = 0;
    if (!err.empty()) return ShowMsg(err);
    CcToggleEnable(capture ? kCcRegP539 : kCcRegP559, capture ? "5-39" : "5-59", model.DevId, word, err);
    if (!err.empty()) return DriveFailed(err, lossSaid);
    QCheckBox* box = capture ? cbCAPonline : cbCMPonline;
    std::int16_t& watch = capture ? nCapAutoWatch : nCmpAutoWatch;
    (capture ? model.P5_39 : model.P5_59) = word;
    capture ? ShowCapStatus() : ShowCmpStatus();
    if (word & 1) {
        // Mark 2 means that this button started the monitoring, and it makes the timer untick the
        // box once the function ends. A box the user had already ticked does not get the mark, so
        // that monitoring continues. The test must come before setChecked(), which would make it
        // false every time.
        if (!box->isChecked()) watch = 2;
        box->setChecked(true);
    } else {
        watch = 0;
        box->setChecked(false);
    }
}

void TCapCmp_F::cbCAPonlineClick() {
    const bool cap = cbCAPonline->isChecked(), cmp = cbCMPonline->isChecked();
    // One ticked box is enough to keep the timer going. Calling start() on a running timer
    // restarts its interval, so ticking the second box puts off the next tick.
    if (cap || cmp)
        tmrUpgrade.start();
    else
        tmrUpgrade.stop();
    // A monitored function's settings are neither edited, read nor written.
    for (QWidget* w : std::initializer_list<QWidget*>{bbReadCAP, bbWriteCAP, edP536, edP537, edP538, gbP539X, cbP539X1,
                                                      cbP539X2, cbP539X3, rgP539Y, rgP539Z, edP539U})
        w->setEnabled(!cap);
    // Disabling a group box also disables the widgets inside it. That is how edP576, which sits in
    // gbP539X but is not listed above, is locked as well.
    for (QWidget* w : std::initializer_list<QWidget*>{bbReadCMP, bbWriteCMP, edP556, edP557, edP558, gbP559X, cbP559X1,
                                                      cbP559X2, rgP559Y, rgP559Z, edP559CBA})
        w->setEnabled(!cmp);
}

void TCapCmp_F::tmrUpgradeTimer() {
    const auto comm = GetComm();
    if (!gOnLine || !comm || comm->IsComFailed()) {
        // Unticking runs cbCAPonlineClick() through toggled, so after the second box the timer is
        // stopped and the settings can be edited again.
        cbCAPonline->setChecked(false);
        cbCMPonline->setChecked(false);
        return;
    }
    struct Side {
        QCheckBox* box;
        bool (TCapCmp_F::*get)(int, bool);
        bool (TCapCmp_F::*show)(int);
        void (TCapCmp_F::*status)();
        // References, not copies: the test after the read sees the word now in the model, and
        // clearing watch changes the page's own member.
        const std::int32_t& word;
        std::int16_t& watch;
        const char* tag;
    };
    const Side sides[2] = {
        {cbCAPonline, &TCapCmp_F::Get_CAP_Data, &TCapCmp_F::ShowCAP, &TCapCmp_F::ShowCapStatus, model.P5_39,
         nCapAutoWatch, "(1)"},
        {cbCMPonline, &TCapCmp_F::Get_CMP_Data, &TCapCmp_F::ShowCMP, &TCapCmp_F::ShowCmpStatus, model.P5_59,
         nCmpAutoWatch, "(2)"},
    };
    for (const Side& s : sides) {
        if (!s.box->isChecked()) continue;
        // A failed read ends the whole tick, so the compare side is not tried after a capture
        // failure. The boxes stay ticked and the timer keeps running, so the next tick tries
        // again. A failed display is only reported.
        if (!(this->*s.get)(1, false)) return Failed(s.tag + gLastError.get());
        if (!(this->*s.show)(1)) Failed(gLastError.get());
        (this->*s.status)();
        // A monitoring the enable button started ends with the function.
        if (!(s.word & 1) && s.watch == 2) {
            s.watch = 0;
            s.box->setChecked(false);
        }
    }
    if (!cbCAPonline->isChecked() && !cbCMPonline->isChecked()) tmrUpgrade.stop();
}

void TCapCmp_F::stInfoDblClick() {
    ShowInfo(1, false, std::string("tmrUpgrade=") + (tmrUpgrade.isActive() ? "1" : "0"));
}

}  // namespace kivo
