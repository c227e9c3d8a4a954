/*
 * Inverts the enable bit of a control word and writes a compare table into the drive's data array.
 * Each command opens the drive with CcOpenR7, which takes the port lock and identifies the model,
 * and an Unlock object then holds that lock to the end. Write sends the registers and builds the
 * error text.
 */
#include "motion/CapCmp_Transfer.h"

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "motion/CapCmp_ds.h"
#include "motion/PrTools.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

std::string WrongModel() { return GetMsg("LoadMessage", 2, "The Servo Drive connected is NOT a KIVO-R7!"); }

// Gives back the lock that CcOpenR7 took.
struct Unlock {
    ~Unlock() { UnlockCom(); }
};

bool Write(std::uint16_t reg, std::vector<std::uint16_t> w, const std::string& fail, std::string& err) {
    const auto comm = GetComm();
    if (comm && comm->Write_N(reg, static_cast<std::uint16_t>(w.size()), w.data())) return true;
    err = fail + DriveFailureText(comm.get());
    return false;
}

std::uint16_t Lo(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFF); }
std::uint16_t Hi(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16); }

}  // namespace

bool CcToggleEnable(std::uint16_t reg, const std::string& name, DeviceID& dev, std::int32_t& word, std::string& err) {
    if (!CcOpenR7(COMLOCK_CAPCMP, WrongModel(), dev, err)) return false;
    // Made only after CcOpenR7 succeeded, since that call gives the lock back itself when it
    // fails.
    const Unlock unlock;
    std::uint16_t w[2] = {0, 0};
    const auto comm = GetComm();
    if (!comm || !comm->Read_N(reg, 2, w)) {
        err = "Read " + name + " failed! \n" + DriveFailureText(comm.get());
        return false;
    }
    // 8208 becomes 8209, and the next call makes it 8208 again.
    w[0] ^= 1u;
    if (!Write(reg, {w[0], w[1]}, "Wrtie P" + name + " CMP CMD failed! \n", err)) return false;
    word = static_cast<std::int32_t>(static_cast<std::uint32_t>(w[1]) << 16 | w[0]);
    return true;
}

bool CcWriteCmpArray(std::int32_t start, const std::vector<std::int32_t>& vals, DeviceID& dev, std::string& err) {
    if (!CcOpenR7(COMLOCK_CAPCMP, WrongModel(), dev, err)) return false;
    const Unlock unlock;
    if (!Write(kCcRegP511, {Lo(start), 0}, "Wrtie P5-56 CMP start addr. failed! \n", err)) return false;
    const std::string fail = "Write Compare Array Data failed! \n";
    const std::size_t n = vals.size();
    // The start is written once and the values all go to the same register, so their order alone
    // places them. A failure leaves the earlier pairs written.
    for (std::size_t j = 0; j + 1 < n; j += 2)
        if (!Write(kCcRegP512, {Lo(vals[j]), Hi(vals[j]), Lo(vals[j + 1]), Hi(vals[j + 1])}, fail, err)) return false;
    return n % 2 == 0 || Write(kCcRegP512, {Lo(vals[n - 1]), Hi(vals[n - 1])}, fail, err);
}

}  // namespace kivo
