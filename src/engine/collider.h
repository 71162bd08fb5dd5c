// Colliders (box, sphere, triangle mesh) and the ray that World::ray_cast
// tests against them. Shapes are given in the object's local space and follow
// its world pose. Trigger contacts are bounds overlaps (see PhysicsQueries);
// there is no other physics.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/component.h"
#include "engine/vec.h"

namespace engine {

class Object;

struct Ray {
    Vec3 origin{};
    Vec3 direction = Vec3::forward();  // need not be unit length; casts normalise it

    Vec3 point_at(float distance) const;  // along the normalised direction
};

constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr std::uint32_t layer_bit(int layer) { return 1u << static_cast<unsigned>(layer & 31); }

class Collider;

// An axis-aligned box in world space.
struct Bounds {
    Vec3 min{}, max{};
    bool overlaps(const Bounds& other) const;
};

struct RayHit {
    Object* object = nullptr;      // valid until the end of the frame
    Collider* collider = nullptr;  // valid until the end of the frame
    Vec3 point{};                  // world space
    float distance = 0.0f;         // from the ray origin, world units
};

class Collider : public Component {
public:
    UiRole ui_role() const override { return UiRole::Collider; }
    // Ray casts also hit triggers (hotspot areas are trigger colliders).
    bool is_trigger = false;

    // Nearest hit of a world-space ray with this collider's shape, within
    // max_distance; ignores the enabled and active state (World::ray_cast
    // checks those). A ray starting inside a box or sphere hits at distance 0.
    virtual std::optional<float> intersect(const Ray& world_ray, float max_distance) const = 0;
    // The world-space box around the shape, for trigger contacts.
    virtual Bounds world_bounds() const = 0;

protected:
    // Joins and leaves the World's physics queries.
    void on_world_join() override;
    void on_world_leave() override;
};

class BoxCollider : public Collider {
public:
    Vec3 center{};             // local space
    Vec3 size = Vec3::one();   // local space, full extents
    std::optional<float> intersect(const Ray& world_ray, float max_distance) const override;
    Bounds world_bounds() const override;
};

class SphereCollider : public Collider {
public:
    Vec3 center{};
    float radius = 0.5f;  // scaled by the largest component of the world scale
    std::optional<float> intersect(const Ray& world_ray, float max_distance) const override;
    Bounds world_bounds() const override;
};

class MeshCollider : public Collider {
public:
    // Triangles in local space, three corners each; both faces are hit.
    std::vector<std::array<Vec3, 3>> triangles;
    bool convex = false;  // kept for the polygon hotspots' set-up; casts treat both alike

    std::optional<float> intersect(const Ray& world_ray, float max_distance) const override;
    Bounds world_bounds() const override;
};

}  // namespace engine
