// The checks every web view applies before it loads anything: which
// addresses may be loaded as pages, and where a local page may come from.
// Pure functions over text and the file system; no web engine here.
#pragma once

#include <string>
#include <vector>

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

// How near the machine an address is, for requests a page makes: a page may
// not reach a nearer network than the one it came from (a page from the
// internet, or a story's own files, reaches neither this machine's services
// nor the local network's).
enum class NetworkReach {
    Loopback,  // this machine: 127/8, 0/8, ::1, ::, localhost names
    Private,   // the local network: 10/8, 172.16/12, 192.168/16, 100.64/10, 169.254/16, fc00::/7, fe80::/10
};

// One pattern of addresses of a reach, over a URL as the web engine writes
// it (scheme and host in lower case, an IPv4 host in dotted decimal, an IPv6
// host in brackets and shortest form). Each is a regular expression of the
// subset both ECMAScript and the engine's content filters read: no '|', no
// counted repeats.
struct NetworkPattern {
    NetworkReach reach;
    std::string url_regex;
};
const std::vector<NetworkPattern>& near_network_patterns();

// The engine's content filter (its JSON rule list) that blocks every request
// to an address of a reach nearer than its page's own, the page itself
// included, so a page from such an address keeps its own resources.
std::string near_network_filter_rules();

// The content filter that blocks every request to an address starting with
// one of `prefixes` (say the content server's API, "https://host/c/x/api/"),
// from any page. Empty prefixes are skipped.
std::string address_prefix_filter_rules(const std::vector<std::string>& prefixes);

}  // namespace platform
