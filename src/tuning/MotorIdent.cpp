#include "tuning/MotorIdent.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "link/Connect.h"
#include "params/Para_ds.h"
#include "platform/sync/Tick.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

constexpr std::uint16_t kP2_30 = 0x023C, kH3_09 = 0xFF12, kH3_10 = 0xFF14, kH3_11 = 0xFF16, kH3_13 = 0xFF1A;
constexpr std::uint16_t kH2_17 = 0xFE22, kH2_28 = 0xFE38, kP5_01 = 0x0502, kP1_01 = 0x0102, kP2_10 = 0x0214;
constexpr std::uint16_t kP2_11 = 0x0216, kP1_12 = 0x0118, kP5_07 = 0x050E, kP5_60 = 0x0578;
constexpr double kPi = 3.14159265358979323846;
constexpr double kVoltScale = 4.76837158203125e-07;  // 2^-21
constexpr double kGainL = 43982.2971502571;          // 2 pi 7000

std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// The step's register accesses under the COM-port lock.
bool Locked(const std::function<bool(BASE_COMM&)>& body) {
    if (!LockCom(COMLOCK_SCOPE)) return false;
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    const bool ok = body(*comm);
    UnlockCom();
    return ok;
}

bool WriteAll(BASE_COMM& c, std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> writes) {
    for (const auto& [reg, v] : writes)
        if (!c.Write_1(reg, v)) return false;
    return true;
}

bool WritePair(BASE_COMM& c, std::uint16_t reg, std::int32_t v) {
    const std::uint16_t w[2] = {static_cast<std::uint16_t>(v & 0xFFFF),
                                static_cast<std::uint16_t>((static_cast<std::uint32_t>(v) >> 16) & 0xFFFF)};
    return c.Write_N(reg, 2, w);
}

}  // namespace

// ---------------------------------------------------------------- rules

int IdentIcmdOfRun(int run) { return (run / 100 - 1) * 5 + 100; }

bool IdentRepeatsRun(double avg3, int run) { return std::abs(std::trunc(avg3 - 1000)) >= 50 && run < 102; }

int IdentSpectrumLine(double f, int lines) {
    if (lines <= 1) return -1;
    return static_cast<int>(std::trunc(f / (4000.0 / (lines - 1))));
}

double IdentKeTarget(int ratedSpeed, int d) { return ratedSpeed * 10.0 * (1 - 0.1 * d); }

double IdentKeThreshold(int ratedSpeed, int d) { return ratedSpeed * 0.3 * (1 - 0.1 * d); }

bool IdentFitSlope(const double* x, const double* y, int n, double& slope) {
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxy += x[i] * y[i];
        sxx += x[i] * x[i];
    }
    const double den = n * sxx - sx * sx;
    if (den == 0 || !std::isfinite(den)) return false;
    slope = (n * sxy - sx * sy) / den;
    return std::isfinite(slope);
}

IDENT_R_POINT IdentResistancePoint(const std::vector<std::int32_t>& ch1, const std::vector<std::int32_t>& ch2,
                                   const std::vector<std::int32_t>& ch3, int baseV) {
    IDENT_R_POINT p;
    std::size_t m = 0;
    while (m < ch1.size() && ch1[m] != baseV) ++m;
    p.found = m < ch1.size();
    p.m = static_cast<int>(m);
    const std::size_t need = m + 1999;
    if (!p.found || ch1.size() < need || ch2.size() < need || ch3.size() < need) return p;
    p.enough = true;
    for (std::size_t i = m + 1599; i < m + 1999; ++i) {
        p.sum2 += ch2[i];
        p.sum3 += ch3[i];
    }
    p.avg2 = std::trunc(static_cast<double>(p.sum2) * 0.0025);
    p.avg3 = std::trunc(static_cast<double>(p.sum3) * 0.0025);
    return p;
}

bool IdentKeOfRun(const std::vector<std::int32_t>& speed, const std::vector<std::int32_t>& voltage,
                  const std::vector<std::int32_t>& current, double target, double threshold, double dR, double& ke) {
    std::size_t i = 0;
    while (i < speed.size() && std::abs(std::trunc(std::abs(static_cast<double>(speed[i])) - target)) > threshold) ++i;
    const std::size_t n = std::min({speed.size(), voltage.size(), current.size()});
    if (i + 400 >= n) return false;  // no steady part
    double s = 0, v = 0, c = 0;
    for (std::size_t k = i + 198; k < i + 198 + 202; ++k) {
        s += speed[k];
        v += voltage[k];
        c += current[k];
    }
    constexpr double kInv202 = 0.0049504950495049506;
    s *= kInv202;
    v *= kInv202;
    c *= kInv202;
    if (std::abs(std::trunc(std::abs(std::trunc(s)) - target)) > threshold || s == 0) return false;
    ke = (v * kVoltScale - c * dR * 1.7321) / (s * 0.1 * 1.7321);
    return std::isfinite(ke);
}

// ---------------------------------------------------------------- the chain

void CMotorIdent::Line(const std::string& s) {
    if (m_host.memo) m_host.memo(s);
}

void CMotorIdent::Fail(const char* head, const std::string& text) {
    bIdentActive = false;
    ++m_generation;
    Line(head);
    if (!text.empty()) Line(text);
}

bool CMotorIdent::Write(std::uint16_t reg, std::uint16_t v) {
    return Locked([&](BASE_COMM& c) { return c.Write_1(reg, v); });
}

bool CMotorIdent::Start() {
    if (!ReadDriveAccessWord(kUnlockWord1Key, m_w1) || !ReadDriveAccessWord(kUnlockWord2Key, m_w2) ||
        !ReadDriveAccessWord(kIdentModeAKey, m_modeA) || !ReadDriveAccessWord(kIdentModeBKey, m_modeB))
        return false;
    ++m_generation;
    bIdentActive = true;
    gainsWritten = false;
    nIdentStartTick = GetTickCount();
    if (m_host.clearMemo) m_host.clearMemo();
    if (m_host.setChannels) m_host.setChannels(IDENT_CH_R);
    if (m_host.stopCondition) m_host.stopCondition(true, 100);
    dR = 0;
    IdentRunStep(100);
    return true;
}

void CMotorIdent::Cancel() {
    bIdentActive = false;
    ++m_generation;
}

void CMotorIdent::IdentRunStep(int r) {
    nIdentRun = r;
    Line("================Run:" + std::to_string(r));
    const int gen = m_generation;
    if (r == 100) {
        nIcmd = 100;
        nBaseV = 1000;
        std::string failure;
        const bool ok = Locked([&](BASE_COMM& c) {
            DeviceID d;
            if (!GetDeviceInfo(0, &d)) {
                failure = GetGlobalSysMsg(103, "Connecting Device Failed!") + "\n\n" + gLastError.get();
                return false;
            }
            if (!WriteAll(c, {{kP2_30, 5},
                              {REG_P2_08, m_w1},
                              {REG_P2_08, m_w2},
                              {REG_P2_08, m_modeA},
                              {kH3_09, 17},
                              {kH3_10, 37},
                              {kH2_17, 8},
                              {REG_P2_08, m_modeB},
                              {kP5_01, 0},
                              {kP1_01, 5},
                              {kP5_01, 1},
                              {kP2_10, 1},
                              {kP1_12, static_cast<std::uint16_t>(nIcmd)}}))
                return false;
            std::uint16_t w[2] = {0, 0};
            if (!c.Read_N(kH3_11, 2, w)) return false;
            nH3_11Value = static_cast<std::int16_t>(w[0]) + static_cast<std::int16_t>(w[1]) * 65536;
            return true;
        });
        if (!ok) return Fail("Error(1)!!!!!!!!", failure.empty() ? gLastError.get() : failure);
        if (m_host.run) m_host.run();
        if (!Write(kP2_11, 22)) return Fail("Error(1)!!!!!!!!", gLastError.get());
        return;
    }
    if (r == 101 || r == 102) {
        const bool ok = Locked([&](BASE_COMM& c) {
            return WriteAll(c, {{kH3_09, static_cast<std::uint16_t>(r == 101 ? 56 : 155)},
                                {kH3_10, static_cast<std::uint16_t>(r == 101 ? 60 : 119)},
                                {kP2_11, 278}});
        });
        if (!ok) return Fail("Error(1)!!!!!!!!", gLastError.get());
        m_host.after(500, [this, gen] {
            if (gen != m_generation) return;
            if (m_host.run) m_host.run();
            if (!Write(kP2_11, 22)) Fail("Error(1)!!!!!!!!", gLastError.get());
        });
        return;
    }
    if (r >= 200 && r <= 1000) {
        nIcmd = IdentIcmdOfRun(r);
        if (!Write(kP1_12, static_cast<std::uint16_t>(nIcmd))) return Fail("Error(1)!!!!!!!!", gLastError.get());
        Line("nIcmd=" + std::to_string(nIcmd));
        nBaseV = nIcmd * 10;
        if (m_host.stopCondition) m_host.stopCondition(true, nIcmd);
        if (m_host.run) m_host.run();
    }
}

void CMotorIdent::CaptureEndedByStopCondition() {
    if (bIdentActive && nIcmd / 100 == 1) CalculateR();
}

void CMotorIdent::CalculateR() {
    Line("CalculateR=" + std::to_string(nIdentRun));
    Line("nIcmd=" + std::to_string(nIcmd));
    Line("nBaseV=" + std::to_string(nBaseV));
    const IDENT_R_POINT p = IdentResistancePoint(m_host.samples(0), m_host.samples(1), m_host.samples(2), nBaseV);
    if (!p.found) Line("Out of Queue size: nc=" + std::to_string(p.m));
    Line("First V macht=" + std::to_string(p.m));
    if (!p.enough) {
        // The identification ends here: a later capture must not resume it.
        Line("Data No not enough 400");
        Cancel();
        return;
    }
    const int k = nIdentRun / 100;
    int j = -1;
    if (k == 1) {
        Line("offset=" + Num(p.avg3 - 1000));
        if (IdentRepeatsRun(p.avg3, nIdentRun)) return IdentRunStep(nIdentRun + 1);
        j = 0;
    } else if (k >= 2 && k <= 10) {
        j = k - 1;
    } else {
        return;
    }
    StorePoint(j, p);
    if (j == 0) return IdentRunStep(200);
    if (nIdentRun < 1000) return IdentRunStep(nIdentRun + 100);
    FitAndGains();
}

void CMotorIdent::StorePoint(int j, const IDENT_R_POINT& p) {
    const auto jj = static_cast<std::size_t>(j);
    Rx[jj] = static_cast<double>(static_cast<std::int64_t>(p.avg3) * nH3_11Value) * 1.73205 * 0.00001;
    Ry[jj] = p.avg2 * kVoltScale;
    Line("Tot CH2=" + std::to_string(p.sum2));
    Line("Tot CH3=" + std::to_string(p.sum3));
    Line("H1-11=" + std::to_string(nH3_11Value));
    Line("Rx[" + std::to_string(j) + "]=" + Num(Rx[jj]) + ", Ry[" + std::to_string(j) + "]=" + Num(Ry[jj]));
}

void CMotorIdent::FitAndGains() {
    if (!Locked([&](BASE_COMM& c) { return WriteAll(c, {{kP2_11, 278}, {kH2_17, 9}}); }))
        return Fail("Error(2)!!!!!!!!", gLastError.get());
    double slope = 0;
    if (!IdentFitSlope(Rx.data(), Ry.data(), 10, slope) || slope <= 0)
        return Fail("Error(2)!!!!!!!!",
                    "The current steps give no resistance (the points do not fit a rising line). No gain was written.");
    dR = slope;
    Line("R=" + Num(dR));
    Line("Total Time=" + std::to_string(GetTickCount() - nIdentStartTick));
    nIcmd = 200;
    const int gen = m_generation;
    CalculateL([this, gen] {
        if (gen != m_generation) return;
        const double h309 = std::trunc(dL * kGainL), h310 = std::trunc(dR / dL);
        if (!(h309 >= 0 && h309 <= 65535 && h310 >= 0 && h310 <= 65535))
            return Fail("Error(3)!!!!!!!!", "H3-09 = " + Num(h309) + ", H3-10 = " + Num(h310) +
                                                " do not fit their 16-bit registers. No gain was written.");
        if (!Locked([&](BASE_COMM& c) {
                return WriteAll(
                    c, {{kH3_09, static_cast<std::uint16_t>(h309)}, {kH3_10, static_cast<std::uint16_t>(h310)}});
            }))
            return Fail("Error(3)!!!!!!!!", gLastError.get());
        gainsWritten = true;
        CalculateL([] {});
    });
}

void CMotorIdent::CalculateL(std::function<void()> next) {
    Line("===== Start Calculate L ===== ");
    ++nIcmd;
    dL = 0;
    Line("nIcmd=" + std::to_string(nIcmd));
    if (m_host.stopCondition) m_host.stopCondition(false, 0);
    if (m_host.setChannels) m_host.setChannels(IDENT_CH_L);
    if (m_host.run) m_host.run();
    if (!Write(kH2_28, 3684)) return Fail("Error(3)!!!!!!!!", gLastError.get());
    const int gen = m_generation;
    m_host.after(500, [this, gen, next] {
        if (gen != m_generation) return;
        if (m_host.run) m_host.run();
        auto floats = [&](int ch) {
            const std::vector<std::int32_t> s = m_host.samples(ch);
            const std::size_t n = s.empty() ? 0 : s.size() - 1;  // nFFTEnd - nFFTStart
            return std::vector<float>(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
        };
        std::vector<double> mi, mv;
        if (!m_host.spectrum || !m_host.spectrum(floats(0), floats(1), mi, mv))
            return Fail("Error(3)!!!!!!!!", "No spectrum of the test signal.");
        const int lines = static_cast<int>(std::min(mi.size(), mv.size()));
        Line("nFFTsize=" + std::to_string(lines));
        for (int m = 0; m < 10; ++m) {
            const double f = 550 + 50 * m;
            const int nix = IdentSpectrumLine(f, lines);
            Line("nix=" + std::to_string(nix));
            if (nix < 0 || nix >= lines)
                return Fail("Error(3)!!!!!!!!", "The spectrum has no line for " + Num(f) + " Hz (" +
                                                    std::to_string(lines) + " lines). No gain was written.");
            const double i = mi[static_cast<std::size_t>(nix)], v = mv[static_cast<std::size_t>(nix)];
            Line("Hz=" + Num(f) + " =>CH1=" + Num(i));
            Line("Hz=" + Num(f) + " =>CH2=" + Num(v));
            if (i == 0 || !std::isfinite(i) || !std::isfinite(v))
                return Fail("Error(3)!!!!!!!!", "The current line at " + Num(f) +
                                                    " Hz has no magnitude: no inductance. No gain was written.");
            dL += v / (i * 8 * kPi * f);
        }
        dL *= 0.1;
        Line("dL=" + Num(dL));
        if (!Write(kH2_28, 100)) return Fail("Error(3)!!!!!!!!", gLastError.get());
        if (!(dL > 0) || !std::isfinite(dL))
            return Fail("Error(3)!!!!!!!!", "The inductance is no positive number. No gain was written.");
        if (nIcmd == 202) return CalculateKE();
        next();
    });
}

void CMotorIdent::CalculateKE() {
    Line("===== Start Calculate KE ===== ");
    nIcmd = 300;
    nKECount = 0;
    Line("Run KE [" + std::to_string(nIcmd) + "]");
    const bool ok = Locked([&](BASE_COMM& c) {
        return WriteAll(c, {{0x014A, 1},
                            {0x0200, 15},
                            {0x0204, 100},
                            {0x0208, 500},
                            {0x020C, 100},
                            {0x0232, 2},
                            {0x0234, 0},
                            {0x0262, 0},
                            {REG_P2_08, m_modeB},
                            {kP5_01, 0},
                            {kP1_01, 1},
                            {kP5_01, 1}}) &&
               WritePair(c, 0x0604, 2) && WritePair(c, 0x0608, 2) && WriteAll(c, {{0x0528, 200}, {0x0550, 0}});
    });
    if (!ok) return Fail("GainTuneKE Error !!!!!!!!", gLastError.get());
    if (m_host.setChannels) m_host.setChannels(IDENT_CH_KE);
    nIcmd = 301;
    Line("nIcmd=301");
    bKEArmed = false;
    std::uint16_t rated = 0;
    const bool started = Locked([&](BASE_COMM& c) { return c.Write_1(kP5_07, 1) && c.Read_N(kH3_13, 1, &rated); });
    nIcmd = 302;
    if (!started) return Fail("GainTuneKE Error !!!!!!!!", gLastError.get());
    nRatedSpeed = static_cast<std::int16_t>(rated);
    bIdentActive = true;
    if (m_host.run) m_host.run();
    KETimeOut.Start(3000);
    if (!Write(kP5_07, 1)) return Fail("GainTuneKE Error !!!!!!!!", gLastError.get());
    Line("Run KE [302]");
}

bool CMotorIdent::KeStopRule(std::int32_t v) {
    if (nIcmd == 302 && KETimeOut.Expired()) return true;
    if (bKEArmed) return std::abs(v) < 10;
    if (std::abs(v) > 100) bKEArmed = true;
    return false;
}

void CMotorIdent::CaptureStoppedForKe() {
    if (nIcmd / 100 == 3) ProcessKE(nIcmd);
}

void CMotorIdent::KeRun(int code, int path, int delayMs) {
    nIcmd = code;
    bKEArmed = false;
    bIdentActive = true;
    const int gen = m_generation;
    auto go = [this, gen, code, path] {
        if (gen != m_generation) return;
        if (m_host.run) m_host.run();
        if (!Write(kP5_07, static_cast<std::uint16_t>(path))) return Fail("ProcessKE() Exception!", gLastError.get());
        Line("Run KE [" + std::to_string(code) + "]");
    };
    if (delayMs > 0)
        m_host.after(delayMs, go);
    else
        go();
}

void CMotorIdent::ProcessKE(int s) {
    if (s == 302) {
        if (!Write(kP5_60, static_cast<std::uint16_t>(nRatedSpeed * 10)))
            return Fail("ProcessKE() Exception!", gLastError.get());
        return KeRun(310, 2, 0);
    }
    const int d = s % 10, t = (s % 100) / 10;
    const double target = IdentKeTarget(nRatedSpeed, d), threshold = IdentKeThreshold(nRatedSpeed, d);
    double ke = 0;
    if (IdentKeOfRun(m_host.samples(0), m_host.samples(1), m_host.samples(2), target, threshold, dR, ke) &&
        nKECount < static_cast<int>(dKEs.size()))
        dKEs[static_cast<std::size_t>(nKECount++)] = ke;
    if (s == 329) {
        double sum = 0;
        for (int i = 0; i < nKECount; ++i) sum += dKEs[static_cast<std::size_t>(i)];
        dKE = sum / (nKECount == 0 ? 1 : nKECount);
        Line("Run KE over! KE=" + Num(dKE));
        bIdentActive = false;
        return;
    }
    if (t == 1) return KeRun(320 + d, 1, 50);
    if (t == 2) {
        // (1 - 0.1 (d + 1)) * rated * 10 in whole numbers: 2999.99... is 3000.
        const std::int32_t speed = nRatedSpeed * (9 - d);
        if (!Write(kP5_60, static_cast<std::uint16_t>(speed))) return Fail("ProcessKE() Exception!", gLastError.get());
        return KeRun(311 + d, 2, 50);
    }
}

}  // namespace kivo
