// The analytics folder p + "/Analytics" on disk: the start-up listing of
// leftover files, recording one event into the file of a session and story,
// reading and deleting a file. Knows nothing of sessions, uploads or the engine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/shell/Analytics_Data.h"
#include "platform/files/data_folder.h"

namespace analytics {

inline constexpr std::string_view kAnalyticsFolderName = "Analytics";
// Files that could not be read as events are moved here, beside the analytics
// folder, so they are neither rewritten nor listed as leftovers again.
inline constexpr std::string_view kUnreadableFolderName = "AnalyticsUnreadable";

class AnalyticsStore {
public:
    explicit AnalyticsStore(platform::DataFolder data_folder);

    const platform::DataFolder& data_folder() const { return data_folder_; }
    std::string folder() const;  // p + "/Analytics"

    // The file names (without ".json") found in the folder, sorted by name;
    // creates the folder when it is missing. The temporary file of a write
    // that a crash cut short is deleted, not listed (the file it was to
    // replace is intact).
    base::Result<std::vector<std::string>> list_leftovers() const;

    // p + "/Analytics/" + file_name + ".json". `file_name` is session id + "&"
    // + story id and must make one path component (no "/", "\\", NUL...):
    // InvalidArgument otherwise.
    base::Result<std::string> file_path(std::string_view file_name) const;

    // Appends `event` to the file `file_name`: reads what it holds into `data`,
    // appends, and replaces the file atomically (a killed or crashed process
    // leaves the old or the new file; the write is left to the kernel's
    // write-back, platform::Durability::Unflushed). The folder is created again
    // when missing. A file that cannot be read as events is moved into the
    // unreadable folder and a fresh file is started; when that move fails
    // nothing is written and the error is returned. `data` holds the file's
    // events afterwards.
    base::Status record(std::string_view file_name, const Analytics_Data& event, Data& data);

    bool exists(std::string_view file_name) const;
    base::Result<std::string> read(std::string_view file_name) const;
    // Deletes the file; a missing file is NotFound.
    base::Status remove(std::string_view file_name);

private:
    base::Status set_aside(const std::string& path, std::string_view file_name) const;

    platform::DataFolder data_folder_;
    // The text last written and the file it went to: when the file still holds
    // exactly this text, the caller's `data` is its content and the new event
    // is spliced onto the text instead of parsing the whole file again.
    std::string cached_path_;
    std::string cached_text_;
    size_t cached_count_ = 0;
};

}  // namespace analytics
