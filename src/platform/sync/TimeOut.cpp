#include "platform/sync/TimeOut.h"

#include "platform/sync/Tick.h"

namespace kivo {

void CTimeOut::Start(std::uint32_t intervalMs) {
    interval = intervalMs;
    start = GetTickCount();
    flag = 0;
}

bool CTimeOut::Expired() {
    now = GetTickCount();
    // Unsigned subtraction gives the elapsed time across the wrap as well.
    return static_cast<std::uint32_t>(now - start) >= interval;
}

bool DelayMs(std::uint32_t ms) {
    CTimeOut t;
    t.Start(ms);
    while (!t.Expired()) Sleep(0);
    return true;
}

}  // namespace kivo
