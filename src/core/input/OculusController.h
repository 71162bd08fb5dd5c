// OculusController: the headset controller's ray. Every frame it casts a ray
// from its object along its forward axis and delivers clicks and hovers to
// the object under it as messages by method name - "OculusAction",
// "Oculus_Go_Hover", "Oculus_Go_Hover_Out", "Up", "Down" - or clicks the web
// view and the video timeline directly. In a story (ScenesManager::in_story)
// the player dispatch runs, otherwise the lobby's, which also highlights the
// image or key under the ray. Clicks are mouse buttons 0 and 1 going down;
// the device bridge feeds the controller's trigger and touchpad into them.
#pragma once

#include <functional>
#include <string>

#include "engine/collider.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class OculusController : public engine::Component {
public:
    // The newest instance.
    static engine::Weak<OculusController> ins;

    engine::Weak<engine::Object> selected_object;  // object under the ray (lobby); cleared when it leaves
    engine::Weak<engine::Object> previous_object;  // object last hovered in the player
    engine::Color default_color = engine::Color::white();  // colour the highlighted image had before
    engine::Color highlit_color = engine::Color::white();         // set on the component
    engine::Color letter_highlit_color = engine::Color::white();  // set on the component
    engine::Weak<engine::Image> previus_selected_image;    // image now highlighted
    engine::Weak<engine::Text> previous_selected_letter;   // key text now highlighted
    // The player's web-view gazer: a component implementing
    // input::WebViewClickTarget (Zarn_WebView_Gazer).
    engine::Weak<engine::Component> vvg;
    // The click sound (`_as` playing `_ac`): empty until the scene has audio,
    // and then no sound plays.
    std::function<void()> play_click_sound;

    // Sends `action` as a message by method name to `game_object` when it exists.
    void Send_Oculus_Action(engine::Object* game_object, const std::string& action);
    // The per-frame dispatches for a ray hit.
    void Main_Menu_Navigation(const engine::RayHit& hit);
    void Player_Navigation(const engine::RayHit& hit);

protected:
    void awake() override;
    void update() override;

private:
    void play_click();
    void hover_out_previous();
};
