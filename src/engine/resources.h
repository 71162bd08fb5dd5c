// Graphics resources as the engine sees them: textures, sprites and fonts are
// opaque shared handles with the few properties the components read. Decoding
// and encoding images is the platform's job (src/platform); this layer only
// carries the pixels it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/vec.h"

namespace engine {

// How the renderer stores and samples a texture. Filter, wrap and mipmaps
// may change at any time; the renderer applies them at the next draw.
enum class TextureFormat : std::uint8_t {
    Rgba8,  // 4 bytes a pixel, straight alpha (default)
    Rgb8,   // 3 bytes a pixel, opaque (the 360-degree images: a quarter less memory)
    // Planes Y (width x height), then U and V (each (width + 1) / 2 x
    // (height + 1) / 2), one byte a sample, opaque: a video picture as
    // decoded, turned into RGB on the GPU as `yuv` says.
    Yuv420,
};
struct YuvColor {
    bool bt709 = false;       // else BT.601
    bool full_range = false;  // else 16-235 (chroma 16-240)
};
enum class FilterMode : std::uint8_t {
    Point,
    Bilinear,   // default
    Trilinear,  // bilinear between mip levels; without mipmaps the same as Bilinear
};
enum class WrapMode : std::uint8_t { Clamp, Repeat };

struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    // RGBA8 (or RGB8 or Yuv420 when `format` says so), rows bottom-up,
    // texture_bytes(format, width, height) bytes; may be empty for a texture whose pixels live elsewhere
    // (a video frame, a render target).
    std::vector<std::uint8_t> pixels;
    // Raised by whoever changes `pixels` or the size after the texture was
    // first shown, so the renderer knows to upload it again.
    std::uint64_t revision = 0;
    TextureFormat format = TextureFormat::Rgba8;
    YuvColor yuv{};        // for Yuv420
    bool mipmaps = false;  // mip levels are built at upload
    FilterMode filter = FilterMode::Bilinear;
    WrapMode wrap = WrapMode::Clamp;
    // The renderer empties `pixels` once it holds them on the GPU (a
    // panorama's hundreds of megabytes are not kept twice). Whoever changes
    // the picture then sets new pixels and raises `revision`; nothing may
    // read the old ones back from here.
    bool free_pixels_after_upload = false;
};
using TextureHandle = std::shared_ptr<Texture>;

// Bytes of the pixels of a texture of that size and format (0 for a size <= 0).
std::size_t texture_bytes(TextureFormat format, int width, int height);

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct Sprite {
    std::string name;
    TextureHandle texture;
    Rect rect;                     // pixels of the texture the sprite shows
    Vec2 pivot{0.5f, 0.5f};        // normalised within rect
    float pixels_per_unit = 100.0f;
};
using SpriteHandle = std::shared_ptr<Sprite>;

// A sprite over the whole texture; nullptr for a null texture.
SpriteHandle make_sprite(TextureHandle texture, Vec2 pivot = {0.5f, 0.5f}, float pixels_per_unit = 100.0f);

struct Font {
    std::string name;     // family or asset name
    std::string path;     // file, when the text renderer loads one; may be empty
};
using FontHandle = std::shared_ptr<Font>;

}  // namespace engine
