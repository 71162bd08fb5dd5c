/*
 * Builds sprites that show a whole texture, taking their name and pixel rectangle from it and
 * sharing ownership of it.
 */
#include "engine/resources.h"

namespace engine {

SpriteHandle make_sprite(TextureHandle texture, Vec2 pivot, float pixels_per_unit) {
    if (!texture) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->name = texture->name;
    sprite->rect = Rect{0.0f, 0.0f, static_cast<float>(texture->width), static_cast<float>(texture->height)};
    sprite->pivot = pivot;
    sprite->pixels_per_unit = pixels_per_unit;
    // Moved last, because the name and size above are still read through this handle.
    sprite->texture = std::move(texture);
    return sprite;
}

}  // namespace engine
