// The one way a name from outside (a story id, a media file name cut from an
// address, a GIF folder name) becomes a path: a single component, checked, then
// appended. Also the lexical test "strictly below a root" that destructive
// operations use. Nothing here touches the disk.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace platform {

// Accepts a single path component. Refused, each with its own reason: empty,
// "." and "..", any '/' or '\\', any NUL, a drive-letter prefix ("C:").
base::Status check_path_component(std::string_view name);

// base + "/" + name after check_path_component(name). `base` is our own path
// (not checked beyond being non-empty); a trailing '/' on it is not doubled.
base::Result<std::string> join_checked(std::string_view base, std::string_view name);

// True when `path` names something strictly inside `root` (not `root` itself),
// judged lexically: both must be absolute, no ".." component is accepted in
// `path`, and repeated or trailing separators are ignored.
bool is_strictly_below(std::string_view root, std::string_view path);

// "file://" + path: how local files are handed to the HTTP client and the
// audio loader. The path is our own absolute path, appended as it is.
std::string file_url(std::string_view absolute_path);

}  // namespace platform
