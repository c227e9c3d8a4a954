#include "platform/process/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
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

bool SpawnDetached(const std::string& path, const std::vector<std::string>& argv, std::string* error) {
    std::vector<char*> cargv;
    cargv.reserve(argv.size() + 1);
    for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
    // Serial ports and sockets of ours stay ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, cargv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return Fail(error, "Cannot start " + path + ": " + std::strerror(rc));
    ReapWhenDone(pid);
    return true;
}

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
    const std::string path = ProgramFile(name);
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

bool OpenDocument(const std::string& pathOrUrl, std::string* error) {
    if (pathOrUrl.empty()) return Fail(error, "No document given");
    const std::string opener = FindInPath("xdg-open");
    if (opener.empty()) return Fail(error, "Cannot open " + pathOrUrl + ": xdg-open not found (package xdg-utils)");
    // A relative name that starts with '-' would read as an option.
    const std::string target = pathOrUrl[0] == '-' ? "./" + pathOrUrl : pathOrUrl;
    return SpawnDetached(opener, {"xdg-open", target}, error);
}

}  // namespace kivo
