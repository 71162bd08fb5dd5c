// The head pose onto the VR camera.
#include "core/input/head_tracking.h"

#include "core/input/device_pose.h"
#include "engine/transform.h"

namespace input {

void HeadTracking::update() {
    if (!device_) return;
    const platform::DevicePose head = device_->head_pose();
    if (!head.tracked) return;
    transform().set_local_rotation(to_engine(head.rotation));
    transform().set_local_position(to_engine(head.position));
}

}  // namespace input
