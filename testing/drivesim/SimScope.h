// The scope of the simulated 16-bit drives (R, R+, RT on series 1; T on
// series 2): the polled channel blocks, the capture interface of the
// triggered capture, the R+ high-speed stream and the T stream.
//
// Registers (all of them but the T channel word only after the P2-08 unlock
// sequence, when the drive has one):
//   0x0600 + 12 i   item of polled channel i (0..2)
//   0x0601 + 12 i   its block: word 0 the new samples (0..9), words 1..9 the samples
//   1580, 1581, 1582  argument, result and command of the capture interface
//   3 (T)           channel word CH1 item * 256 + CH2 item (+ 10000: 230400 baud)
//
// A sample of an item is Signal(code, n): the item's own offset plus the
// running sample number; item 8 (motor speed) is the speed profile.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

#include "DriveSim.h"
#include "SimFrames.h"
#include "SimLine.h"

namespace kivo::sim {

// A sample of item `code`, number n.
std::int16_t Signal(int code, std::uint64_t n);
// A sample the capture interface uploads. Speed items (0 and 24, the FFT
// analyser's "Speed") are a tone on line 50 of a 1024-point spectrum
// (amplitude 1000 around 0), current items (2 and 7, its "Current") one on
// line 120 (amplitude 800); every other item is Signal(code, n).
std::int16_t CaptureSignal(int code, std::uint64_t n);
inline constexpr int kCaptureSpeedLine = 50, kCaptureCurrentLine = 120;
// The speed profile in rpm at `ms` since the drive started: a triangle
// 0 .. 2000 .. 0 rpm every 2 s.
std::int16_t SpeedRpm(std::int64_t ms);

// What a scope register access asks of the drive besides its answer.
struct ScopeEffect {
    bool noReply = false;      // the drive stays silent
    bool startStream = false;  // after the answer: the stream line and blocks
    bool stopStream = false;   // at once: no more blocks; after the answer the own line again
    LineFormat streamLine{};   // the line of the stream
};

class CSimScope {
public:
    // The drive's series and subtype (the scope of series 1 and 2 only).
    void Reset(int series, int subtype);
    bool Active() const { return series_ == 1 || series_ == 2; }

    // Register hooks. True when the register is the scope's; `exception` then
    // holds 0 or the Modbus exception code. `open`: the unlock sequence has
    // opened the drive's internal registers (or the drive has none).
    bool Read(std::uint16_t addr, std::uint16_t count, bool open, std::vector<std::uint16_t>& out,
              std::uint8_t& exception, ScopeEffect& effect);
    bool Write(std::uint16_t addr, std::uint16_t value, bool open, std::uint8_t& exception, ScopeEffect& effect);

    // The stream: whether it runs, the next bytes to send (one block, or the
    // tail of one), and the end of a T stream without a keep-alive.
    bool Streaming() const { return streaming_; }
    LineFormat StreamLine() const { return streamLine_; }
    Bytes NextStreamBytes();
    // True (once) when the T stream has gone a second without a keep-alive.
    bool KeepAliveLapsed();
    void StopStream() { streaming_ = false; }

    void SetFault(ScopeFault f, int count, int channel);
    // Counts that the next reads of a polled channel's block report (-1: no
    // answer); after the script the channel reports 0.
    void ScriptCounts(int channel, const std::vector<int>& counts);

    std::uint64_t BlocksSent() const { return blocksSent_; }
    int LastCommand() const { return command_; }

private:
    using Clock = std::chrono::steady_clock;
    std::int64_t MsSinceStart() const;
    bool TriggerComplete();
    std::int16_t UploadSample(int index) const;

    int series_ = 0, subtype_ = 0;
    Clock::time_point t0_ = Clock::now();
    // polled channels
    std::array<std::uint16_t, 3> item_{};
    std::array<std::uint64_t, 3> sampleNo_{};
    std::array<Clock::time_point, 3> lastRead_{};
    std::array<std::array<std::uint16_t, 10>, 3> block_{};
    std::array<std::deque<int>, 3> script_{};
    std::array<bool, 3> scripted_{};
    // capture interface
    int command_ = 0;
    std::uint16_t arg_ = 0;
    int divider_ = 1, channels_ = 1, points_ = 900;
    std::array<std::uint16_t, 2> trigItem_{};
    int trigMode_ = 0;
    int trigLevel_ = 0;  // speed * 6.283 / 60 * 32
    bool armed_ = false, triggered_ = false;
    double previousSpeed_ = 0;
    bool havePrevious_ = false;
    Clock::time_point trigAt_{};
    std::array<std::uint16_t, 2> hsItem_{};
    // stream
    bool streaming_ = false;
    bool tStream_ = false;
    LineFormat streamLine_{};
    std::array<int, 2> streamItem_{};
    std::uint64_t streamNo_ = 0;
    Clock::time_point keepAlive_{};
    std::uint64_t blocksSent_ = 0;
    // faults
    ScopeFault fault_ = ScopeFault::None;
    int faultCount_ = 0;
    int faultChannel_ = -1;
};

}  // namespace kivo::sim
