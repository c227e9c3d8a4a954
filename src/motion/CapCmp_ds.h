// The capture/compare window's data without a display: the capture and
// compare settings of an R7 drive, their value tables, the window's work copy
// of the drive's data array, the control words P5-39 and P5-59, the .cac file,
// the area check, the grid's block commands and the drive transfers.
//
//   P5-10 0x0514 array size          P5-36..P5-39 0x0548 capture start, counter, amount, control
//   P5-11 0x0516 array index         P5-56..P5-59 0x0570 compare start, counter, amount, control
//   P5-12 0x0518 array window        P5-76        0x0598 capture option value
//   P5-13 0x051A (second element)    P5-81, P5-82 0x05A2 e-cam area start and number
//
// The drive commands take the COM-port lock (owner COMLOCK_CAPCMP unless a
// command says otherwise) and give it back on every way out; a failure leaves
// its text in `err`. No Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/DeviceID.h"

namespace kivo {

inline constexpr std::uint16_t kCcRegP510 = 0x0514, kCcRegP511 = 0x0516, kCcRegP512 = 0x0518;
inline constexpr std::uint16_t kCcRegP536 = 0x0548, kCcRegP539 = 0x054E, kCcRegP556 = 0x0570;
inline constexpr std::uint16_t kCcRegP559 = 0x0576, kCcRegP576 = 0x0598, kCcRegP581 = 0x05A2;
inline constexpr std::uint16_t kCcRegServo = 0x005C, kCcRegP208 = 0x0210, kCcRegProtect = 0x050A;
inline constexpr int kCcBurnTimeoutMs = 15000;
inline constexpr int kCcBurnPollAfterMs = 5000;
inline constexpr std::uint16_t kCcBurnDone = 999;
// The largest table or array a file or a drive may give.
inline constexpr int kCcMaxCount = 4096;

inline constexpr int kCacFileCode = 26928;  // 0x6930
inline constexpr int kCacFileVer = 4097;    // 0x1001
inline constexpr int kCacDevR7 = 196612;    // 0x30004

// The window's model. The tables hold nTotCapNo, nTotCmpNo entries; the work
// copy's storage (AryVals) holds the count of its last sizing, nNowArySize its
// recorded length (0 with 800 stored right after the window is made).
struct CAP_CMP_MODEL {
    std::int32_t P5_36 = 0, P5_37 = 0, P5_38 = 1, P5_39 = 8208, P5_76 = 0;
    std::int32_t P5_56 = 50, P5_57 = 0, P5_58 = 1, P5_59 = 6553616;
    std::int32_t P5_10 = 800, P5_11 = 0, P5_12 = 0, P5_13 = 0, P5_81 = 100, P5_82 = 5;
    std::int32_t nTotCapNo = 0, nTotCmpNo = 0, nNowArySize = 0;
    std::vector<std::int32_t> CapVals, CmpVals, AryVals;
    std::int32_t nDrvArySize = 800;
    std::int16_t nEcamStart = 0, nEcamCount = 0;
    DeviceID DevId;
};

// Table sizing: the old storage goes, n zero values come. A negative or too
// large n fails with the routine's text.
bool InitCAPAry(CAP_CMP_MODEL& m, std::int32_t n, std::string& err);
bool InitCMPAry(CAP_CMP_MODEL& m, std::int32_t n, std::string& err);
bool InitDataAry(CAP_CMP_MODEL& m, std::int32_t n, std::string& err);
// The settings of the new-table command and its three tables (1, 1, P5-10 zeros).
void NewCapCmpModel(CAP_CMP_MODEL& m);

// The control words as the window's controls show them.
struct CAP_WORD {
    bool x1 = false, x2 = false, x3 = false;
    int y = 0, z = 0, u = 0;
};
struct CMP_WORD {
    bool x1 = false, x2 = false;
    int y = 0, z = 0, cba = 0;
};
// Composed words have bit 0 (the enable bit) clear.
std::int32_t ComposeP539(const CAP_WORD& w);
std::int32_t ComposeP559(const CMP_WORD& w);
CAP_WORD DecodeP539(std::int32_t word);
CMP_WORD DecodeP559(std::int32_t word);

// A trimmed decimal integer of 32 bits (leading zeros and a sign accepted).
bool CcParseInt(const std::string& text, std::int32_t& out);
// "%03d" and "%010d" as the grids show them.
std::string CcLabel(std::int32_t i);
std::string CcValue(std::int32_t v);

// What a save takes from the window: the edit texts, the control word
// controls (U and CBA as texts), the compare grid's and the data-array
// grid's value column (element k in aryCells[k]).
struct CAC_SAVE_TEXTS {
    std::string p536, p537, p538, p556, p557, p558;
    std::string p510, p511, p512, p513, p581, p582;
    CAP_WORD cap;
    std::string uText;
    CMP_WORD cmp;
    std::string cbaText;
    std::vector<std::string> cmpCells;
    std::vector<std::string> aryCells;
};
// Takes the texts into a copy of `m` and gives it to `m` only when every text
// was a number; otherwise `err` has the save's text and `m` is unchanged.
bool CacTakeTexts(const CAC_SAVE_TEXTS& t, CAP_CMP_MODEL& m, std::string& err);
// The file's text (CR LF lines, an empty line after each section).
std::string CacFileText(const CAP_CMP_MODEL& m);
// Writes the text through a temporary file; the old file stays whole on failure.
bool CacWriteFile(const std::string& path, const CAP_CMP_MODEL& m, std::string& err);
// Reads and checks a file whole; only a good file changes `m` (its fields and
// tables; nDrvArySize stays).
bool CacReadFile(const std::string& path, CAP_CMP_MODEL& m, std::string& err);
bool CacReadText(const std::string& text, CAP_CMP_MODEL& m, std::string& err);

// The area check: the capture and compare start texts, the table counts,
// the e-cam area last fetched and the drive's array size.
struct AREA_CHECK {
    bool ok = true;       // false: a start text was not a number (`text` says why)
    std::string warning;  // the whole warning to append (empty: nothing found)
    std::string text;
};
AREA_CHECK CheckArrayAreas(const std::string& capStart, const std::string& cmpStart, const CAP_CMP_MODEL& m);

// The grid's block commands on the value texts of the elements (vals[k] is
// element k). A refused command changes nothing and gives its text.
bool BlockMoveUp(std::vector<std::string>& vals, const std::string& nText, const std::string& sText,
                 const std::string& eText, std::string& err);
bool BlockMoveDown(std::vector<std::string>& vals, const std::string& nText, const std::string& sText,
                   const std::string& eText, std::string& err);
// Copy (swap false) or swap the source block with the destination block.
bool BlockCopySwap(std::vector<std::string>& vals, bool swap, const std::string& srcS, const std::string& srcE,
                   const std::string& dstS, const std::string& dstE, std::string& err);

// ---- drive transfers ----

// The lock of `owner`, the identity into `dev`, the R7 check (`wrongModel`
// otherwise). On success the lock is held and UnlockCom is the caller's.
bool CcOpenR7(int owner, const std::string& wrongModel, DeviceID& dev, std::string& err);

// The array and its parameters (with `withAreas` also P5-36, P5-38, P5-56,
// P5-58) into `m`; the work copy is replaced only when the whole read succeeded.
bool CcReadDataArray(CAP_CMP_MODEL& m, bool withAreas, std::string& err);

// The values write: `cells` are the value texts of the grid (element k in
// cells[k]). Writes min(nNowArySize, nDrvArySize, P5-10) values; `sizeNote`
// is called with the note when the drive's size differs (the lock is held).
// `written` counts the elements that reached the drive, also on failure.
bool CcWriteDataArray(CAP_CMP_MODEL& m, const std::vector<std::string>& cells,
                      const std::function<void(const std::string&)>& sizeNote, std::int32_t& written, std::string& err);

// The capture (compare) settings, with mode bit 2 also the values from the
// array; `resize` first sizes the table to the amount read. `rangeText` gets
// "(0~size-1)" of the array size read. `m` changes only on success.
bool CcReadCap(CAP_CMP_MODEL& m, int mode, bool resize, std::string& rangeText, std::string& err);
bool CcReadCmp(CAP_CMP_MODEL& m, int mode, bool resize, std::string& rangeText, std::string& err);
// One parameter Pg-ii from a text, then the e-cam area and the array size
// back into `m`. `result` is the line to show (success or failure).
bool CcDownloadPara(CAP_CMP_MODEL& m, int group, int index, const std::string& text, std::string& result);

// The burn: the command pair of [DriveAccess] (refused while unset), the R7
// check, the servo check, then the two words to P2-08.
bool CcBurnStart(DeviceID& dev, std::string& err);
// One completion poll: `done` when P2-08 reads 999.
bool CcBurnPoll(bool& done, std::string& err);

}  // namespace kivo
