// The desktop device layer's SDL2 side: subsystem start-up, the game pad and
// gyroscope handles, and the state read once per poll.
#include <SDL.h>

#include <array>

#include "base/log.h"
#include "platform/device/desktop_device_layer.h"

namespace platform {

namespace {

// Half of the trigger axis's range (0..32767): a trigger pressed past its
// middle counts as a click.
constexpr Sint16 kTriggerPressed = 16384;

bool is_right_hand(Controller controller) {
    return controller == Controller::RightTouch || controller == Controller::RightTrackedRemote;
}

}  // namespace

// Holds the SDL handles and the snapshot that the const queries read. poll() fills in handles,
// buttons, rate and presence, so those queries answer as of the last poll and not as of the call.
struct DesktopDeviceLayer::Sdl {
    // Stays 0 when both subsystems were already running or their start failed; the destructor then
    // leaves SDL's subsystems alone.
    Uint32 started_here = 0;  // subsystems this layer started and stops again
    bool available = false;   // the game-controller and sensor subsystems run
    SDL_GameController* pad = nullptr;
    SDL_Sensor* gyro = nullptr;
    // The caller's wish, not the sensor's state: it can be true while gyro is null.
    bool gyro_enabled = false;
    bool gyro_present = false;  // a gyroscope sensor was listed at the last poll
    DeviceVec3 gyro_rate;
    // Indexed directly by the enum's value, so a value of 4 or more needs a larger array.
    std::array<bool, 4> buttons{};  // by ControllerButton, read at the last poll

    // Also works with no pad open. The buttons are cleared with the handle so that one held while
    // the pad was unplugged does not stay held.
    void close_pad() {
        if (pad) SDL_GameControllerClose(pad);
        pad = nullptr;
        buttons = {};
    }
    void close_gyro() {
        if (gyro) SDL_SensorClose(gyro);
        gyro = nullptr;
        gyro_rate = {};
    }
};

DesktopDeviceLayer::DesktopDeviceLayer(DesktopDeviceOptions options)
    : options_(std::move(options)), sdl_(std::make_unique<Sdl>()) {
    constexpr Uint32 wanted = SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR;
    // If sensors already run but game controllers do not, only the game-controller bit is left
    // here, and only that subsystem is started and later stopped.
    const Uint32 missing = wanted & ~SDL_WasInit(wanted);
    if (missing != 0) {
        // A failed start is not fatal: available stays false, each poll returns at once and the
        // queries report no pad and no gyroscope.
        if (SDL_InitSubSystem(missing) != 0) {
            base::log_warning(std::string("device layer: no game controllers or sensors (") + SDL_GetError() + ")");
            return;
        }
        sdl_->started_here = missing;
    }
    sdl_->available = true;
    // Picks up a pad that is already plugged in before the caller's first own poll.
    poll();
}

DesktopDeviceLayer::~DesktopDeviceLayer() {
    // The handles belong to the subsystems, so they are closed before those are stopped.
    if (sdl_->available) {
        sdl_->close_pad();
        sdl_->close_gyro();
    }
    if (sdl_->started_here != 0) SDL_QuitSubSystem(sdl_->started_here);
}

void DesktopDeviceLayer::poll() {
    Sdl& s = *sdl_;
    if (!s.available) return;
    // Without a window layer nobody pumps SDL's events, so refresh the
    // devices here; with one, its event pump already does.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        SDL_GameControllerUpdate();
        SDL_SensorUpdate();
    }

    // Comes before the search so that a replacement pad can be opened in the same poll.
    if (s.pad && !SDL_GameControllerGetAttached(s.pad)) s.close_pad();
    if (!s.pad) {
        const int count = SDL_NumJoysticks();
        // Takes the first pad that opens; one that fails to open leaves the handle null and the
        // search goes on. Indices shift as devices come and go, so the handle is kept.
        for (int i = 0; i < count && !s.pad; ++i)
            if (SDL_IsGameController(i)) s.pad = SDL_GameControllerOpen(i);
    }
    if (s.pad) {
        SDL_GameController* p = s.pad;
        auto held = [p](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(p, b) != 0; };
        // The comparison is strict: 16384 is not yet a press, 16385 is. The shoulder button works
        // as a second trigger.
        s.buttons[static_cast<int>(ControllerButton::Trigger)] =
            SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kTriggerPressed ||
            held(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
        s.buttons[static_cast<int>(ControllerButton::One)] = held(SDL_CONTROLLER_BUTTON_A);
        s.buttons[static_cast<int>(ControllerButton::Back)] =
            held(SDL_CONTROLLER_BUTTON_BACK) || held(SDL_CONTROLLER_BUTTON_B);
        s.buttons[static_cast<int>(ControllerButton::Touchpad)] =
            held(SDL_CONTROLLER_BUTTON_TOUCHPAD) || held(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    }

    // Searched on each poll, also while the gyroscope is off, so has_gyroscope() does not depend
    // on it being enabled.
    int gyro_index = -1;
    const int sensors = SDL_NumSensors();
    for (int i = 0; i < sensors && gyro_index < 0; ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_GYRO) gyro_index = i;
    s.gyro_present = gyro_index >= 0;
    if (!s.gyro_present || !s.gyro_enabled) {
        s.close_gyro();
        return;
    }
    // The handle is kept across polls; after a failed open it is null and the next poll tries
    // again.
    if (!s.gyro) s.gyro = SDL_SensorOpen(gyro_index);
    float data[3] = {0.0f, 0.0f, 0.0f};
    // A failed open or read gives a zero rate, not the last good one, which would look like a turn
    // that never ends.
    if (s.gyro && SDL_SensorGetData(s.gyro, data, 3) == 0)
        s.gyro_rate = {data[0], data[1], data[2]};
    else
        s.gyro_rate = {};
}

// The work is done before this returns, so finished is already true. An unknown name also
// finishes, with succeeded false; the comparison is exact and case-sensitive.
std::shared_ptr<const DeviceLoad> DesktopDeviceLayer::load_device_async(std::string_view name) {
    auto load = std::make_shared<DeviceLoad>();
    load->name = std::string(name);
    // "cardboard" is the renderer's per-eye view here; "None" is the flat view.
    load->succeeded = name == "cardboard" || name == "None";
    load->finished = true;
    base::log_debug("device layer: load device \"" + load->name + "\"" + (load->succeeded ? "" : " (unknown)"));
    return load;
}

// The one pad stands for both right-hand kinds at once; other controllers are reported as not
// connected.
bool DesktopDeviceLayer::controller_connected(Controller controller) const {
    return is_right_hand(controller) && sdl_->pad != nullptr;
}

bool DesktopDeviceLayer::button_held(Controller controller, ControllerButton button) const {
    if (!controller_connected(controller)) return false;
    return sdl_->buttons[static_cast<int>(button)];
}

std::optional<Controller> DesktopDeviceLayer::active_controller() const {
    if (!sdl_->pad) return std::nullopt;
    return Controller::RightTouch;
}

// The flag is shared with set_foveation_level, so the two calls together log one message per layer
// object.
void DesktopDeviceLayer::set_display_frequency(float) {
    if (display_logged_) return;
    display_logged_ = true;
    base::log_debug("device layer: no headset display; frequency and foveation are ignored");
}

void DesktopDeviceLayer::set_foveation_level(int level) { set_display_frequency(static_cast<float>(level)); }

void DesktopDeviceLayer::show_quit_confirmation() {
    if (quit_logged_) return;
    quit_logged_ = true;
    base::log_debug("device layer: no system quit dialog on a desktop");
}

bool DesktopDeviceLayer::has_gyroscope() const { return sdl_->gyro_present; }

// Polls at once so that the sensor is opened or closed, and the rate read or zeroed, before this
// returns. The pad's buttons are refreshed too.
void DesktopDeviceLayer::set_gyroscope_enabled(bool enabled) {
    sdl_->gyro_enabled = enabled;
    poll();
}

DeviceVec3 DesktopDeviceLayer::gyroscope_rate_unbiased() const { return sdl_->gyro_rate; }

// Asks SDL directly instead of the poll snapshot. Gives nullopt without video or while the pointer
// is over none of the app's windows; the coordinates are relative to the focused window.
std::optional<PointerState> DesktopDeviceLayer::desktop_pointer() const {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetMouseFocus() == nullptr) return std::nullopt;
    int x = 0;
    int y = 0;
    const Uint32 buttons = SDL_GetMouseState(&x, &y);
    PointerState state;
    state.x = static_cast<float>(x);
    state.y = static_cast<float>(y);
    state.left = (buttons & SDL_BUTTON_LMASK) != 0;
    state.right = (buttons & SDL_BUTTON_RMASK) != 0;
    state.middle = (buttons & SDL_BUTTON_MMASK) != 0;
    return state;
}

}  // namespace platform
