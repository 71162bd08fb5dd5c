// 4x4 matrices for the renderer, column-major as GL takes them, in the
// engine's left-handed frame (+x right, +y up, +z forward): a point in front
// of the camera has positive view-space z. No GL here.
#pragma once

#include <array>

#include "engine/quat.h"
#include "engine/vec.h"

namespace render {

struct Vec4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

struct Mat4 {
    std::array<float, 16> m{};  // m[column * 4 + row]

    static Mat4 identity();
    // Translation, then rotation, then scale applied to a point: T * R * S.
    static Mat4 trs(engine::Vec3 position, engine::Quat rotation, engine::Vec3 scale);
    // The affine map that sends the unit axes to x, y, z and the origin to `origin`.
    static Mat4 from_axes(engine::Vec3 x, engine::Vec3 y, engine::Vec3 z, engine::Vec3 origin);
    // The view of a camera at `position` turned by `rotation`: the inverse of its pose.
    static Mat4 view(engine::Vec3 position, engine::Quat rotation);
    // Vertical field of view in degrees; depth -1 at `near_clip`, +1 at `far_clip`.
    static Mat4 perspective(float fov_degrees, float aspect, float near_clip, float far_clip);
    // Pixels from the lower-left corner of a width x height screen to clip space.
    static Mat4 pixels(float width, float height);

    float at(int row, int column) const { return m[static_cast<std::size_t>(column * 4 + row)]; }
    float& at(int row, int column) { return m[static_cast<std::size_t>(column * 4 + row)]; }
};

Mat4 operator*(const Mat4& a, const Mat4& b);
Vec4 operator*(const Mat4& a, Vec4 v);

}  // namespace render
