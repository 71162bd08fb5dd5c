// libFuzzer target: JPEG and PNG decoding of arbitrary bytes, header probing,
// and re-encoding of what decodes. Any crash, leak or sanitizer report is a
// bug; errors are the expected outcome for almost every input.
#include <cstddef>
#include <cstdint>

#include "platform/image/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A smaller cap than the app's keeps each run within the fuzzer's memory
    // limit; the checks are the same.
    platform::DecodeOptions options;
    options.max_pixels = uint64_t{4096} * 4096;
    (void)platform::read_image_info(data, size);
    for (platform::ChannelChoice channels :
         {platform::ChannelChoice::Auto, platform::ChannelChoice::Rgb, platform::ChannelChoice::Rgba}) {
        options.channels = channels;
        base::Result<platform::Texture> texture = platform::decode_image(data, size, options);
        if (!texture.ok()) return 0;
        // Touch the corners through the per-pixel interface.
        const int w = texture->width();
        const int h = texture->height();
        (void)texture->get_pixel(0, 0);
        (void)texture->get_pixel(w - 1, h - 1);
        if (channels == platform::ChannelChoice::Auto && texture->size_bytes() <= 1 << 20)
            (void)platform::encode_png(*texture);
    }
    return 0;
}
