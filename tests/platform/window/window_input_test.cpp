// SDL's events become the window's input records through its pump: keys,
// mouse buttons and motion (flipped to a bottom-left origin), typed text and
// erasures, finger count, in the order they happened. The test plays the part
// of the OS by pushing events into SDL's queue.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/window/window.h"
#include "window_events.h"

namespace {

using platform::WindowInputEvent;
using Kind = platform::WindowInputEvent::Kind;
using window_events::push_button;
using window_events::push_finger;
using window_events::push_key;

TEST(WindowInput, EventsAreReportedInOrderInTheWindowsOwnWords) {
    platform::WindowOptions options;
    options.width = 320;
    options.height = 200;
    options.use_display = false;
    auto window = platform::Window::open(options);
    ASSERT_TRUE(window.ok()) << window.error().describe();

    push_key(SDL_KEYDOWN, SDLK_a);
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    push_key(SDL_KEYUP, SDLK_ESCAPE);
    push_key(SDL_KEYDOWN, SDLK_7);
    push_key(SDL_KEYDOWN, SDLK_F5);  // not a key the viewer listens to: not reported
    push_key(SDL_KEYDOWN, SDLK_BACKSPACE);
    push_key(SDL_KEYDOWN, SDLK_BACKSPACE, /*repeat=*/true);  // erases again, no second key-down
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 30, 40);
    push_finger(SDL_FINGERDOWN, 1);
    push_finger(SDL_FINGERDOWN, 2);
    push_finger(SDL_FINGERUP, 1);
    platform::WindowInput input;
    EXPECT_TRUE((*window)->pump_events(input));

    ASSERT_EQ(input.size(), 11u);
    auto is_key = [&](std::size_t i, Kind kind, platform::WindowKey key) {
        return input[i].kind == kind && input[i].key == key;
    };
    EXPECT_TRUE(is_key(0, Kind::KeyDown, platform::WindowKey::A));
    EXPECT_TRUE(is_key(1, Kind::KeyDown, platform::WindowKey::Escape));
    EXPECT_TRUE(is_key(2, Kind::KeyUp, platform::WindowKey::Escape));
    EXPECT_TRUE(is_key(3, Kind::KeyDown, platform::WindowKey::Digit7));
    EXPECT_EQ(input[4].kind, Kind::Text);
    EXPECT_EQ(input[4].text, std::string(1, WindowInputEvent::kErasure));
    EXPECT_TRUE(is_key(5, Kind::KeyDown, platform::WindowKey::Backspace));
    EXPECT_EQ(input[6].kind, Kind::Text);  // the repeat: one more erasure
    EXPECT_EQ(input[7].kind, Kind::ButtonDown);
    EXPECT_EQ(input[7].button, platform::WindowButton::Right);
    EXPECT_EQ(input[7].x, 30.0f);
    EXPECT_EQ(input[7].y, 160.0f);  // 200 - 40
    EXPECT_EQ(input[8].touches, 1);
    EXPECT_EQ(input[9].touches, 2);
    EXPECT_EQ(input[10].kind, Kind::Touches);
    EXPECT_EQ(input[10].touches, 1);

    input.clear();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE((*window)->pump_events(input));
    EXPECT_TRUE(input.empty());
}

}  // namespace
