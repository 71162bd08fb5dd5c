// The shared gaze protocol every gazeable control follows in its pointer-enter
// and pointer-exit handlers: place one action in the reticle's pending slot by
// one of three rules and start the fill; on exit clear the slot and shrink.
// Gaze-mode conditions of a control (Oculus_Check::gaze_mode_on) stay with it.
#pragma once

#include "engine/callback_delegate.h"

namespace gaze {

enum class Placement {
    SetWhenFree,  // only when nothing is pending; otherwise nothing at all (no fill starts)
    Replace,      // the pending action is dropped and the new one takes its place
    Append,       // joined behind whatever is pending; both run on completion, in order
};

// Enter handler: places `action` by `rule` and calls Grow_With_Call_Back.
// Returns whether the action was placed; false when no reticle exists or a
// set-when-free control found the slot taken.
bool place(Placement rule, const Callback_Delegate& action);

// Exit handler: clears the pending action (whoever placed it) and shrinks.
// Nothing happens when no reticle exists.
void leave();

// A reticle exists in the scene.
bool reticle_exists();

}  // namespace gaze
