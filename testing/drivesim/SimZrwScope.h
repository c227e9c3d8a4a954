// The scope of the newer series on the streaming link as the master drives
// it: the channel selectors (0x0008 CH1, 0x000A CH3, 0x000C CH2, 0x000E CH4,
// two words each) choose each channel's signal, and P3-08 (0x0310) starts
// and stops the stream: low four bits 2 the 8K rate (2K on a T7), 3 the 16K
// rate (4K on a T7, channels 1 and 3 only), a value n * 16 + 1 one row every
// n ms; any other value stops it.
//
// Signals by the selector's low seven bits modulo 4: 0 a position ramp (one
// count per row), 1 a speed sine (amplitude 1000, 800 rows), 2 status bits
// (bit k set while row / 100 has bit k), 3 a square wave (+-1000, 200 rows).
// CH1 with the selector of CH3 (a 32-bit pair) sends the ramp times 1000 as
// one 32-bit value in the bytes of both; CH2 with CH4 the same.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "DriveSim.h"

namespace kivo::sim {

struct ZrwScopeOrder {
    enum What { None, Start, Stop } what = None;
    StreamKind kind = StreamKind::Blocks;
    int channels = 4;
    double rateHz = 0;
    StreamPattern pattern;
};

// Maps P2-30 (0x023C, two words), which the scope sets to 7 while it
// streams and to -7 after, and the channel selectors as plain registers
// where the parameter tables leave them out.
void MapZrwScopeRegisters(CDriveSim& sim);

// What the writes of one request ask of the stream. `reg` reads the drive's
// registers after the writes.
ZrwScopeOrder ZrwScopeAfterWrites(const std::vector<SimWrite>& writes, const SimConfig& cfg,
                                  const std::function<std::uint16_t(std::uint16_t)>& reg);

}  // namespace kivo::sim
