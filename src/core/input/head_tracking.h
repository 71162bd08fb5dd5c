// HeadTracking: puts the device layer's head pose on the VR camera's local
// pose each frame while the head is tracked; the renderer draws that camera
// once per eye. Without a headset (or a layer) the camera stays as it is.
#pragma once

#include <memory>

#include "engine/component.h"
#include "platform/device/device_layer.h"

namespace input {

class HeadTracking : public engine::Component {
public:
    explicit HeadTracking(std::shared_ptr<platform::DeviceLayer> device = nullptr) : device_(std::move(device)) {}

protected:
    void update() override;

private:
    std::shared_ptr<platform::DeviceLayer> device_;
};

}  // namespace input
