// The transfers of a story download, phase by phase.
#include "lobby/MediaDownload.h"

#include <algorithm>

#include "base/log.h"
#include "engine/routine.h"
#include "lobby/DNS_Resolver.h"
#include "lobby/MediaExtraction.h"
#include "lobby/StoryDownloadingManager.h"
#include "platform/files/checked_path.h"
#include "platform/files/file_system.h"
#include "platform/http/url.h"

namespace {

// Carries a story download from its address to the finished folder, with one transfer at a time.
// The archive comes first, located by a direct address or by a server reply, and is handed to the
// extraction; then the queued videos and the media files not found on disk follow. Each phase
// passes through Download_Story_Media, and On_Transfer_Complete picks the next step from
// downloading_videos and downloadig_missing_files. The manager holds the queues, the paths and
// download_state, which gates new starts, the address polling and the drawing in update(). A
// generation number separates the current transfer's callbacks from those of dropped ones.
constexpr float kErrorSeconds = 5.0f;
constexpr const char* kStoragePath = "/storage/app/stories_zip/";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string remove_all(std::string text, std::string_view what) {
    // Searching resumes where the text was cut, so a match formed by joining both sides across the
    // cut can remain: removing "ab" from "aabb" leaves "ab". Single characters, as used here,
    // cannot do that. An empty `what` would match forever and never end the loop.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
    return text;
}

// Story documents may only name http and https addresses.
bool web_address(const std::string& address) {
    auto parts = platform::parse_url(address);
    return parts.ok() && (parts->scheme == "http" || parts->scheme == "https");
}

}  // namespace

void MediaDownload::register_methods(engine::MethodTable& table) {
    // The engine's invoke and is_invoking look methods up by these strings; Start_Unziping,
    // Connection_Timeout_Check and TurnOffDownloadCompleteLabel are armed that way below.
    table.add("Start_Download", &MediaDownload::Start_Download);
    table.add("Start_Downloading_Videos", &MediaDownload::Start_Downloading_Videos);
    table.add("Start_Downloading_Missing_Files", &MediaDownload::Start_Downloading_Missing_Files);
    table.add("Check_For_Missing_Files", &MediaDownload::Check_For_Missing_Files);
    table.add("Start_Unziping", &MediaDownload::Start_Unziping);
    table.add("Connection_Timeout_Check", &MediaDownload::Connection_Timeout_Check);
    table.add("TurnOffDownloadCompleteLabel", &MediaDownload::TurnOffDownloadCompleteLabel);
}
const engine::MethodTable& MediaDownload::methods() const { return engine::methods_of<MediaDownload>(); }

void MediaDownload::awake() {
    // The manager is looked up on the same object and given a weak reference back. Without one,
    // sdm stays empty and Start_Download and update() return at once.
    sdm = engine::Weak<StoryDownloadingManager>(object().get_component<StoryDownloadingManager>());
    if (StoryDownloadingManager* m = sdm.get()) m->media_download = engine::Weak<MediaDownload>(this);
}

// Dereferences sdm without a test, so a caller must know that it is set. Methods that run later by
// name, such as Connection_Timeout_Check, test it again because the manager may have gone in the
// meantime.
StoryDownloadingManager& MediaDownload::manager() const { return *sdm; }

// The result is rounded down, so 1999 of 2000 bytes is still 99. A total of 0 stands for an
// unknown size and gives 0 instead of a division by zero.
std::uint64_t MediaDownload::percent_of(std::uint64_t received, std::uint64_t total) {
    if (total == 0) return 0;
    // received * 100 overflows only beyond 184 PB.
    return received * 100 / total;
}

// Decimal megabytes, rounded down: 1,999,999 of 25,000,000 bytes reads "1MB / 25MB".
std::string MediaDownload::megabytes_text(std::uint64_t received, std::uint64_t total) {
    return std::to_string(received / 1000000) + "MB / " + std::to_string(total / 1000000) + "MB";
}

void MediaDownload::Start_Download() {
    if (!sdm) return;
    StoryDownloadingManager& m = manager();
    const bool online = m.services().connected && m.services().connected();
    if (!online) return;
    // One download at a time: the controls hide the start while one runs,
    // and a second start (controller key, chooser) must not replace it, also
    // in the pauses between its phases, where the state reads idle.
    if (m.download_running ||
        (m.download_state != Download_State::NONE && m.download_state != Download_State::DOWNLOADING_XML)) {
        base::log_warning("a download is already running; start refused");
        return;
    }
    m.currently_downloading_story_guid = m.guid;
    m.downloading_document = m.previewing_document;
    m.download_state = Download_State::DOWNLOADING_URL;
    m.download_running = true;
    // From the first request on the preview shows this download's progress
    // and its cancel, not the start it just used.
    m.Layout_Downloading_This();
    m.set_status(kArchiveStatus);
    m.set_progress_text("0%");
    if (m.direct_url_download) {
        m.zip_download_url = m.url;
        Form_Url();
    } else {
        start_routine(Zip_Address_Routine());
    }
}

void MediaDownload::Start_Update_Download(const std::string& /*id*/) {
    if (!sdm) return;
    StoryDownloadingManager& m = manager();
    if (!(m.services().connected && m.services().connected())) return;
    // The preview's own start action takes precedence; Start_Download is the fallback when that
    // hook is unset. When offline, nothing starts and updating_story keeps its value.
    if (m.services().preview.start_download_action) {
        m.services().preview.start_download_action();
    } else {
        Start_Download();
    }
    m.updating_story = true;
}

engine::Routine MediaDownload::Zip_Address_Routine() {
    StoryDownloadingManager& m = manager();
    platform::HttpRequest get;
    get.url = m.url;
    get.max_body_bytes = std::size_t{64} << 10;
    if (m.services().certificate_handler) get.certificate_handler = m.services().certificate_handler();
    if (!m.services().http) {
        m.download_state = Download_State::NONE;
        m.show_info("Server error: 499no HTTP client", 6.0f, engine::Color::red());
        co_return;
    }
    address_request_ = m.services().http->send(std::move(get));
    const auto request = address_request_;
    while (m.download_state == Download_State::DOWNLOADING_URL) {
        const bool online = m.services().connected && m.services().connected();
        if (!online) {
            m.show_info("Week Internet Connection!", 3.0f, engine::Color::red());
            // One pending check is enough; the first to run decides.
            if (!is_invoking("Connection_Timeout_Check")) invoke("Connection_Timeout_Check", kConnectionTimeoutSeconds);
        } else {
            const platform::HttpProgress p = request->progress();
            m.set_fill(p.total && *p.total > 0 ? static_cast<float>(p.received) / static_cast<float>(*p.total) : 0.0f);
            if (request->done()) {
                m.download_state = Download_State::NONE;
                if (!request->ok()) {
                    const std::string error = request->outcome().error().describe();
                    m.show_info(contains(error, "500") ? "Server error: 500" : "Server error: 499" + error, 6.0f,
                                engine::Color::red());
                    Address_Failed();
                    co_return;
                }
                m.zip_download_url = request->reply().body;
                Form_Url();
                co_return;
            }
        }
        co_await engine::wait_seconds(kAddressPollSeconds);
    }
    // Another state ended the request's round (a cancel): drop the request.
    if (!request->done()) request->cancel();
}

void MediaDownload::Connection_Timeout_Check() {
    if (!sdm) return;
    StoryDownloadingManager& m = manager();
    // Judges only the moment it runs: a connection that came back in time lets the download go on,
    // and one that returned and dropped again counts as lost.
    if (m.services().connected && m.services().connected()) return;
    m.show_info("Connection Lost!", 3.0f, engine::Color::red());
    m.Cancel_Downloading();
}

void MediaDownload::Form_Url() {
    StoryDownloadingManager& m = manager();
    const bool direct = m.direct_url_download;
    if (!direct) {
        std::string text = m.zip_download_url;
        for (std::string_view c : {"\\", "{", "}", ",", "\""}) text = remove_all(std::move(text), c);
        // A reply shorter than its fixed head is no address at all.
        if (text.size() < kReplyHead) {
            m.download_state = Download_State::NONE;
            m.show_info("Server error: 499reply too short: \"" + text + "\"", 6.0f, engine::Color::red());
            Address_Failed();
            return;
        }
        m.zip_download_url = text.substr(kReplyHead);
    }
    const std::string id = downloads::tail_after_last_slash(m.zip_download_url);
    if (id == "failed") {
        m.show_info("Story Data Corrupted: (" + id + ")", 3.0f, engine::Color::red());
        m.Cancel_Downloading();
        return;
    }
    if (direct) Enable_Download_UI_Elements();
    downloading_videos = false;
    downloadig_missing_files = false;
    Download_Story_Media(id, std::string(), std::string());
    if (!direct && client) Enable_Download_UI_Elements();
}

// The zip-address step failed: the download is over and its start is offered again.
void MediaDownload::Address_Failed() {
    StoryDownloadingManager& m = manager();
    m.download_ended();
    m.Layout_Not_Downloaded();
    StoryDownloadingManager::set_shown(m.download_button, true);
}

void MediaDownload::Enable_Download_UI_Elements() {
    StoryDownloadingManager& m = manager();
    m.Layout_Downloading_This();
    auto& s = m.services();
    // The entry is written once: as soon as it exists, later downloads leave it alone. A failed
    // write is ignored.
    if (s.settings && s.device_check_or_android && s.device_check_or_android() &&
        !s.settings->has("first_android_download_try_for_permision"))
        (void)s.settings->set_int("first_android_download_try_for_permision", 1);
}

// Builds the archive's address from the configured domain, with the host name replaced by its
// resolved IP. The services' resolver is preferred to DNS_Resolver, and an unusable domain or a
// failed lookup is returned as an error for the caller to show.
base::Result<std::string> MediaDownload::Server_Form_Address(const std::string& id) const {
    const StoryDownloadingManager& m = *sdm;
    auto& s = const_cast<StoryDownloadingManager&>(m).services();
    const std::string domain = s.current_domain ? s.current_domain() : std::string();
    auto parts = platform::parse_url(domain);
    if (!parts.ok() || (parts->scheme != "http" && parts->scheme != "https"))
        return base::make_error(base::ErrorKind::InvalidArgument, "no content server address");
    auto ip = s.host_to_ip ? s.host_to_ip(parts->host) : DNS_Resolver::HostName2IP(parts->host);
    if (!ip.ok()) return ip.error();
    // The server's own port is kept: a content server off port 80 is reachable.
    std::string address = "http://" + platform::host_for_url(*ip);
    // A domain that names port 8080 gets ":8080" here; one without a port gets nothing appended.
    if (parts->explicit_port) address += ":" + std::to_string(parts->port);
    return address + kStoragePath + id;
}

void MediaDownload::Download_Story_Media(const std::string& id, const std::string& address_in,
                                         const std::string& destination_in) {
    if (!use_new_webclient_for_downloading) return;
    StoryDownloadingManager& m = manager();
    auto& s = m.services();
    m.set_progress_text("0%");
    m.download_state = Download_State::DOWNLOADING;
    std::string address = address_in;
    std::string destination = destination_in;
    if (!downloading_videos && !downloadig_missing_files) {
        m.set_status(kArchiveStatus);
        if (s.settings) (void)s.settings->set_string("Downloaded_story_Url" + m.guid, m.url);
        m.currently_downloading_story_guid = m.guid;
        m.downloading_story_path = m.previewing_story_path;
        const bool direct = m.direct_url_download;
        m.direct_url_download = false;
        if (direct && contains(m.url, "http")) {
            address = m.url;
        } else {
            auto formed = Server_Form_Address(id);
            if (!formed.ok()) {
                Transfer_Failed(formed.error().reason);
                return;
            }
            address = *formed;
        }
        if (contains(address, "failed")) {
            m.show_info("Error: 505", kErrorSeconds, engine::Color::red());
            m.Cancel_Downloading();
            return;
        }
        destination = m.buffer_path();
        if (destination.empty()) {
            Transfer_Failed("no data folder");
            return;
        }
    }
    if (!web_address(address)) {
        m.show_info("Server Error: 404", kErrorSeconds, engine::Color::red());
        m.Cancel_Downloading();
        base::log_debug("File Url is broken! " + address);
        return;
    }
    if (!s.http) {
        Transfer_Failed("no HTTP client");
        return;
    }
    base::log_debug("Downloading Url " + address);
    platform::HttpRequest request;
    request.url = address;
    request.timeouts = s.transfer_timeouts;
    progress = 0;
    bytes = megabytes_text(0, 0);
    const std::uint64_t generation = ++transfer_generation_;
    client = s.http->download(std::move(request), destination);
    client->on_progress([this, generation](const platform::HttpProgress& p) {
        if (generation != transfer_generation_) return;
        const std::uint64_t total = p.total.value_or(0);
        progress = percent_of(p.received, total);
        bytes = megabytes_text(p.received, total);
    });
    client->on_complete([this, generation](const platform::HttpCall& call) {
        if (generation != transfer_generation_) return;
        On_Transfer_Complete(call);
    });
}

void MediaDownload::update() {
    if (!sdm || !use_new_webclient_for_downloading) return;
    StoryDownloadingManager& m = manager();
    if (m.download_state != Download_State::DOWNLOADING) return;
    // Limits the bar if more bytes arrive than were announced. With 12,500,000 of 25,000,000
    // bytes, progress is 50, fill is 0.5 and the text reads "12MB / 25MB(50%)".
    const float fill = std::clamp(static_cast<float>(progress) / 100.0f, 0.0f, 1.0f);
    m.set_fill(fill);
    m.set_progress_text(bytes + "(" + std::to_string(static_cast<int>(fill * 100.0f)) + "%)");
}

void MediaDownload::Transfer_Failed(const std::string& text) {
    StoryDownloadingManager& m = manager();
    m.show_info(text, kErrorSeconds, engine::Color::red());
    m.Cancel_Downloading();
}

void MediaDownload::On_Transfer_Complete(const platform::HttpCall& call) {
    StoryDownloadingManager& m = manager();
    client.reset();
    if (call.ok()) {
        m.set_fill(0.0f);
        m.download_state = Download_State::NONE;
        StoryDownloadingManager::set_shown(m.cancel_download_button, false);
        m.set_progress_text("0%");
        if (downloading_videos) {
            if (m.videos_to_download.empty()) {
                Check_For_Missing_Files();
            } else {
                m.set_status("Downloading Video");
                Start_Downloading_Videos();
            }
        } else if (downloadig_missing_files) {
            if (m.missing_files_to_download.empty()) {
                Check_For_Missing_Files();
            } else {
                m.set_status("Downloading File");
                Start_Downloading_Missing_Files();
            }
        } else {
            m.hold_buffer();
            m.set_status("Extracting");
            m.show_cancel(true);
            invoke("Start_Unziping", kUnzipDelaySeconds);
        }
        return;
    }
    const base::Error& error = call.outcome().error();
    if (error.kind == base::ErrorKind::Cancelled) return;
    const bool not_found = error.kind == base::ErrorKind::HttpStatus && call.reply().status == 404;
    if (not_found && downloadig_missing_files) {
        // A file the server does not have is skipped; the check after the
        // queue asks once more, and a second 404 ends the phase.
        if (m.missing_files_to_download.empty()) {
            Finish_Phase_Five();
        } else {
            Start_Downloading_Missing_Files();
        }
        return;
    }
    if (not_found) {
        m.show_info("Server Error: 404", kErrorSeconds, engine::Color::red());
        m.Cancel_Downloading();
        base::log_debug("Server Error: File Url is broken!");
        return;
    }
    // A cut-off, stalled or refused transfer is an error in every phase: it
    // is shown and ends the download instead of freezing the bar or passing
    // a truncated archive to the extraction.
    Transfer_Failed("Download failed: " + error.reason);
}

void MediaDownload::Start_Unziping() {
    // Also removes a Connection_Timeout_Check left from the address phase, which could otherwise
    // cancel the download during extraction.
    cancel_all_invokes();
    if (!sdm) return;
    if (MediaExtraction* extraction = manager().media_extraction.get()) {
        extraction->Start_Extract_Thread();
    } else {
        Transfer_Failed("Extraction failed: no extraction component");
    }
}

void MediaDownload::Start_Downloading_Videos() {
    StoryDownloadingManager& m = manager();
    Enable_Download_UI_Elements();
    m.set_status("Downloading Video");
    m.set_progress_text("0%");
    m.set_fill(0.0f);
    m.download_state = Download_State::DOWNLOADING;
    m.show_cancel(true);
    downloading_videos = true;
    if (m.videos_to_download.empty()) {
        Check_For_Missing_Files();
        return;
    }
    const std::string address = m.videos_to_download.front();
    m.videos_to_download.pop_front();
    auto destination =
        platform::join_checked(m.downloading_story_path + "/media/Scene", downloads::tail_after_last_slash(address));
    if (!destination.ok()) {
        Transfer_Failed("Bad video address: " + destination.error().reason);
        return;
    }
    Download_Story_Media(std::string(), address, *destination);
}

// Rebuilds the queue from what is on disk, so files already there are not fetched again. Only
// existence is tested, not size or content.
void MediaDownload::Check_For_Missing_Files() {
    StoryDownloadingManager& m = manager();
    m.missing_files_to_download.clear();
    // The downloading story's own media list, taken when it started.
    for (const std::string& address : m.downloading_document.media_download_urls) {
        const std::string name = downloads::tail_after_last_slash(address);
        if (contains(name, "media download url")) continue;
        auto path = platform::join_checked(m.downloading_story_path + "/media/Media", name);
        if (!path.ok()) {
            base::log_warning("media file name refused: " + path.error().reason);
            continue;
        }
        // The address is queued, not the path; Start_Downloading_Missing_Files derives the same
        // folder and name from it again.
        if (!platform::path_exists(*path)) m.missing_files_to_download.push_back(address);
    }
    if (!m.missing_files_to_download.empty()) {
        Start_Downloading_Missing_Files();
        return;
    }
    Finish_Phase_Five();
}

void MediaDownload::Finish_Phase_Five() {
    StoryDownloadingManager& m = manager();
    // Has to run before the guid is cleared below, since it compares that guid with the opened
    // story's to choose the layout.
    Download_Complete();
    StoryDownloadingManager::set_shown(m.downloading_another_story_label, false);
    m.currently_downloading_story_guid.clear();
    if (m.services().preview.update_title_block) m.services().preview.update_title_block();
}

void MediaDownload::Start_Downloading_Missing_Files() {
    StoryDownloadingManager& m = manager();
    m.set_status("Downloading Files!");
    m.set_progress_text("0%");
    m.set_fill(0.0f);
    downloadig_missing_files = true;
    m.download_state = Download_State::DOWNLOADING;
    // The progress panel, not Play, until the last file is in.
    Enable_Download_UI_Elements();
    const std::string address = m.missing_files_to_download.front();
    m.missing_files_to_download.pop_front();
    const std::string name = downloads::tail_after_last_slash(address);
    base::log_debug("STARTING " + name);
    const std::string folder = m.downloading_story_path + "/media/Media";
    if (m.services().data_folder) (void)m.services().data_folder->create_folders(folder);
    Download_Story_Media(std::string(), address, folder + "/" + name);
}

void MediaDownload::Download_Complete() {
    StoryDownloadingManager& m = manager();
    if (m.services().preview.set_delete_enabled) m.services().preview.set_delete_enabled(true);
    m.download_state = Download_State::NONE;
    m.download_running = false;
    downloading_videos = false;
    downloadig_missing_files = false;
    m.set_status("Downloading Video");
    m.set_progress_text("");
    // Complete: the story folder counts as downloaded from here on.
    const std::string marker = m.downloading_story_path + "/" + downloads::kUnfinishedMarker;
    if (m.services().data_folder && platform::path_exists(marker)) (void)m.services().data_folder->delete_file(marker);
    m.media_started = false;
    if (m.currently_opened_story_guid == m.currently_downloading_story_guid ||
        downloads::looks_downloaded(m.previewing_story_path)) {
        m.Layout_Downloaded();
    } else {
        m.Layout_Not_Downloaded();
    }
    if (engine::Object* label = m.download_complete_label.get()) {
        label->set_active(true);
        invoke("TurnOffDownloadCompleteLabel", 3.0f);
    }
    if (m.services().start_gif_extraction) m.services().start_gif_extraction();
}

void MediaDownload::TurnOffDownloadCompleteLabel() {
    if (sdm) StoryDownloadingManager::set_shown(manager().download_complete_label, false);
}

// Abandons whatever is running, be it a file transfer or the address request, and leaves
// download_state and the queues to the caller.
void MediaDownload::Drop_Transfer() {
    ++transfer_generation_;  // a completion still queued for it is ignored
    if (client) {
        // Both callbacks are removed before cancel(), so that cancelling cannot call back into
        // On_Transfer_Complete.
        client->on_progress(nullptr);
        client->on_complete(nullptr);
        client->cancel();
        client.reset();
    }
    // Zip_Address_Routine holds its own handle to this request, so resetting the member does not
    // pull it away during a wait.
    if (address_request_ && !address_request_->done()) address_request_->cancel();
    address_request_.reset();
    progress = 0;
}
