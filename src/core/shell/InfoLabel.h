// The lobby's status line: a coloured text that stays for a given time and
// then fades out. Each new text owns the label: a fade scheduled or running for
// an earlier text never cuts it short. The label object is made by
// info_label_prefab.h.
#pragma once

#include <string>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class InfoLabel : public engine::Component {
public:
    // The live status line; a second one destroys its own object.
    static engine::Weak<InfoLabel> ins;

    engine::Weak<engine::Text> info_label;            // set on the component
    engine::Color text_color = engine::Color::white();  // fade colour; its alpha is the running fade alpha
    bool fading = false;                              // a fade is under way
    float fade_speed = 1.0f;                          // alpha lost per second (set on the component)

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    // Shows `text` in `color` at the colour's alpha; when `die_time` is not 0,
    // fades it out after `die_time` seconds. A fade still scheduled or running
    // for an earlier text is dropped first.
    void Activate_Info_Label(const std::string& text, float die_time, engine::Color color);
    // Starts the fade (run by name as "Fade_Label"); a fade already running
    // goes on alone, no second one joins it.
    void Fade_Label();

protected:
    void awake() override;

private:
    engine::Routine fade_routine();
    void stop_fade();

    engine::RoutineId fade_ = 0;
};
