// Where a hotspot's H5P page lies: `story_path` + "/media/" + the part of the
// download address after its first "-", with ".h5p" turned into ".html"
// ("1234-quiz.h5p" -> <story>/media/quiz.html). The name comes from the
// story document, so the page must resolve to a regular file inside the
// story's media folder; anything else is the missing-page error ("15").
#pragma once

#include <string>

#include "base/result.h"

namespace hotspots {

inline constexpr const char* kH5PMissingErrorCode = "15";

struct H5P_Page {
    std::string path;     // as built, before any check
    std::string address;  // "file:///" + the resolved path (what WebViewZarn.h5p_path takes)
    std::string folder;   // the story's media folder, resolved (WebViewZarn.h5p_folder)
};

// The page's path as built from the download address, unchecked.
std::string H5P_Local_Path(const std::string& story_path, const std::string& download_url);

// The checked page; NotFound (missing, not a regular file) or
// InvalidArgument (outside the media folder): both mean error "15".
base::Result<H5P_Page> Find_H5P_Page(const std::string& story_path, const std::string& download_url);

}  // namespace hotspots
