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

class RowUploader;

// A texture still decoding whose finished rows the renderer takes at the
// start of each frame, without waiting for more.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual void feed(RowUploader& uploader) = 0;
};

// Puts a texture on the GPU a band of rows at a time while the rest of its
// pixels are still being decoded, so that a large image's upload overlaps
// its decode instead of following it. Used on the drawing thread only, by
// whoever decodes there; the renderer of that thread offers it
// (row_uploader(): null when there is none).
class RowUploader {
public:
    virtual ~RowUploader() = default;
    // `source` is fed at the start of every frame while it lives.
    virtual void feed_each_frame(std::weak_ptr<RowSource> source) = 0;
    // Makes GPU storage for `texture` (its size, format and sampling set;
    // no mipmaps). False when it cannot be uploaded in bands: it is then
    // uploaded whole when first drawn, as any texture.
    virtual bool begin_rows(const TextureHandle& texture) = 0;
    // Rows [y, y + count) (0 is the bottom row) are final: `rows` holds them
    // bottom row first, RGBA, width x 4 bytes a row (an RGB texture's alpha
    // is 255). The texture's own pixels may stay empty.
    virtual void upload_rows(const TextureHandle& texture, int y, int count, const std::uint8_t* rows) = 0;
    // `complete`: every row was given, the texture is drawn from the GPU copy
    // as of its current revision. Otherwise the partial copy is dropped and
    // nothing of it is drawn.
    virtual void end_rows(const TextureHandle& texture, bool complete) = 0;
};
RowUploader* row_uploader();
// The renderer offers itself for its thread when made (the latest one made
// wins) and withdraws when it goes (only if it is still the one offered).
void set_row_uploader(RowUploader* uploader);
void clear_row_uploader(RowUploader* uploader);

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
