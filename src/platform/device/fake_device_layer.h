// FakeDeviceLayer: a scriptable device layer for tests. Every reported value
// is a public field the test sets; every request (device loads, VR enable,
// display frequency, foveation, quit dialog, gyroscope enable) is recorded in
// order in `calls` as a short text, so a test can spell out what happened.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/device/device_layer.h"
#include "platform/device/screen_orientation.h"

namespace platform {

class FakeDeviceLayer : public DeviceLayer {
public:
    // ---- Scripted answers ----
    PlatformKind kind = PlatformKind::Other;
    std::string product_name;
    DevicePose head;
    std::set<Controller> connected;
    std::set<Controller> position_tracked;
    std::map<Controller, DevicePose> poses;
    std::set<std::pair<Controller, ControllerButton>> held;
    std::optional<Controller> active;
    bool display = false;
    bool gyroscope = false;
    DeviceVec3 gyro_rate;  // reported while the gyroscope is present and enabled
    std::optional<PointerState> pointer;

    // ---- Recorded requests ----
    // "load cardboard", "vr on", "vr off", "frequency 72", "foveation 1",
    // "quit dialog", "gyro on", "gyro off", in call order.
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<DeviceLoad>> loads;
    bool vr = false;
    bool gyro_enabled = false;
    std::optional<float> frequency;
    std::optional<int> foveation;
    int polls = 0;

    PlatformKind platform_kind() const override { return kind; }
    std::string headset_product_name() const override { return product_name; }
    std::shared_ptr<const DeviceLoad> load_device_async(std::string_view name) override;
    void set_vr_enabled(bool enabled) override;
    bool vr_enabled() const override { return vr; }
    DevicePose head_pose() const override { return head; }
    bool controller_connected(Controller controller) const override { return connected.count(controller) != 0; }
    bool controller_position_tracked(Controller controller) const override {
        return position_tracked.count(controller) != 0;
    }
    DevicePose controller_pose(Controller controller) const override;
    bool button_held(Controller controller, ControllerButton button) const override {
        return held.count({controller, button}) != 0;
    }
    std::optional<Controller> active_controller() const override { return active; }
    bool has_display() const override { return display; }
    void set_display_frequency(float hertz) override;
    void set_foveation_level(int level) override;
    void show_quit_confirmation() override { calls.push_back("quit dialog"); }
    bool has_gyroscope() const override { return gyroscope; }
    void set_gyroscope_enabled(bool enabled) override;
    DeviceVec3 gyroscope_rate_unbiased() const override;
    std::optional<PointerState> desktop_pointer() const override { return pointer; }
    void poll() override { ++polls; }

    // Holds or releases a button.
    void set_held(Controller controller, ControllerButton button, bool is_held);
    // The recorded calls that start with `prefix`, in order.
    std::vector<std::string> calls_starting(const std::string& prefix) const;
};

// Records every orientation request.
class FakeScreenOrientation : public ScreenOrientation {
public:
    std::vector<Orientation> requests;
    void set_orientation(Orientation orientation) override { requests.push_back(orientation); }
    std::optional<Orientation> last() const {
        if (requests.empty()) return std::nullopt;
        return requests.back();
    }
};

}  // namespace platform
