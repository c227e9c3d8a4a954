// Parameters of the 32-bit families whose values are word-coded: the mapping
// pairs of P0, the CANopen word P3-09 and the motion words of P5 (capture,
// compare, cam, homing and their neighbours), as the single-parameter dialog
// edits them.
#pragma once

#include <span>

#include "SimRegisters.h"

namespace kivo::sim {

std::span<const ParamDef> ParaSetRows();
// An R7 with the set-up wizard's parameters up to P1-55 and P2-62 (as a T7
// has them; SimConfig::wizardParams).
std::span<const ParamDef> WizardRows();

}  // namespace kivo::sim
