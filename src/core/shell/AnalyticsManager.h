// Records every viewing action as an event in the file of the analytics
// session and story, and uploads such files to the content server: leftovers
// of earlier runs after an online sign-in, the current story's file on quit.
// Kept across scene loads; the first instance wins. File handling is in
// AnalyticsStore, the file text in Analytics_Data.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/shell/AnalyticsStore.h"
#include "core/shell/Analytics_Data.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "engine/weak.h"
#include "platform/files/data_folder.h"
#include "platform/http/certificate_handler.h"
#include "platform/http/http_client.h"

namespace analytics {

inline constexpr const char* kUploadPath = "api/analyticsApp/analyticsSessionsEventsApp";

// What the recorder needs from outside, handed in when it is made (the app
// wires the real services; tests their own).
struct AnalyticsServices {
    // p. Without it nothing is recorded or uploaded (each attempt logs a warning).
    std::optional<platform::DataFolder> data_folder;
    // Pumped by the frame loop; without it uploads fail at once.
    std::shared_ptr<platform::HttpClient> http;
    // A fresh certificate handler for each upload request (the content
    // server's key check). Null: standard validation alone.
    std::function<std::shared_ptr<platform::CertificateHandler>()> certificate_handler;
    // The connectivity flag last decided in the lobby; it outlives the lobby
    // scene. Unset: offline.
    std::function<bool()> connected;
    // "yyyy-MM-dd HH:mm:ss" of now. Unset: the local time.
    std::function<std::string()> now;
    // The headset platform's quit confirmation. Unset (a desktop): the app quits.
    std::function<void()> headset_quit_confirmation;
    // An upload that has not finished by then fails as a time-out, so a quit
    // that waits for it goes on.
    std::chrono::milliseconds upload_timeout{10000};
    // Seed of the session-id draws; unset: from the system's random device.
    std::optional<std::uint64_t> session_seed;
};

}  // namespace analytics

class AnalyticsManager : public engine::Component {
public:
    // The first instance; later ones destroy their own object.
    static engine::Weak<AnalyticsManager> ins;

    explicit AnalyticsManager(analytics::AnalyticsServices services = {});

    Data data;                 // the events of the file last read or written
    std::string session_id;    // the session events are recorded under; empty until made
    std::string story_guid;    // story of the upload (set by the story preview and by story uploads)
    std::string user_guid;     // the signed-in user's id
    std::string analytics;     // text of the file being uploaded
    std::string current_domain;  // content server base address, ends with "/"
    std::string last_session_filename;       // last file found at creation; empty when none
    std::vector<std::string> analytic_files;  // files found at creation not yet uploaded, by name
    bool quit_app = false;         // the current upload was started by a quit request
    bool quit_app_oculus = false;  // the same, for the headset quit confirmation

    // Records one event in the file of `session_id` and the story
    // ScenesManager::last_opened_guid ("" without a story session):
    // { _identifier: hotspot_id } and, when
    // `_identifier_answer` is exactly "ANSWER", { "ANSWER": _answer }.
    // A failure is logged; it never stops the caller.
    void Add_Action(const std::string& _action, const std::string& _identifier, const std::string& hotspot_id,
                    const std::string& _identifier_answer = "", const std::string& _answer = "");
    // Makes `session_id`: "APP" + 40..45 characters.
    void Generate_Session_ID();
    // Starts an upload: a leftover file by its name (session + "&" + story),
    // or the current session's file of a story by the story id.
    void Upload_Analytics(const std::string& _story_guid_file_name, bool _quit_app);
    // Deletes p + "/Analytics/" + _file_name + ".json" when it exists.
    void Delete_Analytics(const std::string& _file_name);

    // Uploads in flight.
    int uploads_in_flight() const { return static_cast<int>(uploading_.size()); }

protected:
    void awake() override;

private:
    // One upload of `text`, the content of `file_name`: its file's session
    // and story are its own, never written into `session_id`. On success the
    // file is deleted only when it still holds exactly the text sent, so an
    // event recorded while the request was out stays for a later upload.
    engine::Routine Upload(std::string file_name, std::string upload_session, std::string upload_story,
                           std::string text);
    void end_app();
    void quit_for_missing_file();
    // The next listed leftover that is not being uploaded already; empty when none.
    std::string next_leftover() const;

    analytics::AnalyticsServices services_;
    std::optional<analytics::AnalyticsStore> store_;
    std::mt19937_64 random_;
    std::set<std::string> uploading_;  // file names (session + "&" + story) in flight
};
