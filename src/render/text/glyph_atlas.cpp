/*
 * Packs glyph bitmaps into a texture that starts 256 rows high and doubles up to 4096. A caller
 * tries find() first and calls insert() on a miss, which gets room from place(), copies the
 * coverage and records the slot. Growth keeps the slots but makes their texture coordinates stale;
 * a start-over drops the slots too, and pointers to them then dangle. Both raise the generation,
 * so it has to be compared after inserting.
 */
#include "render/text/glyph_atlas.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace render {
namespace {

// One empty texel between glyphs keeps bilinear sampling from bleeding.
constexpr int kPadding = 1;

}  // namespace

GlyphAtlas::GlyphAtlas() : texture_(std::make_shared<engine::Texture>()), shelves_(kWidth, kPadding) {
    texture_->name = "glyph atlas";
    reset();
}

void GlyphAtlas::reset() {
    texture_->width = kWidth;
    texture_->height = kInitialHeight;
    texture_->pixels.assign(static_cast<std::size_t>(kWidth) * kInitialHeight * 4, 0);
    // White everywhere: only alpha carries the glyphs.
    for (std::size_t i = 0; i < texture_->pixels.size(); i += 4)
        texture_->pixels[i] = texture_->pixels[i + 1] = texture_->pixels[i + 2] = 255;
    // The revision tells of changed pixels and the generation of stale coordinates; a start-over
    // changes both.
    ++texture_->revision;
    ++generation_;
    slots_.clear();
    shelves_.restart();
}

const GlyphSlot* GlyphAtlas::find(GlyphKey key) const {
    auto it = slots_.find(key);
    return it == slots_.end() ? nullptr : &it->second;
}

// rows_for may move on to a new shelf, so it is asked once and its answer kept while the texture
// doubles: 300 rows needed at height 256 grows it to 512.
bool GlyphAtlas::place(int width, int height, int& x, int& y) {
    const int rows = shelves_.rows_for(width, height);
    while (rows > texture_->height) {
        if (texture_->height >= kMaxHeight) return false;
        // Rows are stored bottom-up, so growing appends rows above the old ones
        // and every texel keeps its place; only the v coordinates change.
        const int grown = texture_->height * 2;
        texture_->pixels.resize(static_cast<std::size_t>(kWidth) * static_cast<std::size_t>(grown) * 4, 0);
        for (std::size_t i = static_cast<std::size_t>(kWidth) * texture_->height * 4; i < texture_->pixels.size();
             i += 4)
            texture_->pixels[i] = texture_->pixels[i + 1] = texture_->pixels[i + 2] = 255;
        texture_->height = grown;
        ++texture_->revision;
        ++generation_;
    }
    shelves_.take(width, height, x, y);
    return true;
}

const GlyphSlot* GlyphAtlas::insert(GlyphKey key, const std::uint8_t* coverage, int width, int height, int pitch,
                                    int bearing_x, int bearing_y) {
    // Leaves room for the padding on both sides, so whatever passes fits an empty atlas and the
    // second place() after reset() succeeds.
    if (width < 0 || height < 0 || width + 2 * kPadding > kWidth || height + 2 * kPadding > kMaxHeight)
        return nullptr;
    // An empty glyph keeps this slot at 0, 0 and is still recorded, so find() hits next time.
    GlyphSlot slot{0, 0, width, height, bearing_x, bearing_y};
    if (width > 0 && height > 0) {
        if (!place(width, height, slot.x, slot.y)) {
            reset();
            if (!place(width, height, slot.x, slot.y)) return nullptr;
        }
        for (int row = 0; row < height; ++row) {
            // Bitmap rows run top-down; texture rows bottom-up.
            const std::uint8_t* source = coverage + static_cast<std::ptrdiff_t>(row) * pitch;
            // With slot.y 1 and height 3, bitmap row 0 lands in texture row 3 and row 2 in row 1.
            const std::size_t texture_row = static_cast<std::size_t>(slot.y + height - 1 - row);
            std::uint8_t* target = texture_->pixels.data() + (texture_row * kWidth + slot.x) * 4;
            for (int column = 0; column < width; ++column) target[column * 4 + 3] = source[column];
        }
        ++texture_->revision;
    }
    // Recorded only now because the reset() above would have cleared it.
    return &(slots_[key] = slot);
}

// Depends on the current height: a slot at y 64 has v 0.25 at 256 rows and 0.125 at 512.
engine::Rect GlyphAtlas::uv_rect(const GlyphSlot& slot) const {
    const float w = static_cast<float>(texture_->width);
    const float h = static_cast<float>(texture_->height);
    return {slot.x / w, slot.y / h, slot.width / w, slot.height / h};
}

}  // namespace render
