// The GIF's LZW decoder and de-interlacing over caller-owned buffers, so the
// composer can reuse one index buffer for every frame. Decoding internals;
// GifProtocol's decoding steps are the interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/result.h"

namespace GifPlayer::detail {

// Sequences are copied 8 bytes at a time, so the output buffer must hold
// this many bytes past `length`; what lands there is scratch.
inline constexpr size_t kLzwSlack = 8;

// Decodes `size` bytes of LZW data with minimum code size `code_size` into
// `out`, which must hold `length` + kLzwSlack bytes. Exactly `length`
// indexes come out; indexes the data never produces are 0. Malformed: a code
// size outside 2..8, a code beyond the next free table entry, a sequence
// that would run past `length`.
base::Status decode_lzw_into(const uint8_t* data, size_t size, int code_size, uint8_t* out, size_t length);

// Writes the rows of an interlaced `width` x `height` image in display order.
// `in` and `out` must not overlap.
void deinterlace_into(const uint8_t* in, uint8_t* out, size_t width, size_t height);

}  // namespace GifPlayer::detail
