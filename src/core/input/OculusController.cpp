// The controller ray and its two dispatches.
#include "core/input/OculusController.h"

#include "base/log.h"
#include "core/input/input_seams.h"
#include "core/story/ScenesManager.h"
#include "engine/input.h"
#include "engine/singleton.h"
#include "engine/world.h"

engine::Weak<OculusController> OculusController::ins;

namespace {

// The object `levels` parents above `object`; nullptr when the chain is shorter.
engine::Object* ancestor(engine::Object& object, int levels) {
    engine::Object* current = &object;
    for (int i = 0; i < levels && current != nullptr; ++i) current = current->parent();
    return current;
}

}  // namespace

void OculusController::awake() { engine::claim_newest(ins, *this); }

void OculusController::Send_Oculus_Action(engine::Object* game_object, const std::string& action) {
    if (game_object != nullptr) game_object->send_message(action);
}

void OculusController::play_click() {
    if (play_click_sound) play_click_sound();
}

void OculusController::hover_out_previous() {
    if (engine::Object* previous = previous_object.get()) Send_Oculus_Action(previous, "Oculus_Go_Hover_Out");
    selected_object.reset();
    previous_object.reset();
}

void OculusController::update() {
    // Its messages are the controller ray's: whatever they reach knows the
    // ray is acting, and the ray never dwells.
    engine::PointerEvents::Scope acting(world().pointer_events(), engine::PointerKind::ControllerRay);
    // The ray takes what is drawn in front, as the gaze and the mouse do.
    const engine::Ray ray{transform().position(), transform().forward()};
    const std::optional<engine::RayHit> hit = world().pointer_hit(ray, 1e30f);
    const ScenesManager* session = ScenesManager::ins.get();
    const bool in_story = session != nullptr && session->in_story;
    if (hit && hit->object != nullptr) {
        // Every frame the ray rests on something: debug level only.
        base::log_debug(hit->object->name());
        if (in_story)
            Player_Navigation(*hit);
        else
            Main_Menu_Navigation(*hit);
        return;
    }
    if (in_story && previous_object) hover_out_previous();
}

void OculusController::Player_Navigation(const engine::RayHit& hit) {
    engine::Object& target = *hit.object;
    const engine::Input& input = world().input();
    if (input.mouse_button_down(engine::MouseButton::Left) || input.mouse_button_down(engine::MouseButton::Right)) {
        if (target.compare_tag("Hotspot") || target.compare_tag("Oculus_Controller")) {
            Send_Oculus_Action(&target, "OculusAction");
            play_click();
        } else if (target.compare_tag("WebView") && vvg) {
            if (auto* gazer = dynamic_cast<input::WebViewClickTarget*>(vvg.get())) {
                gazer->Click();
                play_click();
            }
        } else if (target.name() == "TimelineSlider") {
            // The slider sits four levels below its video's controls; a
            // shorter chain, or controls of another kind, make no seek.
            engine::Object* controls_object = ancestor(target, 4);
            if (auto* controls = controls_object ? controls_object->get_component<input::VideoTimeTarget>() : nullptr) {
                controls->Oculus_Change_Video_Time(hit.point);
                play_click();
            }
        }
    }

    // The click may have destroyed what the ray hit; its messages then find
    // no receiver, and the hover bookkeeping below forgets it next frame.
    const char* hover = nullptr;
    if (target.compare_tag("Hotspot"))
        hover = "Oculus_Go_Hover";
    else if (target.compare_tag("Up_Navlist_arrow"))
        hover = "Up";
    else if (target.compare_tag("Down_Navlist_arrow"))
        hover = "Down";

    if (hover == nullptr) {
        hover_out_previous();
        return;
    }
    // Moving straight from one control to another: the first one is left
    // too, so it never stays in its hover state.
    if (engine::Object* previous = previous_object.get(); previous != nullptr && previous != &target)
        Send_Oculus_Action(previous, "Oculus_Go_Hover_Out");
    Send_Oculus_Action(&target, hover);
    previous_object = target.weak();
}

void OculusController::Main_Menu_Navigation(const engine::RayHit& hit) {
    engine::Object& target = *hit.object;

    if (engine::Image* image = previus_selected_image.get()) {
        image->color = default_color;
        previus_selected_image.reset();
    }
    // A "NavArrows" control is left when the ray moves off it (not every
    // frame it rests there, which would stop and restart it each frame).
    if (engine::Object* selected = selected_object.get();
        selected && selected != &target && selected->compare_tag("NavArrows")) {
        Send_Oculus_Action(selected, "Oculus_Go_Hover_Out");
        selected_object.reset();
    }

    selected_object = target.weak();
    if (engine::Image* image = target.get_component<engine::Image>()) {
        previus_selected_image = engine::Weak<engine::Image>(image);
        default_color = image->color;
        image->color = highlit_color;
    }

    if (target.compare_tag("NavArrows")) {
        Send_Oculus_Action(&target, "OculusAction");
    } else if (target.compare_tag("Letter")) {
        if (engine::Text* letter = previous_selected_letter.get()) letter->color = engine::Color::white();
        if (engine::Image* image = previus_selected_image.get()) image->color = engine::Color::white();
        if (engine::Object* key = target.child(0)) {
            if (engine::Text* text = key->get_component<engine::Text>()) {
                previous_selected_letter = engine::Weak<engine::Text>(text);
                text->color = letter_highlit_color;
            }
            if (engine::Image* image = key->get_component<engine::Image>()) {
                previus_selected_image = engine::Weak<engine::Image>(image);
                image->color = letter_highlit_color;
            }
        }
    }

    const engine::Input& input = world().input();
    const bool secondary_click = input.mouse_button_down(engine::MouseButton::Right) &&
                                 (target.compare_tag("Letter") || target.compare_tag("Oculus_Controller"));
    if (input.mouse_button_down(engine::MouseButton::Left) || secondary_click) {
        Send_Oculus_Action(&target, "OculusAction");
        play_click();
    }
}
