// The app's persistent data folder p, and the only operations that delete or
// move things: each refuses a path that is not strictly inside p, also when a
// link inside p points elsewhere; writers check their paths and create their
// folders here the same way. Reading and writing are in file_system.h.
#pragma once

#include <string>

#include "base/result.h"

namespace platform {

class DataFolder {
public:
    // `root` must be absolute; a trailing '/' is dropped and "/" itself is
    // refused. The folder is created when missing.
    static base::Result<DataFolder> open(std::string root);

    // p: absolute, no trailing '/'.
    const std::string& path() const { return root_; }

    // A file or a link (never its target). A missing file is NotFound.
    base::Status delete_file(const std::string& path) const;
    // A folder with everything in it; links inside are removed, not followed.
    // A missing folder is NotFound.
    base::Status delete_tree(const std::string& path) const;
    // Removes everything inside a folder and keeps the folder.
    base::Status empty_folder(const std::string& path) const;
    // Removes everything inside p and keeps p: the local-data wipe.
    base::Status wipe() const;
    // rename(2): replaces a file at `to`; both ends must be inside p.
    base::Status move(const std::string& from, const std::string& to) const;

    // Ok when `path` is strictly inside p, lexically and after resolving the
    // links of its parent folders. Exposed for callers that write through
    // other means (a download to a path) and want the same check.
    base::Status check_inside(const std::string& path, const char* operation) const;

    // Writes. A link planted inside p (say "Analytics" pointing elsewhere)
    // must not carry a write out of it, so here every link on the way is
    // resolved, the last one included.
    // Ok when a file written at `path` lands strictly inside p.
    base::Status check_writable(const std::string& path) const;
    // Creates the folder and its missing parents once check_writable allows
    // it; an existing folder is success.
    base::Status create_folders(const std::string& path) const;

private:
    explicit DataFolder(std::string root) : root_(std::move(root)) {}
    // The normal form of `path` to act on, once it is known to be inside p.
    base::Result<std::string> confine(const std::string& path, const char* operation) const;
    base::Status remove_entries_of(const std::string& folder) const;

    std::string root_;
};

}  // namespace platform
