// The fake of ArchiveExtractor for tests of the extraction flow: it "writes"
// a set number of files, one step at a time when gated, honours the stop
// token like the real one, and ends with the result it was given.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/archive/archive_extractor.h"

namespace platform {

class FakeArchiveExtractor : public ArchiveExtractor {
public:
    base::Result<int32_t> count_files(const std::string& archive_path) override;
    base::Status extract(const std::string& archive_path, const std::string& destination,
                         ExtractionProgress& progress, std::stop_token stop = {},
                         const ArchiveLimits& limits = {}) override;

    void set_file_count(int32_t files);              // default 3
    void set_count_error(std::optional<base::Error> error);
    void set_result(base::Status result);            // what extract() ends with; default success
    // Gated: each file waits for release_files() (or a stop request).
    // Ungating lets a waiting run go on freely.
    void set_gated(bool gated);
    void release_files(int32_t files);
    int extract_calls() const;
    bool running() const;  // an extract() call is under way

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    int32_t files_ = 3;
    std::optional<base::Error> count_error_;
    base::Status result_;
    bool gated_ = false;
    int32_t released_ = 0;
    int calls_ = 0;
    bool running_ = false;
};

}  // namespace platform
