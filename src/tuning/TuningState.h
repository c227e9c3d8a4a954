// Flags of the gain tuning window that its control panel sets and other
// windows and threads read.
#pragma once

#include <atomic>
#include <cstdint>

namespace kivo {

extern std::atomic<std::uint8_t> gGainPanelClosed;  // 1 at start; 0 while the control panel is open
extern std::atomic<std::uint8_t> gPrTestRunning;    // the two-position test runs
extern std::atomic<std::uint8_t> gPrPoint1Taught;   // test position 1 was taught
extern std::atomic<std::uint8_t> gPrPoint2Taught;   // test position 2 was taught
// Delay in ms after arming that the capture thread (and the two-position
// test start) waits when above 0; the gain window's hidden Edit1.
extern std::atomic<int> gScopeArmDelayMs;

}  // namespace kivo
