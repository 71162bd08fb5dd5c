/*
 * Builds the renderer's transforms as plain values, with no shared state. Model and view matrices
 * start from the identity, so their bottom row stays 0 0 0 1 and points keep w = 1. The projection
 * starts from zeros instead and moves depth into w for the GPU's divide. The product operators
 * chain them, the rightmost factor acting first.
 */
#include "render/mat4.h"

#include <cmath>
#include <numbers>

namespace render {

Mat4 Mat4::identity() {
    Mat4 r;
    for (int i = 0; i < 4; ++i) r.at(i, i) = 1.0f;
    return r;
}

namespace {

Mat4 rotation_matrix(engine::Quat q) {
    q = q.normalized();
    Mat4 r = Mat4::identity();
    // Columns are the rotated unit axes.
    engine::Vec3 axes[3] = {q * engine::Vec3::right(), q * engine::Vec3::up(), q * engine::Vec3::forward()};
    for (int c = 0; c < 3; ++c) {
        r.at(0, c) = axes[c].x;
        r.at(1, c) = axes[c].y;
        r.at(2, c) = axes[c].z;
    }
    return r;
}

}  // namespace

Mat4 Mat4::trs(engine::Vec3 position, engine::Quat rotation, engine::Vec3 scale) {
    Mat4 r = rotation_matrix(rotation);
    float s[3] = {scale.x, scale.y, scale.z};
    // Scaling column c by s[c] multiplies by S on the right, so scale acts along the object's own
    // axes, before the rotation.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) r.at(row, c) *= s[c];
    r.at(0, 3) = position.x;
    r.at(1, 3) = position.y;
    r.at(2, 3) = position.z;
    return r;
}

Mat4 Mat4::from_axes(engine::Vec3 x, engine::Vec3 y, engine::Vec3 z, engine::Vec3 origin) {
    Mat4 r = identity();
    const engine::Vec3 columns[4] = {x, y, z, origin};
    for (int c = 0; c < 4; ++c) {
        r.at(0, c) = columns[c].x;
        r.at(1, c) = columns[c].y;
        r.at(2, c) = columns[c].z;
    }
    return r;
}

Mat4 Mat4::view(engine::Vec3 position, engine::Quat rotation) {
    Mat4 inverse_rotation = rotation_matrix(rotation.inverse());
    Mat4 translation = identity();
    translation.at(0, 3) = -position.x;
    translation.at(1, 3) = -position.y;
    translation.at(2, 3) = -position.z;
    // The translation acts first: the camera must sit at the origin before its turn is undone.
    return inverse_rotation * translation;
}

Mat4 Mat4::perspective(float fov_degrees, float aspect, float near_clip, float far_clip) {
    Mat4 r;
    // Dividing by 360 halves the angle and converts it to radians: 90 degrees gives tan(45°) = 1,
    // so f = 1.
    float f = 1.0f / std::tan(fov_degrees * std::numbers::pi_v<float> / 360.0f);
    if (aspect <= 0.0f) aspect = 1.0f;
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    r.at(2, 2) = (far_clip + near_clip) / (far_clip - near_clip);
    r.at(2, 3) = -2.0f * far_clip * near_clip / (far_clip - near_clip);
    r.at(3, 2) = 1.0f;  // w = view-space z: +z is in front
    return r;
}

// At width 800, x = 0 maps to -1, 400 to 0 and 800 to 1.
Mat4 Mat4::pixels(float width, float height) {
    Mat4 r = identity();
    r.at(0, 0) = 2.0f / (width > 0.0f ? width : 1.0f);
    r.at(1, 1) = 2.0f / (height > 0.0f ? height : 1.0f);
    r.at(2, 2) = 0.0f;  // screen lists ignore z
    r.at(0, 3) = -1.0f;
    r.at(1, 3) = -1.0f;
    return r;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    // A separate result keeps both operands intact while the sums still read them.
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.at(row, k) * b.at(k, c);
            r.at(row, c) = sum;
        }
    return r;
}

Vec4 operator*(const Mat4& a, Vec4 v) {
    float in[4] = {v.x, v.y, v.z, v.w};
    float out[4] = {};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k) out[row] += a.at(row, k) * in[k];
    return {out[0], out[1], out[2], out[3]};
}

}  // namespace render
