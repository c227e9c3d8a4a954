/*
 * Serialises access to the COM port through one named lock and records which window or thread
 * holds it. LockCom first checks the link and then waits, while CComObjectSwap goes straight to
 * the same wait. Each success pushes an owner id on a list kept per thread, and UnlockCom pops it
 * and republishes the id below. Every successful LockCom therefore needs its own UnlockCom on the
 * same thread. Failures leave their text in gLastError.
 */
#include "link/ComLock.h"

#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "link/Comm_base.h"
#include "platform/sync/NamedLock.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"

namespace kivo {

std::atomic<std::int32_t> gComLockOwner{0};
std::atomic<std::uint32_t> gComWaitResult{0};

namespace {

// Guards only the pointer gComMutex; it is not held during a wait for the port.
std::mutex gMutexGuard;
std::shared_ptr<CNamedLock> gComMutex;

std::shared_ptr<CNamedLock> ComMutex() {
    std::lock_guard lock(gMutexGuard);
    if (!gComMutex) gComMutex = std::make_shared<CNamedLock>(kComLockName);
    // Returns a shared copy, so the lock object stays alive for the caller even if CreateComMutex
    // replaces the pointer meanwhile.
    return gComMutex;
}

// Owner ids of the calling thread's levels, innermost last.
thread_local std::vector<std::int32_t> tOwners;

std::string WaitResultText(std::uint32_t r) {
    switch (r) {
    case WAIT_OBJECT_0: return " \nComport Object OK";
    case WAIT_ABANDONED: return " \nComport Object abandoned";
    case WAIT_TIMEOUT: return " \nComport Object Timeout";
    case WAIT_FAILED: return " \nComport Object failed";
    default: return " \nComport Object Unknow";
    }
}

// The wait of LockCom and CComObjectSwap: takes the lock for `owner` or
// composes the failure text.
bool WaitComMutex(int owner, std::uint32_t timeoutMs) {
    int err = 0;
    const std::uint32_t r = ComMutex()->Wait(timeoutMs, &err);
    // Stored for failed waits too, so the debug value always shows the latest attempt.
    gComWaitResult = r;
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) {
        // A first level: no levels of an earlier hold are left over.
        if (ComMutex()->Depth() == 1) tOwners.clear();
        tOwners.push_back(owner);
        gComLockOwner = owner;
        return true;
    }
    const std::string sys = std::to_string(err) + ":" + std::strerror(err);
    // The id after Used By comes from a variable of this process, so it cannot name a holder in
    // another running copy.
    gLastError = GetGlobalSysMsg(104, "Can't get com port control!") +
                 "\n\nUsed By:" + std::to_string(gComLockOwner.load()) + ", Caller:" + std::to_string(owner) +
                 "\nGetLastError()=" + sys + "\ndwWaitComRslt=" + std::to_string(r) + ":" +
                 "  \n\nGetLastError()=" + sys + WaitResultText(r);
    return false;
}

}  // namespace

void CreateComMutex(const std::string& dir) {
    std::lock_guard lock(gMutexGuard);
    // Replaces the object without moving levels held on the old one, so it has to run before the
    // first LockCom.
    gComMutex = std::make_shared<CNamedLock>(kComLockName, dir);
}

bool LockCom(int owner) {
    const std::shared_ptr<BASE_COMM> comm = GetComm();
    if (comm->IsComFailed()) {
        gLastError = GetSysMsg("Global value", 16, "Port Conectting failed!");
        return false;
    }
    if (!gOnLine) {
        // The prefixes (1) and (2) tell the two off-line cases apart, as their text is the same.
        gLastError = "(1)" + GetGlobalSysMsg(105, "It's Off-Line now! Please Set it On-Line!");
        return false;
    }
    if (!comm->IsOpen()) {
        gLastError = "(2)" + GetGlobalSysMsg(105, "It's Off-Line now! Please Set it On-Line!");
        return false;
    }
    return WaitComMutex(owner, kComLockWaitMs);
}

void UnlockCom() {
    try {
        // A refused release leaves the published owner alone; only this thread's leftover list is
        // dropped, provided it really holds nothing.
        if (!ComMutex()->Release()) {
            if (!ComMutex()->HeldByThisThread()) tOwners.clear();
            return;
        }
        if (!tOwners.empty()) tOwners.pop_back();
        // After LockCom(0x101) and LockCom(0x202) on one thread, the first UnlockCom publishes
        // 0x101 again and the second publishes 0.
        gComLockOwner = tOwners.empty() ? 0 : tOwners.back();
        gComWaitResult = kComUnlockedResult;
    } catch (const std::exception& e) {
        ShowMsg(e.what());
    }
}

std::string FreeComLock() {
    // Read once, so the test and the message speak of the same holder even if the lock changes
    // hands in between.
    const std::int32_t holder = gComLockOwner.load();
    if (ComLockedByThisThread() || holder == COMLOCK_NONE) {
        UnlockCom();
        return "";
    }
    return "COM port is used by " + GetLockOwnerName(holder) + " (Owner=" + std::to_string(holder) +
           ")! It stays with its holder until the holder releases it.";
}

CComObjectSwap::CComObjectSwap(int owner, std::uint32_t timeoutMs) : m_locked(WaitComMutex(owner, timeoutMs)) {}

CComObjectSwap::~CComObjectSwap() {
    // After a failed wait nothing may be released: the call could give up a level this thread
    // holds from elsewhere.
    if (m_locked) UnlockCom();
}

bool ComLockedByThisThread() { return ComMutex()->HeldByThisThread(); }

std::string GetLockOwnerName(int id) {
    switch (id) {
    case COMLOCK_NONE: return "NoUsed";
    case COMLOCK_EMPTY: return "Empty";
    case COMLOCK_MAIN_FORM: return "MainForm";
    case COMLOCK_SETTING_FORM: return "SettingForm";
    case COMLOCK_SCOPE: return "Scope";
    case COMLOCK_GAIN: return "Gain";
    case COMLOCK_MONITOR: return "Monitor";
    case COMLOCK_ANALOG: return "Analog";
    case COMLOCK_SCOPE_ALL: return "ScopeALL";
    case COMLOCK_SCOPE_R: return "ScopeR";
    case COMLOCK_SCOPE_R_CONTI: return "ScopeR_Conti";
    case COMLOCK_SCOPE_RTYPE: return "ScopeRType";
    case COMLOCK_GAIN_JOG: return "Gain_Jog";
    case COMLOCK_ALARM: return "Alarm Form";
    case COMLOCK_PARA_WIZARD: return "ParaWizard";
    case COMLOCK_PARA: return "Para";
    case COMLOCK_BG_THREAD: return "BgThd";
    case COMLOCK_MON_THREAD: return "MonThd";
    case COMLOCK_PARA_THREAD: return "ParaTHd";
    case COMLOCK_SCOPE_THREAD: return "TScpRTypeTread";
    default: return "Unknown";
    }
}

std::string GetLockOwnerName() { return GetLockOwnerName(gComLockOwner.load()); }

}  // namespace kivo
