// The fake device layer's recording.
#include "platform/device/fake_device_layer.h"

#include "base/text.h"

namespace platform {

// The load is finished on return. `loads` keeps the same object the caller receives, so a test
// changing it there changes what the caller sees.
std::shared_ptr<const DeviceLoad> FakeDeviceLayer::load_device_async(std::string_view name) {
    auto load = std::make_shared<DeviceLoad>();
    load->name = std::string(name);
    load->finished = true;
    load->succeeded = true;
    loads.push_back(load);
    calls.push_back("load " + load->name);
    return load;
}

void FakeDeviceLayer::set_vr_enabled(bool enabled) {
    vr = enabled;
    calls.push_back(enabled ? "vr on" : "vr off");
}

// A controller with no scripted pose gets the default one, whose `tracked` is false.
DevicePose FakeDeviceLayer::controller_pose(Controller controller) const {
    auto found = poses.find(controller);
    return found == poses.end() ? DevicePose{} : found->second;
}

void FakeDeviceLayer::set_display_frequency(float hertz) {
    frequency = hertz;
    // The cast drops the fraction: 72.5 is recorded as "frequency 72", while `frequency` keeps
    // 72.5.
    calls.push_back("frequency " + base::format_int(static_cast<int64_t>(hertz)));
}

void FakeDeviceLayer::set_foveation_level(int level) {
    foveation = level;
    calls.push_back("foveation " + base::format_int(level));
}

void FakeDeviceLayer::set_gyroscope_enabled(bool enabled) {
    gyro_enabled = enabled;
    calls.push_back(enabled ? "gyro on" : "gyro off");
}

DeviceVec3 FakeDeviceLayer::gyroscope_rate_unbiased() const {
    // Both flags start false, so a scripted rate shows only after the test sets `gyroscope` and
    // the gyroscope is enabled.
    return gyroscope && gyro_enabled ? gyro_rate : DeviceVec3{};
}

void FakeDeviceLayer::set_held(Controller controller, ControllerButton button, bool is_held) {
    if (is_held)
        held.insert({controller, button});
    else
        held.erase({controller, button});
}

std::vector<std::string> FakeDeviceLayer::calls_starting(const std::string& prefix) const {
    std::vector<std::string> found;
    // Searching backwards from position 0 can match only at the start, so "gyro" finds "gyro on"
    // and "gyro off".
    for (const std::string& call : calls)
        if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
}

}  // namespace platform
