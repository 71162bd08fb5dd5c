// Scene 0, the lobby. ScenesManager, AnalyticsManager, GeneralSettings,
// CardboardSwitcher and SessionSinglton survive later loads (a second lobby's
// copies remove themselves); the other components, the sign-in panels among
// them, live and die with this scene.
#include "app/lobby_scene.h"

#include "app/app_context.h"
#include "app/loading_curtain.h"
#include "app/lobby_download_wiring.h"
#include "app/lobby_sphere.h"
#include "app/lobby_ui.h"
#include "app/player_wiring.h"
#include "app/scene_services.h"
#include "app/view_rig.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/GearVRControls.h"
#include "engine/canvas.h"
#include "engine/rect_transform.h"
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
#include "lobby/catalogue/preview_download_controls.h"
#include "lobby/UpdateStory.h"
#include "lobby/VirtualKeyboard.h"

namespace app {

namespace {
constexpr int kChooserSortingOrder = 10;
}  // namespace

void build_lobby_scene(engine::World& world, AppContext& context) {
    engine::Object& lobby = world.create_object("Lobby");
    // The lobby's canvas rect from the start: the panels built under it
    // stretch over it (build_lobby_ui makes it the canvas).
    lobby.add_component<engine::RectTransform>().set_size({kLobbyLayoutWidth, kLobbyLayoutHeight});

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
    const HeadsetRig headset = build_headset_rig(world, context.device);
    wire_device_check(device_check, headset, view.reticle);
    add_gaze_pointer(world, context.device, &device_check);
    build_lobby_sphere(world, context.resources_folder);
    shell::build_info_label(world, &lobby);
    shell::build_analytics_manager(world, analytics_services(context));
    // The lobby's curtain: it opens the lobby's view, closes over Play, and
    // tells the next player scene that it is a first entry.
    build_loading_fader(world);

    // The session survives later loads; a second lobby's copy removes itself.
    world.create_object("SessionSinglton").add_component<SessionSinglton>();
    signin::SignInPanelOptions sign_in;
    sign_in.client_url = context.client_lookup_url;
    signin::SignInPanel panel = signin::build_sign_in_panel(world, &lobby, sign_in_services(context), sign_in);
    const keyboard::VirtualKeyboard keys =
        keyboard::build_virtual_keyboard(world, panel, std::make_shared<const keyboard::KeyboardServices>(keyboard_services()));
    // The controller ray highlights a key in the keyboard's own highlight.
    if (keys.keys != nullptr)
        for (OculusController* ray : headset.oculus_cam.get_components_in_children<OculusController>(true))
            ray->letter_highlit_color = keys.keys->letter_highlit_color;
    server_settings::build_server_settings_panel(world, panel, reset_services(context), {});
    // The download session on one object, with the story updates and the
    // document re-fetch after an extraction beside it; the preview's controls
    // are handed to it once the story UI is built.
    engine::Object& download_session = world.create_object("StoryDownloadingManager", &lobby);
    std::shared_ptr<downloads::DownloadServices> session_services = download_services(context);
    wire_session_services(*session_services);
    StoryDownloadingManager& session = download_session.add_component<StoryDownloadingManager>(session_services);
    download_session.add_component<MediaDownload>();
    download_session.add_component<MediaExtraction>();
    story_update::UpdateServices updates = update_services(context);
    updates.session = update_session();
    engine::Weak<UpdateStory> update_story = download_session.add_component<UpdateStory>(updates);
    engine::Weak<XML_Download> xml_download = download_session.add_component<XML_Download>(updates);
    session_services->xml_download = [xml_download] {
        if (XML_Download* fetch = xml_download.get()) fetch->Download_New_Story_Xml();
    };
    session_services->update_story_xml = [update_story] {
        if (UpdateStory* fetch = update_story.get()) fetch->Download_New_Story_Xml(true);
    };
    // Its own canvas, drawn over the story canvas: the chooser opens over the preview.
    DownloadRessolutionSwitch& chooser = downloads::build_resolution_chooser(world, &lobby, chooser_hooks());
    engine::Canvas& chooser_canvas = chooser.object().add_component<engine::Canvas>();
    use_lobby_scaling(chooser_canvas);
    chooser_canvas.sorting_order = kChooserSortingOrder;
    ZarnGifExtractor& gifs =
        world.create_object("ZarnGifExtractor", &lobby).add_component<ZarnGifExtractor>(context.data_folder.path());
    gifs.currently_downloading_story_guid = [] {
        const StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
        return session ? session->currently_downloading_story_guid : std::string();
    };
    // The story bar, preview and catalogue. Sign-in hands its story ids to
    // Story3DListing::ins and fills `domain`; the preview's download controls
    // reach the session through its hooks.
    catalogue::CatalogueServices stories;
    stories.http = context.http;
    stories.domain = [] {
        const UserLogin* login = UserLogin::ins.get();
        return login != nullptr ? login->domain : std::string{};
    };
    stories.certificate_handler = certificate_handler_factory(context.settings);
    stories.persistent_data_path = context.data_folder.path();
    catalogue::DownloadSessionHooks downloads = preview_download_hooks();
    downloads.check_for_update = [update_story] {
        if (UpdateStory* check = update_story.get()) check->Check_For_Avaiable_Update();
    };
    downloads.update_story = [update_story] {
        if (UpdateStory* update = update_story.get()) update->Update_Story();
    };
    downloads.update_gaze_enter = [update_story] {
        if (UpdateStory* update = update_story.get()) update->On_Enter();
    };
    downloads.update_gaze_exit = [update_story] {
        if (UpdateStory* update = update_story.get()) update->On_Exit();
    };
    catalogue::LobbyUi story_ui = catalogue::build_lobby_story_ui(world, &lobby, std::move(stories), std::move(downloads));
    give_controls_to_session(story_ui.controls, session);
    // The headset controller presses the preview's buttons by their names.
    add_story_panel_controller_actions(story_ui.canvas);
    // After the sign-in panel, so its first probe (at start) decides after
    // UserLogin has shown the online panel: offline, the offline panel
    // replaces it instead of both showing.
    InternetConnectionCheck& check = world.create_object("InternetConnectionCheck")
                                         .add_component<InternetConnectionCheck>(connectivity_services(context));
    if (context.probe_address) check.probe_address = *context.probe_address;
    build_lobby_ui(world, lobby, context);
}

}  // namespace app
