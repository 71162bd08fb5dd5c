// Story ids come from the server's story list and become folder names under
// p/Zarn360Data/Users/. Only ids that cannot name anything but their own
// folder are accepted: anything else ("..", "", "a/b", "a\b") would put
// documents, thumbnails or a later wipe outside the story's folder.
#pragma once

#include <string_view>

namespace catalogue {

inline constexpr std::size_t kMaxStoryIdLength = 128;

// Not empty, at most kMaxStoryIdLength characters of [A-Za-z0-9_-].
bool is_safe_story_id(std::string_view id);

}  // namespace catalogue
