// Seams to the hotspot components the web panels work with but that are
// built elsewhere: the hotspot's data (its kind) and its interaction (the
// click point handed to its web view). Each is implemented by the later
// component beside engine::Component, so get_component finds it on the
// hotspot's object and nothing here changes when it lands.
#pragma once

#include "core/story/Hotspot_Type.h"
#include "engine/vec.h"

namespace hotspots {

// Generic_Hotspot: which kind of hotspot the panel belongs to.
class WebHotspotKind {
public:
    virtual ~WebHotspotKind() = default;
    virtual Hotspot_Type Web_Hotspot_Type() const = 0;
};

// Hotspot_Func_And_Interaction: makes the hotspot's web view click at a
// normalised point ((0, 0) top-left, (1, 1) bottom-right).
class GazeClickTarget {
public:
    virtual ~GazeClickTarget() = default;
    virtual void Gaze_Click(engine::Vec2 point) = 0;
};

}  // namespace hotspots
