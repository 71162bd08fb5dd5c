// UI geometry of one canvas for one frame: textured, coloured triangles ready to
// draw, built on the CPU from the engine's widgets (text, images, fills, with
// masks already clipped) and drawn by the GL renderer. Plain data: no GL here,
// and nothing here knows about widgets.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/color.h"
#include "engine/resources.h"
#include "engine/vec.h"

namespace render {

// Where a list's positions live.
enum class UiSpace : std::uint8_t {
    World,   // world units; drawn with each camera's view and projection, depth-tested against the scene
    Screen,  // pixels from the lower-left corner of the screen (z ignored); drawn after the scene, over it
};

struct UiVertex {
    engine::Vec3 position;
    engine::Vec2 uv;      // texture coordinates, (0, 0) the lower-left of the texture
    engine::Color color;  // multiplies the texture sample; straight (not premultiplied) alpha
};

// A run of indices drawn with one texture. Commands draw in list order
// (painter's order, alpha-blended, no face culling); a null texture samples as
// opaque white.
struct UiDrawCommand {
    engine::TextureHandle texture;
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
};

struct UiDrawList {
    UiSpace space = UiSpace::Screen;
    int sorting_order = 0;               // lists of one space draw lowest first
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles
    std::vector<UiDrawCommand> commands;
};

}  // namespace render
