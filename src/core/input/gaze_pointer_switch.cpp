// The gaze pointer's switch and its right to dwell.
#include "core/input/gaze_pointer_switch.h"

#include "core/input/GyroCam.h"
#include "core/input/head_tracking.h"
#include "engine/object.h"
#include "engine/world.h"

namespace input {

// The tests run from the broadest to the narrowest: a phone passes before the camera is looked at,
// so it gets true even with a null camera, and a per-eye camera passes before the null-device
// test, so it needs no device layer.
bool GazePointerSwitch::view_follows_head(const engine::Camera* camera, const platform::DeviceLayer* device) {
    if (device != nullptr) {
        const platform::PlatformKind platform = device->platform_kind();
        if (platform == platform::PlatformKind::Android || platform == platform::PlatformKind::IOS) return true;
    }
    if (camera == nullptr) return false;
    if (camera->target_eye != engine::TargetEye::None) return true;  // drawn per eye: the VR view
    if (device == nullptr) return false;
    const engine::Object& view = camera->object();
    // Having the component is not enough: it must be running and the head tracked now. An
    // untracked head falls through to the gyroscope test.
    if (const HeadTracking* head = view.get_component<HeadTracking>();
        head != nullptr && head->is_active_and_enabled() && device->head_pose().tracked)
        return true;
    if (const GyroCam* gyro = view.get_component<GyroCam>();
        gyro != nullptr && gyro->is_active_and_enabled() && device->has_gyroscope())
        return true;
    return false;
}

void GazePointerSwitch::update_dwell_right() {
    engine::GazePointer& gaze = world().gaze_pointer();
    const engine::Camera* camera = gaze.camera.get();
    // The gaze pointer's own camera wins; the main camera stands in when none is set or it has
    // been destroyed.
    if (camera == nullptr) camera = world().main_camera();
    gaze.may_dwell = view_follows_head(camera, device_.get());
}

void GazePointerSwitch::on_enable() {
    world().gaze_pointer().enabled = true;
    // Recomputed here because may_dwell keeps its old value while the switch is disabled.
    update_dwell_right();
}

void GazePointerSwitch::on_disable() { world().gaze_pointer().enabled = false; }

void GazePointerSwitch::update() { update_dwell_right(); }

}  // namespace input
