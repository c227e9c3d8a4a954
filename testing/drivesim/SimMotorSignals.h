// The streamed signals of an R7's motor of known resistance, inductance and
// back-EMF constant (MotorModel::streamed), in the units the motor
// identification reads them:
//   Torque Cmd [%] (item 53)       P1-12 * 10 (0.1 %), at once, while H2-17 = 8
//                                  (the current steps; 9 ends them)
//   Motor Current [%] (item 54)    the same: the current loop follows the command
//   VQS_DSP (item 0x097F, 32-bit)  the q-axis voltage, 2^-21 V a count:
//                                  R * P1-12 * 10 * H3-11 * 1.73205e-5 at standstill;
//                                  while H2-28 = 3684 the test tones of IQS times
//                                  8 pi f L; while a PR path runs
//                                  (KE * speed * 0.1 + current * R) * 1.7321
//   IQS_DSP (item 0x037F, 32-bit)  while H2-28 = 3684: tones of 550 .. 1000 Hz in
//                                  steps of 50 Hz (amplitude 20000 each, each
//                                  wobbling by +-4 Hz five times a second)
//   Motor speed [r/min] (item 51)  0.1 rpm: P5-07 = 1 (path 1) runs at +P5-60,
//                                  2 (path 2) at -P5-60: 40 ms up, 250 ms steady,
//                                  40 ms down, then standstill
//   Motor Current [Amp] (item 55)  5 in the direction of the motion while it runs
// The other items keep the stream's own signals.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DriveSim.h"

namespace kivo::sim {

struct ZrwScopeOrder;

// "R=2.0,L=0.005,KE=0.03,rated=3000" (any of the four, any order): the motor
// data, the identification's registers and the signals on. False for an
// unknown key, a value that is no positive number, or a rated speed above
// 3276 rpm (the speed channel's 16 bits at 0.1 rpm).
bool ParseMotorOption(const std::string& text, MotorModel& model);

class CSimMotorSignals {
public:
    // The registers the signals follow (writes of one request).
    void AfterWrites(const std::vector<SimWrite>& writes, const MotorModel& model);
    // A stream starts: the channels whose selector names a motor item take its
    // signal (32-bit for the DSP items).
    void Attach(ZrwScopeOrder& order, const MotorModel& model, const std::function<std::uint16_t(std::uint16_t)>& reg);

private:
    using Clock = std::chrono::steady_clock;
    struct State {
        std::mutex m;
        MotorModel model;
        std::int32_t p112 = 0;
        bool tones = false;
        bool steps = false;    // H2-17 = 8: the current steps follow P1-12 (9 ends them)
        bool kePhase = false;  // a path has run since the last torque step
        int path = 0;          // 1 or 2 while a path runs
        double speed = 0;      // P5-60, 0.1 rpm
        Clock::time_point pathAt{};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace kivo::sim
