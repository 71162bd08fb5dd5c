// The fader of a scene and its curtain: the fader's material drawn over the
// whole picture (every eye of a VR view), above every other overlay, shown
// while the fader holds its quad active. Each scene builds its own; the
// lobby's opens the lobby's view and marks the next player scene as a first
// entry, which then comes out of black.
#pragma once

#include "engine/world.h"

class LoadingFader;

namespace app {

// Above the notifications and the reticle: a closed curtain hides everything.
constexpr int kCurtainSortingOrder = 1000;

LoadingFader& build_loading_fader(engine::World& world);

}  // namespace app
