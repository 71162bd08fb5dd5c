// What the catalogue and the preview need of components built elsewhere, as
// narrow hooks: the signed-in server address and certificate pins (sign-in),
// and the download session's state and operations (the download session).
// Every hook left unset is a logged no-op with a neutral answer, so the lobby
// runs without them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/http/certificate_handler.h"
#include "platform/http/http_client.h"

class Story_MetaData;

namespace catalogue {

// The download states, numbered as the download session numbers them.
enum class Download_State {
    DOWNLOADING_URL = 0,
    DOWNLOADING_XML = 1,  // also the update check and the document re-fetch: idle for the preview
    DOWNLOADING = 2,
    DOWNLOADED = 3,  // never entered
    EXTRACTING = 4,
    EXTRACTED = 5,
    NONE = 6,
};

struct CatalogueServices {
    std::shared_ptr<platform::HttpClient> http;  // absent: no fetches (logged)
    // The signed-in server address, ending in "/" (sign-in's domain). Unset: "".
    std::function<std::string()> domain;
    // A fresh certificate check per API request. Unset: none (standard checks only).
    std::function<std::shared_ptr<platform::CertificateHandler>()> certificate_handler;
    std::string persistent_data_path;  // p, absolute, no trailing "/"
    // Pause between two fetched stories and before each hand-out after a
    // thumbnail; the lobby keeps 0.2 s and 0.1 s, a benchmark may set 0.
    float fetch_pacing_seconds = 0.2f;
    float inject_pacing_seconds = 0.1f;
};

// The download session's side of the preview. Unset hooks: state NONE, no
// story downloading, start and cancel logged and ignored, online.
struct DownloadSessionHooks {
    std::function<Download_State()> download_state;
    std::function<std::string()> currently_downloading_story_guid;
    std::function<void()> Start_Download;      // the session's MediaDownload::Start_Download
    std::function<void()> Cancel_Downloading;  // the session's Cancel_Downloading
    std::function<bool()> online;              // the lobby's connectivity decision
    // Resolution chooser: given the story tree, spawns its buttons and returns
    // how many; > 0 shows its panel instead of starting. Unset: no chooser.
    std::function<int()> spawn_resolution_thumbs;
    std::function<void()> show_resolution_panel;
    std::function<void()> check_for_update;    // the story update check
    // The preview's update control: the update action (a click, or the
    // gaze's fill after its enter) and the gaze's enter and exit. Unset: the
    // control does nothing.
    std::function<void()> update_story, update_gaze_enter, update_gaze_exit;
    std::function<void()> close_curtains;      // fade to black before the player
    // A preview opened or the strip slid to story `id` (record may be null).
    // Set: the download session lays out the controls and prepares the story
    // session instead of the preview's own layout.
    std::function<void(const std::shared_ptr<Story_MetaData>& record, const std::string& id)> preview_opened;
};

}  // namespace catalogue
