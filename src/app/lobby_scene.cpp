// Scene 0, the lobby. ScenesManager, AnalyticsManager, GeneralSettings,
// CardboardSwitcher and SessionSinglton survive later loads (a second lobby's
// copies remove themselves); the other components, the sign-in panels among
// them, live and die with this scene.
#include "app/lobby_scene.h"

#include "app/app_context.h"
#include "app/lobby_sphere.h"
#include "app/lobby_ui.h"
#include "app/player_wiring.h"
#include "app/scene_services.h"
#include "app/view_rig.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/GearVRControls.h"
#include "core/input/GeneralSettings.h"
#include "core/input/Oculus_Check.h"
#include "core/shell/analytics_prefab.h"
#include "core/media/ZarnGifExtractor.h"
#include "core/shell/info_label_prefab.h"
#include "core/story/ScenesManager.h"
#include "engine/world.h"
#include "lobby/DirectoryStructureCreation.h"
#include "lobby/MediaDownload.h"
#include "lobby/MediaExtraction.h"
#include "lobby/ResolutionChooserPanel.h"
#include "lobby/StoryDownloadingManager.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/SessionSinglton.h"
#include "lobby/ServerSettingsPanel.h"
#include "lobby/SignInPanel.h"
#include "lobby/UserLogin.h"
#include "lobby/catalogue/catalogue_prefab.h"
#include "lobby/UpdateStory.h"
#include "lobby/VirtualKeyboard.h"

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
    add_app_shell(world, context);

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
    signin::SignInPanel panel = signin::build_sign_in_panel(world, &lobby, sign_in_services(context), sign_in);
    keyboard::build_virtual_keyboard(world, panel, std::make_shared<const keyboard::KeyboardServices>(keyboard_services()));
    server_settings::build_server_settings_panel(world, panel, reset_services(context), {});
    // Moves onto the download session's object once that lands.
    engine::Object& updates = world.create_object("StoryUpdates", &lobby);
    updates.add_component<UpdateStory>(update_services(context));
    updates.add_component<XML_Download>(update_services(context));
    // The download session on one object; the preview panel's controls are
    // handed to it when the preview lands.
    engine::Object& download_session = world.create_object("StoryDownloadingManager", &lobby);
    download_session.add_component<StoryDownloadingManager>(download_services(context));
    download_session.add_component<MediaDownload>();
    download_session.add_component<MediaExtraction>();
    downloads::build_resolution_chooser(world, &lobby, chooser_hooks());
    ZarnGifExtractor& gifs =
        world.create_object("ZarnGifExtractor", &lobby).add_component<ZarnGifExtractor>(context.data_folder.path());
    gifs.currently_downloading_story_guid = [] {
        const StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
        return session ? session->currently_downloading_story_guid : std::string();
    };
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
    // After the sign-in panel, so its first probe (at start) decides after
    // UserLogin has shown the online panel: offline, the offline panel
    // replaces it instead of both showing.
    InternetConnectionCheck& check = world.create_object("InternetConnectionCheck")
                                         .add_component<InternetConnectionCheck>(connectivity_services(context));
    if (context.probe_address) check.probe_address = *context.probe_address;
    build_lobby_ui(world, lobby, context);
}

}  // namespace app
