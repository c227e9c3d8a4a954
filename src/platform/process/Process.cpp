#include "platform/process/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/process/ProgramDir.h"

extern char** environ;

namespace kivo {

namespace {

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A thread per started program waits for its end, so the kernel can forget
// it; nothing else in the process has to reap children.
void ReapWhenDone(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays a zombie until we exit.
    }
}

std::vector<char*> CArgv(const std::vector<std::string>& argv) {
    std::vector<char*> cargv;
    cargv.reserve(argv.size() + 1);
    for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    return cargv;
}

// Default signal handling and an empty signal mask for a child; a session of
// its own when `ownSession`.
// `ownSession`: the program runs in a session of its own (it lives on after
// us); `ownGroup`: in a process group of its own, so that it and whatever it
// starts can be ended together.
void InitSpawnAttr(posix_spawnattr_t& attr, bool ownSession, bool ownGroup = false) {
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    if (ownSession) flags |= POSIX_SPAWN_SETSID;
#endif
    if (ownGroup && !ownSession) {
        posix_spawnattr_setpgroup(&attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);
}

void CloseFrom3(posix_spawn_file_actions_t& actions) {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
    // Serial ports and sockets of ours stay ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#else
    (void)actions;
#endif
}

bool SpawnDetached(const std::string& path, const std::vector<std::string>& argv, std::string* error) {
    std::vector<char*> cargv = CArgv(argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    CloseFrom3(actions);
    posix_spawnattr_t attr;
    InitSpawnAttr(attr, true);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, cargv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return Fail(error, "Cannot start " + path + ": " + std::strerror(rc));
    ReapWhenDone(pid);
    return true;
}

// A file descriptor closed with the object.
class CFd {
public:
    CFd() = default;
    ~CFd() { Close(); }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int& fd() { return m_fd; }
    int get() const { return m_fd; }
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

constexpr std::size_t kMaxErrText = 64 * 1024;

std::string FindInPath(const std::string& program) {
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace

bool StartProgram(const std::string& name, const std::vector<std::string>& args, std::string* error) {
    if (name.empty()) return Fail(error, "No program name given");
    const std::string dir = ProgramRunDir();
    if (dir.empty()) return Fail(error, "The program's own folder cannot be read, so " + name + " is not started");
    const std::string path = dir + "/" + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Fail(error, "Program not found: " + path);
    if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
        return Fail(error, "Program is not executable: " + path);
    std::vector<std::string> argv;
    argv.reserve(args.size() + 1);
    argv.push_back(path);
    argv.insert(argv.end(), args.begin(), args.end());
    return SpawnDetached(path, argv, error);
}

std::string CAPTURED_RUN::Cause() const {
    if (Succeeded()) return {};
    std::string cause;
    if (timedOut)
        cause = "it did not finish in time and was stopped";
    else if (tooLong)
        cause = "it wrote more than expected and was stopped";
    else if (signal != 0)
        cause = "it ended on signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
    else
        cause = "it ended with exit status " + std::to_string(exitCode);
    // The line of its error output that says most: a sanitizer's or the C
    // library's "ERROR" line, else the last line it wrote.
    std::string line, pick;
    std::size_t start = 0;
    while (start < err.size()) {
        std::size_t end = err.find('\n', start);
        if (end == std::string::npos) end = err.size();
        line = err.substr(start, end - start);
        start = end + 1;
        if (line.find_first_not_of(" \t\r=") == std::string::npos) continue;
        if (pick.find("ERROR") == std::string::npos) pick = line;
    }
    if (pick.size() > 200) pick = pick.substr(0, 200) + "...";
    return pick.empty() ? cause : cause + ": " + pick;
}

bool RunCaptured(const std::string& path, const std::vector<std::string>& args, int timeoutMs, std::size_t maxOut,
                 CAPTURED_RUN& run, std::string* error) {
    run = CAPTURED_RUN{};
    if (!IsExecutableFile(path)) return Fail(error, "Program not found or not executable: " + path);
    std::vector<std::string> argv;
    argv.reserve(args.size() + 1);
    argv.push_back(path);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv = CArgv(argv);

    // Close-on-exec ends, so no other child started meanwhile holds them open.
    CFd outR, outW, errR, errW;
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0)
        return Fail(error, std::string("No pipe for ") + path + ": " + std::strerror(errno));
    outR.fd() = p[0];
    outW.fd() = p[1];
    if (::pipe2(p, O_CLOEXEC) != 0)
        return Fail(error, std::string("No pipe for ") + path + ": " + std::strerror(errno));
    errR.fd() = p[0];
    errW.fd() = p[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outW.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errW.get(), 2);
    CloseFrom3(actions);
    posix_spawnattr_t attr;
    InitSpawnAttr(attr, false, true);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, cargv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    outW.Close();
    errW.Close();
    if (rc != 0) return Fail(error, "Cannot start " + path + ": " + std::strerror(rc));

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto left = [&] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return ms > 0 ? static_cast<int>(ms) : 0;
    };
    char buf[65536];
    bool stop = false;
    while (!stop && (outR.get() >= 0 || errR.get() >= 0)) {
        pollfd fds[2];
        int n = 0;
        if (outR.get() >= 0) fds[n++] = {outR.get(), POLLIN, 0};
        if (errR.get() >= 0) fds[n++] = {errR.get(), POLLIN, 0};
        const int wait = left();
        if (wait == 0) {
            run.timedOut = true;
            break;
        }
        const int ready = ::poll(fds, static_cast<nfds_t>(n), wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const bool isOut = fds[i].fd == outR.get();
            const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                (isOut ? outR : errR).Close();
                continue;
            }
            if (isOut) {
                if (run.out.size() + static_cast<std::size_t>(got) > maxOut) {
                    run.tooLong = true;
                    stop = true;
                    break;
                }
                run.out.append(buf, static_cast<std::size_t>(got));
            } else if (run.err.size() < kMaxErrText) {
                run.err.append(buf, std::min(static_cast<std::size_t>(got), kMaxErrText - run.err.size()));
            }
        }
    }
    // Both pipes closed: the program ends by itself, within what is left of
    // its time (it may have closed them and gone on running).
    int status = 0;
    bool reaped = false;
    while (!run.timedOut && !run.tooLong) {
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            reaped = true;
            break;
        }
        if (w < 0 && errno != EINTR) break;
        if (left() == 0) {
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!reaped) {
        // The whole group: a child the program started ends with it. The
        // program is not reaped yet, so its group number is still its own.
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    if (run.timedOut || run.tooLong) return true;
    if (WIFEXITED(status)) {
        run.exited = true;
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return true;
}

bool OpenDocument(const std::string& pathOrUrl, std::string* error) {
    if (pathOrUrl.empty()) return Fail(error, "No document given");
    const std::string opener = FindInPath("xdg-open");
    if (opener.empty()) return Fail(error, "Cannot open " + pathOrUrl + ": xdg-open not found (package xdg-utils)");
    // A relative name that starts with '-' would read as an option.
    const std::string target = pathOrUrl[0] == '-' ? "./" + pathOrUrl : pathOrUrl;
    return SpawnDetached(opener, {"xdg-open", target}, error);
}

}  // namespace kivo
