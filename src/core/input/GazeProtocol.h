// The shared gaze protocol every gazeable control follows in its pointer-enter
// and pointer-exit handlers: place one action in the reticle's pending slot by
// one of three rules and start the fill; on exit clear the slot and shrink.
// Gaze-mode conditions of a control (Oculus_Check::gaze_mode_on) stay with it.
// This is the one way onto the reticle, and it asks the pointer path who is
// acting: only a pointer that may dwell (the gaze pointer, where the view
// follows the head) places anything, so a mouse, a finger or the controller
// ray resting on a control never fills the reticle.
#pragma once

#include "engine/callback_delegate.h"

namespace gaze {

enum class Placement {
    SetWhenFree,  // only when nothing is pending; otherwise nothing at all (no fill starts)
    Replace,      // the pending action is dropped and the new one takes its place
    Append,       // joined behind whatever is pending; both run on completion, in order
};

// Enter handler: places `action` by `rule` and calls Grow_With_Call_Back.
// Returns whether the action was placed; false when no reticle exists, a
// set-when-free control found the slot taken, or no dwell is allowed now
// (may_dwell_now): then nothing is placed and no fill starts.
bool place(Placement rule, const Callback_Delegate& action);

// A reticle exists and the pointer acting now may dwell - or, outside any
// pointer's events (an arm a moment after the enter), the gaze pointer may.
bool may_dwell_now();

// Exit handler: clears the pending action (whoever placed it) and shrinks.
// Nothing happens when no reticle exists.
void leave();

// A reticle exists in the scene.
bool reticle_exists();

}  // namespace gaze
