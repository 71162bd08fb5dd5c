// The lobby's UI as the renderer shows it: the "Lobby" object becomes the
// canvas of the sign-in panels and the status line (a screen overlay laid out
// for 1280 x 720, a panel 3 m ahead in VR view), the status line sits at the
// foot of the screen clear of the panel, and FontManagerZarn lists the
// renderer's font families. The lobby scene builder calls it once its UI
// objects exist.
#pragma once

#include "engine/object.h"
#include "engine/world.h"

namespace app {

struct AppContext;

// The size of the lobby's layout in canvas units.
inline constexpr float kLobbyLayoutWidth = 1280.0f;
inline constexpr float kLobbyLayoutHeight = 720.0f;

void build_lobby_ui(engine::World& world, engine::Object& lobby, const AppContext& context);

}  // namespace app
