/*
 * Decodes an image file to RGBA and copies it, last row first, into a new texture; a failed decode
 * is logged at debug level and gives null.
 */
#include "lobby/catalogue/thumbnail_image.h"

#include <memory>

#include "base/log.h"
#include "platform/image/image_codec.h"

namespace catalogue {

engine::TextureHandle load_thumbnail_texture(const std::string& path) {
    platform::DecodeOptions options;
    options.channels = platform::ChannelChoice::Rgba;
    options.max_pixels = kMaxThumbnailPixels;
    auto decoded = platform::decode_image_file(path, options);
    if (!decoded.ok()) {
        base::log_debug("thumbnail " + path + ": " + decoded.error().describe());
        return nullptr;
    }
    const platform::Texture& image = *decoded;
    auto texture = std::make_shared<engine::Texture>();
    texture->name = path;
    texture->width = image.width();
    texture->height = image.height();
    texture->pixels.resize(image.size_bytes());
    const std::size_t row = image.row_bytes();
    for (int y = 0; y < image.height(); ++y) {
        // The decoder's last row becomes the texture's first: with height 4, y = 0 reads row 3 and
        // y = 3 reads row 0.
        const std::uint8_t* source = image.row(image.height() - 1 - y);
        std::copy(source, source + row, texture->pixels.begin() + static_cast<std::ptrdiff_t>(row * y));
    }
    texture->revision = 1;
    return texture;
}

}  // namespace catalogue
