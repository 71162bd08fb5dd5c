// GazePointerSwitch: the cardboard layer's gaze raycaster as a component, so
// device detection can switch it like any other (Oculus_Check::gppr): while it
// is enabled on an active object the World's gaze pointer casts the view's
// forward ray every frame and gazeable controls see pointer enter and exit;
// disabled (on a standalone headset, which points with its controller) the
// gaze pointer is off.
#pragma once

#include "engine/component.h"

namespace input {

class GazePointerSwitch : public engine::Component {
protected:
    void on_enable() override;
    void on_disable() override;
};

}  // namespace input
