// The status monitor's polling thread: reads one selected item per cycle
// under the COM-port lock and posts what it read to the monitor window.
//
// States: 0 stop, 1 run, 2 monitor (1 and 2 both poll). A window binds the
// thread (Bind: rows, count and the drive identity in one record), sets the
// state to 1 and resumes it; state 0 makes it finish its cycle, post kind 2
// and suspend itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "link/DeviceID.h"
#include "platform/msg/Messages.h"
#include "platform/thread/WorkerThread.h"

namespace kivo {

class CMonItemSel;

inline constexpr int MON_THREAD_STOP = 0;
inline constexpr int MON_THREAD_RUN = 1;
inline constexpr int MON_THREAD_MON = 2;

// Kinds of MSG_MON_THREAD (high 16 bits of wParam; the low 16 bits carry the
// row of the bound table).
inline constexpr int MON_WH_RUN_CAPTION = 1;
inline constexpr int MON_WH_STOP = 2;
inline constexpr int MON_WH_VALUE = 3;
inline constexpr int MON_WH_ITEM_ER = 4;
inline constexpr int MON_WH_RELOAD = 5;

// Error codes of kind 4 (bits 16..31 of lParam; the item count in 0..15).
inline constexpr int MON_ER_LOCK = 200;
inline constexpr int MON_ER_BLOCK = 212;
inline constexpr int MON_ER_STATUS = 222;
inline constexpr int MON_ER_OTHER = 0;

inline std::intptr_t MonWParam(int kind, int index) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(kind) << 16) |
                                      (static_cast<std::uint32_t>(index) & 0xFFFF));
}
inline int MonKind(std::intptr_t wParam) {
    return static_cast<int>((static_cast<std::uint32_t>(wParam) >> 16) & 0xFFFF);
}
inline int MonIndex(std::intptr_t wParam) { return static_cast<int>(static_cast<std::uint32_t>(wParam) & 0xFFFF); }

// What the thread polls: the rows of one table, their count and a copy of
// the drive identity. Replaced as a whole, so rows and count always match.
struct MonBinding {
    CMonItemSel* items = nullptr;
    int count = 0;
    DeviceID device;
};

class BASE_COMM;

// After a failed request: whether the port is gone. A request the port
// would not carry (opening, writing or reading the port failed) is followed
// by one read, so that the link finds the loss and says it to the main
// window (which goes off-line) as it does for a failed read; a drive that is only silent is no
// lost port. Call with the COM-port lock held.
bool LinkPortGone(BASE_COMM& comm);
// Whether the last failed request of `comm` got no answer: a silent drive.
bool LinkNoAnswer(const BASE_COMM& comm);

class TMonThread : public CWorkerThread {
public:
    TMonThread() = default;
    ~TMonThread() override {
        Terminate();
        WaitFor();
    }

    std::atomic<int> State{MON_THREAD_STOP};
    std::atomic<int> Status{MON_THREAD_STOP};
    std::atomic<HWND> TargetWnd{0};

    // Publishes a new binding; items null or count 0 unbinds (nothing polled).
    void Bind(CMonItemSel* items, int count, const DeviceID& device);
    void Unbind() { Bind(nullptr, 0, DeviceID{}); }
    std::shared_ptr<const MonBinding> Binding() const;
    int ItemCount() const;
    int CurrentIndex() const { return m_index.load(); }

protected:
    void Execute() override;

private:
    void Cycle();
    bool ReadItem(const MonBinding& b, const CMonItemSel& item, std::int32_t& value, int& error, bool& silent);
    void Post(int kind, int index, std::intptr_t l) const;

    // Guards only the exchange of the record pointer (never held across I/O).
    mutable std::mutex m_bindMutex;
    std::shared_ptr<const MonBinding> m_binding{std::make_shared<const MonBinding>()};
    std::atomic<int> m_index{0};
};

}  // namespace kivo
