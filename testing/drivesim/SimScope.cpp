/*
 * Serves the scope registers of series 1 and 2: Read and Write either claim an address or return
 * false for it, and ScopeEffect tells the caller what to do with the line. Polled samples, the
 * trigger and the keep-alive go by the steady clock, but their state moves on only when a call
 * asks for it. On the capture interface the command comes first, because it decides what a later
 * argument or a read of the result means. Once a stream is started, NextStreamBytes builds it
 * block by block until a command, a lapsed keep-alive or StopStream ends it.
 */
#include "SimScope.h"

#include <algorithm>
#include <cmath>

namespace kivo::sim {

namespace {

constexpr std::uint16_t kRegChannelWord = 3;
constexpr std::uint16_t kRegItem0 = 0x0600;
constexpr std::uint16_t kRegArg = 1580, kRegResult = 1581, kRegCmd = 1582;
// 1 start byte, 32 rows of two 16-bit samples (128 bytes) and 1 checksum byte.
constexpr int kBlockSize = 130;
constexpr int kPolledRateHz = 300;  // samples of a polled channel per second
constexpr double kTriggerBaseHz = 15015.0;

// A polled block register 0x0601 + 12 i, or -1.
int BlockChannel(std::uint16_t addr) {
    for (int i = 0; i < 3; ++i)
        if (addr == kRegItem0 + 1 + 12 * i) return i;
    return -1;
}
int ItemChannel(std::uint16_t addr) {
    for (int i = 0; i < 3; ++i)
        if (addr == kRegItem0 + 12 * i) return i;
    return -1;
}

}  // namespace

// Rises for 1000 ms, then falls for 1000 ms: 250 ms gives 500 rpm, 1500 ms gives 1000 rpm.
std::int16_t SpeedRpm(std::int64_t ms) {
    const std::int64_t t = ms % 2000;
    return static_cast<std::int16_t>(t < 1000 ? t * 2 : (2000 - t) * 2);
}

// Item 8 turns the sample number into time first: sample 300 lies at 1000 ms, the 2000 rpm peak.
// For the others the sum is cut to 16 bits: item 5, sample 7 is 5007, while item 40, sample 0 is
// 40000 and comes out as -25536.
std::int16_t Signal(int code, std::uint64_t n) {
    if (code == 8) return SpeedRpm(static_cast<std::int64_t>(n * 1000 / kPolledRateHz));
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(code * 1000 + n));
}

std::int16_t CaptureSignal(int code, std::uint64_t n) {
    const double pi = 3.14159265358979323846;
    // 1024 samples hold a whole number of cycles of either tone, so folding n leaves no jump in
    // the signal.
    const double k = static_cast<double>(n % 1024) / 1024.0;
    if (code == 0 || code == 24)
        return static_cast<std::int16_t>(std::lround(1000.0 * std::sin(2 * pi * kCaptureSpeedLine * k)));
    if (code == 2 || code == 7)
        return static_cast<std::int16_t>(std::lround(800.0 * std::sin(2 * pi * kCaptureCurrentLine * k)));
    return Signal(code, n);
}

void CSimScope::Reset(int series, int subtype) {
    *this = CSimScope{};
    series_ = series;
    subtype_ = subtype;
    t0_ = Clock::now();
    // Left at the clock's epoch, the first poll of a channel could find a full block of nine
    // samples at once.
    for (auto& t : lastRead_) t = t0_;
}

std::int64_t CSimScope::MsSinceStart() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0_).count();
}

// Each hit uses up one of `count`; 0 or less clears the fault. A negative channel matches all
// polled channels. A new call replaces the fault before it.
void CSimScope::SetFault(ScopeFault f, int count, int channel) {
    fault_ = count <= 0 ? ScopeFault::None : f;
    faultCount_ = f == ScopeFault::None ? 0 : count;
    faultChannel_ = channel;
}

void CSimScope::ScriptCounts(int channel, const std::vector<int>& counts) {
    if (channel < 0 || channel > 2) return;
    script_[channel].assign(counts.begin(), counts.end());
    // An empty list counts as a script too: the channel then reports 0 at once. Only Reset puts it
    // back to counting by time.
    scripted_[channel] = true;
}

// The result register's read drives this: one call finds the trigger, and later calls wait for the
// capture time to pass. The call that finds it still returns false, and a finished capture stays
// complete until command 0 or 7.
bool CSimScope::TriggerComplete() {
    if (!armed_) return false;
    const auto now = Clock::now();
    if (!triggered_) {
        if (trigMode_ == 0) {
            triggered_ = true;
        } else {
            // rpm to the unit of trigLevel_: 1000 rpm is about 3351.
            const double speed = SpeedRpm(MsSinceStart()) * 6.283 / 60.0 * 32.0;
            const bool rising = trigMode_ == 5;
            // A crossing needs two successive calls on either side of the level, so the first call
            // after arming only stores its speed.
            if (havePrevious_ && ((rising && speed >= trigLevel_ && previousSpeed_ < trigLevel_) ||
                                  (!rising && speed <= trigLevel_ && previousSpeed_ > trigLevel_)))
                triggered_ = true;
            previousSpeed_ = speed;
            havePrevious_ = true;
        }
        if (triggered_) trigAt_ = now;
        return false;
    }
    // 900 points at divider 1 take about 60 ms; a divider of 0 counts as 1.
    const double seconds = points_ * static_cast<double>(divider_ < 1 ? 1 : divider_) / kTriggerBaseHz;
    return now - trigAt_ >= std::chrono::duration<double>(seconds);
}

// The index is the last argument written. With two channels, index 5 is sample 2 of CH2.
std::int16_t CSimScope::UploadSample(int index) const {
    // Two channels are interleaved: even indices CH1, odd indices CH2.
    if (channels_ >= 2) return CaptureSignal(trigItem_[index & 1], static_cast<std::uint64_t>(index / 2));
    return CaptureSignal(trigItem_[0], static_cast<std::uint64_t>(index));
}

bool CSimScope::Read(std::uint16_t addr, std::uint16_t count, bool open, std::vector<std::uint16_t>& out,
                     std::uint8_t& exception, ScopeEffect& effect) {
    if (series_ != 1) return false;
    const int ch = BlockChannel(addr);
    if (ch < 0 && addr != kRegResult) return false;
    exception = 0;
    // The lock is checked before the count, so a closed register answers 2 even to a malformed
    // count.
    if (!open) {
        exception = 2;
        return true;
    }
    if (addr == kRegResult) {
        if (count != 1) {
            exception = 3;
            return true;
        }
        std::uint16_t v = 0;
        if (command_ == 7)
            v = TriggerComplete() ? 1 : 0;
        else if (command_ == 8)
            v = static_cast<std::uint16_t>(UploadSample(arg_));
        out.assign(1, v);
        return true;
    }
    if (count > 10) {
        exception = 3;
        return true;
    }
    // Returns before the sample number and read time move, so the samples due now are still there
    // for the next read.
    if (fault_ == ScopeFault::FailedBlockRead && faultCount_ > 0 && (faultChannel_ < 0 || faultChannel_ == ch)) {
        if (--faultCount_ == 0) fault_ = ScopeFault::None;
        effect.noReply = true;
        return true;
    }
    int n = 0;
    const auto now = Clock::now();
    if (scripted_[ch]) {
        if (!script_[ch].empty()) {
            n = script_[ch].front();
            script_[ch].pop_front();
        }
        // A scripted silence uses up its script entry but no sample numbers.
        if (n < 0) {
            effect.noReply = true;
            return true;
        }
    } else {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastRead_[ch]).count();
        // 20 ms give 6 samples. From 30 ms on it is 9, the most a block holds; the numbering still
        // goes on without a gap.
        n = static_cast<int>(std::min<long long>(9, ms * kPolledRateHz / 1000));
    }
    // Samples pile up at the channel's rate however often it is read: a read
    // that finds none yet leaves the time since the last samples running.
    if (n > 0) lastRead_[ch] = now;
    std::array<std::uint16_t, 10>& b = block_[ch];
    b[0] = static_cast<std::uint16_t>(n);
    // Words past the new samples keep what earlier reads left there. A scripted count above 9 is
    // reported as it is and moves the numbering by the full count: 12 stores nine samples and
    // skips three numbers.
    for (int k = 0; k < n && k < 9; ++k)
        b[1 + k] = static_cast<std::uint16_t>(Signal(item_[ch], sampleNo_[ch] + static_cast<std::uint64_t>(k)));
    sampleNo_[ch] += static_cast<std::uint64_t>(n);
    out.assign(b.begin(), b.begin() + count);
    return true;
}

bool CSimScope::Write(std::uint16_t addr, std::uint16_t value, bool open, std::uint8_t& exception,
                      ScopeEffect& effect) {
    exception = 0;
    if (series_ == 2 && addr == kRegChannelWord) {
        // The channel word starts the stream and keeps it going; while it runs
        // the drive does not answer it.
        int w = value;
        // 2056 is item 8 on both channels at 115200 baud; 12056 is the same pair at 230400.
        const bool high = w >= 10000;
        if (high) w -= 10000;
        streamItem_ = {w / 256, w % 256};
        keepAlive_ = Clock::now();
        // A word sent during the stream changes the items from the next block on and renews the
        // keep-alive, but leaves the line and the sample numbering alone.
        if (streaming_) {
            effect.noReply = true;
            return true;
        }
        tStream_ = true;
        streaming_ = true;
        streamNo_ = 0;
        streamLine_ = LineFormat{high ? 230400 : 115200, 8, 'N', 2};
        effect.startStream = true;
        effect.streamLine = streamLine_;
        return true;
    }
    if (series_ != 1) return false;
    const int ch = ItemChannel(addr);
    if (ch < 0 && addr != kRegArg && addr != kRegCmd && addr != kRegResult) return false;
    if (!open) {
        exception = 2;
        return true;
    }
    if (ch >= 0) {
        // The channel's sample number runs on, so the new item does not start at sample 0.
        item_[ch] = value;
        return true;
    }
    if (addr == kRegResult) {
        exception = 6;
        return true;
    }
    if (addr == kRegCmd) {
        command_ = value;
        switch (value) {
        case 0:
            // Drops the capture and goes back to one channel; items, divider, level and points
            // stay as set.
            armed_ = triggered_ = false;
            channels_ = 1;
            break;
        case 7:
            armed_ = true;
            triggered_ = false;
            // Without this, a speed from an earlier capture could pass for a crossing on the first
            // poll.
            havePrevious_ = false;
            break;
        case 21:
            if (subtype_ != 1) {
                exception = 3;
                return true;
            }
            tStream_ = false;
            streaming_ = true;
            streamNo_ = 0;
            // The items are copied at the start: arguments to 16 and 17 written later wait for the
            // next command 21.
            streamItem_ = {hsItem_[0], hsItem_[1]};
            streamLine_ = LineFormat{115200, 8, 'N', 1};
            effect.startStream = true;
            effect.streamLine = streamLine_;
            break;
        case 23:
            // Ends only a stream that command 21 began; with none running, the command is accepted
            // and does nothing.
            if (streaming_ && !tStream_) {
                streaming_ = false;
                effect.stopStream = true;
            }
            break;
        default: break;
        }
        return true;
    }
    // The argument of the current command.
    arg_ = value;
    switch (command_) {
    case 1: trigItem_[0] = value; break;
    case 2: trigItem_[1] = value; break;
    case 5: channels_ = value < 1 ? 1 : value; break;
    case 6: divider_ = value; break;
    case 9: trigMode_ = value; break;
    case 12: trigLevel_ = static_cast<std::int16_t>(value); break;
    case 13: points_ = value; break;
    case 16: hsItem_[0] = value; break;
    case 17: hsItem_[1] = value; break;
    default: break;
    }
    return true;
}

bool CSimScope::KeepAliveLapsed() {
    if (!streaming_ || !tStream_) return false;
    if (Clock::now() - keepAlive_ < std::chrono::seconds(1)) return false;
    // Clearing the flag here makes the lapse show only once.
    streaming_ = false;
    return true;
}

Bytes CSimScope::NextStreamBytes() {
    Bytes b(kBlockSize);
    b[0] = 0xFF;
    unsigned sum = 0;
    for (int k = 0; k < 32; ++k) {
        const std::uint64_t n = streamNo_ + static_cast<std::uint64_t>(k);
        const auto v1 = static_cast<std::uint16_t>(Signal(streamItem_[0], n));
        const auto v2 = static_cast<std::uint16_t>(Signal(streamItem_[1], n));
        std::uint8_t* p = b.data() + 1 + 4 * k;
        p[0] = static_cast<std::uint8_t>(v1 & 0xFF);
        p[1] = static_cast<std::uint8_t>(v1 >> 8);
        p[2] = static_cast<std::uint8_t>(v2 & 0xFF);
        p[3] = static_cast<std::uint8_t>(v2 >> 8);
    }
    for (int i = 1; i < kBlockSize - 1; ++i) sum += b[static_cast<std::size_t>(i)];
    // Bytes 1 to 129 then add up to 0 modulo 256, the start byte left out: a sum of 0x34 gives
    // 0xCC.
    b[kBlockSize - 1] = static_cast<std::uint8_t>(-static_cast<int>(sum & 0xFF));
    // Counted before the faults act, so a damaged block still uses up its 32 sample numbers.
    streamNo_ += 32;
    ++blocksSent_;
    if (fault_ == ScopeFault::BadBlockChecksum && faultCount_ > 0) {
        if (--faultCount_ == 0) fault_ = ScopeFault::None;
        b[kBlockSize - 1] ^= 0x5A;
    } else if (fault_ == ScopeFault::MidBlockStart && faultCount_ > 0) {
        if (--faultCount_ == 0) fault_ = ScopeFault::None;
        b.erase(b.begin(), b.begin() + 50);  // the line goes on in the middle of this block
    }
    return b;
}

}  // namespace kivo::sim
