// UI geometry of one canvas for one frame: textured, coloured triangles ready to
// draw, built on the CPU from the engine's widgets (text, images, fills, with
// masks already clipped) and drawn by the GL renderer. Plain data: no GL here,
// and nothing here knows about widgets.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/color.h"
#include "engine/resources.h"
#include "engine/vec.h"
#include "engine/weak.h"

namespace engine {
class Object;
}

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

// Where one picture (an image or a raw image) was drawn: its rect cut to its
// masks, in the list's space, corners counter-clockwise from the lower-left.
// The renderer does not read it; it tells a pointer check or a screenshot
// mark what the user sees where.
struct UiDrawnRect {
    engine::Weak<const engine::Object> object;
    std::array<engine::Vec3, 4> corners;
};

struct UiDrawList {
    UiSpace space = UiSpace::Screen;
    int sorting_order = 0;               // lists of one space draw lowest first
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles
    std::vector<UiDrawCommand> commands;
    std::vector<UiDrawnRect> drawn;      // in drawing order
};

}  // namespace render
