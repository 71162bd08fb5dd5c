// The web panel's dwell click and its mouse and touch click.
#include "hotspots/webview/Zarn_WebView_Adapter.h"

#include <optional>

#include "core/input/GazeProtocol.h"
#include "core/input/ReticleAndFillbar.h"
#include "engine/world.h"
#include "hotspots/webview/Zarn_WebView_Gazer.h"

// invoke finds its method by name, so "On_Hovering" here must match the string used in
// Call_The_Click.
void Zarn_WebView_Adapter::register_methods(engine::MethodTable& table) {
    table.add("On_Hovering", &Zarn_WebView_Adapter::On_Hovering);
    table.add("On_Exit", &Zarn_WebView_Adapter::On_Exit);
    table.add("Call_The_Click", &Zarn_WebView_Adapter::Call_The_Click);
}

const engine::MethodTable& Zarn_WebView_Adapter::methods() const {
    return engine::methods_of<Zarn_WebView_Adapter>();
}

void Zarn_WebView_Adapter::on_gaze_enter() {
    hovered_ = true;
    On_Hovering();
}

void Zarn_WebView_Adapter::on_gaze_exit() { On_Exit(); }

void Zarn_WebView_Adapter::on_pointer_click() {
    // Only the mouse pointer (the mouse, or a finger) raises clicks; the
    // point is where it met the panel in this pass, the one it was released in.
    const engine::MousePointer& pointer = world().mouse_pointer();
    const std::optional<engine::Vec3> at = pointer.hit_point();
    if (!at || pointer.hovered() != &object()) return;
    Zarn_WebView_Gazer::Click_Page(object(), *at);
}

void Zarn_WebView_Adapter::On_Hovering() {
    // The 1 s re-arm lands here too: only while the gaze is still on the panel.
    if (!hovered_ || !is_active_and_enabled()) return;
    ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get();
    const Zarn_WebView_Gazer* gazer = Zarn_WebView_Gazer::ins.get();
    if (!reticle || !gazer || gazer->interaction_type != Interaction_Type::GAZE) return;
    gaze::place(gaze::Placement::SetWhenFree, Callback_Delegate(*this, &Zarn_WebView_Adapter::Call_The_Click));
}

void Zarn_WebView_Adapter::Call_The_Click() {
    // The gazer casts its ray again, so the click lands where the gaze is when the fill completes,
    // not where the dwell began.
    if (Zarn_WebView_Gazer* gazer = Zarn_WebView_Gazer::ins.get()) gazer->Click();
    if (ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get()) reticle->Shrink();
    // This closes the loop: fill, click, one second's wait, then On_Hovering arms the next fill,
    // until On_Exit or on_disable cancels it.
    invoke("On_Hovering", 1.0f);
}

void Zarn_WebView_Adapter::On_Exit() {
    hovered_ = false;
    const Zarn_WebView_Gazer* gazer = Zarn_WebView_Gazer::ins.get();
    // With the other interaction types On_Hovering arms nothing, so the reticle is left alone.
    if (gazer && gazer->interaction_type == Interaction_Type::GAZE) gaze::leave();
    cancel_all_invokes();
}

void Zarn_WebView_Adapter::on_disable() {
    // A closed panel may never see the gaze leave: its dwell ends here.
    if (hovered_) {
        const Zarn_WebView_Gazer* gazer = Zarn_WebView_Gazer::ins.get();
        // The pending callback must be this panel's own click; otherwise closing the panel would
        // end a dwell that belongs to something else.
        if (gazer && gazer->interaction_type == Interaction_Type::GAZE && ReticleAndFillbar::ins &&
            ReticleAndFillbar::ins->callback_delegate.is(*this, &Zarn_WebView_Adapter::Call_The_Click))
            gaze::leave();
    }
    hovered_ = false;
    cancel_all_invokes();
}
