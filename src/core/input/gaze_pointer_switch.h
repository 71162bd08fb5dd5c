// GazePointerSwitch: the cardboard layer's gaze raycaster as a component, so
// device detection can switch it like any other (Oculus_Check::gppr): while it
// is enabled on an active object the World's gaze pointer casts the view's
// forward ray every frame and gazeable controls see pointer enter and exit;
// disabled (on a standalone headset, which points with its controller) the
// gaze pointer is off.
// It also gives the gaze pointer its right to dwell, each frame: only where
// the view it casts from follows the viewer's head is resting on a control a
// choice - a view drawn once per eye (the VR view), a camera turned by a
// tracked head or by the gyroscope - and on a phone, whose lobby and flat
// view are gaze-selected as they always were. On a desktop's flat views (the
// lobby, the panorama turned by mouse drags) the middle of the screen is not
// a pointer: there it casts nothing and selects nothing.
#pragma once

#include <memory>

#include "engine/camera.h"
#include "engine/component.h"
#include "platform/device/device_layer.h"

namespace input {

class GazePointerSwitch : public engine::Component {
public:
    explicit GazePointerSwitch(std::shared_ptr<platform::DeviceLayer> device = nullptr) : device_(std::move(device)) {}

    // Whether the view `camera` shows follows the head on `device` (either
    // may be null: no camera is no view; no device layer is a desktop).
    static bool view_follows_head(const engine::Camera* camera, const platform::DeviceLayer* device);

protected:
    void on_enable() override;
    void on_disable() override;
    // The right to dwell follows the view: the player's VR camera comes on
    // seconds after the scene loads, a headset's tracking may start late.
    void update() override;

private:
    void update_dwell_right();

    std::shared_ptr<platform::DeviceLayer> device_;
};

}  // namespace input
