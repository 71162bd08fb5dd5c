// CloseAnswerPopup: the close control of a question's result pop-up. It
// closes the question and, when the check chose a scene, loads it at once.
#pragma once

#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/weak.h"

class QuestionHotspotControls;

class CloseAnswerPopup : public engine::Component {
public:
    static constexpr int kNoScene = -100;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<CloseAnswerPopup>(); }

    engine::Weak<engine::Object> answer_popup;
    int next_scene_id = kNoScene;
    engine::Weak<QuestionHotspotControls> qhc;

    void Close();
    void On_Hovering();

protected:
    // Only the gaze pointer arms the reticle (see AnswerToggle).
    // Only the gaze pointer arms the reticle: a mouse resting on the control
    // would otherwise repeat its click one fill later.
    void on_gaze_enter() override;
    void on_gaze_exit() override;
};
