// A decoded image in memory: 8-bit RGB or RGBA pixels with width and height,
// read and written per pixel. Rows are kept bottom row first, as GL textures
// and the story code count them: (0, 0) is the lower-left pixel. Decoding and
// encoding live in image_codec.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/result.h"

namespace platform {

enum class PixelFormat : uint8_t {
    Rgb8,   // 3 bytes per pixel: r, g, b
    Rgba8,  // 4 bytes per pixel: r, g, b, a (not premultiplied)
};

inline constexpr int channels_of(PixelFormat format) { return format == PixelFormat::Rgb8 ? 3 : 4; }

// 8192 x 8192: room for the 8192 x 4096 panoramas the stories carry, with one
// side doubled, at most 256 MB as RGBA. Images above it are refused before
// anything is allocated for them.
inline constexpr uint64_t kDefaultMaxPixels = uint64_t{8192} * 8192;
// No side may exceed this either, whatever the pixel cap says.
inline constexpr int kMaxImageSide = 65535;

struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;  // RGB textures read back 255 and ignore what is written here
    friend bool operator==(const Color32&, const Color32&) = default;
};

class Texture {
public:
    Texture() = default;  // 0 x 0, no pixels
    Texture(Texture&&) noexcept = default;
    Texture& operator=(Texture&&) noexcept = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // All pixels zero (transparent black for RGBA). Sizes of 0, above
    // kMaxImageSide, or with more than `max_pixels` pixels are refused.
    static base::Result<Texture> create(int width, int height, PixelFormat format,
                                        uint64_t max_pixels = kDefaultMaxPixels);
    base::Result<Texture> clone() const;

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    int channels() const { return channels_of(format_); }
    bool empty() const { return width_ == 0 || height_ == 0; }
    size_t row_bytes() const { return static_cast<size_t>(width_) * static_cast<size_t>(channels()); }
    size_t size_bytes() const { return row_bytes() * static_cast<size_t>(height_); }

    uint8_t* data() { return pixels_.get(); }
    const uint8_t* data() const { return pixels_.get(); }
    // Row y, 0 being the bottom row.
    uint8_t* row(int y) { return pixels_.get() + static_cast<size_t>(y) * row_bytes(); }
    const uint8_t* row(int y) const { return pixels_.get() + static_cast<size_t>(y) * row_bytes(); }

    // Coordinates outside the texture are clamped to its edge on reads and
    // dropped on writes. An empty texture reads transparent black.
    Color32 get_pixel(int x, int y) const;
    void set_pixel(int x, int y, Color32 color);

    // For the decoders: takes a block from std::malloc of exactly size_bytes().
    struct FreeDeleter {
        void operator()(uint8_t* pixels) const { std::free(pixels); }
    };
    using Pixels = std::unique_ptr<uint8_t[], FreeDeleter>;
    static Texture adopt(Pixels pixels, int width, int height, PixelFormat format);

    // Shared by create() and the decoders, before they allocate: ok when an
    // image of this size is allowed under `max_pixels`.
    static base::Status check_size(uint64_t width, uint64_t height, uint64_t max_pixels);

private:
    Pixels pixels_;
    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::Rgba8;
};

}  // namespace platform
