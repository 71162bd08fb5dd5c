// Story updates: each time a downloaded story's preview opens, its document
// is fetched again and compared with the local "Story.xml"; a difference
// offers the update, which fetches and checks the new document before it
// replaces the downloaded story, fetches the thumbnail, refreshes the preview
// and starts an ordinary download. XML_Download is the second document fetch
// after an extraction, whose only effect is on the shared download state.
// The download session, the preview's controls, the story reader and the
// story session are reached through UpdateSession and the services below, so
// this file does not depend on them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/color.h"
#include "engine/component.h"
#include "platform/http/certificate_handler.h"
#include "platform/http/http_client.h"

namespace story_update {

// Download_State values shared with the download session.
inline constexpr int kDownloadingUrl = 0;
inline constexpr int kDownloadingXml = 1;  // also the update check and the re-fetch; idle for the preview
inline constexpr int kDownloading = 2;
inline constexpr int kExtracting = 4;
inline constexpr int kExtracted = 5;
inline constexpr int kNone = 6;

// Characters dropped from the front of both documents before they are
// compared: the export date and time stand there and change on every export.
inline constexpr std::size_t kHeaderCharacters = 131;

// The text after the first min(131, length) characters (UTF-8 code points).
std::string without_header(const std::string& text);

// The controls of the preview that the update shows and hides.
enum class Control { update_button, download_button, play_button, deleteConfirmationPanel, checking_for_update };

// What the update needs of a story document (the story reader's view).
struct StoryDocument {
    std::string thumbnail_url;  // downloadThumbURL of the scene startingMedia names (last match); empty: none
};

// The record the refreshed preview thumbnail is given (the new Story_MetaData).
struct UpdatedStory {
    std::string guid;
    std::string story_folder_path;  // p + "/Zarn360Data/Users/" + guid
    std::string thumb_path;         // folder + "/thumb.jpg"
    std::string story_xml_path;     // folder + "/Story.xml"
};

// The download session object (StoryDownloadingManager::ins) and the preview
// it drives, as the update sees them.
class UpdateSession {
public:
    virtual ~UpdateSession() = default;
    virtual int download_state() const = 0;
    virtual void set_download_state(int state) = 0;
    // A story download is under way (also between its phases, whatever the state reads).
    virtual bool download_running() const { return false; }
    virtual std::string guid() const = 0;  // the previewed story
    virtual std::string currently_downloading_story_guid() const = 0;
    virtual void set_currently_downloading_story_guid(const std::string& guid) = 0;
    virtual std::string previewing_story_path() const = 0;
    virtual void set_downloading_story_path(const std::string& path) = 0;
    virtual void set_story_xml_url(const std::string& url) = 0;
    virtual void set_shown(Control control, bool shown) = 0;
    // The story options menu's update entry: offered (shown, gaze trigger on,
    // white, both notifications shown) or not (shown, trigger off, grey,
    // notifications hidden). No menu: nothing.
    virtual void set_options_menu_update(bool offered) = 0;
    // The Downloaded or the Not downloaded layout of the preview.
    virtual void apply_layout(bool downloaded) = 0;
    virtual void set_status_text(const std::string& text) = 0;
    // The bar thumbnail whose guid is the updated story's: Init with the new
    // record, then its selection again (which reopens the preview).
    virtual void refresh_thumbnail(const UpdatedStory& story) = 0;
    // MediaDownload::Start_Update_Download.
    virtual void start_update_download(const std::string& guid) = 0;
    // The story's "Story.xml" at `story_xml_path` was replaced by the server's
    // fresh document: what was read from the old one (the bar thumbnail's
    // record, and the open preview's download addresses) is read again.
    virtual void adopt_document(const std::string& guid, const std::string& story_xml_path) {
        (void)guid;
        (void)story_xml_path;
    }
};

struct UpdateServices {
    std::shared_ptr<platform::HttpClient> http;  // unset: every fetch fails
    std::function<std::shared_ptr<platform::CertificateHandler>()> certificate_handler;  // unset: standard validation
    std::string data_folder;                         // p
    std::function<bool()> connected;                 // unset: InternetConnectionCheck's last decision
    std::shared_ptr<UpdateSession> session;          // unset: no download session; nothing happens
    // Story_Xml_Deserializer over a reply: nullopt when it is no story document.
    // Unset: any text holding an "<export" element counts, with no thumbnail.
    std::function<std::optional<StoryDocument>(const std::string& text)> read_document;
    // The story session rebuilt from the written file (scenes, starting index).
    std::function<void(const std::string& story_xml_path)> rebuild_session;
    // InfoLabel::Activate_Info_Label; unset: a log line.
    std::function<void(const std::string&, float, engine::Color)> info_label;
    // A Gear VR-style headset: a device check exists and it is no controller headset.
    std::function<bool()> gaze_headset;
    std::function<void(std::function<void()>)> gaze_append;
    std::function<void()> gaze_clear;
};

}  // namespace story_update

class UpdateStory : public engine::Component {
public:
    explicit UpdateStory(story_update::UpdateServices services = {});

    std::string new_url;  // not used
    std::string xml_as_string;
    bool exclude_download_Thumbnail = false;
    std::string download_thumb_url;

    void Check_For_Avaiable_Update();
    void Update_Story();
    void On_Enter();
    void On_Exit();
    void Download_New_Story_Xml(bool exclude_thumbnail);
    void Update_Story_Xml();
    void Download_Thumb(const std::string& id, const story_update::StoryDocument& document);

    // Whether the last check of this story found a changed document while its media is there.
    bool update_offered(const std::string& guid) const;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

private:
    // A story document's request, kept in call_ so a stop can cancel it.
    std::shared_ptr<platform::HttpCall> send_document_request(std::string url);
    engine::Routine Check_Routine(std::string guid, std::string url);
    engine::Routine Fetch_Routine(std::string id, std::string url);
    engine::Routine Thumb_Routine(std::string id, std::string url);
    void Update_Story_By_Name() { Update_Story(); }
    void end_check(const std::string& guid);
    bool is_connected() const;
    std::string story_folder(const std::string& id) const;
    std::optional<story_update::StoryDocument> read_document(const std::string& text) const;
    void info(const std::string& text, engine::Color color) const;
    void restore_after_failed_update(const std::string& id);

    story_update::UpdateServices services_;
    std::map<std::string, bool> offered_;  // per story id, set by its own check
    std::optional<story_update::StoryDocument> fetched_;  // the document xml_as_string holds
    std::shared_ptr<platform::HttpCall> call_;
};

class XML_Download : public engine::Component {
public:
    explicit XML_Download(story_update::UpdateServices services = {});

    std::string xml_as_string;  // nothing reads it

    void Download_New_Story_Xml();

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

private:
    engine::Routine Fetch_Routine(std::shared_ptr<platform::HttpCall> call);
    void Download_By_Name() { Download_New_Story_Xml(); }

    story_update::UpdateServices services_;
    std::shared_ptr<platform::HttpCall> www_xml;
};
