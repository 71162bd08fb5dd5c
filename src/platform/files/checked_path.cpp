/*
 * Judges names and paths purely as text, before any system call sees them. A name goes through
 * check_path_component and is appended by join_checked only if it passes, so a refused name never
 * becomes part of a path. is_strictly_below splits root and path into components and compares them
 * one by one. Links are invisible to these tests; DataFolder resolves them separately.
 */
#include "platform/files/checked_path.h"

#include <vector>

namespace platform {
namespace {

// Splits an absolute path into its non-empty components; "." components are
// dropped, ".." is kept so the caller can refuse it.
std::vector<std::string_view> components(std::string_view path) {
    // The views point into `path`, whose characters must outlive the result.
    std::vector<std::string_view> parts;
    size_t start = 0;
    // For "/a//b/." the parts are "a" and "b". The last search ends at size 7, start becomes 8 and
    // the loop stops.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

std::string quoted(std::string_view name) {
    std::string text = "\"";
    // Spelled out so that a NUL does not cut the message short where it is read as a C string.
    for (char c : name) text += (c == '\0') ? std::string("\\0") : std::string(1, c);
    return text + "\"";
}

}  // namespace

base::Status check_path_component(std::string_view name) {
    using base::ErrorKind;
    if (name.empty()) return base::make_error(ErrorKind::InvalidArgument, "empty name is not a path component");
    if (name == "." || name == "..")
        return base::make_error(ErrorKind::InvalidArgument, "name " + quoted(name) + " refers to a folder itself");
    // System calls stop at a NUL, so "a\0b" would pass as one name and act on "a".
    if (name.find('\0') != std::string_view::npos)
        return base::make_error(ErrorKind::InvalidArgument, "name " + quoted(name) + " holds a NUL character");
    if (name.find('/') != std::string_view::npos)
        return base::make_error(ErrorKind::InvalidArgument, "name " + quoted(name) + " holds a '/' separator");
    if (name.find('\\') != std::string_view::npos)
        return base::make_error(ErrorKind::InvalidArgument, "name " + quoted(name) + " holds a '\\' separator");
    // "C:" would be absolute on the platforms where the same data travels.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return base::make_error(ErrorKind::InvalidArgument, "name " + quoted(name) + " starts with a drive letter");
    return base::Status::success();
}

base::Result<std::string> join_checked(std::string_view base, std::string_view name) {
    if (base.empty()) return base::make_error(base::ErrorKind::InvalidArgument, "empty base folder");
    if (base::Status status = check_path_component(name); !status.ok()) return status.error();
    std::string joined(base);
    if (joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

bool is_strictly_below(std::string_view root, std::string_view path) {
    if (root.empty() || root.front() != '/' || path.empty() || path.front() != '/') return false;
    if (path.find('\0') != std::string_view::npos) return false;
    const std::vector<std::string_view> root_parts = components(root);
    const std::vector<std::string_view> path_parts = components(path);
    // Refused rather than resolved: "/p/../etc" begins with the component of "/p" but leads out of
    // it.
    for (std::string_view part : root_parts)
        if (part == "..") return false;
    for (std::string_view part : path_parts)
        if (part == "..") return false;
    // At least one extra component is needed, so "/p/" is not below "/p".
    if (path_parts.size() <= root_parts.size()) return false;
    // Whole components are compared, so "/data2/x" is not below "/data" as a plain string prefix
    // test would say.
    for (size_t i = 0; i < root_parts.size(); ++i)
        if (root_parts[i] != path_parts[i]) return false;
    return true;
}

std::string file_url(std::string_view absolute_path) { return "file://" + std::string(absolute_path); }

}  // namespace platform
