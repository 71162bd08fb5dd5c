// The 2D lobby's stack of slide-in panels (the story preview opens through
// it), its close control and the Escape key, the quit question, and the
// buttons that choose the view mode.
#pragma once

#include <vector>

#include "core/input/input_seams.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class PanelSlider : public engine::Component, public input::LobbyQuitQuestion {
public:
    static engine::Weak<PanelSlider> ins;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    engine::Weak<engine::RectTransform> hiden_anchor, center_anchor;
    float lerp_speed = 60.0f;  // per frame
    bool left = false;         // a panel slides in
    bool right = false;        // a panel slides out
    engine::Weak<engine::RectTransform> current_rect_transform;
    engine::Weak<engine::RectTransform> last_rect_transform;  // 3D menu: slides the other way
    std::vector<engine::Weak<engine::RectTransform>> all_opened_panels;  // oldest first, each once
    engine::Weak<engine::Object> close_button;
    bool is_3D_menu = false;
    engine::Weak<engine::Object> quit_panel;
    bool can_open_quit_panel = false;
    bool carboard = false;

    // A panel already in the stack moves to the top rather than joining twice.
    void Open_Panel(engine::RectTransform* panel_rectTransform);
    void Close_Panel();
    void Call_Back_Function() { Close_Panel(); }
    void On_Enter();
    void On_Exit();
    void Cardboard() { carboard = true; }
    void Panorama() { carboard = false; }
    void GO_TO_VR();
    void GO_TO_LANDSCAPE();
    void Windows_Quit();
    void Close_Quit_Panel();

    bool asks_before_quit() const override { return quit_panel.get() != nullptr; }

protected:
    void awake() override;
    void update() override;

private:
    void slide();
};

struct UISetExtensions {
    // Sets the toggle's state; its change event fires only with sendCallback.
    static void Set(engine::Toggle& instance, bool value, bool sendCallback);
};
