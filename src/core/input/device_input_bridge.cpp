// Controller clicks as mouse buttons.
#include "core/input/device_input_bridge.h"

namespace input {

// Each pump polls the device layer, reads the active controller's trigger and touchpad and hands
// both to feed, which turns a change into one mouse press or release. The held flags carry over
// between pumps, and install_device_bridge ties the pump to the world's frame.
DeviceInputBridge::DeviceInputBridge(std::shared_ptr<platform::DeviceLayer> device, engine::Input& input)
    : device_(std::move(device)), input_(&input) {}

void DeviceInputBridge::feed(bool now_held, bool& was_held, engine::MouseButton button) {
    if (now_held == was_held) return;
    was_held = now_held;
    if (now_held)
        input_->press_mouse(button);
    else
        input_->release_mouse(button);
}

void DeviceInputBridge::pump() {
    if (!device_) return;
    device_->poll();
    // Both stay false without an active controller, so one lost in mid-press gets its button
    // released at the next pump.
    bool trigger = false;
    bool touchpad = false;
    if (std::optional<platform::Controller> active = device_->active_controller()) {
        trigger = device_->button_held(*active, platform::ControllerButton::Trigger);
        touchpad = device_->button_held(*active, platform::ControllerButton::Touchpad);
    }
    feed(trigger, trigger_held_, engine::MouseButton::Left);
    feed(touchpad, touchpad_held_, engine::MouseButton::Right);
}

engine::FramePumpId install_device_bridge(engine::World& world, std::shared_ptr<platform::DeviceLayer> device) {
    auto bridge = std::make_shared<DeviceInputBridge>(std::move(device), world.input());
    return world.add_frame_pump([bridge] { bridge->pump(); });
}

}  // namespace input
