// The sample queue with one producer and one consumer thread, in samples per
// second, next to a plain memcpy of the same data (value and flag of each
// sample) as the limit. The producer appends one sample at a time (as the
// stream reader does) or in blocks; the consumer reads one at a time with
// its cursor. The consumer acknowledges what it has read so that the
// producer never laps it: every sample is handed over, and each is checked
// (its value is its number, its flag 1). Both waits have a deadline.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BenchComm.h"
#include "link/Scope_ds.h"

using namespace kivo;

namespace {

constexpr std::int64_t kSamples = 4'000'000;
constexpr int kCapacity = 320000;  // 20 s at 16 kHz

void BM_QueueHandOver(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    CQueue_Short q;
    q.SetSize(kCapacity);
    std::vector<std::int32_t> values(static_cast<std::size_t>(block));
    std::string wrong;
    for (auto _ : state) {
        q.Clear();
        std::atomic<std::int64_t> consumed{0};
        std::atomic<bool> late{false};
        const auto by = kivo::bench::Deadline(std::chrono::seconds(60));
        std::thread producer([&] {
            for (std::int64_t next = 0; next < kSamples && !late; next += block) {
                while (next + block - consumed.load(std::memory_order_acquire) > kCapacity - 1 && !late)
                    std::this_thread::yield();
                if (block == 1) {
                    q.IN_1(static_cast<std::int32_t>(next));
                } else {
                    for (int i = 0; i < block; ++i)
                        values[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(next + i);
                    q.IN_N(values.data(), block, 1);
                }
            }
        });
        std::int64_t got = 0;
        std::int64_t bad = 0;  // samples whose value or flag is not what was appended
        while (got < kSamples) {
            int n = q.GetDistance(q.ReadCursor(), q.WriteIndex() % kCapacity);
            if (n == 0) {
                if (std::chrono::steady_clock::now() > by) {
                    late = true;
                    break;
                }
                std::this_thread::yield();
                continue;
            }
            for (; n > 0; --n, ++got) {
                std::uint8_t flag = 0;
                const std::int32_t v = q.OUT_WithFlag(&flag);
                bad += (v != static_cast<std::int32_t>(got)) | (flag != 1);
            }
            consumed.store(got, std::memory_order_release);
        }
        producer.join();
        if (late) {
            wrong = "only " + std::to_string(got) + " of " + std::to_string(kSamples) + " samples came in time";
            break;
        }
        if (bad != 0) {
            wrong = std::to_string(bad) + " samples came out wrong";
            break;
        }
    }
    if (!wrong.empty()) {
        state.SkipWithError(wrong.c_str());
        return;
    }
    state.counters["samples/s"] = benchmark::Counter(
        static_cast<double>(kSamples) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The same data moved by memcpy in queue-sized chunks: values and flags.
void BM_MemcpyLimit(benchmark::State& state) {
    std::vector<std::int32_t> srcV(kCapacity), dstV(kCapacity);
    std::vector<std::uint8_t> srcF(kCapacity, 1), dstF(kCapacity);
    for (int i = 0; i < kCapacity; ++i) srcV[static_cast<std::size_t>(i)] = i;
    for (auto _ : state) {
        for (std::int64_t done = 0; done < kSamples; done += kCapacity) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kCapacity, kSamples - done));
            std::memcpy(dstV.data(), srcV.data(), n * sizeof(std::int32_t));
            std::memcpy(dstF.data(), srcF.data(), n);
            benchmark::ClobberMemory();
        }
    }
    if (dstV != srcV || dstF != srcF) {
        state.SkipWithError("the copy differs");
        return;
    }
    state.counters["samples/s"] = benchmark::Counter(
        static_cast<double>(kSamples) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_QueueHandOver)->ArgName("block")->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
