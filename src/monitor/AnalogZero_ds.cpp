#include "monitor/AnalogZero_ds.h"

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

class ZeroLock {
public:
    bool Take(std::string& error) {
        held_ = LockCom(COMLOCK_ANALOG);
        if (!held_) error = gLastError.get();
        return held_;
    }
    ~ZeroLock() {
        if (held_) UnlockCom();
    }

private:
    bool held_ = false;
};

constexpr std::uint16_t kRegP2_08 = 0x0208;

}  // namespace

bool ReadZeroOffsets(DeviceID& dev, ZERO_OFFSETS& out, std::string& error) {
    out = {};
    ZeroLock lock;
    if (!lock.Take(error)) return false;
    const auto comm = GetComm();
    DeviceID fresh;
    if (!comm->GetDeviceCode(&fresh)) return true;
    dev = fresh;
    out.identified = true;
    if (dev.DeviceTypeCode() != DEV_T) return true;
    out.zeroable = true;
    std::uint16_t w = 0;
    if (!comm->Read_N(kRegSpeedOffset, 1, &w)) {
        error = gLastError.get();
        return false;
    }
    out.speed = static_cast<std::int16_t>(w);
    if (!comm->Read_N(kRegTorqueOffset, 1, &w)) {
        error = gLastError.get();
        return false;
    }
    out.torque = static_cast<std::int16_t>(w);
    return true;
}

bool SendZeroCommand(DeviceID& dev, std::uint16_t command, std::string& error) {
    ZeroLock lock;
    if (!lock.Take(error)) return false;
    const auto comm = GetComm();
    DeviceID fresh;
    if (!comm->GetDeviceCode(&fresh)) {
        error = gLastError.get();
        return false;
    }
    dev = fresh;
    if (dev.DeviceTypeCode() != DEV_T) {
        error = GetFormMsg("AnalogZero_F", 5, "Not KIVO-T Series! Can't work!");
        return false;
    }
    std::uint16_t guard = 0;
    if (!ReadDriveAccessWord(kZeroGuardWordKey, guard)) {
        error = gLastError.get();
        return false;
    }
    if (!comm->Write_1(kRegP2_08, guard) || !comm->Write_1(kRegZeroCommand, command)) {
        error = gLastError.get();
        return false;
    }
    return true;
}

}  // namespace kivo
