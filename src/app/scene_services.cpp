// Component services from the app context.
#include "app/scene_services.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string_view>

#include "base/log.h"
#include "core/input/GazeProtocol.h"
#include "core/input/Oculus_Check.h"
#include "core/media/ZarnGifExtractor.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/shell/FPS_Limiter.h"
#include "core/shell/InfoLabel.h"
#include "core/shell/PermissionManager.h"
#include "core/shell/PlatformCheck.h"
#include "core/shell/To_Lobby.h"
#include "core/story/ScenesManager.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/StoriesVerticalBar.h"
#include "lobby/catalogue/Story3DListing.h"
#include "core/story/story_xml_reader.h"
#include "lobby/DNS_Resolver.h"
#include "lobby/MediaDownload.h"
#include "lobby/MediaExtraction.h"
#include "lobby/StoryDownloadingManager.h"
#include "lobby/catalogue/HorizontalThumbPreview.h"
#include "lobby/catalogue/StoryPreviewPanel.h"
#include "platform/archive/zip_extractor.h"
#include "engine/collider.h"
#include "engine/world.h"

namespace app {

// The HTTP and reachability handles are fixed when this is built, while the session flags and the
// buttons are read anew at each call, so the result stays usable across scene changes.
connectivity::ConnectivityServices connectivity_services(const AppContext& context) {
    connectivity::ConnectivityServices services;
    services.http = context.http;
    services.offline_logged_in = [] {
        const ScenesManager* session = ScenesManager::ins.get();
        return session != nullptr && session->offline_logged_in;
    };
    services.cellular_already_presented = [] {
        const ScenesManager* session = ScenesManager::ins.get();
        return session != nullptr && session->cellular_already_presented;
    };
    // The mark lives in the session component. Without one it is not stored, and the query above
    // goes on answering false.
    services.set_cellular_already_presented = [] {
        if (ScenesManager* session = ScenesManager::ins.get()) session->cellular_already_presented = true;
    };
    services.reachability = context.reachability;
    // Null when there is no download session or when the session has no such button; callers have
    // to accept both.
    services.download_button = []() -> engine::Object* {
        const StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
        return session ? session->download_button.get() : nullptr;
    };
    services.play_button = []() -> engine::Object* {
        const StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
        return session ? session->play_button.get() : nullptr;
    };
    // Points into the live login component, which owns the view, so the pointer must not be kept
    // beyond the login's life.
    services.sign_in = []() -> connectivity::SignInView* {
        UserLogin* login = UserLogin::ins.get();
        return login ? &login->sign_in_view() : nullptr;
    };
    return services;
}

namespace {

// The lobby's controls join their gaze action behind a pending one and start
// the fill; false when the scene has no reticle.
bool join_reticle_action(std::function<void()> action) {
    return gaze::place(gaze::Placement::Append, Callback_Delegate::unbound(std::move(action)));
}

// Drops whatever action is pending, including one that another control placed, and not only the
// caller's own. The action goes before the fill shrinks, so none is left to run by then.
void clear_reticle_action() {
    ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get();
    if (reticle == nullptr) return;
    reticle->callback_delegate = nullptr;
    reticle->Shrink();
}

// Kept in a function's static rather than in a component, so the list outlives the scene that
// received it.
std::vector<std::string>& story_ids() {
    static std::vector<std::string> ids;
    return ids;
}
}  // namespace

// This refers to the live list, not to a copy: the next sign-in result replaces its contents under
// the caller.
const std::vector<std::string>& last_story_ids() { return story_ids(); }

signin::SignInServices sign_in_services(const AppContext& context) {
    signin::SignInServices services;
    services.http = context.http;
    services.settings = context.settings;
    services.credentials = context.credentials;
    services.certificate_handler = certificate_handler_factory(context.settings);
    services.data_folder = context.data_folder.path();
    services.info_label = [](const std::string& text, float seconds, engine::Color color) {
        if (InfoLabel* label = InfoLabel::ins.get()) label->Activate_Info_Label(text, seconds, color);
    };
    services.analytics_signed_in = [](const std::string& user_id, const std::string& domain) {
        AnalyticsManager* analytics = AnalyticsManager::ins.get();
        if (analytics == nullptr) return;
        // User and domain are stored first, so that the session id and the upload started below
        // already belong to the new user.
        analytics->user_guid = user_id;
        analytics->current_domain = domain;
        // An id that exists is kept, so signing in again does not split a running session in two.
        if (analytics->session_id.empty()) analytics->Generate_Session_ID();
        // Runs only when an earlier session has left a file name behind; an empty name means
        // nothing to send.
        if (!analytics->last_session_filename.empty()) analytics->Upload_Analytics(analytics->last_session_filename, false);
    };
    services.offline_logged_in = [] {
        const ScenesManager* session = ScenesManager::ins.get();
        return session != nullptr && session->offline_logged_in;
    };
    services.set_offline_logged_in = [](bool on) {
        if (ScenesManager* session = ScenesManager::ins.get()) session->offline_logged_in = on;
    };
    services.clear_last_opened_guid = [] {
        if (ScenesManager* session = ScenesManager::ins.get()) session->last_opened_guid.clear();
    };
    // The signed-in story list goes to the lobby's catalogue.
    services.stories_check = [](const std::vector<std::string>& ids) {
        // Stored before the listing is looked up: when no listing is alive the ids are not lost,
        // and last_story_ids() still gives them.
        story_ids() = ids;
        base::log_debug("stories for the catalogue: " + std::to_string(ids.size()));
        if (Story3DListing* listing = Story3DListing::ins.get()) listing->Stories_Check(ids);
    };
    // The two bars are looked up separately, because either may be present without the other.
    services.clear_story_bars = [] {
        if (StoriesHorizontalBar* bar = StoriesHorizontalBar::ins.get()) bar->Clear_The_Bar();
        if (StoriesVerticalBar* bar = StoriesVerticalBar::ins.get()) bar->Clear_The_Bar();
    };
    services.cancel_downloading = [] {
        if (StoryDownloadingManager* session = StoryDownloadingManager::ins.get()) session->Cancel_Downloading();
    };
    services.is_oculus_go = [] {
        const Oculus_Check* check = Oculus_Check::ins.get();
        return check != nullptr && check->is_oculus_go;
    };
    // The sign-in's hook returns nothing, so a missing reticle goes unnoticed here;
    // chooser_hooks() passes the result on instead.
    services.gaze_append = [](std::function<void()> action) { join_reticle_action(std::move(action)); };
    services.gaze_clear = &clear_reticle_action;
    return services;
}

analytics::AnalyticsServices analytics_services(const AppContext& context) {
    analytics::AnalyticsServices services;
    services.data_folder = context.data_folder;
    services.http = context.http;
    services.certificate_handler = certificate_handler_factory(context.settings);
    // This is the function itself, not its present result, so connectivity is asked for at each
    // use.
    services.connected = &InternetConnectionCheck::Last_Decision;
    return services;
}

ViewModeServices view_mode_services(const AppContext& context) {
    ViewModeServices services;
    services.device = context.device;
    services.orientation = context.orientation;
    services.add_action = [](const std::string& action, const std::string& identifier, const std::string& hotspot_id,
                             const std::string& identifier_answer, const std::string& answer) {
        if (AnalyticsManager* recorder = AnalyticsManager::ins.get())
            recorder->Add_Action(action, identifier, hotspot_id, identifier_answer, answer);
    };
    services.currently_opened_story_guid = [] {
        // The download session's open story; a story opened straight from the
        // command line has only the story session's.
        const StoryDownloadingManager* downloads = StoryDownloadingManager::ins.get();
        // The download session wins whenever it names a story. With "A1" there and "B2" in the
        // story session the result is "A1"; with an empty string there it is "B2"; with neither
        // session it is empty.
        if (downloads != nullptr && !downloads->currently_opened_story_guid.empty())
            return downloads->currently_opened_story_guid;
        const ScenesManager* session = ScenesManager::ins.get();
        return session != nullptr ? session->last_opened_guid : std::string();
    };
    return services;
}

// Needs no context, as the callbacks reach live components only. update_services() takes its gaze
// pair from here, so both append to and clear the same reticle.
keyboard::KeyboardServices keyboard_services() {
    keyboard::KeyboardServices services;
    // The keys and fields answer the gaze where the pointer that acts may
    // dwell (the gaze in a view that follows the head); a mouse click or a tap
    // on the desktop's flat view, where no fill can ever run, types and
    // selects by itself instead of doing nothing.
    services.use_gaze = [] { return Oculus_Check::gaze_mode_on() && gaze::may_dwell_now(); };
    services.gaze_append = [](std::function<void()> action) { join_reticle_action(std::move(action)); };
    services.gaze_clear = &clear_reticle_action;
    return services;
}

server_settings::ResetServices reset_services(const AppContext& context) {
    server_settings::ResetServices services;
    services.settings = context.settings;
    services.credentials = context.credentials;
    services.data_folder = context.data_folder.path();
    // Nothing may write into p while it is wiped: the sign-in, the download
    // and the extraction worker, which is joined.
    services.stop_writers = [] {
        if (UserLogin* login = UserLogin::ins.get()) login->Cancel_Sign_In();
        if (StoryDownloadingManager* session = StoryDownloadingManager::ins.get()) {
            session->Cancel_Downloading();
            // The worker is reached through the download session and is stopped after the download
            // has been cancelled. Joining it can hold the caller until the worker has ended.
            if (MediaExtraction* extraction = session->media_extraction.get()) extraction->Stop_Worker();
        }
    };
    return services;
}

// The panels are looked up when an action runs, so the table may be built before they exist and
// may outlive them.
story_panel::StoryPanelActions story_panel_actions() {
    story_panel::StoryPanelActions actions;
    actions.play = [] {
        if (StoryPreviewPanel* preview = StoryPreviewPanel::ins.get()) preview->Call_Back_Function_Play();
    };
    actions.right_arrow = [] {
        if (HorizontalThumbPreview* strip = HorizontalThumbPreview::ins.get()) strip->Right_Arrow_Action();
    };
    actions.left_arrow = [] {
        if (HorizontalThumbPreview* strip = HorizontalThumbPreview::ins.get()) strip->Left_Arrow_Action();
    };
    actions.start_download = [] {
        StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
        if (session == nullptr) return;
        // The list is emptied before the download starts, so videos chosen for an earlier one are
        // not carried into it.
        session->videos_to_download.clear();
        if (MediaDownload* download = session->media_download.get()) download->Start_Download();
    };
    actions.delete_story = [] {
        if (StoryDownloadingManager* session = StoryDownloadingManager::ins.get()) session->Delete_Story();
    };
    actions.cancel_downloading = [] {
        if (StoryDownloadingManager* session = StoryDownloadingManager::ins.get()) session->Cancel_Downloading();
    };
    actions.open_close_delete_confirm_panel = [] {
        if (StoryDownloadingManager* session = StoryDownloadingManager::ins.get())
            session->Open_Close_Delete_Confirm_Panel();
    };
    actions.close_popup = [] {
        if (StoryPopuper* popup = StoryPopuper::ins.get()) popup->Call_Back_Function();
    };
    return actions;
}

// Can be called again on the same panel: buttons that already have the component are left alone.
void add_story_panel_controller_actions(engine::Object& story_ui) {
    // Names are compared whole and with their capitals: "Download" matches, "download" does not.
    // Renaming a button in the scene without changing this list leaves it without a controller
    // action, and no message says so.
    static constexpr std::string_view kNames[] = {"Play",     "R_Arrow",   "L_Arrow",            "Download", "DeleteBtn",
                                                  "Cancel_Downloading", "CancelBtn", "Delete", "Close"};
    // All buttons share one constant table, and their components keep it alive after this function
    // has returned.
    auto actions = std::make_shared<const story_panel::StoryPanelActions>(story_panel_actions());
    // The buttons take the pointer through their colliders; a name on an
    // object without one (a caption) is nothing a controller ray can hit.
    for (engine::Collider* collider : story_ui.get_components_in_children<engine::Collider>(true)) {
        engine::Object& button = collider->object();
        // Also covers an object with several colliders, which turns up once for each of them but
        // must get a single component.
        if (button.get_component<OculusGoViewPanel>() != nullptr) continue;
        if (std::find(std::begin(kNames), std::end(kNames), button.name()) == std::end(kNames)) continue;
        button.add_component<OculusGoViewPanel>(actions);
    }
}

story_update::UpdateServices update_services(const AppContext& context) {
    story_update::UpdateServices services;
    services.http = context.http;
    services.certificate_handler = certificate_handler_factory(context.settings);
    services.data_folder = context.data_folder.path();
    services.connected = &InternetConnectionCheck::Last_Decision;
    // Text that cannot be read gives nullopt. A readable story without a matching scene gives a
    // document with an empty thumbnail address, so the two cases stay apart.
    services.read_document = [](const std::string& text) -> std::optional<story_update::StoryDocument> {
        auto tree = story_xml::read_story_bytes(text);
        if (!tree.ok() || !*tree) return std::nullopt;
        story_update::StoryDocument document;
        const auto& story = (*tree)->_story;
        // With scene ids 3, 5, 5 and a start of 5, the third scene decides. If it has no thumbnail
        // address the result is empty, even when the second scene had one, because each match
        // overwrites the last.
        if (story && story->_sceneList) {
            // The last scene with the starting id names the thumbnail.
            for (const auto& scene : story->_sceneList->scene_List)
                if (scene && scene->id == story->startingMedia) document.thumbnail_url = scene->downloadThumbURL.value_or("");
        }
        return document;
    };
    // The document is read before the session is touched, so a file that cannot be read leaves the
    // old scenes in place.
    services.rebuild_session = [](const std::string& story_xml_path) {
        ScenesManager* session = ScenesManager::ins.get();
        if (session == nullptr) return;
        auto tree = Export::Load_Xml(story_xml_path);
        if (!tree.ok()) {
            base::log_warning("updated story not read: " + tree.error().describe());
            return;
        }
        // Cleared before the new scenes are gathered, so that none of the old document's remain
        // among them. The starting scene's index is extracted last, once the list is complete.
        session->scenes.clear();
        session->Get_All_Scenes(*tree);
        session->Extract_Scene_Index_By_ID((*tree)->_story->startingMedia);
    };
    services.info_label = [](const std::string& text, float seconds, engine::Color color) {
        if (InfoLabel* label = InfoLabel::ins.get()) label->Activate_Info_Label(text, seconds, color);
    };
    // Without a device check the answer is false, and the standalone question is then not asked at
    // all.
    services.gaze_headset = [] { return Oculus_Check::ins.get() != nullptr && !Oculus_Check::standalone_headset(); };
    const keyboard::KeyboardServices gaze = keyboard_services();
    services.gaze_append = gaze.gaze_append;
    services.gaze_clear = gaze.gaze_clear;
    return services;
}

std::shared_ptr<downloads::DownloadServices> download_services(const AppContext& context) {
    auto services = std::make_shared<downloads::DownloadServices>();
    services->http = context.http;
    services->settings = context.settings;
    services->extractor = std::make_shared<platform::ZipExtractor>();
    services->data_folder = context.data_folder;
    services->certificate_handler = certificate_handler_factory(context.settings);
    // Reads the live check's own flag, where the analytics and update services use Last_Decision.
    // Without a check the downloads count as offline.
    services->connected = [] {
        const InternetConnectionCheck* check = InternetConnectionCheck::ins.get();
        return check != nullptr && check->connected;
    };
    services->current_domain = [] {
        const UserLogin* login = UserLogin::ins.get();
        return login ? login->current_domain : std::string();
    };
    // Left unset when the platform has no resolver, so users must test it before calling. The
    // lambda holds a share of the resolver, which keeps the reference it passes on valid.
    if (std::shared_ptr<platform::HostResolver> resolver = context.host_resolver) {
        services->host_to_ip = [resolver](std::string_view host) { return DNS_Resolver::HostName2IP(host, *resolver); };
    }
    services->info_label = [](const std::string& text, float seconds, engine::Color color) {
        if (InfoLabel* label = InfoLabel::ins.get()) label->Activate_Info_Label(text, seconds, color);
    };
    // The story's id is always recorded under the fixed identifier "STORY_GUID"; callers give only
    // the action and the id.
    services->add_action = [](const std::string& action, const std::string& story_id) {
        if (AnalyticsManager* recorder = AnalyticsManager::ins.get()) recorder->Add_Action(action, "STORY_GUID", story_id);
    };
    services->start_gif_extraction = [] {
        if (ZarnGifExtractor* gifs = ZarnGifExtractor::ins.get()) {
            // A failed start is logged and goes no further: the hook returns nothing, so the
            // caller carries on as if it had worked.
            if (base::Status started = gifs->Start_Gif_Extraction(); !started.ok())
                base::log_warning("GIF frames not prepared: " + started.error().describe());
        }
    };
    // Only the presence of the component counts here; none of its flags are read.
    services->device_check_or_android = [] { return Oculus_Check::ins.get() != nullptr; };
    return services;
}

// Unlike the sign-in's hook, gaze_append returns whether the action was placed, so the chooser can
// react when there is no reticle.
downloads::ChooserHooks chooser_hooks() {
    downloads::ChooserHooks hooks;
    hooks.is_oculus_go = [] {
        const Oculus_Check* check = Oculus_Check::ins.get();
        return check != nullptr && check->is_oculus_go;
    };
    hooks.gaze_append = [](std::function<void()> action) { return join_reticle_action(std::move(action)); };
    return hooks;
}

// Copies the addresses out of the story tree, so the result does not need `document` afterwards.
// Missing parts are not errors; they leave empty strings and lists.
downloads::StoryDownloadDocument download_document(const Export& document) {
    downloads::StoryDownloadDocument out;
    // An absent value and an empty one both come out as an empty string, so the difference is lost
    // from here on.
    const auto text = [](const story_text& value) { return value.value_or(std::string()); };
    const std::shared_ptr<story> record = document._story;
    if (!record) return out;
    if (const auto& res = record->_available_Resolutions) {
        out.zip_images = text(res->zip_images);
        out.zip_720 = text(res->zip_720);
        out.zip_1080 = text(res->zip_1080);
        out.zip_1440 = text(res->zip_1440);
        out.zip_2160 = text(res->zip_2160);
    }
    out.zip_novideos = text(record->zip_novideos);
    if (record->_sceneList) {
        for (const auto& item : record->_sceneList->scene_List) {
            // Each scene gets an entry, even a null one or one without files, so positions match
            // the story's scene list. A list of a scene with files, a null and a scene without
            // files gives three entries whose has_files is true, false, false.
            downloads::StoryDownloadDocument::SceneVideos videos;
            if (item && item->_files) {
                // Tells a scene that has a file record with empty addresses from one that has no
                // record at all.
                videos.has_files = true;
                videos.file_720 = text(item->_files->file_720);
                videos.file_1080 = text(item->_files->file_1080);
                videos.file_1440 = text(item->_files->file_1440);
                videos.file_2160 = text(item->_files->file_2160);
            }
            out.scenes.push_back(std::move(videos));
        }
    }
    // Here entries without an address are skipped instead of kept as blanks, so positions in this
    // list do not match the story's media list.
    if (record->_mediaList) {
        for (const auto& item : record->_mediaList->media_List)
            if (item && item->downloadURL) out.media_download_urls.push_back(*item->downloadURL);
    }
    return out;
}

// Call it once per world: nothing here looks for existing objects, and a second call would add a
// second set.
void add_app_shell(engine::World& world, const AppContext& context) {
    world.create_object("PlatformCheck").add_component<PlatformCheck>(context.keep_screen_awake);
    world.create_object("PermissionManager").add_component<PermissionManager>(context.permissions);
    world.create_object("FPS_Limiter").add_component<FPS_Limiter>();
    // The lobby's Escape quits as the desktop's quit does: the story's events are sent first.
    QuitServices quit;
    quit.device = context.device;
    quit.connected = &InternetConnectionCheck::Last_Decision;
    // A set of analytics services is built just to read its upload timeout, so the quit and the
    // uploads work with the same limit. The duration becomes float seconds: 1500 ms gives 1.5.
    quit.upload_timeout_seconds =
        std::chrono::duration<float>(analytics_services(context).upload_timeout).count();
    // `quit` is moved into the component, so everything in it has to be set before this line.
    world.create_object("To_Lobby").add_component<To_Lobby>(context.device, std::move(quit));
}

}  // namespace app
