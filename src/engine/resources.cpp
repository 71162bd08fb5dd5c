/*
 * Holds the row uploader offered on each thread, sizes pixel buffers and builds whole-texture
 * sprites. The uploader slot is thread_local, so an offer made on one thread is not seen on
 * another.
 */
#include "engine/resources.h"

namespace engine {

namespace {
thread_local RowUploader* current_row_uploader = nullptr;
}  // namespace

RowUploader* row_uploader() { return current_row_uploader; }

void set_row_uploader(RowUploader* uploader) {
    // Null is ignored here; clear_row_uploader empties the slot.
    if (uploader) current_row_uploader = uploader;
}

void clear_row_uploader(RowUploader* uploader) {
    if (current_row_uploader == uploader) current_row_uploader = nullptr;
}

std::size_t texture_bytes(TextureFormat format, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    // Widened before multiplying, since the product can exceed an int.
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    switch (format) {
        case TextureFormat::Rgba8:
            return w * h * 4;
        case TextureFormat::Rgb8:
            return w * h * 3;
        case TextureFormat::Yuv420:
            // Odd sizes round the chroma planes up: 5 x 3 takes 15 + 2 * 3 * 2 = 27 bytes.
            return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
    }
    return 0;
}

SpriteHandle make_sprite(TextureHandle texture, Vec2 pivot, float pixels_per_unit) {
    if (!texture) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->name = texture->name;
    sprite->rect = Rect{0.0f, 0.0f, static_cast<float>(texture->width), static_cast<float>(texture->height)};
    sprite->pivot = pivot;
    sprite->pixels_per_unit = pixels_per_unit;
    // Moved last, as the lines above still read the texture.
    sprite->texture = std::move(texture);
    return sprite;
}

}  // namespace engine
