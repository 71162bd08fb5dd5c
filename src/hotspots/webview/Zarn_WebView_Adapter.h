// Zarn_WebView_Adapter: the pointers on a web panel. Looking at the panel
// arms a click on the reticle (when nothing is pending and the scene is
// driven by gaze); each completed fill clicks at the gaze point and re-arms
// 1 s later while the gaze stays. Looking away, or the panel going away
// (closed, hidden, destroyed), stops the clicks and any pending re-arm.
// A mouse or touch click - pressed and released on the panel - clicks the
// page once, at the point under the pointer; resting on it clicks nothing.
#pragma once

#include "engine/component.h"

class Zarn_WebView_Adapter : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    void On_Hovering();
    void On_Exit();
    void Call_The_Click();

    bool hovered() const { return hovered_; }

protected:
    // The gaze pointer's alone: a mouse resting on the panel clicks nothing.
    void on_gaze_enter() override;
    void on_gaze_exit() override;
    void on_pointer_click() override;
    void on_disable() override;

private:
    bool hovered_ = false;  // the gaze is on the panel (enter seen, no exit yet)
};
