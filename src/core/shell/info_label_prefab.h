// Builds the lobby's status line: an object with the InfoLabel and its text
// widget, hidden until a text shows. The lobby scene builder calls it.
#pragma once

#include "core/shell/InfoLabel.h"
#include "engine/object.h"
#include "engine/world.h"

namespace shell {

struct InfoLabelSettings {
    float fade_speed = 1.0f;  // alpha per second: a fade lasts 1 / fade_speed s
    int font_size = 24;
};

// "Info Label" under `parent`, with InfoLabel and a Text (disabled until used).
InfoLabel& build_info_label(engine::World& world, engine::Object* parent, const InfoLabelSettings& settings = {});

}  // namespace shell
