// The path editor's requests of the parameter worker (New, Open, Load from
// drive, Save) and its events, the writes of pages to the drive, and the
// clipboard and reordering of paths.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <filesystem>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Connect.h"
#include "motion/ui/CategoryList.h"
#include "motion/ui/PrMode.h"
#include "params_ui/ParaForm.h"
#include "params_ui/ParaList.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

namespace {

std::string Txt(int id, const std::string& def) { return GetMsg(kPrSection, id, def); }
constexpr std::uint32_t kIdleWaitMs = 3000;
constexpr std::uint16_t kP5_05 = 0x050A;

// Waits (handling nothing) until the worker is suspended, at most `ms`.
bool WaitIdle(CParaThread* w, std::uint32_t ms) {
    if (!w) return false;
    CTimeOut t;
    t.Start(ms);
    while (!w->Suspended()) {
        if (t.Expired()) return false;
        QThread::msleep(1);
    }
    return true;
}

}  // namespace

std::function<std::string(QWidget*, bool, const std::string&)> TPrMode_F::askFileName;
std::function<int(int code)> TPrMode_F::openParaDlg;

// ---------------------------------------------------------------- the worker

bool TPrMode_F::PrepareParaThread(PARA_CLASS* target) {
    try {
        if (!m_worker) throw PrInputError("Get Para Thread Faile!");
        if (!m_worker->Suspended() && !WaitIdle(m_worker, kIdleWaitMs)) {
            Log("thrdPara not suspended!");
            gLastError =
                GetMsg("ParaList_F", 109, "Parameter Operation is running! \n\nPlease wait a whie and try it again!");
            return false;
        }
        m_worker->TargetWnd = m_handle;
        m_worker->SilentFlag = 0;
        m_worker->CallerKind = 3;
        m_worker->PrimarySet = target;
        m_worker->SecondSet = nullptr;
        return true;
    } catch (const std::exception&) {
        gLastError = "Get Para Thread Faile!";
        return false;
    }
}

void TPrMode_F::StartJob(int job) {
    m_worker->Command = job;
    m_worker->Resume();
}

void TPrMode_F::StartLoad(int job, int state) {
    // The request fills a set of its own; the window's set is replaced only
    // when the request has ended well.
    paraLoad = PARA_CLASS();
    paraLoad.Device = paraPr.Device;
    m_loadState = state;
    m_loadOk = false;
    m_loadFailed = false;
    m_loadItemFailed = false;
    m_loadCovered.clear();
    m_loadNamed.clear();
    m_loadUnread.clear();
    m_loadPending = true;
    bJobDone = false;
    StartJob(job);
    Timer1.start();
}

void TPrMode_F::tbNewEditClick() {
    try {
        if (!PrepareParaThread(&paraLoad)) return;
        if ((bModGlobal || bModTime || bModHome || bModPr) && !AskYesNo(Txt(10, "Not yet save, exit?"))) return;
        bFilling = true;
        PARA_CLASS probe;
        probe.SetDevice(DeviceID{3, 4, 0, 0, 0, 0});
        if (!m_worker->Find_Latest_Ver(&probe)) {
            bFilling = false;
            return;
        }
        probe.Device.firmware = probe.nLatestVer;
        bool exists = false;
        if (!m_worker->Check_Ver_Exist(probe.Device, exists)) {
            bFilling = false;
            return;
        }
        if (!exists) {
            bFilling = false;
            ShowMsg(Txt(94, "This Version of Configuration does NOT exist in Configure Database! ") + "\n" +
                    Txt(95, "Please load this version of configuration from parameter files(*.par) first!"));
            return;
        }
        nPrJob = 7;
        StartLoad(PJOB_LOAD_CONFIG, 1);
        paraLoad.SetDevice(probe.Device);
        paraLoad.nLatestVer = probe.nLatestVer;
        paraLoad.nGpLimit = -1;
    } catch (const std::exception& e) {
        bFilling = false;
        gLastError = e.what();
    }
}

void TPrMode_F::tbOpenClick() {
    try {
        cbEnablePrMon->setChecked(false);
        TimerMonPr.stop();
        const std::string name =
            askFileName
                ? askFileName(this, false, "*.par|*.par|All|*.*")
                : S(QFileDialog::getOpenFileName(this, QString(), QString(), "Parameter Files (*.par);;All (*)"));
        if (name.empty()) return;
        if (!OpenPrFile(name)) ShowMsg(gLastError.get());
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

bool TPrMode_F::OpenPrFile(const std::string& name) {
    try {
        LoadCaptions(this);
        ClearMainMsg();
        nPrJob = 11;
        if (!PrepareParaThread(&paraLoad)) return false;
        m_worker->SetFileName(name);
        StartLoad(PJOB_OPEN_FILE, 3);
        return true;
    } catch (const std::exception& e) {
        gLastError = e.what();
        return false;
    }
}

void TPrMode_F::tbLoadFromDrvClick() {
    try {
        ClearDegInf();
        if (GainPanelOpen())
            throw PrInputError(
                GetMsg("MonState_F", 35, "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!"));
        if (TimerMonPr.isActive()) cbEnablePrMon->setChecked(false), TimerMonPr.stop();
        if (!PrepareParaThread(&paraLoad)) throw PrInputError(gLastError.get());
        StartLoad(PJOB_READ_DRIVE_ALL, 2);
    } catch (const std::exception& e) {
        nPrJob = 10;
        ShowMsg(e.what());
    }
}

void TPrMode_F::tbSaveClick() {
    try {
        std::string name =
            askFileName
                ? askFileName(this, true, "Parameter Files(*.par)|*.par|ALL Files|*.*")
                // The window asks its own overwrite question (below).
                : S(QFileDialog::getSaveFileName(this, QString(), QString(),
                                                 "Parameter Files(*.par) (*.par);;Text (*.txt);;Word (*.docx *.doc);;"
                                                 "Excel (*.xlsx *.xls);;ALL Files (*)",
                                                 nullptr, QFileDialog::DontConfirmOverwrite));
        if (name.empty()) return;
        int job = 0;
        name = ExchangeSaveName(name, job);
        if (job == 0) {
            ShowMsg(Txt(84, "Don't support this file format!"));
            return;
        }
        if (std::filesystem::exists(name) && !AskYesNo(GetMsg("ParaList_F", 5, "File Existed, Overwrite it ?"))) return;
        // A page that refuses its input refuses the save, with its reason.
        try {
            CheckInput_Global();
            CheckInput_ADSD();
            CheckInput_Homing();
            CheckInput_PRmode();
        } catch (const std::exception& e) {
            gLastError = e.what();
            ShowMsg(e.what());
            return;
        }
        if (!PrepareParaThread(&paraPr)) {
            ShowMsg(gLastError.get());
            return;
        }
        m_worker->SetFileName(name);
        StartJob(job);
    } catch (const std::exception& e) {
        gLastError = e.what();
    }
}

void TPrMode_F::OnParaThreadMsg(int e, std::intptr_t v) {
    const int g = static_cast<int>(v / 0x10000), i = static_cast<int>(v & 0xFFFF);
    try {
        switch (e) {
        case PEV_FAILED: ParaRead_Fail(static_cast<int>(v)); break;
        case PEV_VALUES_DONE:
            Trace("2. Read Para OK! ");
            gLastCommError.clear();
            ParaRead_OK();
            Trace("Read Para OK! 2");
            break;
        case PEV_GROUP_START:
        case PEV_DEF_STORED:
        case PEV_GROUP_STRUCTURE: gUiAck = 1; break;
        case PEV_VALUE_READ:
            if (m_loadPending) m_loadCovered.insert({g, i});
            ParaRead_Get_Para(g, i);
            break;
        case 20:
            // A parameter the read left out: group number and index number.
            if (m_loadPending && m_loadState == 2) {
                m_loadItemFailed = true;
                m_loadNamed.insert({paraLoad.GetGroupArrayIndex(g), i});
            }
            break;
        case PEV_CFG_READ_DONE:
            Trace("0. Read Config. From Drive Ok!");
            ParaRead_Drv_Config_OK();
            break;
        case PEV_CFG_LOADED:
            Trace("1. Read Config. From DB/CFI Ok!");
            ParaRead_DB_Config_OK();
            Trace("Read Conf.3");
            break;
        case PEV_WRITE_DONE:
            ShowMsg(Txt(15, "Write to Servo OK!"));
            bModGlobal = bModTime = bModHome = bModPr = false;
            ClearTreeMarks();
            break;
        case 18:
            if (m_loadPending) {
                int pos = -1;
                if (CParaThread::Find_Para_Index(nullptr, &paraLoad, g, i, pos)) m_loadCovered.insert({g, pos});
            }
            ParaRead_Get_Para_V1002(g, i);
            break;
        case PEV_SAVE_DONE:
            bModGlobal = bModTime = bModHome = bModPr = false;
            ClearTreeMarks();
            break;
        case PEV_SAVE_FAILED: ShowMsg("Save Failed!\n" + gLastError.get()); break;
        case PEV_READ_ALL_DONE:
            bJobDone = true;
            m_loadOk = true;
            NoteLoadUnread();
            if (m_loadUnread.empty()) {
                ShowMsg(GetMsg("ParaList_F", 27, "Read from Driver OK !"));
            } else {
                std::string names;
                for (const auto& [gp, ix] : m_loadUnread) {
                    names += (names.empty() ? "" : ", ") + PrParamName(paraLoad.GetGroupNumber(gp), ix);
                }
                ShowMsg("Read from Driver incomplete!\nNot read: " + names +
                        "\nThey keep the values the window held before and are not written until read or typed.");
            }
            break;
        case PEV_READ_ALL_FAILED:
            bJobDone = true;
            m_loadOk = false;
            ShowMsg("Read Failed! \n" + gLastError.get());
            break;
        case PEV_JOB_END:
            SetStatusText(2, "[PrMod]ParaThrd Suspended! From " + std::to_string(v));
            EndLoad();
            break;
        case PEV_JOB_START: SetStatusText(2, "[PrMode] ParaThread Cmd:" + std::to_string(v)); break;
        case PEV_PROGRESS: StatusBar1->showMessage(QString("Now in :%1").arg(v)); break;
        default: break;
        }
    } catch (const std::exception& ex) {
        gLastError = ex.what();
    }
}

void TPrMode_F::ParaRead_Fail(int cause) {
    if (cause == PFAIL_READ_ITEM) {
        // One block of values was not read; the read goes on and its end
        // names every parameter left out.
        m_loadItemFailed = true;
        AddMsg(gLastError.get());
        return;
    }
    m_loadOk = false;
    m_loadFailed = true;
    bJobDone = true;
    // A load from the drive ends with its own failure (event 30) in a box.
    if (cause == 3 || cause == 4 || (m_loadPending && m_loadState == 2)) {
        AddMsg(gLastError.get());
        return;
    }
    ShowMsg(gLastError.get());
    if (cause == 2) ShowMsg("Open Config. From Database Fail!");
    if (cause == 9) ShowMsg("Open Config. From CFI Fail! \n" + gLastError.get());
}

void TPrMode_F::ParaRead_OK() {
    // The values are complete; the set takes the place of the shown one when
    // the worker lets go of it (EndLoad).
    m_loadOk = !m_loadFailed;
    bJobDone = true;
}

void TPrMode_F::ParaRead_Get_Para(int g, int i) {
    try {
        if (CPara_Info* r = paraLoad.GetPara(g, i)) r->bModified = 0;
    } catch (const std::exception& e) {
        Log("ParaRead_Get_Para() Exception at " + std::to_string(g) + ", " + std::to_string(i) + " " + e.what());
    }
    gUiAck = 1;
}

void TPrMode_F::ParaRead_Get_Para_V1002(int g, int i) {
    try {
        if (CPara_Info* r = PrRecord(paraLoad, g, i)) r->bModified = 0;
    } catch (const std::exception& e) {
        Log("ParaRead_Get_Para() Exception at " + std::to_string(g) + ", " + std::to_string(i) + " " + e.what());
    }
    gUiAck = 1;
}

void TPrMode_F::ParaRead_Drv_Config_OK() {
    // The values follow in the same request; the list's read notice is not
    // kept for this window.
}

void TPrMode_F::ParaRead_DB_Config_OK() {
    if (nPrJob == 11) return;  // Open: the file's values follow
    if (nPrJob != 7) return;
    if (!WaitIdle(m_worker, kIdleWaitMs)) {
        ShowMsg("[PrMode].ParaRead_DB_Config_OK() \n" + GetMsg("ParaList_F", 24, "Thread not Response !"));
        return;
    }
    // New: every parameter at its default.
    for (int g = 0; g < paraLoad.nTotGpNo; ++g)
        for (int k = 0; k < paraLoad.GetGroupCount(g); ++k)
            if (CPara_Info* r = paraLoad.GetPara(g, k)) {
                r->SetValue(static_cast<std::int32_t>(r->GetDefault()));
                r->bModified = 0;
            }
    m_loadOk = true;
    EndLoad();
}

void TPrMode_F::EndLoad() {
    if (!m_loadPending || !m_worker || !m_worker->Suspended()) return;
    m_loadPending = false;
    bJobDone = true;
    if (!m_loadOk) {
        paraLoad = PARA_CLASS();  // the shown set stays as it was
        bFilling = false;
        return;
    }
    if (m_loadState == 2 && !m_loadUnread.empty() && bParaLoaded) KeepOldForUnread(paraPr);
    paraPr = std::move(paraLoad);
    paraLoad = PARA_CLASS();
    m_unread = m_loadState == 2 ? m_loadUnread : std::set<std::pair<int, int>>{};
    m_worker->PrimarySet = nullptr;
    nDataState = m_loadState + 100;
    bParaLoaded = true;
    stVer->setText(QString("Ver:%1").arg(paraPr.Device.firmware));
    bFilling = true;
    if (nPrJob == 7) nNowPrNo = 1;
    ClearTreeMarks();
    ShowADSDPars();
    ShowGlobalPars();
    ShowHomingPars();
    pcSetChange();
    ShowPrPars(nNowPrNo);
    bModGlobal = false;
    if (nPrJob == 7 && m_loadState == 1) {
        bModTime = bModHome = bModPr = false;
        pcSet->setCurrentIndex(0);
        m_skipLeave = true;
        cbMain->setSelected(0, 0);
        m_skipLeave = false;
    }
    bFilling = false;
    cbMain->update();
}

void TPrMode_F::NoteLoadUnread() {
    m_loadUnread.clear();
    if (!m_loadItemFailed) return;
    // A value event names the first parameter of a block the worker read
    // whole (five neighbours on a 32-bit set).
    const int span = paraLoad.Is32BitSet() ? 5 : 1;
    for (int g = 0; g < paraLoad.nTotGpNo; ++g)
        for (int k = 0; k < paraLoad.GetGroupCount(g); ++k) {
            const CPara_Info* r = paraLoad.GetPara(g, k);
            if (!r) continue;
            bool covered = false;
            for (int p = std::max(0, k - span + 1); p <= k && !covered; ++p) covered = m_loadCovered.count({g, p}) > 0;
            if (!covered || m_loadNamed.count({g, r->nIndex})) m_loadUnread.insert({g, r->nIndex});
        }
}

void TPrMode_F::KeepOldForUnread(const PARA_CLASS& old) {
    for (const auto& [g, ix] : m_loadUnread) {
        CPara_Info* r = PrRecord(paraLoad, g, ix);
        const int og = old.GetGroupArrayIndex(paraLoad.GetGroupNumber(g));
        const CPara_Info* o = og < 0 ? nullptr : PrRecord(old, og, ix);
        if (!r || !o) continue;
        std::copy(std::begin(o->nValue), std::end(o->nValue), std::begin(r->nValue));
        std::copy(std::begin(o->nPrevValue), std::end(o->nPrevValue), std::begin(r->nPrevValue));
        r->bModified = o->bModified;
    }
}

std::vector<std::string> TPrMode_F::UnreadNames() const {
    std::vector<std::string> out;
    for (const auto& [g, ix] : m_unread)
        out.push_back(PrParamName(paraPr.GetGroupNumber(g), ix));
    return out;
}

void TPrMode_F::RefuseUnread(const std::vector<std::pair<int, int>>& params) const {
    std::string names;
    for (const auto& key : params)
        if (m_unread.count(key)) names += (names.empty() ? "" : ", ") + PrParamName(key.first, key.second);
    if (!names.empty())
        throw PrInputError("Not read from the drive: " + names +
                           "\nLoad from the drive again or type the values before writing them!");
}

void TPrMode_F::ClearTreeMarks() {
    for (int c = 0; c < cbMain->categoryCount(); ++c)
        for (int b = 0; b < cbMain->buttonCount(c); ++b) SetTreeCaption(c, b, -1, false);
}

void TPrMode_F::Timer1Timer() {
    try {
        if (bJobDone) {
            cbMain->setEnabled(true);
            pcSet->setEnabled(true);
            ProgressBar1->hide();
            Timer1.stop();
            return;
        }
        cbMain->setEnabled(false);
        pcSet->setEnabled(false);
        ProgressBar1->show();
        int p = ProgressBar1->value() + 3;
        if (p > 85) p = 75;
        ProgressBar1->setValue(p);
    } catch (const std::exception& e) {
        gLastError = std::string("Timer1Timer() failed!: \n\n") + e.what();
    }
}

// ---------------------------------------------------------------- writes to the drive

void TPrMode_F::bbDownloadClick() {
    const bool monitor = TimerMonPr.isActive();
    TimerMonPr.stop();
    std::string refusal;
    try {
        if (GainPanelOpen())
            throw PrInputError(
                GetMsg("MonState_F", 35, "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!"));
        bool wrote = true;
        switch (pcSet->currentIndex()) {
        case 0:
            CheckInput_ADSD();
            RefuseUnread(PrPartParams(0));
            if (!Write_ADSD()) throw PrInputError(gLastError.get());
            break;
        case 1:
            CheckInput_Global();
            RefuseUnread(PrPartParams(1));
            if (!Write_Global()) throw PrInputError(gLastError.get());
            break;
        case 2:
            CheckInput_Homing();
            RefuseUnread(PrPartParams(2));
            if (!Write_Homing()) throw PrInputError(gLastError.get());
            break;
        case 3:
            CheckInput_PRmode();
            RefuseUnread(PrPathParams(nNowPrNo));
            Write_PRmode();
            break;
        default: wrote = false; break;
        }
        if (wrote) ShowMsg(Txt(15, "Write to Servo OK!"));
    } catch (const std::exception& e) {
        refusal = e.what();
    }
    if (!refusal.empty()) ShowMsg(refusal);
    if (monitor) TimerMonPr.start();
}

void TPrMode_F::tbWriteToDrvClick() {
    try {
        if (GainPanelOpen())
            throw PrInputError(
                GetMsg("MonState_F", 35, "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!"));
        if (TimerMonPr.isActive()) cbEnablePrMon->setChecked(false), TimerMonPr.stop();
        // The worker must be idle while the window writes; no job is given.
        if (!PrepareParaThread(&paraPr)) throw PrInputError(gLastError.get());
        DeviceID id;
        if (!GetDeviceInfo(2, &id))
            throw PrInputError(GetGlobalSysMsg(103, "Connecting Device Failed!") + "\n\n" + gLastError.get());
        if (id.DeviceTypeCode() != DEV_R7) throw PrInputError(Txt(14, "The connected device is NOT KIVO-R7 device!"));
        if (paraPr.Device.firmware > 1025) {
            std::uint16_t p505 = 0;
            bool ok = false;
            if (LockCom(COMLOCK_PR_EDITOR)) {
                const auto comm = GetComm();
                ok = comm && comm->Read_N(kP5_05, 1, &p505);
                UnlockCom();
            }
            if (!ok) throw PrInputError(gLastError.get());
            if (p505 == 0)
                throw PrInputError(GetGlobalSysMsg(28, "Password protection has been enabled!") + "\n" +
                                   GetGlobalSysMsg(27, "It can't load parameter from Drive!"));
        }
        const int result = openParaDlg ? openParaDlg(301) : (ParaForm_F ? ParaForm_F->OpenParaDlg(301) : PDLG_CANCEL);
        if (result != PDLG_OK) return;
        const bool parts[4] = {WritePartChosen(0), WritePartChosen(1), WritePartChosen(2), WritePartChosen(3)};
        // Every chosen part is taken in before the first write, so invalid
        // input refuses the command with the drive untouched.
        static const char* const kPrefix[4] = {"Check Time, speed setting error! \n",
                                               "Check global parameter error! \n", "Check Homing setting error! \n",
                                               "Check PR mode setting error! \n"};
        for (int k = 0; k < 4; ++k) {
            if (!parts[k]) continue;
            bool ok = false;
            switch (k) {
            case 0: ok = CheckInput_ADSD(); break;
            case 1: ok = CheckInput_Global(); break;
            case 2: ok = CheckInput_Homing(); break;
            default: ok = CheckInput_PRmode(); break;
            }
            if (!ok) throw PrInputError(kPrefix[k] + gLastError.get());
        }
        for (int k = 0; k < 4; ++k)
            if (parts[k]) RefuseUnread(PrPartParams(k));
        static const char* const kTrace[4] = {"PR Write_ADSD() OK!", "PR CheckInput_Global() OK!",
                                              "PR CheckInput_Homing() OK!", "PR Write_PRmode_ALL() OK!"};
        // The first part that fails ends the command; only what went through
        // (or was not chosen) is logged as done.
        std::string error;
        for (int k = 0; k < 4; ++k) {
            if (parts[k]) {
                bool ok = false;
                if (k < 3) StatusBar1->showMessage("Now in :" + pcSet->tabText(k));  // the paths say their own
                switch (k) {
                case 0: ok = Write_ADSD(); break;
                case 1: ok = Write_Global(); break;
                case 2: ok = Write_Homing(); break;
                default: ok = Write_PRmode_ALL(); break;
                }
                if (!ok) {
                    error = "\n" + gLastError.get();
                    break;
                }
            }
            AddMsg(kTrace[k]);
        }
        StatusBar1->clearMessage();
        ShowMsg(error.empty() ? Txt(15, "Write to Servo OK!") : error);
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
}

bool TPrMode_F::WritePartChosen(int part) const {
    if (!ParaForm_F) return true;
    QCheckBox* boxes[4] = {ParaForm_F->cbPrWriteTime, ParaForm_F->cbPrWriteGlobal, ParaForm_F->cbPrWriteHome,
                           ParaForm_F->cbPrWritePath};
    return boxes[part] && boxes[part]->isChecked();
}

// ---------------------------------------------------------------- clipboard and reordering

void TPrMode_F::AfterPathCommand(const std::vector<int>& changed) {
    for (int n : changed) SetTreeCaption(3, n - 1, -1, true);
    pcSetChange();
    cbPr_ACCChange();
    cbMain->update();
}

void TPrMode_F::copy1Click() {
    if (cbMain->selectedCategory() != 3) return;
    nCopyPrNo = nNowPrNo;
    PrPathWords(paraPr, nNowPrNo, nCopyDef, nCopyData);
}

void TPrMode_F::paste1Click() {
    if (cbMain->selectedCategory() != 3 || nCopyPrNo <= 0) return;
    const PR_PARAM p = PrPathParam(nNowPrNo);
    Trace("Paste to P" + std::to_string(p.group) + "-" + std::to_string(p.index) + " v=" + std::to_string(nCopyDef) +
          ", " + std::to_string(nCopyData));
    AfterPathCommand(PrPaste(paraPr, nNowPrNo, nCopyDef, nCopyData));
}

void TPrMode_F::delete1Click() {
    if (cbMain->selectedCategory() != 3) return;
    AfterPathCommand(PrClean(paraPr, nNowPrNo));
}

void TPrMode_F::insert1Click() {
    if (cbMain->selectedCategory() != 3) return;
    if (!AskYesNo(Txt(20, "Insert One Path would delete the last one path"))) return;
    Trace("Insert Pr" + std::to_string(nNowPrNo));
    AfterPathCommand(PrInsert(paraPr, nNowPrNo));
}

void TPrMode_F::MovePath(bool up) {
    if (cbMain->selectedCategory() != 3) return;
    const int n = nNowPrNo;
    if ((up && n <= 1) || (!up && n >= kPrPathCount)) return;
    Trace(std::string(up ? "Move up Pr" : "Move Down Pr") + std::to_string(n));
    const std::vector<int> changed = PrMove(paraPr, n, up);
    nNowPrNo = up ? n - 1 : n + 1;
    m_skipLeave = true;
    cbMain->setSelected(3, nNowPrNo - 1);
    m_skipLeave = false;
    AfterPathCommand(changed);
}

void TPrMode_F::moveup1Click() {
    try {
        CheckInput_PRmode();
    } catch (const std::exception& e) {
        return ShowMsg(e.what());
    }
    MovePath(true);
}

void TPrMode_F::movedown1Click() {
    try {
        CheckInput_PRmode();
    } catch (const std::exception& e) {
        return ShowMsg(e.what());
    }
    MovePath(false);
}

void TPrMode_F::cbMainKeyUp(int key, bool ctrl) {
    if (bWritingAll) return;  // the set is being written; the tree takes no input
    try {
        if (!ctrl) {
            if (key == Qt::Key_Insert) insert1Click();
            if (key == Qt::Key_Delete) delete1Click();
            return;
        }
        // One Ctrl+Up or Ctrl+Down moves the current path exactly one place.
        if (cbMain->selectedCategory() != 3) return;
        if (key == Qt::Key_Up) {
            Trace("Move up(KEY) Pr" + std::to_string(nNowPrNo));
            moveup1Click();
        } else if (key == Qt::Key_Down) {
            Trace("Move down(KEY) Pr" + std::to_string(nNowPrNo));
            movedown1Click();
        }
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
}

}  // namespace kivo
