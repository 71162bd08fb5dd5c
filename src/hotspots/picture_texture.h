// The engine's RGBA texture of a decoded picture, whatever its channels; rows
// keep the decoder's order.
#pragma once

#include <string>

#include "engine/resources.h"
#include "platform/image/texture.h"

namespace hotspots {

engine::TextureHandle to_engine_texture(const platform::Texture& decoded, const std::string& name);

}  // namespace hotspots
