// The mouse-drag camera.
#include "core/input/PanoCam.h"

#include "engine/input.h"
#include "engine/quat.h"
#include "engine/vec.h"
#include "engine/world.h"

void PanoCam::awake() { transform().set_rotation(engine::Quat::euler(0.0f, initial_y_rotation, 0.0f)); }

void PanoCam::update() {
    // Only the movement made while the button was down: taking the frame's
    // whole movement whenever the button is held at the frame's end would
    // drop a drag's last moves and count moves from before its press, so a
    // quick drag would turn less than a slow one of the same length.
    const engine::Vec2 movement = world().input().mouse_drag_delta(engine::MouseButton::Left);
    if (movement.x == 0.0f && movement.y == 0.0f) return;
    if (engine::Object* yaw = x_object.get()) yaw->transform().rotate(engine::Vec3::up(), -(movement.x * rotate_speed));
    rotationY = engine::clamp(rotationY + movement.y * rotate_speed, min, max);
    if (engine::Object* pitch = y_object.get()) pitch->transform().set_local_euler_angles({rotationY, 0.0f, 0.0f});
}
