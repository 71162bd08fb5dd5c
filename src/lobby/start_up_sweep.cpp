// The start-up sweep of what killed downloads, extractions and writes left.
#include "lobby/start_up_sweep.h"

#include <utility>
#include <vector>

#include "base/log.h"
#include "lobby/DirectoryStructureCreation.h"
#include "lobby/download_session_services.h"
#include "platform/archive/zip_extractor.h"
#include "platform/files/file_system.h"
#include "platform/http/http_client.h"

namespace downloads {

int remove_killed_run_leftovers(const platform::DataFolder& data_folder, const std::string& settings_folder) {
    const std::string tree = data_folder.path() + std::string(DirectoryStructureCreation::kDataTree);
    int removed = 0;
    base::Result<bool> buffer = platform::remove_partial_download(tree + "/story.zip");
    if (buffer.ok() && *buffer) ++removed;
    if (!buffer.ok()) base::log_warning("viewer360: " + buffer.error().describe());
    // A whole archive is held by the download it belongs to, from its arrival
    // until its extraction ends; one nobody holds was left by a killed run.
    const std::string archive = tree + "/story.zip";
    if (platform::file_exists(archive) && data_folder.check_writable(archive).ok()) {
        if (base::Result<platform::FileLock> unowned = platform::FileLock::try_lock(archive); unowned.ok()) {
            if (base::Status gone = data_folder.delete_file(archive); gone.ok()) ++removed;
            else base::log_warning("viewer360: " + gone.error().describe());
        }
    }
    for (const auto& [folder, recursive] : {std::pair{data_folder.path(), true}, std::pair{settings_folder, false}}) {
        base::Result<int> swept = platform::remove_interrupted_writes(folder, recursive);
        if (swept.ok()) removed += *swept;
        else base::log_warning("viewer360: " + swept.error().describe());
    }
    const std::string users = data_folder.path() + std::string(DirectoryStructureCreation::kUsers);
    base::Result<std::vector<platform::FolderEntry>> stories = platform::list_folder(users);
    const bool listed = data_folder.check_writable(users).ok() && stories.ok();
    for (const platform::FolderEntry& story : listed ? *stories : std::vector<platform::FolderEntry>{}) {
        if (story.kind != platform::EntryKind::Directory) continue;
        const std::string media = users + "/" + story.name + "/media";
        if (!data_folder.check_writable(media).ok()) continue;
        base::Result<int> swept = platform::remove_extraction_leftovers(media);
        if (swept.ok()) removed += *swept;
        else base::log_warning("viewer360: " + swept.error().describe());
    }
    if (removed > 0) base::log_debug("viewer360: removed " + std::to_string(removed) + " partial files of an earlier run");
    // A story whose download was killed before its last phase is not half
    // there: its media goes, so it shows as not downloaded.
    if (int unfinished = remove_unfinished_downloads(data_folder); unfinished > 0)
        base::log_debug("viewer360: removed " + std::to_string(unfinished) + " unfinished story downloads");
    return removed;
}


}  // namespace downloads
