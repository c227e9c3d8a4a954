// The streaming link's reader: type 9 sample packets (8 rows of four
// channels, 69 bytes on the line) written into a pseudo-terminal as fast as
// it takes them, hunted, checked and decoded into the four queues. Packets
// per second through the whole reader (port reads included); the drive's
// fastest four-channel stream needs 2000. Every burst must arrive whole within
// a deadline, and the samples of the last are compared with what was sent.
#include <benchmark/benchmark.h>

#include "BenchComm.h"
#include "BenchProgramDir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "link/Comm_zrw.h"
#include "link/Scope_ds.h"
#include "platform/process/ProgramDir.h"
#include "shell/Globals.h"
#include "shell/Texts.h"

using namespace kivo;

namespace {

constexpr int kPackets = 20000;
// Where a row's four values stand in the payload: channel 1, 3, 2, 4.
constexpr int kChannelOffset[4] = {0, 2, 1, 3};

// Row r of channel k as the reader must give it (16 bits, signed).
std::int32_t Sample(int k, int r) { return static_cast<std::int16_t>(r + kChannelOffset[k]); }

std::vector<std::uint8_t> Packet(int seq) {
    std::vector<std::uint8_t> body{9};
    for (int b = 0; b < 8; ++b)
        for (int c = 0; c < 4; ++c) {
            const int v = seq * 8 + b + c;
            body.push_back(static_cast<std::uint8_t>(v));
            body.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    std::uint8_t c1 = 0, c2 = 0;
    CZRW_COMM::StreamChecks(body.data(), body.size(), c1, c2);
    body.push_back(c1);
    body.push_back(c2);
    std::vector<std::uint8_t> out{0xFE, static_cast<std::uint8_t>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void BM_ReaderPackets(benchmark::State& state) {
    kivo::bench::CBenchProgramDir folder;
    if (!folder.Ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    int master = -1, slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    char name[128] = {};
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        state.SkipWithError("no pty");
        return;
    }
    IniSettings()->WriteString("Ports", "COM1", name);

    std::vector<std::uint8_t> burst;
    for (int i = 0; i < kPackets; ++i) {
        const auto p = Packet(i);
        burst.insert(burst.end(), p.begin(), p.end());
    }
    CQueue_Short queues[4];
    for (auto& q : queues) q.SetSize(kPackets * 8);
    {
        CZRW_COMM link;
        link.PortIndex = 0;
        link.BaudIndex = 401;
        link.ProtocolIndex = 6;
        if (!link.OpenCom()) {
            state.SkipWithError(gLastError.get().c_str());
            return;
        }
        link.SetScopeBuffers(&queues[0], &queues[1], &queues[2], &queues[3]);
        link.SetNotifyCount(320);
        std::int32_t seen = 0;
        std::string wrong;
        for (auto _ : state) {
            const auto by = kivo::bench::Deadline(std::chrono::seconds(30));
            std::size_t off = 0;
            while (off < burst.size() && std::chrono::steady_clock::now() < by) {  // a few kilobytes at a time
                const ssize_t w = ::write(master, burst.data() + off, burst.size() - off);
                if (w > 0) {
                    off += static_cast<std::size_t>(w);
                    continue;
                }
                pollfd p{master, POLLOUT, 0};
                ::poll(&p, 1, 100);
            }
            if (off < burst.size()) {
                wrong = "the reader stopped taking the burst";
                break;
            }
            seen += kPackets;
            while (link.PacketCount() < seen && std::chrono::steady_clock::now() < by)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            if (link.PacketCount() < seen) {
                wrong = "only " + std::to_string(link.PacketCount()) + " of " + std::to_string(seen) +
                        " packets arrived in time";
                break;
            }
        }
        if (wrong.empty() && link.LinkCounter(ZRW_LC_CHECK_FAILED) != 0) wrong = "packets failed their checks";
        // The newest rows are those of the last burst: row r of it was sent as row r.
        for (int k = 0; k < 4 && wrong.empty(); ++k)
            for (int back = 0; back < kPackets * 8 - 1; ++back) {
                const int row = kPackets * 8 - 1 - back;
                if (const std::int32_t v = queues[k].SeekFromNewest(back); v != Sample(k, row)) {
                    wrong = "channel " + std::to_string(k + 1) + " row " + std::to_string(row) + " reads " +
                            std::to_string(v) + " instead of " + std::to_string(Sample(k, row));
                    break;
                }
            }
        link.CloseCom();
        if (!wrong.empty()) state.SkipWithError(wrong.c_str());
    }
    ::close(master);
    ::close(slave);
    state.counters["packets/s"] = benchmark::Counter(
        static_cast<double>(kPackets) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ReaderPackets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
