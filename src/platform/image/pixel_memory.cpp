#include "platform/image/pixel_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <thread>
#include <utility>

// Linux 5.14 and later; older kernels answer EINVAL and the pages are touched instead.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace platform {
namespace {

constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
// More threads than this fault no faster: they queue on the same mapping
// (four take 13-16 ms for 96 MB, eight 18-20).
constexpr unsigned kMaxFaultThreads = 4;

// Faults [start, end) in: one call where the kernel can, else one write per
// page that stores back what it read.
void fault_in(uintptr_t start, uintptr_t end) {
    const uintptr_t first_page = start & ~(kPage - 1);
    if (::madvise(reinterpret_cast<void*>(first_page), end - first_page, MADV_POPULATE_WRITE) == 0) return;
    if (errno != EINVAL) return;
    for (uintptr_t at = start; at < end; at = (at & ~(kPage - 1)) + kPage) {
        volatile uint8_t* byte = reinterpret_cast<volatile uint8_t*>(at);
        *byte = *byte;
    }
}

}  // namespace

void prepare_pixel_memory(void* block, size_t bytes, bool huge_pages) noexcept {
    if (block == nullptr) return;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t end = begin + bytes;
    if (huge_pages) {
        // Only the 2 MiB-aligned inside of the block can be huge pages.
        const uintptr_t huge_begin = (begin + kHugePage - 1) & ~(kHugePage - 1);
        const uintptr_t huge_end = end & ~(kHugePage - 1);
        if (bytes >= 2 * kHugePage && huge_end > huge_begin)
            ::madvise(reinterpret_cast<void*>(huge_begin), huge_end - huge_begin, MADV_HUGEPAGE);
        return;
    }
    if (bytes < kPrefaultMinBytes) return;
    // Parts on page bounds, so that no page is faulted by two threads.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxFaultThreads);
    std::array<std::pair<uintptr_t, uintptr_t>, kMaxFaultThreads> parts{};
    unsigned count = 0;
    for (uintptr_t from = begin, i = 1; i <= threads; ++i) {
        const uintptr_t to = i == threads ? end : std::clamp((begin + bytes / threads * i) & ~(kPage - 1), from, end);
        if (to > from) parts[count++] = {from, to};
        from = to;
    }
    std::array<std::thread, kMaxFaultThreads> helpers;
    for (unsigned i = 1; i < count; ++i) {
        try {
            helpers[i] = std::thread(fault_in, parts[i].first, parts[i].second);
        } catch (...) {
            // No thread to spare: this part is faulted here below.
        }
    }
    fault_in(parts[0].first, parts[0].second);
    for (unsigned i = 1; i < count; ++i) {
        if (helpers[i].joinable())
            helpers[i].join();
        else
            fault_in(parts[i].first, parts[i].second);
    }
}

MappedPixels::MappedPixels(size_t bytes) noexcept {
    if (bytes == 0) return;
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return;
    data_ = static_cast<unsigned char*>(block);
    size_ = bytes;
}

MappedPixels::~MappedPixels() {
    if (data_) ::munmap(data_, size_);
}

MappedPixels::MappedPixels(MappedPixels&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedPixels& MappedPixels::operator=(MappedPixels&& other) noexcept {
    if (this != &other) {
        if (data_) ::munmap(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

}  // namespace platform
