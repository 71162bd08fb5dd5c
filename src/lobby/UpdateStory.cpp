// The update check, the update road and the after-extraction fetches. Two
// rules hold on every road: a reply counts only when it is a 2xx that reads
// as a story document, and the downloaded story is touched only once the new
// document is in hand, so a failed or cut-off fetch leaves it playable.
#include "lobby/UpdateStory.h"

#include "base/log.h"
#include "engine/routine.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/SignInRecords.h"
#include "lobby/UserLogin.h"
#include "platform/files/data_folder.h"
#include "platform/files/file_system.h"

namespace story_update {

namespace {

// A story document is far below this; a larger reply is refused, not read.
constexpr std::size_t kMaxDocumentBytes = std::size_t{32} << 20;
// 16 MiB (16,777,216 bytes), half the document limit; Thumb_Routine hands it to the request as the
// largest body it will take.
constexpr std::size_t kMaxThumbnailBytes = std::size_t{16} << 20;
// Seconds between two looks at a running document request. It bounds how soon a finished reply or
// a changed download state is noticed, since nothing else wakes those loops.
constexpr float kPoll = 0.1f;

// Plain joining, so the domain must already end in a slash; the sign-in look-up sees to that with
// with_trailing_slash. The id goes in unescaped, which is why both callers run is_safe_file_name
// on it first.
std::string document_url(const std::string& domain, const std::string& id) {
    return domain + "api/storyXML/" + id;
}

}  // namespace

// Counts characters rather than bytes: 130 ASCII characters followed by one two-byte character
// drop 132 bytes. A text of 131 characters or fewer yields an empty string, so two such short
// texts compare as equal.
std::string without_header(const std::string& text) {
    std::size_t at = 0;
    std::size_t characters = 0;
    while (at < text.size() && characters < kHeaderCharacters) {
        // The first byte of a character is stepped over here and its continuation bytes (10xxxxxx)
        // just below, so the cut does not fall inside a multi-byte character.
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        ++characters;
    }
    // `at` never exceeds the size, so substr cannot throw; at the very end it returns an empty
    // string.
    return text.substr(at);
}

}  // namespace story_update

using namespace story_update;

UpdateStory::UpdateStory(UpdateServices services) : services_(std::move(services)) {}

// The strings are the names the methods are looked up by, so they must stay the same even when a
// C++ method is renamed.
void UpdateStory::register_methods(engine::MethodTable& table) {
    table.add("Check_For_Avaiable_Update", &UpdateStory::Check_For_Avaiable_Update);
    table.add("Update_Story", &UpdateStory::Update_Story_By_Name);
    table.add("On_Enter", &UpdateStory::On_Enter);
    table.add("On_Exit", &UpdateStory::On_Exit);
    table.add("Update_Story_Xml", &UpdateStory::Update_Story_Xml);
}

const engine::MethodTable& UpdateStory::methods() const { return engine::methods_of<UpdateStory>(); }

// An id that was never checked counts as not offered. The lookup uses find, so asking does not add
// an entry to the map.
bool UpdateStory::update_offered(const std::string& guid) const {
    auto found = offered_.find(guid);
    return found != offered_.end() && found->second;
}

bool UpdateStory::is_connected() const {
    return services_.connected ? services_.connected() : InternetConnectionCheck::Last_Decision();
}

// The id becomes part of a path as it stands. Callers test it with is_safe_file_name before they
// come here, and a new caller has to do the same.
std::string UpdateStory::story_folder(const std::string& id) const {
    return services_.data_folder + "/Zarn360Data/Users/" + id;
}

// With the fallback the thumbnail address stays empty, so Download_Thumb skips the thumbnail
// request and goes straight to the media download.
std::optional<StoryDocument> UpdateStory::read_document(const std::string& text) const {
    if (services_.read_document) return services_.read_document(text);
    if (text.find("<export") == std::string::npos) return std::nullopt;
    return StoryDocument{};
}

void UpdateStory::info(const std::string& text, engine::Color color) const {
    if (services_.info_label) services_.info_label(text, 5.0f, color);
    else base::log_warning(text);
}

// ---- The check ----

void UpdateStory::Check_For_Avaiable_Update() {
    UpdateSession* session = services_.session.get();
    if (session == nullptr) return;
    const std::string guid = session->guid();
    // The id ends up both in a folder path and in a request address, so it is tested before either
    // is built.
    if (!signin::is_safe_file_name(guid)) {
        base::log_warning("update check: refused story id \"" + guid + "\"");
        return end_check(guid);
    }
    const UserLogin* login = UserLogin::ins.get();
    const std::string domain = login ? login->current_domain : std::string();
    const bool local = platform::file_exists(story_folder(guid) + "/Story.xml");
    // A check needs a local document to compare with and an idle session. Any state but kNone
    // belongs to another step, and setting kDownloadingXml over it would make that step lose its
    // place.
    if (!is_connected() || !local || session->download_state() != kNone || session->download_running() ||
        domain.empty() || !services_.http)
        return end_check(guid);
    const std::string url = document_url(domain, guid);
    session->set_story_xml_url(url);
    // Set before the routine starts: Check_Routine reads any other state as a sign that another
    // step took over, and would cancel its own request.
    session->set_download_state(kDownloadingXml);
    start_routine(Check_Routine(guid, url));
}

// Whenever a check is skipped or ends early: the indicator goes and, unless
// a download owns the controls (it started during the check, or another
// story's runs), the preview gets the layout its folder calls for.
void UpdateStory::end_check(const std::string& guid) {
    UpdateSession* session = services_.session.get();
    if (session == nullptr) return;
    session->set_shown(Control::checking_for_update, false);
    if (session->download_running()) return;
    const int state = session->download_state();
    // kDownloadingXml counts as idle here because the check itself sets it. In the states for
    // address, download and extraction (0, 2, 4, 5) the layout is left alone.
    if (state != kNone && state != kDownloadingXml) return;
    // The name test comes first, so a refused id never reaches the file system and simply gets the
    // layout for a story without media.
    const bool media = signin::is_safe_file_name(guid) && platform::directory_exists(story_folder(guid) + "/media");
    session->apply_layout(media);
}

// Callers must have made sure that services_.http is set. The certificate handler is asked for
// anew with every request.
std::shared_ptr<platform::HttpCall> UpdateStory::send_document_request(std::string url) {
    platform::HttpRequest get;
    get.url = std::move(url);
    get.max_body_bytes = kMaxDocumentBytes;
    if (services_.certificate_handler) get.certificate_handler = services_.certificate_handler();
    // call_ holds only the latest request, which is the one Update_Story cancels. The routine
    // keeps its own pointer, so replacing call_ does not take the reply away from it.
    call_ = services_.http->send(std::move(get));
    return call_;
}

// The strings are taken by value because the routine lives on across its waits, long after the
// caller's own strings are gone.
engine::Routine UpdateStory::Check_Routine(std::string guid, std::string url) {
    auto call = send_document_request(std::move(url));
    while (true) {
        co_await engine::wait_seconds(kPoll);
        // Fetched again after every wait, since the session may have gone in the meantime.
        UpdateSession* session = services_.session.get();
        if (session == nullptr) co_return;
        if (session->download_state() != kDownloadingXml) {
            call->cancel();
            end_check(guid);
            co_return;
        }
        // A finished reply is taken up only while connected; offline, the loop goes on polling
        // even though the call is done.
        if (is_connected() && call->done()) break;
    }
    UpdateSession& session = *services_.session;
    session.set_download_state(kNone);
    const std::string folder = story_folder(guid);
    auto local = platform::read_text(folder + "/Story.xml", kMaxDocumentBytes);
    const bool fetched = call->ok() && read_document(call->reply().body).has_value();
    // An unreadable or missing local copy makes this false, so a read failure never offers an
    // update. Both texts go through without_header, so a new export stamp alone is no difference.
    const bool differ = fetched && local.ok() && without_header(*local) != without_header(call->reply().body);
    const bool media = platform::directory_exists(folder + "/media");
    // Written for both outcomes, so a later check that finds no change withdraws an earlier offer.
    // A story without media is not offered an update, because its ordinary download fetches the
    // current version anyway.
    offered_[guid] = differ && media;
    // A story that is not downloaded holds only a copy of its document: the
    // server's fresh one replaces it, so its download takes the addresses the
    // server names now (a server that moved leaves the copy naming the old).
    if (differ && !media) {
        if (auto written = platform::write_text_atomic(folder + "/Story.xml", call->reply().body); written.ok())
            session.adopt_document(guid, folder + "/Story.xml");
        else
            base::log_warning("fresh document of " + guid + " not stored: " + written.error().describe());
    }
    // A preview opened on another story meanwhile keeps its own controls.
    if (session.guid() != guid) co_return;
    session.set_shown(Control::checking_for_update, false);
    // The layout goes first, so the update controls set below have the last word. When the
    // documents differ but there is no media, neither branch runs and the layout alone decides.
    session.apply_layout(media);
    if (!differ) {
        session.set_shown(Control::update_button, false);
        session.set_options_menu_update(false);
    } else if (media) {
        session.set_shown(Control::update_button, true);
        session.set_options_menu_update(true);
    }
}

// ---- The update road ----

void UpdateStory::Update_Story() {
    UpdateSession* session = services_.session.get();
    if (session == nullptr) return;
    const std::string guid = session->guid();
    const int state = session->download_state();
    // Only for a story whose own check found a change, online, with no other
    // download running: a stale control must not replace another story.
    if (!signin::is_safe_file_name(guid) || !update_offered(guid) || !is_connected() || session->download_running() ||
        (state != kNone && state != kDownloadingXml)) {
        base::log_debug("update of \"" + guid + "\" ignored");
        return;
    }
    // Withdrawn at once, so a second press during the update is ignored by the test above.
    // restore_after_failed_update puts the offer back if the old story is still there.
    offered_[guid] = false;
    // A check still waiting shares the state kDownloadingXml with the fetch started below and
    // would not notice that it was overtaken, so it is stopped outright. Its transfer is cancelled
    // separately, as stopping the routine does not end it.
    stop_all_routines();
    if (call_) call_->cancel();
    session->set_downloading_story_path(session->previewing_story_path());
    // From here on the steps use this id and not the previewed one, so opening another preview
    // during the fetch does not change which story is replaced.
    session->set_currently_downloading_story_guid(guid);
    session->set_shown(Control::download_button, false);
    session->set_shown(Control::update_button, false);
    session->set_options_menu_update(false);
    session->set_shown(Control::play_button, false);
    session->set_shown(Control::deleteConfirmationPanel, false);
    Download_New_Story_Xml(false);
}

// False is the update road: the folder is emptied and the thumbnail and media are fetched again.
// True is the fetch after an extraction, which rewrites Story.xml and leaves the rest of the
// folder alone.
void UpdateStory::Download_New_Story_Xml(bool exclude_thumbnail) {
    UpdateSession* session = services_.session.get();
    if (session == nullptr) return;
    exclude_download_Thumbnail = exclude_thumbnail;
    const std::string id = session->currently_downloading_story_guid();
    const UserLogin* login = UserLogin::ins.get();
    const std::string domain = login ? login->current_domain : std::string();
    if (!signin::is_safe_file_name(id) || domain.empty() || !services_.http) {
        base::log_warning("story document fetch refused for \"" + id + "\"");
        // Only the update road has hidden the preview's controls, so only it has to bring them
        // back.
        if (!exclude_thumbnail) restore_after_failed_update(id);
        return;
    }
    const std::string url = document_url(domain, id);
    session->set_story_xml_url(url);
    session->set_download_state(kDownloadingXml);
    // After an extraction the panel keeps the extraction's own words until
    // the next phase names itself.
    if (!exclude_thumbnail) session->set_status_text("Downloading");
    start_routine(Fetch_Routine(id, url));
}

engine::Routine UpdateStory::Fetch_Routine(std::string id, std::string url) {
    // Copied before the first wait, so that the failure branch still knows which road it is on if
    // the member changes while the request runs.
    const bool updating = !exclude_download_Thumbnail;
    auto call = send_document_request(std::move(url));
    while (true) {
        co_await engine::wait_seconds(kPoll);
        UpdateSession* session = services_.session.get();
        if (session == nullptr) co_return;
        if (session->download_state() != kDownloadingXml) {
            // A later step took over: the downloaded story was not touched.
            call->cancel();
            co_return;
        }
        if (is_connected() && call->done()) break;
    }
    services_.session->set_download_state(kNone);
    std::optional<StoryDocument> document;
    // Both tests must pass: a 2xx reply that is, say, a sign-in page leaves `document` empty and
    // is treated like a failed transfer.
    if (call->ok()) document = read_document(call->reply().body);
    if (!document) {
        base::log_warning("story document of \"" + id + "\" not fetched: " +
                          (call->ok() ? std::string("not a story document") : call->outcome().error().describe()));
        if (updating) {
            restore_after_failed_update(id);
            info("Story update failed", engine::Color::red());
        }
        // After an extraction a failed fetch ends with the log line alone; the extracted story
        // keeps the document it came with.
        co_return;
    }
    xml_as_string = call->reply().body;
    // Handed on together with the text, so Update_Story_Xml need not read the same document twice.
    fetched_ = document;
    Update_Story_Xml();
}

void UpdateStory::restore_after_failed_update(const std::string& id) {
    UpdateSession* session = services_.session.get();
    if (session == nullptr) return;
    const bool media = signin::is_safe_file_name(id) && platform::directory_exists(story_folder(id) + "/media");
    session->apply_layout(media);
    if (media) {
        // Still changed on the server: offered again.
        offered_[id] = true;
        // The offer is remembered for the story in any case, but the buttons change only while its
        // own preview is open.
        if (session->guid() == id) {
            session->set_shown(Control::update_button, true);
            session->set_options_menu_update(true);
        }
    }
}

void UpdateStory::Update_Story_Xml() {
    UpdateSession* session = services_.session.get();
    if (session == nullptr) return;
    const std::string id = session->currently_downloading_story_guid();
    if (!signin::is_safe_file_name(id)) return;
    // This method can also be called by name, without a fetch just before it; then xml_as_string
    // is read instead. Resetting fetched_ below keeps a later call from using a document that no
    // longer matches the text.
    std::optional<StoryDocument> document = fetched_ ? fetched_ : read_document(xml_as_string);
    fetched_.reset();
    if (!document) {
        info("Story corrupted " + id, engine::Color::red());
        return;
    }
    const std::string folder = story_folder(id);
    // Opened before anything is removed, so a data folder that cannot be opened leaves the old
    // story as it was.
    auto data = platform::DataFolder::open(services_.data_folder);
    if (!data.ok()) {
        base::log_error("story update: " + data.error().describe());
        return;
    }
    if (!exclude_download_Thumbnail) {
        // The new document is in hand: only now is the old story replaced.
        if (auto emptied = data->empty_folder(folder); !emptied.ok()) {
            base::log_error("story folder not emptied: " + emptied.error().describe());
            restore_after_failed_update(id);
            return;
        }
    }
    if (auto written = platform::write_text_atomic(folder + "/Story.xml", xml_as_string); !written.ok()) {
        base::log_error("Story.xml not written: " + written.error().describe());
        info("Story corrupted " + id, engine::Color::red());
        return;
    }
    // Done after the write, because the session is rebuilt from the file and not from the text in
    // memory.
    if (services_.rebuild_session) services_.rebuild_session(folder + "/Story.xml");
    if (!exclude_download_Thumbnail) Download_Thumb(id, *document);
}

void UpdateStory::Download_Thumb(const std::string& id, const StoryDocument& document) {
    download_thumb_url.clear();
    download_thumb_url = document.thumbnail_url;
    UpdateSession* session = services_.session.get();
    if (session == nullptr || !signin::is_safe_file_name(id)) return;
    const std::string folder = story_folder(id);
    const UpdatedStory story{id, folder, folder + "/thumb.jpg", folder + "/Story.xml"};
    // Without an address the download starts at once and the record still names thumb.jpg,
    // although this road has written no such file.
    if (download_thumb_url.empty() || !services_.http) {
        // No starting scene to show: the download goes on without a thumbnail.
        session->refresh_thumbnail(story);
        session->start_update_download(id);
        return;
    }
    start_routine(Thumb_Routine(id, download_thumb_url));
}

engine::Routine UpdateStory::Thumb_Routine(std::string id, std::string url) {
    platform::HttpRequest get;
    get.url = std::move(url);
    get.max_body_bytes = kMaxThumbnailBytes;
    if (services_.certificate_handler) get.certificate_handler = services_.certificate_handler();
    auto call = services_.http->send(std::move(get));
    call_ = call;
    // Waits for the call itself and does not watch the download state as the document routines do;
    // Update_Story ends it through stop_all_routines and call_.
    co_await engine::wait_done(call);
    UpdateSession* session = services_.session.get();
    if (session == nullptr) co_return;
    const std::string folder = story_folder(id);
    if (!call->ok()) {
        base::log_warning("ERROR " + call->outcome().error().describe());
        // The folder holds the new document but no media: the preview offers
        // the download again instead of leaving no control at all.
        session->apply_layout(false);
        info("Story thumbnail could not be downloaded", engine::Color::red());
        co_return;
    }
    const std::string& bytes = call->reply().body;
    // A thumbnail that cannot be written is only logged: the media matter more, so the refresh and
    // the download below go on.
    if (auto written = platform::write_bytes_atomic(folder + "/thumb.jpg", bytes.data(), bytes.size()); !written.ok())
        base::log_warning("thumb.jpg not written: " + written.error().describe());
    session->refresh_thumbnail(UpdatedStory{id, folder, folder + "/thumb.jpg", folder + "/Story.xml"});
    session->start_update_download(id);
}

// ---- Gaze ----

void UpdateStory::On_Enter() {
    if (!services_.gaze_headset || !services_.gaze_headset() || !services_.gaze_append) return;
    // The gaze callback may run after this component is gone; the weak pointer then yields null
    // and nothing happens.
    engine::Weak<UpdateStory> self(this);
    services_.gaze_append([self] {
        if (UpdateStory* update = self.get()) update->Update_Story();
    });
}

void UpdateStory::On_Exit() {
    cancel_all_invokes();
    if (services_.gaze_clear) services_.gaze_clear();
}

// ---- XML_Download ----

XML_Download::XML_Download(UpdateServices services) : services_(std::move(services)) {}

void XML_Download::register_methods(engine::MethodTable& table) {
    table.add("Download_New_Story_Xml", &XML_Download::Download_By_Name);
}

const engine::MethodTable& XML_Download::methods() const { return engine::methods_of<XML_Download>(); }

// Does not look at what was fetched or write any file: it sends the request and marks the session
// busy until the transfer ends.
void XML_Download::Download_New_Story_Xml() {
    UpdateSession* session = services_.session.get();
    const UserLogin* login = UserLogin::ins.get();
    if (session == nullptr || login == nullptr || !services_.http) return;
    const std::string id = session->currently_downloading_story_guid();
    if (!signin::is_safe_file_name(id)) return;
    platform::HttpRequest get;
    get.url = login->domain + "api/storyXML/" + id;
    get.headers.push_back({"User-Agent", "zarn360player"});
    get.max_body_bytes = kMaxDocumentBytes;
    www_xml = services_.http->send(std::move(get));
    // Set before the routine starts, which would otherwise see a foreign state at its first look
    // and cancel the request.
    session->set_download_state(kDownloadingXml);
    start_routine(Fetch_Routine(www_xml));
}

engine::Routine XML_Download::Fetch_Routine(std::shared_ptr<platform::HttpCall> call) {
    while (true) {
        co_await engine::wait_seconds(kPoll);
        UpdateSession* session = services_.session.get();
        if (session == nullptr || session->download_state() != kDownloadingXml) {
            call->cancel();
            // Cleared only if it still holds this call, since a newer fetch may have put its own
            // request there. The same test guards the normal end below.
            if (www_xml == call) www_xml.reset();
            co_return;
        }
        // Success is not asked for: a failed transfer also leads to kNone, so the session is not
        // left waiting on this fetch.
        if (call->done()) break;
    }
    services_.session->set_download_state(kNone);
    xml_as_string = call->reply().body;
    if (www_xml == call) www_xml.reset();
}
