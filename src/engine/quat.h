// Quat: unit quaternions for rotations, with Euler angles in degrees in the
// engine's convention (roll about z, then pitch about x, then yaw about y) and a
// guarded look rotation. Not a general quaternion algebra.
#pragma once

#include "engine/vec.h"

namespace engine {

struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    // Rotation by Euler angles in degrees: z first, then x, then y (so a yaw
    // of 90 turns +z into +x).
    static Quat euler(float x_degrees, float y_degrees, float z_degrees);
    static Quat euler(Vec3 degrees) { return euler(degrees.x, degrees.y, degrees.z); }
    static Quat angle_axis(float degrees, Vec3 axis);  // a zero axis gives identity

    // The rotation whose forward (+z) is `forward` and whose up is as close to
    // `up` as possible. Guards: a zero (or shorter than 1e-5) forward gives
    // identity; a forward parallel to `up` keeps the forward exactly and picks
    // an up from the world z axis (or x, when forward is along z) instead.
    static Quat look_rotation(Vec3 forward, Vec3 up = Vec3::up());

    // Built from raw components and normalised; all-zero components give
    // identity. Use this for authored quaternions that are not quite unit.
    static Quat normalized_from(float x, float y, float z, float w);

    // Euler angles in degrees, each in [0, 360), such that euler(result) gives
    // this rotation back.
    Vec3 euler_angles() const;

    Quat inverse() const;  // conjugate of a unit quaternion
    Quat normalized() const;

    friend Quat operator*(Quat a, Quat b);   // applies b first, then a
    friend Vec3 operator*(Quat q, Vec3 v);   // rotates v
    friend constexpr bool operator==(Quat a, Quat b) = default;
};

// The angle in degrees between two rotations, in [0, 180].
float angle_between(Quat a, Quat b);
// Spherical interpolation along the shorter arc; t clamped to [0, 1].
Quat slerp(Quat a, Quat b, float t);
// Whether a and b are the same rotation within `degrees`.
bool approx_equal(Quat a, Quat b, float degrees = 0.01f);

}  // namespace engine
