#include "lobby/DirectoryStructureCreation.h"

#include "base/log.h"
#include "engine/object.h"
#include "engine/singleton.h"
#include "platform/files/data_folder.h"
#include "platform/files/file_system.h"

engine::Weak<DirectoryStructureCreation> DirectoryStructureCreation::ins;

DirectoryStructureCreation::DirectoryStructureCreation(std::string persistent_data_path)
    : persistent_data_path_(std::move(persistent_data_path)) {
    while (persistent_data_path_.size() > 1 && persistent_data_path_.back() == '/') persistent_data_path_.pop_back();
}

void DirectoryStructureCreation::register_methods(engine::MethodTable& table) {
    table.add("Recreate_Folders", &DirectoryStructureCreation::Recreate_Folders);
}

const engine::MethodTable& DirectoryStructureCreation::methods() const {
    return engine::methods_of<DirectoryStructureCreation>();
}

void DirectoryStructureCreation::awake() {
    // A duplicate's object is gone after this, but its folder test still runs.
    engine::claim_first(ins, *this);
    main_directory_path = persistent_data_path_;
    Apply_Folder_Test();
}

void DirectoryStructureCreation::Recreate_Folders() { Apply_Folder_Test(); }

void DirectoryStructureCreation::Apply_Folder_Test() {
    if (main_directory_path.empty() || main_directory_path.front() != '/') {
        base::log_error("DirectoryStructureCreation: the persistent data path \"" + main_directory_path +
                        "\" is not an absolute folder; no data folders created");
        return;
    }
    // Each folder on its own, not only when "Zarn360Data" is missing: a tree
    // left without "ClientLogos" would make every logo write fail.
    base::Result<platform::DataFolder> data_folder = platform::DataFolder::open(main_directory_path);
    if (!data_folder.ok()) {
        base::log_error("DirectoryStructureCreation: " + data_folder.error().reason);
        return;
    }
    // Through the data folder, so a "Zarn360Data" that is a link leading out
    // of p gets no folders made at its target.
    for (std::string_view fragment : {kDataTree, kUsers, kClientLogos}) {
        const std::string folder = main_directory_path + std::string(fragment);
        if (base::Status made = data_folder->create_folders(folder); !made.ok()) {
            base::log_error("DirectoryStructureCreation: " + made.error().reason);
            return;
        }
    }
}
