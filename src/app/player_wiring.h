// The player scene's assembly: the driver's seams to the sphere, the hotspot
// creator, the view-mode switcher, the camera rig, the head follower and the
// controllers; the hotspots' services to the driver, the audio pieces and the
// GIF player; the fader's view mode. Everything is reached through the
// components' `ins` at each call, so a scene without one of them runs on.
#pragma once

#include <functional>
#include <optional>

#include "core/shell/LoadingFader.h"
#include "engine/material.h"
#include "engine/object.h"
#include "hotspots/hotspot_services.h"

class Offline_Player_Manager;

namespace app {

struct AppContext;

// What the driver's seams reach that is not a component's `ins`.
struct PlayerSeamTargets {
    engine::MaterialHandle video_material;             // the video sphere's material
    engine::Weak<engine::Object> hotspot_container;    // the parent of the scene's hotspots
    engine::Weak<engine::Object> hotspot_video_controls;  // the creator's video-controls panel
    std::function<void(int width, int height)> reserve_texture_storage;  // unset: nothing is made ahead
};

// Sets every seam of `opm` but the dynamic hotspots' (not built).
void wire_player_seams(Offline_Player_Manager& opm, const PlayerSeamTargets& targets);

// The switcher's view mode as the fader tells it apart; nullopt without a switcher.
std::optional<Fader_View_Mode> fader_view_mode();

// The hotspots' services: the scene media through Offline_Player_Manager::ins,
// clips from the file loader played on sources of the context's audio output,
// GIF icons on the scene's GIF registry, the web panels on the context's web
// view service (none without one); the indicator, the video hotspot's
// controls, analytics and notifications keep their defaults.
hotspots::HotspotServices player_hotspot_services(const AppContext& context);

// Closes the curtain of the live fader (the catalogue's Play); none: nothing.
void close_curtains();

}  // namespace app
