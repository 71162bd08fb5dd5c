// The local forms of a hotspot's download address: where its icon and its
// audio clip lie in the story folder. Only concatenation and checks; nothing
// here touches the disk. A result never names a place outside the story's
// media folder: it is that folder's file, a plain file name, or absent.
#pragma once

#include <string_view>

#include "core/story/story_records.h"

namespace story_paths {

// Addresses of media the server stores hold this in their path; only those
// are taken from the story folder.
inline constexpr std::string_view kStoredMediaMarker = "/s";
// What the server sends for an audio hotspot without a clip.
inline constexpr std::string_view kNoAudioAddress = "media download url";

// Absent stays absent. A stored address gives story_path + "/media/Media/" +
// its last segment; any other text is kept as it is when it is a plain file
// name (no separator, not "." or ".."). Everything else - an absolute path, a
// URL of another kind, a last segment that is no file name - gives absent.
story_text local_icon_path(std::string_view story_path, const story_text& download_url);

// As local_icon_path, with "file://" before a story-folder path; the
// "media download url" text is kept as it is.
story_text local_audio_path(std::string_view story_path, const story_text& download_url);

// Both at once, deciding and checking the file name only once; for building
// many hotspots.
struct LocalMediaPaths {
    story_text icon;
    story_text audio;
};
LocalMediaPaths local_media_paths(std::string_view story_path, const story_text& download_url);

}  // namespace story_paths
