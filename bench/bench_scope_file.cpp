// The .scp file of four channels of 1.92 M samples: saved (the bytes built
// and written through a temporary file, flushed and renamed) and loaded
// (read, checked and turned into a recording), each beside writing and
// reading the same bytes plainly (one write and a flush; one read() of the
// whole file into a buffer of its size). The load's goal is at most three
// times the plain read; the last benchmark times both in each iteration and
// reports their ratio (load_over_read), median of five repetitions. In that
// loop the read's buffer is fresh memory as the load's arrays are (the load
// frees what the allocator would otherwise hand the read back warm); the
// read alone (BM_ReadSameBytesPlainly) reuses a warm buffer, so compare the
// load with both. The saved file is compared with the bytes built, and the
// loaded recording with the samples saved, once outside the timing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "link/Scope_ds.h"
#include "params/FileObj.h"
#include "scope/ScopeFile.h"
#include "scope/ScopeTypes.h"

using namespace kivo;

namespace {

constexpr int kSamples = 1920000;

// Sample i of channel k as the recording holds it.
std::int32_t SampleOf(int k, int i) { return static_cast<std::int32_t>(20000 * std::sin(i * 0.001 * (k + 1))); }

struct Recording {
    Recording() {
        std::vector<std::int32_t> v(kSamples);
        std::vector<std::uint8_t> f(kSamples, 1);
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < kSamples; ++i) v[static_cast<std::size_t>(i)] = SampleOf(k, i);
            samples[k] = v;
            q[k].SetSize(kSamples);
            q[k].IN_N_Flags(v.data(), kSamples, f.data());
            ch[k].bUsed = 1;
            ch[k].queue = &q[k];
            ch[k].asFormat = "%8.1f";
            ch[k].asChName = "Item " + std::to_string(k + 1);
            in.ch[static_cast<std::size_t>(k)] = &ch[k];
        }
        in.inf.nScopeType = SCOPE_R7_8K;
        in.inf.nScopeSec = 12;  // 240 s at 8K: what the samples fill
        in.dev.family = 3;
        in.dev.series = 4;
        in.baseCh = 0;
        bytes = BuildScopeFileV1002(in);
    }
    CQueue_Short q[4];
    std::vector<std::int32_t> samples[4];  // what the queues hold
    CSCP_CHITEM_II ch[4];
    SCOPE_FILE_IN in;
    std::vector<std::uint8_t> bytes;
};

Recording& Rec() {
    static Recording r;
    return r;
}

std::string Path(const char* name) {
    return std::string(P_tmpdir) + "/kivo_bench_" + name + "_" + std::to_string(getpid());
}

// The file's bytes, read whole; empty when it cannot be read.
std::vector<std::uint8_t> FileBytes(const std::string& file) {
    std::vector<std::uint8_t> b;
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return b;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        b.resize(static_cast<std::size_t>(st.st_size));
        if (::read(fd, b.data(), b.size()) != static_cast<ssize_t>(b.size())) b.clear();
    }
    ::close(fd);
    return b;
}

void BM_SaveScopeFile(benchmark::State& state) {
    const std::string file = Path("save") + ".scp";
    for (auto _ : state)
        if (!Save_Scope_Data_V1002(file, Rec().in, "ScopeALL_F")) {
            state.SkipWithError("save failed");
            break;
        }
    if (!state.error_occurred() && FileBytes(file) != Rec().bytes)
        state.SkipWithError("the saved file is not the bytes built");
    std::remove(file.c_str());
}

void BM_WriteSameBytesPlainly(benchmark::State& state) {
    const std::string file = Path("write") + ".scp";
    const std::vector<std::uint8_t>& b = Rec().bytes;
    for (auto _ : state) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool ok =
            fd >= 0 && ::write(fd, b.data(), b.size()) == static_cast<ssize_t>(b.size()) && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!ok) state.SkipWithError("write failed");
    }
    std::remove(file.c_str());
}

// Opens the file as the scope window does: read and checked whole, then the
// recording taken from it.
bool LoadOnce(const std::string& file) {
    CFileObj f(file);
    SCOPE_RECORDING rec;
    std::string error;
    if (!f.bOpen || !ScopeFileRecording(std::move(f), rec, &error, "ScopeALL_F")) return false;
    benchmark::DoNotOptimize(rec.channels.data());
    return rec.channels.size() == 4;
}

// The reference: the file's size, a buffer of that size, one read().
bool ReadOnce(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        const auto size = static_cast<std::size_t>(st.st_size);
        std::unique_ptr<std::uint8_t[]> b(new std::uint8_t[size]);
        ok = ::read(fd, b.get(), size) == static_cast<ssize_t>(size);
        benchmark::DoNotOptimize(b.get());
    }
    ::close(fd);
    return ok;
}

// The recording loaded from `file` holds the four channels' samples as saved:
// empty, else what differs.
std::string LoadedWrong(const std::string& file) {
    CFileObj f(file);
    SCOPE_RECORDING rec;
    std::string error;
    if (!f.bOpen || !ScopeFileRecording(std::move(f), rec, &error, "ScopeALL_F")) return "load failed: " + error;
    if (rec.channels.size() != 4) return std::to_string(rec.channels.size()) + " channels loaded";
    for (const SCOPE_FILE_CH& c : rec.channels) {
        if (c.values.size() != static_cast<std::size_t>(kSamples))
            return "channel " + std::to_string(c.ch + 1) + " has " + std::to_string(c.values.size()) + " samples";
        if (c.ch < 0 || c.ch > 3 || c.values != Rec().samples[c.ch])
            return "channel " + std::to_string(c.ch + 1) + " differs from what was saved";
    }
    return {};
}

std::string SavedFile(const char* name) {
    const std::string file = Path(name) + ".scp";
    if (!Save_Scope_Data_V1002(file, Rec().in, "ScopeALL_F")) return {};
    return file;
}

void BM_LoadScopeFile(benchmark::State& state) {
    const std::string file = SavedFile("load");
    if (file.empty())
        state.SkipWithError("save failed");
    else if (const std::string wrong = LoadedWrong(file); !wrong.empty())
        state.SkipWithError(wrong.c_str());
    for (auto _ : state)
        if (!LoadOnce(file)) state.SkipWithError("load failed");
    std::remove(file.c_str());
}

void BM_ReadSameBytesPlainly(benchmark::State& state) {
    const std::string file = SavedFile("read");
    if (file.empty()) state.SkipWithError("save failed");
    for (auto _ : state)
        if (!ReadOnce(file)) state.SkipWithError("read failed");
    std::remove(file.c_str());
}

// Both in each iteration; their ratio as a counter (goal: at most 3).
void BM_LoadAgainstOneRead(benchmark::State& state) {
    const std::string file = SavedFile("ratio");
    if (file.empty())
        state.SkipWithError("save failed");
    else if (const std::string wrong = LoadedWrong(file); !wrong.empty())
        state.SkipWithError(wrong.c_str());
    using Clock = std::chrono::steady_clock;
    double load = 0, read = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!LoadOnce(file)) state.SkipWithError("load failed");
        const auto t1 = Clock::now();
        if (!ReadOnce(file)) state.SkipWithError("read failed");
        const auto t2 = Clock::now();
        load += std::chrono::duration<double>(t1 - t0).count();
        read += std::chrono::duration<double>(t2 - t1).count();
    }
    std::remove(file.c_str());
    state.counters["load_ms"] = 1000 * load / static_cast<double>(state.iterations());
    state.counters["read_ms"] = 1000 * read / static_cast<double>(state.iterations());
    state.counters["load_over_read"] = read > 0 ? load / read : 0;
}

BENCHMARK(BM_SaveScopeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSameBytesPlainly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScopeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSameBytesPlainly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAgainstOneRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
