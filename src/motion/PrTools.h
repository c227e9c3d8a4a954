// The path editor's direct work with the drive: one path read back, the PR
// command P5-07 (run a path, stop, what runs now), the index position P2-52,
// and the index-position wizard that fills a run of INDEX paths. Every drive
// access holds the COM-port lock of the path editor (owner 0x20C) for its
// own length. No window code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "motion/PrWords.h"

namespace kivo {

class PARA_CLASS;

inline constexpr std::uint16_t kPrCommandReg = 0x050E;   // P5-07
inline constexpr std::uint16_t kPrIndexPosReg = 0x0268;  // P2-52
inline constexpr std::uint16_t kPrGearReg = 0x0158;      // P1-44, P1-45
inline constexpr std::int32_t kPrStopCommand = 1000;
inline constexpr const char* kPrGearError = "Gear A or Gear B or P2-52 Input error!";

class BASE_COMM;

// The text of a request to the drive that failed, from the link's last
// failure (gLastError): when the request went out and its answer did not
// come in time, it says that the drive did not answer and shows the request
// alone (no earlier answer passes for this one's).
std::string DriveFailureText(BASE_COMM* comm);
inline constexpr const char* kNoAnswerText = "The drive did not answer!";

// Holds the COM-port lock of the path editor while it lives (when LockCom
// took it; its refusal is in gLastError).
class PrLock {
public:
    PrLock();
    ~PrLock();
    PrLock(const PrLock&) = delete;
    PrLock& operator=(const PrLock&) = delete;
    explicit operator bool() const { return m_held; }

private:
    bool m_held;
};

// Reads path n's two words from the drive into the set's current values
// (the modified marks stay). False with the reason in gLastError.
bool PrReadPath(PARA_CLASS& set, int n);

// What P5-07 reads (its first register as a signed 16-bit number): the path
// running now. False (nothing read) when the lock or the read fails.
bool PrReadCommand(int& value);

// The path number of a Run text: a trimmed integer 0..65535. Throws
// PrInputError with the reason.
std::uint16_t PrRunNumber(const std::string& text);
// Writes `number` to P5-07 (2 registers: number, 0). `servoOff` tells whether
// the drive's servo was off (the command is sent all the same). False with
// gLastError.
bool PrRunCommand(std::uint16_t number, bool& servoOff);
// Writes the stop command 1000 to P5-07. False with gLastError.
bool PrStopCommand();
// The stop command when P5-07 reads a path number (1..63), so that a path
// that is still running does not go on unattended; true when nothing had to
// be done or the stop was written.
bool PrStopIfRunning();

// Writes 32-bit values to consecutive parameters from register `reg`
// (1 to 4 of them). False with gLastError.
bool PrWriteValues(std::uint16_t reg, const std::vector<std::int32_t>& values);

// ---- the index-position wizard ----
struct PR_WIZARD {
    std::string start = "1", position = "100000", knife = "10";  // S, P and K
    bool useInterval = false;
    std::string interval = "0";
    // Item indexes of the option and table controls.
    int ins = 0, autoOvlp = 0, dir = 0, acc = 0, dec = 0, spd = 0, dly = 0, slow = 0, auto2 = 0;
};
struct PR_WIZARD_PATH {
    int path = 0;
    std::uint32_t pdef = 0;
    std::int32_t pdat = 0;
};
struct PR_WIZARD_PLAN {
    std::vector<PR_WIZARD_PATH> paths;  // K paths from S, step t
    std::int64_t position = 0;          // P
};
// The paths the wizard gives: every one the same INDEX definition word, the
// data i * (P / K). Refused (PrInputError, nothing decided yet) when a number
// is no number, K is below 1, S below 1 (PR#00 is the homing word), the
// interval negative or the last path beyond PR#63 (message 35), or P does not
// fit P2-52 (its definition in `set` when there is one).
PR_WIZARD_PLAN PrIndexWizard(const PR_WIZARD& w, const PARA_CLASS& set);

// The electronic gear P1-44 / P1-45 for the index position: empty when the
// gear is no gear or does not fit the definitions of P1-44 and P1-45 in `set`.
struct PR_GEAR {
    std::int64_t p144 = 0, p145 = 0;
};
bool PrGearFits(const PARA_CLASS& set, const PR_GEAR& gear);

// Puts the plan's paths into the set, marked. With `download` each path's two
// words are written to the drive first and its marks cleared after the write;
// a failed write stops there (throws PrInputError "Write Pr<p> failed! \n:"
// and the reason; the paths before it stay written). `shown` is told each
// path and whether it is still marked.
void PrApplyWizard(PARA_CLASS& set, const PR_WIZARD_PLAN& plan, bool download,
                   const std::function<void(int path, bool marked)>& shown);

}  // namespace kivo
