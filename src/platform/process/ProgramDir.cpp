/*
 * Finds the folder that data files and helper programs are taken from. An override set by
 * SetProgramDir comes first, then a non-empty KIVO_DATA_DIR, then the folder of the executable as
 * read from a link. The override and the link text share one mutex.
 */
#include "platform/process/ProgramDir.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace kivo {

namespace {
std::mutex gDirMutex;
std::string gDirOverride;
std::string gSelfLink = "/proc/self/exe";
}  // namespace

std::string GetProgramDir() {
    {
        std::lock_guard lock(gDirMutex);
        if (!gDirOverride.empty()) return gDirOverride;
    }
    if (const char* env = std::getenv("KIVO_DATA_DIR"); env && *env) return env;
    // ExecutableDir takes gDirMutex itself, and a std::mutex cannot be locked twice by one thread,
    // so the block above must end first.
    const std::string dir = ExecutableDir();
    // Data files are then looked for in the current folder; programs are
    // never started from there (see ProgramRunDir).
    return dir.empty() ? "." : dir;
}

std::string ProgramRunDir() {
    {
        std::lock_guard lock(gDirMutex);
        if (!gDirOverride.empty()) return gDirOverride;
    }
    if (const char* env = std::getenv("KIVO_DATA_DIR"); env && *env) return env;
    return ExecutableDir();
}

std::string ExecutableDir() {
    std::string link;
    {
        std::lock_guard lock(gDirMutex);
        link = gSelfLink;
    }
    char buf[PATH_MAX];
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return {};
    // readlink adds no terminating zero; the returned length ends the text.
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};  // not a full path: no folder we could trust
    // "/opt/kivo/app" gives "/opt/kivo"; "/app" gives "/", not an empty text.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void SetSelfLinkForTest(const std::string& link) {
    std::lock_guard lock(gDirMutex);
    gSelfLink = link.empty() ? "/proc/self/exe" : link;
}

void SetProgramDir(const std::string& dir) {
    std::lock_guard lock(gDirMutex);
    gDirOverride = dir;
}

std::string ProgramFile(const std::string& name) { return GetProgramDir() + "/" + name; }

}  // namespace kivo
