// The reticle's fill and the single run of the pending action.
#include "core/input/ReticleAndFillbar.h"

#include "engine/singleton.h"
#include "engine/world.h"

engine::Weak<ReticleAndFillbar> ReticleAndFillbar::ins;

namespace {
constexpr const char* kGrowParameter = "grow";
}  // namespace

void ReticleAndFillbar::register_methods(engine::MethodTable& table) {
    table.add("Grow_With_Call_Back", &ReticleAndFillbar::Grow_With_Call_Back);
    table.add("Shrink", &ReticleAndFillbar::Shrink);
    table.add("Select_Fill_Method", &ReticleAndFillbar::Select_Fill_Method);
    table.add("Delay_Interaction", &ReticleAndFillbar::Delay_Interaction);
}

const engine::MethodTable& ReticleAndFillbar::methods() const { return engine::methods_of<ReticleAndFillbar>(); }

void ReticleAndFillbar::awake() {
    gaze_interactable = true;
    engine::claim_first(ins, *this);
}

void ReticleAndFillbar::Grow_With_Call_Back() {
    engine::Image* bar = fillBar.get();
    // The grow test lets a control call this repeatedly during a fill without setting the ring
    // back to zero.
    if (grow || bar == nullptr || !gaze_interactable) return;
    grow = true;
    Select_Fill_Method();
    bar->set_fill_amount(0.0f);
    if (engine::Animator* animator = anim.get()) animator->set_bool(kGrowParameter, true);
}

void ReticleAndFillbar::Shrink() {
    engine::Image* bar = fillBar.get();
    if (bar == nullptr) return;
    // The pending action stays in place, so a later fill that completes would run it unless it has
    // been replaced or cleared.
    grow = false;
    bar->set_fill_amount(0.0f);
    if (engine::Animator* animator = anim.get()) animator->set_bool(kGrowParameter, false);
}

void ReticleAndFillbar::Select_Fill_Method() {
    // Starting from -1, the first call gives 0 and Horizontal. The fifth gives 4, takes the
    // default branch for Radial360 and resets id to -1, so the sixth is Horizontal again.
    id = id + 1;
    switch (id) {
        case 0: imgf = engine::FillMethod::Horizontal; break;
        case 1: imgf = engine::FillMethod::Vertical; break;
        case 2: imgf = engine::FillMethod::Radial90; break;
        case 3: imgf = engine::FillMethod::Radial180; break;
        default:
            imgf = engine::FillMethod::Radial360;
            id = -1;
            break;
    }
    if (engine::Image* bar = fillBar.get()) bar->fill_method = imgf;
}

void ReticleAndFillbar::Start_Interaction_Delay(float time) { invoke("Delay_Interaction", time); }

void ReticleAndFillbar::Delay_Interaction() {}

void ReticleAndFillbar::update() {
    // Clearing threeD_lobby mid-fill pauses it: grow and the fill amount stay, and the fill
    // resumes from there.
    if (!grow || !threeD_lobby) return;
    engine::Image* bar = fillBar.get();
    if (bar == nullptr) return;  // the ring is gone: the fill cannot advance
    // The amount is tested before it is raised, so at speed 1 a frame of 0.02 s adds 0.02 and a
    // fill to 1 takes about 50 frames.
    if (bar->fill_amount() < fill_time) {
        bar->set_fill_amount(bar->fill_amount() + world().delta_time() * speed);
        return;
    }
    // Lowered before the action runs, because Grow_With_Call_Back returns early while grow is set
    // and the action may call it.
    grow = false;
    bar->set_fill_amount(0.0f);
    if (!callback_delegate.empty()) {
        // The action may place another one; that one is discarded with it.
        const Callback_Delegate pending = callback_delegate;
        pending.invoke();
        callback_delegate.clear();
    }
}
