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
    // The decoder keeps the bottom row first, as engine textures do: the rows
    // go over as they are.
    const std::uint8_t* first = image.row(0);
    texture->pixels.assign(first, first + image.size_bytes());
    texture->revision = 1;
    return texture;
}

}  // namespace catalogue
