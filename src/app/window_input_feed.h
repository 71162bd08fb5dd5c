// Hands what the window heard in one pump to the engine's input, in the order
// it happened: the one place where the window's key and button names meet the
// engine's.
#pragma once

#include "engine/input.h"
#include "platform/window/window_input.h"

namespace app {

void feed_window_input(const platform::WindowInput& events, engine::Input& input);

}  // namespace app
