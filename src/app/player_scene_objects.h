// The objects of the player scene that the player driver, the navigation
// panels and the fader are given: buttons, panels, the time slider and its
// marker, the video player's object, the curtain. Layout numbers are the
// scene's own; drawing them is the renderer's.
#pragma once

#include <memory>

#include "platform/audio/audio_output.h"
#include "platform/video/video_player.h"

namespace engine {
class World;
}
class Offline_Player_Manager;

namespace app {

// Builds the driver with every object it is given, its navigation panels and
// the scene's fader. `audio` may be null: videos then play silent.
Offline_Player_Manager& build_player_driver(engine::World& world, platform::AudioOutput* audio);

}  // namespace app
