// The mouse-drag camera.
#include "core/input/PanoCam.h"

#include "engine/input.h"
#include "engine/quat.h"
#include "engine/vec.h"
#include "engine/world.h"

void PanoCam::awake() { transform().set_rotation(engine::Quat::euler(0.0f, initial_y_rotation, 0.0f)); }

void PanoCam::update() {
    const engine::Input& input = world().input();
    if (!input.mouse_button(engine::MouseButton::Left)) return;
    const engine::Vec2 movement = input.mouse_delta();  // the "Mouse X" and "Mouse Y" axes
    // Yaw is added to the pivot's rotation without a limit: a 100 pixel drag at 0.2 turns it by
    // -20 degrees.
    if (engine::Object* yaw = x_object.get()) yaw->transform().rotate(engine::Vec3::up(), -(movement.x * rotate_speed));
    // Pitch is accumulated here and written as an absolute angle, so the limits hold: 70 plus 20
    // gives 80.
    rotationY = engine::clamp(rotationY + movement.y * rotate_speed, min, max);
    if (engine::Object* pitch = y_object.get()) pitch->transform().set_local_euler_angles({rotationY, 0.0f, 0.0f});
}
