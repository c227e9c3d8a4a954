/*
 * Adds a frequency sweep and a bar code readout to the simulated drive. After register writes,
 * SysDistAfterWrites updates the registers that depend on them and, when a block stream starts in
 * a sweep mode, swaps its two signals for one precomputed period of excitation and speed. Both
 * come from the same spectral lines, the speed weighted with SweepPlantResponse, so their ratio
 * gives back the modelled plant. CSimStatusPacket works apart from this, with a thread that
 * watches the stream and injects one reply fault into each one it sees start.
 */
#include "SimSysDist.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>

#include "SimRegisters.h"
#include "SimZrwScope.h"

namespace kivo::sim {

namespace {

// Group byte high, twice the parameter index low, since each parameter takes two registers: index
// 46 gives 0x5C.
constexpr std::uint16_t kP0_46 = 0x005C, kP2_30 = 0x023C, kH2_18 = 0xFE24, kH2_20 = 0xFE28, kH2_21 = 0xFE2A,
                        kH2_22 = 0xFE2C, kH2_28 = 0xFE38, kH2_31 = 0xFE3E, kH2_32 = 0xFE40, kH2_33 = 0xFE42;
constexpr char kT7BarCode[17] = "T7SIM-0000012345";

// The high word sits at a + 1. It is widened to unsigned before the shift, so negative values come
// through intact.
std::int32_t Get32(const CRegisterMap& regs, std::uint16_t a) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(regs.Get(static_cast<std::uint16_t>(a + 1))) << 16 |
                                     regs.Get(a));
}

// One period of both channels.
struct SweepTable {
    std::vector<std::int32_t> speed, excitation;
};

// In-place radix-2 transform of a power-of-two length (sign +1: inverse
// direction, unscaled).
void Transform(std::vector<std::complex<double>>& a, int sign) {
    const std::size_t n = a.size();
    // Puts the elements in bit-reversed order, which the in-place passes below need; with 8
    // elements, 1 and 4 change places. The test i < j swaps each pair once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins pairs of half-length transforms into one of length len.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, sign * 2 * std::numbers::pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> z = 1;
            for (std::size_t k = 0; k < len / 2; ++k, z *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * z;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

std::shared_ptr<const SweepTable> BuildSweep(const SimConfig& cfg, double fs, int period, double f0, double f1) {
    const int first = std::max(1, static_cast<int>(std::ceil(f0 * period / fs)));
    const int last = std::min(period / 2 - 1, static_cast<int>(std::floor(f1 * period / fs)));
    const auto P = static_cast<std::size_t>(period);
    // The lines of both channels; the real part of their inverse transform
    // is the sum of cosines.
    std::vector<std::complex<double>> u(P), y(P);
    const int lines = std::max(1, last - first + 1);
    for (int k = first; k <= last; ++k) {
        // Schroeder phases keep the sum's peaks low.
        const double phi = -std::numbers::pi * (k - first) * (k - first + 1) / lines;
        u[static_cast<std::size_t>(k)] = std::polar(1.0, phi);
        y[static_cast<std::size_t>(k)] = u[static_cast<std::size_t>(k)] * SweepPlantResponse(cfg, k * fs / period);
    }
    Transform(u, 1);
    Transform(y, 1);
    // The small floor keeps the scale finite when there are no lines.
    double peak = 1e-9;
    for (const auto& v : u) peak = std::max(peak, std::abs(v.real()));
    // Both channels share the scale that brings the excitation's peak to 1,000,000; scaling them
    // apart would falsify the measured gain.
    const double scale = 1e6 / peak;
    auto t = std::make_shared<SweepTable>();
    t->speed.reserve(P);
    t->excitation.reserve(P);
    for (std::size_t n = 0; n < P; ++n) {
        t->excitation.push_back(static_cast<std::int32_t>(std::lround(u[n].real() * scale)));
        t->speed.push_back(static_cast<std::int32_t>(std::lround(y[n].real() * scale)));
    }
    return t;
}

}  // namespace

// `f` must not be 0. Well below the resonance the gain is about 50 / f, so 100 Hz gives a half; at
// plantFn the second factor reaches 1 / (2 * plantZeta), which is 10 for a damping of 0.05.
std::complex<double> SweepPlantResponse(const SimConfig& cfg, double f) {
    const double wn = 2 * std::numbers::pi * cfg.plantFn;
    const std::complex<double> s(0, 2 * std::numbers::pi * f);
    // The motor's inertia (0 dB at 50 Hz) behind the load's resonance.
    const double w0 = 2 * std::numbers::pi * 50;
    return w0 / s * (wn * wn / (s * s + 2 * cfg.plantZeta * wn * s + wn * wn));
}

void MapSysDistRegisters(CDriveSim& sim) {
    const std::uint16_t plain[] = {kP0_46, kP0_46 + 1, 0x025E, 0x025F, 0x0502,     0x0503, 0xFF00, 0xFF01, 0xFF02,
                                   0xFF03, 0xFE10,     0xFE11, kH2_18, kH2_18 + 1, kH2_20, kH2_21, kH2_22, kH2_22 + 1};
    // Setting a register to the value it already reads makes it present without changing what it
    // holds.
    for (std::uint16_t a : plain) sim.SetReg(a, sim.Reg(a));
    for (std::uint16_t a = kH2_28; a < 0xFE46; ++a) sim.SetReg(a, sim.Reg(a));
    // P2-31, P2-32 and the gain parameters the window reads, two words each.
    const std::uint16_t pars[] = {0x023E, 0x0240, 0x014A, 0x0200, 0x0204, 0x0208, 0x020C, 0x022E,
                                  0x0230, 0x0232, 0x0234, 0x0256, 0x0258, 0x025A, 0x025C, 0x0262};
    for (std::uint16_t a : pars) {
        sim.SetReg(a, sim.Reg(a));
        sim.SetReg(static_cast<std::uint16_t>(a + 1), sim.Reg(static_cast<std::uint16_t>(a + 1)));
    }
    sim.SetReg(0xFF00, 1234);
    sim.SetReg(0xFF02, 5678);
}

void SysDistAfterWrites(const std::vector<SimWrite>& writes, const SimConfig& cfg, CRegisterMap& regs,
                        ZrwScopeOrder& order) {
    if (cfg.series != 4 && cfg.series != 5) return;
    for (const SimWrite& w : writes) {
        // Only bit 1 changes; 0xFFFF is the low word of -1 and takes back what 1 sets.
        if (w.addr == kP2_30 && w.value == 1) regs.Set(kP0_46, static_cast<std::uint16_t>(regs.Get(kP0_46) | 2));
        if (w.addr == kP2_30 && w.value == 0xFFFF) regs.Set(kP0_46, static_cast<std::uint16_t>(regs.Get(kP0_46) & ~2));
        if (cfg.series == 5 && w.addr == kH2_20 && w.value == 10) {
            // The selector is read from the map, so it must be stored by the time of this call. 10
            // to 17 pick the eight character pairs, first character in the high byte: 10 gives
            // "T7" as 0x5437. Anything else sets H2-21 to 1 and the data to 0.
            const int word = regs.Get(kH2_18) - 10;
            const bool ok = word >= 0 && word < 8;
            regs.Set(kH2_21, ok ? 0 : 1);
            regs.Set(kH2_22, ok ? static_cast<std::uint16_t>(static_cast<unsigned char>(kT7BarCode[2 * word]) << 8 |
                                                             static_cast<unsigned char>(kT7BarCode[2 * word + 1]))
                                : 0);
        }
    }
    const std::uint16_t mode = regs.Get(kH2_28);
    // Other starts and modes keep the signals the order came with.
    if (order.what != ZrwScopeOrder::Start || order.kind != StreamKind::Blocks || (mode != 3 && mode != 7)) return;
    const double fs = cfg.series == 5 ? 4000 : 8000;
    int period = Get32(regs, kH2_33);
    // Transform works only on powers of two, so a period such as 5000 falls back to 4096.
    if (period < 256 || period > (1 << 22) || (period & (period - 1)) != 0) period = 4096;
    const auto table = BuildSweep(cfg, fs, period, Get32(regs, kH2_31), Get32(regs, kH2_32));
    const auto p = static_cast<std::uint64_t>(period);
    order.rateHz = fs;
    // The samples reach a million, more than 16 bits can hold.
    order.pattern.wide = true;
    // Both signals hold the shared table, which keeps it alive after this function returns; the
    // modulo repeats the period without end.
    order.pattern.signal[0] = [table, p](std::uint64_t row) { return table->speed[row % p]; };
    order.pattern.signal[1] = [table, p](std::uint64_t row) { return table->excitation[row % p]; };
}

// `sim` is held by reference and must outlive this object.
CSimStatusPacket::CSimStatusPacket(CDriveSim& sim, int packets) {
    thread_ = std::thread([this, &sim, packets] {
        bool was = false, sent = false;
        std::uint64_t base = 0;
        while (!stop_) {
            const bool on = sim.Streaming();
            const std::uint64_t now = sim.Stream().packets;
            if (on && !was) {
                // The packet count at the start of the stream is the base, so packets counted
                // before it do not bring the fault forward.
                base = now;
                sent = false;
            }
            if (on && !sent && now >= base + static_cast<std::uint64_t>(packets)) {
                sim.SetStreamFault(StreamFault::Reply, 1);
                sent = true;
            }
            was = on;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

CSimStatusPacket::~CSimStatusPacket() {
    stop_ = true;
    // The thread uses this object and the drive, so it has to end before either goes away.
    if (thread_.joinable()) thread_.join();
}

}  // namespace kivo::sim
