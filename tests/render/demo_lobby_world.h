// The assembled viewer's world on a test's own folders, the demo story
// installed and the lobby loaded, for tests that then open the player.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/viewer_world.h"
#include "engine/world.h"
#include "render/text/text_engine.h"
#include "support/demo_content.h"

namespace test_support {

// Texts are measured as `text` draws them, as main does. Call under
// ASSERT_NO_FATAL_FAILURE: a step that fails leaves the world unset.
inline void open_demo_lobby(const std::string& folder, render::TextEngine& text, engine::Vec2 screen,
                            std::unique_ptr<app::AppContext>& context, std::unique_ptr<engine::World>& world) {
    app::AppOptions options;
    options.data_dir = folder + "/data";
    options.config_dir = folder + "/config";
    auto opened =
        app::open_app_context(options, [](std::string_view) -> std::optional<std::string> { return std::nullopt; });
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    context = std::move(*opened);
    context->probe_address = "http://127.0.0.1:9/";
    context->text_height = [&text](const engine::Text& t, float width) {
        if (t.text.empty()) return 0.0f;
        const render::TextStyle style{t.font, t.font_style, static_cast<float>(t.font_size), t.line_spacing};
        return text.measure(t.text, style, t.word_wrap ? width : 0.0f).y;
    };
    ASSERT_TRUE(install_demo_story(context->data_folder.path()));
    world = std::make_unique<engine::World>();
    world->set_screen_size(screen);
    app::set_up_viewer_world(*world, *context);
    ASSERT_TRUE(world->load_scene_now(app::kLobbyScene).ok());
}

}  // namespace test_support
