// Scene 0, the lobby. ScenesManager and AnalyticsManager survive later loads
// (a second lobby's copies remove themselves); the other components live and
// die with this scene.
#include "app/lobby_scene.h"

#include "app/app_context.h"
#include "app/lobby_sphere.h"
#include "app/scene_services.h"
#include "app/view_rig.h"
#include "core/input/Oculus_Check.h"
#include "core/shell/analytics_prefab.h"
#include "core/shell/info_label_prefab.h"
#include "core/story/ScenesManager.h"
#include "engine/world.h"
#include "lobby/DirectoryStructureCreation.h"
#include "lobby/InternetConnectionCheck.h"

namespace app {

void build_lobby_scene(engine::World& world, AppContext& context) {
    engine::Object& lobby = world.create_object("Lobby");

    world.create_object("ScenesManager").add_component<ScenesManager>();
    world.create_object("DirectoryStructureCreation")
        .add_component<DirectoryStructureCreation>(context.data_folder.path());
    world.create_object("Oculus_Check").add_component<Oculus_Check>();

    InternetConnectionCheck& check = world.create_object("InternetConnectionCheck")
                                         .add_component<InternetConnectionCheck>(connectivity_services(context));
    if (context.probe_address) check.probe_address = *context.probe_address;

    build_view_rig(world);
    build_lobby_sphere(world, context.resources_folder);
    shell::build_info_label(world, &lobby);
    shell::build_analytics_manager(world, analytics_services(context));
}

}  // namespace app
