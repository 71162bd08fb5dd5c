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
    // The nearest hit as ray_cast gives it, among the colliders on objects
    // that are not laid out as UI (is_ui_object): the first such hit of
    // ray_cast_all. The pointers meet UI through the layout instead, so a
    // scene of thousands of UI colliders costs them nothing here; the list
    // of the others is kept until a component with a rect or a canvas comes
    // or goes, or an object moves in the hierarchy.
    std::optional<RayHit> ray_cast_outside_ui(const Ray& ray, float max_distance = 1e30f,
                                              std::uint32_t layer_mask = kAllLayers) const;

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
    void add(Collider& collider);
    void remove(Collider& collider);
    // Called by Rigidbody as it joins and leaves the World: without one no
    // collider is a volume, and the trigger pass looks at none.
    void add_body() { ++bodies_; }
    void remove_body() { --bodies_; }
    // Called by the World when which objects are UI may have changed: a
    // rect or a canvas came or went, or an object changed its parent.
    void note_ui_placement_change() { ++placement_revision_; }

private:
    struct Contact {
        Weak<Collider> volume, other;
    };
    std::vector<Collider*> colliders_;  // creation order
    std::vector<Contact> contacts_;
    int bodies_ = 0;
    std::uint64_t placement_revision_ = 0;
    // The colliders outside the UI, in creation order, as of
    // outside_ui_revision_ (placement_revision_ when it was made).
    mutable std::vector<Collider*> outside_ui_;
    mutable std::uint64_t outside_ui_revision_ = ~std::uint64_t{0};
};

}  // namespace engine
