// The user's input as the viewer's frame loop receives it: SDL's events read by
// the window's pump and handed to the engine's input, which shows them in the
// next frame (keys held, down and up; the mouse's buttons, place and movement;
// typed text with its erasures; fingers). The test stands in for the OS.
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/window_input_feed.h"
#include "engine/input.h"
#include "platform/window/window.h"
#include "platform/window/window_events.h"

namespace {

using namespace window_events;

TEST(WindowInputFeed, TheWindowsEventsBecomeTheNextFramesInput) {
    platform::WindowOptions options;
    options.width = 320;
    options.height = 200;
    options.use_display = false;
    auto window = platform::Window::open(options);
    ASSERT_TRUE(window.ok()) << window.error().describe();
    engine::Input input;
    platform::WindowInput events;
    auto pump = [&] {
        events.clear();
        const bool open = (*window)->pump_events(events);
        app::feed_window_input(events, input);
        input.begin_frame();
        return open;
    };

    push_key(SDL_KEYDOWN, SDLK_a);
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    push_key(SDL_KEYUP, SDLK_ESCAPE);
    push_key(SDL_KEYDOWN, SDLK_7);
    push_key(SDL_KEYDOWN, SDLK_RSHIFT);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 30, 40);
    push_finger(SDL_FINGERDOWN, 1);
    push_finger(SDL_FINGERDOWN, 2);
    push_finger(SDL_FINGERDOWN, 3);
    push_finger(SDL_FINGERUP, 2);
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed.text.text, "ab", sizeof(typed.text.text));
    SDL_PushEvent(&typed);
    push_key(SDL_KEYDOWN, SDLK_BACKSPACE);
    ASSERT_TRUE(pump());
    EXPECT_TRUE(input.key_down(engine::Key::A));
    EXPECT_TRUE(input.key_down(engine::Key::Escape));
    EXPECT_TRUE(input.key_up(engine::Key::Escape));
    EXPECT_FALSE(input.key(engine::Key::Escape));
    EXPECT_TRUE(input.key_down(engine::Key::Alpha7));
    EXPECT_TRUE(input.key(engine::Key::RightShift));
    EXPECT_TRUE(input.key_down(engine::Key::Backspace));
    EXPECT_TRUE(input.mouse_button_down(engine::MouseButton::Left));
    EXPECT_TRUE(input.mouse_button_down(engine::MouseButton::Right));
    EXPECT_EQ(input.mouse_position(), engine::Vec2(30.0f, 160.0f));  // 200 - 40
    EXPECT_EQ(input.touch_count(), 2);
    EXPECT_EQ(input.text_typed(), std::string("ab") + engine::Input::kBackspaceChar);

    push_motion(50, 50);
    push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 50, 50);
    ASSERT_TRUE(pump());
    EXPECT_EQ(input.mouse_delta(), engine::Vec2(20.0f, -10.0f));
    EXPECT_TRUE(input.mouse_button_up(engine::MouseButton::Left));
    EXPECT_TRUE(input.key(engine::Key::A));
    EXPECT_FALSE(input.key_down(engine::Key::A));
    EXPECT_TRUE(input.text_typed().empty());

    // Escape held over two frames: one down, then one up, each in its frame.
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    ASSERT_TRUE(pump());
    EXPECT_TRUE(input.key_down(engine::Key::Escape));
    EXPECT_FALSE(input.key_up(engine::Key::Escape));
    push_key(SDL_KEYUP, SDLK_ESCAPE);
    ASSERT_TRUE(pump());
    EXPECT_FALSE(input.key_down(engine::Key::Escape));
    EXPECT_TRUE(input.key_up(engine::Key::Escape));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(pump());
}

}  // namespace
