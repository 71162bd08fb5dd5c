// GlyphAtlas: rasterised glyphs packed into one engine texture (RGBA8, white,
// coverage in alpha) in shelves, keyed by face, size and glyph. It grows taller
// when full and starts over when it cannot grow; either change raises the
// texture's revision and the atlas generation, so callers know their texture
// coordinates are stale. Rasterising is the text engine's; this only packs.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/resources.h"
#include "render/text/shelf_packer.h"

namespace render {

struct GlyphKey {
    std::uint32_t face = 0;   // the text engine's face number (one per file and pixel size)
    std::uint32_t glyph = 0;  // glyph index in that face
    friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

// A glyph's place in the atlas, in texels from the lower-left corner, and
// its bitmap's offset from the pen position (y up). An empty glyph (a space)
// has width or height 0 and no texels.
struct GlyphSlot {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int bearing_x = 0;  // left edge, right of the pen
    int bearing_y = 0;  // top edge, above the baseline
};

class GlyphAtlas {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kInitialHeight = 256;
    static constexpr int kMaxHeight = 4096;

    GlyphAtlas();

    const engine::TextureHandle& texture() const { return texture_; }
    // Raised whenever texture coordinates handed out before are no longer valid.
    std::uint64_t generation() const { return generation_; }

    const GlyphSlot* find(GlyphKey key) const;
    // Stores a glyph's coverage (`width` x `height` bytes, top row first,
    // `pitch` bytes a row) and returns its slot; nullptr for a glyph larger
    // than the atlas. May grow the texture or start it over (see above).
    const GlyphSlot* insert(GlyphKey key, const std::uint8_t* coverage, int width, int height, int pitch,
                            int bearing_x, int bearing_y);

    // Texture coordinates of a slot's corners in the current texture.
    engine::Rect uv_rect(const GlyphSlot& slot) const;

private:
    struct KeyHash {
        std::size_t operator()(const GlyphKey& k) const { return (std::size_t{k.face} << 32) ^ k.glyph; }
    };
    bool place(int width, int height, int& x, int& y);
    void reset();

    engine::TextureHandle texture_;
    std::uint64_t generation_ = 1;
    std::unordered_map<GlyphKey, GlyphSlot, KeyHash> slots_;
    ShelfPacker shelves_;
};

}  // namespace render
