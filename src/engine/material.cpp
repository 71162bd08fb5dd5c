/*
 * Stores and looks up a material's properties by name. Lookups use find, which unlike operator[]
 * adds no entry, and the optionals tell an unset number or colour from a stored zero.
 */
#include "engine/material.h"

namespace engine {

void Material::set_texture(const std::string& name, TextureHandle texture) {
    // Null is never stored, so a nullptr from get_texture means unset.
    if (texture)
        textures_[name] = std::move(texture);
    else
        textures_.erase(name);
}

std::optional<int> Material::get_int(const std::string& name) const {
    auto it = ints_.find(name);
    if (it == ints_.end()) return std::nullopt;
    return it->second;
}

std::optional<float> Material::get_float(const std::string& name) const {
    auto it = floats_.find(name);
    if (it == floats_.end()) return std::nullopt;
    return it->second;
}

std::optional<Color> Material::get_color(const std::string& name) const {
    auto it = colors_.find(name);
    if (it == colors_.end()) return std::nullopt;
    return it->second;
}

TextureHandle Material::get_texture(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

}  // namespace engine
