// The headset back button, Button One and the Escape key.
#include "core/input/GearVRControls.h"

#include "core/input/CardboardSwitcher.h"
#include "core/input/Oculus_Check.h"
#include "core/input/input_seams.h"
#include "engine/input.h"
#include "engine/singleton.h"
#include "engine/world.h"

engine::Weak<GearVRControls> GearVRControls::ins;

namespace {
constexpr int kLobbyScene = 0;
constexpr int kPlayerScene = 1;
}  // namespace

GearVRControls::GearVRControls(std::shared_ptr<platform::DeviceLayer> device) : device_(std::move(device)) {}

void GearVRControls::register_methods(engine::MethodTable& table) {
    // The text must match the one schedule_lobby passes to invoke, so rename both together.
    table.add("Go_To_Main_Menu", &GearVRControls::Go_To_Main_Menu);
}

const engine::MethodTable& GearVRControls::methods() const { return engine::methods_of<GearVRControls>(); }

void GearVRControls::awake() { engine::claim_newest(ins, *this); }

// Cancelling first keeps a single pending load and restarts its delay: a button held for 2 s loads
// the lobby at about 2.5 s.
void GearVRControls::schedule_lobby() {
    cancel_all_invokes();
    invoke("Go_To_Main_Menu", 0.5f);
}

void GearVRControls::controller_back_held() {
    // Without this latch, the frame after the panel closes would find no panel and arm the lobby
    // load while the same press is still held.
    if (closed_panel_this_press_) return;
    if (input::close_open_web_panel(world())) {
        closed_panel_this_press_ = true;
        return;
    }
    schedule_lobby();
}

void GearVRControls::update() {
    if (!Oculus_Check::ins) return;
    const int scene = world().active_scene();

    bool back_held = false;
    if (device_) {
        if (device_->button_held(platform::Controller::RightTouch, platform::ControllerButton::One)) {
            back_held = true;
            controller_back_held();
        }
        // Both buttons can be held in one frame, so controller_back_held may run twice; the latch
        // or the re-arming makes the second call harmless.
        if (std::optional<platform::Controller> active = device_->active_controller();
            active && scene == kPlayerScene && device_->button_held(*active, platform::ControllerButton::Back)) {
            back_held = true;
            controller_back_held();
        }
    }
    // Only a frame with neither button held ends the press.
    if (!back_held) closed_panel_this_press_ = false;

    // Escape acts once, on release. In the player the switcher is tested first because
    // close_open_web_panel acts as well as answers.
    if (world().input().key_up(engine::Key::Escape)) {
        if (scene == kPlayerScene) {
            // The switcher owns Escape here; without one, the panel still closes first.
            if (!CardboardSwitcher::ins && !input::close_open_web_panel(world())) schedule_lobby();
        } else if (scene == kLobbyScene && !input::lobby_escape_owned(world())) {
            world().request_quit();
        }
    }
}

void GearVRControls::Go_To_Main_Menu() { (void)world().load_scene_async(kLobbyScene); }
