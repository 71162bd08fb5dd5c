// Required: the mark of a hotspot the viewer must use before the scene's gated
// transitions let them leave. Opening (or answering) the hotspot sets it met.
#pragma once

#include "engine/component.h"

class Required : public engine::Component {
public:
    bool is_required = false;       // set by Init: registered with the scene's gate
    bool requierement_met = false;  // the viewer opened, played or answered it

    void Init() {
        is_required = true;
        requierement_met = false;
    }
};
