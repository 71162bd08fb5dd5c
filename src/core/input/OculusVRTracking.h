// OculusVRTracking: copies the hand controller's tracked pose onto the
// controller model - the left Touch controller when the left one's position
// was tracked at creation, the right one otherwise.
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "platform/device/device_layer.h"

class OculusVRTracking : public engine::Component {
public:
    static bool leftHanded;  // decided at creation

    explicit OculusVRTracking(std::shared_ptr<platform::DeviceLayer> device = nullptr);

    engine::Weak<engine::Object> controller;  // the model whose local pose follows the controller

protected:
    void awake() override;
    void update() override;

private:
    std::shared_ptr<platform::DeviceLayer> device_;
};
