// Host name to the text of its first address, for the story download's
// storage address. It forms no address itself: the caller brackets an IPv6
// result (platform::host_for_url) and keeps the server's port.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/net/host_resolver.h"

class DNS_Resolver {
public:
    // The first address the system's name look-up gives for `hostname`. A
    // whole address ("https://host:8443/sub/") is accepted too: its host part
    // is looked up, so scheme, port and path never become part of the name.
    // A failed look-up returns its error, whose reason is fit to show.
    static base::Result<std::string> HostName2IP(std::string_view hostname);
    // The same through a given resolver (tests).
    static base::Result<std::string> HostName2IP(std::string_view hostname, platform::HostResolver& resolver);
};
