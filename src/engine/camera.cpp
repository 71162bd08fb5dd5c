/*
 * Converts between screen points and world space by perspective projection, and keeps the camera
 * in its world's registry between joining and leaving. The two conversions are inverses, so field
 * of view, aspect and screen origin must be handled alike in both.
 */
#include "engine/camera.h"

#include <cmath>
#include <numbers>

#include "engine/object.h"
#include "engine/world.h"

namespace engine {

Ray Camera::screen_point_to_ray(Vec2 screen_point, Vec2 screen_size) const {
    const Transform& t = transform();
    if (screen_size.x <= 0.0f || screen_size.y <= 0.0f) return forward_ray();
    float ndc_x = 2.0f * screen_point.x / screen_size.x - 1.0f;
    float ndc_y = 2.0f * screen_point.y / screen_size.y - 1.0f;
    // Dividing by 360 halves the vertical angle and turns degrees into radians: 90 gives tan(pi/4)
    // = 1.
    float tan_half = std::tan(field_of_view * std::numbers::pi_v<float> / 360.0f);
    float aspect = screen_size.x / screen_size.y;
    Vec3 local{ndc_x * tan_half * aspect, ndc_y * tan_half, 1.0f};
    Quat rotation = t.rotation();
    Vec3 direction = (rotation * local).normalized();
    // local has z = 1, so scaling it unnormalized by near_clip puts the origin exactly on the near
    // plane.
    return Ray{t.position() + rotation * (local * near_clip), direction};
}

std::optional<Vec2> Camera::world_to_screen_point(Vec3 world_point, Vec2 screen_size) const {
    if (screen_size.x <= 0.0f || screen_size.y <= 0.0f) return std::nullopt;
    const Transform& t = transform();
    const Vec3 local = t.rotation().inverse() * (world_point - t.position());
    // Only depth is rejected; points beyond the sides give coordinates outside the screen.
    if (local.z <= near_clip || local.z >= far_clip) return std::nullopt;
    const float tan_half = std::tan(field_of_view * std::numbers::pi_v<float> / 360.0f);
    const float aspect = screen_size.x / screen_size.y;
    const float ndc_x = local.x / (local.z * tan_half * aspect);
    const float ndc_y = local.y / (local.z * tan_half);
    return Vec2{(ndc_x + 1.0f) * 0.5f * screen_size.x, (ndc_y + 1.0f) * 0.5f * screen_size.y};
}

Ray Camera::screen_point_to_ray(Vec2 screen_point) const {
    return screen_point_to_ray(screen_point, world().screen_size());
}

// Starts at the camera itself, not on the near plane.
Ray Camera::forward_ray() const { return Ray{transform().position(), transform().forward()}; }

void Camera::on_world_join() { world().camera_registry().add(*this); }
void Camera::on_world_leave() { world().camera_registry().remove(*this); }

}  // namespace engine
