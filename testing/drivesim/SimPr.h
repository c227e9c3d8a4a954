// The position-register side of the R7 (firmware 1025 and later): the path
// words P6-00..P7-27, the speed and time tables, the global and homing
// settings of the paths. Rows added to the R7's table by CRegisterMap::Build.
#pragma once

#include <cstdint>
#include <vector>

#include "SimRegisters.h"

namespace kivo::sim {

// The oldest R7 firmware that has the path tables.
constexpr std::int32_t kR7PrFirmware = 1025;

// Appends the path parameters of an R7 of `firmware` to `params` (rows whose
// group and index are already there are left out); nothing for another series
// or an older firmware.
void AppendPrParams(int series, std::int32_t firmware, std::vector<ParamDef>& params);

}  // namespace kivo::sim
