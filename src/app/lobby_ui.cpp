#include "app/lobby_ui.h"

#include "app/app_context.h"
#include "core/input/canvas_view_mode.h"
#include "engine/canvas.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "lobby/FontManagerZarn.h"

namespace app {

namespace {

// VR view: the layout 3.2 m wide, 3 m ahead of the camera at the origin.
constexpr float kPanelDistance = 3.0f;
constexpr float kPanelWidthMetres = 3.2f;

// The status line: a single centred line at the foot of the layout, below the
// sign-in panel's message line.
constexpr engine::Vec2 kInfoLabelSize{1000.0f, 40.0f};
constexpr float kInfoLabelY = -kLobbyLayoutHeight / 2.0f + 28.0f;

}  // namespace

void build_lobby_ui(engine::World& world, engine::Object& lobby, const AppContext& context) {
    auto* rect = lobby.get_component<engine::RectTransform>();
    if (!rect) rect = &lobby.add_component<engine::RectTransform>();
    rect->set_size({kLobbyLayoutWidth, kLobbyLayoutHeight});
    lobby.transform().set_local_position({0.0f, 0.0f, kPanelDistance});
    const float metres_per_unit = kPanelWidthMetres / kLobbyLayoutWidth;
    lobby.transform().set_local_scale({metres_per_unit, metres_per_unit, metres_per_unit});
    if (!lobby.get_component<engine::Canvas>()) {
        engine::Canvas& canvas = lobby.add_component<engine::Canvas>();
        input::use_screen_scaling(canvas);
        lobby.add_component<CanvasViewMode>().canvas = engine::Weak<engine::Canvas>(canvas);
    }

    for (engine::Object* child : lobby.children()) {
        if (child->name() != "Info Label") continue;
        if (auto* label_rect = child->get_component<engine::RectTransform>()) {
            label_rect->set_size(kInfoLabelSize);
            label_rect->set_anchored_position({0.0f, kInfoLabelY});
        }
    }

    FontManagerZarn& fonts = world.create_object("FontManagerZarn", &lobby).add_component<FontManagerZarn>();
    for (const engine::FontHandle& font : context.font_families) {
        if (!font) continue;
        fonts.fonts.push_back(Font_Zarn{font->name, {font}, 14});
    }
}

}  // namespace app
