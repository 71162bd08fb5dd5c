// The builder of scene 1, the player, loaded again for every story scene:
// device check, the VR and panorama rigs with the camera choice, the headset
// rig, back buttons, the scene's notification panel, analytics recorder, the
// player driver with its image and video spheres, navigation and fader, the
// misc sound source, the GIF registry and the hotspots, all wired together
// (player_wiring).
#pragma once

namespace engine {
class World;
}

namespace app {

struct AppContext;

constexpr int kPlayerScene = 1;

// `context` must outlive every build of the scene and the objects it makes.
void build_player_scene(engine::World& world, AppContext& context);

}  // namespace app
