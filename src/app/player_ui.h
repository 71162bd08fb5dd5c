// The player's own UI as the renderer shows it: the scene's notification
// panel as a screen overlay (laid out for 1280 x 720), its card in the lower
// part of the screen, clear of the reticle in the middle.
#pragma once

#include "core/shell/Notify.h"

namespace app {

void show_notification_on_screen(Notify& notify);

}  // namespace app
