// The lobby's UI as the renderer shows it: the "Lobby" object becomes the
// canvas of the sign-in panels and the status line (a screen overlay laid out
// for 1280 x 720 and fitted into the window, a panel 3 m ahead in VR view),
// the status line sits at the foot of the window clear of the panels, the focused input field is framed,
// and FontManagerZarn lists the renderer's font families. The lobby scene
// builder calls it once its UI objects exist.
#pragma once

#include <utility>
#include <vector>

#include "engine/canvas.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/widgets.h"
#include "engine/world.h"

namespace app {

// Shows a frame around the input field that takes the typed text (the
// World's text focus), so the viewer sees where typing goes.
class FocusFrames : public engine::Component {
public:
    std::vector<std::pair<engine::Weak<engine::InputField>, engine::Weak<engine::Object>>> frames;  // field, its frame

protected:
    void update() override;
};

struct AppContext;

// The size of the lobby's layout in canvas units.
inline constexpr float kLobbyLayoutWidth = 1280.0f;
inline constexpr float kLobbyLayoutHeight = 720.0f;

// The overlay scaling of the lobby's canvases: the whole 1280 x 720 layout
// on the screen at any window size and shape (1920 x 1080 shows it 1.5 times
// larger, a 4:3 window shows it whole with room above and below), and what
// is pinned to the window's edges goes to them.
void use_lobby_scaling(engine::Canvas& canvas);

void build_lobby_ui(engine::World& world, engine::Object& lobby, const AppContext& context);

}  // namespace app
