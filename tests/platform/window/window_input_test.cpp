// SDL's events reach the engine's Input through the window's pump: keys,
// mouse buttons and motion (flipped to a bottom-left origin), finger count.
// The test plays the part of the OS by pushing events into SDL's queue.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input.h"
#include "platform/window/window.h"

namespace {

void push_key(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    // SDL copies the event into its queue, so this local may go out of scope before the pump reads
    // it.
    SDL_PushEvent(&e);
}

void push_button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void push_finger(Uint32 type, SDL_FingerID id) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    SDL_PushEvent(&e);
}

// Each round pushes events, pumps them into input, then calls begin_frame before reading any
// state. The second round builds on the first: its mouse delta and the still-held A key depend on
// what came before.
TEST(WindowInput, EventsBecomeInputOfTheNextFrame) {
    platform::WindowOptions options;
    options.width = 320;
    options.height = 200;
    options.use_display = false;
    auto window = platform::Window::open(options);
    ASSERT_TRUE(window.ok()) << window.error().describe();
    engine::Input input;

    push_key(SDL_KEYDOWN, SDLK_a);
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    // Press and release arrive in the same pump, and the release must still be reported for that
    // frame.
    push_key(SDL_KEYUP, SDLK_ESCAPE);
    push_key(SDL_KEYDOWN, SDLK_7);
    push_key(SDL_KEYDOWN, SDLK_F5);  // no engine key: ignored
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 30, 40);
    push_finger(SDL_FINGERDOWN, 1);
    push_finger(SDL_FINGERDOWN, 2);
    push_finger(SDL_FINGERDOWN, 3);
    push_finger(SDL_FINGERUP, 2);
    EXPECT_TRUE((*window)->pump_events(input));
    input.begin_frame();
    EXPECT_TRUE(input.key_down(engine::Key::A));
    EXPECT_TRUE(input.key_up(engine::Key::Escape));
    EXPECT_TRUE(input.key_down(engine::Key::Alpha7));
    EXPECT_TRUE(input.mouse_button_down(engine::MouseButton::Left));
    EXPECT_TRUE(input.mouse_button_down(engine::MouseButton::Right));
    // The later button event sets the position, so the left click's (10, 20) is already replaced.
    EXPECT_EQ(input.mouse_position(), engine::Vec2(30.0f, 160.0f));  // 200 - 40
    // Three fingers went down and finger 2 lifted, which leaves two.
    EXPECT_EQ(input.touch_count(), 2);

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 50;
    motion.motion.y = 50;
    SDL_PushEvent(&motion);
    push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 50, 50);
    EXPECT_TRUE((*window)->pump_events(input));
    input.begin_frame();
    // The pointer moved from (30, 160) to (50, 200 - 50 = 150), so the delta is (20, -10): moving
    // down the window is negative y.
    EXPECT_EQ(input.mouse_delta(), engine::Vec2(20.0f, -10.0f));
    EXPECT_TRUE(input.mouse_button_up(engine::MouseButton::Left));
    // No key-up was pushed for A, so it stays held across frames without a new press.
    EXPECT_TRUE(input.key(engine::Key::A));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // A quit request is reported through the pump's return value, not through input.
    EXPECT_FALSE((*window)->pump_events(input));
}

}  // namespace
