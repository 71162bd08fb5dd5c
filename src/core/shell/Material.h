// The part of a material the shell's components set: a colour (the fader's
// curtain carries its opacity in the alpha) and a main texture. Shared by the
// object that draws with it and the component that animates it; the renderer
// reads it in its present pass.
#pragma once

#include <memory>

#include "engine/color.h"
#include "engine/resources.h"

namespace shell {

struct Material {
    engine::Color color = engine::Color::white();
    engine::TextureHandle main_texture;  // null: none
};
using MaterialHandle = std::shared_ptr<Material>;

}  // namespace shell
