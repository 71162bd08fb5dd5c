/*
 * Decides which preview controls are visible for the opened story and carries out its deletion on
 * disk. Opening a story records its id, then either hands the whole job to the `preview_opened`
 * hook or picks one of four layouts from the download state and the folders on disk. Those layouts
 * all end in one function that switches the scene objects. Starting and cancelling a download are
 * only passed on to the hooks. `previewing_story_path` and `guid` are read here but never set, so
 * they must describe the story before it is opened or deleted.
 */
#include "lobby/catalogue/preview_download_controls.h"

#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "core/shell/AnalyticsManager.h"
#include "core/story/ScenesManager.h"
#include "engine/singleton.h"
#include "lobby/catalogue/StoryPreviewPanel.h"
#include "lobby/catalogue/story_id.h"
#include "platform/files/checked_path.h"
#include "platform/files/file_system.h"

engine::Weak<PreviewDownloadControls> PreviewDownloadControls::ins;

using catalogue::Download_State;

// Trailing slashes are cut because paths are built by appending "/Zarn360Data/...": "/data//"
// becomes "/data". The size check keeps a lone "/" and stops the loop on an empty string.
PreviewDownloadControls::PreviewDownloadControls(catalogue::DownloadSessionHooks hooks_in,
                                                 std::string persistent_data_path)
    : hooks(std::move(hooks_in)), persistent_data_path_(std::move(persistent_data_path)) {
    while (persistent_data_path_.size() > 1 && persistent_data_path_.back() == '/') persistent_data_path_.pop_back();
}

// The names are plain strings, so renaming a method does not rename its entry; keep the two in
// step.
void PreviewDownloadControls::register_methods(engine::MethodTable& table) {
    table.add("Delete_Story", &PreviewDownloadControls::Delete_Story);
    table.add("Cancel_Downloading", &PreviewDownloadControls::Cancel_Downloading);
    table.add("Open_Close_Delete_Confirm_Panel", &PreviewDownloadControls::Open_Close_Delete_Confirm_Panel);
}

const engine::MethodTable& PreviewDownloadControls::methods() const {
    return engine::methods_of<PreviewDownloadControls>();
}

void PreviewDownloadControls::awake() { engine::claim_first(ins, *this); }

Download_State PreviewDownloadControls::download_state() const {
    return hooks.download_state ? hooks.download_state() : Download_State::NONE;
}

namespace {
// An unset or expired reference is skipped, so a scene may leave out some of the controls.
void show(const engine::Weak<engine::Object>& object, bool on) {
    if (engine::Object* o = object.get()) o->set_active(on);
}
}  // namespace

void PreviewDownloadControls::Set_UI_State(bool play_btn, bool delete_btn, bool cancel_download_btn,
                                           bool downloading_panel_on, bool download_btn,
                                           bool downloading_another_story_label_on, bool title_auth_desc,
                                           bool delete_button_options) {
    show(play_button, play_btn);
    show(delete_button, delete_btn);
    show(cancel_download_button, cancel_download_btn);
    show(downloading_panel, downloading_panel_on);
    show(download_button, download_btn);
    show(downloading_another_story_label, downloading_another_story_label_on);
    if (engine::Image* f = fill.get()) f->set_fill_amount(0.0f);
    // With an options menu present, the delete button stays visible and shows its state by colour
    // instead. This must come after the plain `delete_btn` switch, which it overrides:
    // Not_Downloaded_Layout hides the button above, then it is shown here in grey with
    // `delete_button_enabled` false.
    if (StoryOptionManager::ins.get()) {
        delete_button_enabled = delete_button_options;
        show(delete_button, true);
        if (engine::Object* button = delete_button.get())
            if (engine::Image* image = button->get_component<engine::Image>())
                image->color = delete_button_options ? engine::Color::white() : engine::Color{0.5f, 0.5f, 0.5f, 1.0f};
    }
    show(title_text, title_auth_desc);
    show(auth_text, title_auth_desc);
    show(desc_text, title_auth_desc);
}

void PreviewDownloadControls::On_Story_Info_Panel_Open_Or_Segment_Slide(const std::shared_ptr<Story_MetaData>& record,
                                                                        const std::string& id) {
    currently_opened_story_guid = id;
    // The id is stored before this point, so the hook can already read it. When the hook is set,
    // nothing below runs, including the scene setup.
    if (hooks.preview_opened) {
        hooks.preview_opened(record, id);
        return;
    }
    const Download_State state = download_state();
    if (state == Download_State::DOWNLOADING_XML || state == Download_State::NONE) {
        const bool online = hooks.online ? hooks.online() : true;
        // The "media" folder is what marks a story as downloaded; the story folder alone does not.
        if (platform::directory_exists(previewing_story_path + "/media")) {
            Downloaded_Layout();
        } else if (online) {
            show(download_button, true);
            Not_Downloaded_Layout();
        }
        // Tested apart from "media", since a story folder can exist without it, for example after
        // Delete_Story.
        if (platform::directory_exists(previewing_story_path))
            if (ScenesManager* scenes = ScenesManager::ins.get()) scenes->Initialize_Scenes(previewing_story_path, record);
        return;
    }
    // Reached only while a transfer is under way. If "a" is extracting and "b" is opened, the ids
    // differ and "b" gets the other-story layout; opening "a" gets progress and cancel.
    const std::string downloading = hooks.currently_downloading_story_guid ? hooks.currently_downloading_story_guid()
                                                                           : std::string();
    if (downloading == id) {
        downloading_story_opened = true;
        Downloading_This_Story_Layout();
    } else {
        downloading_story_opened = false;
        Downloading_Another_Story_Layout();
    }
}

// Only forwards the request; no control changes here, so the layout is left to the session behind
// the hook.
void PreviewDownloadControls::Start_Download() {
    if (hooks.Start_Download) {
        hooks.Start_Download();
    } else {
        base::log_warning("PreviewDownloadControls: no download session; download of " + guid + " not started");
    }
}

void PreviewDownloadControls::Cancel_Downloading() {
    if (hooks.Cancel_Downloading) {
        hooks.Cancel_Downloading();
    } else {
        base::log_warning("PreviewDownloadControls: no download session; nothing to cancel");
    }
}

void PreviewDownloadControls::Delete_Story() {
    const std::string users = persistent_data_path_ + "/Zarn360Data/Users";
    // For ".../Users/abc" the name is "abc" and the parent equals `users`. ".../Users/abc/media"
    // is refused because its parent is ".../Users/abc", and so is ".../Users/abc/" with a trailing
    // slash, whose parent is also ".../Users/abc".
    const std::string folder_name = std::filesystem::path(previewing_story_path).filename().string();
    // The folder comes from the previewed thumbnail; it must be one story's
    // folder, never Users itself or anything outside it.
    if (!catalogue::is_safe_story_id(folder_name) || !platform::is_strictly_below(users, previewing_story_path) ||
        std::filesystem::path(previewing_story_path).parent_path() != std::filesystem::path(users)) {
        base::log_error("PreviewDownloadControls: \"" + previewing_story_path + "\" is not a story folder; not deleted");
    } else {
        // The error-code overloads report file system failures here instead of throwing, and a
        // file or folder that is already gone is not an error.
        std::error_code error;
        // The buffer belongs to a download while one runs (another story's:
        // this one's preview offers no delete then).
        const bool buffer_in_use = hooks.currently_downloading_story_guid &&
                                   !hooks.currently_downloading_story_guid().empty();
        if (!buffer_in_use) std::filesystem::remove(persistent_data_path_ + "/Zarn360Data/story.zip", error);
        // Only "media" goes; the rest of the story folder stays, so reopening the story finds it
        // not downloaded but can still initialize its scenes.
        std::filesystem::remove_all(previewing_story_path + "/media", error);
        if (error) base::log_error("PreviewDownloadControls: delete of " + guid + ": " + error.message());
    }
    if (hooks.online ? hooks.online() : true) show(download_button, true);
    Not_Downloaded_Layout();
    show(deleteConfirmationPanel, false);
    show(update_button, false);
    if (StoryOptionManager* options = StoryOptionManager::ins.get()) {
        show(options->button_notification, false);
        show(options->update_notification, false);
        show(options->update_btn, false);
        show(options->delete_btn, false);
        options->Close();
    }
    if (AnalyticsManager* analytics = AnalyticsManager::ins.get()) analytics->Add_Action("DELETE_STORY", "STORY_GUID", guid);
}

void PreviewDownloadControls::Open_Close_Delete_Confirm_Panel() {
    // Flips the panel's current state, so the same call serves to open and to close it.
    if (engine::Object* panel = deleteConfirmationPanel.get()) panel->set_active(!panel->active_self());
}
