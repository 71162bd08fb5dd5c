// ControllerRotator: puts the controller model at its hand's start pose at
// start-up and, whenever it drifts more than a little from it (squared
// distance above 0.05), eases it back for half a second.
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "platform/device/device_layer.h"

class ControllerRotator : public engine::Component {
public:
    // Squared distance from the start pose beyond which a return starts.
    static constexpr float kDriftSquared = 0.05f;

    explicit ControllerRotator(std::shared_ptr<platform::DeviceLayer> device = nullptr);

    engine::Weak<engine::Object> right_hand_start_position;  // set on the component
    engine::Weak<engine::Object> left_hand_start_position;   // set on the component
    bool is_right_hand = false;  // the right tracked remote was connected at start-up
    bool lerp = false;           // a return is running

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    // Ends the return and cancels this component's pending delayed calls.
    void Stop_Lerp();

protected:
    void start() override;
    void update() override;

private:
    std::shared_ptr<platform::DeviceLayer> device_;
};
