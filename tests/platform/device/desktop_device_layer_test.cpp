// The desktop device layer on a machine without a window: it starts SDL's
// game-controller and sensor subsystems itself, reports no headset, and what
// this machine lacks (pads, sensors, a window with the mouse) as absent.
#include <gtest/gtest.h>

#include <SDL.h>

#include "base/log.h"
#include "platform/device/desktop_device_layer.h"
#include "platform/device/screen_orientation.h"

namespace {

using platform::Controller;
using platform::ControllerButton;

TEST(DesktopDeviceLayer, IsADesktopWithoutAHeadset) {
    platform::DesktopDeviceLayer device;
    EXPECT_EQ(device.platform_kind(), platform::PlatformKind::Other);
    EXPECT_EQ(device.headset_product_name(), "");
    EXPECT_FALSE(device.head_pose().tracked);
    EXPECT_FALSE(device.has_display());
    // The left controllers stay unconnected whatever is plugged in. RightTouch is left out of this
    // loop because its connection depends on a game pad, as the next test shows.
    for (Controller c : {Controller::LeftTouch, Controller::LeftTrackedRemote}) {
        EXPECT_FALSE(device.controller_connected(c));
        EXPECT_FALSE(device.button_held(c, ControllerButton::Trigger));
    }
    // These two hold with or without a pad: a pad can make RightTouch connected, but its position
    // and pose still count as untracked.
    EXPECT_FALSE(device.controller_position_tracked(Controller::RightTouch));
    EXPECT_FALSE(device.controller_pose(Controller::RightTouch).tracked);
    EXPECT_FALSE(device.desktop_pointer().has_value());  // no window has the mouse
}

TEST(DesktopDeviceLayer, StartsAndStopsTheSubsystemsItNeedsWhenNobodyElseDid) {
    const Uint32 wanted = SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR;
    // A precondition, not a result: if something else in the process had already started either
    // subsystem, the checks on starting and stopping below would prove nothing.
    ASSERT_EQ(SDL_WasInit(wanted), 0u);
    {
        // The inner block ends the layer's lifetime before the last check, which needs the
        // destructor to have run.
        platform::DesktopDeviceLayer device;
        EXPECT_EQ(SDL_WasInit(wanted), wanted);
        device.poll();
        // What SDL lists is what the layer reports.
        bool pad = false;
        // The expected value comes from SDL itself, so the test passes on machines with and
        // without a pad. A joystick that SDL has no controller mapping for does not count.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) pad = pad || SDL_IsGameController(i);
        EXPECT_EQ(device.controller_connected(Controller::RightTouch), pad);
        EXPECT_EQ(device.active_controller().has_value(), pad);
        if (!pad) {
            EXPECT_FALSE(device.button_held(Controller::RightTouch, ControllerButton::Back));
        }
        bool gyro = false;
        for (int i = 0; i < SDL_NumSensors(); ++i) gyro = gyro || SDL_SensorGetDeviceType(i) == SDL_SENSOR_GYRO;
        EXPECT_EQ(device.has_gyroscope(), gyro);
        // Enabling is requested even where no gyroscope exists. The request must do no harm then,
        // and the rate must read as zero on each axis.
        device.set_gyroscope_enabled(true);
        if (!gyro) {
            const platform::DeviceVec3 rate = device.gyroscope_rate_unbiased();
            EXPECT_EQ(rate.x, 0.0f);
            EXPECT_EQ(rate.y, 0.0f);
            EXPECT_EQ(rate.z, 0.0f);
        }
    }
    EXPECT_EQ(SDL_WasInit(wanted), 0u);
}

TEST(DesktopDeviceLayer, LoadsAndEnablesAsAskedAndLogsWhatItIgnoresOnce) {
    platform::DesktopDeviceLayer device({.product_name = "Oculus Quest"});
    EXPECT_EQ(device.headset_product_name(), "Oculus Quest");
    auto cardboard = device.load_device_async("cardboard");
    // The handle is checked before it is dereferenced. It is already done on return, so a caller
    // that waits for it finishes at once.
    ASSERT_TRUE(cardboard);
    EXPECT_TRUE(cardboard->done());
    EXPECT_TRUE(cardboard->succeeded);
    EXPECT_FALSE(device.load_device_async("daydream")->succeeded);
    device.set_vr_enabled(true);
    EXPECT_TRUE(device.vr_enabled());
    device.set_vr_enabled(false);
    EXPECT_FALSE(device.vr_enabled());

    // Capture starts after the load and VR calls, so nothing they log is counted. The four calls
    // below leave two messages in total, so repeating a request adds no further line.
    base::LogCapture log;
    device.set_display_frequency(72.0f);
    device.set_foveation_level(1);
    device.show_quit_confirmation();
    device.show_quit_confirmation();
    EXPECT_EQ(log.texts().size(), 2u);
}

TEST(DesktopScreenOrientation, IgnoresEveryRequestAndSaysSoOnce) {
    platform::DesktopScreenOrientation orientation;
    // Three different orientations share one message: the notice is given once per object, not
    // once per value.
    base::LogCapture log;
    orientation.set_orientation(platform::Orientation::Portrait);
    orientation.set_orientation(platform::Orientation::LandscapeLeft);
    orientation.set_orientation(platform::Orientation::AutoRotation);
    EXPECT_EQ(log.texts().size(), 1u);
}

}  // namespace
