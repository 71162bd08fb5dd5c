// Building and reading addresses: percent-encoding of outside text that goes
// into a path, query or form body, and splitting an address into its parts.
// It does not decide which addresses are allowed; callers do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/http/http_types.h"

namespace platform {

// Every byte except the unreserved ones (A-Z a-z 0-9 - . _ ~) as %XX, so the
// text stays one path segment or one query value ("a b/c" -> "a%20b%2Fc").
std::string url_encode_component(std::string_view text);

// application/x-www-form-urlencoded: name=value pairs joined by '&', space as '+'.
std::string form_encode(const std::vector<HttpField>& fields);

// Decodes %XX (and '+' as space when `plus_is_space`); malformed escapes are refused.
base::Result<std::string> url_decode(std::string_view text, bool plus_is_space);

struct UrlParts {
    std::string scheme;  // lower case: "http", "https", "file"
    std::string host;    // without IPv6 brackets; empty for file://
    int port = 0;        // the explicit port, or the scheme's default (80, 443); 0 for file://
    bool explicit_port = false;
    std::string path;    // "/" when the address has none
    std::string query;   // without '?'
};

// Parses an absolute http, https or file address. Refused: no scheme, other
// schemes, an empty host for http(s), bad ports, spaces and control characters.
base::Result<UrlParts> parse_url(std::string_view url);

// The host as it must stand inside an address: IPv6 literals in brackets.
std::string host_for_url(std::string_view host);

}  // namespace platform
