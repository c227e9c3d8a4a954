// Definition versions in the store, and the composite read (job 28).
#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "link/Connect.h"
#include "params/Datatype.h"
#include "params/ParaThread.h"
#include "platform/db/Db.h"
#include "platform/ini/MemIniFile.h"
#include "platform/sync/Tick.h"
#include "shell/Common.h"
#include "shell/DevFlags.h"
#include "shell/MainState.h"
#include "shell/Texts.h"
#include "platform/text/TextUtil.h"

namespace kivo {

namespace {

// Progress codes of job 28 (event 203).
constexpr std::intptr_t kStepStart = PSTEP_START, kStepLookUp = PSTEP_LOOK_UP, kStepIdentity = PSTEP_IDENTITY,
                        kStepDefinitions = PSTEP_DEFINITIONS, kStepValues = PSTEP_VALUES;
// Job code of job 28 while it checks the gain window.
constexpr std::int32_t kJobCheckPanel = 27;

// Opens CfgAll.cfi; false with the text of a store that exists but cannot be read.
bool OpenCfi(CMemIniFile& ini, std::string& error) {
    if (ini.Open(CfiPath())) return true;
    error = "Save Cong. Failed! " + CfiPath() + ": " + std::strerror(ini.OpenError());
    return false;
}

// A step's failure: the job's own text first, then what the step left in
// gLastError (cleared before the step), so the cause stays visible.
std::string WithCause(const std::string& jobText, const std::string& cause) {
    return cause.empty() ? jobText : jobText + "\n\n" + cause;
}

}  // namespace

// ---------------------------------------------------------------- Check_Ver_Exist

bool CParaThread::Check_Ver_Exist(const DeviceID& id, bool& exists) {
    return gCfgFromDB.load() == 1 ? Check_Ver_Exist_From_DB(id, exists) : Check_Ver_Exist_From_CFI(id, exists);
}

bool CParaThread::Check_Ver_Exist_From_CFI(const DeviceID& id, bool& exists) {
    exists = false;
    CMemIniFile ini;
    std::string error;
    if (!OpenCfi(ini, error)) {
        gLastError = "Check Ver Exist failed!: \n" + error;
        return false;
    }
    exists = ini.SectionExists(GetVersionText(id));
    return true;
}

bool CParaThread::Check_Ver_Exist_From_DB(const DeviceID& id, bool& exists) {
    exists = false;
    CDatabase db;
    std::string sql;
    if (!OpenCfgStore(db, &sql)) {
        gLastError = "Check Ver Exist failed! :\n" + db.LastError() + "\n:" + sql;
        return false;
    }
    sql = "SELECT 1 FROM Para_Cfg WHERE DEV1 = ? AND VERSION = ? LIMIT 1";
    const auto rows = db.Query(sql, {std::int64_t{id.series}, std::int64_t{id.firmware}});
    if (!rows) {
        gLastError = "Check Ver Exist failed! :\n" + db.LastError() + "\n:" + sql;
        return false;
    }
    exists = !rows->empty();
    return true;
}

// ---------------------------------------------------------------- Find_Latest_Ver

bool CParaThread::Find_Latest_Ver(PARA_CLASS* set) {
    return gCfgFromDB.load() == 1 ? Find_Latest_Ver_From_DB(set) : Find_Latest_Ver_From_CFI(set);
}

bool CParaThread::Find_Latest_Ver_From_CFI(PARA_CLASS* set) {
    if (!set) {
        gLastError = "Find_Latest_Ver_From_CFI() failed!: \nNo parameter set given!";
        return false;
    }
    CMemIniFile ini;
    std::string error;
    if (!OpenCfi(ini, error)) {
        gLastError = "Find_Latest_Ver_From_CFI() failed!: \n" + error;
        return false;
    }
    // "R7-" is no part of "R7S-Ver1005": the series code must be followed by the dash.
    const std::string series = GetSeriesCode(set->Device) + "-";
    std::optional<std::int64_t> latest;
    for (const std::string& name : ini.ReadSections()) {
        const auto ver = name.find("Ver");
        if (name.find(series) == std::string::npos || ver == std::string::npos) continue;
        const std::string text = Trim(name.substr(ver + 3));
        const auto v = DecimalInteger(text);
        if (!v) {
            gLastError = "Find_Latest_Ver_From_CFI() failed!: \n" + NotIntegerMsg("'" + text + "'");
            return false;
        }
        if (!latest || *v > *latest) latest = v;
    }
    if (!latest) {
        gLastError = "Find Ver from CFI failed!";
        return false;
    }
    set->nLatestVer = static_cast<std::int32_t>(*latest);
    return true;
}

bool CParaThread::Find_Latest_Ver_From_DB(PARA_CLASS* set) {
    std::string sql = "SELECT DISTINCT VERSION FROM Para_Cfg WHERE DEV1 = ?";
    auto failed = [&](const std::string& why) {
        gLastError = "CParaThread::Find_Latest_Ver_From_DB() Failed! \n:" + why + " \nSQL=" + sql;
        return false;
    };
    if (!set) return failed("No parameter set given!");
    CDatabase db;
    std::string statement;
    if (!OpenCfgStore(db, &statement)) {
        sql = statement;
        return failed(db.LastError());
    }
    const auto rows = db.Query(sql, {std::int64_t{set->Device.series}});
    if (!rows) return failed(db.LastError());
    if (rows->empty()) {
        gLastError = "Not find any configuration!";
        return false;
    }
    // The newest of the stored versions, whatever the set held before.
    std::int64_t latest = 0;
    for (const DbRow& r : *rows) {
        const auto* v = std::get_if<std::int64_t>(&r[0]);
        if (!v) return failed("A stored VERSION is not a valid integer value");
        if (*v > latest) latest = *v;
    }
    if (latest <= 0) {
        gLastError = "Not find any configuration!";
        return false;
    }
    set->nLatestVer = static_cast<std::int32_t>(latest);
    return true;
}

// ---------------------------------------------------------------- job 28

void CParaThread::KeepUnreadValues(PARA_CLASS& set, const PARA_CLASS& before) const {
    for (int g = 0; g < set.nTotGpNo; ++g) {
        const std::vector<bool>* read =
            static_cast<size_t>(g) < m_valuesRead.size() ? &m_valuesRead[static_cast<size_t>(g)] : nullptr;
        const int bg = before.GetGroupArrayIndex(set.GetGroupNumber(g));
        if (bg < 0) continue;
        for (int k = 0; k < set.GetGroupCount(g); ++k) {
            if (read && static_cast<size_t>(k) < read->size() && (*read)[static_cast<size_t>(k)]) continue;
            CPara_Info* rec = set.GetPara(g, k);
            int pos = -1;
            if (!rec || !Find_Para_Index(nullptr, &before, bg, rec->nIndex, pos)) continue;
            const CPara_Info* old = before.GetPara(bg, pos);
            std::copy(std::begin(old->nValue), std::end(old->nValue), std::begin(rec->nValue));
            std::copy(std::begin(old->nPrevValue), std::end(old->nPrevValue), std::begin(rec->nPrevValue));
            rec->bModified = old->bModified;
            rec->bUnread = old->bUnread;
        }
    }
}

bool CParaThread::Read_Para_from_Drive_All() {
    const std::uint32_t start = GetTickCount();
    PARA_CLASS* set = PrimarySet;
    // The request's flags are changed for the called steps and given back.
    struct Restore {
        CParaThread& t;
        std::uint8_t silent, chain;
        ~Restore() {
            t.SilentFlag = silent;
            t.ChainFlag = chain;
        }
    } restore{*this, SilentFlag, ChainFlag};

    // Each step takes the job code over from the one before with a
    // compare-exchange: a Stop (job code 0) that lands in between is never
    // overwritten, and the job ends there without 29 or 30. The drive's
    // identification and the look-up run under the job's own code; a failure
    // there reports job code 0.
    int held = Command.load();
    auto handOver = [&](int to) {
        int expected = held;
        if (!Command.compare_exchange_strong(expected, to) || Terminated()) return false;
        held = to;
        return true;
    };
    auto stopped = [&] { return Command.load() != held || Terminated(); };

    // A read that ends before its last value loses nothing of the set it
    // was given. Before the window has been told of the new definitions
    // (their first group), and whenever the new set cannot take the old
    // values (definitions cut short, another drive), the set comes back as
    // it was; otherwise the values not read keep the old ones.
    std::optional<PARA_CLASS> before;
    std::int32_t oldLimit = 0, oldLatest = 0;
    int oldAxes = 0;
    bool definitionsIn = false;
    const int announced = m_groupEvents;
    ReadAllGaveBack = false;
    m_valuesRead.clear();
    auto cutShort = [&] {
        if (!before) return;
        const bool newPages = m_groupEvents != announced;
        if (newPages && before->nTotGpNo <= 0) return;  // nothing was there to lose
        const DeviceID& was = before->Device;
        const DeviceID& now = set->Device;
        if (newPages && definitionsIn && was.family == now.family && was.series == now.series &&
            was.subtype == now.subtype) {
            KeepUnreadValues(*set, *before);
            return;
        }
        set->CopyClass(*before);
        set->nGpLimit = oldLimit;
        set->nLatestVer = oldLatest;
        gAxisCount = oldAxes;
        ReadAllGaveBack = true;
    };
    auto fail = [&](const std::string& text, std::intptr_t code) {
        cutShort();
        if (stopped()) return false;  // stopped: no event
        gLastError = text;
        Post(PEV_READ_ALL_FAILED, code);
        return false;
    };
    const std::string driveFailed = "Read parameters from Drive failed! : ";

    Post(PEV_PROGRESS, kStepStart);
    if (!handOver(kJobCheckPanel)) return false;
    if (GainPanelOpen())
        return fail(GetMsg("MonState_F", 35, "The Control Panel in Auto Gain Tuning is OPEN! Please close it first!"),
                    kJobCheckPanel);

    if (!handOver(PJOB_READ_DRIVE_ALL)) return false;
    if (!set) return fail(driveFailed + "No parameter set given!", PJOB_NONE);
    DeviceID id;
    if (!GetDeviceInfo(2, &id)) return fail(gLastError.get(), PJOB_NONE);
    if (stopped()) return false;
    const std::int32_t type = id.DeviceTypeCode();
    if (type == DEV_KEYPAD_A || type == DEV_KEYPAD_B) return fail("Don't support this type of Servo!", PJOB_NONE);

    Post(PEV_PROGRESS, kStepLookUp);
    bool stored = false;
    if (!Check_Ver_Exist(id, stored)) return fail(gLastError.get(), PJOB_NONE);
    bool fromStore = true;
    std::optional<std::int32_t> otherVersion;
    if (!stored) {
        if (gScopeRunning.load() != 0) return fail(GetGlobalSysMsg(1, "Scope is Running!"), PJOB_NONE);
        if (id.series == 1 && id.subtype == 0) {
            // An R drive whose firmware is not stored takes the newest stored
            // definitions of its series.
            PARA_CLASS probe;
            probe.SetDevice(id);
            if (!Find_Latest_Ver(&probe)) return fail(gLastError.get(), PJOB_NONE);
            otherVersion = probe.nLatestVer;
        } else {
            fromStore = false;
        }
    }
    if (stopped()) return false;

    Post(PEV_PROGRESS, kStepIdentity);
    before.emplace();
    if (!before->CopyClass(*set)) return fail(gLastError.get(), PJOB_NONE);
    oldLimit = set->nGpLimit;
    oldLatest = set->nLatestVer;
    oldAxes = gAxisCount.load();
    set->DeleteAllocation();
    // No definitions of the previous drive stay under the new identity.
    set->SetGroupTotal(0);
    set->SetDevice(id);
    set->bForeignVer = false;
    if (otherVersion) {
        set->Device.firmware = *otherVersion;
        set->nLatestVer = *otherVersion;
        set->bForeignVer = true;
    }

    Post(PEV_PROGRESS, kStepDefinitions);
    const int loader = fromStore ? PJOB_LOAD_CONFIG : PJOB_READ_CONFIG;
    if (!handOver(loader)) {
        cutShort();
        return false;
    }
    gLastError = "";
    if (!fromStore) {
        SilentFlag = CallerKind != 1 ? 1 : 0;
        ChainFlag = 0;
        if (!Read_Config_from_Drv())
            return fail(WithCause(driveFailed + "Read Configuration Failed!", gLastError.get()), loader);
    } else if (gCfgFromDB.load() == 1) {
        if (!Open_Config_from_DB())
            return fail(WithCause(driveFailed + "Open_Config_from_DB() Failed!", gLastError.get()), loader);
    } else {
        SilentFlag = CallerKind != 1 ? 1 : 0;
        if (!Open_Config_from_CFI())
            return fail(WithCause(driveFailed + "Open_Config_from_CFI() Failed!", gLastError.get()), loader);
    }

    definitionsIn = true;
    Post(PEV_PROGRESS, kStepValues);
    if (!handOver(PJOB_READ_ALL)) {
        cutShort();
        return false;
    }
    gLastError = "";
    // The values the drive does not give keep those of the same drive's set before.
    const DeviceID& was = before->Device;
    const bool sameDrive = before->nTotGpNo > 0 && was.family == set->Device.family &&
                           was.series == set->Device.series && was.subtype == set->Device.subtype;
    struct KeepFrom {
        const PARA_CLASS*& p;
        ~KeepFrom() { p = nullptr; }
    } keepFrom{m_keepFrom = sameDrive ? &*before : nullptr};
    if (!Read_Para_from_Drv())
        return fail(WithCause(driveFailed + "Read_Para_from_Drv() Failed!", gLastError.get()), PJOB_READ_ALL);
    if (stopped()) return false;

    Post(PEV_PROGRESS, static_cast<std::intptr_t>(GetTickCount() - start));
    Post(PEV_READ_ALL_DONE, PJOB_READ_ALL);
    return true;
}

}  // namespace kivo
