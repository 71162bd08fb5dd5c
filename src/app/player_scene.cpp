// Scene 1, the player. The story session is not built here: it came with the
// lobby and survives. Both scenes hold an analytics recorder; behind a lobby
// this copy removes itself. The driver's objects are in player_scene_objects.
#include "app/player_scene.h"

#include "app/app_context.h"
#include "app/player_scene_objects.h"
#include "app/scene_services.h"
#include "app/view_rig.h"
#include "core/input/Oculus_Check.h"
#include "core/shell/analytics_prefab.h"
#include "core/shell/notification_prefab.h"
#include "engine/world.h"

namespace app {

void build_player_scene(engine::World& world, AppContext& context) {
    engine::Object& player = world.create_object("Player");

    world.create_object("Oculus_Check").add_component<Oculus_Check>();
    build_view_rig(world);
    // The scene's panel (no owning hotspot): it becomes Notify::ins. Its icons
    // come with the player's art, which has not landed.
    shell::build_notification_panel(world, &player, shell::NotificationIcons{});
    shell::build_analytics_manager(world, analytics_services(context));
    build_player_driver(world, context.audio.get());
}

}  // namespace app
