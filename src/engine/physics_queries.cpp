/*
 * Keeps the list of colliders in the World and answers ray casts and trigger contacts from it. The
 * ray casts walk colliders in creation order and test the enabled ones in the layer mask; the cast
 * that leaves out UI walks a cached sublist, rebuilt once the placement revision has moved. The
 * trigger pass compares the present overlaps with the contacts it remembers, so hooks run when an
 * overlap starts and not while it lasts.
 */
#include "engine/physics_queries.h"

#include <algorithm>

#include "engine/object.h"
#include "engine/pointer_hits.h"
#include "engine/rigidbody.h"

namespace engine {

void PhysicsQueries::add(Collider& collider) {
    // The list holds raw pointers, so a collider has to be removed before it is gone.
    colliders_.push_back(&collider);
    ++placement_revision_;
}

void PhysicsQueries::remove(Collider& collider) {
    std::erase(colliders_, &collider);
    // The cached sublist may still hold this pointer; the new revision has it rebuilt before it is
    // walked again.
    ++placement_revision_;
}

namespace {

bool takes_part(const Collider* collider) {
    // Null is what a weak handle gives once its collider is gone, so callers can pass get()
    // straight in.
    return collider && !collider->destroying() && !collider->object().destroying() && collider->is_active_and_enabled();
}

bool is_volume(const Collider* collider) {
    if (!collider->is_trigger) return false;
    const Rigidbody* body = collider->object().get_component<Rigidbody>();
    return body && body->enabled();
}

}  // namespace

// Drops ended contacts before the early returns below, so they are forgotten even when the last
// Rigidbody has left, and a pair that meets again counts as new.
void PhysicsQueries::run_triggers() {
    // Contacts that ended.
    std::erase_if(contacts_, [](const Contact& c) {
        Collider* volume = c.volume.get();
        Collider* other = c.other.get();
        return !takes_part(volume) || !takes_part(other) || !is_volume(volume) ||
               !volume->world_bounds().overlaps(other->world_bounds());
    });
    // A volume needs a Rigidbody on its object: with none in the World there
    // is nothing to look for (a viewer's scene has thousands of colliders
    // and no volume).
    if (bodies_ == 0) return;
    // Volumes and colliders are copied as weak handles before any hook runs, because a hook may
    // destroy colliders or create new ones and so change colliders_. One created by a hook is
    // first considered on the next pass.
    std::vector<Weak<Collider>> volumes;
    for (Collider* collider : colliders_)
        if (takes_part(collider) && is_volume(collider)) volumes.emplace_back(collider);
    if (volumes.empty()) return;
    std::vector<Weak<Collider>> all(colliders_.begin(), colliders_.end());
    for (const Weak<Collider>& volume_handle : volumes)
        for (const Weak<Collider>& other_handle : all) {
            // Resolved afresh for each pair: a hook run for an earlier pair may have destroyed or
            // disabled either side.
            Collider* volume = volume_handle.get();
            Collider* other = other_handle.get();
            if (!takes_part(volume) || !takes_part(other) || &other->object() == &volume->object()) continue;
            // A contact has a direction. When volumes A and B overlap, (A, B) and (B, A) are
            // separate contacts, and each owner hears of the other.
            const bool known = std::any_of(contacts_.begin(), contacts_.end(), [&](const Contact& c) {
                return c.volume.get() == volume && c.other.get() == other;
            });
            if (known || !volume->world_bounds().overlaps(other->world_bounds())) continue;
            // Recorded even if no component is there to hear it; otherwise a lasting overlap would
            // be raised again next frame.
            contacts_.push_back({volume_handle, other_handle});
            Object& owner = volume->object();
            std::vector<Weak<Component>> receivers;
            for (int i = 0; i < owner.component_count(); ++i) receivers.emplace_back(owner.component(i));
            for (const Weak<Component>& receiver : receivers) {
                Component* component = receiver.get();
                // Looked up for each receiver, since an earlier one may have destroyed the other
                // collider.
                Collider* still = other_handle.get();
                if (!component || !still || component->destroying() || owner.destroying() ||
                    !component->is_active_and_enabled())
                    continue;
                component->on_trigger_enter(*still);
            }
        }
}

std::vector<RayHit> PhysicsQueries::ray_cast_all(const Ray& ray, float max_distance, std::uint32_t layer_mask) const {
    std::vector<RayHit> hits;
    Vec3 direction = ray.direction.normalized();
    // The negated comparison refuses a NaN max_distance as well as a negative one.
    if (direction == Vec3::zero() || !(max_distance >= 0.0f)) return hits;
    // With a unit direction, distances are world units whatever the length of the caller's vector:
    // direction (0, 0, 5) and a hit at 4 give origin + (0, 0, 4).
    Ray unit{ray.origin, direction};
    for (Collider* collider : colliders_) {
        if (!collider->is_active_and_enabled()) continue;
        Object& object = collider->object();
        if ((layer_bit(object.layer()) & layer_mask) == 0) continue;
        if (auto distance = collider->intersect(unit, max_distance))
            hits.push_back(RayHit{&object, collider, unit.origin + direction * *distance, *distance});
    }
    // A stable sort keeps creation order among equal distances, so the first entry agrees with
    // ray_cast.
    std::stable_sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
    return hits;
}

namespace {

// The nearest hit among the given colliders; ties go to the one listed first.
std::optional<RayHit> nearest_hit(const std::vector<Collider*>& colliders, const Ray& ray, float max_distance,
                                  std::uint32_t layer_mask) {
    std::optional<RayHit> best;
    Vec3 direction = ray.direction.normalized();
    if (direction == Vec3::zero() || !(max_distance >= 0.0f)) return best;
    Ray unit{ray.origin, direction};
    for (Collider* collider : colliders) {
        if (!collider->is_active_and_enabled()) continue;
        Object& object = collider->object();
        if ((layer_bit(object.layer()) & layer_mask) == 0) continue;
        auto distance = collider->intersect(unit, max_distance);
        // The strict comparison is what leaves a tie with the earlier collider.
        if (distance && (!best || *distance < best->distance))
            best = RayHit{&object, collider, unit.origin + direction * *distance, *distance};
    }
    return best;
}

}  // namespace

std::optional<RayHit> PhysicsQueries::ray_cast(const Ray& ray, float max_distance, std::uint32_t layer_mask) const {
    return nearest_hit(colliders_, ray, max_distance, layer_mask);
}

std::optional<RayHit> PhysicsQueries::ray_cast_outside_ui(const Ray& ray, float max_distance,
                                                          std::uint32_t layer_mask) const {
    // The cached revision starts at the largest 64-bit value and the live one at 0, so the first
    // call builds the list.
    if (outside_ui_revision_ != placement_revision_) {
        outside_ui_.clear();
        for (Collider* collider : colliders_)
            if (!is_ui_object(collider->object())) outside_ui_.push_back(collider);
        outside_ui_revision_ = placement_revision_;
    }
    return nearest_hit(outside_ui_, ray, max_distance, layer_mask);
}

}  // namespace engine
