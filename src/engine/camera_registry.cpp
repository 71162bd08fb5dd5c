/*
 * Answers camera queries from a list of borrowed pointers, filtering by active state at the time
 * of each call.
 */
#include "engine/camera_registry.h"

#include <algorithm>

#include "engine/object.h"

namespace engine {

void CameraRegistry::remove(Camera& camera) { std::erase(cameras_, &camera); }

std::vector<Camera*> CameraRegistry::cameras() const {
    std::vector<Camera*> result;
    for (Camera* camera : cameras_)
        if (camera->is_active_and_enabled()) result.push_back(camera);
    // The sort must be stable: cameras of equal depth keep their creation order.
    std::stable_sort(result.begin(), result.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return result;
}

Camera* CameraRegistry::main_camera() const {
    for (Camera* camera : cameras_)
        if (camera->is_active_and_enabled() && camera->object().compare_tag("MainCamera")) return camera;
    return nullptr;
}

}  // namespace engine
