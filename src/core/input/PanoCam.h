// PanoCam: turns the panorama camera by mouse drags (and touch drags, which
// arrive as the left button): yaw on `x_object`, pitch on `y_object` kept
// within [min, max] degrees. Nothing turns while the button is up.
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"

class PanoCam : public engine::Component {
public:
    // ---- Set on the component ----
    float rotate_speed = 0.2f;  // degrees per pixel of mouse movement
    float min = -80.0f;         // pitch limits, degrees
    float max = 80.0f;
    float initial_y_rotation = 0.0f;   // the object's yaw at creation
    engine::Weak<engine::Object> x_object;  // the yaw pivot
    engine::Weak<engine::Object> y_object;  // the pitch pivot

    float rotationY = 0.0f;  // the current pitch, degrees

protected:
    void awake() override;
    void update() override;
};
