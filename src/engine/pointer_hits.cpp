/*
 * Merges UI hits from the layout with physics hits on colliders outside the UI into one RayHit. A
 * world ray asks physics first and uses that distance to limit the UI search; a screen point asks
 * the overlays before either.
 */
#include "engine/pointer_hits.h"

#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/object.h"
#include "engine/physics_queries.h"
#include "engine/rect_transform.h"
#include "engine/ui_layout.h"

namespace engine {

bool is_ui_object(const Object& object) {
    if (!object.get_component<RectTransform>()) return false;
    // The walk starts at the object itself, so a rect that carries its own Canvas counts as UI.
    for (const Object* up = &object; up != nullptr; up = up->parent())
        if (up->get_component<Canvas>()) return true;
    return false;
}

namespace {

Collider* enabled_collider(Object& object) {
    for (Collider* collider : object.get_components<Collider>())
        if (collider->is_active_and_enabled()) return collider;
    return nullptr;
}

}  // namespace

std::optional<RayHit> PointerHits::along(const Ray& ray, float max_distance, std::uint32_t layer_mask) const {
    const std::optional<RayHit> solid = physics_.ray_cast_outside_ui(ray, max_distance, layer_mask);
    // A collider at 4 units limits the UI search to 4: a panel at 3 takes the pointer, one at 6 is
    // not considered.
    const std::optional<UiHit> ui = layout_.hit_ray(ray, solid ? solid->distance : max_distance, layer_mask);
    if (!ui) return solid;
    RayHit hit;
    hit.object = ui->target;
    // The collider can be null even when there is a target, so callers should go by the object.
    hit.collider = ui->target ? enabled_collider(*ui->target) : nullptr;
    hit.point = ui->point;
    hit.distance = ui->distance;
    return hit;
}

std::optional<RayHit> PointerHits::at_screen(Vec2 screen_point, const Camera* camera, Vec2 screen_size,
                                             float max_distance, std::uint32_t layer_mask) const {
    if (const std::optional<UiHit> overlay = layout_.hit_screen(screen_point, layer_mask)) {
        RayHit hit;
        hit.object = overlay->target;
        hit.collider = overlay->target ? enabled_collider(*overlay->target) : nullptr;
        hit.point = overlay->point;
        return hit;
    }
    // Checked after the overlays, which need no camera and can be hit without one.
    if (!camera) return std::nullopt;
    return along(camera->screen_point_to_ray(screen_point, screen_size), max_distance, layer_mask);
}

}  // namespace engine
