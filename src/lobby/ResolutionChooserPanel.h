// Builds the resolution chooser's panel: a hidden panel with its title, the
// list area the buttons are placed in, a close control, the 4K warning, and
// the button template (an image with its label, a collider and the gaze and
// click handlers). The chooser fills the list per story.
#pragma once

#include "engine/object.h"
#include "engine/world.h"
#include "lobby/DownloadRessolutionSwitch.h"

namespace downloads {

DownloadRessolutionSwitch& build_resolution_chooser(engine::World& world, engine::Object* parent,
                                                    ChooserHooks hooks = {});

}  // namespace downloads
