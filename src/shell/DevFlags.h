// Program-wide developer switches, set from the developer options dialog
// (Ctrl+Alt+G in the main window). They live only in memory for the run and
// are 0 at start. `gShowHidden` belongs to the parameter worker
// (params/ParaThread.h).
#pragma once

#include <atomic>
#include <cstdint>

namespace kivo {

extern std::atomic<std::uint8_t> gDbgScopeBuf;     // the scope window's debug buffer
extern std::atomic<std::uint8_t> gBurnMenu;        // the "Hidden Functions" menu
extern std::atomic<std::uint8_t> gParaToolMenu;    // the "Para. Cfg. Tool" menu item
extern std::atomic<std::uint8_t> gCfgFromDB;       // definitions from Para_Cfg.DB (1) or CfgAll.cfi (0)
extern std::atomic<std::uint8_t> gCtlPanelEnable;  // tuning control panel below firmware 1010
extern std::atomic<std::uint8_t> gFftSupport;      // FFT analyser below firmware 1010
extern std::atomic<std::uint8_t> gP230Enable;      // tuning functions up to firmware 1011
extern std::atomic<std::uint8_t> gDsp1kTrigger;    // drive-side scope trigger below firmware 1012

}  // namespace kivo
