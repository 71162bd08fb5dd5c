// Projection through the camera's vertical field of view and the screen's
// aspect; the edge point scales the screen-space direction until it meets
// the inset rectangle.
#include "hotspots/OffScreenIndicator.h"

#include <algorithm>
#include <cmath>

#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "engine/world.h"

namespace hotspots {

namespace {
// Each frame the component projects its target onto the screen and stores the result in placement,
// which then drives the arrow's visibility, position and rotation. place_indicator keeps no state,
// so the same camera, screen size and target give the same answer.
constexpr float kDegrees = 180.0f / 3.14159265358979f;
}

IndicatorPlacement place_indicator(const engine::Camera& camera, engine::Vec2 screen, engine::Vec3 target,
                                   float margin) {
    IndicatorPlacement result;
    const engine::Vec3 local = camera.transform().inverse_transform_point(target);
    const float half_h = screen.y * 0.5f;
    const float half_w = screen.x * 0.5f;
    const float tan_v = std::tan(camera.field_of_view * 0.5f / kDegrees);
    // With a 90 degree field of view and a 1920 by 1080 screen, focal is 540, so a target at local
    // (1, 0, 2) projects to x 270, inside the half width of 960. The depth test keeps targets
    // behind the camera out of the division.
    if (local.z > 1e-5f && tan_v > 0.0f) {
        // Pixels per unit of (local / z) at the screen: half height over tan.
        const float focal = half_h / tan_v;
        const engine::Vec2 projected{local.x / local.z * focal, local.y / local.z * focal};
        if (std::fabs(projected.x) <= half_w && std::fabs(projected.y) <= half_h) {
            result.position = projected;
            return result;
        }
    }
    result.off_screen = true;
    engine::Vec2 direction{local.x, local.y};
    if (direction.magnitude() < 1e-6f) direction = {0.0f, -1.0f};  // straight behind: point down
    direction = direction / direction.magnitude();
    const float edge_w = std::max(half_w - margin, 0.0f);
    const float edge_h = std::max(half_h - margin, 0.0f);
    // The nearer edge wins. With edges 920 and 500 and direction (0.6, 0.8), sx is about 1533 and
    // sy 625, giving (375, 500). A direction almost parallel to an axis gets a huge factor for the
    // other one, so that edge drops out.
    const float sx = std::fabs(direction.x) > 1e-6f ? edge_w / std::fabs(direction.x) : 1e30f;
    const float sy = std::fabs(direction.y) > 1e-6f ? edge_h / std::fabs(direction.y) : 1e30f;
    result.position = direction * std::min(sx, sy);
    result.angle_degrees = std::atan2(direction.y, direction.x) * kDegrees;
    return result;
}

void OffScreenIndicator::update() {
    engine::Object* aimed = target.get();
    engine::Camera* view = camera ? camera.get() : world().main_camera();
    engine::Image* arrow = object().get_component<engine::Image>();
    if (!aimed || !view) {
        if (arrow) arrow->set_enabled(false);
        return;
    }
    placement = place_indicator(*view, world().screen_size(), aimed->transform().position(), margin);
    if (arrow) arrow->set_enabled(placement.off_screen);
    if (auto* rect = object().get_component<engine::RectTransform>()) rect->set_anchored_position(placement.position);
    transform().set_local_euler_angles({0.0f, 0.0f, placement.angle_degrees});
}

}  // namespace hotspots
