// libFuzzer target: the story's GIF decoder on arbitrary bytes - parsing,
// every frame's LZW decode and composition, and the LZW decoder alone with
// the first byte as its code size. Any crash, leak, sanitizer report or
// allocation past the limits is a bug; errors are the expected outcome.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/media/GifProtocol.h"
#include "core/media/gif_compose.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using GifPlayer::GifProtocol;
    // Smaller caps than the app's keep each run within the fuzzer's memory
    // limit; the checks are the same.
    GifPlayer::GifLimits limits;
    limits.max_canvas_pixels = uint64_t{1024} * 1024;
    limits.max_image_pixels = uint64_t{1024} * 1024;
    limits.max_total_bytes = uint64_t{64} << 20;
    // The entry's steps without its error log, which would flood the run:
    // image data left in the bytes (as the entry parses) on odd sizes,
    // copied into the record on even ones.
    const bool in_place = size % 2 == 1;
    base::Result<GifProtocol::GraphicsInterchangeFormat> gif =
        GifProtocol::GraphicsInterchangeFormat::Parse(data, size, limits, !in_place);
    if (gif.ok()) {
        base::Result<GifProtocol::FrameList> frames =
            GifPlayer::detail::compose(*gif, limits, in_place ? data : nullptr);
        if (frames.ok())
            for (const GifProtocol::DecodedGifFrame& frame : *frames)
                if (!frame.texture()->pixels.empty()) (void)frame.texture()->pixels.back();
    }
    if (size >= 3) {
        const size_t length = (size_t{data[1]} << 8 | data[2]) * 4;
        (void)GifProtocol::GetLzwDecodedBytes(data + 3, size - 3, data[0] % 12, length);
    }
    return 0;
}
