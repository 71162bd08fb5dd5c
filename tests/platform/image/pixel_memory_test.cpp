#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/image/pixel_memory.h"

namespace {

// The pages of [block, block + bytes) that are not resident.
size_t pages_not_resident(const uint8_t* block, size_t bytes) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(block) + bytes;
    std::vector<unsigned char> resident((end - first + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, resident.data()) != 0) return resident.size();
    size_t missing = 0;
    for (unsigned char flags : resident) missing += (flags & 1) == 0;
    return missing;
}

// Blocks that differ where the work is split: a page-aligned start, a start
// and an end inside pages, sizes just over the threshold and well above it.
// The first 64 KiB and one byte a mebibyte are written first, so some pages
// are resident and hold data before, and the rest are untouched.
TEST(PixelMemory, LargeBlocksBecomeResidentWithTheirContentKept) {
    struct Case {
        const char* name;
        size_t bytes;
        size_t offset;  // of the block from the start of its allocation
    };
    const Case cases[] = {
        {"just over the threshold", platform::kPrefaultMinBytes + 1, 0},
        {"start and end inside pages", (size_t{40} << 20) + 1237, 123},
        {"a panorama, page-aligned", size_t{8192} * 4096 * 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* allocation = static_cast<uint8_t*>(std::malloc(c.bytes + c.offset));
        ASSERT_NE(allocation, nullptr);
        uint8_t* block = allocation + c.offset;
        constexpr size_t kHead = 64 * 1024;
        const auto expected = [](size_t at) -> uint8_t {
            if (at < kHead) return static_cast<uint8_t>(at * 7 + 1);
            return at % (size_t{1} << 20) == 0 ? static_cast<uint8_t>(at >> 20 | 1) : 0;
        };
        for (size_t at = 0; at < kHead; ++at) block[at] = expected(at);
        for (size_t at = size_t{1} << 20; at < c.bytes; at += size_t{1} << 20) block[at] = expected(at);
        block[c.bytes - 1] = 0xab;

        platform::prepare_pixel_memory(block, c.bytes);

        EXPECT_EQ(pages_not_resident(block, c.bytes), 0u);
        size_t changed = 0;
        for (size_t at = 0; at + 1 < c.bytes; ++at) changed += block[at] != expected(at);
        EXPECT_EQ(changed, 0u);
        EXPECT_EQ(block[c.bytes - 1], 0xab);
        std::free(allocation);
    }
}

}  // namespace
