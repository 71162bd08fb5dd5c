// PointerHits: what a pointer ray or a screen point meets first, as the user
// sees it. Every pointer asks here - the mouse and touch, the gaze, the
// controller ray - so the control drawn in front takes the pointer and
// nothing behind it does. It reads the frame's UI layout (ui_layout.h) for
// the canvases and the physics queries for everything else.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/collider.h"
#include "engine/vec.h"

namespace engine {

class Camera;
class PhysicsQueries;
class UiLayout;

class PointerHits {
public:
    PointerHits(const UiLayout& layout, const PhysicsQueries& physics) : layout_(layout), physics_(physics) {}

    // Along a world ray: the UI drawn front-most where the ray passes (see
    // UiLayout::hit_ray) unless a collider outside the UI lies nearer, in
    // which case that collider. A hit whose `object` is null fell on a
    // picture that is no control: the pointer rests on it and reaches
    // nothing behind it. Colliders of UI objects (objects with a rect under a
    // canvas) are met only where their rect is drawn, never through the
    // physics shape.
    std::optional<RayHit> along(const Ray& ray, float max_distance, std::uint32_t layer_mask) const;

    // Through a screen point (pixels from the lower-left corner): the screen
    // overlays first, drawn over everything; then along `camera`'s ray
    // through that point on a screen of `screen_size`.
    std::optional<RayHit> at_screen(Vec2 screen_point, const Camera* camera, Vec2 screen_size, float max_distance,
                                    std::uint32_t layer_mask) const;

private:
    const UiLayout& layout_;
    const PhysicsQueries& physics_;
};

// True for an object laid out as UI: it has a rect and hangs under a canvas.
bool is_ui_object(const Object& object);

}  // namespace engine
