// Local media paths of hotspots, confined to the story folder through the
// platform's checked join.
#include "core/story/hotspot_media_paths.h"

#include <string>

#include "base/log.h"
#include "base/text.h"
#include "platform/files/checked_path.h"

namespace story_paths {
namespace {

// The stored file of a stored address, or absent when its last segment is
// not a file name ("", "..", a backslash, a NUL).
story_text stored_media_file(std::string_view story_path, const std::string& address) {
    const std::string_view name = base::after_last(address, '/');
    auto joined = platform::join_checked(std::string(story_path) + "/media/Media", name);
    if (!joined) {
        base::log_debug("hotspot media address \"" + address + "\" names no file: " + joined.error().reason);
        return std::nullopt;
    }
    return std::move(*joined);
}

// A text that is not a stored address is passed on only as a plain name, so
// that no reader is led to an absolute path or a remote address.
story_text plain_name_only(const std::string& address) {
    if (base::Status status = platform::check_path_component(address); !status.ok()) {
        base::log_debug("hotspot media address \"" + address +
                        "\" is neither stored media nor a plain file name; no local path: " + status.error().reason);
        return std::nullopt;
    }
    return address;
}

}  // namespace

story_text local_icon_path(std::string_view story_path, const story_text& download_url) {
    if (!download_url) return std::nullopt;
    if (!base::contains(*download_url, kStoredMediaMarker)) return plain_name_only(*download_url);
    return stored_media_file(story_path, *download_url);
}

story_text local_audio_path(std::string_view story_path, const story_text& download_url) {
    if (!download_url) return std::nullopt;
    if (*download_url == kNoAudioAddress || !base::contains(*download_url, kStoredMediaMarker))
        return plain_name_only(*download_url);
    story_text file = stored_media_file(story_path, *download_url);
    if (!file) return std::nullopt;
    return platform::file_url(*file);
}

}  // namespace story_paths
