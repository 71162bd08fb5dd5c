/*
 * Tests rays against box, sphere and triangle shapes and computes their world bounds. Box and mesh
 * casts carry the ray into local space, while the sphere is solved in world space. None of the
 * intersect methods normalises the ray, so their results are world distances only for a
 * unit-length direction. Joining and leaving the World adds and removes the collider from the
 * physics queries.
 */
#include "engine/collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/object.h"
#include "engine/world.h"

namespace engine {
namespace {

// The ray in the collider's local space. Its direction is not unit length:
// the ray parameter stays a world distance.
struct LocalRay {
    Vec3 origin;
    Vec3 direction;
};

LocalRay to_local(const Transform& transform, const Ray& world_ray) {
    // The inverse transform is affine, so the direction maps without the
    // translation and the ray parameter stays a world distance.
    return {transform.inverse_transform_point(world_ray.origin), transform.inverse_transform_vector(world_ray.direction)};
}

// Moller-Trumbore; returns the ray parameter t (both faces hit).
std::optional<float> intersect_triangle(const LocalRay& ray, const std::array<Vec3, 3>& tri) {
    constexpr float kEpsilon = 1e-7f;
    Vec3 edge1 = tri[1] - tri[0];
    Vec3 edge2 = tri[2] - tri[0];
    Vec3 p = cross(ray.direction, edge2);
    float det = dot(edge1, p);
    // Near zero when the ray runs parallel to the triangle's plane or the triangle has no area.
    // Taking the absolute value keeps back faces, whose determinant has the other sign.
    if (std::abs(det) < kEpsilon) return std::nullopt;
    float inv = 1.0f / det;
    Vec3 s = ray.origin - tri[0];
    float u = dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return std::nullopt;
    Vec3 q = cross(s, edge1);
    float v = dot(ray.direction, q) * inv;
    // u and v weigh corners 1 and 2, so their sum is limited too: u = 0.7 with v = 0.5 lies past
    // the far edge.
    if (v < 0.0f || u + v > 1.0f) return std::nullopt;
    float t = dot(edge2, q) * inv;
    if (t < 0.0f) return std::nullopt;
    return t;
}

}  // namespace

Vec3 Ray::point_at(float distance) const { return origin + direction.normalized() * distance; }

std::optional<float> BoxCollider::intersect(const Ray& world_ray, float max_distance) const {
    // The world ray is unit length, so the local parameter t is a world
    // distance: points map linearly and t = 1 is one world unit along the ray.
    LocalRay ray = to_local(transform(), world_ray);
    Vec3 half = scale(size, {0.5f, 0.5f, 0.5f});
    Vec3 low = center - half;
    Vec3 high = center + half;
    // Starting at 0 rejects a box wholly behind the ray and yields 0 for an origin inside it.
    float t_min = 0.0f;
    float t_max = std::numeric_limits<float>::infinity();
    const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float dir[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const float lo[3] = {low.x, low.y, low.z};
    const float hi[3] = {high.x, high.y, high.z};
    // Each axis narrows the span of t in which the ray lies between that pair of faces; an empty
    // span is a miss. For a unit box at the origin and a ray from z = -5 along +z, the z axis
    // gives 4.5 to 5.5, so the hit is at 4.5.
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to these faces never crosses them, and dividing could give 0/0, so only
        // the origin's position counts.
        if (std::abs(dir[axis]) < 1e-12f) {
            if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return std::nullopt;
            continue;
        }
        float t1 = (lo[axis] - origin[axis]) / dir[axis];
        float t2 = (hi[axis] - origin[axis]) / dir[axis];
        // A negative direction meets the high face first.
        if (t1 > t2) std::swap(t1, t2);
        t_min = std::max(t_min, t1);
        t_max = std::min(t_max, t2);
        if (t_min > t_max) return std::nullopt;
    }
    if (t_min > max_distance) return std::nullopt;
    return t_min;
}

std::optional<float> SphereCollider::intersect(const Ray& world_ray, float max_distance) const {
    Vec3 s = transform().lossy_scale();
    // Absolute values keep the radius positive under a mirrored scale.
    float world_radius = radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    Vec3 world_center = transform().transform_point(center);
    Vec3 to_origin = world_ray.origin - world_center;
    float b = dot(to_origin, world_ray.direction);
    float c = to_origin.sqr_magnitude() - world_radius * world_radius;
    if (c <= 0.0f) return 0.0f;  // starts inside
    // Solves t² + 2bt + c = 0, whose leading term is 1 only for a unit direction. A centre 5 ahead
    // with radius 0.5 gives b = -5, c = 24.75, discriminant 0.25 and t = 4.5.
    float discriminant = b * b - c;
    if (discriminant < 0.0f) return std::nullopt;
    float t = -b - std::sqrt(discriminant);
    if (t < 0.0f || t > max_distance) return std::nullopt;
    return t;
}

std::optional<float> MeshCollider::intersect(const Ray& world_ray, float max_distance) const {
    LocalRay ray = to_local(transform(), world_ray);
    std::optional<float> best;
    for (const auto& tri : triangles) {
        auto t = intersect_triangle(ray, tri);
        // Triangles come in no depth order, so the loop tests them all; on a tie the earlier one
        // stays.
        if (t && *t <= max_distance && (!best || *t < *best)) best = t;
    }
    return best;
}

namespace {

Bounds bounds_of_points(const Transform& transform, const Vec3* points, size_t count) {
    Bounds b;
    const float inf = std::numeric_limits<float>::infinity();
    // Inverted infinities let the first point set both ends. With no points they would remain, so
    // the box collapses to the object's position below.
    b.min = {inf, inf, inf};
    b.max = {-inf, -inf, -inf};
    for (size_t i = 0; i < count; ++i) {
        const Vec3 p = transform.transform_point(points[i]);
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
    if (count == 0) b.min = b.max = transform.position();
    return b;
}

}  // namespace

bool Bounds::overlaps(const Bounds& o) const {
    // Inclusive comparisons make boxes that merely touch overlap.
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y && min.z <= o.max.z &&
           o.min.z <= max.z;
}

Bounds BoxCollider::world_bounds() const {
    const Vec3 h = size * 0.5f;
    Vec3 corners[8];
    // The low three bits of i pick the signs for x, y and z: i = 5 gives +x, -y, +z. Under
    // rotation any corner may become an extreme, so all eight are transformed.
    for (int i = 0; i < 8; ++i)
        corners[i] = center + Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    return bounds_of_points(transform(), corners, 8);
}

Bounds SphereCollider::world_bounds() const {
    const Vec3 s = transform().lossy_scale();
    const float r = radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    const Vec3 c = transform().transform_point(center);
    return {c - Vec3{r, r, r}, c + Vec3{r, r, r}};
}

Bounds MeshCollider::world_bounds() const {
    std::vector<Vec3> points;
    points.reserve(triangles.size() * 3);
    for (const auto& tri : triangles)
        for (const Vec3& p : tri) points.push_back(p);
    return bounds_of_points(transform(), points.data(), points.size());
}

void Collider::on_world_join() { world().physics().add(*this); }
void Collider::on_world_leave() { world().physics().remove(*this); }

}  // namespace engine
