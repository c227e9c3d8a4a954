#include "platform/file/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace kivo {

namespace {

// Flushes the folder entry of a renamed file; a failure here does not undo
// the replacement and is not reported.
void SyncFolderOf(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool WriteFileReplacing(const std::string& path, const void* data, std::size_t size, SAFE_WRITE_ERROR* error) {
    static std::atomic<unsigned> serial{0};
    SAFE_WRITE_ERROR local;
    SAFE_WRITE_ERROR& e = error ? *error : local;
    e = SAFE_WRITE_ERROR{};
    e.tempName = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(serial++);

    auto fail = [&](SafeWriteStep step, int err, int fd) {
        e.step = step;
        e.error = err;
        if (fd >= 0) ::close(fd);
        if (step != SafeWriteStep::Create) ::unlink(e.tempName.c_str());
        return false;
    };

    if (path.empty()) return fail(SafeWriteStep::Create, ENOENT, -1);
    const int fd = ::open(e.tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fail(SafeWriteStep::Create, errno, -1);
    // The replacement keeps the permissions of the file it replaces (a
    // private file stays private); a new file gets 0666 less the umask.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 0777) != 0)
        return fail(SafeWriteStep::Create, errno, fd);

    const auto* p = static_cast<const unsigned char*>(data);
    while (e.written < size) {
        const ssize_t n = ::write(fd, p + e.written, size - e.written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(SafeWriteStep::Write, errno, fd);
        }
        if (n == 0) return fail(SafeWriteStep::Write, ENOSPC, fd);
        e.written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return fail(SafeWriteStep::Flush, errno, fd);
    if (::close(fd) != 0) return fail(SafeWriteStep::Flush, errno, -1);
    if (std::rename(e.tempName.c_str(), path.c_str()) != 0) return fail(SafeWriteStep::Replace, errno, -1);
    SyncFolderOf(path);
    return true;
}

}  // namespace kivo
