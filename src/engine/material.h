// Material: a shader found by name and the named properties it receives
// (ints, floats, colours, textures). Plain data: the renderer looks the shader
// up and binds the properties; a property the shader does not declare is
// ignored. A material owns its textures: replacing one, or dropping the last
// handle to the material, releases it (and its GPU copy at the next frame).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/color.h"
#include "engine/resources.h"

namespace engine {

inline constexpr const char* kMainTextureProperty = "_MainTex";
inline constexpr const char* kColorProperty = "_Color";

// Render queues: lower draws first; from kTransparentQueue on, the draws are
// alpha-blended, without depth writes, farthest first within one queue.
inline constexpr int kGeometryQueue = 2000;
inline constexpr int kTransparentQueue = 3000;

class Material {
public:
    explicit Material(std::string shader_name);

    const std::string& shader() const { return shader_; }
    int render_queue = kGeometryQueue;

    // Setting a property to the value it holds changes nothing (the revision stays).
    void set_int(const std::string& name, int value);
    void set_float(const std::string& name, float value);
    void set_color(const std::string& name, Color value);
    // A null texture removes the property.
    void set_texture(const std::string& name, TextureHandle texture);

    // Changes with every change of a property (not of a texture's own pixels:
    // see Texture::revision). Taken from one counter for all materials, so no
    // two states of any two materials share a revision: the renderer can tell
    // a frame that shows what the last one showed without comparing values.
    std::uint64_t revision() const { return revision_; }

    std::optional<int> get_int(const std::string& name) const;
    std::optional<float> get_float(const std::string& name) const;
    std::optional<Color> get_color(const std::string& name) const;
    TextureHandle get_texture(const std::string& name) const;  // nullptr when unset

    TextureHandle main_texture() const { return get_texture(kMainTextureProperty); }
    void set_main_texture(TextureHandle texture) { set_texture(kMainTextureProperty, std::move(texture)); }

    const std::map<std::string, int>& ints() const { return ints_; }
    const std::map<std::string, float>& floats() const { return floats_; }
    const std::map<std::string, Color>& colors() const { return colors_; }
    const std::map<std::string, TextureHandle>& textures() const { return textures_; }

private:
    void changed();

    std::string shader_;
    std::uint64_t revision_ = 0;
    std::map<std::string, int> ints_;
    std::map<std::string, float> floats_;
    std::map<std::string, Color> colors_;
    std::map<std::string, TextureHandle> textures_;
};
using MaterialHandle = std::shared_ptr<Material>;

}  // namespace engine
