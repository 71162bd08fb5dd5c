// The checks every web view applies before it loads anything: which
// addresses may be loaded as pages, and where a local page may come from.
// Pure functions over text and the file system; no web engine here.
#pragma once

#include <string>

#include "base/result.h"

namespace platform {

// True for an address whose scheme is http or https (any letter case) and
// that has something after the "//".
bool is_web_address(const std::string& url);

// The path of a "file://" address ("file:///a/b" -> "/a/b"); the text itself
// when it has no such prefix.
std::string strip_file_scheme(const std::string& url);

// `page` resolved (links followed, ".." removed) when it is a regular file
// inside `folder` (also resolved); NotFound when it does not exist or is not a
// regular file, InvalidArgument when it lies outside the folder.
base::Result<std::string> resolve_local_page(const std::string& page, const std::string& folder);

}  // namespace platform
