// Back to the lobby, and quitting from it.
#include "core/shell/To_Lobby.h"

#include "core/input/CardboardSwitcher.h"
#include "core/input/GazeProtocol.h"
#include "core/input/GearVRControls.h"
#include "core/input/Oculus_Check.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/input/input_seams.h"
#include "core/shell/QuitOculus.h"
#include "engine/input.h"
#include "engine/singleton.h"
#include "engine/world.h"

// Turns back presses, clicks and gaze into one delayed lobby load, and Escape in the lobby into a
// quit. update() picks the branch by the active scene. Every way back goes through Go_To_Lobby,
// which schedules Go_To_Main_Menu by name, while Quit_App hands its work and its time-out to
// quit_.
engine::Weak<To_Lobby> To_Lobby::ins;

namespace {
constexpr int kLobbyScene = 0;
constexpr int kPlayerScene = 1;
}  // namespace

To_Lobby::To_Lobby(std::shared_ptr<platform::DeviceLayer> device, QuitServices quit)
    : device_(std::move(device)), quit_(std::move(quit)) {}

void To_Lobby::register_methods(engine::MethodTable& table) {
    table.add("Go_To_Lobby", &To_Lobby::Go_To_Lobby);
    table.add("Go_To_Main_Menu", &To_Lobby::Go_To_Main_Menu);
    table.add("On_Hovering", &To_Lobby::On_Hovering);
    table.add("Off_Hovering", &To_Lobby::Off_Hovering);
    table.add("Quit_App", &To_Lobby::Quit_App);
    table.add("Upload_Timed_Out", &To_Lobby::Upload_Timed_Out);
}

const engine::MethodTable& To_Lobby::methods() const { return engine::methods_of<To_Lobby>(); }

void To_Lobby::awake() { (void)engine::claim_first(ins, *this); }

void To_Lobby::start() {
    // The view mode is read once here; update() does not refresh use_gaze when the mode changes
    // later.
    const CardboardSwitcher* switcher = CardboardSwitcher::ins.get();
    use_gaze = switcher != nullptr && switcher->view_mode == View_Mode::VIRTUAL_REALITY;
}

void To_Lobby::update() {
    const int scene = world().active_scene();
    const bool escape = world().input().key_up(engine::Key::Escape);
    if (scene == kPlayerScene) {
        bool back = false;
        // A press that closes a web panel is used up: the call returns true, back stays false and
        // the player scene remains.
        if (escape && !CardboardSwitcher::ins) back = !input::close_open_web_panel(world());
        // GearVRControls serves the controller while a device check lives.
        const bool controller_owned = GearVRControls::ins && Oculus_Check::ins;
        if (device_ && !controller_owned)
            if (std::optional<platform::Controller> active = device_->active_controller())
                back = back || device_->button_held(*active, platform::ControllerButton::Back);
        if (back) Go_To_Lobby();
    } else if (scene == kLobbyScene && escape) {
        // Where a quit panel lives, it opens on this press and its buttons quit.
        if (!QuitOculus::ins && !input::lobby_quit_asked(world())) Quit_App();
    }
}

void To_Lobby::Quit_App() {
    if (quit_.start(world(), false)) invoke("Upload_Timed_Out", quit_.time_out_seconds());
}

void To_Lobby::Upload_Timed_Out() { quit_.time_out(world()); }

void To_Lobby::Go_To_Lobby() {
    // Cancelling first makes the wait restart on each call. Back held from 0 to 0.3 s calls this
    // every frame, so the load comes at about 0.8 s.
    cancel_all_invokes();
    invoke("Go_To_Main_Menu", 0.5f);
}

void To_Lobby::Go_To_Main_Menu() { (void)world().load_scene_async(kLobbyScene); }

void To_Lobby::On_Hovering() {
    if (!ReticleAndFillbar::ins || !use_gaze) return;
    // A completed gaze runs Go_To_Lobby, so its 0.5 s wait follows the gaze time.
    gaze::place(gaze::Placement::SetWhenFree, Callback_Delegate(*this, &To_Lobby::Go_To_Lobby));
}

void To_Lobby::Off_Hovering() { gaze::leave(); }
