// Job 2 of the parameter worker (read all values) over 500 32-bit parameters
// of an R7: 100 block reads of ten registers, the P2-08 unlock and relock,
// the item handshake with a window played by the benchmark thread. The
// simulated drive holds the line for each frame's wire time at 115200 baud,
// RTU 8E1. The reference, in the same run, does the same frames on the same
// link with the same 1 ms pause after each block and no worker: the floor of
// the job. Counters: "job_ms", "reference_ms" and "ratio" (job over
// reference; the goal is 1.05 at most), "wire_ms" with "wire_ratio" (the
// job over the frames' wire time alone) and "paper_floor_ms" (the wire time
// plus 1 ms per block, without what a pty and a sleep cost on this machine).
#include <benchmark/benchmark.h>

#include "BenchProgramDir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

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
            drive.SetReg(static_cast<std::uint16_t>(g * 0x100 + 2 * i), static_cast<std::uint16_t>(i));
            drive.SetReg(static_cast<std::uint16_t>(g * 0x100 + 2 * i + 1), 0);
        }

    auto comm = std::make_shared<CKIVO_COMM>();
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
    const double chars = double(kGroups * kPerGroup / 5) * (8 + 5 + 20) + 4 * 16;
    const double wire = chars * kBitsPerChar / kBaud;

    CMsgQueue window;
    auto thread = std::make_unique<CParaThread>();
    double seconds = 0, reference = 0;
    bool failed = false;
    // The same frames straight on the link: the unlock's two writes, the
    // block reads with their pauses, the relock's two writes.
    auto referencePass = [&]() -> bool {
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < 2; ++k)
            if (!comm->Write_1(0x0210, 0)) return false;
        std::uint16_t buf[10] = {};
        for (int g = 0; g < kGroups; ++g)
            for (int i = 0; i < kPerGroup; i += 5) {
                if (!comm->Read_N(static_cast<std::uint16_t>(g * 0x100 + 2 * i), 10, buf)) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        for (int k = 0; k < 2; ++k)
            if (!comm->Write_1(0x0210, 0)) return false;
        reference += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return true;
    };
    for (auto _ : state) {
        while (!thread->Suspended()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        thread->TargetWnd = window.Handle();
        thread->PrimarySet = &set;
        const auto t0 = std::chrono::steady_clock::now();
        thread->Command = PJOB_READ_ALL;
        thread->Resume();
        MSG m;
        while (window.Wait(m, 10000)) {
            if (m.wParam == PEV_VALUE_READ) gUiAck = 1;
            if (m.wParam == PEV_FAILED) failed = true;
            if (m.wParam == PEV_JOB_END) break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (failed) {
            state.SkipWithError(gLastError.get().c_str());
            break;
        }
        if (!referencePass()) {
            failed = true;
            state.SkipWithError(("reference: " + gLastError.get()).c_str());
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
        // The frames' wire time plus the pause after each block, on paper.
        const double pauses = double(kGroups * kPerGroup / 5) * 0.001;
        state.counters["paper_floor_ms"] = (wire + pauses) * 1000.0;
    }
}

}  // namespace

BENCHMARK(BM_ReadAllJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
