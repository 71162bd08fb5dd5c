// RotateFolower: keeps a panel holder turned after the viewer's head yaw while
// it keeps its own tilt, easing in during the app's first 1 / rotate_speed
// seconds and taking the head's yaw at once every frame after that.
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"

class RotateFolower : public engine::Component {
public:
    // The newest instance.
    static engine::Weak<RotateFolower> ins;

    engine::Weak<engine::Object> obj_origin_rotation;  // whose yaw is followed (the active camera)
    engine::Weak<engine::Object> obj_to_rotate;        // the panel holder
    float rotate_speed = 2.0f;  // set on the component; the ease factor is app time x this, capped at 1
    // Following is on; the navigation and video panels switch it off while
    // they are open.
    bool rotate = true;

protected:
    void awake() override;
    void update() override;
};
