// SDL2 adapter of Window, with the EGL off-screen context as its fallback.
#include "platform/window/window.h"

#include <SDL.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "base/log.h"
#include "platform/window/offscreen_gl_context.h"

namespace platform {

namespace {

// A variable that is set but empty counts as absent, so DISPLAY="" alone still gives false. A
// non-empty SDL_VIDEODRIVER is enough on its own; open_window checks afterwards which driver SDL
// really picked.
bool has_display_environment() {
    // SDL would otherwise probe KMS and other back ends on a machine without one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// Returns false for a key with no WindowKey and leaves `key` untouched, so callers may read it
// only after true. Letters and digits are mapped by offset: SDLK_c is SDLK_a + 2 and becomes
// Key::A + 2. This needs A to Z and Digit0 to Digit9 to stay consecutive and in order in
// WindowKey.
bool map_key(SDL_Keycode code, WindowKey& key) {
    using Key = WindowKey;
    if (code >= SDLK_a && code <= SDLK_z) {
        key = static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
        return true;
    }
    if (code >= SDLK_0 && code <= SDLK_9) {
        key = static_cast<Key>(static_cast<int>(Key::Digit0) + (code - SDLK_0));
        return true;
    }
    switch (code) {
        case SDLK_TAB: key = Key::Tab; return true;
        case SDLK_RETURN: key = Key::Return; return true;
        case SDLK_KP_ENTER: key = Key::KeypadEnter; return true;
        case SDLK_ESCAPE: key = Key::Escape; return true;
        case SDLK_AC_BACK: key = Key::Escape; return true;  // Android's back key
        case SDLK_SPACE: key = Key::Space; return true;
        case SDLK_BACKSPACE: key = Key::Backspace; return true;
        case SDLK_DELETE: key = Key::Delete; return true;
        case SDLK_UP: key = Key::UpArrow; return true;
        case SDLK_DOWN: key = Key::DownArrow; return true;
        case SDLK_LEFT: key = Key::LeftArrow; return true;
        case SDLK_RIGHT: key = Key::RightArrow; return true;
        case SDLK_LSHIFT: key = Key::LeftShift; return true;
        case SDLK_RSHIFT: key = Key::RightShift; return true;
        default: return false;
    }
}

// Same contract as map_key: on false `out` is not written and the caller drops the event.
bool map_button(Uint8 button, WindowButton& out) {
    switch (button) {
        case SDL_BUTTON_LEFT: out = WindowButton::Left; return true;
        case SDL_BUTTON_RIGHT: out = WindowButton::Right; return true;
        case SDL_BUTTON_MIDDLE: out = WindowButton::Middle; return true;
        default: return false;
    }
}

}  // namespace

// After a successful open, either `window` and `context` are both set or `offscreen` is. The
// methods test these pointers to tell the two modes apart.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<OffscreenGlContext> offscreen;
    bool sdl_started = false;
    bool vsync = false;
    bool exposed = true;  // nothing drawn yet
    bool fullscreen = false;
    // Set by SDL_QUIT and not cleared again, so pump_events keeps returning false from then on.
    bool closing = false;
    // Size in drawable pixels, not window units. Off-screen it stays as Window::open set it.
    int width = 0;
    int height = 0;
    // Fingers now on the screen, by id. Being a set, it counts an id once even if its press is
    // reported twice.
    std::set<SDL_FingerID> fingers;

    ~Impl() {
        // The context goes before the window it was created for, and SDL_Quit comes last because
        // it shuts down the video subsystem both depend on.
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        offscreen.reset();
        if (sdl_started) SDL_Quit();
    }

    void update_size() {
        if (window) SDL_GL_GetDrawableSize(window, &width, &height);
    }

    // Tries to get a visible window with a current GL context. Each failure path fills `reason`,
    // shuts down the video subsystem if it was started and leaves `window` and `context` null, so
    // that Window::open can fall back to EGL.
    bool open_window(const WindowOptions& options, std::string& reason) {
        if (!options.use_display) {
            reason = "off-screen requested";
            return false;
        }
        if (!has_display_environment()) {
            reason = "no display";
            return false;
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            reason = SDL_GetError();
            return false;
        }
        // Copied into a string because the name is still needed for `reason` after the video
        // subsystem has been shut down. The null check matters: a std::string must not be built
        // from a null pointer.
        std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (driver == "dummy" || driver == "offscreen") {
            // These drivers show nothing; the EGL path renders the same frames.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            reason = "SDL video driver \"" + driver + "\" shows no window";
            return false;
        }
        // SDL reads these attributes when it creates the window and the context, so they must be
        // set before both calls.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
        if (!window) {
            // The error text is fetched before the cleanup, since further SDL calls may replace
            // it.
            reason = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        context = SDL_GL_CreateContext(window);
        if (!context) {
            reason = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
            SDL_DestroyWindow(window);
            // Cleared so that ~Impl does not destroy the window a second time and the other
            // methods do not take this object for one with a window.
            window = nullptr;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        SDL_GL_MakeCurrent(window, context);
        // The swap interval applies to the current context, hence after SDL_GL_MakeCurrent. A
        // driver may refuse it; `vsync` records whether it was accepted.
        vsync = SDL_GL_SetSwapInterval(1) == 0;
        fullscreen = options.fullscreen;
        // A 360-degree story is watched, not typed at: the screen must not blank.
        SDL_DisableScreenSaver();
        // Typed text (with the keyboard layout and compose keys applied) for
        // the sign-in fields; the keys themselves still arrive as keys.
        SDL_StartTextInput();
        // The drawable can be larger than the size asked for: a 1280x720 window on a screen with
        // scale 2 has 2560x1440 pixels.
        update_size();
        return true;
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

// Fails only when both the window and the EGL context cannot be made, and the error then carries
// both reasons. Missing input subsystems only cause a warning.
base::Result<std::unique_ptr<Window>> Window::open(const WindowOptions& options) {
    auto impl = std::make_unique<Impl>();
    // Events, controllers and sensors run with or without a display.
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
        base::log_warning(std::string("window: SDL input subsystems unavailable: ") + SDL_GetError());
    } else {
        // Lets pump_events poll for events and makes ~Impl call SDL_Quit.
        impl->sdl_started = true;
    }
    std::string reason;
    if (!impl->open_window(options, reason)) {
        base::Result<std::unique_ptr<OffscreenGlContext>> offscreen = OffscreenGlContext::create();
        if (!offscreen.ok())
            return base::make_error(base::ErrorKind::Unsupported,
                                    "no window (" + reason + ") and no off-screen context (" +
                                        offscreen.error().reason + ")");
        impl->offscreen = std::move(*offscreen);
        // Each side falls back separately: a request of 0x600 gives 1280x600.
        impl->width = options.width > 0 ? options.width : 1280;
        impl->height = options.height > 0 ? options.height : 720;
        base::log_debug("window: no display available (" + reason + "); rendering off-screen with EGL");
    }
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

bool Window::offscreen() const { return impl_->offscreen != nullptr; }
int Window::width() const { return impl_->width; }
int Window::height() const { return impl_->height; }
bool Window::vsync() const { return impl_->vsync; }
bool Window::fullscreen() const { return impl_->fullscreen; }

// 0 means the rate is unknown: off-screen, when a display query fails, or when SDL itself reports
// no rate. Callers must not divide by it unchecked.
int Window::refresh_rate() const {
    if (!impl_->window) return 0;
    SDL_DisplayMode mode;
    int index = SDL_GetWindowDisplayIndex(impl_->window);
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void Window::keep_screen_awake() {
    if (!offscreen()) SDL_DisableScreenSaver();
}

void Window::toggle_fullscreen() {
    if (!impl_->window) return;
    bool on = !impl_->fullscreen;
    // The flag flips only if SDL accepted the change, so after a refusal the next call tries the
    // same mode again.
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) impl_->fullscreen = on;
    impl_->update_size();
}

// Reads and clears in one step, so each exposure is reported once. The flag starts true, which
// makes the first call ask for a first frame.
bool Window::take_exposed() { return std::exchange(impl_->exposed, false); }

void Window::present() {
    // With vsync on, the swap may wait for the display. Off-screen this returns at once, so it
    // does not pace the caller's loop.
    if (impl_->window) SDL_GL_SwapWindow(impl_->window);
}

// Drains SDL's queue and appends the translated events to `input` in arrival order, without
// clearing what it already holds. Returns false once the window has been asked to close.
bool Window::pump_events(WindowInput& input) {
    if (!impl_->sdl_started) return !impl_->closing;
    // Window units to drawable pixels (they differ on high-density screens),
    // and SDL's top-left origin to a bottom-left one.
    int window_w = impl_->width, window_h = impl_->height;
    // Without a window the preset values stay, so both scales below come out as 1.
    if (impl_->window) SDL_GetWindowSize(impl_->window, &window_w, &window_h);
    // With 2560 drawable pixels over 1280 window units the scale is 2. A zero window size gives 1
    // instead of a division by zero.
    float sx = window_w > 0 ? static_cast<float>(impl_->width) / static_cast<float>(window_w) : 1.0f;
    float sy = window_h > 0 ? static_cast<float>(impl_->height) / static_cast<float>(window_h) : 1.0f;
    using Kind = WindowInputEvent::Kind;
    auto at = [&](Kind kind, int x, int y) {
        WindowInputEvent e;
        e.kind = kind;
        e.x = static_cast<float>(x) * sx;
        // With a drawable height of 1440 and a scale of 2, y = 100 becomes 1440 - 200 = 1240, and
        // the top edge, y = 0, becomes 1440.
        e.y = static_cast<float>(impl_->height) - static_cast<float>(y) * sy;
        return e;
    };
    auto key_event = [](Kind kind, WindowKey key) {
        WindowInputEvent e;
        e.kind = kind;
        e.key = key;
        return e;
    };
    auto text_event = [](std::string text) {
        WindowInputEvent e;
        e.kind = Kind::Text;
        e.text = std::move(text);
        return e;
    };
    auto touches_event = [](std::size_t fingers) {
        WindowInputEvent e;
        e.kind = Kind::Touches;
        e.touches = static_cast<int>(fingers);
        return e;
    };
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT: impl_->closing = true; break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) impl_->update_size();
                // In these cases the window's contents may be gone or have the wrong size, so the
                // next take_exposed reports that a redraw is due.
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
                    event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    impl_->exposed = true;
                break;
            case SDL_KEYDOWN: {
                SDL_Keycode code = event.key.keysym.sym;
                // Erasing repeats while the key is held, as typing does.
                if (code == SDLK_BACKSPACE) input.push_back(text_event(std::string(1, WindowInputEvent::kErasure)));
                // Holding a key gives a single KeyDown, and holding F11 does not flip the mode
                // back and forth.
                if (event.key.repeat) break;
                // The shortcut is consumed here: Alt+Return sends no KeyDown, while a plain Return
                // goes on to map_key.
                if (code == SDLK_F11 || (code == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT))) {
                    toggle_fullscreen();
                    break;
                }
                WindowKey key;
                if (map_key(code, key)) input.push_back(key_event(Kind::KeyDown, key));
                break;
            }
            case SDL_KEYUP: {
                WindowKey key;
                if (map_key(event.key.keysym.sym, key)) input.push_back(key_event(Kind::KeyUp, key));
                break;
            }
            // SDL delivers UTF-8, so one event can hold several bytes for one character. The text
            // is copied out because the next poll overwrites `event`.
            case SDL_TEXTINPUT: input.push_back(text_event(event.text.text)); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                WindowButton button;
                if (!map_button(event.button.button, button)) break;
                WindowInputEvent e = at(event.type == SDL_MOUSEBUTTONDOWN ? Kind::ButtonDown : Kind::ButtonUp,
                                        event.button.x, event.button.y);
                e.button = button;
                input.push_back(e);
                break;
            }
            case SDL_MOUSEMOTION: input.push_back(at(Kind::PointerMove, event.motion.x, event.motion.y)); break;
            case SDL_FINGERDOWN:
                // The set changes before it is counted, so the event carries the new total: two
                // fingers landing in turn report 1, then 2.
                impl_->fingers.insert(event.tfinger.fingerId);
                input.push_back(touches_event(impl_->fingers.size()));
                break;
            case SDL_FINGERUP:
                // Lifting the last finger reports 0, which tells the receiver that the touch has
                // ended.
                impl_->fingers.erase(event.tfinger.fingerId);
                input.push_back(touches_event(impl_->fingers.size()));
                break;
            default: break;  // controllers and sensors are polled by the device layer
        }
    }
    // Checked only after the queue is empty, so input that arrived in the same batch as SDL_QUIT
    // is still handed over.
    return !impl_->closing;
}

}  // namespace platform
