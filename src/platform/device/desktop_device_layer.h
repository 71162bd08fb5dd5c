// DesktopDeviceLayer: the device layer of a desktop run, over SDL2. A game
// pad (SDL_GameController) stands for the right-hand controller - right
// trigger or shoulder = Trigger, A = Button One, Back or B = Back, touchpad or
// right stick click = Touchpad - never position-tracked; SDL's sensors give
// the gyroscope where the machine has one; the mouse is the desktop pointer
// while an SDL window has it. There is no headset: no product name unless one
// is configured, no head pose, no display to tune, no quit dialog. A machine
// with no pad, no sensor and no window reports all of those absent.
// SDL's event pump belongs to the window layer; this only reads state. When
// no window layer has started SDL, the game-controller and sensor subsystems
// are started here (and stopped again on destruction) and refreshed by poll().
#pragma once

#include <memory>
#include <string>

#include "platform/device/device_layer.h"

namespace platform {

struct DesktopDeviceOptions {
    // Reported as the headset's product name (a desktop run imitating a
    // headset); empty: none.
    std::string product_name;
};

class DesktopDeviceLayer : public DeviceLayer {
public:
    explicit DesktopDeviceLayer(DesktopDeviceOptions options = {});
    ~DesktopDeviceLayer() override;
    DesktopDeviceLayer(const DesktopDeviceLayer&) = delete;
    DesktopDeviceLayer& operator=(const DesktopDeviceLayer&) = delete;

    PlatformKind platform_kind() const override { return PlatformKind::Other; }
    std::string headset_product_name() const override { return options_.product_name; }

    std::shared_ptr<const DeviceLoad> load_device_async(std::string_view name) override;
    void set_vr_enabled(bool enabled) override { vr_enabled_ = enabled; }
    bool vr_enabled() const override { return vr_enabled_; }

    DevicePose head_pose() const override { return {}; }

    bool controller_connected(Controller controller) const override;
    bool controller_position_tracked(Controller) const override { return false; }
    DevicePose controller_pose(Controller) const override { return {}; }
    bool button_held(Controller controller, ControllerButton button) const override;
    std::optional<Controller> active_controller() const override;

    bool has_display() const override { return false; }
    void set_display_frequency(float hertz) override;
    void set_foveation_level(int level) override;
    void show_quit_confirmation() override;

    bool has_gyroscope() const override;
    void set_gyroscope_enabled(bool enabled) override;
    DeviceVec3 gyroscope_rate_unbiased() const override;

    std::optional<PointerState> desktop_pointer() const override;

    void poll() override;

private:
    struct Sdl;  // the SDL handles, kept out of this header
    DesktopDeviceOptions options_;
    std::unique_ptr<Sdl> sdl_;
    bool vr_enabled_ = false;
    bool display_logged_ = false;
    bool quit_logged_ = false;
};

}  // namespace platform
