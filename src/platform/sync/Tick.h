// Millisecond tick and sleep.
//
// GetTickCount() counts milliseconds of the monotonic clock in 32 bits and
// wraps to 0 after 0xFFFFFFFF (about 49.7 days), so code that measures
// intervals must subtract ticks as unsigned numbers, as it always had to.
#pragma once

#include <cstdint>

namespace kivo {

std::uint32_t GetTickCount();
// Adds `offset` to every later GetTickCount() result (modulo 2^32), so a
// test can put the tick just below the wrap. 0 restores the plain tick.
void SetTickOffsetForTest(std::uint32_t offset);
// Sleeps at least `ms` milliseconds; 0 gives up the rest of the time slice.
void Sleep(std::uint32_t ms);

}  // namespace kivo
