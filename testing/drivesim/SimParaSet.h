// Parameters of the 32-bit families whose values are word-coded: the mapping
// pairs of P0, the CANopen word P3-09 and the motion words of P5 (capture,
// compare, cam, homing and their neighbours), as the single-parameter dialog
// edits them.
#pragma once

#include <span>

#include "SimRegisters.h"

namespace kivo::sim {

std::span<const ParamDef> ParaSetRows();

}  // namespace kivo::sim
