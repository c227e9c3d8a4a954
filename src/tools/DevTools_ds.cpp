#include "tools/DevTools_ds.h"

#include "params/ParaJobParts.h"
#include "platform/text/TextUtil.h"
#include "shell/IniSettings.h"
#include "tools/ToolLink.h"

namespace kivo {

bool ToolWideDrive(std::string& error) {
    DeviceID d;
    if (!GetComm()->GetDeviceCode(&d)) {
        error = gLastError.get();
        return false;
    }
    if (d.series == 4 || d.series == 5 || d.series == 6 || d.series == 8) return true;
    error = "This command works on the 32-bit drives (R7, T7, K, R7S) only; the connected drive is another family.";
    return false;
}

bool H215Value(const std::string& text, std::uint16_t& value, std::string& error) {
    const auto v = DecimalInteger(Trim(text));
    if (!v) {
        error = "'" + Trim(text) + "' is not a valid integer value";
        return false;
    }
    value = static_cast<std::uint16_t>(static_cast<std::uint64_t>(*v) & 0xFFFF);
    return true;
}

namespace {

// The unlock pair and the internal-access code, all three set.
bool AccessWords(std::uint16_t& code, std::string& error) {
    std::uint16_t w = 0;
    if (!ReadDriveAccessWord(kUnlockWord1Key, w) || !ReadDriveAccessWord(kUnlockWord2Key, w) ||
        !ReadDriveAccessWord(kInternalAccessKey, code)) {
        error = gLastError.get();
        return false;
    }
    return true;
}

}  // namespace

bool CDevToolsDrive::ForceServo(bool on, std::string& error) {
    CToolLock lock(COMLOCK_DEV_TOOLS);
    if (!lock) {
        error = gLastError.get();
        return false;
    }
    if (!ToolWideDrive(error)) return false;
    if (!ToolWrite(kRegP2_15, on ? 1 : 0xFFFF, error)) return false;
    m_forced = on;
    return true;
}

bool CDevToolsDrive::Svpwm(const std::string& h215Text, std::string& error) {
    std::uint16_t value = 0;
    if (!H215Value(h215Text, value, error)) return false;
    std::uint16_t code = 0;
    if (!AccessWords(code, error)) return false;
    CToolLock lock(COMLOCK_DEV_TOOLS);
    if (!lock) {
        error = gLastError.get();
        return false;
    }
    if (!ToolWideDrive(error)) return false;
    parajob::AccessUnlock access(*GetComm(), true);
    bool ok = access.Unlock() && GetComm()->Write_1(REG_P2_08, code);
    std::uint16_t mode = 0;
    if (ok && !m_modeSaved) ok = GetComm()->Read_N(kRegH2_17, 1, &mode);
    if (ok && !m_modeSaved) {
        m_mode = mode;
        m_modeSaved = true;
    }
    ok = ok && GetComm()->Write_1(kRegH2_15, value) && GetComm()->Write_1(kRegH2_17, kSvpwmMode);
    if (ok) {
        m_accessOpen = true;  // the test runs: closed when the page is closed
        return true;
    }
    error = gLastError.get();
    if (access.Owed()) {
        access.Relock();
        m_accessOpen = false;
    }
    return false;
}

bool CDevToolsDrive::ClearAle13(std::string& error) {
    CToolLock lock(COMLOCK_DEV_TOOLS);
    if (!lock) {
        error = gLastError.get();
        return false;
    }
    if (!ToolWideDrive(error)) return false;
    std::uint16_t w[6] = {};
    if (!ToolRead(kRegP2_15, 6, w, error)) return false;
    for (int i = 0; i < 6; i += 2) w[i] |= kAle13Bit;
    if (GetComm()->Write_N(kRegP2_15, 6, w)) return true;
    error = gLastError.get();
    return false;
}

bool CDevToolsDrive::Reset(std::string& error) {
    CToolLock lock(COMLOCK_DEV_TOOLS);
    if (!lock) {
        error = gLastError.get();
        return false;
    }
    if (!ToolWideDrive(error)) return false;
    return ToolWrite(REG_P2_08, kResetCommand, error);
}

bool CDevToolsDrive::Restore(std::string& error) {
    if (!m_forced && !m_modeSaved && !m_accessOpen) return true;
    CToolLock lock(COMLOCK_DEV_TOOLS);
    if (!lock) {
        error = gLastError.get();
        return false;
    }
    bool ok = true;
    if (m_forced) {
        ok = ToolWrite(kRegP2_15, 0xFFFF, error);
        if (ok) m_forced = false;
    }
    if (m_modeSaved || m_accessOpen) {
        std::uint16_t code = 0;
        if (!AccessWords(code, error)) return false;
        parajob::AccessUnlock access(*GetComm(), true);
        bool step = access.Unlock() && GetComm()->Write_1(REG_P2_08, code);
        if (step && m_modeSaved) step = GetComm()->Write_1(kRegH2_17, m_mode);
        if (!step) error = gLastError.get();
        if (access.Owed() && !access.Relock() && step) {
            error = gLastError.get();
            step = false;
        }
        if (step) m_modeSaved = m_accessOpen = false;
        ok = ok && step;
    }
    return ok;
}

}  // namespace kivo
