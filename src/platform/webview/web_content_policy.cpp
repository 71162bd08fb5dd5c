// Address and local-page checks shared by the web view adapters and fakes.
#include "platform/webview/web_content_policy.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

namespace {

// `prefix` must already be in lower case: only `text` is folded, and only A to Z, so the locale
// plays no part.
bool starts_with_nocase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Quotes a text for the rule lists. A pattern's `\.` is written as `\\.` and reads back from the
// JSON as `\.`.
std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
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

const std::vector<NetworkPattern>& near_network_patterns() {
    // The scheme, any user part, then the host up to its port or path.
    static const std::string start = "^[a-z][a-z0-9.+-]*://([^/@]*@)?";
    static const std::string end = "[:/]";
    static const std::string octets3 = "\\.[0-9]+\\.[0-9]+\\.[0-9]+";
    static const std::string octets2 = "\\.[0-9]+\\.[0-9]+";
    static const std::vector<NetworkPattern> patterns = [] {
        std::vector<NetworkPattern> list;
        const auto add = [&](NetworkReach reach, const std::string& host) { list.push_back({reach, start + host + end}); };
        using enum NetworkReach;
        add(Loopback, "127" + octets3);
        add(Loopback, "0" + octets3);
        // Covers localhost, names below it such as app.localhost, and both with a trailing dot.
        add(Loopback, "([^/:@]*\\.)?localhost\\.?");
        // The optional 1 covers [::] as well as [::1].
        add(Loopback, "\\[::1?\\]");
        // IPv4 written as IPv6: never needed by a page, and it may be any of the above.
        add(Loopback, "\\[::ffff:[^/]*\\]");
        add(Private, "10" + octets3);
        // 172.16/12 means second octets 16 to 31, split into 16-19, 20-29 and 30-31 because the
        // patterns may not use '|'.
        add(Private, "172\\.1[6-9]" + octets2);
        add(Private, "172\\.2[0-9]" + octets2);
        add(Private, "172\\.3[01]" + octets2);
        add(Private, "192\\.168" + octets2);
        add(Private, "169\\.254" + octets2);
        // 100.64/10 means second octets 64 to 127, split into 64-69, 70-99, 100-119 and 120-127.
        add(Private, "100\\.6[4-9]" + octets2);
        add(Private, "100\\.[7-9][0-9]" + octets2);
        add(Private, "100\\.1[01][0-9]" + octets2);
        add(Private, "100\\.12[0-7]" + octets2);
        add(Private, "\\[f[cd][0-9a-f]*:[^/]*\\]");
        // The /10 leaves the third hex digit between 8 and b.
        add(Private, "\\[fe[89ab][0-9a-f]*:[^/]*\\]");
        return list;
    }();
    return patterns;
}

std::string near_network_filter_rules() {
    const std::vector<NetworkPattern>& patterns = near_network_patterns();
    std::string rules = "[";
    for (const NetworkPattern& target : patterns) {
        // The pages that may reach it: those from as near or nearer.
        std::string pages;
        for (const NetworkPattern& page : patterns) {
            if (target.reach == NetworkReach::Loopback && page.reach != NetworkReach::Loopback) continue;
            pages += (pages.empty() ? "" : ",") + json_string(page.url_regex);
        }
        // More than the opening bracket means a rule came before, so a comma is due.
        if (rules.size() > 1) rules += ",";
        rules += "{\"trigger\":{\"url-filter\":" + json_string(target.url_regex) + ",\"unless-top-url\":[" + pages +
                 "]},\"action\":{\"type\":\"block\"}}";
    }
    return rules + "]";
}

// With no prefixes, or only empty ones, the result is exactly "[]", which the WebKit adapter tests
// for to skip compiling.
std::string address_prefix_filter_rules(const std::vector<std::string>& prefixes) {
    std::string rules = "[";
    for (const std::string& prefix : prefixes) {
        if (prefix.empty()) continue;
        std::string pattern = "^";
        for (char c : prefix) {
            // Makes the prefix match literally: "a.b/" becomes "^a\.b/", so the dot does not stand
            // for any character.
            if (std::string_view(".?+*()[]{}|^$\\").find(c) != std::string_view::npos) pattern += '\\';
            pattern += c;
        }
        if (rules.size() > 1) rules += ",";
        rules += "{\"trigger\":{\"url-filter\":" + json_string(pattern) + "},\"action\":{\"type\":\"block\"}}";
    }
    return rules + "]";
}

base::Result<std::string> resolve_local_page(const std::string& page, const std::string& folder) {
    namespace fs = std::filesystem;
    if (page.empty() || folder.empty())
        return base::make_error(base::ErrorKind::InvalidArgument, "no page or no folder");
    std::error_code ec;
    // canonical() follows links and needs the path to exist, so a link inside the folder is judged
    // by where it points.
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return base::make_error(base::ErrorKind::NotFound, "folder " + folder + ": " + ec.message());
    const fs::path resolved = fs::canonical(page, ec);
    if (ec) return base::make_error(base::ErrorKind::NotFound, "page " + page + ": " + ec.message());
    // Component-wise, so "/media-other" is not taken for inside "/media".
    auto r = root.begin();
    auto p = resolved.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == resolved.end() || *p != *r)
            return base::make_error(base::ErrorKind::InvalidArgument, "page " + page + " lies outside " + folder);
    // Both paths ran out together, so the page is the folder.
    if (p == resolved.end())
        return base::make_error(base::ErrorKind::InvalidArgument, "page " + page + " is the folder itself");
    if (!fs::is_regular_file(resolved, ec))
        return base::make_error(base::ErrorKind::NotFound, "page " + page + " is not a regular file");
    return resolved.string();
}

}  // namespace platform
