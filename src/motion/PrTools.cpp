/*
 * Talks to the drive for the path editor and turns the index wizard's texts into path words. The
 * drive functions follow one pattern: take a PrLock, fetch the link, do one register transfer, and
 * return false on failure. Texts that fail a check throw PrInputError instead. The wizard runs in
 * two stages: PrIndexWizard checks everything and builds a plan without touching the set, then
 * PrApplyWizard stores that plan and, on request, downloads it.
 */
#include "motion/PrTools.h"

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Comm_zrw.h"
#include "motion/PrMode_ds.h"
#include "params/Para_ds.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

std::shared_ptr<BASE_COMM> Comm() {
    auto comm = GetComm();
    if (!comm) gLastError = "No connection!";
    return comm;
}

// Returns 64 bits although the text must fit 32, so the wizard's products and sums cannot overflow
// before their range checks.
std::int64_t Number(const std::string& text) {
    std::int32_t v = 0;
    if (!PrStrToInt(text, v)) throw PrInputError(PrNotInteger(text));
    return v;
}

std::string OutOfPaths() { return GetMsg(kPrSection, 35, "Out of max Pr. Path!"); }

// A parameter without a record has no limits to break, so a null `rec` accepts every value.
bool Within(const CPara_Info* rec, std::int64_t v) { return !rec || (v >= rec->GetMin() && v <= rec->GetMax()); }

}  // namespace

std::string DriveFailureText(BASE_COMM* comm) {
    if (!comm) return "No connection!";
    // ErrCode is split by decimal digits: the lowest three are the cause, the millions the link
    // class. For example, 3005016 gives class 3 and cause 16.
    const int cause = comm->ErrCode % 1000;
    const int linkClass = comm->ErrCode / 1000000;
    // The serial link says "no answer byte arrived"; the USB link "the
    // answer failed" with its answer wait timed out.
    constexpr int kUsbAnswerCause = 16, kUsbAnswerTimeOut = 2121072;
    bool silent = linkClass == COMM_CLASS_KIVO && cause == CAUSE_NO_ANSWER;
    if (linkClass == COMM_CLASS_ZRW && cause == kUsbAnswerCause)
        if (const auto* usb = dynamic_cast<const CZRW_COMM*>(comm)) silent = usb->WaitErrCode() == kUsbAnswerTimeOut;
    if (!silent) return gLastError.get();
    return comm->ErrCodeText() + " : " + kNoAnswerText + "\n CMD : " + comm->GetTxText();
}

PrLock::PrLock() : m_held(LockCom(COMLOCK_PR_EDITOR)) {}

PrLock::~PrLock() {
    // A refused lock was never taken, so it must not be released here.
    if (m_held) UnlockCom();
}

bool PrReadPath(PARA_CLASS& set, int n) {
    const PR_PARAM p = PrPathParam(n);
    CPara_Info* d = PrRecord(set, p.group, p.index);
    CPara_Info* a = PrRecord(set, p.group, p.index + 1);
    if (!d || !a) {
        gLastError = "PR#" + std::to_string(n) + " is not in the parameter set!";
        return false;
    }
    // The words land in a local buffer first, so a failed read leaves the set's values as they
    // were. The inner scope gives the port back before the set is changed.
    std::uint16_t w[4] = {};
    {
        const PrLock lock;
        if (!lock) return false;
        const auto comm = Comm();
        if (!comm || !comm->Read_N(PrPathRegister(n), 4, w)) return false;
    }
    // The low register comes first: 0x5678, 0x1234 becomes 0x12345678. The cast before the shift
    // keeps a high word of 0x8000 or more out of signed arithmetic.
    d->SetValue(static_cast<std::int32_t>(w[0] | static_cast<std::uint32_t>(w[1]) << 16));
    a->SetValue(static_cast<std::int32_t>(w[2] | static_cast<std::uint32_t>(w[3]) << 16));
    return true;
}

bool PrReadCommand(int& value) {
    std::uint16_t w[2] = {};
    const PrLock lock;
    if (!lock) return false;
    const auto comm = Comm();
    if (!comm || !comm->Read_N(kPrCommandReg, 2, w)) return false;
    value = static_cast<std::int16_t>(w[0]);
    return true;
}

std::uint16_t PrRunNumber(const std::string& text) {
    const std::int64_t v = Number(text);
    if (v < 0 || v > 0xFFFF) throw PrInputError("'" + text + "' is outside 0..65535");
    return static_cast<std::uint16_t>(v);
}

bool PrRunCommand(std::uint16_t number, bool& servoOff) {
    const PrLock lock;
    if (!lock) return false;
    const auto comm = Comm();
    if (!comm) return false;
    // Asked under the same lock hold as the write that follows. `servoOff` is not assigned when
    // the lock or the link is missing.
    servoOff = !comm->IsServoOn();
    const std::uint16_t w[2] = {number, 0};
    return comm->Write_N(kPrCommandReg, 2, w);
}

bool PrStopCommand() {
    const PrLock lock;
    if (!lock) return false;
    const auto comm = Comm();
    const std::uint16_t w[2] = {static_cast<std::uint16_t>(kPrStopCommand), 0};
    return comm && comm->Write_N(kPrCommandReg, 2, w);
}

bool PrStopIfRunning() {
    // This hold spans both the read and the stop, which each take the lock again, so it relies on
    // LockCom allowing nested holds by the same owner.
    const PrLock lock;
    if (!lock) return false;
    int v = 0;
    if (!PrReadCommand(v)) return false;
    return v < 1 || v > kPrPathCount || PrStopCommand();
}

bool PrWriteValues(std::uint16_t reg, const std::vector<std::int32_t>& values) {
    const PrLock lock;
    if (!lock) return false;
    const auto comm = Comm();
    return comm && comm->Write_N_INT(reg, static_cast<std::uint16_t>(values.size()), values.data());
}

PR_WIZARD_PLAN PrIndexWizard(const PR_WIZARD& w, const PARA_CLASS& set) {
    const std::int64_t s = Number(w.start), p = Number(w.position), k = Number(w.knife);
    // The interval counts the paths skipped between two wizard paths, so 0 gives step 1 and 2
    // gives step 3.
    const std::int64_t t = w.useInterval ? Number(w.interval) + 1 : 1;
    if (k < 1) throw PrInputError(kPrGearError);  // D = P / K
    // Tests the last path's number: S=5, K=10 and interval 6 give 9 * 7 + 5 = 68, which is
    // refused.
    if (s < 1 || t < 1 || (k - 1) * t + s > kPrPathCount) throw PrInputError(OutOfPaths());
    if (!Within(PrRecord(set, 2, 52), p)) throw PrInputError(kPrGearError);
    // Each index is masked to its field's width, so an out-of-range one cannot spill into
    // neighbouring bits. `slow` lands in bit 24 and `auto2` in bit 26.
    const std::uint32_t def =
        static_cast<std::uint32_t>(PR_INDEX) | static_cast<std::uint32_t>(w.ins & 1) << 4 |
        static_cast<std::uint32_t>(w.autoOvlp & 1) << 5 | static_cast<std::uint32_t>(w.dir & 3) << 6 |
        static_cast<std::uint32_t>(w.acc & 0xF) << 8 | static_cast<std::uint32_t>(w.dec & 0xF) << 12 |
        static_cast<std::uint32_t>(w.spd & 0xF) << 16 | static_cast<std::uint32_t>(w.dly & 0xF) << 20 |
        static_cast<std::uint32_t>((w.slow & 1) + 4 * (w.auto2 & 1)) << 24;
    PR_WIZARD_PLAN plan;
    plan.position = p;
    // Integer division drops the remainder: P=100 with K=3 gives steps of 33, so the data are 0,
    // 33 and 66.
    const std::int64_t d = p / k;
    for (std::int64_t i = 0; i < k; ++i) {
        const int n = static_cast<int>(s + i * t);
        const PR_PARAM pp = PrPathParam(n);
        if (!PrRecord(set, pp.group, pp.index) || !PrRecord(set, pp.group, pp.index + 1))
            throw PrInputError("PR#" + std::to_string(n) + " is not in the parameter set!");
        plan.paths.push_back({n, def, static_cast<std::int32_t>(i * d)});
    }
    return plan;
}

bool PrGearFits(const PARA_CLASS& set, const PR_GEAR& gear) {
    // The upper bound matters when the set has no record, since Within then accepts anything and
    // the drive takes 32-bit values.
    return gear.p144 >= 1 && gear.p145 >= 1 && gear.p144 <= INT32_MAX && gear.p145 <= INT32_MAX &&
           Within(PrRecord(set, 1, 44), gear.p144) && Within(PrRecord(set, 1, 45), gear.p145);
}

void PrApplyWizard(PARA_CLASS& set, const PR_WIZARD_PLAN& plan, bool download,
                   const std::function<void(int, bool)>& shown) {
    // The whole plan enters the set before the first write, so after a failed download the failed
    // path and those behind it are still there, marked.
    for (const PR_WIZARD_PATH& w : plan.paths) PrPaste(set, w.path, w.pdef, w.pdat);
    CPrWriter writer(set);
    for (const PR_WIZARD_PATH& w : plan.paths) {
        if (download && !writer.WritePath(w.path))
            throw PrInputError("Write Pr" + std::to_string(w.path) + " failed! \n:" + gLastError.get());
        if (shown) shown(w.path, !download);
    }
}

}  // namespace kivo
