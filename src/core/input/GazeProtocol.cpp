// The three placement rules on ReticleAndFillbar::ins.
#include "core/input/GazeProtocol.h"

#include "core/input/ReticleAndFillbar.h"

namespace gaze {

// Passes a control's action to the current reticle and starts or undoes its fill. Both place and
// leave change callback_delegate before they call the reticle's grow or shrink method, and both
// look the reticle up anew on each call, so no control has to hold on to one.
bool reticle_exists() { return ReticleAndFillbar::ins.get() != nullptr; }

bool place(Placement rule, const Callback_Delegate& action) {
    ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get();
    if (reticle == nullptr) return false;
    switch (rule) {
        case Placement::SetWhenFree:
            // Leaving here also skips the grow call below, so the earlier action's fill is not
            // started again by a control that was refused.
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
