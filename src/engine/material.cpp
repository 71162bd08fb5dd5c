/*
 * Keeps shader properties in one map per type and takes a fresh revision whenever a stored value
 * really changes. The setters learn from store whether the map was altered and call changed only
 * then. Each getter looks in the map of its own type, so one name can hold an int and a float side
 * by side.
 */
#include "engine/material.h"

#include <atomic>

namespace engine {

namespace {

std::atomic<std::uint64_t> g_material_revisions{0};

template <typename Map, typename Value>
bool store(Map& map, const std::string& name, const Value& value) {
    // An existing entry is left untouched by try_emplace, so the old value is still there to
    // compare with.
    auto [it, inserted] = map.try_emplace(name, value);
    if (inserted) return true;
    if (it->second == value) return false;
    it->second = value;
    return true;
}

}  // namespace

Material::Material(std::string shader_name) : shader_(std::move(shader_name)) { changed(); }

// fetch_add returns the old count, so the first revision is 1. Relaxed order is enough because
// only the uniqueness of the number matters, not the order of other memory.
void Material::changed() { revision_ = g_material_revisions.fetch_add(1, std::memory_order_relaxed) + 1; }

void Material::set_int(const std::string& name, int value) {
    if (store(ints_, name, value)) changed();
}

void Material::set_float(const std::string& name, float value) {
    if (store(floats_, name, value)) changed();
}

void Material::set_color(const std::string& name, Color value) {
    if (store(colors_, name, value)) changed();
}

void Material::set_texture(const std::string& name, TextureHandle texture) {
    if (texture) {
        if (store(textures_, name, texture)) changed();
    } else if (textures_.erase(name) > 0) {
        // Reached only when an entry was removed; clearing an unset name keeps the revision.
        changed();
    }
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
