// Graphics resources as the engine sees them: textures, sprites and fonts are
// opaque shared handles with the few properties the components read. Decoding
// and encoding images is the platform's job (src/platform); this layer only
// carries the pixels it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/vec.h"

namespace engine {

struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    // RGBA8, rows bottom-up, width * height * 4 bytes; may be empty for a
    // texture whose pixels live elsewhere (a video frame, a render target).
    std::vector<std::uint8_t> pixels;
    // Raised by whoever changes `pixels` or the size after the texture was
    // first shown, so the renderer knows to upload it again.
    std::uint64_t revision = 0;
};
using TextureHandle = std::shared_ptr<Texture>;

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
