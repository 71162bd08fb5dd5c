// Making a large, freshly allocated pixel block resident before a decoder
// writes it. Left to first touch, an 8K panorama's 96 MB are twenty-five
// thousand page faults taken one by one on the decoding thread (some 35 ms);
// faulted in ahead on a few threads at once they take a third of that.
// Transparent huge pages make them fifty faults, and the upload that reads
// the block and the free after it cheaper (the unmap alone: 0.4 ms against
// 8), but where the kernel compacts or reclaims memory synchronously for
// them (THP defrag "madvise" or "always") the first such block of a process
// stalls for 100-200 ms, longer than the whole decode, whatever the free
// 2 MiB blocks say. Taking them one at a time while each comes at once
// (40-90 us) does not help: a single one can take 50 ms after cheap ones.
// So huge pages are for decodes nobody waits for (a scene image decoded
// during the scene's set-up delay); the rest gets small pages, faulted in
// ahead in parallel.
#pragma once

#include <cstddef>

namespace platform {

// Blocks below this are left to first touch (without huge pages): their
// faults cost a few milliseconds at most.
inline constexpr size_t kPrefaultMinBytes = size_t{16} << 20;

// Makes `block` (of `bytes`, from malloc or a vector's reserve) resident,
// or with `huge_pages` asks for huge pages for it and leaves the faults to
// the decoder's writes. Its content is kept. Failures only cost speed.
void prepare_pixel_memory(void* block, size_t bytes, bool huge_pages = false) noexcept;

// Pixel memory straight from the kernel and given back to it when it goes:
// malloc keeps freed blocks of a few megabytes resident in the arena of the
// thread that used them. Empty when there was none to have.
class MappedPixels {
public:
    MappedPixels() = default;
    explicit MappedPixels(size_t bytes) noexcept;
    ~MappedPixels();
    MappedPixels(MappedPixels&& other) noexcept;
    MappedPixels& operator=(MappedPixels&& other) noexcept;
    MappedPixels(const MappedPixels&) = delete;
    MappedPixels& operator=(const MappedPixels&) = delete;

    unsigned char* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return data_ == nullptr; }

private:
    unsigned char* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace platform
