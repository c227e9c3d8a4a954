// The COM-port lock: one lock for every drive transaction of the program's
// threads and of its running copies, and the owner ids that name who holds it.
//
// Calling order: LockCom(owner), any number of gComm operations, UnlockCom()
// (also on every failure path after a successful LockCom). A failed
// LockCom leaves its reason in gLastError and the drive alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/sync/TimeOut.h"

namespace kivo {

// Owner ids, fixed per window and thread (they double as window ids).
enum ComLockOwner : std::int32_t {
    COMLOCK_NONE = 0,
    COMLOCK_EMPTY = 0x100,
    COMLOCK_MAIN_FORM = 0x101,
    COMLOCK_SETTING_FORM = 0x102,
    COMLOCK_DEVICE_INFO = 0x131,
    COMLOCK_SERVO_ON_CHECK = 0x132,
    COMLOCK_SCOPE = 0x201,
    COMLOCK_GAIN = 0x202,
    COMLOCK_DIO = 0x203,
    COMLOCK_MONITOR = 0x204,
    COMLOCK_ANALOG = 0x205,
    COMLOCK_SCOPE_ALL = 0x206,
    COMLOCK_SCOPE_R = 0x207,
    COMLOCK_SCOPE_R_CONTI = 0x208,
    COMLOCK_SCOPE_RTYPE = 0x209,
    COMLOCK_GAIN_JOG = 0x20A,
    COMLOCK_TOOL_FORMS = 0x20B,
    COMLOCK_PR_EDITOR = 0x20C,
    COMLOCK_CAPCMP = 0x20D,
    COMLOCK_CAM_FAST_INPUT = 0x20E,
    COMLOCK_ALARM = 0x302,
    COMLOCK_PARA_WIZARD = 0x401,
    COMLOCK_PARA = 0x402,
    COMLOCK_BG_THREAD = 0x412,
    COMLOCK_MON_THREAD = 0x413,
    COMLOCK_PARA_THREAD = 0x414,
    COMLOCK_SCOPE_THREAD = 0x415,
    COMLOCK_PARA_SET = 0x416,
    COMLOCK_ENCODER = 0x417,
    COMLOCK_SYS_ANALYSIS = 0x501,
    COMLOCK_MOTOR_PARAM = 0x504,
    COMLOCK_DEV_TOOLS = 0x901,
};

inline constexpr const char* kComLockName = "COM_PORT_Ovrak";
inline constexpr std::uint32_t kComLockWaitMs = 5000;
inline constexpr std::uint32_t kComUnlockedResult = 123;

// Owner id of the holder (0 when free); while a thread holds the lock more
// than once, the id of its innermost LockCom.
extern std::atomic<std::int32_t> gComLockOwner;
// Result of the last wait in LockCom (WAIT_OBJECT_0, WAIT_ABANDONED,
// WAIT_TIMEOUT, WAIT_FAILED); 123 after UnlockCom.
extern std::atomic<std::uint32_t> gComWaitResult;

// Creates the lock "COM_PORT_Ovrak" in `dir` (empty: the runtime folder).
// The main window calls it once at start-up, before any LockCom; LockCom
// creates it in the runtime folder when nobody did.
void CreateComMutex(const std::string& dir = "");

// Takes the lock for a transaction. Refuses at once, in this order, when
// the link has failed for good, when the program is off-line and when the
// port is closed; otherwise waits at most 5000 ms. A lock whose holder died
// is taken (wait result WAIT_ABANDONED). Recursive for the holding thread.
bool LockCom(int owner);
// Gives up one level of the calling thread's hold. From a thread that does
// not hold the lock it changes nothing.
void UnlockCom();
// Whether the calling thread holds the lock.
bool ComLockedByThisThread();
// The debug panel's "Free COM port": UnlockCom for the calling thread. A
// lock that another thread holds stays with it, as a release from a thread
// that does not hold the lock must leave it; the result then names the
// holder. Empty when the call released a level or nobody here held it.
std::string FreeComLock();

// Holds the COM-port lock while the connection object gComm is replaced,
// so that no thread is in the middle of a transaction on the old object.
// Unlike LockCom it asks nothing of the link (a program off-line or with a
// closed port replaces its object too); it only waits, at most timeoutMs,
// for the holder to finish. Recursive like LockCom. When the wait fails,
// Locked() is false and gLastError holds the reason in LockCom's words.
class CComObjectSwap {
public:
    explicit CComObjectSwap(int owner, std::uint32_t timeoutMs = kComLockWaitMs);
    ~CComObjectSwap();
    CComObjectSwap(const CComObjectSwap&) = delete;
    CComObjectSwap& operator=(const CComObjectSwap&) = delete;
    bool Locked() const { return m_locked; }

private:
    bool m_locked = false;
};

// Name of the holder for the debug panel; "Unknown" for ids without one.
std::string GetLockOwnerName();
std::string GetLockOwnerName(int id);

}  // namespace kivo
