#include "platform/process/ProgramDir.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace kivo {

namespace {
std::mutex gDirMutex;
std::string gDirOverride;
}  // namespace

std::string GetProgramDir() {
    {
        std::lock_guard lock(gDirMutex);
        if (!gDirOverride.empty()) return gDirOverride;
    }
    if (const char* env = std::getenv("KIVO_DATA_DIR"); env && *env) return env;
    return ExecutableDir();
}

std::string ExecutableDir() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string(slash == 0 ? "/" : ".") : path.substr(0, slash);
}

void SetProgramDir(const std::string& dir) {
    std::lock_guard lock(gDirMutex);
    gDirOverride = dir;
}

std::string ProgramFile(const std::string& name) { return GetProgramDir() + "/" + name; }

}  // namespace kivo
