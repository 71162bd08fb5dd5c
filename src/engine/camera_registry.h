// CameraRegistry: the cameras of a World, for the pointers, the view rigs and
// (later) the renderer. Cameras register themselves when they join the World
// and leave when destroyed.
#pragma once

#include <vector>

#include "engine/camera.h"

namespace engine {

class CameraRegistry {
public:
    // Enabled cameras on active objects, by depth then creation order.
    std::vector<Camera*> cameras() const;
    // The first enabled camera on an active object tagged "MainCamera"; nullptr if none.
    Camera* main_camera() const;

    // Called by Camera as it joins and leaves the World.
    void add(Camera& camera) { cameras_.push_back(&camera); }
    void remove(Camera& camera);

private:
    std::vector<Camera*> cameras_;  // creation order
};

}  // namespace engine
