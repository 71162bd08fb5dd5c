// KeyFrames: one keyframe of a moving hotspot at run time, made from a
// hotspots_keyframe record of the story and the hotspot it belongs to.
#pragma once

#include <string>

#include "base/result.h"
#include "core/story/story_records.h"
#include "engine/vec.h"

struct KeyFrames {
    std::string hotspot_id;
    std::string keyframe_id;
    float time = 0.0f;  // seconds
    engine::Vec3 position{};
    std::string visible;  // stored; it has no effect

    // The record's time is milliseconds as a decimal text (point separator);
    // x, y and z map like the hotspot's own placement, (-x*m, y*m, z*m). A
    // time or coordinate that is missing or not a number is an error.
    static base::Result<KeyFrames> from(const hotspots_keyframe& record, float distance_multiplier);
};
