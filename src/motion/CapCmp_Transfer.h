// The capture/compare page's own drive commands beside the model's
// transfers (CapCmp_ds.h): the enable switches of P5-39 and P5-59 and the
// write of the compare table into the drive's data array. Both identify an
// R7 under the COM-port lock (owner COMLOCK_CAPCMP) before they write, and
// give the lock back on every way out. No Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/DeviceID.h"

namespace kivo {

// Inverts bit 0 of the control word at `reg` (P5-39 0x054E or P5-59 0x0576;
// `name` "5-39" or "5-59" for the texts). `word` gets the word written, and
// only once the write went through.
bool CcToggleEnable(std::uint16_t reg, const std::string& name, DeviceID& dev, std::int32_t& word, std::string& err);

// Writes `vals` into the data array from element `start` (P5-11 := the low
// 16 bits of start, then two values per 4-register write to P5-12, an odd
// last one alone).
bool CcWriteCmpArray(std::int32_t start, const std::vector<std::int32_t>& vals, DeviceID& dev, std::string& err);

}  // namespace kivo
