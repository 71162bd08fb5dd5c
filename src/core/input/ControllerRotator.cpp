// The controller model's return to its start pose.
#include "core/input/ControllerRotator.h"

#include "base/log.h"
#include "base/text.h"
#include "engine/world.h"

// Places the controller model at its hand's start pose once, then compares its position with that
// pose every frame. Too much drift sets lerp and schedules Stop_Lerp; until that fires, each
// update moves the model part of the way home. Only the position is eased, while rotation is set
// at start-up alone.
ControllerRotator::ControllerRotator(std::shared_ptr<platform::DeviceLayer> device) : device_(std::move(device)) {}

void ControllerRotator::register_methods(engine::MethodTable& table) {
    table.add("Stop_Lerp", &ControllerRotator::Stop_Lerp);
}

const engine::MethodTable& ControllerRotator::methods() const { return engine::methods_of<ControllerRotator>(); }

void ControllerRotator::start() {
    if (!device_) return;
    engine::Object* start_pose = nullptr;
    // The right remote is asked first and wins when both are connected. With neither, the model is
    // not moved here, and update measures from the left pose.
    if (device_->controller_connected(platform::Controller::RightTrackedRemote)) {
        is_right_hand = true;
        start_pose = right_hand_start_position.get();
    } else if (device_->controller_connected(platform::Controller::LeftTrackedRemote)) {
        start_pose = left_hand_start_position.get();
    }
    if (start_pose == nullptr) return;
    transform().set_position(start_pose->transform().position());
    transform().set_rotation(start_pose->transform().rotation());
}

void ControllerRotator::update() {
    engine::Object* start_pose = (is_right_hand ? right_hand_start_position : left_hand_start_position).get();
    if (start_pose == nullptr) return;
    const engine::Vec3 home = start_pose->transform().position();
    const float drift = (transform().position() - home).sqr_magnitude();
    // Compares squares to avoid a root: 0.3 units away gives 0.09 and starts a return, 0.2 gives
    // 0.04 and does not. The lerp test keeps a running return from scheduling a second stop.
    if (drift > kDriftSquared && !lerp) {
        lerp = true;
        invoke("Stop_Lerp", 0.5f);
    }
    if (lerp) {
        // Covers a share of the remaining distance, not a fixed step. At 60 frames a second the
        // share is about 0.05, so half a second leaves roughly a fifth of the drift; if that is
        // still too far, a new return starts.
        transform().set_position(engine::lerp(transform().position(), home, world().delta_time() * 3.0f));
        base::log_debug(base::format_float(drift));
    }
}

void ControllerRotator::Stop_Lerp() {
    lerp = false;
    cancel_all_invokes();
}
