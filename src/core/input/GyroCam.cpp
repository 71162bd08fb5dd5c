// The gyroscope camera.
#include "core/input/GyroCam.h"

#include "engine/input.h"
#include "engine/quat.h"
#include "engine/world.h"

// Splits the gyroscope's motion over two objects, so that pitching the camera never tilts the axis
// it yaws about. start builds the pivot and hangs the camera under it; update does nothing until
// that pivot exists.
GyroCam::GyroCam(std::shared_ptr<platform::DeviceLayer> device) : device_(std::move(device)) {}

void GyroCam::start() {
    engine::Object& pivot = world().create_object("CamParent");
    pivot.transform().set_position(transform().position());
    pivot.transform().rotate(engine::Vec3{0.0f, -180.0f, 0.0f});
    object().set_parent(&pivot);
    // Drops the camera's own starting rotation, so it faces wherever the pivot's half turn points.
    transform().set_local_rotation(engine::Quat::identity());
    cam_parent = pivot.weak();
    if (device_) device_->set_gyroscope_enabled(true);
}

void GyroCam::update() {
    engine::Object* pivot = cam_parent.get();
    // Motion during a touch is skipped, not saved up, so the view carries on from where it
    // stopped.
    if (!device_ || pivot == nullptr || world().input().touch_count() != 0) return;
    const platform::DeviceVec3 rate = device_->gyroscope_rate_unbiased();
    pivot->transform().rotate(engine::Vec3::up(), -rate.y);
    transform().rotate(engine::Vec3::right(), -rate.x);
}
