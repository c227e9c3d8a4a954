// The frequency-response measurement of the R7 and T7 on the streaming link:
// the registers the preparation reads and writes (P0-46 with the servo-on
// bit that P2-30 := 1 sets and P2-30 := -1 clears, P2-47, P5-01, 0xFF00 and
// 0xFF02, H2-08 and H2-28..H2-34, P2-31, P2-32 and the gain parameters of
// the window's panel; on a T7 also the bar-code mailbox H2-18,
// H2-20..H2-22 over a fixed bar code, which the R7 keeps behind its encoder
// unlock, SimTools.h), and the sweep.
//
// With H2-28 at 3 or 7, P3-08 := 2 streams the sweep instead of the scope
// signals: channel 2 is the excitation, a sum of cosines on every frequency
// line from H2-31 to H2-32 Hz that repeats every H2-33 rows (a power of two
// from 256 to 2^22, else 4096), and channel 1 the speed of a known plant,
// an inertia crossing 0 dB at 50 Hz behind a resonance,
// (w50 / s) * fn^2 / (s^2 + 2 zeta fn s + fn^2), in its steady state, both as 32-bit
// values, at 8000 (R7) or 4000 (T7) rows a second. The spectra of the two
// channels over whole periods give the plant's response exactly.
#pragma once

#include <atomic>
#include <complex>
#include <cstdint>
#include <thread>
#include <vector>

#include "DriveSim.h"

namespace kivo::sim {

class CRegisterMap;
struct ZrwScopeOrder;

// The plant's response at f Hz.
std::complex<double> SweepPlantResponse(const SimConfig& cfg, double f);

// Maps the registers above as plain ones where the family's table has none.
void MapSysDistRegisters(CDriveSim& sim);

// After the writes of one request (the drive's lock held): the servo bit,
// the T7 mailbox, and the sweep in place of the scope stream `order`.
void SysDistAfterWrites(const std::vector<SimWrite>& writes, const SimConfig& cfg, CRegisterMap& regs,
                        ZrwScopeOrder& order);

// Once per stream, after `packets` sample packets, an answer nobody asked
// for takes a packet's slot (its rows are lost), as a drive's status
// answer does in the middle of a capture.
class CSimStatusPacket {
public:
    CSimStatusPacket(CDriveSim& sim, int packets);
    ~CSimStatusPacket();
    CSimStatusPacket(const CSimStatusPacket&) = delete;
    CSimStatusPacket& operator=(const CSimStatusPacket&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kivo::sim
