/*
 * Keeps a stack of opened panels and slides the current one between two anchors. Opening and
 * closing only change the stack and set the left or right flag; the movement happens in slide(),
 * which update() runs each frame and which clears the flag once the panel arrives. Escape and the
 * gaze callback both end in Close_Panel, which pops one panel or, with the stack already empty,
 * deals with the quit question.
 */
#include "lobby/catalogue/PanelSlider.h"

#include <algorithm>

#include "core/input/CardboardSwitcher.h"
#include "core/input/GazeProtocol.h"
#include "core/shell/To_Lobby.h"
#include "engine/singleton.h"
#include "engine/world.h"
#include "lobby/catalogue/preview_download_controls.h"
#include "lobby/catalogue/rect_placement.h"

engine::Weak<PanelSlider> PanelSlider::ins;

void UISetExtensions::Set(engine::Toggle& instance, bool value, bool sendCallback) {
    if (sendCallback) {
        instance.set_is_on(value);
    } else {
        instance.set_without_notify(value);
    }
}

void PanelSlider::register_methods(engine::MethodTable& table) {
    table.add("Close_Panel", &PanelSlider::Close_Panel);
    table.add("Call_Back_Function", &PanelSlider::Call_Back_Function);
    table.add("Cardboard", &PanelSlider::Cardboard);
    table.add("Panorama", &PanelSlider::Panorama);
    table.add("GO_TO_VR", &PanelSlider::GO_TO_VR);
    table.add("GO_TO_LANDSCAPE", &PanelSlider::GO_TO_LANDSCAPE);
    table.add("Windows_Quit", &PanelSlider::Windows_Quit);
    table.add("Close_Quit_Panel", &PanelSlider::Close_Quit_Panel);
}

const engine::MethodTable& PanelSlider::methods() const { return engine::methods_of<PanelSlider>(); }

void PanelSlider::awake() { engine::claim_first(ins, *this); }

// The two direction flags exclude each other, so opening cancels a closing slide still under way.
// A null panel changes nothing.
void PanelSlider::Open_Panel(engine::RectTransform* panel_rectTransform) {
    if (!panel_rectTransform) return;
    left = true;
    right = false;
    current_rect_transform = engine::Weak<engine::RectTransform>(panel_rectTransform);
    // Expired entries and an earlier entry of this panel go first, so the stack holds it once:
    // with A, B open, opening A again gives B, A.
    std::erase_if(all_opened_panels,
                  [&](const engine::Weak<engine::RectTransform>& p) { return !p || p.get() == panel_rectTransform; });
    all_opened_panels.emplace_back(panel_rectTransform);
    panel_rectTransform->object().set_active(true);
    if (engine::Object* close = close_button.get()) close->set_active(true);
    if (CardboardSwitcher* switcher = CardboardSwitcher::ins.get()) {
        // Cardboard() and Panorama() only store this choice; it reaches the switcher here, at the
        // next opening.
        if (carboard) {
            switcher->Cardboard();
        } else {
            switcher->Panorama();
        }
    }
}

void PanelSlider::Close_Panel() {
    left = false;
    right = true;
    std::erase_if(all_opened_panels, [](const engine::Weak<engine::RectTransform>& p) { return !p; });
    const bool closes_one = !all_opened_panels.empty();
    // Counted before the pop: with two panels open one stays and the view still turns to portrait,
    // with three open the orientation is left alone. An empty stack passes too.
    if (all_opened_panels.size() <= 2)
        if (CardboardSwitcher* switcher = CardboardSwitcher::ins.get()) switcher->Set_Portrait_Orientation();
    if (!all_opened_panels.empty()) {
        // The popped panel stays current so that slide() can move it out; it is not deactivated
        // when it arrives.
        current_rect_transform = all_opened_panels.back();
        all_opened_panels.pop_back();
        can_open_quit_panel = false;
    }
    if (all_opened_panels.empty()) {
        if (engine::Object* close = close_button.get()) close->set_active(false);
        // Closing the last panel has just cleared the flag, so the quit panel is hidden here and
        // the flag is set below; the next close on the empty stack then shows the question.
        if (engine::Object* quit = quit_panel.get()) quit->set_active(can_open_quit_panel);
        can_open_quit_panel = true;
        // The preview panel just slid out: its controls start over. With
        // nothing closed (the lobby's preview is no panel of the stack) they
        // stay as they are.
        if (closes_one)
            if (PreviewDownloadControls* controls = PreviewDownloadControls::ins.get())
                controls->Set_UI_State(false, false, false, false, true, false, true, false);
    }
}

void PanelSlider::update() {
    slide();
    // Also before any panel opened: the lobby's Escape asks whether to quit.
    if (world().input().key_down(engine::Key::Escape)) Close_Panel();
}

// The step is lerp_speed per frame with no time scaling, so the speed follows the frame rate. If
// the anchor for the wanted direction is gone, nothing moves and the flag stays set.
void PanelSlider::slide() {
    engine::RectTransform* panel = current_rect_transform.get();
    if (!panel) return;
    engine::RectTransform* centre = center_anchor.get();
    engine::RectTransform* hidden = hiden_anchor.get();
    engine::RectTransform* other = is_3D_menu ? last_rect_transform.get() : nullptr;
    auto set_x = [](engine::RectTransform& rect, float x) {
        engine::Vec3 p = rect.world_position();
        p.x = x;
        catalogue::set_world_position(rect.object(), p);
    };
    auto move = [this](engine::RectTransform& rect, float sign) {
        rect.transform().translate(engine::Vec3::right() * (sign * lerp_speed), engine::Space::Self);
        catalogue::sync_anchored_position(rect.object());
    };
    if (left && centre) {
        move(*panel, -1.0f);
        // Taking a step as 60 world units, with the centre at 70: a panel at 100 moves to 40, is
        // past the centre and is put back at 70. Landing exactly on 70 does not end the slide; the
        // next frame steps over and snaps back.
        if (panel->world_position().x < centre->world_position().x) {
            left = false;
            set_x(*panel, centre->world_position().x);
        }
        // The second rect moves the opposite way, and stops when the panel arrives because one
        // flag drives both.
        if (other && hidden) {
            move(*other, 1.0f);
            if (other->world_position().x > hidden->world_position().x) set_x(*other, hidden->world_position().x);
        }
    } else if (right && hidden) {
        move(*panel, 1.0f);
        if (panel->world_position().x > hidden->world_position().x) {
            right = false;
            set_x(*panel, hidden->world_position().x);
        }
        if (other && centre) {
            move(*other, -1.0f);
            if (other->world_position().x < centre->world_position().x) set_x(*other, centre->world_position().x);
        }
    }
}

void PanelSlider::On_Enter() {
    gaze::place(gaze::Placement::Append, Callback_Delegate(*this, &PanelSlider::Call_Back_Function));
}

void PanelSlider::On_Exit() { gaze::leave(); }

void PanelSlider::GO_TO_VR() {
    if (CardboardSwitcher* switcher = CardboardSwitcher::ins.get()) switcher->GO_TO_VR();
}

void PanelSlider::GO_TO_LANDSCAPE() {
    if (CardboardSwitcher* switcher = CardboardSwitcher::ins.get()) switcher->GO_TO_LANDSCAPE();
}

// As the desktop's quit: the app's quit sends the story's events first.
void PanelSlider::Windows_Quit() {
    if (To_Lobby* shell = To_Lobby::ins.get()) {
        shell->Quit_App();
    } else {
        world().request_quit();
    }
}

// Leaves can_open_quit_panel as it is, so the next Escape on an empty stack can ask again.
void PanelSlider::Close_Quit_Panel() {
    if (engine::Object* quit = quit_panel.get()) quit->set_active(false);
}
