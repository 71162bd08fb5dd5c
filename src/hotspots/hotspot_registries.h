// The scene-wide lists a hotspot joins while it is filled: the required
// hotspots (the transition gate) and the hotspots the dynamic controller
// drives in time. The transition and dynamic-hotspot components read these;
// a hotspot whose set-up fails is taken out of both, so nothing can wait for
// or drive an object that is gone.
#pragma once

#include <vector>

#include "engine/weak.h"
#include "hotspots/KeyFrames.h"

class Generic_Hotspot;

namespace hotspots {

// What the dynamic controller gets for one hotspot.
struct DynamicEntry {
    engine::Weak<Generic_Hotspot> hotspot;
    bool fade_only = false;  // Enable_Fade_Only: no keyframes, a time window only
    float fade_in_start = 0.0f;
    float fade_out_start = 0.0f;
    int keyframe_count = 0;  // keyframes of this hotspot, in document order
    std::vector<KeyFrames> nodes;  // those keyframes, converted
};

struct HotspotRegistries {
    std::vector<engine::Weak<Generic_Hotspot>> required_hotspots;
    std::vector<DynamicEntry> dynamic_hotspots;

    // Removes every entry of `hotspot` (and every dead entry) from both lists.
    void unregister(const Generic_Hotspot* hotspot);
};

}  // namespace hotspots
