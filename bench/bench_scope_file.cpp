// The .scp file of four channels of 1.92 M samples: saved (the bytes built
// and written through a temporary file, flushed and renamed) and loaded
// (read, checked and turned into a recording), each beside writing and
// reading the same bytes plainly (one write and a flush; one read).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "link/Scope_ds.h"
#include "params/FileObj.h"
#include "scope/ScopeFile.h"
#include "scope/ScopeTypes.h"

using namespace kivo;

namespace {

constexpr int kSamples = 1920000;

struct Recording {
    Recording() {
        std::vector<std::int32_t> v(kSamples);
        std::vector<std::uint8_t> f(kSamples, 1);
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < kSamples; ++i)
                v[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(20000 * std::sin(i * 0.001 * (k + 1)));
            q[k].SetSize(kSamples);
            q[k].IN_N_Flags(v.data(), kSamples, f.data());
            ch[k].bUsed = 1;
            ch[k].queue = &q[k];
            ch[k].asFormat = "%8.1f";
            ch[k].asChName = "Item " + std::to_string(k + 1);
            in.ch[static_cast<std::size_t>(k)] = &ch[k];
        }
        in.inf.nScopeType = SCOPE_R7_8K;
        in.inf.nScopeSec = 240;
        in.dev.family = 3;
        in.dev.series = 4;
        in.baseCh = 0;
        bytes = BuildScopeFileV1002(in);
    }
    CQueue_Short q[4];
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

void BM_SaveScopeFile(benchmark::State& state) {
    const std::string file = Path("save") + ".scp";
    for (auto _ : state)
        if (!Save_Scope_Data_V1002(file, Rec().in, "ScopeALL_F")) state.SkipWithError("save failed");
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

void BM_LoadScopeFile(benchmark::State& state) {
    const std::string file = Path("load") + ".scp";
    if (!Save_Scope_Data_V1002(file, Rec().in, "ScopeALL_F")) state.SkipWithError("save failed");
    for (auto _ : state) {
        CFileObj f(file);
        SCOPE_RECORDING rec;
        std::string error;
        if (!f.bOpen || !ScopeFileRecording(f, rec, &error, "ScopeALL_F")) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(rec.channels.data());
    }
    std::remove(file.c_str());
}

void BM_ReadSameBytesPlainly(benchmark::State& state) {
    const std::string file = Path("read") + ".scp";
    {
        std::ofstream o(file, std::ios::binary);
        o.write(reinterpret_cast<const char*>(Rec().bytes.data()), static_cast<std::streamsize>(Rec().bytes.size()));
    }
    for (auto _ : state) {
        std::ifstream i(file, std::ios::binary);
        std::vector<char> b((std::istreambuf_iterator<char>(i)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(b.data());
    }
    std::remove(file.c_str());
}

BENCHMARK(BM_SaveScopeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSameBytesPlainly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScopeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSameBytesPlainly)->Unit(benchmark::kMillisecond);

}  // namespace
