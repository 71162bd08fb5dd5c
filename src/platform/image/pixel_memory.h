// Making a large, freshly allocated pixel block resident before a decoder
// writes it. Left to first touch, an 8K panorama's 96 MB are twenty-five
// thousand page faults taken one by one on the decoding thread (some 35 ms);
// faulted in ahead on a few threads at once they take a third of that.
// Transparent huge pages would make them fifty faults, but where the kernel
// compacts or reclaims memory synchronously for them (THP defrag "madvise"
// or "always") the first such block of a process stalls for 100-200 ms,
// longer than the whole decode, whatever the free 2 MiB blocks, and whether
// it will cannot be told beforehand: small pages it is.
#pragma once

#include <cstddef>

namespace platform {

// Blocks below this are left to first touch: their faults cost little.
inline constexpr size_t kPrefaultMinBytes = size_t{16} << 20;

// Makes `block` (of `bytes`, from malloc or a vector's reserve) resident.
// Its content is kept. Failures only cost speed: the decoder's writes then
// fault the rest in as usual.
void prepare_pixel_memory(void* block, size_t bytes) noexcept;

}  // namespace platform
