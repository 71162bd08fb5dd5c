// Camera: a view into the scene - field of view, enabled, which eye it
// renders for, and the ray through a screen point. Rendering is not here; the
// World keeps the screen size and lists the cameras.
#pragma once

#include <optional>

#include "engine/collider.h"
#include "engine/component.h"
#include "engine/vec.h"

namespace engine {

enum class TargetEye { Both, Left, Right, None };

class Camera : public Component {
public:
    float field_of_view = 60.0f;  // vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 1000.0f;
    TargetEye target_eye = TargetEye::Both;
    int depth = 0;  // draw order among cameras, lower first

    // The ray from the camera through a screen point (pixels from the
    // bottom-left corner of a screen of `screen_size`), starting on the near
    // plane. The screen centre gives the camera's forward ray.
    Ray screen_point_to_ray(Vec2 screen_point, Vec2 screen_size) const;
    // Same, with the World's screen size.
    Ray screen_point_to_ray(Vec2 screen_point) const;
    // The inverse: where a world point shows on a screen of `screen_size`
    // (pixels from the bottom-left corner; it may lie off the screen's
    // edges). Empty when the camera does not draw it: behind the near plane
    // or beyond the far one.
    std::optional<Vec2> world_to_screen_point(Vec3 world_point, Vec2 screen_size) const;
    // The camera's forward ray from its position.
    Ray forward_ray() const;

protected:
    // Joins and leaves the World's camera registry.
    void on_world_join() override;
    void on_world_leave() override;
};

}  // namespace engine
