// Writes read-back pixels (an engine::Texture, RGBA8 or RGB8, rows bottom-up)
// as a PNG file, for screenshots and for looking at test renders.
#pragma once

#include <string>

#include "base/result.h"
#include "engine/resources.h"

namespace render {

base::Status save_png(const engine::Texture& pixels, const std::string& path);

}  // namespace render
