/*
 * Confines deleting, moving and folder creation to one root folder. Operations on a requested path
 * first test it as text and then again with links resolved, and only then touch the disk. Deleting
 * and moving go through confine(), which leaves a final link unresolved and returns the form to
 * act on; writers go through check_writable(), which resolves the final link too. The root itself
 * fails both tests, so wipe() works on root_ directly. The object holds nothing but the root path,
 * and the checks are made anew on each call.
 */
#include "platform/files/data_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/try.h"
#include "platform/files/checked_path.h"
#include "platform/files/file_system.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using base::ErrorKind;
using base::make_error;

// "/data//" becomes "/data"; a lone "/" is kept, so an absolute path never turns into an empty
// one.
std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A link to a folder is not a real directory here. A missing path or a failed status also gives
// false.
bool is_real_directory(const std::string& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

}  // namespace

base::Result<DataFolder> DataFolder::open(std::string root) {
    // Stripping comes first so that "//" shrinks to "/" and is caught by the root test below.
    root = without_trailing_slashes(std::move(root));
    if (root.empty() || root.front() != '/')
        return make_error(ErrorKind::InvalidArgument, "the data folder must be an absolute path: \"" + root + "\"");
    if (root == "/") return make_error(ErrorKind::InvalidArgument, "the file system root cannot be the data folder");
    // is_strictly_below refuses a root with "..", so with such a folder each later operation would
    // fail.
    for (const auto& part : fs::path(root))
        if (part == "..") return make_error(ErrorKind::InvalidArgument, "the data folder path holds \"..\": " + root);
    VIEWER_TRY(create_directories(root));
    return DataFolder(std::move(root));
}

base::Result<std::string> DataFolder::confine(const std::string& path, const char* operation) const {
    const std::string refused = std::string("refusing to ") + operation + " " + path + ": ";
    if (!is_strictly_below(root_, path))
        return make_error(ErrorKind::InvalidArgument, refused + "not inside the data folder " + root_);
    // The lexical test passed; now make sure no link on the way leads out.
    // The last component itself is not resolved: a link is acted on, not its
    // target. That is also why the caller must act on the returned form: a
    // trailing '/' would make the system resolve a final link.
    const fs::path target(without_trailing_slashes(fs::path(path).lexically_normal().string()));
    std::error_code error;
    // Only the existing part of the path is resolved, so missing parents are no error. With
    // "/p/out" linking to "/etc", "/p/out/x" gives the parent "/etc", and "/etc/x" is refused
    // below.
    const fs::path real_parent = fs::weakly_canonical(target.parent_path(), error);
    if (error) return make_error(ErrorKind::Io, refused + error.message());
    // The root may itself be reached through a link, so both sides are resolved before they are
    // compared.
    const fs::path real_root = fs::weakly_canonical(root_, error);
    if (error) return make_error(ErrorKind::Io, refused + error.message());
    if (!is_strictly_below(real_root.string(), (real_parent / target.filename()).string()))
        return make_error(ErrorKind::InvalidArgument, refused + "a link leads outside the data folder " + root_);
    // The links of the parents are checked but not replaced in the result: "/p//a/./b/" comes back
    // as "/p/a/b".
    return target.string();
}

base::Status DataFolder::check_inside(const std::string& path, const char* operation) const {
    VIEWER_TRY(confine(path, operation));
    return base::Status::success();
}

// Opening a file for writing follows a final link, so the whole path is resolved here, unlike in
// confine(). The file need not exist yet.
base::Status DataFolder::check_writable(const std::string& path) const {
    const std::string refused = "refusing to write " + path + ": ";
    if (!is_strictly_below(root_, path))
        return make_error(ErrorKind::InvalidArgument, refused + "not inside the data folder " + root_);
    std::error_code error;
    const fs::path real = fs::weakly_canonical(fs::path(path).lexically_normal(), error);
    if (error) return make_error(ErrorKind::Io, refused + error.message());
    const fs::path real_root = fs::weakly_canonical(root_, error);
    if (error) return make_error(ErrorKind::Io, refused + error.message());
    if (!is_strictly_below(real_root.string(), real.string()))
        return make_error(ErrorKind::InvalidArgument, refused + "a link leads outside the data folder " + root_);
    return base::Status::success();
}

base::Status DataFolder::create_folders(const std::string& path) const {
    // Checked before anything is made, so a refused path leaves no folders behind.
    if (base::Status allowed = check_writable(path); !allowed.ok()) return allowed;
    if (base::Status made = create_directories(path); !made.ok()) return made;
    // A link swapped in while the folders were made is caught here.
    return check_writable(path);
}

base::Status DataFolder::delete_file(const std::string& requested) const {
    VIEWER_TRY_ASSIGN(const std::string path, confine(requested, "delete"));
    // remove() would also delete an empty folder, so folders are turned away first. A link to a
    // folder passes, and the link itself is removed.
    if (is_real_directory(path)) return make_error(ErrorKind::InvalidArgument, "a folder, not a file: " + path);
    if (::remove(path.c_str()) != 0) {
        const ErrorKind kind = errno == ENOENT ? ErrorKind::NotFound : ErrorKind::Io;
        return make_error(kind, "cannot delete " + path + ": " + std::strerror(errno));
    }
    return base::Status::success();
}

base::Status DataFolder::delete_tree(const std::string& requested) const {
    VIEWER_TRY_ASSIGN(const std::string path, confine(requested, "delete"));
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    // remove_all reports no error for a missing path, so NotFound has to be decided here. The
    // status does not follow links, so a dangling link still counts as something to delete.
    if (!fs::exists(status)) return make_error(ErrorKind::NotFound, "nothing to delete at " + path);
    fs::remove_all(path, error);
    if (error) return make_error(ErrorKind::Io, "cannot delete " + path + ": " + error.message());
    return base::Status::success();
}

// Does no check of its own: callers pass a confined path or the root. It stops at the first
// failure, with the earlier entries already gone.
base::Status DataFolder::remove_entries_of(const std::string& folder) const {
    VIEWER_TRY_ASSIGN(const std::vector<FolderEntry> entries, list_folder(folder));
    for (const FolderEntry& entry : entries) {
        const std::string child = folder + "/" + entry.name;
        std::error_code error;
        fs::remove_all(child, error);
        if (error) return make_error(ErrorKind::Io, "cannot delete " + child + ": " + error.message());
    }
    return base::Status::success();
}

base::Status DataFolder::empty_folder(const std::string& requested) const {
    VIEWER_TRY_ASSIGN(const std::string path, confine(requested, "empty"));
    // A link to a folder is refused as well, since listing it would empty the link's target.
    if (!is_real_directory(path)) return make_error(ErrorKind::NotFound, "no folder to empty at " + path);
    return remove_entries_of(path);
}

base::Status DataFolder::wipe() const {
    // A missing root is made again, so a wipe of nothing succeeds and the folder exists
    // afterwards.
    if (!directory_exists(root_)) return create_directories(root_);
    return remove_entries_of(root_);
}

// Neither end can be the root, because confine() refuses it. NotFound can mean a missing source or
// a missing parent folder of the destination; a move across file systems fails as Io.
base::Status DataFolder::move(const std::string& requested_from, const std::string& requested_to) const {
    VIEWER_TRY_ASSIGN(const std::string from, confine(requested_from, "move"));
    VIEWER_TRY_ASSIGN(const std::string to, confine(requested_to, "move onto"));
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const ErrorKind kind = errno == ENOENT ? ErrorKind::NotFound : ErrorKind::Io;
        return make_error(kind, "cannot move " + from + " to " + to + ": " + std::strerror(errno));
    }
    return base::Status::success();
}

}  // namespace platform
