// PhysicsQueries: the World's ray casts over the colliders it holds. Colliders
// register themselves when they join the World and leave when destroyed, so
// a query walks colliders only, never every component.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/collider.h"

namespace engine {

class PhysicsQueries {
public:
    // The nearest hit among enabled colliders on objects active in the
    // hierarchy (and not being destroyed) whose layer is in `layer_mask`, no
    // farther than max_distance. Ties keep the collider created first.
    std::optional<RayHit> ray_cast(const Ray& ray, float max_distance = 1e30f,
                                   std::uint32_t layer_mask = kAllLayers) const;
    std::vector<RayHit> ray_cast_all(const Ray& ray, float max_distance = 1e30f,
                                     std::uint32_t layer_mask = kAllLayers) const;  // nearest first

    // Called by Collider as it joins and leaves the World.
    void add(Collider& collider) { colliders_.push_back(&collider); }
    void remove(Collider& collider);

private:
    std::vector<Collider*> colliders_;  // creation order
};

}  // namespace engine
