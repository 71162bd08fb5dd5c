// Large pixel buffers ask the kernel for transparent huge pages: a panorama
// of 100 MB is then some fifty page faults instead of twenty-five thousand.
// Only the 2 MiB-aligned inside of the block is advised; a kernel without
// them (or with them off) ignores the advice.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace platform {

inline void advise_huge_pages(void* block, size_t bytes) {
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    if (block == nullptr || bytes < 2 * kHugePage) return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace platform
