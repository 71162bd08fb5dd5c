// Event files under p + "/Analytics", written through the platform's atomic
// writes and confined deletes and moves.
#include "core/shell/AnalyticsStore.h"

#include <chrono>
#include <unistd.h>

#include "base/log.h"
#include "base/text.h"
#include "base/try.h"
#include "platform/files/checked_path.h"
#include "platform/files/file_system.h"

namespace analytics {
namespace {

constexpr std::string_view kJson = ".json";

// The atomic writer's temporary file is the target's name + ".tmp-...".
bool is_interrupted_write(std::string_view name) { return base::contains(name, ".json.tmp-"); }

// A file's listing name: the part after the last "/" (with "\" read as "/"),
// every ".json" and "/" removed.
std::string listing_name(std::string_view entry) {
    const std::string slashed = base::replace_all(entry, "\\", "/");
    std::string name(base::after_last(slashed, '/'));
    name = base::remove_all(name, kJson);
    return base::remove_all(name, "/");
}

}  // namespace

AnalyticsStore::AnalyticsStore(platform::DataFolder data_folder) : data_folder_(std::move(data_folder)) {}

std::string AnalyticsStore::folder() const { return data_folder_.path() + "/" + std::string(kAnalyticsFolderName); }

base::Result<std::vector<std::string>> AnalyticsStore::list_leftovers() const {
    const std::string dir = folder();
    if (base::Status allowed = data_folder_.check_writable(dir); !allowed.ok()) return allowed.error();
    if (!platform::directory_exists(dir)) {
        VIEWER_TRY(data_folder_.create_folders(dir));
        return std::vector<std::string>{};
    }
    VIEWER_TRY_ASSIGN(const std::vector<platform::FolderEntry> entries, platform::list_folder(dir));
    std::vector<std::string> names;
    for (const platform::FolderEntry& entry : entries) {
        if (entry.kind != platform::EntryKind::File) continue;
        if (is_interrupted_write(entry.name)) {
            if (base::Status deleted = data_folder_.delete_file(dir + "/" + entry.name); !deleted.ok())
                base::log_warning("analytics: cannot remove an interrupted write: " + deleted.error().describe());
            continue;
        }
        names.push_back(listing_name(entry.name));
    }
    return names;
}

base::Result<std::string> AnalyticsStore::file_path(std::string_view file_name) const {
    return platform::join_checked(folder(), std::string(file_name) + std::string(kJson));
}

bool AnalyticsStore::exists(std::string_view file_name) const {
    base::Result<std::string> path = file_path(file_name);
    return path.ok() && platform::file_exists(*path);
}

base::Result<std::string> AnalyticsStore::read(std::string_view file_name) const {
    VIEWER_TRY_ASSIGN(const std::string path, file_path(file_name));
    return platform::read_text(path, kMaxEventFileBytes);
}

base::Status AnalyticsStore::remove(std::string_view file_name) {
    VIEWER_TRY_ASSIGN(const std::string path, file_path(file_name));
    if (path == cached_path_) cached_path_.clear();
    return data_folder_.delete_file(path);
}

base::Status AnalyticsStore::set_aside(const std::string& path, std::string_view file_name) const {
    const std::string aside_folder = data_folder_.path() + "/" + std::string(kUnreadableFolderName);
    if (base::Status created = data_folder_.create_folders(aside_folder); !created.ok()) return created;
    // Unique per move, so an earlier unreadable file of the same name stays.
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    base::Result<std::string> target = platform::join_checked(
        aside_folder, std::string(file_name) + "-" + std::to_string(stamp) + "-" + std::to_string(::getpid()) +
                          std::string(kJson));
    if (!target.ok()) return target.error();
    return data_folder_.move(path, *target);
}

base::Status AnalyticsStore::record(std::string_view file_name, const Analytics_Data& event, Data& data) {
    base::Result<std::string> path = file_path(file_name);
    if (!path.ok()) return path.error();
    if (base::Status created = data_folder_.create_folders(folder()); !created.ok()) return created;
    if (base::Status allowed = data_folder_.check_writable(*path); !allowed.ok()) return allowed;

    std::string text;
    bool spliced = false;
    if (platform::file_exists(*path)) {
        base::Result<std::string> existing = platform::read_text(*path, kMaxEventFileBytes);
        if (existing.ok() && *path == cached_path_ && *existing == cached_text_ &&
            data.data.size() == cached_count_) {
            base::Result<std::string> appended = append_event_json(*existing, event);
            if (appended.ok()) {
                text = std::move(*appended);
                data.data.push_back(event);
                spliced = true;
            }
        }
        if (!spliced) {
            base::Result<Data> parsed = existing.ok() ? parse_data(*existing) : base::Result<Data>(existing.error());
            if (parsed.ok()) {
                data = std::move(*parsed);
            } else {
                // Its events must not vanish under a rewrite: keep the file aside.
                if (base::Status moved = set_aside(*path, file_name); !moved.ok()) {
                    cached_path_.clear();
                    return base::make_error(moved.error().kind, "analytics file " + *path + " is unreadable (" +
                                                                    parsed.error().describe() +
                                                                    ") and cannot be set aside: " +
                                                                    moved.error().reason);
                }
                base::log_warning("analytics: unreadable file set aside: " + *path + " (" +
                                  parsed.error().describe() + ")");
                data = Data{};
            }
        }
    } else {
        data = Data{};
    }
    if (!spliced) {
        data.data.push_back(event);
        text = data_json(data);
    }
    // Not flushed to the disk: recording runs on the main thread at every
    // viewing action, and two flushes cost milliseconds of a headset's frame.
    // A killed or crashed app still leaves the old file or the new one; only a
    // power loss within the kernel's write-back delay can cost recent events.
    if (base::Status written = platform::write_text_atomic(*path, text, platform::Durability::Unflushed);
        !written.ok()) {
        cached_path_.clear();
        return written;
    }
    cached_path_ = *path;
    cached_text_ = std::move(text);
    cached_count_ = data.data.size();
    return base::Status::success();
}

}  // namespace analytics
