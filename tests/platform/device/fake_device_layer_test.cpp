// The fake device layer records requests in order and answers as scripted,
// so the component tests can rely on it.
#include <gtest/gtest.h>

#include "platform/device/fake_device_layer.h"

namespace {

TEST(FakeDeviceLayer, RecordsRequestsInOrder) {
    platform::FakeDeviceLayer device;
    device.load_device_async("cardboard");
    device.set_vr_enabled(true);
    device.set_display_frequency(72.0f);
    device.set_foveation_level(1);
    device.set_gyroscope_enabled(true);
    device.show_quit_confirmation();
    device.set_vr_enabled(false);
    // The whole list is compared, so a missing, extra or reordered call fails. Arguments become
    // part of the text, and 72.0f is recorded as "72" without decimals.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"load cardboard", "vr on", "frequency 72", "foveation 1",
                                                      "gyro on", "quit dialog", "vr off"}));
    // Filtering by prefix keeps the recorded order, so "vr on" still comes before "vr off".
    EXPECT_EQ(device.calls_starting("vr"), (std::vector<std::string>{"vr on", "vr off"}));
    EXPECT_EQ(device.frequency, 72.0f);
    EXPECT_EQ(device.foveation, 1);
}

TEST(FakeDeviceLayer, TheGyroscopeReportsOnlyWhilePresentAndEnabled) {
    platform::FakeDeviceLayer device;
    // The scripted rate is set first and must stay hidden until both conditions hold: y reads 0
    // with no gyroscope, 0 with one that is not enabled, and 2 once it is enabled.
    device.gyro_rate = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(device.gyroscope_rate_unbiased().y, 0.0f);
    device.gyroscope = true;
    EXPECT_EQ(device.gyroscope_rate_unbiased().y, 0.0f);
    device.set_gyroscope_enabled(true);
    EXPECT_EQ(device.gyroscope_rate_unbiased().y, 2.0f);
}

}  // namespace
