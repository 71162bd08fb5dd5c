// View_Mode: how the player shows a story - a flat view turned by touch,
// mouse or gyroscope, stereo in a cardboard viewer, or portrait (never
// entered). Owned by CardboardSwitcher.
#pragma once

enum class View_Mode { NONE = 0, PANORAMA = 1, VIRTUAL_REALITY = 2, PORTRAIT = 3 };
