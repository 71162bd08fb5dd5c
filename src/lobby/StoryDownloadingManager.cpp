// The download session's state, layouts, cancel and delete.
#include "lobby/StoryDownloadingManager.h"

#include <filesystem>

#include "base/log.h"
#include "lobby/MediaDownload.h"
#include "lobby/MediaExtraction.h"
#include "platform/files/file_system.h"

// Keeps the one story download of a session consistent between disk, state flags and the preview's
// controls. Opening a preview stores its id and document, then picks a layout from the state, the
// running flag and what lies on disk. Cancel clears the queues and state, then removes partial
// files; delete shares the same file helper but spares the archive while a download runs. Disk
// truth rests on two things: a story's media folder and a marker file that brands it unfinished.
// Scene objects are held weakly and services may be unset, so both are checked before use.
engine::Weak<StoryDownloadingManager> StoryDownloadingManager::ins;

namespace downloads {

// Text without a slash comes back whole, and a trailing slash gives an empty result: "a/b/42"
// gives "42", "42" gives "42", "a/b/" gives "".
std::string tail_after_last_slash(std::string_view address) {
    const auto slash = address.rfind('/');
    return std::string(slash == std::string_view::npos ? address : address.substr(slash + 1));
}

// The media folder alone proves nothing, since a broken-off extraction leaves one too; the marker
// beside it tells the two apart.
bool looks_downloaded(const std::string& story_path) {
    return platform::directory_exists(story_path + "/media") &&
           !platform::path_exists(story_path + "/" + kUnfinishedMarker);
}

// Returns the number of marked stories cleaned up. A users folder that cannot be listed counts as
// 0, not as an error.
int remove_unfinished_downloads(const platform::DataFolder& data_folder) {
    const std::string users = data_folder.path() + "/Zarn360Data/Users";
    auto entries = platform::list_folder(users);
    if (!entries.ok()) return 0;
    int removed = 0;
    for (const auto& entry : *entries) {
        const std::string story = users + "/" + entry.name;
        if (!platform::path_exists(story + "/" + kUnfinishedMarker)) continue;
        if (platform::directory_exists(story + "/media")) {
            // Media goes before the marker. If the delete fails, the marker stays, so the folder
            // still reads as unfinished and a later call tries again; with three marked stories
            // and one failure the result is 2.
            if (auto done = data_folder.delete_tree(story + "/media"); !done.ok()) {
                base::log_warning("cannot remove an unfinished download: " + done.error().describe());
                continue;
            }
        }
        (void)data_folder.delete_file(story + "/" + kUnfinishedMarker);
        ++removed;
    }
    return removed;
}

}  // namespace downloads

// A null argument is replaced by an empty service set, so the methods dereference services_
// without a check; its individual members may still be unset.
StoryDownloadingManager::StoryDownloadingManager(std::shared_ptr<downloads::DownloadServices> services)
    : services_(services ? std::move(services) : std::make_shared<downloads::DownloadServices>()) {}

void StoryDownloadingManager::register_methods(engine::MethodTable& table) {
    table.add("Cancel_Downloading", &StoryDownloadingManager::Cancel_Downloading);
    table.add("Delete_Story", &StoryDownloadingManager::Delete_Story);
    table.add("Open_Close_Delete_Confirm_Panel", &StoryDownloadingManager::Open_Close_Delete_Confirm_Panel);
}
const engine::MethodTable& StoryDownloadingManager::methods() const {
    return engine::methods_of<StoryDownloadingManager>();
}

void StoryDownloadingManager::awake() {
    ins = engine::Weak<StoryDownloadingManager>(this);
    media_download = engine::Weak<MediaDownload>(object().get_component<MediaDownload>());
    media_extraction = engine::Weak<MediaExtraction>(object().get_component<MediaExtraction>());
}

// Empty when there is no data folder. There is one archive path for all stories, which is why a
// second download must not start before the first has ended.
std::string StoryDownloadingManager::buffer_path() const {
    return services_->data_folder ? services_->data_folder->path() + "/Zarn360Data/story.zip" : std::string();
}

void StoryDownloadingManager::show_info(const std::string& text, float seconds, engine::Color color) {
    if (services_->info_label) {
        services_->info_label(text, seconds, color);
    } else {
        base::log_debug("info label: " + text);
    }
}

void StoryDownloadingManager::set_fill(float amount) {
    if (engine::Image* fill = process_fillbar.get()) fill->set_fill_amount(amount);
}
void StoryDownloadingManager::set_status(const std::string& text) {
    if (engine::Text* label = status_txt.get()) label->text = text;
}
void StoryDownloadingManager::set_progress_text(const std::string& text) {
    if (engine::Text* label = download_extract_progress_label.get()) label->text = text;
}
void StoryDownloadingManager::set_shown(const engine::Weak<engine::Object>& object, bool shown) {
    if (engine::Object* o = object.get()) o->set_active(shown);
}

// Each call also sets the fill bar back to 0, so applying a layout in mid-download blanks the bar
// until the next set_fill. The update button and the confirmation panel are left as they are.
void StoryDownloadingManager::Set_UI_State(bool play, bool del, bool cancel, bool panel, bool download, bool another,
                                           bool texts, bool delete_enabled) {
    set_shown(play_button, play);
    set_shown(delete_button, del);
    set_shown(cancel_download_button, cancel);
    set_shown(downloading_panel, panel);
    set_shown(download_button, download);
    set_shown(downloading_another_story_label, another);
    set_fill(0.0f);
    if (services_->preview.set_delete_enabled) services_->preview.set_delete_enabled(delete_enabled);
    set_shown(title_text, texts);
    set_shown(auth_text, texts);
    set_shown(desc_text, texts);
}

void StoryDownloadingManager::On_Story_Info_Panel_Open_Or_Segment_Slide(const downloads::StoryDownloadDocument& record,
                                                                        const std::string& id) {
    // Stored before any layout is chosen, because preview_shows_download compares this id with the
    // downloading one. The caller must have set previewing_story_path already, as the disk checks
    // below read it.
    currently_opened_story_guid = id;
    previewing_document = record;
    // Between a download's phases the state reads NONE or DOWNLOADING_XML
    // for a moment; the download still owns the controls then.
    const bool idle = download_state == Download_State::DOWNLOADING_XML || download_state == Download_State::NONE;
    if (idle && !download_running) {
        const bool online = services_->connected && services_->connected();
        if (downloads::looks_downloaded(previewing_story_path)) {
            Layout_Downloaded();
        } else if (online) {
            set_shown(download_button, true);
            Layout_Not_Downloaded();
        }
        // Runs for any story folder that exists, with or without finished media.
        if (platform::directory_exists(previewing_story_path) && services_->initialize_scenes)
            services_->initialize_scenes(previewing_story_path, id);
        return;
    }
    if (currently_downloading_story_guid == id) {
        downloading_story_opened = true;
        Layout_Downloading_This();
    } else {
        downloading_story_opened = false;
        Layout_Downloading_Another();
    }
}

// Failing to get the lock is logged and not reported to the caller.
void StoryDownloadingManager::hold_buffer() {
    base::Result<platform::FileLock> lock = platform::FileLock::try_lock(buffer_path());
    if (lock.ok()) buffer_lock_ = std::move(*lock);
    else base::log_warning("the downloaded archive cannot be held: " + lock.error().describe());
}

void StoryDownloadingManager::Layout_Downloading_This() {
    if (preview_shows_download()) {
        Set_UI_State(false, false, true, true, false, false, false, false);
    } else {
        Layout_Downloading_Another();
    }
}

// A request to show turns into a hide when another story's preview is open or no download runs.
void StoryDownloadingManager::show_cancel(bool shown) {
    set_shown(cancel_download_button, shown && preview_shows_download());
}

void StoryDownloadingManager::download_ended() {
    download_running = false;
    updating_story = false;
}

void StoryDownloadingManager::Remove_Partial_Story() {
    // The worker stops first, so it cannot write into the folder while that is being deleted.
    if (MediaExtraction* extraction = media_extraction.get()) extraction->Stop_Worker();
    // An empty path would turn into "/media" at the root, hence the check.
    if (!downloading_story_path.empty()) delete_story_files(downloading_story_path, true);
    media_started = false;
}

void StoryDownloadingManager::delete_story_files(const std::string& story_path, bool with_buffer) {
    if (!services_->data_folder) return;
    const platform::DataFolder& p = *services_->data_folder;
    if (with_buffer && platform::path_exists(buffer_path())) {
        if (auto done = p.delete_file(buffer_path()); !done.ok()) base::log_warning(done.error().describe());
    }
    // Released after the delete attempt, so the archive stays claimed for as long as this method
    // works on it, and released even if the delete failed.
    if (with_buffer) release_buffer();
    if (platform::directory_exists(story_path + "/media")) {
        if (auto done = p.delete_tree(story_path + "/media"); !done.ok()) base::log_warning(done.error().describe());
    }
    const std::string marker = story_path + "/" + downloads::kUnfinishedMarker;
    if (platform::path_exists(marker)) (void)p.delete_file(marker);
}

void StoryDownloadingManager::Cancel_Downloading() {
    MediaDownload* download = media_download.get();
    MediaExtraction* extraction = media_extraction.get();
    if (download) {
        download->downloading_videos = false;
        download->downloadig_missing_files = false;
    }
    videos_to_download.clear();
    missing_files_to_download.clear();
    if (download_state == Download_State::EXTRACTING && extraction) extraction->Cancel_Extraction();
    // Kept because the state is reset on the next line, while the cleanup below still needs to
    // know whether a phase was active.
    const Download_State was = download_state;
    download_state = Download_State::NONE;
    if (download && download->use_new_webclient_for_downloading) download->Drop_Transfer();
    // Whatever of this download reached the disk goes now, after the worker
    // has stopped: a delayed delete could hit a newer download's buffer.
    if (media_started) {
        Remove_Partial_Story();
        if (services_->add_action) services_->add_action("DELETE_STORY", currently_downloading_story_guid);
    } else if (was != Download_State::NONE || platform::path_exists(buffer_path())) {
        // An archive that arrived but was not extracted yet.
        if (services_->data_folder && platform::path_exists(buffer_path()))
            (void)services_->data_folder->delete_file(buffer_path());
        release_buffer();
    }
    download_story_update = false;
    download_ended();
    if (download) download->cancel_all_invokes();
    if (extraction) extraction->cancel_all_invokes();
    Layout_Not_Downloaded();
}

void StoryDownloadingManager::Delete_Story() {
    // The buffer belongs to a running download when there is one.
    delete_story_files(previewing_story_path, !download_running);
    if (services_->connected && services_->connected()) set_shown(download_button, true);
    Layout_Not_Downloaded();
    set_shown(deleteConfirmationPanel, false);
    set_shown(update_button, false);
    if (services_->preview.after_delete) services_->preview.after_delete();
    if (services_->add_action) services_->add_action("DELETE_STORY", guid);
}

void StoryDownloadingManager::Open_Close_Delete_Confirm_Panel() {
    if (engine::Object* panel = deleteConfirmationPanel.get()) panel->set_active(!panel->active_self());
}
