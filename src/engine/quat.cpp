/*
 * Builds, combines and converts rotations without any shared state. Angles become quaternions
 * through half-angle sines and cosines, a look direction goes through an orthonormal basis, and
 * Euler angles are read back from a rotation matrix. Degenerate input such as a zero axis,
 * direction or length yields identity instead of NaN. Products, inverses and vector rotation do
 * not normalise, so they rely on unit input.
 */
#include "engine/quat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

// fmod keeps the sign, so -90 stays -90 and becomes 270 here. A tiny negative such as -1e-9 rounds
// to exactly 360 when 360 is added, and the last test turns that into 0.
float wrap_degrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) wrapped += 360.0f;
    if (wrapped >= 360.0f) wrapped -= 360.0f;
    return wrapped;
}

// Rotation matrix (row-major) of a unit quaternion.
struct Matrix3 {
    float m[3][3];
};

// The columns are the images of the x, y and z axes, and this holds only for a unit quaternion.
Matrix3 to_matrix(Quat q) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return Matrix3{{{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
                    {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
                    {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}}};
}

// Quaternion of an orthonormal basis given as columns right, up, forward.
Quat from_basis(Vec3 right, Vec3 up, Vec3 forward) {
    float m00 = right.x, m01 = up.x, m02 = forward.x;
    float m10 = right.y, m11 = up.y, m12 = forward.y;
    float m20 = right.z, m21 = up.z, m22 = forward.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by a component well away from zero; for an orthonormal basis s is at
    // least 2. A half turn about y has the diagonal -1, 1, -1 and trace -1, so the m11 branch runs
    // with s = 4 and gives y = 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

}  // namespace

Quat Quat::euler(float x_degrees, float y_degrees, float z_degrees) {
    float hx = x_degrees * kDegToRad * 0.5f;
    float hy = y_degrees * kDegToRad * 0.5f;
    float hz = z_degrees * kDegToRad * 0.5f;
    Quat qx{std::sin(hx), 0.0f, 0.0f, std::cos(hx)};
    Quat qy{0.0f, std::sin(hy), 0.0f, std::cos(hy)};
    Quat qz{0.0f, 0.0f, std::sin(hz), std::cos(hz)};
    // The rightmost factor acts first, so changing this order changes the convention that
    // euler_angles inverts.
    return qy * qx * qz;
}

Quat Quat::angle_axis(float degrees, Vec3 axis) {
    Vec3 unit = axis.normalized();
    if (unit == Vec3::zero()) return identity();
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f == Vec3::zero()) return identity();
    // The operand order sets the handedness: up (0, 1, 0) with forward (0, 0, 1) gives right (1,
    // 0, 0), and swapping them would mirror the basis.
    Vec3 right = cross(up, f);
    if (right.magnitude() < 1e-5f) {
        // Forward is parallel to up (or up is zero): any up perpendicular to
        // forward will do; take world forward, or world right when forward
        // itself runs along z.
        Vec3 fallback = std::abs(f.z) < 0.9f ? Vec3::forward() : Vec3::right();
        right = cross(fallback, f);
    }
    right = right.normalized();
    // The given up need not be perpendicular to forward, so it is replaced by one that is; both
    // operands are unit and perpendicular, so the result is already unit.
    Vec3 true_up = cross(f, right);
    return from_basis(right, true_up, f);
}

Quat Quat::normalized_from(float x, float y, float z, float w) { return Quat{x, y, z, w}.normalized(); }

Quat Quat::normalized() const {
    float length = std::sqrt(x * x + y * y + z * z + w * w);
    // The finite test catches NaN components and sums that overflow to infinity.
    if (length < 1e-12f || !std::isfinite(length)) return identity();
    return {x / length, y / length, z / length, w / length};
}

Vec3 Quat::euler_angles() const {
    Matrix3 r = to_matrix(normalized());
    // Rounding can push the value just past 1, where asin would return NaN.
    float sin_x = std::clamp(-r.m[1][2], -1.0f, 1.0f);
    float ex, ey, ez;
    // Near a pitch of 90 degrees all four entries used for yaw and roll shrink towards zero and
    // their ratios become noise. The limit is reached about a quarter of a degree from vertical.
    if (std::abs(sin_x) < 0.99999f) {
        ex = std::asin(sin_x);
        ey = std::atan2(r.m[0][2], r.m[2][2]);
        ez = std::atan2(r.m[1][0], r.m[1][1]);
    } else {
        // Looking straight up or down: roll and yaw are the same axis; put it all in yaw.
        ex = sin_x > 0 ? std::numbers::pi_v<float> / 2 : -std::numbers::pi_v<float> / 2;
        // With roll taken as zero, the first column is (cos yaw, 0, -sin yaw), which gives the yaw
        // directly.
        ey = std::atan2(-r.m[2][0], r.m[0][0]);
        ez = 0.0f;
    }
    return {wrap_degrees(ex * kRadToDeg), wrap_degrees(ey * kRadToDeg), wrap_degrees(ez * kRadToDeg)};
}

Quat Quat::inverse() const { return {-x, -y, -z, w}; }

Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vec3 operator*(Quat q, Vec3 v) {
    // v + 2w(u x v) + 2 u x (u x v), u the vector part.
    Vec3 u{q.x, q.y, q.z};
    // The factor 2 is folded into t. For a yaw of 90 and v = (0, 0, 1), t is (1.414, 0, 0), t * w
    // is (1, 0, 0) and u x t is (0, 0, -1), so the sum is (1, 0, 0).
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}

float angle_between(Quat a, Quat b) {
    // 2 atan2(|v|, |w|) of the relative rotation, in double: acos of a dot
    // product near 1 loses several hundredths of a degree in float.
    Quat r = a.inverse() * b;
    double v = std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z);
    // q and -q are the same rotation; dropping the sign of w keeps the result within 0 to 180.
    double w = std::abs(double(r.w));
    return static_cast<float>(2.0 * std::atan2(v, w) * 180.0 / std::numbers::pi);
}

Quat slerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // Negating b leaves its rotation unchanged but puts it on the same side as a, so the blend
    // takes the shorter arc.
    if (d < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations the sine below approaches zero, and rounding could lift d above
    // 1, where acos gives NaN. A normalised linear blend is close enough here.
    if (d > 0.9995f) {
        Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return q.normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

bool approx_equal(Quat a, Quat b, float degrees) { return angle_between(a, b) <= degrees; }

}  // namespace engine
