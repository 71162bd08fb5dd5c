// The transfers of a story download: the zip-address request, the address
// forming, the archive into the buffer "story.zip", the scene videos into
// media/Scene and the missing media files into media/Media, one at a time,
// with progress and completion per phase. Every transfer goes to
// "<dest>.part" and is renamed on success by the HTTP client; any failed or
// cut-off transfer is shown and ends the download.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "platform/http/http_call.h"

class StoryDownloadingManager;

class MediaDownload : public engine::Component {
public:
    engine::Weak<StoryDownloadingManager> sdm;  // taken at creation (same object)
    bool use_new_webclient_for_downloading = true;
    std::shared_ptr<platform::HttpCall> client;         // the file transfer in progress
    std::uint64_t progress = 0;                         // last transfer progress in percent (0 with an unknown total)
    std::string bytes;                                  // "<received>MB / <total>MB"
    engine::Weak<engine::Object> processing_animation;  // hidden when extraction starts
    bool downloading_videos = false;
    bool downloadig_missing_files = false;

    // Seconds between two rounds of the zip-address routine, and the check
    // after going offline during it.
    static constexpr float kAddressPollSeconds = 0.1f;
    static constexpr float kConnectionTimeoutSeconds = 20.0f;
    static constexpr float kUnzipDelaySeconds = 2.0f;
    // The status of the zip-address step and the archive transfer.
    static constexpr const char* kArchiveStatus = "Downloading";
    // The reply's fixed head ("success:https://") removed before the archive id.
    static constexpr std::size_t kReplyHead = 16;

    void Start_Download();
    void Start_Update_Download(const std::string& id);
    void Start_Downloading_Videos();
    void Start_Downloading_Missing_Files();
    void Check_For_Missing_Files();
    void Start_Unziping();
    void Connection_Timeout_Check();
    void TurnOffDownloadCompleteLabel();
    void Download_Complete();
    // Address forming from zip_download_url (or url when direct).
    void Form_Url();
    void Enable_Download_UI_Elements();
    void Address_Failed();
    // Starts one transfer; phase 2 when neither phase flag is set.
    void Download_Story_Media(const std::string& id, const std::string& address, const std::string& destination);
    // Ends the transfer in flight without its completion running (cancel).
    void Drop_Transfer();

    // "12MB / 80MB" and the whole percentage, in 64-bit arithmetic; an
    // unknown or zero total gives 0 %.
    static std::uint64_t percent_of(std::uint64_t received, std::uint64_t total);
    static std::string megabytes_text(std::uint64_t received, std::uint64_t total);
    // The archive's server form: "http://" + the resolved IP of the content
    // server's host (IPv6 bracketed) + its explicit port + "/storage/app/stories_zip/" + id.
    base::Result<std::string> Server_Form_Address(const std::string& id) const;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void awake() override;
    void update() override;
    void on_destroy() override { Drop_Transfer(); }

private:
    engine::Routine Zip_Address_Routine();
    void On_Transfer_Complete(const platform::HttpCall& call);
    void Transfer_Failed(const std::string& text);
    // The end of phase 5: the finish, then the preview's title block.
    void Finish_Phase_Five();
    StoryDownloadingManager& manager() const;

    std::shared_ptr<platform::HttpCall> address_request_;
    std::uint64_t transfer_generation_ = 0;
};
