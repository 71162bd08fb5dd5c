// Turning a keyframe record into a run-time keyframe.
#include "hotspots/KeyFrames.h"

#include <cmath>

#include "base/text.h"
#include "base/try.h"

namespace {

// Builds a run-time keyframe from a record's optional texts, where number_of rejects a missing,
// unparsable or non-finite number and names the field in its error, while absent id and visibility
// texts simply become empty.
base::Result<float> number_of(const story_text& text, const char* what) {
    if (!text) return base::make_error(base::ErrorKind::Malformed, std::string("keyframe ") + what + " is missing");
    auto parsed = base::parse_float(*text, base::Blanks::Allow);
    if (!parsed.ok() || !std::isfinite(parsed.value()))
        return base::make_error(base::ErrorKind::Malformed,
                                std::string("keyframe ") + what + " \"" + *text + "\" is not a number");
    return parsed.value();
}

}  // namespace

base::Result<KeyFrames> KeyFrames::from(const hotspots_keyframe& record, float distance_multiplier) {
    KeyFrames key;
    key.hotspot_id = record.hotspot_id.value_or("");
    key.keyframe_id = record.keyframe_id.value_or("");
    key.visible = record.visible.value_or("");
    VIEWER_TRY_ASSIGN(float ms, number_of(record.time, "time"));
    VIEWER_TRY_ASSIGN(float x, number_of(record.x, "x"));
    VIEWER_TRY_ASSIGN(float y, number_of(record.y, "y"));
    VIEWER_TRY_ASSIGN(float z, number_of(record.z, "z"));
    // A record time of 1500 becomes 1.5 seconds.
    key.time = ms / 1000.0f;
    const float m = distance_multiplier;
    key.position = {-x * m, y * m, z * m};
    // Finite inputs can still overflow once multiplied: x 1e38 with a multiplier of 200 exceeds
    // the float range, so the products are checked again.
    if (!std::isfinite(key.position.x) || !std::isfinite(key.position.y) || !std::isfinite(key.position.z))
        return base::make_error(base::ErrorKind::Malformed, "keyframe position is out of range");
    return key;
}
