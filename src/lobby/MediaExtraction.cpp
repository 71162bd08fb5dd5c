// Phase 3 of a story download: extraction on a worker, progress per frame,
// the completion once, and the failure path.
#include "lobby/MediaExtraction.h"

#include "base/log.h"
#include "lobby/MediaDownload.h"
#include "lobby/StoryDownloadingManager.h"
#include "platform/files/file_system.h"

// Runs one archive extraction at a time on a worker and carries the download on to its next phase.
// Start_Extract_Thread prepares the story folder and starts the worker, which shares only a Run
// object with the main thread. Each frame, update turns that object's counters into the progress
// display and, on success, schedules On_Files_Extracted, which cleans up and schedules Continuee.
// Continuee then leads to the scene videos or the missing-file check. The manager's download_state
// gates these steps: outside EXTRACTING, update and On_Files_Extracted do nothing.
void MediaExtraction::register_methods(engine::MethodTable& table) {
    // The delayed calls below name their methods by these strings, so a changed entry needs the
    // same change at its invoke and cancel_invoke.
    table.add("On_Files_Extracted", &MediaExtraction::On_Files_Extracted);
    table.add("Continuee", &MediaExtraction::Continuee);
    table.add("Start_Video_Downloading", &MediaExtraction::Start_Video_Downloading);
    table.add("TurnOffDownloadCompleteLabel", &MediaExtraction::TurnOffDownloadCompleteLabel);
    table.add("Start_Extract_Thread", &MediaExtraction::Start_Extract_Thread);
    table.add("Cancel_Extraction", &MediaExtraction::Cancel_Extraction);
}
const engine::MethodTable& MediaExtraction::methods() const { return engine::methods_of<MediaExtraction>(); }

// Dereferences without a test, so callers check sdm first; Extraction_Failed relies on its own
// callers having done so.
StoryDownloadingManager& MediaExtraction::manager() const { return *sdm; }

// Links both ways: the manager is found on the same object and is handed a weak reference back.
// Without a manager, the leftover archive stays, since the delete goes through the manager's
// services.
void MediaExtraction::awake() {
    sdm = engine::Weak<StoryDownloadingManager>(object().get_component<StoryDownloadingManager>());
    StoryDownloadingManager* m = sdm.get();
    if (m == nullptr) return;
    m->media_extraction = engine::Weak<MediaExtraction>(this);
    if (!zip_file_path.empty() && platform::file_exists(zip_file_path) && m->services().data_folder) {
        if (auto done = m->services().data_folder->delete_file(zip_file_path); !done.ok())
            base::log_warning(done.error().describe());
    }
}

void MediaExtraction::on_destroy() { Stop_Worker(); }

void MediaExtraction::Stop_Worker() { worker_.stop_and_join(); }

bool MediaExtraction::worker_running() const { return worker_.running(); }

void MediaExtraction::UI_Download_Mode() {
    if (sdm && manager().downloading_story_opened) manager().Layout_Downloading_This();
}

// The state becomes EXTRACTING before the checks, and each failed check goes through
// Extraction_Failed, which sets it back to NONE. The worker starts only once the marker, the
// folder and a positive file count are there.
void MediaExtraction::Start_Extract_Thread() {
    if (!sdm) return;
    StoryDownloadingManager& m = manager();
    m.Layout_Downloading_This();
    m.set_progress_text("0%");
    m.download_state = Download_State::EXTRACTING;
    if (MediaDownload* download = m.media_download.get())
        StoryDownloadingManager::set_shown(download->processing_animation, false);
    // Any earlier worker has ended before this extraction's state exists.
    Stop_Worker();
    zip_file_path = m.buffer_path();
    extract_path = m.downloading_story_path + "/media";
    base::log_debug("MEDIA PATH " + extract_path);
    auto& s = m.services();
    if (!s.data_folder || !s.extractor) {
        Extraction_Failed("no extractor");
        return;
    }
    // From here on the story's folder holds a download in progress.
    m.media_started = true;
    // The marker is written before the first media file, and extraction does not go ahead without
    // it.
    const std::string marker = m.downloading_story_path + "/" + downloads::kUnfinishedMarker;
    if (auto written = platform::write_text_atomic(marker, "unfinished\n"); !written.ok()) {
        Extraction_Failed(written.error().reason);
        return;
    }
    if (auto made = s.data_folder->create_folders(extract_path); !made.ok()) {
        Extraction_Failed(made.error().reason);
        return;
    }
    auto count = s.extractor->count_files(zip_file_path);
    if (!count.ok()) {
        Extraction_Failed(count.error().reason);
        return;
    }
    // An archive without files is no story (and would divide the bar by 0).
    if (*count <= 0) {
        Extraction_Failed("the archive holds no files");
        return;
    }
    overall_file_count = static_cast<float>(*count);
    files_extracted = 0;
    extracted = false;
    unzip_result = 0;
    completion_scheduled_ = false;
    // A fresh Run per extraction keeps an earlier result or error from being read as this one's.
    auto run = std::make_shared<Run>();
    run->file_count = *count;
    run_ = run;
    std::shared_ptr<platform::ArchiveExtractor> extractor = s.extractor;
    // The worker holds its own references to the run and the extractor and its own copies of both
    // paths. It touches no member of the component, and resetting run_ on the main thread does not
    // free what it still uses.
    worker_.start([run, extractor, archive = zip_file_path, destination = extract_path](std::stop_token stop) {
        base::Status result = extractor->extract(archive, destination, run->progress, stop);
        if (!result.ok()) run->error = result.error().reason;
        run->result.store(result.ok() ? 1 : -1, std::memory_order_release);
    });
}

void MediaExtraction::update() {
    if (!sdm || !run_) return;
    StoryDownloadingManager& m = manager();
    if (m.download_state != Download_State::EXTRACTING) return;
    files_extracted = static_cast<float>(run_->progress.files_done.load(std::memory_order_relaxed));
    // With 37 of 120 files done, fill is 0.308 and the text "30%", as the cast drops the fraction.
    // The cap keeps the bar at 1 if the done count exceeds the total.
    const float fill = overall_file_count > 0 ? std::min(files_extracted / overall_file_count, 1.0f) : 0.0f;
    m.set_fill(fill);
    m.set_progress_text(std::to_string(static_cast<int>(fill * 100.0f)) + "%");
    // The acquire pairs with the worker's release store, so a negative result guarantees that
    // run_->error is complete when read below.
    unzip_result = run_->result.load(std::memory_order_acquire);
    // The state stays EXTRACTING during the three-second delay, so without the flag every frame
    // would schedule another completion.
    if (unzip_result == 1 && !completion_scheduled_) {
        completion_scheduled_ = true;
        invoke("On_Files_Extracted", kCompletionDelaySeconds);
    } else if (unzip_result < 0) {
        Extraction_Failed(run_->error);
    }
}

void MediaExtraction::Extraction_Failed(const std::string& reason) {
    StoryDownloadingManager& m = manager();
    base::log_warning("extraction failed: " + reason);
    m.show_info("Extraction failed: " + reason, 5.0f, engine::Color::red());
    // From update, reason refers to the string inside this run, so it must not be used after the
    // reset. The reset also stops update from reporting the same failure again next frame.
    run_.reset();
    m.download_state = Download_State::NONE;
    m.download_ended();
    m.Remove_Partial_Story();
    m.videos_to_download.clear();
    m.Layout_Not_Downloaded();
}

void MediaExtraction::On_Files_Extracted() {
    if (extracted || !sdm) return;
    StoryDownloadingManager& m = manager();
    // Only this extraction's own success leads here; a cancel removed the call.
    if (!run_ || m.download_state != Download_State::EXTRACTING) return;
    // The result is already stored, so this waits only for the thread to finish, before its
    // archive is deleted.
    worker_.join();
    m.download_state = Download_State::EXTRACTED;
    StoryDownloadingManager::set_shown(m.downloading_another_story_label, false);
    if (m.services().data_folder) {
        if (auto done = m.services().data_folder->delete_file(zip_file_path); !done.ok())
            base::log_debug("cannot delete the archive: " + done.error().describe());
    }
    m.release_buffer();
    m.set_fill(1.0f);
    // Queued scene videos mean the story is not complete yet, so the xml_download call and the
    // completion notice are skipped.
    const bool videos_queued = !m.videos_to_download.empty();
    if (!videos_queued && m.services().xml_download) m.services().xml_download();
    // The controls keep the progress until the download's finish lays them
    // out: the media files the archive lacks may still follow.
    StoryDownloadingManager::set_shown(m.downloading_another_story_label, false);
    if (!videos_queued) {
        if (engine::Object* label = m.download_complete_label.get()) {
            label->set_active(true);
            invoke("TurnOffDownloadCompleteLabel", 3.0f);
        } else {
            m.show_info("Story Downloaded!", 3.0f, engine::Color::white());
        }
    }
    StoryDownloadingManager::set_shown(m.update_button, false);
    if (m.services().preview.after_extraction) m.services().preview.after_extraction();
    m.download_story_update = false;
    if (m.services().add_action)
        m.services().add_action(m.updating_story ? "STORY_UPDATED" : "STORY_DOWNLOADED", m.guid);
    // Cleared only after the action above has used it to choose between an update and a first
    // download.
    m.updating_story = false;
    m.download_state = Download_State::NONE;
    extracted = true;
    run_.reset();
    if (m.services().update_story_xml) m.services().update_story_xml();
    invoke("Continuee", kContinueDelaySeconds);
}

// An empty video queue goes straight to the missing-file check. Otherwise the Scene folder is
// created and the video phase flagged a second before its transfers start.
void MediaExtraction::Continuee() {
    if (!sdm) return;
    StoryDownloadingManager& m = manager();
    MediaDownload* download = m.media_download.get();
    if (download == nullptr) return;
    if (m.videos_to_download.empty()) {
        download->Check_For_Missing_Files();
        return;
    }
    if (m.services().data_folder)
        (void)m.services().data_folder->create_folders(m.downloading_story_path + "/media/Scene");
    download->downloading_videos = true;
    invoke("Start_Video_Downloading", 1.0f);
    UI_Download_Mode();
}

void MediaExtraction::Start_Video_Downloading() {
    if (!sdm) return;
    if (MediaDownload* download = manager().media_download.get()) download->Start_Downloading_Videos();
}

void MediaExtraction::TurnOffDownloadCompleteLabel() {
    if (sdm) StoryDownloadingManager::set_shown(manager().download_complete_label, false);
}

void MediaExtraction::Cancel_Extraction() {
    if (!sdm) return;
    manager().download_state = Download_State::NONE;
    // A cancel can fall within the delay after a successful extraction, when the completion is
    // still pending.
    cancel_invoke("On_Files_Extracted");
    // The worker stops between files or write chunks and is waited for, so
    // nothing is written after the cancel returns.
    Stop_Worker();
    run_.reset();
    // The archive may already be gone, so it is deleted only if present, and a failed delete does
    // not stop the cancel.
    if (manager().services().data_folder && platform::path_exists(zip_file_path))
        (void)manager().services().data_folder->delete_file(zip_file_path);
    manager().release_buffer();
}
