// Replacing a file whole or not at all: the bytes go to a temporary file in
// the target's folder, are flushed to the disk (fsync), and only then is the
// temporary file renamed over the target. On any failure the temporary file
// is removed and an existing target keeps its old content. A replaced file
// keeps its permission bits.
#pragma once

#include <cstddef>
#include <string>

namespace kivo {

// Where a replacing write stopped.
enum class SafeWriteStep {
    None,     // no failure
    Create,   // the temporary file could not be made (folder missing or read-only, ...)
    Write,    // a write failed or wrote short (disk full, file size limit, I/O error)
    Flush,    // fsync or close failed
    Replace,  // the rename over the target failed
};

struct SAFE_WRITE_ERROR {
    SafeWriteStep step = SafeWriteStep::None;
    int error = 0;            // errno of the failing call
    std::size_t written = 0;  // bytes that reached the temporary file (Write: the failing byte's offset)
    std::string tempName;     // the temporary file that was used (removed again)
};

// Writes `size` bytes to `path` through a temporary file "<path>.tmp<pid>.<n>"
// (a name of its own for every call, so two writers never share one). False
// with the step and errno in `error` (may be null) on failure.
bool WriteFileReplacing(const std::string& path, const void* data, std::size_t size, SAFE_WRITE_ERROR* error = nullptr);

}  // namespace kivo
