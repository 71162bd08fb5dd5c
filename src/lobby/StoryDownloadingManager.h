// The download session's state and controls: the shared Download_State, the
// preview's download controls and their four layouts, cancel and delete. It
// owns the one download in progress; the transfers are MediaDownload's and
// the extraction MediaExtraction's, both on the same object.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "lobby/download_session_services.h"
#include "platform/files/file_system.h"

class MediaDownload;
class MediaExtraction;

class StoryDownloadingManager : public engine::Component {
public:
    // The newest instance.
    static engine::Weak<StoryDownloadingManager> ins;

    explicit StoryDownloadingManager(std::shared_ptr<downloads::DownloadServices> services = {});

    Download_State download_state = Download_State::NONE;
    engine::Weak<MediaExtraction> media_extraction;  // sibling components, taken at creation
    engine::Weak<MediaDownload> media_download;
    // The archive address in `url` is final (set by the resolution chooser,
    // cleared when the archive transfer starts).
    bool direct_url_download = false;
    std::deque<std::string> videos_to_download;         // scene-video addresses, first in first out
    std::deque<std::string> missing_files_to_download;  // media addresses of phase 5
    bool downloading_story_opened = false;              // the open preview shows the story being downloaded
    bool download_story_update = false;                 // never set; cleared by a cancel and after an extraction
    bool updating_story = false;                        // the running download is a story update
    std::string url;                     // zip-address request address, or the archive address when direct
    std::string zip_download_url;        // the zip-address reply as received
    std::string downloading_story_path;  // folder of the story being downloaded
    std::string previewing_story_path;   // folder of the story whose preview is open
    std::string currently_downloading_story_guid, currently_opened_story_guid, guid;
    std::string story_xml_url;
    // The document of the story whose preview is open, and the one of the
    // story being downloaded (taken at its start, so opening another preview
    // during the download does not change what phase 5 fetches).
    downloads::StoryDownloadDocument previewing_document;
    downloads::StoryDownloadDocument downloading_document;

    // Scene objects (each may be absent).
    engine::Weak<engine::Object> download_button, update_button, delete_button, cancel_download_button, play_button;
    engine::Weak<engine::Object> title_text, auth_text, desc_text;
    engine::Weak<engine::Object> deleteConfirmationPanel, downloading_another_story_label, download_complete_label,
        downloading_panel;
    engine::Weak<engine::Text> status_txt, download_extract_progress_label;
    engine::Weak<engine::Image> process_fillbar;

    // A preview opened or the 3D preview slid to story `id`, whose folder is
    // previewing_story_path and whose document is `record`.
    void On_Story_Info_Panel_Open_Or_Segment_Slide(const downloads::StoryDownloadDocument& record,
                                                   const std::string& id);
    void Set_UI_State(bool play, bool del, bool cancel, bool panel, bool download, bool another, bool texts,
                      bool delete_enabled);
    void Cancel_Downloading();
    // The delete-story action on the previewed story.
    void Delete_Story();
    void Open_Close_Delete_Confirm_Panel();

    // The four layouts of the controls.
    void Layout_Downloaded() { Set_UI_State(true, true, false, false, false, false, true, true); }
    void Layout_Not_Downloaded() { Set_UI_State(false, false, false, false, true, false, true, false); }
    // The running download's own controls go only on its own story's
    // preview; another story's preview says that one is downloading.
    void Layout_Downloading_This();
    void Layout_Downloading_Another() { Set_UI_State(false, false, false, false, false, true, true, false); }
    // Shows or hides the cancel control, shown only on the downloading story's preview.
    void show_cancel(bool shown);

    // A download runs from its start to its finish, cancel or failure,
    // through every phase and the pauses between them (when the state reads
    // NONE or DOWNLOADING_XML): a second start waits for its end.
    bool download_running = false;
    // The open preview is the one of the story being downloaded.
    bool preview_shows_download() const {
        return download_running && currently_opened_story_guid == currently_downloading_story_guid;
    }
    // A download ended without finishing (cancel, failure): the session is free again.
    void download_ended();

    // The story's media has been started on disk (extraction begun) and not
    // finished yet: a cancel or failure from here on removes it.
    bool media_started = false;
    // Removes the downloading story's media, its unfinished marker and the
    // buffer, after the extraction worker stopped. Used by a cancel and a failure.
    void Remove_Partial_Story();

    // p + "/Zarn360Data/story.zip".
    std::string buffer_path() const;
    // The arrived archive is this download's from its arrival until its
    // extraction ends: the lock tells another instance's start-up sweep to
    // leave it, and one nobody holds is a killed run's leftover.
    void hold_buffer();
    void release_buffer() { buffer_lock_.release(); }
    downloads::DownloadServices& services() { return *services_; }
    void show_info(const std::string& text, float seconds, engine::Color color);
    void set_fill(float amount);
    void set_status(const std::string& text);
    void set_progress_text(const std::string& text);
    static void set_shown(const engine::Weak<engine::Object>& object, bool shown);

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void awake() override;

private:
    void delete_story_files(const std::string& story_path, bool with_buffer);

    std::shared_ptr<downloads::DownloadServices> services_;
    platform::FileLock buffer_lock_;  // held by hold_buffer, released with the buffer
};
