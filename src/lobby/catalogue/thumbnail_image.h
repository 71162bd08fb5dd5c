// A story's thumb.jpg as an engine texture (RGBA, bottom row first as the UI
// draw lists sample it). The file comes from the server: a file that does not
// decode, or decodes larger than a thumbnail may be, gives no texture.
#pragma once

#include <cstdint>
#include <string>

#include "engine/resources.h"

namespace catalogue {

inline constexpr std::uint64_t kMaxThumbnailPixels = std::uint64_t{4096} * 4096;

engine::TextureHandle load_thumbnail_texture(const std::string& path);

}  // namespace catalogue
