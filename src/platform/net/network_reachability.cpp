// getifaddrs reading of the reachability flag.
#include "platform/net/network_reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace platform {

NetworkReachability system_network_reachability() {
    ifaddrs* list = nullptr;
    // A failed listing is reported as no network, not as an error.
    if (::getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool found = false;
    for (const ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        // An interface may be listed without an address, and reading its family would dereference
        // null.
        if (entry->ifa_addr == nullptr) continue;
        const int family = entry->ifa_addr->sa_family;
        const unsigned flags = entry->ifa_flags;
        // One entry must meet all the conditions, and the first that does ends the loop. An
        // interface that is up but has no IPv4 or IPv6 address does not count.
        found = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
                !(flags & IFF_LOOPBACK);
    }
    ::freeifaddrs(list);
    return found ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

}  // namespace platform
