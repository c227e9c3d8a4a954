// Time-out object on the 32-bit millisecond tick, and a short busy wait.
//
// Intervals are measured as unsigned 32-bit differences of GetTickCount(),
// so a time-out that runs across the tick's wrap (about every 49.7 days)
// ends after its interval like any other.
#pragma once

#include <cstdint>

namespace kivo {

class CTimeOut {
public:
    CTimeOut() = default;
    // Starts (or restarts) the time-out: it expires `intervalMs` from now.
    void Start(std::uint32_t intervalMs);
    // True once at least the interval has passed since Start.
    bool Expired();

    std::uint32_t start = 0;     // tick at Start
    std::uint32_t now = 0;       // tick at the last Expired
    std::uint32_t interval = 0;  // ms
    std::uint8_t flag = 0;       // free for the owner; cleared by the constructor and Start
};

// Waits `ms` milliseconds by polling a CTimeOut (giving up the time slice
// between polls rather than sleeping). Always true; 0 returns at the first poll.
bool DelayMs(std::uint32_t ms);

}  // namespace kivo
