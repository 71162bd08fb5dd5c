// Host-name look-up: a name to its addresses as text, in the order the system
// resolver returns them. This is the interface and the system (getaddrinfo)
// implementation; FakeHostResolver (fake_host_resolver.h) serves tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace platform {

class HostResolver {
public:
    virtual ~HostResolver() = default;
    // Addresses as text ("10.0.0.1", "::1"), never empty on success. An
    // unknown name or a failed look-up is a Network error whose reason is
    // fit to show to the user.
    virtual base::Result<std::vector<std::string>> resolve(std::string_view host) = 0;
};

// getaddrinfo, blocking the calling thread for as long as the system resolver takes.
std::unique_ptr<HostResolver> make_system_host_resolver();

}  // namespace platform
