// UiBuilder: turns the engine's laid-out canvases and their widgets (images
// with their fills, raw images, texts, toggles, input fields, scroll-view
// masks) into render::UiDrawList geometry on the CPU, one list per canvas.
// World-space canvases come out in world units, screen overlays in pixels
// after the canvas scaling. It lays nothing out itself. Texts are shaped
// through the TextEngine's cache, so an unchanged label is not shaped again.
// No GL here.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/canvas.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/ui_layout.h"
#include "engine/vec.h"
#include "engine/world.h"
#include "render/text/text_engine.h"
#include "render/ui_draw_list.h"

namespace render {

// Drawing rules:
//  - Where each object's rect is, and what it covers, is the World's UI
//    layout (engine/ui_layout.h); build() lays the World's UI out for the
//    screen it draws on and draws that, so what is drawn is what the
//    pointers are tested against.
//  - An inactive object draws nothing, nor does anything below it; a
//    disabled widget draws nothing itself, its children still draw.
//  - Children draw after their parent, siblings in sibling order, an
//    object's widgets in the order they were added.
//  - An enabled ScrollRect masks everything below its object to its rect
//    (clipped on the CPU, texture coordinates with it); the layout shifts
//    its content.
//  - A raw image without a texture draws nothing (an image without a
//    sprite draws its colour).
//  - Image fills: Horizontal from the left, Vertical from the bottom;
//    Radial90 about the lower-left corner from the left edge's top end
//    (clockwise) or the bottom edge's right end; Radial180 about the bottom
//    centre from the left (clockwise) or the right; Radial360 about the
//    centre from the top.
//  - A canvas inside another canvas's tree makes its own list.
//  - Each list says where its pictures were drawn (UiDrawList::drawn).
//  - An overlay's label that was drawn unchanged on an earlier frame is
//    drawn from its picture in the label atlas (TextEngine::label), the
//    same pixels as its glyph quads; world-space text draws glyph quads.
class UiBuilder {
public:
    explicit UiBuilder(TextEngine& text) : text_(text) {}

    // One list for every enabled canvas on an active object, ordered by
    // sorting_order (equal orders in scene order); lists may be empty. This
    // is the frame's one UI pass: it lays the World's UI out for a screen of
    // `screen_size` (World::lay_out_ui) and ends the text engine's frame, so
    // layouts no label asked for in a while are dropped.
    std::vector<UiDrawList> build(engine::World& world, engine::Vec2 screen_size);
    // The list of one canvas, laid out on its own; empty when it is disabled
    // or its object inactive.
    UiDrawList build_canvas(const engine::Canvas& canvas, engine::Vec2 screen_size);

private:
    UiDrawList build_one(const engine::UiLayout& layout, std::size_t canvas_index);

    struct SizeHint {
        std::size_t vertices = 0;
        std::size_t indices = 0;
    };
    TextEngine& text_;
    // Each canvas's list sizes of its last build, reserved up front next
    // time (only a hint: a canvas that went away leaves a stale entry).
    std::unordered_map<const engine::Canvas*, SizeHint> size_hints_;
};

}  // namespace render
