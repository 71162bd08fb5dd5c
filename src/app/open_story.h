// Plays a story already in the data folder (Zarn360Data/Users/<id>) the way
// the lobby's Play does: the story session is set up for it, then the player
// scene loads. For the command line until the lobby's catalogue can.
#pragma once

#include <string>

#include "base/result.h"

namespace engine {
class World;
}

namespace app {

struct AppContext;

// Refused: an id that is not one plain folder name (empty, ".", "..", a "/"
// or "\\" or NUL in it), a story folder without a readable Story.xml, no
// story session (the lobby was not loaded). The player scene loads at the
// end of the frame.
base::Status open_story(engine::World& world, AppContext& context, const std::string& id);

}  // namespace app
