// Finding the web panel seam in a world.
#include "core/input/input_seams.h"

#include "engine/world.h"

namespace input {

MobileWebPanel* find_mobile_web_panel(const engine::World& world) { return world.find_component<MobileWebPanel>(); }

// Presence alone decides here; the owner is not asked about its state, unlike the question in
// lobby_quit_asked.
bool lobby_escape_owned(const engine::World& world) { return world.find_component<LobbyEscapeOwner>() != nullptr; }

bool lobby_quit_asked(const engine::World& world) {
    const LobbyQuitQuestion* question = world.find_component<LobbyQuitQuestion>();
    return question != nullptr && question->asks_before_quit();
}

bool close_open_web_panel(const engine::World& world) {
    MobileWebPanel* panel = find_mobile_web_panel(world);
    // False for a missing or closed panel tells the back path that this press is still unused.
    if (panel == nullptr || !panel->opened()) return false;
    panel->Close_MWV();
    return true;
}

}  // namespace input
