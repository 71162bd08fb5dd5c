// The platform's network reachability flag: no network, a carrier's mobile
// data network, or a local network. It says whether a route may exist, not
// whether any server answers (that is the connectivity probe's job).
#pragma once

#include <functional>

namespace platform {

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

// Linux has no carrier/LAN distinction: a non-loopback interface that is up
// and has an address counts as a local network; a carrier network is never
// reported.
NetworkReachability system_network_reachability();

using ReachabilitySource = std::function<NetworkReachability()>;

}  // namespace platform
