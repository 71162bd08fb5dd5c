// Scene 0, the lobby: sign-in, story list, preview, downloads and settings
// will be assembled here; for now the scene holds only its root object.
#include "app/lobby_scene.h"

#include "engine/world.h"

namespace app {

void build_lobby_scene(engine::World& world) { world.create_object("Lobby"); }

}  // namespace app
