// The gaze pointer's switch.
#include "core/input/gaze_pointer_switch.h"

#include "engine/world.h"

namespace input {

void GazePointerSwitch::on_enable() { world().gaze_pointer().enabled = true; }
void GazePointerSwitch::on_disable() { world().gaze_pointer().enabled = false; }

}  // namespace input
