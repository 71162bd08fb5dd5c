// What the story download session (StoryDownloadingManager, MediaDownload,
// MediaExtraction and the resolution chooser) reads of a story document and
// needs from outside the lobby: the components of other areas (story
// session, info label, analytics, GIF frames, story updates, the preview's
// story options) are reached through these hooks, so the lobby does not link
// them. Every hook left unset is a logged no-op.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/color.h"
#include "platform/archive/archive_extractor.h"
#include "platform/files/data_folder.h"
#include "platform/http/certificate_handler.h"
#include "platform/http/http_client.h"
#include "platform/settings/settings.h"

// Shared download state of the lobby (StoryDownloadingManager::download_state).
// DOWNLOADED is never entered; DOWNLOADING_XML is also the state of the
// update check and counts as idle.
enum class Download_State {
    DOWNLOADING_URL = 0,
    DOWNLOADING_XML = 1,
    DOWNLOADING = 2,
    DOWNLOADED = 3,
    EXTRACTING = 4,
    EXTRACTED = 5,
    NONE = 6,
};

namespace downloads {

// The parts of one story document the download uses, copied out of the
// parsed document when a preview opens (the app fills it from `Export`).
// Empty texts stand for absent elements.
struct StoryDownloadDocument {
    // story/availableResolutions
    std::string zip_images, zip_720, zip_1080, zip_1440, zip_2160;
    std::string zip_novideos;  // story/zip_novideos
    struct SceneVideos {
        bool has_files = false;  // the scene has a "files" element
        std::string file_720, file_1080, file_1440, file_2160;
    };
    std::vector<SceneVideos> scenes;               // in scene-list order
    std::vector<std::string> media_download_urls;  // mediaList/media/downloadURL, in list order
};

// The preview-panel side a download drives (the story options menu and the
// title block of the preview). Unset members do nothing.
struct PreviewHooks {
    // StoryOptionManager::ins's delete button: enabled (gaze trigger on,
    // white) or disabled (off, grey). Absent menu: do nothing.
    std::function<void(bool enabled)> set_delete_enabled;
    // After an extraction: hide update_button, show the menu's delete button
    // with its trigger off, hide button_notification and update_notification.
    std::function<void()> after_extraction;
    // Delete_Story: hide the menu's notifications, update and delete buttons and close it.
    std::function<void()> after_delete;
    // KeshTAD::Update_UI of the preview panel (or of every 3D preview segment).
    std::function<void()> update_title_block;
    // The preview's start-download action (the chooser when it offers
    // buttons, else MediaDownload::Start_Download), for a story update.
    // Unset: Start_Download.
    std::function<void()> start_download_action;
};

struct DownloadServices {
    std::shared_ptr<platform::HttpClient> http;             // unset: every transfer fails
    std::shared_ptr<platform::Settings> settings;           // unset: nothing is stored
    std::shared_ptr<platform::ArchiveExtractor> extractor;  // unset: every extraction fails
    // p; unset: nothing is deleted and no archive has a place to go.
    std::optional<platform::DataFolder> data_folder;
    // A fresh certificate handler for the zip-address request (API request
    // to the content server). Unset: standard validation only.
    std::function<std::shared_ptr<platform::CertificateHandler>()> certificate_handler;
    // Connectivity (InternetConnectionCheck::connected); unset: offline.
    std::function<bool()> connected;
    // UserLogin::current_domain, for the archive's server form.
    std::function<std::string()> current_domain;
    // DNS_Resolver::HostName2IP; unset: the system's resolver through DNS_Resolver.
    std::function<base::Result<std::string>(std::string_view host)> host_to_ip;
    // InfoLabel::Activate_Info_Label(text, seconds, colour); unset: a log line.
    std::function<void(const std::string&, float, engine::Color)> info_label;
    // AnalyticsManager::Add_Action(action, "STORY_GUID", id).
    std::function<void(const std::string& action, const std::string& story_id)> add_action;
    // ScenesManager::Initialize_Scenes(story folder, record of that story).
    std::function<void(const std::string& story_path, const std::string& story_id)> initialize_scenes;
    // ZarnGifExtractor::Start_Gif_Extraction; it reads currently_downloading_story_guid.
    std::function<void()> start_gif_extraction;
    // XML_Download::Download_New_Story_Xml() and
    // UpdateStory::Download_New_Story_Xml(true), the document fetches after
    // an extraction.
    std::function<void()> xml_download;
    std::function<void()> update_story_xml;
    // The device-check component exists (Oculus_Check::ins) or the platform is Android.
    std::function<bool()> device_check_or_android;
    PreviewHooks preview;
    // Bounds of every archive, video and media transfer: a server that stops
    // sending for `stall` ends the transfer with an error instead of a frozen bar.
    platform::HttpTimeouts transfer_timeouts{std::chrono::milliseconds(10000), std::chrono::milliseconds(20000),
                                             std::chrono::milliseconds(0)};
};

// Marks a story folder whose media is not complete yet: written before the
// extraction makes "media", removed when the last phase finished. A story
// folder holding it never counts as downloaded; the viewer's start removes
// its "media" (remove_unfinished_downloads).
inline constexpr const char* kUnfinishedMarker = "download.unfinished";

// The text after the last '/' of an address (the whole text without one).
std::string tail_after_last_slash(std::string_view address);

// A story folder shows as downloaded: its "media" exists and no unfinished
// marker lies beside it.
bool looks_downloaded(const std::string& story_path);

// At start-up: removes "media" and the marker of every story folder under
// p/Zarn360Data/Users that a killed download left unfinished. Returns how
// many were removed.
int remove_unfinished_downloads(const platform::DataFolder& data_folder);

}  // namespace downloads
