// The quit that uploads the story's analytics first.
#include "core/shell/AnalyticsQuit.h"

#include "core/shell/AnalyticsManager.h"
#include "engine/world.h"

namespace {
// Past the upload's own time-out, so a request that ends on time always wins.
constexpr float kTimeOutMarginSeconds = 1.0f;
}  // namespace

bool AnalyticsQuit::start(engine::World& world, bool headset) {
    if (quitting_) return false;
    AnalyticsManager* analytics = AnalyticsManager::ins.get();
    const bool online = services_.connected && services_.connected();
    if (!analytics || analytics->story_guid.empty() || !online) {
        quit_now(world, headset);
        return false;
    }
    quitting_ = true;
    headset_ = headset;
    // The recorder quits when the upload ends (the headset dialog where it has one).
    analytics->Upload_Analytics(analytics->story_guid, true);
    return true;
}

float AnalyticsQuit::time_out_seconds() const { return services_.upload_timeout_seconds + kTimeOutMarginSeconds; }

void AnalyticsQuit::time_out(engine::World& world) {
    if (!quitting_) return;
    const AnalyticsManager* analytics = AnalyticsManager::ins.get();
    if (analytics && analytics->uploads_in_flight() == 0) return;  // it ended and quit already
    quit_now(world, headset_);
}

void AnalyticsQuit::quit_now(engine::World& world, bool headset) {
    if (headset && services_.device) {
        services_.device->show_quit_confirmation();
        return;
    }
    world.request_quit();
}
