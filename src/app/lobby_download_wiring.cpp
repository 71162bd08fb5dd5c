/*
 * Joins the download session (StoryDownloadingManager) to the lobby's catalogue, the story update
 * logic and the scene preparation, through callbacks and one adapter class. These look components
 * up through their `ins` handles when called, so they hold no component between calls and skip
 * work whose component is gone. Opening a preview copies its guid, path and, when no download is
 * busy, its address into the session, and remembers the story's record weakly. Later steps find
 * that record through the thumbnail bars first and the remembered one second.
 */
#include "app/lobby_download_wiring.h"

#include "app/scene_services.h"
#include "base/log.h"
#include "core/shell/LoadingFader.h"
#include "core/story/ScenesManager.h"
#include "core/story/Story_MetaData.h"
#include "engine/widgets.h"
#include "lobby/DownloadRessolutionSwitch.h"
#include "lobby/MediaDownload.h"
#include "lobby/MediaExtraction.h"
#include "lobby/StoryDownloadingManager.h"
#include "lobby/catalogue/HorizontalThumbPreview.h"
#include "lobby/catalogue/KeshTAD.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/StoriesVerticalBar.h"
#include "lobby/catalogue/StoryPreviewPanel.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "lobby/catalogue/preview_download_controls.h"

namespace app {

// The switch has no default, so a compiler can warn when a new state is left out. The return after
// it covers a value outside the enumerators.
catalogue::Download_State to_catalogue_state(Download_State state) {
    switch (state) {
        case Download_State::DOWNLOADING_URL: return catalogue::Download_State::DOWNLOADING_URL;
        case Download_State::DOWNLOADING_XML: return catalogue::Download_State::DOWNLOADING_XML;
        case Download_State::DOWNLOADING: return catalogue::Download_State::DOWNLOADING;
        case Download_State::DOWNLOADED: return catalogue::Download_State::DOWNLOADED;
        case Download_State::EXTRACTING: return catalogue::Download_State::EXTRACTING;
        case Download_State::EXTRACTED: return catalogue::Download_State::EXTRACTED;
        case Download_State::NONE: return catalogue::Download_State::NONE;
    }
    return catalogue::Download_State::NONE;
}

// Numbers without a case here, including unknown ones, become NONE.
Download_State to_session_state(int state) {
    switch (state) {
        case story_update::kDownloadingUrl: return Download_State::DOWNLOADING_URL;
        case story_update::kDownloadingXml: return Download_State::DOWNLOADING_XML;
        case story_update::kDownloading: return Download_State::DOWNLOADING;
        case story_update::kExtracting: return Download_State::EXTRACTING;
        case story_update::kExtracted: return Download_State::EXTRACTED;
        default: return Download_State::NONE;
    }
}

// The horizontal bar is searched before the vertical one, and the first match wins. The pointer is
// borrowed from the bar: use it at once and look it up again next time. Null means that neither
// bar shows the story.
StoryThumbnail* bar_thumbnail(const std::string& guid) {
    // An empty guid would otherwise match a thumbnail whose guid has not been set.
    if (guid.empty()) return nullptr;
    if (StoriesHorizontalBar* bar = StoriesHorizontalBar::ins.get())
        for (const auto& thumb : bar->story_Thumbnails)
            if (StoryThumbnail* t = thumb.get(); t && t->guid == guid) return t;
    if (StoriesVerticalBar* bar = StoriesVerticalBar::ins.get())
        for (const auto& thumb : bar->story_Thumbnails)
            if (StoryThumbnail* t = thumb.get(); t && t->guid == guid) return t;
    return nullptr;
}

namespace {

// The record of the story whose preview opened last: the story session is
// prepared from it when the bar no longer shows that story.
std::weak_ptr<Story_MetaData>& last_previewed_record() {
    // Weak, so remembering the last preview does not keep its document in memory once the other
    // owners have let go.
    static std::weak_ptr<Story_MetaData> record;
    return record;
}

// The remembered record counts only if its guid matches, so the caller gets null rather than
// another story's record.
std::shared_ptr<Story_MetaData> record_of(const std::string& guid) {
    if (StoryThumbnail* thumb = bar_thumbnail(guid); thumb && thumb->story_metadata) return thumb->story_metadata;
    std::shared_ptr<Story_MetaData> last = last_previewed_record().lock();
    if (last && last->guid == guid) return last;
    return nullptr;
}

// Without a session nothing happens, and the record is not remembered either.
void preview_opened(const std::shared_ptr<Story_MetaData>& record, const std::string& id) {
    StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
    if (session == nullptr) return;
    last_previewed_record() = record;
    if (const PreviewDownloadControls* controls = PreviewDownloadControls::ins.get()) {
        session->guid = controls->guid;
        session->previewing_story_path = controls->previewing_story_path;
        // While a download runs, its archive address is the session's own.
        const bool idle = session->download_state == Download_State::NONE ||
                          session->download_state == Download_State::DOWNLOADING_XML;
        // If story A is downloading when the preview of B opens, the session's guid becomes B's
        // while url still points to A's archive. Overwriting url here would put B's address under
        // A's download.
        if (idle) {
            session->url = controls->url;
            session->direct_url_download = false;
        }
    }
    // A missing record or tree leaves the document empty, and the session is still told that the
    // preview opened.
    downloads::StoryDownloadDocument document;
    if (record && record->xml) document = download_document(*record->xml);
    session->On_Story_Info_Panel_Open_Or_Segment_Slide(document, id);
}

void show(const engine::Weak<engine::Object>& object, bool on) {
    if (engine::Object* o = object.get()) o->set_active(on);
}

// The button is made visible in both cases; enabled only chooses white or grey. Use show() to take
// it off the menu.
void set_menu_button(const engine::Weak<engine::Object>& button, bool enabled) {
    engine::Object* o = button.get();
    if (o == nullptr) return;
    o->set_active(true);
    if (engine::Image* image = o->get_component<engine::Image>())
        image->color = enabled ? engine::Color::white() : engine::Color{0.5f, 0.5f, 0.5f, 1.0f};
}

// Keeps no state of its own: each call goes to the session alive at that moment. Without one,
// getters return none, false or an empty string, and setters drop their value.
class SessionForUpdates : public story_update::UpdateSession {
public:
    int download_state() const override {
        const StoryDownloadingManager* m = StoryDownloadingManager::ins.get();
        // The enumerator's number goes out unconverted, so Download_State and the story_update
        // constants must agree in their numbers. The setter below does convert, by name.
        return m ? static_cast<int>(m->download_state) : story_update::kNone;
    }
    void set_download_state(int state) override {
        if (StoryDownloadingManager* m = StoryDownloadingManager::ins.get()) m->download_state = to_session_state(state);
    }
    bool download_running() const override {
        const StoryDownloadingManager* m = StoryDownloadingManager::ins.get();
        return m != nullptr && m->download_running;
    }
    std::string guid() const override {
        const StoryDownloadingManager* m = StoryDownloadingManager::ins.get();
        return m ? m->guid : std::string();
    }
    std::string currently_downloading_story_guid() const override {
        const StoryDownloadingManager* m = StoryDownloadingManager::ins.get();
        // Unlike the preview hook of the same name, this returns the guid whether or not a
        // download is running; callers that care ask download_running() as well.
        return m ? m->currently_downloading_story_guid : std::string();
    }
    void set_currently_downloading_story_guid(const std::string& guid) override {
        if (StoryDownloadingManager* m = StoryDownloadingManager::ins.get()) m->currently_downloading_story_guid = guid;
    }
    std::string previewing_story_path() const override {
        const StoryDownloadingManager* m = StoryDownloadingManager::ins.get();
        return m ? m->previewing_story_path : std::string();
    }
    void set_downloading_story_path(const std::string& path) override {
        if (StoryDownloadingManager* m = StoryDownloadingManager::ins.get()) m->downloading_story_path = path;
    }
    void set_story_xml_url(const std::string& url) override {
        if (StoryDownloadingManager* m = StoryDownloadingManager::ins.get()) m->story_xml_url = url;
    }
    void set_shown(story_update::Control control, bool shown) override {
        // The two owners are looked up separately: the buttons and the delete panel belong to the
        // session, the update check's sign to the preview controls. Either may be absent without
        // affecting the other's controls.
        const StoryDownloadingManager* m = StoryDownloadingManager::ins.get();
        const PreviewDownloadControls* controls = PreviewDownloadControls::ins.get();
        using story_update::Control;
        switch (control) {
            case Control::update_button:
                if (m) show(m->update_button, shown);
                break;
            case Control::download_button:
                if (m) show(m->download_button, shown);
                break;
            case Control::play_button:
                if (m) show(m->play_button, shown);
                break;
            case Control::deleteConfirmationPanel:
                if (m) show(m->deleteConfirmationPanel, shown);
                break;
            case Control::checking_for_update:
                if (controls) show(controls->checking_for_update, shown);
                break;
        }
    }
    void set_options_menu_update(bool offered) override {
        StoryOptionManager* options = StoryOptionManager::ins.get();
        if (options == nullptr) return;
        // Without an update the menu entry stays visible in grey, while the two notification marks
        // disappear.
        set_menu_button(options->update_btn, offered);
        show(options->button_notification, offered);
        show(options->update_notification, offered);
    }
    void apply_layout(bool downloaded) override {
        StoryDownloadingManager* m = StoryDownloadingManager::ins.get();
        if (m == nullptr) return;
        if (downloaded) {
            m->Layout_Downloaded();
        } else {
            m->Layout_Not_Downloaded();
        }
    }
    void set_status_text(const std::string& text) override {
        if (StoryDownloadingManager* m = StoryDownloadingManager::ins.get()) m->set_status(text);
    }
    void refresh_thumbnail(const story_update::UpdatedStory& story) override {
        StoryThumbnail* thumb = bar_thumbnail(story.guid);
        // Tested before the file is read, so a story that neither bar shows costs no parsing.
        if (thumb == nullptr) return;
        auto document = Export::Load_Xml(story.story_xml_path);
        // On a read failure the thumbnail keeps the record it already has.
        if (!document.ok()) {
            base::log_warning("updated story " + story.guid + " not read: " + document.error().describe());
            return;
        }
        // The thumbnail gets a new record here, whereas adopt_document() changes the existing one
        // in place for its other holders. Init must come first, so that the callback works with
        // the new record.
        thumb->Init(std::make_shared<Story_MetaData>(story.thumb_path, *document, story.guid, story.story_folder_path,
                                                     story.story_xml_path));
        thumb->Call_Back_Function();
    }
    void adopt_document(const std::string& guid, const std::string& story_xml_path) override {
        std::shared_ptr<Story_MetaData> record = record_of(guid);
        if (!record) return;
        // The new tree is loaded completely before anything is changed; if it cannot be read, the
        // record, the addresses and the scenes stay as they were.
        auto document = Export::Load_Xml(story_xml_path);
        if (!document.ok()) {
            base::log_warning("fresh document of " + guid + " not read: " + document.error().describe());
            return;
        }
        // The record is shared: the thumbnail, the story session and the
        // download session all read the new tree from here on.
        record->xml = *document;
        // A document without a story element or without a storyURL gives an empty address.
        const std::string story_url = (*document)->_story ? (*document)->_story->storyURL.value_or("") : "";
        if (StoryThumbnail* thumb = bar_thumbnail(guid)) thumb->request_story_url = story_url;
        // The scenes are prepared again only if the manager currently holds this story's folder;
        // another story's scenes are left alone. This must come after the record has its new tree,
        // since the record is what is passed on.
        if (ScenesManager* scenes = ScenesManager::ins.get(); scenes && scenes->story_path == record->story_folder_path)
            scenes->Initialize_Scenes(record->story_folder_path, record);
        StoryDownloadingManager* m = StoryDownloadingManager::ins.get();
        // From here on the session itself changes, so it must be the one previewing this story.
        if (m == nullptr || m->guid != guid) return;
        // Replaced even during a download, because the resolution chooser is filled from it; only
        // the address below has to wait.
        m->previewing_document = download_document(**document);
        // A running download keeps the archive address it started with.
        if (m->download_state != Download_State::NONE && m->download_state != Download_State::DOWNLOADING_XML) return;
        m->url = StoryThumbnail::Zip_Address(story_url);
        m->direct_url_download = false;
        // The controls must get the same address: preview_opened() copies controls->url into the
        // session, so the old one would come back the next time the preview opens.
        if (PreviewDownloadControls* controls = PreviewDownloadControls::ins.get(); controls && controls->guid == guid)
            controls->url = m->url;
    }
    void start_update_download(const std::string& guid) override {
        StoryDownloadingManager* m = StoryDownloadingManager::ins.get();
        // A missing session and a missing download component both end as null here, and the
        // request is then dropped.
        if (MediaDownload* download = m ? m->media_download.get() : nullptr) download->Start_Update_Download(guid);
    }
};

}  // namespace

// The hooks capture nothing, so they may be stored for longer than any scene's components live.
catalogue::DownloadSessionHooks preview_download_hooks() {
    catalogue::DownloadSessionHooks hooks;
    hooks.download_state = [] {
        const StoryDownloadingManager* m = StoryDownloadingManager::ins.get();
        return m ? to_catalogue_state(m->download_state) : catalogue::Download_State::NONE;
    };
    // Only while a download runs: a finished or cancelled one owns nothing.
    hooks.currently_downloading_story_guid = [] {
        const StoryDownloadingManager* m = StoryDownloadingManager::ins.get();
        return m && m->download_running ? m->currently_downloading_story_guid : std::string();
    };
    hooks.Start_Download = [] {
        StoryDownloadingManager* m = StoryDownloadingManager::ins.get();
        if (MediaDownload* download = m ? m->media_download.get() : nullptr) download->Start_Download();
    };
    hooks.Cancel_Downloading = [] {
        if (StoryDownloadingManager* m = StoryDownloadingManager::ins.get()) m->Cancel_Downloading();
    };
    hooks.spawn_resolution_thumbs = [] {
        StoryDownloadingManager* m = StoryDownloadingManager::ins.get();
        DownloadRessolutionSwitch* chooser = DownloadRessolutionSwitch::ins.get();
        // Zero stands for "nothing to choose from", the same answer as a chooser that made no
        // thumbs.
        if (m == nullptr || chooser == nullptr) return 0;
        // The thumbs must be spawned before they are counted: the size read next is that of the
        // list this call fills for the previewed story.
        chooser->Spawn_Thumbs(m->previewing_document);
        return static_cast<int>(chooser->ressolution_thumbs.size());
    };
    hooks.show_resolution_panel = [] {
        if (DownloadRessolutionSwitch* chooser = DownloadRessolutionSwitch::ins.get()) show(chooser->panel, true);
    };
    hooks.close_curtains = [] {
        if (LoadingFader* fader = LoadingFader::ins.get()) fader->Close_Curtains(false, 0.0f);
    };
    hooks.online = [] { return InternetConnectionCheck::Last_Decision(); };
    hooks.preview_opened = &preview_opened;
    return hooks;
}

// Sets only the callbacks named below; other members of services keep what the caller gave them.
void wire_session_services(downloads::DownloadServices& services) {
    services.initialize_scenes = [](const std::string& story_path, const std::string& story_id) {
        ScenesManager* scenes = ScenesManager::ins.get();
        if (scenes == nullptr) return;
        std::shared_ptr<Story_MetaData> record = record_of(story_id);
        // The record may be gone when the story has left both bars and another preview was opened
        // since. The scenes are then skipped with a warning, and the caller gets no error.
        if (!record) {
            base::log_warning("no record of story " + story_id + "; its scenes are not prepared");
            return;
        }
        scenes->Initialize_Scenes(story_path, record);
    };
    // The state is kept in two places, the preview's flag and the options menu's button, and
    // either may be missing.
    services.preview.set_delete_enabled = [](bool enabled) {
        if (PreviewDownloadControls* controls = PreviewDownloadControls::ins.get())
            controls->delete_button_enabled = enabled;
        if (StoryOptionManager* options = StoryOptionManager::ins.get()) set_menu_button(options->delete_btn, enabled);
    };
    services.preview.after_extraction = [] {
        if (const StoryDownloadingManager* m = StoryDownloadingManager::ins.get()) show(m->update_button, false);
        if (StoryOptionManager* options = StoryOptionManager::ins.get()) {
            // Greys the delete entry without hiding it; a later set_delete_enabled(true) turns it
            // white again.
            set_menu_button(options->delete_btn, false);
            show(options->button_notification, false);
            show(options->update_notification, false);
        }
    };
    services.preview.after_delete = [] {
        StoryOptionManager* options = StoryOptionManager::ins.get();
        if (options == nullptr) return;
        show(options->button_notification, false);
        show(options->update_notification, false);
        // After a delete both entries are hidden rather than greyed. They come back through
        // set_menu_button(), which makes a button active before it colours it.
        show(options->update_btn, false);
        show(options->delete_btn, false);
        options->Close();
    };
    services.preview.update_title_block = [] {
        // The title texts exist once in the panel and once per segment of the strip, and they are
        // refreshed together so that they do not show different states. Empty handles are passed
        // over.
        if (StoryPreviewPanel* panel = StoryPreviewPanel::ins.get())
            if (KeshTAD* texts = panel->kesh_tad.get()) texts->Update_UI();
        if (HorizontalThumbPreview* strip = HorizontalThumbPreview::ins.get())
            for (const auto& segment : strip->segments)
                if (ThumbPreviewSegment* s = segment.get())
                    if (KeshTAD* texts = s->kesh_tad.get()) texts->Update_UI();
    };
    services.preview.start_download_action = [] {
        if (StoryPreviewPanel* panel = StoryPreviewPanel::ins.get()) panel->Call_Back_Function_Start_Download();
    };
}

// Copies the handles as they are now: one assigned to the controls later does not reach the
// session until this is called again. The preview keeps its own copies, so both sides refer to the
// same widgets.
void give_controls_to_session(const PreviewDownloadControls& controls, StoryDownloadingManager& session) {
    session.download_button = controls.download_button;
    session.update_button = controls.update_button;
    session.delete_button = controls.delete_button;
    session.cancel_download_button = controls.cancel_download_button;
    session.play_button = controls.play_button;
    session.title_text = controls.title_text;
    session.auth_text = controls.auth_text;
    session.desc_text = controls.desc_text;
    session.deleteConfirmationPanel = controls.deleteConfirmationPanel;
    session.downloading_another_story_label = controls.downloading_another_story_label;
    session.downloading_panel = controls.downloading_panel;
    // Three fields have other names on the session's side: fill, status_text and progress_text
    // become process_fillbar, status_txt and download_extract_progress_label.
    session.process_fillbar = controls.fill;
    session.status_txt = controls.status_text;
    session.download_extract_progress_label = controls.progress_text;
}

// Each call makes a new adapter. As it has no state, several may exist at once and still act on
// the same session.
std::shared_ptr<story_update::UpdateSession> update_session() { return std::make_shared<SessionForUpdates>(); }

}  // namespace app
