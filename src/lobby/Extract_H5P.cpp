// The H5P workspace folder and the installer's empty worker.
#include "lobby/Extract_H5P.h"

#include "base/log.h"
#include "engine/singleton.h"
#include "platform/files/data_folder.h"
#include "platform/files/file_system.h"

// Prepares an empty workspace folder for H5P content and records which archive and destination
// were asked for. UnzipH5Pzip triggers this from its start through Start_Extraction, which
// replaces the workspace and then runs the worker. Files_Extracted is the closing step: it marks
// the result as extracted, stops the worker and lowers extracting.
engine::Weak<Extract_H5P> Extract_H5P::ins;

Extract_H5P::Extract_H5P(std::string data_folder) : data_folder_(std::move(data_folder)) {}

void Extract_H5P::awake() { engine::claim_newest(ins, *this); }

void Extract_H5P::run_worker() {
    // The join follows at once, so the caller continues only after the worker has ended.
    extract_thread_.start([](std::stop_token) {});
    extract_thread_.join();
}

bool Extract_H5P::Start_Extraction(const std::string& file, const std::string& destination) {
    const std::string base = data_folder_ + "/h5p_base";
    const std::string workspace = base + "/workspace";
    extract_path = destination.empty() ? workspace + "/" : destination;
    extracting = true;
    auto folder = platform::DataFolder::open(data_folder_);
    if (!folder.ok()) {
        base::log_error("H5P installer: " + folder.error().describe());
        return false;
    }
    // The old workspace is deleted only if the new archive exists; a missing archive leaves the
    // previous contents in place.
    if (platform::file_exists(file) && platform::directory_exists(base) && platform::path_exists(workspace)) {
        if (auto deleted = folder->delete_tree(workspace); !deleted.ok()) {
            base::log_error("H5P workspace not deleted: " + deleted.error().describe());
            return false;
        }
    }
    zip_file = file;
    // When h5p_base itself does not exist, no workspace is made, yet the call goes on and returns
    // true.
    if (platform::directory_exists(base)) {
        if (auto made = folder->create_folders(workspace); !made.ok()) {
            base::log_error("H5P workspace not created: " + made.error().describe());
            return false;
        }
    }
    run_worker();
    return true;
}

void Extract_H5P::Extract_Base(const std::string& file, const std::string& destination) {
    if (platform::directory_exists(extract_path + "/h5p_base")) return;
    zip_file = file;
    extract_path = destination;
    run_worker();
}

void Extract_H5P::Files_Extracted() {
    extracted = true;
    extract_thread_.stop_and_join();
    extracting = false;
    base::log_debug("H5P File Extracted!");
}

void UnzipH5Pzip::start() {
    // A directly assigned installer takes precedence over the shared instance; with neither,
    // nothing happens.
    Extract_H5P* installer = _Extract_H5P.get();
    if (installer == nullptr) installer = Extract_H5P::ins.get();
    if (installer == nullptr) return;
    (void)installer->Start_Extraction(install_folder_ + "/Resources/h5p_base.zip", data_folder_);
}
