// Turning the assembled viewer's view to look at a point, as a user would,
// for tests that then click or dwell where something is drawn.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/input/PanoCam.h"
#include "engine/camera.h"
#include "engine/quat.h"
#include "engine/world.h"

namespace test_support {

// Turns the view to `point` as the mouse drag does (the rig's yaw, the
// camera's pitch, which the drag keeps), or in the VR view as the head does.
// The caller runs the frame that shows it.
inline void turn_view_to(engine::World& world, engine::Vec3 point) {
    engine::Camera* camera = world.main_camera();
    ASSERT_NE(camera, nullptr);
    const engine::Vec3 d = (point - camera->transform().position()).normalized();
    if (camera->target_eye == engine::TargetEye::Both) {
        for (engine::Object* up = camera->object().parent(); up != nullptr; up = up->parent())
            up->transform().set_rotation(engine::Quat::identity());
        camera->transform().set_rotation(engine::Quat::look_rotation(d));
        return;
    }
    const float degrees = 180.0f / 3.14159265f;
    const float yaw = std::atan2(d.x, d.z) * degrees;
    const float pitch = -std::asin(std::clamp(d.y, -1.0f, 1.0f)) * degrees;
    engine::Object* rig = camera->object().parent();
    for (engine::Object* up = rig ? rig->parent() : nullptr; up != nullptr; up = up->parent())
        up->transform().set_rotation(engine::Quat::identity());
    if (rig) rig->transform().set_rotation(engine::Quat::euler(0.0f, yaw, 0.0f));
    camera->transform().set_local_rotation(rig ? engine::Quat::euler(pitch, 0.0f, 0.0f)
                                               : engine::Quat::euler(pitch, yaw, 0.0f));
    if (PanoCam* drag = world.find_component<PanoCam>()) drag->rotationY = pitch;
}

}  // namespace test_support
