// Flags of the gain tuning window that its control panel sets and other
// windows and threads read. The two-position test's flags and the scope's
// arm delay are the scope's (scope/GainHooks.h), which the window shares.
#pragma once

#include <atomic>
#include <cstdint>

#include "scope/GainHooks.h"

namespace kivo {

extern std::atomic<std::uint8_t> gGainPanelClosed;  // 1 at start; 0 while the control panel is open

}  // namespace kivo
