// Phase 3 of a story download: the buffer "story.zip" is extracted into the
// story's "media" folder by one worker per extraction, while each frame shows
// the files done. Each extraction has its own state; a cancel stops and
// joins its worker before anything is deleted. Any result but success is
// shown and removes the partial story.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/weak.h"
#include "platform/archive/archive_extractor.h"
#include "platform/worker/worker.h"

class StoryDownloadingManager;

class MediaExtraction : public engine::Component {
public:
    engine::Weak<StoryDownloadingManager> sdm;  // taken at creation (same object)
    // Before the first extraction: a leftover buffer it names is deleted at creation.
    std::string zip_file_path;
    std::string extract_path;      // downloading_story_path + "/media"
    float files_extracted = 0;     // the file count last read from the worker
    float overall_file_count = 0;  // files in the archive
    int unzip_result = 0;          // 1 success, -1 failure, 0 running (as last read)
    bool extracted = false;        // the finished extraction has been handled

    static constexpr float kCompletionDelaySeconds = 3.0f;
    static constexpr float kContinueDelaySeconds = 1.0f;

    void Start_Extract_Thread();
    void Cancel_Extraction();
    void On_Files_Extracted();
    void Continuee();
    void Start_Video_Downloading();
    void TurnOffDownloadCompleteLabel();
    void UI_Download_Mode();
    // Stops and joins the running worker, if any (cancel and shutdown).
    void Stop_Worker();
    bool worker_running() const;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void awake() override;
    void update() override;
    void on_destroy() override;

private:
    // One extraction's shared values: written by its worker only, read by
    // the main thread. `error` is written before `result` is released.
    struct Run {
        platform::ExtractionProgress progress;
        std::atomic<int> result{0};
        std::string error;
        int32_t file_count = 0;
    };
    void Extraction_Failed(const std::string& reason);
    StoryDownloadingManager& manager() const;

    std::shared_ptr<Run> run_;
    platform::Worker worker_;
    bool completion_scheduled_ = false;
};
