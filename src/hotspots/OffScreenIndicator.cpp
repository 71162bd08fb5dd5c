// Projection through the camera's vertical field of view and the screen's
// aspect; the edge point scales the screen-space direction until it meets
// the inset rectangle.
#include "hotspots/OffScreenIndicator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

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

engine::SpriteHandle make_indicator_arrow(int size) {
    auto texture = std::make_shared<engine::Texture>();
    texture->name = "off-screen arrow";
    texture->width = size;
    texture->height = size;
    texture->pixels.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
    // A triangle from the left edge's upper and lower quarters to the middle
    // of the right edge; the distance to its nearest side, in pixels, gives
    // the rim and a one-pixel soft edge.
    const float s = static_cast<float>(size);
    const engine::Vec2 corners[3] = {{0.18f * s, 0.18f * s}, {0.90f * s, 0.5f * s}, {0.18f * s, 0.82f * s}};
    const float rim = std::max(2.0f, s / 16.0f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const engine::Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            float inside = 1e30f;  // distance to the nearest side, negative outside
            for (int i = 0; i < 3; ++i) {
                const engine::Vec2 a = corners[i];
                const engine::Vec2 b = corners[(i + 1) % 3];
                const engine::Vec2 edge = b - a;
                const float length = edge.magnitude();
                // The corners run counter-clockwise, so the inside is on the left of each side.
                const float d = (edge.x * (p.y - a.y) - edge.y * (p.x - a.x)) / length;
                inside = std::min(inside, d);
            }
            const float alpha = std::clamp(inside + 0.5f, 0.0f, 1.0f);
            if (alpha <= 0.0f) continue;
            const float white = std::clamp(inside - rim + 0.5f, 0.0f, 1.0f);
            const auto level = static_cast<std::uint8_t>(30.0f + 225.0f * white);
            std::uint8_t* pixel = &texture->pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                                                    static_cast<std::size_t>(x)) * 4];
            pixel[0] = level;
            pixel[1] = level;
            pixel[2] = level;
            pixel[3] = static_cast<std::uint8_t>(alpha * 235.0f);
        }
    texture->revision = 1;
    return engine::make_sprite(texture);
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
