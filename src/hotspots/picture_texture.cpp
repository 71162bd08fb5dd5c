/*
 * Copies a decoded picture pixel by pixel into a new engine texture with four values per pixel, so
 * code that uses the texture need not know the picture's own channel layout.
 */
#include "hotspots/picture_texture.h"

#include <cstddef>
#include <memory>

namespace hotspots {

engine::TextureHandle to_engine_texture(const platform::Texture& decoded, const std::string& name) {
    auto texture = std::make_shared<engine::Texture>();
    texture->name = name;
    texture->width = decoded.width();
    texture->height = decoded.height();
    // A 2 x 3 picture gets 24 entries, exactly what the loops below fill.
    texture->pixels.resize(static_cast<std::size_t>(decoded.width()) * static_cast<std::size_t>(decoded.height()) * 4);
    std::size_t at = 0;
    for (int row = 0; row < decoded.height(); ++row)
        for (int column = 0; column < decoded.width(); ++column) {
            const platform::Color32 c = decoded.get_pixel(column, row);
            texture->pixels[at++] = c.r;
            texture->pixels[at++] = c.g;
            texture->pixels[at++] = c.b;
            texture->pixels[at++] = c.a;
        }
    return texture;
}

}  // namespace hotspots
