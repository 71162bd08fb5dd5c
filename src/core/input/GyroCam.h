// GyroCam: turns its camera by the device gyroscope while no finger touches
// the screen - yaw on a "CamParent" pivot made at start-up, pitch on the
// camera itself. The rates (radians per second) are applied as degrees for
// that frame, with no frame-time scaling, as the phones it was tuned on expect.
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "platform/device/device_layer.h"

class GyroCam : public engine::Component {
public:
    explicit GyroCam(std::shared_ptr<platform::DeviceLayer> device = nullptr);

    engine::Weak<engine::Object> cam_parent;  // "CamParent", made at start-up

protected:
    void start() override;
    void update() override;

private:
    std::shared_ptr<platform::DeviceLayer> device_;
};
