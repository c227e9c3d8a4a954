// The scope window: the .scp file (open, save, load by name) and the bitmap
// of the plot.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QBuffer>
#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "params/FileObj.h"
#include "platform/file/SafeFile.h"
#include "platform/text/TextUtil.h"
#include "scope/ScopeExport.h"
#include "scope/ScopeFile.h"
#include "scope/ui/ScopeALL.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

namespace {
// Moves a scope recording between the window and disk. For opening, OpenChosenFile filters by
// existence and extension, LoadScopeFile handles exceptions and the caption, and ReadScopeFile
// parses into a local recording before overwriting the window's settings, channels and queues. For
// saving, SaveChosenFile picks the writer from the extension, and FileInput gathers the window's
// state for it, except for text and bitmap files. Failures travel as a false result with the text
// in gLastError, which the click-level methods show. Neither dialog opens while gScopeRunning is
// 1.
constexpr const char* kForm = "ScopeALL_F";
// Takes what follows the last dot, in lower case, so "run.v2.SCP" gives "scp" and a name without a
// dot gives an empty string.
std::string LowerExt(const std::string& name) {
    std::string e = S(QFileInfo(Q(Trim(name))).suffix().trimmed().toLower());
    return e;
}
}  // namespace

SCOPE_FILE_IN TScopeALL_F::FileInput() const {
    SCOPE_FILE_IN in;
    in.dev = Device;
    // The cast keeps the low 16 bits of the firmware word: 0x12345 would be stored as 0x2345.
    in.fwWord = static_cast<std::uint16_t>(Stream.firmwareWord);
    in.version = gSoftwareVersionText.get();
    in.inf = ScpInf;
    in.note = S(edTitle->text());
    in.ch = Items();
    in.baseCh = nBaseCh;
    return in;
}

// The caption is built from asFileName, not from the parameter, so the caller sets asFileName
// first, as SaveChosenFile does.
bool TScopeALL_F::SaveScopeFile(const std::string& fileName) {
    if (!Save_Scope_Data_V1002(fileName, FileInput(), kForm)) {
        setWindowTitle(Q(asBaseCaption));
        return false;
    }
    setWindowTitle(Q(asBaseCaption + " : " + asFileName));
    return true;
}

// The picture is encoded in memory first, so a failed encoding returns before the target file is
// touched.
bool TScopeALL_F::SaveScopeBitmap(const std::string& fileName) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!imgScope->image.save(&buffer, "BMP")) {
            gLastError = "Save File Failed!";
            return false;
        }
    }
    SAFE_WRITE_ERROR e;
    if (!WriteFileReplacing(fileName, bytes.constData(), static_cast<std::size_t>(bytes.size()), &e)) {
        gLastError = "Save File Failed!\n" + fileName + ": " + std::strerror(e.error);
        return false;
    }
    return true;
}

// Reads the file whole and checks it before the window changes; then the
// records, options and channels take the recording.
bool TScopeALL_F::ReadScopeFile(const std::string& fileName) {
    gScopeFileLoading = 1;
    gLastError = "";
    // Every early exit goes through here: it clears the loading flag, puts the form's general
    // message before the detail and yields the false that the caller returns.
    auto fail = [&](const std::string& text) {
        gScopeFileLoading = 0;
        gLastError = GetFormMsg(kForm, 2, "Load Scope Data File Error !") + "\n\n" + text;
        return false;
    };
    SCOPE_RECORDING rec;
    {
        CFileObj f(fileName);
        if (!f.bOpen) return fail(gLastError.get());
        std::string error;
        if (!ScopeFileRecording(std::move(f), rec, &error, kForm)) return fail(error);
    }
    // Sized first: a queue that cannot be made leaves the window as it was.
    // The queues hold what the file holds, up to what its type and factor record.
    CSCP_INF inf = rec.inf;
    SCOPE_SIZING sizing;
    sizing.dDSP_Data_Ts = dDSP_Data_Ts;
    // The longest channel decides the size: channels of 3000 and 5000 values need room for 5000.
    for (const SCOPE_FILE_CH& fc : rec.channels)
        sizing.holdAtMost = std::max<std::int64_t>(sizing.holdAtMost, static_cast<std::int64_t>(fc.values.size()));
    // A recording without samples still asks for room for one value.
    sizing.holdAtMost = std::max<std::int64_t>(sizing.holdAtMost, 1);
    {
        std::int64_t cap = 0;
        std::string why;
        if (!ScopeQueueCapacity(inf.nScopeType, inf.nScopeSec, sizing.holdAtMost, cap, &why))
            return fail("Setup Scope Queue size Failed : " + why);
        // The probe is a throwaway queue that only tests whether this capacity can be allocated;
        // it is released at the end of the block.
        CQueue_Short probe;
        if (!probe.SetSize(static_cast<std::int32_t>(cap)))
            return fail("Setup Scope Queue size Failed : " + gLastError.get());
    }
    // From here on the recording replaces the window's.
    for (std::size_t i = 0; i < 4; ++i) {
        Ch[i].bUsed = 0;
        Ch[i].bShow = 0;
        Ch[i].nTimeBase = 0;
        ckCh[i]->setChecked(false);
        cbxCh[i]->setCurrentIndex(-1);
    }
    // Copied field by field, so a field of ScpInf that is not listed here keeps the window's
    // value.
    ScpInf.nFlag = inf.nFlag;
    ScpInf.nTrigType = inf.nTrigType;
    ScpInf.nTrgLevel = inf.nTrgLevel;
    ScpInf.nCatchFreqFT = inf.nCatchFreqFT;
    ScpInf.nCatchPoins = inf.nCatchPoins;
    ScpInf.nScopeSec = inf.nScopeSec;
    ScpInf.nScopeType = inf.nScopeType;
    ScpInf.nH_L_Baud_old = inf.nH_L_Baud_old;
    ScpInf.nL_T_Unit = inf.nL_T_Unit;
    nShownCount = rec.shownCount;
    // A recording at a fixed rate keeps -1 there; the edit keeps the sample
    // time a low-baud Run will take.
    if (ScpInf.nL_T_Unit >= 1 && ScpInf.nL_T_Unit <= kMaxLowBaudMs)
        edLScpTime->setText(QString::number(ScpInf.nL_T_Unit));
    // The device comes from the recording and must be set before the queue set-up and the switch
    // below, which both depend on it.
    Device.family = rec.dev.family;
    Device.series = rec.dev.series;
    Device.subtype = rec.dev.subtype;
    Device.extra = 0;
    ckOldScp->setChecked(false);
    if (!SetupScopeQueueSize(ScpInf.nScopeType, ScpInf, Items(), Device, ckHi_Baud->isChecked(), sizing))
        return fail(gLastError.get());
    nQueSize = sizing.capacity;
    dDSP_Data_Ts = sizing.dDSP_Data_Ts;
    // t holds the recording's type for the rest of the load, and ScpInf.nScopeType is restored
    // from it around the rate set-up at the end.
    const int t = ScpInf.nScopeType;
    switch (t) {
    case SCOPE_R_TRIG: {
        // The level goes only to the edit that belongs to the trigger type, 1 or 2; for other
        // types both edits keep their text.
        rdogpTrig->SetItemIndex(ScpInf.nTrigType);
        if (ScpInf.nTrigType == 1) edRPM_R->setText(QString::number(ScpInf.nTrgLevel));
        if (ScpInf.nTrigType == 2) edRPM_F->setText(QString::number(ScpInf.nTrgLevel));
        tbFreq->setValue(ScpInf.nCatchFreqFT);
        // Bit 0 of nFlag marks a long-term recording: 1 and 3 set it, 2 does not. It also doubles
        // the points from 512 to 1024.
        bLongTerm = (ScpInf.nFlag & 1) != 0;
        cbxLongTerm->setChecked(bLongTerm);
        gScopePoints = bLongTerm ? 1024 : 512;
        // The divisor depends on the recorded device, with 15015 as the default. A nCatchFreqFT of
        // 30 gives 30000 / 15015, about 1.998, but about 2.501 for subtype 1 of DEV_R. The result
        // replaces the value taken from sizing above.
        double f = 15015;
        if (Device.DeviceTypeCode() == DEV_R && Device.subtype == 1) f = 11994;
        if (Device.DeviceTypeCode() == DEV_R && (Device.subtype == 4 || Device.subtype == 5)) f = 13968;
        dDSP_Data_Ts = ScpInf.nCatchFreqFT * 1000.0 / f;
        break;
    }
    case SCOPE_R7_OLD:
        // Only this type takes the high-baud tick from the file; the other types in this switch
        // that set it fix it by the type itself.
        cbHighBaud->setChecked(ScpInf.nH_L_Baud_old == 1);
        ckOldScp->setChecked(true);
        rgHRate->SetItemIndex(0);
        break;
    case SCOPE_R7_8K:
    case SCOPE_T7_2K:
        cbHighBaud->setChecked(true);
        rgHRate->SetItemIndex(0);
        break;
    case SCOPE_R7_16K:
    case SCOPE_T7_4K:
        cbHighBaud->setChecked(true);
        // Index 1 is the second entry of the rate list, 16K or 4K depending on the type.
        rgHRate->SetItemIndex(1);
        break;
    case SCOPE_LOW_BAUD:
        cbHighBaud->setChecked(false);
        rgHRate->SetItemIndex(0);
        break;
    default: break;
    }
    ShowRateOptions();
    if (t == SCOPE_T7_2K || t == SCOPE_T7_4K)
        rgHRate->SetItems({"2K", "4K"});
    else if (IsStreamScopeType(t))
        rgHRate->SetItems({"8K", "16K"});
    // -1 means no base channel yet, which lets the record loop below choose one.
    nBaseCh = -1;
    SetupChannelsForType();
    edTitle->setText(Q(rec.note));
    ReadControls();
    // The type set-up makes every channel of the type used and ticks its
    // defaults (and the rate set-up below ticks CH2 and CH4 at 8K); the
    // recording has the channels of its records alone.
    std::array<bool, 4> recorded{};
    // The record's channel number is used directly as an index here and below, so it has to be 0
    // to 3.
    for (const SCOPE_FILE_CH& fc : rec.channels) recorded[static_cast<std::size_t>(fc.ch)] = true;
    auto leaveUnrecordedOff = [&] {
        for (std::size_t i = 0; i < 4; ++i) {
            if (recorded[i]) continue;
            Ch[i].bUsed = 0;
            Ch[i].bShow = 0;
            Controls[i].showChecked = false;
            ckCh[i]->setChecked(false);
        }
    };
    // Runs before the records are applied, and again after rgHRateClick, because both set-ups can
    // turn channels on.
    leaveUnrecordedOff();
    for (const SCOPE_FILE_CH& fc : rec.channels) {
        const auto c = static_cast<std::size_t>(fc.ch);
        // With no base channel set, the first record in file order takes the role: records for
        // channels 1 and 3 make it 1.
        if (nBaseCh < 0) nBaseCh = fc.ch;
        CQueue_Short& q = Que[c];
        q.Clear();
        const auto n = static_cast<std::int32_t>(fc.values.size());
        // Steps or flags are used only when there is exactly one per value. With 500 values and
        // 499 steps the steps are ignored, and the values go in by one of the branches below.
        if (t == SCOPE_R_CONTI && fc.steps.size() == fc.values.size())
            q.IN_N_Time(fc.values.data(), fc.steps.data(), n);
        else if (!fc.flags.empty() && fc.flags.size() == fc.values.size())
            q.IN_N_Flags(fc.values.data(), n, fc.flags.data());
        else
            q.IN_N(fc.values.data(), n, 1);
        if (t != SCOPE_R_CONTI) cbEnableRep->setChecked(true);
        // The record's fields go into the item first, because the controls below are derived from
        // it through ByAdr, B32 and ExtItem.
        CSCP_CHITEM_II& item = Ch[c];
        item.bUsed = 1;
        item.bShow = 1;
        item.nIdx = fc.nIdx;
        item.asFormat = fc.format;
        item.asChName = fc.name;
        item.dCH_Scaler = fc.scale;
        item.nChFlag = fc.nChFlag;
        SCOPE_CH_CONTROLS& ctl = Controls[c];
        ctl.adrChecked = item.ByAdr();
        ctl.b32Checked = item.B32();
        ctl.showChecked = true;
        // The tag is the channel number counted from one, plus a flag for an extended item:
        // channel 2 gives 3, or 3 + kComboExtFlag.
        ctl.comboTag = fc.ch + 1 + (item.ExtItem() ? kComboExtFlag : 0);
        SetChComobBoxItems(fc.ch, item.B32(), item.ByAdr(), t, item.ExtItem(), item.nIdx, ctl, item);
        PrepareBitPanel(ctl, item);
        // Drops the envelope of the previous samples, since the queue now holds other data.
        Env[c] = CScopeEnvelope{};
    }
    ApplyControls();
    // Channels work in pairs 0 with 2 and 1 with 3, so a 32-bit item on the lower one marks its
    // partner as 32-bit too, even if the partner has no record.
    if (Ch[0].B32()) Ch[2].nChFlag |= CHFLAG_B32;
    if (Ch[1].B32()) Ch[3].nChFlag |= CHFLAG_B32;
    ScpInf.nScopeType = static_cast<std::int16_t>(t);
    rgHRateClick();
    leaveUnrecordedOff();
    // Written again so that the recording's type stands whatever the rate set-up left there.
    ScpInf.nScopeType = static_cast<std::int16_t>(t);
    gScopeFileLoading = 0;
    return true;
}

// A false from ReadScopeFile leaves the caption and asFileName alone, while an exception resets
// the caption to its base text. In both cases the reason is in gLastError.
bool TScopeALL_F::LoadScopeFile(const std::string& fileName) {
    try {
        if (!ReadScopeFile(fileName)) return false;
        // These handlers run after the loading flag is back to 0, and only once the whole
        // recording is in place.
        tbFreqChange();
        tbShowALLClick();
        asFileName = fileName;
        setWindowTitle(Q(asBaseCaption + " : " + asFileName));
        // The stored views belong to the recording just replaced, so the history and its menu
        // start afresh.
        ViewHistory.Clear();
        RebuildViewHistoryMenu();
        return true;
    } catch (const std::exception& e) {
        setWindowTitle(Q(asBaseCaption));
        gLastError = e.what();
        return false;
    }
}

void TScopeALL_F::tbOpenClick() {
    if (gScopeRunning.load() == 1) return;
    const QString name =
        QFileDialog::getOpenFileName(this, QString(), QString(), "Scope File [ *.scp ] (*.scp);;ALL [*.*] (*)");
    if (name.isEmpty()) return;
    OpenChosenFile(S(name));
}

void TScopeALL_F::OpenChosenFile(const std::string& name) {
    if (!QFileInfo::exists(Q(name))) {
        ShowMsg(GetFormMsg(kForm, 32, "File not Existed !") + "\n" + name);
        return;
    }
    if (LowerExt(name) != "scp") {
        ShowMsg(GetFormMsg(kForm, 33, "Don't support this file format!"));
        return;
    }
    // The shown recording is kept until the file is known to be good.
    if (!LoadScopeFile(name))
        ShowMsg(GetFormMsg(kForm, 2, "Load Scope Data File (*.scp) Error !") + "\n" + gLastError.get());
}

void TScopeALL_F::tbSaveClick() {
    if (gScopeRunning.load() == 1) return;
    // The dialog's own overwrite question is off because the name can still change: "run" becomes
    // "run.scp" below, and that final name is the one to check.
    QString name = QFileDialog::getSaveFileName(this, QString(), QString(),
                                                "Scope File [ *.scp ] (*.scp);;Scope as Excel [*.xlsx] (*.xlsx "
                                                "*.xls);;Text File [*.txt] (*.txt);;Bmp File [*.bmp] "
                                                "(*.bmp);;ALL [*.*] (*)",
                                                nullptr, QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty()) return;
    if (QFileInfo(name).suffix().isEmpty()) name += ".scp";
    if (QFileInfo::exists(name) &&
        QMessageBox::question(this, "KIVO-Soft", Q(GetFormMsg(kForm, 0, "File already Existed ! Overwrite ?"))) !=
            QMessageBox::Yes)
        return;
    SaveChosenFile(S(name));
}

// The extension typed in the name decides the format, not the filter chosen in the dialog.
// asFileName takes the new name before writing and keeps it even if the save fails.
bool TScopeALL_F::SaveChosenFile(const std::string& name) {
    // The file name returns to the caption only through SaveScopeFile; the other formats leave the
    // base caption.
    setWindowTitle(Q(asBaseCaption));
    asFileName = name;
    const std::string ext = LowerExt(name);
    bool ok = false;
    if (ext == "scp") {
        ok = CheckBox4->isChecked() ? SaveScopeIniFile(name, FileInput()) : SaveScopeFile(name);
    } else if (ext == "xls" || ext == "xlsx") {
        ok = SaveScopeExcel(name, FileInput(), ItemNames(), nShownCount);
    } else if (ext == "txt") {
        // QueueReady is asked before nBaseCh is used as an index, since it can be -1; the count is
        // then 0.
        const std::int64_t n = QueueReady(nBaseCh) ? Que[static_cast<std::size_t>(nBaseCh)].Count() : 0;
        ok = SaveScopeText(name, std::as_const(*this).Items(), ItemNames(), n);
    } else if (ext == "bmp") {
        ok = SaveScopeBitmap(name);
    } else {
        ShowMsg(GetFormMsg(kForm, 84, "Don't support this file format!"));
        return false;
    }
    // The writers report failure through gLastError, so its text is shown in place of the success
    // message.
    ShowMsg(ok ? GetFormMsg(kForm, 7, "Scope Data File Save OK !") : gLastError.get());
    return ok;
}

}  // namespace kivo
