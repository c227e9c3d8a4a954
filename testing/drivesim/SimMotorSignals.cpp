#include "SimMotorSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "SimZrwScope.h"

namespace kivo::sim {

namespace {

constexpr std::uint16_t kP112 = 0x0118, kH217 = 0xFE22, kH228 = 0xFE38, kP507 = 0x050E, kP560 = 0x0578;
constexpr std::uint32_t kTorqueCmd = 53, kCurrentPct = 54, kSpeed = 51, kCurrentAmp = 55;
constexpr std::uint32_t kIqs = 0x037F, kVqs = 0x097F;
constexpr double kVoltPerCount = 4.76837158203125e-07;  // 2^-21
constexpr double kPi = 3.14159265358979323846;
constexpr double kUpMs = 40, kSteadyMs = 250;
constexpr double kToneAmplitude = 20000;
constexpr double kToneWobbleHz = 4, kToneWobbleRate = 5;
constexpr double kMovingCurrent = 5;

std::uint32_t Selector(const std::function<std::uint16_t(std::uint16_t)>& reg, std::uint16_t at) {
    return static_cast<std::uint32_t>(reg(at)) | static_cast<std::uint32_t>(reg(static_cast<std::uint16_t>(at + 1)))
                                                     << 16;
}

std::int32_t Clamp32(double v) {
    return static_cast<std::int32_t>(std::clamp(std::lround(v), -2147483647L, 2147483647L));
}

}  // namespace

bool ParseMotorOption(const std::string& text, MotorModel& model) {
    MotorModel m = model;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, end - at);
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos) return false;
        const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        char* stop = nullptr;
        const double v = std::strtod(value.c_str(), &stop);
        if (value.empty() || *stop != '\0' || !std::isfinite(v) || !(v > 0)) return false;
        if (key == "R")
            m.R = v;
        else if (key == "L")
            m.L = v;
        else if (key == "KE")
            m.KE = v;
        else if (key == "rated" && v <= 3276 && v == std::trunc(v))
            m.ratedSpeed = static_cast<std::int16_t>(v);
        else
            return false;
        at = end + 1;
    }
    m.on = m.electric = m.streamed = true;
    model = m;
    return true;
}

void CSimMotorSignals::AfterWrites(const std::vector<SimWrite>& writes, const MotorModel& model) {
    if (!model.streamed) return;
    std::lock_guard<std::mutex> lock(m_state->m);
    State& s = *m_state;
    s.model = model;
    for (const SimWrite& w : writes) {
        switch (w.addr) {
        case kP112:
            s.p112 = static_cast<std::int16_t>(w.value);
            s.kePhase = false;
            break;
        case kH228: s.tones = w.value == 3684; break;
        case kH217: s.steps = w.value == 8; break;
        case kP560: s.speed = static_cast<std::int16_t>(w.value); break;
        case kP507:
            if (w.value == 1 || w.value == 2) {
                s.path = w.value;
                s.kePhase = true;
                s.pathAt = Clock::now();
            }
            break;
        default: break;
        }
    }
}

void CSimMotorSignals::Attach(ZrwScopeOrder& order, const MotorModel& model,
                              const std::function<std::uint16_t(std::uint16_t)>& reg) {
    if (!model.streamed) return;
    {
        std::lock_guard<std::mutex> lock(m_state->m);
        m_state->model = model;
    }
    const std::uint16_t at[4] = {0x0008, 0x000C, 0x000A, 0x000E};  // CH1, CH2, CH3, CH4
    const double rate = order.rateHz > 0 ? order.rateHz : 8000;
    const Clock::time_point start = Clock::now();
    const std::shared_ptr<State> state = m_state;
    // Speed (0.1 rpm) and motion current of the running path at `t`.
    auto motion = [](const State& s, Clock::time_point t, double& speed, double& current) {
        speed = current = 0;
        if (s.path == 0) return;
        const double ms = std::chrono::duration<double, std::milli>(t - s.pathAt).count();
        const double top = (s.path == 1 ? 1 : -1) * std::fabs(s.speed);
        if (ms < 0 || ms > 2 * kUpMs + kSteadyMs) return;
        if (ms < kUpMs)
            speed = top * ms / kUpMs;
        else if (ms < kUpMs + kSteadyMs)
            speed = top;
        else
            speed = top * (2 * kUpMs + kSteadyMs - ms) / kUpMs;
        current = speed > 0 ? kMovingCurrent : speed < 0 ? -kMovingCurrent : 0;
    };
    // Each tone wobbles by +-4 Hz five times a second, so that its energy covers
    // the spectrum lines next to it whatever the capture's length; the voltage
    // of each is its current times 8 pi f L.
    auto tones = [](double t, bool voltage, double L) {
        double v = 0;
        for (int m = 0; m < 10; ++m) {
            const double f = 550 + 50 * m;
            const double phase = 2 * kPi * f * t +
                                 (kToneWobbleHz / kToneWobbleRate) * (1 - std::cos(2 * kPi * kToneWobbleRate * t)) +
                                 0.7 * m;
            v += kToneAmplitude * (voltage ? 8 * kPi * f * L : 1.0) * std::sin(phase);
        }
        return v;
    };
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t sel = Selector(reg, at[k]);
        const std::uint32_t code = sel & 0xFFFF;
        if (code != kTorqueCmd && code != kCurrentPct && code != kSpeed && code != kCurrentAmp && code != kIqs &&
            code != kVqs)
            continue;
        const bool wide = code == kIqs || code == kVqs;
        if (k >= 2 && wide) continue;  // the upper half of CH1 or CH2
        if (wide) order.pattern.wideCh[static_cast<std::size_t>(k)] = true;
        order.pattern.signal[k] = [state, code, start, rate, motion, tones](std::uint64_t row) -> std::int32_t {
            std::lock_guard<std::mutex> lock(state->m);
            const State& s = *state;
            const double t = static_cast<double>(row) / rate;
            const Clock::time_point now =
                start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
            double speed = 0, current = 0;
            if (s.kePhase) motion(s, now, speed, current);
            const double cmd = s.kePhase || !s.steps ? 0.0 : s.p112 * 10.0;  // 0.1 %
            switch (code) {
            case kTorqueCmd:
            case kCurrentPct: return static_cast<std::int32_t>(cmd);
            case kSpeed: return static_cast<std::int32_t>(std::lround(speed));
            case kCurrentAmp: return static_cast<std::int32_t>(current);
            case kIqs: return s.tones ? Clamp32(tones(t, false, s.model.L)) : Clamp32(cmd * 10);
            default: break;
            }
            // VQS
            if (s.kePhase) return Clamp32((s.model.KE * speed * 0.1 + current * s.model.R) * 1.7321 / kVoltPerCount);
            const double amps = cmd * s.model.h3_11 * 1.73205e-5;
            const double dc = s.model.R * amps / kVoltPerCount;
            return Clamp32(s.tones ? tones(t, true, s.model.L) : dc);
        };
    }
}

}  // namespace kivo::sim
