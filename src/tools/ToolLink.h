// The drive access of the developer tools: the COM-port lock held for one
// command, and register reads and writes on gComm whose failure leaves the
// link's text. No window code.
#pragma once

#include <cstdint>
#include <string>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/DeviceID.h"
#include "shell/Globals.h"

namespace kivo {

class CToolLock {
public:
    explicit CToolLock(int owner) : m_held(LockCom(owner)) {}
    ~CToolLock() {
        if (m_held) UnlockCom();
    }
    CToolLock(const CToolLock&) = delete;
    CToolLock& operator=(const CToolLock&) = delete;
    explicit operator bool() const { return m_held; }

private:
    bool m_held;
};

inline bool ToolWrite(std::uint16_t reg, std::uint16_t value, std::string& error) {
    if (GetComm()->Write_1(reg, value)) return true;
    error = gLastError.get();
    return false;
}

inline bool ToolRead(std::uint16_t reg, std::uint16_t count, std::uint16_t* out, std::string& error) {
    if (GetComm()->Read_N(reg, count, out)) return true;
    error = gLastError.get();
    return false;
}

// Whether the connected drive is of a 32-bit family (R7, T7, K, R7S), whose
// registers the tools address; the 16-bit families keep other parameters
// there. Asks the drive; false with the reason in `error`.
bool ToolWideDrive(std::string& error);

}  // namespace kivo
