/*
 * Copies the pixels into a platform image of the same size and channel count, encodes that as PNG
 * in memory and hands the bytes to the file writer, stopping at the first step that fails and
 * returning its error.
 */
#include "render/screenshot.h"

#include <cstring>

#include "platform/files/file_system.h"
#include "platform/image/image_codec.h"

namespace render {

base::Status save_png(const engine::Texture& pixels, const std::string& path) {
    bool rgb = pixels.format == engine::TextureFormat::Rgb8;
    base::Result<platform::Texture> image = platform::Texture::create(
        pixels.width, pixels.height, rgb ? platform::PixelFormat::Rgb8 : platform::PixelFormat::Rgba8);
    if (!image.ok()) return image.error();
    // The copy takes its length from the image, so a shorter pixel vector would be read past its
    // end.
    if (pixels.pixels.size() != image->size_bytes())
        return base::make_error(base::ErrorKind::Malformed, "pixel count does not match the size: " + path);
    std::memcpy(image->data(), pixels.pixels.data(), image->size_bytes());
    base::Result<std::vector<uint8_t>> png = platform::encode_png(*image);
    if (!png.ok()) return png.error();
    return platform::write_bytes_atomic(path, *png);
}

}  // namespace render
