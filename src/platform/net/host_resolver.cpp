// The getaddrinfo implementation of HostResolver.
#include "platform/net/host_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>

namespace platform {
namespace {

class SystemHostResolver final : public HostResolver {
public:
    // Asks the system for every address of the name, turns each into text and drops repeats.
    // Numeric addresses are accepted as well, since getaddrinfo parses them itself.
    base::Result<std::vector<std::string>> resolve(std::string_view host) override {
        // getaddrinfo takes a C string, so a name with a zero byte inside would be cut there and a
        // different host looked up.
        if (host.empty() || host.find('\0') != std::string_view::npos) {
            return base::make_error(base::ErrorKind::InvalidArgument, "no host name to look up");
        }
        const std::string name(host);
        addrinfo hints{};
        // Asks for both IPv4 and IPv6 addresses.
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;  // one entry per address, not one per socket type
        addrinfo* found = nullptr;
        const int code = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
        // On failure there is no list to free, so returning here leaks nothing.
        if (code != 0) {
            return base::make_error(base::ErrorKind::Network,
                                    "cannot resolve host \"" + name + "\": " + ::gai_strerror(code));
        }
        std::vector<std::string> addresses;
        for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
            // Sized for the longest IPv6 text, which leaves room for IPv4 too.
            char text[INET6_ADDRSTRLEN] = {};
            const void* raw = nullptr;
            if (entry->ai_family == AF_INET) {
                raw = &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
            } else if (entry->ai_family == AF_INET6) {
                raw = &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr;
            }
            // raw stays null for other address families, and those entries are skipped.
            if (raw != nullptr && ::inet_ntop(entry->ai_family, raw, text, sizeof(text)) != nullptr) {
                // Keeps the first occurrence, so the system's order survives: A, B, A gives A, B.
                if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
                    addresses.emplace_back(text);
                }
            }
        }
        ::freeaddrinfo(found);
        // A successful look-up can still yield nothing usable; callers are promised a non-empty
        // list.
        if (addresses.empty()) {
            return base::make_error(base::ErrorKind::Network, "host \"" + name + "\" has no address");
        }
        return addresses;
    }
};

}  // namespace

std::unique_ptr<HostResolver> make_system_host_resolver() { return std::make_unique<SystemHostResolver>(); }

}  // namespace platform
