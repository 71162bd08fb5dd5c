// Where the lobby's rectangles go in a window of any size: the lobby canvases
// are at least their layout's size (1280 x 720 units for the sign-in and the
// chooser), wider or taller as the window's shape makes them. The layout
// hangs from the top of the window, centred, so what stands under the logo
// stays under it; a few things keep to the window's edges and corners.
#pragma once

#include "engine/object.h"
#include "engine/rect_transform.h"

namespace lobby_layout {

// Stretches `object`'s rect over its parent's, whatever the parent's size.
inline void cover_parent(engine::Object& object) {
    auto& rect = *object.get_component<engine::RectTransform>();
    rect.anchor_min = {0.0f, 0.0f};
    rect.anchor_max = {1.0f, 1.0f};
    rect.size_delta = {0.0f, 0.0f};
    rect.set_anchored_position({0.0f, 0.0f});
}

// Pins `object` by its own corner `corner` (0 or 1 per axis; 0.5 for the
// middle of a side) to the same point of its parent, `inset` inwards.
inline void pin(engine::Object& object, engine::Vec2 corner, engine::Vec2 inset) {
    auto& rect = *object.get_component<engine::RectTransform>();
    const engine::Vec2 size = rect.rect_size();
    rect.anchor_min = rect.anchor_max = rect.pivot = corner;
    rect.size_delta = size;
    const float x = corner.x > 0.5f ? -inset.x : corner.x < 0.5f ? inset.x : 0.0f;
    const float y = corner.y > 0.5f ? -inset.y : corner.y < 0.5f ? inset.y : 0.0f;
    rect.set_anchored_position({x, y});
}

// Puts `object`'s centre at `place` of a layout `layout_height` high
// (from its centre, y up) that hangs from the top of the parent: in a parent
// of that height, exactly at `place`.
inline void hang(engine::Object& object, engine::Vec2 place, float layout_height) {
    auto& rect = *object.get_component<engine::RectTransform>();
    const engine::Vec2 size = rect.rect_size();
    rect.anchor_min = rect.anchor_max = {0.5f, 1.0f};
    rect.size_delta = size;
    rect.set_anchored_position({place.x, place.y - layout_height / 2.0f});
}

}  // namespace lobby_layout
