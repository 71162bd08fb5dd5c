// The controller model's pose.
#include "core/input/OculusVRTracking.h"

#include "core/input/device_pose.h"

// Static, so all instances share one hand.
bool OculusVRTracking::leftHanded = false;

OculusVRTracking::OculusVRTracking(std::shared_ptr<platform::DeviceLayer> device) : device_(std::move(device)) {}

void OculusVRTracking::awake() {
    // Sampled once at creation: a left controller that starts tracking later does not change the
    // hand, and a null device gives the right one.
    leftHanded = device_ && device_->controller_position_tracked(platform::Controller::LeftTouch);
}

void OculusVRTracking::update() {
    engine::Object* model = controller.get();
    if (!device_ || model == nullptr) return;
    const platform::Controller hand = leftHanded ? platform::Controller::LeftTouch : platform::Controller::RightTouch;
    // Returning before the writes leaves the model at its last pose while the hand is untracked.
    if (!device_->controller_position_tracked(hand)) return;
    const platform::DevicePose pose = device_->controller_pose(hand);
    model->transform().set_local_rotation(input::to_engine(pose.rotation));
    model->transform().set_local_position(input::to_engine(pose.position));
}
