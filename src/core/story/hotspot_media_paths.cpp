// Local media paths of hotspots, confined to the story folder through the
// platform's checked join.
#include "core/story/hotspot_media_paths.h"

#include <string>

#include "base/log.h"
#include "base/text.h"
#include "platform/files/checked_path.h"

namespace story_paths {
namespace {

constexpr std::string_view kMediaFolder = "/media/Media/";

// The stored file of a stored address, or absent when its last segment is
// not a file name ("", "..", a backslash, a NUL). The name is checked by the
// platform's path-component rule, then appended like its checked join does.
story_text stored_media_file(std::string_view story_path, const std::string& address,
                             std::string_view prefix = {}) {
    const std::string_view name = base::after_last(address, '/');
    if (base::Status status = platform::check_path_component(name); !status.ok()) {
        base::log_debug("hotspot media address \"" + address + "\" names no file: " + status.error().reason);
        return std::nullopt;
    }
    std::string path;
    path.reserve(prefix.size() + story_path.size() + kMediaFolder.size() + name.size());
    path.append(prefix).append(story_path).append(kMediaFolder).append(name);
    return path;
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
    return stored_media_file(story_path, *download_url, platform::file_url(""));  // "file://" + the path
}

LocalMediaPaths local_media_paths(std::string_view story_path, const story_text& download_url) {
    // The no-clip text holds no "/s": like every address that is not stored,
    // both paths keep it when it is a plain name.
    if (!download_url || !base::contains(*download_url, kStoredMediaMarker)) {
        story_text kept = download_url ? plain_name_only(*download_url) : std::nullopt;
        return LocalMediaPaths{kept, kept};
    }
    story_text icon = stored_media_file(story_path, *download_url);
    story_text audio = icon ? story_text(platform::file_url(*icon)) : std::nullopt;
    return LocalMediaPaths{std::move(icon), std::move(audio)};
}

}  // namespace story_paths
