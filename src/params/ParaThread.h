// The parameter worker: one thread for every long parameter job of the
// windows (reading and writing the drive's values, files, definitions).
//
// A window gives a job only while the thread is suspended:
//   1. wait (at most 3000 ms) until Suspended();
//   2. fill the request block (TargetWnd, CallerKind, SilentFlag = 0,
//      PrimarySet, SecondSet, and as the job needs FileName, Group, Index);
//   3. write the job code into Command and Resume();
//   4. handle the MSG_PARA_THREAD events; after an item event that waits,
//      set gUiAck to 1 once the item is shown.
// Writing Command = 0 cancels the running job at its next test (also a job
// waiting on gUiAck). Closing the target window (unregistering its handle)
// cancels a wait as well. A window that gave jobs holds a CParaRequests,
// declared after the sets it hands over: when the window goes, a job still
// working for it is cancelled and waited for before its sets are freed.
// Shut-down: Command = JOB_END, Resume(), Terminate(), WaitFor(), delete.
//
// After every job the thread releases the COM-port lock, posts (201, 0) and
// suspends itself. Job 31 ends the thread (after its (202, 31)).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "params/Para_ds.h"
#include "platform/msg/Messages.h"
#include "platform/thread/WorkerThread.h"
#include "shell/Globals.h"

namespace kivo {

// Job codes (the value written into CParaThread::Command).
enum PARA_THREAD_JOB : std::int32_t {
    PJOB_NONE = 0,
    PJOB_READ_CONFIG = 1,       // definitions from the drive
    PJOB_READ_ALL = 2,          // all values from the drive
    PJOB_LOAD_CONFIG = 4,       // definitions from the definition store
    PJOB_LOAD_CONFIG_1005 = 5,  // definitions from a .par file of format 0x1005
    PJOB_WRITE_1 = 8,           // write one value
    PJOB_WRITE_MODIFIED = 9,    // write the modified values
    PJOB_READ_1 = 10,           // read one value
    PJOB_LOAD_PAR = 11,         // values of a .par file
    PJOB_WRITE_KEYPAD = 12,     // keypad parameter-ROM block
    PJOB_NOTHING = 13,
    PJOB_CONVERT = 14,
    PJOB_COMPARE_DRIVE = 15,
    PJOB_IMPORT_WORD = 16,
    PJOB_IMPORT_EXCEL = 17,
    PJOB_IMPORT_TEXT = 18,
    PJOB_CONVERT_WRITE_ALL = 19,
    PJOB_SAVE_PAR = 21,
    PJOB_SAVE_TEXT = 22,
    PJOB_SAVE_WORD = 23,
    PJOB_SAVE_EXCEL = 24,
    PJOB_OPEN_FILE = 25,
    PJOB_COMPARE_FILE = 26,
    PJOB_READ_DRIVE_ALL = 28,  // identify, definitions, values
    PJOB_END = 31,             // leave the loop
};

// Event codes (wParam of MSG_PARA_THREAD) posted by the loop and the drive
// value jobs. The other jobs post the further codes of their own.
enum PARA_THREAD_EVENT : std::int32_t {
    PEV_FAILED = 0,  // lParam: PARA_FAIL_CAUSE; the text is in gLastError
    PEV_VALUES_DONE = 1,
    PEV_GROUP_START = 2,    // a group of the definition jobs starts; lParam: its parameter count
    PEV_DEF_STORED = 3,     // one definition placed: group array index * 0x10000 + position
    PEV_VALUE_READ = 4,     // group array index * 0x10000 + position (first of a block)
    PEV_CFG_READ_DONE = 5,  // job 1: definitions read from the drive and stored
    PEV_CFG_LOADED = 6,     // job 4: definitions loaded from the store
    PEV_WRITTEN = 7,        // group array index * 0x10000 + position
    PEV_WRITE_DONE = 8,
    PEV_COMM_CHANGED = 9,        // job 8: index * 0x10000 + value; jobs 9, 19: 0 (R7 station changed)
    PEV_CONVERTED = 10,          // jobs 14, 19: one parameter converted (and written); item, waits
    PEV_DEFAULT_TAKEN = 11,      // job 14: the parameter took its new default; item, gParaNote, waits
    PEV_NEEDS_VALUE = 12,        // job 14: the old value cannot be taken over; item, gParaNote, waits
    PEV_MODEL_READ = 13,         // job 15 (16-bit families): gModelInfo read; 0, waits
    PEV_COMPARED = 14,           // job 15: the parameter's value to compare is in gParaScratch; item, waits
    PEV_COMPARE_DONE = 15,       // jobs 15, 26: lParam: parameters not read (job 15), 0 (job 26)
    PEV_RESET_WRITTEN = 16,      // index * 0x10000 + value
    PEV_WRITE_ALL_NOTE = 17,     // job 19: a note in gParaNote for the item; waits
    PEV_WRITE_FAILED = 21,       // group array index * 0x10000 + position
    PEV_GROUP_STRUCTURE = 22,    // job 4 (table store): group total and counts are set
    PEV_SAVE_DONE = 23,          // job 21 to 24 saved the file; lParam: job code
    PEV_SAVE_FAILED = 24,        // job 21 to 24 failed; lParam: job code
    PEV_NOT_WRITTEN = 25,        // job 19: the item was not written (after its note 17); waits
    PEV_FILE_COMPARE = 26,       // job 26: kFileCompareHeader, kFileCompareNote or an item; waits
    PEV_READ_ALL_DONE = 29,      // job 28 succeeded; lParam: job code
    PEV_READ_ALL_FAILED = 30,    // job 28 failed; lParam: job code at the failure
    PEV_NO_HIDDEN_GROUPS = 103,  // hidden groups asked for, the file holds none
    PEV_JOB_END = 201,
    PEV_JOB_START = 202,  // lParam: job code
    PEV_PROGRESS = 203,   // job 28: step code 20001..20005 (PSTEP_...), then the elapsed ms
};

// The steps of job 28 as event 203 reports them.
enum PARA_READ_STEP : std::intptr_t {
    PSTEP_START = 20001,
    PSTEP_LOOK_UP = 20002,
    PSTEP_IDENTITY = 20003,
    PSTEP_DEFINITIONS = 20004,
    PSTEP_VALUES = 20005,
};

// lParam of event 0.
enum PARA_FAIL_CAUSE : std::int32_t {
    PFAIL_JOB = 0,            // the job failed
    PFAIL_EXCEPTION = 1,      // the job failed on one of its steps
    PFAIL_DB_OTHER = 2,       // job 4 (table store): a failure outside the database
    PFAIL_WRITES_IN_ROW = 5,  // job 9: more than five writes in a row failed; stopped
    PFAIL_READS_IN_ROW = 6,   // job 2: more than five reads in a row failed; stopped
    PFAIL_WRITE_1 = 7,        // job 8: the write failed
    PFAIL_READ_ITEM = 8,      // job 2: one read failed; the job goes on
    PFAIL_CFI = 9,            // job 4 (text store) failed
};

// lParam of event 26 besides an item: the comparison's header, a note line
// in gParaNote (a parameter or group on one side only).
inline constexpr std::intptr_t kFileCompareHeader = -2;
inline constexpr std::intptr_t kFileCompareNote = -1;

inline constexpr std::intptr_t ParaItem(int groupArrayIndex, int pos) {
    return static_cast<std::intptr_t>(groupArrayIndex) * 0x10000 + pos;
}

// The drive side's model information (as the .par files carry it).
struct MODEL_INFO {
    char szModel[34] = {};     // up to 30 characters, a zero, blanks in bytes 31 to 33
    std::int16_t nModel1 = 0;  // P5-00 of a 16-bit drive
    std::int16_t nModel2 = 0;  // P5-01 of a 16-bit drive
};

// The item handshake's flag: the worker clears it and posts an item, the
// window sets it to 1 once the item is shown. Setting it wakes a worker
// waiting for it.
class CUiAck {
public:
    CUiAck& operator=(std::uint8_t v) {
        store(v);
        return *this;
    }
    void store(std::uint8_t v);
    std::uint8_t load() const { return m_value.load(); }
    // Waits until the flag is set or `slice` has passed; true when set.
    bool WaitSet(std::chrono::microseconds slice) const;

private:
    std::atomic<std::uint8_t> m_value{0};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_set;
};

// Module globals of the worker, shared with the windows without a lock
// (see the discipline above).
extern CUiAck gUiAck;                               // item handshake: the window sets 1
extern CSharedText gParaNote;                       // reason note of the next item event
extern CPara_Info gParaScratch;                     // one parameter handed to the window
extern CPara_Info gConvertScratch;                  // old-version parameter of a conversion
extern std::atomic<std::int32_t> gSyncPageIndex;    // page for ShowGroupPage
extern MODEL_INFO gModelInfo;                       // read by job 2 (16-bit families)
extern std::atomic<std::int32_t> gParaWriteOption;  // 0 changed, 1 all (job 9)
// Developer flag "show hidden": job 2 leaves the drive's parameter access open.
extern std::atomic<std::uint8_t> gShowHidden;
// Model information of the last .par file loaded (job 11) or drive read.
extern MODEL_INFO gFileModelInfo;

// The definition store: one definition set per drive series and firmware
// version, in the text store CfgAll.cfi beside the program (gCfgFromDB 0)
// or in the table Para_Cfg of the database of alias gDbAlias (gCfgFromDB 1).
inline constexpr const char* kCfgFileName = "CfgAll.cfi";
inline constexpr const char* kCfgTableName = "Para_Cfg";

class CDatabase;
struct EXCH_ITEM;
// The text store's file: CfgAll.cfi in the program folder.
std::string CfiPath();
// Opens the table store of gDbAlias, making the table Para_Cfg when the store
// is new. False with the reason in db.LastError() and the statement that
// failed in *failedStatement.
bool OpenCfgStore(CDatabase& db, std::string* failedStatement = nullptr);

// Before a whole-set read the two unlock words of [DriveAccess] (kUnlockWord1Key,
// kUnlockWord2Key in Para_ds.h) go to P2-08; the relock is a zero word, then
// the second word.

class CParaThread : public CWorkerThread {
public:
    static constexpr int JOB_END = PJOB_END;
    static constexpr int kJobTableSize = 32;

    CParaThread();
    ~CParaThread() override;

    // ---- request block (filled by a window while the thread is suspended;
    // Command, the base's field, is the job code) ----
    std::atomic<std::int32_t> Status{0};  // job code while running, + 1000 when done
    HWND TargetWnd = 0;                   // receiver of all MSG_PARA_THREAD posts
    std::int16_t CallerKind = 0;          // 1 parameter list, 2 set-up wizard, 3 PR editor
    std::int32_t ReadOption = 0;          // stored by Set_Read_Option; no job reads it
    std::uint8_t ChainFlag = 0;           // job 1 goes on with job 2
    std::uint8_t SilentFlag = 0;          // file readers and loaders post no item events
    std::string FileName;                 // jobs 16 to 18, 21 to 26
    std::int32_t Group = 0;               // group array index (jobs 8, 10); keypad block (12)
    std::int32_t Index = 0;               // position in the group (jobs 8, 10)
    std::int32_t Reserved = 0;
    std::int16_t ExchangeFormatVersion = 0;  // format of the exchange file being imported
    PARA_CLASS* PrimarySet = nullptr;        // the caller's working set
    PARA_CLASS* SecondSet = nullptr;         // old-version set (14, 19), file set (26)
    // Job 15: 0 against the drive's defaults, 1 against the drive's values
    // (both read the drive), 2 against the set's own defaults (no drive).
    std::int32_t CompareType = 1;
    // Set by job 19 (cleared at its start) when a value out of the new
    // version's range was replaced by the default.
    std::atomic<std::uint8_t> DefaultUsed{0};

    // Before a window frees the sets it named in the request block: a job
    // working for `target` or on one of `sets` is cancelled (as by job code 0;
    // the job ends as on any cancel, the drive's access relocked and the
    // COM-port lock released) and the call returns once the worker has let
    // go of them. The request block then names none of them. Called in the
    // user-interface thread, the one that gives jobs.
    void Release(HWND target, const std::vector<const PARA_CLASS*>& sets);

    // Expires when the worker is deleted (the main window ends it before its
    // windows go).
    std::weak_ptr<const void> Life() const { return m_life; }

    void SetFileName(const std::string& name) { FileName = name; }
    bool Set_Read_Option(std::int32_t option) {
        ReadOption = option;
        return true;
    }

    // LockCom with owner 0x414; false with the lock's reason in gLastError.
    bool Lock_Comm();
    // Position of the record of `set`'s group `groupArrayIndex` whose group
    // field is that index and whose index is `indexNumber`. False when there
    // is none, and as soon as the thread's job code is 0 or 100 (thread may
    // be null: no cancel test).
    static bool Find_Para_Index(const CParaThread* thread, const PARA_CLASS* set, int groupArrayIndex, int indexNumber,
                                int& pos);
    // Makes page gSyncPageIndex the active group page of the target window,
    // through the handler the parameter list installed, and waits until the
    // switch is done, the job is cancelled or the window is gone; nothing
    // without a handler. The handler is called in the worker: it hands the
    // switch to the user-interface thread and returns at once; `done` is
    // called there once the page is shown (or the window is gone).
    void ShowGroupPage();
    using ShowGroupPageFn = std::function<void(HWND target, int page, std::function<void()> done)>;
    static void SetShowGroupPageHandler(ShowGroupPageFn handler);
    // Called with false before a whole-set read and true after it while the
    // scope window is open: that window stops and restarts its monitor timer.
    static void SetScopeMonitorTimerHandler(std::function<void(bool enable)> handler);

    // ---- drive value jobs (run by Execute; public for the job table) ----
    bool Read_Para_from_Drv();      // job 2
    bool Read_1_Para();             // job 10
    bool Write_1_Para();            // job 8
    bool Write_Modf_Para_to_Drv();  // job 9

    // ---- conversion and comparison ----
    // Job 14: the values of SecondSet (old version) onto the definitions of
    // PrimarySet (new version); no drive. A failed or cancelled conversion
    // leaves PrimarySet's records as they were.
    bool Convert_Para_Version();
    // Job 19: the same choice of values, each written to the drive.
    bool Write_All_Para_to_Drv();
    // Job 15: PrimarySet against the drive (CompareType 0, 1) or its own
    // records (2), one event 14 per parameter read.
    bool Compare_Para_with_Drv();
    // Job 26: PrimarySet against the file FileName, loaded into SecondSet.
    // PrimarySet stays the caller's set.
    bool Compare_Para();

    // ---- definition store (job 1, job 4) ----
    // Job 1: identifies the drive, reads every definition (function 0xF0)
    // into PrimarySet and stores the set; with ChainFlag it goes on with job 2.
    // Event 0 is posted on failure even when SilentFlag is set.
    bool Read_Config_from_Drv();
    // Job 4: builds PrimarySet (its Device and nGpLimit set by the caller)
    // from the table store / the text store. Hidden groups only with gShowHidden.
    bool Open_Config_from_DB();
    bool Open_Config_from_CFI();
    // Writes PrimarySet to the store chosen by gCfgFromDB, replacing the set
    // of its series and firmware version as a whole: a failed store leaves the
    // previous set (and every other set) as it was.
    bool Store_Config();
    bool AddConfigToCFI();
    bool AddConfigToDB();

    // ---- parameter files (.par) ----
    // Job code 5, files of format 0x1003 and older: the definitions the file
    // carries become PrimarySet (its Device set by the caller) and are stored.
    bool Load_Config_from_ParFile();
    // Job 5, format 0x1005.
    bool Load_Config_from_ParFile_V1005();
    // Job 11: values, path memos and model information of a .par file into a
    // set that already holds its definitions.
    bool Load_Para_from_ParFile();
    // Job 21: PrimarySet to FileName as format 0x1003, through a temporary
    // file, so that a failed save leaves an existing file as it was.
    bool Save_Parameter_File();
    // Job 25: identity, definitions and values of the file FileName.
    bool Open_Para_File();

    // ---- exchange files (.txt, .docx/.doc, .xlsx/.xls) ----
    // Jobs 22 to 24: PrimarySet to FileName through the replacing writer;
    // event 23 (job) on success, 24 (job) with the text in gLastError.
    bool Save_Para_TextFile();
    bool Save_Para_WordFile();
    bool Save_Para_ExcelFile();
    // The drive of an exchange file from its header block (the text reader
    // also keeps the file's format version in ExchangeFormatVersion). False
    // with the reason in gLastError; a file without a header gives zeros.
    bool Read_Ver_from_TextFile(const std::string& file, DeviceID& id);
    bool Read_Ver_from_WordFile(const std::string& file, DeviceID& id);
    bool Read_Ver_from_ExcelFile(const std::string& file, DeviceID& id);
    // Jobs 16 to 18: the values of FileName into PrimarySet, which already
    // holds the definitions. The whole file is read first and the set changes
    // only when it is through: events 4 (18 for Word) per value, 20 per row
    // that fails, then 1; a failure posts 0 with the text in gLastError.
    bool Load_Para_from_WordFile();
    bool Load_Para_from_ExcelFile();
    bool Load_Para_from_TextFile();
    // Job 25 for an exchange file: header, definitions and values into a new
    // set that replaces PrimarySet only when all went well.
    bool Open_Exchange_File();
    // A text, Word or Excel file name (.txt, .doc, .docx, .xls, .xlsx).
    static bool IsExchangeFileName(const std::string& name);

    // ---- definition versions and the composite read ----
    // False when the look-up itself failed (text in gLastError); otherwise
    // true with `exists` telling whether the store holds the definitions of
    // the series and firmware version of `id`. Runs in the calling thread.
    bool Check_Ver_Exist(const DeviceID& id, bool& exists);
    bool Check_Ver_Exist_From_DB(const DeviceID& id, bool& exists);
    bool Check_Ver_Exist_From_CFI(const DeviceID& id, bool& exists);
    // The newest stored version of set->Device's series into set->nLatestVer.
    bool Find_Latest_Ver(PARA_CLASS* set);
    bool Find_Latest_Ver_From_DB(PARA_CLASS* set);
    bool Find_Latest_Ver_From_CFI(PARA_CLASS* set);
    // Job 28: identify the drive, definitions from the store or the drive,
    // then all values. A read that fails or is stopped loses nothing of the
    // set it was given: with the definitions of the same drive in place,
    // every value it did not read keeps the one the set held before (with
    // its modified flag); otherwise the set as it was comes back whole, and
    // ReadAllGaveBack tells so.
    bool Read_Para_from_Drive_All();
    // Job 28 ended with the set given back as it was before the job.
    std::atomic<bool> ReadAllGaveBack{false};

    // The values of the file loaded by the last job (11, 16 to 18, 25) that
    // were refused as values their parameters may not hold: one line each,
    // the parameter's name and why. Cleared when a job starts; complete
    // when the load's completion event (1) is posted.
    std::vector<std::string> RefusedValues() const;
    // The report of them for the load's completion message: empty when none
    // was refused, else "\n\n", their count and the lines (at most 20).
    std::string RefusedNote() const;

    // ---- keypad parameter-ROM blocks (a keypad connected in place of a
    // drive). The four direct calls run in the calling thread and take the
    // COM-port lock themselves; false with the reason in gLastError.
    // The number of ROM blocks (register 0x715); kept for the block checks.
    bool Get_Keypad_Rom_Block_Size(std::int16_t& count);
    // Registers 0 to 4 of block `block` and its two name characters.
    bool Get_Keypad_File_Info(std::int16_t block, std::uint16_t (&words)[5], char (&name)[3]);
    bool Delete_Keypad_Rom_Block(int block);
    bool Rename_Keypad_File(int block, char first, char second);
    // Job 12: PrimarySet into the ROM block Group & 0xFFFF. The block's
    // in-use marker is cleared first and written last, so that a failed or
    // cancelled write never leaves a block that looks whole.
    bool Write_Keypad();
    // The block count of the last Get_Keypad_Rom_Block_Size (0 before one):
    // block numbers from it up are refused with nothing sent.
    std::atomic<std::int16_t> KeypadBlockCount{0};

protected:
    void Execute() override;

    // Posts (event, lParam) to the target window.
    void Post(std::intptr_t event, std::intptr_t lParam) const;
    // The item handshake: clears gUiAck, posts, (optionally) sleeps 1 ms and
    // waits until the window acknowledges. False when the job was cancelled
    // meanwhile (job code changed, thread terminated, window closed).
    bool SendItem(int job, std::intptr_t event, std::intptr_t lParam, bool pause);
    bool WaitUiAck(int job);
    bool Running(int job) const { return Command.load() == job && !Terminated(); }

private:
    std::shared_ptr<const void> m_life = std::make_shared<int>(0);
    mutable std::mutex m_refusedMutex;
    std::vector<std::string> m_refused;
    void NoteRefused(const std::string& line);
    void NoteRefusedRows(const std::vector<EXCH_ITEM>& items);
    void ClearRefused();
    // A file compared (job 26): its .par values are taken as they were written.
    bool m_fileValuesAsWritten = false;
    int m_groupEvents = 0;  // events 2 and 22 sent so far (the window rebuilds its pages)
    // The last job 2: per group position, the values it read and stored.
    std::vector<std::vector<bool>> m_valuesRead;
    // Job 2 inside job 28: the set before the read, whose values the
    // parameters not read keep (KeepUnreadValues) before the completion.
    const PARA_CLASS* m_keepFrom = nullptr;
    // Job 28 cut short with the drive's definitions in place: the values it
    // did not read are taken from `before` (the same parameter by group
    // number and index number).
    void KeepUnreadValues(PARA_CLASS& set, const PARA_CLASS& before) const;
    bool SaveExchange(int job);
    // Job 26 with an exchange file: `file` gets the definitions of the
    // file's version from the store and the file's values. 1 done, 0 failed
    // (the reason in `why`), -1 cancelled.
    int LoadExchangeToCompare(const PARA_CLASS& work, PARA_CLASS& file, std::string& why);
    bool ImportExchange(int kind);
    bool PostImportItems(int job, int kind, const std::vector<EXCH_ITEM>& items);
    void Job_SaveText() { Save_Para_TextFile(); }
    void Job_SaveWord() { Save_Para_WordFile(); }
    void Job_SaveExcel() { Save_Para_ExcelFile(); }
    void Job_ImportWord() { Load_Para_from_WordFile(); }
    void Job_ImportExcel() { Load_Para_from_ExcelFile(); }
    void Job_ImportText() { Load_Para_from_TextFile(); }

    using JobFn = void (CParaThread::*)();
    static const JobFn kJobs[kJobTableSize];
    void RunJob(int job);
    void Job_Unlock();  // the default row: nothing but an extra UnlockCom
    void Job_Nothing();
    void Job_ReadAll() { Read_Para_from_Drv(); }
    void Job_ReadConfig() { Read_Config_from_Drv(); }
    void Job_LoadConfig();
    void Job_Read1() { Read_1_Para(); }
    void Job_Write1() { Write_1_Para(); }
    void Job_WriteModified() { Write_Modf_Para_to_Drv(); }
    void Job_LoadParConfig();  // 5: by the file's format version
    void Job_LoadPar() { Load_Para_from_ParFile(); }
    void Job_SavePar() { Save_Parameter_File(); }
    void Job_OpenFile() { Open_Para_File(); }
    void Job_ReadDriveAll() { Read_Para_from_Drive_All(); }
    void Job_Convert() { Convert_Para_Version(); }
    void Job_WriteAll() { Write_All_Para_to_Drv(); }
    void Job_CompareDrive() { Compare_Para_with_Drv(); }
    void Job_CompareFile() { Compare_Para(); }
    void Job_WriteKeypad() { Write_Keypad(); }
    // A block number the keypad has (0..99 and below the scanned count);
    // false with the reason in gLastError.
    bool KeypadBlockOk(int block) const;
    // Rewrites the job code from `from` to `to` for a sub-job; false when the
    // window changed it meanwhile (cancel).
    bool SwitchJob(int from, int to) { return Command.compare_exchange_strong(from, to); }
};

// A window's hold on the worker: declared after the sets the window hands
// to the worker, so that it goes first; its destruction releases the window's
// requests (CParaThread::Release).
class CParaRequests {
public:
    CParaRequests(CParaThread* worker, std::vector<const PARA_CLASS*> sets)
        : m_worker(worker), m_life(worker ? worker->Life() : std::weak_ptr<const void>()), m_sets(std::move(sets)) {}
    ~CParaRequests() { Release(); }
    CParaRequests(const CParaRequests&) = delete;
    CParaRequests& operator=(const CParaRequests&) = delete;

    // The window's handle, the target of its requests.
    void SetTarget(HWND target) { m_target = target; }
    void Release() {
        if (m_worker && !m_life.expired()) m_worker->Release(m_target, m_sets);
    }

private:
    CParaThread* m_worker;
    std::weak_ptr<const void> m_life;
    std::vector<const PARA_CLASS*> m_sets;
    HWND m_target = 0;
};

}  // namespace kivo
