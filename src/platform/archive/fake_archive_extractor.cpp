/*
 * Plays an extraction without opening an archive or writing a file: extract counts files up while
 * another thread steers it through the setters. One mutex guards all the state. A gated run gives
 * it up while it waits for a permit, so other threads can then get in; an ungated run holds it to
 * the end.
 */
#include "platform/archive/fake_archive_extractor.h"

namespace platform {

base::Result<int32_t> FakeArchiveExtractor::count_files(const std::string&) {
    std::lock_guard lock(mutex_);
    if (count_error_) return *count_error_;
    return files_;
}

base::Status FakeArchiveExtractor::extract(const std::string&, const std::string&, ExtractionProgress& progress,
                                           std::stop_token stop, const ArchiveLimits&) {
    std::unique_lock lock(mutex_);
    ++calls_;
    running_ = true;
    for (int32_t file = 0; file < files_; ++file) {
        if (gated_) {
            // Wakes on a permit, on ungating or on a stop request; the stop is told apart by the
            // token test below.
            changed_.wait(lock, stop, [&] { return !gated_ || released_ > 0; });
            // Permits add up and each file spends one: after release_files(2), a gated run of 3
            // files counts two and waits at the third.
            if (gated_ && released_ > 0) --released_;
        }
        if (stop.stop_requested()) {
            running_ = false;
            return base::make_error(base::ErrorKind::Cancelled, "extraction stopped");
        }
        progress.files_done.fetch_add(1, std::memory_order_release);
    }
    running_ = false;
    return result_;
}

void FakeArchiveExtractor::set_file_count(int32_t files) {
    std::lock_guard lock(mutex_);
    files_ = files;
}

void FakeArchiveExtractor::set_count_error(std::optional<base::Error> error) {
    std::lock_guard lock(mutex_);
    count_error_ = std::move(error);
}

void FakeArchiveExtractor::set_result(base::Status result) {
    std::lock_guard lock(mutex_);
    result_ = std::move(result);
}

void FakeArchiveExtractor::set_gated(bool gated) {
    {
        std::lock_guard lock(mutex_);
        gated_ = gated;
    }
    changed_.notify_all();
}

void FakeArchiveExtractor::release_files(int32_t files) {
    {
        std::lock_guard lock(mutex_);
        released_ += files;
    }
    changed_.notify_all();
}

int FakeArchiveExtractor::extract_calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

bool FakeArchiveExtractor::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

}  // namespace platform
