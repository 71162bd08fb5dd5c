// FakeHostResolver: a fixed table of names and their addresses for tests, so
// that they never depend on the machine's resolver or /etc/hosts order.
#pragma once

#include <map>

#include "platform/net/host_resolver.h"

namespace platform {

class FakeHostResolver final : public HostResolver {
public:
    std::map<std::string, std::vector<std::string>, std::less<>> table;
    std::vector<std::string> asked;  // every name looked up, in order

    base::Result<std::vector<std::string>> resolve(std::string_view host) override {
        asked.emplace_back(host);
        auto found = table.find(host);
        if (found == table.end() || found->second.empty()) {
            return base::make_error(base::ErrorKind::Network, "cannot resolve host \"" + std::string(host) + "\": Name or service not known");
        }
        return found->second;
    }
};

}  // namespace platform
