/*
 * Turns register writes into the movement of a modelled motor and puts the results back into the
 * drive's registers. The write observer only queues each write; the model thread takes the queue
 * once per tick, lets Apply turn the writes into a motion state, then lets Step advance speed and
 * position by the elapsed time. A test with two positions keeps going because Step hands over to
 * NextTestLeg when the dwell runs out. The motion state belongs to the model thread alone, so the
 * public getters read atomics and the queue has its own mutex.
 */
#include "SimGainMotor.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kivo::sim {

namespace {

// Input functions the model knows (the low byte of an R7/T7 input function;
// the R family writes the decimal code + 100).
enum Fn : int {
    kSon = 0x01,
    kArst = 0x02,
    kTrig = 0x08,
    kPos0 = 0x11,
    kStop = 0x46,
    kJogP = 0x37,
    kJogN = 0x38,
};

// New gains the T drive stores at the end of its auto tuning.
constexpr std::uint16_t kTunedP200 = 45, kTunedP204 = 620, kTunedP206 = 130;

}  // namespace

CSimGainMotor::CSimGainMotor(CDriveSim& sim, GainMotorConfig cfg, std::function<void(const SimWrite&)> next)
    : sim_(sim), cfg_(cfg), next_(std::move(next)) {
    series_ = sim_.Config().series;
    // Series other than 1 and 2 give every parameter two registers, so the second word has to be
    // mapped as well.
    const bool wide = series_ != 1 && series_ != 2;
    // The registers the model uses answer as plain registers where the
    // family's table does not have them.
    auto map = [&](int g, int i) {
        const std::uint16_t a = R(g, i);
        sim_.SetReg(a, sim_.Reg(a));
        if (wide) sim_.SetReg(static_cast<std::uint16_t>(a + 1), sim_.Reg(static_cast<std::uint16_t>(a + 1)));
    };
    for (int i : {6, 7, 8, 10, 11, 12, 18, 19, 20}) map(0, i);
    for (int i : {1, 15, 16, 17, 18, 33, 34, 35, 36, 37, 44, 45, 68, 77}) map(1, i);
    for (int i = 0; i <= 49; ++i) map(2, i);
    for (int i : {5, 7}) map(4, i);
    for (int i : {0, 1, 20, 21, 41, 42, 43, 60, 61}) map(5, i);
    for (int i = 2; i <= 7; ++i) map(6, i);
    if (series_ == 5)
        for (int i = 4; i <= 8; ++i) {
            const auto a = static_cast<std::uint16_t>(0xFE00 + 2 * i);
            sim_.SetReg(a, sim_.Reg(a));
            sim_.SetReg(static_cast<std::uint16_t>(a + 1), sim_.Reg(static_cast<std::uint16_t>(a + 1)));
        }
    if (series_ == 1) {
        sim_.SetReg(R(5, 0), 1);  // motor kind 1, power code 2
        sim_.SetReg(R(5, 1), 2);
        sim_.SetReg(R(6, 37), sim_.Reg(R(6, 37)));
    }
    if (series_ == 2) {
        sim_.SetReg(0x022C, 2);  // P2-44 .. P2-46: 2 turns, 3 Hz, 10 s
        sim_.SetReg(0x022D, 30);
        sim_.SetReg(0x022E, 10);
    }
    if (sim_.Reg(R(1, 45)) == 0) sim_.SetReg(R(1, 45), 1);
    if (sim_.Reg(R(1, 44)) == 0) sim_.SetReg(R(1, 44), 1);
    // The observer does no model work itself: it queues under the lock and calls next_ after
    // releasing it, so a slow next_ does not hold up the model thread. The thread starts last
    // because Loop relies on series_ and on the registers set up above; writes that arrive before
    // it runs wait in the queue.
    sim_.SetWriteObserver([this](const SimWrite& w) {
        {
            std::lock_guard<std::mutex> lock(qm_);
            queue_.push_back(w);
        }
        if (next_) next_(w);
    });
    thread_ = std::thread([this] { Loop(); });
}

CSimGainMotor::~CSimGainMotor() {
    // The thread is joined before the members it uses are destroyed. The observer captures this,
    // so it must be replaced by next_ before the object is gone.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    sim_.SetWriteObserver(next_);
}

// motion_ is the copy Step publishes at the end of a tick, so a command counts as moving only once
// the model thread has handled it. Below 0.5 rpm a coasting motor counts as standing.
bool CSimGainMotor::Moving() const { return motion_.load() != 0 || std::fabs(speed_.load()) > 0.5; }

std::uint16_t CSimGainMotor::R(int group, int index) const {
    const bool wide = series_ != 1 && series_ != 2;
    // P2-10 is 0x20A with one register per parameter and 0x214 with two, since the index is
    // doubled.
    return static_cast<std::uint16_t>(group * 0x100 + index * (wide ? 2 : 1));
}

std::int32_t CSimGainMotor::Get32(std::uint16_t addr) const {
    // With one register per parameter the word is sign-extended, so 0xFFFF reads as -1. Otherwise
    // the low word comes first and the high word at addr + 1.
    if (series_ == 1 || series_ == 2) return static_cast<std::int16_t>(sim_.Reg(addr));
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(sim_.Reg(addr)) |
        (static_cast<std::uint32_t>(sim_.Reg(static_cast<std::uint16_t>(addr + 1))) << 16));
}

void CSimGainMotor::Put32(std::uint16_t addr, std::int32_t v) {
    sim_.SetReg(addr, static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFF));
    if (series_ != 1 && series_ != 2)
        sim_.SetReg(static_cast<std::uint16_t>(addr + 1),
                    static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16));
}

int CSimGainMotor::InputFunction(int bit) const {
    const std::uint16_t v = sim_.Reg(R(2, 10 + bit));
    if (series_ == 1) {
        if (v < 100 || v >= 200) return 0;
        switch (v - 100) {  // the R family's decimal codes
        case 1: return kSon;
        case 2: return kArst;
        case 8: return kTrig;
        case 11: return kPos0;
        // Unknown codes move above 0xFF so that they cannot pass for a function of Fn: 170 would
        // otherwise give 70, which is kStop.
        default: return 0x100 + (v - 100);
        }
    }
    // Without bit 0x100 the input counts as having no function: 0x101 gives kSon, 0x001 gives 0.
    return (v & 0x100) ? (v & 0xFF) : 0;
}

bool CSimGainMotor::InputActive(int function) const { return InputActive(function, lastInputs_); }

bool CSimGainMotor::InputActive(int function, std::uint16_t inputs) const {
    // An input counts only when its bit is set both in the P3-06 mask and in inputs. Bit 0 belongs
    // to P2-10, bit 7 to P2-17.
    const std::uint16_t mask = sim_.Reg(R(3, 6));
    for (int bit = 0; bit < 8; ++bit)
        if ((mask >> bit & 1) && (inputs >> bit & 1) && InputFunction(bit) == function) return true;
    return false;
}

void CSimGainMotor::StartTarget(std::int64_t target, double rpm) {
    target_ = target;
    // The sign is dropped because Step takes the direction from the distance left. The floor of 1
    // rpm lets a move end even when the speed register holds 0.
    moveRpm_ = std::max(1.0, std::fabs(rpm));
    motion = Motion::Target;
}

void CSimGainMotor::NextTestLeg() {
    if (series_ == 4) {
        // Path 1 goes on to path 2; path 2 to path 3, a jump back to path 1.
        leg_ = leg_ == 1 ? 2 : 1;
        StartTarget(Get32(R(6, leg_ == 1 ? 3 : 5)), Get32(R(5, 60)) / 10.0);
    } else if (series_ == 5) {
        leg_ = leg_ == 1 ? 2 : 1;
        // These positions are 32 times finer than the model's pulses: 320000 becomes 10000, one
        // revolution. Step multiplies by 32 again when it shows the position.
        StartTarget(Get32(static_cast<std::uint16_t>(leg_ == 1 ? 0xFE08 : 0xFE0A)) / 32, Get32(0xFE0C));
    } else {
        motion = Motion::Idle;
    }
}

void CSimGainMotor::Apply(const SimWrite& w) {
    if (w.addr == R(2, 8)) lastP208_ = w.value;
    if (w.addr == R(4, 7)) {
        // The old states must be taken before lastInputs_ changes, as the edges come from
        // comparing the two. Since each queued write passes here, a trigger set and cleared within
        // one tick still gives its edge.
        const bool trigBefore = InputActive(kTrig), stopBefore = InputActive(kStop), arstBefore = InputActive(kArst);
        lastInputs_ = w.value;
        if (InputActive(kArst) && !arstBefore) sim_.SetAlarm(0);
        servo_ = InputActive(kSon) && sim_.Reg(R(0, 1)) == 0;
        if (InputActive(kStop) && !stopBefore) {
            testRunning_ = false;
            motion = Motion::Idle;
        }
        // servo_ was updated just above, so one write may switch the servo on and trigger. The
        // stop input is handled earlier, so when both edges come in one write the trigger wins.
        if (InputActive(kTrig) && !trigBefore && servo_) {
            if (series_ == 4) {
                testRunning_ = true;
                leg_ = 1;
                StartTarget(Get32(R(6, 3)), Get32(R(5, 60)) / 10.0);
            } else if (series_ == 1) {
                const bool second = InputActive(kPos0);
                const std::int32_t rev = Get32(R(1, second ? 17 : 15)), pulse = Get32(R(1, second ? 18 : 16));
                // The target is an absolute position made of revolutions and pulses: 3 and 2500
                // give 32500.
                StartTarget(static_cast<std::int64_t>(rev) * 10000 + pulse, Get32(R(2, 36)));
            }
        }
        if (series_ == 5) {
            const bool p = InputActive(kJogP), n = InputActive(kJogN);
            // Both jog inputs together count as none. Releasing them ends only a jog and leaves a
            // running test alone. The servo is not checked here, because Step drops the motion to
            // Idle while it is off.
            if (p != n) {
                motion = Motion::Jog;
                jogRpm_ = (p ? 1 : -1) * static_cast<double>(jogSpeed_);
            } else if (motion == Motion::Jog) {
                motion = Motion::Idle;
            }
        }
    }
    if (w.addr == R(4, 5)) {
        // On series 5 the register holds just the jog speed, so 4998 is a speed there; on the
        // others it is a command. A new speed does not reach a running jog at once, since jogRpm_
        // was worked out when the jog was set.
        if (series_ == 5) {
            if (w.value >= 1 && w.value <= 5000) jogSpeed_ = w.value;
        } else if (w.value == 4998 || w.value == 4999) {
            if (servo_) {
                motion = Motion::Jog;
                jogRpm_ = (w.value == 4998 ? 1 : -1) * static_cast<double>(jogSpeed_);
            }
        } else if (w.value == 0 || w.value == 5000) {
            if (motion == Motion::Jog) motion = Motion::Idle;
        } else {
            jogSpeed_ = w.value;
        }
    }
    if (series_ == 5 && w.addr == 0xFE10) {
        if (w.value == 3 && servo_) {
            testRunning_ = true;
            leg_ = 1;
            StartTarget(Get32(0xFE08) / 32, Get32(0xFE0C));
        } else if (w.value != 3) {
            testRunning_ = false;
            if (motion != Motion::Jog) motion = Motion::Idle;
        }
    }
    if (series_ == 2 && w.addr == 0x022F) {
        // A nonzero units digit arms the tuning, and a zero digit cancels one that is running.
        // When the last P2-08 write was not the required word, the digit is cleared at once (21
        // becomes 20) and nothing is armed. P2-46 is in seconds, the countdown in milliseconds.
        if (w.value % 10 != 0) {
            if (cfg_.tuneWord == 0 || lastP208_ == cfg_.tuneWord)
                tuneLeftMs_ = cfg_.tuneNever ? 1e18 : sim_.Reg(0x022E) * 1000.0;
            else
                sim_.SetReg(0x022F, static_cast<std::uint16_t>(w.value / 10 * 10));
        } else {
            tuneLeftMs_ = -1;
        }
    }
}

void CSimGainMotor::Step(double dt) {
    // The servo follows its input as the drive's registers stand now (the
    // edges of the inputs come from the writes, in their order).
    servo_ = InputActive(kSon, sim_.Reg(R(4, 7))) && sim_.Reg(R(0, 1)) == 0;
    if (!servo_) {
        if (motion != Motion::Idle) motion = Motion::Idle;
        testRunning_ = false;
    }
    // P1-34 is the time for 3000 rpm, so 200 ms gives 15 rpm per ms. The minimum of 1 prevents a
    // division by zero.
    const int accMs = std::max(1, static_cast<int>(sim_.Reg(R(1, 34))));
    const double a = 3000.0 / accMs;  // rpm per ms
    double want = 0;
    switch (motion) {
    case Motion::Jog: want = jogRpm_; break;
    case Motion::Target: {
        const double d = static_cast<double>(target_ - pos_.load());
        // Speed v covers v / 6 pulses per ms, so braking at a takes v * v / (12 * a) pulses;
        // solved for v, this is the highest speed that can still stop in time. With a = 15 and
        // 5000 pulses left it is about 949 rpm. Close to the target the linear term takes over: 10
        // pulses left allow 3 rpm.
        const double allow = std::sqrt(12.0 * a * std::fabs(d));
        want = (d < 0 ? -1 : 1) * std::min({moveRpm_, allow, std::fabs(d) * 0.3});
        // Arrival needs both a small distance and a low speed, else a motor passing through the
        // target would count as there.
        if (std::fabs(d) < 3 && std::fabs(speed_.load()) < 2) {
            if (testRunning_ && series_ != 1) {
                motion = Motion::Dwell;
                dwellLeft_ = series_ == 4 ? sim_.Reg(R(5, 41)) : Get32(0xFE0E);
            } else {
                motion = Motion::Idle;
            }
        }
        break;
    }
    case Motion::Dwell:
        dwellLeft_ -= dt;
        if (dwellLeft_ <= 0) NextTestLeg();
        break;
    case Motion::Idle: break;
    }
    cmd_ += std::clamp(want - cmd_, -a * dt, a * dt);
    // The speed loop: its bandwidth is P2-04 for the motor alone; the load
    // lowers it unless P1-37 (the inertia ratio in tenths) makes up for it.
    const double kvp = std::max(1, static_cast<int>(sim_.Reg(R(2, 4))));
    const double p137 = static_cast<std::int16_t>(sim_.Reg(R(1, 37))) / 10.0;
    // The result is a share of the speed error per ms. With P2-04 = 500 and jl = 4, P1-37 = 0
    // gives 0.1 and P1-37 = 40 gives the full 0.5. A negative P1-37 counts as 0.
    const double bw = std::clamp(kvp / 1000.0 * (1 + std::max(0.0, p137)) / (1 + cfg_.jl), 0.001, 0.5);
    double v = speed_.load();
    double acc;
    if (servo_)
        acc = bw * (cmd_ - v) - cfg_.friction * 0.05 * v;
    else
        acc = -0.01 * v;
    v += acc * dt;
    speed_ = v;
    // At 10000 pulses a revolution, 3000 rpm is 500 pulses per ms. The fraction stays in posF_, as
    // slow movement of less than half a pulse per tick would otherwise be rounded away.
    posF_ += v / 6.0 * dt;
    pos_ = std::llround(posF_);
    if (servo_.load() != shownServo_) {
        shownServo_ = servo_.load();
        sim_.SetServoOn(shownServo_);
    }
    // The estimate approaches jl in tenths (4.0 becomes 40) and stands still at constant speed.
    // Its time constant is about 500 ms of acceleration.
    if (std::fabs(acc) > 0.2) estTenths_ += (cfg_.jl * 10 - estTenths_) * std::min(1.0, 0.002 * dt);
    motion_ = motion == Motion::Idle ? 0 : 1;

    // The monitor registers.
    const std::int64_t p = pos_.load();
    if (series_ == 4 || series_ == 5) {
        if (sim_.Reg(R(0, 18)) == 0 && sim_.Reg(R(0, 19)) == 15 && sim_.Reg(R(0, 20)) == 41) {
            Put32(R(0, 10), static_cast<std::int32_t>(series_ == 5 ? p * 32 : p));
            Put32(R(0, 11), static_cast<std::int32_t>(std::lround(estTenths_)));
            Put32(R(0, 12), (servo_ ? 2 : 0) | (motion_ ? 0x10 : 0));
        }
    } else if (series_ == 1 && monitorSel_[0] == 1 && monitorSel_[1] == 0 && monitorSel_[2] == 14) {
        // Division and remainder both round towards zero, so the two parts share the sign: -12345
        // shows as -1 and -2345.
        const std::uint16_t v[3] = {static_cast<std::uint16_t>(static_cast<std::int16_t>(p / 10000)),
                                    static_cast<std::uint16_t>(static_cast<std::int16_t>(p % 10000)),
                                    static_cast<std::uint16_t>(std::lround(estTenths_))};
        // Only over what the model showed last: a value the master wrote meanwhile stays.
        for (int k = 0; k < 3; ++k)
            if (sim_.SetRegIf(R(0, 6 + k), monShown_[k], v[k])) monShown_[k] = v[k];
    }
    if (series_ == 2 && tuneLeftMs_ >= 0) {
        tuneLeftMs_ -= dt;
        if (tuneLeftMs_ < 0) {
            // The gains are stored before the units digit returns to 0, so a master that waits for
            // the digit finds them in place.
            sim_.SetReg(0x0200, kTunedP200);
            sim_.SetReg(0x0204, kTunedP204);
            sim_.SetReg(0x0206, kTunedP206);
            const std::uint16_t mode = sim_.Reg(0x022F);
            sim_.SetRegIf(0x022F, mode, static_cast<std::uint16_t>(mode / 10 * 10));
            ++tuneRuns_;
        }
    }
}

void CSimGainMotor::Loop() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::deque<SimWrite> writes;
        {
            std::lock_guard<std::mutex> lock(qm_);
            writes.swap(queue_);
        }
        for (const SimWrite& w : writes) {
            // On series 1 the same registers take the selection and show the values, so the
            // selection has to be caught from the writes; the register soon holds a monitor value
            // instead.
            if (series_ == 1 && w.addr >= R(0, 6) && w.addr <= R(0, 8)) {
                monitorSel_[w.addr - R(0, 6)] = w.value;
                monShown_[w.addr - R(0, 6)] = w.value;
            }
            Apply(w);
        }
        const auto now = Clock::now();
        // Real elapsed time is used because a sleep may last longer than 1 ms. After a stall the
        // cap of 5 ms makes the model lag instead of taking one large step.
        const double dt = std::min(5.0, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        Step(dt);
    }
}

}  // namespace kivo::sim
