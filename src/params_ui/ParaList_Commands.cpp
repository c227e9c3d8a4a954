// The parameter list's write, compare, convert and definition-source
// commands, and the reports of their jobs.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "link/Connect.h"
#include "link/Comm_base.h"
#include "params/Datatype.h"
#include "params/FileObj.h"
#include "params_ui/ParaForm.h"
#include "params_ui/ParaFormRules.h"
#include "params_ui/ParaKpdFiles.h"
#include "params_ui/ParaKpdFilesRules.h"
#include "params_ui/ParaList.h"
#include "params_ui/ParaListRules.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MAIN.h"

namespace kivo {

namespace {

constexpr const char* kSection = "ParaList_F";

std::string Txt(int id, const std::string& def) { return GetMsg(kSection, id, def); }
std::string SetTxt(int id, const std::string& def) { return GetMsg("Setting_F", id, def); }

// A text of nothing but blanks comes back empty, which is how tbConfigClick recognises that no
// version was chosen.
std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Page 1 and index 2 give "P1 - 02 : ", the prefix of the conversion and write notes in the
// message panel.
std::string ItemName(int page, int index) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "P%d - %02d : ", page, index);
    return buf;
}

std::string BusyText() {
    return GetMsg(kSection, 109, "Parameter Operation is running! \n\nPlease wait a whie and try it again!");
}

// Shows the main window's project panel, when there is a main window.
void ProjectPanel() {
    if (TMain_F* m = MainForm()) m->SetProjectPanel(true);
}

}  // namespace

// ---------------------------------------------------------------- helpers

TParaForm_F* TParaList_F::Dlg() {
    // Callers fetch the form again after a dialog closes and read the choices from it, as with
    // rgCmpType after dialog 102, so the same form has to come back on each call. Both set
    // pointers are renewed every time, before a dialog can use them.
    TParaForm_F* d = CreateParaForm(nullptr);
    d->WorkPara = &ParaMain;
    d->RefPara = &ParaRef;
    return d;
}

// Polls once per millisecond for up to three seconds and blocks the caller meanwhile. The flag is
// read once more at the deadline, so a worker that suspends at the last moment still counts.
// Without a worker the answer is false. Commands call this before they take the set apart or start
// a job.
bool TParaList_F::ThreadWait() {
    if (!m_worker) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    while (!m_worker->Suspended()) {
        if (std::chrono::steady_clock::now() >= deadline) return m_worker->Suspended();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Reads the connected type from ParaTarget, so the caller must have stored the drive's identity
// there first; otherwise the text names whatever device was set before.
std::string TParaList_F::MismatchText() const {
    return SetTxt(123, "The device in the workspace is not the same as the connected device!") + "\n\n" +
           SetTxt(124, "The device in workspace:") + GetDeviceName(ParaMain.Device) + "\n" +
           SetTxt(120, "The connected device type:") + GetDeviceName(ParaTarget.Device);
}

// Bit s stands for value slot s. With two axes PJOB_SAVE_PAR gives (1 << 2) - 1 = 3, slots 0 and
// 1; other jobs give 1, slot 0 alone. The clamp keeps the shift within the slots that exist, even
// for an axis count of zero.
unsigned TParaList_F::SavedSlots(int saveJob) const {
    const int axes = std::clamp(gAxisCount.load(), 1, kValueSlots);
    return saveJob == PJOB_SAVE_PAR ? (1u << axes) - 1u : 1u;
}

std::string TParaList_F::UnreadRefusal(const std::string& what, unsigned slotMask,
                                       const std::function<bool(const CPara_Info&)>& counts) const {
    return PARA_CLASS::UnreadText(what, ParaMain.UnreadNames(slotMask, counts));
}

// An empty result means the write may go ahead, any other text is the reason to refuse it. As a
// side effect an on-line call stores the connected drive's identity in ParaTarget, which
// MismatchText needs.
std::string TParaList_F::SingleWriteRefusal() {
    if (!gOnLine.load()) return {};  // off-line nothing reaches a drive
    DeviceID target;
    if (!GetDeviceInfo(2, &target)) return gLastError.get();
    ParaTarget.SetDevice(target);
    return ParaMain.Device.DeviceTypeCode() == target.DeviceTypeCode() ? std::string() : MismatchText();
}

// ---------------------------------------------------------------- replacing the set

void TParaList_F::BeginReplace(int successEvent) {
    // ParaRef becomes the backup of the workspace until the job chain ends, so this must run
    // before ParaMain is emptied or given another device. Anything ParaRef held before is
    // overwritten. The replacement starts out as failed and counts as done only when the given
    // event arrives.
    ParaRef.CopyClass(ParaMain);
    m_oldDataLoaded = DataLoaded;
    m_oldContentKind = ContentKind;
    m_oldSaveName = SaveName;
    m_replacePending = true;
    m_replaceOk = false;
    m_replaceSuccess = successEvent;
}

// Events other than the expected one change nothing, so a chain that stops halfway stays marked as
// failed and ReplaceJobEnd brings the old set back.
void TParaList_F::ReplaceEvent(int event) {
    if (m_replacePending && event == m_replaceSuccess) m_replaceOk = true;
}

void TParaList_F::ReplaceJobEnd() {
    // Called at the end of the last job given: a follow-on job, when one was
    // due, has been given before the end of the job before it arrives, so the
    // chain is over here.
    if (!m_replacePending) return;
    // The flag is cleared before the restore, so a further job end finds nothing pending and
    // cannot restore a second time.
    m_replacePending = false;
    if (!m_replaceOk) RestoreSet();
}

// Brings back the set together with the three fields BeginReplace saved, then rebuilds the pages
// from it, since the old tabs may already be gone. The toolbar and editing are enabled outside the
// try block, so the window stays usable even if the rebuild throws.
void TParaList_F::RestoreSet() {
    try {
        ParaMain.CopyClass(ParaRef);
        DataLoaded = m_oldDataLoaded;
        ContentKind = m_oldContentKind;
        SaveName = m_oldSaveName;
        Delete_All_Para_Tab();
        ShowSetPages();
        UpdateCaption();
    } catch (const std::exception& e) {
        gLastError = std::string("TParaList_F::RestoreSet(): ") + e.what();
        AppendErrMsg(gLastError.get());
    }
    SetToolBarEnabled(true);
    SetEditEnabled(true);
}

void TParaList_F::ShowSetPages() {
    for (int g = 0; g < ParaMain.nTotGpNo && g < kMaxPages; ++g) {
        const int count = ParaMain.GetGroupCount(g);
        if (!CreateNew_Page(g, count, true)) throw KivoError(gLastError.get());
        // Counted page by page, so if a later page cannot be created PageCount still matches the
        // pages that exist.
        PageCount = g + 1;
        QTableWidget* grid = GroupGrid[static_cast<size_t>(g)];
        for (int i = 0; i < count; ++i) {
            CPara_Info* rec = ParaMain.GetPara(g, i);
            // A position without a record keeps its row, so row numbers continue to equal
            // positions in the group. The event handlers below depend on that when they address a
            // cell by position.
            if (!rec) continue;
            SetCellText(grid, i, kColName, Q(rec->GetName()));
            SetCellText(grid, i, kColCode, Q(ParaMain.Get_ParCode(g, i)));
            // Each slot takes a value column and a mark column, hence the step of two: slot 1 is
            // written two columns to the right of slot 0. The modified flag belongs to the whole
            // parameter, so every slot gets the same mark.
            for (int s = 0; s < ValueSlots; ++s) {
                SetCellText(grid, i, kColValue + 2 * s, Q(ParaShownValue(*rec, s)));
                SetCellText(grid, i, kColMark + 2 * s, rec->bModified ? "*" : "");
            }
            SetCellText(grid, i, ColUnit(), Q(ParaMain.GetUnitText(g, i)));
            const bool mapped = ParaMapped(*rec);
            SetCellText(grid, i, ColMin(), mapped ? "*" : Q(rec->GetMinText()));
            SetCellText(grid, i, ColMax(), mapped ? "*" : Q(rec->GetMaxText()));
            SetCellText(grid, i, ColDefault(), Q(rec->GetDefaultText()));
            SetCellText(grid, i, ColDesc(), Q(ParaMain.GetDescription(g, i)));
        }
    }
    if (PageCount > 0) pgctlPara->setCurrentIndex(0);
}

// ---------------------------------------------------------------- write

void TParaList_F::tbWriteParaClick() {
    // Checks come first, then one of three routes is taken: a keypad file, a conversion to the
    // drive's version followed by the write, or a plain write. Each route ends by starting a job
    // and returning with editing disabled; the outcome arrives later through the report methods
    // below. The two returns before the try block need no clean-up because the toolbar is still
    // enabled there.
    InputEdExit();
    if (gScopeRunning.load() == 1) {
        ShowMsg(GetGlobalSysMsg(1, "Scope is Running!"));
        return;
    }
    if (!DataLoaded) {
        ShowMsg(Txt(43, "No Parameters Opened !"));
        return;
    }
    try {
        // From here on a refusal is thrown, so that the one handler at the end enables the toolbar
        // and editing again and shows the text. Paths that return early instead, such as a
        // cancelled dialog, have to enable the toolbar themselves.
        if (Refused(true)) throw KivoError(gLastError.get());
        SetToolBarEnabled(false);
        DeviceID target;
        if (!GetDeviceInfo(2, &target)) throw KivoError(gLastError.get());
        // The servo check and MismatchText both work on ParaTarget, so the identity just read has
        // to be stored before either is used.
        ParaTarget.SetDevice(target);
        const std::int32_t type = target.DeviceTypeCode();
        if (type == DEV_R7) {
            int pos = -1;
            // The search yields the position of parameter 5-5 within its group, and GetPara is
            // then asked by that position. A value of 0 only brings up a warning; the write
            // carries on after it.
            if (CParaThread::Find_Para_Index(nullptr, &ParaMain, 5, 5, pos))
                if (const CPara_Info* p = ParaMain.GetPara(5, pos); p && p->GetValue() == 0)
                    ShowMsg(GetGlobalSysMsg(28, "Password protection has been enabled!") + "\n" +
                            GetGlobalSysMsg(25, "Write parameters to Drive would fail!"));
        }
        if (type == DEV_T7) {
            int pos = -1;
            const CPara_Info* p =
                CParaThread::Find_Para_Index(nullptr, &ParaMain, 3, 5, pos) ? ParaMain.GetPara(3, pos) : nullptr;
            // Unlike the R7 warning this ends the command. A set that lacks parameter 3-5 is
            // treated like one with the wrong value.
            if (!p || p->GetValue() != 1) {
                ShowMsg(Txt(228, "Please set P3-05=1, or it would cause communication failed!"));
                SetToolBarEnabled(true);
                return;
            }
        }
        if (!PrepareThread()) throw KivoError(gLastError.get());
        // The keypad route only with a keypad on the line: a keypad set for
        // a drive goes the drive's way (and is refused there).
        if (KeypadType(type)) {
            // The keypad's block takes every value of the set.
            if (const std::string why = UnreadRefusal(Txt(237, "Not written! These parameters hold no value read or typed"),
                                                      SavedSlots(PJOB_SAVE_PAR));
                !why.empty())
                throw KivoError(why);
            TParaKpdFiles_F* kpd = CreateParaKpdFiles(m_worker, nullptr);
            kpd->SetWriteMode();
            kpd->DeviceType = type;
            if (kpd->ShowModal() != 1) {
                SetToolBarEnabled(true);
                return;
            }
            const int r = kpd->strgdFileInfo->currentRow();
            // Row 0 is no valid choice, and the current row is -1 when nothing is selected, so
            // both are refused. Row 1 is the first file and becomes group 0 when the worker is set
            // up below.
            if (r < 1) throw KivoError(Txt(230, "Choose the keypad file to write to!"));
            const QTableWidgetItem* cell = kpd->strgdFileInfo->item(r, 4);
            const QString file = cell ? cell->text() : QString();
            TParaForm_F* d = Dlg();
            d->Label1->setText(file);
            // The name is split before its last two characters: "ABCD12" gives "ABCD" in the label
            // and "12" in the edit field. The lower bound of 0 matters for names shorter than two
            // characters, because QString::left returns the whole string for a negative length.
            d->Label2->setText(file.left(std::max<qsizetype>(0, file.size() - 2)));
            d->Edit1->setText(file.right(2));
            std::string name;
            if (ParaMain.Device.DeviceTypeCode() == DEV_KEYPAD_A) {
                if (d->OpenParaDlg(107) != PDLG_OK) {
                    SetToolBarEnabled(true);
                    return;
                }
                name = S(d->Edit1->text().trimmed());
            } else {
                name = KpdWriteName(r);
            }
            // Exactly two characters are stored, with '0' filling in for a missing one: "7" is
            // stored as '7' and '0', an empty name as two zeros.
            ParaMain.szKpdName[0] = name.size() > 0 ? name[0] : '0';
            ParaMain.szKpdName[1] = name.size() > 1 ? name[1] : '0';
            SetEditEnabled(false);
            // The whole set goes to the keypad, so each record is flagged as modified whatever its
            // attributes. The page test keeps the cell update away from groups that have no grid.
            for (int g = 0; g < ParaMain.nTotGpNo; ++g)
                for (int k = 0; k < ParaMain.GetGroupCount(g); ++k)
                    if (CPara_Info* p = ParaMain.GetPara(g, k)) {
                        p->bModified = 1;
                        if (g < PageCount) SetCellText(GroupGrid[static_cast<size_t>(g)], k, kColMark, "*");
                    }
            m_worker->Group = r - 1;
            KpdWriting = true;
            StartJob(PJOB_WRITE_KEYPAD);
            return;
        }
        if (!WritableDriveType(type)) throw KivoError(Txt(44, "Unknown Connected Device !"));
        bool servoOn = false;
        if (!ParaTarget.CheckServoOn(servoOn)) throw KivoError(gLastError.get());
        // Only the drive routes reach this check; the keypad route has already returned.
        if (servoOn) throw KivoError(Txt(101, "Servo is ON now! Please set Servo off!"));
        if (ParaMain.Device.DeviceTypeCode() != type) throw KivoError(MismatchText());
        NotWritten.clear();
        // Only the slot in use is checked for unread values: slot 1 gives the mask 2. Clamping
        // keeps the shift count valid whatever the global slot number holds.
        const unsigned written = 1u << std::clamp(gValueSlot.load(), 0, kValueSlots - 1);
        const std::string notWritten = Txt(237, "Not written! These parameters hold no value read or typed");
        if (ParaMain.Device.firmware != target.firmware) {
            // The conversion writes every parameter of a write-all.
            if (const std::string why =
                    UnreadRefusal(notWritten, written, [](const CPara_Info& p) { return !ParaOutOfWriteAll(p); });
                !why.empty())
                throw KivoError(why);
            const bool yes =
                askYesNo && askYesNo(Txt(8, "Version of Workspace is NOT Equal to the Driver's !") + "\n\n" +
                                         Txt(66,
                                             "Convert it to the same version with the Drive and "
                                             "download it to Drive ? "),
                                     Txt(12, "Write Parameters"));
            if (!yes) {
                SetToolBarEnabled(true);
                return;
            }
            DefaultUsed = false;
            bool stored = false;
            if (!m_worker->Check_Ver_Exist(target, stored)) throw KivoError(gLastError.get());
            if (!stored) {
                // The drive's own definitions, read here while the worker waits
                // suspended with the job code of the read.
                SetThreadSilent(true);
                // The read is directed into ParaRef so that the workspace stays untouched while
                // the drive's definitions are fetched. The worker's command and primary set are
                // put back before the result is looked at, so a failed read does not leave the
                // worker pointing at ParaRef. This must precede BeginReplace, which needs ParaRef
                // for the backup.
                m_worker->PrimarySet = &ParaRef;
                m_worker->Command = PJOB_READ_CONFIG;
                const bool read = m_worker->Read_Config_from_Drv();
                m_worker->Command = PJOB_NONE;
                m_worker->PrimarySet = &ParaMain;
                SetThreadSilent(false);
                if (!read) throw KivoError(gLastError.get());
            }
            // Last point at which a refusal leaves the workspace as it was: the handler below does
            // not restore the set, so a busy worker has to be detected before anything is deleted.
            if (!ThreadWait()) throw KivoError(BusyText());
            gParaWriteOption = 1;
            // Kept for the message, since SetDevice below replaces the firmware number in ParaMain
            // with the drive's.
            const int oldVersion = ParaMain.Device.firmware;
            // The backup must be complete before DeleteAllocation empties ParaMain. Success is
            // tied to the values having been converted, not merely to the definitions having been
            // loaded.
            BeginReplace(PEV_VALUES_DONE);
            ContentKind = 9;
            DataLoaded = false;
            ParaMain.DeleteAllocation();
            ParaMain.SetDevice(target);
            Delete_All_Para_Tab();
            // Starts unticked so that ParaCvt_AskUser opens its dialog; once the box is ticked,
            // the remaining questions are answered with the default.
            Dlg()->cbUseDef->setChecked(false);
            ClearMainMsg();
            AppendMainMsg(Txt(68, "<<Start to auto Version Conversion and download to Drive>>"));
            AppendMainMsg("");
            AppendMainMsg(Txt(40, "Start Version Conversion ..."));
            AppendMainMsg(SetTxt(124, "The device in workspace:") + GetDeviceName(ParaMain.Device));
            AppendMainMsg("V" + ShortVersionText(oldVersion) + " ---->>> V" + ShortVersionText(target.firmware));
            AppendMainMsg(" ");
            SetEditEnabled(false);
            StartJob(PJOB_LOAD_CONFIG);
            return;
        }
        if (Dlg()->OpenParaDlg(105) != PDLG_OK) {
            SetToolBarEnabled(true);
            return;
        }
        // Option 1 writes all writable parameters, and anything else, including no selection,
        // means modified ones only.
        const int option = Dlg()->rdgpOption->itemIndex() == 1 ? 1 : 0;
        // The filter follows the option, so an unread parameter blocks the write only if it would
        // really be sent. Checking before the marks are rewritten leaves flags and grid unchanged
        // after a refusal.
        if (const std::string why = UnreadRefusal(notWritten, written,
                                                  [option](const CPara_Info& p) {
                                                      return option == 1 ? !ParaOutOfWriteAll(p) : p.bModified != 0;
                                                  });
            !why.empty())
            throw KivoError(why);
        gParaWriteOption = option;
        // Both options run the same job. For a full write the modified flags are therefore set on
        // everything to be sent and cleared on the rest; "*" marks the former and "/" the latter.
        if (option == 1) {
            for (int g = 0; g < ParaMain.nTotGpNo; ++g)
                for (int k = 0; k < ParaMain.GetGroupCount(g); ++k) {
                    CPara_Info* rec = ParaMain.GetPara(g, k);
                    if (!rec) continue;
                    const bool writes = !ParaOutOfWriteAll(*rec);
                    rec->bModified = writes ? 1 : 0;
                    if (g < PageCount) SetCellText(GroupGrid[static_cast<size_t>(g)], k, kColMark, writes ? "*" : "/");
                }
        }
        SetEditEnabled(false);
        if (!ThreadWait()) throw KivoError(BusyText());
        StartJob(PJOB_WRITE_MODIFIED);
    } catch (const std::exception& e) {
        SetToolBarEnabled(true);
        SetEditEnabled(true);
        gLastError = e.what();
        ShowMsg(e.what());
    }
}

// ---------------------------------------------------------------- compare

void TParaList_F::tbCmpaParaClick() {
    // Compare types 0 and 1 use the connected drive, with its default or its current value, type 2
    // uses the defaults held in the workspace, and type 3 uses a file. The command prepares a
    // result page and the marks, then starts the worker, whose events fill them in through the
    // ParaComp methods.
    if (!DataLoaded) {
        ShowMsg(Txt(43, "No Parameters Opened !"));
        return;
    }
    if (Dlg()->OpenParaDlg(102) != PDLG_OK) return;
    try {
        if (!PrepareThread()) throw KivoError(gLastError.get());
        SetToolBarEnabled(false);
        int job = PJOB_COMPARE_DRIVE;
        // With nothing selected the index is -1, which is raised to 0, the comparison with the
        // drive's defaults.
        const int t = std::max(Dlg()->rgCmpType->itemIndex(), 0);
        if (t == 0 || t == 1) {
            if (!gOnLine.load())
                throw KivoError(GetSysMsg("Global value", 105, "It's Off-Line now! Please Set it On-Line!"));
            if (gScopeRunning.load() == 1) {
                SetToolBarEnabled(true);
                ShowMsg(GetGlobalSysMsg(1, "Scope is Running!"));
                return;
            }
            DeviceID target;
            if (!GetDeviceInfo(2, &target)) throw KivoError(gLastError.get());
            ParaTarget.SetDevice(target);
            if (!PrepareThread()) throw KivoError(gLastError.get());
            // Another series or subtype is only a question to the user, whereas a different
            // firmware number is refused further down. As with the other questions, a missing
            // handler counts as no.
            if (ParaMain.Device.series != target.series || ParaMain.Device.subtype != target.subtype) {
                const bool yes = askYesNo && askYesNo(MismatchText() + "\n\n\n" + Txt(125, "Continue to compare?"),
                                                      gProductTitle.get());
                if (!yes) {
                    SetToolBarEnabled(true);
                    return;
                }
            }
        } else if (t == 2) {
            // Nothing is asked of a drive here. Taking over the workspace's own identity makes the
            // firmware test below pass.
            ParaTarget.SetDevice(ParaMain.Device);
        } else {
            job = PJOB_COMPARE_FILE;
            // A parameter file or an exchange file (text, Word, Excel): the
            // worker tells them apart and refuses any other kind.
            m_worker->SetFileName(S(Dlg()->edFile->text()));
        }
        // The result page is appended behind the group pages, so the previous one has to go first
        // to keep group numbers equal to page numbers. It starts with one blank row, which
        // AddCmpRow relies on.
        CloseCmpPage();
        if (!CreateNew_Page(PageCount, 1, false)) throw KivoError(gLastError.get());
        CmpPage = static_cast<std::int16_t>(PageCount);
        CmpGrid = GroupGrid[static_cast<size_t>(PageCount)];
        ++PageCount;
        pgctlPara->setCurrentIndex(CmpPage);
        // A file's version is not known at this point, because the worker has yet to open it, so
        // type 3 is left out of the test. ParaComp_File reports that version later.
        if (t != 3 && ParaMain.Device.firmware != ParaTarget.Device.firmware) {
            ShowMsg(Txt(8, "Version of Workspace is NOT Equal to the Driver's !") + "\n\n" + Txt(9, "Workspace is : ") +
                    std::to_string(ParaMain.Device.firmware) + "\n\n" + Txt(10, "Driver    is : ") +
                    std::to_string(ParaTarget.Device.firmware) + "\n\n" +
                    Txt(46, "Convert the Version before Comparing !"));
            SetToolBarEnabled(true);
            return;
        }
        ProjectPanel();
        ClearMainMsg();
        AddMsg(Txt(50, "Start Parameter Comparing ..."));
        AddMsg(SetTxt(124, "The device in workspace:") + GetDeviceName(ParaMain.Device));
        if (t == 0 || t == 1) AddMsg(SetTxt(120, "The connected device type:") + GetDeviceName(ParaTarget.Device));
        if (t == 2) AddMsg("");
        if (t != 3) AddMsg(Txt(51, "Version is : V") + ShortVersionText(ParaTarget.Device.firmware));
        AddMsg(" ");
        AddMsg(GetCaption("ParaForm_F", "rgCmpType" + std::to_string(t), S(Dlg()->rgCmpType->itemText(t))));
        SetEditEnabled(false);
        // "C" stands for a comparison still to come. Each result replaces it with a blank or a
        // difference mark, so a "C" that remains shows a parameter for which no result arrived.
        for (int g = 0; g < ParaMain.nTotGpNo && g < PageCount; ++g)
            for (int k = 0; k < ParaMain.GetGroupCount(g); ++k)
                if (const CPara_Info* rec = ParaMain.GetPara(g, k); rec && ParaInUse(*rec))
                    SetCellText(GroupGrid[static_cast<size_t>(g)], k, kColMark, "C");
        // Begins as true and is only ever lowered, by a difference or by a parameter that could
        // not be read; ParaComp_Finish announces equality if it survives.
        AllEqual = true;
        CmpType = t;
        m_cmpLastPage = -1;
        m_worker->CompareType = t;
        if (!ThreadWait()) throw KivoError(BusyText());
        // Set before the job starts, because ParaComp_Failed ignores failures while no comparison
        // is running and an early one would go unreported.
        CmpRunning = true;
        StartJob(job);
    } catch (const std::exception& e) {
        SetToolBarEnabled(true);
        SetEditEnabled(true);
        gLastError = e.what();
        ShowMsg(e.what());
    }
}

// ---------------------------------------------------------------- convert

void TParaList_F::tbCverParaClick() {
    // Converts the workspace to another firmware version without writing to a drive. The target is
    // settled first in ParaTarget and checked against the stored definitions; only then is the set
    // emptied and the load job started. The values follow through later events, and ReplaceJobEnd
    // restores the old set if they do not arrive.
    if (gScopeRunning.load() == 1) {
        ShowMsg(GetGlobalSysMsg(1, "Scope is Running!"));
        return;
    }
    if (!DataLoaded) {
        ShowMsg(Txt(43, "No Parameters Opened !"));
        return;
    }
    Dlg()->cbUseDef->setChecked(false);
    try {
        SetToolBarEnabled(false);
        if (!PrepareThread()) throw KivoError(gLastError.get());
        TParaForm_F* d = Dlg();
        if (d->OpenParaDlg(103) != PDLG_OK) {
            SetToolBarEnabled(true);
            return;
        }
        // A version picked from the list changes the firmware number alone and keeps the rest of
        // the workspace's identity. Otherwise the connected drive supplies the target, and then
        // its device type has to match.
        if (d->rdgpCvtVersion->itemIndex() == 1) {
            DeviceID id = ParaMain.Device;
            id.firmware = d->GetSelectedVersion();
            ParaTarget.SetDevice(id);
        } else {
            DeviceID target;
            if (!GetDeviceInfo(2, &target)) throw KivoError(gLastError.get());
            ParaTarget.SetDevice(target);
            if (ParaMain.Device.DeviceTypeCode() != target.DeviceTypeCode()) throw KivoError(MismatchText());
        }
        if (ParaMain.Device.firmware == ParaTarget.Device.firmware)
            throw KivoError(Txt(41, "Version is the same !") + "\n\n" + Txt(42, "No Need to Convert !"));
        bool stored = false;
        if (!m_worker->Check_Ver_Exist(ParaTarget.Device, stored)) throw KivoError(gLastError.get());
        // In contrast to the write command, missing definitions are not fetched from the drive
        // here; the user is told to load them first.
        if (!stored)
            throw KivoError(Txt(36, "Config of Target Version is NOT Existed ! ") + "\n\n" +
                            Txt(22, "Press Config to Load ..."));
        // Nothing is taken apart while the worker is still busy.
        if (!ThreadWait()) throw KivoError(BusyText());
        // Apart from guarding the old set, this copy supplies the old version for the message
        // below, as ParaMain already carries the new one by then.
        BeginReplace(PEV_VALUES_DONE);
        DataLoaded = false;
        Delete_All_Para_Tab();
        ParaMain.DeleteAllocation();
        ParaMain.SetDevice(ParaTarget.Device);
        SaveName = Txt(61, "No Saved !");
        ClearMainMsg();
        ProjectPanel();
        AddMsg(Txt(40, "Start Version Conversion ..."));
        AddMsg(SetTxt(124, "The device in workspace:") + GetDeviceName(ParaMain.Device));
        AddMsg("V" + ShortVersionText(ParaRef.Device.firmware) + " ---->>> V" +
               ShortVersionText(ParaMain.Device.firmware));
        AddMsg(" ");
        SetEditEnabled(false);
        ContentKind = 3;
        // No page has the number -1, so the first converted parameter that raises a question or
        // takes a default always brings its page to the front.
        m_cvtLastPage = -1;
        StartJob(PJOB_LOAD_CONFIG);
    } catch (const std::exception& e) {
        SetToolBarEnabled(true);
        gLastCommError = std::string("TParaList_F::tbCverParaClick():") + e.what();
        ShowMsg(e.what());
    }
}

// ---------------------------------------------------------------- password

void TParaList_F::tbPWClick() {
    if (!PrepareThread()) {
        ShowMsg(gLastError.get());
        return;
    }
    Dlg()->OpenParaDlg(110);
}

// ---------------------------------------------------------------- definition source

void TParaList_F::tbConfigClick() {
    // The source is a stored version, a parameter file or the connected drive. Each branch puts
    // the identity into ParaTarget and picks the job, and the common end then backs up the
    // workspace, empties it and starts that job.
    TParaForm_F* d = Dlg();
    d->stParCfgMark->hide();
    if (!PrepareThread()) {
        ShowMsg(gLastError.get());
        return;
    }
    if (d->OpenParaDlg(101) != PDLG_OK) return;
    try {
        SetToolBarEnabled(false);
        // The three buttons add up to a number that is 1, 2 or 4 when exactly one is chosen. No
        // choice gives 0 and falls into the final refusal.
        const int s =
            (d->rbSpec->isChecked() ? 1 : 0) + (d->rbFile->isChecked() ? 2 : 0) + (d->rbServo->isChecked() ? 4 : 0);
        // Returns nothing, so "return stop(...)" both leaves the handler and gives the toolbar
        // back. It serves the refusals that come before the set is touched.
        auto stop = [this](const std::string& text) {
            SetToolBarEnabled(true);
            ShowMsg(text);
        };
        auto reload = [this](int version) {
            return askYesNo && askYesNo("Version :" + std::to_string(version) + "\n" +
                                            Txt(0, "Config of this Version already Existed ! Reload Config ?"),
                                        Txt(1, "Load Config"));
        };
        int job = 0;
        bool stored = false;
        if (s == 1) {
            const std::string text = Trimmed(S(d->cbVer->currentText()));
            if (text.empty()) return stop(Txt(89, "Please select one version!"));
            int version = 0;
            std::string error;
            // The text has to be a whole number: one with a point, such as "1.05", is refused even
            // if the parser accepts it.
            if (!ParseSelectedVersion(text, version, &error) || text.find('.') != std::string::npos)
                throw KivoError(NotIntegerMsg("'" + text + "'"));
            ParaTarget.SetDevice(ConfigSourceIdentity(d->cbSeries->currentIndex(), version));
            if (!m_worker->Check_Ver_Exist(ParaTarget.Device, stored)) throw KivoError(gLastError.get());
            if (!stored)
                return stop(Txt(94, "This Version of Configuration does NOT exist in Configure Database! ") + "\n" +
                            Txt(95, "Please load this version of configuration from parameter files(*.par) first!"));
            ContentKind = 7;
            job = PJOB_LOAD_CONFIG;
        } else if (s == 2) {
            const std::string name = askFileName ? askFileName(this, false, "Select a Parameter file to Load Config ",
                                                               "Parameter File [ *.par ] (*.par *.PAR);;All [*.*] (*)")
                                                 : std::string();
            if (name.empty()) {
                SetToolBarEnabled(true);
                return;
            }
            // The suffix is lowered first, so "A.PAR" is accepted as well. The test is needed
            // because the file dialog also offers all files.
            if (S(QFileInfo(Q(name)).suffix().toLower()) != "par")
                return stop(Txt(99, "The Parameter Configuration only exists in (*.par) files!"));
            CFileObj file;
            if (!file.Open(name)) return stop(gLastError.get());
            DeviceID id;
            // The file packs two numbers into one: 0x00020005 splits into family 2 and series 5.
            id.family = static_cast<std::int16_t>(file.nDeviceType >> 16);
            id.series = static_cast<std::int16_t>(file.nDeviceType & 0xFFFF);
            id.subtype = static_cast<std::int16_t>(file.nSubType);
            id.firmware = file.nParaVer;
            ParaTarget.SetDevice(id);
            if (!m_worker->Check_Ver_Exist(id, stored)) throw KivoError(gLastError.get());
            // Definitions already stored are replaced only on request. A declined question ends
            // the command with the workspace unchanged.
            if (stored && !reload(id.firmware)) {
                SetToolBarEnabled(true);
                return;
            }
            m_worker->SetFileName(name);
            job = PJOB_LOAD_CONFIG_1005;
        } else if (s == 4) {
            if (gScopeRunning.load() == 1) return stop(GetGlobalSysMsg(1, "Scope is Running!"));
            DeviceID target;
            if (!GetDeviceInfo(2, &target)) throw KivoError(gLastError.get());
            ParaTarget.SetDevice(target);
            if (target.series == 1 && target.subtype == 0)
                return stop(GetDeviceName(target) + " " + Txt(134, "doesn't support load Configurations from Servo!"));
            if (!m_worker->Check_Ver_Exist(target, stored)) throw KivoError(gLastError.get());
            if (stored && !reload(target.firmware)) {
                SetToolBarEnabled(true);
                return;
            }
            job = PJOB_READ_CONFIG;
            ParaMain.bForeignVer = false;
        } else {
            return stop(Txt(98, "Please select a correct configuration source!"));
        }
        // A busy worker has to be ruled out before the set is emptied, since the handler at the
        // end only shows the error and restores nothing.
        if (!ThreadWait()) throw KivoError(BusyText());
        gParaListAutoRead = 1;
        // The expected event depends on the job: loading stored definitions ends with one event,
        // reading them from a file or a drive with another. With the wrong one a successful load
        // would be undone at the end of the chain.
        BeginReplace(job == PJOB_LOAD_CONFIG ? PEV_CFG_LOADED : PEV_CFG_READ_DONE);
        ParaMain.DeleteAllocation();
        ParaMain.SetDevice(ParaTarget.Device);
        SaveName = Txt(61, "No Saved !");
        DataLoaded = false;
        Delete_All_Para_Tab();
        SetEditEnabled(false);
        StartJob(job);
    } catch (const std::exception& e) {
        SetToolBarEnabled(true);
        ShowMsg(std::string("TParaList_F::tbConfigClick(): \n") + e.what());
    }
}

// ---------------------------------------------------------------- model information, save note

void TParaList_F::tbModelInfClick() {
    if (!DataLoaded) {
        ShowMsg(Txt(32, "No Parameters Loaded OK !  Can't Show Model Info !"));
        return;
    }
    if (Dlg()->OpenParaDlg(106) == PDLG_OK) UpdateCaption();
}

// Appears only while the E_CAM form is open and the stored setting is still 0. A dialog result of
// 0 leaves the setting alone; any other result saves the state of the tick box, so a ticked box
// suppresses the note from then on.
void TParaList_F::ShowECamSaveNote() {
    const IniStore ini = IniSettings();
    if (!FormOpen(FormId::E_CAM) || !ini || ini->ReadInteger("MsgForm_F", "ShowE_CAM_Save", 0) != 0) return;
    TParaForm_F* d = Dlg();
    if (d->OpenParaDlg(109) == 0) return;
    ini->WriteInteger("MsgForm_F", "ShowE_CAM_Save", d->ckDonotShowSaveECAm->isChecked() ? 1 : 0);
    std::string error;
    if (!ini->Save(&error)) AppendErrMsg(error);
}

// ---------------------------------------------------------------- reports

void TParaList_F::AddCmpRow(QTableWidget* grid, int row, const QString& mark, const QString& desc) {
    if (!CmpGrid) return;
    // The last row is always the blank one to fill, and a new blank row is added afterwards: with
    // one row, row 0 is filled and the count becomes 2.
    const int r = CmpGrid->rowCount() - 1;
    if (r < 0) return;
    for (int c = 0; c < ColDesc(); ++c) SetCellText(CmpGrid, r, c, CellText(grid, row, c));
    SetCellText(CmpGrid, r, ColDesc(), desc);
    // Written after the copy, which has brought along the source row's own mark, usually still the
    // "C" of a pending comparison.
    SetCellText(CmpGrid, r, kColMark, mark);
    CmpGrid->setRowCount(r + 2);
}

// Handles one result of a drive or default comparison; the other side's record is expected in
// gParaScratch for types 0 and 1. An error is logged and goes no further, so one bad position does
// not end the run.
void TParaList_F::ParaComp_Get_Para(int g, int i) {
    try {
        CPara_Info* rec = ParaMain.GetPara(g, i);
        if (!rec || i >= ParaMain.GetGroupCount(g))
            throw KivoError("No parameter at " + std::to_string(g) + "-" + std::to_string(i));
        const int page = rec->nGroup;
        if (page < 0 || page >= PageCount) throw KivoError("Group " + std::to_string(page) + " has no page!");
        if (page != m_cmpLastPage) pgctlPara->setCurrentIndex(page);
        QTableWidget* grid = GroupGrid[static_cast<size_t>(page)];
        // Equality is decided on the raw numbers; the texts serve only for the message line.
        const std::int64_t a = rec->GetValue();
        std::int64_t b = 0;
        std::string bt;
        switch (CmpType) {
        case 0:
            b = gParaScratch.GetDefault();
            bt = gParaScratch.GetDefaultText();
            break;
        case 1:
            b = gParaScratch.GetValue();
            bt = gParaScratch.GetValueText();
            break;
        default:
            b = rec->GetDefault();
            bt = rec->GetDefaultText();
            break;
        }
        if (a == b) {
            SetCellText(grid, i, kColMark, "");
        } else {
            const QString mark = Q(CompareMark(CmpType));
            // The row is copied before its mark is changed, and AddCmpRow puts the same mark into
            // the copy.
            AddCmpRow(grid, i, mark, Q(ParaMain.GetDescription(g, i)));
            SetCellText(grid, i, kColMark, mark);
            AddMsg(CompareLine(CmpType, rec->GetName(), rec->GetValueText(), bt));
            AllEqual = false;
        }
        m_cmpLastPage = page;
    } catch (const std::exception& e) {
        Log(std::string("TParaList_F::ParaComp_Get_Para():") + e.what());
    }
}

// A difference is reported for every firmware number, but the wording depends on it: with 0 both
// models are named, otherwise only the compared one. Equal models are mentioned only when the
// number is 0. The blank line follows in each case.
void TParaList_F::ParaComp_Model() {
    const int w1 = gModelInfo.nModel1, w2 = gModelInfo.nModel2;
    const int d1 = gFileModelInfo.nModel1, d2 = gFileModelInfo.nModel2;
    const int v = ParaMain.Device.firmware;
    if (w1 == d1 && w2 == d2) {
        if (v == 0) AddMsg(Txt(54, "Motor Model : ") + GetMotorName(w2, w1) + Txt(56, " is the Same as Driver's ! "));
    } else {
        if (v != 0) AddMsg(Txt(55, "Drive Model   : ") + GetMotorName(d2, d1));
        if (v == 0) {
            AddMsg(Txt(54, "Motor Model : ") + GetMotorName(w2, w1));
            AddMsg(Txt(55, "Driver Model : ") + GetMotorName(d2, d1));
        }
        AddMsg(Txt(57, "Model Compared Not Equal !"));
    }
    AddMsg(" ");
}

void TParaList_F::ParaComp_File(std::intptr_t lParam) {
    // Two reserved values announce the header and a note. They must be tested before the unpacking
    // below, which would otherwise read them as a parameter's position.
    if (lParam == kFileCompareHeader) {
        AddMsg(Txt(227, "Compared File : ") + (m_worker ? m_worker->FileName : std::string()));
        AddMsg(Txt(10, "Driver    is : ") + GetDeviceName(ParaRef.Device));
        AddMsg(Txt(51, "Version is : V") + std::to_string(ParaRef.Device.firmware));
        return;
    }
    if (lParam == kFileCompareNote) {
        AddMsg(gParaNote.get());
        return;
    }
    // The group is in the upper 16 bits and the position in the lower: 0x00030007 is group 3,
    // position 7. Going through an unsigned type keeps the shift free of sign extension.
    const int g = static_cast<int>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF);
    const int i = static_cast<int>(static_cast<std::uint32_t>(lParam) & 0xFFFF);
    CPara_Info* rec = ParaMain.GetPara(g, i);
    // Results without a matching record or page are dropped without a message.
    if (!rec || g >= PageCount || i >= ParaMain.GetGroupCount(g)) return;
    QTableWidget* grid = GroupGrid[static_cast<size_t>(g)];
    if (rec->GetValue() == gParaScratch.GetValue()) {
        SetCellText(grid, i, kColMark, "");
        return;
    }
    AddCmpRow(grid, i, "!", Q(ParaMain.GetDescription(g, i)));
    SetCellText(grid, i, kColMark, "!");
    AddMsg(rec->GetName() + "==>  " + rec->GetValueText() + "  <<<>>>  " + gParaScratch.GetValueText());
    AllEqual = false;
}

void TParaList_F::ParaComp_Finish(int notRead) {
    SetEditEnabled(true);
    if (QWidget* page = pgctlPara->currentWidget()) page->update();
    // Unread parameters were never compared, so equality must not be announced even if no
    // difference was found among the others.
    if (notRead > 0) {
        AllEqual = false;
        AddMsg(std::to_string(notRead) + " " + Txt(231, "Parameters could not be read from the Device!"));
    }
    CmpRunning = false;
    if (AllEqual) AddMsg(Txt(53, "All Parameters are Equal !"));
    AddMsg("");
    AddMsg(Txt(49, "Parameters Compare Finished !"));
    ShowMsg(Txt(49, "Parameters Compare Finished !"));
}

void TParaList_F::ParaComp_Failed(int cause) {
    // A compare that could not start (a file of another series, no drive)
    // says why; a value it could not read is listed at its end.
    if (!CmpRunning || cause == PFAIL_READ_ITEM) return;
    // Once cleared, further failures of the same comparison stay silent and the user sees one
    // message.
    CmpRunning = false;
    SetEditEnabled(true);
    ShowMsg(gLastError.get());
}

// Gives a parameter its default during a conversion and says so in the messages. The position i
// selects the record and its row, while the printed name uses the record's own index, so the two
// may differ.
void TParaList_F::ParaCvt_Default(int g, int i) {
    try {
        CPara_Info* rec = ParaMain.GetPara(g, i);
        if (!rec || i >= ParaMain.GetGroupCount(g))
            throw KivoError("No parameter at " + std::to_string(g) + "-" + std::to_string(i));
        gParaScratch = *rec;
        const int page = rec->nGroup, n = rec->nIndex;
        if (page != m_cvtLastPage && page < PageCount) pgctlPara->setCurrentIndex(page);
        rec->SetValue(static_cast<std::int32_t>(gParaScratch.GetDefault()));
        if (page < PageCount) SetCellText(GroupGrid[static_cast<size_t>(page)], i, kColValue, Q(rec->GetValueText()));
        AddMsg(ItemName(page, n) + gParaNote.get());
        AddMsg(Txt(38, "       Use Default Value !"));
        m_cvtLastPage = page;
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

void TParaList_F::ParaCvt_AskUser(int g, int i) {
    try {
        CPara_Info* rec = ParaMain.GetPara(g, i);
        if (!rec || i >= ParaMain.GetGroupCount(g))
            throw KivoError("No parameter at " + std::to_string(g) + "-" + std::to_string(i));
        // The dialog works on this copy, and the entered value is read back from it below, so the
        // copy must be made before the dialog opens.
        gParaScratch = *rec;
        const int page = rec->nGroup, n = rec->nIndex;
        if (page != m_cvtLastPage && page < PageCount) pgctlPara->setCurrentIndex(page);
        AddMsg(ItemName(page, n) + gParaNote.get());
        TParaForm_F* d = Dlg();
        bool entered = false;
        // The default is taken both when the box for defaults is ticked, in which case no dialog
        // opens, and when the dialog is left without OK.
        if (!d->cbUseDef->isChecked() && d->OpenParaDlg(104) == PDLG_OK) entered = true;
        rec->SetValue(static_cast<std::int32_t>(entered ? gParaScratch.GetValue() : gParaScratch.GetDefault()));
        AddMsg(entered ? Txt(39, "       A New Value Entered !") : Txt(38, "       Use Default Value !"));
        if (page < PageCount) SetCellText(GroupGrid[static_cast<size_t>(page)], i, kColValue, Q(rec->GetValueText()));
        m_cvtLastPage = page;
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

void TParaList_F::ParaWriteAll_Note(int g, int i) {
    const CPara_Info* rec = ParaMain.GetPara(g, i);
    if (!rec || i >= ParaMain.GetGroupCount(g)) return;
    const std::string note = gParaNote.get();
    AppendMainMsg(ItemName(rec->nGroup, rec->nIndex) + note);
    // Notes [6] and [7] are a refused write, not a default taken.
    if (note.rfind("[6]", 0) != 0 && note.rfind("[7]", 0) != 0) AppendMainMsg(Txt(38, "       Use Default Value !"));
}

// Collects the names of failed parameters one event at a time for ParaWrite_OK and
// ParaCvtWrite_Report. The list is emptied by tbWriteParaClick before a drive write, so it
// describes that write alone.
void TParaList_F::ParaWriteAll_NotWritten(int g, int i) {
    CPara_Info* rec = ParaMain.GetPara(g, i);
    if (!rec || g >= PageCount || i >= ParaMain.GetGroupCount(g)) return;
    QTableWidget* grid = GroupGrid[static_cast<size_t>(g)];
    pgctlPara->setCurrentIndex(g);
    SetCellText(grid, i, kColValue, Q(rec->GetValueText()));
    rec->bModified = 0;
    SetCellText(grid, i, kColMark, "*");
    NotWritten.push_back(rec->GetName());
}

void TParaList_F::ParaWrite_OK() {
    SetEditEnabled(true);
    if (QWidget* page = pgctlPara->currentWidget()) page->update();
    if (NotWritten.empty()) {
        ShowMsg(Txt(28, "Write Parameters to Device OK !"));
        return;
    }
    // A write in which parameters failed is not reported as done.
    const auto lines = CvtWriteReportLines(NotWritten);
    // Taking these two lines presumes that the report has at least four when a name is in the
    // list.
    ShowMsg(Txt(207, "Write Failed!") + "\n\n" + lines[2] + "\n" + lines[3]);
}

void TParaList_F::ParaCvtWrite_Report() {
    // The job counts what it could not write; the names came with its events.
    const auto lines = CvtWriteReportLines(NotWritten, NotWrittenCount);
    for (const std::string& l : lines) AppendMainMsg(l);
    // More than three report lines mean that something was not written, and this takes precedence
    // over the success messages below.
    if (lines.size() > 3) {
        ProjectPanel();
        ShowMsg(lines[1] + "\n\n" + lines[2] + "\n" + lines[3]);
        return;
    }
    // Defaults may have been noted by the window or by the worker, so both flags are consulted. If
    // neither is set, dialog 114 reports instead, and the project panel opens only when the user
    // asks there for the version differences.
    if (DefaultUsed || (m_worker && m_worker->DefaultUsed.load())) {
        ProjectPanel();
        ShowMsg(Txt(69, "Version Conversion OK and Write to Device OK!"));
        return;
    }
    if (Dlg()->OpenParaDlg(114) == PDLG_VERSION_DIFF) ProjectPanel();
}

}  // namespace kivo
