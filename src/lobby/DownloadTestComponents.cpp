// The developer test components.
#include "lobby/DownloadTestComponents.h"

#include "base/log.h"
#include "lobby/DownloadHelper.h"
#include "platform/files/file_system.h"

// Three separate test components work on files in a given data folder. SimpleDownload plays
// test.mp3 if it is already there, and otherwise fetches it and plays it from the completion
// callback. DownloadTest asks DownloadHelper for a download and, while downloading is set, writes
// its progress to a label on each update. ExtractTest builds its paths in start, so start has to
// run before an extraction is requested, and it reports through flags and a label.
SimpleDownload::SimpleDownload(std::shared_ptr<platform::HttpClient> http, std::string data_folder, dev_tests::PlayClip play)
    : http_(std::move(http)), data_folder_(std::move(data_folder)), play_(std::move(play)) {}

void SimpleDownload::register_methods(engine::MethodTable& table) { table.add("Inasd", &SimpleDownload::Inasd); }

const engine::MethodTable& SimpleDownload::methods() const { return engine::methods_of<SimpleDownload>(); }

// The method is looked up by name, so this string must match the one added in register_methods.
void SimpleDownload::start() { invoke("Inasd", 1.0f); }

void SimpleDownload::Inasd() {
    if (platform::file_exists(data_folder_ + "/test.mp3")) Play();
    else Download();
}

void SimpleDownload::Download() {
    if (!http_) {
        base::log_warning("DOWNLOAD ____________ no HTTP client");
        return;
    }
    platform::HttpRequest get;
    get.url = url;
    // The client writes beside the target and renames only a complete
    // transfer: a broken download never leaves a partial test.mp3 to play.
    client_ = http_->download(std::move(get), data_folder_ + "/test.mp3");
    // Set before the completion handler is attached, so the handler's reset to false cannot be
    // overwritten by this line.
    downloading = true;
    // Both callbacks can outlive the component, so each checks this weak reference before touching
    // any field.
    engine::Weak<SimpleDownload> self(this);
    client_->on_progress([self](const platform::HttpProgress& p) {
        SimpleDownload* d = self.get();
        if (d == nullptr) return;
        // Without a known, non-zero total the fraction keeps its last value, which also avoids
        // dividing by zero. For example, 512 of 2048 bytes gives 0.25.
        if (p.total && *p.total > 0) d->progress = static_cast<float>(p.received) / static_cast<float>(*p.total);
        // Integer division rounds down: 2047 bytes show as "1 KB".
        d->bytes = std::to_string(p.received / 1024) + " KB";
    });
    client_->on_complete([self](const platform::HttpCall& call) {
        SimpleDownload* d = self.get();
        if (d == nullptr) return;
        d->downloading = false;
        if (!call.ok()) base::log_warning("DOWNLOAD ____________ " + call.outcome().error().describe());
        // The file's presence decides, not the call's result, so a test.mp3 that was there before
        // a failed transfer is still played.
        if (platform::file_exists(d->data_folder_ + "/test.mp3")) {
            base::log_debug("FILE EXISTS");
            d->Play();
        }
        base::log_debug("DONE");
    });
}

void SimpleDownload::Play() {
    // The arguments ask for looping playback with spatial blend 0; without a player only the log
    // line remains.
    if (play_) play_(data_folder_ + "/test.mp3", true, 0.0f);
    base::log_debug("Playing");
}

void DownloadTest::Start_Download() {
    download_id = DownloadHelper::Download(url, data_folder_, "testDownload");
    downloading = true;
    if (download_id < 0) {
        if (engine::Text* label = txt_label.get()) label->text = "No download helper on this platform";
    }
}

void DownloadTest::update() {
    if (!downloading) return;
    if (engine::Text* label = txt_label.get()) label->text = std::to_string(DownloadHelper::GetDownloadProgress(download_id));
}

void ExtractTest::start() {
    zip_file_path = data_folder_ + "/Zarn360Data/story.zip";
    extract_path = data_folder_ + "/Zarn360Data/";
}

void ExtractTest::Start_Extract_Thread() { Decompress(); }

void ExtractTest::Decompress() {
    extracting = true;
    Extract_Thread();
}

// Runs to the end before Start_Extract_Thread returns. The field unzip_result starts at 0 and
// becomes 1 on success or -1 on failure; extracted and the label change only on success.
void ExtractTest::Extract_Thread() {
    base::log_debug("Extract_Thread Started");
    auto status = ZipUtil::Unzip(zip_file_path, extract_path);
    // Cleared before the status is examined, so both the failure return and the success path leave
    // it false.
    extracting = false;
    if (!status.ok()) {
        base::log_warning("Extract_Thread " + status.error().describe());
        unzip_result = -1;
        return;
    }
    unzip_result = 1;
    extracted = true;
    if (engine::Text* label = download_extract_progress_label.get()) label->text = "Complete";
}
