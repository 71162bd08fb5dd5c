#include "engine/physics_queries.h"

#include <algorithm>

#include "engine/object.h"

namespace engine {

void PhysicsQueries::remove(Collider& collider) { std::erase(colliders_, &collider); }

std::vector<RayHit> PhysicsQueries::ray_cast_all(const Ray& ray, float max_distance, std::uint32_t layer_mask) const {
    std::vector<RayHit> hits;
    Vec3 direction = ray.direction.normalized();
    if (direction == Vec3::zero() || !(max_distance >= 0.0f)) return hits;
    Ray unit{ray.origin, direction};
    for (Collider* collider : colliders_) {
        if (!collider->is_active_and_enabled()) continue;
        Object& object = collider->object();
        if ((layer_bit(object.layer()) & layer_mask) == 0) continue;
        if (auto distance = collider->intersect(unit, max_distance))
            hits.push_back(RayHit{&object, collider, unit.origin + direction * *distance, *distance});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
    return hits;
}

std::optional<RayHit> PhysicsQueries::ray_cast(const Ray& ray, float max_distance, std::uint32_t layer_mask) const {
    std::optional<RayHit> best;
    Vec3 direction = ray.direction.normalized();
    if (direction == Vec3::zero() || !(max_distance >= 0.0f)) return best;
    Ray unit{ray.origin, direction};
    for (Collider* collider : colliders_) {
        if (!collider->is_active_and_enabled()) continue;
        Object& object = collider->object();
        if ((layer_bit(object.layer()) & layer_mask) == 0) continue;
        auto distance = collider->intersect(unit, max_distance);
        if (distance && (!best || *distance < best->distance))
            best = RayHit{&object, collider, unit.origin + direction * *distance, *distance};
    }
    return best;
}

}  // namespace engine
