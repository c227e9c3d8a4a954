// The cam editor's drive commands without a display: the table and the cam
// parameters to and from an R7, the engage word, the EEPROM burn. Each
// command takes the COM-port lock (owner COMLOCK_TOOL_FORMS) and gives it back
// on every way out; a failure leaves its text in `err` (the texts are the
// ones the editor shows, without the editor's own prefix).
//
//   P5-10 0x0514 array size         P5-81 0x05A2 table start ... P5-92 0x05B8
//   P5-11 0x0516 array address      P5-88 0x05B0 engage word (X bits 0-3,
//   P5-12 0x0518 array window             Y 4-7, Z 8-11, U 12-15, BA 16-23,
//   P5-19 0x0526 scale                    S 28-31 engaged, read only)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ecam/CamEdit.h"
#include "link/DeviceID.h"

namespace kivo {

inline constexpr std::uint16_t kCamRegP510 = 0x0514, kCamRegP511 = 0x0516, kCamRegP512 = 0x0518;
inline constexpr std::uint16_t kCamRegP519 = 0x0526, kCamRegP581 = 0x05A2, kCamRegP588 = 0x05B0;
inline constexpr std::uint16_t kCamRegP589 = 0x05B2, kCamRegP592 = 0x05B8;
inline constexpr std::uint16_t kCamRegServo = 0x005C, kCamRegP208 = 0x0210, kCamRegProtect = 0x050A;
inline constexpr std::uint16_t kCamP519Number = 0x0513;
inline constexpr std::uint16_t kCamBurnDone = 999;
inline constexpr int kCamBurnTimeoutMs = 15000;
inline constexpr int kCamBurnPollAfterMs = 5000;

// The opening of every command: the lock, the identity, the R7 check. On
// success the lock is held (UnlockCom is the caller's); on failure it is not.
bool CamOpenDrive(DeviceID& dev, std::string& err);

// Values from the array address the drive holds in P5-11: two per 4-register
// transfer, an odd last one alone.
bool CamWriteTable(const std::vector<std::int32_t>& values, std::string& err);
bool CamReadTable(std::int32_t count, std::vector<std::int32_t>& values, std::string& err);

// Whether `count` values from `start` fit an array of `size`.
bool CamTableFits(std::int64_t start, std::int64_t count, std::int64_t size);
std::string CamFitText(std::int32_t size);

struct CamDownloadParts {
    bool table = true, par = true, engage = true;
};
// The whole download. `para` as the step checks filled it; `pY` the table.
bool CamDownloadAll(const CamParaArray& para, const std::vector<std::int32_t>& pY, CamDownloadParts parts,
                    DeviceID& dev, std::string& err);

// Step 1: start, N, (M, P when `withMP`), P5-19 = 10^(6 - scaleIndex), table.
struct CamStep1Data {
    std::int32_t start = 0, n = 0, m = 0, p = 0;
    bool withMP = false;
    int scaleIndex = 0;
    std::vector<std::int32_t> pY;
};
bool CamDownloadStep1(const CamStep1Data& d, DeviceID& dev, std::string& err);
// Reads step 1's texts: the start, N, M and P, and the points of the grid.
bool CamReadStep1(const CamGridTexts& grid, const CamStepTexts& t, bool withMP, int scaleIndex, CamStep1Data& d,
                  std::string& err);

// Step 2: (M, P when `withMP`), P5-85..87, P5-90, P5-91, P5-19 by its definition.
struct CamStep2Data {
    std::int32_t m = 0, p = 0, p585 = 0, p586 = 0, p587 = 0, p590 = 0, p591 = 0;
    bool withMP = false;
    double p519 = 1;
};
bool CamReadStep2(const CamStepTexts& t, const std::string& p519Text, bool withMP, CamStep2Data& d, std::string& err);
// P5-19 as the drive takes it: the value scaled by the decimals of its
// definition word ATTR_708; false when the definition is read only (nothing
// to write) or the result does not fit 32 bits (`err` says so).
bool CamScaleP519(double value, std::uint16_t attr708, std::int32_t& out, std::string& err);
bool CamDownloadStep2(const CamStep2Data& d, DeviceID& dev, std::string& err);

// Step 3: P5-88 as composed; P5-89 when the distance box is checked and P5-92
// when its option is "return to LEAD".
bool CamDownloadStep3(const CamStep3& s3, const std::string& p589Text, const std::string& p592Text, DeviceID& dev,
                      std::string& err);

// The upload into scratch fields: the window takes them only on success.
struct CamUploadData {
    CamParaArray para{};
    std::vector<std::int32_t> pY;
    bool camOn = false;
};
bool CamUpload(DeviceID& dev, CamUploadData& out, std::string& err);
// The step 3 boxes that an engage word stands for.
CamStep3 CamStep3FromP588(std::int32_t p588, const CamStep3& before);

// The engage monitor: P5-88 (no lock held afterwards).
bool CamReadP588(std::int32_t& p588, std::string& err);
// RUN/STOP: X inverted (on: 1), S cleared; the word written is returned.
bool CamToggleRun(std::int32_t& written, std::string& err);

// The table from the drive's data array, read into `values` (nothing else
// changes): the capture area (P5-36 start, P5-38 amount, more than 6 values)
// or `count` values (6..721) from `address`. Both check the stretch against
// P5-10 before the first read; `capInfo` gets the capture area's line.
bool CamReadFromCapture(DeviceID& dev, std::vector<std::int32_t>& values, std::string& capInfo, std::string& err);
bool CamReadFromArray(std::int32_t address, std::int32_t count, DeviceID& dev, std::vector<std::int32_t>& values,
                      std::string& err);

// The burn: servo check, then the two command words of [DriveAccess]
// (kEepromBurnWord1Key, kEepromBurnWord2Key) to P2-08. Refused while they are unset.
bool CamBurnStart(DeviceID& dev, std::string& err);
// One completion poll: `done` when P2-08 reads 999.
bool CamBurnPoll(bool& done, std::string& err);

// A failed exchange with the drive: counted, and its text (`text` and the
// link's reason) returned.
std::string CamLinkFailure(const std::string& text);
// Failed exchanges with the drive so far: a command that raised the count
// failed on the link.
std::uint64_t CamLinkFailures();
// After a command failed on the link, the longest wait for the link to say
// its port vanished (AwaitLinkLossSaid), well above the reader's pause after
// a failed read.
inline constexpr int kCamLossVerdictMs = 2000;

// The link's state when a drive command starts.
struct CamDriveCall {
    CamDriveCall();
    CamDriveCall(bool said, std::uint64_t failures) : lossSaid(said), linkFailures(failures) {}
    bool lossSaid;
    std::uint64_t linkFailures;
};
// A drive command's failure: shown in its own box, unless the port vanished
// during the command (which the main window says in its box); then the text
// goes to the error pane (and gLastError).
void CamSayFailure(const std::string& text, const CamDriveCall& start);

}  // namespace kivo
