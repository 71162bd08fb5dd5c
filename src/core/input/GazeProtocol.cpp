// The three placement rules on ReticleAndFillbar::ins, behind the one test
// of who may dwell.
#include "core/input/GazeProtocol.h"

#include "core/input/ReticleAndFillbar.h"
#include "engine/world.h"

namespace gaze {

// Passes a control's action to the current reticle and starts or undoes its fill. Both place and
// leave change callback_delegate before they call the reticle's grow or shrink method, and both
// look the reticle up anew on each call, so no control has to hold on to one.
bool reticle_exists() { return ReticleAndFillbar::ins.get() != nullptr; }

bool may_dwell_now() {
    const ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get();
    return reticle != nullptr && reticle->world().pointer_events().dwell_allowed();
}

bool place(Placement rule, const Callback_Delegate& action) {
    ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get();
    if (reticle == nullptr) return false;
    // Refused before anything is placed: a refused action must not wait in
    // the slot for someone else's fill to run it.
    if (!may_dwell_now()) return false;
    switch (rule) {
        case Placement::SetWhenFree:
            if (!reticle->callback_delegate.empty()) return false;
            reticle->callback_delegate = action;
            break;
        case Placement::Replace:
            reticle->callback_delegate = action;
            break;
        case Placement::Append:
            reticle->callback_delegate += action;
            break;
    }
    reticle->Grow_With_Call_Back();
    return true;
}

void leave() {
    ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get();
    if (reticle == nullptr) return;
    reticle->callback_delegate.clear();
    reticle->Shrink();
}

}  // namespace gaze
