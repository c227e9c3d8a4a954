/*
 * Shrinks a buffer's range to the 2 MB boundaries inside it and gives that part to madvise,
 * ignoring the result.
 */
#include "platform/file/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace kivo {

void AdviseLargeBuffer(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (!p || bytes < 2 * kHuge) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    // Start rounds up, end down: 5 MB from address 1 MB gives 2 to 6 MB.
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace kivo
