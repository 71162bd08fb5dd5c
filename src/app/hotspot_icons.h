// The player's default hotspot icons: one per kind that has one, by the
// creator's default icon index (HotspotsCreator::default_icon_index), shown
// by a hotspot whose story gives no icon of its own.
#pragma once

#include <vector>

#include "engine/resources.h"

namespace app {

// Twelve sprites, TRANSITION (0) to FINISH (11): a coloured tile with the
// kind's short word in white.
std::vector<engine::SpriteHandle> default_hotspot_icons();

}  // namespace app
