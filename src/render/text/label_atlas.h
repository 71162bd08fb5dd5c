// LabelAtlas: the pictures of whole labels - each label's glyphs composed
// once from the glyph atlas - packed in shelves into one engine texture of a
// fixed size (RGBA8, white, coverage in alpha, as the glyph atlas). A label
// drawn from its picture is a few quads instead of two triangles a glyph.
// It never grows (so places handed out stay valid for the whole frame they
// were handed out in) and only starts over when asked to, which raises the
// generation: pictures placed before are gone. The texture's pixels are made
// on the first place asked for, so a UI without labels costs nothing.
#pragma once

#include <cstdint>

#include "engine/resources.h"
#include "render/text/shelf_packer.h"

namespace render {

// A place in the atlas, in texels from the lower-left corner.
struct LabelSlot {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class LabelAtlas {
public:
    static constexpr int kWidth = 2048;  // 8 MB: a 1920 x 1080 screen full of text
    static constexpr int kHeight = 1024;
    // The tallest place: a quarter of the atlas, so that one huge line
    // cannot crowd out every label.
    static constexpr int kMaxPlaceHeight = kHeight / 4;

    LabelAtlas();

    const engine::TextureHandle& texture() const { return texture_; }
    std::uint64_t generation() const { return generation_; }

    // A cleared (coverage 0) place of `width` x `height` texels, with a
    // texel of nothing around it so that bilinear sampling does not bleed;
    // false when it does not fit (too large, or the atlas is full).
    bool place(int width, int height, LabelSlot& slot);
    // Coverage byte of texel (x, y), for composing a picture into its place.
    std::uint8_t& coverage(int x, int y) {
        return texture_->pixels[(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4 + 3];
    }
    // Raises the texture's revision: the pictures written since go to the GPU.
    void changed() { ++texture_->revision; }
    // Empties the atlas (the pixels' memory is kept).
    void reset();

    // Texture coordinates of a rect of texels.
    engine::Rect uv_rect(int x, int y, int width, int height) const {
        return {static_cast<float>(x) / kWidth, static_cast<float>(y) / kHeight, static_cast<float>(width) / kWidth,
                static_cast<float>(height) / kHeight};
    }

private:
    engine::TextureHandle texture_;
    std::uint64_t generation_ = 1;
    ShelfPacker shelves_;
};

}  // namespace render
