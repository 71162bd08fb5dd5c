// AnalyticsQuit: the app's quit that sends the story's pending analytics
// first, shared by the quit panel's buttons (QuitOculus) and Escape in the
// lobby (To_Lobby). With a recorder, a story and a connection the recorder
// uploads the story's events and quits when the upload ends (the headset's
// quit dialog where it has one); the upload is waited for only up to its
// time-out plus a margin, past which the app quits anyway and the events stay
// in their file for the next upload. Otherwise the app quits at once. It
// holds no timer of its own: the component that owns it schedules the
// time-out and calls time_out().
#pragma once

#include <functional>
#include <memory>

#include "platform/device/device_layer.h"

namespace engine {
class World;
}

struct QuitServices {
    std::shared_ptr<platform::DeviceLayer> device;  // null: no controllers, no quit dialog (the app quits)
    // The connectivity flag last decided in the lobby. Unset: offline.
    std::function<bool()> connected;
    // The analytics upload's time-out (AnalyticsServices::upload_timeout).
    float upload_timeout_seconds = 10.0f;
};

class AnalyticsQuit {
public:
    explicit AnalyticsQuit(QuitServices services = {}) : services_(std::move(services)) {}

    // Starts quitting; `headset` ends in the platform's quit dialog instead
    // of the app quitting. Returns true when an upload was started: the
    // caller then calls time_out() after time_out_seconds(). A second start
    // while one runs does nothing (the first one's path runs to its end).
    bool start(engine::World& world, bool headset);
    // The upload outlived its time-out: quit without it (nothing when it ended).
    void time_out(engine::World& world);
    float time_out_seconds() const;
    bool quitting() const { return quitting_; }

    const QuitServices& services() const { return services_; }

private:
    void quit_now(engine::World& world, bool headset);

    QuitServices services_;
    bool quitting_ = false;
    bool headset_ = false;
};
