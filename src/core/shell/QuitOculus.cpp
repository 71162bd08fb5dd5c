// The quit panel and the quit paths.
#include "core/shell/QuitOculus.h"

#include "core/input/CardboardSwitcher.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/singleton.h"
#include "engine/world.h"

// Polls the controller and the Escape key every frame and turns an opening press into Open_Panel.
// The two public quit methods differ only in the flag they hand to quit(), which starts quit_,
// covers the view and schedules Upload_Timed_Out by its name in the method table.
engine::Weak<QuitOculus> QuitOculus::ins;

namespace {
constexpr int kPlayerScene = 1;
}  // namespace

QuitOculus::QuitOculus(QuitServices services) : quit_(std::move(services)) {}

void QuitOculus::register_methods(engine::MethodTable& table) {
    table.add("Open_Panel", &QuitOculus::Open_Panel);
    table.add("Close_Panel", &QuitOculus::Close_Panel);
    table.add("Quit_To_Oculus", &QuitOculus::Quit_To_Oculus);
    table.add("Windows_Quit", &QuitOculus::Windows_Quit);
    table.add("Upload_Timed_Out", &QuitOculus::Upload_Timed_Out);
}

const engine::MethodTable& QuitOculus::methods() const { return engine::methods_of<QuitOculus>(); }

void QuitOculus::awake() { engine::claim_newest(ins, *this); }

void QuitOculus::update() {
    bool open = false;
    // Without a device layer the controller part is skipped and Escape alone can open the panel.
    if (const platform::DeviceLayer* device = quit_.services().device.get()) {
        if (std::optional<platform::Controller> active = device->active_controller())
            open = device->button_held(*active, platform::ControllerButton::Back);
        // Asked even when no controller is active. Both tests read a held state, so Open_Panel can
        // run on many frames in a row, each time setting the same active flag.
        open = open || device->button_held(platform::Controller::RightTouch, platform::ControllerButton::One);
    }
    const bool escape_owned_elsewhere = world().active_scene() == kPlayerScene && CardboardSwitcher::ins;
    if (!escape_owned_elsewhere && world().input().key_up(engine::Key::Escape)) open = true;
    if (open) Open_Panel();
}

void QuitOculus::Open_Panel() {
    if (quit_panel) quit_panel->set_active(true);
}

void QuitOculus::Close_Panel() {
    if (quit_panel) quit_panel->set_active(false);
}

void QuitOculus::Quit_To_Oculus() { quit(true); }

void QuitOculus::Windows_Quit() { quit(false); }

void QuitOculus::quit(bool headset) {
    if (quit_.quitting()) return;  // one quit at a time; the first one's path runs to its end
    // A refused start leaves the view uncovered and schedules no time-out.
    if (!quit_.start(world(), headset)) return;
    if (black_curtain) black_curtain->set_active(true);
    invoke("Upload_Timed_Out", quit_.time_out_seconds());
}

void QuitOculus::Upload_Timed_Out() { quit_.time_out(world()); }
