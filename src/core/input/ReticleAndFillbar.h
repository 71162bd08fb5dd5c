// The gaze reticle: one pending action (`callback_delegate`) that gazeable
// controls place, and the fill that runs it once when it reaches `fill_time`.
// The placement rules controls follow are in GazeProtocol.h; the reticle's
// objects are made by reticle_prefab.h.
#pragma once

#include "engine/animator.h"
#include "engine/callback_delegate.h"
#include "engine/component.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class ReticleAndFillbar : public engine::Component {
public:
    // The live reticle of the scene; a second one destroys its own object.
    static engine::Weak<ReticleAndFillbar> ins;

    // Set on the component (the prefab wires them).
    engine::Weak<engine::Animator> anim;  // bool "grow": on when a fill starts, off on Shrink
    engine::Weak<engine::Image> reticle;  // the dot
    engine::Weak<engine::Image> fillBar;  // the fill ring: fill amount 0..1 and the fill method
    bool threeD_lobby = true;             // the fill advances only while set
    float speed = 1.0f;                   // fill amount gained per second

    bool grow = false;               // a fill is under way
    bool gaze_interactable = false;  // fills may start; set at creation, nothing clears it
    float fill_time = 1.0f;          // fill amount at which the pending action runs
    // The pending action; empty when none. Bound weakly: an action whose
    // target has been destroyed counts as nothing pending and never runs.
    Callback_Delegate callback_delegate;
    engine::FillMethod imgf = engine::FillMethod::Horizontal;  // method of the current fill
    int id = -1;                                                // position in the fill-method cycle

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    // Starts a fill for the action just placed in `callback_delegate`: only
    // when no fill is under way, `fillBar` exists and `gaze_interactable` is
    // set. A call during a fill changes nothing.
    void Grow_With_Call_Back();
    // Cancels the fill; leaves `callback_delegate` alone.
    void Shrink();
    // Next fill method: Horizontal, Vertical, Radial90, Radial180, Radial360, again.
    void Select_Fill_Method();
    // Schedules "Delay_Interaction" after `time` seconds. Gaze stays possible meanwhile.
    void Start_Interaction_Delay(float time);
    // Has no effect.
    void Delay_Interaction();

protected:
    void awake() override;
    // Advances the fill while `grow` and `threeD_lobby` are set; the frame
    // after it reaches `fill_time` the pending action runs once and is cleared.
    void update() override;
};
