// The H5P page's path and its check.
#include "hotspots/webview/H5P_Page.h"

#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "platform/webview/web_content_policy.h"

namespace hotspots {

std::string H5P_Local_Path(const std::string& story_path, const std::string& download_url) {
    const size_t dash = download_url.find('-');
    // Only the first dash cuts: "12-my-quiz.h5p" gives "my-quiz.h5p". Without a dash the whole
    // address serves as the name.
    std::string name = dash == std::string::npos ? download_url : download_url.substr(dash + 1);
    // The replacement is five characters long, so the search resumes just past it; "a.h5p.h5p"
    // becomes "a.html.html".
    for (size_t at = name.find(".h5p"); at != std::string::npos; at = name.find(".h5p", at + 5))
        name.replace(at, 4, ".html");
    return story_path + "/media/" + name;
}

base::Result<H5P_Page> Find_H5P_Page(const std::string& story_path, const std::string& download_url) {
    H5P_Page page;
    page.path = H5P_Local_Path(story_path, download_url);
    const std::string media = story_path + "/media";
    base::Result<std::string> resolved = platform::resolve_local_page(page.path, media);
    if (!resolved.ok()) {
        base::log_warning("H5P page refused (" + std::string(kH5PMissingErrorCode) + "): " +
                          resolved.error().describe());
        return resolved.error();
    }
    page.address = "file://" + *resolved;  // resolved paths are absolute: "file:///..."
    std::error_code ec;
    // With an error code passed in, a failing canonical returns an empty path instead of throwing,
    // and the folder is then empty.
    page.folder = std::filesystem::canonical(media, ec).string();
    return page;
}

}  // namespace hotspots
