// Job 2 of the parameter worker (read all values) over 500 32-bit parameters
// of an R7: 100 block reads of ten registers, the P2-08 unlock and relock,
// the item handshake with a window played by the benchmark thread. The
// simulated drive holds the line for each frame's wire time at 115200 baud,
// RTU 8E1, and answers after the 3.5-character silence that ends a request.
// The reference, in the same run, does the same frames on the same link with
// the same 1 ms pause after each block and no worker: the floor of the job.
// Both check every value they read against the drive's registers. Counters:
// "job_ms", "reference_ms" and "ratio" (job over reference; the goal is 1.05
// at most), "wire_ms" with "wire_ratio" (the job over the frames' wire time
// alone), "silences" (the answers of one job, each after its silence) with
// "silence_ms", and "paper_floor_ms" with "paper_ratio" (the wire time, the
// silences and 1 ms per block, without what a pty and a sleep cost on this
// machine; the job over it).
#include <benchmark/benchmark.h>

#include "BenchComm.h"
#include "BenchProgramDir.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DriveSim.h"
#include "link/ComLock.h"
#include "link/Comm_kivo.h"
#include "params/ParaThread.h"
#include "platform/process/ProgramDir.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"
#include "shell/Texts.h"

using namespace kivo;

namespace {

constexpr int kGroups = 5, kPerGroup = 100;
constexpr int kBaud = 115200;
constexpr int kBitsPerChar = 1 + 8 + 1 + 1;  // start, 8 data, even parity, stop
constexpr int kBlocks = kGroups * kPerGroup / 5;
constexpr int kAccessWrites = 4;  // unlock: two words to P2-08; relock: two more

// The value the drive is given for P<g>-<i>: the group in the high word, so
// that a swapped word order or a value in the wrong record shows. (P2-08 then
// holds the last word of the relock.)
std::int64_t Given(int g, int i) { return std::int64_t{g} * 0x10000 + 3 * i + 1; }

std::uint16_t RegOf(int g, int i) { return static_cast<std::uint16_t>(g * 0x100 + 2 * i); }

// The 32-bit value the drive holds for P<g>-<i>, low word first.
std::int64_t Held(const sim::CDriveSim& drive, int g, int i) {
    return std::int64_t{drive.Reg(static_cast<std::uint16_t>(RegOf(g, i) + 1))} << 16 | drive.Reg(RegOf(g, i));
}

// The first parameter whose value read is not the drive's: empty when none.
std::string WrongValue(const sim::CDriveSim& drive, const std::function<std::int64_t(int, int)>& read) {
    for (int g = 0; g < kGroups; ++g)
        for (int i = 0; i < kPerGroup; ++i)
            if (const std::int64_t v = read(g, i); v != Held(drive, g, i))
                return "P" + std::to_string(g) + "-" + std::to_string(i) + " read as " + std::to_string(v) +
                       ", the drive holds " + std::to_string(Held(drive, g, i));
    return {};
}

void BM_ReadAllJob(benchmark::State& state) {
    kivo::bench::CBenchProgramDir folder;
    if (!folder.Ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const char* dir = folder.Path().c_str();
    CreateComMutex(std::string(dir) + "/locks");
    IniSettings()->WriteString("DriveAccess", kUnlockWord1Key, "0x1A2B");
    IniSettings()->WriteString("DriveAccess", kUnlockWord2Key, "0x3C4D");

    sim::SimConfig cfg;
    cfg.station = 1;
    cfg.framing = sim::Framing::RTU;
    cfg.baud = kBaud;
    cfg.parity = 'E';
    cfg.series = 4;
    cfg.wireTiming = true;
    cfg.unlockWord1 = 0x1A2B;
    cfg.unlockWord2 = 0x3C4D;
    sim::CDriveSim drive(cfg);
    if (!drive.Start()) {
        state.SkipWithError("the simulated drive did not start");
        return;
    }
    IniSettings()->WriteString("Ports", "COM1", drive.PtyPath());

    PARA_CLASS set;
    set.DeleteAllocation();
    set.SetDevice(DeviceID{3, 4, 0, 1003, 0, 0});
    set.SetGroupTotal(kGroups);
    for (int g = 0; g < kGroups; ++g) set.SetGroupCount(g, kPerGroup);
    set.nVisibleGpNo = kGroups;
    set.AllocateGroups();
    for (int g = 0; g < kGroups; ++g)
        for (int i = 0; i < kPerGroup; ++i) {
            const std::uint16_t blk[16] = {0x7FFF, 0xFFFF, 0x8000, 0x0001, 0, 0, 0x2000};
            CPara_Info* r = set.GetPara(g, i);
            r->LoadDefinition(blk, true);
            r->nGroup = g, r->nIndex = i, r->nDispGroup = g;
            const auto v = static_cast<std::uint32_t>(Given(g, i));
            drive.SetReg(RegOf(g, i), static_cast<std::uint16_t>(v & 0xFFFF));
            drive.SetReg(static_cast<std::uint16_t>(RegOf(g, i) + 1), static_cast<std::uint16_t>(v >> 16));
        }

    auto comm = std::make_shared<kivo::bench::CBenchComm>();
    comm->PortIndex = 0;
    comm->BaudIndex = 5;      // 115200
    comm->ProtocolIndex = 7;  // RTU 8E1
    comm->Station = 1;
    if (!comm->OpenCom()) {
        state.SkipWithError(gLastError.get().c_str());
        return;
    }
    gComm.store(comm);
    gOnLine = true;

    // Characters on the wire: per block request 8 and answer 5 + 2 * 10; four
    // one-register writes (unlock, relock) of 8 and 8.
    const double chars = double(kBlocks) * (8 + 5 + 20) + kAccessWrites * 16;
    const double wire = chars * kBitsPerChar / kBaud;
    // An RTU answer comes after 3.5 characters of silence on the line.
    const double silence = 3.5 * kBitsPerChar / kBaud;
    std::uint64_t silences = 0;  // answers of the jobs, counted by the drive

    CMsgQueue window;
    auto thread = std::make_unique<CParaThread>();
    double seconds = 0, reference = 0;
    bool failed = false;
    auto fail = [&](const std::string& why) {
        failed = true;
        state.SkipWithError(why.c_str());
    };
    // The same frames straight on the link: the unlock's two writes, the
    // block reads with their pauses, the relock's two writes. Empty when all
    // went well, else what went wrong.
    std::vector<std::uint16_t> words(kGroups * 2 * kPerGroup);  // what the reference read
    auto referencePass = [&]() -> std::string {
        std::fill(words.begin(), words.end(), 0xEEEE);
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < 2; ++k)
            if (!comm->Write_1(0x0210, 0)) return gLastError.get();
        for (int g = 0; g < kGroups; ++g)
            for (int i = 0; i < kPerGroup; i += 5) {
                if (!comm->Read_N(RegOf(g, i), 10, &words[static_cast<std::size_t>(2 * (g * kPerGroup + i))]))
                    return gLastError.get();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        for (int k = 0; k < 2; ++k)
            if (!comm->Write_1(0x0210, 0)) return gLastError.get();
        reference += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return WrongValue(drive, [&](int g, int i) {
            const auto at = static_cast<std::size_t>(2 * (g * kPerGroup + i));
            return std::int64_t{words[at + 1]} << 16 | words[at];
        });
    };
    for (auto _ : state) {
        const auto idleBy = kivo::bench::Deadline(std::chrono::seconds(10));
        while (!thread->Suspended() && std::chrono::steady_clock::now() < idleBy)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (!thread->Suspended()) {
            fail("the worker did not come back to rest");
            break;
        }
        for (int g = 0; g < kGroups; ++g)
            for (int i = 0; i < kPerGroup; ++i) set.GetPara(g, i)->SetValue(-1);
        thread->TargetWnd = window.Handle();
        thread->PrimarySet = &set;
        const std::uint64_t answersBefore = drive.Answers();
        const auto t0 = std::chrono::steady_clock::now();
        const auto endBy = kivo::bench::Deadline(std::chrono::seconds(10));
        thread->Command = PJOB_READ_ALL;
        thread->Resume();
        bool ended = false, itemFailed = false;
        MSG m;
        while (!ended) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(endBy - std::chrono::steady_clock::now()).count();
            if (left <= 0 || !window.Wait(m, static_cast<int>(std::min<long long>(left, 60000)))) break;
            if (m.wParam == PEV_VALUE_READ) gUiAck = 1;
            if (m.wParam == PEV_FAILED) itemFailed = true;
            if (m.wParam == PEV_JOB_END) ended = true;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        silences += drive.Answers() - answersBefore;
        if (itemFailed) {
            fail(gLastError.get());
            break;
        }
        if (!ended) {
            fail("the job did not end in time");
            break;
        }
        if (const std::string wrong = WrongValue(drive, [&](int g, int i) { return set.GetPara(g, i)->GetValue(); });
            !wrong.empty()) {
            fail(wrong);
            break;
        }
        if (const std::string why = referencePass(); !why.empty()) {
            fail("reference: " + why);
            break;
        }
    }
    thread->Command = CParaThread::JOB_END;
    thread->Resume();
    thread->Terminate();
    thread->WaitFor();
    thread.reset();
    gOnLine = false;
    comm->CloseCom();
    gComm.store(std::make_shared<BASE_COMM>());
    if (!failed) {
        const double perJob = seconds / double(state.iterations());
        const double perReference = reference / double(state.iterations());
        state.counters["job_ms"] = perJob * 1000.0;
        state.counters["reference_ms"] = perReference * 1000.0;
        state.counters["ratio"] = perJob / perReference;
        state.counters["wire_ms"] = wire * 1000.0;
        state.counters["wire_ratio"] = perJob / wire;
        // The frames' wire time, the silence before each answer and the
        // pause after each block, on paper.
        const double perJobSilences = double(silences) / double(state.iterations());
        const double paper = wire + perJobSilences * silence + double(kBlocks) * 0.001;
        state.counters["silences"] = perJobSilences;
        state.counters["silence_ms"] = perJobSilences * silence * 1000.0;
        state.counters["paper_floor_ms"] = paper * 1000.0;
        state.counters["paper_ratio"] = perJob / paper;
    }
}

}  // namespace

BENCHMARK(BM_ReadAllJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
