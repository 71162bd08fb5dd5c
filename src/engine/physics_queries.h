// PhysicsQueries: the World's ray casts and trigger contacts over the
// colliders it holds. Colliders register themselves when they join the World
// and leave when destroyed, so a query walks colliders only, never every
// component.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/collider.h"
#include "engine/weak.h"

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

    // Trigger contacts, once per frame after the updates: a trigger collider
    // on an object with an enabled Rigidbody (a trigger volume) meets every
    // other enabled collider on an active object whose world bounds overlap
    // its own. On the first frame of such an overlap, on_trigger_enter(other)
    // runs on the volume object's enabled components (over a snapshot; an
    // object a hook destroys gets no further calls). A contact ends when the
    // bounds part or either side is disabled, deactivated or destroyed, so a
    // collider shown again enters again.
    void run_triggers();

    // Called by Collider as it joins and leaves the World.
    void add(Collider& collider) { colliders_.push_back(&collider); }
    void remove(Collider& collider);

private:
    struct Contact {
        Weak<Collider> volume, other;
    };
    std::vector<Collider*> colliders_;  // creation order
    std::vector<Contact> contacts_;
};

}  // namespace engine
