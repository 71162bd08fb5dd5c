// DeviceLayer: the VR device layer as the system's components see it - which
// platform this is, the headset's product name, loading and enabling a VR
// device by name, the head and controller poses, controller buttons, the
// display's frequency and foveation, the system quit confirmation and the
// gyroscope. Components hold it by shared pointer; a desktop without a
// headset still has one (desktop_device_layer.h) that reports what it lacks
// as absent. Main thread only. Engine types stay out: poses are plain data.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class PlatformKind { Android, IOS, Other };

struct DeviceVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A rotation as raw quaternion components; need not be exactly unit length.
struct DeviceQuat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

struct DevicePose {
    DeviceVec3 position;   // metres, in the tracking space (local to the rig)
    DeviceQuat rotation;
    bool tracked = false;  // false: the values are the identity pose and mean nothing
};

// The controllers a headset may report. A Touch controller is the six-degree
// one of the standalone headsets; a tracked remote the three-degree one of
// Gear VR and Oculus Go.
enum class Controller { LeftTouch, RightTouch, LeftTrackedRemote, RightTrackedRemote };

enum class ControllerButton {
    Trigger,   // the primary click
    Back,
    One,       // "Button One" (A on a right Touch controller)
    Touchpad,  // touchpad or thumbstick click, the secondary click
};

// One device load. The system never examines the answer; it is here for logs
// and tests.
struct DeviceLoad {
    std::string name;        // the device asked for ("cardboard", "None")
    bool finished = false;   // the layer has acted on it
    bool succeeded = false;  // meaningful once finished
    bool done() const { return finished; }
};

// The desktop's mouse as a pointer: pixels from the window's top-left corner.
struct PointerState {
    float x = 0.0f;
    float y = 0.0f;
    bool left = false;
    bool right = false;
    bool middle = false;
};

class DeviceLayer {
public:
    virtual ~DeviceLayer() = default;

    virtual PlatformKind platform_kind() const = 0;
    // The headset's product name ("Oculus Go", "Oculus Quest 2"...); empty
    // when there is no headset.
    virtual std::string headset_product_name() const = 0;

    // Starts loading the VR device of that name ("cardboard", or "None" for
    // no device). The handle reports done once the layer has acted on it.
    virtual std::shared_ptr<const DeviceLoad> load_device_async(std::string_view name) = 0;
    virtual void set_vr_enabled(bool enabled) = 0;
    virtual bool vr_enabled() const = 0;

    // The head's pose in the tracking space; untracked without a headset.
    virtual DevicePose head_pose() const = 0;

    virtual bool controller_connected(Controller controller) const = 0;
    virtual bool controller_position_tracked(Controller controller) const = 0;
    // The controller's local pose (relative to the rig); untracked when it
    // is not connected.
    virtual DevicePose controller_pose(Controller controller) const = 0;
    // Held this frame; false for a controller that is not connected.
    virtual bool button_held(Controller controller, ControllerButton button) const = 0;
    // The controller in use; absent when none is connected.
    virtual std::optional<Controller> active_controller() const = 0;

    // Whether a headset display exists to set the two values below on.
    virtual bool has_display() const = 0;
    virtual void set_display_frequency(float hertz) = 0;
    // Fixed foveated rendering: 0 off, 1 low, 2 medium, 3 high.
    virtual void set_foveation_level(int level) = 0;

    // The headset system's own "quit the app?" dialog.
    virtual void show_quit_confirmation() = 0;

    virtual bool has_gyroscope() const = 0;
    virtual void set_gyroscope_enabled(bool enabled) = 0;
    // Radians per second about the device's x, y and z axes, bias removed;
    // zero without a gyroscope or while it is disabled.
    virtual DeviceVec3 gyroscope_rate_unbiased() const = 0;

    // The desktop's mouse; absent where there is none (or no window has it).
    virtual std::optional<PointerState> desktop_pointer() const = 0;

    // Refreshes the state above; the app calls it once per frame, before the
    // components read it.
    virtual void poll() {}
};

}  // namespace platform
