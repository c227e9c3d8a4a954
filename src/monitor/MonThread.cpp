#include "monitor/MonThread.h"

#include <utility>

#include "link/ComLock.h"
#include "link/Comm_base.h"
#include "monitor/MonItems.h"
#include "params/Para_ds.h"
#include "platform/sync/Tick.h"
#include "shell/Globals.h"
#include "shell/IniSettings.h"

namespace kivo {

namespace {

constexpr std::uint16_t kRegP2_08 = 0x208;
constexpr std::uint16_t kRegRCode = 0x600, kRegRArg = 0x601, kRegRValue = 0x602;
constexpr std::uint16_t kRegTMon = 4;
constexpr std::uint32_t kSelectWaitMs = 5;
constexpr std::uint32_t kAfterValueMs = 5;
constexpr std::uint32_t kIdleWaitMs = 20;  // after a cycle that found nothing to poll
// After a failed read: a silent drive is asked again at this pace, so the
// window gets a few failures a second at most.
constexpr std::uint32_t kRetryPauseMs = 500;

}  // namespace

bool LinkPortGone(BASE_COMM& comm) {
    if (LinkLossSaid()) return true;
    const int cause = comm.ErrCode % 1000;
    if (cause != CAUSE_WRITE && cause != CAUSE_OPEN && cause != CAUSE_READ) return false;
    std::uint16_t w = 0;
    if (comm.Read_N(0, 1, &w)) return false;
    return LinkLossSaid();
}

bool LinkNoAnswer(const BASE_COMM& comm) { return comm.ErrCode % 1000 == CAUSE_NO_ANSWER; }

void TMonThread::Bind(CMonItemSel* items, int count, const DeviceID& device) {
    auto b = std::make_shared<MonBinding>();
    if (items != nullptr && count > 0) {
        b->items = items;
        b->count = count;
    }
    b->device = device;
    std::shared_ptr<const MonBinding> old;
    {
        std::lock_guard lock(m_bindMutex);
        old = std::exchange(m_binding, std::move(b));
    }
}

std::shared_ptr<const MonBinding> TMonThread::Binding() const {
    std::lock_guard lock(m_bindMutex);
    return m_binding;
}

int TMonThread::ItemCount() const { return Binding()->count; }

void TMonThread::Post(int kind, int index, std::intptr_t l) const {
    PostMessage(TargetWnd.load(), MSG_MON_THREAD, MonWParam(kind, index), l);
}

void TMonThread::Execute() {
    while (!Terminated()) {
        Status = State.load();
        if (auto comm = GetComm(); comm && comm->IsComFailed()) State = MON_THREAD_STOP;
        const int s = State.load();
        if (s == MON_THREAD_RUN || s == MON_THREAD_MON) {
            Cycle();
            continue;
        }
        State = MON_THREAD_STOP;
        Status = MON_THREAD_STOP;
        Post(MON_WH_STOP, 0, 0);
        SuspendSelf();
    }
}

void TMonThread::Cycle() {
    const std::shared_ptr<const MonBinding> b = Binding();
    const int n = b->count;
    int found = -1;
    if (n > 0 && b->items != nullptr) {
        const int start = m_index.load() % n;
        for (int k = 0; k < n; ++k) {
            const int i = (start + k) % n;
            if (b->items[i].selected.load()) {
                found = i;
                break;
            }
        }
    }
    if (found < 0) {
        Sleep(kIdleWaitMs);
        return;
    }
    m_index = found;
    const CMonItemSel& item = b->items[found];
    int error = MON_ER_OTHER;
    std::int32_t value = 0;
    bool ok = false, silent = false, portGone = false;
    if (!LockCom(COMLOCK_MON_THREAD)) {
        error = MON_ER_LOCK;
        State = MON_THREAD_STOP;
    } else {
        ok = ReadItem(*b, item, value, error, silent);
        if (!ok && !silent) {
            std::string reason = gLastError.get();
            if (const auto comm = GetComm()) {
                // A drive that does not answer is named as such.
                if (LinkNoAnswer(*comm)) reason = "The drive does not answer! " + reason;
                portGone = LinkPortGone(*comm);
            }
            gLastError = reason;  // the failed request's, not the check's
        }
        UnlockCom();
    }
    if (silent) {
        Sleep(kIdleWaitMs);
        return;
    }
    if (ok) {
        Post(MON_WH_VALUE, found, value);
        Sleep(kAfterValueMs);
    } else {
        gLastError = "MonThd:" + gLastError.get() + " \nError Type=" + std::to_string(error);
        Post(MON_WH_ITEM_ER, found,
             static_cast<std::intptr_t>((static_cast<std::uint32_t>(error) << 16) |
                                        (static_cast<std::uint32_t>(n) & 0xFFFF)));
        // A port that is gone ends the polling (the main window says so and
        // goes off-line); a drive that does not answer is asked again later.
        if (portGone)
            State = MON_THREAD_STOP;
        else if (error != MON_ER_LOCK)
            Sleep(kRetryPauseMs);
    }
    m_index = found + 1;
}

// Reads one item with the lock held. `silent`: the cycle ends without a
// message (a failed port, an identity the monitor does not poll).
bool TMonThread::ReadItem(const MonBinding& b, const CMonItemSel& item, std::int32_t& value, int& error, bool& silent) {
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    if (!comm) {
        gLastError = "no connection";
        return false;
    }
    const std::int32_t type = b.device.DeviceTypeCode();
    const auto code = static_cast<std::uint16_t>(item.code);
    std::uint16_t w[2] = {0, 0};
    if (type == DEV_R7 || type == DEV_T7) {
        if (comm->IsComFailed()) {
            State = MON_THREAD_STOP;
            silent = true;
            return false;
        }
        bool ok = false;
        switch (item.code / 100) {
        case 2:
            ok = comm->Read_N(static_cast<std::uint16_t>(item.code * 2 - 350), 2, w);
            if (!ok) error = MON_ER_BLOCK;
            break;
        case 3:
            ok = comm->Read_N(static_cast<std::uint16_t>(item.code * 2 - 582), 2, w);
            if (!ok) error = MON_ER_STATUS;
            break;
        default: {
            const bool old = type == DEV_R7 && b.device.firmware < 1003;
            const std::uint16_t sel = old ? 0x2A : 0x5A, val = old ? 0x1A : 0x58;
            ok = comm->Write_1(sel, code);
            if (ok) {
                Sleep(kSelectWaitMs);
                ok = comm->Read_N(val, 2, w);
            }
            break;
        }
        }
        if (!ok) return false;
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(w[0]) | static_cast<std::uint32_t>(w[1]) << 16);
        return true;
    }
    if (type == DEV_R) {
        std::uint16_t w1 = 0, w2 = 0;
        if (!ReadDriveAccessWord(kUnlockWord1Key, w1) || !ReadDriveAccessWord(kUnlockWord2Key, w2)) return false;
        if (!comm->Write_1(kRegP2_08, w1) || !comm->Write_1(kRegP2_08, w2) || !comm->Write_1(kRegRCode, code) ||
            !comm->Write_1(kRegRArg, 0))
            return false;
        Sleep(kSelectWaitMs);
        if (!comm->Read_N(kRegRValue, 1, w)) return false;
        value = static_cast<std::int16_t>(w[0]);
        return true;
    }
    if (type == DEV_T) {
        if (!comm->Write_1(kRegTMon, code)) return false;
        Sleep(kSelectWaitMs);
        if (!comm->Read_N(kRegTMon, 1, w)) return false;
        value = static_cast<std::int16_t>(w[0]);
        return true;
    }
    silent = true;
    return false;
}

}  // namespace kivo
