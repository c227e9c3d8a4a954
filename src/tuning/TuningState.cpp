#include "tuning/TuningState.h"

namespace kivo {

std::atomic<std::uint8_t> gGainPanelClosed{1};
std::atomic<std::uint8_t> gPrTestRunning{0};
std::atomic<std::uint8_t> gPrPoint1Taught{0};
std::atomic<std::uint8_t> gPrPoint2Taught{0};
std::atomic<int> gScopeArmDelayMs{30};

}  // namespace kivo
