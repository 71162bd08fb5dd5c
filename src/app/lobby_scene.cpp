// Scene 0, the lobby. ScenesManager, AnalyticsManager, GeneralSettings,
// CardboardSwitcher and SessionSinglton survive later loads (a second lobby's
// copies remove themselves); the other components, the sign-in panels among
// them, live and die with this scene.
#include "app/lobby_scene.h"

#include "app/app_context.h"
#include "app/lobby_sphere.h"
#include "app/player_wiring.h"
#include "app/scene_services.h"
#include "app/view_rig.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/GearVRControls.h"
#include "core/input/GeneralSettings.h"
#include "core/input/Oculus_Check.h"
#include "core/shell/analytics_prefab.h"
#include "core/shell/info_label_prefab.h"
#include "core/story/ScenesManager.h"
#include "engine/world.h"
#include "lobby/DirectoryStructureCreation.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/SessionSinglton.h"
#include "lobby/SignInPanel.h"
#include "lobby/UserLogin.h"
#include "lobby/catalogue/catalogue_prefab.h"

namespace app {

void build_lobby_scene(engine::World& world, AppContext& context) {
    engine::Object& lobby = world.create_object("Lobby");

    world.create_object("ScenesManager").add_component<ScenesManager>();
    world.create_object("DirectoryStructureCreation")
        .add_component<DirectoryStructureCreation>(context.data_folder.path());
    // Before the device check, which takes the settings at its creation.
    world.create_object("GeneralSettings").add_component<GeneralSettings>();
    world.create_object("CardboardSwitcher").add_component<CardboardSwitcher>(view_mode_services(context));
    Oculus_Check& device_check = world.create_object("Oculus_Check").add_component<Oculus_Check>(context.device);
    world.create_object("GearVRControls").add_component<GearVRControls>(context.device);

    InternetConnectionCheck& check = world.create_object("InternetConnectionCheck")
                                         .add_component<InternetConnectionCheck>(connectivity_services(context));
    if (context.probe_address) check.probe_address = *context.probe_address;

    ViewRig view = build_view_rig(world);
    wire_device_check(device_check, build_headset_rig(world, context.device), view.reticle);
    add_gaze_pointer(world, device_check);
    build_lobby_sphere(world, context.resources_folder);
    shell::build_info_label(world, &lobby);
    shell::build_analytics_manager(world, analytics_services(context));

    // The session survives later loads; a second lobby's copy removes itself.
    world.create_object("SessionSinglton").add_component<SessionSinglton>();
    signin::SignInPanelOptions sign_in;
    sign_in.client_url = context.client_lookup_url;
    signin::build_sign_in_panel(world, &lobby, sign_in_services(context), sign_in);
    // The story bar, preview and catalogue. Sign-in hands its story ids to
    // Story3DListing::ins and fills `domain`; the download session fills the
    // hooks (until then they are logged no-ops).
    catalogue::CatalogueServices stories;
    stories.http = context.http;
    stories.domain = [] {
        const UserLogin* login = UserLogin::ins.get();
        return login != nullptr ? login->domain : std::string{};
    };
    stories.certificate_handler = certificate_handler_factory(context.settings);
    stories.persistent_data_path = context.data_folder.path();
    catalogue::DownloadSessionHooks downloads;
    downloads.online = [] { return InternetConnectionCheck::Last_Decision(); };
    downloads.close_curtains = &close_curtains;
    catalogue::build_lobby_story_ui(world, &lobby, std::move(stories), std::move(downloads));
}

}  // namespace app
