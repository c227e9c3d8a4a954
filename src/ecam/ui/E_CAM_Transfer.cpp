// The cam editor's drive commands: downloads, upload, engage monitor, burn.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include "ecam/CamTransfer.h"
#include "ecam/ui/E_CAM.h"
#include "link/ComLock.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

namespace {

std::string Fail20(const std::string& why) { return GetMsg("E_CAM_F", 20, "Download Failed!") + " : \n" + why; }
std::string Ok19() { return GetMsg("E_CAM_F", 19, "Download OK!"); }
// Shows the message itself, so a caller that gets true only has to return.
bool GainPanelBlocks() {
    if (!GainPanelOpen()) return false;
    ShowMsg(GetMsg("MonState_F", 35, "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!"));
    return true;
}

}  // namespace

// Sends the parts ticked in the three boxes. The inputs are checked before the first drive access,
// so bad input stops here with nothing sent.
bool TE_CAM_F::DownloadAll() {
    if (!CheckStepInputs()) {
        ShowMsg(Fail20(GetMsg("E_CAM_F", 21, "Load Data Failed!")));
        return false;
    }
    CamDownloadParts parts{cbOnlyTable->isChecked(), cbOnlyPar->isChecked(), cbOnlyEngage->isChecked()};
    std::string err;
    // Created before the transfer starts and passed to CamSayFailure with the reason; the other
    // commands here keep the same order.
    const CamDriveCall call;
    if (!CamDownloadAll(nCamPara, TblInf.pY, parts, Device, err)) {
        CamSayFailure(Fail20(err), call);
        return false;
    }
    ShowMsg(Ok19());
    return true;
}

// Works in one direction only: ticking the box ticks all three parts, while clearing it leaves
// them as they are.
void TE_CAM_F::cbDownloadAllClick() {
    if (!cbDownloadAll->isChecked()) return;
    for (QCheckBox* b : {cbOnlyTable, cbOnlyPar, cbOnlyEngage}) b->setChecked(true);
}

// One cleared part means the download is no longer complete, so the box for all is cleared too.
// The other parts keep their ticks because cbDownloadAllClick ignores an unticked box.
void TE_CAM_F::cbOnlyTableClick(QCheckBox* part) {
    if (!part->isChecked()) cbDownloadAll->setChecked(false);
}

// Grid and fields are read completely into d before the drive is addressed, so a bad entry cannot
// leave a half-sent table.
bool TE_CAM_F::bbDownloadStep1Click() {
    if (GainPanelBlocks()) return false;
    const int way = cbCreateTable->currentIndex();
    // The flag is true for the ways 1, 2, 3, 4 and 6; step 2 passes its own flag for 0 and 5. With
    // nothing selected the index is -1 and both flags are false.
    const bool withMP = way == 1 || way == 2 || way == 3 || way == 4 || way == 6;
    CamStep1Data d;
    std::string err;
    if (!CamReadStep1(GridTexts(), StepTexts(), withMP, cbP519->currentIndex(), d, err)) {
        ShowMsg(err);
        return false;
    }
    const CamDriveCall call;
    if (!CamDownloadStep1(d, Device, err)) {
        CamSayFailure(err, call);
        return false;
    }
    ShowMsg(Ok19());
    return true;
}

bool TE_CAM_F::bbDownloadStep2Click() {
    const int way = cbCreateTable->currentIndex();
    CamStep2Data d;
    std::string err;
    if (!CamReadStep2(StepTexts(), S(edP519->text()), way == 0 || way == 5, d, err)) {
        ShowMsg(Fail20(err));
        return false;
    }
    const CamDriveCall call;
    if (!CamDownloadStep2(d, Device, err)) {
        CamSayFailure(Fail20(err), call);
        return false;
    }
    ShowMsg(Ok19());
    return true;
}

// There is no separate read stage as in steps 1 and 2: P589 and P592 are handed over as text, and
// whatever is refused comes back in err.
bool TE_CAM_F::bbDownloadStep3Click() {
    std::string err;
    const CamDriveCall call;
    if (!CamDownloadStep3(Step3(), S(edP589->text()), S(edP592V->text()), Device, err)) {
        CamSayFailure(Fail20(err), call);
        return false;
    }
    ShowMsg(Ok19());
    return true;
}

// Reads table, parameters and cam state from the drive into up, and changes the window only after
// the whole upload has succeeded.
bool TE_CAM_F::tbReadDrvClick() {
    CamUploadData up;
    std::string err;
    // The upload works on a copy of Device. The copy is taken back on failure as well, while the
    // table and the parameters stay untouched in that case.
    DeviceID dev = Device;
    const CamDriveCall call;
    if (!CamUpload(dev, up, err)) {
        Device = dev;
        CamSayFailure(err, call);
        return false;
    }
    // Everything was read: the window takes it.
    Device = dev;
    const std::int32_t lastSeen = nCamPara[16];
    // The upload supplies elements 0 to 11. Element 16 holds the P588 value last seen by
    // Timer1Timer or written by bbEngageRunClick, and keeps it.
    for (int i = 0; i < 12; ++i) nCamPara[static_cast<std::size_t>(i)] = up.para[static_cast<std::size_t>(i)];
    nCamPara[16] = lastSeen;
    edAreaNo->setText(QString::number(nCamPara[1]));
    if (!InitCamTable()) {
        ShowMsg(gLastError.get());
        return false;
    }
    // Must be set before ShowCamParameters, which fills the grid from TblInf.pY.
    TblInf.pY = up.pY;
    bEcamOn = up.camOn;
    ShowEcamOnOffState(bEcamOn);
    ShowCamParameters();
    bbDrawClick();
    return true;
}

void TE_CAM_F::ShowCamParameters() {
    // Pairs each field with its index in nCamPara. Index 7 is absent because P588 is spread over
    // several controls by ShowStep3.
    const std::pair<QLineEdit*, int> edits[] = {{edAreaNo, 1}, {edP583, 2}, {edP584, 3},  {edP585, 4},
                                                {edP586, 5},   {edP587, 6}, {edP589, 8},  {edP590, 9},
                                                {edP591, 10},  {edP581, 0}, {edP592V, 11}};
    for (auto [e, i] : edits) e->setText(QString::number(nCamPara[static_cast<std::size_t>(i)]));
    stWorkVer->setText(Q(CamWorkVersionText(Device.firmware)));
    // Clearing the list drops its selection, so it is refilled before ShowStep3 selects an entry
    // by index.
    gbP588_Y->clear();
    for (int i = 0; i < 6; ++i)
        gbP588_Y->addItem(Q(GetCaption("E_CAM_F", "gbP588_Y" + std::to_string(i), std::to_string(i) + ":")));
    ShowStep3(nCamPara[7]);
    const int n = nCamPara[1];
    sgCAMtable->setColumnCount(n + 2);
    // Bounded by the area count and by the size of pY, so a shorter curve leaves the last columns
    // unwritten instead of reading past its end.
    for (int i = 0; i <= n && i < static_cast<int>(TblInf.pY.size()); ++i) {
        if (!sgCAMtable->item(2, i + 1)) sgCAMtable->setItem(2, i + 1, new QTableWidgetItem);
        sgCAMtable->item(2, i + 1)->setText(QString::number(TblInf.pY[static_cast<std::size_t>(i)]));
    }
}

// Stores P588 and splits it over the step 3 controls; the controls' present state goes into the
// decoding as second argument.
void TE_CAM_F::ShowStep3(std::int32_t p588) {
    nCamPara[7] = p588;
    const CamStep3 s = CamStep3FromP588(p588, Step3());
    // An index beyond the list becomes -1, which shows no selection.
    gbP588_Y->setCurrentIndex(s.y < gbP588_Y->count() ? s.y : -1);
    gbP588_Z->setCurrentIndex(s.z < gbP588_Z->count() ? s.z : -1);
    cbP588_BA->setCurrentIndex(s.ba < cbP588_BA->count() ? s.ba : -1);
    cbP588_U_0->setChecked(s.u.never);
    cbP588_U_1->setChecked(s.u.diCamOff);
    cbP588_U_2->setChecked(s.u.distance);
    rgP588_U2->setCurrentIndex(s.u.distanceOption);
    cbP588_U_8->setChecked(s.u.offAfter);
    // setChecked emits no clicked signal, so the handler is run by hand once the boxes are set.
    cbP588_U_1Click(nullptr);
}

// Fills the grid from the drive's data array or from the capture, depending on the radio button.
// Both branches end in values, ok and err, so the rest is common to them.
bool TE_CAM_F::bbRAryClick() {
    std::vector<std::int32_t> values;
    std::string err;
    bool ok = false;
    const CamDriveCall call;
    if (rbLoadFromAryAdr->isChecked()) {
        std::int32_t address = 0, count = 0;
        std::string why;
        if (!CamParseInt(S(edAdr->text()), address, why) || !CamParseInt(S(edSize->text()), count, why)) {
            ShowMsg(why);
            return false;
        }
        ok = CamReadFromArray(address, count, Device, values, err);
    } else {
        std::string info;
        ok = CamReadFromCapture(Device, values, info, err);
        // The capture's info text is shown even when the read failed, as long as there is one.
        if (!info.empty()) stCAPinf->setText(Q(info));
    }
    // Everything was read before the table is sized: a failed read leaves table and grid as they were.
    if (!ok) {
        CamSayFailure(err, call);
        return false;
    }
    // The field counts areas, which is one less than the points: 721 values make 720 areas.
    edAreaNo->setText(QString::number(static_cast<int>(values.size()) - 1));
    if (!InitCamTable()) {
        ShowMsg(gLastError.get());
        return false;
    }
    for (int i = 0; i < static_cast<int>(values.size()); ++i) {
        if (!sgCAMtable->item(2, i + 1)) sgCAMtable->setItem(2, i + 1, new QTableWidgetItem);
        sgCAMtable->item(2, i + 1)->setText(QString::number(values[static_cast<std::size_t>(i)]));
    }
    return true;
}

void TE_CAM_F::edFromAreaNoChange() {
    std::int32_t n = 0;
    std::string why;
    if (!CamParseInt(S(edFromAreaNo->text()), n, why)) return;
    // Areas plus one gives the points to read. The sum is made in 64 bits, so 2147483647 yields
    // 2147483648 instead of overflowing. An area count out of range still fills the size field,
    // and the label then shows the message.
    edSize->setText(QString::number(static_cast<std::int64_t>(n) + 1));
    StaticText14->setText(n < kCamMinAreas || n > kCamMaxAreas
                              ? Q(GetMsg("E_CAM_F", 12, "Area size out of range! Must in 5~720."))
                              : QString());
}

// While the box is ticked the panel keeps one level of the COM-port lock, which Timer1Timer's
// readings run under. m_engageHold records that level, so a repeated tick does not take a second
// one.
void TE_CAM_F::cbEngagePanelClick() {
    if (cbEngagePanel->isChecked()) {
        if (!m_engageHold) {
            if (!LockCom(COMLOCK_TOOL_FORMS)) {
                ShowMsg(gLastError.get());
                // The tick is taken back because without the lock neither panel nor timer is
                // started.
                cbEngagePanel->setChecked(false);
                return;
            }
            m_engageHold = true;
        }
        paEngagePanel->show();
        Timer1->start();
        return;
    }
    // Cleared: the hold goes back at once, so the workers are not starved.
    Timer1->stop();
    paEngagePanel->hide();
    // Comes after the timer has been stopped, so no reading is started once the lock is given
    // back. It has to run on the thread that called LockCom, since UnlockCom releases only the
    // calling thread's hold.
    ReleaseEngageHold();
}

// May be called at any time: without a hold it does nothing. The lock is recursive, so an extra
// UnlockCom could give up a level taken elsewhere on this thread.
void TE_CAM_F::ReleaseEngageHold() {
    if (!m_engageHold) return;
    m_engageHold = false;
    UnlockCom();
}

void TE_CAM_F::Timer1Timer() {
    std::int32_t p588 = 0;
    std::string err;
    auto paint = [this](const QColor& c) {
        QPalette pal = saEngageStatus->palette();
        pal.setColor(QPalette::Window, c);
        saEngageStatus->setPalette(pal);
    };
    // A failed reading turns the lamp white and shows no message, since the next tick tries again;
    // status text and button keep their last state.
    if (!CamReadP588(p588, err)) {
        paint(Qt::white);
        return;
    }
    nCamPara[16] = p588;
    // The top four bits tell whether the cam is engaged and the lowest four whether it runs:
    // 0x10000001 shows Engaged and STOP, 0x00000001 NOT Engaged and STOP. The button names what a
    // click will do.
    const bool engaged = (static_cast<std::uint32_t>(p588) >> 28) != 0;
    paint(engaged ? QColor(0, 128, 0) : QColor(255, 0, 0));
    lbEngageStatus->setText(Q(engaged ? GetMsg("E_CAM_F", 15, "Engaged") : GetMsg("E_CAM_F", 16, "NOT Engaged")));
    bbEngageRun->setText((p588 & 0xF) ? "STOP" : "RUN");
}

bool TE_CAM_F::bbEngageRunClick() {
    std::int32_t written = 0;
    std::string err;
    const CamDriveCall call;
    if (!CamToggleRun(written, err)) {
        CamSayFailure(err, call);
        return false;
    }
    // Keeps the value just written, so element 16 is current before the next timer reading.
    nCamPara[16] = written;
    return true;
}

// Only starts the burn and returns; Timer2Timer follows its progress and reports the outcome.
bool TE_CAM_F::bbBurnToROMClick() {
    if (GainPanelBlocks()) return false;
    // Without an installed askYesNo nobody can confirm, so the burn is refused.
    if (!askYesNo || !askYesNo(GetMsg("E_CAM_F", 28, "Burn table data?"))) return false;
    std::string err;
    const CamDriveCall call;
    // The call object ends with this function, but a timeout is reported later, so Timer2Timer
    // rebuilds one from this saved value.
    m_lossSaidAtBurn = call.lossSaid;
    if (!CamBurnStart(Device, err)) {
        CamSayFailure(GetMsg("E_CAM_F", 27, "Burn E-CAM table Failed!") + " : \n" + err, call);
        return false;
    }
    nBurnStartTick = std::chrono::steady_clock::now();
    // Must be cleared before Timer2 starts; a true left from an earlier burn would make the first
    // tick report success.
    bBurnOK = false;
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    bbBurnToROM->setEnabled(false);
    Timer2->start();
    return true;
}

void TE_CAM_F::Timer2Timer() {
    // A tick delivered while an earlier one is still busy, for instance while its message is open,
    // is dropped.
    if (m_inTimer2) return;
    m_inTimer2 = true;
    const auto elapsed = std::chrono::steady_clock::now() - nBurnStartTick;
    // A poll that finds the burn done only sets bBurnOK; the next tick ends up here and reports
    // it. If the time has run out by then, success still wins.
    if (elapsed >= std::chrono::milliseconds(kCamBurnTimeoutMs) || bBurnOK) {
        ProgressBar1->setValue(ProgressBar1->maximum());
        Timer2->stop();
        if (bBurnOK)
            ShowMsg(GetMsg("E_CAM_F", 26, "Burn E-CAM table OK!"));
        else
            CamSayFailure(GetMsg("E_CAM_F", 27, "Burn E-CAM table Failed!") + " Time out=" + "1",
                        CamDriveCall(m_lossSaidAtBurn, CamLinkFailures()));
        ProgressBar1->hide();
        setEnabled(true);
        bbBurnToROM->setEnabled(true);
        m_inTimer2 = false;
        return;
    }
    // The window stays disabled while the burn runs, and the final tick enables it again.
    setEnabled(false);
    int v = ProgressBar1->value() + 6;
    // The bar climbs by 6 up to 84; the next step would be 90 and becomes 85, where it stays until
    // the end sets it to the maximum.
    if (v > 88) v = 85;
    ProgressBar1->setValue(v);
    if (elapsed >= std::chrono::milliseconds(kCamBurnPollAfterMs)) {
        bool done = false;
        std::string err;
        // A failed poll is only logged; later ticks ask again until the timeout.
        if (!CamBurnPoll(done, err))
            Log(err);
        else if (done)
            bBurnOK = true;
    }
    m_inTimer2 = false;
}

}  // namespace kivo
