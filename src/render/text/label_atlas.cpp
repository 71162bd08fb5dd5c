#include "render/text/label_atlas.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace render {
namespace {

constexpr int kPadding = 1;

}  // namespace

LabelAtlas::LabelAtlas() : texture_(std::make_shared<engine::Texture>()) {
    texture_->name = "label atlas";
    texture_->width = kWidth;
    texture_->height = kHeight;
    shelf_x_ = shelf_y_ = kPadding;
}

void LabelAtlas::reset() {
    if (!texture_->pixels.empty()) {
        // Only the shelves used so far hold coverage.
        const int rows = std::min(kHeight, shelf_y_ + shelf_height_ + kPadding);
        const std::size_t end = static_cast<std::size_t>(rows) * kWidth * 4;
        for (std::size_t i = 3; i < end; i += 4) texture_->pixels[i] = 0;
        ++texture_->revision;
    }
    ++generation_;
    shelf_x_ = shelf_y_ = kPadding;
    shelf_height_ = 0;
}

bool LabelAtlas::place(int width, int height, LabelSlot& slot) {
    if (width <= 0 || height <= 0 || width + 2 * kPadding > kWidth || height > kMaxPlaceHeight) return false;
    if (shelf_x_ + width + kPadding > kWidth) {  // next shelf
        shelf_y_ += shelf_height_ + kPadding;
        shelf_x_ = kPadding;
        shelf_height_ = 0;
    }
    if (shelf_y_ + height + kPadding > kHeight) return false;
    if (texture_->pixels.empty()) {
        // White everywhere: only alpha carries the pictures.
        texture_->pixels.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 255);
        for (std::size_t i = 3; i < texture_->pixels.size(); i += 4) texture_->pixels[i] = 0;
        ++texture_->revision;
    }
    slot = {shelf_x_, shelf_y_, width, height};
    shelf_x_ += width + kPadding;
    shelf_height_ = std::max(shelf_height_, height);
    return true;
}

}  // namespace render
