/*
 * Turns a write to P3-08 into an order to start or stop the sample stream, and supplies the
 * functions that compute each channel's value from the row number. The order is built from the
 * registers as they stand after the whole request, so selectors written together with P3-08
 * already count. A request that leaves P3-08 alone yields an order of None.
 */
#include "SimZrwScope.h"

#include <cmath>

namespace kivo::sim {

namespace {

constexpr std::uint16_t kP308 = 0x0310;

std::int32_t Ramp(std::uint64_t row) { return static_cast<std::int32_t>(row); }
std::int32_t Sine(std::uint64_t row) {
    // The modulo comes first, so the sine's argument stays small however long the stream runs; row
    // 200 gives the peak, 1000.
    return static_cast<std::int32_t>(std::lround(1000.0 * std::sin(2.0 * 3.14159265358979 * (row % 800) / 800.0)));
}
std::int32_t Bits(std::uint64_t row) { return static_cast<std::int32_t>((row / 100) & 0xFFFF); }
std::int32_t Square(std::uint64_t row) { return (row / 100) % 2 == 0 ? 1000 : -1000; }
std::int32_t Wide(std::uint64_t row) { return static_cast<std::int32_t>(row * 1000); }

StreamPattern::SignalFn SignalOf(std::uint32_t selector) {
    switch ((selector & 0x7F) % 4) {
    case 0: return Ramp;
    case 1: return Sine;
    case 2: return Bits;
    default: return Square;
    }
}

std::uint32_t Selector(const std::function<std::uint16_t(std::uint16_t)>& reg, std::uint16_t at) {
    // The low word comes first: 0x0001 at `at` and 0x1000 at the next address make 0x10000001.
    return static_cast<std::uint32_t>(reg(at)) | static_cast<std::uint32_t>(reg(static_cast<std::uint16_t>(at + 1)))
                                                     << 16;
}

}  // namespace

void MapZrwScopeRegisters(CDriveSim& sim) {
    sim.SetReg(0x023C, 0);
    sim.SetReg(0x023D, 0);
    // The selectors, where a family's table lacks them (R7S).
    for (std::uint16_t a = 0x0008; a < 0x0010; ++a) sim.SetReg(a, sim.Reg(a));
}

ZrwScopeOrder ZrwScopeAfterWrites(const std::vector<SimWrite>& writes, const SimConfig& cfg,
                                  const std::function<std::uint16_t(std::uint16_t)>& reg) {
    ZrwScopeOrder o;
    if (!cfg.zrw || (cfg.series != 4 && cfg.series != 5 && cfg.series != 8)) return o;
    bool p308 = false;
    for (const SimWrite& w : writes) p308 = p308 || w.addr == kP308;
    if (!p308) return o;
    const std::uint16_t v = reg(kP308);
    const bool t7 = cfg.series == 5;
    // Listed by channel, not by address: CH2 sits at 0x000C, after CH3 at 0x000A. The pair test
    // below relies on this order.
    const std::uint32_t sel[4] = {Selector(reg, 0x0008), Selector(reg, 0x000C), Selector(reg, 0x000A),
                                  Selector(reg, 0x000E)};
    for (int k = 0; k < 4; ++k) o.pattern.signal[k] = SignalOf(sel[k]);
    if (sel[0] == sel[2] && sel[1] == sel[3] && (sel[0] & 0x10000000) != 0) {
        o.pattern.wide = true;
        o.pattern.signal[0] = o.pattern.signal[1] = Wide;
    }
    switch (v & 0x0F) {
    case 2:
        o.what = ZrwScopeOrder::Start;
        o.kind = StreamKind::Blocks;
        o.rateHz = t7 ? 2000 : 8000;
        return o;
    case 3:
        o.what = ZrwScopeOrder::Start;
        o.kind = StreamKind::Pairs;
        o.pattern.wide = false;
        o.rateHz = t7 ? 4000 : 16000;
        return o;
    case 1:
        // The upper bits are the row period in milliseconds: 0x51 gives 5 ms, or 200 rows a
        // second. A plain 1 has period 0 and falls through to Stop, which also avoids dividing by
        // zero.
        if (v >> 4) {
            o.what = ZrwScopeOrder::Start;
            o.kind = StreamKind::Row;
            o.rateHz = 1000.0 / (v >> 4);
            return o;
        }
        break;
    default: break;
    }
    o.what = ZrwScopeOrder::Stop;
    return o;
}

}  // namespace kivo::sim
