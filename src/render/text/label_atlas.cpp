/*
 * Hands out zeroed rectangles of a fixed 2048 x 1024 texture for the caller to fill through
 * coverage(). place() relies on reset() having zeroed the used rows, since it clears nothing
 * itself once the pixels exist.
 */
#include "render/text/label_atlas.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace render {
namespace {

constexpr int kPadding = 1;

}  // namespace

LabelAtlas::LabelAtlas() : texture_(std::make_shared<engine::Texture>()), shelves_(kWidth, kPadding) {
    texture_->name = "label atlas";
    texture_->width = kWidth;
    texture_->height = kHeight;
}

void LabelAtlas::reset() {
    if (!texture_->pixels.empty()) {
        // Only the shelves used so far hold coverage.
        const int rows = std::min(kHeight, shelves_.rows_used());
        // A refused request may already have opened a shelf at row 1024, making rows_used() 1025;
        // the min keeps the loop inside the pixels.
        const std::size_t end = static_cast<std::size_t>(rows) * kWidth * 4;
        for (std::size_t i = 3; i < end; i += 4) texture_->pixels[i] = 0;
        ++texture_->revision;
    }
    ++generation_;
    shelves_.restart();
}

bool LabelAtlas::place(int width, int height, LabelSlot& slot) {
    // The width is checked here because rows_for only reports rows.
    if (width <= 0 || height <= 0 || width + 2 * kPadding > kWidth || height > kMaxPlaceHeight) return false;
    if (shelves_.rows_for(width, height) > kHeight) return false;
    if (texture_->pixels.empty()) {
        // White everywhere: only alpha carries the pictures.
        texture_->pixels.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 255);
        for (std::size_t i = 3; i < texture_->pixels.size(); i += 4) texture_->pixels[i] = 0;
        ++texture_->revision;
    }
    slot.width = width;
    slot.height = height;
    shelves_.take(width, height, slot.x, slot.y);
    return true;
}

}  // namespace render
