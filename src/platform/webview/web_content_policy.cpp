// Address and local-page checks shared by the web view adapters and fakes.
#include "platform/webview/web_content_policy.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// Folds only ASCII capitals of the text, whatever the locale. The prefix is compared as it stands,
// so callers must pass it in lower case.
bool starts_with_nocase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool is_web_address(const std::string& url) {
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix = scheme;
        if (starts_with_nocase(url, prefix) && url.size() > prefix.size()) return true;
    }
    return false;
}

std::string strip_file_scheme(const std::string& url) {
    if (starts_with_nocase(url, "file://")) return url.substr(7);
    return url;
}

base::Result<std::string> resolve_local_page(const std::string& page, const std::string& folder) {
    namespace fs = std::filesystem;
    if (page.empty() || folder.empty())
        return base::make_error(base::ErrorKind::InvalidArgument, "no page or no folder");
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return base::make_error(base::ErrorKind::NotFound, "folder " + folder + ": " + ec.message());
    // A relative page is resolved against the process's current directory, not against the folder.
    // Resolving links before comparing means a link inside the folder that points elsewhere counts
    // as outside.
    const fs::path resolved = fs::canonical(page, ec);
    if (ec) return base::make_error(base::ErrorKind::NotFound, "page " + page + ": " + ec.message());
    // Component-wise, so "/media-other" is not taken for inside "/media".
    auto r = root.begin();
    auto p = resolved.begin();
    // Each component of the folder must match the page's. For "/srv/web" and "/srv/web/a/i.html"
    // the loop ends with p at "a"; for "/srv/web2/i.html" it fails at "web2".
    for (; r != root.end(); ++r, ++p)
        if (p == resolved.end() || *p != *r)
            return base::make_error(base::ErrorKind::InvalidArgument, "page " + page + " lies outside " + folder);
    // Nothing is left after the folder's own components, so both paths are the same.
    if (p == resolved.end())
        return base::make_error(base::ErrorKind::InvalidArgument, "page " + page + " is the folder itself");
    if (!fs::is_regular_file(resolved, ec))
        return base::make_error(base::ErrorKind::NotFound, "page " + page + " is not a regular file");
    return resolved.string();
}

}  // namespace platform
