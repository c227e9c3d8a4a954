// A named lock shared by the threads of a process and by processes, with the
// wait results of a Win32 named mutex.
//
// Threads of one process: the lock is recursive for the thread that holds
// it (each Wait that succeeds needs its Release), and a wait is timed.
// Processes: the lock is a file "<name>.lock" in the runtime folder, held
// with flock() while a thread of this process holds the lock. The kernel
// drops a flock when its process ends, so a holder that dies or is killed
// never leaves the lock taken. The holder writes its process id into the
// file and empties it again on release; whoever next takes a lock whose file
// still has an id in it (the holder died), or whose holding thread ended
// without releasing it, gets the lock with WAIT_ABANDONED instead of
// WAIT_OBJECT_0.
//
// A child made by fork() starts with the lock free for its own threads and
// must take the file lock anew (it waits for the parent like any process).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kivo {

inline constexpr std::uint32_t WAIT_OBJECT_0 = 0;
inline constexpr std::uint32_t WAIT_ABANDONED = 0x80;
inline constexpr std::uint32_t WAIT_TIMEOUT = 0x102;
inline constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFF;

// The folder for lock files: $KIVO_LOCK_DIR when set, else $XDG_RUNTIME_DIR
// when it is a folder, else /tmp/kivo-<uid> (made with mode 0700). The
// folder is per user, like the session namespace of the original objects.
std::string RuntimeLockDir();

class CNamedLock {
public:
    // `dir` empty: RuntimeLockDir(). The file is opened on the first Wait.
    explicit CNamedLock(const std::string& name, const std::string& dir = "");
    ~CNamedLock();
    CNamedLock(const CNamedLock&) = delete;
    CNamedLock& operator=(const CNamedLock&) = delete;

    // Waits at most timeoutMs for the lock. WAIT_OBJECT_0 or WAIT_ABANDONED:
    // the calling thread now holds it (once more). WAIT_TIMEOUT: another
    // thread or process kept it. WAIT_FAILED: the lock file could not be
    // opened or locked; *error (when given) receives errno, else 0.
    std::uint32_t Wait(std::uint32_t timeoutMs, int* error = nullptr);
    // Gives up one level of the calling thread's hold. False, changing
    // nothing, when the calling thread does not hold the lock.
    bool Release();
    // Frees the lock from whichever thread of this process holds it, all its
    // levels at once (the debug panel's way out of a stuck holder). The
    // former holder no longer holds it: its next Release changes nothing and
    // its next Wait waits like any other thread's. False, changing nothing,
    // when no thread of this process holds the lock or one is just taking it.
    bool ForceRelease();
    bool HeldByThisThread() const;
    // Levels the calling thread holds (0 when it is not the holder).
    int Depth() const;
    const std::string& Path() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace kivo
