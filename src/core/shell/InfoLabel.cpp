// The status line's text, its scheduled fade and the per-frame fade routine.
#include "core/shell/InfoLabel.h"

#include <algorithm>

#include "engine/singleton.h"
#include "engine/world.h"

// Shows a text and fades it out by lowering text_color's alpha once a frame. Activate_Info_Label
// clears earlier work through stop_fade and schedules Fade_Label by name, which starts
// fade_routine and keeps its id in fade_, where 0 means none.
engine::Weak<InfoLabel> InfoLabel::ins;

void InfoLabel::register_methods(engine::MethodTable& table) { table.add("Fade_Label", &InfoLabel::Fade_Label); }

const engine::MethodTable& InfoLabel::methods() const { return engine::methods_of<InfoLabel>(); }

void InfoLabel::awake() { engine::claim_first(ins, *this); }

void InfoLabel::stop_fade() {
    cancel_invoke("Fade_Label");
    if (fade_ != 0) stop_routine(fade_);
    fade_ = 0;
    fading = false;
}

void InfoLabel::Activate_Info_Label(const std::string& text, float die_time, engine::Color color) {
    stop_fade();
    if (die_time != 0.0f) invoke("Fade_Label", die_time);
    if (engine::Text* label = info_label.get()) {
        label->text = text;
        label->set_enabled(true);
        label->color = color;
    }
    // The fade counts down from full alpha whatever alpha the text is shown with, so at fade_speed
    // 1 it lasts about 1 s.
    text_color = color.with_alpha(1.0f);
}

void InfoLabel::Fade_Label() {
    // A finished routine leaves its id in fade_, so the id alone does not prove that a fade is
    // running.
    if (fade_ != 0 && is_running(fade_)) return;
    fading = true;
    fade_ = start_routine(fade_routine());
    if (fade_ == 0) fading = false;  // an inactive label cannot fade (the engine logs why)
}

engine::Routine InfoLabel::fade_routine() {
    for (;;) {
        if (!fading) co_return;
        if (text_color.a > 0.0f) {
            // The last step can pass zero, for example 0.01 - 0.016 = -0.006; the label then gets
            // 0 and is disabled on the next frame.
            text_color.a -= world().delta_time() * fade_speed;
            if (engine::Text* label = info_label.get()) label->color = text_color.with_alpha(std::max(0.0f, text_color.a));
            co_await engine::next_frame();
            continue;
        }
        fading = false;
        if (engine::Text* label = info_label.get()) label->set_enabled(false);
        co_return;
    }
}
