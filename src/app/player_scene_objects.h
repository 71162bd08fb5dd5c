// The objects of the player scene that the player driver, the navigation
// panels and the fader are given: buttons, panels, the time slider and its
// marker, the video player's object, the curtain. Layout numbers are the
// scene's own; drawing them is the renderer's.
#pragma once

#include <functional>
#include <memory>

#include "engine/material.h"
#include "engine/object.h"
#include "platform/audio/audio_output.h"
#include "platform/video/video_player.h"

namespace engine {
class World;
}
class Offline_Player_Manager;
class ZarnMeshSplitter;

namespace app {

// What the scene's assembly wires the driver to: the image sphere's splitter
// and the video sphere's material, whose main texture is the video frame.
struct PlayerDriver {
    Offline_Player_Manager& opm;
    ZarnMeshSplitter& image_sphere;
    engine::MaterialHandle video_material;
};

// Builds the driver with every object it is given (the image and video
// spheres with their meshes among them), its navigation panels and the
// scene's fader. The video player is `make_video_player`'s when it is set,
// else the FFmpeg player on `audio` (null: videos play silent). `follower`
// is the view rig's head follower, which the navigation panels hang from in
// an image scene (null: an object of its own that follows nothing).
PlayerDriver build_player_driver(
    engine::World& world, platform::AudioOutput* audio,
    const std::function<std::unique_ptr<platform::VideoPlayer>()>& make_video_player = {},
    engine::Object* follower = nullptr);

}  // namespace app
