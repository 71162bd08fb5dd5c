/*
 * Turns local poses into world ones and back by recursion up the parent links, which are looked up
 * through the owning object. Going out, a level applies its own scale, rotation and position, then
 * hands the result to its parent; going in, the parent undoes its part first. The world setters
 * store only local values, so children follow their parent without being touched.
 */
#include "engine/transform.h"

#include "engine/object.h"

namespace engine {
namespace {

// An axis with zero scale yields 0 rather than infinity or NaN, so the inverse conversions stay
// finite but lose that coordinate.
Vec3 divide_scale(Vec3 v, Vec3 s) {
    auto safe = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    return {safe(v.x, s.x), safe(v.y, s.y), safe(v.z, s.z)};
}

}  // namespace

Transform* Transform::parent() const {
    Object* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

Vec3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->transform_point(local_position_) : local_position_;
}

void Transform::set_position(Vec3 world_position) {
    const Transform* p = parent();
    local_position_ = p ? p->inverse_transform_point(world_position) : world_position;
}

Quat Transform::rotation() const {
    const Transform* p = parent();
    return p ? (p->rotation() * local_rotation_).normalized() : local_rotation_;
}

// Solves world = parent * local for local; the inverse must stand on the left, since quaternion
// products do not commute.
void Transform::set_rotation(Quat world_rotation) {
    const Transform* p = parent();
    local_rotation_ = p ? (p->rotation().inverse() * world_rotation).normalized() : world_rotation;
}

Vec3 Transform::lossy_scale() const {
    const Transform* p = parent();
    return p ? scale(p->lossy_scale(), local_scale_) : local_scale_;
}

void Transform::translate(Vec3 delta, Space space) {
    Vec3 world_delta = space == Space::Self ? rotation() * delta : delta;
    // Going through the world position undoes the parent's scale: under a parent scaled by 2, a
    // world delta of 4 changes the local position by 2.
    set_position(position() + world_delta);
}

void Transform::rotate(Vec3 euler_degrees, Space space) {
    Quat turn = Quat::euler(euler_degrees);
    // A turn multiplied on the right is about the object's own axes and needs no parent; on the
    // left it is about the world's.
    if (space == Space::Self)
        local_rotation_ = (local_rotation_ * turn).normalized();
    else
        set_rotation((turn * rotation()).normalized());
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
    Quat turn = Quat::angle_axis(degrees, axis);
    if (space == Space::Self)
        local_rotation_ = (local_rotation_ * turn).normalized();
    else
        set_rotation((turn * rotation()).normalized());
}

void Transform::look_at(Vec3 target, Vec3 world_up) {
    Vec3 direction = target - position();
    if (direction.magnitude() < 1e-5f) return;
    set_rotation(Quat::look_rotation(direction, world_up));
}

// With position 1, scale 2 and no rotation, a local x of 3 becomes 2 * 3 + 1 = 7 in the parent;
// the inverse gives (7 - 1) / 2 = 3.
Vec3 Transform::transform_point(Vec3 local_point) const {
    const Vec3 in_parent = local_position_ + local_rotation_ * scale(local_scale_, local_point);
    const Transform* p = parent();
    return p ? p->transform_point(in_parent) : in_parent;
}

Vec3 Transform::inverse_transform_point(Vec3 world_point) const {
    const Transform* p = parent();
    const Vec3 in_parent = p ? p->inverse_transform_point(world_point) : world_point;
    return divide_scale(local_rotation_.inverse() * (in_parent - local_position_), local_scale_);
}

Vec3 Transform::transform_vector(Vec3 local_vector) const {
    const Vec3 in_parent = local_rotation_ * scale(local_scale_, local_vector);
    const Transform* p = parent();
    return p ? p->transform_vector(in_parent) : in_parent;
}

Vec3 Transform::inverse_transform_vector(Vec3 world_vector) const {
    const Transform* p = parent();
    const Vec3 in_parent = p ? p->inverse_transform_vector(world_vector) : world_vector;
    return divide_scale(local_rotation_.inverse() * in_parent, local_scale_);
}

// Unlike transform_vector, a negative scale in the chain does not flip the result.
Vec3 Transform::transform_direction(Vec3 local_direction) const { return rotation() * local_direction; }

Vec3 Transform::inverse_transform_direction(Vec3 world_direction) const {
    return rotation().inverse() * world_direction;
}

}  // namespace engine
