#include "core/player/builtin_images.h"

#include <memory>
#include <string_view>

#include "platform/files/file_system.h"
#include "platform/image/image_codec.h"

namespace player {

namespace {

bool safe_name(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

engine::TextureHandle load_rgb_texture_file(const std::string& path, unsigned long long max_pixels,
                                            std::string* reason, bool ahead) {
    platform::DecodeOptions options;
    options.channels = platform::ChannelChoice::Rgb;
    options.max_pixels = max_pixels;
    options.huge_pages = ahead;
    auto texture = std::make_shared<engine::Texture>();
    // Decoded straight into the texture's own storage: no second copy of an
    // 8K panorama's 100 MB.
    base::Result<platform::DecodedSize> decoded = platform::decode_image_file_into(path, texture->pixels, options);
    if (!decoded.ok()) {
        if (reason) *reason = decoded.error().describe();
        return nullptr;
    }
    texture->name = path;
    texture->width = decoded->width;
    texture->height = decoded->height;
    texture->format = engine::TextureFormat::Rgb8;
    texture->mipmaps = false;
    texture->filter = engine::FilterMode::Bilinear;
    texture->wrap = engine::WrapMode::Clamp;
    return texture;
}

engine::TextureHandle BuiltinImages::load(const std::string& name) const {
    if (folder_.empty() || !safe_name(name)) return nullptr;
    for (const char* extension : {".png", ".jpg"}) {
        std::string path = folder_ + "/" + name + extension;
        if (!platform::file_exists(path)) continue;
        engine::TextureHandle texture = load_rgb_texture_file(path, platform::kDefaultMaxPixels);
        if (texture) texture->name = name;
        return texture;
    }
    return nullptr;
}

}  // namespace player
