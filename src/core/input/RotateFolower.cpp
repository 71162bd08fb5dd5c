// The panel follower's per-frame turn.
#include "core/input/RotateFolower.h"

#include <algorithm>

#include "engine/quat.h"
#include "engine/singleton.h"
#include "engine/world.h"

engine::Weak<RotateFolower> RotateFolower::ins;

void RotateFolower::awake() { engine::claim_newest(ins, *this); }

void RotateFolower::update() {
    engine::Object* origin = obj_origin_rotation.get();
    engine::Object* target_object = obj_to_rotate.get();
    if (!rotate || origin == nullptr || target_object == nullptr) return;

    engine::Transform& panel = target_object->transform();
    const engine::Quat current = panel.rotation();
    const engine::Quat head = origin->transform().rotation();
    // The panel's own x and z with the head's y and w: its tilt, the head's
    // yaw. The mix is not a unit quaternion, so it is normalised before use.
    const engine::Quat target = engine::Quat::normalized_from(current.x, head.y, current.z, head.w);
    // The app's running time, not the frame time: after 1 / rotate_speed s
    // of app time the panel takes the target at once.
    const float factor = std::min(world().time() * rotate_speed, 1.0f);
    panel.set_rotation(engine::slerp(current, target, factor));

    if (engine::Object* first = target_object->child(0)) first->transform().look_at(engine::Vec3::zero());
}
