/*
 * Length, interpolation and stepping helpers without state; every lerp except lerp_unclamped
 * limits t through clamp01 first, so it cannot overshoot its end points.
 */
#include "engine/vec.h"

#include <algorithm>

namespace engine {

Vec3 Vec3::normalized() const {
    float length = magnitude();
    if (length < 1e-5f) return Vec3::zero();
    return *this / length;
}

float distance(Vec3 a, Vec3 b) { return (a - b).magnitude(); }
float distance(Vec2 a, Vec2 b) { return (a - b).magnitude(); }

// The upper bound is applied last, so if low is above high the result is high.
float clamp(float value, float low, float high) { return std::min(std::max(value, low), high); }
float clamp01(float value) { return clamp(value, 0.0f, 1.0f); }

float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Vec2 lerp(Vec2 a, Vec2 b, float t) {
    t = clamp01(t);
    return a + (b - a) * t;
}
Vec3 lerp(Vec3 a, Vec3 b, float t) { return lerp_unclamped(a, b, clamp01(t)); }
Vec3 lerp_unclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

float move_towards(float current, float target, float max_delta) {
    // Returning target itself when it is within reach prevents overshoot: 9.5 toward 10 by 1 gives
    // 10.
    if (std::abs(target - current) <= max_delta) return target;
    return current + (target > current ? max_delta : -max_delta);
}

Vec3 move_towards(Vec3 current, Vec3 target, float max_delta) {
    Vec3 to_target = target - current;
    float length = to_target.magnitude();
    // A negative max_delta fails the first test even at zero length, so the second one prevents a
    // division by zero.
    if (length <= max_delta || length == 0.0f) return target;
    return current + to_target / length * max_delta;
}

bool approx_equal(Vec3 a, Vec3 b, float tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

}  // namespace engine
