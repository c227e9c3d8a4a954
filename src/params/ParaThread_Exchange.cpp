// The exchange files as jobs of the worker: saving (22 text, 23 Word,
// 24 Excel), the header readers, the value imports (16 Word, 17 Excel,
// 18 text) and the exchange branch of the open job (25).
//
// Every save goes through the replacing writer: a failed save leaves the old
// file whole. Every import reads and checks the whole file before the set
// changes: the values go into a copy (the open job builds a new set with its
// definitions), which becomes the working set only at the end, so a damaged
// file or a cancel leaves the working set as it was. Failure texts travel in
// gLastError with the failure event; the worker raises no message box.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "link/Comm_base.h"
#include "params/Datatype.h"
#include "params/Exchange.h"
#include "params/ParaThread.h"
#include "platform/file/SafeFile.h"
#include "platform/office/Office.h"
#include "shell/DevFlags.h"
#include "shell/Globals.h"
#include "shell/MainState.h"
#include "shell/Routines.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

enum class ExchKind { None, Text, Word, Excel };

std::string LowerExtension(const std::string& name) {
    std::string e = std::filesystem::path(name).extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}

ExchKind KindOf(const std::string& name) {
    const std::string e = LowerExtension(name);
    if (e == ".txt") return ExchKind::Text;
    if (e == ".doc" || e == ".docx") return ExchKind::Word;
    if (e == ".xls" || e == ".xlsx") return ExchKind::Excel;
    return ExchKind::None;
}

// A whole exchange file in memory.
struct ExchFile {
    ExchKind kind = ExchKind::None;
    std::vector<std::string> lines;
    std::vector<std::vector<office::DOC_CELL>> table;  // the first table of a document
    std::size_t tables = 0;
    std::vector<office::WB_READ_SHEET> sheets;
};

bool LoadFile(const std::string& name, ExchKind kind, ExchFile& f, std::string* error) {
    f = ExchFile{};
    f.kind = kind;
    switch (kind) {
    case ExchKind::Text: return LoadExchangeLines(name, gLanguage.load(), f.lines, error);
    case ExchKind::Word: {
        office::DOC_READ d;
        if (!office::ReadDocument(name, d, error)) return false;
        f.tables = d.tables.size();
        if (d.tables.empty()) {
            if (error) *error = "The document holds no table!";
            return false;
        }
        f.table = std::move(d.tables[0]);
        return true;
    }
    case ExchKind::Excel: return office::ReadWorkbook(name, f.sheets, error);
    case ExchKind::None: break;
    }
    if (error) *error = GetMsg("ScopeALL_F", 33, "Don't support this file format!");
    return false;
}

const char* ReadVerPrefix(ExchKind kind) {
    return kind == ExchKind::Text   ? "Read Version from Text File Error! :\n"
           : kind == ExchKind::Word ? "Read Version from Word File Error! :\n"
                                    : "Read Version from Excel File Error! :\n";
}

bool HeaderOf(const ExchFile& f, EXCH_HEADER& h, std::string* error) {
    switch (f.kind) {
    case ExchKind::Text: return ReadTextHeader(f.lines, h, error);
    case ExchKind::Word: return ReadWordHeader(f.table, h, error);
    case ExchKind::Excel: return ReadExcelHeader(f.sheets, h, error);
    case ExchKind::None: break;
    }
    return false;
}

std::vector<EXCH_ROW> RowsOf(const ExchFile& f, int groups, std::int32_t formatVersion) {
    switch (f.kind) {
    case ExchKind::Text: return TextRows(f.lines, formatVersion);
    case ExchKind::Word: return WordRows(f.table);
    case ExchKind::Excel: return ExcelRows(f.sheets, groups);
    case ExchKind::None: break;
    }
    return {};
}

int ImportJob(ExchKind kind) {
    return kind == ExchKind::Text ? PJOB_IMPORT_TEXT : kind == ExchKind::Word ? PJOB_IMPORT_WORD : PJOB_IMPORT_EXCEL;
}

const char* ImportFailPrefix(ExchKind kind) {
    return kind == ExchKind::Text   ? "Read Parameter Value From Text File Failed!\n"
           : kind == ExchKind::Word ? "Read Parameter Value From Word File Failed!\n"
                                    : "Read Parameter Value From Excel File Failed!\n";
}

std::string SaveStepText(const SAFE_WRITE_ERROR& e) {
    const char* step = e.step == SafeWriteStep::Create  ? "The file could not be created"
                       : e.step == SafeWriteStep::Write ? "The file could not be written"
                       : e.step == SafeWriteStep::Flush ? "The file could not be flushed to the disk"
                                                        : "The file could not replace the old one";
    return std::string(step) + " (" + std::strerror(e.error) + ")!";
}

// The silent flag of the request while the open job runs a loader into its new set.
class Silenced {
public:
    explicit Silenced(std::uint8_t& flag) : m_flag(flag), m_old(flag) { m_flag = 1; }
    ~Silenced() { m_flag = m_old; }
    Silenced(const Silenced&) = delete;
    Silenced& operator=(const Silenced&) = delete;

private:
    std::uint8_t& m_flag;
    std::uint8_t m_old;
};

// PrimarySet points at another set for the length of a scope.
class SetRedirect {
public:
    SetRedirect(PARA_CLASS*& slot, PARA_CLASS* to) : m_slot(slot), m_old(slot) { m_slot = to; }
    ~SetRedirect() { m_slot = m_old; }
    SetRedirect(const SetRedirect&) = delete;
    SetRedirect& operator=(const SetRedirect&) = delete;

private:
    PARA_CLASS*& m_slot;
    PARA_CLASS* m_old;
};

}  // namespace

// ---------------------------------------------------------------- saving

bool CParaThread::SaveExchange(int job) {
    const std::string prefix = job == PJOB_SAVE_TEXT   ? "Save as Txt File Error!\n\n"
                               : job == PJOB_SAVE_WORD ? "Save as Word File Error!\n\n"
                                                       : "Save as Execel File Error!\n\n";
    auto failed = [&](const std::string& text) {
        gLastError = prefix + text;
        Post(PEV_SAVE_FAILED, job);
        return false;
    };
    PARA_CLASS* set = PrimarySet;
    if (!set) return failed("No parameter set given!");
    std::string error;
    try {
        if (job == PJOB_SAVE_TEXT) {
            const std::string text = BuildExchangeText(*set);
            SAFE_WRITE_ERROR e;
            if (!WriteFileReplacing(FileName, text.data(), text.size(), &e)) return failed(SaveStepText(e));
        } else if (job == PJOB_SAVE_WORD) {
            if (!office::WriteDocument(FileName, BuildExchangeDocument(*set), &error)) return failed(error);
        } else {
            if (!office::WriteWorkbook(FileName, BuildExchangeWorkbook(*set), &error)) return failed(error);
        }
    } catch (const std::exception& e) {
        return failed(e.what());
    }
    Post(PEV_SAVE_DONE, job);
    return true;
}

bool CParaThread::Save_Para_TextFile() { return SaveExchange(PJOB_SAVE_TEXT); }
bool CParaThread::Save_Para_WordFile() { return SaveExchange(PJOB_SAVE_WORD); }
bool CParaThread::Save_Para_ExcelFile() { return SaveExchange(PJOB_SAVE_EXCEL); }

// ---------------------------------------------------------------- header readers

namespace {

bool ReadVer(const std::string& file, ExchKind kind, DeviceID& id, std::int32_t* formatVersion) {
    ExchFile f;
    std::string error;
    if (!LoadFile(file, kind, f, &error)) {
        gLastError = ReadVerPrefix(kind) + error;
        return false;
    }
    EXCH_HEADER h;
    if (!HeaderOf(f, h, &error)) {
        gLastError = error;
        return false;
    }
    if (formatVersion) *formatVersion = h.formatVersion;
    const DeviceID got = h.Device();
    id.family = got.family;
    id.series = got.series;
    id.subtype = got.subtype;
    id.firmware = got.firmware;
    id.extra = 0;
    return true;
}

}  // namespace

bool CParaThread::Read_Ver_from_TextFile(const std::string& file, DeviceID& id) {
    std::int32_t version = 0;
    if (!ReadVer(file, ExchKind::Text, id, &version)) return false;
    ExchangeFormatVersion = static_cast<std::int16_t>(version);
    return true;
}
bool CParaThread::Read_Ver_from_WordFile(const std::string& file, DeviceID& id) {
    return ReadVer(file, ExchKind::Word, id, nullptr);
}
bool CParaThread::Read_Ver_from_ExcelFile(const std::string& file, DeviceID& id) {
    return ReadVer(file, ExchKind::Excel, id, nullptr);
}

// ---------------------------------------------------------------- imports

bool CParaThread::ImportExchange(int kindCode) {
    const ExchKind kind = static_cast<ExchKind>(kindCode);
    const int job = ImportJob(kind);
    const bool silent = SilentFlag != 0;
    auto failed = [&](const std::string& text) {
        gLastError = ImportFailPrefix(kind) + text;
        Post(PEV_FAILED, PFAIL_JOB);
        return false;
    };
    PARA_CLASS* set = PrimarySet;
    if (!set) return failed("No parameter set given!");
    ExchFile f;
    std::string error;
    if (!LoadFile(FileName, kind, f, &error)) return failed(error);
    std::int32_t version = ExchangeFormatVersion;
    if (kind == ExchKind::Text && version == 0) {
        EXCH_HEADER h;
        if (ReadTextHeader(f.lines, h, nullptr)) version = h.formatVersion;
    }
    if (kind == ExchKind::Word && f.tables != 1)
        Log("CParaThread::Load_Para_from_WordFile_V1002() : Table No. is not right!");
    // The values go into a copy first: a cancel leaves the set as it was.
    PARA_CLASS work;
    if (!work.CopyClass(*set)) return failed(gLastError.get());
    std::vector<EXCH_ITEM> items;
    if (!ApplyExchangeRows(work, RowsOf(f, set->nTotGpNo, version),
                           kind == ExchKind::Excel ? FractionRule::MustBeWhole : FractionRule::Truncate, items,
                           [&] { return !Running(job); }))
        return false;
    for (const EXCH_ITEM& it : items)
        if (it.ok) *set->GetPara(it.groupPos, it.pos) = *work.GetPara(it.groupPos, it.pos);
    NoteRefusedRows(items);
    return silent || PostImportItems(job, kindCode, items);
}

void CParaThread::NoteRefusedRows(const std::vector<EXCH_ITEM>& items) {
    for (const EXCH_ITEM& it : items)
        if (!it.ok && !it.param.empty()) NoteRefused(it.param + ": " + it.why);
}

bool CParaThread::PostImportItems(int job, int kindCode, const std::vector<EXCH_ITEM>& items) {
    const bool word = static_cast<ExchKind>(kindCode) == ExchKind::Word;
    for (const EXCH_ITEM& it : items) {
        if (!it.ok) {
            Post(20, static_cast<std::intptr_t>(static_cast<std::uint16_t>(it.groupNumber)) * 0x10000 +
                         static_cast<std::uint16_t>(it.index));
            continue;
        }
        const std::intptr_t lParam = word ? ParaItem(it.groupPos, PrimarySet->GetPara(it.groupPos, it.pos)->nIndex)
                                          : ParaItem(it.groupPos, it.pos);
        if (!SendItem(job, word ? 18 : PEV_VALUE_READ, lParam, false)) return false;
    }
    Post(PEV_VALUES_DONE, 0);
    return true;
}

bool CParaThread::Load_Para_from_TextFile() { return ImportExchange(static_cast<int>(ExchKind::Text)); }
bool CParaThread::Load_Para_from_WordFile() { return ImportExchange(static_cast<int>(ExchKind::Word)); }
bool CParaThread::Load_Para_from_ExcelFile() { return ImportExchange(static_cast<int>(ExchKind::Excel)); }

// ---------------------------------------------------------------- job 26, exchange files

bool CParaThread::IsExchangeFileName(const std::string& name) { return KindOf(name) != ExchKind::None; }

int CParaThread::LoadExchangeToCompare(const PARA_CLASS& work, PARA_CLASS& file, std::string& why) {
    constexpr int job = PJOB_COMPARE_FILE;
    const std::string name = FileName;
    const ExchKind kind = KindOf(name);
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) {
        why = GetMsg("ParaList_F", 29, "File not Exists !");
        return 0;
    }
    ExchFile f;
    EXCH_HEADER h;
    if (!LoadFile(name, kind, f, &why)) {
        why = ReadVerPrefix(kind) + why;
        return 0;
    }
    if (!HeaderOf(f, h, &why)) return 0;
    if (!h.found || h.deviceType == 0) {
        why = std::string(ReadVerPrefix(kind)) + "The file holds no header information of a drive!";
        return 0;
    }
    const DeviceID id = h.Device();
    if (id.DeviceTypeCode() != work.Device.DeviceTypeCode()) {
        why = GetMsg("ParaThread", 99, "It's not allowed to comapre two different series of devices!");
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bool stored = false;
    if (!Check_Ver_Exist(id, stored)) {
        why = gLastError.get();
        return 0;
    }
    if (!stored) {
        why = "No configurations of this parameter version!";
        return 0;
    }
    if (!Running(job)) return -1;
    PrimarySet = &file;
    file.DeleteAllocation();
    file.SetDevice(id);
    file.bForeignVer = false;
    file.nGpLimit = 0;
    if (!SwitchJob(job, PJOB_LOAD_CONFIG)) return -1;
    const bool ok = gCfgFromDB.load() == 1 ? Open_Config_from_DB() : Open_Config_from_CFI();
    if (!SwitchJob(PJOB_LOAD_CONFIG, job)) return -1;
    if (!ok) {
        why = gLastError.get();
        return 0;
    }
    std::vector<EXCH_ITEM> items;
    // A compare shows the file as it was written: its values are not checked.
    if (!ApplyExchangeRows(file, RowsOf(f, file.nTotGpNo, h.formatVersion),
                           kind == ExchKind::Excel ? FractionRule::MustBeWhole : FractionRule::Truncate, items,
                           [&] { return !Running(job); }, false))
        return -1;
    return 1;
}

// ---------------------------------------------------------------- job 25, exchange files

bool CParaThread::Open_Exchange_File() {
    constexpr int job = PJOB_OPEN_FILE;
    const std::string name = FileName;
    const ExchKind kind = KindOf(name);
    bool ownEvent = true;
    auto failed = [&](const std::string& text) {
        gLastError = GetMsg("ParaList_F", 87, "Open file failed!") + ": \n\n" + text;
        if (ownEvent) Post(PEV_FAILED, PFAIL_JOB);
        return false;
    };
    PARA_CLASS* const target = PrimarySet;
    if (!target) return failed("No parameter set given!");
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) return failed(GetMsg("ParaList_F", 29, "File not Exists !"));
    if (kind == ExchKind::None) return failed(GetMsg("ScopeALL_F", 33, "Don't support this file format!"));

    // The whole file is read and its header checked before anything changes.
    ExchFile f;
    std::string error;
    if (!LoadFile(name, kind, f, &error)) return failed(ReadVerPrefix(kind) + error);
    EXCH_HEADER h;
    if (!HeaderOf(f, h, &error)) return failed(error);
    if (kind == ExchKind::Text) ExchangeFormatVersion = static_cast<std::int16_t>(h.formatVersion);
    if (!h.found || h.deviceType == 0)
        return failed(std::string(ReadVerPrefix(kind)) + "The file holds no header information of a drive!");
    DeviceID id = h.Device();

    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bool stored = false;
    if (!Check_Ver_Exist(id, stored)) return failed(gLastError.get());
    bool foreign = false;
    const bool driveHasIt = gOnLine.load() && gDevice.series == id.series && gDevice.subtype == id.subtype &&
                            gDevice.firmware == id.firmware;
    // A version stored nowhere but on the connected drive is read from it,
    // rather than taking another version's definitions.
    if (!stored && !driveHasIt) {
        // The newest stored version of the file's own device type.
        PARA_CLASS newest;
        newest.SetDevice(id);
        if (!Find_Latest_Ver(&newest)) return failed(gLastError.get());
        if (newest.nLatestVer > 0) {
            id.firmware = newest.nLatestVer;
            foreign = true;
        }
    }
    if (!Running(job)) return false;

    // The definitions go into a new set; the working set is replaced at the end.
    PARA_CLASS fresh;
    fresh.DeleteAllocation();
    fresh.SetDevice(id);
    fresh.bForeignVer = foreign;
    if (!Check_Ver_Exist(fresh.Device, stored)) return failed(gLastError.get());
    int sub = 0;
    bool ok = false;
    {
        SetRedirect redirect(PrimarySet, &fresh);
        Silenced quiet(SilentFlag);
        auto fromStore = [&] {
            fresh.nGpLimit = 0;  // the exchange files name no group limit
            sub = PJOB_LOAD_CONFIG;
            Command = sub;
            return gCfgFromDB.load() == 1 ? Open_Config_from_DB() : Open_Config_from_CFI();
        };
        if (stored) {
            ok = fromStore();
        } else if (gOnLine.load() && gDevice.series == fresh.Device.series && gDevice.subtype == fresh.Device.subtype &&
                   gDevice.firmware == fresh.Device.firmware) {
            if (FormOpen(FormId::ScopeALL)) return failed(GetGlobalSysMsg(1, "Scope is Running!"));
            sub = PJOB_READ_CONFIG;
            ChainFlag = 0;
            Command = sub;
            ok = Read_Config_from_Drv();
            // The drive read posts its own failure event, silent or not.
            if (!ok && Command.load() == sub) ownEvent = false;
        } else {
            fresh.bForeignVer = true;
            if (stored || foreign) {
                ok = fromStore();
            } else {
                ok = false;
                gLastError = "No definitions of " + GetDeviceName(fresh.Device) + " version " +
                             std::to_string(fresh.Device.firmware) +
                             " are stored, and no drive of that model and version is on line!";
                sub = Command.load();
            }
        }
    }
    if (Command.load() != sub || Terminated()) return false;  // cancelled
    if (!ok) return failed(gLastError.get());
    Command = job;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const int importJob = ImportJob(kind);
    Command = importJob;
    std::vector<EXCH_ITEM> items;
    // The file carries one value a parameter: what it does not give (a
    // refused row, a parameter it lacks, a K's other values) is taken from
    // the set before when that is the same model's, and else stays unread.
    const int axes = std::clamp(gAxisCount.load(), 1, kValueSlots);
    fresh.MarkUnread(axes);
    if (!ApplyExchangeRows(fresh, RowsOf(f, fresh.nTotGpNo, h.formatVersion),
                           kind == ExchKind::Excel ? FractionRule::MustBeWhole : FractionRule::Truncate, items,
                           [&] { return !Running(importJob); }))
        return false;  // cancelled: the working set is untouched
    if (kind == ExchKind::Word && f.tables != 1)
        Log("CParaThread::Load_Para_from_WordFile_V1002() : Table No. is not right!");
    NoteRefusedRows(items);
    fresh.KeepUnreadFrom(*target, axes);

    // The new set becomes the working set; the window is shown it as a load.
    std::swap(*target, fresh);
    if (SilentFlag) return true;
    for (int g = 0; g < target->nTotGpNo; ++g) {
        if (!SendItem(importJob, PEV_GROUP_START, target->GetGroupCount(g), false)) return false;
        for (int k = 0; k < target->GetGroupCount(g); ++k)
            if (!SendItem(importJob, PEV_DEF_STORED, ParaItem(g, k), false)) return false;
    }
    Post(PEV_CFG_LOADED, 0);
    return PostImportItems(importJob, static_cast<int>(kind), items);
}

}  // namespace kivo
