/*
 * Serves a 32-bit millisecond tick from steady_clock plus a shared atomic offset, and a sleep that
 * yields on 0.
 */
#include "platform/sync/Tick.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kivo {
namespace {
std::atomic<std::uint32_t> g_tickOffset{0};
}

std::uint32_t GetTickCount() {
    using namespace std::chrono;
    // steady_clock counts from boot on Linux, like the original tick.
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // The sum wraps modulo 2^32: a tick of 5 with offset 0xFFFFFFFF gives 4.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)) + g_tickOffset.load();
}

void SetTickOffsetForTest(std::uint32_t offset) { g_tickOffset = offset; }

void Sleep(std::uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace kivo
