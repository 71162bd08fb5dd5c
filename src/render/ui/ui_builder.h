// UiBuilder: turns the engine's canvases and widgets (images with their fills,
// raw images, texts, sliders, toggles, input fields, scroll-view masks) into
// render::UiDrawList geometry on the CPU, one list per canvas. World-space
// canvases come out in world units through the objects' transforms, screen
// overlays in pixels after the canvas scaling. Texts are shaped through the
// TextEngine's cache, so an unchanged label is not shaped again. No GL here.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/canvas.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/vec.h"
#include "engine/world.h"
#include "render/text/text_engine.h"
#include "render/ui_draw_list.h"

namespace render {

// Drawing rules:
//  - An inactive object draws nothing, nor does anything below it; a
//    disabled widget draws nothing itself, its children still draw.
//  - Children draw after their parent, siblings in sibling order, an
//    object's widgets in the order they were added.
//  - An object's rect is its RectTransform's; the layout (anchors, pivot,
//    anchored position, parent size) is evaluated here, so an overlay
//    follows the screen size without anyone re-running the layout.
//  - An enabled ScrollRect masks everything below its object to its rect
//    (clipped on the CPU, texture coordinates with it), and shifts its
//    content up by (1 - vertical_normalized_position) x the content's excess
//    height over the scroll rect.
//  - A raw image without a texture draws nothing (an image without a
//    sprite draws its colour).
//  - Image fills: Horizontal from the left, Vertical from the bottom;
//    Radial90 about the lower-left corner from the left edge's top end
//    (clockwise) or the bottom edge's right end; Radial180 about the bottom
//    centre from the left (clockwise) or the right; Radial360 about the
//    centre from the top.
//  - A canvas inside another canvas's tree makes its own list.
//
// Pointer targets: an object in a screen overlay that carries an enabled
// collider takes pointer events where its rect is drawn (clipped by scroll
// masks like its drawing); build() records them for hit_test().
class UiBuilder {
public:
    explicit UiBuilder(TextEngine& text) : text_(text) {}

    // One list for every enabled canvas on an active object, ordered by
    // sorting_order (equal orders in scene order); lists may be empty. This
    // is the frame's one UI pass: it ends the text engine's frame, so
    // layouts no label asked for in a while are dropped.
    std::vector<UiDrawList> build(engine::World& world, engine::Vec2 screen_size);
    // The list of one canvas; empty when it is disabled or its object inactive.
    UiDrawList build_canvas(const engine::Canvas& canvas, engine::Vec2 screen_size);

    // The topmost pointer target of the last build() under `screen_position`
    // (pixels from the lower-left corner), or null: the mouse pointer's screen
    // ray cast. An object destroyed, made inactive or without an enabled
    // collider since that build is skipped.
    const engine::Object* hit_test(engine::Vec2 screen_position) const;

    struct PointerTarget {
        engine::Weak<const engine::Object> object;
        engine::Rect screen_rect;
    };

private:
    UiDrawList build_one(const engine::Canvas& canvas, engine::Vec2 screen_size, std::vector<PointerTarget>* targets);

    struct SizeHint {
        std::size_t vertices = 0;
        std::size_t indices = 0;
    };
    TextEngine& text_;
    // Each canvas's list sizes of its last build, reserved up front next
    // time (only a hint: a canvas that went away leaves a stale entry).
    std::unordered_map<const engine::Canvas*, SizeHint> size_hints_;
    std::vector<PointerTarget> targets_;  // in drawing order: the last drawn is on top
};

}  // namespace render
