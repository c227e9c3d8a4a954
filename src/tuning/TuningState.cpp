#include "tuning/TuningState.h"

namespace kivo {

std::atomic<std::uint8_t> gGainPanelClosed{1};

}  // namespace kivo
