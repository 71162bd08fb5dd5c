// DeviceInputBridge: once per frame, refreshes the device layer and feeds the
// active controller's clicks into the engine's input as the mouse buttons the
// controller ray reads - Trigger as button 0, Touchpad as button 1 - so a
// press is "down this frame" for exactly one frame, as a mouse click is. It
// adds nothing for a layer without a connected controller.
#pragma once

#include <memory>

#include "engine/input.h"
#include "engine/world.h"
#include "platform/device/device_layer.h"

namespace input {

class DeviceInputBridge {
public:
    DeviceInputBridge(std::shared_ptr<platform::DeviceLayer> device, engine::Input& input);
    // Polls the layer and feeds the edges since the last pump.
    void pump();

private:
    void feed(bool now_held, bool& was_held, engine::MouseButton button);

    std::shared_ptr<platform::DeviceLayer> device_;
    engine::Input* input_;
    bool trigger_held_ = false;
    bool touchpad_held_ = false;
};

// Adds a bridge as a frame pump of `world` (it runs before the input phase,
// so its presses count in the same frame). Returns the pump's id.
engine::FramePumpId install_device_bridge(engine::World& world, std::shared_ptr<platform::DeviceLayer> device);

}  // namespace input
