// The host-name helper: URL parsing first, so only a host reaches the look-up.
#include "lobby/DNS_Resolver.h"

#include "platform/http/url.h"

// Turns a host name or a whole address into the text of one network address. This overload makes a
// system resolver for the call; the other does the work with whichever resolver it is given.
base::Result<std::string> DNS_Resolver::HostName2IP(std::string_view hostname) {
    auto resolver = platform::make_system_host_resolver();
    return HostName2IP(hostname, *resolver);
}

base::Result<std::string> DNS_Resolver::HostName2IP(std::string_view hostname, platform::HostResolver& resolver) {
    std::string host(hostname);
    // Only text with "://" is parsed as an address; anything else goes to the look-up unchanged.
    if (hostname.find("://") != std::string_view::npos) {
        auto parts = platform::parse_url(hostname);
        if (!parts.ok()) { return parts.error(); }
        host = parts->host;
    }
    auto addresses = resolver.resolve(host);
    if (!addresses.ok()) { return addresses.error(); }
    return addresses->front();
}
