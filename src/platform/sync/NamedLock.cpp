/*
 * Provides a named lock that works between threads and between processes, with Win32 wait results.
 * Wait first claims the lock inside the process through the state's mutex and condition variable,
 * then takes a flock on the lock file; Release undoes both. The holder's process id stands in the
 * file while the lock is held, so text found there by the next taker means that the last holder
 * ended without releasing. Fork handlers and a per-thread list of held locks deal with forked
 * children and threads that end.
 */
#include "platform/sync/NamedLock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo {

// `m` guards the fields that change. The state is held by shared_ptr, so a thread inside Wait or
// Release keeps it alive even if the lock object goes away.
struct CNamedLock::State {
    std::string path;
    std::mutex m;
    std::condition_variable cv;
    std::thread::id owner;  // holder, or the thread taking the file lock
    int depth = 0;          // > 0 while owned or being taken
    bool fileHeld = false;  // the flock is ours
    // Opened by the first Wait and then kept open across releases.
    int fd = -1;

    ~State() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

using Clock = std::chrono::steady_clock;
using StatePtr = std::shared_ptr<CNamedLock::State>;

// Every lock of the process, for the fork handlers.
std::mutex gAllMutex;
// Weak, so being listed here does not keep a lock alive.
std::vector<std::weak_ptr<CNamedLock::State>> gAll;
std::vector<StatePtr> gForking;  // locked around fork()
std::once_flag gAtForkOnce;

// Holds every state's mutex across fork(), so the child never inherits one locked by a thread it
// does not have. gForking owns the states meanwhile, so none can vanish before it is unlocked.
void ForkPrepare() {
    gAllMutex.lock();
    for (auto& w : gAll)
        if (auto s = w.lock()) gForking.push_back(std::move(s));
    for (auto& s : gForking) s->m.lock();
}

void ForkParent() {
    for (auto& s : gForking) s->m.unlock();
    gForking.clear();
    gAllMutex.unlock();
}

void ForkChild() {
    for (auto& s : gForking) {
        // The descriptor is shared with the parent's: closing our copy keeps
        // the parent's lock, an unlock through it would drop it.
        if (s->fd >= 0) ::close(s->fd);
        // The child starts as a holder of nothing. Its next Wait opens the file anew, and that
        // separate open file competes with the parent's flock like any other process.
        s->fd = -1;
        s->fileHeld = false;
        s->depth = 0;
        s->owner = std::thread::id();
        s->m.unlock();
    }
    gForking.clear();
    gAllMutex.unlock();
}

void Register(const StatePtr& s) {
    // Once only: handlers registered twice would lock the same mutexes twice and hang in fork().
    std::call_once(gAtForkOnce, [] { pthread_atfork(ForkPrepare, ForkParent, ForkChild); });
    std::lock_guard lock(gAllMutex);
    gAll.erase(std::remove_if(gAll.begin(), gAll.end(), [](const auto& w) { return w.expired(); }), gAll.end());
    gAll.push_back(s);
}

// Locks a thread holds; a thread that ends while holding one abandons it.
struct HeldByThread {
    std::vector<std::weak_ptr<CNamedLock::State>> held;
    ~HeldByThread() {
        const auto me = std::this_thread::get_id();
        for (auto& w : held) {
            auto s = w.lock();
            if (!s) continue;
            std::lock_guard lock(s->m);
            // The entry may be out of date: after ForceRelease another thread can own the lock,
            // and that one must not be disturbed.
            if (s->owner != me || s->depth == 0) continue;
            // The process id stays in the file: the next taker sees the abandon.
            if (s->fileHeld) ::flock(s->fd, LOCK_UN);
            s->fileHeld = false;
            s->depth = 0;
            s->owner = std::thread::id();
            s->cv.notify_all();
        }
    }
};
thread_local HeldByThread tHeld;

void NoteHeld(const StatePtr& s) { tHeld.held.push_back(s); }

void NoteReleased(const StatePtr& s) {
    auto& v = tHeld.held;
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const auto& w) {
                               auto p = w.lock();
                               return !p || p == s;
                           }),
            v.end());
}

std::string EnsureDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

}  // namespace

// The first usable choice wins: KIVO_LOCK_DIR, which is created if need be, then XDG_RUNTIME_DIR
// if it exists, then a folder per user such as /tmp/kivo-1000 for user id 1000. Processes must
// arrive at the same folder to share a lock.
std::string RuntimeLockDir() {
    if (const char* d = std::getenv("KIVO_LOCK_DIR"); d && *d) return EnsureDir(d);
    if (const char* d = std::getenv("XDG_RUNTIME_DIR"); d && *d) {
        std::error_code ec;
        if (std::filesystem::is_directory(d, ec)) return d;
    }
    const std::string dir = "/tmp/kivo-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

// Each construction makes its own state. Two locks built with the same name therefore meet only at
// the file, and the nesting depth of one does not count for the other.
CNamedLock::CNamedLock(const std::string& name, const std::string& dir) : m_state(std::make_shared<State>()) {
    m_state->path = (dir.empty() ? RuntimeLockDir() : EnsureDir(dir)) + "/" + name + ".lock";
    Register(m_state);
}

CNamedLock::~CNamedLock() = default;

const std::string& CNamedLock::Path() const { return m_state->path; }

std::uint32_t CNamedLock::Wait(std::uint32_t timeoutMs, int* error) {
    const StatePtr s = m_state;
    if (error) *error = 0;
    // One deadline covers both stages, the wait for other threads and the wait for the file. With
    // 0 a free lock is still taken, since the file is tried once before the clock is read.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto me = std::this_thread::get_id();

    std::unique_lock lk(s->m);
    if (s->depth > 0 && s->owner == me) {
        ++s->depth;
        return WAIT_OBJECT_0;
    }
    while (s->depth > 0) {
        // The depth is looked at again after a time-out, because the lock may have come free at
        // that very moment.
        if (s->cv.wait_until(lk, deadline) == std::cv_status::timeout && s->depth > 0) return WAIT_TIMEOUT;
    }
    // Ours within the process; now the file, without blocking the others.
    s->owner = me;
    s->depth = 1;
    int err = 0;
    if (s->fd < 0) {
        s->fd = ::open(s->path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (s->fd < 0) err = errno;
    }
    const int fd = s->fd;
    lk.unlock();

    std::uint32_t result = WAIT_OBJECT_0;
    if (err != 0) {
        result = WAIT_FAILED;
    } else {
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                err = errno;
                result = WAIT_FAILED;
                break;
            }
            const auto now = Clock::now();
            if (now >= deadline) {
                result = WAIT_TIMEOUT;
                break;
            }
            // flock() has no time limit of its own, so it is retried every 2 ms, or sooner when
            // less time is left.
            std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(2), deadline - now));
        }
    }

    lk.lock();
    if (result != WAIT_OBJECT_0) {
        // Takes the claim back and wakes a waiting thread, which may then try the file itself. On
        // a time-out *error is 0.
        s->owner = std::thread::id();
        s->depth = 0;
        s->cv.notify_one();
        if (error) *error = err;
        return result;
    }
    char old[32];
    const ssize_t n = ::pread(fd, old, sizeof old, 0);
    // Release empties the file, so leftover text shows an abandoned lock. The caller holds the
    // lock with WAIT_ABANDONED too and has to release it.
    if (n > 0) result = WAIT_ABANDONED;
    const std::string mark = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t w = ::pwrite(fd, mark.data(), mark.size(), 0);
    }
    s->fileHeld = true;
    lk.unlock();
    NoteHeld(s);
    return result;
}

bool CNamedLock::Release() {
    const StatePtr s = m_state;
    {
        std::lock_guard lock(s->m);
        if (s->depth == 0 || s->owner != std::this_thread::get_id() || !s->fileHeld) return false;
        // An inner release only lowers the count: after two Waits the first Release keeps the file
        // locked, the second frees it.
        if (--s->depth > 0) return true;
        // Emptied before the unlock; afterwards it could wipe the mark of the next holder or be
        // read as an abandon.
        [[maybe_unused]] const int t = ::ftruncate(s->fd, 0);
        ::flock(s->fd, LOCK_UN);
        s->fileHeld = false;
        s->owner = std::thread::id();
        s->cv.notify_one();
    }
    NoteReleased(s);
    return true;
}

// Works from any thread and drops all nesting levels at once. The former owner's later Release
// then returns false, unless it has taken the lock again.
bool CNamedLock::ForceRelease() {
    const StatePtr s = m_state;
    std::lock_guard lock(s->m);
    if (s->depth == 0 || !s->fileHeld) return false;
    [[maybe_unused]] const int t = ::ftruncate(s->fd, 0);
    ::flock(s->fd, LOCK_UN);
    s->fileHeld = false;
    s->depth = 0;
    s->owner = std::thread::id();
    s->cv.notify_one();
    return true;
}

bool CNamedLock::HeldByThisThread() const { return Depth() > 0; }

int CNamedLock::Depth() const {
    std::lock_guard lock(m_state->m);
    // 0 also when another thread holds the lock.
    return m_state->fileHeld && m_state->owner == std::this_thread::get_id() ? m_state->depth : 0;
}

}  // namespace kivo
