// The effect of the scene transition under way: written by transition
// hotspots, read by the fader and the hotspot set-up.
#pragma once

enum class Hotspot_Transition_Type {
    NONE = 0,
    FADE_TO_BLACK = 1,
    ZOOM_IN_AND_OUT = 2,
};
