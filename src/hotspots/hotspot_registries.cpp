// Taking a hotspot out of the scene-wide lists.
#include "hotspots/hotspot_registries.h"

#include <algorithm>

namespace hotspots {

void HotspotRegistries::unregister(const Generic_Hotspot* hotspot) {
    std::erase_if(required_hotspots,
                  [&](const engine::Weak<Generic_Hotspot>& entry) { return !entry.alive() || entry.get() == hotspot; });
    std::erase_if(dynamic_hotspots,
                  [&](const DynamicEntry& entry) { return !entry.hotspot.alive() || entry.hotspot.get() == hotspot; });
}

}  // namespace hotspots
