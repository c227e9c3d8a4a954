// A motor with its load behind the simulated drive, ticked on its own thread
// every millisecond: the digital inputs driven by software (P4-07 through the
// P3-06 source mask and the P2-10 ... P2-17 input functions), servo on and
// alarm reset, jog through P4-05 (4998 / 4999 forward and reverse, 0 or 5000
// stop; on T7 the jog inputs), the two-position tests (R7: PR paths 1 to 3
// started by the trigger input and ended by the stop input; T7: the H2-08
// test mode between H2-04 and H2-05; R: the trigger moving to P1-15/P1-16 or
// P1-17/P1-18 as the position input selects), a speed loop from P2-04 with
// the inertia compensation of P1-37, the monitor registers of the control
// panel (R7, T7: P0-10 .. P0-12 while P0-18 .. P0-20 select 0, 15, 41; R:
// P0-06 .. P0-08 while they select 1, 0, 14) with an inertia estimate that
// settles while the motor accelerates, and the T drive's own auto tuning
// (P2-47 units digit back to 0 after P2-46 seconds, new gains stored).
//
// It sits on the public side of CDriveSim: it sees every write through the
// write observer (queued, handled on its own thread in order) and keeps its
// registers with Reg/SetReg.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "DriveSim.h"

namespace kivo::sim {

struct GainMotorConfig {
    double jl = 4.0;         // load inertia / motor inertia
    double friction = 0.02;  // speed-proportional friction, share per ms of the speed
    // The word P2-08 must hold before a P2-47 write arms the T auto tuning (0: any).
    std::uint16_t tuneWord = 0;
    bool tuneNever = false;  // the auto tuning never finishes (a time-out test)
};

class CSimGainMotor {
public:
    // Attaches to `sim` (its write observer; `next` still gets every write).
    CSimGainMotor(CDriveSim& sim, GainMotorConfig cfg = {}, std::function<void(const SimWrite&)> next = {});
    ~CSimGainMotor();
    CSimGainMotor(const CSimGainMotor&) = delete;
    CSimGainMotor& operator=(const CSimGainMotor&) = delete;

    double SpeedRpm() const { return speed_.load(); }
    std::int64_t Position() const { return pos_.load(); }  // pulses, 10000 a revolution
    bool Moving() const;                                   // a jog or a test runs, or the motor still turns
    bool ServoOn() const { return servo_.load(); }
    int TuneRuns() const { return tuneRuns_.load(); }  // auto tunings finished

private:
    enum class Motion { Idle, Jog, Target, Dwell };
    void Loop();
    void Apply(const SimWrite& w);
    void Step(double dtMs);
    std::uint16_t R(int group, int index) const;  // register of Pg-ii
    std::int32_t Get32(std::uint16_t addr) const;
    void Put32(std::uint16_t addr, std::int32_t v);
    int InputFunction(int bit) const;
    bool InputActive(int function) const;  // as the last write set the inputs
    bool InputActive(int function, std::uint16_t inputs) const;
    void StartTarget(std::int64_t target, double rpm);
    void NextTestLeg();

    CDriveSim& sim_;
    GainMotorConfig cfg_;
    std::function<void(const SimWrite&)> next_;
    int series_ = 4;
    std::mutex qm_;
    std::deque<SimWrite> queue_;
    std::thread thread_;
    std::atomic<bool> stop_{false};

    // Model state (model thread only, except the atomics).
    std::atomic<double> speed_{0};
    std::atomic<std::int64_t> pos_{0};
    std::atomic<bool> servo_{false};
    std::atomic<int> tuneRuns_{0};
    std::atomic<int> motion_{0};
    Motion motion = Motion::Idle;
    double cmd_ = 0;      // commanded speed (rpm)
    double jogRpm_ = 0;   // speed of a running jog (signed)
    double moveRpm_ = 0;  // top speed of a target move
    std::int64_t target_ = 0;
    double dwellLeft_ = 0;  // ms
    int leg_ = 0;           // R7 path / T7 leg of the test
    bool testRunning_ = false;
    std::uint16_t lastInputs_ = 0;
    std::uint16_t lastP208_ = 0;
    std::uint16_t jogSpeed_ = 0;
    double estTenths_ = 0;
    double posF_ = 0;  // the position with its fraction
    bool shownServo_ = false;
    std::uint16_t monitorSel_[3] = {};  // R: what P0-06 .. P0-08 were last set to show
    std::uint16_t monShown_[3] = {};    // R: what P0-06 .. P0-08 hold from the model (or the master)
    double tuneLeftMs_ = -1;
};

}  // namespace kivo::sim
