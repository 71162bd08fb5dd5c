// The window's off-screen side: without a display (the test machines have
// none) it opens an off-screen context, says so once, and pumps events.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/log.h"
#include "platform/window/offscreen_gl_context.h"
#include "platform/window/window.h"

namespace {

TEST(Window, WithoutADisplayItRendersOffScreenAndSaysSoOnce) {
    for (bool use_display : {false, true}) {
        // Tests never need a display: force the off-screen side even under one.
        if (use_display && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))) continue;
        base::LogCapture log;
        platform::WindowOptions options;
        options.width = 320;
        options.height = 200;
        options.use_display = use_display;
        auto window = platform::Window::open(options);
        ASSERT_TRUE(window.ok()) << window.error().describe();
        EXPECT_TRUE((*window)->offscreen());
        EXPECT_EQ((*window)->width(), 320);
        EXPECT_EQ((*window)->height(), 200);
        EXPECT_FALSE((*window)->vsync());
        EXPECT_EQ((*window)->refresh_rate(), 0);
        int said = 0;
        for (const std::string& line : log.texts()) said += line.find("rendering off-screen") != std::string::npos;
        EXPECT_EQ(said, 1);

        platform::WindowInput input;
        EXPECT_TRUE((*window)->pump_events(input));
        (*window)->toggle_fullscreen();  // nothing to resize off-screen
        (*window)->present();
        EXPECT_FALSE((*window)->fullscreen());
    }
}

TEST(OffscreenGlContext, TwoContextsLiveSideBySide) {
    auto first = platform::OffscreenGlContext::create();
    ASSERT_TRUE(first.ok()) << first.error().describe();
    auto second = platform::OffscreenGlContext::create();
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE((*first)->make_current());
    second->reset();
    EXPECT_TRUE((*first)->make_current());
}

}  // namespace
