#include "shell/DevFlags.h"

namespace kivo {

std::atomic<std::uint8_t> gDbgScopeBuf{0};
std::atomic<std::uint8_t> gBurnMenu{0};
std::atomic<std::uint8_t> gParaToolMenu{0};
std::atomic<std::uint8_t> gCfgFromDB{0};
std::atomic<std::uint8_t> gCtlPanelEnable{0};
std::atomic<std::uint8_t> gFftSupport{0};
std::atomic<std::uint8_t> gP230Enable{0};
std::atomic<std::uint8_t> gDsp1kTrigger{0};

}  // namespace kivo
