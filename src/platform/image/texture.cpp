/*
 * Owns decoded pixel blocks and guards how they are sized and reached. Size checks run before
 * allocation, and a new block then passes through adopt(), which ties it to the width, height and
 * format that all later address arithmetic relies on. Pixel access finds a byte as row start plus
 * x times the channel count, with no padding between rows. Failures to allocate come back as
 * errors rather than exceptions.
 */
#include "platform/image/texture.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace platform {

base::Status Texture::check_size(uint64_t width, uint64_t height, uint64_t max_pixels) {
    using base::ErrorKind;
    // A zero side is reported as Malformed, separately from TooLarge, and callers can then count
    // on at least one pixel.
    if (width == 0 || height == 0)
        return base::make_error(ErrorKind::Malformed, "image of " + std::to_string(width) + " x " +
                                                          std::to_string(height) + " pixels has no area");
    // The side limits are tested first, so the product is at most 65535 * 65535 and cannot
    // overflow 64 bits. With the default cap, 8192 x 8192 passes and 8192 x 8193 is refused.
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > max_pixels)
        return base::make_error(ErrorKind::TooLarge, "image of " + std::to_string(width) + " x " +
                                                         std::to_string(height) + " pixels is above the limit of " +
                                                         std::to_string(max_pixels) + " pixels");
    return base::Status::success();
}

base::Result<Texture> Texture::create(int width, int height, PixelFormat format, uint64_t max_pixels) {
    // Must come before the casts: -1 as uint64_t would be a huge number and be reported as
    // TooLarge.
    if (width < 0 || height < 0) return base::make_error(base::ErrorKind::InvalidArgument, "negative image size");
    if (base::Status size = check_size(static_cast<uint64_t>(width), static_cast<uint64_t>(height), max_pixels);
        !size.ok())
        return size.error();
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * channels_of(format);
    Pixels pixels(static_cast<uint8_t*>(std::calloc(bytes, 1)));
    if (!pixels) return base::make_error(base::ErrorKind::TooLarge, "out of memory for an image");
    return adopt(std::move(pixels), width, height, format);
}

Texture Texture::adopt(Pixels pixels, int width, int height, PixelFormat format) {
    Texture texture;
    texture.pixels_ = std::move(pixels);
    texture.width_ = width;
    texture.height_ = height;
    texture.format_ = format;
    return texture;
}

// An empty source gives a default texture, so its format is not carried over. Otherwise plain
// malloc is enough, because the copy overwrites the whole block.
base::Result<Texture> Texture::clone() const {
    if (empty()) return Texture();
    Pixels copy(static_cast<uint8_t*>(std::malloc(size_bytes())));
    if (!copy) return base::make_error(base::ErrorKind::TooLarge, "out of memory for a copy of an image");
    std::memcpy(copy.get(), pixels_.get(), size_bytes());
    return adopt(std::move(copy), width_, height_, format_);
}

Color32 Texture::get_pixel(int x, int y) const {
    // Keeps the clamps below valid, since std::clamp needs its upper bound, width_ - 1, to be no
    // less than 0. On a 4 x 2 texture, (-3, 9) reads pixel (0, 1).
    if (empty()) return Color32{0, 0, 0, 0};
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const uint8_t* pixel = row(y) + static_cast<size_t>(x) * channels();
    Color32 color{pixel[0], pixel[1], pixel[2], 255};
    // RGB has no fourth byte: pixel[3] would be the next pixel's red, or lie past the block at the
    // last pixel.
    if (format_ == PixelFormat::Rgba8) color.a = pixel[3];
    return color;
}

void Texture::set_pixel(int x, int y, Color32 color) {
    // This also covers an empty texture, where a zero width or height rejects every coordinate.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* pixel = row(y) + static_cast<size_t>(x) * channels();
    pixel[0] = color.r;
    pixel[1] = color.g;
    pixel[2] = color.b;
    if (format_ == PixelFormat::Rgba8) pixel[3] = color.a;
}

}  // namespace platform
