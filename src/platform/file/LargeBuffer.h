#pragma once

#include <cstddef>

namespace kivo {

// Asks the kernel to back the whole 2 MB pages inside a large buffer that
// is about to be written for the first time with huge pages, so filling it
// takes a few page faults instead of one per 4 KB. Only a hint: buffers
// under a few megabytes, memory already touched and kernels without
// transparent huge pages stay as they are.
void AdviseLargeBuffer(void* p, std::size_t bytes);

}  // namespace kivo
