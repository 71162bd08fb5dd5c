// Transform: an object's pose in its parent's space (position, rotation,
// scale) and the world pose derived from the parent chain. Every Object owns
// exactly one; it is never created or destroyed on its own. Re-parenting lives
// on Object (it changes the hierarchy), not here.
#pragma once

#include "engine/quat.h"
#include "engine/vec.h"

namespace engine {

class Object;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(Object& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Object& object() const { return *owner_; }
    // The parent's transform, or nullptr for a root object.
    Transform* parent() const;

    // Local pose, relative to the parent (or the world for a root).
    Vec3 local_position() const { return local_position_; }
    void set_local_position(Vec3 position) { local_position_ = position; }
    Quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(Quat rotation) { local_rotation_ = rotation; }
    Vec3 local_euler_angles() const { return local_rotation_.euler_angles(); }
    void set_local_euler_angles(Vec3 degrees) { local_rotation_ = Quat::euler(degrees); }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_scale(Vec3 scale) { local_scale_ = scale; }

    // World pose, computed through the parent chain on every call (scenes are
    // small; there is no cache to go stale).
    Vec3 position() const;
    void set_position(Vec3 world_position);
    Quat rotation() const;
    void set_rotation(Quat world_rotation);
    Vec3 euler_angles() const { return rotation().euler_angles(); }
    void set_euler_angles(Vec3 degrees) { set_rotation(Quat::euler(degrees)); }
    // Product of the scales up the chain (exact without rotated, non-uniform
    // parents; the points and vectors below are exact either way).
    Vec3 lossy_scale() const;

    // The object's own axes in world space, unit length.
    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    Vec3 right() const { return rotation() * Vec3::right(); }

    // Moves by `delta`, read along the object's own axes (Space::Self) or the
    // world's axes (Space::World). The object's scale is not applied.
    void translate(Vec3 delta, Space space = Space::Self);
    // Rotates by Euler degrees about the object's own axes or the world's.
    void rotate(Vec3 euler_degrees, Space space = Space::Self);
    void rotate(Vec3 axis, float degrees, Space space = Space::Self);
    // Turns the forward axis toward a world point, keeping up as close to
    // `world_up` as possible. Target at the object's position: no change; a
    // direction parallel to `world_up`: see Quat::look_rotation.
    void look_at(Vec3 target, Vec3 world_up = Vec3::up());

    // Conversions between this object's local space and world space. Points
    // and vectors go through each level's scale, rotation and position in
    // turn (the full matrix), so a rotated child of a mirrored or stretched
    // parent lands where the renderer draws it.
    Vec3 transform_point(Vec3 local_point) const;
    Vec3 inverse_transform_point(Vec3 world_point) const;
    Vec3 transform_vector(Vec3 local_vector) const;          // scale and rotation, no position
    Vec3 inverse_transform_vector(Vec3 world_vector) const;
    Vec3 transform_direction(Vec3 local_direction) const;         // rotation only
    Vec3 inverse_transform_direction(Vec3 world_direction) const;  // rotation only

private:
    Object* owner_;
    Vec3 local_position_{};
    Quat local_rotation_{};
    Vec3 local_scale_ = Vec3::one();
};

}  // namespace engine
